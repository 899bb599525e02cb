#pragma once
// What the user is told of a video that ended before all its frames were
// made: one text for every video the user can stop (its Stop button or link,
// Esc, "No" to the question about the disk).
#include <QString>

// "The video was stopped. What was made before Stop (00:12.0) has been saved
// as:" and the file on a line of its own; a video stopped before its first
// frame (lengthMs 0) says that nothing has been saved under that name.
QString StoppedVideoText(const QString& fileName, int lengthMs);
// A Stop that came after the video's last chance to stop (its last photos,
// the music put in, the file closed) stops nothing: the whole video is kept,
// and this says so, with the file on a line of its own.
QString LateStopVideoText(const QString& fileName);

// The system's words for a disk that takes no more (no space left, a file
// grown to the size allowed, a quota) when text holds them, else "". A video
// that meets a full disk keeps nothing of itself: a silent part would replace
// an older file of the user's that the full video was to replace.
QString FullDiskReason(const QString& text);
