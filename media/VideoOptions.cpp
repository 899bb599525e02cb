/*
 * Holds the lists, preset table and selection rules behind the video option dialogs as plain
 * functions that keep no state beyond constant tables. Sizes travel as text such as "640 x 480":
 * ParseVideoSize and VideoSizeText convert them, and presets are matched to a list by exact text,
 * so the spelling must agree everywhere. A menu tag becomes a preset through AspectPreset, the
 * preset a row through VideoPresetValues, and PresetSizeIn picks the size from that row.
 */
#include "media/VideoOptions.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

void AddRange(QStringList& list, int from, int to, int step)
{
    // The end value is included when the steps land on it: 8 to 512 by 8 gives 64 items. The step
    // must be positive or the loop would not end.
    for (int v = from; v <= to; v += step)
        list << QString::number(v);
}

} // namespace

const QStringList& VideoSizeTexts()
{
    static const QStringList sizes = {
        "128 x 96",    "160 x 120",   "176 x 120",   "176 x 144",   "192 x 144",   "208 x 176",   "220 x 176",
        "224 x 176",   "240 x 180",   "320 x 200",   "320 x 240",   "352 x 240",   "352 x 288",   "360 x 360",
        "400 x 300",   "480 x 270",   "480 x 320",   "480 x 360",   "480 x 480",   "640 x 360",   "640 x 480",
        "600 x 600",   "720 x 540",   "800 x 450",   "800 x 600",   "800 x 800",   "960 x 540",   "960 x 720",
        "1024 x 576",  "1024 x 768",  "1080 x 608",  "1080 x 810",  "1280 x 720",  "1280 x 960",  "1366 x 768",
        "1440 x 810",  "1440 x 1080", "1600 x 900",  "1600 x 1200", "1920 x 1080", "1920 x 1440", "2560 x 1440",
        "2560 x 1920", "2880 x 2160", "3840 x 2160"};
    return sizes;
}

QStringList Mp4VideoKbpsTexts()
{
    QStringList list;
    // The steps widen as the rates grow. The video rates in the preset table all fall on these
    // steps, for example 19200 = 6144 + 204 * 64, so keep both in agreement.
    AddRange(list, 8, 512, 8);
    AddRange(list, 528, 1536, 16);
    AddRange(list, 2080, 6144, 32);
    AddRange(list, 6144, 23808, 64);
    AddRange(list, 25088, 71680, 128);
    return list;
}

QStringList PhoneVideoKbpsTexts()
{
    QStringList list;
    AddRange(list, 8, 512, 8);
    return list;
}

std::optional<QSize> ParseVideoSize(const QString& text)
{
    // Five digits at most keep toInt from overflowing. Spaces around the x are optional, but the x
    // must be lower case.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,5})\\s*x\\s*(\\d{1,5})\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return QSize(m.captured(1).toInt(), m.captured(2).toInt());
}

QString VideoSizeText(int width, int height)
{
    return QStringLiteral("%1 x %2").arg(width).arg(height);
}

int LeadingInteger(const QString& text)
{
    int value = 0;
    for (const QChar c : text.trimmed()) {
        // Stops at the first character that is not a digit, so "12.2" gives 12 and "-5" gives 0.
        // The limit is tested before multiplying, which keeps the result at or below 1000000009,
        // within int.
        if (!c.isDigit() || value > 100000000)
            break;
        value = value * 10 + c.digitValue();
    }
    return value;
}

QStringList SizesWithinScreen(const QStringList& sizes, QSize screen)
{
    QStringList kept;
    for (const QString& text : sizes) {
        const std::optional<QSize> size = ParseVideoSize(text);
        // Both sides must fit: on a 1366 x 768 screen "1280 x 720" stays and "1280 x 960" goes,
        // though it is narrow enough.
        if (!size || (size->width() <= screen.width() && size->height() <= screen.height()))
            kept << text;
    }
    return kept;
}

