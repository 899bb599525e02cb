// Our SWF writer: movies taken apart by the test reader, frame by frame.
#include "flash/SwfFlashWriter.h"
#include "flash/SwfFormat.h"
#include "platform/OrderedJobs.h"
#include "tests/flash/FlashTestMovie.h"
#include "tests/flash/SwfReader.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int Fps = 4;

// The frame showing photo-phase time ms of a movie whose photos start at p0.
int FrameOf(int p0, int ms) { return p0 + ms * Fps / 1000; }

class SwfFlashWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("swfwriter"));
        writer.SetFrameRate(Fps);
    }
    SwfMovie Read(const QString& file)
    {
        SwfMovie movie;
        EXPECT_TRUE(ReadSwf(ReadTestFile(file), movie)) << movie.Problems.join(QLatin1Char('\n')).toStdString();
        return movie;
    }
    QString dir;
    TSwfFlashWriter writer;
};

TEST_F(SwfFlashWriterTest, TestMovieIsWellFormedAndTimed)
{
    FlashTestMovie t;
    const QString music = MakeTestMp3(dir, QStringLiteral("m.mp3"), 44100, 2, 12);
    ASSERT_FALSE(music.isEmpty());
    const QString lyrics = WriteFlashTestLyrics(dir, t);
    const QString file = dir + QStringLiteral("/t.swf");
    ASSERT_TRUE(WriteFlashTestMovie(writer, t, file, music, lyrics)) << writer.ErrorText.toStdString();
    const SwfMovie movie = Read(file);
    EXPECT_EQ(movie.Signature, QByteArray("CWS"));
    EXPECT_EQ(movie.Version, 8);
    EXPECT_EQ(movie.Width, 320);
    EXPECT_EQ(movie.Height, 240);
    EXPECT_EQ(movie.FrameRate, Fps);
    const int p0 = swf::PreloaderFrames;
    EXPECT_EQ(writer.FirstPhotoFrame(), p0);
    EXPECT_EQ(movie.FrameCount, p0 + t.PhotoMs() * Fps / 1000 + 1);
    EXPECT_EQ(movie.FrameCount, writer.FrameCount());

    // The preloader waits in frame 2 for the last frame; the last frame goes back to the first photo.
    ASSERT_GE(movie.Actions.size(), 2u);
    EXPECT_EQ(movie.Actions.front().first, 1);
    EXPECT_EQ(std::uint8_t(movie.Actions.front().second[0]), swf::ActionWaitForFrame);
    EXPECT_EQ(movie.Actions.back().first, movie.FrameCount - 1);
    EXPECT_EQ(std::uint8_t(movie.Actions.back().second[0]), swf::ActionGotoFrame);
    EXPECT_EQ(std::uint8_t(movie.Actions.back().second[3]), p0);

    // Photo poses: placement on its fitted box (240 × 180 at 40, 30), half alpha half way
    // into the fade, half the way in from the left half way into the move.
    struct Probe {
        const char* what;
        int ms;
        double tx, scale;
        int alpha;
    };
    const Probe probes[] = {
        {"photo 1 mid-hold", 3000, 40, 1.5, 256},
        {"photo 1 half way into its fade", 1000, 40, 1.5, 128},
        {"photo 2 half way in from the left", 5000, 40 - 140, 1.5, 256},
        {"photo 2 mid-hold", 7000, 40, 1.5, 256},
        {"photo 3 mid-hold", 9500, 40, 1.5, 256},
    };
    std::map<int, int> photoChars;
    for (const Probe& p : probes) {
        const auto list = DisplayListAt(movie, FrameOf(p0, p.ms));
        ASSERT_TRUE(list.count(swf::DepthPhoto)) << p.what;
        const SwfPlaced& photo = list.at(swf::DepthPhoto);
        EXPECT_NEAR(photo.M.Tx, p.tx, 0.1) << p.what;
        EXPECT_NEAR(photo.M.Ty, 30, 0.1) << p.what;
        EXPECT_NEAR(photo.M.A, p.scale, 0.001) << p.what;
        EXPECT_EQ(photo.AlphaMul < 0 ? 256 : photo.AlphaMul, p.alpha) << p.what;
        EXPECT_TRUE(list.count(swf::DepthBackColor)) << p.what;
        EXPECT_TRUE(list.count(swf::DepthTitle)) << p.what;
        EXPECT_EQ(list.count(std::uint16_t(swf::DepthSprinkle)), p.ms >= 4000 && p.ms < 8000 ? 1u : 0u) << p.what;
        ASSERT_TRUE(list.count(std::uint16_t(swf::DepthSprinkle + 1))) << p.what;
        const SwfPlaced& glow = list.at(std::uint16_t(swf::DepthSprinkle + 1));
        EXPECT_EQ(glow.Blend, swf::BlendAdd) << p.what;
        EXPECT_NEAR(glow.M.Tx, t.Width - t.SprinkleSide, 0.1) << p.what;
        EXPECT_NEAR(glow.M.Ty, 0, 0.1) << p.what;
        EXPECT_EQ(list.count(swf::DepthLyric), p.ms >= t.LyricFromMs && p.ms < t.LyricToMs ? 1u : 0u) << p.what;
        photoChars[p.ms / 4000] = photo.CharId;
    }
    EXPECT_EQ(photoChars.size(), 3u);
    EXPECT_NE(photoChars[0], photoChars[1]);
    EXPECT_NE(photoChars[1], photoChars[2]);

    // Music starts with the first photo, all its samples stored.
    ASSERT_EQ(movie.Sounds.size(), 1u);
    EXPECT_EQ(movie.Sounds[0].RateCode, 3);
    EXPECT_EQ(movie.Sounds[0].Channels, 2);
    EXPECT_GE(std::int64_t(movie.Sounds[0].SampleCount), 12 * 44100);
    ASSERT_EQ(movie.SoundStarts.size(), 1u);
    EXPECT_EQ(movie.SoundStarts[0].first, p0);
}

