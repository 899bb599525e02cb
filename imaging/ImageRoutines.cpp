/*
 * Holds drawing and colour routines for bitmaps: box reductions, anti-aliased masks, text turned
 * or set along a circle, conversion between HSL and RGB, and alpha blending. The reductions all
 * end in DownsampleInto, which differs by factor, format and averaging function. The mask routines
 * fill a temporary 8-bit bitmap and draw it through DrawMask. DrawArcText measures its characters,
 * finds their places with PolarPoint and draws them with DrawRotatedText, which leaves the
 * canvas's brush clear. Routines returning bool report failure that way, and a circle text may by
 * then be partly drawn.
 */
#include "imaging/ImageRoutines.h"

#include "platform/Canvas.h"

#include "platform/DelphiMath.h"
#include "imaging/DrawingHelpers.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr long double Pi = 3.14159265358979323846264338327950288L;

// Both limits are excluded, so a value that passes still fits an int after rounding. Not-a-number
// fails both comparisons.
bool FitsInt(long double v)
{
    return v > static_cast<long double>(std::numeric_limits<int>::min())
           && v < static_cast<long double>(std::numeric_limits<int>::max());
}

// The reduction of source by factor into a bitmap of its own (source's
// palette); each byte of a pixel is the block's sum passed through average.
// Every byte of the result is written once, from rows found once.
template <typename Average>
bool DownsampleInto(const Bitmap& source, Bitmap& out, int factor, PixelFormat format, Average average)
{
    if (source.Format() != format)
        return false;
    const int bpp = source.BytesPerPixel();
    // Whole blocks only: a width of 10 reduced by 4 gives 2, and the last two columns are left
    // out.
    const int newW = source.Width() / factor;
    const int newH = source.Height() / factor;
    // A source smaller than one block succeeds with an empty bitmap. out is replaced before
    // source's palette is read, so the two must be different objects.
    if (newW <= 0 || newH <= 0) {
        out = Bitmap::Unfilled(0, 0, format);
        out.SetPalette(source.Palette());
        return true;
    }
    Bitmap result = Bitmap::Unfilled(newW, newH, format);
    if (result.IsEmpty())
        return false;
    result.SetPalette(source.Palette());
    // Covers just the columns that belong to whole blocks, so the sums skip the leftover pixels on
    // the right.
    const std::size_t rowBytes = static_cast<std::size_t>(newW) * static_cast<std::size_t>(factor * bpp);
    // Column sums of the factor rows of a block row, then the blocks across.
    std::vector<unsigned> columns(rowBytes);
    // Adding the rows first and the columns afterwards gives the full block sum. At factor 4 it
    // reaches at most 16 x 255 = 4080, far within unsigned.
    for (int y = 0; y < newH; ++y) {
        const std::uint8_t* first = source.ScanLine(factor * y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            columns[i] = first[i];
        for (int dy = 1; dy < factor; ++dy) {
            const std::uint8_t* src = source.ScanLine(factor * y + dy);
            for (std::size_t i = 0; i < rowBytes; ++i)
                columns[i] += src[i];
        }
        std::uint8_t* dest = result.ScanLine(y);
        const unsigned* block = columns.data();
        for (int x = 0; x < newW; ++x, block += factor * bpp)
            for (int c = 0; c < bpp; ++c) {
                // Pixels are bpp bytes apart, so stepping by bpp sums one channel and keeps the
                // others out of it.
                unsigned sum = 0;
                for (int dx = 0; dx < factor; ++dx)
                    sum += block[dx * bpp + c];
                dest[x * bpp + c] = static_cast<std::uint8_t>(average(sum));
            }
    }
    out = std::move(result);
    return true;
}

// The same reduction in place.
template <typename Average>
bool Downsample(Bitmap& bitmap, int factor, PixelFormat format, Average average)
{
    // The temporary copy serves as source because bitmap itself is the output and gets replaced.
    return DownsampleInto(Bitmap(bitmap), bitmap, factor, format, average);
}

// The averages cut off the fraction: 10, 11, 12 and 14 add up to 47 and give 11. Four values of
// 255 sum to 1020 and return 255, so the result fits a byte; the same holds for the 9 and 16 pixel
// versions.
unsigned Shift2(unsigned sum)
{
    return sum >> 2;
}

unsigned Div9(unsigned sum)
{
    return sum / 9;
}

unsigned Shift4(unsigned sum)
{
    return sum >> 4;
}

// The pixels of rect (left, top, right and bottom exclusive) of an 8-bit
// bitmap, as a bitmap of their own with the same palette.
Bitmap CopyPart(const Bitmap& source, int left, int top, int right, int bottom)
{
    Bitmap part(right - left, bottom - top, PixelFormat::pf8bit);
    part.SetPalette(source.Palette());
    for (int y = 0; y < part.Height(); ++y)
        std::memcpy(part.ScanLine(y), source.ScanLine(top + y) + left, static_cast<std::size_t>(part.Width()));
    return part;
}

// The characters of a text, a surrogate pair kept together.
QStringList SplitCharacters(const QString& text)
{
    QStringList result;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate without its partner becomes an entry of its own, so broken text still moves
        // forward by one.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype len = pair ? 2 : 1;
        result.append(text.mid(i, len));
        i += len;
    }
    return result;
}

