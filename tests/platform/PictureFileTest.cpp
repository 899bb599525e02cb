#include "platform/PictureFile.h"
#include "platform/PictureOrientation.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace picturefixture;

namespace {

class PictureFileTest : public ::testing::Test {
protected:
    void SetUp() override { dir = MakeTestDir(QStringLiteral("picturefile")); }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir + QLatin1Char('/') + name;
        EXPECT_TRUE(WriteTestFile(path, bytes));
        return path;
    }
    QString dir;
};

double Psnr(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 0;
    const QImage pa = Premultiplied(a), pb = Premultiplied(b);
    double sum = 0;
    for (int y = 0; y < pa.height(); ++y)
        for (int x = 0; x < pa.width(); ++x) {
            const QRgb p = pa.pixel(x, y), q = pb.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)})
                sum += double(d) * d;
        }
    const double mse = sum / (4.0 * pa.width() * pa.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

PictureReduction By(int k)
{
    return [k](QSize) { return k; };
}

struct Layout {
    const char* What;
    QString Name;
    QByteArray Bytes;   // empty: written as a TIFF
    TiffLayout Tiff;
    QImage TiffPicture;
    QImage Expected;    // the whole picture where libpng's simplified reader
                        // would take 16-bit samples as linear light, and
                        // where no library's plain decode gives it
};

// A 16-bit PNG's picture as written: its samples are the 8-bit ones times
// 257; grey takes the green channel; the colour key is transparent.
QImage Written16(const QImage& source, const PngLayout& layout)
{
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    const bool grey = layout.ColorType == PNG_COLOR_TYPE_GRAY || layout.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            QRgb c = out.pixel(x, y);
            if (grey)
                c = qRgba(qGreen(c), qGreen(c), qGreen(c), qAlpha(c));
            const bool keyed = layout.ColourKey && (grey ? qGreen(c) == qGreen(layout.Key)
                                                         : (c & 0xFFFFFF) == (layout.Key & 0xFFFFFF));
            out.setPixel(x, y, keyed ? 0 : c);
        }
    return out;
}

std::vector<Layout> Layouts()
{
    const QImage opaque = Pattern(83, 61), alpha = Pattern(83, 61, true);
    std::vector<Layout> all;
    const auto png = [&](const char* what, const QImage& image, PngLayout layout) {
        all.push_back({what, QStringLiteral("%1.png").arg(all.size()), PngBytes(image, layout), {}, {},
                       layout.BitDepth == 16 ? Written16(image, layout) : QImage()});
    };
    png("PNG RGB", opaque, {});
    png("PNG RGB interlaced", opaque, {PNG_COLOR_TYPE_RGB, 8, true});
    png("PNG RGBA interlaced", alpha, {PNG_COLOR_TYPE_RGB_ALPHA, 8, true});
    png("PNG RGBA 16-bit", alpha, {PNG_COLOR_TYPE_RGB_ALPHA, 16});
    png("PNG grey 4-bit", opaque, {PNG_COLOR_TYPE_GRAY, 4});
    png("PNG grey + alpha", alpha, {PNG_COLOR_TYPE_GRAY_ALPHA, 8});
    png("PNG grey 16-bit with a colour key, interlaced", opaque,
        {PNG_COLOR_TYPE_GRAY, 16, true, true, qRgb(0, 0, 0)});
    png("PNG RGB 16-bit with a colour key", opaque, {PNG_COLOR_TYPE_RGB, 16, false, true, qRgb(0, 0, 40)});
    QImage few = Pattern(83, 61, true);
    for (int y = 0; y < few.height(); ++y)
        for (int x = 0; x < few.width(); ++x)
            few.setPixel(x, y, qRgba((x / 10) * 25, (y / 10) * 40, 90, x < 20 ? 0 : 255));
    png("PNG palette 8-bit with alpha", few, {PNG_COLOR_TYPE_PALETTE, 8});
    // An animation's first frame, as Qt's own reader composes it.
    all.push_back({"WebP animation", QStringLiteral("animated.webp"), AnimatedWebp(alpha, opaque), {}, {}, alpha});
    all.push_back({"GIF", QStringLiteral("plain.gif"), GifBytes(alpha, false), {}, {}, {}});
    all.push_back({"GIF interlaced", QStringLiteral("interlaced.gif"), GifBytes(alpha, true), {}, {}, {}});
    const auto tiff = [&](const char* what, const QImage& image, TiffLayout layout) {
        all.push_back({what, QStringLiteral("%1.tif").arg(all.size()), {}, layout, image, {}});
    };
    tiff("TIFF RGB strips", opaque, {});
    tiff("TIFF RGB LZW, one strip", opaque, {COMPRESSION_LZW, false, 61});
    tiff("TIFF RGBA tiles", alpha, {COMPRESSION_ADOBE_DEFLATE, true, 8, true});
    tiff("TIFF grey + alpha, separate planes", alpha, {COMPRESSION_NONE, false, 5, true, true, true});
    tiff("TIFF RGB separate planes, tiles", opaque, {COMPRESSION_PACKBITS, true, 8, false, false, true});
    return all;
}

} // namespace

// The reduced read (each k x k block of the file's pixels averaged, only the
// reduced picture held) is the format library's own whole decode, averaged
// the plain way, over every layout the readers meet.
TEST_F(PictureFileTest, AReducedReadIsTheLibrarysWholeDecodeAveraged)
{
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.What);
        const QString path = dir + QLatin1Char('/') + layout.Name;
        if (layout.Bytes.isEmpty())
            ASSERT_TRUE(WriteTiff(path, layout.TiffPicture, layout.Tiff));
        else
            ASSERT_TRUE(WriteTestFile(path, layout.Bytes));
        const QImage whole = !layout.Expected.isNull()                ? layout.Expected
                             : path.endsWith(QLatin1String(".png"))   ? LibpngPicture(path)
                             : path.endsWith(QLatin1String(".gif")) ? GiflibPicture(path)
                                                                    : LibtiffPicture(path);
        ASSERT_FALSE(whole.isNull());
        QSize announced;
        QString why;
        ASSERT_TRUE(ReadPictureFileSize(path, announced, why)) << why.toStdString();
        EXPECT_EQ(announced, whole.size());
        for (int k : {1, 2, 3, 5, 8, 100}) {
            SCOPED_TRACE(k);
            QImage reduced;
            QSize stored;
            QSize asked;
            ASSERT_TRUE(ReadPictureFileReduced(
                path, [&](QSize s) { asked = s; return k; }, reduced, why, &stored))
                << why.toStdString();
            EXPECT_EQ(asked, whole.size());
            EXPECT_EQ(stored, whole.size());
            EXPECT_EQ(MaxDifference(reduced, BoxAverage(whole, k)), 0);
        }
    }
}

