// The preview's QZV frames decoded one step ahead on a kept thread: each Take
// gives the frame the Ask before it was due at, nothing for a frame already
// shown, and a taken frame survives the next Ask (it is uploaded after it).
#include "enhanced/BackgroundFrameAhead.h"
#include "media/QzvVideo.h"
#include "tests/TestSupport.h"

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
    return writer.FinishVideo() ? path : QString();
}

// The colour index of a decoded frame, judged by its middle pixel.
int ColourOf(const Bitmap& frame)
{
    const std::uint8_t* p = frame.ScanLine(frame.Height() / 2) + frame.Width() / 2 * 3;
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

TEST(BackgroundFrameAhead, EachTakeGivesTheFrameDueAtTheAskBefore)
{
    const QString video = WriteColourVideo(QStringLiteral("colours.qzv"));
    ASSERT_FALSE(video.isEmpty());
    TBackgroundFrameAhead ahead;
    ASSERT_TRUE(ahead.Open(video, 1000));
    EXPECT_EQ(ahead.Take(), nullptr) << "nothing asked yet";

    struct Case {
        std::uint32_t AskMs;
        std::optional<int> Colour; // nullopt: no new frame
    };
    // The first frame counts as shown on opening; frames are due from half
    // a frame before their time, and the clock starts at 1000 ms.
    const Case cases[] = {
        {900, std::nullopt},  // before the start: the first frame again
        {1120, 1},
        {1130, std::nullopt}, // still the same frame
        {1220, 2},
        {1320, 0},            // the video starts over
        {1420, 1},
    };
    for (const Case& c : cases) {
        ahead.Ask(c.AskMs);
        const Bitmap* frame = ahead.Take();
        if (!c.Colour) {
            EXPECT_EQ(frame, nullptr) << c.AskMs;
            continue;
        }
        ASSERT_NE(frame, nullptr) << c.AskMs;
        EXPECT_EQ(ColourOf(*frame), *c.Colour) << c.AskMs;
    }
    EXPECT_EQ(ahead.Take(), nullptr) << "a frame is taken once";
}

TEST(BackgroundFrameAhead, ATakenFrameOutlivesTheNextAsk)
{
    const QString video = WriteColourVideo(QStringLiteral("kept.qzv"));
    ASSERT_FALSE(video.isEmpty());
    TBackgroundFrameAhead ahead;
    ASSERT_TRUE(ahead.Open(video, 0));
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
