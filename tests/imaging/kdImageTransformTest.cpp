// The component's resamplers and rotations: which routine each kernel hands
// over to, the pixels of its own work against the formula, the progress
// events, the quarter turns against ImageMagick's convert, and bad input.
#include "imaging/Resample.h"
#include "imaging/kdImageVcl.h"

#include "platform/Bitmap.h"
#include "tests/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// One generator draw per byte, taken row by row, so the same size, format and seed give the same
// picture on any platform. A test can therefore rebuild its source instead of keeping a copy, as
// the document turn does with seed 62. Width times bytes per pixel bounds the fill, so padding at
// the end of a row stays untouched.
Bitmap RandomBitmap(int w, int h, PixelFormat format, unsigned seed)
{
    Bitmap b(w, h, format);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = b.ScanLine(y);
        for (int i = 0; i < w * b.BytesPerPixel(); ++i)
            p[i] = static_cast<std::uint8_t>(rng() & 255);
    }
    return b;
}

// The bytes are given in storage order, which for a 24-bit pixel means blue, green, red. An 8-bit
// picture takes b0 and ignores the other two; the fourth byte of a 32-bit pixel stays as the
// constructor left it.
Bitmap Uniform(int w, int h, PixelFormat format, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2)
{
    Bitmap b(w, h, format);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            std::uint8_t* q = p + x * b.BytesPerPixel();
            q[0] = b0;
            if (b.BytesPerPixel() >= 3) {
                q[1] = b1;
                q[2] = b2;
            }
        }
    }
    return b;
}

// -1 when both have the same size, format and pixel bytes, else the first
// differing row (or -2 for a size or format difference).
int FirstDifferentRow(const Bitmap& a, const Bitmap& b)
{
    // This comes first because the row comparison below uses the length and height of a for both
    // pictures; with unequal sizes it would read past the smaller one.
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format())
        return -2;
    // Just the pixel bytes of a row count, not its padding. Palettes are not compared either,
    // which is why the 8-bit tests ask IsGrayPalette separately.
    const std::size_t len = static_cast<std::size_t>(a.Width() * a.BytesPerPixel());
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), len) != 0)
            return y;
    return -1;
}

// No bounds check: callers clamp x and y first. Channel 0 is blue in a colour picture and the grey
// level in an 8-bit one.
int Byte(const Bitmap& b, int x, int y, int channel = 0) { return b.ScanLine(y)[x * b.BytesPerPixel() + channel]; }

// Every event of the component in the order it came, as text.
struct EventLog {
    std::vector<std::string> Events;
    // Sticky: one event from a foreign thread sets it for good, and clearing Events does not reset
    // it.
    bool OffThread = false;

    // The calling thread becomes the owner that later events are measured against, so attach on
    // the thread that will run the resize or rotation. The handlers keep a pointer to this log, so
    // it must stay in place while img can still raise events.
    void Attach(TkdImageVcl& img)
    {
        const std::thread::id owner = std::this_thread::get_id();
        img.OnShowProgressBox = [this, owner](TkdImageVcl&, int m, int v) {
            OffThread = OffThread || std::this_thread::get_id() != owner;
            Events.push_back("box " + std::to_string(m) + " " + std::to_string(v));
        };
        img.OnProgress = [this, owner](TkdImageVcl&, int m, int v) {
            OffThread = OffThread || std::this_thread::get_id() != owner;
            Events.push_back("row " + std::to_string(m) + " " + std::to_string(v));
        };
    }
};

// The events of a long run over `rows` rows reporting first..first + rows - 1.
std::vector<std::string> LongRunEvents(int rows, int first)
{
    // The opening and closing boxes carry the row count with 1 and 0. For two rows starting at 0
    // the list is "box 2 1", "row 2 0", "row 2 1", "box 2 0".
    std::vector<std::string> e{"box " + std::to_string(rows) + " 1"};
    for (int r = 0; r < rows; ++r)
        e.push_back("row " + std::to_string(rows) + " " + std::to_string(first + r));
    e.push_back("box " + std::to_string(rows) + " 0");
    return e;
}

// ---- Literal formulas --------------------------------------------------

// Bilinear enlargement: position t / (target / source), second tap clamped,
// every channel plus 0.5, truncated.
Bitmap ReferenceBilinearEnlarge(const Bitmap& src, int w, int h)
{
    const int bpp = src.BytesPerPixel(), ws = src.Width(), hs = src.Height();
    Bitmap out(w, h, src.Format());
    for (int y = 0; y < h; ++y) {
        // The division by the ratio is kept in this shape because y * hs / h can round differently
        // in the last bit, and the result is compared byte for byte. From 10 rows to 5, y = 2
        // gives 2 / 0.5 = 4 exactly; from 10 columns to 20, x = 1 gives 0.5.
        const double py = y / (static_cast<double>(h) / hs);
        // The minimum guards against a quotient that rounds up to hs, which would index one row
        // past the end.
        const int r = std::min(static_cast<int>(py), hs - 1);
        const double fy = py - r;
        // In the last row both taps are the same row. The weights still sum to one, so the edge
        // keeps its own value instead of fading.
        const int r2 = r == hs - 1 ? r : r + 1;
        for (int x = 0; x < w; ++x) {
            const double px = x / (static_cast<double>(w) / ws);
            const int c = std::min(static_cast<int>(px), ws - 1);
            const double fx = px - c;
            const int c2 = c == ws - 1 ? c : c + 1;
            for (int k = 0; k < bpp; ++k) {
                // The four weights sum to one, so v lies between 0.5 and 255.5 and the truncation
                // below fits a byte without clamping. Adding 0.5 first makes it round halves up.
                const double v = (1 - fx) * (1 - fy) * Byte(src, c, r, k) + (1 - fx) * fy * Byte(src, c, r2, k) +
                                 fx * (1 - fy) * Byte(src, c2, r, k) + fx * fy * Byte(src, c2, r2, k) + 0.5;
                out.ScanLine(y)[x * bpp + k] = static_cast<std::uint8_t>(std::trunc(v));
            }
        }
    }
    return out;
}

