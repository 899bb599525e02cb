// A WebP picture drawn smaller than it is stored (a photo larger than the
// album keeps it, a thumbnail, a page, a preview) is read the plain way:
// libwebp's whole decode (premultiplied), then the reduction every other
// picture gets on its way to the size drawn (the covering reduction's blocks
// averaged, then the area each drawn pixel covers), turned upright and, for
// the album, laid on white. A still picture of more than a megapixel
// (1024 x 1024), whose whole decode would cost more than a little, is scaled
// by libwebp on its way out instead (its sides, at most 16,383 pixels, are
// then both more than 64, well above the block of 16 libwebp misreads
// narrower pictures by):
// straight to the drawn size where no whole factor reduces it, else to the
// covering reduction's size, which the program brings to the drawn size.
// libwebp scales luma and chroma (and colours apart from their alpha) before
// it turns them into colours, where the whole decode turns each pixel first,
// so along an edge between saturated colours a pixel can differ by up to
// about two thirds of the range; and the plain way's own last step errs at an
// edge by up to a quarter of a drawn pixel, which a lossless picture shows.
// These tests hold the program's reads to the plain way, per sample of the
// premultiplied pictures (Bound below):
// - a picture libwebp does not scale: exactly;
// - one it scales: within 64 levels (lossless) or 176 (lossy), 5 on
//   average, at most 8% of the samples off by more than 16; drawn with a
//   side under 8 pixels (a few samples, each the mean of thousands): 9 on
//   average, with no bound on the share;
// - a photo the album keeps at its stored size (at or below the limit):
//   exactly.
// A damaged or cut file is refused exactly where libwebp's whole decode
// refuses it.
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/PhotoImport.h"
#include "album/PictureRoutines.h"
#include "imaging/DrawnPicture.h"
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "platform/PictureFile.h"
#include "platform/PictureOrientation.h"
#include "tests/ExifChunkFixture.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace picturefixture;

constexpr int FarDifference = 16;

// How far a picture may lie from the plain way's, per sample.
struct Bound {
    int Max;
    double Mean;
    double Far;  // the share of samples off by more than FarDifference
};
constexpr Bound Exactly{0, 0, 0};
// A picture libwebp scales, drawn at least 8 pixels each way.
constexpr Bound LosslessScaled{64, 5.0, 0.08}, LossyScaled{176, 5.0, 0.08};
// Drawn with a side under 8 pixels: the mean and share of a few samples.
constexpr double TinyMean = 9.0;

// Whether libwebp scales a still picture of that size: more than a
// megapixel.
bool ScaledByLibwebp(QSize stored)
{
    return qint64(stored.width()) * stored.height() > 1024 * 1024;
}

// The bound a picture of that size drawn at that size is held to.
Bound BoundOf(QSize stored, QSize drawn, bool lossless)
{
    if (!ScaledByLibwebp(stored))
        return Exactly;
    const Bound scaled = lossless ? LosslessScaled : LossyScaled;
    return std::min(drawn.width(), drawn.height()) < 8 ? Bound{scaled.Max, TinyMean, 1} : scaled;
}

// A photo-like picture: soft gradients, noise, and stripes with hard edges;
// with alpha, a ramp of it left to right with a fully clear band.
QImage PhotoLike(QSize size, bool withAlpha, unsigned seed)
{
    QImage image(size, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::mt19937 random(seed);
    const int w = size.width(), h = size.height();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int noise = int(random() % 25) - 12;
            const bool stripe = ((x / 37) + (y / 23)) % 5 == 0;
            const auto at = [&](int v) { return std::clamp(v + noise, 0, 255); };
            const int r = stripe ? 15 : at(x * 255 / std::max(1, w - 1));
            const int g = stripe ? 240 : at(y * 255 / std::max(1, h - 1));
            const int b = stripe ? 15 : at((x + y) * 255 / std::max(1, w + h - 2));
            const int a = !withAlpha ? 255 : x < w / 8 ? 0 : x * 255 / std::max(1, w - 1);
            row[x] = qRgba(r, g, b, a);
        }
    }
    return image;
}

// What a WebP holds and how it is encoded: lossless, or lossy at a quality
// of 0 to 100.
struct Coding {
    bool Lossless;
    int Quality = 95;
};