TEST_F(SwfFlashWriterTest, PicturesChooseTheirTags)
{
    struct Case {
        const char* what;
        bool jpeg;
        bool alpha;
        std::uint16_t tag;
    };
    const Case cases[] = {
        {"opaque, lossless", false, false, swf::TagDefineBitsLossless},
        {"alpha, lossless", false, true, swf::TagDefineBitsLossless2},
        {"opaque, JPEG", true, false, swf::TagDefineBitsJPEG2},
        {"alpha, JPEG", true, true, swf::TagDefineBitsJPEG3},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writer.CreateFlash(200, 100, 200, 100, c.jpeg, nullptr));
        const QByteArray photo = SolidBmpEx(64, 32, {RgbColor(10, 200, 30)}, {1}, 0,
                                            c.alpha ? std::vector<int>{128} : std::vector<int>{});
        ASSERT_TRUE(writer.AddPhoto(Bytes(photo), Size(photo), 1000, 1, 0, 1, 0, false, false, {}, {}, 9, 0, false,
                                    false, false, false, false, 1, 0));
        const QString file = dir + QStringLiteral("/tags.swf");
        ASSERT_TRUE(writer.FlashToFile(file)) << writer.ErrorText.toStdString();
        const SwfMovie movie = Read(file);
        int photoBitmaps = 0;
        for (const SwfBitmap& b : movie.Bitmaps)
            if (b.Code == c.tag && (c.jpeg || (b.Width == 64 && b.Height == 32)))
                ++photoBitmaps;
        EXPECT_EQ(photoBitmaps, 1) << c.what;
        // Not enlarged: the photo stands at its own size in the middle.
        const auto list = DisplayListAt(movie, swf::PreloaderFrames);
        EXPECT_NEAR(list.at(swf::DepthPhoto).M.Tx, 68, 0.1) << c.what;
        EXPECT_NEAR(list.at(swf::DepthPhoto).M.Ty, 34, 0.1) << c.what;
    }
}