// The bilinear rotation as the table of source positions gives it.
Bitmap ReferenceRotation(const Bitmap& src, int angle, int back)
{
    const int W = src.Width(), H = src.Height(), bpp = src.BytesPerPixel();
    // The remainder keeps the sign of the angle, so negative angles need the correction below: -30
    // becomes 330, while 745 becomes 25.
    int a = angle % 360;
    if (a < 0)
        a += 360;
    // Integer division finds the quarter the angle lies in: 330 / 90 * 90 = 270. The position
    // formulas below differ by this quarter.
    const int base = a / 90 * 90;
    // The signs are still needed here, for the choice of size formula; the magnitudes replace them
    // afterwards.
    double s = std::sin(a * M_PI / 180), c = std::cos(a * M_PI / 180);
    int nw, nh;
    // Sine and cosine agree in sign in the first and third quarter, so the sum is the sum of the
    // magnitudes; elsewhere the difference gives it. For 200 × 100 at 100 degrees, |-34.7 - 98.5|
    // = 133.2 gives a width of 133 and |197.0 + 17.4| = 214.3 a height of 214.
    if (s * c >= 0) {
        nw = static_cast<int>(std::fabs(c * W + s * H) + 0.5);
        nh = static_cast<int>(std::fabs(s * W + c * H) + 0.5);
    } else {
        nw = static_cast<int>(std::fabs(c * W - s * H) + 0.5);
        nh = static_cast<int>(std::fabs(s * W - c * H) + 0.5);
    }
    // Must follow the size calculation, which depends on the signs. From here on the signs are
    // written into the formula of each quarter.
    s = std::fabs(s);
    c = std::fabs(c);
    // g shifts the columns and f the rows so that the turned picture starts at the edge of the
    // target. Both are rounded to whole pixels before use; leaving the fraction in would move the
    // source positions slightly and change bytes.
    const double g = std::nearbyint(base % 180 == 0 ? s * H : c * W);
    const double f = std::nearbyint(base % 180 == 0 ? c * H : s * W);
    Bitmap out(nw, nh, src.Format());
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            // The formulas count target pixels from one. Those ending in - 1 return to a
            // zero-based position; those starting with W or H mirror the axis, where W - v already
            // is the zero-based result.
            const double X = x + 1, Y = y + 1;
            double sx, sy;
            if (base == 0) {
                sx = c * X - s * (f - y - 1) - 1;
                sy = c * Y - s * (X - g) - 1;
            } else if (base == 90) {
                // At exactly 90 degrees, s = 1 and c is practically 0, so sx is y and sy is H - 1
                // - x: target (x, y) reads source (y, H - 1 - x). That is the mapping of the plain
                // quarter turn.
                sx = s * Y - c * (X - g) - 1;
                sy = H - (s * X - c * (f - y - 1));
            } else if (base == 180) {
                sx = W - (c * X - s * (f - y - 1));
                sy = H - (c * Y - s * (X - g));
            } else {
                sx = W - (s * Y - c * (X - g));
                sy = s * X - c * (f - y - 1) - 1;
            }
            // Truncation goes towards zero, so a position such as -0.4 still counts as column 0
            // and is interpolated, not filled with background. On the far side positions up to
            // just below W count as inside.
            const int m = static_cast<int>(std::trunc(sx)), u = static_cast<int>(std::trunc(sy));
            std::uint8_t* d = out.ScanLine(y) + x * bpp;
            if (m < 0 || m > W - 1 || u < 0 || u > H - 1) {
                for (int k = 0; k < bpp; ++k)
                    d[k] = static_cast<std::uint8_t>(back);
                continue;
            }
            // The fraction is negative for a position between -1 and 0: at sx = -0.4 the weights
            // are 1.4 and -0.4, so the blend extrapolates past the edge.
            const double fx = sx - m, fy = sy - u;
            const int m2 = std::min(m + 1, W - 1), u2 = std::min(u + 1, H - 1);
            for (int k = 0; k < bpp; ++k) {
                const double v = (1 - fx) * (1 - fy) * Byte(src, m, u, k) + (1 - fx) * fy * Byte(src, m, u2, k) +
                                 fx * (1 - fy) * Byte(src, m2, u, k) + fx * fy * Byte(src, m2, u2, k);
                // Because of those negative weights the blend can leave the byte range: 1.4 * 200
                // - 0.4 * 0 = 280 becomes 255. Halves round to even here, unlike the enlargement,
                // which rounds them up.
                d[k] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
            }
        }
    return out;
}

// A small picture of each format and an empty one, for the bad-input tables.
struct EveryFormat {
    // The empty picture is default-constructed and the other three share one size, so a refusal in
    // a table comes from the format or the requested size. The tables point into this object, so
    // it has to outlive them.
    Bitmap c24, c8, c32, empty;
    EveryFormat(int w, int h)
        : c24(RandomBitmap(w, h, PixelFormat::pf24bit, 1)), c8(RandomBitmap(w, h, PixelFormat::pf8bit, 2)),
          c32(RandomBitmap(w, h, PixelFormat::pf32bit, 3))
    {
    }
};

// The background is layer 0 and the given picture becomes layer 1, the index the tests use. The
// checks are EXPECT because ASSERT returns without a value and cannot stand in a function with a
// result; after a failure the document is still handed back.
std::unique_ptr<TkdImageVcl> DocumentWithLayer(const Bitmap& layerBits, int docW = 400, int docH = 300)
{
    auto img = std::make_unique<TkdImageVcl>();
    EXPECT_TRUE(img->NewImage(true, 0xFFFFFF, 24, docW, docH));
    EXPECT_TRUE(img->AddLayer(layerBits));
    return img;
}

} // namespace

// ---- Family methods ------------------------------------------------------

TEST(ComponentResamplers, MethodsGiveTheFamilysPixelsAndLongCubicRunsReportEveryRow)
{
    // The last two cases sit on both sides of the source limit with the same small target of 1,200
    // pixels: 1000 × 601 = 601,000 reports, 1000 × 600 = 600,000 does not. The first two do the
    // same for the target limit.
    struct Case {
        int SrcW, SrcH, W, H;
        bool Long;
    };
    // 700 × 500 = 350,000 target pixels from 560,000: short; 700 × 515 =
    // 360,500: long with 515 rows; a source of 600,001 pixels makes any
    // target long.
    const Case cases[] = {{700, 800, 700, 500, false}, {700, 800, 700, 515, true}, {1000, 601, 40, 30, true},
                          {1000, 600, 40, 30, false}};
    for (const Case& c : cases) {
        for (bool eight : {false, true}) {
            const Bitmap src = RandomBitmap(c.SrcW, c.SrcH, eight ? PixelFormat::pf8bit : PixelFormat::pf24bit, 5);
            // A new component and log for every case, so events of an earlier run cannot leak into
            // the comparison.
            TkdImageVcl img;
            EventLog log;
            log.Attach(img);
            Bitmap ours, theirs;
            ASSERT_TRUE(eight ? img.ResampleBicubic8(src, ours, c.W, c.H) : img.ShrinkBicubic24(src, ours, c.W, c.H));
            // Without the object the names mean the free functions, which take no part in the log.
            // Equal pixels together with the event list show that reporting is added around the
            // same result.
            ASSERT_TRUE(eight ? ResampleBicubic8(src, theirs, c.W, c.H) : ShrinkBicubic24(src, theirs, c.W, c.H));
            EXPECT_EQ(FirstDifferentRow(ours, theirs), -1) << c.W << "x" << c.H << " eight " << eight;
            EXPECT_EQ(log.Events, c.Long ? LongRunEvents(c.H, 1) : std::vector<std::string>{})
                << c.W << "x" << c.H << " from " << c.SrcW << "x" << c.SrcH << " eight " << eight;
            EXPECT_FALSE(log.OffThread);
        }
    }
    // The bilinear methods are the family's and never report.
    const Bitmap big24 = RandomBitmap(900, 800, PixelFormat::pf24bit, 6);
    const Bitmap big8 = RandomBitmap(900, 800, PixelFormat::pf8bit, 7);
    TkdImageVcl img;
    EventLog log;
    log.Attach(img);
    Bitmap ours, theirs;
    // 420,000 target pixels from a source of 720,000 are beyond both limits that make the cubic
    // methods report, so the empty log below is due to the method and not to the size.
    ASSERT_TRUE(img.Resample24BitBitmap(big24, ours, 700, 600));
    ASSERT_TRUE(Resample24BitBitmap(big24, theirs, 700, 600));
    EXPECT_EQ(FirstDifferentRow(ours, theirs), -1);
    ASSERT_TRUE(img.Resample8BitBitmap(big8, ours, 700, 600));
    ASSERT_TRUE(Resample8BitBitmap(big8, theirs, 700, 600));
    EXPECT_EQ(FirstDifferentRow(ours, theirs), -1);
    EXPECT_TRUE(log.Events.empty());
}

