/*
 * Turns the wizard's texts and switches into milliseconds and frame counts. AlbumLengthInput
 * gathers the rate text, the times of the playback rows and the measured animations; once the
 * caller has filled in the music fields, AcAviFrameCount adds it all up. The sums run in long
 * double or 64 bits and pass through ClampMs before they become int, so long albums stop at the
 * int limits instead of wrapping. Texts that cannot be read fall back to a default or 0 and report
 * no error. The frame rate and frame size rules at the end share only LeadingInteger and the size
 * table with the rest.
 */
#include "enhanced/VideoLength.h"

#include "album/ChosenPicture.h"
#include "album/PictureRoutines.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/MediaPreparation.h"
#include "enhanced/WizardSettings.h"
#include "gl/SceneFile.h"
#include "media/GifFrames.h"
#include "media/VideoReader.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Converting a floating value outside int's range is undefined in C++, so the value is limited
// before the cast: 3,000,000,000 becomes 2,147,483,647. NaN and infinity give 0.
int ClampMs(long double ms)
{
    if (!std::isfinite(static_cast<double>(ms)))
        return 0;
    return static_cast<int>(std::clamp<long double>(ms, std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()));
}

// The whole number at the start of text (after leading blanks, with a sign);
// false when there is none. Numbers too large for an int stop at its limits.
bool LeadingInteger(const QString& text, qint64& value)
{
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    const int first = i;
    value = 0;
    // Limiting after every digit keeps value * 10 far inside 64 bits, however many digits follow.
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = std::min<qint64>(value * 10 + (text[i].unicode() - '0'), std::numeric_limits<int>::max());
    if (negative)
        value = -value;
    // A sign alone, or no text at all, leaves value at 0 and returns false.
    return i > first;
}

// The sum of the delays a ".bmpex" file stores: int32 frame width, height and
// count, then one uint16 delay a frame. -1 when the file cannot be read.
qint64 BmpexPlayLength(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = file.read(12);
    if (head.size() < 12)
        return -1;
    std::int32_t count = 0;
    std::memcpy(&count, head.constData() + 8, 4);
    // The count comes from the file, so it is checked against the bytes that follow the 12-byte
    // header before it sizes a read. A count of 0 passes and gives a sum of 0, which callers must
    // keep apart from -1.
    if (count < 0 || qint64(count) * 2 > file.size() - 12)
        return -1;
    const QByteArray delays = file.read(qint64(count) * 2);
    if (delays.size() != qint64(count) * 2)
        return -1;
    qint64 sum = 0;
    for (int i = 0; i < count; ++i) {
        std::uint16_t delay = 0;
        std::memcpy(&delay, delays.constData() + 2 * i, 2);
        sum += delay;
    }
    return sum;
}

} // namespace

// ---- Playback rows -------------------------------------------------------------

int PlaybackDurationMs(const QString& text)
{
    // "5 s" gives 5,000. Parsing stops at the first non-digit, so "2.5 s" gives 2,000. A negative
    // number stays negative here; PlaybackRowTimes raises it to 0.
    qint64 seconds = 0;
    if (!LeadingInteger(text, seconds))
        return 0;
    return ClampMs(static_cast<long double>(seconds) * 1000);
}

int PlaybackEffectTimeMs(const QString& text)
{
    const int unit = text.indexOf(QStringLiteral(" s"));
    if (unit < 0)
        return DefaultEffectTimeMs;
    bool ok = false;
    const double seconds = text.left(unit).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds))
        return DefaultEffectTimeMs;
    // A time typed below zero would run the album backwards.
    return std::max(0, ClampMs(DelphiRound(static_cast<long double>(seconds) * 1000)));
}

