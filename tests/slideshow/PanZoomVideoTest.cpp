// The pan-and-zoom renderer, its videos read back by ffprobe and ffmpeg.
#include "platform/WizardControls.h"
#include "slideshow/PanZoomVideo.h"

#include "imaging/Resample.h"
#include "platform/JpegImage.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"
#include "tests/media/WriterProbe.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Default frame size, which BasicSettings writes to the engine and Frames uses to cut up the
// decoded bytes. One BGR frame takes 64 x 48 x 3 = 9,216 bytes.
constexpr int FrameW = 64;
constexpr int FrameH = 48;

QByteArray EncodeJpeg(const Bitmap& bitmap)
{
    JpegImage jpeg;
    // Quality 100 keeps the colours close to those set, so the tests get by with tolerances of 2
    // to 4 levels.
    EXPECT_TRUE(jpeg.Encode(bitmap, 100));
    return jpeg.Bytes();
}

QByteArray SolidJpeg(int w, int h, TColor color)
{
    // With one colour all over, a pixel does not depend on where the camera stands, only on how
    // far the fade has come.
    Bitmap bitmap(w, h);
    bitmap.Fill(color);
    return EncodeJpeg(bitmap);
}

// A panorama whose red channel tells its column: red = column x 255 / (w - 1).
QByteArray ColumnCodedJpeg(int w, int h)
{
    Bitmap bitmap(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[x * 3] = 60;
            row[x * 3 + 1] = 60;
            // For w = 160, column 80 gets 80 x 255 / 159 = 128, and 128 x 159 / 255 = 79.8 leads
            // back to it. The width must be at least 2, or the division is by zero.
            row[x * 3 + 2] = static_cast<std::uint8_t>(x * 255 / (w - 1));
        }
    }
    return EncodeJpeg(bitmap);
}

struct Video {
    TPanZoomVideo Engine;
    std::vector<QByteArray> Photos;
    QString File;
};

// Renders uncompressed, so that the frames read back are the frames drawn.
bool Render(Video& v, const QString& name)
{
    v.File = MakeTestDir("panzoom") + "/" + name;
    v.Engine.PhotoCount = static_cast<int>(v.Photos.size());
    // The callback refers to v itself, so the Video must stay alive and in place for as long as
    // the engine may ask for a photo.
    v.Engine.PhotoJpeg = [&v](int i) { return v.Photos[static_cast<size_t>(i)]; };
    TqzAviClass writer;
    // The engine lets this callback choose the compressor; true goes on with the run, false
    // cancels it, as BadInputFailsCleanly shows.
    const bool ok = v.Engine.MakeAviVideo(writer, v.File, [](TqzAviClass& w) {
        w.CompressOptions.Codec = TAviCodec::RawBgr24;
        return true;
    });
    EXPECT_TRUE(ok) << v.Engine.ErrorText.toStdString();
    return ok;
}

struct Frames {
    QByteArray Bytes;
    int W = FrameW;
    int H = FrameH;
    // Whole frames only: the integer division drops an incomplete frame at the end.
    int Count() const { return static_cast<int>(Bytes.size() / (W * H * 3)); }
    // Blue, green, red of the pixel.
    const std::uint8_t* At(int frame, int x, int y) const
    {
        // Frames, rows and pixels lie packed without padding. At 64 x 48, pixel (2, 3) of frame 1
        // starts at (3072 + 192 + 2) x 3 = 9798. Nothing checks the range here, so tests assert
        // Count() before they read.
        return reinterpret_cast<const std::uint8_t*>(Bytes.constData())
               + (static_cast<qsizetype>(frame) * H * W + y * W + x) * 3;
    }
};

Frames Decode(const Video& v, int frames)
{
    // The size comes from the engine's settings rather than the defaults, as the title page test
    // renders at 160 x 120.
    return Frames{DecodeFramesBgr(v.File, frames, QFileInfo(v.File).absolutePath()), v.Engine.Settings.Width,
                  v.Engine.Settings.Height};
}