namespace {

struct TiffCase {
    std::string What;
    TiffLayout Layout;
    bool Refused = false;   // libtiff's RGBA reader does not take the layout
};

// The layouts libtiff's RGBA reader meets: every kind of colour by every
// codec, in strips of 1, 3 and 8 rows (whole JPEG blocks), in tiles and in
// separate planes; YCbCr subsampled 1, 2 or 4 across and down in strips of
// 1, 2, 3 and 7 rows and in tiles, stored plain, by Deflate and by JPEG;
// associated and unassociated alpha; and every orientation.
std::vector<TiffCase> TiffCases()
{
    std::vector<TiffCase> all;
    struct Colour {
        const char* What;
        int Photometric;
        bool Grey;
    };
    struct Codec {
        const char* What;
        int Compression;
    };
    const Codec codecs[] = {{"plain", COMPRESSION_NONE},
                            {"LZW", COMPRESSION_LZW},
                            {"Deflate", COMPRESSION_ADOBE_DEFLATE},
                            {"PackBits", COMPRESSION_PACKBITS},
                            {"JPEG", COMPRESSION_JPEG}};
    for (const Colour& colour : {Colour{"RGB", -1, false}, Colour{"grey", -1, true},
                                 Colour{"palette", PHOTOMETRIC_PALETTE, false}, Colour{"CMYK", PHOTOMETRIC_SEPARATED, false}})
        for (const Codec& codec : codecs) {
            const bool jpeg = codec.Compression == COMPRESSION_JPEG;
            if (jpeg && colour.Photometric == PHOTOMETRIC_PALETTE)
                continue;
            const bool planes = !colour.Grey && colour.Photometric != PHOTOMETRIC_PALETTE;
            TiffLayout base;
            base.Compression = codec.Compression;
            base.Grey = colour.Grey;
            base.Photometric = colour.Photometric;
            const std::string what = std::string(colour.What) + " " + codec.What;
            for (int rows : jpeg ? std::vector<int>{8, 16} : std::vector<int>{1, 3, 8}) {
                TiffLayout l = base;
                l.RowsPerStrip = rows;
                all.push_back({what + " strips of " + std::to_string(rows), l});
                if (planes) {
                    l.SeparatePlanes = true;
                    all.push_back({what + " planes in strips of " + std::to_string(rows), l});
                }
            }
            TiffLayout tiles = base;
            tiles.Tiled = true;
            all.push_back({what + " tiles", tiles});
            if (planes) {
                tiles.SeparatePlanes = true;
                all.push_back({what + " planes in tiles", tiles});
            }
        }
    for (int across : {1, 2, 4})
        for (int down : {1, 2, 4}) {
            TiffLayout base;
            base.Photometric = PHOTOMETRIC_YCBCR;
            base.SubsampleAcross = across;
            base.SubsampleDown = down;
            const std::string what = "YCbCr " + std::to_string(across) + "x" + std::to_string(down);
            // libtiff's own conversion has no routine for chroma shared by
            // more rows than columns, but that of 1 x 2.
            const bool refused = down > across && !(across == 1 && down == 2);
            for (int compression : {COMPRESSION_NONE, COMPRESSION_ADOBE_DEFLATE}) {
                base.Compression = compression;
                const std::string codec = compression == COMPRESSION_NONE ? " plain" : " Deflate";
                for (int rows : {1, 2, 3, 7}) {
                    TiffLayout l = base;
                    l.RowsPerStrip = rows;
                    all.push_back({what + codec + " strips of " + std::to_string(rows), l, refused});
                }
                TiffLayout tiles = base;
                tiles.Tiled = true;
                all.push_back({what + codec + " tiles", tiles, refused});
            }
            // JPEG's own colour conversion, in strips and tiles of whole blocks.
            // (libjpeg takes at most 10 blocks in one unit: not 4 x 4.)
            if (across * down > 8)
                continue;
            base.Compression = COMPRESSION_JPEG;
            base.RowsPerStrip = 8 * down;
            base.TileSide = across == 4 || down == 4 ? 32 : 16;
            all.push_back({what + " JPEG strips", base});
            base.Tiled = true;
            all.push_back({what + " JPEG tiles", base});
        }
    for (bool unassociated : {false, true})
        for (bool grey : {false, true})
            for (const Codec& codec : {codecs[0], codecs[1], codecs[4]})
                for (bool planes : {false, true}) {
                    if (codec.Compression == COMPRESSION_JPEG && grey)
                        continue;
                    TiffLayout l;
                    l.Alpha = true;
                    l.Unassociated = unassociated;
                    l.Grey = grey;
                    l.Compression = codec.Compression;
                    l.SeparatePlanes = planes;
                    l.RowsPerStrip = codec.Compression == COMPRESSION_JPEG ? 16 : 5;
                    all.push_back({std::string(grey ? "grey" : "RGB") + (unassociated ? " + unassociated" : " + associated") +
                                       " alpha " + codec.What + (planes ? " in planes" : ""),
                                   l});
                }
    for (int orientation = ORIENTATION_TOPLEFT; orientation <= ORIENTATION_LEFTBOT; ++orientation) {
        TiffLayout l;
        l.Orientation = orientation;
        l.RowsPerStrip = 7;
        all.push_back({"RGB oriented " + std::to_string(orientation), l});
        l.Tiled = true;
        all.push_back({"RGB tiles oriented " + std::to_string(orientation), l});
        l.SeparatePlanes = true;
        all.push_back({"RGB tiles in planes oriented " + std::to_string(orientation), l});
        l.Tiled = false;
        all.push_back({"RGB planes oriented " + std::to_string(orientation), l});
        TiffLayout ycbcr;
        ycbcr.Orientation = orientation;
        ycbcr.Photometric = PHOTOMETRIC_YCBCR;
        ycbcr.SubsampleAcross = ycbcr.SubsampleDown = 2;
        ycbcr.RowsPerStrip = 3;
        all.push_back({"YCbCr 2x2 oriented " + std::to_string(orientation), ycbcr});
    }
    return all;
}

} // namespace

