// The frame sequence of a slideshow video.
#include "slideshow/SlideshowVideo.h"

#include "album/ChosenPicture.h"
#include "album/PictureRoutines.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "imaging/Resample.h"
#include "slideshow/SlideshowClips.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

// ---- Frame arithmetic ----------------------------------------------------------

int SlideshowFrameStep(int fps, double transitionSeconds)
{
    // The step is the share of a transition, in percent, that one frame advances. At 25 fps a 2
    // second transition gives 100 / 50 = 2, so 50 frames; a 1 second one at 30 fps gives 3.33,
    // rounded to 3.
    fps = std::max(1, fps);
    // Written as a negated comparison so that NaN is caught along with zero and negative times. A
    // step of 100 still leaves one transition frame, the finished picture.
    if (!(transitionSeconds > 0) || !std::isfinite(transitionSeconds))
        return 100;
    const long double quotient = 100.0L / (static_cast<long double>(fps) * transitionSeconds);
    // A transition longer than 100 frames cannot have more than one frame per
    // progress step: the step never falls to 0.
    return static_cast<int>(std::clamp<std::int64_t>(DelphiRound(quotient), 1, 100));
}

int SlideshowTransitionFrames(int fps, double transitionSeconds)
{
    // The division drops the remainder, as the loop in Run::Transition does when it counts up from
    // the step and stops at 100 or before. A step of 3 gives 33 frames in both places; change one
    // and the announced length no longer matches the frames written.
    return 100 / SlideshowFrameStep(fps, transitionSeconds);
}

std::int64_t SlideshowFrameCount(int photoCount, int secondsPerPhoto, int fps, double transitionSeconds)
{
    // Each photo has a hold and each neighbouring pair a transition, so 3 photos of 4 seconds at
    // 25 fps with 1 second transitions make 3 * 100 + 2 * 25 = 350 frames.
    if (photoCount < 1)
        return 0;
    fps = std::max(1, fps);
    // Widened to 64 bits before the first multiplication, so long albums do not overflow an int on
    // the way.
    const std::int64_t holds = std::int64_t(std::max(0, secondsPerPhoto)) * fps * photoCount;
    return holds + std::int64_t(photoCount - 1) * SlideshowTransitionFrames(fps, transitionSeconds);
}

std::int64_t SlideshowVideoLengthMs(std::int64_t frames, int fps)
{
    // 350 frames at 25 fps give 14000 ms. The division is done in floating point, so a part of a
    // second is kept until the final rounding.
    return DelphiRound(static_cast<long double>(frames) / std::max(1, fps) * 1000);
}

int SlideshowTransitionCode(int mode, int photoCode, std::span<const TTransitionEntry> table, TransitionRandom& rng)
{
    // Mode 0 asks for a random transition, mode 1 takes the photo's own code, and a higher mode
    // names one transition for the whole album, shifted by one: mode 5 means code 4.
    int code = mode == 0 ? 0 : mode == 1 ? photoCode : mode - 1;
    // Code 0 and anything out of range, such as a photo without a valid effect or a negative mode,
    // also ends in a random pick.
    if (code < 1 || code > TransitionCodeCount)
        code = PickRandomTransition(table, rng);
    // Replaced after the pick, so a 19 drawn at random is turned into the cross-fade as well.
    return code == 19 ? CrossFadeCode : code;
}

bool SlideshowPhotoFit(int pw, int ph, int W, int H, bool enlargeSmall)
{
    // True means the photo is scaled to the frame, false that it is drawn at its own size. A photo
    // exceeding the frame on either side is fitted whatever the setting.
    if (pw > W || ph > H)
        return true;
    // Sizes within 10 pixels of the frame on both sides are left alone: for an 800 x 600 frame a
    // 795 x 595 photo keeps its size, while 780 x 595 is enlarged.
    return enlargeSmall && (pw < W - 10 || ph < H - 10);
}

// ---- The sequence ---------------------------------------------------------------

