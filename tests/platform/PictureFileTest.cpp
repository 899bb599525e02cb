#include "platform/PictureFile.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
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

QImage Premultiplied(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The plain way: every k x k block of the whole picture averaged, in
// premultiplied pixels, rounded to the nearest.
QImage BoxAverage(const QImage& whole, int k)
{
    const QImage in = Premultiplied(whole);
    const int w = (in.width() + k - 1) / k, h = (in.height() + k - 1) / k;
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int oy = 0; oy < h; ++oy)
        for (int ox = 0; ox < w; ++ox) {
            quint64 s[4] = {0, 0, 0, 0}, n = 0;
            for (int y = oy * k; y < std::min(in.height(), oy * k + k); ++y)
                for (int x = ox * k; x < std::min(in.width(), ox * k + k); ++x) {
                    const QRgb p = reinterpret_cast<const QRgb*>(in.constScanLine(y))[x];
                    s[0] += qRed(p), s[1] += qGreen(p), s[2] += qBlue(p), s[3] += qAlpha(p), ++n;
                }
            auto mean = [&](quint64 v) { return int((v + n / 2) / n); };
            reinterpret_cast<QRgb*>(out.scanLine(oy))[ox] = qRgba(mean(s[0]), mean(s[1]), mean(s[2]), mean(s[3]));
        }
    return out;
}

// The largest difference of one channel between two pictures of one size
// (premultiplied); 256 when the sizes differ.
int MaxDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    const QImage pa = Premultiplied(a), pb = Premultiplied(b);
    int worst = 0;
    for (int y = 0; y < pa.height(); ++y)
        for (int x = 0; x < pa.width(); ++x) {
            const QRgb p = pa.pixel(x, y), q = pb.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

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
                        // would take 16-bit samples as linear light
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

// WebP is decoded by libwebp: whole as libwebp decodes it, reduced by its own
// scaled decode, close to the whole picture averaged.
TEST_F(PictureFileTest, AWebpIsReadWholeOrByLibwebpsScaledDecode)
{
    for (bool lossless : {true, false}) {
        for (bool alpha : {false, true}) {
            SCOPED_TRACE(lossless ? "lossless" : "lossy");
            SCOPED_TRACE(alpha ? "with alpha" : "opaque");
            const QByteArray bytes = WebpBytes(Pattern(160, 120, alpha), lossless);
            const QString path = Write(QStringLiteral("p.webp"), bytes);
            const QImage whole = WebpPicture(bytes);
            ASSERT_FALSE(whole.isNull());
            QImage read;
            QString why;
            ASSERT_TRUE(ReadPictureFileReduced(path, By(1), read, why)) << why.toStdString();
            EXPECT_EQ(read.hasAlphaChannel(), alpha);
            EXPECT_LE(MaxDifference(read, whole), 1);
            ASSERT_TRUE(ReadPictureFileReduced(path, By(4), read, why)) << why.toStdString();
            EXPECT_EQ(read.size(), QSize(40, 30));
            EXPECT_GE(Psnr(read, BoxAverage(whole, 4)), 30.0);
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