TEST(ComponentResamplers, RowProgressOfTheFreeMembersComesInOrderOnTheCallingThread)
{
    // Large enough for several worker bands; the pixels do not change with
    // the reporting.
    const Bitmap src = RandomBitmap(1200, 900, PixelFormat::pf24bit, 8);
    const std::thread::id owner = std::this_thread::get_id();
    std::vector<int> seen;
    bool offThread = false;
    Bitmap reported, plain;
    // The overload with a callback receives the number of rows done so far. The callback writes
    // seen and offThread without a lock, which holds up only as long as it runs on the calling
    // thread; offThread checks just that.
    ASSERT_TRUE(ShrinkBicubic24(src, reported, 1000, 700, [&](int rows) {
        offThread = offThread || std::this_thread::get_id() != owner;
        seen.push_back(rows);
    }));
    ASSERT_TRUE(ShrinkBicubic24(src, plain, 1000, 700));
    EXPECT_EQ(FirstDifferentRow(reported, plain), -1);
    // A wrong count must end the test here, since the loop below indexes 700 entries. The values
    // then have to run from 1 to 700 without a gap, repeat or swap, although the rows are worked
    // out in bands.
    ASSERT_EQ(seen.size(), 700u);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
    EXPECT_FALSE(offThread);
    // A callback that throws ends the call with False, never a crash.
    Bitmap dst;
    // The throw waits for the value 10, so the work is already under way when it is stopped. Just
    // the result is checked; nothing is asked of dst.
    EXPECT_FALSE(EnlargeBicubic24(src, dst, 1300, 1000, [](int rows) {
        if (rows == 10)
            throw std::runtime_error("stop");
    }));
}

// ---- Kernels of ResizeLayer ----------------------------------------------

TEST(ResizeKernels, EachSizeGoesToItsRoutine)
{
    const Bitmap c24 = RandomBitmap(40, 30, PixelFormat::pf24bit, 1);
    const Bitmap c8 = RandomBitmap(40, 30, PixelFormat::pf8bit, 2);
    TkdImageVcl img;
    using Kernel = bool (TkdImageVcl::*)(const Bitmap&, Bitmap&, int, int);
    using Free = bool (*)(const Bitmap&, Bitmap&, int, int);
    // One table serves four methods through member pointers. Expected names the free function
    // whose bytes must come out, which is how the test tells which routine a size was handed to.
    struct Case {
        const char* What;
        Kernel K;
        bool Eight;
        int W, H;
        Free Expected; // nullptr: the literal bilinear formula
    };
    // The source is 40 × 30. The cubic kernels are expected to use the enlarging routine when both
    // sides grow: 80 × 15 and 40 × 45 go to the shrinking one. The bilinear kernels are the other
    // way round: one growing side is enough for their own interpolation, and 25 × 30, with the
    // height unchanged, goes to the family's routine.
    const Case cases[] = {
        {"bicubic 24 doubles", &TkdImageVcl::BicubicResize24, false, 80, 60, EnlargeBicubic24},
        {"bicubic 24 wide and flat", &TkdImageVcl::BicubicResize24, false, 80, 15, ShrinkBicubic24},
        {"bicubic 24 grows in one direction", &TkdImageVcl::BicubicResize24, false, 40, 45, ShrinkBicubic24},
        {"bicubic 8 doubles", &TkdImageVcl::BicubicResize8, true, 80, 60, EnlargeBicubic8},
        {"bicubic 8 shrinks", &TkdImageVcl::BicubicResize8, true, 25, 20, ResampleBicubic8},
        {"bilinear 24 shrinks", &TkdImageVcl::BilinearResize24, false, 25, 30, Resample24BitBitmap},
        {"bilinear 8 shrinks", &TkdImageVcl::BilinearResize8, true, 25, 20, Resample8BitBitmap},
        {"bilinear 24 grows", &TkdImageVcl::BilinearResize24, false, 97, 61, nullptr},
        {"bilinear 24 grows in one direction", &TkdImageVcl::BilinearResize24, false, 80, 15, nullptr},
        {"bilinear 8 grows in one direction", &TkdImageVcl::BilinearResize8, true, 80, 15, nullptr},
    };
    for (const Case& c : cases) {
        const Bitmap& src = c.Eight ? c8 : c24;
        Bitmap ours;
        ASSERT_TRUE((img.*c.K)(src, ours, c.W, c.H)) << c.What;
        // With a routine to compare against, expected starts empty and is filled by the call
        // below; otherwise the formula gives it at once.
        Bitmap expected = c.Expected ? Bitmap() : ReferenceBilinearEnlarge(src, c.W, c.H);
        if (c.Expected) {
            ASSERT_TRUE(c.Expected(src, expected, c.W, c.H)) << c.What;
        }
        EXPECT_EQ(FirstDifferentRow(ours, expected), -1) << c.What;
        // The pixel comparison does not look at palettes, so a wrong one would pass unnoticed
        // without this.
        if (c.Eight) {
            EXPECT_TRUE(IsGrayPalette(ours.Palette())) << c.What;
        }
    }
    // The worked case: 10 × 10 to 20 × 5 interpolates every other row.
    const Bitmap small = RandomBitmap(10, 10, PixelFormat::pf8bit, 3);
    Bitmap ours;
    // Here the width doubles while the height halves. Target row 2 lies at 2 / (5 / 10) = 4 with
    // no fraction, so its first byte must be the untouched byte of source row 4, as the last check
    // says. Rows are skipped, not averaged.
    ASSERT_TRUE(img.BilinearResize8(small, ours, 20, 5));
    EXPECT_EQ(FirstDifferentRow(ours, ReferenceBilinearEnlarge(small, 20, 5)), -1);
    EXPECT_EQ(Byte(ours, 0, 2), Byte(small, 0, 4));
}

