// Positioning: near targets decoded forward, far ones sought, backward jumps,
// and what happens at and past the end of the pictures.
#include "tests/videoreader/VrTestSupport.h"

#include "tests/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace {

struct TLongCase {
    const char* File;
    QStringList Args;
    bool OwnConversionOpens;
};

// 400 frames (16 s at 25 frames per second) in the containers and codecs the
// program meets, with key frames far apart and reordered pictures.
std::vector<TLongCase> LongCases()
{
    return {
        {"long_mpeg4.mp4", {"-c:v", "mpeg4", "-g", "50", "-bf", "2", "-pix_fmt", "yuv420p"}, true},
        {"long_h264.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, false},   // key frames 250 apart
        {"long_h264.mkv", {"-c:v", "libx264", "-g", "60", "-pix_fmt", "yuv420p"}, false},
        {"long_mpeg1.mpg", {"-c:v", "mpeg1video", "-bf", "2", "-pix_fmt", "yuv420p"}, true},   // starts at 0.5 s
        {"long_mjpeg.avi", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}, true},
        {"long_flv1.flv", {"-c:v", "flv1", "-g", "40", "-pix_fmt", "yuv420p"}, true},
    };
}

// Holds frame frameNo of the slot against the reference.
void ExpectFrame(const TVrLibrary& lib, const TVrSlot& slot, const TReference& ref, int frameNo, int expected)
{
    QzVRBitmap* bmp = nullptr;
    ASSERT_TRUE(slot.Frame(frameNo, &bmp)) << "frame " << frameNo;
    ASSERT_NE(bmp, nullptr);
    ASSERT_LT(size_t(expected), ref.Frames.size());
    const TFrameDiff d = CompareFrame(*bmp, ref.Frames[size_t(expected)], ref.Width, ref.Height);
    EXPECT_TRUE(FrameMatches(d)) << lib.Name << " frame " << frameNo << " max " << d.Max << " mean " << d.Mean;
}

} // namespace

// One test a container: all six take about a minute together.
class VideoSeekIn : public testing::TestWithParam<TLongCase> {};