void BasicSettings(TPanZoomVideo& engine, int fps, int seconds)
{
    engine.Settings.Width = FrameW;
    engine.Settings.Height = FrameH;
    engine.Settings.FramesPerSecond = fps;
    engine.Settings.SecondsPerPhoto = seconds;
    // Without a title page, photo k fills the frames from k x fps x seconds on, and the tests find
    // their frames by that rule.
    engine.Settings.TitlePage = false;
    // A fixed seed makes the choice of corners repeatable from run to run.
    engine.RandomSeed = 7;
}

} // namespace

TEST(PanZoomVideo, CoverSizeAndCameraPathTables)
{
    // The photo is scaled by the larger of the two ratios, so that it covers the frame and only
    // one side sticks out. 100 x 30 needs 64 / 100 = 0.64 across but 48 / 30 = 1.6 down, and so
    // becomes 160 x 48; 30 x 100 grows by 64 / 30 to 64 x 213.
    struct CoverCase { int w, h, fw, fh, sw, sh; };
    for (const auto c : {CoverCase{128, 48, 64, 48, 128, 48}, {64, 96, 64, 48, 64, 96}, {128, 96, 64, 48, 64, 48},
                         {100, 30, 64, 48, 160, 48}, {30, 100, 64, 48, 64, 213}, {640, 480, 64, 48, 64, 48}}) {
        const QSize s = PanZoomCoverSize(c.w, c.h, c.fw, c.fh);
        EXPECT_EQ(s, QSize(c.sw, c.sh)) << c.w << "x" << c.h;
    }
    // X and Y place the photo's top left corner relative to the frame, from 0 down to frame size
    // minus photo size. Corner 0 starts at (-36, -12), where the frame shows the photo's bottom
    // right, and ends at (0, 0) on its top left. Corner 2 runs the same diagonal backwards; 1 and
    // 3 share the other one.
    struct PathCase { int corner, x0, y0, x1, y1; };
    // A 100 x 60 photo in a 64 x 48 frame: dx = -36, dy = -12.
    for (const auto c : {PathCase{0, -36, -12, 0, 0}, {1, 0, -12, -36, 0}, {2, 0, 0, -36, -12}, {3, -36, 0, 0, -12}}) {
        const TPanZoomPath p = PanZoomCameraPath(c.corner, 64, 48, 100, 60);
        EXPECT_EQ(p.X0, c.x0) << c.corner;
        EXPECT_EQ(p.Y0, c.y0) << c.corner;
        EXPECT_EQ(p.X1, c.x1) << c.corner;
        EXPECT_EQ(p.Y1, c.y1) << c.corner;
    }
}

TEST(PanZoomVideo, FrameCountsAndLengthening)
{
    TPanZoomVideo engine;
    engine.Settings.FramesPerSecond = 25;
    engine.Settings.SecondsPerPhoto = 3;
    engine.PhotoCount = 4;
    // The title page lasts as long as a photo: (4 + 1) x 3 s x 25 frames = 375.
    EXPECT_EQ(engine.AcAviFrameCount(), 5 * 75);
    engine.Settings.TitlePage = false;
    EXPECT_EQ(engine.AcAviFrameCount(), 4 * 75);
    // Extra photos add their full time to the count, on top of PhotoCount.
    engine.ExtraPhotos = 3;
    EXPECT_EQ(engine.AcAviFrameCount(), 7 * 75);

    // Only whole photo times that fit into the music left over count. Four photos of 3 s last
    // 12,000 ms: 22,000 ms of music leaves 10,000, room for 3 more, while 14,999 leaves 2,999, one
    // millisecond short of the first. No photos or no seconds per photo gives 0.
    struct LengthCase { int photos, seconds; std::int64_t musicMs; int extra; };
    for (const auto c : {LengthCase{4, 3, 22000, 3}, {4, 3, 12000, 0}, {4, 3, 5000, 0}, {4, 3, 14999, 0},
                         {4, 3, 15000, 1}, {2, 5, 60000, 10}, {0, 3, 60000, 0}, {3, 0, 60000, 0}})
        EXPECT_EQ(TPanZoomVideo::LengtheningPhotos(c.photos, c.seconds, c.musicMs), c.extra)
            << c.photos << " " << c.seconds << " " << c.musicMs;
}

