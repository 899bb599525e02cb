/*
 * Builds photos, frame files and framed streams in memory, runs them through the frame code and
 * checks the results by byte and by pixel. A frame is read into a TFramePicture, FramePhotoStream
 * draws it over a JPEG photo and appends the original photo with a trailer, and UnframedJpeg takes
 * that original out again. Framing a second time or clearing depends on this trailer. Several
 * pixel checks decode the result with ffmpeg, and one reads it with exiftool, so both programs
 * must be runnable. Bitmap rows hold blue, green, red, while the ffmpeg bytes are red, green,
 * blue.
 */
#include "dialogmodels/FramePictures.h"
#include "platform/Folders.h"
#include "tests/TestSupport.h"
#include "tests/dialogs/FrameFixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A photo of w x h: green with a blue stripe over its left fifth, so that a
// probe tells a photo fitted into a window from one left at its size.
QByteArray StripedPhoto(int w, int h)
{
    Bitmap bmp = SolidBitmap(w, h, 0, 200, 0);
    // Integer division sets the stripe: a photo 200 wide gets columns 0 to 39 in blue. The three
    // bytes of a pixel are written blue first.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 5; ++x) {
            std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
            p[0] = 220;
            p[1] = 0;
            p[2] = 0;
        }
    JpegImage jpeg;
    // A failed encode gives an empty array, which the fixture's SetUp turns into a test failure.
    return jpeg.Encode(bmp, 95) ? jpeg.Bytes() : QByteArray();
}

// The first picture of a file as ffmpeg decodes it, RGB bytes.
bool FfmpegRgb(const QString& file, int w, int h, QByteArray& rgb)
{
    const int rc = RunProgram(QStringLiteral("ffmpeg"),
                              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                               QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                               QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                               QStringLiteral("-")},
                              &rgb);
    // The raw output has no header, so its length is the one proof of the picture's size: 200 x
    // 150 must give 90,000 bytes. A framed photo that changed its number of pixels fails here,
    // before At could index wrongly.
    return rc == 0 && rgb.size() == qsizetype(w) * h * 3;
}

struct Rgb {
    int r, g, b;
};
Rgb At(const QByteArray& rgb, int w, int x, int y)
{
    // Rows are packed without padding, unlike bitmap scan lines, so the offset is plain
    // arithmetic. The row is widened before the multiplication. At does not check x and y, so call
    // it after FfmpegRgb has confirmed the size.
    const auto* p = reinterpret_cast<const std::uint8_t*>(rgb.constData()) + 3 * (qsizetype(y) * w + x);
    return {p[0], p[1], p[2]};
}
// JPEG is lossy and scaling blurs edges, so colours are compared channel by channel with a margin.
// The default of 40 still separates the test colours, which differ by 200 or more in some channel.
bool Near(Rgb a, Rgb b, int tolerance = 40)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

QString WriteFile(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir + QLatin1Char('/') + name;
    // A failed write is reported but the path is still returned, so the test goes on and a load
    // failure may follow as a consequence.
    EXPECT_TRUE(WriteTestFile(path, bytes));
    return path;
}

}  // namespace

TEST(RexFile, HeaderRoundTripsItsFields)
{
    RexParts p = WindowFrameParts(40, 30, QRect(4, 3, 32, 24), 1, 2, 3);
    const QByteArray bytes = MakeRex(p);
    // The magic is stored as the bytes 58 52, the version little-endian.
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("58520002"));
    TRexHeader h{};
    QRect window;
    ASSERT_TRUE(ReadRexHeader(bytes, h, window));
    EXPECT_EQ(h.Version, 512);
    // In a version 512 file the image starts at byte 60 and the alpha picture follows it without a
    // gap. The damage cases of the next test patch these same header fields.
    EXPECT_EQ(h.ImageOffset, 60u);
    EXPECT_EQ(h.ImageSize, std::uint32_t(p.Image.size()));
    EXPECT_EQ(h.AlphaOffset, 60u + h.ImageSize);
    EXPECT_EQ(window, p.Window);
    // Older files have the whole frame as their window.
    p.Version = 256;
    // The same parts are written again as version 256. Their window of (4, 3, 32, 24) must then be
    // ignored in favour of the full 40 x 30.
    ASSERT_TRUE(ReadRexHeader(MakeRex(p), h, window));
    EXPECT_EQ(window, QRect(0, 0, 40, 30));
}