// A TIFF page is libtiff's whole decode (stopping at the first strip that
// does not decode) or libtiff's refusal, on every layout, whole or with a
// strip damaged: the same success, size and pixels, and reduced, that decode
// averaged. The size it announces is the size it reads. A page stored in an
// orientation is that decode as stored (libtiff asked for the page's own
// orientation), and the orientation rule reads its orientation.
TEST_F(PictureFileTest, ATiffIsLibtiffsWholeDecodeOnEveryLayoutWholeOrDamaged)
{
    const QImage opaque = Pattern(83, 61), alpha = Pattern(83, 61, true);
    const QString path = dir + QStringLiteral("/page.tif");
    for (const TiffCase& c : TiffCases()) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(WriteTiff(path, c.Layout.Alpha ? alpha : opaque, c.Layout));
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        written.close();
        const TiffStripTable table = StripTableOf(bytes);
        ASSERT_TRUE(!table.Offsets.empty() && table.Counts.size() == table.Offsets.size()) << "strips to damage";
        for (StripDamage damage : {StripDamage::None, StripDamage::BytesChanged, StripDamage::CutShort,
                                   StripDamage::PastTheEnd, StripDamage::Empty}) {
            SCOPED_TRACE(NameOf(damage));
            ASSERT_TRUE(WriteTestFile(path, Damaged(bytes, damage)));
            const QImage whole = LibtiffPicture(path);
            if (damage == StripDamage::None) {
                ASSERT_EQ(whole.isNull(), c.Refused) << "the layout is written as meant";
            }
            QImage read;
            QString why;
            const bool ok = ReadPictureFileReduced(path, By(1), read, why);
            EXPECT_EQ(ok, !whole.isNull()) << why.toStdString();
            if (!ok || whole.isNull()) {
                EXPECT_FALSE(ok || why.isEmpty());
                continue;
            }
            EXPECT_EQ(MaxDifference(read, whole), 0);
            // The page is read as stored; its orientation is the rule's to turn.
            EXPECT_EQ(PictureFileOrientation(path), c.Layout.Orientation);
            for (int k : {2, 3, 8}) {
                SCOPED_TRACE(k);
                QImage reduced;
                EXPECT_TRUE(ReadPictureFileReduced(path, By(k), reduced, why)) << why.toStdString();
                EXPECT_EQ(MaxDifference(reduced, BoxAverage(whole, k)), 0);
            }
            QSize announced;
            EXPECT_TRUE(ReadPictureFileSize(path, announced, why)) << why.toStdString();
            EXPECT_EQ(announced, whole.size());
        }
    }
}

// The picture ImageMagick shows of a file, as 8-bit RGBA premultiplied
// (libtiff's and the program's way); a null picture when it cannot.
QImage ImageMagickPicture(const QString& path, QSize size)
{
    QByteArray rgba;
    if (RunProgram(QStringLiteral("convert"), {path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")},
                   &rgba) != 0 ||
        rgba.size() != qsizetype(size.width()) * size.height() * 4)
        return {};
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const auto* p = reinterpret_cast<const uchar*>(rgba.constData()) + (qsizetype(y) * size.width() + x) * 4;
            image.setPixel(x, y, qRgba(p[0], p[1], p[2], p[3]));
        }
    return Premultiplied(image);
}

// A LogLuv or LogL page, whose samples its SGILog codec converts for
// libtiff's RGBA reader whatever SampleFormat it declares (signed 16-bit
// here), is libtiff's whole decode, whole and reduced, and announces its size.
TEST_F(PictureFileTest, LogLuvAndLogLPagesAreLibtiffsWholeDecode)
{
    const QString path = dir + QStringLiteral("/luminance.tif");
    for (const NamedSgiLogLayout& c : SgiLogLayouts())
        for (const QSize size : {QSize(1, 1), QSize(8, 4), QSize(37, 11)}) {
            SCOPED_TRACE(std::string(c.What) + ", " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
            ASSERT_TRUE(WriteSgiLogTiff(path, size.width(), size.height(), c.Layout));
            ASSERT_TRUE(LibtiffShowsTheSamples(path));
            const QImage library = LibtiffPicture(path);
            ASSERT_EQ(library.size(), size);
            QSize announced;
            QString why;
            ASSERT_TRUE(ReadPictureFileSize(path, announced, why)) << why.toStdString();
            EXPECT_EQ(announced, size);
            for (int k : {1, 2, 5}) {
                QImage read;
                ASSERT_TRUE(ReadPictureFileReduced(path, By(k), read, why)) << why.toStdString();
                EXPECT_EQ(MaxDifference(read, BoxAverage(library, k)), 0) << "reduced by " << k;
            }
        }
}

// Grey with an alpha sample is drawn faded by its alpha: an unassociated
// alpha is applied to the grey (libtiff's RGBA reader hands 8-bit grey and
// an unassociated alpha in one plane on as stored, and premultiplies it in
// planes), an associated one is the grey as stored. Whole, the page is each
// pixel's samples so premultiplied; reduced, that picture averaged.
TEST_F(PictureFileTest, GreyWithAnAlphaSampleIsFadedByItsAlpha)
{
    const int w = 29, h = 13;
    struct Case {
        const char* What;
        int Photometric;
        int Alpha;
        bool Planes;
    };
    const Case cases[] = {
        {"grey, unassociated alpha", PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, false},
        {"grey whose 0 is white, unassociated alpha", PHOTOMETRIC_MINISWHITE, EXTRASAMPLE_UNASSALPHA, false},
        {"grey, unassociated alpha in planes", PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, true},
        {"grey, associated alpha", PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_ASSOCALPHA, false},
    };
    // Grey above its alpha in most pixels; within it where the alpha is
    // associated.
    const auto alphaOf = [](int x, int y) { return (x * 23 + y * 41) % 256; };
    const auto greyOf = [&](int x, int y, bool associated) {
        const int grey = (x * 37 + y * 11 + 150) % 256;
        return associated ? std::min(grey, alphaOf(x, y)) : grey;
    };
    const QString path = dir + QStringLiteral("/grey-alpha.tif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const bool associated = c.Alpha == EXTRASAMPLE_ASSOCALPHA;
        TiffSampleLayout layout{c.Photometric, 8, false, c.Alpha};
        layout.SeparatePlanes = c.Planes;
        ASSERT_TRUE(WriteTiffSamples(path, w, h, layout, [&](int x, int y, int channel) {
            return (channel == 0 ? greyOf(x, y, associated) : alphaOf(x, y)) / 255.0;
        }));
        QImage read;
        QString why;
        ASSERT_TRUE(ReadPictureFileReduced(path, By(1), read, why)) << why.toStdString();
        ASSERT_EQ(read.size(), QSize(w, h));
        const QImage held = Premultiplied(read);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int alpha = alphaOf(x, y);
                int grey = greyOf(x, y, associated);
                if (c.Photometric == PHOTOMETRIC_MINISWHITE)
                    grey = 255 - grey;
                const int expected = associated ? grey : (grey * alpha + 127) / 255;
                const QRgb pixel = held.pixel(x, y);
                wrong += qAlpha(pixel) != alpha || qRed(pixel) != expected || qGreen(pixel) != expected ||
                         qBlue(pixel) != expected;
            }
        EXPECT_EQ(wrong, 0) << "pixels other than the samples premultiplied";
        const QImage library = LibtiffPicture(path);
        EXPECT_EQ(MaxDifference(read, library), 0);
        QImage reduced;
        ASSERT_TRUE(ReadPictureFileReduced(path, By(3), reduced, why)) << why.toStdString();
        EXPECT_EQ(MaxDifference(reduced, BoxAverage(held, 3)), 0);
    }
}

