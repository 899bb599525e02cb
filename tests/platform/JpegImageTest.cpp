#include "platform/JpegImage.h"

#include "platform/ExifOrientation.h"
#include "platform/UsableCores.h"
#include "tests/JpegReference.h"
#include "tests/platform/PictureFixtures.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

namespace {

// Writes a JPEG with libjpeg directly, for pictures our encoder does not make
// (CMYK, YCCK, greyscale, progressive). pixel(x, y, out) fills one input pixel.
QByteArray WriteJpeg(int width, int height, int components, J_COLOR_SPACE input, J_COLOR_SPACE stored,
                     bool adobeMarker, bool progressive,
                     const std::function<void(int, int, unsigned char*)>& pixel)
{
    return WriteTestJpeg(width, height, components, input, stored, adobeMarker, progressive,
                         [&](int y, unsigned char* row) {
                             for (int x = 0; x < width; ++x)
                                 pixel(x, y, row + x * components);
                         });
}

// A smooth colour picture with some detail.
Bitmap Gradient(int width, int height, PixelFormat format)
{
    Bitmap bmp(width, height, PixelFormat::pf24bit);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            p[x * 3] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            p[x * 3 + 1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            p[x * 3 + 2] = static_cast<std::uint8_t>(128 + ((x / 16 + y / 16) % 2) * 60);
        }
    }
    bmp.SetPixelFormat(format);
    return bmp;
}

// Rows of 3 colour bytes (B, G, R) for comparing any format.
std::vector<int> ColourBytes(const Bitmap& bmp)
{
    Bitmap copy = bmp;
    copy.SetPixelFormat(PixelFormat::pf24bit);
    std::vector<int> bytes;
    for (int y = 0; y < copy.Height(); ++y)
        for (int i = 0; i < copy.Width() * 3; ++i)
            bytes.push_back(copy.ScanLine(y)[i]);
    return bytes;
}

int MaxDifference(const Bitmap& a, const Bitmap& b, int rows)
{
    const std::vector<int> x = ColourBytes(a), y = ColourBytes(b);
    int worst = 0;
    const size_t count = std::min(x.size(), static_cast<size_t>(rows) * a.Width() * 3);
    for (size_t i = 0; i < count; ++i)
        worst = std::max(worst, std::abs(x[i] - y[i]));
    return worst;
}

QByteArray EncodedGradient(int width, int height, int quality = 90)
{
    JpegImage jpeg;
    EXPECT_TRUE(jpeg.Encode(Gradient(width, height, PixelFormat::pf24bit), quality)) << jpeg.ErrorText.toStdString();
    return jpeg.Bytes();
}

} // namespace

TEST(JpegImage, EncodeThenDecodeWithinTolerance)
{
    for (PixelFormat format : {PixelFormat::pf8bit, PixelFormat::pf24bit, PixelFormat::pf32bit}) {
        const Bitmap source = Gradient(64, 48, format);
        JpegImage jpeg;
        ASSERT_TRUE(jpeg.Encode(source, 95)) << jpeg.ErrorText.toStdString();
        EXPECT_EQ(jpeg.Width(), 64);
        EXPECT_EQ(jpeg.Height(), 48);
        EXPECT_FALSE(jpeg.IsCmyk());
        Bitmap decoded;
        ASSERT_TRUE(jpeg.Decode(decoded)) << jpeg.ErrorText.toStdString();
        EXPECT_FALSE(jpeg.Incomplete());
        EXPECT_EQ(decoded.Format(), PixelFormat::pf24bit);
        ASSERT_EQ(decoded.Width(), 64);
        ASSERT_EQ(decoded.Height(), 48);
        EXPECT_LE(MaxDifference(source, decoded, 48), 24) << static_cast<int>(format);
    }
}

TEST(JpegImage, KeepsBytesForPassThroughAndReadsTheHeader)
{
    const QByteArray bytes = EncodedGradient(40, 30);
    const QString path = MakeTestDir("jpeg") + "/picture.jpg";
    ASSERT_TRUE(WriteTestFile(path, bytes));
    JpegImage jpeg;
    ASSERT_TRUE(jpeg.LoadFromFile(path)) << jpeg.ErrorText.toStdString();
    EXPECT_EQ(jpeg.Bytes(), bytes);
    EXPECT_EQ(jpeg.Width(), 40);
    EXPECT_EQ(jpeg.Height(), 30);

    // Quality changes the result.
    EXPECT_LT(EncodedGradient(40, 30, 5).size(), EncodedGradient(40, 30, 100).size());
    EXPECT_FALSE(jpeg.LoadFromFile(path + ".missing"));
    EXPECT_FALSE(jpeg.ErrorText.isEmpty());
    EXPECT_TRUE(jpeg.IsEmpty());
}