TEST(RexFile, DamagedFilesFailCleanly)
{
    const RexParts good = WindowFrameParts(16, 16, QRect(2, 2, 12, 12), 9, 9, 9);
    const QByteArray sound = MakeRex(good);
    // Overwrites four bytes in a copy, so the sound file stays intact for the other cases. The
    // cases use offsets 16 and 20 for the image's place and count, 24 and 28 for those of the
    // alpha picture, and 32 for the width.
    const auto patched = [&sound](int offset, std::uint32_t value) {
        QByteArray b = sound;
        std::memcpy(b.data() + offset, &value, 4);
        return b;
    };
    RexParts wrongAlpha = good;
    // An 8 x 8 alpha picture for a 16 x 16 frame: it decodes by itself, but it does not cover the
    // frame's pixels.
    wrongAlpha.Alpha = WriteBmpStream(WindowAlpha(8, 8, QRect(1, 1, 2, 2)));
    RexParts emptyWindow = good;
    emptyWindow.Window = QRect(5, 5, 0, 4);
    RexParts badImage = good;
    badImage.Image = QByteArray("BM not a picture");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The cases run from a file too short for its header to one whose header is in order but whose
    // picture cannot be decoded. The alpha offset 0xFFFFFFF0 lies so near the 32-bit limit that
    // adding a count of 16 or more in 32 bits would wrap to a small number and pass a plain range
    // test.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"short", sound.left(39)},
        {"version 512 without its whole header", sound.left(50)},
        {"foreign magic", QByteArray("XX") + sound.mid(2)},
        {"version 513", [&] { QByteArray b = sound; b[2] = 1; b[3] = 2; return b; }()},
        {"image beyond the end", patched(16, std::uint32_t(sound.size()))},
        {"image count beyond the end", patched(20, std::uint32_t(sound.size()))},
        {"alpha beyond the end", patched(24, 0xFFFFFFF0u)},
        {"alpha count beyond the end", patched(28, 0x7FFFFFFFu)},
        {"huge width", patched(32, 0x7FFFFFFFu)},
        {"truncated pictures", sound.left(sound.size() - 20)},
        {"alpha of another size", MakeRex(wrongAlpha)},
        {"empty window", MakeRex(emptyWindow)},
        {"image not decodable", MakeRex(badImage)},
    };
    for (const Case& c : cases) {
        // The outputs start with recognisable values, so a loader that writes to them before it
        // has checked the whole input is caught.
        Bitmap bitmap = SolidBitmap(3, 3, 1, 1, 1);
        QRect window(7, 7, 7, 7);
        QString error;
        EXPECT_FALSE(LoadRexPicFromBytes(c.bytes, bitmap, window, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(bitmap.Width(), 3) << c.name;          // untouched
        EXPECT_EQ(window, QRect(7, 7, 7, 7)) << c.name;
    }
    // The control case: the undamaged bytes load, so the failures above come from the patches. It
    // also shows that the error argument may be left out.
    Bitmap bitmap;
    QRect window;
    EXPECT_TRUE(LoadRexPicFromBytes(sound, bitmap, window));
}

TEST(RexFile, AlphaPictureGivesTheOpacity)
{
    // An 8-bit alpha picture gives its bytes, a 24-bit one its red bytes.
    Bitmap grey = Bitmap::Filled(4, 2, PixelFormat::pf8bit, 0);
    Bitmap colour = SolidBitmap(4, 2, 0, 0, 0);
    // The first row gets opacities 0, 80, 160 and 240, while the second stays 0. A loader that
    // swapped the rows would fail from the second pixel on.
    for (int x = 0; x < 4; ++x) {
        grey.ScanLine(0)[x] = static_cast<std::uint8_t>(x * 80);
        colour.ScanLine(0)[3 * x + 2] = static_cast<std::uint8_t>(x * 80);  // red
        colour.ScanLine(0)[3 * x] = 7;                                      // blue must not count
    }
    for (const Bitmap* alpha : {&grey, &colour}) {
        RexParts p;
        p.Version = 256;
        p.Width = 4;
        p.Height = 2;
        p.Image = WriteBmpStream(SolidBitmap(4, 2, 10, 20, 30));
        p.Alpha = WriteBmpStream(*alpha);
        Bitmap out;
        QRect window;
        ASSERT_TRUE(LoadRexPicFromBytes(MakeRex(p), out, window));
        ASSERT_EQ(out.Format(), PixelFormat::pf32bit);
        for (int x = 0; x < 4; ++x) {
            // Byte 3 of a 32-bit pixel is the opacity and byte 2 is red. Red is 30 because
            // SolidBitmap takes its colour as blue, green, red.
            EXPECT_EQ(out.ScanLine(0)[4 * x + 3], x * 80);
            EXPECT_EQ(out.ScanLine(0)[4 * x + 2], 30);
        }
        EXPECT_EQ(out.ScanLine(1)[3], 0);
    }
    // Without alpha a JPEG image comes as decoded (24-bit).
    RexParts p;
    p.Version = 256;
    p.Width = 8;
    p.Height = 8;
    p.Image = SolidJpegBytes(8, 8, 0, 0, 255);
    // The kind has to be set along with the JPEG bytes; the BMP images above leave it at its
    // default.
    p.ImageKind = 1;
    Bitmap out;
    QRect window;
    ASSERT_TRUE(LoadRexPicFromBytes(MakeRex(p), out, window));
    EXPECT_EQ(out.Format(), PixelFormat::pf24bit);
    EXPECT_EQ(out.Width(), 8);
}

TEST(FramePictureWhite, NearWhiteFadesOnlyOnMostlyWhitePictures)
{
    struct Case {
        int luminance;
        int alpha;
    };
    // Grey pixels of each luminance on a picture that is mostly white.
    const Case cases[] = {{0, 255}, {100, 255}, {245, 255}, {246, 153}, {247, 128}, {248, 102},
                          {249, 76}, {250, 51},  {251, 26},  {252, 0},   {255, 0}};
    // The eleven probe pixels are few among 128, so the picture still counts as mostly white after
    // they are written. Equal bytes in the three channels make the luminance the same whatever
    // weights are used.
    Bitmap bmp = SolidBitmap(32, 4, 255, 255, 255);
    for (int i = 0; i < int(std::size(cases)); ++i)
        std::memset(bmp.ScanLine(0) + 3 * i, cases[i].luminance, 3);
    ReDrawBmp(bmp);
    ASSERT_EQ(bmp.Format(), PixelFormat::pf32bit);
    // ReDrawBmp has turned the bitmap into 32 bits in place, so a pixel is now 4 bytes wide
    // instead of the 3 used when the probes were written.
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(bmp.ScanLine(0)[4 * i + 3], cases[i].alpha) << cases[i].luminance;

    // Mostly dark: stays opaque and 24-bit.
    Bitmap dark = SolidBitmap(8, 8, 0, 0, 0);
    // One white row of eight makes an eighth of the picture white, too little for the fade to
    // start.
    std::memset(dark.ScanLine(0), 255, 3 * 8);
    ReDrawBmp(dark);
    EXPECT_EQ(dark.Format(), PixelFormat::pf24bit);

    // A 32-bit picture keeps its own alpha.
    Bitmap own = Bitmap::Filled(4, 4, PixelFormat::pf32bit, 255);
    own.ScanLine(1)[3] = 77;
    ReDrawBmp(own);
    EXPECT_EQ(own.ScanLine(1)[3], 77);
    EXPECT_EQ(own.ScanLine(0)[3], 255);
}

TEST(FramedStream, TrailerIsCheckedAgainstTheData)
{
    const QByteArray photo = SolidJpegBytes(16, 12, 10, 20, 30);
    const QByteArray framed = SolidJpegBytes(16, 12, 90, 90, 90);
    const QByteArray stream = MakeFramedStream(framed, photo);
    // The layout is the framed JPEG, the original JPEG, the tag OLDV and a 4-byte count of the
    // original's bytes. Reading goes from the end: the count tells how far before the trailer the
    // original starts.
    ASSERT_EQ(stream.size(), framed.size() + photo.size() + 8);
    EXPECT_EQ(stream.right(8).left(4), QByteArray("OLDV"));
    EXPECT_EQ(UnframedJpeg(stream), photo);

    const auto withCount = [&stream](std::uint32_t n) {
        QByteArray b = stream;
        std::memcpy(b.data() + b.size() - 4, &n, 4);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // A tag alone does not make a trailer. The count must be above zero, fit in front of the
    // trailer, leave room for a framed picture and land on the start of a JPEG; a count of three
    // less than the photo's size starts three bytes inside it.
    const Case unframed[] = {
        {"plain JPEG", photo},
        {"shorter than a trailer", QByteArray("OLDV")},
        {"count 0", withCount(0)},
        {"count beyond the stream", withCount(0x7FFFFFF0u)},
        {"count taking the whole stream", withCount(std::uint32_t(stream.size() - 8))},
        {"count not landing on a JPEG", withCount(std::uint32_t(photo.size() - 3))},
    };
    for (const Case& c : unframed) {
        EXPECT_FALSE(HasFrameTrailer(c.bytes)) << c.name;
        // A stream without a valid trailer counts as its own original and comes back whole, so
        // callers need not test for a trailer first.
        EXPECT_EQ(UnframedJpeg(c.bytes), c.bytes) << c.name;
    }
}

class FramePhotoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("frames"));
        photo = StripedPhoto(200, 150);
        // A fatal failure in SetUp keeps the test body from running with an empty photo.
        ASSERT_FALSE(photo.isEmpty());
    }
    // A frame of 100 x 75 whose window is the middle 60 % of each side.
    QString RedFrame() { return WriteFile(dir, QStringLiteral("red.rex"), WindowFrameRex(100, 75, QRect(20, 15, 60, 45), 0, 0, 230)); }
    // Same window as the red frame with another border colour, so a pixel at the border tells
    // which of the two was applied last.
    QString BlueFrame() { return WriteFile(dir, QStringLiteral("blue.rex"), WindowFrameRex(100, 75, QRect(20, 15, 60, 45), 230, 0, 0)); }
    QString dir;
    QByteArray photo;
};

