// A WebP picture drawn smaller than it is stored (a photo larger than the
// album keeps it, a thumbnail, a page) is decoded straight to the size drawn:
// libwebp scales every row on its way out, so neither the whole picture nor a
// second scaling is paid. These tests hold that faster way to the plain way:
// libwebp's whole decode, then the reduction every other picture gets on its
// way to the size drawn (the covering reduction's blocks averaged, then the
// area each drawn pixel covers), turned upright and, for the album, laid on
// white. The bound, per sample (Bound below):
// - lossless pictures: within a few levels of the plain way;
// - lossy pictures: on average within 2 levels (2.5 once encoded as the album
//   keeps a photo), at most 4% of the samples off by more than 16. libwebp
//   scales a lossy picture's luma and chroma before turning them into RGB,
//   where the whole decode turns each pixel first: along an edge between
//   saturated colours a pixel can then differ by up to about half the range;
// - a picture drawn where the album keeps it as stored (at or below the
//   limit) is the plain way's exactly.
// A damaged or cut file is refused by the import exactly where libwebp's
// whole decode refuses it.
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
// Photos at the sizes the album keeps: as read, and as kept (encoded).
constexpr Bound LosslessRead{8, 0.5, 0}, LosslessKept{16, 1.0, 0};
constexpr Bound LossyRead{140, 2.0, 0.04}, LossyKept{96, 2.5, 0.03};
constexpr Bound Exactly{0, 0, 0};
// Pictures drawn smaller: thumbnails and pages; those with a side under 8
// pixels are a few samples each, every one an average of thousands.
constexpr Bound LosslessDrawn{40, 3.0, 0.02}, LossyDrawn{160, 3.0, 0.04}, Tiny{24, 8.0, 1};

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

// The plain way: libwebp's whole decode (an animation's first frame is its
// own whole picture), reduced to drawn (as stored) the way every other
// picture is, then turned upright.
QImage PlainWay(const QImage& whole, QSize drawn, int orientation)
{
    const int k = CoveringReduction(whole.size(), drawn);
    const QImage boxed = BoxAverage(whole, k);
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
// they are), well above it with a whole reduction on the plain way, and odd.
std::vector<Layout> Layouts(QSize limit)
{
    std::vector<Layout> layouts;
    const auto add = [&](std::string what, QSize size, bool lossless, bool alpha, int orientation = 1) {
        const QImage picture = PhotoLike(size, alpha, unsigned(layouts.size()) + 1);
        QByteArray file = WebpBytes(picture, lossless);
        if (orientation != 1)
            file = Turned(file, size, alpha, orientation);
        Layout layout{what + ", " + std::to_string(size.width()) + " x " + std::to_string(size.height()), file,
                      WebpPicture(file), orientation, lossless};
        layouts.push_back(layout);
    };
    const QSize above(limit.width() + 3, limit.height() + 1);
    add("lossy", QSize(limit.width() + 1, limit.height()), false, false);
    add("lossy, odd", above, false, false);
    add("lossy, at the limit", limit, false, false);
    add("lossy, below the limit", limit - QSize(1, 1), false, false);
    // Narrow and tall: the plain way reduces by 2 before its last step.
    add("lossy, narrow", QSize(701, 4 * limit.height() + 5), false, false);
    add("lossy, turned by its EXIF orientation", above.transposed(), false, false, 6);
    add("lossless", above, true, false);
    add("lossy with alpha", above, false, true);
    add("lossless with alpha", above, true, true);
    add("lossless with alpha, turned", above.transposed(), true, true, 8);
    {
        // An animation's first frame, composed on its canvas.
        const QImage first = PhotoLike(above, false, 77), second = PhotoLike(above, true, 78);
        const QByteArray file = AnimatedWebp(first, second);
        layouts.push_back({"animated, first frame", file, WebpPicture(WebpBytes(first, true)), 1, true});
    }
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

// Each layout read for drawing and added as a photo, both within the bounds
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

        QImage read;
        QString why;
        ASSERT_TRUE(ReadPictureDrawn(files[int(i)], DrawnAt(kept), read, &why, nullptr, JpegImage::Turn::Upright))
            << why.toStdString();
        const bool asStored = kept == shown;
        ExpectWithin(Compare(read, plain), asStored ? Exactly : l.Lossless ? LosslessRead : LossyRead);

        ASSERT_TRUE(added[i].Ok) << added[i].ErrorText.toStdString();
        const TPhotoHeader1& photo = Photos[added[i].Index];
        EXPECT_EQ(QSize(photo.Width, photo.Height), kept);
        JpegImage stored;
        Bitmap decoded;
        ASSERT_TRUE(stored.LoadFromBytes(photo.Photo) && stored.Decode(decoded));
        ExpectWithin(Compare(decoded.ToQImage(), AsKept(plain)),
                     asStored ? Exactly : l.Lossless ? LosslessKept : LossyKept);
    }
}

