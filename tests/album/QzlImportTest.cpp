#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/PhotoImport.h"
#include "imaging/QzlReader.h"
#include "imaging/kdImageText.h"
#include "imaging/kdImageVcl.h"
#include "platform/BmpStream.h"
#include "platform/JpegImage.h"
#include "tests/TestSupport.h"
#include "tests/imaging/QzlFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>

#include <cmath>

using namespace qzlfixture;

namespace {

class QzlImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        dir = MakeTestDir(QStringLiteral("qzlimport"));
    }
    void TearDown() override { NewAlbumModel(); }

    // A 32-bit stream made by ImageMagick.
    QByteArray Magick(const QString& name, QStringList args)
    {
        const QString file = dir + QLatin1Char('/') + name;
        args << QStringLiteral("BMP:") + file;
        QByteArray log;
        EXPECT_EQ(RunProgram(QStringLiteral("convert"), args, &log), 0) << log.constData();
        return ReadTestFile(file);
    }
    // A stored photo as ffmpeg decodes it, raw in pixFmt.
    QByteArray Decoded(const QByteArray& jpegBytes, const QString& pixFmt)
    {
        const QString jpeg = dir + QStringLiteral("/photo.jpg");
        const QString raw = dir + QStringLiteral("/photo.raw");
        EXPECT_TRUE(WriteTestFile(jpeg, jpegBytes));
        EXPECT_EQ(RunProgram(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                        jpeg, QStringLiteral("-f"), QStringLiteral("rawvideo"),
                                                        QStringLiteral("-pix_fmt"), pixFmt, QStringLiteral("-y"), raw}),
                  0);
        return ReadTestFile(raw);
    }
    QString dir;
};

} // namespace

// A layered document added as a photo is flattened whole: the stored JPEG, as
// ffmpeg decodes it, is the layers laid over each other by their alpha.
TEST_F(QzlImportTest, DocumentIsFlattenedIntoThePhoto)
{
    const QByteArray bottom = Magick(QStringLiteral("bottom.bmp"), {QStringLiteral("-size"), QStringLiteral("192x144"),
                                                                    QStringLiteral("gradient:yellow-navy"),
                                                                    QStringLiteral("-alpha"), QStringLiteral("set")});
    const QByteArray top = Magick(
        QStringLiteral("top.bmp"),
        {QStringLiteral("-size"), QStringLiteral("90x60"), QStringLiteral("gradient:red-blue"), QStringLiteral("("),
         QStringLiteral("-size"), QStringLiteral("90x60"), QStringLiteral("radial-gradient:white-black"), QStringLiteral(")"),
         QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-compose"), QStringLiteral("CopyOpacity"),
         QStringLiteral("-composite")});
    ASSERT_EQ(bottom[28], 32);
    ASSERT_EQ(top[28], 32);
    std::vector<Layer> layers(2);
    layers[0].Colour = bottom;
    layers[1].Colour = top;
    layers[1].Left = 30;
    layers[1].Top = 24;
    TQzlFileHeader h = Header(261, 192, 144, 2);
    h.OpaqueBackground = 1;
    const QByteArray doc = Document(h, layers);
    const QString path = dir + QStringLiteral("/layers.qzl");
    ASSERT_TRUE(WriteTestFile(path, doc));

    const PhotoImportResult r = AddPicture(path, true);
    ASSERT_TRUE(r.Ok) << r.ErrorText.toStdString();
    const QByteArray decoded = Decoded(Photos[r.Index].Photo, QStringLiteral("rgb24"));
    ASSERT_EQ(decoded.size(), 192 * 144 * 3);

    // The expected flattening: the top layer over the bottom one by its alpha
    // (soft at its edges, so that JPEG's colour sampling stays out of it).
    Bitmap b, t;
    ASSERT_TRUE(ReadBmpStream(bottom, b));
    ASSERT_TRUE(ReadBmpStream(top, t));
    double difference = 0;
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 192; ++x) {
            const std::uint8_t* under = b.ScanLine(y) + 4 * x;
            double expect[3] = {double(under[2]), double(under[1]), double(under[0])};
            const int tx = x - 30, ty = y - 24;
            if (tx >= 0 && tx < 90 && ty >= 0 && ty < 60) {
                const std::uint8_t* over = t.ScanLine(ty) + 4 * tx;
                const double a = over[3] / 255.0;
                for (int c = 0; c < 3; ++c)
                    expect[c] += (over[2 - c] - expect[c]) * a;
            }
            for (int c = 0; c < 3; ++c)
                difference += std::abs(expect[c] - static_cast<std::uint8_t>(decoded[(y * 192 + x) * 3 + c]));
        }
    EXPECT_LT(difference / (192 * 144 * 3), 2.0);
}