TEST(PanZoomVideo, NamesAndCompressorPreselection)
{
    // The lookup ignores case and knows the spelled-out names; a name it does not know, a "cl"
    // identifier or a hex value comes back unchanged.
    struct NameCase { const char* in; const char* out; };
    for (const auto c : {NameCase{"Black", "黑色"}, {"money green", "灰绿色"}, {"WINDOW TEXT", "窗口文字色"},
                         {"Custom...", "自定义..."}, {"Hot Light", "Hot Light"}, {"clBlack", "clBlack"},
                         {"$00FF00", "$00FF00"}})
        EXPECT_EQ(ColorNameToChinese(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    // The name is matched by a part of it and without regard to case. XVID wins over DivX even
    // when it stands later in the list, and -1 means that no name fits or the list is empty.
    struct PickCase { std::vector<QString> names; int index; };
    const std::vector<PickCase> picks = {
        {{"Motion JPEG (MJPG)", "MPEG-4 Part 2 (XVID)", "Full Frames (Uncompressed)"}, 1},
        {{"MPEG-1", "DivX 6", "Xvid"}, 2},
        {{"MPEG-1", "DIVX"}, 1},
        {{"Cinepak", "mpeg4"}, 1},
        {{"Cinepak", "Full Frames"}, -1},
        {{}, -1},
    };
    for (const PickCase& c : picks)
        EXPECT_EQ(PreferredCompressorIndex(c.names), c.index);
    // Our own compressor list offers the XVID encoder first.
    std::vector<QString> ours;
    for (const TAviCompressorInfo& info : AviCompressorList())
        ours.push_back(info.Name);
    // The names were collected in list order, so the index found among them also picks the entry
    // in AviCompressorList(). The check for -1 must come before the cast to size_t, which would
    // turn it into a huge index.
    const int pick = PreferredCompressorIndex(ours);
    ASSERT_GE(pick, 0);
    EXPECT_EQ(AviCompressorList()[static_cast<size_t>(pick)].Codec, TAviCodec::Mpeg4Xvid);
}

TEST(PanZoomVideo, FrameCountAndExactRate)
{
    for (const int fps : {25, 30}) {
        Video v;
        BasicSettings(v.Engine, fps, 1);
        v.Engine.Settings.TitlePage = true;
        v.Engine.Settings.Title = "T";
        v.Photos = {SolidJpeg(64, 48, RgbColor(200, 0, 0)), SolidJpeg(80, 48, RgbColor(0, 200, 0))};
        ASSERT_TRUE(Render(v, QString("rate%1.avi").arg(fps)));
        const QJsonObject video = FirstStream(ProbeStreams(v.File), "video");
        // ffprobe gives the rate as a fraction, so comparing the text shows that it is exactly 25
        // or 30 and not a rounded neighbour.
        EXPECT_EQ(video.value("r_frame_rate").toString(), QString("%1/1").arg(fps));
        // Frames really decoded from the file are held against the engine's forecast, and the
        // forecast against plain arithmetic: title page and two photos of 1 s each.
        EXPECT_EQ(IntField(video, "nb_read_frames"), v.Engine.AcAviFrameCount());
        EXPECT_EQ(v.Engine.AcAviFrameCount(), 3 * fps);
        EXPECT_EQ(IntField(video, "width"), FrameW);
        EXPECT_EQ(IntField(video, "height"), FrameH);
    }
}

TEST(PanZoomVideo, PanoramaSlidesAlongTheSeededPath)
{
    Video v;
    BasicSettings(v.Engine, 25, 1);
    // 160 x 48 covers the 64 x 48 frame as it is: it slides 96 pixels sideways.
    v.Photos = {ColumnCodedJpeg(160, 48)};
    ASSERT_TRUE(Render(v, "pan.avi"));
    // The engine notes the corner drawn for each photo, which lets the test rebuild the path that
    // was used.
    ASSERT_EQ(v.Engine.Corners.size(), 1u);
    const int n = 25;
    const Frames frames = Decode(v, n);
    ASSERT_EQ(frames.Count(), n);
    const TPanZoomPath path = PanZoomCameraPath(v.Engine.Corners[0], FrameW, FrameH, 160, 48);
    // The photo is as high as the frame, so the path has room to move only sideways.
    EXPECT_NE(path.X0, path.X1);
    EXPECT_EQ(path.Y0, 0);
    EXPECT_EQ(path.Y1, 0);
    // At the last frame the photo is opaque; its left edge stands one step
    // short of the end. The red of frame column 0 tells which photo column is there.
    const double step = static_cast<double>(path.X1 - path.X0) / n;
    // Truncated towards zero. A path from -96 to 0 has steps of 3.84 and stands at -96 + 24 x 3.84
    // = -3.84 in the last frame, so left is -3 and frame column 0 shows photo column 3.
    const int left = static_cast<int>(path.X0 + (n - 1) * step);
    const std::uint8_t* px = frames.At(n - 1, 0, FrameH / 2);
    const double shownColumn = px[2] * 159.0 / 255.0;
    EXPECT_NEAR(shownColumn, -left, 2.0) << "corner " << v.Engine.Corners[0];
    // Blue is 60 in all columns of the photo, so the check holds whichever column is shown.
    EXPECT_NEAR(px[0], 60, 4);
    // Column 63 of the same frame shows photo column 63 - left.
    EXPECT_NEAR(frames.At(n - 1, 63, FrameH / 2)[2] * 159.0 / 255.0, 63 - left, 2.0);

    // The same seed gives the same path; the choice comes from the seed.
    Video again;
    BasicSettings(again.Engine, 25, 1);
    again.Photos = v.Photos;
    // Two more photos must not disturb the corner of the first one, so only that corner is
    // compared.
    again.Photos.push_back(v.Photos[0]);
    again.Photos.push_back(v.Photos[0]);
    ASSERT_TRUE(Render(again, "again.avi"));
    ASSERT_EQ(again.Engine.Corners.size(), 3u);
    EXPECT_EQ(again.Engine.Corners[0], v.Engine.Corners[0]);
}

// A photo ten times larger than the picture covering the frame is decoded no
// larger than that cover and slides as the small one does: the red of a
// frame column still tells the photo column under it. A few hundred bytes
// announcing 16384 x 16383 pixels after it cost what the frame shows.
TEST(PanZoomVideo, ALargePhotoSlidesAsItsCoverDoes)
{
    Video v;
    BasicSettings(v.Engine, 25, 1);
    // The second photo would take 16384 x 16383 x 3 bytes, about 768 MiB, if it were decoded in
    // full; the limit of 300 MiB below tells that apart.
    v.Photos = {ColumnCodedJpeg(1600, 480), picturefixture::AnnouncingJpeg(16384, 16383)};
    // The reset may fail, and an older peak would then hide what the rendering takes, so memory is
    // judged only when it worked. The starting value has to be read after it.
    const bool measured = ResetPeakMemory();
    const double before = PeakMemoryMiB();
    ASSERT_TRUE(Render(v, "large.avi"));
    if (measured) {
        EXPECT_LT(PeakMemoryMiB() - before, 300.0);
    }
    ASSERT_EQ(v.Engine.Corners.size(), 2u);
    const int n = 25;
    const Frames frames = Decode(v, n);
    ASSERT_EQ(frames.Count(), n);
    // The path belongs to the 160 x 48 cover, not to the 1600 x 480 original. One cover column
    // stands for ten original ones, and the red still runs from 0 to 255 across it, so the factor
    // 159 / 255 stays valid.
    const TPanZoomPath path = PanZoomCameraPath(v.Engine.Corners[0], FrameW, FrameH, 160, 48);
    const double step = static_cast<double>(path.X1 - path.X0) / n;
    const int left = static_cast<int>(path.X0 + (n - 1) * step);
    for (const int column : {0, 31, 63}) {
        const std::uint8_t* px = frames.At(n - 1, column, FrameH / 2);
        EXPECT_NEAR(px[2] * 159.0 / 255.0, column - left, 2.0) << "column " << column;
        EXPECT_NEAR(px[0], 60, 4) << "column " << column;
    }
}

TEST(PanZoomVideo, EachPhotoFadesInOverThePreviousLastFrame)
{
    Video v;
    BasicSettings(v.Engine, 10, 1);
    v.Engine.Settings.Background = RgbColor(0, 0, 100);
    // Both photos are exactly as large as the frame, so nothing moves and a single pixel can
    // follow the fade.
    v.Photos = {SolidJpeg(64, 48, RgbColor(0, 250, 0)), SolidJpeg(64, 48, RgbColor(250, 0, 0))};
    ASSERT_TRUE(Render(v, "fade.avi"));
    const int n = 10;
    const Frames frames = Decode(v, 2 * n);
    ASSERT_EQ(frames.Count(), 2 * n);
    // Colours are listed as blue, green, red, unlike the arguments of RgbColor. Frame 4 is the
    // fifth of ten, so alpha is 0.5: blue 100 x 0.5 = 50 and green 250 x 0.5 = 125.
    struct Probe { int frame; int b, g, r; };
    // Frame 1 of the first photo: 1/10 over the background; the last one the
    // photo itself; frame 1 of the second: 1/10 of it over the first photo.
    for (const auto p : {Probe{0, 90, 25, 0}, {n / 2 - 1, 50, 125, 0}, {n - 1, 0, 250, 0}, {n, 0, 225, 25},
                         {2 * n - 1, 0, 0, 250}}) {
        const std::uint8_t* px = frames.At(p.frame, 30, 20);
        EXPECT_NEAR(px[0], p.b, 3) << "frame " << p.frame;
        EXPECT_NEAR(px[1], p.g, 3) << "frame " << p.frame;
        EXPECT_NEAR(px[2], p.r, 3) << "frame " << p.frame;
    }
}

// Rebuilds the expected pictures step by step beside the engine's output, using the corners the
// engine recorded, and carries the finished picture of one photo on as the ground for the next.
TEST(PanZoomVideo, EveryFrameIsThePreviousPictureWithThePhotoBlendedAtItsPlace)
{
    // Photos of several sizes, two of one size in a row, and fades of an odd
    // and an even number of frames (the even one has exact halves): every
    // frame read back must be the last picture with the scaled photo blended
    // over it at its place on the camera path, byte for byte.
    auto patterned = [](int w, int h, int seed) {
        Bitmap bitmap(w, h);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < w; ++x) {
                row[x * 3] = static_cast<std::uint8_t>(x * 7 + seed);
                row[x * 3 + 1] = static_cast<std::uint8_t>(y * 5 + seed * 3);
                row[x * 3 + 2] = static_cast<std::uint8_t>((x ^ y) * 3);
            }
        }
        return EncodeJpeg(bitmap);
    };
    for (const auto& [fps, seconds] : {std::pair{7, 1}, std::pair{5, 2}}) {
        SCOPED_TRACE(::testing::Message() << fps << " fps, " << seconds << " s");
        Video v;
        BasicSettings(v.Engine, fps, seconds);
        v.Engine.Settings.Background = RgbColor(10, 20, 30);
        v.Photos = {patterned(100, 40, 1), patterned(40, 100, 2), patterned(40, 100, 3), patterned(67, 51, 4)};
        ASSERT_TRUE(Render(v, "blend.avi"));
        const int n = fps * seconds;
        const int count = n * static_cast<int>(v.Photos.size());
        const Frames frames = Decode(v, count);
        ASSERT_EQ(frames.Count(), count);
        ASSERT_EQ(v.Engine.Corners.size(), v.Photos.size());

        // The first photo has no picture before it and fades in over the plain background.
        Bitmap last(FrameW, FrameH);
        last.Fill(v.Engine.Settings.Background);
        for (size_t k = 0; k < v.Photos.size(); ++k) {
            // The photo is decoded from the same JPEG bytes the engine got, so the loss of the
            // encoding is on both sides and an exact comparison is possible.
            JpegImage jpeg;
            Bitmap photo, scaled;
            ASSERT_TRUE(jpeg.LoadFromBytes(v.Photos[k]) && jpeg.Decode(photo));
            const QSize cover = PanZoomCoverSize(photo.Width(), photo.Height(), FrameW, FrameH);
            ASSERT_TRUE(ResampleBicubic24(photo, scaled, cover.width(), cover.height()));
            const TPanZoomPath path =
                PanZoomCameraPath(v.Engine.Corners[k], FrameW, FrameH, scaled.Width(), scaled.Height());
            // The position is added up step by step instead of computed as i x step: the two can
            // differ in the last bits, and truncation could turn that into a whole pixel.
            double px = path.X0, py = path.Y0;
            // The blend always reads from last and writes to picture. Blending over the frame just
            // made would let the photo come in too fast.
            Bitmap picture = last;
            for (int i = 1; i <= n; ++i) {
                // The position is read before the step is added, so frame 1 stands at the start of
                // the path and frame n one step short of its end.
                const int x0 = static_cast<int>(DelphiTrunc(px));
                const int y0 = static_cast<int>(DelphiTrunc(py));
                px += static_cast<double>(path.X1 - path.X0) / n;
                py += static_cast<double>(path.Y1 - path.Y0) / n;
                // Runs from 1/n to exactly 1, so the last frame shows the photo without a trace of
                // the picture below.
                const double alpha = static_cast<double>(i) / n;
                // i counts from 1 and the file's frames from 0: with 7 frames a photo, the first
                // frame of photo 1 is 1 x 7 + 1 - 1 = 7.
                const int frame = static_cast<int>(k) * n + i - 1;
                int wrong = 0;
                for (int y = 0; y < FrameH; ++y) {
                    for (int x = 0; x < FrameW; ++x) {
                        for (int c = 0; c < 3; ++c) {
                            const int under = last.ScanLine(y)[x * 3 + c];
                            int expected = under;
                            const int sx = x - x0, sy = y - y0;
                            // Where the scaled photo does not reach, the previous picture stays as
                            // it is.
                            if (sx >= 0 && sy >= 0 && sx < scaled.Width() && sy < scaled.Height()) {
                                const int over = scaled.ScanLine(sy)[sx * 3 + c];
                                // Exact halves go to the even neighbour in the default rounding
                                // mode: 101 over 100 at alpha 0.5 gives 100.5 and so 100. Plain
                                // rounding up would differ by one level.
                                expected = static_cast<int>(std::nearbyint(over * alpha + (1.0 - alpha) * under));
                            }
                            picture.ScanLine(y)[x * 3 + c] = static_cast<std::uint8_t>(expected);
                            // The comparison comes first, so wrong counts each bad channel value
                            // while only the first three are printed.
                            if (frames.At(frame, x, y)[c] != expected && ++wrong <= 3)
                                ADD_FAILURE() << "photo " << k << " frame " << i << " at " << x << "," << y
                                              << " channel " << c << ": " << int(frames.At(frame, x, y)[c])
                                              << ", expected " << expected;
                        }
                    }
                }
                // Stops at the first bad frame, as an error would carry on into the photos that
                // follow.
                ASSERT_EQ(wrong, 0) << "photo " << k << " frame " << i;
            }
            // The expected picture is handed on, not the decoded one, so the model stays
            // independent of the engine's output.
            last = picture;
        }
    }
}