QByteArray Encoded(const QImage& source, Coding coding)
{
    if (coding.Lossless)
        return WebpBytes(source, true);
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeBGRA(image.constBits(), image.width(), image.height(),
                                       int(image.bytesPerLine()), float(coding.Quality), &out);
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    WebPFree(out);
    return bytes;
}

// The plain way: libwebp's whole decode (premultiplied; an animation's first
// frame is its own whole picture), reduced to drawn (as stored) the way
// every other picture is, then turned upright.
QImage PlainWay(const QImage& whole, QSize drawn, int orientation)
{
    const int k = CoveringReduction(whole.size(), drawn);
    QImage boxed = BoxAverage(whole, k);
    if (!whole.hasAlphaChannel())
        boxed = boxed.convertToFormat(QImage::Format_RGB32);
    const QSizeF covered(double(whole.width()) / k, double(whole.height()) / k);
    return TurnedUpright(ScaleToDrawn(boxed, covered, drawn), OrientationTurn(orientation));
}

struct Differences {
    int Max = 256;
    double Mean = 256;
    double Far = 1;  // the share of samples off by more than FarDifference
};

// Per sample of the premultiplied pictures (colours and alpha).
Differences Compare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return {};
    const QImage pa = Premultiplied(a), pb = Premultiplied(b);
    Differences d{0, 0, 0};
    double sum = 0, far = 0;
    for (int y = 0; y < pa.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(pa.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(pb.constScanLine(y));
        for (int x = 0; x < pa.width(); ++x)
            for (const int shift : {0, 8, 16, 24}) {
                const int e = std::abs(int((p[x] >> shift) & 0xFF) - int((q[x] >> shift) & 0xFF));
                d.Max = std::max(d.Max, e);
                sum += e;
                far += e > FarDifference;
            }
    }
    d.Mean = sum / (4.0 * pa.width() * pa.height());
    d.Far = far / (4.0 * pa.width() * pa.height());
    return d;
}

void ExpectWithin(const Differences& d, const Bound& bound)
{
    EXPECT_LE(d.Max, bound.Max);
    EXPECT_LE(d.Mean, bound.Mean);
    EXPECT_LE(d.Far, bound.Far);
}

// A picture as the album keeps a photo of it: on white, encoded, decoded.
QImage AsKept(const QImage& picture)
{
    JpegImage jpeg;
    Bitmap decoded;
    if (!jpeg.Encode(PictureOnWhite(picture), JpegQuality) || !jpeg.Decode(decoded))
        return {};
    return decoded.ToQImage();
}