TEST(JpegImage, ScaledDecodeGivesAFractionOfTheSize)
{
    struct Case {
        JpegScale scale;
        int width, height;
    };
    JpegImage jpeg;
    ASSERT_TRUE(jpeg.LoadFromBytes(EncodedGradient(65, 48)));
    for (const Case& c : {Case{JpegScale::FullSize, 65, 48}, Case{JpegScale::Half, 33, 24},
                          Case{JpegScale::Quarter, 17, 12}, Case{JpegScale::Eighth, 9, 6}}) {
        Bitmap out;
        ASSERT_TRUE(jpeg.Decode(out, c.scale));
        EXPECT_EQ(out.Width(), c.width);
        EXPECT_EQ(out.Height(), c.height);
    }
    // Any number of eighths: each side rounded up.
    struct EighthsCase {
        int eighths, width, height;
    };
    for (const EighthsCase& c : {EighthsCase{3, 25, 18}, EighthsCase{5, 41, 30}, EighthsCase{7, 57, 42},
                                 EighthsCase{8, 65, 48}, EighthsCase{1, 9, 6}}) {
        Bitmap out;
        ASSERT_TRUE(jpeg.DecodeScaled(out, c.eighths)) << c.eighths;
        EXPECT_EQ(out.Width(), c.width) << c.eighths;
        EXPECT_EQ(out.Height(), c.height) << c.eighths;
    }
    Bitmap none;
    EXPECT_FALSE(jpeg.DecodeScaled(none, 0));
    EXPECT_FALSE(jpeg.DecodeScaled(none, 9));
    EXPECT_TRUE(none.IsEmpty());
    Bitmap half;
    ASSERT_TRUE(jpeg.Decode(half, JpegScale::Half));
    Bitmap expected = Gradient(65, 48, PixelFormat::pf24bit);
    // The top-left corner keeps its colour at half size.
    EXPECT_LE(std::abs(half.ScanLine(0)[2] - expected.ScanLine(0)[2]), 12);
}

// The decoder's reduction never leaves fewer pixels than the target needs.
TEST(JpegImage, ScaleToCoverPicksTheLargestReductionThatCovers)
{
    struct Case { int w, h, tw, th; JpegScale scale; };
    for (const Case& c : {Case{4000, 3000, 800, 600, JpegScale::Quarter}, {4000, 3000, 500, 375, JpegScale::Eighth},
                          {4000, 3000, 501, 375, JpegScale::Quarter}, {3000, 4000, 450, 600, JpegScale::Quarter},
                          {1001, 1001, 126, 126, JpegScale::Eighth}, {1000, 1000, 126, 126, JpegScale::Quarter},
                          {800, 600, 800, 600, JpegScale::FullSize}, {800, 600, 401, 300, JpegScale::FullSize},
                          {800, 600, 400, 300, JpegScale::Half}}) {
        EXPECT_EQ(JpegImage::ScaleToCover(c.w, c.h, c.tw, c.th), c.scale) << c.w << "x" << c.h << " to " << c.tw
                                                                          << "x" << c.th;
    }
}

TEST(JpegImage, CmykAndYcckDecodeToTheirColours)
{
    struct Case {
        J_COLOR_SPACE stored;
        bool adobe;  // with the marker the values are stored inverted
        unsigned char c, m, y, k;
        int r, g, b;
    };
    const Case cases[] = {
        {JCS_CMYK, true, 255, 0, 0, 255, 255, 0, 0},      // red
        {JCS_CMYK, true, 255, 255, 255, 128, 128, 128, 128},  // half black
        {JCS_CMYK, false, 0, 255, 255, 0, 255, 0, 0},     // red, not inverted
        {JCS_CMYK, false, 255, 0, 255, 0, 0, 255, 0},     // green
        {JCS_YCCK, true, 0, 0, 255, 255, 0, 0, 255},      // blue
        {JCS_YCCK, true, 255, 255, 255, 255, 255, 255, 255},  // white
    };
    for (const Case& c : cases) {
        const QByteArray bytes = WriteJpeg(16, 16, 4, JCS_CMYK, c.stored, c.adobe, false,
                                           [&](int, int, unsigned char* p) {
                                               p[0] = c.c, p[1] = c.m, p[2] = c.y, p[3] = c.k;
                                           });
        JpegImage jpeg;
        ASSERT_TRUE(jpeg.LoadFromBytes(bytes)) << jpeg.ErrorText.toStdString();
        EXPECT_TRUE(jpeg.IsCmyk());
        Bitmap out;
        ASSERT_TRUE(jpeg.Decode(out)) << jpeg.ErrorText.toStdString();
        ASSERT_EQ(out.Format(), PixelFormat::pf24bit);
        const std::uint8_t* p = out.ScanLine(8) + 8 * 3;
        EXPECT_NEAR(p[2], c.r, 6) << c.stored << c.adobe;
        EXPECT_NEAR(p[1], c.g, 6) << c.stored << c.adobe;
        EXPECT_NEAR(p[0], c.b, 6) << c.stored << c.adobe;
    }
}