TEST(PanZoomVideo, TitlePageAndLyricBandInTheirColours)
{
    Video v;
    BasicSettings(v.Engine, 5, 1);
    TPanZoomSettings& s = v.Engine.Settings;
    // Sets the engine's width and the local copy in one go, so that the test's geometry matches
    // what is rendered.
    const int W = s.Width = 160;
    const int H = s.Height = 120;
    s.TitlePage = true;
    s.Title = "WWWW";
    s.TitleFont = QFont("DejaVu Sans", 14);
    s.TitleColor = RgbColor(255, 0, 0);
    s.ShowDate = true;
    s.Date = "2026";
    s.DateFont = QFont("DejaVu Sans", 8);
    s.DateColor = RgbColor(0, 255, 0);
    s.LyricFont = QFont("DejaVu Sans", 12);
    s.LyricColor = RgbColor(0, 0, 255);
    s.Background = RgbColor(0, 0, 0);
    v.Engine.Lyrics.Items = {TLRCRcd{400, "MMM"}};
    // The lines are put in directly, so their count has to be set by hand along with them.
    v.Engine.Lyrics.Count = 1;
    v.Engine.Lyrics.ar = "A";
    v.Engine.Lyrics.ti = "B";
    v.Photos = {SolidJpeg(160, 120, RgbColor(128, 128, 128))};
    ASSERT_TRUE(Render(v, "title.avi"));
    // Five frames of title page, then five of the photo: frames 0 and 3 below lie on the page, and
    // frame 9 is the photo at full strength.
    const Frames frames = Decode(v, 10);
    ASSERT_EQ(frames.Count(), 10);

    const QSize lyric = SmoothTextSize("MMM", s.LyricFont);
    // The lyric band is one text line high and ends 10 pixels above the bottom edge.
    const int bandTop = H - lyric.height() - 10;
    auto count = [&](int frame, int top, int bottom, auto pred) {
        int n = 0;
        // Rows outside the picture are cut off, so a caller may pass a range that reaches beyond
        // it.
        for (int y = std::max(0, top); y < std::min(H, bottom); ++y)
            for (int x = 0; x < W; ++x)
                n += pred(frames.At(frame, x, y)) ? 1 : 0;
        return n;
    };
    // The limits leave room for smoothed letter edges, and the photo's grey of 128 passes none of
    // the three tests.
    auto red = [](const std::uint8_t* p) { return p[2] > 180 && p[1] < 60 && p[0] < 60; };
    auto green = [](const std::uint8_t* p) { return p[1] > 180 && p[2] < 60 && p[0] < 60; };
    auto blue = [](const std::uint8_t* p) { return p[0] > 180 && p[1] < 90 && p[2] < 90; };
    // The title's red lies above the date's green, both on the page.
    const QSize title = SmoothTextSize(s.Title, s.TitleFont);
    const QSize date = SmoothTextSize(s.Date, s.DateFont);
    // The page centres a block of twice both text heights. With heights of 20 and 12, for example,
    // it starts at (120 - 64) / 2 = 28, and the date is looked for from row 28 + 40 + 12 = 80
    // down.
    const int top = (H - 2 * (title.height() + date.height())) / 2;
    ASSERT_GT(top, 0);
    EXPECT_GT(count(0, top, top + title.height(), red), 10);
    EXPECT_EQ(count(0, top + title.height(), H, red), 0);
    EXPECT_GT(count(0, top + 2 * title.height() + date.height(), H, green), 0);
    EXPECT_EQ(count(0, 0, top + title.height(), green), 0);
    // The first line is reached at 400 ms (frame 2): its blue stays in the band.
    EXPECT_GT(count(3, bandTop, bandTop + lyric.height(), blue), 5);
    EXPECT_GT(count(9, bandTop, bandTop + lyric.height(), blue), 5);
    EXPECT_EQ(count(9, 0, bandTop, blue), 0);
    // Before it the band shows artist "-" title.
    EXPECT_GT(count(0, bandTop, bandTop + lyric.height(), blue), 0);
}