QByteArray DataFile(const char* name)
{
    QFile file(TestDataDir() + QLatin1Char('/') + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Layout {
    std::string What;
    QByteArray File;
    QImage Whole;        // libwebp's whole decode, as stored
    int Orientation = 1;
    bool Lossless = false;
};

QByteArray Turned(const QByteArray& simple, QSize stored, bool alpha, int orientation)
{
    return exifchunk::ExtendedWebp(simple, stored, alpha ? 0x18 : 0x08,
                                   exifchunk::RiffChunk("EXIF", exifchunk::OrientationBlock(orientation)));
}

// Every layout a WebP photo comes in, at the sizes around the limit that
// matter: just above it (a slight scaling), at it and just below (kept as
// they are), well above it with a whole reduction on the plain way, and odd;
// coded coarsely and finely; and pictures a side of which is under libwebp's
// block, read whole.
std::vector<Layout> Layouts(QSize limit)
{
    std::vector<Layout> layouts;
    const auto add = [&](std::string what, QSize size, Coding coding, bool alpha, int orientation = 1) {
        const QImage picture = PhotoLike(size, alpha, unsigned(layouts.size()) + 1);
        QByteArray file = Encoded(picture, coding);
        if (orientation != 1)
            file = Turned(file, size, alpha, orientation);
        Layout layout{what + ", " + std::to_string(size.width()) + " x " + std::to_string(size.height()), file,
                      WebpPremultipliedPicture(file), orientation, coding.Lossless};
        layouts.push_back(layout);
    };
    const QSize above(limit.width() + 3, limit.height() + 1);
    const Coding lossy{false}, coarse{false, 0}, lossless{true};
    add("lossy", QSize(limit.width() + 1, limit.height()), lossy, false);
    add("lossy, odd", above, lossy, false);
    add("lossy at quality 0, odd", above, coarse, false);
    add("lossy, at the limit", limit, lossy, false);
    add("lossy, below the limit", limit - QSize(1, 1), lossy, false);
    // Narrow and tall: the plain way reduces by 2 before its last step.
    add("lossy, narrow", QSize(701, 4 * limit.height() + 5), lossy, false);
    add("lossy, turned by its EXIF orientation", above.transposed(), lossy, false, 6);
    add("lossless", above, lossless, false);
    add("lossy with alpha", above, lossy, true);
    add("lossless with alpha", above, lossless, true);
    add("lossless with alpha, turned", above.transposed(), lossless, true, 8);
    add("lossy, 15 wide", QSize(15, 2 * limit.height() + 1), lossy, false);
    add("lossless with alpha, 3 high", QSize(limit.width() + 401, 3), lossless, true);
    {
        // An animation's first frame, composed on its canvas.
        const QImage first = PhotoLike(above, false, 77), second = PhotoLike(above, true, 78);
        const QByteArray file = AnimatedWebp(first, second);
        layouts.push_back(
            {"animated, first frame", file, WebpPremultipliedPicture(WebpBytes(first, true)), 1, true});
    }
    // The file a 2-pixel-wide photo was stored green with.
    const QByteArray found = DataFile("webp-lossy-2x1500-3328b-imported-green.webp");
    layouts.push_back({"lossy, 2 x 1500, as found", found, WebpPremultipliedPicture(found), 1, false});
    return layouts;
}

class WebpImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        AutoScalePhoto = true;
        ScaleFor2160P = false;
        dir = MakeTestDir(QStringLiteral("webpimport"));
    }
    void TearDown() override { NewAlbumModel(); }
    QString dir;
};

// Each layout read for drawing and added as a photo, both within the bound
// of the plain way; the photo kept at the fitted size, upright.
TEST_F(WebpImportTest, PhotosKeptAreThePlainWaysWithinTheBound)
{
    const QSize limit = PhotoSizeLimit();
    const std::vector<Layout> layouts = Layouts(limit);
    QStringList files;
    for (const Layout& l : layouts) {
        ASSERT_FALSE(l.Whole.isNull()) << l.What;
        files << dir + QStringLiteral("/photo%1.webp").arg(files.size());
        ASSERT_TRUE(WriteTestFile(files.back(), l.File));
    }
    std::vector<PhotoImportResult> added(layouts.size());
    AddPictures(files, true, [&](int i, const PhotoImportResult& r) { added[std::size_t(i)] = r; });
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const Layout& l = layouts[i];
        SCOPED_TRACE(l.What);
        const QSize shown = UprightSize(l.Whole.size(), l.Orientation);
        const QSize kept = shown.width() <= limit.width() && shown.height() <= limit.height()
                               ? shown
                               : FitToLimit(shown.width(), shown.height(), limit);
        const QImage plain = PlainWay(l.Whole, UprightSize(kept, l.Orientation), l.Orientation);
        ASSERT_EQ(plain.size(), kept);
        // An animation's first frame is no still picture libwebp scales.
        const Bound bound = kept == shown || l.What.starts_with("animated")
                                ? Exactly
                                : BoundOf(l.Whole.size(), UprightSize(kept, l.Orientation), l.Lossless);

        QImage read;
        QString why;
        ASSERT_TRUE(ReadPictureDrawn(files[int(i)], DrawnAt(kept), read, &why, nullptr, JpegImage::Turn::Upright))
            << why.toStdString();
        ExpectWithin(Compare(read, plain), bound);

        ASSERT_TRUE(added[i].Ok) << added[i].ErrorText.toStdString();
        const TPhotoHeader1& photo = Photos[added[i].Index];
        EXPECT_EQ(QSize(photo.Width, photo.Height), kept);
        JpegImage stored;
        Bitmap decoded;
        ASSERT_TRUE(stored.LoadFromBytes(photo.Photo) && stored.Decode(decoded));
        ExpectWithin(Compare(decoded.ToQImage(), AsKept(plain)), bound);
    }
}

