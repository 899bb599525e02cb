/*
 * Turns a picture's file name into frame width, frame height and delay: the text after the first
 * "_" is split at its first "x" and the "_" after that, and each piece gives the number it starts
 * with.
 */
#include "media/SheetLayout.h"

#include "platform/Folders.h"

#include <QStringView>

#include <algorithm>
#include <limits>

namespace {

// The decimal number at the start of text (0 when it starts otherwise);
// numbers too large for an int stop growing at its largest value.
int LeadingNumber(QStringView text)
{
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = std::min<qint64>(value * 10 + (c.unicode() - '0'), std::numeric_limits<int>::max());
    }
    return static_cast<int>(value);
}

} // namespace

void SheetLayoutFromName(const QString& fileName, int& frameWidth, int& frameHeight, int& delay)
{
    frameWidth = frameHeight = delay = 0;
    const QString name = ExtractFileName(fileName);
    const int underscore = name.indexOf(QLatin1Char('_'));
    if (underscore < 0 || !name.contains(QLatin1Char('x'), Qt::CaseInsensitive))
        return;
    QString layout = name.mid(underscore + 1);
    const int dot = layout.lastIndexOf(QLatin1Char('.'));
    // Cut before the search for "x", so that an "x" in the extension is not taken for the
    // separator.
    if (dot >= 0)
        layout.truncate(dot);
    frameWidth = LeadingNumber(layout);
    const int x = layout.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    // "box_12.png" gets here with its only "x" before the "_": width 12, height 0, delay 200.
    const QStringView afterX = x < 0 ? QStringView() : QStringView(layout).mid(x + 1);
    frameHeight = LeadingNumber(afterX);
    const qsizetype next = afterX.indexOf(QLatin1Char('_'));
    // A "_" with no digit after it gives 0, not 200.
    delay = next < 0 ? 200 : LeadingNumber(afterX.mid(next + 1));
}
