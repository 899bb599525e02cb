// QZV videos: header, frame index, JPEG frames and the GIF alpha planes, read
// at the size a scene draws them and cut as a background's canvas keeps them.
#include "fuzz/FuzzSupport.h"
#include "media/QzvVideo.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzFile(data, size, QStringLiteral("input.qzv"));
    TqzZipVideo video;
    if (!video.OpenVideo(path))
        return 0;
    video.BuildIndex();
    // Read as a scene's medium is: frames larger than the engine draws come
    // at the drawn size.
    video.MaxFrameSide = 4096;
    Bitmap frame;
    for (int i = 0; i < std::min(video.FrameCount, 4); ++i)
        video.GetFrame(i, frame);
    int last = -1;
    video.GetFrameByTime(1000, last, frame);
    // Read as a background video is: frames wider or taller than the canvas
    // are cut to its top-left (small here, so that small inputs are cut too).
    video.MaxFrameSide = 0;
    video.CutFrameSide = 5;
    for (int i = 0; i < std::min(video.FrameCount, 4); ++i)
        video.GetFrame(i, frame);
    video.CloseVideo();
    return 0;
}