// A character that the album code page stores in more than one byte.
bool IsWideCharacter(const QString& ch)
{
    // Only the first code unit is tested; that is enough for surrogate pairs, whose units lie far
    // above 0x80.
    return !ch.isEmpty() && ch[0].unicode() >= 0x80;
}

// A mask of w × h made by fill, drawn with its top-left corner at (x, y).
template <typename Fill>
bool DrawMask(Bitmap& dest, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, Fill fill)
{
    // The corners may come in either order. The difference is taken in 64 bits because two int
    // coordinates can lie further apart than an int holds, such as -2,000,000,000 and
    // 2,000,000,000.
    const std::int64_t w = std::abs(x2 - x1);
    const std::int64_t h = std::abs(y2 - y1);
    // A rectangle without area counts as drawn, not as a failure.
    if (w == 0 || h == 0)
        return true;
    if (w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
        return false;
    Bitmap mask(static_cast<int>(w), static_cast<int>(h), PixelFormat::pf8bit);
    if (mask.IsEmpty() || !fill(mask))
        return false;
    Canvas canvas(dest);
    canvas.Draw(static_cast<int>(std::min(x1, x2)), static_cast<int>(std::min(y1, y2)), mask);
    return true;
}

} // namespace

bool BoxReduce(const Bitmap& source, Bitmap& out, int factor)
{
    const PixelFormat format = source.Format();
    // Refused before out is touched. Other formats are passed on as their own expected format, so
    // the format test in DownsampleInto holds.
    if (format == PixelFormat::pf24bit)
        return false;
    switch (factor) {
    case 2: return DownsampleInto(source, out, 2, format, Shift2);
    case 3: return DownsampleInto(source, out, 3, format, Div9);
    case 4: return DownsampleInto(source, out, 4, format, Shift4);
    default: return false;
    }
}

// Averages the pixel bytes themselves, not the palette colours, so the result is meaningful where
// neighbouring palette entries are neighbouring shades, as in the grey palette.
bool Downsample2x2(Bitmap& bitmap)
{
    return Downsample(bitmap, 2, PixelFormat::pf8bit, Shift2);
}

bool Downsample3x3(Bitmap& bitmap)
{
    return Downsample(bitmap, 3, PixelFormat::pf8bit, Div9);
}

bool Downsample4x4(Bitmap& bitmap)
{
    return Downsample(bitmap, 4, PixelFormat::pf8bit, Shift4);
}

// The four bytes of a pixel are averaged separately, alpha included, and colour is not weighted by
// alpha.
bool Downsample2x2Bgra(Bitmap& bitmap)
{
    return Downsample(bitmap, 2, PixelFormat::pf32bit, Shift2);
}