TEST(JpegImage, GreyscaleAndProgressivePictures)
{
    const QByteArray grey = WriteJpeg(24, 8, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false, false,
                                      [](int x, int, unsigned char* p) { p[0] = static_cast<unsigned char>(x * 10); });
    JpegImage jpeg;
    ASSERT_TRUE(jpeg.LoadFromBytes(grey));
    EXPECT_TRUE(jpeg.IsGrayscale());
    EXPECT_FALSE(jpeg.IsCmyk());
    Bitmap out;
    ASSERT_TRUE(jpeg.Decode(out));
    ASSERT_EQ(out.Format(), PixelFormat::pf24bit);
    const std::uint8_t* p = out.ScanLine(4) + 12 * 3;
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_NEAR(p[0], 120, 6);

    const QByteArray progressive = WriteJpeg(32, 32, 3, JCS_RGB, JCS_YCbCr, false, true, [](int x, int y, unsigned char* q) {
        q[0] = static_cast<unsigned char>(x * 8), q[1] = static_cast<unsigned char>(y * 8), q[2] = 50;
    });
    ASSERT_TRUE(jpeg.LoadFromBytes(progressive));
    ASSERT_TRUE(jpeg.Decode(out, JpegScale::Half));
    EXPECT_EQ(out.Width(), 16);
}

// A 32-bit decode holds exactly the colours of the 24-bit one, every pixel
// opaque, at any scale and for every kind of stored picture.
TEST(JpegImage, ThirtyTwoBitDecodeHoldsTheColoursOfTheTwentyFourBitOne)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"colour", EncodedGradient(67, 45)},
        {"grey", WriteJpeg(40, 30, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false, false,
                           [](int x, int y, unsigned char* p) { p[0] = static_cast<unsigned char>(x * 5 + y); })},
        {"cmyk", WriteJpeg(33, 17, 4, JCS_CMYK, JCS_CMYK, true, false,
                           [](int x, int y, unsigned char* p) {
                               p[0] = static_cast<unsigned char>(x * 7), p[1] = static_cast<unsigned char>(y * 13),
                               p[2] = 90, p[3] = static_cast<unsigned char>(200 - x);
                           })},
        {"progressive", WriteJpeg(50, 26, 3, JCS_RGB, JCS_YCbCr, false, true,
                                  [](int x, int y, unsigned char* q) {
                                      q[0] = static_cast<unsigned char>(x * 5), q[1] = static_cast<unsigned char>(y * 9),
                                      q[2] = static_cast<unsigned char>((x ^ y) * 3);
                                  })},
    };
    for (const Case& c : cases) {
        JpegImage jpeg;
        ASSERT_TRUE(jpeg.LoadFromBytes(c.bytes)) << c.name;
        for (int eighths : {8, 4, 3, 1}) {
            Bitmap three;
            Bitmap four;
            ASSERT_TRUE(jpeg.DecodeScaled(three, eighths)) << c.name << " " << eighths;
            ASSERT_TRUE(jpeg.DecodeScaled(four, eighths, PixelFormat::pf32bit)) << c.name << " " << eighths;
            ASSERT_EQ(four.Format(), PixelFormat::pf32bit);
            ASSERT_EQ(four.Width(), three.Width()) << c.name << " " << eighths;
            ASSERT_EQ(four.Height(), three.Height()) << c.name << " " << eighths;
            int differing = 0;
            int translucent = 0;
            for (int y = 0; y < three.Height(); ++y)
                for (int x = 0; x < three.Width(); ++x) {
                    const std::uint8_t* a = three.ScanLine(y) + x * 3;
                    const std::uint8_t* b = four.ScanLine(y) + x * 4;
                    differing += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
                    translucent += b[3] != 255;
                }
            EXPECT_EQ(differing, 0) << c.name << " " << eighths;
            EXPECT_EQ(translucent, 0) << c.name << " " << eighths;
        }
    }
    // Grey levels are not a decoding target: refused, the bitmap untouched.
    JpegImage jpeg;
    ASSERT_TRUE(jpeg.LoadFromBytes(cases[0].bytes));
    Bitmap kept(3, 2, PixelFormat::pf24bit);
    EXPECT_FALSE(jpeg.DecodeScaled(kept, 8, PixelFormat::pf8bit));
    EXPECT_FALSE(jpeg.ErrorText.isEmpty());
    EXPECT_EQ(kept.Width(), 3);
    EXPECT_EQ(kept.Format(), PixelFormat::pf24bit);
}