TPhotoPlayTimes PlaybackRowTimes(const QStringList& subItems)
{
    // Starts from the struct's defaults, so a missing sub-item keeps them. An empty text that is
    // present differs: as a duration it gives 0 ms, as an effect time 1,500 ms.
    TPhotoPlayTimes times;
    if (subItems.size() > 0)
        times.DisplayMs = std::max(0, PlaybackDurationMs(subItems[0]));
    if (subItems.size() > 3)
        times.AppearMs = PlaybackEffectTimeMs(subItems[3]);
    if (subItems.size() > 4)
        times.DisappearMs = PlaybackEffectTimeMs(subItems[4]);
    return times;
}

// ---- The album's play time and the video's frames ----------------------------

void VideoFpsValue(const QString& text, int& value, bool& hundredths)
{
    // The defaults are set first, so each early return below that has found no usable rate leaves
    // 25 whole frames a second.
    value = 25;
    hundredths = false;
    bool ok = false;
    const int whole = text.toInt(&ok);
    if (ok) {
        if (whole > 0)
            value = whole;
        return;
    }
    // C locale: the dialog's text is the same on every machine.
    const double fps = text.trimmed().toDouble(&ok);
    // The upper bound is tested on the hundredths, because that is the number that must fit an int
    // further down.
    if (!ok || !std::isfinite(fps) || fps <= 0 || fps * 100 >= std::numeric_limits<std::int32_t>::max())
        return;
    // Rounding is needed because 29.97 has no exact binary form and its product may fall just
    // below 2997. A rate such as "0.001" rounds to 0 hundredths and so keeps 25.
    const std::int64_t inHundredths = DelphiRound(static_cast<long double>(fps) * 100);
    if (inHundredths <= 0)
        return;
    // A fraction that vanishes at this precision counts as a whole rate: "25.0" gives 2500 and is
    // stored as 25, not as hundredths.
    if (inHundredths % 100 == 0) {
        value = static_cast<int>(inHundredths / 100);
        return;
    }
    value = static_cast<int>(inHundredths);
    hundredths = true;
}

double VideoFrameRate(const QString& text)
{
    // The result is above 0 for any text, which AcAviFrameCount needs because it divides by it.
    int value = 25;
    bool hundredths = false;
    VideoFpsValue(text, value, hundredths);
    return hundredths ? value / 100.0 : value;
}

TVideoLength AcAviFrameCount(const TVideoLengthInput& input)
{
    const long double fps = VideoFrameRate(input.FrameRateText);
    // Two photos with the default times take 2 * (1,500 + 5,000 + 1,500) = 16,000 ms, or 400
    // frames at 25 a second. With HideAndShowTogether the disappear times drop out, leaving 13,000
    // ms.
    long double t = input.StartAnimation ? std::max(0, input.StartAnimationMs) : 0;
    for (const TPhotoPlayTimes& photo : input.Photos) {
        t += static_cast<long double>(photo.AppearMs) + photo.DisplayMs;
        if (!input.HideAndShowTogether)
            t += photo.DisappearMs;
    }
    // back() may not be called on an empty vector, so an album without photos uses 0.
    const long double lastDisappear = input.Photos.empty() ? 0 : input.Photos.back().DisappearMs;
    if (input.EndAnimation) {
        // In this mode the loop left the last disappear time out, so it is added here only to
        // cancel the subtraction below. A 3,000 ms end animation thus turns 13,000 into 16,000 ms;
        // in the other mode it replaces the last 1,500 ms, and 16,000 becomes 17,500.
        if (input.HideAndShowTogether)
            t += lastDisappear;
        // The end animation plays while the last photo would disappear.
        t = std::max(0, input.EndAnimationMs) + t - lastDisappear;
    }
    TVideoLength length;
    length.AlbumLengthMs = ClampMs(DelphiRound(t));
    long double frames = t / 1000 * fps;
    if (input.MusicLengthMs > 0) {
        const long double musicFrames = static_cast<long double>(input.MusicLengthMs) / 1000 * fps;
        // The order matters when both switches are on: extending and then cutting gives exactly
        // the music's length. Without measured music neither applies.
        if (input.ExtendVideoByMusic)
            frames = std::max(frames, musicFrames);
        if (input.CutVideoByMusic)
            frames = std::min(frames, musicFrames);
    }
    // Uses the fractional frames, while FrameCount drops the fraction: 1,010 ms at 25 a second is
    // 25.25 frames, so 25 frames and still 1,010 ms.
    length.VideoLengthMs = ClampMs(DelphiRound(frames / fps * 1000));
    length.FrameCount = std::max(0, ClampMs(DelphiTrunc(frames)));
    return length;
}