TEST(ResizeKernels, SidesOfOneStretchAndTheOwnSizeCopies)
{
    const Bitmap src = RandomBitmap(30, 50, PixelFormat::pf24bit, 4);
    Bitmap grey = RandomBitmap(30, 50, PixelFormat::pf8bit, 5);
    // One red entry makes this palette no grey palette. If a kernel copied the palette along with
    // the pixels, the checks below would fail; the result has to carry a grey palette while the
    // bytes stay as they are.
    QVector<QRgb> odd = CreateGrayPalette();
    odd[0] = qRgb(255, 0, 0);
    grey.SetPalette(odd);
    TkdImageVcl img;
    using Kernel = bool (TkdImageVcl::*)(const Bitmap&, Bitmap&, int, int);
    for (Kernel k : {&TkdImageVcl::BicubicResize24, &TkdImageVcl::BilinearResize24}) {
        Bitmap column;
        // A target side of one takes the middle line of the source instead of a blend: of 30
        // columns it is column 30 / 2 = 15, and below, of 50 rows, row 25. The other side must
        // keep its size for this to be a plain copy.
        ASSERT_TRUE((img.*k)(src, column, 1, 50));
        ASSERT_EQ(column.Width(), 1);
        for (int y = 0; y < 50; ++y)
            EXPECT_EQ(std::memcmp(column.ScanLine(y), src.ScanLine(y) + 15 * 3, 3), 0) << y;
        Bitmap same;
        // The own size must give back the exact bytes. Sending it through an interpolation could
        // alter them by rounding.
        ASSERT_TRUE((img.*k)(src, same, 30, 50));
        EXPECT_EQ(FirstDifferentRow(same, src), -1);
    }
    for (Kernel k : {&TkdImageVcl::BicubicResize8, &TkdImageVcl::BilinearResize8}) {
        Bitmap row;
        ASSERT_TRUE((img.*k)(grey, row, 30, 1));
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(Byte(row, x, 0), Byte(grey, x, 25));
        EXPECT_TRUE(IsGrayPalette(row.Palette()));
        Bitmap same;
        ASSERT_TRUE((img.*k)(grey, same, 30, 50));
        EXPECT_TRUE(IsGrayPalette(same.Palette()));
        for (int y = 0; y < 50; ++y)
            EXPECT_EQ(std::memcmp(same.ScanLine(y), grey.ScanLine(y), 30), 0);
    }
}

TEST(ResizeKernels, OwnWorkReportsAboveOneMillionNineHundredTwentyThousandPixels)
{
    // 1,200 × 1,601 = 1,921,200 target pixels (long) and 1,200 × 1,600 =
    // 1,920,000 (short), both enlarged from 600 × 800.
    const Bitmap c24 = RandomBitmap(600, 800, PixelFormat::pf24bit, 9);
    const Bitmap c8 = RandomBitmap(600, 800, PixelFormat::pf8bit, 10);
    using Kernel = bool (TkdImageVcl::*)(const Bitmap&, Bitmap&, int, int);
    struct Case {
        Kernel K;
        bool Eight;
        int FirstRow; // the value of the first OnProgress
    };
    // The 8-bit bilinear kernel counts its rows from 0, the other three from 1. For 1,601 rows its
    // last report is therefore "row 1601 1600", and theirs "row 1601 1601".
    const Case cases[] = {{&TkdImageVcl::BicubicResize24, false, 1},
                          {&TkdImageVcl::BicubicResize8, true, 1},
                          {&TkdImageVcl::BilinearResize24, false, 1},
                          {&TkdImageVcl::BilinearResize8, true, 0}};
    for (const Case& c : cases) {
        // The source has 480,000 pixels in both runs and both sides grow, so the height alone,
        // through the number of target pixels, decides between reporting and silence.
        for (int h : {1601, 1600}) {
            TkdImageVcl img;
            EventLog log;
            log.Attach(img);
            Bitmap dst;
            ASSERT_TRUE((img.*c.K)(c.Eight ? c8 : c24, dst, 1200, h));
            // The bilinear enlargement runs in bands on several threads and
            // still gives the formula's picture.
            if (c.K == &TkdImageVcl::BilinearResize24 && h == 1601) {
                EXPECT_EQ(FirstDifferentRow(dst, ReferenceBilinearEnlarge(c24, 1200, h)), -1);
            }
            // The short run must be wholly silent: not even the box events may come.
            EXPECT_EQ(log.Events, h == 1601 ? LongRunEvents(h, c.FirstRow) : std::vector<std::string>{})
                << "eight " << c.Eight << " first " << c.FirstRow << " height " << h;
            EXPECT_FALSE(log.OffThread);
        }
    }
}

TEST(ResizeKernels, BadInputGivesFalseAndLeavesTheDestination)
{
    TkdImageVcl img;
    const EveryFormat formats(8, 8);
    const Bitmap &c24 = formats.c24, &c8 = formats.c8, &c32 = formats.c32, &empty = formats.empty;
    using Kernel = bool (TkdImageVcl::*)(const Bitmap&, Bitmap&, int, int);
    struct Case {
        Kernel K;
        const Bitmap* Src;
        int W, H;
    };
    // The rows mix three reasons for refusal: a source of the wrong format, an empty source, and a
    // side that is zero or negative. StretchGray8 takes colour as well as grey, so it appears with
    // just the last two.
    const Case cases[] = {
        {&TkdImageVcl::BicubicResize24, &c8, 16, 16},     {&TkdImageVcl::BicubicResize24, &c32, 16, 16},
        {&TkdImageVcl::BicubicResize8, &c24, 16, 16},     {&TkdImageVcl::BilinearResize24, &c8, 4, 4},
        {&TkdImageVcl::BilinearResize8, &c24, 4, 4},      {&TkdImageVcl::BicubicResize24, &empty, 4, 4},
        {&TkdImageVcl::BicubicResize24, &c24, 0, 4},      {&TkdImageVcl::BilinearResize8, &c8, 4, -3},
        {&TkdImageVcl::ShrinkBicubic24, &c8, 4, 4},       {&TkdImageVcl::ResampleBicubic8, &c24, 4, 4},
        {&TkdImageVcl::Resample24BitBitmap, &c24, 0, 0},  {&TkdImageVcl::Resample8BitBitmap, &c32, 4, 4},
        {&TkdImageVcl::StretchGray8, &empty, 4, 4},       {&TkdImageVcl::StretchGray8, &c24, 0, 4},
    };
    for (const Case& c : cases) {
        // The destination starts with a size and value no case asks for, so either check below
        // notices a call that resized or overwrote it before refusing.
        Bitmap dst = Uniform(3, 2, PixelFormat::pf8bit, 77, 0, 0);
        EXPECT_FALSE((img.*c.K)(*c.Src, dst, c.W, c.H)) << (&c - cases);
        EXPECT_EQ(dst.Width(), 3);
        EXPECT_EQ(Byte(dst, 1, 1), 77);
    }
    // StretchGray8 makes a destination of another format 8-bit grey.
    Bitmap colour = Uniform(3, 2, PixelFormat::pf24bit, 1, 2, 3);
    // An equal blue, green and red of 30 has the mean 30, so the corner pixel checked below proves
    // the size and the value at once.
    ASSERT_TRUE(img.StretchGray8(Uniform(8, 8, PixelFormat::pf24bit, 30, 30, 30), colour, 4, 5));
    EXPECT_EQ(colour.Format(), PixelFormat::pf8bit);
    EXPECT_TRUE(IsGrayPalette(colour.Palette()));
    EXPECT_EQ(Byte(colour, 3, 4), 30);
}

