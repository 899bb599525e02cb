// The enhanced album's play time and video frames, the animations' lengths,
// and the frame rate and frame size rules of the video page.
#include "enhanced/VideoLength.h"
#include "tests/media/MediaTestPictures.h"
#include "tests/media/VideoMusicTestSupport.h"

#include "enhanced/WizardSettings.h"
#include "platform/BmpStream.h"
#include "tools/SceneFileWriter.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

// ---- Playback rows -------------------------------------------------------------

TEST(VideoLength, PlaybackRowTextsBecomeTimes)
{
    // Both parsers get the same text, because they treat fractions and unreadable numbers
    // differently.
    struct Case { const char* text; int durationMs; int effectMs; };
    // Display times keep whole seconds only: "2.25 s" gives 2000 ms there but 2250 ms as an
    // effect. Text without a usable number, "inf s" among it, counts as 0 for the display and as
    // 1500 ms for the effect. A negative number comes through as -1000 for the display but stops
    // at 0 for the effect.
    for (const Case& c : {Case{"5 s", 5000, 5000}, {"1.5 s", 1000, 1500}, {" s", 0, 1500}, {"0.25 s", 0, 250},
                          {"12 s", 12000, 12000}, {"2.25 s", 2000, 2250}, {"1.5", 1000, 1500},
                          {"abc s", 0, 1500}, {"", 0, 1500}, {"-1 s", -1000, 0}, {"inf s", 0, 1500}}) {
        EXPECT_EQ(PlaybackDurationMs(c.text), c.durationMs) << c.text;
        EXPECT_EQ(PlaybackEffectTimeMs(c.text), c.effectMs) << c.text;
    }
    // Cells are read by place: the first is the display time, the fourth the appear time, the
    // fifth the disappear time. The blank " s" falls back to 1500 ms.
    const TPhotoPlayTimes row = PlaybackRowTimes({"7 s", "Random", "Effect 3", "0.5 s", " s", "100%"});
    EXPECT_EQ(row.DisplayMs, 7000);
    EXPECT_EQ(row.AppearMs, 500);
    EXPECT_EQ(row.DisappearMs, 1500);
    // A row may end early; both missing effect cells count as 1500 ms.
    const TPhotoPlayTimes shortRow = PlaybackRowTimes({"3 s"});
    EXPECT_EQ(shortRow.DisplayMs, 3000);
    EXPECT_EQ(shortRow.AppearMs, 1500);
    EXPECT_EQ(shortRow.DisappearMs, 1500);
}

// ---- The album's play time and the video's frames ----------------------------