// ---- Start and end animations ------------------------------------------------

int AnimationPlayLength(const QString& fileName, int sceneMs)
{
    // A picture by what its bytes are, whatever its name says.
    const QString ext = FileKindExtension(fileName);
    if (ext == QLatin1String(".gif")) {
        TqzGifFrames gif;
        // A file that fails to load gives 0 even when a scene is chosen; the scene's length is a
        // minimum only for files that load.
        if (!gif.LoadFromFile(fileName))
            return 0;
        qint64 sum = 0;
        for (const int delay : gif.Delays)
            sum += delay;
        // The player plays the additional scene to its end over any start
        // animation, so every kind that loads lasts at least the scene.
        return std::max(ClampMs(sum), std::max(sceneMs, 0));
    }
    if (ext == QLatin1String(".bmpex")) {
        const qint64 sum = BmpexPlayLength(fileName);
        return sum < 0 ? 0 : std::max(ClampMs(sum), std::max(sceneMs, 0));
    }

    int kind = -1, frameWidth = 0, frameHeight = 0, delay = 0;
    GetActImageInfo(fileName, kind, frameWidth, frameHeight, delay);
    qint64 length = 0;
    if (kind < 0) {
        return 0;
    } else if (kind < MediaKindVideo) {
        int width = 0, height = 0;
        GetImageSizeGdiPlus(fileName, width, height);
        if (width <= 0 || height <= 0)
            return 0;
        // Without a declared frame size the whole picture is one frame and lasts a single delay.
        if (frameWidth <= 0)
            frameWidth = width;
        if (frameHeight <= 0)
            frameHeight = height;
        // The sheet holds columns times rows: 400 x 200 with 100 x 100 frames and a delay of 50
        // gives 4 * 2 * 50 = 400 ms. Partial cells at the edges are not counted, and a frame
        // larger than the picture gives 0.
        length = qint64(width / frameWidth) * (height / frameHeight) * delay;
    } else {
        TqzVideoReader reader;
        if (!reader.Open(fileName))
            return 0;
        length = reader.TimeLength;
        reader.Close();
    }
    return std::max(ClampMs(length), std::max(sceneMs, 0));
}

int AcPTDHTM(const TWizardSettings& s)
{
    // A list index of 0 or below means no additional scene, whatever the hint holds.
    const int sceneMs = s.ListBox1ItemIndex > 0 && !s.ListBox1Hint.isEmpty()
                            ? ClampMs(ProbeSceneFile(s.ListBox1Hint))
                            : 0;
    return AnimationPlayLength(s.Edit3, sceneMs);
}

int AcPWDHTM(const TWizardSettings& s)
{
    const int sceneMs = s.ListBox2ItemIndex > 0 && QFileInfo(s.ListBox2Hint).isFile()
                            ? ClampMs(ProbeSceneFile(s.ListBox2Hint))
                            : 0;
    return AnimationPlayLength(s.ComboBox28.Text, sceneMs);
}

