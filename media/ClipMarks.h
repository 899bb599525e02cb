#pragma once
// The start and end marks of the cutters, the music's and the video's: whole
// seconds inside the source. "Set to end" at the very end rounds the length
// half up, so the end may stand at that second; the start stands before the
// source's end, or the clip would hold nothing.
#include <QString>

struct TClipMarks {
    int Start = 0;  // s
    int End = 0;    // s
};

// True when the marks lie inside a source of lengthMs (their order is checked
// on its own, with its own message).
bool ClipMarksFit(const TClipMarks& marks, int lengthMs);

// Marks set on a longer source, brought inside one of lengthMs: the end to
// its end, and a start left at or after that end back to the beginning.
TClipMarks ClipMarksInside(TClipMarks marks, int lengthMs);

// The refusal of marks past the end, naming the source ("the music") and its
// length.
QString ClipMarksPastEndText(const QString& source, int lengthMs);