TEST_F(FramePhotoTest, FramedPhotoDecodesWithTheFrameOnTheBorderAndThePhotoInTheWindow)
{
    TFramePicture frame;
    ASSERT_TRUE(frame.Load(RedFrame()));
    QByteArray out;
    ASSERT_EQ(FramePhotoStream(photo, &frame, out), FrameOutcome::Framed);
    const QString file = WriteFile(dir, QStringLiteral("framed.jpg"), out);
    QByteArray rgb;
    ASSERT_TRUE(FfmpegRgb(file, 200, 150, rgb));
    const Rgb red{230, 0, 0}, green{0, 200, 0}, blue{0, 0, 220};
    struct Probe {
        int x, y;
        Rgb colour;
    };
    // The photo fills the window (40,30)-(160,120): its blue stripe, a fifth
    // of its width, now ends at x = 64.
    const Probe probes[] = {{5, 5, red},     {195, 145, red}, {100, 10, red},  {20, 75, red},
                            {100, 75, green}, {150, 110, green}, {50, 75, blue}, {70, 75, green}};
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(At(rgb, 200, p.x, p.y), p.colour))
            << p.x << "," << p.y << " " << At(rgb, 200, p.x, p.y).r << " " << At(rgb, 200, p.x, p.y).g << " "
            << At(rgb, 200, p.x, p.y).b;
    // exiftool reads the framed photo as a 200 x 150 JPEG.
    QByteArray info;
    // The -s3 option prints bare values, one to a line in the order asked for, which is what the
    // comparison below relies on.
    ASSERT_EQ(RunProgram(QStringLiteral("exiftool"),
                         {QStringLiteral("-s3"), QStringLiteral("-FileType"), QStringLiteral("-ImageWidth"),
                          QStringLiteral("-ImageHeight"), file},
                         &info),
              0);
    EXPECT_EQ(QString::fromUtf8(info).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("JPEG"), QStringLiteral("200"), QStringLiteral("150")}));
    // The unframed bytes come back byte for byte.
    EXPECT_EQ(UnframedJpeg(out), photo);
}

