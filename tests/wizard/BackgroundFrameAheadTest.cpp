// The preview's QZV frames decoded one step ahead on a kept thread: each Take
// gives the frame the Ask before it was due at, nothing for a frame already
// shown, and a taken frame survives the next Ask (it is uploaded after it),
// whether the video's frames are kept or decoded on every round. And the
// 32-bit texture the preview then uses shows what the 24-bit one showed.
#include "enhanced/BackgroundFrameAhead.h"
#include "wizard/WizardPagePreview.h"
#include "gl/EglOffscreenTarget.h"
#include "gl/qzSlideClass.h"
#include "media/QzvVideo.h"
#include "tests/TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

// 10 frames a second: red, green, blue, then round again.
constexpr int Fps = 10;
const std::array<std::array<int, 3>, 3> Colours{{{0, 0, 255}, {0, 255, 0}, {255, 0, 0}}}; // BGR

QString WriteColourVideo(const QString& name)
{
    const QString path = MakeTestDir(QStringLiteral("frame-ahead")) + QLatin1Char('/') + name;
    TqzZipVideo writer;
    if (!writer.CreateVideo(path, 64, 48, Fps, false))
        return {};
    for (const auto& c : Colours) {
        Bitmap frame(64, 48, PixelFormat::pf24bit);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                for (int i = 0; i < 3; ++i)
                    frame.ScanLine(y)[x * 3 + i] = static_cast<std::uint8_t>(c[static_cast<size_t>(i)]);
        if (!writer.AddFrame(frame, 95))
            return {};
    }
    return writer.FinishVideo(NoStop) ? path : QString();
}