namespace {

// The clips the video opens with: none unless they are on and listed.
int OpeningClipCount(const TSlideshowVideoSettings& s)
{
    if (!s.StartClipsOn || s.StartClips.Count <= 0 || s.StartClips.FileNames.isEmpty())
        return 0;
    // The count and the name list are separate values, so the smaller one bounds every index into
    // the names.
    return std::min<int>(s.StartClips.Count, s.StartClips.FileNames.size());
}

int OpeningClipSeconds(const TPTDHRcd& clips, int i)
{
    // The seconds list may be shorter than the names; a missing or negative entry counts as 0,
    // which gives a still picture its fade-in and no hold.
    return i < static_cast<int>(clips.Seconds.size()) ? std::max(0, clips.Seconds[static_cast<size_t>(i)]) : 0;
}

// Restores the album's photo count when the rendering ends.
class PhotoCountGuard {
public:
    // The count is read on construction, so the guard has to exist before the ExtendPhotos hook
    // can change it. Only a reference to the hook is kept; the hook must outlive the guard.
    explicit PhotoCountGuard(const std::function<void(int)>& restore) : saved(AlbumHeader.PhotoCount), restore_(restore)
    {
    }
    ~PhotoCountGuard()
    {
        // With a hook set, restoring is left wholly to it and it receives the saved count;
        // otherwise the count is written back directly.
        if (restore_)
            restore_(saved);
        else
            AlbumHeader.PhotoCount = saved;
    }
    // A copy would restore the count a second time, at the end of its own life.
    PhotoCountGuard(const PhotoCountGuard&) = delete;
    PhotoCountGuard& operator=(const PhotoCountGuard&) = delete;
    int Saved() const { return saved; }

private:
    int saved;
    const std::function<void(int)>& restore_;
};

// Signals the end of the photos however the rendering ends.
class PhotoPhaseGuard {
public:
    // Announces true here and false in the destructor, so a hook that hears the start also hears
    // the end on an early return, a stop or an exception.
    explicit PhotoPhaseGuard(const std::function<void(bool)>& phase) : phase_(phase)
    {
        if (phase_)
            phase_(true);
    }
    ~PhotoPhaseGuard()
    {
        if (phase_)
            phase_(false);
    }
    PhotoPhaseGuard(const PhotoPhaseGuard&) = delete;
    PhotoPhaseGuard& operator=(const PhotoPhaseGuard&) = delete;

private:
    const std::function<void(bool)>& phase_;
};

// Largest width or height accepted, both for the drawn frame and for the size it is scaled to
// afterwards.
constexpr int MaxFrameSide = 8192;

} // namespace

// The state of one rendering, created afresh by Render. Results, error text and frame count go to
// the owner, and the settings are held by reference, so the limits Execute applies to them remain
// in the owner's settings afterwards.
class TSlideshowVideo::Run {
public:
    Run(TSlideshowVideo& owner, TSlideshowFrameSink& sink)
        : Owner(owner), S(owner.Settings), H(owner.Hooks), Movie(owner.Renderer), Sink(sink)
    {
    }

    bool Execute();

private:
    TSlideshowVideo& Owner;
    TSlideshowVideoSettings& S;
    const TSlideshowVideoHooks& H;
    TkdPicMovieunit& Movie;
    TSlideshowFrameSink& Sink;

    // The renderer gets a pointer to this bitmap, which Execute takes back before it returns.
    Bitmap Background;
    bool UseBackground = false;
    int F = 25;
    int Step = 100;
    // Once set, Write refuses further frames, which is how a failure inside a callback reaches the
    // loops around it.
    bool Failed = false;
    std::int64_t Position = 0;
    std::int64_t Maximum = 0;
    // The last clip frame as composed at W x H, before any scaling: the
    // picture the photos fade in from.
    Bitmap ClipBase;

    bool Fail(const QString& text)
    {
        // The first message is kept, since later failures are usually consequences of it. The
        // result is false in every case, so callers can return it directly.
        if (!Failed)
            Owner.ErrorText = text;
        Failed = true;
        return false;
    }

