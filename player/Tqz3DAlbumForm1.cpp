/*
 * Shows an album in its own window, or hosts its export to video with a progress panel. The first
 * show event leads to FormShow, which loads the album and then splits: playing goes through
 * StartPlaying to a window target and the frame timer Timer2, exporting to an offscreen target and
 * Timer5, which runs ExportLoop once. Failures while loading or preparing an export go through
 * tag_ = 1000 to the same timer, which ends the dialog as cancelled. For playing, PrepareWindow
 * belongs before the window is shown. FormClose releases everything and runs from the destructor
 * at the latest.
 */
#include "player/Tqz3DAlbumForm1.h"

#include "player/AlbumRendererImpl.h"

#include "gl/EglOffscreenTarget.h"
#include "gl/QtWidgetTarget.h"
#include "gl/qzSlideClass.h"
#include "platform/AudioDecoder.h"
#include "platform/AudioOutput.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QInputDialog>
#include <QLineEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A QLabel has no click signal, so the constructor puts the form's event filter on these labels
// and eventFilter turns a press into a click.
QLabel* LinkLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

Tqz3DAlbumForm1::Tqz3DAlbumForm1(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("qz3DAlbumForm1"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    font.setBold(true);
    setFont(font);
    resize(524, 62);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    Pb1 = new QWidget;
    Pb1->setObjectName(QStringLiteral("Pb1"));
    // The picture area stays hidden during an export; MakeWindowTarget shows it for playing and
    // hides the panel instead.
    Pb1->hide();
    ScrollBox1->setWidget(Pb1);
    layout->addWidget(ScrollBox1, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(39);
    Label1 = new QLabel(QStringLiteral("Generating video..."), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 2);
    Label2 = LinkLabel(Panel1, QStringLiteral("Label2"), QStringLiteral("Stop"));
    Label2->move(300, 2);
    Label3 = new QLabel(Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->move(340, 2);
    Label4 = LinkLabel(Panel1, QStringLiteral("Label4"), QStringLiteral("Minimize"));
    // The label needs its final width before the next line can set it flush with the right edge at
    // 524.
    Label4->adjustSize();
    Label4->move(524 - Label4->width(), 2);
    PB = new QProgressBar(Panel1);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setGeometry(0, 39 - 16, 524, 16);
    PB->setTextVisible(false);
    layout->addWidget(Panel1);
    Label2->installEventFilter(this);
    Label4->installEventFilter(this);

    Timer1.setInterval(200);
    // A frame tick every 30 ms, so at most about 33 frames a second; it is started only once the
    // renderer is set up.
    Timer2.setInterval(30);
    Timer5.setInterval(1000);
    Timer5.setSingleShot(true);
    connect(&Timer5, &QTimer::timeout, this, &Tqz3DAlbumForm1::Timer5Timer);
    connect(&Timer2, &QTimer::timeout, this, &Tqz3DAlbumForm1::Timer2Timer);
    // A one-pixel placeholder until FormShow knows the output size.
    AlbumFrameBitmap = Bitmap(1, 1, PixelFormat::pf24bit);
    setMouseTracking(true);
}

Tqz3DAlbumForm1::~Tqz3DAlbumForm1()
{
    // FormClose does nothing on a second call, so it does not matter whether the form was closed
    // before.
    FormClose();
}

void Tqz3DAlbumForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event again when a hidden window comes back; the album must be loaded only
    // once.
    if (!shown_) {
        shown_ = true;
        // After the window is on screen, so that a window target has its context.
        QTimer::singleShot(0, this, &Tqz3DAlbumForm1::FormShow);
    }
}

// Hands the form's options to the renderer before Load, loads the album and prepares the target
// for playing or exporting.
void Tqz3DAlbumForm1::FormShow()
{
    Renderer.Settings.Export = !PlayMode;
    Renderer.Settings.MemorySaving = MemorySaving;
    Renderer.Settings.NearestFilter = NearestFilter;
    Renderer.Settings.AntiAlias = RenderAntiAlias && !PlayMode;
    Renderer.Settings.LyricFileName = LyricFileName;
    Renderer.Settings.LyricsInEveryMode = PlayMode;
    Renderer.Settings.DeleteDataFileOnClose = !PlayMode;
    Renderer.OnLoadProgress = LoadProgress;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool loaded = Renderer.Load(DataFileName, DataMode);
    // Restored before the result is tested, so that the error message is not shown under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (!loaded) {
        ShowMessage(nullptr, QString::fromLatin1(AlbumLoadErrorText), MsgIcon::Error);
        // The dialog is ended from Timer5Timer rather than here; 1000 marks the failure for it.
        tag_ = 1000;
        Timer5.start(0);
        return;
    }
    setWindowTitle(Renderer.Caption());
    if (PlayMode) {
        StartPlaying();
        return;
    }
    // Width and height are replaced separately: a fixed width of 1280 with a fixed height of 0
    // keeps the album's own height.
    const int w = FixedOutputSize && FixedOutputWidth > 0 ? FixedOutputWidth : Renderer.WindowWidth();
    const int h = FixedOutputSize && FixedOutputHeight > 0 ? FixedOutputHeight : Renderer.WindowHeight();
    exportTarget_ = std::make_unique<EglOffscreenTarget>();
    if (!exportTarget_->Create(w, h, RenderAntiAlias ? AntiAliasSamples : 0) || !Renderer.SetUp(*exportTarget_)) {
        ShowMessage(this, QStringLiteral("Failed to initialize OpenGL! Drivers for your graphics card might be the "
                                         "problem.\r\n\r\nPlease reinstall the official drivers for your video card."),
                    MsgIcon::Error);
        // The bitmap and the timer below are still set up after a failure; the mark makes
        // Timer5Timer cancel before the export loop is reached.
        tag_ = 1000;
    }
    AlbumFrameBitmap = Bitmap(w, h, PixelFormat::pf24bit);
    // The 0 replaces the interval of 1000 ms from the constructor, so the export begins as soon as
    // the event loop is free again.
    Timer5.start(0);
}

void Tqz3DAlbumForm1::Timer5Timer()
{
    Timer5.stop();
    if (tag_ == 1000) {
        done(AlbumFormCancel);
        return;
    }
    // The whole export runs inside this call, with the form passed in for it to work on.
    if (ExportLoop)
        ExportLoop(*this);
    // FormClose may have run during the loop; the result is then left alone.
    if (!closed_)
        done(AlbumFormOk);
}

void Tqz3DAlbumForm1::MakeWindowTarget()
{
    // Called by PrepareWindow and again by StartPlaying; the second call finds the widget and
    // leaves it.
    if (windowTarget_)
        return;
    Panel1->hide();
    Pb1->show();
    // Lets Pb1 follow the size of the scroll area, and with it the GL view in its layout.
    ScrollBox1->setWidgetResizable(true);
    windowTarget_ = new QtWidgetTarget(Pb1);
    windowTarget_->setObjectName(QStringLiteral("GLWindow"));
    // Without tracking, Qt reports mouse moves only while a button is held, and the corner icon
    // depends on plain moves.
    windowTarget_->setMouseTracking(true);
    // The GL view receives key presses of its own; the filter passes them to the form's handler.
    windowTarget_->installEventFilter(this);
    auto* pbLayout = new QVBoxLayout(Pb1);
    pbLayout->setContentsMargins(0, 0, 0, 0);
    pbLayout->addWidget(windowTarget_);
}

// Shows the window at its playing size, connects the renderer's callbacks and starts the set-up a
// little later. The callbacks must be in place before SetUp, as the loading picture is drawn
// during it.
void Tqz3DAlbumForm1::StartPlaying()
{
    const int w = Renderer.WindowWidth(), h = Renderer.WindowHeight();
    MakeWindowTarget();
    // A window flag changed now would hide the running dialog: the creator
    // sets them before showing it (PrepareWindow).
    if (Renderer.IsFullScreen() || Renderer.IsScreenSaver()) {
        if (!isFullScreen())
            showFullScreen();
    } else if (size() != QSize(w, h)) {
        resize(w, h);
    }
    windowTarget_->show();
    Renderer.OnPlaySound = [this](const QString& soundFile) { PlaySound(soundFile); };
    // The loading picture reaches the screen at once, without running the
    // event loop in the middle of the set-up.
    Renderer.OnLoadingFrame = [this] {
        if (windowTarget_)
            windowTarget_->repaint();
    };
    // The context exists once the widget has been shown and painted.
    QTimer::singleShot(50, this, [this] {
        if (!windowTarget_->IsValid() || !Renderer.SetUp(*windowTarget_)) {
            ShowMessage(this, QStringLiteral("Failed to initialize OpenGL! Drivers for your graphics card might be "
                                             "the problem.\r\n\r\nPlease reinstall the official drivers for your "
                                             "video card."),
                        MsgIcon::Error);
            done(AlbumFormCancel);
            return;
        }
        if (Renderer.IsFullScreen()) {
            // A white square with alpha 160 of 255, about 63 percent opaque, shown in the corners
            // where a press closes a full-screen album.
            Bitmap icon(64, 64, PixelFormat::pf32bit);
            icon.Image().fill(QColor(255, 255, 255, 160));
            Renderer.Engine()->SetCornerIcon(icon);
        }
        // The music goes first, so its clock is already running when the first tick compares
        // against it.
        PlayMusic();
        Timer2.start();
    });
}

// Plays the first music piece only. Its bytes are copied from the album file to a temporary file,
// because the decoder works on a file name. On a failure the album simply plays on without music.
void Tqz3DAlbumForm1::PlayMusic()
{
    if (Renderer.Music().empty())
        return;
    const TAlbumRenderer::TMusicSpan& m = Renderer.Music().front();
    QFile data(Renderer.FileName());
    if (!data.open(QIODevice::ReadOnly) || !data.seek(static_cast<qint64>(m.Offset)))
        return;
    const QByteArray bytes = data.read(static_cast<qint64>(m.Size));
    // Kept in a member even when a later step fails, so that FormClose can remove the file.
    musicFile_ = NewPrivateTempFile(QStringLiteral("~tmp"), m.Ext.isEmpty() ? QStringLiteral(".mp3") : m.Ext, 1000);
    QFile out(musicFile_);
    if (musicFile_.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return;
    // Closing writes out what is still buffered; the decoder would otherwise open an incomplete
    // file.
    out.close();
    auto pcm = std::make_shared<PcmAudio>();
    AudioDecoder decoder;
    if (!decoder.Decode(musicFile_, *pcm))
        return;
    // The album's end is the music's end also where no sound is heard.
    musicLengthMs_ = pcm->LengthMs();
    musicClock_.start();
    if (!AudioOutput::HasOutputDevice())
        return;
    audio_ = std::make_unique<AudioOutput>();
    audio_->SetSource(pcm);
    audio_->Play();
}

// Replacing sound_ ends the sound before it. A file that cannot be decoded leaves the earlier
// sound playing.
void Tqz3DAlbumForm1::PlaySound(const QString& soundFile)
{
    // One sound at a time, over the music, as a sound layer is shown.
    if (!AudioOutput::HasOutputDevice())
        return;
    auto pcm = std::make_shared<PcmAudio>();
    AudioDecoder decoder;
    if (!decoder.Decode(soundFile, *pcm))
        return;
    sound_ = std::make_unique<AudioOutput>();
    sound_->SetSource(pcm);
    sound_->Play();
}

void Tqz3DAlbumForm1::PrepareWindow(const TAlbumInfoRcd& header)
{
    // The GL widget before the window exists: adding it later makes the
    // window anew, which would end the running dialog.
    MakeWindowTarget();
    resize(header.WindowWidth, header.WindowHeight);
    // Centres on the area free of task bars: for 800 x 600 on an available 1920 x 1040 the centre
    // is 959, 519 and the corner goes to 559, 219.
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(header.WindowWidth / 2, header.WindowHeight / 2));
    if (header.IsScreenSaver)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (header.IsScreenSaver || header.FullScreen) {
        // The whole screen also where no window manager honours the state.
        if (QScreen* screen = QApplication::primaryScreen())
            setGeometry(screen->geometry());
        setWindowState(windowState() | Qt::WindowFullScreen);
    }
}

void Tqz3DAlbumForm1::Timer2Timer()
{
    if (!Renderer.IsSetUp())
        return;
    Renderer.RenderFrameNow();
    // The end is measured by the clock started in PlayMusic, not by the audio output. The length
    // test keeps an album whose music has no known length from ending at once.
    const bool musicEnded = Renderer.Header().ExitAfterMusic && musicLengthMs_ > 0 && musicClock_.isValid()
                            && musicClock_.elapsed() >= musicLengthMs_;
    if (Renderer.CloseRequested() || musicEnded)
        close();
}

void Tqz3DAlbumForm1::Label2Click()
{
    // Only leaves a mark; the form stays open and nothing is interrupted here.
    StopTag = 1;
}

void Tqz3DAlbumForm1::Label4Click()
{
    // Stays set until the mouse next moves over the window, see FormMouseMove.
    Minimized = true;
    showMinimized();
}

bool Tqz3DAlbumForm1::VerifyScreenSaverPassword(QWidget*)
{
    return true;
}

// Asks once. Cancelling returns false without a message, a wrong password returns false with one;
// confirming an empty field counts as an answer and is compared.
bool Tqz3DAlbumForm1::AskAlbumPassword(QWidget* owner, const TAlbumRenderer& album)
{
    bool ok = false;
    const QString text = QInputDialog::getText(owner, ApplicationTitle(), QStringLiteral("Please enter the password:"),
                                               QLineEdit::Password, QString(), &ok);
    if (!ok)
        return false;
    if (album.PasswordMatches(text))
        return true;
    ShowMessage(owner, QStringLiteral("Incorrect password!"), MsgIcon::Error);
    return false;
}

void Tqz3DAlbumForm1::EndScreenSaver()
{
    if (VerifyScreenSaverPassword(this))
        close();
}

// Escape closes the form in both modes; other keys matter only to a playing screen saver.
void Tqz3DAlbumForm1::FormKeyDown(int key)
{
    if (key == Qt::Key_Escape) {
        close();
        return;
    }
    if (PlayMode && Renderer.IsScreenSaver())
        EndScreenSaver();
}

// Any press ends a playing screen saver, while a full-screen album closes only by a press in a
// corner. Presses in windowed playing or during an export do nothing here.
void Tqz3DAlbumForm1::FormMouseDown(int x, int y)
{
    if (PlayMode && Renderer.IsScreenSaver()) {
        EndScreenSaver();
        return;
    }
    if (PlayMode && Renderer.IsFullScreen() && TAlbumRenderer::CornerAt(x, y, width(), height()) >= 0)
        close();
}

void Tqz3DAlbumForm1::FormMouseMove(int x, int y)
{
    if (Minimized)
        Minimized = false;
    if (!PlayMode || !Renderer.IsFullScreen())
        return;
    // The result is negative away from the corners, and is passed on even then so that the
    // renderer learns that the pointer has left.
    const int corner = TAlbumRenderer::CornerAt(x, y, width(), height());
    setCursor(corner >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    Renderer.ShowCornerIcon(corner, width(), height());
}

void Tqz3DAlbumForm1::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own key handling is not called, so Escape goes through close() and Enter presses
    // no default button.
    FormKeyDown(event->key());
    if (event->key() != Qt::Key_Escape)
        event->accept();
}

bool Tqz3DAlbumForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Label2) {
            Label2Click();
            // True ends the handling here, so the press does not travel on to the form and reach
            // FormMouseDown.
            return true;
        }
        if (watched == Label4) {
            Label4Click();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && watched == windowTarget_) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tqz3DAlbumForm1::mousePressEvent(QMouseEvent* event)
{
    // Presses anywhere in the window arrive here: the GL view and the panels
    // leave them to their parent.
    FormMouseDown(event->position().toPoint().x(), event->position().toPoint().y());
}

void Tqz3DAlbumForm1::mouseMoveEvent(QMouseEvent* event)
{
    FormMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void Tqz3DAlbumForm1::closeEvent(QCloseEvent* event)
{
    // No further frame is drawn once closing has begun.
    Timer2.stop();
    // Closed before the export loop delivered anything: nothing was made.
    if (result() == 0)
        setResult(AlbumFormCancel);
    QDialog::closeEvent(event);
}

// Releases players, files, renderer and targets in that order. Setting closed_ first makes a
// repeated call return at once, and Timer5Timer reads it after the export loop.
void Tqz3DAlbumForm1::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    Timer2.stop();
    Timer5.stop();
    audio_.reset();
    sound_.reset();
    if (!musicFile_.isEmpty())
        QFile::remove(musicFile_);
    // The renderer is closed while the target it was set up on still exists; both kinds of target
    // go only after it.
    Renderer.Close();
    // The data file belongs to the form even when it could not be loaded.
    if (!PlayMode && !DataFileName.isEmpty())
        QFile::remove(DataFileName);
    if (windowTarget_) {
        delete windowTarget_;
        // Cleared because the loading callback and MakeWindowTarget test this pointer.
        windowTarget_ = nullptr;
    }
    exportTarget_.reset();
}