TEST(JpegImage, TruncatedDataDecodesWhatIsThere)
{
    for (bool progressive : {false, true}) {
        Bitmap source = Gradient(64, 64, PixelFormat::pf24bit);
        const QByteArray whole = WriteJpeg(64, 64, 3, JCS_EXT_BGR, JCS_YCbCr, false, progressive,
                                           [&](int x, int y, unsigned char* p) {
                                               const std::uint8_t* s = source.ScanLine(y) + x * 3;
                                               p[0] = s[0], p[1] = s[1], p[2] = s[2];
                                           });
        JpegImage jpeg;
        ASSERT_TRUE(jpeg.LoadFromBytes(whole.left(whole.size() * 2 / 3)));
        Bitmap out;
        ASSERT_TRUE(jpeg.Decode(out)) << jpeg.ErrorText.toStdString();
        EXPECT_TRUE(jpeg.Incomplete());
        EXPECT_FALSE(jpeg.ErrorText.isEmpty());
        ASSERT_EQ(out.Width(), 64);
        ASSERT_EQ(out.Height(), 64);
        if (!progressive) {
            // The first row of blocks was all there (its last rows borrow colour
            // from the missing next row).
            EXPECT_LE(MaxDifference(source, out, 12), 24);
        }
    }

    // Cut inside the header: nothing to decode.
    const QByteArray bytes = EncodedGradient(64, 64);
    for (int cut : {0, 2, 20, 100}) {
        JpegImage jpeg;
        EXPECT_FALSE(jpeg.LoadFromBytes(bytes.left(cut))) << cut;
        EXPECT_FALSE(jpeg.ErrorText.isEmpty());
        Bitmap out(3, 3);
        EXPECT_FALSE(jpeg.Decode(out));
        EXPECT_EQ(out.Width(), 3);  // left as it was
    }
}