    // The background picture does not load: the video goes on without it,
    // and the page learns which file was left out and why.
    void LeaveOutBackground()
    {
        const QString& file = S.BackgroundPicture;
        QString why = PictureFileRefusal(file);
        if (why.isEmpty())
            why = QStringLiteral("It cannot be drawn as the background.");
        Owner.BackgroundPictureFailed = true;
        Owner.BackgroundPictureRefusal = PictureRefusedText(file, why);
    }

    void Status(const QString& text)
    {
        if (H.Status)
            H.Status(text);
    }

    void SetProgress(std::int64_t position, std::int64_t maximum)
    {
        Position = position;
        Maximum = maximum;
        if (H.Progress)
            H.Progress(Position, Maximum);
    }

    void Advance()
    {
        // Stops at the maximum, so extra frames cannot push the reported position past the end.
        if (Position < Maximum) {
            ++Position;
            if (H.Progress)
                H.Progress(Position, Maximum);
        }
    }

    // The overlay step: the lyrics on a copy of the frame, the copy to the sink.
    bool Write(const Bitmap& frame)
    {
        if (Failed)
            return false;
        // The lyrics go on a copy because callers write the same bitmap repeatedly or draw the
        // next transition step over it; drawn in place, old lines would pile up.
        Bitmap output = frame;
        // The count before this frame is its zero-based index in the whole video, opening clips
        // included.
        if (H.DrawLyrics)
            H.DrawLyrics(Owner.FramesWritten, output);
        if (!Sink.WriteFrame(output))
            return Fail(Sink.ErrorText);
        ++Owner.FramesWritten;
        // Pumped before the question below, so a cancellation raised while pumping takes effect at
        // this frame. The frame itself has already been written and counted by then.
        if (H.Pump)
            H.Pump();
        if (H.Cancelled && H.Cancelled())
            return Fail(QStringLiteral("cancelled"));
        return true;
    }

    // The frame as the writer takes it: scaled to the post size when frames
    // are drawn at another size than written.
    Bitmap Scaled(const Bitmap& frame) const
    {
        // Needed for frames handed over by the clip hooks. Photos and still clips come from the
        // renderer, which receives the post size itself in Execute.
        if (!S.PostScale || (frame.Width() == S.PostWidth && frame.Height() == S.PostHeight))
            return frame;
        Bitmap result;
        if (!ResampleBicubic24(frame, result, S.PostWidth, S.PostHeight))
            return frame;
        return result;
    }

    Bitmap DecodePhoto(int index, int& pw, int& ph) const
    {
        // An index out of range or a photo that cannot be decoded yields an empty bitmap and a
        // size of 0 x 0.
        pw = ph = 0;
        if (index < 0 || index >= static_cast<int>(Photos.size()))
            return Bitmap();
        // A photo larger than the frame is drawn fitted into it: only that
        // much of it is decoded.
        const DrawnSizeOf drawn = [this](QSize size) {
            // The same rule the callers use to choose between fitting and drawing at original
            // size, so what is decoded agrees with what is drawn.
            return SlideshowPhotoFit(size.width(), size.height(), S.Width, S.Height, S.EnlargeSmallPhotos)
                       ? FittedPictureSize(size, S.Width, S.Height)
                       : size;
        };
        Bitmap picture;
        QSize stored;
        if (!DecodeJpegForDrawing(Photos[static_cast<size_t>(index)].Photo, drawn, picture, JpegImage::Turn::Upright,
                                  &stored))
            return Bitmap();
        // The stored size is reported, not the decoded one. A 4000 x 3000 photo reduced to 800 x
        // 600 while decoding would otherwise look as if it had not needed fitting to an 800 x 600
        // frame.
        pw = stored.width();
        ph = stored.height();
        if (picture.Format() != PixelFormat::pf24bit)
            picture.SetPixelFormat(PixelFormat::pf24bit);
        return picture;
    }

