// The compositor and the levels against ImageMagick's convert: the same
// pictures composed by both, compared pixel by pixel.
#include "imaging/kdImageVcl.h"

#include "platform/Bitmap.h"
#include "tests/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Runs convert; the output file must come back as an image.
QImage Convert(const QStringList& args, const QString& out)
{
    // Forcing 8 bits per channel on output keeps the comparison in the same 0..255 steps as the
    // document's own bitmaps.
    QByteArray log;
    const int rc = RunProgram(QStringLiteral("convert"), args + QStringList{QStringLiteral("-depth"), QStringLiteral("8"), out}, &log);
    // ASSERT cannot be used in a function that returns a value, so a failure is only recorded
    // here. A missing output file then yields a null image, which the callers catch by checking
    // its size.
    EXPECT_EQ(rc, 0) << "convert " << args.join(' ').toStdString() << ": " << log.toStdString();
    return QImage(out).convertToFormat(QImage::Format_ARGB32);
}

// The destination of every pair: row y is grey y.
Bitmap RowsGrey()
{
    // Together with ColumnsGrey this covers each pairing of two grey values once: pixel (s, d) has
    // source s over destination d, 65536 pairs in one picture.
    Bitmap b(256, 256, PixelFormat::pf24bit);
    for (int y = 0; y < 256; ++y) {
        std::uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < 256 * 3; ++x)
            p[x] = static_cast<std::uint8_t>(y);
    }
    return b;
}