namespace {

// The ways the program decodes a JPEG.
enum class DecodeWay { Scaled, Decode, Upright, CoveringAsStored, CoveringUpright };
constexpr DecodeWay DecodeWays[] = {DecodeWay::Scaled, DecodeWay::Decode, DecodeWay::Upright,
                                    DecodeWay::CoveringAsStored, DecodeWay::CoveringUpright};

const char* WayName(DecodeWay way)
{
    switch (way) {
    case DecodeWay::Scaled: return "DecodeScaled";
    case DecodeWay::Decode: return "Decode";
    case DecodeWay::Upright: return "DecodeUpright";
    case DecodeWay::CoveringAsStored: return "DecodeCovering as stored";
    case DecodeWay::CoveringUpright: return "DecodeCovering upright";
    }
    return "";
}

// Decodes the bytes one way at eighths / 8 of their size and compares the
// result with libjpeg's decode of every row at that size, turned as the
// photo is shown where the way turns it. Empty when they are the same.
std::string CompareWithLibjpeg(const QByteArray& bytes, DecodeWay way, int eighths, bool fourBytes, int orientation)
{
    const PixelFormat format = fourBytes ? PixelFormat::pf32bit : PixelFormat::pf24bit;
    const bool upright = way == DecodeWay::Upright || way == DecodeWay::CoveringUpright;
    JpegImage jpeg;
    Bitmap out;
    bool decoded = jpeg.LoadFromBytes(bytes);
    int expectedEighths = eighths;
    if (decoded) {
        const int denom = 8 / eighths;
        switch (way) {
        case DecodeWay::Scaled:
            decoded = jpeg.DecodeScaled(out, eighths, format);
            break;
        case DecodeWay::Decode:
            decoded = jpeg.Decode(out, static_cast<JpegScale>(denom));
            break;
        case DecodeWay::Upright:
            decoded = jpeg.DecodeUpright(out, static_cast<JpegScale>(denom), format);
            break;
        case DecodeWay::CoveringAsStored:
        case DecodeWay::CoveringUpright: {
            // Asked for the size that scale gives; the decoder's reduction covers it.
            const int w = upright ? jpeg.UprightWidth() : jpeg.Width();
            const int h = upright ? jpeg.UprightHeight() : jpeg.Height();
            const int tw = (w * eighths + 7) / 8, th = (h * eighths + 7) / 8;
            expectedEighths = 8 / static_cast<int>(JpegImage::ScaleToCover(w, h, tw, th));
            decoded = jpeg.DecodeCovering(out, tw, th, upright ? JpegImage::Turn::Upright : JpegImage::Turn::AsStored,
                                          format);
            break;
        }
        }
    }
    LibjpegDecode expected = DecodeWithLibjpeg(bytes, expectedEighths, fourBytes);
    if (upright)
        expected = TurnedAsShown(expected, orientation);
    return DifferenceFromLibjpeg(decoded, out, jpeg.Incomplete(), expected);
}

// A picture to compare: what it is, its bytes, the EXIF orientation it
// carries, and which variant of each kind of damage it takes (every variant
// when negative).
struct ComparedPicture {
    std::string What;
    QByteArray Bytes;
    int Orientation;
    int Turn;
};

struct Comparison {
    int Decodes = 0;
    int Inputs = 0;
    int InputsDiffering = 0;
    std::vector<std::string> Differences;
};

// Every input made of the picture decoded at 8/8, 4/8, 2/8, 1/8 and one other
// eighth, in 24 and 32 bits, each decode by one of the ways in turn.
Comparison ComparePicture(const ComparedPicture& picture, int index)
{
    static constexpr int Others[] = {3, 5, 6, 7};
    Comparison result;
    for (const DamagedJpeg& input : DamagedJpegs(picture.Bytes, picture.Turn)) {
        const int turn = index + result.Inputs++;
        const std::size_t before = result.Differences.size();
        int k = 0;
        for (const int eighths : {8, 4, 2, 1, Others[turn % 4]})
            for (const bool fourBytes : {false, true}) {
                DecodeWay way = DecodeWays[(turn + k++) % std::size(DecodeWays)];
                if (eighths != 8 && eighths != 4 && eighths != 2 && eighths != 1)
                    way = DecodeWay::Scaled;  // the only way to other sizes
                else if (way == DecodeWay::Decode && fourBytes)
                    way = DecodeWay::Upright;
                const std::string difference = CompareWithLibjpeg(input.Bytes, way, eighths, fourBytes, picture.Orientation);
                ++result.Decodes;
                if (!difference.empty())
                    result.Differences.push_back(picture.What + ", " + input.What + ", " + WayName(way) + " at "
                                                 + std::to_string(eighths) + "/8, " + (fourBytes ? "32" : "24")
                                                 + "-bit: " + difference);
            }
        result.InputsDiffering += result.Differences.size() > before;
    }
    return result;
}

} // namespace

