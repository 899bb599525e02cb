/*
 * Builds a presentation engine on a target inside a page's panel, feeds it a background and draws
 * it step by step. A page calls Start, then LoadBkimage, then StartTimer, and Stop when it is
 * left. A timer step uploads a due video frame into the background texture and then renders; the
 * frame comes from PreviewVideo, or from frameAhead_ when a .qzv file is decoded ahead, and Clock
 * times both. The engine works on target_ and Clock without owning them, so it has to be released
 * before the target.
 */
#include "wizard/WizardPagePreview.h"

#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/Settings.h"
#include "dialogs/TForm18.h"
#include "enhanced/BackgroundMedia.h"
#include "enhanced/PictureLoader.h"
#include "enhanced/WizardPreviewRules.h"
#include "gl/GlHelpers.h"
#include "gl/QtWidgetTarget.h"
#include "gl/ScenePictureSize.h"
#include "gl/qzSlideClass.h"
#include "media/GifFrames.h"
#include "platform/Bitmap.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int PreviewStepMs = 30;
// A number of passes through the event loop, not a time: ten rounds over an empty queue end almost
// at once.
constexpr int PumpRounds = 10;
constexpr int MaxGpuNotices = 3;
const QString GpuNoticeKey = QStringLiteral("ShowAboutGPUWithOpenGL");

// Slots and timers can run inside this call, so the caller's state may have changed when it
// returns.
void PumpMessages(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

} // namespace

QString CannotInitOpenglText()
{
    return QStringLiteral("Failed to initialize OpenGL! Drivers for your graphics card might be the problem.\n\n"
                          "Please reinstall the official drivers for your video card.");
}

namespace {

// The notice's problem, the heading of its advice and the advice's lines.
const char* const GpuProblem = "Your video card or driver does not support OpenGL hardware acceleration!\n"
                               "This makes the process very slow to generate a video! Of course, you can still "
                               "continue to generate album.";
const char* const GpuAdviceHeading =
    "In order to accelerate the process of generating the album, we recommend that you:";
const char* const GpuAdvice = "Download and install the latest version appropriate for your graphics card's official "
                              "driver.\n"
                              "After installing the latest version of the graphics driver, and then re-generated "
                              "video albums, so you can use the GPU to accelerate the build process.";

} // namespace

QString GpuNoticeText()
{
    // The problem, an empty line, then the heading with the advice directly below it.
    return QString::fromLatin1(GpuProblem) + QStringLiteral("\n\n") + QString::fromLatin1(GpuAdviceHeading) +
           QLatin1Char('\n') + QString::fromLatin1(GpuAdvice);
}

TWizardPreview::TWizardPreview(QWidget* owner) : owner_(owner)
{
    // The preview comes up once its page shows, in a window already on the
    // screen: the window is readied for it now, so it keeps its native
    // window and its place.
    QtWidgetTarget::PrepareWindow(owner ? owner->window() : nullptr);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(PreviewStepMs);
    connect(Timer1, &QTimer::timeout, this, &TWizardPreview::Timer1Timer);
}

TWizardPreview::~TWizardPreview()
{
    // Members are destroyed in reverse order of declaration, which would take target_ away before
    // PreviewSlide. Stop releases the engine while its target still exists.
    Stop();
}

std::unique_ptr<GlTarget> TWizardPreview::MakeDefaultTarget(QWidget* panel)
{
    std::unique_ptr<QtWidgetTarget> widget = QtWidgetTarget::CreateInPanel(panel);
    if (widget)
        widget->setObjectName(QStringLiteral("PreviewTarget"));
    // A null widget is passed on as it is; TryInit reads it as a failed attempt.
    return widget;
}

bool TWizardPreview::TryInit(QWidget* panel)
{
    // A target made by a first attempt is kept, so the second one in Start repeats just InitRender
    // unless making the target was what failed.
    if (!target_)
        target_ = MakeTarget ? MakeTarget(panel) : MakeDefaultTarget(panel);
    return target_ && PreviewSlide->InitRender(*target_, false, false);
}

bool TWizardPreview::Start(QWidget* panel, bool retry)
{
    // The video reader stays open here, so LoadVideoBackground can take it up again when the next
    // page shows the same file.
    Stop(false);
    PreviewSlide = std::make_unique<TqzSlideClass>(&Clock);
    PreviewSlide->OnMVGetPhoto = [](TqzSlideClass*, int& photoIndex, Bitmap& dest, float, bool, bool, bool) {
        OnMVGetPhoto(photoIndex, dest);
    };
    bool ok = TryInit(panel);
    // Without retry a failure stays silent: no second attempt, no message and no call of
    // OnSoftwareRenderer.
    if (!ok && retry) {
        PumpMessages(PumpRounds);
        ok = TryInit(panel);
        if (!ok)
            DoCannotInitOpengl();
    }
    if (!ok) {
        // The engine object is kept, so code that tests PreviewSlide still finds one, while
        // Running reports false.
        PreviewSlide->Disabled = true;
        return false;
    }
    if (retry && IsSoftwareRenderer(PreviewSlide->RendererName)) {
        // A static setting of the engine class, so it is not tied to this one engine and outlasts
        // it.
        TqzSlideClass::SetTextureQuality(0);
        if (OnSoftwareRenderer)
            OnSoftwareRenderer();
    }
    return true;
}