TEST(PanZoomVideo, AFullDiskStopsTheRunWithItsMessage)
{
    Video v;
    BasicSettings(v.Engine, 25, 1);
    v.Photos = {SolidJpeg(64, 48, RgbColor(200, 0, 0)), SolidJpeg(64, 48, RgbColor(0, 200, 0)),
                SolidJpeg(64, 48, RgbColor(0, 0, 200)), SolidJpeg(64, 48, RgbColor(200, 200, 0))};
    // A complete run first gives the true file size, from which the two limits are taken.
    ASSERT_TRUE(Render(v, "whole.avi"));
    const qint64 whole = QFileInfo(v.File).size();
    const int total = static_cast<int>(v.Engine.AcAviFrameCount());

    struct Case { const char* name; qint64 limit; bool stopsEarly; };
    // The file's writes are buffered: a disk that fills early stops the run
    // some frames later, one that fills at the end fails it when it closes.
    for (const Case& c : {Case{"early", whole / 5, true}, {"at the index", whole - 8, false}}) {
        SCOPED_TRACE(c.name);
        TqzAviClass writer;
        int lastDone = 0;
        // Set anew in each pass, because the callback refers to that pass's own lastDone.
        v.Engine.OnProgress = [&lastDone](int done, int) { lastDone = done; };
        bool made = true;
        {
            // The limit holds only inside this block and is gone before the results are checked.
            FileSizeLimit full(static_cast<unsigned long long>(c.limit));
            made = v.Engine.MakeAviVideo(writer, v.File, [](TqzAviClass& w) {
                w.CompressOptions.Codec = TAviCodec::RawBgr24;
                return true;
            });
        }
        EXPECT_FALSE(made);
        // Both cases end in the same message, whether a frame or the closing of the file failed.
        EXPECT_EQ(v.Engine.ErrorText, QString::fromUtf8("生成视频出错！"));
        if (c.stopsEarly)
            EXPECT_LT(lastDone, total);
        else
            EXPECT_EQ(lastDone, total);
    }
}