// A colour stored above an associated alpha (so a picture whose samples were
// not premultiplied as the page declares, or an RGB page of four samples
// whose fourth, of no declared kind or with no kind told at all, libtiff
// takes for an associated alpha) is held at its alpha: a premultiplied
// picture never holds a colour above its alpha, whichever reader takes the
// page (libtiff's RGBA reader, in one plane or in planes, 8 or 16 bits, or
// the plain samples' reader). Reduced, the page is that picture averaged.
TEST_F(PictureFileTest, AColourAboveItsAssociatedAlphaIsHeldAtItsAlpha)
{
    const int w = 29, h = 13;
    const auto alphaOf = [](int x, int y) { return (x * 23 + y * 41) % 256; };
    // Above the alpha in most pixels.
    const auto colourOf = [](int x, int y, int c) { return (x * 37 + y * 11 + c * 70 + 150) % 256; };
    struct Case {
        const char* What;
        TiffSampleLayout Layout;
    };
    const auto with = [](TiffSampleLayout layout, bool planes, bool unspecified = false, bool untagged = false) {
        layout.SeparatePlanes = planes;
        layout.Unspecified = unspecified;
        layout.Untagged = untagged;
        return layout;
    };
    const Case cases[] = {
        {"RGB, associated alpha", with({PHOTOMETRIC_RGB, 8, false, EXTRASAMPLE_ASSOCALPHA}, false)},
        {"RGB, associated alpha in planes", with({PHOTOMETRIC_RGB, 8, false, EXTRASAMPLE_ASSOCALPHA}, true)},
        {"RGB 16-bit, associated alpha", with({PHOTOMETRIC_RGB, 16, false, EXTRASAMPLE_ASSOCALPHA}, false)},
        {"RGB, a fourth sample of no kind", with({PHOTOMETRIC_RGB, 8, false, 0}, false, true)},
        {"RGB, a fourth sample not told of", with({PHOTOMETRIC_RGB, 8, false, 0}, false, true, true)},
        {"grey, associated alpha", with({PHOTOMETRIC_MINISBLACK, 8, false, EXTRASAMPLE_ASSOCALPHA}, false)},
        {"grey, associated alpha in planes", with({PHOTOMETRIC_MINISBLACK, 8, false, EXTRASAMPLE_ASSOCALPHA}, true)},
        {"grey 12-bit, associated alpha", with({PHOTOMETRIC_MINISBLACK, 12, false, EXTRASAMPLE_ASSOCALPHA}, false)},
    };
    const QString path = dir + QStringLiteral("/above.tif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const bool grey = c.Layout.Photometric == PHOTOMETRIC_MINISBLACK;
        ASSERT_TRUE(WriteTiffSamples(path, w, h, c.Layout, [&](int x, int y, int channel) {
            return (channel == (grey ? 1 : 3) ? alphaOf(x, y) : colourOf(x, y, grey ? 0 : channel)) / 255.0;
        }));
        QImage read;
        QString why;
        ASSERT_TRUE(ReadPictureFileReduced(path, By(1), read, why)) << why.toStdString();
        ASSERT_EQ(read.size(), QSize(w, h));
        QImage expected(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int a = alphaOf(x, y);
                const auto held = [&](int c) { return std::min(colourOf(x, y, grey ? 0 : c), a); };
                expected.setPixel(x, y, qRgba(held(0), held(1), held(2), a));
            }
        EXPECT_EQ(MaxDifference(read, expected), 0);
        QImage reduced;
        ASSERT_TRUE(ReadPictureFileReduced(path, By(3), reduced, why)) << why.toStdString();
        EXPECT_EQ(MaxDifference(reduced, BoxAverage(expected, 3)), 0);
    }
}

