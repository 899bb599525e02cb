// Media of the enhanced album before they go into its data file: media kinds
// and frame layouts, photos scaled to the display and their thumbnails, video
// to QZV, pictures to BMP, crops and borders.
#include "enhanced/MediaPreparation.h"
#include "tests/media/MediaTestPictures.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"
#include "tests/media/VideoMusicTestSupport.h"

#include "album/AlbumModel.h"
#include "media/QzvVideo.h"
#include "media/VideoReader.h"
#include "platform/BmpStream.h"
#include "platform/JpegImage.h"
#include "platform/JpegInspection.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <map>
#include <utility>

#include <gtest/gtest.h>

namespace {

// An album photo of the size: left half red, right half blue.
TPhotoHeader1 EncodePhoto(int width, int height, const QString& name)
{
    // Bgr lists blue first, so {0, 0, 255} is red. The split is at width / 2 in whole numbers, so
    // an odd width gives its extra column to the blue half. Tests read these two colours back to
    // see that a picture was neither turned nor cropped.
    return JpegAlbumPhoto(MakePicture(
                              width, height, PixelFormat::pf24bit,
                              [&](int x, int) { return x < width / 2 ? Bgr{0, 0, 255} : Bgr{255, 0, 0}; },
                              [](int, int) { return 255; }),
                          name);
}

// The large photos are encoded once for all the tests.
TPhotoHeader1 MakePhoto(int width, int height, const QString& name = QStringLiteral("Beach"))
{
    // The key is the size alone. The name is left out because it does not affect the encoded
    // bytes, and it is set on the copy that is returned.
    static std::map<std::pair<int, int>, TPhotoHeader1> made;
    const auto key = std::make_pair(width, height);
    auto it = made.find(key);
    if (it == made.end())
        it = made.emplace(key, EncodePhoto(width, height, QStringLiteral("Beach"))).first;
    // A copy, not a reference: some tests cut or replace the bytes of their photo, and the stored
    // one has to stay whole for the tests that ask for the same size later.
    TPhotoHeader1 photo = it->second;
    photo.Name.Set(name);
    return photo;
}

} // namespace

// ---- Media kinds and frame layouts -------------------------------------------

