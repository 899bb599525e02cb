// Frames, counts and lengths of the usual containers through both libraries,
// checked against the frames the ffmpeg program decodes from the same files.
#include "tests/videoreader/VrTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TFormatCase {
    // The extension also tells ffmpeg which container to write, and the name becomes part of the
    // test's name.
    const char* File;
    QStringList Args;         // after the test pattern inputs
    double AudioSeconds;      // 0: no audio track
    // For files with a stated length the values fit that length in frames, rounded, less one: 1000
    // ms is 25, giving 24; 1025 ms is 25.6, rounded to 26, giving 25.
    int FrameCount;           // what GetFrameCount gives
    int TimeMs;               // what GetTimeLength gives
    // A range, because audio codecs and containers round the length to whole blocks. Without sound
    // both are 0, so the reported length must be exactly 0.
    int AudioMinMs, AudioMaxMs;
    bool OwnConversionOpens;  // qzVR takes the file (it leaves H.264 to qzVR1)
};

// The two raw streams have a length that follows from the count: 19 frames * 40 ms = 760 ms.
std::vector<TFormatCase> FormatCases()
{
    return {
        {"mpeg4.mp4", {"-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-c:a", "aac"}, 1, 24, 1000, 990, 1030, true},
        {"h264.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}, 1, 24, 1000, 990, 1030, false},
        {"mjpeg.avi", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"}, 1, 24, 1000, 990, 1010, true},
        {"h264.mkv", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "libvorbis"}, 1, 24, 1003, 990, 1010, false},
        {"mpeg4.mkv", {"-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-c:a", "libvorbis"}, 1, 24, 1003, 990, 1010, true},
        {"flv1.flv", {"-c:v", "flv1", "-pix_fmt", "yuv420p", "-c:a", "libmp3lame"}, 1, 25, 1025, 990, 1060, true},
        {"mpeg1.mpg", {"-c:v", "mpeg1video", "-pix_fmt", "yuv420p", "-c:a", "mp2"}, 1, 24, 1000, 990, 1030, true},
        // Streams without any length: the frame count comes from the packets.
        {"raw.h264", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, 0, 19, 760, 0, 0, false},
        {"raw.mjpeg", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}, 0, 19, 760, 0, 0, true},
        {"noaudio.mp4", {"-c:v", "mpeg4", "-pix_fmt", "yuv420p"}, 0, 24, 1000, 0, 0, true},
    };
}

QString MakeFormatVideo(const TFormatCase& c)
{
    // The case's arguments go last: ffmpeg applies codec options to the output only when they come
    // after the inputs.
    return MakeVideo(c.File, PatternArgs(160, 120, 25, 1, c.AudioSeconds) + c.Args);
}

} // namespace

// One test a container, each well inside a test's time limit.
class VideoFormat : public testing::TestWithParam<TFormatCase> {};

TEST_P(VideoFormat, CountsLengthsAndEveryFrame)
{
    const TFormatCase& c = GetParam();
    const QString path = MakeFormatVideo(c);
    ASSERT_FALSE(path.isEmpty()) << c.File;
    for (const TVrLibrary* lib : BothVrLibraries()) {
        const TReference& ref = ReferenceFor(*lib, path);
        SCOPED_TRACE(std::string(c.File) + " via " + lib->Name);
        TVrSlot slot(*lib, path);
        // A refusal is the right result here, and the loop goes on to qzVR1, which must open every
        // case.
        if (lib->OwnConversion && !c.OwnConversionOpens) {
            EXPECT_FALSE(slot.Opened());
            continue;
        }
        ASSERT_TRUE(slot.Opened());
        const int count = lib->GetFrameCount(slot.Index());
        EXPECT_EQ(count, c.FrameCount);
        EXPECT_EQ(lib->GetTimeLength(slot.Index()), c.TimeMs);
        const int audio = lib->GetAudioTimeLength(slot.Index());
        EXPECT_GE(audio, c.AudioMinMs);
        EXPECT_LE(audio, c.AudioMaxMs);
        // The loop below indexes the reference frames by number, so a count that is too high has
        // to stop the test first.
        ASSERT_LE(count, int(ref.Frames.size()));

        QzVRBitmap* first = nullptr;
        for (int i = 0; i < count; ++i) {
            QzVRBitmap* bmp = nullptr;
            ASSERT_TRUE(slot.Frame(i, &bmp)) << "frame " << i;
            ASSERT_NE(bmp, nullptr);
            if (!first)
                first = bmp;
            // Each call overwrites the picture before it, so a caller must use or copy a frame
            // before asking for the next.
            EXPECT_EQ(bmp, first) << "the slot hands out one bitmap";
            EXPECT_EQ(bmp->Width, 160);
            EXPECT_EQ(bmp->Height, 120);
            // A row holds at least 160 * 3 = 480 bytes and may be padded, so rows have to be
            // stepped by Stride, not by width.
            EXPECT_GE(bmp->Stride, 160 * 3);
            const TFrameDiff d = CompareFrame(*bmp, ref.Frames[size_t(i)], ref.Width, ref.Height);
            EXPECT_TRUE(FrameMatches(d)) << "frame " << i << " max " << d.Max << " mean " << d.Mean;
        }
    }
}

// The file names contain dots, which GoogleTest does not allow in test names, so TestNameOfFile
// supplies the name.
INSTANTIATE_TEST_SUITE_P(Containers, VideoFormat, testing::ValuesIn(FormatCases()),
                         [](const testing::TestParamInfo<TFormatCase>& info) { return TestNameOfFile(info.param.File); });
