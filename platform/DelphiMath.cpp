#include "platform/DelphiMath.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

// An integral value as int64: NaN is 0, everything beyond the range the
// nearest end of it (a plain cast of those is undefined).
std::int64_t SaturatedInt64(long double integral)
{
    using Limits = std::numeric_limits<std::int64_t>;
    if (std::isnan(integral))
        return 0;
    // -2^63 is exact in long double; 2^63 is the first value above the range.
    constexpr long double kLow = -9223372036854775808.0L;
    if (integral <= kLow)
        return Limits::min();
    if (integral >= -kLow)
        return Limits::max();
    return static_cast<std::int64_t>(integral);
}

} // namespace

std::int64_t DelphiRound(long double value)
{
    // rint honours the current rounding mode, which is round-to-nearest-even
    // unless somebody changed it; make sure. rint rather than nearbyint: the
    // same value, but nearbyint saves and restores the whole floating-point
    // environment to keep the inexact flag clear, which nobody reads here and
    // which made every rounding cost a hundred nanoseconds.
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const long double r = std::rintl(value);
    if (saved != FE_TONEAREST)
        std::fesetround(saved);
    return SaturatedInt64(r);
}

std::int64_t DelphiTrunc(long double value)
{
    return SaturatedInt64(std::truncl(value));
}

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
}

TDateTime DateTimeFromQt(const QDateTime& dt)
{
    const QDateTime local = dt.toLocalTime();
    const double days = static_cast<double>(kEpoch.daysTo(local.date()));
    const double frac = local.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the integer part counts back and the fraction still adds
    // forward, stored as -(days) - frac by the Windows convention.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime DateTimeToQt(TDateTime value)
{
    double days = std::trunc(value);
    double frac = std::fabs(value - days);
    qint64 ms = static_cast<qint64>(std::llround(frac * kMsPerDay));
    if (ms >= 86400000) {
        ms -= 86400000;
        days += value >= 0 ? 1 : -1;
    }
    const QDate date = kEpoch.addDays(static_cast<qint64>(days));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime NowDateTime()
{
    return DateTimeFromQt(QDateTime::currentDateTime());
}

QColor ColorToQColor(TColor c)
{
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

TColor QColorToColor(const QColor& c)
{
    return RgbColor(c.red(), c.green(), c.blue());
}

TDateTime FileDateToDateTime(std::int32_t dosDate)
{
    const auto stamp = static_cast<std::uint32_t>(dosDate);
    const int date = static_cast<int>(stamp >> 16);
    const int time = static_cast<int>(stamp & 0xFFFF);
    const QDate d(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime t((time >> 11) & 0x1F, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    if (!d.isValid() || !t.isValid())
        return 0;
    return DateTimeFromQt(QDateTime(d, t));
}