TEST(MediaPreparation, GetActImageInfoReadsKindAndTheFileNamesLayout)
{
    struct Case {
        const char* file;
        int kind, width, height, delay;  // expected; -7 / -1 mean "left as they were"
    };
    // A layout is read as _WIDTHxHEIGHT with an optional _DELAY: "flower_120x90_150" gives 120, 90
    // and 150, and without the last part the delay is 200. Bitmaps and JPEGs without a layout get
    // three zeros. "sheet_x" does have the "x", so it counts as a layout of 0 by 0 and still takes
    // the delay of 200. A number too large for an int stops at 2147483647.
    const Case cases[] = {
        {"flower_120x90_150.bmp", 0, 120, 90, 150},
        {"flower_120x90.bmp", 0, 120, 90, 200},
        {"flower.bmp", 0, 0, 0, 0},
        // Folder names never declare a layout: only the file's own name does.
        {"/home/me/my_pictures/box.bmp", 0, 0, 0, 0},
        {"/home/me/my_pictures/box_64x32_40.JPG", 1, 64, 32, 40},
        {"/data/x_y/sheet_48X24.jpeg", 1, 48, 24, 200},
        {"sheet_abc.jpg", 1, 0, 0, 0},             // no "x": no layout
        {"sheet_x.jpg", 1, 0, 0, 200},
        {"sheet_99999999999x5.bmp", 0, 2147483647, 5, 200},
        {"clip_320x240_10.avi", 4, -1, -1, -1},   // other kinds keep the values
        {"anim.GIF", 2, -1, -1, -1},
        {"anim.bmpex", 3, -1, -1, -1},
        {"movie.f4v", 4, -1, -1, -1},
        {"movie.dat", 4, -1, -1, -1},
        {"layer.qzv", 5, -1, -1, -1},
        {"picture_20x20.png", -7, -1, -1, -1},    // not a media kind: nothing changes
        {"noextension", -7, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The starting values are ones no row expects as a real result, so a value the call left
        // alone can be told from one it set to 0.
        int kind = -7, width = -1, height = -1, delay = -1;
        GetActImageInfo(QString::fromUtf8(c.file), kind, width, height, delay);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(delay, c.delay);
    }
}

TEST(MediaPreparation, MediaOf4GiBIsRefused)
{
    // The limit itself is still accepted and one byte more is refused, so the two large files
    // stand on either side of the comparison.
    const QString dir = MakeTestDir("largemedia");
    struct Case { const char* name; qint64 size; bool tooLarge; };
    for (const Case& c : {Case{"just.avi", MaxMediaFileBytes, false}, {"four.avi", MaxMediaFileBytes + 1, true},
                          {"small.bmp", 10, false}}) {
        QFile file(dir + "/" + c.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(c.size));  // sparse: no disk space is used
        file.close();
        EXPECT_EQ(IsMediaTooLarge(file.fileName()), c.tooLarge) << c.name;
        // Removed at once, so that no file with an apparent size of gigabytes stays behind in the
        // test folder.
        file.remove();
    }
    // A file that does not exist is not "too large". Its absence is reported by the code that
    // tries to read it, as the copy test below shows with its own message.
    EXPECT_FALSE(IsMediaTooLarge(dir + "/missing.avi"));
    EXPECT_TRUE(MediaTooLargeText("/m/a.avi").contains("/m/a.avi"));
}

// ---- Copying media into the data file -----------------------------------------

TEST(MediaPreparation, CopyFileToFileAppendsInPieces)
{
    const QString dir = MakeTestDir("copypieces");
    struct Case { int size; std::vector<int> percents; };
    // Progress is reported after each piece of 600000 bytes and once more at the end. For 1300000
    // bytes that is 600000 / 1300000 = 46 %, then 1200000 / 1300000 = 92 %, then 100. With 600001
    // bytes the first report is 99, not 100, since fractions are dropped. An exact multiple
    // reports 100 twice, and an empty file still reports 100 once.
    const Case cases[] = {
        {0, {100}},
        {1, {100}},
        {600000, {100, 100}},           // one whole piece and no rest
        {600001, {99, 100}},
        {1300000, {46, 92, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        QByteArray bytes(c.size, '\0');
        // The piece number is added so that pieces differ from one another: as unsigned bytes they
        // begin with 0, 65 and 130. A piece written twice or in the wrong order would then show in
        // the comparison.
        for (int i = 0; i < c.size; ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 600000);
        const QString source = dir + QString("/s%1.bin").arg(c.size);
        ASSERT_TRUE(WriteTestFile(source, bytes));
        QFile target(dir + QString("/t%1.bin").arg(c.size));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        // Four bytes stand in the target before the copy. They must survive, since the copy goes
        // on from the current position and does not start the file anew.
        ASSERT_EQ(target.write("head"), 4);
        std::vector<int> percents;
        QString error;
        ASSERT_TRUE(CopyFileToFile(target, source, error, [&](int p) { percents.push_back(p); }));
        EXPECT_TRUE(target.isOpen());  // the caller goes on writing
        // Closing writes out what QFile still buffers. The file is read back by its name next, and
        // without this the end could be absent.
        target.close();
        EXPECT_EQ(ReadTestFile(target.fileName()), "head" + bytes);
        EXPECT_EQ(percents, c.percents);
    }
}

TEST(MediaPreparation, CopyFileToFileFailures)
{
    const QString dir = MakeTestDir("copyfail");
    ASSERT_TRUE(WriteTestFile(dir + "/some.bin", QByteArray(700000, 's')));
    QString error;
    // One open target serves both failing copies below. Its size is checked only after them, so a
    // byte written by either would be noticed.
    QFile target(dir + "/target.bin");
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    EXPECT_FALSE(CopyFileToFile(target, dir + "/missing.bin", error));
    EXPECT_EQ(error, "Read the file: " + dir + "/missing.bin failed!");

    // 4 GiB or more is refused before a byte is copied.
    QFile huge(dir + "/huge.avi");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(MaxMediaFileBytes + 1));
    huge.close();
    EXPECT_FALSE(CopyFileToFile(target, huge.fileName(), error));
    EXPECT_EQ(error, MediaTooLargeText(huge.fileName()));
    // Closed before the size is asked for, so that bytes waiting in the buffer would be counted
    // too.
    target.close();
    EXPECT_EQ(target.size(), 0);
    huge.remove();

    // A full disk.
    QFile full("/dev/full");
    // On Linux this device opens normally and then fails each write with "no space left". Where it
    // does not exist the open fails and the check is skipped.
    if (full.open(QIODevice::WriteOnly)) {
        EXPECT_FALSE(CopyFileToFile(full, dir + "/some.bin", error));
        EXPECT_EQ(error, "Failed to write file data!\nCannot write the file /dev/full: No space left on device");
    }
}

// ---- Album photos ------------------------------------------------------------

TEST(MediaPreparation, FitPhotoSizeLetsTheWiderRatioDecide)
{
    struct Case { int w, h, maxW, maxH, newW, newH; };
    // The larger of the two ratios divides both sides. For 3000 x 4000 in 800 x 600 they are 3.75
    // and 6.67, so the height becomes 600 and the width 3000 / 6.67 = 450. A photo that fits keeps
    // its size and is not enlarged. 5000 x 1 would come to a height of 0.16, but a side never
    // falls below 1.
    for (const Case& c : {Case{4000, 3000, 800, 600, 800, 600}, {3000, 4000, 800, 600, 450, 600},
                          {800, 600, 800, 600, 800, 600}, {640, 480, 800, 600, 640, 480},
                          {1000, 100, 800, 600, 800, 80}, {1600, 601, 800, 600, 800, 300},
                          {5000, 1, 800, 600, 800, 1}, {1, 5000, 800, 600, 1, 600}}) {
        int w = 0, h = 0;
        FitPhotoSize(c.w, c.h, c.maxW, c.maxH, w, h);
        EXPECT_EQ(w, c.newW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.newH) << c.w << "x" << c.h;
    }
}

TEST(MediaPreparation, ReSizePhotoToJpgWritesTheFittedSize)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("resize");
    struct Case {
        int w, h;
        bool keepOriginal;
        int outW, outH;
        bool unchanged;
    };
    // 800 x 600 is the limit passed in each case. Keeping the original overrides it: the 4000 x
    // 3000 photo then goes out at full size with its own bytes.
    const Case cases[] = {
        {4000, 3000, false, 800, 600, false},
        {3000, 4000, false, 450, 600, false},
        {640, 480, false, 640, 480, true},     // fits: byte for byte
        {4000, 3000, true, 4000, 3000, true},  // video of the best quality
    };
    for (const TPhotoScaling scaling : {TPhotoScaling::Smooth, TPhotoScaling::Bicubic}) {
        for (const Case& c : cases) {
            if (scaling == TPhotoScaling::Bicubic && c.unchanged)
                continue;  // nothing is scaled
            SCOPED_TRACE(QString("%1x%2 keep %3 smooth %4").arg(c.w).arg(c.h).arg(c.keepOriginal)
                             .arg(scaling == TPhotoScaling::Smooth).toStdString());
            const TPhotoHeader1 photo = MakePhoto(c.w, c.h);
            // The name holds everything that differs between cases. 4000 x 3000 is written both
            // scaled and unscaled, and with two scaling methods, and no case may read the file of
            // another.
            const QString out = dir + QString("/p%1x%2_%3_%4.jpg").arg(c.w).arg(c.h).arg(c.keepOriginal)
                                          .arg(static_cast<int>(scaling));
            TPhotoScaleResult result;
            QString error;
            ASSERT_TRUE(ReSizePhotoToJpg(photo, 0, 800, 600, out, c.keepOriginal, scaling, 90, result, error))
                << error.toStdString();
            EXPECT_EQ(result.Width, c.outW);
            EXPECT_EQ(result.Height, c.outH);
            EXPECT_TRUE(result.Warning.isEmpty());
            // The scale is the new size over the old one, for each axis: 800 / 4000 = 0.2, and 450
            // / 3000 = 0.15 for the upright photo. It is exactly 1 where nothing was scaled.
            EXPECT_DOUBLE_EQ(result.ScaleX, double(c.outW) / c.w);
            EXPECT_DOUBLE_EQ(result.ScaleY, double(c.outH) / c.h);
            // FFmpeg measures the file here, so the size is confirmed by a decoder other than the
            // one under test. "mjpeg" is its name for the JPEG codec.
            EXPECT_EQ(ProbedPicture(out), QString("mjpeg,%1,%2").arg(c.outW).arg(c.outH));
            if (c.unchanged) {
                // Comparing the bytes, not just the size, shows that the photo was not decoded and
                // encoded again, which would cost quality for nothing.
                EXPECT_EQ(ReadTestFile(out), photo.Photo);
            }
            // The picture is scaled, not cropped or turned: red left, blue right.
            JpegImage back;
            Bitmap pixels;
            ASSERT_TRUE(back.LoadFromFile(out) && back.Decode(pixels));
            // The points lie a few pixels inside the left and right edges, far from the colour
            // change in the middle. The tolerance of 40 leaves room for JPEG loss and still tells
            // red from blue.
            EXPECT_TRUE(Near(pixels, 2, c.outH / 2, Bgr{0, 0, 255}, 40));
            EXPECT_TRUE(Near(pixels, c.outW - 3, c.outH / 2, Bgr{255, 0, 0}, 40));
        }
    }
}

// A photo that cannot be decoded is stored as it is, with the warning for the
// user; nothing is shown from here.
TEST(MediaPreparation, ReSizePhotoToJpgKeepsAPhotoItCannotScale)
{
    const QString dir = MakeTestDir("resizebad");
    // The photo must be larger than the 800 x 600 limit. One that fits would need no scaling, and
    // the branch with the warning would not be tried.
    TPhotoHeader1 photo = MakePhoto(4000, 3000, QStringLiteral("Cliff"));
    photo.Photo = photo.Photo.left(20);  // the header is cut off
    TPhotoScaleResult result;
    QString error;
    // The call succeeds although nothing could be scaled, and the problem travels in the result's
    // Warning. The index passed is 4, counted from 0, while the text for the user counts from 1
    // and says #5.
    ASSERT_TRUE(ReSizePhotoToJpg(photo, 4, 800, 600, dir + "/bad.jpg", false, TPhotoScaling::Smooth, 90, result,
                                 error));
    EXPECT_EQ(result.Warning, "Scaling the photo #5: Cliff Error,The software will continue to try to generate the "
                              "album, but there may encounter some unexpected errors.");
    EXPECT_EQ(ReadTestFile(dir + "/bad.jpg"), photo.Photo);
    // The 20 bytes left no longer tell the picture's size, so 4000 x 3000 has to come from the
    // photo record that accompanies them. The scale of 1 matches, as the bytes went out unscaled.
    EXPECT_EQ(result.Width, 4000);
    EXPECT_EQ(result.Height, 3000);
    EXPECT_EQ(result.ScaleX, 1.0);

    // A file that cannot be written is the one failure.
    EXPECT_FALSE(ReSizePhotoToJpg(MakePhoto(40, 30), 0, 800, 600, dir + "/missing/folder/x.jpg", false,
                                  TPhotoScaling::Smooth, 90, result, error));
    EXPECT_FALSE(error.isEmpty());
}

// A photo cut short is never written as it is, not even where a whole one
// would be: what of it decodes is encoded at the quality, at the size it
// would have had.
TEST(MediaPreparation, ReSizePhotoToJpgWritesADamagedPhotoWhole)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("resizecut");
    struct Case {
        const char* what;
        int w, h;
        bool keepOriginal;
        int outW, outH;
    };
    // The first two rows are the situations in which a whole photo is stored byte for byte: it
    // fits, or the original is kept. Damage has to force a new encoding there as well. The third
    // row would be encoded in either case.
    const Case cases[] = {
        {"fits", 640, 480, false, 640, 480},
        {"best video", 1600, 1200, true, 1600, 1200},
        {"scaled", 1600, 1200, false, 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPhotoHeader1 photo = MakePhoto(c.w, c.h);
        photo.Photo.truncate(photo.Photo.size() / 2);
        // Checks the premise. If half the bytes still passed as a whole JPEG, the rest of the test
        // would prove nothing about damaged ones.
        ASSERT_FALSE(IsWholeJpeg(photo.Photo));
        const QString out = dir + QStringLiteral("/%1.jpg").arg(c.w);
        TPhotoScaleResult result;
        QString error;
        ASSERT_TRUE(ReSizePhotoToJpg(photo, 0, 800, 600, out, c.keepOriginal, TPhotoScaling::Smooth, 77, result,
                                     error));
        const QByteArray written = ReadTestFile(out);
        QString why;
        EXPECT_TRUE(IsWholeJpeg(written, &why)) << why.toStdString();
        // 77 is the quality passed to this call, unlike the 90 of the other tests. Finding it in
        // the file shows that the photo was encoded with the caller's value.
        EXPECT_EQ(JpegQualityOf(written), 77);
        EXPECT_TRUE(result.Warning.isEmpty());
        EXPECT_EQ(QSize(result.Width, result.Height), QSize(c.outW, c.outH));
        EXPECT_EQ(ProbedPicture(out), QString("mjpeg,%1,%2").arg(c.outW).arg(c.outH));
        // The part that was there is there: red on the left.
        JpegImage back;
        Bitmap pixels;
        ASSERT_TRUE(back.LoadFromBytes(written) && back.Decode(pixels));
        // Only a point near the top is sampled, where the data that survives the cut belongs. What
        // the lower part looks like is left open.
        EXPECT_TRUE(Near(pixels, 2, 2, Bgr{0, 0, 255}, 40));
    }
}

TEST(MediaPreparation, ReWritePhotoJpegKeepsTheLayersSizeOnScreen)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("rewrite");
    struct Case {
        const char* what;
        int w, h;
        double zoomX, zoomY;
        bool byWindow;
        int window;
        int outW, outH;
        double newZoomX, newZoomY;
    };
    // The wanted size is the photo's size times its zoom: 800 x 0.5 by 600 x 0.25 gives 400 x 150.
    // By the window, the width is zoomX times the window and the height follows the photo's
    // proportions, so 0.5 x 1000 = 500 gives 375 and zoomY has no say. Each side is then capped at
    // 1024 on its own: 2 x 2000 = 4000 by 3000 becomes 1024 x 1024, with expected zooms of 1024 /
    // 4000 and 1024 / 3000.
    const Case cases[] = {
        {"as it is", 800, 600, 1, 1, false, 0, 800, 600, 1, 1},
        {"too wide", 2000, 1000, 1, 1, false, 0, 1024, 1000, 0.512, 1},
        {"shown smaller", 800, 600, 0.5, 0.25, false, 0, 400, 150, 1, 1},
        {"by the window", 800, 600, 0.5, 0.7, true, 1000, 500, 375, 1, 1},
        {"by a wide window", 800, 600, 2, 1, true, 2000, 1024, 1024, 0.256, 1024.0 / 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TPhotoHeader1 photo = MakePhoto(c.w, c.h);
        const QString out = dir + "/" + c.what + ".jpg";
        TPhotoLayerRewrite result;
        QString error;
        ASSERT_TRUE(ReWritePhotoJpeg(photo, c.zoomX, c.zoomY, c.byWindow, c.window, 90, out, result, error))
            << error.toStdString();
        EXPECT_EQ(result.Width, c.outW);
        EXPECT_EQ(result.Height, c.outH);
        EXPECT_EQ(ProbedPicture(out), QString("mjpeg,%1,%2").arg(c.outW).arg(c.outH));
        EXPECT_NEAR(result.ZoomX, c.newZoomX, 1e-9);
        EXPECT_NEAR(result.ZoomY, c.newZoomY, 1e-9);
        // The key scale is the factor from the old zoom to the new one. For "shown smaller" the
        // zooms go from 0.5 and 0.25 to 1, so the factors are 2 and 4.
        EXPECT_NEAR(result.KeyScaleX, c.newZoomX / c.zoomX, 1e-9);
        EXPECT_NEAR(result.KeyScaleY, c.newZoomY / c.zoomY, 1e-9);
    }
    // With a zoom of 1 and both sides within the cap nothing has to change, so the photo's own
    // bytes are written and no quality is lost.
    EXPECT_EQ(ReadTestFile(dir + "/as it is.jpg"), MakePhoto(800, 600).Photo);

    TPhotoLayerRewrite result;
    QString error;
    // A zoom of 0 would ask for a picture without width and leave the key scale a division by
    // zero, so the call fails.
    EXPECT_FALSE(ReWritePhotoJpeg(MakePhoto(80, 60), 0, 1, false, 0, 90, dir + "/zero.jpg", result, error));
    TPhotoHeader1 broken = MakePhoto(80, 60);
    broken.Photo = "not a photo";
    // The zoom of 2 asks for another size than the photo has, so its bytes have to be decoded, and
    // these cannot be. A failure must leave no file behind, which is checked for both calls.
    EXPECT_FALSE(ReWritePhotoJpeg(broken, 2, 2, false, 0, 90, dir + "/broken.jpg", result, error));
    EXPECT_FALSE(QFileInfo::exists(dir + "/zero.jpg"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/broken.jpg"));
}

TEST(MediaPreparation, ThumbnailsAre128OnTheLongerSide)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("thumbs");
    struct Case { int w, h, tw, th; };
    // The longer side becomes 128 and the other follows: 200 x 128 / 300 = 85.3, written as 85.
    // Unlike FitPhotoSize, this enlarges too, so 50 x 50 becomes 128 x 128. For 1000 x 3 the
    // height would be 0.38 and is held at 1.
    for (const Case& c : {Case{300, 200, 128, 85}, {200, 300, 85, 128}, {50, 50, 128, 128}, {1000, 3, 128, 1},
                          {4000, 3000, 128, 96}}) {
        QByteArray thumb;
        ASSERT_TRUE(PhotoThumbnailJpeg(MakePhoto(c.w, c.h).Photo, thumb));
        const QString file = dir + QString("/t%1x%2.jpg").arg(c.w).arg(c.h);
        ASSERT_TRUE(WriteTestFile(file, thumb));
        EXPECT_EQ(ProbedPicture(file), QString("mjpeg,%1,%2").arg(c.tw).arg(c.th)) << c.w << "x" << c.h;
    }
    // The text put in beforehand shows that a failed call leaves the caller's thumbnail alone
    // instead of emptying it.
    QByteArray thumb = "kept";
    EXPECT_FALSE(PhotoThumbnailJpeg(QByteArray("not a jpeg"), thumb));
    EXPECT_EQ(thumb, "kept");
}

// ---- Conversions ---------------------------------------------------------------

class VideoToQzvTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = MakeTestDir("toqzv"); }
    QString Path(const QString& name) const { return dir_ + "/" + name; }
    bool MakeVideo(const QString& file, double seconds, int fps, int width = 64, int height = 48)
    {
        // FFmpeg draws its own test pattern, so no sample video is needed. Size, rate and length
        // are exact, and the frame counts the tests expect follow from them.
        return MakeWithFFmpeg({"-f", "lavfi", "-i",
                               QString("testsrc=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(fps)
                                   .arg(seconds),
                               "-c:v", "mpeg4", "-q:v", "5"},
                              file);
    }
    QString dir_;
};

// Two seconds at 25 frames a second are about 50 source frames. At 8 frames a second 16 of them
// are kept, and the playing time stays at two seconds.
TEST_F(VideoToQzvTest, KeepsEightFramesASecondOfSourceTime)
{
    REQUIRE_FFMPEG();
    ASSERT_TRUE(MakeVideo(Path("two.avi"), 2.0, 25));
    QString error;
    int lastDone = 0, lastTotal = 0;
    ASSERT_TRUE(VideoToQZV(Path("two.avi"), Path("two.qzv"), LayerVideoFps, LayerVideoQuality, error,
                           [&](int done, int total) {
                               lastDone = done;
                               lastTotal = total;
                           }))
        << error.toStdString();
    TqzVideoReader source;
    ASSERT_TRUE(source.Open(Path("two.avi")));
    // One frame fewer than 50 is allowed for, since the count comes from what the reader finds in
    // the container. The progress checks below compare with this count, not with a fixed number.
    EXPECT_GE(source.TotalFrames, 49);
    // Progress counts the frames of the source, not the 16 that are written, and it has to end at
    // the full total.
    EXPECT_EQ(lastDone, source.TotalFrames);
    EXPECT_EQ(lastTotal, source.TotalFrames);
    TqzVideoReader reader;
    ASSERT_TRUE(reader.Open(Path("two.qzv")));
    EXPECT_EQ(reader.TotalFrames, 16);
    EXPECT_EQ(reader.TimeLength, 2000);
    Bitmap frame;
    // Frame numbers start at 0, so 15 is the last one. Decoding it shows that the file is complete
    // to its end.
    ASSERT_TRUE(reader.GetFrame(15, frame));
    EXPECT_EQ(frame.Width(), 64);
    EXPECT_EQ(frame.Height(), 48);
    TqzZipVideo qzv;
    ASSERT_TRUE(qzv.OpenVideo(Path("two.qzv")));
    EXPECT_EQ(qzv.Fps, 8);
    EXPECT_FALSE(qzv.HasAlpha);
}

TEST_F(VideoToQzvTest, StopsAfter1801Frames)
{
    REQUIRE_FFMPEG();
    // 240 seconds at 8 frames a second are 1920 frames, more than the limit. The target has the
    // same rate, so without the limit none would be left out. The tiny 16 x 16 picture keeps the
    // long video quick to make.
    ASSERT_TRUE(MakeVideo(Path("long.avi"), 240.0, 8, 16, 16));
    QString error;
    // Reaching the limit is not an error: the call returns true and the target simply ends there.
    ASSERT_TRUE(VideoToQZV(Path("long.avi"), Path("long.qzv"), 8, 50, error)) << error.toStdString();
    TqzZipVideo qzv;
    ASSERT_TRUE(qzv.OpenVideo(Path("long.qzv")));
    qzv.BuildIndex();
    EXPECT_EQ(qzv.FrameCount, LayerVideoMaxFrames);
}

// A source that cannot be read, or has no frame, ends cleanly: false, and no
// target written (an older file of that name is kept).
TEST_F(VideoToQzvTest, UnreadableSourcesLeaveNoTarget)
{
    ASSERT_TRUE(WriteTestFile(Path("empty.avi"), QByteArray()));
    // A QZV header that announces no frame at all.
    TqzZipVideoHeader header{QzvMagic, QzvVersionPlain, 16, 16, 8, 0};
    // The header structure is written byte for byte as the whole file. It has a valid mark,
    // version and size, so the source gets past those and is refused for having no frame.
    ASSERT_TRUE(WriteTestFile(Path("noframes.qzv"), QByteArray(reinterpret_cast<const char*>(&header), sizeof header)));
    ASSERT_TRUE(WriteTestFile(Path("junk.mp4"), QByteArray(4096, 'j')));
    ASSERT_TRUE(WriteTestFile(Path("kept.qzv"), "older"));
    // The last two names are never created. The first three exist, but hold nothing, no frame, or
    // bytes that are no video.
    for (const QString& source :
         {Path("empty.avi"), Path("noframes.qzv"), Path("junk.mp4"), Path("missing.avi"), Path("picture.png")}) {
        SCOPED_TRACE(source.toStdString());
        QString error;
        EXPECT_FALSE(VideoToQZV(source, Path("new.qzv"), 8, 50, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(Path("new.qzv")));
        // The same source is tried again with a target that already exists. The older content has
        // to survive, so the target may not be emptied before the source has proved readable.
        EXPECT_FALSE(VideoToQZV(source, Path("kept.qzv"), 8, 50, error));
        EXPECT_EQ(ReadTestFile(Path("kept.qzv")), "older");
    }
}

// ---- Layer pictures ------------------------------------------------------------

TEST(MediaPreparation, CutBitmapKeepsTheVisiblePixelsAndAMargin)
{
    struct Case {
        QRect visible;   // of a 20 x 16 bitmap
        int margin;
        QRect kept;      // the part of the old bitmap that remains
    };
    // A margin of m keeps m + 1 pixels on each side of the visible box, cut off at the bitmap's
    // edges. For the box at 5,4 of 3 x 3, margin 0 starts at 4,3 and is 5 x 5, and margin 2 starts
    // at 2,1 and is 9 x 9. At 18,14 with margin 1 the part starts at 16,12 and ends at the edge,
    // so it is 4 x 4.
    const Case cases[] = {
        {{5, 4, 3, 3}, 0, {4, 3, 5, 5}},
        {{5, 4, 3, 3}, 2, {2, 1, 9, 9}},
        {{0, 0, 2, 2}, 0, {0, 0, 3, 3}},     // at the edge nothing is added outside
        {{18, 14, 2, 2}, 1, {16, 12, 4, 4}},
        {{1, 1, 18, 14}, 5, {0, 0, 20, 16}}, // the margin reaches every edge: unchanged
        {{9, 7, 1, 1}, -1, {9, 7, 1, 1}},    // margin -1: the visible box itself
        {{9, 7, 1, 1}, -3, {9, 7, 1, 1}},    // a smaller margin counts as -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1,%2 margin %3").arg(c.visible.x()).arg(c.visible.y()).arg(c.margin).toStdString());
        // Each pixel carries its own position, x as blue and y as green. After the cut, a pixel's
        // colour tells where it stood in the old bitmap. The alpha is 200 inside the box and 0
        // elsewhere.
        Bitmap bmp = MakePicture(
            20, 16, PixelFormat::pf32bit, [](int x, int y) { return Bgr{x, y, 7}; },
            [&](int x, int y) { return c.visible.contains(x, y) ? 200 : 0; });
        CutBitmap(bmp, c.margin);
        ASSERT_EQ(bmp.Width(), c.kept.width());
        ASSERT_EQ(bmp.Height(), c.kept.height());
        // Pixel (x, y) of the part is pixel (left + x, top + y) of the old one.
        const int vx = c.visible.x() - c.kept.x(), vy = c.visible.y() - c.kept.y();
        EXPECT_EQ(PixelAt(bmp, vx, vy)[0], c.visible.x());
        EXPECT_EQ(PixelAt(bmp, vx, vy)[1], c.visible.y());
        EXPECT_EQ(PixelAt(bmp, vx, vy)[3], 200);
    }
    // Nothing visible: one transparent pixel.
    Bitmap clear = MakeSolid(30, 10, PixelFormat::pf32bit, Bgr{1, 2, 3}, 0);
    // With no visible box to keep, the result is one clear pixel and not an empty bitmap, so the
    // caller still holds a picture with a size.
    CutBitmap(clear, 2);
    ASSERT_EQ(clear.Width(), 1);
    ASSERT_EQ(clear.Height(), 1);
    EXPECT_EQ(clear.Format(), PixelFormat::pf32bit);
    EXPECT_EQ(PixelAt(clear, 0, 0)[3], 0);
    // Bitmaps without alpha are left alone.
    Bitmap plain = MakeSolid(30, 10, PixelFormat::pf24bit, Bgr{1, 2, 3});
    CutBitmap(plain, 0);
    EXPECT_EQ(plain.Width(), 30);
}

// The text in its colour, an opaque outline around it, transparent beyond,
// and the edges shaded from the outline colour into the text colour.
TEST(MediaPreparation, CreateFrameTextOutlinesTheMask)
{
    const TColor red = RgbColor(255, 0, 0), blue = RgbColor(0, 0, 255);
    for (const int width : {1, 2, 6}) {
        SCOPED_TRACE(width);
        // The mask holds coverage, not colour: 0 is no text and 255 is full text. The text here is
        // a block of 4 x 2 pixels at 4,3.
        Bitmap mask = Bitmap::Filled(12, 8, PixelFormat::pf8bit, 0);
        for (int y = 3; y < 5; ++y)
            for (int x = 4; x < 8; ++x)
                mask.ScanLine(y)[x] = 255;
        mask.ScanLine(3)[8] = 51;  // an edge pixel a fifth covered
        CreateFrameText(mask, red, static_cast<std::uint8_t>(width), blue);
        ASSERT_EQ(mask.Format(), PixelFormat::pf32bit);
        // The bitmap grows by twice the outline width on each side. For width 2 that is 4 pixels,
        // so 12 x 8 becomes 20 x 16.
        const int pad = 2 * width;
        ASSERT_EQ(mask.Width(), 12 + 2 * pad);
        ASSERT_EQ(mask.Height(), 8 + 2 * pad);
        // Takes positions of the old mask, so the checks can use the coordinates the text was
        // drawn at, whatever the width.
        auto at = [&](int x, int y) { return PixelAt(mask, x + pad, y + pad); };
        EXPECT_TRUE(Near(mask, 5 + pad, 3 + pad, Bgr{0, 0, 255}, 0));   // text: red
        EXPECT_EQ(at(5, 3)[3], 255);
        // The point is a single pixel left of the text, so even the outline of width 1 has to
        // cover it.
        EXPECT_TRUE(Near(mask, 3 + pad, 3 + pad, Bgr{255, 0, 0}, 0));   // just outside: the outline, blue
        EXPECT_EQ(at(3, 3)[3], 255);
        // The mask value 51 is 51 / 255 = 0.2 of coverage. Blue is 0.8 x 255 = 204 and red 0.2 x
        // 255 = 51, with no tolerance allowed.
        EXPECT_TRUE(Near(mask, 8 + pad, 3 + pad, Bgr{204, 0, 51}, 0));  // 0.8 blue + 0.2 red
        EXPECT_EQ(PixelAt(mask, 0, 0)[3], 0);                           // far away: clear
        EXPECT_EQ(PixelAt(mask, mask.Width() - 1, mask.Height() - 1)[3], 0);
    }
    Bitmap colour = MakeSolid(4, 4, PixelFormat::pf24bit, Bgr{1, 2, 3});
    // A 24-bit picture is no mask, so it keeps its size and its format.
    CreateFrameText(colour, red, 2, blue);
    EXPECT_EQ(colour.Width(), 4);
    EXPECT_EQ(colour.Format(), PixelFormat::pf24bit);
}

TEST(MediaPreparation, SetBmpBorderAddsTransparentPixels)
{
    // The colours start at 1 and not at 0, so that a pixel of the picture cannot be mistaken for
    // an empty one of the border.
    Bitmap bmp = MakePicture(
        3, 2, PixelFormat::pf32bit, [](int x, int y) { return Bgr{x + 1, y + 1, 9}; }, [](int, int) { return 255; });
    SetBmpBorder(bmp, 2);
    ASSERT_EQ(bmp.Width(), 7);
    ASSERT_EQ(bmp.Height(), 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 2 && y < 4;
            EXPECT_EQ(PixelAt(bmp, x, y)[3], inside ? 255 : 0) << x << "," << y;
            if (inside) {
                // The picture moved by 2, so column x was column x - 2, and its blue was that plus
                // 1: x - 1. The same holds for the rows and green.
                EXPECT_EQ(PixelAt(bmp, x, y)[0], x - 1);
                EXPECT_EQ(PixelAt(bmp, x, y)[1], y - 1);
            }
        }
    }
    // A border of 0 changes nothing. Nor does a border on a 24-bit bitmap, which has no alpha to
    // make the new pixels transparent with.
    SetBmpBorder(bmp, 0);
    EXPECT_EQ(bmp.Width(), 7);
    Bitmap plain = MakeSolid(3, 2, PixelFormat::pf24bit, Bgr{1, 2, 3});
    SetBmpBorder(plain, 4);
    EXPECT_EQ(plain.Width(), 3);
}