bool Downsample3x3Bgra(Bitmap& bitmap)
{
    return Downsample(bitmap, 3, PixelFormat::pf32bit, Div9);
}

bool Downsample4x4Bgra(Bitmap& bitmap)
{
    return Downsample(bitmap, 4, PixelFormat::pf32bit, Shift4);
}

bool DrawEllipseMask(Bitmap& dest, int x1, int y1, int x2, int y2)
{
    return DrawMask(dest, x1, y1, x2, y2, [](Bitmap& mask) { return MakeEllipseMask(mask); });
}

// Draws one ellipse, cuts it into quarters and sets these into the corners of a white bitmap.
// Where the corners meet in one direction the quarters are squeezed to fit; where they meet in
// both, the whole mask is an ellipse.
bool RoundRectMask(int cornerWidth, int cornerHeight, Bitmap& bitmap)
{
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    // Half the corner sizes, halves rounded up.
    const std::int64_t b = DelphiTrunc(cornerWidth / 2.0L + 0.5L);
    // A corner size of 7 gives 4 and one of 6 gives 3, because 3.5 is truncated.
    const std::int64_t p = DelphiTrunc(cornerHeight / 2.0L + 0.5L);
    const bool wideCorners = 2 * b >= w;
    const bool tallCorners = 2 * p >= h;
    if (wideCorners && tallCorners)
        return MakeEllipseMask(bitmap);

    // The corners are the quarters of an ellipse of 2b × 2p; none when a
    // corner size is 0 or less.
    Bitmap corners;
    // Otherwise corners stays empty, and the function returns below with a plain white rectangle.
    if (b > 0 && p > 0) {
        corners = Bitmap(static_cast<int>(2 * b), static_cast<int>(2 * p), PixelFormat::pf8bit);
        if (corners.IsEmpty() || !MakeEllipseMask(corners))
            return false;
    }
    bitmap.Fill(RgbColor(255, 255, 255));
    if (corners.IsEmpty())
        return true;

    const int bi = static_cast<int>(b);
    const int pi = static_cast<int>(p);
    // Top left, top right, bottom left, bottom right: targets must keep the same order, since the
    // loop at the end pairs them by index.
    const QRect sources[4] = {RectLTRB(0, 0, bi, pi), RectLTRB(bi, 0, 2 * bi, pi), RectLTRB(0, pi, bi, 2 * pi),
                              RectLTRB(bi, pi, 2 * bi, 2 * pi)};
    QRect targets[4];
    // Nearest copies pixel for pixel while a quarter and its target are of equal size; the
    // squeezed cases switch to Smooth to keep their edges soft.
    StretchMode mode = StretchMode::Nearest;
    if (!wideCorners && !tallCorners) {
        // Each quarter at its own size, one pixel outside its corner.
        targets[0] = RectLTRB(-1, -1, bi - 1, pi - 1);
        // With w = 100 and bi = 10 this spans columns 91 to 100, and column 100 falls outside the
        // bitmap. Each corner loses the outermost line of its quarter this way.
        targets[1] = RectLTRB(w - bi + 1, -1, w + 1, pi - 1);
        targets[2] = RectLTRB(-1, h - pi + 1, bi - 1, h + 1);
        targets[3] = RectLTRB(w - bi + 1, h - pi + 1, w + 1, h + 1);
    } else if (!wideCorners) {
        // Too tall: the quarters are squeezed to half the height.
        targets[0] = RectLTRB(-1, -1, bi - 1, h / 2 - 1);
        targets[1] = RectLTRB(w - bi + 1, -1, w + 1, h / 2 - 1);
        targets[2] = RectLTRB(-1, h / 2, bi - 1, h);
        targets[3] = RectLTRB(w - bi + 1, h / 2, w + 1, h);
        mode = StretchMode::Smooth;
    } else {
        // Too wide: the quarters are squeezed to half the width.
        targets[0] = RectLTRB(-1, -1, w / 2 - 1, pi - 1);
        targets[1] = RectLTRB(w / 2, -1, w, pi - 1);
        targets[2] = RectLTRB(-1, h - pi + 1, w / 2 - 1, h + 1);
        targets[3] = RectLTRB(w / 2, h - pi + 1, w, h + 1);
        mode = StretchMode::Smooth;
    }
    Canvas canvas(bitmap);
    for (int q = 0; q < 4; ++q) {
        const QRect& s = sources[q];
        // Cut out first so that the stretch draws from this quarter alone and can't blend in
        // pixels of its neighbours.
        const Bitmap quarter = CopyPart(corners, s.left(), s.top(), s.left() + s.width(), s.top() + s.height());
        canvas.StretchDraw(targets[q], quarter, mode);
    }
    return true;
}

