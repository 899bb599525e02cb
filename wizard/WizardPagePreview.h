#pragma once
// The live OpenGL preview of the wizard's previewing pages (loading animation,
// start animation, background, end animation): one presentation engine bound
// to a window target inside the page's preview panel, stepped by the 30 ms
// timer Timer1, with the loader that puts a picture, an animation or a video
// into the engine's background.
//
// At most one preview runs: the page that starts it owns it until the page is
// left (Stop). A preview that cannot start leaves the engine marked disabled
// and the page working without it.
#include "enhanced/BackgroundFrameAhead.h"
#include "gl/PlayClock.h"
#include "media/VideoReader.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class GlTarget;
class QTimer;
class QWidget;
class TqzSlideClass;

// "Failed to initialize OpenGL! ..." with its advice line.
QString CannotInitOpenglText();
// The three texts of the notice about missing hardware acceleration.
QString GpuNoticeText();

class TWizardPreview : public QObject {
    Q_OBJECT
public:
    // owner: the wizard, parent of the message boxes; made before the
    // wizard first shows, as its window is readied for the preview here.
    explicit TWizardPreview(QWidget* owner);
    ~TWizardPreview() override;

    // Makes the GL target inside a preview panel; by default a window target
    // filling the panel, shown and waited for. Tests may make an offscreen
    // target instead. nullptr when no target can be made.
    std::function<std::unique_ptr<GlTarget>(QWidget* panel)> MakeTarget;
    // The clock the engine plays by (tests freeze it).
    TqzPlayClock Clock;

    // The engine of the visible preview page; nullptr while none runs.
    std::unique_ptr<TqzSlideClass> PreviewSlide;
    // The frame reader of a video background and whether it holds an open video.
    TqzVideoReader PreviewVideo;
    bool PreviewVideoOpen = false;
    QTimer* Timer1 = nullptr;

    // The target the engine is bound to (inside the panel); nullptr while none.
    GlTarget* Target() const { return target_.get(); }

    // Starts the preview on the panel: the engine with the photo provider, a
    // first InitRender and, with retry, 10 pumped messages and a second one,
    // then DoCannotInitOpengl. Software renderers get the fastest texture
    // quality and GPU scaling off (OnSoftwareRenderer). The timer is not
    // started: the page loads its media first, then calls StartTimer. False
    // when the preview could not start; the engine is then kept, disabled.
    bool Start(QWidget* panel, bool retry = true);
    void StartTimer();
    // Stops the timer and releases the engine (and, with closeVideo, the
    // video reader). Errors are swallowed.
    void Stop(bool closeVideo = true);
    // True while a started engine is bound and drawing.
    bool Running() const;

    // Puts the media file into the engine's background frames; shows the
    // loader's messages for unreadable files, which leave the previous
    // background. True when the background was replaced.
    bool LoadBkimage(const QString& fileName, TColor backColor);
    // One preview step: a due video frame into the background texture, then
    // one frame drawn. A QZV background is decoded one step ahead on a worker
    // (its own reader of the same file, on a thread kept while the video is
    // open), so its frames appear one step late and the decoding overlaps the
    // drawing.
    void Timer1Timer();
    // The photo provider of the engine: album photo photoIndex (wrapped by the
    // photo count) decoded into dest.
    static void OnMVGetPhoto(int& photoIndex, Bitmap& dest);

    // Unticks and disables GPU scaling (OnSoftwareRenderer), shows the OpenGL
    // warning and returns false.
    bool DoCannotInitOpengl();
    // The notice about missing hardware acceleration, at most three times per
    // user (registry value ShowAboutGPUWithOpenGL).
    void ShowGPUToolTip();
    // Shows the notice as one text instead of the notice dialog (TForm18).
    std::function<void(const QString& text)> ShowNotice;

    // Called when the engine runs on a software renderer or cannot start:
    // the page unticks and disables "use the graphics card for scaling".
    std::function<void()> OnSoftwareRenderer;
    // Called after every drawn frame (tests read the frame here).
    std::function<void()> OnFrame;

private:
    QWidget* owner_;
    std::unique_ptr<GlTarget> target_;
    std::unique_ptr<GlTarget> MakeDefaultTarget(QWidget* panel);
    bool TryInit(QWidget* panel);
    bool LoadVideoBackground(const QString& fileName);
    void StopPrefetch();
    // Decodes a QZV background ahead on the worker, into a 32-bit texture.
    void StartFrameAhead(const QString& fileName, const Bitmap& shown);
    // Turns the background texture into a 32-bit one holding the frame shown;
    // false (the texture as it was) on failure.
    bool UseBgraBackground(const Bitmap& shown);

    // The frames of a QZV background, decoded one step ahead.
    TBackgroundFrameAhead frameAhead_;
};