TVideoLengthInput AlbumLengthInput(const TEnhancedDocument* document, const TWizardSettings& s)
{
    TVideoLengthInput input;
    input.FrameRateText = s.Edit9;
    if (document) {
        for (const TPlaybackRow& row : document->LV1) {
            // All six texts are passed on so that the positions PlaybackRowTimes reads (0, 3 and
            // 4) keep their meaning. A null document simply leaves Photos empty.
            QStringList sub;
            for (int i = 0; i < 6; ++i)
                sub << row.SubItem(i);
            input.Photos.push_back(PlaybackRowTimes(sub));
        }
    }
    input.HideAndShowTogether = s.CheckBox30;
    input.StartAnimation = s.CK8 && QFileInfo::exists(s.Edit3);
    // Measuring opens the file, so it is done only for an animation that counts; otherwise the
    // length stays 0.
    if (input.StartAnimation)
        input.StartAnimationMs = AcPTDHTM(s);
    input.EndAnimation = s.CheckBox42 && QFileInfo::exists(s.ComboBox28.Text);
    if (input.EndAnimation)
        input.EndAnimationMs = AcPWDHTM(s);
    return input;
}

// ---- Frame rate and frame size controls --------------------------------------

namespace {

// "29.97" steps to 29 or 30 like the whole rates beside it; other texts by
// their leading number, kept to 1..1000.
QString StepFrameRate(const QString& text, int step)
{
    const QString beside = step < 0 ? QStringLiteral("30") : QStringLiteral("29");
    if (text == QLatin1String("29.97") || text == beside)
        return step < 0 ? QStringLiteral("29") : QStringLiteral("30");
    qint64 n = 0;
    // The result is ignored because value is 0 when there is no number; either button then gives
    // "1". "12.5" steps up to "13".
    LeadingInteger(text, n);
    if (n >= std::numeric_limits<int>::max())
        return QStringLiteral("25");  // no frame rate at all
    return QString::number(std::clamp<qint64>(n + step, 1, 1000));
}

} // namespace

QString FrameRateDown(const QString& text)
{
    return StepFrameRate(text, -1);
}

QString FrameRateUp(const QString& text)
{
    return StepFrameRate(text, 1);
}

// The decimal point is refused, so a rate like "29.97" cannot be typed through this filter.
bool FrameRateKeyAccepted(QChar key)
{
    return (key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QChar(8);
}

namespace {

struct TFrameSizeRow {
    const char* Text;
    int Width;
    int Height;
};

// A row's position is its index in the list, so reordering rows changes what a stored or default
// index selects.
constexpr TFrameSizeRow FrameSizeTable[] = {
    {"200 X 150", 200, 150}, {"320 X 240", 320, 240}, {"352 X 240", 352, 240}, {"352 X 264", 352, 264},
    {"352 X 288", 352, 288}, {"400 X 300", 400, 300}, {"480 X 360", 480, 360}, {"512 X 384", 512, 384},
    {"480 X 576", 480, 576}, {"640 X 480", 640, 480}, {"704 X 480", 704, 480}, {"720 X 480", 720, 480},
    {"720 X 540", 720, 540}, {"704 X 576", 704, 576}, {"720 X 576", 720, 576}, {"800 X 600", 800, 600},
};
// The custom entry is appended after the rows, so its index must equal their number; a new row
// needs VideoFrameSizeCustom raised with it.
static_assert(std::size(FrameSizeTable) == VideoFrameSizeCustom);

} // namespace

QStringList VideoFrameSizeItems()
{
    QStringList items;
    for (const TFrameSizeRow& row : FrameSizeTable)
        items << QString::fromLatin1(row.Text);
    items << QStringLiteral("自定义");
    return items;
}

bool VideoFrameSizeOf(int index, int& width, int& height)
{
    // The custom index is one past the table, so this test also keeps the lookup inside the array.
    if (index < 0 || index >= VideoFrameSizeCustom)
        return false;
    width = FrameSizeTable[index].Width;
    height = FrameSizeTable[index].Height;
    return true;
}

bool SupersamplingForFrameSize(int screenWidth, int screenHeight, int width, int height, bool userSwitchedOff)
{
    // Doubling in 64 bits cannot overflow. A 1024 x 768 screen fits 512 x 384 exactly and turns
    // supersampling on; 640 x 480 stays off on any screen.
    const bool fits = qint64(screenWidth) >= 2 * qint64(width) && qint64(screenHeight) >= 2 * qint64(height);
    return fits && width < 640 && !userSwitchedOff;
}