// Pages libtiff's RGBA reader does not take (grey of 12 or 32 bits, floating
// point of 16, 32 and 64 bits by every predictor, 16-bit CMYK, RGB of 12
// bits with alpha, 16-bit palette indices), those of signed integers, which
// it would take for unsigned ones, and those of 16 bits it takes, show as
// ImageMagick shows them: each sample scaled to 8 bits from its full range
// (floating point from 0..1, clamped; signed integers from the most negative
// value up), CMYK converted as 8-bit CMYK is, grey whose 0 is white inverted
// (as ImageMagick shows it at 16 bits; at 12 it leaves it as stored), a
// palette's 16-bit colours by their high bytes, as libtiff shows a palette.
// ImageMagick 6 reads the sign of 16-bit grey only: of the other signed
// pages its reading of the same picture stored unsigned is taken. Pages the
// RGBA reader takes are still its whole decode. Reduced, they are that
// picture averaged; stored in any orientation, they are read as stored
// and the orientation rule reads their orientation. 24-bit samples, whose byte order readers differ
// on, are refused, and so is 16-bit CMYK whose strips hold JPEG data, with
// libtiff's reason, and a palette of signed indices.
TEST_F(PictureFileTest, PagesOfOtherSampleWidthsShowAsImageMagickShowsThem)
{
    const int w = 37, h = 23;
    // Smooth ramps, each sample its own, past 0..1 for floating point.
    const auto ramp = [](bool beyond) {
        return [beyond](int x, int y, int c) {
            const double v = (x * 0.027 + y * 0.043 + c * 0.21);
            const double t = v - std::floor(v);
            return beyond ? t * 1.4 - 0.2 : t;
        };
    };
    struct Case {
        const char* What;
        TiffSampleLayout Layout;
        bool Beyond = false;   // floating point samples below 0 and above 1
        int ShownBits = 0;     // ImageMagick reads the page stored at these bits
        bool ShownUnsigned = false;   // ImageMagick reads the page stored unsigned
    };
    const auto signedOf = [](TiffSampleLayout layout) {
        layout.Signed = true;
        return layout;
    };
    const Case cases[] = {
        {"grey 12-bit", {PHOTOMETRIC_MINISBLACK, 12}},
        {"grey 12-bit LZW, white is 0", {PHOTOMETRIC_MINISWHITE, 12, false, 0, COMPRESSION_LZW}, false, 16},
        {"grey 16-bit (libtiff's RGBA reader)", {PHOTOMETRIC_MINISBLACK, 16, false, 0, COMPRESSION_ADOBE_DEFLATE}},
        {"grey 32-bit tiles", {PHOTOMETRIC_MINISBLACK, 32, false, 0, COMPRESSION_NONE, 1, false, true}},
        {"grey float", {PHOTOMETRIC_MINISBLACK, 32, true}, true},
        {"grey float, floating point predictor", {PHOTOMETRIC_MINISBLACK, 32, true, 0, COMPRESSION_ADOBE_DEFLATE, 3}, true},
        {"RGB float in planes and tiles", {PHOTOMETRIC_RGB, 32, true, 0, COMPRESSION_LZW, 1, true, true}, true},
        {"RGB 16-bit (libtiff's RGBA reader)", {PHOTOMETRIC_RGB, 16}},
        {"RGB 12-bit, unassociated alpha", {PHOTOMETRIC_RGB, 12, false, EXTRASAMPLE_UNASSALPHA}},
        {"CMYK 16-bit LZW", {PHOTOMETRIC_SEPARATED, 16, false, 0, COMPRESSION_LZW, 2}},
        {"CMYK 16-bit in planes", {PHOTOMETRIC_SEPARATED, 16, false, 0, COMPRESSION_NONE, 1, true}},
        {"grey float 16-bit", {PHOTOMETRIC_MINISBLACK, 16, true}, true},
        {"grey float 16-bit, horizontal predictor", {PHOTOMETRIC_MINISBLACK, 16, true, 0, COMPRESSION_LZW, 2}, true},
        {"grey float 16-bit, floating point predictor", {PHOTOMETRIC_MINISBLACK, 16, true, 0, COMPRESSION_ADOBE_DEFLATE, 3},
         true},
        {"RGB float 16-bit in planes and tiles", {PHOTOMETRIC_RGB, 16, true, 0, COMPRESSION_NONE, 1, true, true}, true},
        {"grey float 64-bit", {PHOTOMETRIC_MINISBLACK, 64, true}, true},
        {"grey float 64-bit, horizontal predictor", {PHOTOMETRIC_MINISBLACK, 64, true, 0, COMPRESSION_ADOBE_DEFLATE, 2}, true},
        {"RGB float 64-bit, floating point predictor", {PHOTOMETRIC_RGB, 64, true, 0, COMPRESSION_LZW, 3}, true},
        {"palette 16-bit", {PHOTOMETRIC_PALETTE, 16}},
        {"palette 16-bit LZW in tiles, unassociated alpha",
         {PHOTOMETRIC_PALETTE, 16, false, EXTRASAMPLE_UNASSALPHA, COMPRESSION_LZW, 2, false, true}},
        {"grey signed 16-bit", signedOf({PHOTOMETRIC_MINISBLACK, 16})},
        {"grey signed 16-bit Deflate, horizontal predictor",
         signedOf({PHOTOMETRIC_MINISBLACK, 16, false, 0, COMPRESSION_ADOBE_DEFLATE, 2})},
        {"grey signed 16-bit, white is 0", signedOf({PHOTOMETRIC_MINISWHITE, 16}), false, 0, true},
        {"grey signed 8-bit LZW", signedOf({PHOTOMETRIC_MINISBLACK, 8, false, 0, COMPRESSION_LZW}), false, 0, true},
        {"grey signed 32-bit tiles", signedOf({PHOTOMETRIC_MINISBLACK, 32, false, 0, COMPRESSION_NONE, 1, false, true}),
         false, 0, true},
        {"RGB signed 8-bit in planes", signedOf({PHOTOMETRIC_RGB, 8, false, 0, COMPRESSION_NONE, 1, true}), false, 0, true},
        {"RGB signed 16-bit, associated alpha", signedOf({PHOTOMETRIC_RGB, 16, false, EXTRASAMPLE_ASSOCALPHA}), false, 0,
         true},
        {"CMYK signed 16-bit LZW", signedOf({PHOTOMETRIC_SEPARATED, 16, false, 0, COMPRESSION_LZW}), false, 0, true},
    };
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
        GTEST_SKIP() << "ImageMagick's convert, the reference, is not installed";
    const QString path = dir + QStringLiteral("/samples.tif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TiffSampleLayout shownLayout = c.Layout;
        shownLayout.Bits = c.ShownBits ? c.ShownBits : c.Layout.Bits;
        shownLayout.Signed = c.Layout.Signed && !c.ShownUnsigned;
        ASSERT_TRUE(WriteTiffSamples(path, w, h, shownLayout, ramp(c.Beyond)));
        const QImage shown = ImageMagickPicture(path, QSize(w, h));
        ASSERT_FALSE(shown.isNull()) << "ImageMagick reads the page";
        ASSERT_TRUE(WriteTiffSamples(path, w, h, c.Layout, ramp(c.Beyond)));
        QImage read;
        QString why;
        QSize announced;
        ASSERT_TRUE(ReadPictureFileSize(path, announced, why)) << why.toStdString();
        EXPECT_EQ(announced, QSize(w, h));
        ASSERT_TRUE(ReadPictureFileReduced(path, By(1), read, why)) << why.toStdString();
        EXPECT_LE(MaxDifference(read, shown), 2);
        EXPECT_EQ(read.hasAlphaChannel(), c.Layout.Alpha != 0);
        // A page of unsigned integers libtiff's RGBA reader takes is its whole
        // decode, as it was before signed pages were kept from it.
        if (const QImage library = LibtiffPicture(path); !c.Layout.Signed && !c.Layout.Float && !library.isNull()) {
            EXPECT_EQ(MaxDifference(read, library), 0);
        }
        QImage reduced;
        ASSERT_TRUE(ReadPictureFileReduced(path, By(3), reduced, why)) << why.toStdString();
        EXPECT_EQ(MaxDifference(reduced, BoxAverage(read, 3)), 0);
        // A strip libtiff cannot decode ends the read, with its reason.
        if (c.Layout.Compression == COMPRESSION_LZW) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            file.close();
            for (StripDamage damage : {StripDamage::CutShort, StripDamage::PastTheEnd, StripDamage::Empty}) {
                SCOPED_TRACE(NameOf(damage));
                const QString damaged = Write(QStringLiteral("damaged.tif"), Damaged(bytes, damage));
                EXPECT_FALSE(ReadPictureFileReduced(damaged, By(1), reduced, why));
                EXPECT_FALSE(why.isEmpty());
            }
        }
    }
    QImage straight;
    QString why;
    TiffSampleLayout upright{PHOTOMETRIC_MINISBLACK, 24};
    ASSERT_TRUE(WriteTiffSamples(path, w, h, upright, ramp(false)));
    EXPECT_FALSE(ReadPictureFileReduced(path, By(1), straight, why));
    EXPECT_EQ(why, QStringLiteral("Sorry, can not handle images with 24-bit samples."));
    // Signed palette indices name no colour: refused, though the RGBA reader
    // would take the page.
    ASSERT_TRUE(WriteTiffSamples(path, w, h, signedOf({PHOTOMETRIC_PALETTE, 8}), ramp(false)));
    ASSERT_FALSE(LibtiffPicture(path).isNull());
    EXPECT_FALSE(ReadPictureFileReduced(path, By(1), straight, why));
    EXPECT_EQ(why, QStringLiteral("Its signed samples cannot be read."));
    // 16-bit CMYK whose strips hold JPEG data: libtiff decodes JPEG only at
    // the precision its samples have (libjpeg's 8 bits here), and says so.
    TiffLayout jpeg;
    jpeg.Photometric = PHOTOMETRIC_SEPARATED;
    jpeg.Compression = COMPRESSION_JPEG;
    ASSERT_TRUE(WriteTiff(path, Pattern(w, h), jpeg));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const qsizetype bits = bytes.indexOf(QByteArray("\x02\x01\x03\x00\x04\x00\x00\x00", 8));
    ASSERT_GT(bits, 0) << "four SHORTs of BitsPerSample";
    const quint32 at = TiffStripTable::Read(bytes, {bits + 8, 4});
    for (int s = 0; s < 4; ++s)
        TiffStripTable::Write(bytes, {qsizetype(at) + 2 * s, 2}, 16);
    const QString sixteen = Write(QStringLiteral("cmyk-16-jpeg.tif"), bytes);
    EXPECT_FALSE(ReadPictureFileReduced(sixteen, By(1), straight, why));
    EXPECT_EQ(why, QStringLiteral("Improper JPEG data precision."));
    // Orientation: the page is read as stored, in strips, tiles and planes
    // alike; its orientation is the rule's to turn, and the rule reads it.
    upright.Bits = 12;
    for (const bool tiled : {false, true})
        for (const bool planes : {false, true}) {
            SCOPED_TRACE(std::string(tiled ? "tiles" : "strips") + (planes ? ", planes" : ""));
            TiffSampleLayout stored = upright;
            stored.Photometric = PHOTOMETRIC_RGB;
            stored.Tiled = tiled;
            stored.SeparatePlanes = planes;
            ASSERT_TRUE(WriteTiffSamples(path, w, h, stored, ramp(false)));
            ASSERT_TRUE(ReadPictureFileReduced(path, By(1), straight, why)) << why.toStdString();
            for (int orientation = ORIENTATION_TOPRIGHT; orientation <= ORIENTATION_LEFTBOT; ++orientation) {
                SCOPED_TRACE(orientation);
                TiffSampleLayout turned = stored;
                turned.Orientation = orientation;
                ASSERT_TRUE(WriteTiffSamples(path, w, h, turned, ramp(false)));
                QImage read;
                ASSERT_TRUE(ReadPictureFileReduced(path, By(1), read, why)) << why.toStdString();
                EXPECT_EQ(MaxDifference(read, straight), 0);
                EXPECT_EQ(PictureFileOrientation(path), orientation);
            }
        }
}