// Every way the program decodes a JPEG gives what libjpeg gives decoding
// every row of it with the same settings and finishing the decode: the same
// success, size, pixels and word on damage, for every way a picture may be
// stored and arrive damaged, at every reduction, in both pixel formats.
// Every layout (sampling, coding, restart interval) is written at four sizes
// with three contents, and each of those pictures meets every kind of damage
// once: the place of a kind (which of eight cuts, which restart marker, where
// a marker is put) takes turns over the pictures, so that each layout is cut
// at every place. The files kept with the tests meet every variant. Each
// input is decoded at 8/8, 4/8, 2/8, 1/8 and one other eighth, in 24 and 32
// bits, the ways of decoding taking turns, so that each meets every kind.
TEST(JpegImage, EveryDecodeGivesWhatLibjpegGivesDecodingEveryRow)
{
    const PatternedMemory patterned;
    using Layout = StoredJpegLayout;
    struct Sampling {
        const char* What;
        int Components, LumaH, LumaV;
    };
    const Sampling samplings[] = {{"grey", 1, 1, 1}, {"4:4:4", 3, 1, 1}, {"4:2:0", 3, 2, 2},
                                  {"4:2:2", 3, 2, 1}, {"4:4:0", 3, 1, 2}};
    struct Coding {
        const char* What;
        Layout::Coding Kind;
    };
    const Coding codings[] = {{"baseline", Layout::Baseline}, {"optimised tables", Layout::OptimisedTables},
                              {"progressive", Layout::Progressive}, {"a scan each component", Layout::ScanPerComponent}};
    struct Restarts {
        const char* What;
        int Rows, Mcus;
    };
    const Restarts restarts[] = {{"no restarts", 0, 0}, {"a restart every row of MCUs", 1, 0},
                                 {"a restart every 3 rows of MCUs", 3, 0}, {"a restart every 3 MCUs", 0, 3}};
    struct Size {
        int Width, Height;
    };
    const Size sizes[] = {{8, 300}, {40, 300}, {97, 57}, {200, 200}};
    struct Content {
        const char* What;
        JpegContent Kind;
    };
    const Content contents[] = {{"plain", JpegContent::Plain}, {"noisy", JpegContent::Noisy},
                                {"half plain", JpegContent::HalfPlain}};
    // Stored as a camera turned it, for the ways that turn the picture as shown.
    const int orientations[] = {1, 6, 3, 8};

    std::vector<ComparedPicture> pictures;
    int index = 0;
    for (const Sampling& s : samplings)
        for (const Coding& c : codings) {
            if (s.Components == 1 && c.Kind == Layout::ScanPerComponent)
                continue;  // one component is one scan anyway
            for (const Restarts& r : restarts)
                for (const Size& size : sizes)
                    for (const Content& content : contents) {
                        const Layout layout{s.Components, s.LumaH, s.LumaV, c.Kind, r.Rows, r.Mcus};
                        const int orientation = orientations[++index % 4];
                        QByteArray bytes = WriteStoredJpeg(layout, size.Width, size.Height, content.Kind);
                        if (orientation != 1)
                            bytes = WithExifOrientation(bytes, orientation);
                        std::ostringstream what;
                        what << s.What << ", " << c.What << ", " << r.What << ", " << size.Width << " x " << size.Height
                             << ", " << content.What << ", orientation " << orientation;
                        pictures.push_back({what.str(), bytes, orientation, index});
                    }
        }
    // Arithmetic coding, rare in files and slow to decode, on a few pictures
    // that meet every variant of every damage.
    struct Arithmetic {
        const char* What;
        Layout How;
        Size Stored;
        JpegContent Content;
    };
    for (const Arithmetic& a : {Arithmetic{"grey, arithmetic coding, 8 x 300, plain", {1, 1, 1, Layout::Arithmetic, 0, 0},
                                           {8, 300}, JpegContent::Plain},
                                Arithmetic{"4:2:0, arithmetic coding, a restart every row of MCUs, 200 x 200, half plain",
                                           {3, 2, 2, Layout::Arithmetic, 1, 0}, {200, 200}, JpegContent::HalfPlain}})
        pictures.push_back({a.What, WriteStoredJpeg(a.How, a.Stored.Width, a.Stored.Height, a.Content), 1, -1});
    // The files kept with the tests, further damaged every way.
    for (const DamagedJpeg& file : KeptJpegs()) {
        ASSERT_FALSE(file.Bytes.isEmpty()) << file.What;
        const int orientation = exif::JpegOrientation(reinterpret_cast<const unsigned char*>(file.Bytes.constData()),
                                                      static_cast<std::size_t>(file.Bytes.size()));
        pictures.push_back({file.What, file.Bytes, orientation, -1});
    }

    // The pictures are compared on a few threads, each decode on its own.
    std::vector<Comparison> results(pictures.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < std::clamp(UsableCores(), 1, 4); ++t)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < pictures.size();)
                results[i] = ComparePicture(pictures[i], static_cast<int>(i));
        });
    for (std::thread& worker : workers)
        worker.join();
    std::vector<std::string> differences;
    int compared = 0, inputCount = 0, inputsDiffering = 0;
    for (const Comparison& r : results) {
        compared += r.Decodes;
        inputCount += r.Inputs;
        inputsDiffering += r.InputsDiffering;
        differences.insert(differences.end(), r.Differences.begin(), r.Differences.end());
    }
    EXPECT_TRUE(differences.empty()) << ListedDifferences(differences, compared) << "\n(" << inputsDiffering << " of "
                                     << inputCount << " inputs)";
}

