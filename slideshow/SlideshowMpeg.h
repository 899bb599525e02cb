#pragma once
// A slideshow video through the MPEG writer: VCD, SVCD and DVD program
// streams, and the custom containers chosen by the file's extension (MP4,
// 3GP, WMV, FLV, MPG). The frame sequence is that of SlideshowVideo.h.
//
// Sound: when a sound file is given, the writer copies its packets (already
// coded for the container) into the file as the frames go, every few photos
// and at the end, always up to the length of the frames written so far; a
// video stopped early thus keeps sound exactly as long as its pictures.
//
// The disc formats can be drawn at the size of a display aspect and scaled to
// the disc's frame size, the stream then marked with that aspect.
//
// The file is written beside its target and renamed over it once complete.
#include "media/MpegWriter.h"
#include "slideshow/SlideshowVideo.h"

#include <QString>

#include <cstdint>

// Writer types: the disc presets, then the containers of the custom preset.
enum TSlideshowMpegType : int {
    MpegTypeVcd = 0,
    MpegTypeSvcd = 1,
    MpegTypeDvd = 2,
    MpegType3gp = 3,
    MpegTypeMp4 = 4,
    MpegTypeWmv = 5,
    MpegTypeFlv = 6,
};

// The aspect choices of the disc formats, in list order.
enum TSlideshowAspect : int { Aspect4x3 = 0, Aspect16x9 = 1, Aspect16x10 = 2, AspectScanLines = 3 };

struct TSlideshowMpegOptions {
    QString AudioFile;        // sound coded for the container, copied as it is
    bool HasAudio = false;
    int VideoType = MpegTypeVcd;
    int Width = 352;          // the size frames are written at (custom types)
    int Height = 288;
    double Fps = 25;
    int BitRate = 115000;     // bit/s, custom types
    int Aspect = Aspect4x3;
    // Sound is copied after every so many photos (values below 1 count as 1).
    int UpdateToFileCount = 3;
};

// The frame size of a disc preset (VCD 352 x 288, SVCD 480 x 576, DVD
// 720 x 576); for custom types the options' own size.
QSize SlideshowMpegFrameSize(const TSlideshowMpegOptions& options);
// True when the frames are drawn at the video's own size and scaled to the
// disc's frame size with a display aspect: disc types with an aspect other
// than scan lines.
bool SlideshowMpegScales(const TSlideshowMpegOptions& options);
// The size a disc video is drawn at for an aspect (scan lines: the disc's
// own size).
QSize SlideshowDiscRenderSize(int videoType, int aspect);

enum class TSlideshowMpegResult {
    Written,       // also when stopped early: the file is complete
    OpenFailed,    // the writer could not create the file (errorText: the reason)
    WriteFailed,   // the file refused the frames, a full disk (errorText: the system's reason)
    RenderFailed,  // the frames could not be made (errorText)
};

// Hands every frame to the MPEG writer and copies the sound in batches.
class TSlideshowMpegSink : public TSlideshowFrameSink {
public:
    TSlideshowMpegSink(TqzMpegWrite& writer, double fps, int updateToFileCount)
        : Writer(writer), Fps(fps), UpdateToFileCount(std::max(1, updateToFileCount))
    {
    }
    bool WriteFrame(const Bitmap& frame) override;
    bool PhotoDone(int photo, std::int64_t framesWritten) override;
    // Copies the sound up to the end of the frames written.
    void CopyAudioTo(std::int64_t framesWritten);

private:
    TqzMpegWrite& Writer;
    double Fps;
    int UpdateToFileCount;
    std::int64_t AudioMs = 0;  // sound asked for so far
};

// Renders video into fileName. The video's Fps, and for scaled disc formats
// its post-scaling, are set from the options; its Width and Height are the
// drawing size. Stopping through the video's hooks still writes a complete,
// shorter file.
TSlideshowMpegResult MakeSlideshowMpeg(TSlideshowVideo& video, const TSlideshowMpegOptions& options,
                                       const QString& fileName, QString& errorText);