// A photo large enough to be deflated in pieces comes back pixel for pixel,
// its stream whole and its check value right (the reader inflates it).
TEST_F(SwfFlashWriterTest, LargePhotosInflateToTheirPixels)
{
    const int w = 720, h = 500;
    Bitmap photo(w, h, PixelFormat::pf24bit);
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = photo.ScanLine(y);
        for (int x = 0; x < w * 3; ++x) {
            // Noise on half of each row, so that pieces differ in how they pack.
            seed = seed * 1664525u + 1013904223u;
            row[x] = x < w * 3 / 2 ? std::uint8_t(seed >> 24) : std::uint8_t((x / 3 + y) & 0xFF);
        }
    }
    QByteArray stream;
    const std::int32_t head[3] = {w, h, 1};
    stream.append(reinterpret_cast<const char*>(head), sizeof head);
    stream.append("\x01\x00", 2);
    stream += WriteBmpStream(photo);
    ASSERT_TRUE(writer.CreateFlash(800, 600, 800, 600, false, nullptr));
    ASSERT_TRUE(writer.AddPhoto(Bytes(stream), Size(stream), 1000, 1, 0, 1, 0, false, false, {}, {}, 9, 0, false, false,
                                false, false, false, 1, 0));
    const QString file = dir + QStringLiteral("/large.swf");
    ASSERT_TRUE(writer.FlashToFile(file)) << writer.ErrorText.toStdString();
    const SwfMovie movie = Read(file);
    const SwfBitmap* found = nullptr;
    for (const SwfBitmap& b : movie.Bitmaps)
        if (b.Width == w && b.Height == h)
            found = &b;
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->Pixels.size(), qsizetype(w) * h * 4);
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 5) {
            const auto* px = reinterpret_cast<const std::uint8_t*>(found->Pixels.constData()) + (qsizetype(y) * w + x) * 4;
            const std::uint8_t* src = photo.ScanLine(y) + x * 3;
            ASSERT_EQ(px[0], 255) << x << "," << y;
            ASSERT_EQ(px[1], src[2]) << x << "," << y;
            ASSERT_EQ(px[2], src[1]) << x << "," << y;
            ASSERT_EQ(px[3], src[0]) << x << "," << y;
        }
}

TEST_F(SwfFlashWriterTest, AnimatedSheetsBecomeSpritesTimedByTheirDelays)
{
    ASSERT_TRUE(writer.CreateFlash(200, 100, 200, 100, false, nullptr));
    // Loading: 3 frames of 250, 500, 1000 ms = 1, 2, 4 frames at 4 fps. Opening: a still picture, 3 s.
    const QByteArray loading = SolidBmpEx(20, 20, {RgbColor(1, 1, 1), RgbColor(2, 2, 2), RgbColor(3, 3, 3)}, {250, 500, 1000}, 2);
    ASSERT_TRUE(writer.CreateLoading(RgbColor(0, 0, 0), Bytes(loading), Size(loading))) << writer.ErrorText.toStdString();
    const QByteArray opening = SolidBmpEx(50, 50, {RgbColor(9, 9, 9)}, {1});
    ASSERT_TRUE(writer.CreatePTDH(RgbColor(255, 255, 255), Bytes(opening), Size(opening)));
    const QByteArray photo = SolidBmpEx(20, 20, {RgbColor(5, 5, 5)}, {1});
    ASSERT_TRUE(writer.AddPhoto(Bytes(photo), Size(photo), 2000, 1, 0, 1, 0, false, false, {}, {}, 9, 0, false, false,
                                false, false, false, 1, 0));
    const QString file = dir + QStringLiteral("/sprite.swf");
    ASSERT_TRUE(writer.FlashToFile(file)) << writer.ErrorText.toStdString();
    const SwfMovie movie = Read(file);
    ASSERT_EQ(movie.SpriteFrames.size(), 1u);
    EXPECT_EQ(movie.SpriteFrames.begin()->second, 1 + 2 + 4);
    const auto first = DisplayListAt(movie, 0);
    ASSERT_TRUE(first.count(swf::DepthScreenPicture));
    EXPECT_EQ(first.at(swf::DepthScreenPicture).CharId, movie.SpriteFrames.begin()->first);
    // The opening stands 3 s (12 frames) after the preloader, then the photos begin.
    EXPECT_EQ(writer.FirstPhotoFrame(), swf::PreloaderFrames + 12);
    const auto opening12 = DisplayListAt(movie, swf::PreloaderFrames + 11);
    EXPECT_TRUE(opening12.count(swf::DepthScreenPicture));
    EXPECT_FALSE(opening12.count(swf::DepthPhoto));
    const auto photos = DisplayListAt(movie, writer.FirstPhotoFrame());
    EXPECT_FALSE(photos.count(swf::DepthScreenPicture));
    EXPECT_TRUE(photos.count(swf::DepthPhoto));
    EXPECT_EQ(movie.FrameCount, writer.FirstPhotoFrame() + 8 + 1);
}

