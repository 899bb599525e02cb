#pragma once
// Turning videos into QZV videos without any window: a video at another frame
// rate, and an animated GIF at ten frames a second with its transparency. The
// caller learns the progress through a callback and stops a run by setting
// Stop; the frames written until then make a finished, shorter video.
//
// Outputs are written beside the target and take its place only when the run
// ends well, so a failed run leaves any earlier file whole.
#include "media/SoundTools.h"

#include <QString>

#include <functional>

enum class TVideoConvertResult {
    Ok,
    SameFile,      // the target is the source
    OpenFailed,    // the source cannot be read, or has no frames or no length
    CreateFailed,  // the target cannot be created
    WriteFailed,   // a frame or the end of the video could not be written
    Cancelled,     // Cancel was set: nothing was written
};

class TQzvConversion {
public:
    // JPEG quality of the frames, 1..100.
    int Quality = 50;
    // Frames per second of a converted video, 1..25.
    int Fps = 12;
    // Called after each source step with the steps done and the steps in all.
    std::function<void(int done, int total)> OnProgress;
    // Set (from OnProgress or the event loop it pumps) to end the run early.
    bool Stop = false;
    // Set the same way to abandon the run (its dialog closed): the frames
    // written so far are dropped and an earlier target stays as it was.
    bool Cancel = false;
    // Asked, with Cancel, just before the video takes the target's name: a
    // dialog's close that comes as the last frame is written abandons the
    // run too.
    TOutputStop FinishStop;

    // Any video the frame reader opens into a QZV video at Fps. A source frame
    // goes to target frame Fps * time / 1000; frames that fall on a target
    // frame already written are dropped, and target frames no source frame
    // falls on repeat the frame before, so the video keeps its length.
    TVideoConvertResult ConvertVideo(const QString& source, const QString& target);
    // An animated GIF into a QZV video of 10 frames a second, with alpha when
    // the GIF is transparent. A GIF shorter than one frame gives one frame.
    TVideoConvertResult ConvertGif(const QString& source, const QString& target);

    // Frames written by the last run; the source frames it used.
    int FramesWritten = 0;
    int SourceFramesUsed = 0;
    // The run was ended by Stop.
    bool Stopped = false;
    QString ErrorText;
};

// Why the video tools cannot read file as a video; "" when they can: it
// cannot be opened (the system's reason), the video readers take no video
// from it, or it holds no frames.
QString VideoSourceProblem(const QString& file);

// Runs an ffmpeg job on a side file of target (WriteThroughSideFile,
// media/SoundTools.h), which takes target's place, with the files besides
// writes beside it, only when the job succeeded and wrote it and stop, asked
// last, did not stop it; the runner's callbacks are installed only for the
// run: progress goes to onProgress (seconds done) and a failure's text to
// errorText, which names target and the reason. The callbacks only note the
// end, so that the caller reports it once the output has taken the target's
// place.
bool RunFFmpegJobBeside(const QString& target, const std::function<bool(const QString& partName)>& job,
                        const std::function<void(double seconds)>& onProgress, const TOutputStop& stop,
                        QString& errorText, const TFilesBeside& besides = {});
