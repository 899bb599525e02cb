#pragma once
// Opening and closing clips of a slideshow: still pictures, animated GIFs and
// video files shown before the first photo. This file holds what the clip
// lists and the video outputs need without a widget: the display-time texts of
// the clip picker, the frame sheet of an animated GIF, the video clip reader,
// and the frames of a GIF or video clip composed onto the video's frame.
//
// A clip list is kept by the wizard as file names in playing order with a
// display time in seconds each (0: automatic).
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "media/GifFrameSheet.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TqzVideoReader;

// ---- The clip picker's display times ----------------------------------------

// The video files a clip can be (lower case, with the dot): the kinds the
// program's frame reader plays and the video outputs draw.
const QStringList& VideoClipExtensions();
// Whether the file's extension is one of VideoClipExtensions.
bool IsVideoClip(const QString& fileName);
// VideoClipExtensions as the patterns of a file filter: "*.avi;*.mp4;...".
QString VideoClipPatterns();

// What a clip is, as the picker takes it and the video draws it: a picture
// by what its bytes are (PictureKindTaken: whatever its name says), a GIF as
// an animation and every other kind of the list as a still; any other file
// by its name, a video (IsVideoClip) or a Flash movie (".swf"); None for the
// rest.
enum class TClipKind { None, Still, Gif, Video, Flash };
TClipKind ClipKindOf(const QString& fileName);

// "Auto" for 0, else the seconds followed by " s".
QString ClipDisplayTimeText(int seconds);
// The number at the start of the text ("5 s" gives 5, "Auto" gives 0).
int ClipDisplayTimeValue(const QString& text);
// The display time a file gets when added to the picker: "5 s" for pictures
// and single-frame GIFs, the whole seconds of an animated GIF's frame delays
// (at least 1 s: 0 would read back as "Auto"), "Auto" for videos and Flash
// movies. False for a file the picker does not take.
bool ClipDefaultDisplayTime(const QString& fileName, QString& text);
// Why a clip file of a kind the picker takes cannot be shown, for the user:
// a picture or GIF that does not read as one, a video whose first frame the
// frame reader cannot give (the reader's reason), a Flash movie without its
// signature, a file that is not there. Empty when it can be shown.
QString ClipFileProblem(const QString& fileName);

// ---- Video clips ----------------------------------------------------------------

// Reads the frames of a video clip through the program's frame reader.
class TqzAVIReader {
public:
    TqzAVIReader();
    ~TqzAVIReader();
    TqzAVIReader(const TqzAVIReader&) = delete;
    TqzAVIReader& operator=(const TqzAVIReader&) = delete;

    // False with LastError when the file cannot be opened as a video.
    bool Open(const QString& fileName);
    // Frame frameNumber (0 to FrameCount - 1) as a 24-bit bitmap.
    bool GetFrame(int frameNumber, Bitmap& bitmap);
    void Close();

    int FrameDurationMs = 0;  // rounded to 10 ms
    int FrameCount = 0;
    // Why the last Open or GetFrame failed, for the user, naming the video's
    // kind as its file does ("its content is not MP4 video").
    QString LastError;

private:
    std::unique_ptr<TqzVideoReader> Reader;
    QString VideoKind;
};

// ---- Clip frames of a video ---------------------------------------------------

// What the clip frames read of the wizard's video page.
struct TClipVideoSettings {
    int SpinEdit3 = 400;      // frame width
    int SpinEdit4 = 300;      // frame height
    int SpinEdit5 = 25;       // frames per second
    int Cb9 = 2;              // picture quality: 0 stretch, 1 bilinear, 2 bicubic
    TColor CorBox = 0;        // background colour
};

// Receives each composed frame (W x H, 24-bit) and does the overlay step
// (lyrics, writing); false stops the clip.
using TClipFrameSink = std::function<bool(Bitmap& frame)>;
// Progress of one clip: position and maximum.
using TClipProgress = std::function<void(int position, int maximum)>;

// A still picture of a clip as 24 bits; a picture that cannot be loaded
// becomes white 400 x 300 and the result is false. With a frame, a picture
// the frame shows fitted at half its size or less is read at that fitted
// size, so a few bytes announcing a huge picture cost what the frame shows.
// It is read as every chosen picture (ReadChosenPicture): upright, as the
// album's photos stand.
bool LoadClipPicture(const QString& fileName, Bitmap& picture, QSize frame = QSize());

// A GIF of gw x gh in a W x H frame: centred at its own size when it fits,
// else fitted keeping its proportions.
QRect GifClipRect(int gifWidth, int gifHeight, int frameWidth, int frameHeight);
// A video frame of cw x ch fitted into W x H keeping its proportions (it
// fills the width or the height); never below 1 x 1.
QSize FitClipSize(int clipWidth, int clipHeight, int frameWidth, int frameHeight);
// How often each clip frame is written: its duration in video frames,
// rounded, at least 1.
int ClipRepeatCount(int frameDurationMs, int framesPerSecond);

// The GIF frame that shows during video frame l (1-based) of a clip: call
// once per video frame in order. A GIF frame lasts at least one video frame;
// a clip shown longer than the GIF's own frames holds the last frame.
class TGifClipClock {
public:
    explicit TGifClipClock(const TGifBmpRcd& rcd) : Rcd(rcd) {}
    int Advance(int videoFrame, int framesPerSecond);
    int Frame() const { return Index; }

private:
    const TGifBmpRcd& Rcd;
    int Index = 0;
    std::int64_t BaseMs = 0;
};

// The frames a GIF clip shown for seconds writes at framesPerSecond, when
// the GIF can be read.
std::int64_t GifClipFrameCount(int seconds, int framesPerSecond);
// The frames a video clip writes at framesPerSecond: each of its frames
// ClipRepeatCount times; 0 when the clip cannot be opened.
std::int64_t AviClipFrameCount(const QString& fileName, int framesPerSecond);

// Writes GifClipFrameCount frames of an animated GIF clip through sink. False
// when the GIF cannot be read or the sink stopped.
bool RenderGifClip(const QString& fileName, int seconds, const TClipVideoSettings& settings,
                   const TClipFrameSink& sink, const TClipProgress& progress = {});

// Writes every frame of a video clip, each ClipRepeatCount times, centred and
// fitted, through sink. False with errorText ("Loading animation titles ...")
// when the clip cannot be opened or its first frame read, or when the sink
// stopped (errorText then empty). Frames that cannot be read are skipped.
bool RenderAviClip(const QString& fileName, const TClipVideoSettings& settings, const TClipFrameSink& sink,
                   const TClipProgress& progress, QString& errorText);