TEST(PanZoomVideo, LyricCursorTable)
{
    TPanZoomVideo engine;
    engine.Settings.FramesPerSecond = 10;
    engine.Lyrics.Items = {TLRCRcd{0, "a"}, TLRCRcd{0, "b"}, TLRCRcd{1000, "c"}};
    engine.Lyrics.Count = 3;
    engine.Lyrics.Offset = 500;
    // At 10 frames per second, frame q stands at q x 100 ms. The offset of 500 moves the two lines
    // at 0 ms to frame 5 and the one at 1000 ms to frame 15; the cursor is the number of lines
    // reached so far.
    struct CursorCase { int q, cursor; };
    // Lines due together are caught up one a frame; the offset delays them.
    for (const auto c : {CursorCase{0, 0}, {4, 0}, {5, 1}, {6, 2}, {7, 2}, {14, 2}, {15, 3}, {40, 3}}) {
        // The cursor is kept between calls and moves on by at most one, so the rows depend on
        // their order: frame 6 reaches the second line only because frame 5 took the first.
        engine.GetLRCPos(c.q);
        EXPECT_EQ(engine.Lyrics.Cursor, c.cursor) << c.q;
    }
}

TEST(PanZoomVideo, BadInputFailsCleanly)
{
    Video v;
    BasicSettings(v.Engine, 25, 1);
    v.Photos = {QByteArray("not a jpeg"), SolidJpeg(64, 48, RgbColor(10, 20, 30))};
    // An unreadable photo keeps the previous frame for its time.
    ASSERT_TRUE(Render(v, "bad.avi"));
    // Two photos of 25 frames: the unreadable one still takes its full time.
    EXPECT_EQ(IntField(FirstStream(ProbeStreams(v.File), "video"), "nb_read_frames"), 50);

    TPanZoomVideo engine;
    BasicSettings(engine, 25, 1);
    engine.PhotoCount = 1;
    engine.PhotoJpeg = [](int) { return QByteArray(); };
    TqzAviClass writer;
    const QString dir = MakeTestDir("panzoom-bad");
    // The folder "missing" does not exist, so the file cannot be created.
    EXPECT_FALSE(engine.MakeAviVideo(writer, dir + "/missing/x.avi"));
    // Only the beginning is compared, as more text may follow the fixed words.
    EXPECT_TRUE(engine.ErrorText.startsWith(QString::fromUtf8("创建视频文件："))) << engine.ErrorText.toStdString();
    // A cancelled compressor choice: no message and no file.
    EXPECT_FALSE(engine.MakeAviVideo(writer, dir + "/c.avi", [](TqzAviClass&) { return false; }));
    // The message of the failed run before must be cleared, since false with an empty ErrorText is
    // how a caller can tell a cancelled choice from an error.
    EXPECT_TRUE(engine.ErrorText.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir + "/c.avi"));
}