TEST_F(FramePhotoTest, SecondFrameStartsFromTheUnframedPhotoAndClearRestoresIt)
{
    TFramePicture red, blue;
    ASSERT_TRUE(red.Load(RedFrame()));
    ASSERT_TRUE(blue.Load(BlueFrame()));
    QByteArray once, twice, cleared;
    ASSERT_EQ(FramePhotoStream(photo, &red, once), FrameOutcome::Framed);
    ASSERT_EQ(FramePhotoStream(once, &blue, twice), FrameOutcome::Framed);
    EXPECT_EQ(UnframedJpeg(twice), photo);
    // One trailer: the framed picture, the original, 8 bytes.
    EXPECT_FALSE(HasFrameTrailer(twice.left(twice.size() - 8 - photo.size())));
    QByteArray rgb;
    ASSERT_TRUE(FfmpegRgb(WriteFile(dir, QStringLiteral("twice.jpg"), twice), 200, 150, rgb));
    // The blue frame over the photo fitted once: the red frame is gone and
    // the window shows the photo, not a framed photo shrunk again.
    EXPECT_TRUE(Near(At(rgb, 200, 5, 5), Rgb{0, 0, 230}));
    EXPECT_TRUE(Near(At(rgb, 200, 100, 75), Rgb{0, 200, 0}));
    // This probe rules out double framing: had the red-framed photo been shrunk into the blue
    // window, x = 50 would map back to about x = 17 of that photo, which is red border.
    EXPECT_TRUE(Near(At(rgb, 200, 50, 75), Rgb{0, 0, 220}));

    ASSERT_EQ(FramePhotoStream(twice, nullptr, cleared), FrameOutcome::Cleared);
    EXPECT_EQ(cleared, photo);
    QByteArray untouched = "keep";
    // Clearing a photo that has no trailer reports Unchanged and leaves the output alone, so a
    // caller must look at the outcome before using the bytes.
    EXPECT_EQ(FramePhotoStream(photo, nullptr, untouched), FrameOutcome::Unchanged);
    EXPECT_EQ(untouched, QByteArray("keep"));
}