// Drawn at any size no larger than stored (photos, thumbnails, pages,
// previews, and sizes of another aspect): pictures 1 to 16,383 pixels wide
// or high, lossy (quality 0 and high) and lossless, with alpha and
// without, and the files the faults were found with (a lossy WebP 1 or 2
// pixels wide came out green; small files lay far from the plain way). Each
// is the plain way exactly unless libwebp scales it, and within the bound
// where it does; libwebp gives the size drawn itself where no whole factor
// reduces the picture, and the covering reduction's size where one does.
TEST_F(WebpImportTest, PicturesDrawnAtAnySizeAreThePlainWaysWithinTheBound)
{
    struct Input {
        std::string What;
        QByteArray File;
        bool Lossless;
        std::vector<QSize> Drawn;   // besides the sizes every input is drawn at
    };
    std::vector<Input> inputs;
    const Coding codings[] = {{false, 0}, {false, 95}, {true}};
    const auto add = [&](QSize size, Coding coding, bool alpha, std::vector<QSize> drawn = {}) {
        inputs.push_back({std::string(coding.Lossless ? "lossless" : "lossy at " + std::to_string(coding.Quality)) +
                              (alpha ? " with alpha, " : ", ") + std::to_string(size.width()) + " x " +
                              std::to_string(size.height()),
                          Encoded(PhotoLike(size, alpha, unsigned(inputs.size()) + 101), coding), coding.Lossless,
                          drawn});
    };
    // Small and narrow: read whole.
    for (const QSize size : {QSize(1, 50), QSize(2, 50), QSize(2, 2), QSize(3, 50), QSize(15, 33), QSize(16, 16),
                             QSize(17, 17), QSize(50, 3), QSize(33, 257), QSize(97, 61)})
        for (const Coding coding : codings)
            for (const bool alpha : {false, true})
                add(size, coding, alpha);
    for (const QSize size : {QSize(301, 203), QSize(640, 480), QSize(97, 1001)})
        for (const bool lossless : {false, true})
            for (const bool alpha : {false, true})
                add(size, {lossless}, alpha);
    add(QSize(1024, 1024), {false, 95}, true);
    add(QSize(15, 16383), {false, 95}, false, {QSize(1, 1080), QSize(7, 8191)});
    // Larger: scaled by libwebp.
    const std::vector<QSize> aspects = {QSize(1, 600), QSize(650, 1), QSize(433, 600), QSize(17, 800), QSize(1300, 450)};
    for (const Coding coding : codings)
        add(QSize(1301, 901), coding, false, aspects);
    add(QSize(1301, 901), {false, 95}, true, aspects);
    add(QSize(1301, 901), {true}, true, aspects);
    // The narrowest it scales.
    add(QSize(65, 16383), {false, 95}, false, {QSize(13, 3276), QSize(1, 1080), QSize(64, 100)});
    // As found.
    for (const char* name : {"webp-lossy-2x1500-3328b-imported-green.webp", "webp-lossy-2x2-drawn-1x2-green.webp",
                             "webp-lossy-33x257-drawn-17x129-mean3.9.webp",
                             "webp-lossless-97x61-drawn-16x10-max12.webp"})
        inputs.push_back({name, DataFile(name), std::string(name).find("lossless") != std::string::npos,
                          {QSize(1, 1080), QSize(1, 2), QSize(1, 37), QSize(17, 129), QSize(16, 10)}});

    const QString path = dir + QStringLiteral("/drawn.webp");
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.What);
        const QImage whole = WebpPremultipliedPicture(input.File);
        ASSERT_FALSE(whole.isNull());
        ASSERT_TRUE(WriteTestFile(path, input.File));
        const QSize stored = whole.size();
        std::vector<QSize> drawn;
        for (const int maxSide : {1, 2, 3, 7, 8, 16, 17, 64, 150, 325, 433, 650, 1000, 4096})
            drawn.push_back(DrawnPictureSize(stored, maxSide));
        drawn.push_back(DrawnPictureSize(stored, std::max(stored.width(), stored.height()) - 1));
        drawn.push_back(QSize(std::max(1, stored.width() / 2), stored.height()));
        for (const QSize d : input.Drawn)
            if (d.width() <= stored.width() && d.height() <= stored.height())
                drawn.push_back(d);
        for (const QSize d : drawn) {
            SCOPED_TRACE("drawn at " + std::to_string(d.width()) + " x " + std::to_string(d.height()));
            QImage read;
            QString why;
            ASSERT_TRUE(ReadPictureDrawn(path, DrawnAt(d), read, &why)) << why.toStdString();
            ASSERT_EQ(read.size(), d);
            ExpectWithin(Compare(read, PlainWay(whole, d, 1)), BoundOf(stored, d, input.Lossless));
            // What libwebp gave: the whole picture, the size drawn, or the
            // covering reduction's size, each the picture's whole extent.
            const int k = CoveringReduction(stored, d);
            QImage given;
            QSizeF covered;
            ASSERT_TRUE(ReadPictureFileReduced(
                path, [&](QSize) { return k; }, given, why, nullptr, &covered, [&](QSize) { return d; }));
            const QSize expected = !ScaledByLibwebp(stored) ? QSize((stored.width() + k - 1) / k,
                                                                   (stored.height() + k - 1) / k)
                                   : k == 1 ? d
                                            : QSize((stored.width() + k - 1) / k, (stored.height() + k - 1) / k);
            EXPECT_EQ(given.size(), expected);
            if (ScaledByLibwebp(stored)) {
                EXPECT_EQ(covered, QSizeF(expected));
            }
        }
    }
}