TEST(StretchGray8, EveryByteIsTheMeanOfTheSmoothlyStretchedColours)
{
    TkdImageVcl img;
    struct Case {
        PixelFormat Format;
        std::uint8_t B, G, R;
        int Expected;
    };
    // The mean is unweighted and truncated: 255 / 3 = 85, (1 + 1 + 0) / 3 = 0.67 gives 0, and (30
    // + 60 + 91) / 3 = 60.33 gives 60. A grey source passes its level through.
    const Case cases[] = {{PixelFormat::pf24bit, 0, 0, 255, 85},
                          {PixelFormat::pf24bit, 1, 1, 0, 0},
                          {PixelFormat::pf32bit, 30, 60, 91, 60},
                          {PixelFormat::pf8bit, 200, 0, 0, 200}};
    for (const Case& c : cases) {
        // A picture of one colour keeps that colour under any stretch, so the expected value
        // depends on the mean alone. From 13 × 7 to 40 × 3 it grows in width and shrinks in
        // height.
        const Bitmap src = Uniform(13, 7, c.Format, c.B, c.G, c.R);
        Bitmap dst(1, 1, PixelFormat::pf8bit);
        ASSERT_TRUE(img.StretchGray8(src, dst, 40, 3));
        ASSERT_EQ(dst.Width(), 40);
        ASSERT_EQ(dst.Height(), 3);
        EXPECT_EQ(dst.Format(), PixelFormat::pf8bit);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(Byte(dst, x, y), c.Expected) << x << "," << y;
        EXPECT_EQ(src.Format(), c.Format); // the caller's bitmap keeps its format
    }
    // Halftone resizing of a layer now makes its alpha through it: a hard
    // edge comes out smoothed, with grey levels between.
    Bitmap colour = Uniform(20, 20, PixelFormat::pf24bit, 9, 9, 9);
    auto doc = DocumentWithLayer(colour, 40, 40);
    Bitmap& alpha = *doc->Layers[1].Alpha;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            alpha.ScanLine(y)[x] = x < 10 ? 0 : 255;
    Bitmap expected(1, 1, PixelFormat::pf8bit);
    // This has to run before ResizeLayer, which changes the alpha that serves as the source here.
    ASSERT_TRUE(doc->StretchGray8(alpha, expected, 50, 30));
    ASSERT_TRUE(doc->ResizeLayer(1, 50, 30, 3));
    EXPECT_EQ(FirstDifferentRow(*doc->Layers[1].Alpha, expected), -1);
    EXPECT_TRUE(IsGrayPalette(doc->Layers[1].Alpha->Palette()));
}

// ---- Rotation ------------------------------------------------------------

TEST(Rotation, SizesAndBoundsFollowTheirFormulas)
{
    struct SizeCase {
        int W, H, Angle, NW, NH;
    };
    // Angles are taken modulo a full turn: 450 counts as 90 and -90 swaps the sides like 270. For
    // 10 degrees the width is 197.0 + 17.4 = 214.3, so 214, and the height 34.7 + 98.5 = 133.2, so
    // 133; 100 degrees gives the same pair swapped.
    const SizeCase sizes[] = {{100, 100, 30, 137, 137}, {200, 100, 90, 100, 200}, {200, 100, -90, 100, 200},
                              {200, 100, 180, 200, 100}, {200, 100, 360, 200, 100}, {200, 100, 450, 100, 200},
                              {200, 100, 10, 214, 133},   {200, 100, 100, 133, 214}, {200, 100, -10, 214, 133}};
    for (const SizeCase& c : sizes) {
        int w = 0, h = 0;
        TkdImageVcl::RotatedSize(c.W, c.H, c.Angle, w, h);
        EXPECT_EQ(w, c.NW) << c.Angle;
        EXPECT_EQ(h, c.NH) << c.Angle;
    }
    // The corners are taken at W and H, not W - 1 and H - 1, so the bounds are edges and not pixel
    // indexes. (CX, CY) is the fixed point of the turn: about (200, 150) at 90 degrees, corner (0,
    // 0) goes to (350, -50).
    struct BoundsCase {
        int W, H, Angle, CX, CY, MinX, MinY, MaxX, MaxY;
    };
    // At 90 degrees (0, 0)-(400, 300) turns to x from -300 to 0, y from 0 to
    // 400; about (200, 150) the corners come to 50..350 and -50..350; at 30
    // degrees the corner (0, 100) goes to (-50, 86.6) and (100, 100) to
    // (36.6, 136.6).
    const BoundsCase bounds[] = {{400, 300, 90, 0, 0, -300, 0, 0, 400},
                                 {400, 300, 90, 200, 150, 50, -50, 350, 350},
                                 {100, 100, 30, 0, 0, -50, 0, 87, 137},
                                 {400, 300, 0, 0, 0, 0, 0, 400, 300}};
    for (const BoundsCase& c : bounds) {
        int a = 0, b = 0, d = 0, e = 0;
        TkdImageVcl::RotatedBounds(c.W, c.H, c.Angle, c.CX, c.CY, a, b, d, e);
        EXPECT_EQ((std::vector<int>{a, b, d, e}), (std::vector<int>{c.MinX, c.MinY, c.MaxX, c.MaxY})) << c.Angle;
    }
}

TEST(Rotation, OtherAnglesInterpolateByTheirTableOfSourcePositions)
{
    const Bitmap c24 = RandomBitmap(23, 17, PixelFormat::pf24bit, 21);
    const Bitmap c8 = RandomBitmap(23, 17, PixelFormat::pf8bit, 22);
    TkdImageVcl img;
    // The angles cover the four quarters, with values one degree away from each quarter turn,
    // where a wrong choice of formula shows. -30 and 745 have to be brought into range first.
    // Multiples of 90 are left to the next test.
    for (int angle : {30, 1, 89, 91, 135, 181, 269, 271, 300, 359, -30, 745}) {
        Bitmap r24, r8;
        ASSERT_TRUE(img.RotateBitmap24(c24, r24, 0xFFFFFF, angle)) << angle;
        ASSERT_TRUE(img.RotateBitmap8(c8, r8, 0, angle)) << angle;
        EXPECT_EQ(FirstDifferentRow(r24, ReferenceRotation(c24, angle, 255)), -1) << angle;
        EXPECT_EQ(FirstDifferentRow(r8, ReferenceRotation(c8, angle, 0)), -1) << angle;
        EXPECT_TRUE(IsGrayPalette(r8.Palette()));
    }
    // The uncovered corners take the background colour, blue first; an 8-bit
    // picture its grey level.
    Bitmap r24, r8;
    // The colour value has blue in its high byte and red in its low byte, so 0x102030 is blue
    // 0x10, green 0x20, red 0x30. At 30 degrees pixel (0, 0) lies outside the turned picture and
    // shows the fill.
    ASSERT_TRUE(img.RotateBitmap24(c24, r24, 0x102030, 30));
    EXPECT_EQ(std::vector<int>({Byte(r24, 0, 0, 0), Byte(r24, 0, 0, 1), Byte(r24, 0, 0, 2)}),
              std::vector<int>({0x10, 0x20, 0x30}));
    ASSERT_TRUE(img.RotateBitmap8(c8, r8, 0x808080, 30));
    EXPECT_EQ(Byte(r8, 0, 0), 0x80);
}