TEST(VideoLength, AcAviFrameCountFromPhotosAnimationsAndMusic)
{
    // Each photo takes 5000 + 1500 + 1500 = 8000 ms, so three last 24000 ms and fill 24000 * 25 /
    // 1000 = 600 frames, the base that the cases below vary.
    const std::vector<TPhotoPlayTimes> three(3, TPhotoPlayTimes{5000, 1500, 1500});
    struct Case {
        const char* what;
        TVideoLengthInput input;
        int frames, albumMs, videoMs;
    };
    // Starts each case from a fresh input, so that a change made for one cannot reach the next.
    auto with = [&](auto change) {
        TVideoLengthInput input;
        input.Photos = three;
        change(input);
        return input;
    };
    // Frame counts are cut, not rounded. Hiding and showing together saves one 1500 ms effect for
    // each of the three photos: 24000 - 4500 = 19500 ms, which is 487.5 frames and gives 487.
    const Case cases[] = {
        {"plain", with([](TVideoLengthInput&) {}), 600, 24000, 24000},
        {"hide and show together", with([](TVideoLengthInput& i) { i.HideAndShowTogether = true; }), 487, 19500,
         19500},
        {"end animation, together", with([](TVideoLengthInput& i) {
             // With the effects together the end animation is added whole: 19500 + 10000 = 29500
             // ms.
             i.HideAndShowTogether = true;
             i.EndAnimation = true;
             i.EndAnimationMs = 10000;
         }),
         737, 29500, 29500},
        {"end animation", with([](TVideoLengthInput& i) {
             // With the effects apart the total is one 1500 ms effect less than the plain sum:
             // 24000 + 10000 - 1500 = 32500 ms, or 812.5 frames, cut to 812.
             i.EndAnimation = true;
             i.EndAnimationMs = 10000;
         }),
         812, 32500, 32500},
        {"end animation not shown", with([](TVideoLengthInput& i) { i.EndAnimationMs = 10000; }), 600, 24000,
         24000},
        {"start animation", with([](TVideoLengthInput& i) {
             i.StartAnimation = true;
             i.StartAnimationMs = 3000;
         }),
         675, 27000, 27000},
        {"extend by music", with([](TVideoLengthInput& i) {
             // Music changes only the video's length and its frames; the album's length stays
             // 24000 ms.
             i.MusicLengthMs = 60000;
             i.ExtendVideoByMusic = true;
         }),
         1500, 24000, 60000},
        {"shorter music does not shorten when extending", with([](TVideoLengthInput& i) {
             i.MusicLengthMs = 10000;
             i.ExtendVideoByMusic = true;
         }),
         600, 24000, 24000},
        {"cut by music", with([](TVideoLengthInput& i) {
             // 10010 ms make 250.25 frames: the odd 10 ms get no frame, though VideoLengthMs still
             // reports them.
             i.MusicLengthMs = 10010;
             i.CutVideoByMusic = true;
         }),
         250, 24000, 10010},
        {"music not measured", with([](TVideoLengthInput& i) {
             // A length of 0 stands for unknown. Taken at its word it would cut the video to
             // nothing, so both flags have no effect here.
             i.MusicLengthMs = 0;
             i.CutVideoByMusic = true;
             i.ExtendVideoByMusic = true;
         }),
         600, 24000, 24000},
        {"30 fps", with([](TVideoLengthInput& i) { i.FrameRateText = "30"; }), 720, 24000, 24000},
        {"29.97 fps", with([](TVideoLengthInput& i) { i.FrameRateText = "29.97"; }), 719, 24000, 24000},
        {"not a number counts 25", with([](TVideoLengthInput& i) { i.FrameRateText = "fast"; }), 600, 24000, 24000},
        {"0 fps counts 25", with([](TVideoLengthInput& i) { i.FrameRateText = "0"; }), 600, 24000, 24000},
        {"no photos", TVideoLengthInput{}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TVideoLength length = AcAviFrameCount(c.input);
        EXPECT_EQ(length.FrameCount, c.frames);
        EXPECT_EQ(length.AlbumLengthMs, c.albumMs);
        EXPECT_EQ(length.VideoLengthMs, c.videoMs);
    }
}

// ---- Start and end animations ------------------------------------------------

TEST(VideoLength, AnimationPlayLengthByKind)
{
    const QString dir = MakeTestDir("animlength");
    // A GIF of 10 frames of 8 hundredths of a second each.
    std::vector<TestGifFrame> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back(GifFrame(0, 0, 4, 4, static_cast<std::uint8_t>(i % 3), DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 8));
    ASSERT_TRUE(WriteTestGif(dir + "/ten.gif", 4, 4, frames));
    // A sheet of 4 x 2 frames of 200 x 100 with 100 ms each.
    ASSERT_TRUE(SaveBmpFile(MakeSolid(800, 200, PixelFormat::pf24bit, Bgr{1, 2, 3}), dir + "/sheet_200x100_100.bmp"));
    ASSERT_TRUE(SaveBmpFile(MakeSolid(800, 200, PixelFormat::pf24bit, Bgr{1, 2, 3}), dir + "/plain.bmp"));
    ASSERT_TRUE(SaveBmpFile(MakeSolid(800, 200, PixelFormat::pf24bit, Bgr{1, 2, 3}), dir + "/wide_300x100.bmp"));
    // A ".bmpex": frame width, height, count, then a 16-bit delay a frame.
    QByteArray bmpex(12, '\0');
    const std::int32_t head[3] = {10, 10, 3};
    std::memcpy(bmpex.data(), head, 12);
    for (const std::uint16_t delay : {std::uint16_t(100), std::uint16_t(250), std::uint16_t(650)})
        bmpex.append(reinterpret_cast<const char*>(&delay), 2);
    ASSERT_TRUE(WriteTestFile(dir + "/three.bmpex", bmpex + QByteArray(40, 'b')));
    // 16 bytes hold the 12-byte header and only two of the three delays.
    ASSERT_TRUE(WriteTestFile(dir + "/cut.bmpex", bmpex.left(16)));
    ASSERT_TRUE(WriteTestFile(dir + "/broken.gif", "GIF89a"));
    ASSERT_TRUE(WriteTestFile(dir + "/broken_10x10.bmp", "BM"));

    struct Case { const char* file; int sceneMs; int length; };
    // The player plays a chosen scene to its end over every kind.
    for (const Case& c : {Case{"ten.gif", 0, 800}, {"ten.gif", 5000, 5000}, {"ten.gif", 500, 800},
                          {"sheet_200x100_100.bmp", 0, 800}, {"sheet_200x100_100.bmp", 3000, 3000},
                          {"plain.bmp", 0, 0}, {"wide_300x100.bmp", 0, 800},  // 2 x 2 whole frames of 200 ms
                          {"three.bmpex", 0, 1000}, {"three.bmpex", 4000, 4000}, {"cut.bmpex", 3000, 0},
                          {"broken.gif", 0, 0}, {"broken_10x10.bmp", 3000, 0}, {"missing.avi", 2000, 0},
                          {"notes.txt", 2000, 0}}) {
        // The longer of the file's own length and the scene wins: 5000 over 800, but 800 over 500.
        // A file whose own length cannot be read gives 0 whatever the scene says.
        EXPECT_EQ(AnimationPlayLength(dir + "/" + c.file, c.sceneMs), c.length) << c.file << " " << c.sceneMs;
    }
}

// The start and end animations as the wizard holds them last as long as the
// additional scene chosen for them; the end animation's scene counts only
// when its file is there.
TEST(VideoLength, AnimationLengthsTakeTheChosenScene)
{
    const QString dir = MakeTestDir("animscene");
    const QString sheet = dir + "/sheet_200x100_100.bmp";  // 8 frames of 100 ms
    ASSERT_TRUE(SaveBmpFile(MakeSolid(800, 200, PixelFormat::pf24bit, Bgr{1, 2, 3}), sheet));
    ASSERT_TRUE(WriteTestFile(dir + "/long.qz3ds", WriteSceneFile(NewSceneSpec(3000))));
    ASSERT_TRUE(WriteTestFile(dir + "/short.qz3ds", WriteSceneFile(NewSceneSpec(500))));
    struct Case {
        int index;
        const char* scene;
        int ms;
    };
    // Index 0 means no scene, so even the long one leaves the sheet's 800 ms. A scene shorter than
    // the sheet, or one whose file is missing, does so too.
    for (const Case& c : {Case{0, "long.qz3ds", 800}, {1, "long.qz3ds", 3000}, {1, "short.qz3ds", 800},
                          {1, "missing.qz3ds", 800}, {2, "long.qz3ds", 3000}}) {
        TWizardSettings s;
        s.Edit3 = sheet;
        // Both path controls hold the same sheet, and both lists the same index and hint, so one
        // expected length serves both calls.
        s.ComboBox28.Text = sheet;
        s.ListBox1ItemIndex = s.ListBox2ItemIndex = c.index;
        s.ListBox1Hint = s.ListBox2Hint = dir + "/" + c.scene;
        EXPECT_EQ(AcPTDHTM(s), c.ms) << c.index << " " << c.scene;
        EXPECT_EQ(AcPWDHTM(s), c.ms) << c.index << " " << c.scene;
    }
}

TEST(VideoLength, AnimationPlayLengthOfAVideo)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("animvideo");
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=size=32x32:rate=25:duration=2", "-c:v", "mpeg4"},
                               dir + "/end.avi"));
    // 40 ms is one frame at 25 a second. The 7000 ms below are the scene's own number, not a
    // measured one, and must match exactly.
    EXPECT_NEAR(AnimationPlayLength(dir + "/end.avi"), 2000, 40);
    EXPECT_EQ(AnimationPlayLength(dir + "/end.avi", 7000), 7000);
}