bool DrawRoundRectMask(Bitmap& dest, int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight)
{
    return DrawMask(dest, x1, y1, x2, y2,
                    [&](Bitmap& mask) { return RoundRectMask(cornerWidth, cornerHeight, mask); });
}

// Angles run clockwise from the top. At 0 the sines are 0 and 1, giving (cx, cy - ry); at 90 they
// are -1 and 0, giving (cx + rx, cy).
bool PolarPoint(int cx, int cy, int rx, int ry, double angle, int& x, int& y)
{
    // Degrees to radians with the double value of pi/180.
    constexpr long double DegToRad = 0.017453292519943295;
    if (!std::isfinite(angle))
        return false;
    const long double px = cx - std::sin(-static_cast<long double>(angle) * DegToRad) * rx;
    const long double py = cy - std::sin((static_cast<long double>(angle) + 90.0L) * DegToRad) * ry;
    // Tested before either output is written, so x and y keep their values on failure.
    if (!FitsInt(px) || !FitsInt(py))
        return false;
    x = static_cast<int>(DelphiRound(px));
    y = static_cast<int>(DelphiRound(py));
    return true;
}

// The angle is in degrees, and 12.34 becomes an escapement of 123. The font escapement is put back
// afterwards, but the brush stays clear.
void DrawRotatedText(Canvas& canvas, double angle, int x, int y, const QString& text)
{
    if (!std::isfinite(angle))
        return;
    // Tenths of a degree; a whole turn changes nothing, and 3600 being even,
    // reducing first keeps the rounding of halves.
    const long double tenths = std::fmod(static_cast<long double>(angle) * 10.0L, 3600.0L);
    const int oldEscapement = canvas.FontEscapement;
    canvas.FontEscapement = static_cast<int>(DelphiRound(tenths));
    // With a clear brush the text has no filled background that would cover characters drawn
    // before it.
    canvas.Brush.Style = BrushStyle::Clear;
    canvas.TextOut(x, y, text);
    canvas.FontEscapement = oldEscapement;
}

int CharCount(const QString& text)
{
    return static_cast<int>(SplitCharacters(text).size());
}

