#pragma once
// The frame sequence of a slideshow video: the opening clips, then each
// photo's hold and the transition into the next photo, and the last photo's
// hold. Transitions are drawn by the wizard's transition renderer from two
// prepared frames; the photo texts go onto the to-frame after each
// preparation, the lyrics onto every frame written. Frames go to a sink (the
// AVI or the MPEG writer).
//
// The album is read from AlbumHeader and Photos: N = AlbumHeader.PhotoCount
// photos, the transition mode and the enabled transitions. The header's photo
// count is put back when the rendering ends, whatever lengthened it.
//
// Frame arithmetic, with F frames a second, S seconds a photo and a
// transition of L seconds:
//   frame step s = Round(100 / (F L)), at least 1 (100 when L is 0);
//   a transition is drawn at progress s, 2s, ... 100: 100 div s frames;
//   a photo is held S F frames;
//   N photos give N S F + (N - 1) (100 div s) frames, the clips not counted.
// The count is exactly what is written, so the length computed beforehand
// (to cut or repeat the music) is the length of the file.
//
// No widgets: the wizard hands in its settings and hooks.
#include "album/AlbumModel.h"
#include "platform/BesideFile.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "slideshow/SlideshowPackage.h"
#include "slideshow/TransitionRenderer.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

// ---- Frame arithmetic ----------------------------------------------------------

// The frame step s for fps F and a transition of seconds L; at least 1.
int SlideshowFrameStep(int fps, double transitionSeconds);
// Frames of one transition: 100 div s.
int SlideshowTransitionFrames(int fps, double transitionSeconds);
// Frames of the photo part of a video of photoCount photos (0 for none).
// Values below their range count as their least: fps 1, seconds 0.
std::int64_t SlideshowFrameCount(int photoCount, int secondsPerPhoto, int fps, double transitionSeconds);
// Round(frames / fps x 1000).
std::int64_t SlideshowVideoLengthMs(std::int64_t frames, int fps);

// The transition into a photo: mode 0 random, 1 the photo's own code (0 for
// random), any other mode m the code m - 1. A random choice is one of the
// enabled transitions except the random blocks and lines (the cross-fade when
// none is enabled). Code 19 becomes 20. Codes outside 1..228 become random.
int SlideshowTransitionCode(int mode, int photoCode, std::span<const TTransitionEntry> table,
                            TransitionRandom& rng);

// Whether a photo of pw x ph is fitted into a frame of W x H: always when it
// is larger, and when it is smaller by more than 10 pixels on a side only
// with enlarging switched on.
bool SlideshowPhotoFit(int pw, int ph, int W, int H, bool enlargeSmall);

// ---- Animated clips ------------------------------------------------------------

// Receives each frame of an animated clip, composed at W x H (24-bit); false
// stops the clip.
using TClipFrameProc = std::function<bool(Bitmap& frame)>;
using TClipProgressProc = std::function<void(int position, int maximum)>;
// Writes the frames of a GIF clip shown for seconds through the procedure.
using TGifClipRenderer = std::function<bool(const QString& fileName, int seconds, const TClipFrameProc& frameProc,
                                            const TClipProgressProc& progress)>;
// Writes the frames of a video clip through the procedure; false with
// errorText set (the user's message) when the clip cannot be read.
using TVideoClipRenderer = std::function<bool(const QString& fileName, const TClipFrameProc& frameProc,
                                              const TClipProgressProc& progress, QString& errorText)>;

// ---- The sequence ---------------------------------------------------------------

// Receives the frames of a rendering.
class TSlideshowFrameSink {
public:
    virtual ~TSlideshowFrameSink() = default;
    // The next frame; false stops the rendering as failed (ErrorText why).
    virtual bool WriteFrame(const Bitmap& frame) = 0;
    // Called after the transition into photo (1-based, from 2 on), with the
    // number of frames written so far; false stops the rendering as failed.
    virtual bool PhotoDone(int /*photo*/, std::int64_t /*framesWritten*/) { return true; }
    QString ErrorText;
};