void TWizardPreview::StartTimer()
{
    Timer1->start();
}

bool TWizardPreview::Running() const
{
    return PreviewSlide && PreviewSlide->IsBound() && !PreviewSlide->Disabled;
}

void TWizardPreview::Stop(bool closeVideo)
{
    Timer1->stop();
    if (PreviewSlide) {
        // FreeRender comes before target_.reset below, because the render state belongs to that
        // target.
        PreviewSlide->FreeRender();
        PreviewSlide.reset();
    }
    target_.reset();
    StopPrefetch();
    if (closeVideo && PreviewVideoOpen) {
        PreviewVideo.Close();
        PreviewVideoOpen = false;
    }
}

void TWizardPreview::StopPrefetch()
{
    frameAhead_.Close();
}

bool TWizardPreview::LoadBkimage(const QString& fileName, TColor backColor)
{
    // Cleared before the load, so that the timer does not draw video frames over a new picture. It
    // stays cleared after a failed load as well, until LoadVideoBackground sets it again.
    PreviewVideoOpen = false;
    if (!PreviewSlide)
        return false;
    switch (LoadBackgroundPicture(*PreviewSlide, fileName, backColor)) {
    case TBackgroundLoad::Loaded:
        return true;
    case TBackgroundLoad::Unreadable:
        ShowMessage(owner_, MalformedAnimationText(fileName), MsgIcon::Error);
        return false;
    case TBackgroundLoad::Failed:
        return false;
    case TBackgroundLoad::NotPicture:
        break;
    }
    // Reached for NotPicture alone; a file that is no video either gives false without a message.
    return PreviewMediaKindOf(fileName) == TPreviewMediaKind::Video && LoadVideoBackground(fileName);
}

bool TWizardPreview::LoadVideoBackground(const QString& fileName)
{
    TqzSlideClass& engine = *PreviewSlide;
    // The same file is already open: its last decoded frame is shown again and StartTime is left
    // as it was, so the playing position is not reset.
    if (PreviewVideo.Opened && PreviewVideo.VideoFileName.compare(fileName, Qt::CaseInsensitive) == 0) {
        PreviewVideoOpen = true;
        if (PreviewVideo.FrameBitmap.IsEmpty() || !engine.SetBackgroundBitmap(PreviewVideo.FrameBitmap))
            return false;
        StartFrameAhead(fileName, PreviewVideo.FrameBitmap);
        return true;
    }
    if (PreviewVideo.Opened)
        PumpMessages(PumpRounds);
    // A file that cannot be read keeps the background there was: the reader
    // is only replaced once the new video gave its first frame.
    TqzVideoReader probe;
    // The tests run in this order and stop at the first failure, so an empty frame counts as
    // unreadable just like a file that does not open.
    if (!probe.Open(fileName) || !probe.GetFrame(0, probe.FrameBitmap) || probe.FrameBitmap.IsEmpty()) {
        ShowMessage(owner_, OpenBackgroundFailedText(fileName), MsgIcon::Error);
        return false;
    }
    probe.Close();
    PreviewVideo.Close();
    if (!PreviewVideo.Open(fileName) || !PreviewVideo.GetFrame(0, PreviewVideo.FrameBitmap)) {
        ShowMessage(owner_, OpenBackgroundFailedText(fileName), MsgIcon::Error);
        return false;
    }
    const Bitmap& frame = PreviewVideo.FrameBitmap;
    const int bytesPerPixel = frame.Format() == PixelFormat::pf32bit ? 4 : 3;
    // One whole frame in bytes: 640 x 480 at 24 bits takes 640 * 480 * 3 = 921600. The cast makes
    // the product a size_t from the first factor on.
    PreviewVideo.UserBuffer.assign(static_cast<size_t>(frame.Width()) * frame.Height() * bytesPerPixel, 0);
    if (!engine.SetBackgroundBitmap(frame))
        return false;
    PreviewVideoOpen = true;
    // Taken after the first frame was decoded, so the time spent opening the file does not count
    // as playing time. It is cut to 32 bits just as the timer step cuts its own tick.
    PreviewVideo.StartTime = static_cast<std::uint32_t>(Clock.GetTickMs());
    // StartFrameAhead keeps a worker that is already open, so one still decoding the previous file
    // has to be closed first.
    StopPrefetch();
    StartFrameAhead(fileName, frame);
    return true;
}