// A document that does not read to its end adds nothing; a version this
// reader does not know says so.
TEST_F(QzlImportTest, BrokenDocumentsAreRefusedNotAddedInPart)
{
    std::vector<Layer> layers(2);
    for (Layer& l : layers)
        l.Colour = Stream32(20, 20, [](int x, int y) {
            return std::array<std::uint8_t, 4>{std::uint8_t(x * 9), std::uint8_t(y * 9), 0, 255};
        });
    const QByteArray doc = Document(Header(260, 20, 20, 2), layers);
    const QString path = dir + QStringLiteral("/cut.qzl");
    ASSERT_TRUE(WriteTestFile(path, doc.left(doc.size() - 10)));
    PhotoImportResult r = AddPicture(path, true);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.ErrorText.isEmpty()) << "the refusal says why";
    EXPECT_EQ(PhotoCount, 0);

    QByteArray newer = doc;
    newer[4] = 6; // 262
    ASSERT_TRUE(WriteTestFile(path, newer));
    r = AddPicture(path, true);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.ErrorText, QStringLiteral("图像文件版本太高，请用更高版本的《Quorvel图像处理系统》打开该文件。"));
    EXPECT_EQ(PhotoCount, 0);

    ASSERT_TRUE(WriteTestFile(path, doc));
    EXPECT_TRUE(AddPicture(path, true).Ok);
    EXPECT_EQ(PhotoCount, 1);
}

// A document whose canvas would take more than 512 MB as it is held (view,
// background and flattened picture) is refused before anything is made, with
// a message naming the file and its size: a header of 1,044 bytes announcing
// 30000 x 30000 pixels took a minute and gigabytes, one of exactly
// 16384 x 16384 (as many pixels as a photo may have) took 2 GB for a picture
// with nothing in it, and one of 11585 x 11585 a gigabyte. So is a canvas
// within that many pixels with a side no layer's BMP stream may have (or
// none at all), naming its size and the side limit. A long narrow canvas
// within the limits still loads.
TEST_F(QzlImportTest, ACanvasBeyondWhatADocumentMayHoldIsRefusedWithItsReason)
{
    struct Case {
        int width, height;
        bool sideTooLong; // else the pixels are too many
    };
    const Case cases[] = {
        {30000, 30000, false},   {16384, 16384, false},   {11585, 11585, false}, {8193, 8192, false},
        {32767, 2048, true},     {32768, 2048, true},     {65535, 1024, true},   {65536, 1024, true},
        {1024, 65536, true},     {30001, 1, true},        {67108864, 1, true},   {1, 67108864, true},
        {0, 480, true},          {640, -480, true},       {65536, 65536, true},
    };
    const QString pixelLimit = QLocale().toString(static_cast<qint64>(QzlCanvasMaxPixels));
    const QString sideLimit = QLocale().toString(30000);
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        if (!c.sideTooLong) {
            ASSERT_GT(qint64(c.width) * c.height, QzlCanvasMaxPixels);
        }
        std::vector<Layer> none;
        const QByteArray doc = Document(Header(261, c.width, c.height, 0), none);
        ASSERT_EQ(doc.size(), 1044);
        const QString path = dir + QStringLiteral("/huge canvas %1 x %2.qzl").arg(c.width).arg(c.height);
        ASSERT_TRUE(WriteTestFile(path, doc));
        const bool measured = ResetPeakMemory();
        const double cpu = ProcessCpuSeconds();
        const PhotoImportResult r = AddPicture(path, true);
        EXPECT_LT(ProcessCpuSeconds() - cpu, 20.0);
        if (measured) {
            EXPECT_LT(PeakMemoryMiB(), 300.0);
        }
        EXPECT_FALSE(r.Ok);
        // The one message the Add command shows for the file.
        const QString shown = PhotoImportFailureText(path, r.ErrorText);
        EXPECT_EQ(shown.count(QDir::toNativeSeparators(path)), 1) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral(" is %1 x %2 pixels").arg(c.width).arg(c.height)))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(c.sideTooLong ? QStringLiteral("1 to %1 pixels").arg(sideLimit)
                                                 : QStringLiteral("at most %1 pixels").arg(pixelLimit)))
            << shown.toStdString();
        EXPECT_EQ(PhotoCount, 0);
    }

    // A long narrow canvas within the limit loads and is added.
    std::vector<Layer> none;
    TQzlFileHeader h = Header(261, 30000, 40, 0);
    h.OpaqueBackground = 1;
    const QString path = dir + QStringLiteral("/strip.qzl");
    ASSERT_TRUE(WriteTestFile(path, Document(h, none)));
    const PhotoImportResult r = AddPicture(path, true);
    ASSERT_TRUE(r.Ok) << r.ErrorText.toStdString();
    EXPECT_EQ(PhotoCount, 1);
}

