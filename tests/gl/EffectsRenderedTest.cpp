// Every one of the 556 effects played through the photo pipeline on a small
// offscreen target with a frozen clock: at the end of its show and while the
// photo holds, each effect leaves exactly the frame of the plain fade (id 0),
// once its hide is over nothing but the background is left, and each fading
// effect draws nothing but the background on the first frame of its show. Which ids fade comes from the id bands decoded apart from the
// engine's table.
#include "EffectIdBands.h"
#include "EglOffscreenTarget.h"
#include "GlTestSupport.h"
#include "JpegImage.h"
#include "qzSlideClass.h"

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
        constexpr int w = 64;
        constexpr int h = 48;
        Bitmap b(w, h, PixelFormat::pf24bit);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = b.ScanLine(y);
            for (int x = 0; x < w; ++x) {
                const Bgr c = y < h / 2 ? (x < w / 2 ? Red : Green) : (x < w / 2 ? Blue : White);
                row[x * 3 + 0] = static_cast<std::uint8_t>(c.B);
                row[x * 3 + 1] = static_cast<std::uint8_t>(c.G);
                row[x * 3 + 2] = static_cast<std::uint8_t>(c.R);
            }
        }
        JpegImage jpeg;
        EXPECT_TRUE(jpeg.Encode(b, 95));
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

    // Plays the photo with showEffect (also its hide effect) on a fresh
    // engine, rendering one frame at each of times in order; a frame is
    // kept for each time, empty when it could not be read. With no effect the
    // engine is never given a photo: the frames show the background alone.
    std::vector<Bitmap> Play(std::optional<int> showEffect, const std::vector<std::int32_t>& times)
    {
        std::vector<Bitmap> frames;
        TqzPlayClock clock;
        clock.Freeze(0);
        TqzSlideClass engine{&clock};
        if (!engine.InitRender(target)) {
            ADD_FAILURE() << engine.ErrorText.toStdString();
            return frames;
        }
        engine.ClearColor = {ClearR, ClearG, ClearB};
        engine.PhotoAreaWidth = AreaW;
        engine.PhotoAreaHeight = AreaH;
        if (showEffect) {
            const int id = *showEffect;
            if (!engine.PreparePic(QuarteredPhoto()) || !engine.UploadPic()
                || !engine.ShowNextPic(id, id, ShowStart, ShowEnd, HideStart, HideEnd, 1, ShowStart, 0, 1)) {
                ADD_FAILURE() << "id " << id << ": " << engine.ErrorText.toStdString();
                return frames;
            }
        }
        for (std::int32_t ms : times) {
            clock.Freeze(ms);
            Bitmap frame;
            engine.RenderFrame([&] {
                if (!target.ReadFrameBGR(frame))
                    frame = Bitmap();
            });
            frames.push_back(std::move(frame));
        }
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