TEST(JpegImage, CorruptDataFailsCleanly)
{
    const QByteArray good = EncodedGradient(64, 64);
    const int sof = static_cast<int>(good.indexOf(QByteArray("\xFF\xC0", 2)));
    ASSERT_GT(sof, 0);

    QByteArray huge = good;
    for (int i : {5, 7})  // height and width after length and precision
        huge[sof + i] = char(0xEA), huge[sof + i + 1] = char(0x60);
    QByteArray empty = good;
    empty[sof + 5] = 0, empty[sof + 6] = 0;
    QByteArray badComponents = good;
    badComponents[sof + 9] = 7;
    const int scan = static_cast<int>(good.indexOf(QByteArray("\xFF\xDA", 2)));
    ASSERT_GT(scan, sof);
    QByteArray scrambled = good;
    for (qsizetype i = scan + 40; i < good.size() - 2; i += 7)
        scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
    QByteArray badMarker = good;
    badMarker[sof + 1] = char(0xCF);  // a lossless-arithmetic frame

    struct Case {
        const char* name;
        QByteArray bytes;
        bool headerReads;
    };
    const Case cases[] = {
        {"not a jpeg", QByteArray("GIF89a not a jpeg at all"), false},
        {"huge size", huge, true},
        {"zero size", empty, false},
        {"bad component count", badComponents, false},
        {"scrambled data", scrambled, true},
        {"unsupported frame", badMarker, false},
        {"garbage after start", QByteArray("\xFF\xD8\xFF\xFF\xFF\x00\x01\x02", 8), false},
    };
    for (const Case& c : cases) {
        JpegImage jpeg;
        const bool header = jpeg.LoadFromBytes(c.bytes);
        EXPECT_EQ(header, c.headerReads) << c.name;
        Bitmap out(2, 2);
        const bool decoded = jpeg.Decode(out);
        if (!decoded) {
            EXPECT_FALSE(jpeg.ErrorText.isEmpty()) << c.name;
            EXPECT_EQ(out.Width(), 2) << c.name;
        } else {
            EXPECT_EQ(out.Width(), 64) << c.name;
            EXPECT_TRUE(jpeg.Incomplete()) << c.name;
        }
    }
    JpegImage huger;
    ASSERT_TRUE(huger.LoadFromBytes(huge));
    Bitmap out;
    EXPECT_FALSE(huger.Decode(out));
    EXPECT_TRUE(huger.ErrorText.contains("more than the 268,435,456 (16384 x 16384) a picture may have"))
        << huger.ErrorText.toStdString();
}