// Drawn smaller than the album keeps it (thumbnails, previews, pages): every
// layout at sizes that reduce it by a whole factor and more on the plain way,
// odd sizes among them.
TEST_F(WebpImportTest, PicturesDrawnSmallerAreThePlainWaysWithinTheBound)
{
    for (const bool lossless : {false, true})
        for (const bool alpha : {false, true})
            for (const QSize size : {QSize(301, 203), QSize(640, 480), QSize(97, 1001)}) {
                const QImage picture = PhotoLike(size, alpha, unsigned(size.width()));
                const QByteArray file = WebpBytes(picture, lossless);
                const QImage whole = WebpPicture(file);
                const QString path = dir + QStringLiteral("/drawn.webp");
                ASSERT_TRUE(WriteTestFile(path, file));
                for (const int maxSide : {size.width() - 1, 150, 64, 17, 1}) {
                    SCOPED_TRACE(std::string(lossless ? "lossless" : "lossy") + (alpha ? " with alpha, " : ", ") +
                                 std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                                 " drawn within " + std::to_string(maxSide));
                    QImage read;
                    QString why;
                    ASSERT_TRUE(ReadPictureDrawn(path, DrawnWithin(maxSide), read, &why)) << why.toStdString();
                    const QImage plain = PlainWay(whole, read.size(), 1);
                    ASSERT_EQ(read.size(), DrawnPictureSize(size, maxSide));
                    const QSize drawn = read.size();
                    ExpectWithin(Compare(read, plain), std::min(drawn.width(), drawn.height()) < 8 ? Tiny
                                                       : lossless                                  ? LosslessDrawn
                                                                                                   : LossyDrawn);
                    // The decoder itself gave the drawn size: no whole picture, no second scaling.
                    QImage direct;
                    QSizeF covered;
                    ASSERT_TRUE(ReadPictureFileReduced(
                        path, [](QSize) { return 1; }, direct, why, nullptr, &covered,
                        [&](QSize) { return read.size(); }));
                    EXPECT_EQ(direct.size(), read.size());
                    EXPECT_EQ(covered, QSizeF(read.size()));
                    EXPECT_EQ(Compare(direct, read).Max, 0);
                }
            }
}

// A file cut short or damaged anywhere: the import refuses it, naming why,
// exactly where libwebp's whole decode refuses it, and otherwise keeps it at
// its fitted size.
TEST_F(WebpImportTest, DamagedFilesAreRefusedWhereTheWholeDecodeRefusesThem)
{
    const QSize limit = PhotoSizeLimit();
    const QSize size(limit.width() + 3, limit.height() + 1);
    struct Source {
        const char* What;
        QByteArray File;
    };
    const std::vector<Source> sources = {
        {"lossy", WebpBytes(PhotoLike(size, false, 5), false)},
        {"lossless", WebpBytes(PhotoLike(size, false, 6), true)},
        {"lossy with alpha", WebpBytes(PhotoLike(size, true, 7), false)},
    };
    int refused = 0, read = 0;
    for (const Source& s : sources) {
        std::vector<std::pair<std::string, QByteArray>> damaged;
        const qsizetype n = s.File.size();
        for (const qsizetype cut : {qsizetype(600), n / 3, n / 2, n - 64, n - 1})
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