// Signed 16-bit grey holding -32768, -1, 0 and 32767 shows black, mid grey
// twice and white, as ImageMagick shows it, where libtiff's RGBA reader,
// taking the samples for unsigned ones, would show 128, 255, 0 and 127.
TEST_F(PictureFileTest, SignedGreyShowsFromItsMostNegativeValueUp)
{
    const QString path = TestDataDir() + QStringLiteral("/tiff-signed-16-bit-grey-4x1.tif");
    QImage read;
    QString why;
    ASSERT_TRUE(ReadPictureFileReduced(path, By(1), read, why)) << why.toStdString();
    ASSERT_EQ(read.size(), QSize(4, 1));
    const int expected[4] = {0, 127, 128, 255};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(read.pixel(x, 0), qRgb(expected[x], expected[x], expected[x])) << x;
        EXPECT_EQ(qGray(LibtiffPicture(path).pixel(x, 0)), (expected[x] + 128) % 256) << x;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
        GTEST_SKIP() << "ImageMagick's convert, the reference, is not installed";
    EXPECT_LE(MaxDifference(read, ImageMagickPicture(path, QSize(4, 1))), 2);
}

// A blank fax page (0 is white) of w x h pixels in one strip, by libtiff's
// CCITT group 4 coder: a bit a row.
QByteArray BlankFaxPage(const QString& path, int w, int h)
{
    TIFF* tiff = NewFaxTiff(path, w, h, COMPRESSION_CCITTFAX4);
    if (!tiff)
        return {};
    std::vector<unsigned char> row(std::size_t((w + 7) / 8), 0);
    for (int y = 0; y < h; ++y)
        TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
    TIFFClose(tiff);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A TIFF announcing more pixels than a picture may have, or whose strips
// cannot hold the rows they announce, is refused before a row is read, with
// the reason, by its size as by its read: a few bytes announcing gigapixels
// cost what they hold. A strip holds at most its bytes
// (nothing past the end of the file) times the most its codec makes of a
// byte, and the file at most its length so: strips sharing their bytes do
// not pass. A blank fax page, a bit a row, is far within, however wide.
TEST_F(PictureFileTest, ATiffIsRefusedBeforeItsRowsWhenItsDataCannotHoldThem)
{
    // 64 x 4096 grey, every strip of one row the same 64 bytes.
    std::vector<quint32> shared(4096, 0u), counts(4096, 64u);
    QByteArray deflate;
    {
        const QString path = dir + QStringLiteral("/deflate.tif");
        EXPECT_TRUE(WriteTiff(path, Pattern(300, 200), {COMPRESSION_ADOBE_DEFLATE, false, 100}));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        deflate = file.readAll();
        const TiffStripTable table = StripTableOf(deflate);
        EXPECT_EQ(table.Counts.size(), 2u);
        if (!table.Counts.empty())
            TiffStripTable::Write(deflate, table.Counts[0], 50);   // 90,000 bytes of pixels, at most 51,600 from 50
    }
    struct Case {
        const char* What;
        QByteArray Bytes;
        const char* Reason;
    };
    const Case cases[] = {
        {"122 bytes announcing 65536 x 65536", TiffAnnouncing(65536, 65536),
         "It announces 65536 x 65536 pixels, more than the 268,435,456 (16384 x 16384) a picture may have."},
        {"65537 x 23041", TiffAnnouncing(65537, 23041),
         "It announces 65537 x 23041 pixels, more than the 268,435,456 (16384 x 16384) a picture may have."},
        {"122 bytes announcing 16384 x 16384", TiffAnnouncing(16384, 16384),
         "Strip 1 of its picture starts past the end of the file."},
        {"padded to 600 bytes", TiffAnnouncing(16384, 16384, 600), "Strip 1 of its picture starts past the end of the file."},
        {"65536 x 4096, just within", TiffAnnouncing(65536, 4096), "Strip 1 of its picture starts past the end of the file."},
        {"65537 x 4096, just past", TiffAnnouncing(65537, 4096),
         "It announces 65537 x 4096 pixels, more than the 268,435,456 (16384 x 16384) a picture may have."},
        {"its strip of 4 bytes in the file", TiffAnnouncing(16384, 16384, 0, true),
         "Strip 1 of its picture holds 4 bytes, too few for its 16384 x 1 pixels."},
        {"a Deflate strip too short for its rows", deflate,
         "Strip 1 of its picture holds 50 bytes, too few for its 300 x 100 pixels."},
        {"strips sharing their bytes", TinyTiff(64, 4096, PHOTOMETRIC_MINISBLACK, 1, 1, shared, counts, QByteArray(64, 'g')),
         "Its 32942 bytes cannot hold the 64 x 4096 pixels it announces."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString path = Write(QStringLiteral("announcing.tif"), c.Bytes);
        QImage read;
        QString why;
        QSize size;
        EXPECT_FALSE(ReadPictureFileReduced(path, By(64), read, why));
        EXPECT_EQ(why, QString::fromUtf8(c.Reason));
        EXPECT_FALSE(ReadPictureFileSize(path, size, why));
        EXPECT_EQ(why, QString::fromUtf8(c.Reason));
    }
    for (const QSize page : {QSize(1728, 2200), QSize(13000, 600), QSize(65536, 4096)}) {
        SCOPED_TRACE(page.width());
        const QString path = dir + QStringLiteral("/blank.tif");
        const QByteArray fax = BlankFaxPage(path, page.width(), page.height());
        ASSERT_FALSE(fax.isEmpty());
        EXPECT_LT(fax.size(), 1000) << "a bit a row";
        QImage read;
        QString why;
        ASSERT_TRUE(ReadPictureFileReduced(path, By(8), read, why)) << why.toStdString();
        EXPECT_EQ(read.size(), QSize((page.width() + 7) / 8, (page.height() + 7) / 8));
        EXPECT_EQ(read.pixel(read.width() / 2, read.height() / 2), qRgb(255, 255, 255));
    }
}

// WebP is decoded by libwebp: whole as libwebp decodes it (premultiplied by
// libwebp); reduced, a picture of a megapixel or less is that decode averaged
// exactly, as every other picture is, and a larger one libwebp's own scaled
// decode of the whole picture onto the reduced size, close to the whole
// picture scaled smoothly to it.
TEST_F(PictureFileTest, AWebpIsReadWholeOrByLibwebpsScaledDecode)
{
    for (const QSize size : {QSize(160, 120), QSize(1024, 1024), QSize(1200, 901)})
        for (bool lossless : {true, false})
            for (bool alpha : {false, true}) {
                SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
                SCOPED_TRACE(lossless ? "lossless" : "lossy");
                SCOPED_TRACE(alpha ? "with alpha" : "opaque");
                const QByteArray bytes = WebpBytes(Pattern(size.width(), size.height(), alpha), lossless);
                const QString path = Write(QStringLiteral("p.webp"), bytes);
                const QImage whole = WebpPremultipliedPicture(bytes);
                ASSERT_FALSE(whole.isNull());
                QImage read;
                QString why;
                ASSERT_TRUE(ReadPictureFileReduced(path, By(1), read, why)) << why.toStdString();
                EXPECT_EQ(read.hasAlphaChannel(), alpha);
                EXPECT_EQ(MaxDifference(read, whole), 0);
                ASSERT_TRUE(ReadPictureFileReduced(path, By(4), read, why)) << why.toStdString();
                EXPECT_EQ(read.size(), QSize((size.width() + 3) / 4, (size.height() + 3) / 4));
                if (size.width() * size.height() <= 1024 * 1024) {
                    EXPECT_EQ(MaxDifference(read, BoxAverage(whole, 4)), 0);
                } else {
                    EXPECT_GE(Psnr(read, whole.scaled(read.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                              30.0);
                }
            }
}

// Layouts other readers get wrong give the file's picture: a 16-bit PNG with
// a colour key is opaque but for the key; grey with associated alpha in
// separate planes is transparent where its alpha is 0; a 1-D fax without
// end-of-line codes reads as libtiff reads it, its picture whole.
TEST_F(PictureFileTest, EveryLayoutGivesTheFilesPicture)
{
    const QImage picture = Pattern(40, 30);
    QImage keyed = picture;
    const QRgb key = qRgb(10, 20, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 8; ++x)
            keyed.setPixel(x, y, key);
    const QString png =
        Write(QStringLiteral("keyed.png"), PngBytes(keyed, {PNG_COLOR_TYPE_RGB, 16, false, true, key}));
    QImage read;
    QString why;
    ASSERT_TRUE(ReadPictureFileReduced(png, By(1), read, why)) << why.toStdString();
    EXPECT_TRUE(read.hasAlphaChannel());
    EXPECT_EQ(qAlpha(read.pixel(3, 15)), 0) << "the key colour is transparent";
    for (int x : {8, 20, 39})
        EXPECT_EQ(read.pixel(x, 15), picture.pixel(x, 15)) << "every other colour is opaque, as stored";

    const QString tiff = dir + QStringLiteral("/grey-alpha.tif");
    ASSERT_TRUE(WriteTiff(tiff, Pattern(40, 30, true), {COMPRESSION_NONE, false, 30, true, true, true}));
    ASSERT_TRUE(ReadPictureFileReduced(tiff, By(1), read, why)) << why.toStdString();
    EXPECT_EQ(qAlpha(read.pixel(0, 10)), 0) << "transparent at the left";
    EXPECT_EQ(qAlpha(read.pixel(39, 10)), 255);
    EXPECT_EQ(qGreen(read.pixel(39, 10)), qGreen(Pattern(40, 30, true).pixel(39, 10)));

    const QString fax = dir + QStringLiteral("/fax.tif");
    ASSERT_TRUE(WriteFaxTiffWithoutEol(fax));
    ASSERT_TRUE(ReadPictureFileReduced(fax, By(1), read, why)) << why.toStdString();
    EXPECT_EQ(read.size(), QSize(16, 12));
    EXPECT_EQ(MaxDifference(read, LibtiffPicture(fax)), 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(read.pixel(x, y), FaxPixelIsBlack(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << x << "," << y;
}

// Damaged and cut files are refused with the library's reason exactly where
// the library refuses them, and otherwise give its picture.
TEST_F(PictureFileTest, DamagedFilesAreRefusedWithTheReasonWhereTheLibraryRefusesThem)
{
    const QByteArray png = PngBytes(Pattern(50, 40), {});
    const QByteArray gif = GifBytes(Pattern(50, 40), false);
    struct Case {
        const char* What;
        QString Name;
        QByteArray Bytes;
    };
    std::vector<Case> cases;
    for (int at : {20, 33, 60, int(png.size()) / 2, int(png.size()) - 13})
        cases.push_back({"PNG cut", QStringLiteral("cut.png"), png.left(at)});
    QByteArray crc = png;
    crc[29] = char(crc[29] ^ 0x55);   // inside IHDR: its CRC no longer holds
    cases.push_back({"PNG with a damaged header", QStringLiteral("crc.png"), crc});
    QByteArray data = png;
    data[data.size() / 2] = char(data[data.size() / 2] ^ 0xFF);
    cases.push_back({"PNG with damaged data", QStringLiteral("data.png"), data});
    for (int at : {8, 20, int(gif.size()) / 2, int(gif.size()) - 2})
        cases.push_back({"GIF cut", QStringLiteral("cut.gif"), gif.left(at)});
    cases.push_back({"text", QStringLiteral("text.png"), QByteArray(600, 'q')});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SCOPED_TRACE(c.Bytes.size());
        const QString path = Write(c.Name, c.Bytes);
        const QImage library = c.Name.endsWith(QLatin1String(".gif")) ? GiflibPicture(path) : LibpngPicture(path);
        QImage read;
        QString why;
        const bool ok = ReadPictureFileReduced(path, By(1), read, why);
        EXPECT_EQ(ok, !library.isNull());
        if (ok)
            EXPECT_EQ(MaxDifference(read, library), 0);
        else
            EXPECT_FALSE(why.isEmpty());
    }
}

// A GIF of 35 bytes whose pixels pass its colour map of two entries shows
// them transparent, its one pixel within the map in its colour; one with no
// colour map at all is refused, saying so. giflib's whole decode, read past
// the map as the program reads it, agrees.
TEST_F(PictureFileTest, GifPixelsPastTheColourMapStandTransparent)
{
    // A 3 x 1 frame of indices 2, 3 and 1 on a map of red and blue.
    const QByteArray past("GIF89a\x03\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
                          "\x2c\x00\x00\x00\x00\x03\x00\x01\x00\x00\x02\x02\xd4\x52\x00\x3b",
                          35);
    const QString path = Write(QStringLiteral("past-the-map.gif"), past);
    QImage read;
    QString why;
    ASSERT_TRUE(ReadPictureFileReduced(path, By(1), read, why)) << why.toStdString();
    ASSERT_EQ(read.size(), QSize(3, 1));
    EXPECT_EQ(qAlpha(read.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(read.pixel(1, 0)), 0);
    EXPECT_EQ(read.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(MaxDifference(read, GiflibPicture(path)), 0);

    // The same frame with neither a global nor a local map.
    const QByteArray none = past.left(10) + QByteArray(1, '\0') + past.mid(11, 2) + past.mid(19);
    const QString unmapped = Write(QStringLiteral("no-map.gif"), none);
    EXPECT_FALSE(ReadPictureFileReduced(unmapped, By(1), read, why));
    EXPECT_EQ(why, QStringLiteral("The GIF picture has no colour table."));
    EXPECT_TRUE(GiflibPicture(unmapped).isNull());
}

// A few kilobytes announcing 16384 x 16383 pixels cost what the reduced
// picture holds.
TEST_F(PictureFileTest, APictureAnnouncingHugeSizesHoldsOnlyItsReducedPicture)
{
    // The 1-bit PNG: rows of white and black bars, written row by row.
    std::vector<unsigned char> out;
    png_structp write = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(write);
    ASSERT_FALSE(setjmp(png_jmpbuf(write)));
    png_set_write_fn(write, &out, PngWriteToVector, PngFlush);
    png_set_IHDR(write, info, 16384, 16383, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(write, info);
    std::vector<png_byte> row(2048);
    for (int y = 0; y < 16383; ++y) {
        std::fill(row.begin(), row.end(), png_byte(y < 8192 ? 0xFF : 0x00));
        png_write_row(write, row.data());
    }
    png_write_end(write, info);
    png_destroy_write_struct(&write, &info);
    const QString hugePng =
        Write(QStringLiteral("huge.png"), QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size())));
    EXPECT_LT(QFileInfo(hugePng).size(), 200 * 1024);

    const bool measured = ResetPeakMemory();
    const double before = PeakMemoryMiB();
    QImage read;
    QString why;
    ASSERT_TRUE(ReadPictureFileReduced(hugePng, By(16), read, why)) << why.toStdString();
    EXPECT_EQ(read.size(), QSize(1024, 1024));
    EXPECT_EQ(read.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(read.pixel(10, 1000), qRgb(0, 0, 0));
    if (measured) {
        EXPECT_LT(PeakMemoryMiB() - before, 64.0) << "the whole picture would take 1 GB";
    }
}
// An 8-bit palette page with one extra sample in tiles its width leaves
// partial shows what the same page in strips shows, libtiff's whole decode
// of it: the palette's colours, the extra sample left out as libtiff shows
// every palette page (libtiff's own routine slips the last column of tiles
// from their second row on).
TEST_F(PictureFileTest, APalettePageWithAnExtraSampleShowsTheSameInPartialTiles)
{
    const QString strips = dir + QStringLiteral("/strips.tif"), tiles = dir + QStringLiteral("/tiles.tif");
    const auto value = [](int x, int y, int c) {
        return (c == 0 ? (x * 37 + y * 11) % 256 : (x * 23 + y * 41) % 256) / 255.0;
    };
    for (const int alpha : {0, EXTRASAMPLE_UNASSALPHA, EXTRASAMPLE_ASSOCALPHA}) {
        SCOPED_TRACE(alpha);
        TiffSampleLayout layout{PHOTOMETRIC_PALETTE, 8, false, alpha};
        layout.Unspecified = alpha == 0;
        ASSERT_TRUE(WriteTiffSamples(strips, 37, 23, layout, value));
        layout.Tiled = true;
        ASSERT_TRUE(WriteTiffSamples(tiles, 37, 23, layout, value));
        const QImage library = LibtiffPicture(strips);
        ASSERT_FALSE(library.isNull());
        for (const QString& path : {strips, tiles}) {
            QImage read;
            QString why;
            ASSERT_TRUE(ReadPictureFileReduced(path, By(1), read, why)) << why.toStdString();
            EXPECT_EQ(MaxDifference(read, library), 0) << path.toStdString();
            EXPECT_FALSE(read.hasAlphaChannel());
        }
    }
}