TEST_P(VideoSeekIn, NearFarForwardAndBackward)
{
    const TLongCase& c = GetParam();
    const QString path = MakeVideo(c.File, PatternArgs(128, 96, 25, 16, 0) + c.Args);
    ASSERT_FALSE(path.isEmpty()) << c.File;
    for (const TVrLibrary* lib : BothVrLibraries()) {
        if (lib->OwnConversion && !c.OwnConversionOpens)
            continue;
        SCOPED_TRACE(std::string(c.File) + " via " + lib->Name);
        const TReference& ref = ReferenceFor(*lib, path);
        TVrSlot slot(*lib, path);
        ASSERT_TRUE(slot.Opened());
        const int count = lib->GetFrameCount(slot.Index());
        // 400 frames less one; MPEG program streams are timed from the
        // pictures' time stamps, a few frames short.
        ASSERT_GE(count, 396);
        ASSERT_LE(count, 399);
        // Forward a little, far forward, on, far back (above 300), near the
        // start (reopens), the next frame, the same frame, forward within
        // reach, back, the last frame, the first, just above 300.
        for (int f : {10, 350, 351, 352, 390, 320, 5, 6, 6, 250, 200, count - 1, 0, 301})
            ExpectFrame(*lib, slot, ref, f, f);
        std::mt19937 random(7);
        for (int i = 0; i < 25; ++i) {
            const int f = int(random() % unsigned(count));
            ExpectFrame(*lib, slot, ref, f, f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoSeekIn, testing::ValuesIn(LongCases()),
                         [](const testing::TestParamInfo<TLongCase>& info) { return TestNameOfFile(info.param.File); });

// The length of a file may promise more pictures than it holds (here the audio
// runs on after the video): frames past the last picture are refused, never
// handed out as the stale last picture, and the slot recovers.
TEST(VideoSeek, PastTheLastPictureFails)
{
    const QString path = MakeVideo("video_shorter.mkv", PatternArgs(128, 96, 25, 16, 30)
                                                            + QStringList{"-c:v", "mpeg4", "-g", "50", "-pix_fmt",
                                                                          "yuv420p", "-c:a", "libvorbis"});
    ASSERT_FALSE(path.isEmpty());
    for (const TVrLibrary* lib : BothVrLibraries()) {
        SCOPED_TRACE(lib->Name);
        const TReference& ref = ReferenceFor(*lib, path);
        ASSERT_EQ(ref.Frames.size(), 400u);
        TVrSlot slot(*lib, path);
        ASSERT_TRUE(slot.Opened());
        EXPECT_EQ(lib->GetFrameCount(slot.Index()), 749);   // 30 s of the file, less one
        EXPECT_NEAR(lib->GetTimeLength(slot.Index()), 30000, 10);

        QzVRBitmap* const untouched = reinterpret_cast<QzVRBitmap*>(0x1);
        QzVRBitmap* bmp = untouched;
        ExpectFrame(*lib, slot, ref, 399, 399);
        EXPECT_FALSE(slot.Frame(400, &bmp)) << "next frame after the last picture";
        EXPECT_FALSE(slot.Frame(401, &bmp));
        EXPECT_FALSE(slot.Frame(700, &bmp)) << "far seek beyond the last picture";
        EXPECT_FALSE(slot.Frame(420, &bmp));
        EXPECT_EQ(bmp, untouched);
        std::int32_t last = -1;
        EXPECT_FALSE(lib->GetFrameByTime(slot.Index(), 20000, &last, &bmp));
        EXPECT_EQ(bmp, untouched);
        ExpectFrame(*lib, slot, ref, 398, 398);
        ExpectFrame(*lib, slot, ref, 12, 12);
        EXPECT_FALSE(slot.Frame(400, &bmp)) << "forward decode runs out of pictures";
        ExpectFrame(*lib, slot, ref, 360, 360);
    }
}

// A file cut short opens or is refused, but never crashes; the frames it hands
// out are the right ones (but for the picture the cut runs through, which the
// decoder patches up), and the missing ones are refused.
TEST(VideoSeek, TruncatedFiles)
{
    struct TCutCase {
        const char* File;
        QStringList Args;
        bool Opens;
    };
    const TCutCase cases[] = {
        {"cut_faststart.mp4", {"-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-movflags", "+faststart"}, true},
        {"cut_index_at_end.mp4", {"-c:v", "mpeg4", "-pix_fmt", "yuv420p"}, false},
        {"cut.avi", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}, true},
        {"cut.mkv", {"-c:v", "mpeg4", "-pix_fmt", "yuv420p"}, true},
        {"cut.mpg", {"-c:v", "mpeg1video", "-pix_fmt", "yuv420p"}, true},
    };
    for (const TCutCase& c : cases) {
        const QString whole = MakeVideo(c.File, PatternArgs(160, 120, 25, 2, 0) + c.Args);
        ASSERT_FALSE(whole.isEmpty());
        const QString cut = whole + ".cut" + QString(c.File).section('.', -1).prepend('.');
        const QByteArray bytes = ReadTestFile(whole);
        ASSERT_TRUE(WriteTestFile(cut, bytes.left(bytes.size() * 6 / 10)));
        for (const TVrLibrary* lib : BothVrLibraries()) {
            SCOPED_TRACE(std::string(c.File) + " via " + lib->Name);
            const TReference& ref = ReferenceFor(*lib, whole);
            TVrSlot slot(*lib, cut);
            ASSERT_EQ(slot.Opened(), c.Opens);
            if (!slot.Opened())
                continue;
            const int count = lib->GetFrameCount(slot.Index());
            ASSERT_GT(count, 0);
            std::vector<TFrameDiff> got;
            int refused = 0;
            for (int i = 0; i < count && i < int(ref.Frames.size()); ++i) {
                QzVRBitmap* bmp = nullptr;
                if (!slot.Frame(i, &bmp)) {
                    ++refused;
                    continue;
                }
                EXPECT_EQ(refused, 0) << "a frame after a missing one, frame " << i;
                got.push_back(CompareFrame(*bmp, ref.Frames[size_t(i)], ref.Width, ref.Height));
            }
            ASSERT_GT(got.size(), 10u);
            for (size_t i = 0; i + 1 < got.size(); ++i)
                EXPECT_TRUE(FrameMatches(got[i])) << "frame " << i << " max " << got[i].Max;
            if (count >= 40) {
                EXPECT_GT(refused, 0);
            }
            ExpectFrame(*lib, slot, ref, 3, 3);
        }
    }
}