TEST(Rotation, QuarterTurnsEqualImageMagicksRotate)
{
    const QString dir = MakeTestDir(QStringLiteral("rotate"));
    // Unequal, odd sides make swapped dimensions or a shift by one pixel visible.
    const Bitmap c24 = RandomBitmap(37, 23, PixelFormat::pf24bit, 31);
    const Bitmap c8 = RandomBitmap(37, 23, PixelFormat::pf8bit, 32);
    ASSERT_TRUE(c24.ToQImage().save(dir + "/c24.png", "PNG"));
    ASSERT_TRUE(c8.ToQImage().convertToFormat(QImage::Format_Grayscale8).save(dir + "/c8.png", "PNG"));
    TkdImageVcl img;
    for (int angle : {90, 180, 270}) {
        for (bool eight : {false, true}) {
            const QString in = dir + (eight ? "/c8.png" : "/c24.png");
            const QString out = dir + QStringLiteral("/r%1_%2.png").arg(angle).arg(eight ? 8 : 24);
            QByteArray log;
            // Needs the convert program on the machine that runs the tests; a non-zero exit ends
            // the test and prints what the program wrote. The depth option keeps the output at 8
            // bits per channel, so the bytes can be compared directly.
            ASSERT_EQ(RunProgram("convert", {in, "-rotate", QString::number(angle), "-depth", "8", out}, &log), 0)
                << log.toStdString();
            // One common format for the colour and the grey files, so the loop below can read both
            // with pixel().
            const QImage theirs = QImage(out).convertToFormat(QImage::Format_RGB32);
            Bitmap ours;
            ASSERT_TRUE(eight ? img.RotateBitmap8(c8, ours, 0, angle) : img.RotateBitmap24(c24, ours, 0, angle));
            // The in-place turn gives the same picture.
            Bitmap inPlace = eight ? c8 : c24;
            // These functions change their argument, so they work on a copy and the sources stay
            // whole for the next angle. Since the copy must equal ours, the comparison with
            // ImageMagick covers both ways of turning.
            const bool turned = angle == 90    ? (eight ? TkdImageVcl::Rotate90Bitmap8(inPlace)
                                                        : TkdImageVcl::Rotate90Bitmap24(inPlace))
                                : angle == 180 ? (eight ? TkdImageVcl::Rotate180Bitmap8(inPlace)
                                                        : TkdImageVcl::Rotate180Bitmap24(inPlace))
                                               : (eight ? TkdImageVcl::Rotate270Bitmap8(inPlace)
                                                        : TkdImageVcl::Rotate270Bitmap24(inPlace));
            ASSERT_TRUE(turned);
            EXPECT_EQ(FirstDifferentRow(inPlace, ours), -1);
            // Ends the test before the loop could ask for pixels outside the other picture.
            ASSERT_EQ(theirs.size(), QSize(ours.Width(), ours.Height())) << angle;
            int differing = 0;
            for (int y = 0; y < ours.Height(); ++y)
                for (int x = 0; x < ours.Width(); ++x) {
                    const QRgb t = theirs.pixel(x, y);
                    // A grey picture must show its level in all three channels; a colour one is
                    // matched channel by channel, with blue stored first.
                    const bool same = eight ? (qRed(t) == Byte(ours, x, y) && qGreen(t) == Byte(ours, x, y) &&
                                               qBlue(t) == Byte(ours, x, y))
                                            : (qBlue(t) == Byte(ours, x, y, 0) && qGreen(t) == Byte(ours, x, y, 1) &&
                                               qRed(t) == Byte(ours, x, y, 2));
                    differing += same ? 0 : 1;
                }
            EXPECT_EQ(differing, 0) << angle << " eight " << eight;
        }
    }
}

TEST(Rotation, BadInputIsRefusedWithoutChange)
{
    TkdImageVcl img;
    const EveryFormat formats(5, 4);
    const Bitmap &c24 = formats.c24, &c8 = formats.c8, &c32 = formats.c32, &empty = formats.empty;
    Bitmap dst = Uniform(2, 2, PixelFormat::pf24bit, 7, 7, 7);
    // The refusals cover the interpolated turn, the quarter turn and the angle 0, so the format
    // check has to come before the angle picks a path.
    EXPECT_FALSE(img.RotateBitmap24(c32, dst, 0, 30));
    EXPECT_FALSE(img.RotateBitmap24(c8, dst, 0, 90));
    EXPECT_FALSE(img.RotateBitmap8(c24, dst, 0, 30));
    EXPECT_FALSE(img.RotateBitmap8(empty, dst, 0, 0));
    EXPECT_EQ(dst.Width(), 2);
    EXPECT_EQ(Byte(dst, 1, 1), 7);
    // Taken by value, since the functions work in place and the shared pictures are used again in
    // the next loop.
    for (Bitmap b : {c32, c8, empty}) {
        const int w = b.Width();
        EXPECT_FALSE(TkdImageVcl::Rotate90Bitmap24(b));
        EXPECT_EQ(b.Width(), w);
    }
    for (Bitmap b : {c32, c24, empty}) {
        const int w = b.Width();
        EXPECT_FALSE(TkdImageVcl::Rotate270Bitmap8(b));
        EXPECT_EQ(b.Width(), w);
    }
    // Layer indexes outside the document, and no document at all.
    auto doc = DocumentWithLayer(c24);
    // The document holds layers 0 and 1, so 2 is the first index past the end. 256 would be 0, a
    // real layer, if the index were cut down to eight bits.
    for (int index : {-1, 2, 255, 256, 100000})
        EXPECT_FALSE(doc->RotateLayer(index, 30)) << index;
    // A refused turn must leave drawing switched on, or the document would no longer be redrawn.
    EXPECT_TRUE(doc->CanReDraw);
    TkdImageVcl none;
    EXPECT_FALSE(none.RotateLayer(0, 90));
    EXPECT_FALSE(none.RotateDocument(90, 0, 0));
}