// Players keep a sprite that a move asks to swap for another character, so a
// loading animation would stay on through the opening: the opening (animated
// or still) must be placed afresh after the loading animation is taken off.
TEST_F(SwfFlashWriterTest, TheOpeningIsPlacedAfreshWhereTheLoadingAnimationStood)
{
    const QByteArray loading = SolidBmpEx(20, 20, {RgbColor(1, 1, 1), RgbColor(2, 2, 2)}, {250, 250}, 2);
    const struct {
        const char* what;
        QByteArray opening;
    } cases[] = {
        {"animated opening", SolidBmpEx(40, 40, {RgbColor(7, 7, 7), RgbColor(8, 8, 8), RgbColor(9, 9, 9)}, {500, 500, 500}, 3)},
        {"still opening", SolidBmpEx(40, 40, {RgbColor(9, 9, 9)}, {1})},
    };
    const QByteArray photo = SolidBmpEx(20, 20, {RgbColor(5, 5, 5)}, {1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSwfFlashWriter w;
        w.SetFrameRate(4);
        ASSERT_TRUE(w.CreateFlash(200, 100, 200, 100, false, nullptr));
        ASSERT_TRUE(w.CreateLoading(RgbColor(0, 0, 0), Bytes(loading), Size(loading)));
        ASSERT_TRUE(w.CreatePTDH(RgbColor(255, 255, 255), Bytes(c.opening), Size(c.opening)));
        ASSERT_TRUE(w.AddPhoto(Bytes(photo), Size(photo), 2000, 1, 0, 1, 0, false, false, {}, {}, 9, 0, false, false,
                               false, false, false, 1, 0));
        const QString file = dir + QStringLiteral("/opening.swf");
        ASSERT_TRUE(w.FlashToFile(file)) << w.ErrorText.toStdString();
        const SwfMovie movie = Read(file); // also refuses a sprite swapped in place
        const int loadingChar = DisplayListAt(movie, 0).at(swf::DepthScreenPicture).CharId;
        std::vector<SwfPlaced> atOpening;
        for (const SwfPlaced& p : movie.Placements)
            if (p.Frame == swf::PreloaderFrames && p.Depth == swf::DepthScreenPicture)
                atOpening.push_back(p);
        ASSERT_EQ(atOpening.size(), 2u);
        EXPECT_EQ(atOpening[0].CharId, -2) << "the loading animation is not taken off first";
        EXPECT_FALSE(atOpening[1].Move);
        EXPECT_NE(atOpening[1].CharId, loadingChar);
        EXPECT_GE(atOpening[1].CharId, 0);
    }
}

TEST_F(SwfFlashWriterTest, LargeScreensShrinkIntoTheStageKeepingTheirShape)
{
    ASSERT_TRUE(writer.CreateFlash(200, 100, 200, 100, false, nullptr));
    const QByteArray opening = SolidBmpEx(400, 50, {RgbColor(9, 9, 9)}, {1});
    ASSERT_TRUE(writer.CreatePTDH(RgbColor(255, 255, 255), Bytes(opening), Size(opening)));
    const QString file = dir + QStringLiteral("/screen.swf");
    ASSERT_TRUE(writer.FlashToFile(file)) << writer.ErrorText.toStdString();
    const SwfMovie movie = Read(file);
    bool found = false;
    for (const SwfBitmap& b : movie.Bitmaps)
        found = found || (b.Width == 200 && b.Height == 25);
    EXPECT_TRUE(found) << "the 400 x 50 opening is not 200 x 25";
    const auto list = DisplayListAt(movie, swf::PreloaderFrames);
    ASSERT_TRUE(list.count(swf::DepthScreenPicture));
    EXPECT_NEAR(list.at(swf::DepthScreenPicture).M.Tx, 0, 0.1);
    EXPECT_NEAR(list.at(swf::DepthScreenPicture).M.Ty, 37, 0.1);
}

TEST_F(SwfFlashWriterTest, BadInputFailsWithAReason)
{
    EXPECT_FALSE(writer.AddPhoto(nullptr, 0, 1000, 1, 0, 1, 0, false, false, {}, {}, 9, 0, false, false, false, false,
                                 false, 1, 0));
    EXPECT_FALSE(writer.ErrorText.isEmpty()) << "a call before CreateFlash";
    EXPECT_FALSE(writer.CreateFlash(0, 100, 0, 100, false, nullptr));
    ASSERT_TRUE(writer.CreateFlash(320, 240, 320, 240, false, nullptr));
    QByteArray bad = SolidBmpEx(20, 20, {RgbColor(1, 2, 3)}, {1});
    bad[8] = 2; // two frames on a one-frame sheet
    EXPECT_FALSE(writer.AddPhoto(Bytes(bad), Size(bad), 1000, 1, 0, 1, 0, false, false, {}, {}, 9, 0, false, false,
                                 false, false, false, 1, 0));
    EXPECT_FALSE(writer.ErrorText.isEmpty());
    EXPECT_FALSE(writer.CreateTitle(Bytes(bad), 11, 0, 0));
    // Music that is no MP3, or none at all.
    const QString text = dir + QStringLiteral("/text.mp3");
    ASSERT_TRUE(WriteTestFile(text, QByteArray(5000, 'x')));
    EXPECT_FALSE(writer.AddSound(text, {}, {}, 12, 0, false, false, false, false, false, 1, 0));
    EXPECT_TRUE(writer.ErrorText.contains(QStringLiteral("text.mp3"))) << writer.ErrorText.toStdString();
    EXPECT_FALSE(writer.AddSound(dir + QStringLiteral("/none.mp3"), {}, {}, 12, 0, false, false, false, false, false, 1, 0));
    EXPECT_FALSE(writer.CreateSound(2));
    // An unwritable target.
    EXPECT_FALSE(writer.FlashToFile(dir + QStringLiteral("/no/such/folder/x.swf")));
    EXPECT_FALSE(writer.ErrorText.isEmpty());
}

TEST_F(SwfFlashWriterTest, MusicAtRatesAMovieCannotPlayIsConverted)
{
    struct Case {
        int rate, channels, rateCode, movieRate;
    };
    for (const Case c : {Case{48000, 2, 3, 44100}, Case{32000, 1, 3, 44100}, Case{24000, 1, 2, 22050},
                         Case{8000, 1, 1, 11025}, Case{22050, 2, 2, 22050}}) {
        const QString music = MakeTestMp3(dir, QStringLiteral("r%1.mp3").arg(c.rate), c.rate, c.channels, 2);
        ASSERT_FALSE(music.isEmpty());
        ASSERT_TRUE(writer.CreateFlash(100, 100, 100, 100, false, nullptr));
        ASSERT_TRUE(writer.AddSound(music, {}, {}, 12, 0, false, false, false, false, false, 1, 0))
            << c.rate << ": " << writer.ErrorText.toStdString();
        ASSERT_TRUE(writer.CreateSound(1));
        const QString file = dir + QStringLiteral("/music.swf");
        ASSERT_TRUE(writer.FlashToFile(file)) << writer.ErrorText.toStdString();
        const SwfMovie movie = Read(file);
        ASSERT_EQ(movie.Sounds.size(), 1u);
        EXPECT_EQ(movie.Sounds[0].RateCode, c.rateCode) << c.rate;
        EXPECT_EQ(movie.Sounds[0].Channels, c.channels) << c.rate;
        // Two seconds, give or take the coder's frames at either end.
        EXPECT_NEAR(double(movie.Sounds[0].SampleCount) / c.movieRate, 2.0, 0.15) << c.rate;
    }
}

// From now on every block of a picture's size gets a mapping of its own, given
// back to the system when freed. The allocator otherwise moves that threshold
// as blocks come and go, and whether a freed picture stays resident in one of
// its per-thread heaps then depends on which thread freed what before: a
// measure of what the writer holds on to would measure that history too.
bool MapPicturesApart()
{
#if defined(__GLIBC__)
    return mallopt(M_MMAP_THRESHOLD, 256 << 10) == 1;
#else
    return false;
#endif
}

TEST_F(SwfFlashWriterTest, MemoryDoesNotGrowWithThePhotoCount)
{
    if (!ResetPeakMemory() || PeakMemoryMiB() < 0 || !MapPicturesApart())
        GTEST_SKIP() << "the peak memory of the process cannot be read";
    // Photos of noise, which no compression makes small: 800 × 600 is 1.8 MiB a photo in the movie.
    const auto build = [&](int photos) {
        EXPECT_TRUE(writer.CreateFlash(800, 600, 800, 600, false, nullptr));
        std::uint32_t seed = 12345;
        for (int i = 0; i < photos; ++i) {
            QByteArray photo = SolidBmpEx(800, 600, {RgbColor(0, 0, 0)}, {1});
            for (qsizetype k = 14 + 54; k < photo.size(); ++k) {
                seed = seed * 1664525u + 1013904223u;
                photo[k] = char(seed >> 24);
            }
            EXPECT_TRUE(writer.AddPhoto(Bytes(photo), Size(photo), 1000, 1, 0, 1, 0, false, false, {}, {}, 9, 0,
                                        false, false, false, false, false, 1, 0));
        }
        const QString file = dir + QStringLiteral("/memory.swf");
        EXPECT_TRUE(writer.FlashToFile(file)) << writer.ErrorText.toStdString();
        writer.FreeFlashObj();
        EXPECT_GT(QFileInfo(file).size(), qint64(photos) * 800 * 600 * 3);
    };
    // The smaller movie keeps every worker busy several times over, so what
    // differs between the two is only what the writer would keep a photo. It
    // is built once first, so the allocator's per-thread arenas are already
    // as large as a full pipeline makes them when the base is read.
    const int few = 4 * int(std::max<std::size_t>(1, OrderedJobLimit()));
    const int many = few + 32;
    build(few);
    ASSERT_TRUE(ResetPeakMemory());
    const double base = PeakMemoryMiB();
    build(few);
    const double small = PeakMemoryMiB() - base;
    ASSERT_TRUE(ResetPeakMemory());
    build(many);
    const double large = PeakMemoryMiB() - base;
    // Thirty-two photos more held in memory would be 58 MiB more.
    EXPECT_LT(large - small, 12) << small << " MiB for " << few << " photos, " << large << " MiB for " << many;
}

TEST(PhotoEffectPoseTest, EffectsStartOutsideOrInvisibleAndEndInPlace)
{
    // A 100 × 50 photo at (60, 40) on a 220 × 130 stage.
    struct Case {
        int effect;
        double p;
        double dx, dy, scale, ax, ay, alpha;
    };
    const Case cases[] = {
        {1, 0.5, 0, 0, 1, 0, 0, 0.5},            // fade
        {2, 0, -160, -90, 1, 0, 0, 1},           // from the top left: just outside
        {5, 0.5, 0, 45, 1, 0, 0, 1},             // from the bottom, half way
        {7, 0, 160, 0, 1, 0, 0, 1},              // from the right
        {13, 0.25, 0, 67.5, 1, 0, 0, 0.25},      // fade + from the bottom
        {18, 0.5, 0, 0, 0.5, 60, 40, 1},         // zoom from the top left corner
        {26, 0.5, 0, 0, 0.5, 110, 65, 1},        // zoom from the centre
        {35, 1, 0, 0, 1, 110, 65, 1},            // fade + zoom, at its end
    };
    for (const Case& c : cases) {
        const SwfPose pose = PhotoEffectPose(c.effect, c.p, 60, 40, 100, 50, 220, 130);
        EXPECT_NEAR(pose.Dx, c.dx, 1e-9) << c.effect;
        EXPECT_NEAR(pose.Dy, c.dy, 1e-9) << c.effect;
        EXPECT_NEAR(pose.Scale, c.scale, 1e-9) << c.effect;
        if (c.scale != 1 || c.effect >= 18) {
            EXPECT_NEAR(pose.AnchorX, c.ax, 1e-9) << c.effect;
            EXPECT_NEAR(pose.AnchorY, c.ay, 1e-9) << c.effect;
        }
        EXPECT_NEAR(pose.Alpha, c.alpha, 1e-9) << c.effect;
    }
    for (int i = 0; i < 70; ++i) {
        const int e = PhotoEffectFor(0, i);
        EXPECT_TRUE(e >= 1 && e <= 35);
        EXPECT_NE(e, PhotoEffectFor(0, i + 1));
    }
}

} // namespace