// ---- Frame rate and frame size controls --------------------------------------

TEST(VideoLength, FrameRateButtons)
{
    struct Case { const char* text; const char* down; const char* up; };
    // A fraction moves to the whole number on either side: 29.97 goes down to 29 and up to 30, not
    // 31. Results stay within 1 to 1000, empty text counts as 0, and a number too large to read
    // gives 25 both ways.
    for (const Case& c : {Case{"25", "24", "26"}, {"29.97", "29", "30"}, {"30", "29", "31"}, {"29", "28", "30"},
                          {"1", "1", "2"}, {"1000", "999", "1000"}, {"", "1", "1"}, {"12fps", "11", "13"},
                          {"99999999999", "25", "25"}}) {
        EXPECT_EQ(FrameRateDown(c.text), c.down) << c.text;
        EXPECT_EQ(FrameRateUp(c.text), c.up) << c.text;
    }
    // Character 8 is the backspace, which has to pass or typed digits could not be deleted.
    for (const QChar key : {QChar('0'), QChar('9'), QChar(8)})
        EXPECT_TRUE(FrameRateKeyAccepted(key)) << int(key.unicode());
    for (const QChar key : {QChar('.'), QChar('a'), QChar('-'), QChar(' ')})
        EXPECT_FALSE(FrameRateKeyAccepted(key)) << int(key.unicode());
}