// A file cut short or damaged anywhere: the import refuses it, naming why,
// exactly where libwebp's whole decode refuses it, and otherwise keeps it at
// its fitted size; large pictures libwebp scales and small ones it decodes
// whole alike.
TEST_F(WebpImportTest, DamagedFilesAreRefusedWhereTheWholeDecodeRefusesThem)
{
    const QSize limit = PhotoSizeLimit();
    const QSize size(limit.width() + 3, limit.height() + 1), small(2, limit.height() + 301);
    struct Source {
        const char* What;
        QByteArray File;
    };
    const std::vector<Source> sources = {
        {"lossy", WebpBytes(PhotoLike(size, false, 5), false)},
        {"lossless", WebpBytes(PhotoLike(size, false, 6), true)},
        {"lossy with alpha", WebpBytes(PhotoLike(size, true, 7), false)},
        {"lossy, 2 wide", WebpBytes(PhotoLike(small, false, 8), false)},
        {"lossless with alpha, 2 wide", WebpBytes(PhotoLike(small, true, 9), true)},
    };
    int refused = 0, read = 0;
    for (const Source& s : sources) {
        std::vector<std::pair<std::string, QByteArray>> damaged;
        const qsizetype n = s.File.size();
        for (const qsizetype cut : {qsizetype(600), n / 3, n / 2, n - 64, n - 1})
            if (cut < n)
                damaged.push_back({"cut to " + std::to_string(cut) + " bytes", s.File.left(cut)});
        std::mt19937 random(11);
        for (int i = 0; i < 6; ++i) {
            QByteArray file = s.File;
            const qsizetype at = 40 + qsizetype(random() % quint32(n - 40));
            for (qsizetype j = at; j < std::min(n, at + 8); ++j)
                file[j] = char(random());
            damaged.push_back({"8 bytes changed at " + std::to_string(at), file});
        }
        // A header announcing another size than the picture holds.
        if (const qsizetype frame = s.File.indexOf("\x9d\x01\x2a"); frame > 0) {
            QByteArray resized = s.File;
            resized[frame + 3] = char(resized[frame + 3] + 16);
            damaged.push_back({"frame header announcing another width", resized});
        }

        for (const auto& [what, file] : damaged) {
            SCOPED_TRACE(std::string(s.What) + ", " + what);
            const QString path = dir + QStringLiteral("/damaged.webp");
            ASSERT_TRUE(WriteTestFile(path, file));
            const QImage whole = WebpPicture(file);
            NewAlbumModel();
            PhotoImportResult result;
            AddPictures({path}, true, [&](int, const PhotoImportResult& r) { result = r; });
            EXPECT_EQ(result.Ok, !whole.isNull()) << result.ErrorText.toStdString();
            if (!result.Ok) {
                ++refused;
                EXPECT_FALSE(result.ErrorText.isEmpty());
                continue;
            }
            ++read;
            EXPECT_EQ(QSize(Photos[result.Index].Width, Photos[result.Index].Height),
                      FitToLimit(whole.width(), whole.height(), limit));
        }
    }
    // Both sides of the comparison were met.
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);
}

} // namespace
