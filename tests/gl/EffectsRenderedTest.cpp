// Every one of the 556 effects played through the photo pipeline on a small
// offscreen target with a frozen clock: at the end of its show and while the
// photo holds, each effect leaves exactly the frame of the plain fade (id 0),
// once its hide is over nothing but the background is left, and each fading
// effect draws nothing but the background on the first frame of its show. Which ids fade comes from the id bands decoded apart from the
// engine's table.
#include "tests/gl/EffectIdBands.h"
#include "gl/EglOffscreenTarget.h"
#include "tests/gl/GlTestSupport.h"
#include "platform/JpegImage.h"
#include "gl/qzSlideClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int FrameW = 96;
constexpr int FrameH = 72;
// The photo area the photo is fitted into, in the middle of the frame.
constexpr int AreaW = 48;
constexpr int AreaH = 36;

constexpr std::int32_t ShowStart = 1000;
constexpr std::int32_t ShowEnd = 2000;
constexpr std::int32_t HideStart = 3000;
constexpr std::int32_t HideEnd = 4000;

// A clear colour no photo pixel and no default background has.
constexpr float ClearR = 0.25f;
constexpr float ClearG = 0.5f;
constexpr float ClearB = 0.75f;
constexpr Bgr ClearBgr{191, 128, 64};  // as read back

// A photo of four coloured quarters (red top left, green top right, blue
// bottom left, white bottom right), so that a plane left turned, mirrored or
// showing the wrong part of its texture differs from the photo at rest.
const QByteArray& QuarteredPhoto()
{
    static const QByteArray bytes = [] {
        JpegImage jpeg;
        EXPECT_TRUE(jpeg.Encode(QuadrantsBitmap(64, 48), 95));
        return jpeg.Bytes();
    }();
    return bytes;
}

// Where two frames differ: how many pixels, the first of them, and the
// largest difference of one channel.
struct FrameDiff {
    int Pixels = 0;
    int FirstX = -1;
    int FirstY = -1;
    Bgr FirstGot{};
    Bgr FirstWant{};
    int MaxChannel = 0;
};

FrameDiff CompareFrames(const Bitmap& got, const Bitmap& want)
{
    FrameDiff d;
    if (got.Width() != want.Width() || got.Height() != want.Height()) {
        d.Pixels = -1;
        return d;
    }
    for (int y = 0; y < got.Height(); ++y) {
        for (int x = 0; x < got.Width(); ++x) {
            const Bgr a = PixelAt(got, x, y);
            const Bgr b = PixelAt(want, x, y);
            const int m = std::max({std::abs(a.B - b.B), std::abs(a.G - b.G), std::abs(a.R - b.R)});
            if (m == 0)
                continue;
            if (d.Pixels++ == 0) {
                d.FirstX = x;
                d.FirstY = y;
                d.FirstGot = a;
                d.FirstWant = b;
            }
            d.MaxChannel = std::max(d.MaxChannel, m);
        }
    }
    return d;
}

std::string Describe(const FrameDiff& d)
{
    std::ostringstream s;
    if (d.Pixels < 0) {
        s << "frame sizes differ";
        return s.str();
    }
    s << d.Pixels << " pixels differ (largest channel difference " << d.MaxChannel << "), first at (" << d.FirstX
      << ", " << d.FirstY << "): BGR(" << d.FirstGot.B << ", " << d.FirstGot.G << ", " << d.FirstGot.R
      << ") instead of BGR(" << d.FirstWant.B << ", " << d.FirstWant.G << ", " << d.FirstWant.R << ")";
    return s.str();
}