// Places characters clockwise from startAngle along the circle. Negative angles that round to -1,
// -2 or -3 choose a layout: centred at the top, radius fitted so the text goes once round, or
// centred at the bottom. Other negative angles are used as they are.
bool DrawArcText(Canvas& canvas, const QString& text, int cx, int cy, int radius, int spacing, double startAngle,
                 bool reverse)
{
    if (!std::isfinite(startAngle))
        return false;
    QStringList chars = SplitCharacters(text);
    const int n = static_cast<int>(chars.size());
    // Pixels of arc in one degree, about 1.745 for a radius of 100. The reversed case shrinks
    // radius afterwards but leaves this value, so its angles still follow the outer circle.
    double perDegree = radius * Pi * 2.0L / 360.0L;
    int extra = 0;
    QString drawn = text;
    if (reverse) {
        // Turned by 180 degrees the characters stand upright at the bottom of the circle, where
        // clockwise runs from right to left; reversing their order makes the text read properly
        // again.
        extra = 180;
        std::reverse(chars.begin(), chars.end());
        drawn = chars.join(QString());
        // A smaller circle, so that the turned characters sit inside the
        // circle the upright ones would stand on.
        const auto wide = std::find_if(chars.crbegin(), chars.crend(), IsWideCharacter);
        // chars is already reversed, so the search from its end finds the first wide character of
        // the original text.
        const long double shrunk = wide != chars.crend() ? radius - 1.2L * canvas.TextWidth(*wide)
                                                         : radius - 2.1L * canvas.TextWidth(QStringLiteral("A"));
        if (!FitsInt(shrunk))
            return false;
        radius = static_cast<int>(DelphiRound(shrunk));
    }
    if (startAngle < 0) {
        // Very large angles are kept from the rounding, whose 64-bit result could not hold them; 0
        // selects no layout.
        const std::int64_t layout = std::fabs(startAngle) < 1e15 ? DelphiRound(startAngle) : 0;
        // n characters have n - 1 gaps between them, hence one spacing less.
        const long double textWidth =
            static_cast<long double>(canvas.TextWidth(drawn)) + static_cast<long double>(n) * spacing - spacing;
        if (layout == -1 || layout == -3) {
            // A radius of 0 has no arc length to divide by.
            if (perDegree == 0)
                return false;
            // Starts half the text's angle before the centre: text 174.5 pixels wide on radius 100
            // takes 100 degrees, so it begins at 310 for the top or 130 for the bottom.
            startAngle = (layout == -1 ? 360.0L : 180.0L) - textWidth / perDegree / 2.0L;
        } else if (layout == -2) {
            // Total width divided by 2 pi, with one gap per character because the last one meets
            // the first. perDegree must follow the new radius.
            const long double r =
                (canvas.TextWidth(drawn) / 2.0L + static_cast<long double>(n) * spacing / 2.0L) / Pi;
            if (!FitsInt(r))
                return false;
            radius = static_cast<int>(DelphiRound(r));
            perDegree = radius * Pi * 2.0L / 360.0L;
        }
    }

    QString done;
    int doneCount = 0;
    for (const QString& ch : chars) {
        // The text so far is measured as one string, so rounding errors of single characters don't
        // add up.
        const long double w = static_cast<long double>(canvas.TextWidth(done))
                              + static_cast<long double>(doneCount) * spacing - spacing;
        double a1 = startAngle;
        double a2 = startAngle;
        if (perDegree != 0) {
            // a1 is where the character starts and a2 the angle at its middle, which sets its
            // tilt. After 40 pixels on radius 100 without spacing, a character 10 wide gets 22.9
            // and 25.8 degrees past the start.
            a1 = startAngle + w / perDegree;
            a2 = startAngle + (w + canvas.TextWidth(ch) * 0.5L + spacing / 2.0L) / perDegree;
        }
        int x = 0, y = 0;
        if (!PolarPoint(cx, cy, radius, radius, a1, x, y))
            return false;
        // Escapement turns counterclockwise while the circle's angles run clockwise, hence the
        // subtraction from 360.
        DrawRotatedText(canvas, 360.0L - a2 + extra, x, y, ch);
        done += ch;
        ++doneCount;
    }
    return true;
}

// Tries the wanted name, then two fixed fallbacks, then the first installed family. With no
// families at all the name comes back unchanged, so the result is not proof that the font exists.
QString GetUsableFontName(const QString& name)
{
    const QStringList families = QFontDatabase::families();
    auto installed = [&](const QString& family) { return families.contains(family, Qt::CaseInsensitive); };
    if (installed(name))
        return name;
    for (const QString& fallback : {QStringLiteral("宋体"), QStringLiteral("MS Sans Serif")})
        if (installed(fallback))
            return fallback;
    return families.isEmpty() ? name : families.first();
}

// A checkerboard of 4 x 4 pixel cells, true where the cell's column and row differ in parity: (5,
// 1) is true, (5, 5) false. Meant for coordinates from 0 up, since division and remainder treat
// negative ones differently.
bool AntCell4(int x, int y)
{
    const int rx = (x / 4) % 2;
    const int ry = (y / 4) % 2;
    return !((rx == 0 && ry == 0) || (rx == 1 && ry == 1));
}