    // Prepares the frames from fromPicture to photo index and puts its texts on.
    void PreparePhoto(const Bitmap& fromPicture, int index)
    {
        int pw = 0, ph = 0;
        const Bitmap photo = DecodePhoto(index, pw, ph);
        Movie.PrepareTransitionFrames(fromPicture, photo, S.Width, S.Height, true,
                                      SlideshowPhotoFit(pw, ph, S.Width, S.Height, S.EnlargeSmallPhotos), false,
                                      UseBackground, S.Quality);
        // Texts come after the preparation, which composes ToFrame anew and would wipe them out.
        // The index is zero-based.
        if (H.DrawPhotoText)
            H.DrawPhotoText(index, Movie.ToFrame);
    }

    // Both frames photo 1, with its texts.
    void PreparePhoto1()
    {
        int pw = 0, ph = 0;
        const Bitmap photo = DecodePhoto(0, pw, ph);
        Movie.PrepareTransitionFrames(photo, photo, S.Width, S.Height, true,
                                      SlideshowPhotoFit(pw, ph, S.Width, S.Height, S.EnlargeSmallPhotos), false,
                                      UseBackground, S.Quality);
        if (H.DrawPhotoText)
            H.DrawPhotoText(0, Movie.ToFrame);
    }

    bool Hold(std::int64_t frames)
    {
        // Zero frames is a valid hold: nothing is written and it succeeds, as happens when the
        // photos are shown for 0 seconds.
        const Bitmap base = Movie.ToFrame;
        for (std::int64_t k = 0; k < frames; ++k) {
            if (!Write(base))
                return false;
            Advance();
        }
        return true;
    }

    bool Transition(int code)
    {
        const int frames = 100 / Step;
        // 218 is the random blocks; 219 and 220 are the random lines, told apart by the 1 or 2
        // passed below.
        if (code >= 218 && code <= 220) {
            // The random blocks and lines run whole and hand out their states;
            // exactly the transition's frame count is written from them, the
            // finished picture filling in when they hand out fewer.
            int written = 0;
            const TransitionFrameProc proc = [&](const Bitmap& state) {
                // The callback returns nothing and so cannot stop the routine; after a failure or
                // once enough frames are written, further states are ignored.
                if (Failed || written >= frames)
                    return;
                if (Write(state))
                    Advance();
                ++written;
            };
            Bitmap scratch = Movie.FromFrame;
            if (code == 218)
                Movie.RandomBlocksTransition(Movie.FromFrame, Movie.ToFrame, 1, 1, scratch, frames, proc);
            else
                Movie.RandomLinesTransition(Movie.FromFrame, Movie.ToFrame, 1, code == 219 ? 1 : 2, scratch, frames,
                                            proc);
            // If 25 frames are due and only 20 states were handed out, the finished picture is
            // written 5 times, which keeps the total equal to SlideshowFrameCount.
            for (; written < frames && !Failed; ++written) {
                if (Write(Movie.ToFrame))
                    Advance();
            }
            return !Failed;
        }
        // A state the transition does not draw keeps the one before it.
        Bitmap state = Movie.FromFrame;
        // With step 4 this runs from 4 to 100 in 25 frames. With step 3 it ends at 99 after 33
        // frames, and the hold that follows shows the completed picture.
        for (int p = Step; p <= 100; p += Step) {
            Movie.DrawTransition(p, state, code);
            if (!Write(state))
                return false;
            Advance();
        }
        return true;
    }

    bool OpeningClips();
    bool StillClip(const QString& fileName, int seconds);
    bool AnimatedClip(const QString& fileName, int seconds, bool gif);
};

