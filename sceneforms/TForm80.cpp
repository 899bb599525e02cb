/*
 * Plays one scene data file in a dialog. Showing the dialog queues FormShow, which makes the
 * drawing target and the engine, sets up the coloured background, loads the file and starts the
 * timer. Each timer tick asks Schedule whether a photo event is due, passes a due one to the
 * engine and renders a frame. Tag and Hint must be set before the dialog is shown. FormClose takes
 * all this down and is reached from both done and the destructor.
 */
#include "sceneforms/TForm80.h"

#include "enhanced/WizardPreviewRules.h"
#include "gl/GlTarget.h"
#include "gl/PlayClock.h"
#include "gl/QtWidgetTarget.h"
#include "gl/SceneBackground.h"
#include "gl/StageStyles.h"
#include "gl/qzSlideClass.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int PreviewTimerMs = 30;

// The drifting background's corners: blue, green, yellow and red.
const TRgba PreviewCorners[4] = {{0, 0, 1, 1}, {0, 0x80 / 255.0f, 0, 1}, {1, 1, 0, 1}, {1, 0, 0, 1}};

} // namespace

TForm80::TForm80(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form80"));
    // The preview's target is made when the form shows.
    QtWidgetTarget::PrepareWindow(this);
    setWindowTitle(QStringLiteral("Preview"));
    setFixedSize(627, 523);
    Panel1 = MakeNamed<QFrame>(this, QStringLiteral("Panel1"));
    Panel1->setFixedSize(609, 457);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Close"));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 9);
    layout->addWidget(Panel1, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(PreviewTimerMs);
    connect(Timer1, &QTimer::timeout, this, &TForm80::Timer1Timer);
}

TForm80::~TForm80()
{
    FormClose();
}

// The engine and the schedule both take their time from here, so a clock set by the caller drives
// both.
TqzPlayClock& TForm80::PlayClockOf() const
{
    return Clock ? *Clock : PlayClock();
}

void TForm80::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window target needs the window on screen.
    QTimer::singleShot(0, this, [this] {
        // The dialog can be closed before this queued call runs, or shown again while the engine
        // is running; neither case may build another engine.
        if (!Engine && !closed_)
            FormShow();
    });
}

void TForm80::done(int result)
{
    // The drawing side goes first, while the dialog and its panel still exist.
    FormClose();
    QDialog::done(result);
}

void TForm80::FormShow()
{
    closed_ = false;
    ErrorText.clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    target_ = MakeTarget ? MakeTarget(Panel1) : std::unique_ptr<GlTarget>(QtWidgetTarget::CreateInPanel(Panel1));
    Engine = std::make_unique<TqzSlideClass>(&PlayClockOf());
    if (!target_ || !Engine->InitRender(*target_, false, false)) {
        // The text is copied out before the engine that holds it is destroyed. With Engine null
        // again, Timer1Timer does nothing.
        ErrorText = target_ ? Engine->ErrorText : QStringLiteral("OpenGL is not available for the preview.");
        Engine.reset();
        target_.reset();
        QApplication::restoreOverrideCursor();
        return;
    }
    if (IsSoftwareRenderer(Engine->RendererName))
        TqzSlideClass::SetTextureQuality(0);

    Engine->BackType = 2;
    for (int i = 0; i < 4; ++i)
        Engine->BackCorners[static_cast<std::size_t>(i)] = PreviewCorners[i];
    Engine->SetupBackground();

    // Without the file nothing is loaded and the timer stays off: the panel
    // keeps its first frame.
    TScenePreviewTiming timing;
    if (QFileInfo(Hint).isFile() && ScenePreviewTimingOf(Tag, timing)) {
        TqzSceneState& state = SceneStateOf(*Engine);
        state.StageStartMs = PlayClockOf().GetPlayMs();
        bool loaded = false;
        if (!timing.Stage) {
            loaded = LoadSceneBackground(*Engine, Hint, 0);
        } else {
            loaded = LoadStageBackground(*Engine, Hint, 0);
            if (loaded)
                ResetStageTimer(*Engine);
        }
        if (loaded) {
            // The clock is read again because loading takes time: play counts from the moment the
            // file is in, and the stage and the schedule get the same start.
            const std::int32_t now = PlayClockOf().GetPlayMs();
            state.StageStartMs = now;
            state.StageFading = false;
            Engine->SceneType = Tag;
            Schedule.Start(Tag, now);
            Timer1->start();
        } else {
            ErrorText = Engine->ErrorText;
        }
    }
    QApplication::restoreOverrideCursor();
    // Drawn here as well as by the timer, so that the panel shows its background even when no
    // scene was loaded.
    Engine->RenderFrame();
    // The panel keeps its background; the user learns why the scene is not on
    // it. The file loaded is the preview's own, made from the user's choices
    // and gone when the preview closes, so its name would tell the user nothing.
    if (!ErrorText.isEmpty()) {
        QString reason = ErrorText;
        reason.replace(QStringLiteral("The scene \"%1\"").arg(Hint), QStringLiteral("The scene"));
        ShowMessage(this, QStringLiteral("The scene cannot be previewed.\r\n\r\n") + reason, MsgIcon::Error);
    }
}

void TForm80::Timer1Timer()
{
    if (!Engine)
        return;
    const std::int32_t now = PlayClockOf().GetPlayMs();
    TScenePreviewEvent event;
    // An event comes only when one is due, but a frame is rendered on every tick.
    if (Schedule.Tick(now, event)) {
        DrawScene(*Engine, Tag, static_cast<std::uint32_t>(now), event.PhotoIndex, !event.Hiding, event.Hiding);
        LastEvent = event;
        ++EventCount;
    }
    Engine->RenderFrame();
}

void TForm80::FormClose()
{
    // A normal close comes here twice, from done and then from the destructor; the second call
    // finds closed_ set.
    if (closed_)
        return;
    closed_ = true;
    if (Timer1)
        Timer1->stop();
    if (Engine) {
        // Textures and renderer are released while the engine and its target still exist; the
        // target goes last because the engine was set up on it.
        FreeSceneBackground(*Engine);
        Engine->ReleaseSceneTextures();
        Engine->FreeRender();
        Engine.reset();
    }
    target_.reset();
}