// The source of every pair: column x is grey x, with one alpha.
Bitmap ColumnsGrey(int alpha)
{
    Bitmap b(256, 256, PixelFormat::pf32bit);
    for (int y = 0; y < 256; ++y) {
        std::uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < 256; ++x) {
            // The three colour bytes are equal, so the comparison needs to read only one channel.
            p[4 * x] = p[4 * x + 1] = p[4 * x + 2] = static_cast<std::uint8_t>(x);
            p[4 * x + 3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return b;
}

bool SavePng(const Bitmap& b, const QString& file) { return b.ToQImage().save(file, "PNG"); }

// One blend mode of the document beside the convert operator expected to match it; tolerance is
// the largest accepted difference in grey levels.
struct Pair {
    int mode;
    QStringList compose; // convert's compose arguments
    int tolerance;
};

class ImageMagickCompose : public ::testing::Test {
protected:
    // The destination picture is the same for each mode and alpha, so it is written once per test,
    // while Check writes the source for its alpha.
    void SetUp() override
    {
        dir_ = MakeTestDir(QStringLiteral("magick"));
        ASSERT_TRUE(SavePng(RowsGrey(), dir_ + "/dst.png"));
    }

    // Every source over every destination in one mode, through a document
    // whose background layer holds the destinations.
    void Check(const Pair& p, int alpha)
    {
        const QString src = dir_ + QStringLiteral("/src%1.png").arg(alpha);
        const Bitmap sourceBits = ColumnsGrey(alpha);
        ASSERT_TRUE(sourceBits.ToQImage().save(src, "PNG"));
        // The destination is named first because convert composites the second image over the
        // first.
        const QImage theirs = Convert(QStringList{dir_ + "/dst.png", src} + p.compose + QStringList{"-composite"},
                                      dir_ + QStringLiteral("/out%1_%2.png").arg(p.mode).arg(alpha));
        // Besides the size, this catches a failed Convert before pixels are read from a null
        // image. It leaves only Check, so the remaining modes still run.
        ASSERT_EQ(theirs.size(), QSize(256, 256));
        auto img = std::make_unique<TkdImageVcl>();
        ASSERT_TRUE(img->NewImage(true, 0, 24, 256, 256));
        // The background layer gets the destination and layer 1 the source, the same stacking as
        // in the convert call.
        ASSERT_TRUE(img->ReplaceLayerPixels(0, RowsGrey()));
        ASSERT_TRUE(img->AddLayer(sourceBits));
        // The mode has to be set before ReDraw, which composes the view that is read below.
        img->Layers[1].BlendMode = static_cast<std::uint8_t>(p.mode);
        ASSERT_TRUE(img->ReDraw());
        // Only the largest difference is kept, with its position, so a wrong mode gives one
        // message instead of thousands.
        int worst = 0, wx = 0, wy = 0;
        for (int d = 0; d < 256; ++d)
            for (int s = 0; s < 256; ++s) {
                if (p.mode == 22 && s == 0 && d == 255)
                    continue; // black burns white to black here, not there
                const int ours = img->ShowBmp->ScanLine(d)[3 * s];
                const int diff = std::abs(ours - qRed(theirs.pixel(s, d)));
                if (diff > worst) {
                    worst = diff;
                    wx = s;
                    wy = d;
                }
            }
        EXPECT_LE(worst, p.tolerance) << "mode " << p.mode << " alpha " << alpha << " worst at source " << wx
                                      << " over " << wy;
    }

    QString dir_;
};

TEST_F(ImageMagickCompose, OpaqueSourcesMatchTheirComposeOperators)
{
    const auto op = [](const char* name) { return QStringList{"-compose", name}; };
    // Mathematics computes A x S x D + B x S + C x D + D0 from its four arguments, with colours
    // scaled to 0..1. So "0,-1,2,0" is 2D - S: source 100 over destination 150 gives 200.
    const auto math = [](const char* args) {
        return QStringList{"-define", QStringLiteral("compose:args=%1").arg(args), "-compose", "Mathematics"};
    };
    for (const Pair& p : {Pair{0, op("Over"), 0}, {1, op("Plus"), 0}, {2, op("MinusSrc"), 0}, {6, op("Difference"), 0},
                          {7, op("Darken"), 0}, {8, op("Lighten"), 0}, {10, math("0,1,-1,1"), 0},
                          {11, math("0,1,1,-0.5"), 0}, {15, math("0,-1,2,0"), 0}, {9, op("Multiply"), 1},
                          {16, op("Screen"), 1}, {23, op("ColorDodge"), 1}, {22, op("ColorBurn"), 1},
                          {17, op("Overlay"), 2}})
        Check(p, 255);
}

TEST_F(ImageMagickCompose, HalfAndQuarterTransparentSourcesOverAnOpaqueDestination)
{
    const auto op = [](const char* name) { return QStringList{"-compose", name}; };
    // Partial alpha adds a blending step with its own rounding, so even Over is allowed one level
    // here, though it must match exactly when opaque.
    for (int alpha : {128, 64})
        for (const Pair& p : {Pair{0, op("Over"), 1}, {7, op("Darken"), 1}, {8, op("Lighten"), 1},
                              {9, op("Multiply"), 1}, {16, op("Screen"), 1}, {23, op("ColorDodge"), 1},
                              {17, op("Overlay"), 2}})
            Check(p, alpha);
}

TEST(ImageMagickLevels, GreyPointMidwayIsTheirLevelThenPlusLevel)
{
    const QString dir = MakeTestDir(QStringLiteral("levels"));
    Bitmap ramp(256, 4, PixelFormat::pf24bit);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x) {
            // Blue rises, green falls and red climbs by 7 and wraps, as at x = 37 where 259 & 255
            // is 3. Swapped channels would therefore show up.
            std::uint8_t* p = ramp.ScanLine(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(255 - x);
            p[2] = static_cast<std::uint8_t>((x * 7) & 255);
        }
    ASSERT_TRUE(SavePng(ramp, dir + "/ramp.png"));
    struct Levels { int lo, hi, outLo, outHi; };
    // Percentages do not depend on the bit depth convert works with internally; 10 becomes
    // 3.921569%.
    const auto pct = [](int v) { return QString::number(v * 100.0 / 255.0, 'f', 6) + "%"; };
    for (auto l : {Levels{10, 250, 0, 255}, {40, 200, 20, 230}, {0, 255, 64, 192}}) {
        // -level stretches lo..hi to the full range and +level then squeezes that into
        // outLo..outHi.
        const QImage theirs = Convert({dir + "/ramp.png", "-level", pct(l.lo) + "," + pct(l.hi), "+level",
                                       pct(l.outLo) + "," + pct(l.outHi)},
                                      dir + QStringLiteral("/out%1.png").arg(l.lo));
        ASSERT_EQ(theirs.size(), QSize(256, 4));
        auto img = std::make_unique<TkdImageVcl>();
        ASSERT_TRUE(img->NewImage(true, 0, 24, 256, 4));
        // A grey point halfway between lo and hi means no gamma bend, which is what makes the two
        // linear steps comparable. For {40, 200, 20, 230}, input 120 is halfway and lands on 125.
        ASSERT_TRUE(img->AdjustLevels(0, l.lo, (l.lo + l.hi) / 2, l.hi, l.outLo, l.outHi, true, true, true, ramp));
        const Bitmap& ours = *img->Layers[0].Bitmap;
        for (int x = 0; x < 256; ++x) {
            // The ramp's four rows are identical, so checking one is enough.
            const std::uint8_t* p = ours.ScanLine(2) + 3 * x;
            const QRgb t = theirs.pixel(x, 2);
            ASSERT_LE(std::abs(p[0] - qBlue(t)), 1) << x << " lo " << l.lo;
            ASSERT_LE(std::abs(p[1] - qGreen(t)), 1) << x << " lo " << l.lo;
            ASSERT_LE(std::abs(p[2] - qRed(t)), 1) << x << " lo " << l.lo;
        }
    }
}

TEST(ImageMagickFlatten, FourLayerDocumentFlattensAlike)
{
    const QString dir = MakeTestDir(QStringLiteral("flatten"));
    const int W = 200, H = 150;
    auto img = std::make_unique<TkdImageVcl>();
    ASSERT_TRUE(img->NewImage(true, RgbColor(30, 140, 200), 24, W, H));
    // Three layers with soft round edges, colour gradients and their own
    // opacity; the second hangs off the left, the third off the bottom right.
    struct Layer { int w, h, x, y; double opacity; };
    // The third layer reaches x 230 and y 190 on a 200 x 150 canvas, and the second starts at x
    // -30, so clipping on both sides is covered.
    const Layer layers[] = {{90, 70, 20, 30, 0.8}, {100, 60, -30, 50, 0.5}, {110, 90, 120, 100, 1.0}};
    // The base colour has to equal the one given to NewImage above.
    QStringList args{"-size", QStringLiteral("%1x%2").arg(W).arg(H), "xc:rgb(30,140,200)"};
    for (int i = 0; i < 3; ++i) {
        const Layer& l = layers[i];
        Bitmap b(l.w, l.h, PixelFormat::pf32bit);
        for (int y = 0; y < l.h; ++y) {
            std::uint8_t* p = b.ScanLine(y);
            for (int x = 0; x < l.w; ++x) {
                // Distance is scaled by half the layer's size, so r is 0 at the centre and 1 at
                // the middle of each side, whatever the proportions.
                const double dx = (x - l.w / 2.0) / (l.w / 2.0), dy = (y - l.h / 2.0) / (l.h / 2.0);
                const double r = std::sqrt(dx * dx + dy * dy);
                p[4 * x] = static_cast<std::uint8_t>(x * 255 / l.w);
                p[4 * x + 1] = static_cast<std::uint8_t>(y * 255 / l.h);
                p[4 * x + 2] = static_cast<std::uint8_t>(60 * (i + 1));
                // Alpha is full up to r = 0.8, about half at 1 and zero from 1.2, so the corners
                // at about 1.41 are transparent.
                p[4 * x + 3] = static_cast<std::uint8_t>(std::clamp(255.0 * (1.2 - r) / 0.4, 0.0, 255.0));
            }
        }
        const QString file = dir + QStringLiteral("/layer%1.png").arg(i);
        ASSERT_TRUE(b.ToQImage().save(file, "PNG"));
        ASSERT_TRUE(img->AddLayer(b));
        // Index 0 is the background, so picture i becomes layer i + 1.
        img->Layers[static_cast<std::size_t>(i) + 1].Left = l.x;
        img->Layers[static_cast<std::size_t>(i) + 1].Top = l.y;
        img->Layers[static_cast<std::size_t>(i) + 1].Opacity = l.opacity;
        // The parentheses confine the opacity change to this one picture's alpha. A negative x
        // brings its own minus sign, giving "-30+50", so a plus is added only otherwise. Each
        // -composite merges onto the result so far, which keeps the order bottom to top as in the
        // document.
        args << "(" << file << "-channel" << "A" << "-evaluate" << "multiply" << QString::number(l.opacity) << "+channel"
             << ")" << "-geometry" << QStringLiteral("%1%2%3").arg(l.x >= 0 ? "+" : "").arg(l.x).arg(QStringLiteral("+%1").arg(l.y))
             << "-compose" << "Over" << "-composite";
    }
    const QImage theirs = Convert(args, dir + "/flat.png");
    ASSERT_EQ(theirs.size(), QSize(W, H));
    Bitmap ours;
    ASSERT_TRUE(img->FlattenToBitmap(ours, true));
    int worst = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::uint8_t* p = ours.ScanLine(y) + 4 * x;
            const QRgb t = theirs.pixel(x, y);
            // The background is opaque, so no transparency may be left after flattening.
            ASSERT_EQ(p[3], 255);
            worst = std::max({worst, std::abs(p[0] - qBlue(t)), std::abs(p[1] - qGreen(t)), std::abs(p[2] - qRed(t))});
        }
    EXPECT_LE(worst, 3); // one step per layer at most
    // The view of the same document agrees with the flattened picture.
    ASSERT_TRUE(img->ReDraw());
    // Coarse steps sample the picture. Here the match must be exact, with 3 bytes per pixel in the
    // view and 4 in the flattened copy.
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 5)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(img->ShowBmp->ScanLine(y)[3 * x + c], ours.ScanLine(y)[4 * x + c]) << x << "," << y;
}

} // namespace