bool TSlideshowVideo::Run::Execute()
{
    // Placed ahead of the checks so that every way out of the method restores the count.
    PhotoCountGuard countGuard(H.RestorePhotos);
    if (S.Width < 1 || S.Height < 1 || S.Width > MaxFrameSide || S.Height > MaxFrameSide)
        return Fail(QStringLiteral("The video size %1 x %2 is not possible.").arg(S.Width).arg(S.Height));
    if (S.PostScale && (S.PostWidth < 1 || S.PostHeight < 1 || S.PostWidth > MaxFrameSide
                        || S.PostHeight > MaxFrameSide))
        return Fail(QStringLiteral("The video size %1 x %2 is not possible.").arg(S.PostWidth).arg(S.PostHeight));
    // The header's count and the loaded photos may differ; the smaller one decides whether there
    // is anything to show.
    int photoCount = std::min(countGuard.Saved(), static_cast<int>(Photos.size()));
    if (photoCount < 1)
        return Fail(QStringLiteral("The album has no photos."));
    F = std::max(1, S.Fps);
    S.SecondsPerPhoto = std::max(0, S.SecondsPerPhoto);
    S.Quality = std::clamp(S.Quality, 0, 2);
    Step = SlideshowFrameStep(F, S.TransitionSeconds);

    // The renderer is shared and keeps its settings between runs, so they are all set before the
    // first frame is prepared.
    Movie.PostScale = S.PostScale;
    Movie.PostWidth = S.PostWidth;
    Movie.PostHeight = S.PostHeight;
    Movie.Random.SeedFromClock();
    Movie.BackgroundColor = S.BackgroundColor;
    Movie.BackgroundBitmap = nullptr;
    if (S.UseBackgroundPicture) {
        if (LoadClipPicture(S.BackgroundPicture, Background))
            UseBackground = true;
        else
            LeaveOutBackground();
    }
    if (UseBackground)
        Movie.BackgroundBitmap = &Background;
    // The renderer lives longer than this run and its background bitmap. Clearing the pointer in a
    // destructor covers the early returns and exceptions too.
    struct BackgroundRelease {
        TkdPicMovieunit& movie;
        ~BackgroundRelease() { movie.BackgroundBitmap = nullptr; }
    } backgroundRelease{Movie};

    // Photo 1 on both frames.
    PreparePhoto1();

    if (OpeningClipCount(S) > 0) {
        if (!OpeningClips())
            return false;
    }
    // Taken before the photos begin, as it tells the ExtendPhotos hook how many frames precede
    // them; 0 without opening clips.
    Owner.ClipFrames = Owner.FramesWritten;

    // Photo 1 on both frames again, with its texts, for its hold.
    PreparePhoto1();

    Status(S.MpegTexts ? QStringLiteral("Generating Video...") : QStringLiteral("Generating video ..."));
    if (H.ExtendPhotos)
        H.ExtendPhotos(Owner.ClipFrames);
    // Read again because the hook may have changed the album's count. It is limited to the loaded
    // photos, which the loop below indexes.
    photoCount = std::clamp(AlbumHeader.PhotoCount, 1, static_cast<int>(Photos.size()));
    SetProgress(0, SlideshowFrameCount(photoCount, S.SecondsPerPhoto, F, S.TransitionSeconds));

    const std::int64_t holdFrames = std::int64_t(S.SecondsPerPhoto) * F;
    const std::span<const TTransitionEntry> table(AlbumHeader.Transitions, TransitionCount);
    // Begun only now, so the opening clips lie outside the photo phase.
    PhotoPhaseGuard phase(H.PhotoPhase);
    // Each round holds photo i - 1 and then moves to photo i, counted from 1. Three photos run
    // hold, transition, hold, transition, and the last hold follows the loop; a single photo has
    // only that one.
    for (int i = 2; i <= photoCount; ++i) {
        if (!Hold(holdFrames))
            return false;
        // Copied first, because preparing the next photo overwrites ToFrame. With post scaling the
        // unscaled composition is used, so the picture is not scaled twice.
        const Bitmap from = S.PostScale ? Movie.ToFrameCopy : Movie.ToFrame;
        PreparePhoto(from, i - 1);
        const int code = SlideshowTransitionCode(AlbumHeader.TransitionMode, Photos[static_cast<size_t>(i - 1)].Effect,
                                                 table, Movie.Random);
        if (!Transition(code))
            return false;
        // Reported after the transition to photo i and before its hold, with the total frame count
        // so far.
        if (!Sink.PhotoDone(i, Owner.FramesWritten))
            return Fail(Sink.ErrorText);
        // Unlike a cancellation, a requested stop counts as success: the video ends here, without
        // the hold of the photo just reached.
        if (H.StopRequested && H.StopRequested()) {
            Owner.Stopped = true;
            return true;
        }
    }
    return Hold(holdFrames);
}