void HSLToRGB(int& r, int& g, int& b, double h, double s, double l)
{
    // Asks for the rounding mode on each call; code converting many colours can ask once and use
    // the other overload.
    HSLToRGB(r, g, b, h, s, l, std::fegetround() == FE_TONEAREST);
}

// nearest must match the rounding mode really in force, because the shortcut below relies on it.
// It also needs a long double with a 64-bit significand, whose steps are exactly 1 around the
// added constant.
void HSLToRGB(int& r, int& g, int& b, double h, double s, double l, bool nearest)
{
    r = g = b = 0;
    // Written as a negated test so that not-a-number also ends here, with black as the result.
    if (!(h >= 0 && h < 360 && s >= 0 && s <= 100 && l >= 0 && l <= 100))
        return;
    constexpr long double K = 4.25L; // 255 / 60
    const long double hue = h;
    // Under rounding to nearest, adding and taking away 1.5 × 2^63 rounds a
    // long double below 2^62 to an integer, halves to even, as lrintl does,
    // without its call; that integer passes exactly through a double, whose
    // conversion to int needs no change of the FPU's rounding mode.
    constexpr long double Magic = 13835058055282163712.0L; // 1.5 × 2^63
    auto round = [nearest](long double v) {
        return nearest ? static_cast<int>(static_cast<double>((v + Magic) - Magic)) : static_cast<int>(DelphiRound(v));
    };
    int c[3];
    // Picks the fully saturated colour at medium lightness: in each sixth of the circle one
    // channel is 255, one 0 and one moves. Hue 30 gives 255, 128, 0, as 127.5 rounds to the even
    // 128.
    if (hue <= 60) {
        c[0] = 255, c[1] = round(hue * K), c[2] = 0;
    } else if (hue <= 120) {
        c[0] = round(255 - (hue - 60) * K), c[1] = 255, c[2] = 0;
    } else if (hue <= 180) {
        c[0] = 0, c[1] = 255, c[2] = round((hue - 120) * K);
    } else if (hue <= 240) {
        c[0] = 0, c[1] = round(255 - (hue - 180) * K), c[2] = 255;
    } else if (hue <= 300) {
        c[0] = round((hue - 240) * K), c[1] = 0, c[2] = 255;
    } else {
        c[0] = 255, c[1] = 0, c[2] = round(255 - (hue - 300) * K);
    }
    // The missing saturation draws every channel toward mid-grey.
    const double e = std::fabs((static_cast<long double>(s) - 100) / 100);
    // At saturation 50, e is 0.5, and 255 becomes 255 - 63.5 = 191.5, rounded to 192, while 0
    // becomes 64. Saturation 0 makes all three 128.
    for (int& v : c)
        v = round(v - (v - 128) * static_cast<long double>(e));
    // Lightness draws toward white above 50 and toward black below.
    const double f = (static_cast<long double>(l) - 50) / 50;
    // Lightness 75 gives f = 0.5, which lifts 128 to 191.5 and so 192. 100 ends at white, 0 at
    // black, and 50 changes nothing.
    for (int& v : c) {
        if (f > 0)
            v = round(v + (255 - v) * static_cast<long double>(f));
        else if (f < 0)
            v = round(v + v * static_cast<long double>(f));
    }
    r = c[0];
    g = c[1];
    b = c[2];
}

namespace {

// A colour's channels on the scale 0..1, with their largest and smallest.
struct UnitRgb {
    double R, G, B, Max, Min;

    UnitRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        // Built on first use and then shared by later calls, which saves three divisions per
        // colour.
        static const auto unit = [] {
            std::array<double, 256> table{};
            for (int i = 0; i < 256; ++i)
                table[i] = i / 255.0;
            return table;
        }();
        R = unit[r];
        G = unit[g];
        B = unit[b];
        Max = std::max({R, G, B});
        Min = std::min({R, G, B});
    }
    // 0..1
    double Lightness() const { return (static_cast<long double>(Max) + Min) / 2; }
};

} // namespace

