#pragma once
// A slideshow video as an AVI file: the frame sequence of SlideshowVideo.h
// through the AVI writer, at an exact frame rate (30 frames a second are
// 30/1, never 1000/33), so that a soundtrack merged later keeps in step with
// the pictures over the whole length.
//
// The file is written beside its target and renamed over it once complete:
// a failed or cancelled output leaves the previous file in place.
#include "media/AviWriter.h"
#include "slideshow/SlideshowVideo.h"

#include <functional>

enum class TSlideshowAviResult {
    Written,
    CreateFailed,      // the writer could not create the file (writer's ErrorText)
    Cancelled,         // the user cancelled the choice of compressor
    CompressorFailed,  // the chosen compressor could not be opened
    WriteFailed,       // the file refused the frames, a full disk (errorText: the system's reason)
    RenderFailed,      // the frames could not be made (ErrorText)
};

// Hands every frame to an AVI writer.
class TSlideshowAviSink : public TSlideshowFrameSink {
public:
    explicit TSlideshowAviSink(TqzAviClass& writer) : Writer(writer) {}
    bool WriteFrame(const Bitmap& frame) override;

private:
    TqzAviClass& Writer;
};

// Renders video into fileName through writer, which the caller owns and may
// reuse. chooseCompressor sets the writer's CompressOptions (false: the user
// cancelled); without one the options stand as they are. errorText tells why
// a result other than Written came about.
// "Creating a video file: FILE Failed! " with the file and the system's reason.
QString AviCreateFailedText(const QString& fileName, const QString& reason);

TSlideshowAviResult MakeSlideshowAvi(TSlideshowVideo& video, TqzAviClass& writer, const QString& fileName,
                                     const std::function<bool(TqzAviClass&)>& chooseCompressor, QString& errorText);
