#pragma once
// Arithmetic with the semantics the stored files and the pictures rely on:
// rounding halves to the even neighbour, truncation toward zero, a fraction that
// keeps its sign, dates as days since 1899-12-30, colours as 0x00BBGGRR.
#include <QColor>
#include <QDateTime>

#include <cstdint>

// Nearest integer, halves to even, computed in extended precision.
// Values no int64 holds have a defined result too (outside data can carry
// them): NaN gives 0, +infinity and anything above INT64_MAX give INT64_MAX,
// -infinity and anything below INT64_MIN give INT64_MIN.
std::int64_t DelphiRound(long double value);
// Cuts toward zero; NaN, infinities and out-of-range values as DelphiRound.
std::int64_t DelphiTrunc(long double value);

using TDateTime = double;
// Day count since 1899-12-30, the fraction being the time of day (local time).
TDateTime DateTimeFromQt(const QDateTime& dt);
QDateTime DateTimeToQt(TDateTime value);
TDateTime NowDateTime();

// Windows colour value: red in the low byte, then green, then blue.
using TColor = std::uint32_t;
constexpr TColor RgbColor(int r, int g, int b)
{
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int ColorRed(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int ColorGreen(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int ColorBlue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
QColor ColorToQColor(TColor c);
TColor QColorToColor(const QColor& c);

// A DOS date-time stamp (date in the high 16 bits, time in the low 16, two-second
// steps) as a TDateTime; 0 for a stamp that is no valid date.
TDateTime FileDateToDateTime(std::int32_t dosDate);