// The largest channel picks the third of the circle, and the difference of the other two the place
// within it. (0, 128, 255) gives 4 - 0.502 = 3.498 sixths, about 209.9 degrees. Greys return 0.
double RGBHue(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const UnitRgb u(r, g, b);
    double hue = 0;
    if (u.Max != u.Min) {
        const double d = static_cast<long double>(u.Max) - u.Min;
        // Exact comparison is sound because Max is a copy of one of the three values.
        if (u.R == u.Max)
            hue = (static_cast<long double>(u.G) - u.B) / d;
        else if (u.G == u.Max)
            hue = 2 + (static_cast<long double>(u.B) - u.R) / d;
        else
            hue = 4 + (static_cast<long double>(u.R) - u.G) / d;
        hue = static_cast<long double>(hue) / 6;
        // Reds leaning to blue come out negative: (255, 0, 128) gives -0.084, which wraps to 0.916
        // or about 329.9 degrees. The result stays below 360, as HSLToRGB requires.
        if (hue < 0)
            hue = hue + 1.0;
    }
    return static_cast<long double>(hue) * 360;
}

double RGBSaturation(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const UnitRgb u(r, g, b);
    double sat = 0;
    if (u.Max != u.Min) {
        // Neither divisor can be zero: with Max and Min different, their sum lies strictly between
        // 0 and 2.
        if (u.Lightness() < 0.5)
            sat = (static_cast<long double>(u.Max) - u.Min) / (static_cast<long double>(u.Max) + u.Min);
        else
            sat = (static_cast<long double>(u.Max) - u.Min) / (2 - static_cast<long double>(u.Max) - u.Min);
    }
    return static_cast<long double>(sat) * 100;
}

double RGBLightness(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return static_cast<long double>(UnitRgb(r, g, b).Lightness()) * 100;
}

// Expects colours in src that are not premultiplied, since the blend multiplies them by alpha
// itself. Running out of memory ends the call without a report.
void BlendBitmap(const Bitmap& src, Bitmap& dest, int x, int y)
{
    try {
        // An 8-bit dest is left as it is, because its bytes are palette indices that can't be
        // mixed as colours.
        if (src.IsEmpty() || dest.IsEmpty() || dest.Format() == PixelFormat::pf8bit)
            return;
        // Without an alpha channel there is nothing to blend, so the picture is simply drawn.
        if (src.Format() != PixelFormat::pf32bit) {
            Canvas canvas(dest);
            canvas.Draw(x, y, src);
            return;
        }
        // Clipped to dest; computed wide so that no position can overflow.
        const std::int64_t left = std::max<std::int64_t>(x, 0);
        const std::int64_t top = std::max<std::int64_t>(y, 0);
        // A src 20 wide at x = -5 covers columns 0 to 14 of dest, and its rows are read from their
        // pixel 5 onwards.
        const std::int64_t right = std::min<std::int64_t>(std::int64_t(x) + src.Width(), dest.Width());
        const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(y) + src.Height(), dest.Height());
        if (left >= right || top >= bottom)
            return;
        const int destBytes = dest.BytesPerPixel();
        for (std::int64_t row = top; row < bottom; ++row) {
            const std::uint8_t* s = src.ScanLine(static_cast<int>(row - y)) + (left - x) * 4;
            std::uint8_t* d = dest.ScanLine(static_cast<int>(row)) + left * destBytes;
            // Three channels are mixed whatever the size of a dest pixel; the fourth byte of a
            // 32-bit dest keeps its value.
            for (std::int64_t col = left; col < right; ++col, s += 4, d += destBytes) {
                // Alpha 0 would give back dest's own values, so skipping saves work without
                // changing the result. With alpha 128, 200 over 100 gives 38427 / 255 = 150.
                const int a = s[3];
                if (a == 0)
                    continue;
                // a/255 x src + (1 - a/255) x dest is never exactly halfway
                // between two integers, so rounding to nearest is exact here.
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<std::uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
            }
        }
    } catch (const std::bad_alloc&) {
    }
}