// The colour index of a decoded frame, judged by its middle pixel.
int ColourOf(const Bitmap& frame)
{
    const int bytes = frame.BytesPerPixel();
    const std::uint8_t* p = frame.ScanLine(frame.Height() / 2) + frame.Width() / 2 * bytes;
    for (size_t i = 0; i < Colours.size(); ++i) {
        bool near = true;
        for (size_t k = 0; k < 3; ++k)
            near = near && std::abs(p[k] - Colours[i][k]) <= 40;
        if (near)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// Both ways of getting frames: kept once decoded, and decoded every round.
class BackgroundFrameAheadModes : public ::testing::TestWithParam<bool> {
protected:
    void OpenColours(TBackgroundFrameAhead& ahead, const QString& name, std::uint32_t startTime)
    {
        const QString video = WriteColourVideo(name);
        ASSERT_FALSE(video.isEmpty());
        if (!GetParam())
            ahead.KeptFramesBytes = 0;
        ASSERT_TRUE(ahead.Open(video, startTime));
        EXPECT_EQ(ahead.KeepsFrames(), GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(KeptOrNot, BackgroundFrameAheadModes, ::testing::Bool());

TEST_P(BackgroundFrameAheadModes, EachTakeGivesTheFrameDueAtTheAskBefore)
{
    TBackgroundFrameAhead ahead;
    ASSERT_NO_FATAL_FAILURE(OpenColours(ahead, QStringLiteral("colours.qzv"), 1000));
    EXPECT_EQ(ahead.Take(), nullptr) << "nothing asked yet";

    struct Case {
        std::uint32_t AskMs;
        std::optional<int> Colour; // nullopt: no new frame
    };
    // The first frame counts as shown on opening; frames are due from half
    // a frame before their time, and the clock starts at 1000 ms. The second
    // round comes from the kept frames when they are kept.
    const Case cases[] = {
        {900, std::nullopt},  // before the start: the first frame again
        {1120, 1},
        {1130, std::nullopt}, // still the same frame
        {1220, 2},
        {1320, 0},            // the video starts over
        {1420, 1},
        {1520, 2},
        {1620, 0},
    };
    for (const Case& c : cases) {
        ahead.Ask(c.AskMs);
        const Bitmap* frame = ahead.Take();
        if (!c.Colour) {
            EXPECT_EQ(frame, nullptr) << c.AskMs;
            continue;
        }
        ASSERT_NE(frame, nullptr) << c.AskMs;
        EXPECT_EQ(frame->Format(), PixelFormat::pf32bit) << c.AskMs;
        EXPECT_EQ(ColourOf(*frame), *c.Colour) << c.AskMs;
    }
    EXPECT_EQ(ahead.Take(), nullptr) << "a frame is taken once";
}

TEST_P(BackgroundFrameAheadModes, ATakenFrameOutlivesTheNextAsk)
{
    TBackgroundFrameAhead ahead;
    ASSERT_NO_FATAL_FAILURE(OpenColours(ahead, QStringLiteral("kept.qzv"), 0));
    ahead.Ask(120);
    const Bitmap* green = ahead.Take();
    ASSERT_NE(green, nullptr);
    ahead.Ask(220); // decoded while the green frame is uploaded
    EXPECT_EQ(ColourOf(*green), 1);
    const Bitmap* blue = ahead.Take();
    ASSERT_NE(blue, nullptr);
    EXPECT_NE(blue, green);
    EXPECT_EQ(ColourOf(*blue), 2);
}

TEST(BackgroundFrameAhead, ClosingWhileDecodingAndReopeningWork)
{
    const QString video = WriteColourVideo(QStringLiteral("reopen.qzv"));
    ASSERT_FALSE(video.isEmpty());
    TBackgroundFrameAhead ahead;
    ASSERT_TRUE(ahead.Open(video, 0));
    ahead.Ask(120);
    ahead.Close(); // the frame being decoded is finished, not waited for forever
    EXPECT_FALSE(ahead.IsOpen());
    EXPECT_EQ(ahead.Take(), nullptr);
    ahead.Ask(220); // asking a closed reader does nothing
    EXPECT_EQ(ahead.Take(), nullptr);

    ASSERT_TRUE(ahead.Open(video, 0));
    ahead.Ask(220);
    const Bitmap* frame = ahead.Take();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(ColourOf(*frame), 2);

    EXPECT_FALSE(ahead.Open(video + QStringLiteral(".missing"), 0));
    EXPECT_FALSE(ahead.IsOpen());
    EXPECT_EQ(ahead.Take(), nullptr);
}

namespace {

// 100 x 60 with a coloured border and a gradient inside: stretched over the
// preview, the sampler blends the picture's last rows and columns with what
// lies beyond them in the texture.
Bitmap BorderedPicture()
{
    Bitmap picture(100, 60, PixelFormat::pf24bit);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            std::uint8_t* p = picture.ScanLine(y) + x * 3;
            const bool border = x < 3 || y < 3 || x >= 97 || y >= 57;
            p[0] = static_cast<std::uint8_t>(border ? 250 : x * 2);
            p[1] = static_cast<std::uint8_t>(border ? 240 : y * 4);
            p[2] = static_cast<std::uint8_t>(border ? 230 : 128);
        }
    return picture;
}

} // namespace

TEST(BackgroundFrameAhead, AVideoFrameShowsAsTheSamePictureDoesAsAStill)
{
    const QString folder = MakeTestDir(QStringLiteral("frame-ahead-probe")) + QLatin1Char('/');
    const QString video = folder + "bordered.qzv";
    {
        TqzZipVideo writer;
        ASSERT_TRUE(writer.CreateVideo(video, 100, 60, 10, false));
        Bitmap first = Bitmap::Filled(100, 60, PixelFormat::pf24bit, 0);
        Bitmap second = BorderedPicture();
        ASSERT_TRUE(writer.AddFrame(first, 90));
        ASSERT_TRUE(writer.AddFrame(second, 90));
        ASSERT_TRUE(writer.FinishVideo(NoStop));
    }
    // The second frame as the decoder gives it.
    Bitmap decoded;
    {
        TqzZipVideo reader;
        ASSERT_TRUE(reader.OpenVideo(video));
        reader.BuildIndex();
        ASSERT_TRUE(reader.GetFrame(1, decoded));
    }

    QWidget panel;
    panel.resize(160, 90);
    TWizardPreview preview(nullptr);
    GlTarget* target = nullptr;
    preview.MakeTarget = [&target](QWidget* p) -> std::unique_ptr<GlTarget> {
        auto made = std::make_unique<EglOffscreenTarget>(p->width(), p->height());
        target = made.get();
        return made;
    };
    preview.Clock.Freeze(0);
    ASSERT_TRUE(preview.Start(&panel, false));
    Bitmap frame;
    preview.OnFrame = [&] { ASSERT_TRUE(target->ReadFrameBGR(frame)); };
    auto stretched = [&] {
        preview.PreviewSlide->BackType = 4;
        preview.PreviewSlide->SetupBackground();
    };

    // The still: a 24-bit texture.
    ASSERT_TRUE(preview.PreviewSlide->SetBackgroundBitmap(decoded));
    stretched();
    preview.Timer1Timer();
    const Bitmap still = frame;
    ASSERT_EQ(still.Width(), 160);

    // The video, at the second frame's time: its frames go through the
    // 32-bit texture (the step after the one that asks for it shows it).
    ASSERT_TRUE(preview.LoadBkimage(video, 0));
    stretched();
    preview.Clock.Freeze(100);
    preview.Timer1Timer();
    preview.Timer1Timer();
    ASSERT_EQ(frame.Width(), still.Width());
    ASSERT_EQ(frame.Height(), still.Height());
    int worst = 0;
    QPoint where;
    for (int y = 0; y < still.Height(); ++y)
        for (int x = 0; x < still.Width() * 3; ++x) {
            const int d = std::abs(frame.ScanLine(y)[x] - still.ScanLine(y)[x]);
            if (d > worst) {
                worst = d;
                where = QPoint(x / 3, y);
            }
        }
    EXPECT_LE(worst, 1) << "at " << where.x() << ", " << where.y();
    preview.Stop();
}