bool TSlideshowVideo::Run::OpeningClips()
{
    Status(S.MpegTexts ? QStringLiteral("Generating video start animation...")
                       : QStringLiteral("Generating video start animation ... "));
    const int count = OpeningClipCount(S);
    SetProgress(0, count);
    // The first clip starts from the background colour.
    Movie.ToFrame.Fill(S.BackgroundColor & 0x00FFFFFFu);
    // Filling relies on the frames already having their size, which they get from PreparePhoto1 in
    // Execute. The mask keeps just the three colour bytes.
    Movie.ToFrameCopy.Fill(S.BackgroundColor & 0x00FFFFFFu);
    // If no clip yields a frame, this plain colour is what photo 1 fades in from.
    ClipBase = Movie.ToFrameCopy;
    // The results of the clip methods are not looked at; a real failure shows in Failed and ends
    // the loop, while a clip that could not be shown lets the next one follow.
    for (int i = 0; i < count && !Failed; ++i) {
        const QString fileName = S.StartClips.FileNames[i];
        const int seconds = OpeningClipSeconds(S.StartClips, i);
        Status(QStringLiteral("Generating video start animation ") + ExtractFileName(fileName)
               + QStringLiteral(" ..."));
        switch (ClipKindOf(fileName)) {
        case TClipKind::Still:
            StillClip(fileName, seconds);
            break;
        case TClipKind::Gif:
            AnimatedClip(fileName, seconds, true);
            break;
        case TClipKind::Video:
            AnimatedClip(fileName, seconds, false);
            break;
        case TClipKind::Flash:  // a video draws no Flash movie
        case TClipKind::None:
            break;
        }
    }
    if (Failed)
        return false;

    // From the last clip into photo 1, in one second.
    PreparePhoto(ClipBase, 0);
    Bitmap state = Movie.FromFrame;
    // One second is F frames: at 25 fps they stand at 4, 8 and so on up to 100 percent.
    // SlideshowOpeningFrames adds the same F frames, so both must change together.
    for (int l = 1; l <= F; ++l) {
        Movie.DrawTransition(static_cast<int>(DelphiRound(static_cast<long double>(l) / F * 100)), state,
                             CrossFadeCode);
        if (!Write(state))
            return false;
    }
    return true;
}

bool TSlideshowVideo::Run::StillClip(const QString& fileName, int seconds)
{
    // A picture that cannot be loaded shows as a white one.
    Bitmap picture;
    LoadClipPicture(fileName, picture, QSize(S.Width, S.Height));
    const Bitmap from = S.PostScale ? Movie.ToFrameCopy : Movie.ToFrame;
    Movie.PrepareTransitionFrames(from, picture, S.Width, S.Height, true, true, false, false, 1);
    // Kept for the fade into photo 1, in case this is the last clip.
    ClipBase = Movie.ToFrameCopy;
    const std::int64_t holdFrames = std::int64_t(F) * seconds;
    // The fade-in comes on top of the display time: 3 seconds at 25 fps make 75 + 25 = 100 frames.
    SetProgress(0, holdFrames + F);
    Bitmap state = Movie.FromFrame;
    for (int l = 1; l <= F; ++l) {
        Movie.DrawTransition(static_cast<int>(DelphiRound(static_cast<long double>(l) / F * 100)), state,
                             CrossFadeCode);
        if (!Write(state))
            return false;
        Advance();
    }
    // The picture held, the lyrics drawn afresh on every frame.
    for (std::int64_t k = 0; k < holdFrames; ++k) {
        if (!Write(Movie.ToFrame))
            return false;
        Advance();
    }
    return true;
}

