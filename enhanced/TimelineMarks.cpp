/*
 * Walks the photos once, adding up their times in milliseconds, and notes when each appears and
 * disappears; the video layers are then placed against those notes. The photo pass must come
 * first, because a layer may be tied to a photo's event. Besides the returned marks, the document
 * itself is changed: each video layer receives its sound length.
 */
#include "enhanced/TimelineMarks.h"

#include "enhanced/EnhancedTables.h"

#include "media/WaveMix.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Milliseconds of a playback cell ("5 s", "1.5 s").
long long CellMs(const QString& text)
{
    // The cell is in seconds and the result in whole milliseconds: "1.5 s" gives 1500.
    double value = 0;
    TWaveMixSession::ParseNumber(text, value);
    return DelphiRound(static_cast<long double>(value) * 1000);
}

QString Mark(long long ms, const QString& label)
{
    // Sums run in 64 bits and are clamped here, so an overlong album shows the limit instead of a
    // wrapped, negative time.
    return SecondsText(static_cast<int>(std::clamp<long long>(ms, std::numeric_limits<int>::min(),
                                                              std::numeric_limits<int>::max())))
        + QStringLiteral(" s(") + label + QStringLiteral(")");
}

std::int32_t ClampInt(long long value)
{
    return static_cast<std::int32_t>(
        std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

QStringList AlbumTimelineMarks(TEnhancedDocument& document, const TTimelineOptions& options)
{
    QStringList marks;
    long long t = 0;
    const QString quote = QStringLiteral("\"");
    if (options.ShowStartAnimation) {
        marks.append(Mark(t, QStringLiteral("Start animation ") + quote + options.StartAnimation + quote
                                 + QStringLiteral(" start")));
        t += options.StartAnimationMs;
    }
    const int photos = document.PhotoCount();
    std::vector<long long> appear(static_cast<std::size_t>(photos), 0);
    std::vector<long long> disappear(static_cast<std::size_t>(photos), 0);
    for (int i = 0; i < photos; ++i) {
        const TPlaybackRow& row = document.LV1[static_cast<std::size_t>(i)];
        const QString n = QString::number(i + 1);
        marks.append(Mark(t, n + QStringLiteral("th photo appear")));
        appear[static_cast<std::size_t>(i)] = t;
        t += CellMs(row.Duration);
        t += CellMs(row.ShowTM);
        marks.append(Mark(t, n + QStringLiteral("th photo disappear")));
        disappear[static_cast<std::size_t>(i)] = t;
        // With Duration 1 s, ShowTM 5 s and HideTM 1 s, the first photo disappears at 6000; the
        // second appears at 7000, or at 6000 when HideTogether is set.
        if (!options.HideTogether)
            t += CellMs(row.HideTM);
    }
    if (options.ShowEndAnimation)
        marks.append(Mark(photos > 0 ? disappear.back() : 0, QStringLiteral("End animation ") + quote
                                                                 + options.EndAnimation + quote
                                                                 + QStringLiteral(" start")));

    // The time of a photo event (2 + 2p appear, 3 + 2p disappear); -1 for an
    // event of no photo.
    auto eventTime = [&](int event) -> long long {
        // Event 2 is photo 0 appearing, 3 its disappearing, 5 the disappearing of photo 1.
        const int p = (event - 2) / 2;
        if (event < 2 || p >= photos)
            return -1;
        return event % 2 == 0 ? appear[static_cast<std::size_t>(p)] : disappear[static_cast<std::size_t>(p)];
    };
    // Custom times count from the end of the start animation; photo events already contain it.
    const long long s = options.ShowStartAnimation ? options.StartAnimationMs : 0;
    for (int i = 1; i <= document.SprinkleCount(); ++i) {
        TSprinkleRcd& r = document.Sprinkles(i);
        if (!r.isVideo)
            continue;
        long long c = s;
        if (r.ShowTime == TimingCustom) {
            c = r.ShowTimeValue + s;
        } else if (r.ShowTime > TimingCustom) {
            const long long at = eventTime(r.ShowTime);
            // An event of no photo counts as time 0. A negative ShowTimeValue delays the layer:
            // -500 moves it 500 ms later.
            c = std::max(0LL, at);
            if (r.ShowTimeValue < 0)
                c -= r.ShowTimeValue;
        }
        QString name = r.VideoUrl.Get();
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        marks.append(Mark(c, ExtractFileName(name) + QStringLiteral(" appear")));
        long long length = SoundLengthUnbounded;
        if (r.HideTime == TimingCustom) {
            // Measured from the layer's own start: with s 2000, a start at 3000, HideTimeValue
            // 5000 and HideEffTM 500, the length is 4500.
            length = r.HideTimeValue + s + r.HideEffTM - c;
        } else if (r.HideTime > TimingCustom) {
            const long long at = eventTime(r.HideTime);
            // An event of no photo keeps the unbounded length.
            if (at >= 0)
                length = at + r.HideEffTM - c;
        }
        r._3DPhotoID[0] = ClampInt(length);
    }
    return marks;
}