struct TSlideshowVideoSettings {
    int Width = 400;              // W x H: the size frames are composed at
    int Height = 300;
    int Fps = 25;                 // F
    int SecondsPerPhoto = 5;      // S
    double TransitionSeconds = 1; // L
    int Quality = 2;              // 0 nearest, 1 bilinear, 2 bicubic
    TColor BackgroundColor = 0;
    bool UseBackgroundPicture = false;
    QString BackgroundPicture;
    bool EnlargeSmallPhotos = false;
    bool StartClipsOn = false;
    TPTDHRcd StartClips;
    // Frames written at PostWidth x PostHeight instead (disc formats drawn at
    // the display aspect).
    bool PostScale = false;
    int PostWidth = 0;
    int PostHeight = 0;
    // The MPEG outputs' wording of the status line.
    bool MpegTexts = false;
};

struct TSlideshowVideoHooks {
    // Draws the texts of photo index (0-based) onto the renderer's to-frame.
    std::function<void(int photoIndex, Bitmap& toFrame)> DrawPhotoText;
    // Draws the lyrics of frame frameIndex (frames written before it, clips
    // included) onto the frame about to be written.
    std::function<void(std::int64_t frameIndex, Bitmap& frame)> DrawLyrics;
    // May lengthen the album's photo list so that the photos cover the
    // music; clipFrames frames precede the photos.
    std::function<void(std::int64_t clipFrames)> ExtendPhotos;
    std::function<void(std::int64_t position, std::int64_t maximum)> Progress;
    std::function<void(const QString& text)> Status;
    // A clip that cannot be read; the text is for the user.
    std::function<void(const QString& text)> ClipError;
    // Puts the album's photo count back to savedCount when the rendering
    // ends (after ExtendPhotos); without it the header's count is set.
    std::function<void(int savedCount)> RestorePhotos;
    // Lets the user interface breathe; called after every frame.
    std::function<void()> Pump;
    // Asked after every frame's Pump; true abandons the rendering (the
    // wizard closed): Render fails with nothing more reported.
    std::function<bool()> Cancelled;
    // Asked after each photo's transition; true ends the photos there.
    std::function<bool()> StopRequested;
    // True when the photos start, false when they end.
    std::function<void(bool running)> PhotoPhase;
    // The animated opening clips; a clip without its renderer is left out.
    TGifClipRenderer RenderGifClip;
    TVideoClipRenderer RenderVideoClip;
};

// The stop of a video's file, asked just before it takes its name: the user
// interface breathes once more (Pump), so that a close given as the last
// frame went out is seen, and Cancelled is asked.
TOutputStop VideoFileStop(const TSlideshowVideoHooks& hooks);

// The frames the opening clips write at the settings' size and rate, the
// second that fades the last one into photo 1 included; 0 when no clip is on.
// Counted by the rules the rendering draws them by, without drawing them.
std::int64_t SlideshowOpeningFrames(const TSlideshowVideoSettings& settings);
// The frames of the whole video of photoCount photos: the opening clips and
// the photos' holds and transitions.
std::int64_t SlideshowVideoFrameCount(const TSlideshowVideoSettings& settings, int photoCount);

class TSlideshowVideo {
public:
    // The renderer is the wizard's; its PostScale settings are set here.
    explicit TSlideshowVideo(TkdPicMovieunit& renderer);

    TSlideshowVideoSettings Settings;
    TSlideshowVideoHooks Hooks;

    // Renders the whole sequence into sink. False when the settings or the
    // album cannot make a video, or the sink failed (ErrorText).
    bool Render(TSlideshowFrameSink& sink);

    // Test accessor: the frame count of the photo part for the album as it
    // stands, which Render reports as its progress total.
    std::int64_t PhotoFrameCount() const;

    // After Render: frames written (clips included), frames of the clips,
    // whether a stop ended the photos early, whether the background picture
    // could not be loaded (the rendering then went on without it) and, then,
    // the file and why it was left out.
    std::int64_t FramesWritten = 0;
    std::int64_t ClipFrames = 0;
    bool Stopped = false;
    bool BackgroundPictureFailed = false;
    QString BackgroundPictureRefusal;
    QString ErrorText;

private:
    class Run;
    TkdPicMovieunit& Renderer;
};