TEST_F(FramePhotoTest, FrameThatCannotBeScaledLeavesThePhoto)
{
    // A window of one frame pixel in a 100 x 75 frame shrinks a 20 x 15 photo to nothing.
    TFramePicture frame;
    // The window scales to 20 / 100 by 15 / 75, which is 0.2 x 0.2 of a pixel, and no picture of
    // that size can be made.
    ASSERT_TRUE(frame.Load(WriteFile(dir, QStringLiteral("pin.rex"), WindowFrameRex(100, 75, QRect(50, 30, 1, 1), 0, 0, 200))));
    const QByteArray small = SolidJpegBytes(20, 15, 0, 200, 0);
    QByteArray out = "untouched";
    QString error;
    EXPECT_EQ(FramePhotoStream(small, &frame, out, &error), FrameOutcome::ZoomFailed);
    EXPECT_EQ(out, QByteArray("untouched"));
    EXPECT_EQ(error, QStringLiteral("Add frame failed: Zoom failed!"));
    // A stream that is no JPEG fails and stays.
    EXPECT_EQ(FramePhotoStream(QByteArray("not a photo"), &frame, out), FrameOutcome::Failed);
    EXPECT_EQ(out, QByteArray("untouched"));
}

TEST_F(FramePhotoTest, PlainPictureFramesWhitenAndCentre)
{
    // A mostly white BMP frame with a black border: the white inside becomes
    // transparent, so the photo shows through it.
    Bitmap border = SolidBitmap(50, 40, 255, 255, 255);
    // The white inside is 40 x 30 of 50 x 40 pixels, or 60 percent, enough for the picture to
    // count as mostly white.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            if (x < 5 || x >= 45 || y < 5 || y >= 35)
                std::memset(border.ScanLine(y) + 3 * x, 0, 3);
    TFramePicture frame;
    ASSERT_TRUE(frame.Load(WriteFile(dir, QStringLiteral("border.bmp"), WriteBmpStream(border))));
    EXPECT_EQ(frame.Picture().Format(), PixelFormat::pf32bit);
    EXPECT_FALSE(frame.HasWindow());
    QByteArray out;
    ASSERT_EQ(FramePhotoStream(photo, &frame, out), FrameOutcome::Framed);
    QByteArray rgb;
    ASSERT_TRUE(FfmpegRgb(WriteFile(dir, QStringLiteral("bordered.jpg"), out), 200, 150, rgb));
    EXPECT_TRUE(Near(At(rgb, 200, 3, 75), Rgb{0, 0, 0}));
    EXPECT_TRUE(Near(At(rgb, 200, 100, 75), Rgb{0, 200, 0}));
    // Unfitted: the stripe keeps its place at the photo's own left fifth.
    EXPECT_TRUE(Near(At(rgb, 200, 30, 75), Rgb{0, 0, 220}));
    // Files that are no frame picture are refused.
    EXPECT_FALSE(frame.Load(WriteFile(dir, QStringLiteral("notes.txt"), "text")));
    EXPECT_FALSE(frame.Load(WriteFile(dir, QStringLiteral("broken.jpg"), "not a jpeg")));
}