void TWizardPreview::StartFrameAhead(const QString& fileName, const Bitmap& shown)
{
    // The player's own videos are decoded ahead on a worker.
    if (!fileName.endsWith(QLatin1String(".qzv"), Qt::CaseInsensitive))
        return;
    // When the worker cannot open the file, the timer step decodes through PreviewVideo instead.
    // The same happens when the texture cannot be widened below.
    if (!frameAhead_.IsOpen() && !frameAhead_.Open(fileName, PreviewVideo.StartTime))
        return;
    if (!UseBgraBackground(shown))
        frameAhead_.Close();
}

bool TWizardPreview::UseBgraBackground(const Bitmap& shown)
{
    TqzSlideClass& engine = *PreviewSlide;
    if (shown.Format() == PixelFormat::pf32bit)
        return true; // a video with alpha has a 32-bit texture already
    if (engine.BackTextures.empty() || !engine.Target)
        return false;
    Bitmap wide = shown;
    wide.SetPixelFormat(PixelFormat::pf32bit);
    {
        // The inner block ends the guard before SetBackgroundBitmap is called on the failure path.
        GlCurrentGuard guard(*engine.Target);
        if (guard && MakeTextureBgra(engine.BackTextures[0], engine.SheetWidth, engine.SheetHeight)
            && UpdateTexture(PreviewVideo.UserBuffer, engine.BackTextures[0], engine.SheetWidth, engine.SheetHeight,
                             wide))
            return true;
    }
    // The texture is put back as it was made.
    engine.SetBackgroundBitmap(shown);
    return false;
}

void TWizardPreview::Timer1Timer()
{
    if (!PreviewSlide)
        return;
    TqzSlideClass& engine = *PreviewSlide;
    // An exception must not leave a slot called by Qt. After one, the video stops being updated
    // but later steps still render.
    try {
        if (PreviewVideoOpen && PreviewVideo.Opened && !engine.BackTextures.empty() && engine.Target) {
            const auto now = static_cast<std::uint32_t>(Clock.GetTickMs());
            const Bitmap* due = nullptr;
            if (frameAhead_.IsOpen()) {
                // Take what the worker decoded during the last step and
                // start on this step's frame while this one is drawn.
                due = frameAhead_.Take();
                // The frame in due is uploaded after this call, so Ask must leave the frame handed
                // out by Take alone.
                frameAhead_.Ask(now);
            } else if (PreviewVideo.GetFrameByTime(now, PreviewVideo.FrameBitmap)) {
                due = &PreviewVideo.FrameBitmap;
            }
            // With no frame due the texture keeps its picture, and the scene is rendered all the
            // same.
            if (due && !due->IsEmpty()) {
                GlCurrentGuard guard(*engine.Target);
                if (guard)
                    UpdateTexture(PreviewVideo.UserBuffer, engine.BackTextures[0], engine.SheetWidth,
                                  engine.SheetHeight, *due);
            }
        }
        engine.RenderFrame([this] {
            if (OnFrame)
                OnFrame();
        });
    } catch (...) {
        PreviewVideoOpen = false;
    }
}

void TWizardPreview::OnMVGetPhoto(int& photoIndex, Bitmap& dest)
{
    // The smaller count keeps the index inside the list. With PhotoCount 5 but 3 photos, index 7
    // becomes 7 % 3 = 1, and the caller sees the new value through the reference. An empty album
    // or a negative index leaves dest untouched.
    const int count = std::min<int>(PhotoCount, static_cast<int>(Photos.size()));
    if (count <= 0)
        return;
    if (photoIndex >= count)
        photoIndex %= count;
    if (photoIndex < 0)
        return;
    DecodeScenePhoto(Photos[static_cast<size_t>(photoIndex)].Photo, dest);
}

bool TWizardPreview::DoCannotInitOpengl()
{
    if (OnSoftwareRenderer)
        OnSoftwareRenderer();
    ShowMessage(owner_, CannotInitOpenglText(), MsgIcon::Warning);
    return false;
}

void TWizardPreview::ShowGPUToolTip()
{
    const int shown = ReadRegInt(QString::fromLatin1(AppSection), GpuNoticeKey, 0);
    if (shown >= MaxGpuNotices)
        return;
    // Counted before the notice opens. Stored values 0, 1 and 2 still show it; 3 ends it.
    WriteRegInt(QString::fromLatin1(AppSection), GpuNoticeKey, shown + 1);
    if (ShowNotice)
        ShowNotice(GpuNoticeText());
    else
        ShowNoticeDialog(owner_, GpuNoticeText());
}