// Large text comes out at the size its record asks for, smoothed or not: the
// photo the document becomes, decoded by ffmpeg, shows letters of the same
// height for every smoothing level, growing with the size.
TEST_F(QzlImportTest, LargeTextKeepsItsSizeAtEverySmoothing)
{
    const auto inkHeight = [this](int size, int smooth) {
        std::vector<Layer> layers(1);
        layers[0].Kind = 1;
        layers[0].Left = 20;
        layers[0].Top = 20;
        layers[0].Mask = Stream8(3, 3, [](int, int) { return 255; });
        TTextLayerRcd& text = layers[0].Blocks->Head.TextInfo;
        SetRecordText(text, QStringLiteral("H"));
        text.FontName.Set(QStringLiteral("DejaVu Sans"));
        text.Size = size;
        text.Smooth = static_cast<std::uint8_t>(smooth);
        text.Color = 0x000000;
        TQzlFileHeader h = Header(260, 1400, 1400, 1);
        h.OpaqueBackground = 1;
        const QString path = dir + QStringLiteral("/text%1-%2.qzl").arg(size).arg(smooth);
        EXPECT_TRUE(WriteTestFile(path, Document(h, layers)));
        NewAlbumModel();
        const PhotoImportResult r = AddPicture(path, true);
        EXPECT_TRUE(r.Ok) << r.ErrorText.toStdString();
        if (!r.Ok)
            return -1;
        const QByteArray grey = Decoded(Photos[r.Index].Photo, QStringLiteral("gray"));
        JpegImage stored;
        const int w = stored.LoadFromBytes(Photos[r.Index].Photo) ? stored.Width() : 0;
        if (w <= 0 || grey.size() % w != 0)
            return -1;
        int top = -1, bottom = -1;
        for (int y = 0; y < grey.size() / w; ++y)
            for (int x = 0; x < w; ++x)
                if (static_cast<std::uint8_t>(grey[y * w + x]) < 128) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    break;
                }
        return top < 0 ? 0 : bottom - top + 1;
    };
    for (int size : {600, 800}) {
        const int plain = inkHeight(size, 0);
        ASSERT_GT(plain, 0) << size;
        for (int smooth : {1, 2, 3})
            EXPECT_NEAR(inkHeight(size, smooth), plain, 3) << size << " smoothing " << smooth;
    }
    EXPECT_NEAR(double(inkHeight(800, 3)) / inkHeight(600, 3), 800.0 / 600.0, 0.02);
}

// Large text running far off the canvas costs what the canvas shows: eight
// letters 2,000 pixels high with a large shadow, on a canvas that shows
// little more than the first letter, are added as a photo in a fraction of
// the memory the whole drawing takes (about 200 MB with this process), with
// or without text cropped to its ink, and the photo shows the letter.
TEST_F(QzlImportTest, TextFarOffTheCanvasCostsWhatTheCanvasShows)
{
    const bool savedCrop = CropTextLayers;
    for (const bool crop : {false, true}) {
        SCOPED_TRACE(crop ? "cropped to the ink" : "not cropped");
        CropTextLayers = crop;
        std::vector<Layer> layers(1);
        Layer& l = layers[0];
        l.Kind = 1;
        l.Left = 20;
        l.Top = -200;
        TQzlLayerRcd& r = *l.Blocks;
        TTextLayerRcd& text = r.Head.TextInfo;
        SetRecordText(text, QStringLiteral("WWWWWWWW"));
        text.FontName.Set(QStringLiteral("DejaVu Sans"));
        text.Size = -MaxTextSize;
        text.Color = 0x000000;
        r.DropShadow.Opacity = 75;
        r.DropShadow.Size = EffectSizeMax;
        r.DropShadow.OffsetX = r.DropShadow.OffsetY = 10 - 2 * EffectSizeMax;
        l.Effects[StyleDropShadow] = Stream8(9, 7, [](int x, int y) { return x * y * 4; });
        TQzlFileHeader h = Header(261, 900, 700, 1);
        h.OpaqueBackground = 1;
        const QString path = dir + QStringLiteral("/large text.qzl");
        ASSERT_TRUE(WriteTestFile(path, Document(h, layers)));
        NewAlbumModel();
        const bool measured = ResetPeakMemory();
        const double cpu = ProcessCpuSeconds();
        const PhotoImportResult added = AddPicture(path, true);
        EXPECT_LT(ProcessCpuSeconds() - cpu, 30.0);
        if (measured) {
            EXPECT_LT(PeakMemoryMiB(), 120.0);
        }
        ASSERT_TRUE(added.Ok) << added.ErrorText.toStdString();
        const QByteArray grey = Decoded(Photos[added.Index].Photo, QStringLiteral("gray"));
        int ink = 0;
        for (const char v : grey)
            ink += static_cast<std::uint8_t>(v) < 128;
        EXPECT_GT(ink, 10000) << "the letter shows";
    }
    CropTextLayers = savedCrop;
}