// A picture whose data comes in several scans is decoded from all its
// coefficients held at once, whatever size it is decoded at: a few hundred
// bytes announcing 65500 x 4096 pixels, progressive or a scan each
// component, would hold 768 MB that their bytes cannot fill (a bit a block at
// the least), and every way of decoding refuses them before holding anything,
// saying how much. A picture in one scan announcing as much, and a
// progressive one of a few bytes whose coefficients take little (4096 x 4096:
// 48 MB), decode, holding no more than their coefficients and the picture
// asked; so does a whole progressive picture whose coefficients take more
// (4096 x 4096 at 4:4:4, 96 MB), its decode libjpeg's own.
TEST(JpegImage, APictureInSeveralScansIsDecodedWithinItsBudgetOrRefusedSayingHowMuch)
{
    struct Way {
        const char* What;
        std::function<bool(JpegImage&, Bitmap&)> Decode;
        double PictureMiB;  // what the picture asked holds, at most
    };
    const Way ways[] = {
        {"Decode at 1/8", [](JpegImage& j, Bitmap& b) { return j.Decode(b, JpegScale::Eighth); }, 16},
        {"DecodeScaled at 1/8, 32-bit", [](JpegImage& j, Bitmap& b) { return j.DecodeScaled(b, 1, PixelFormat::pf32bit); },
         16},
        {"DecodeUpright at 1/8", [](JpegImage& j, Bitmap& b) { return j.DecodeUpright(b, JpegScale::Eighth); }, 16},
        {"DecodeCovering 64 x 64",
         [](JpegImage& j, Bitmap& b) { return j.DecodeCovering(b, 64, 64, JpegImage::Turn::AsStored); }, 16},
        {"DecodeRegion of 4096 x 4096", [](JpegImage& j, Bitmap& b) { return j.DecodeRegion(b, QRect(0, 0, 4096, 4096)); },
         48},
        {"DecodeRegion of 4096 x 4096 at 1/8",
         [](JpegImage& j, Bitmap& b) {
             return j.DecodeRegion(b, QRect(0, 0, 4096, 4096), PixelFormat::pf24bit, JpegScale::Eighth);
         },
         16},
    };
    const QByteArray scanEach = WriteStoredJpeg({3, 2, 2, StoredJpegLayout::ScanPerComponent, 0, 0}, 16, 16,
                                                JpegContent::Plain);
    struct Picture {
        const char* What;
        QByteArray Bytes;
        const char* Refusal;   // in the reason; null when it decodes
        double CoefficientMiB; // what it holds besides the picture asked
    };
    // 4:2:0 at 65500 x 4096: 8188 x 512 blocks of brightness and twice 4094 x
    // 256 of colour, 128 bytes each.
    const Picture pictures[] = {
        {"progressive, announcing 65500 x 4096", picturefixture::AnnouncingProgressiveJpeg(65500, 4096),
         "its 65500 x 4096 pixels would hold 768 MB", 0},
        {"a scan each component, announcing 65500 x 4096", picturefixture::WithAnnouncedSize(scanEach, '\xC0', 65500, 4096),
         "its 65500 x 4096 pixels would hold 768 MB", 0},
        {"baseline, announcing 65500 x 4096", picturefixture::AnnouncingJpeg(65500, 4096), nullptr, 0},
        {"progressive, announcing 4096 x 4096", picturefixture::AnnouncingProgressiveJpeg(4096, 4096), nullptr, 48},
    };
    for (const Picture& picture : pictures) {
        ASSERT_FALSE(picture.Bytes.isEmpty()) << picture.What;
        EXPECT_LT(picture.Bytes.size(), 1000) << picture.What;
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(picture.What) + ", " + way.What);
            JpegImage jpeg;
            ASSERT_TRUE(jpeg.LoadFromBytes(picture.Bytes)) << jpeg.ErrorText.toStdString();
            const bool measured = ResetPeakMemory();
            const double before = PeakMemoryMiB();
            Bitmap out(3, 3);
            const bool decoded = way.Decode(jpeg, out);
            const double held = PeakMemoryMiB() - before;
            if (picture.Refusal) {
                EXPECT_FALSE(decoded);
                EXPECT_TRUE(jpeg.ErrorText.contains(QLatin1String(picture.Refusal))) << jpeg.ErrorText.toStdString();
                EXPECT_TRUE(jpeg.ErrorText.contains(QLatin1String("bytes cannot hold a bit for each of its 6288384 blocks")))
                    << jpeg.ErrorText.toStdString();
                EXPECT_EQ(out.Width(), 3) << "left as it was";
                if (measured) {
                    EXPECT_LT(held, 16.0);
                }
                continue;
            }
            EXPECT_TRUE(decoded) << jpeg.ErrorText.toStdString();
            EXPECT_TRUE(jpeg.Incomplete()) << "its data ends early";
            if (measured) {
                EXPECT_LT(held, picture.CoefficientMiB + way.PictureMiB + 32.0);
            }
        }
    }

    // One colour: about the fewest bytes a whole progressive picture takes,
    // a few bits a block.
    const QByteArray whole =
        WriteStoredJpeg({3, 1, 1, StoredJpegLayout::Progressive, 0, 0}, 4096, 4096, JpegContent::Plain);
    ASSERT_LT(whole.size(), 3 * 512 * 512 * 2) << "bytes for a few bits a block";
    JpegImage jpeg;
    ASSERT_TRUE(jpeg.LoadFromBytes(whole));
    Bitmap out;
    const bool measured = ResetPeakMemory();
    const double before = PeakMemoryMiB();
    const bool decoded = jpeg.Decode(out, JpegScale::Eighth);
    if (measured) {
        EXPECT_LT(PeakMemoryMiB() - before, 96.0 + 32.0);
    }
    EXPECT_EQ(DifferenceFromLibjpeg(decoded, out, jpeg.Incomplete(), DecodeWithLibjpeg(whole, 1, false)), "");
}

TEST(JpegImage, EncodeRejectsAnEmptyPictureAndClampsQuality)
{
    JpegImage jpeg;
    EXPECT_FALSE(jpeg.Encode(Bitmap(), 80));
    EXPECT_FALSE(jpeg.ErrorText.isEmpty());
    EXPECT_TRUE(jpeg.Encode(Gradient(8, 8, PixelFormat::pf24bit), 0));
    EXPECT_TRUE(jpeg.Encode(Gradient(8, 8, PixelFormat::pf24bit), 1000));
    EXPECT_EQ(jpeg.Width(), 8);
}

TEST(JpegImage, RandomDamageNeverCrashes)
{
    // Every outcome is allowed except a crash or a success without a picture.
    const QByteArray good = EncodedGradient(48, 40);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 400; ++round) {
        QByteArray damaged = good;
        const int hits = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < hits; ++i)
            damaged[static_cast<qsizetype>(next() % damaged.size())] = static_cast<char>(next());
        if (round % 5 == 0)
            damaged.truncate(static_cast<qsizetype>(next() % damaged.size()));
        JpegImage jpeg;
        if (!jpeg.LoadFromBytes(damaged))
            continue;
        Bitmap out;
        if (jpeg.Decode(out, round % 3 == 0 ? JpegScale::Half : JpegScale::FullSize)) {
            EXPECT_FALSE(out.IsEmpty());
        } else {
            EXPECT_FALSE(jpeg.ErrorText.isEmpty());
        }
    }
}