TEST(RotateLayer, QuarterTurnsMoveEveryPixelAndKeepThePosition)
{
    const Bitmap colour = RandomBitmap(200, 100, PixelFormat::pf24bit, 41);
    auto doc = DocumentWithLayer(colour);
    // The reference is used again after the turn, so the test relies on the layer keeping its
    // place in Layers while its bitmaps change.
    TkdLayer& layer = doc->Layers[1];
    layer.Left = 7;
    layer.Top = -3;
    // The sum passes 255 in the far corner and wraps: 199 + 99 = 298 is stored as 42. Neighbours
    // still differ, so a shifted alpha is noticed.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            layer.Alpha->ScanLine(y)[x] = static_cast<std::uint8_t>(x + y);
    layer.HasMask = true;
    layer.Mask = std::make_unique<TqzBitmapEx>(RandomBitmap(200, 100, PixelFormat::pf24bit, 42));
    // Copies, because the turn changes the layer's own bitmaps and the loop below compares against
    // the state before it.
    const Bitmap alpha = *layer.Alpha, mask = *layer.Mask;
    ASSERT_TRUE(doc->RotateLayer(1, 90));
    ASSERT_EQ(layer.Bitmap->Width(), 100);
    ASSERT_EQ(layer.Bitmap->Height(), 200);
    EXPECT_EQ(layer.Left, 7);
    EXPECT_EQ(layer.Top, -3);
    // Steps of 9 and 7 take a sample. Source pixel (7, 9) must be found at (90, 7) in colour,
    // alpha and mask alike, which shows the three stay in register.
    for (int y = 0; y < 100; y += 9)
        for (int x = 0; x < 200; x += 7) {
            // (x, y) goes to (H - 1 - y, x).
            EXPECT_EQ(std::memcmp(layer.Bitmap->ScanLine(x) + (99 - y) * 3, colour.ScanLine(y) + x * 3, 3), 0);
            EXPECT_EQ(Byte(*layer.Alpha, 99 - y, x), Byte(alpha, x, y));
            EXPECT_EQ(std::memcmp(layer.Mask->ScanLine(x) + (99 - y) * 3, mask.ScanLine(y) + x * 3, 3), 0);
        }
    // -90 equals 270.
    auto a = DocumentWithLayer(colour), b = DocumentWithLayer(colour);
    ASSERT_TRUE(a->RotateLayer(1, -90));
    ASSERT_TRUE(b->RotateLayer(1, 270));
    EXPECT_EQ(FirstDifferentRow(*a->Layers[1].Bitmap, *b->Layers[1].Bitmap), -1);
    EXPECT_EQ(FirstDifferentRow(*a->Layers[1].Alpha, *b->Layers[1].Alpha), -1);
}

TEST(RotateLayer, ThirtyDegreesGrowsTheLayerWithWhiteColourAndClearAlphaCorners)
{
    auto doc = DocumentWithLayer(Uniform(100, 100, PixelFormat::pf24bit, 0, 0, 200));
    // Colour and alpha make the same turn but need different fills: white for the colour, 0 for
    // the alpha, so that the added corners are invisible.
    ASSERT_TRUE(doc->RotateLayer(1, 30));
    const TkdLayer& layer = doc->Layers[1];
    ASSERT_EQ(layer.Bitmap->Width(), 137);
    ASSERT_EQ(layer.Bitmap->Height(), 137);
    ASSERT_EQ(layer.Alpha->Width(), 137);
    ASSERT_EQ(layer.Alpha->Height(), 137);
    // At 30 degrees the turned square touches the sides of its frame between the corners, so all
    // four corner pixels are fill.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {136, 0}, {0, 136}, {136, 136}}) {
        EXPECT_EQ(std::vector<int>({Byte(*layer.Bitmap, x, y, 0), Byte(*layer.Bitmap, x, y, 1),
                                    Byte(*layer.Bitmap, x, y, 2)}),
                  std::vector<int>({255, 255, 255}))
            << x << "," << y;
        EXPECT_EQ(Byte(*layer.Alpha, x, y), 0) << x << "," << y;
    }
    // The middle is the layer's own colour, fully opaque.
    EXPECT_EQ(Byte(*layer.Bitmap, 68, 68, 2), 200);
    EXPECT_EQ(Byte(*layer.Alpha, 68, 68), 255);
}

TEST(RotateLayer, TextLayersTurnAsPixelsExceptRotatedTextWhichIsDrawnAgain)
{
    auto doc = DocumentWithLayer(RandomBitmap(30, 20, PixelFormat::pf24bit, 51));
    TkdLayer& layer = doc->Layers[1];
    // The layer is made a text layer by hand, without drawing any text; its random pixels stand in
    // for the ink. Layout decides how it turns: 0 as pixels, after which it is an ordinary layer
    // of kind 0, and 1 by drawing the text again.
    layer.Kind = 1;
    layer.TextInfo.Layout = 0;
    ASSERT_TRUE(doc->RotateLayer(1, 10));
    EXPECT_EQ(layer.Kind, 0);
    int w = 0, h = 0;
    TkdImageVcl::RotatedSize(30, 20, 10, w, h);
    EXPECT_EQ(layer.Bitmap->Width(), w);
    // Rotated text turns its angle and is drawn again: a text of nothing but
    // blanks keeps no ink, where resampled pixels would have kept theirs.
    layer.Kind = 1;
    layer.TextInfo.Layout = 1;
    // For rotated text this field holds the angle in degrees. The turn adds to it and wraps at
    // 360: 350 + 20 = 370 is stored as 10.
    layer.TextInfo.Spacing = 350;
    layer.TextInfo.Size = 20;
    // Three bytes: two blanks and the closing zero.
    std::memcpy(layer.TextInfo.Text, "  ", 3);
    EXPECT_TRUE(doc->RotateLayer(1, 20));
    EXPECT_EQ(layer.TextInfo.Spacing, 10);
    EXPECT_EQ(layer.Kind, 1);
    // The alpha still held the picture from the first turn, so zeros throughout can come only from
    // drawing the text anew.
    for (int y = 0; y < layer.Alpha->Height(); ++y)
        for (int x = 0; x < layer.Alpha->Width(); ++x)
            ASSERT_EQ(Byte(*layer.Alpha, x, y), 0) << x << "," << y;
    EXPECT_TRUE(doc->CanReDraw);
}

