/*
 * Makes layered documents in memory, writes them to a test folder and adds them to the album
 * through AddPicture, then checks the result and the album's photo count. The album is global
 * state, so the fixture renews it on both sides of each test. The first test compares the stored
 * JPEG, decoded by ffmpeg, with a blend computed here from the same layer bitmaps. The second
 * damages a small document in two ways before adding it unharmed. ImageMagick's convert and ffmpeg
 * must be runnable for the first test.
 */
#include "app/AlbumModel.h"
#include "app/AppState.h"
#include "app/PhotoImport.h"
#include "platform/BmpStream.h"
#include "tests/TestSupport.h"
#include "tests/imaging/QzlFixture.h"

#include <gtest/gtest.h>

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
    // Renewed again so that photos added here do not reach whatever test runs next in the process.
    void TearDown() override { NewAlbumModel(); }

    // A 32-bit stream made by ImageMagick.
    QByteArray Magick(const QString& name, QStringList args)
    {
        const QString file = dir + QLatin1Char('/') + name;
        args << QStringLiteral("BMP:") + file;
        QByteArray log;
        // A fatal gtest assertion needs a void function, so a failed convert is only recorded
        // here, with its log.
        EXPECT_EQ(RunProgram(QStringLiteral("convert"), args, &log), 0) << log.constData();
        return ReadTestFile(file);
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
    // Byte 28 of a BMP is the low byte of its bits per pixel. The comparison below steps four
    // bytes a pixel and reads alpha, so another depth must stop the test.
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
    const QString jpeg = dir + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(WriteTestFile(jpeg, Photos[r.Index].Photo));
    const QString raw = dir + QStringLiteral("/photo.rgb");
    ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                    jpeg, QStringLiteral("-f"), QStringLiteral("rawvideo"),
                                                    QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                                                    QStringLiteral("-y"), raw}),
              0);
    const QByteArray decoded = ReadTestFile(raw);
    // Three bytes a pixel with no row padding; a shorter result would make the indexing below run
    // past the end.
    ASSERT_EQ(decoded.size(), 192 * 144 * 3);

    // The expected flattening: the top layer over the bottom one by its alpha
    // (soft at its edges, so that JPEG's colour sampling stays out of it).
    Bitmap b, t;
    ASSERT_TRUE(ReadBmpStream(bottom, b));
    ASSERT_TRUE(ReadBmpStream(top, t));
    double difference = 0;
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 192; ++x) {
            // Bitmap pixels are stored blue, green, red, alpha, while ffmpeg was asked for red
            // first, hence the reversed indexes.
            const std::uint8_t* under = b.ScanLine(y) + 4 * x;
            double expect[3] = {double(under[2]), double(under[1]), double(under[0])};
            // The top layer covers x 30 to 119 and y 24 to 83: at x = 119 tx is 89, its last
            // column, and at 120 the bottom shows alone.
            const int tx = x - 30, ty = y - 24;
            if (tx >= 0 && tx < 90 && ty >= 0 && ty < 60) {
                const std::uint8_t* over = t.ScanLine(ty) + 4 * tx;
                // With alpha 51, a is 0.2, so 200 under 100 becomes 200 + (100 - 200) * 0.2 = 180.
                const double a = over[3] / 255.0;
                for (int c = 0; c < 3; ++c)
                    expect[c] += (over[2 - c] - expect[c]) * a;
            }
            for (int c = 0; c < 3; ++c)
                difference += std::abs(expect[c] - static_cast<std::uint8_t>(decoded[(y * 192 + x) * 3 + c]));
        }
    // The mean error per colour sample, not the worst one, since JPEG is lossy.
    EXPECT_LT(difference / (192 * 144 * 3), 2.0);
}

// A document that does not read to its end adds nothing; a version this
// reader does not know says so.
TEST_F(QzlImportTest, BrokenDocumentsAreRefusedNotAddedInPart)
{
    std::vector<Layer> layers(2);
    for (Layer& l : layers)
        l.Colour = Stream32(20, 20, [](int x, int y) {
            // The largest value is 19 * 9 = 171, so no colour wraps round a byte.
            return std::array<std::uint8_t, 4>{std::uint8_t(x * 9), std::uint8_t(y * 9), 0, 255};
        });
    const QByteArray doc = Document(Header(260, 20, 20, 2), layers);
    const QString path = dir + QStringLiteral("/cut.qzl");
    // Only the last ten bytes go, so the failure comes after a sound beginning.
    ASSERT_TRUE(WriteTestFile(path, doc.left(doc.size() - 10)));
    PhotoImportResult r = AddPicture(path, true);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.ErrorText.isEmpty());
    EXPECT_EQ(PhotoCount, 0);

    QByteArray newer = doc;
    // The version is little-endian: 260 is 0x0104, and a low byte of 6 makes it 0x0106.
    newer[4] = 6; // 262
    ASSERT_TRUE(WriteTestFile(path, newer));
    r = AddPicture(path, true);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.ErrorText, QStringLiteral("图像文件版本太高，请用更高版本的《Quorvel图像处理系统》打开该文件。"));
    EXPECT_EQ(PhotoCount, 0);

    // The same bytes undamaged are accepted, so the refusals came from the changes alone.
    ASSERT_TRUE(WriteTestFile(path, doc));
    EXPECT_TRUE(AddPicture(path, true).Ok);
    EXPECT_EQ(PhotoCount, 1);
}