TEST(FrameList, ListsReadableFramesWithTheirFolders)
{
    const QString root = MakeTestDir(QStringLiteral("framelist"));
    QDir(root).mkpath(QStringLiteral("Frames"));
    QDir(root).mkpath(QStringLiteral("Embellishment"));
    RexParts thumbed;
    thumbed.Version = 256;
    thumbed.Width = 20;
    thumbed.Height = 20;
    thumbed.Image = WriteBmpStream(SolidBitmap(20, 20, 0, 0, 0));
    // The thumbnail is red and the image black, so the centre of the icon shows which of the two
    // it was made from.
    thumbed.Thumbnail = WriteBmpStream(SolidBitmap(8, 8, 0, 0, 255));
    WriteFile(root + QStringLiteral("/Frames"), QStringLiteral("a.rex"), MakeRex(thumbed));
    QByteArray v513 = MakeRex(thumbed);
    v513[2] = 1;
    v513[3] = 2;
    WriteFile(root + QStringLiteral("/Frames"), QStringLiteral("new.rex"), v513);
    // Cutting the file at 70 bytes loses picture data, so this frame must be left out of the list.
    // The version 513 file and the GIF with nothing but its signature are dropped as well.
    WriteFile(root + QStringLiteral("/Frames"), QStringLiteral("cut.rex"), MakeRex(thumbed).left(70));
    WriteFile(root + QStringLiteral("/Frames"), QStringLiteral("b.bmp"), WriteBmpStream(SolidBitmap(10, 10, 0, 255, 0)));
    WriteFile(root + QStringLiteral("/Frames"), QStringLiteral("broken.gif"), "GIF89a");
    WriteFile(root + QStringLiteral("/Frames"), QStringLiteral("readme.txt"), "x");
    WriteFile(root + QStringLiteral("/Embellishment"), QStringLiteral("Frame1.jpg"), SolidJpegBytes(10, 10, 0, 0, 0));
    // Same content as Frame1.jpg in the same folder, so its absence from the list shows that names
    // decide there.
    WriteFile(root + QStringLiteral("/Embellishment"), QStringLiteral("star.jpg"), SolidJpegBytes(10, 10, 0, 0, 0));
    const auto entries = UpdateFrameList(root);
    QStringList captions;
    for (const auto& e : entries) {
        captions << e.Caption + QLatin1Char(':') + QString::number(e.StateIndex);
        EXPECT_EQ(e.Icon.size(), QSize(32, 32));
    }
    // Sorting makes the check independent of the order in which the folders are read. Capitals
    // sort before small letters, which puts Frame1.jpg first.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Frame1.jpg:1"), QStringLiteral("a.rex:0"), QStringLiteral("b.bmp:0")}));
    for (const auto& e : entries)
        if (e.Caption == QLatin1String("a.rex")) {
            EXPECT_EQ(e.Icon.pixelColor(16, 16), QColor(255, 0, 0));  // the thumbnail
        }
}

TEST(FrameList, ShippedFramesAreListedAndLoad)
{
    const auto entries = UpdateFrameList(ProgramFolder());
    int shipped = 0;
    for (const auto& e : entries) {
        // State 0 marks entries from the Frames folder, as the previous test shows; the others are
        // skipped here.
        if (e.StateIndex != 0)
            continue;
        ++shipped;
        TFramePicture frame;
        QString error;
        EXPECT_TRUE(frame.Load(e.FileName, &error)) << e.Caption.toStdString() << ": " << error.toStdString();
        // Each frame leaves the photo room to show through.
        QByteArray out;
        EXPECT_EQ(FramePhotoStream(SolidJpegBytes(120, 90, 0, 200, 0), &frame, out), FrameOutcome::Framed);
        JpegImage framed;
        Bitmap pixels;
        ASSERT_TRUE(framed.LoadFromBytes(out) && framed.Decode(pixels));
        // The centre of the 120 x 90 photo in a 24-bit row: byte 1 is green and byte 2 red. High
        // green with low red means the photo shows there and not the frame.
        const std::uint8_t* centre = pixels.ScanLine(45) + 3 * 60;
        EXPECT_GT(centre[1], 150) << e.Caption.toStdString();
        EXPECT_LT(centre[2], 60) << e.Caption.toStdString();
    }
    // Without this minimum the test would pass on an empty list, because the loop would check
    // nothing.
    EXPECT_GE(shipped, 2);
}
