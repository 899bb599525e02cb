#pragma once
// The permissions of the files the program writes. An output made in private
// (written into a temporary file beside its target and renamed over it, or
// copied from a temporary file) gets the permissions a plain write of the
// target would have left it, so that others can read it as they read any
// other file of the user's.
#include <QString>

// The process's file creation mask, read without changing it (umask(2) would
// change it for a moment, for every thread).
unsigned FileCreationMask();

// The permission bits a plain write of target leaves: those of the file
// already there (kept, and writable by its owner, since the program replaced
// it), else 0666 less the file creation mask.
unsigned PlainWriteMode(const QString& target);

// Gives file the permission bits a plain write of target leaves: called on a
// finished output before it is renamed over target. False when they cannot
// be set.
bool GivePlainWriteMode(const QString& file, const QString& target);

// Copies from to the new file to, with the permission bits a plain write of
// to leaves (a copy would take those of from). False when the copy fails;
// reason (when given) then gets the system's reason, and no part of to is
// left.
bool CopyAsPlainWrite(const QString& from, const QString& to, QString* reason = nullptr);