TEST(RotateDocument, TurnsLayersPositionsAndTheDocument)
{
    auto doc = std::make_unique<TkdImageVcl>();
    ASSERT_TRUE(doc->NewImage(false, 0, 24, 400, 300));
    ASSERT_TRUE(doc->ReplaceLayerPixels(0, RandomBitmap(400, 300, PixelFormat::pf24bit, 62)));
    ASSERT_TRUE(doc->AddLayer(RandomBitmap(50, 40, PixelFormat::pf24bit, 63)));
    doc->Layers[1].Left = 100;
    doc->Layers[1].Top = 20;
    // A zoom other than 1 is set so that the reset by the turn can be seen below, where the view
    // has the size of the document itself.
    doc->ZoomValue = 2.0;
    std::vector<QString> messages;
    doc->OnShowMessage = [&](TkdImageVcl&, const QString& m) { messages.push_back(m); };
    // The bounds about (0, 0) run from -300 to 0 in x and from 0 to 400 in y, so the turned
    // document is moved right by 300 to start at (0, 0) again.
    ASSERT_TRUE(doc->RotateDocument(90, 0, 0));
    EXPECT_EQ(doc->ImageWidth, 300);
    EXPECT_EQ(doc->ImageHeight, 400);
    EXPECT_EQ(doc->ShowBmp->Width(), 300);
    EXPECT_EQ(doc->BackBmp->Height(), 400);
    EXPECT_EQ(doc->ZoomValue, 1.0);
    EXPECT_EQ(doc->ViewWidth, 300);
    EXPECT_EQ(doc->ViewHeight, 400);
    // The background layer stays at (0, 0); the other one: Left = Round(L c -
    // T s) + LX - DX = -20 - 40 + 300 = 240, Top = Round(L s + T c) + LY - DY
    // = 100.
    EXPECT_EQ(doc->Layers[0].Left, 0);
    EXPECT_EQ(doc->Layers[0].Top, 0);
    EXPECT_EQ(doc->Layers[0].Bitmap->Width(), 300);
    // The corners agree: the layer covers rows 20 to 60, which turn into x from -60 to -20, and
    // adding 300 puts its left edge at 240. Its columns from 100 on become rows from 100 on.
    EXPECT_EQ(doc->Layers[1].Left, 240);
    EXPECT_EQ(doc->Layers[1].Top, 100);
    EXPECT_EQ(doc->Layers[1].Bitmap->Width(), 40);
    // One message per layer, with its name, from the background upwards.
    EXPECT_EQ((std::vector<QString>{QStringLiteral("正在旋转图层 背景图层 ..."), QStringLiteral("正在旋转图层 图层 1 ...")}),
              messages);
    // The checkerboard is drawn again at the new size.
    EXPECT_EQ(Byte(*doc->BackBmp, 0, 399), ((399 >> 4) & 1) == 0 ? 192 : 255);
    // The squares are 16 pixels wide. 299 >> 4 is 18 and 399 >> 4 is 24, both even, so both checks
    // expect 192. The two places are the far ends of the new width and height, which a board left
    // at the old size would not match.
    EXPECT_EQ(Byte(*doc->BackBmp, 299, 0), ((299 >> 4) & 1) == 0 ? 192 : 255);
    ASSERT_TRUE(doc->ReDraw());
    // Document pixel (0, 0) of the old background is now at (299, 0).
    EXPECT_EQ(doc->Layers[0].Bitmap->ScanLine(0)[299 * 3], RandomBitmap(400, 300, PixelFormat::pf24bit, 62).ScanLine(0)[0]);
}

TEST(RotateBitmap, LongRotationsReportEveryRow)
{
    // 1,500 × 1,300 turned by 10 degrees is larger than 1,920,000 pixels; a
    // quarter turn or a small picture reports nothing.
    // The rows are computed in bands on several threads: the picture is the
    // formula's all the same.
    const Bitmap big = RandomBitmap(1500, 1300, PixelFormat::pf8bit, 9);
    int w = 0, h = 0;
    TkdImageVcl::RotatedSize(1500, 1300, 10, w, h);
    // The product is widened before multiplying. The turned picture is 1,703 × 1,541 = 2,624,323
    // pixels; if the sizes were ever lowered below the limit, this stops the test before the event
    // check misleads.
    ASSERT_GT(static_cast<long long>(w) * h, 1920000);
    TkdImageVcl img;
    EventLog log;
    log.Attach(img);
    Bitmap dst;
    ASSERT_TRUE(img.RotateBitmap8(big, dst, 0, 10));
    EXPECT_EQ(log.Events, LongRunEvents(h, 1));
    EXPECT_FALSE(log.OffThread);
    EXPECT_EQ(FirstDifferentRow(dst, ReferenceRotation(big, 10, 0)), -1);
    // The two silent runs must start from an empty log.
    log.Events.clear();
    // The quarter turn still has 1,950,000 pixels, above the limit, so its silence comes from the
    // kind of turn; the small picture, 116 × 116 after turning, is silent because of its size.
    ASSERT_TRUE(img.RotateBitmap8(big, dst, 0, 90));
    ASSERT_TRUE(img.RotateBitmap8(Uniform(100, 100, PixelFormat::pf8bit, 1, 0, 0), dst, 0, 10));
    EXPECT_TRUE(log.Events.empty());
}

// Documents of every colour depth turn: the colour keeps its format and its
// pixels move with the turn. A layer that cannot turn leaves the whole
// document as it was.
TEST(RotateDocument, EveryDepthTurnsAndAFailureChangesNothing)
{
    for (const int bits : {8, 24, 32}) {
        SCOPED_TRACE(bits);
        auto doc = std::make_unique<TkdImageVcl>();
        ASSERT_TRUE(doc->NewImage(false, 0, bits, 40, 30));
        // Read back from the new document instead of being derived from bits, so the check after
        // the turn asks that the format is kept, whatever it is.
        const PixelFormat format = doc->Layers[0].Bitmap->Format();
        // Dark on the left half, light on the right, in the layer's own format.
        Bitmap& halves = *doc->Layers[0].Bitmap;
        const int bpp = halves.BytesPerPixel();
        // memset covers the whole pixel, including the fourth byte at 32 bits, so the same loop
        // serves the three depths.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                std::memset(halves.ScanLine(y) + x * bpp, x < 20 ? 0 : 255, static_cast<std::size_t>(bpp));
        // The added layer is 24-bit at any document depth, so 8- and 32-bit documents turn with
        // mixed layer formats.
        ASSERT_TRUE(doc->AddLayer(RandomBitmap(10, 8, PixelFormat::pf24bit, 5)));

        ASSERT_TRUE(doc->RotateDocument(90, 0, 0));
        EXPECT_EQ(doc->ImageWidth, 30);
        EXPECT_EQ(doc->ImageHeight, 40);
        const Bitmap& turned = *doc->Layers[0].Bitmap;
        EXPECT_EQ(turned.Format(), format);
        ASSERT_EQ(turned.Width(), 30);
        ASSERT_EQ(turned.Height(), 40);
        // A quarter turn clockwise brings the left half to the top.
        EXPECT_LT(turned.ScanLine(5)[15 * bpp], 40);
        // Row 35 comes from source column 35, in the light half, as row 5 came from column 5 in
        // the dark one. The limits 40 and 215 leave some room around 0 and 255.
        EXPECT_GT(turned.ScanLine(35)[15 * bpp], 215);

        // The second layer's alpha in a format that cannot turn: the first
        // layer, already turned, goes back, and so does everything else.
        const Bitmap before = *doc->Layers[0].Bitmap;
        // Taken after the first turn, because the failed second turn has to return to this state
        // and not to the original one.
        const int left = doc->Layers[1].Left, top = doc->Layers[1].Top;
        *doc->Layers[1].Alpha = Bitmap(10, 8, PixelFormat::pf24bit);
        // At 30 degrees the document and its first layer would change size, so the checks below
        // would catch any part that was not put back. The refusal comes from the second layer,
        // whose 24-bit alpha the 8-bit rotation does not accept.
        EXPECT_FALSE(doc->RotateDocument(30, 0, 0));
        EXPECT_EQ(doc->ImageWidth, 30);
        EXPECT_EQ(doc->ImageHeight, 40);
        EXPECT_EQ(doc->ShowBmp->Width(), 30);
        EXPECT_EQ(doc->Layers[0].Bitmap->Width(), 30);
        // Compares the pixels as well: a layer of the right size but turned twice or interpolated
        // back would fail here.
        EXPECT_EQ(doc->Layers[0].Bitmap->Image(), before.Image());
        EXPECT_EQ(doc->Layers[1].Left, left);
        EXPECT_EQ(doc->Layers[1].Top, top);
    }
}
