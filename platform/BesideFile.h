#pragma once
// Outputs made beside the file the user named, so that a failed, stopped or
// abandoned output leaves an older file of that name as it was. Every output
// takes its name here, and asks its stop (TOutputStop) just before.
#include "platform/OutputStop.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The file an output named fileName replaces: a symbolic link there (or a
// chain of them) is followed to the file it names, so that the link stays and
// names the new output, as a save through it does. A name that is no link
// gives itself (made absolute).
QString WrittenTarget(const QString& fileName);

// A new empty file of the caller's beside the file target's output replaces
// (WrittenTarget), hidden as TBesideFile's and ending in ext
// (".~NAME.partN.EXT"): where a part of an output is made, renamed over the
// target by the caller. Beside such a part (".~NAME.partM.EXT") another part
// of the same output is named so too, ".~NAME.partN.EXT", not after the
// part. "" when none can be made; reason then gets the system's words.
QString FreeFileBeside(const QString& target, const QString& ext, QString* reason = nullptr);

// Puts file, made beside target (FreeFileBeside), in target's place, as
// TBesideFile::Commit does: stop is asked first, and a stopped output is left
// where it was made, for the caller to remove. False, with the system's
// reason (or "Stopped.") in reason when given, when it did not take the name;
// error (when given) gets the system's error number (0 when stopped).
bool PutInPlace(const QString& file, const QString& target, const TOutputStop& stop, QString* reason = nullptr,
                int* error = nullptr);

// The output file stands for: for a file made beside an output
// (".~NAME.partN.EXT", FreeFileBeside's or TBesideFile's) the output NAME.EXT
// beside it, whose name the user gave; any other file itself.
QString OutputOfSideFile(const QString& file);

// text, what went wrong with file, a file written for output (its part made
// beside it, a temporary first step), with output named in file's place: the
// user's own name stands for what the program made for it.
QString& NamedAsOutput(QString& text, const QString& file, const QString& output);

// A side file (FreeFileBeside's) that could not take its target's name,
// kept for the user: moved to a visible free name beside the target, named as
// the target with a number ("show.avi" gives "show1734567890123.avi"), so
// that a message can send the user to it. The file's name afterwards (file
// itself when it could not be moved).
QString KeepFileBeside(const QString& file, const QString& target);

// A new file written beside its target and renamed over it once complete, so
// that a failed or cancelled output leaves the previous file as it was: every
// output the program makes in the user's place is made so. The file, hidden
// (".~NAME.partN.EXT"), is created empty and exclusively, and keeps the
// target's extension (writers choose their container by it). A target that is
// a symbolic link keeps the link: the file it names is replaced
// (WrittenTarget). Destroyed without Commit, the file is deleted.
class TBesideFile {
public:
    explicit TBesideFile(const QString& target);
    ~TBesideFile();
    TBesideFile(const TBesideFile&) = delete;
    TBesideFile& operator=(const TBesideFile&) = delete;

    // The name to write; empty when no file could be made beside the target
    // (ErrorText then holds the system's reason).
    const QString& FileName() const { return name_; }
    // Renames the file over the target, unless stop, asked first, says the
    // output was stopped; false (file deleted, ErrorText the system's reason,
    // or "Stopped.") when it did not take the target's place.
    bool Commit(const TOutputStop& stop);
    // Deletes the file.
    void Discard();
    QString ErrorText;

private:
    QString target_;
    QString name_;
};

// An output and the files written beside it (its lyrics), put in place
// together. Each is written as a part beside its own name (TBesideFile);
// Commit asks the stop once, before the first rename, and then renames every
// part over its name and removes the files the new output makes stale, so
// that a stop at any moment leaves either the older output with its older
// files or the new output with its new ones. Destroyed without Commit, every
// part is deleted.
class TOutputGroup {
public:
    TOutputGroup() = default;
    ~TOutputGroup();
    TOutputGroup(const TOutputGroup&) = delete;
    TOutputGroup& operator=(const TOutputGroup&) = delete;

    // The part to write for target; the first target added is the output
    // itself. "" when no part can be made: ErrorText then names target with
    // the system's reason.
    QString Add(const QString& target);
    // A file beside the output that goes when the output is put in place.
    void Remove(const QString& file);
    // Stopped: every part is deleted and every file stays as it was (false,
    // ErrorText "Stopped."). A folder under one of the names takes no file:
    // then nothing is renamed either. Otherwise every part takes its name;
    // when the output itself cannot, nothing else does either; when a file
    // beside it cannot, the others still do. False, with ErrorText naming the
    // file that did not take its name and the reason (FailedFile and Reason),
    // when one did not.
    bool Commit(const TOutputStop& stop);
    // Deletes every part.
    void Discard();
    QString ErrorText;
    QString FailedFile;
    QString Reason;

private:
    std::vector<std::unique_ptr<TBesideFile>> Parts;
    QStringList Targets;
    QStringList Removed;
};