namespace {

// The reader itself: a movie spoilt in one place is refused for that place.
TEST(SwfReaderTest, SpoiltMoviesAreRefused)
{
    const QString dir = MakeTestDir(QStringLiteral("swfreader"));
    TSwfFlashWriter writer;
    FlashTestMovie t;
    const QString file = dir + QStringLiteral("/t.swf");
    ASSERT_TRUE(WriteFlashTestMovie(writer, t, file));
    const QByteArray good = ReadTestFile(file);
    SwfMovie movie;
    ASSERT_TRUE(ReadSwf(good, movie)) << movie.Problems.join(QLatin1Char('\n')).toStdString();
    const QByteArray plain = QByteArray("FWS") + good.mid(3, 5) + qUncompress(
        [&] { // qUncompress wants the length first, big-endian
            QByteArray z = good.mid(8);
            const std::uint32_t n = movie.FileLength - 8;
            z.prepend(char(n & 0xFF)).prepend(char((n >> 8) & 0xFF)).prepend(char((n >> 16) & 0xFF)).prepend(char(n >> 24));
            return z;
        }());
    ASSERT_EQ(std::uint32_t(plain.size()), movie.FileLength);
    ASSERT_TRUE(ReadSwf(plain, movie)) << movie.Problems.join(QLatin1Char('\n')).toStdString();
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> spoil;
        const char* problem;
    };
    const Case cases[] = {
        {"FileLength one too many", [](QByteArray& b) { b[4] = char(b[4] + 1); }, "FileLength"},
        {"no End tag", [](QByteArray& b) { b.chop(2); b[4] = char(b[4] - 2); }, "End tag"},
        {"a frame more in the header", [&](QByteArray& b) {
             // The frame count follows the 5 + 4 × 15 bit stage rectangle (9 bytes) and the rate.
             b[8 + 9 + 2] = char(b[8 + 9 + 2] + 1); }, "frames"},
        {"a tag longer than the file", [](QByteArray& b) { b.chop(3); b[4] = char(b[4] - 3); }, "past the end"},
    };
    for (const Case& c : cases) {
        QByteArray bad = plain;
        c.spoil(bad);
        EXPECT_FALSE(ReadSwf(bad, movie)) << c.what;
        EXPECT_TRUE(movie.Problems.join(QLatin1Char('\n')).contains(QLatin1String(c.problem)))
            << c.what << ": " << movie.Problems.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