TEST(VideoLength, FrameSizeListAndSupersampling)
{
    const QStringList items = VideoFrameSizeItems();
    ASSERT_EQ(items.size(), 17);
    EXPECT_EQ(items[VideoFrameSizeDefault], "800 X 600");
    EXPECT_EQ(items[VideoFrameSizeCustom], QString::fromUtf8("自定义"));
    struct Case { int index; bool named; int w, h; };
    // An index without a fixed size, be it the custom entry 16 or one outside the list, returns
    // false and leaves w and h alone, so the 11 and 22 set beforehand must survive.
    for (const Case& c : {Case{0, true, 200, 150}, {4, true, 352, 288}, {8, true, 480, 576}, {13, true, 704, 576},
                          {15, true, 800, 600}, {16, false, 11, 22}, {-1, false, 11, 22}, {17, false, 11, 22}}) {
        int w = 11, h = 22;
        EXPECT_EQ(VideoFrameSizeOf(c.index, w, h), c.named) << c.index;
        EXPECT_EQ(w, c.w) << c.index;
        EXPECT_EQ(h, c.h) << c.index;
        // Every entry's text names its size.
        if (c.named) {
            EXPECT_EQ(items[c.index], QString("%1 X %2").arg(c.w).arg(c.h));
        }
    }

    struct Sample { int screenW, screenH, w, h; bool off; bool on; };
    // The doubled frame has to fit the screen: 541 lines would need 1082 of 1080, and 400 columns
    // 800 of 799. 640 x 480 is refused although 1280 x 960 would fit, so the frame's own size has
    // a limit as well. The off switch overrides a size that otherwise qualifies.
    for (const Sample& s : {Sample{1920, 1080, 400, 300, false, true}, {1920, 1080, 400, 300, true, false},
                            {1920, 1080, 640, 480, false, false}, {1920, 1080, 638, 300, false, true},
                            {1920, 1080, 400, 541, false, false}, {799, 600, 400, 300, false, false}}) {
        EXPECT_EQ(SupersamplingForFrameSize(s.screenW, s.screenH, s.w, s.h, s.off), s.on)
            << s.w << "x" << s.h << " off " << s.off;
    }
}
