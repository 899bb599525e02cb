/*
 * Checks whole-second marks against a length in milliseconds, clamps them to it and words the
 * refusal.
 */
#include "media/ClipMarks.h"

#include "media/SoundTools.h"

#include <algorithm>

namespace {

// The last second a mark may stand at in a source of lengthMs.
int ClipMarkLimit(int lengthMs)
{
    // 2500 ms gives 3, 2499 ms gives 2.
    return int((qint64(std::max(0, lengthMs)) + 500) / 1000);
}

} // namespace

bool ClipMarksFit(const TClipMarks& marks, int lengthMs)
{
    return qint64(marks.Start) * 1000 < std::max(0, lengthMs) && marks.End <= ClipMarkLimit(lengthMs);
}

TClipMarks ClipMarksInside(TClipMarks marks, int lengthMs)
{
    marks.End = std::min(marks.End, ClipMarkLimit(lengthMs));
    // Marks 8 to 10 on 5200 ms become 0 to 5; an End of 0 leaves Start as it is.
    if (marks.Start >= marks.End && marks.Start > 0 && marks.End > 0)
        marks.Start = 0;
    return marks;
}

QString ClipMarksPastEndText(const QString& source, int lengthMs)
{
    QString length;
    FormatPlayTime(std::max(0, lengthMs), length);
    return QStringLiteral("Start and end points can not be greater than the length of %1 (%2)!").arg(source, length);
}