bool TSlideshowVideo::Run::AnimatedClip(const QString& fileName, int seconds, bool gif)
{
    const TClipFrameProc frameProc = [this](Bitmap& frame) {
        // Remembered before scaling and without lyrics, which Write puts on its own copy.
        ClipBase = frame;
        if (!Write(Scaled(frame)))
            return false;
        return true;
    };
    const TClipProgressProc progress = [this](int position, int maximum) { SetProgress(position, maximum); };
    if (gif) {
        // A GIF that cannot be read ends quietly.
        if (H.RenderGifClip)
            H.RenderGifClip(fileName, seconds, frameProc, progress);
        return !Failed;
    }
    QString error;
    // An unreadable video clip is reported and the slideshow goes on. When Failed is set, the clip
    // broke off because of the sink or a cancellation, and that message is already in ErrorText.
    if (H.RenderVideoClip && !H.RenderVideoClip(fileName, frameProc, progress, error) && !Failed && !error.isEmpty()
        && H.ClipError)
        H.ClipError(error);
    return !Failed;
}

std::int64_t SlideshowOpeningFrames(const TSlideshowVideoSettings& settings)
{
    // Predicts what OpeningClips will write, so the cases here have to follow the ones there. A
    // single 3 second still at 25 fps counts 25 + 75, plus 25 for the fade into photo 1: 125
    // frames.
    const int count = OpeningClipCount(settings);
    if (count == 0)
        return 0;
    const int fps = std::max(1, settings.Fps);
    std::int64_t frames = 0;
    for (int i = 0; i < count; ++i) {
        const QString& fileName = settings.StartClips.FileNames[i];
        const int seconds = OpeningClipSeconds(settings.StartClips, i);
        switch (ClipKindOf(fileName)) {
        case TClipKind::Still:
            // Its fade in, then its display time.
            frames += fps + std::int64_t(fps) * seconds;
            break;
        case TClipKind::Gif:
            // A GIF file that does not exist adds no frames.
            if (QFileInfo(fileName).isFile())
                frames += GifClipFrameCount(seconds, fps);
            break;
        case TClipKind::Video:
            frames += AviClipFrameCount(fileName, fps);
            break;
        case TClipKind::Flash:  // a video draws no Flash movie
        case TClipKind::None:
            break;
        }
    }
    // The second that fades the last clip into photo 1.
    return frames + fps;
}

std::int64_t SlideshowVideoFrameCount(const TSlideshowVideoSettings& settings, int photoCount)
{
    // The photo count is the caller's, so photos added later by the ExtendPhotos hook are included
    // only if the caller counts them.
    return SlideshowOpeningFrames(settings)
           + SlideshowFrameCount(photoCount, settings.SecondsPerPhoto, settings.Fps, settings.TransitionSeconds);
}

TSlideshowVideo::TSlideshowVideo(TkdPicMovieunit& renderer) : Renderer(renderer) {}

std::int64_t TSlideshowVideo::PhotoFrameCount() const
{
    // Photos alone, without opening clips, for the album as it stands at the time of the call.
    return SlideshowFrameCount(std::min(AlbumHeader.PhotoCount, static_cast<int>(Photos.size())),
                               Settings.SecondsPerPhoto, Settings.Fps, Settings.TransitionSeconds);
}

bool TSlideshowVideo::Render(TSlideshowFrameSink& sink)
{
    // Results of an earlier rendering are cleared, so the object can be used again.
    FramesWritten = 0;
    ClipFrames = 0;
    Stopped = false;
    BackgroundPictureFailed = false;
    BackgroundPictureRefusal.clear();
    ErrorText.clear();
    try {
        // Exceptions end here as an error text. By then the run and its guards have been
        // destroyed, so the photo count and the renderer's background pointer are already put
        // back.
        Run run(*this, sink);
        return run.Execute();
    } catch (const std::bad_alloc&) {
        ErrorText = QStringLiteral("Out of memory.");
    } catch (const std::exception& e) {
        ErrorText = QString::fromLocal8Bit(e.what());
    }
    return false;
}

TOutputStop VideoFileStop(const TSlideshowVideoHooks& hooks)
{
    // The hooks are captured by reference and must outlive the returned object. Pumping comes
    // first so that a cancellation raised by it is seen in the same call.
    return TOutputStop([&hooks] {
        if (hooks.Pump)
            hooks.Pump();
        return hooks.Cancelled && hooks.Cancelled();
    });
}