const TVideoPresetValues& VideoPresetValues(TVideoPreset preset)
{
    // The rows follow the order of TVideoPreset, whose value is the index, so a new preset needs
    // its row at the same position. Sd16x9 is 5 and reads the "480 x 270" row, where quality level
    // 2 gives 3072 kbps video and 96 kbps audio.
    static const TVideoPresetValues table[] = {
        {{"960 x 720", "800 x 600", "640 x 480"}, 25, {19200, 19200, 30720}, {128, 96, 160}, 44100},
        {{"800 x 600", "640 x 480"}, 25, {12288, 15360, 19200}, {128, 64, 128}, 44100},
        {{"480 x 360"}, 25, {2080, 2080, 3072}, {64, 32, 96}, 44100},
        {{"1280 x 720", "1024 x 576", "800 x 450", "640 x 360"}, 25, {19200, 19200, 30720}, {128, 96, 160}, 44100},
        {{"800 x 450", "640 x 360"}, 25, {12288, 15360, 19200}, {128, 64, 128}, 44100},
        {{"480 x 270"}, 25, {2080, 2080, 3072}, {64, 32, 96}, 44100},
        {{"1920 x 1080"}, 25, {28800, 28800, 40960}, {128, 96, 160}, 44100},
        {{"3840 x 2160"}, 25, {57600, 57600, 64000}, {128, 96, 160}, 44100},
        {{"320 x 240"}, 15, {256, 256, 256}, {64, 64, 64}, 32000},
        {{"480 x 320"}, 20, {512, 512, 512}, {96, 96, 96}, 44100},
        {{"640 x 480"}, 25, {1024, 1024, 1024}, {128, 128, 128}, 44100},
    };
    return table[static_cast<int>(preset)];
}

TVideoPreset AspectPreset(int menuTag, bool wide)
{
    switch (menuTag) {
    case 2: return wide ? TVideoPreset::Medium16x9 : TVideoPreset::Medium4x3;
    case 3: return wide ? TVideoPreset::Sd16x9 : TVideoPreset::Sd4x3;
    // Tag 1 and any unknown tag end here, as HD.
    default: return wide ? TVideoPreset::Hd16x9 : TVideoPreset::Hd4x3;
    }
}

QString PresetSizeIn(const TVideoPresetValues& values, const QStringList& list)
{
    // The row's order is the preference. If a list holds "800 x 600" but not "960 x 720", Hd4x3
    // yields "800 x 600".
    for (const QString& size : values.Sizes)
        if (list.contains(size))
            return size;
    return QString();
}

TPresetMenuItems PresetMenuItems(int menuTag, bool limitToScreen, QSize screen, bool ultraHdNow)
{
    if (menuTag != 1)
        return {};
    if (!limitToScreen)
        return {true, true};
    if (screen.width() < 1920 || screen.height() < 1080)
        return {};
    // A limited menu leaves the 2160P item as it was and decides only on 1080P.
    return {true, ultraHdNow};
}

QString CheckVideoSizeSupported(QSize chosen, QSize screen, int maxVideoSize)
{
    if (chosen.width() <= screen.width() && chosen.height() <= screen.height())
        return QString();
    // A size beyond the screen still passes if maxVideoSize covers both sides: 2560 x 1440 on a
    // 1920 x 1080 screen passes with 4096 and is refused with 2048. The driver hint is added only
    // below 2048.
    if (maxVideoSize >= chosen.width() && maxVideoSize >= chosen.height())
        return QString();
    QString text = QStringLiteral("You choose the video resolution exceeds the range that is supported by your video "
                                  "card! Reset a smaller resolution.");
    if (maxVideoSize < 2048)
        text += QStringLiteral("\n\n If you install official drivers of your video card, should significantly "
                               "enhance the performance of your graphics card, which can produce higher-quality, "
                               "higher-resolution video.");
    return text;
}

const QStringList& PhoneSizeTexts()
{
    static const QStringList sizes = {"128 x 96", "176 x 144", "352 x 288"};
    return sizes;
}

QSize PhoneSize(int item)
{
    static const QSize sizes[] = {{128, 96}, {176, 144}, {352, 288}};
    // Clamping turns -1, a combo box's index for no selection, into the first size. The order must
    // match PhoneSizeTexts.
    return sizes[std::clamp(item, 0, 2)];
}

const QStringList& AmrRateTexts(int codec)
{
    static const QStringList narrow = {"4.75", "5.15", "5.90", "6.70", "7.40", "7.95", "10.2", "12.2"};
    static const QStringList wide = {"6.6", "8.85", "12.65", "14.25", "15.85", "19.85", "23.05", "23.85"};
    return codec == 1 ? wide : narrow;
}

int AmrDefaultItem(int codec)
{
    // These are positions in the AmrRateTexts lists, "12.65" for wide band and "10.2" for narrow,
    // so they must move if those lists change.
    return codec == 1 ? 2 : 6;
}