class EffectsRendered : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(target.IsValid()) << target.ErrorText.toStdString(); }

    // A fresh engine on the target, with the clear colour and photo area of
    // these tests and its clock frozen at 0.
    struct Stage {
        explicit Stage(EglOffscreenTarget& t)
            : target(t)
        {
            clock.Freeze(0);
            if (!engine.InitRender(target)) {
                ADD_FAILURE() << engine.ErrorText.toStdString();
                return;
            }
            engine.ClearColor = {ClearR, ClearG, ClearB};
            engine.PhotoAreaWidth = AreaW;
            engine.PhotoAreaHeight = AreaH;
            ready = true;
        }
        // Gives the engine a photo with its effects and phase times.
        bool Show(const QByteArray& photo, int show, int hide, std::int32_t showStart, std::int32_t showEnd,
                  std::int32_t hideStart, std::int32_t hideEnd)
        {
            if (ready && engine.PreparePic(photo) && engine.UploadPic()
                && engine.ShowNextPic(show, hide, showStart, showEnd, hideStart, hideEnd, 1, showStart, 0, 1))
                return true;
            ADD_FAILURE() << "effects " << show << " / " << hide << ": " << engine.ErrorText.toStdString();
            return false;
        }
        // The frame at ms; empty when it could not be read.
        Bitmap Render(std::int32_t ms)
        {
            clock.Freeze(ms);
            Bitmap frame;
            engine.RenderFrame([&] {
                if (!target.ReadFrameBGR(frame))
                    frame = Bitmap();
            });
            return frame;
        }

        EglOffscreenTarget& target;
        TqzPlayClock clock;
        TqzSlideClass engine{&clock};
        bool ready = false;
    };

    // Plays the photo with showEffect (also its hide effect unless one is
    // given), rendering one frame at each of times in order. With no effect
    // the engine is never given a photo: the frames show the background alone.
    std::vector<Bitmap> Play(std::optional<int> showEffect, const std::vector<std::int32_t>& times,
                             std::optional<int> hideEffect = std::nullopt, std::int32_t hideStart = HideStart,
                             std::int32_t hideEnd = HideEnd)
    {
        std::vector<Bitmap> frames;
        Stage stage(target);
        if (!stage.ready
            || (showEffect && !stage.Show(QuarteredPhoto(), *showEffect, hideEffect.value_or(*showEffect), ShowStart,
                                          ShowEnd, hideStart, hideEnd)))
            return frames;
        for (std::int32_t ms : times)
            frames.push_back(stage.Render(ms));
        return frames;
    }

    // Two photos one after the other: a green one shown with id 0 and hidden
    // with firstHide over [HideStart, HideEnd], and the quartered photo, given
    // to the engine while the green one holds, shown with secondShow over the
    // same window, so that both slots run their effects at once.
    std::vector<Bitmap> PlayTwo(int firstHide, int secondShow, const std::vector<std::int32_t>& times)
    {
        std::vector<Bitmap> frames;
        Stage stage(target);
        if (!stage.Show(SolidColorJpeg(64, 48, Green), 0, firstHide, ShowStart, ShowEnd, HideStart, HideEnd))
            return frames;
        stage.Render(ShowEnd);
        stage.clock.Freeze(ShowEnd + 500);
        if (!stage.Show(QuarteredPhoto(), secondShow, 0, HideStart, HideEnd, HideEnd + 5000, HideEnd + 6000))
            return frames;
        for (std::int32_t ms : times)
            frames.push_back(stage.Render(ms));
        return frames;
    }

    EglOffscreenTarget target{FrameW, FrameH};
};

// Lists ids as "3, 17, 200".
std::string IdList(const std::vector<int>& ids)
{
    std::ostringstream s;
    for (std::size_t i = 0; i < ids.size(); ++i)
        s << (i ? ", " : "") << ids[i];
    return s.str();
}

} // namespace

TEST_F(EffectsRendered, EveryShowEndsOnThePhotoAtRestAndEveryHideLeavesNothing)
{
    // A few frames of the show first, as playback draws them, so that the
    // piece effects have built and moved their pieces before the end; then
    // the hide, and a frame once it is over.
    const std::vector<std::int32_t> times{ShowStart, 1500, 1990, ShowEnd, 2700, HideStart, 3500, HideEnd, 4500};
    constexpr std::size_t AtEnd = 3;
    constexpr std::size_t Holding = 4;
    constexpr std::size_t Gone = 8;

    const std::vector<Bitmap> background = Play(std::nullopt, {4500});
    ASSERT_EQ(background.size(), 1u);
    const std::vector<Bitmap> reference = Play(0, times);
    ASSERT_EQ(reference.size(), times.size());
    const Bitmap& rest = reference[AtEnd];
    ASSERT_EQ(rest.Width(), FrameW);
    // The photo at rest: 64 x 48 fitted into the 48 x 36 area in the middle,
    // its quarters in their places, and the clear colour around it.
    EXPECT_TRUE(PixelNear(rest, 36, 27, Red, 10));
    EXPECT_TRUE(PixelNear(rest, 60, 27, Green, 10));
    EXPECT_TRUE(PixelNear(rest, 36, 45, Blue, 10));
    EXPECT_TRUE(PixelNear(rest, 60, 45, White, 10));
    EXPECT_TRUE(PixelNear(rest, 5, 5, ClearBgr, 1));
    EXPECT_TRUE(PixelNear(rest, 90, 66, ClearBgr, 1));
    // Holding changes nothing; after the hide only the background is left.
    EXPECT_EQ(CompareFrames(reference[Holding], rest).Pixels, 0) << Describe(CompareFrames(reference[Holding], rest));
    EXPECT_EQ(CompareFrames(reference[Gone], background[0]).Pixels, 0)
        << Describe(CompareFrames(reference[Gone], background[0]));

    std::vector<int> failing;
    for (int id = 1; id < PicEffectCount; ++id) {
        const std::vector<Bitmap> frames = Play(id, times);
        if (frames.size() != times.size()) {
            failing.push_back(id);
            continue;
        }
        bool same = true;
        for (std::size_t i : {AtEnd, Holding}) {
            const FrameDiff d = CompareFrames(frames[i], rest);
            if (d.Pixels != 0) {
                same = false;
                ADD_FAILURE() << "id " << id << " at " << times[i] << " ms: " << Describe(d);
            }
        }
        const FrameDiff gone = CompareFrames(frames[Gone], background[0]);
        if (gone.Pixels != 0) {
            same = false;
            ADD_FAILURE() << "id " << id << " after its hide: " << Describe(gone);
        }
        if (!same)
            failing.push_back(id);
    }
    EXPECT_TRUE(failing.empty()) << "ids whose show does not end on the photo at rest or whose hide leaves a trace: "
                                 << IdList(failing);
}

