// Conversion to 24-bit BGR of every picture layout qzVR converts itself, and
// libswscale's in qzVR1, both against the ffmpeg program's.
#include "tests/videoreader/VrTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TPixelCase {
    const char* File;
    QStringList Args;
    bool OwnConversionOpens;
};

std::vector<TPixelCase> PixelCases()
{
    const QStringList ffv1{"-c:v", "ffv1", "-pix_fmt"};
    const QStringList raw{"-c:v", "rawvideo", "-pix_fmt"};
    return {
        {"ffv1_yuv420p.mkv", ffv1 + QStringList{"yuv420p"}, true},
        {"ffv1_yuv422p.mkv", ffv1 + QStringList{"yuv422p"}, true},
        {"ffv1_yuv444p.mkv", ffv1 + QStringList{"yuv444p"}, true},
        {"ffv1_gray.mkv", ffv1 + QStringList{"gray"}, true},
        {"ffv1_yuva420p.mkv", ffv1 + QStringList{"yuva420p"}, true},
        {"ffv1_bgr0.mkv", ffv1 + QStringList{"bgr0"}, true},
        // Range and matrix as the stream states them.
        {"ffv1_full.mkv", ffv1 + QStringList{"yuv420p", "-color_range", "pc"}, true},
        {"ffv1_bt709.mkv", ffv1 + QStringList{"yuv420p", "-colorspace", "bt709"}, true},
        {"mjpeg_422.avi", {"-c:v", "mjpeg", "-pix_fmt", "yuvj422p"}, true},
        {"mjpeg_444.avi", {"-c:v", "mjpeg", "-pix_fmt", "yuvj444p"}, true},
        {"raw_nv12.nut", raw + QStringList{"nv12"}, true},
        {"raw_nv21.nut", raw + QStringList{"nv21"}, true},
        {"raw_yuyv422.nut", raw + QStringList{"yuyv422"}, true},
        {"raw_uyvy422.nut", raw + QStringList{"uyvy422"}, true},
        {"raw_rgb24.nut", raw + QStringList{"rgb24"}, true},
        {"raw_bgr24.nut", raw + QStringList{"bgr24"}, true},
        {"raw_rgba.nut", raw + QStringList{"rgba"}, true},
        {"raw_bgra.nut", raw + QStringList{"bgra"}, true},
        {"raw_argb.nut", raw + QStringList{"argb"}, true},
        {"raw_abgr.nut", raw + QStringList{"abgr"}, true},
        {"raw_pal8.nut", raw + QStringList{"pal8"}, true},
        // A layout our own conversion does not handle: qzVR refuses the file
        // and the caller turns to qzVR1.
        {"ffv1_10bit.mkv", ffv1 + QStringList{"yuv420p10le"}, false},
        {"raw_yuv410p.nut", raw + QStringList{"yuv410p"}, false},
    };
}

} // namespace

// Each layout is its own test: together they take over a minute, which is too
// close to one test's time limit on a busy or small machine.
class VideoPixelFormat : public testing::TestWithParam<TPixelCase> {};

TEST_P(VideoPixelFormat, ConvertedLikeFfmpeg)
{
    const TPixelCase& c = GetParam();
    // An odd size, so that the last column and row of subsampled chroma count.
    const QString path = MakeVideo(c.File, PatternArgs(98, 70, 25, 0.4, 0) + c.Args);
    ASSERT_FALSE(path.isEmpty()) << c.File;
    for (const TVrLibrary* lib : BothVrLibraries()) {
        const TReference& ref = ReferenceFor(*lib, path);
        SCOPED_TRACE(std::string(c.File) + " via " + lib->Name);
        TVrSlot slot(*lib, path);
        if (lib->OwnConversion && !c.OwnConversionOpens) {
            EXPECT_FALSE(slot.Opened());
            continue;
        }
        ASSERT_TRUE(slot.Opened());
        const int count = lib->GetFrameCount(slot.Index());
        ASSERT_GE(count, 8);   // 10 frames, less the containers' rounding
        ASSERT_LE(count, int(ref.Frames.size()));
        for (int i : {0, 4, count - 1}) {
            QzVRBitmap* bmp = nullptr;
            ASSERT_TRUE(slot.Frame(i, &bmp)) << "frame " << i;
            const TFrameDiff d = CompareFrame(*bmp, ref.Frames[size_t(i)], ref.Width, ref.Height);
            EXPECT_TRUE(FrameMatches(d)) << "frame " << i << " max " << d.Max << " mean " << d.Mean;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, VideoPixelFormat, testing::ValuesIn(PixelCases()),
                         [](const testing::TestParamInfo<TPixelCase>& info) { return TestNameOfFile(info.param.File); });

// A plain colour comes out in blue, green, red order, whatever the reference does.
TEST(VideoPixelFormats, PlainColourInBgrOrder)
{
    struct TColourCase {
        const char* File;
        QStringList Args;
    };
    const TColourCase cases[] = {
        {"plain_limited.mp4", {"-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-q:v", "2"}},
        {"plain_full.avi", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "2"}},
        {"plain_rgb.nut", {"-c:v", "rawvideo", "-pix_fmt", "rgb24"}},
    };
    for (const TColourCase& c : cases) {
        const QString path = MakeVideo(
            c.File, QStringList{"-f", "lavfi", "-i", "color=c=0x3050A0:size=64x48:rate=25:duration=0.4"} + c.Args);
        ASSERT_FALSE(path.isEmpty());
        for (const TVrLibrary* lib : BothVrLibraries()) {
            SCOPED_TRACE(std::string(c.File) + " via " + lib->Name);
            TVrSlot slot(*lib, path);
            ASSERT_TRUE(slot.Opened());
            QzVRBitmap* bmp = nullptr;
            ASSERT_TRUE(slot.Frame(3, &bmp));
            const std::uint8_t* px = bmp->Bits + 24 * bmp->Stride + 32 * 3;
            EXPECT_NEAR(px[0], 0xA0, 4);
            EXPECT_NEAR(px[1], 0x50, 4);
            EXPECT_NEAR(px[2], 0x30, 4);
        }
    }
}