TEST_F(EffectsRendered, FadingShowsStartInvisible)
{
    const std::vector<Bitmap> background = Play(std::nullopt, {ShowStart});
    ASSERT_EQ(background.size(), 1u);
    ASSERT_EQ(background[0].Width(), FrameW);
    EXPECT_TRUE(PixelNear(background[0], 48, 36, ClearBgr, 1));

    int fading = 0;
    std::vector<int> failing;
    for (int id = 0; id < PicEffectCount; ++id) {
        if (!DecodeEffectId(id).Fade)
            continue;
        ++fading;
        const std::vector<Bitmap> frames = Play(id, {ShowStart});
        if (frames.size() != 1) {
            failing.push_back(id);
            continue;
        }
        const FrameDiff d = CompareFrames(frames[0], background[0]);
        if (d.Pixels != 0) {
            failing.push_back(id);
            ADD_FAILURE() << "id " << id << " at the start of its show: " << Describe(d);
        }
    }
    // 90 motions, 15 x 8 shape and halves ids, 3 x 8 + 7 x 7 part-merging ids.
    EXPECT_EQ(fading, 90 + 120 + 73);
    EXPECT_TRUE(failing.empty()) << "fading ids visible at the start of their show: " << IdList(failing);
}

TEST_F(EffectsRendered, TwoPhotosRunningPieceEffectsAtOnceEndWithTheSecondAtRest)
{
    // The photo at rest alone, as the plain fade leaves it.
    const std::vector<Bitmap> reference = Play(0, {ShowEnd});
    ASSERT_EQ(reference.size(), 1u);

    struct Pair {
        int FirstHide;
        int SecondShow;
    };
    // Opaque effects, so that both photos show in their own colours:
    // quarters against halves of either family, each way round, and pieces
    // against a move and a wipe of the plane.
    for (const Pair pair : {Pair{432, 306}, Pair{306, 432}, Pair{417, 555}, Pair{555, 417}, Pair{306, 99},
                            Pair{99, 306}, Pair{242, 432}}) {
        const std::vector<Bitmap> frames = PlayTwo(pair.FirstHide, pair.SecondShow, {HideStart, 3250, 3500, 3750,
                                                                                     HideEnd, HideEnd + 500});
        ASSERT_EQ(frames.size(), 6u);
        // While the effects run both photos are on screen.
        bool green = false, red = false;
        for (std::size_t i : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
            for (int y = 0; y < FrameH; ++y) {
                for (int x = 0; x < FrameW; ++x) {
                    const Bgr c = PixelAt(frames[i], x, y);
                    green = green || (c.G > 200 && c.R < 60 && c.B < 60);
                    red = red || (c.R > 200 && c.G < 60 && c.B < 60);
                }
            }
        }
        EXPECT_TRUE(green) << pair.FirstHide << " / " << pair.SecondShow;
        EXPECT_TRUE(red) << pair.FirstHide << " / " << pair.SecondShow;
        // Then nothing of the first photo or of any piece is left.
        for (std::size_t i : {std::size_t{4}, std::size_t{5}}) {
            const FrameDiff d = CompareFrames(frames[i], reference[0]);
            EXPECT_EQ(d.Pixels, 0) << pair.FirstHide << " / " << pair.SecondShow << " frame " << i << ": "
                                   << Describe(d);
        }
    }
}

TEST_F(EffectsRendered, AShowCutShortByItsHideLeavesNothingBehind)
{
    const std::vector<Bitmap> background = Play(std::nullopt, {3000});
    ASSERT_EQ(background.size(), 1u);
    struct Pair {
        int Show;
        int Hide;
    };
    // Piece effects cut short by an effect of each family, and the reverse.
    for (const Pair pair : {Pair{412, 90}, Pair{432, 99}, Pair{306, 242}, Pair{432, 306}, Pair{306, 432},
                            Pair{99, 432}}) {
        // The hide starts while the show is still running.
        const std::vector<Bitmap> frames = Play(pair.Show, {ShowStart, 1300, 1600, 1800, 2600, 3000}, pair.Hide,
                                                1600, 2600);
        ASSERT_EQ(frames.size(), 6u);
        const FrameDiff d = CompareFrames(frames[5], background[0]);
        EXPECT_EQ(d.Pixels, 0) << pair.Show << " cut by " << pair.Hide << ": " << Describe(d);
    }
}
