#include "playerwindow/Tqz3DAlbumForm1.h"

#include "player/AlbumFrameSource.h"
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
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

QLabel* LinkLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

const char* const Tqz3DAlbumForm1::StopExportQuestion = "Do you want to stop generating the video?";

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
    // The export form is only its panel high: an empty scroll box must not
    // make it taller and cover the wizard beneath.
    ScrollBox1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Pb1 = new QWidget;
    Pb1->setObjectName(QStringLiteral("Pb1"));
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
    Label3 = new QLabel(Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    // The speed line is the longest text of the row: it takes a smaller face.
    QFont speedFont = font;
    speedFont.setBold(false);
    speedFont.setPixelSize(12);
    Label3->setFont(speedFont);
    Label4 = LinkLabel(Panel1, QStringLiteral("Label4"), QStringLiteral("Minimize"));
    Label4->adjustSize();
    PB = new QProgressBar(Panel1);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setTextVisible(false);
    PB->setValue(0);
    layout->addWidget(Panel1);
    Label2->installEventFilter(this);
    Label4->installEventFilter(this);
    // The pointer over any part of the window restores it after "Minimize".
    for (QWidget* w : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(PB), static_cast<QWidget*>(ScrollBox1),
                       Pb1}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    Timer1.setInterval(200);
    Timer2.setInterval(30);
    Timer5.setInterval(1000);
    Timer5.setSingleShot(true);
    connect(&Timer5, &QTimer::timeout, this, &Tqz3DAlbumForm1::Timer5Timer);
    connect(&Timer2, &QTimer::timeout, this, &Tqz3DAlbumForm1::Timer2Timer);
    AlbumFrameBitmap = Bitmap(1, 1, PixelFormat::pf24bit);
    setMouseTracking(true);
}

Tqz3DAlbumForm1::~Tqz3DAlbumForm1()
{
    FormClose();
}

void Tqz3DAlbumForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        // After the window is on screen, so that a window target has its context.
        QTimer::singleShot(0, this, &Tqz3DAlbumForm1::FormShow);
    }
}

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
    QApplication::restoreOverrideCursor();
    if (cancelled_)
        return;
    if (!loaded) {
        ShowMessage(nullptr, QString::fromLatin1(AlbumLoadErrorText), MsgIcon::Error);
        tag_ = 1000;
        Timer5.start(0);
        return;
    }
    setWindowTitle(Renderer.Caption());
    if (PlayMode) {
        StartPlaying();
        return;
    }
    const int w = FixedOutputSize && FixedOutputWidth > 0 ? FixedOutputWidth : Renderer.WindowWidth();
    const int h = FixedOutputSize && FixedOutputHeight > 0 ? FixedOutputHeight : Renderer.WindowHeight();
    exportTarget_ = std::make_unique<EglOffscreenTarget>();
    if (!exportTarget_->Create(w, h, RenderAntiAlias ? AntiAliasSamples : 0) || !Renderer.SetUp(*exportTarget_)) {
        ShowMessage(this, QStringLiteral("Failed to initialize OpenGL! Drivers for your graphics card might be the "
                                         "problem.\r\n\r\nPlease reinstall the official drivers for your video card."),
                    MsgIcon::Error);
        tag_ = 1000;
    }
    AlbumFrameBitmap = Bitmap(w, h, PixelFormat::pf24bit);
    Timer5.start(0);
}

TAlbumExportResult Tqz3DAlbumForm1::RunExport(TAlbumVideoExport& loop)
{
    TAlbumRendererFrameSource source(Renderer);
    // The loop's own hooks stay; the form shows what they are told.
    const auto status = loop.OnStatus;
    const auto progress = loop.OnProgress;
    const auto speed = loop.OnSpeed;
    const auto sink = loop.FrameSink;
    loop.OnStatus = [&](const QString& text) {
        frameLine_ = text;
        FormResize();
        if (status)
            status(text);
    };
    loop.OnProgress = [&](int position, int maximum) {
        PB->setRange(0, std::max(1, maximum));
        PB->setValue(std::clamp(position, 0, PB->maximum()));
        if (progress)
            progress(position, maximum);
    };
    loop.OnSpeed = [&](const QString& text) {
        Label3->setText(text);
        FormResize();
        if (speed)
            speed(text);
    };
    // The sink lets the window's events run: "Stop" (or Esc answered with
    // Yes) clicked then ends the loop after this frame.
    loop.FrameSink = [&](const Bitmap& frame, int frameNo, QString& errorText) {
        const bool ok = !sink || sink(frame, frameNo, errorText);
        if (StopTag == 1)
            loop.Stop();
        return ok;
    };
    if (RenderInWindow)
        ShowFramesInWindow(AlbumFrameBitmap.Width(), AlbumFrameBitmap.Height());
    if (FrameView) {
        const auto shown = loop.FrameSink;
        loop.FrameSink = [&, shown](const Bitmap& frame, int frameNo, QString& errorText) {
            FrameView->setPixmap(QPixmap::fromImage(frame.ToQImage()));
            return shown(frame, frameNo, errorText);
        };
    }
    exporting_ = true;
    const TAlbumExportResult result = loop.Run(source);
    exporting_ = false;
    loop.OnStatus = status;
    loop.OnProgress = progress;
    loop.OnSpeed = speed;
    loop.FrameSink = sink;
    return result;
}

void Tqz3DAlbumForm1::ShowFramesInWindow(int width, int height)
{
    if (FrameView || width <= 0 || height <= 0)
        return;
    FrameView = new QLabel(Pb1);
    FrameView->setObjectName(QStringLiteral("FrameView"));
    FrameView->setFixedSize(width, height);
    Pb1->setFixedSize(width, height);
    Pb1->show();
    ScrollBox1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    int clientWidth = width;
    int clientHeight = height + Panel1->height();
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        // A frame larger than the screen scrolls inside the form.
        const QRect area = screen->availableGeometry();
        clientWidth = std::min(clientWidth, area.width());
        clientHeight = std::min(clientHeight, ReadPixelsCapture ? area.height() - 20 : area.height());
    }
    resize(clientWidth, clientHeight);
    FormResize();
}

void Tqz3DAlbumForm1::Timer5Timer()
{
    Timer5.stop();
    if (cancelled_)
        return;
    if (tag_ == 1000) {
        done(AlbumFormCancel);
        return;
    }
    if (ExportLoop)
        ExportLoop(*this);
    if (!closed_)
        done(AlbumFormOk);
}

void Tqz3DAlbumForm1::MakeWindowTarget()
{
    if (windowTarget_)
        return;
    Panel1->hide();
    Pb1->show();
    ScrollBox1->setWidgetResizable(true);
    windowTarget_ = new QtWidgetTarget(Pb1);
    windowTarget_->setObjectName(QStringLiteral("GLWindow"));
    windowTarget_->setMouseTracking(true);
    windowTarget_->installEventFilter(this);
    auto* pbLayout = new QVBoxLayout(Pb1);
    pbLayout->setContentsMargins(0, 0, 0, 0);
    pbLayout->addWidget(windowTarget_);
}

void ReportSceneLeftOut(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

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
    // The album plays on without a scene it cannot load; the terminal it
    // was started from learns which and why, as it learns of a damaged file.
    Renderer.OnSceneLeftOut = ReportSceneLeftOut;
    // The loading picture reaches the screen at once, without running the
    // event loop in the middle of the set-up.
    Renderer.OnLoadingFrame = [this] {
        if (windowTarget_)
            windowTarget_->repaint();
    };
    // The context exists once the widget has been shown and painted.
    QTimer::singleShot(50, this, [this] {
        // The first song is decoded before the album's clock starts in
        // SetUp, so that music, photos and lyrics start together.
        TAlbumSong music = NextSong();
        if (!windowTarget_->IsValid() || !Renderer.SetUp(*windowTarget_)) {
            ShowMessage(this, QStringLiteral("Failed to initialize OpenGL! Drivers for your graphics card might be "
                                             "the problem.\r\n\r\nPlease reinstall the official drivers for your "
                                             "video card."),
                        MsgIcon::Error);
            done(AlbumFormCancel);
            return;
        }
        if (Renderer.IsFullScreen()) {
            Bitmap icon = CornerIconBitmap();
            Renderer.Engine()->SetCornerIcon(icon);
        }
        PlaySong(std::move(music));
        Timer2.start();
    });
}

TAlbumSong Tqz3DAlbumForm1::NextSong()
{
    if (!musicOrder_)
        musicOrder_ = std::make_unique<TMusicOrder>(static_cast<int>(Renderer.Music().size()),
                                                    Renderer.Header().RandomMusic != 0);
    if (nextSong_.valid())
        return nextSong_.get();
    return NextAlbumSong(*musicOrder_, Renderer.FileName(), Renderer.Music(), Renderer.Header().ExitAfterMusic != 0);
}

void Tqz3DAlbumForm1::PlaySong(TAlbumSong song)
{
    if (!song.Pcm)
        return;
    Renderer.MusicSchedule.Append(song.Pick.Index, song.Pcm->LengthMs(), Renderer.ClockMs());
    if (AudioOutput::HasOutputDevice()) {
        if (!audio_)
            audio_ = std::make_unique<AudioOutput>();
        audio_->SetSource(song.Pcm);
        audio_->Play();
    }
    // The next song is ready when this one ends.
    nextSong_ = std::async(std::launch::async, [order = musicOrder_.get(), file = Renderer.FileName(),
                                                songs = Renderer.Music(), exit = Renderer.Header().ExitAfterMusic != 0] {
        return NextAlbumSong(*order, file, songs, exit);
    });
}

bool Tqz3DAlbumForm1::FollowMusic()
{
    const TMusicSchedule& heard = Renderer.MusicSchedule;
    if (heard.Empty() || !nextSong_.valid() || Renderer.ClockMs() < heard.EndMs())
        return false;
    TAlbumSong next = NextSong();
    if (!next.Pcm) {
        if (Renderer.Header().ExitAfterMusic) {
            close();
            return true;
        }
        return false;
    }
    PlaySong(std::move(next));
    return false;
}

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
    if (FollowMusic())
        return;
    Renderer.RenderFrameNow();
    if (Renderer.CloseRequested())
        close();
}

void Tqz3DAlbumForm1::Label2Click()
{
    StopTag = 1;
}

void Tqz3DAlbumForm1::Label4Click()
{
    Minimized = true;
    SetTopmost(true);
    // The whole program goes to the taskbar; the export goes on.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip))
            w->setWindowState(w->windowState() | Qt::WindowMinimized);
}

void Tqz3DAlbumForm1::SetTopmost(bool topmost)
{
    // Through the native window: changing the widget's flags would hide the
    // running dialog, which ends its modal loop.
    if (QWindow* window = windowHandle()) {
        Qt::WindowFlags flags = window->flags();
        flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
        window->setFlags(flags);
    }
}

Bitmap Tqz3DAlbumForm1::CornerIconBitmap()
{
    Bitmap icon(64, 64, PixelFormat::pf32bit);
    icon.Image().fill(Qt::transparent);
    QPainter p(&icon.Image());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 220), 2));
    p.setBrush(QColor(20, 20, 20, 150));
    p.drawRoundedRect(QRectF(5, 5, 54, 54), 10, 10);
    p.setPen(QPen(QColor(255, 255, 255), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 22), QPointF(42, 42));
    p.drawLine(QPointF(42, 22), QPointF(22, 42));
    p.end();
    return icon;
}

bool Tqz3DAlbumForm1::VerifyScreenSaverPassword(QWidget*)
{
    return true;
}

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

void Tqz3DAlbumForm1::FormKeyDown(int key)
{
    if (key == Qt::Key_Escape) {
        close();
        return;
    }
    if (PlayMode && Renderer.IsScreenSaver())
        EndScreenSaver();
}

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
    if (Minimized) {
        Minimized = false;
        SetTopmost(false);
    }
    if (!PlayMode || !Renderer.IsFullScreen())
        return;
    const int corner = TAlbumRenderer::CornerAt(x, y, width(), height());
    setCursor(corner >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    Renderer.ShowCornerIcon(corner, width(), height());
}

void Tqz3DAlbumForm1::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event->key());
    if (event->key() != Qt::Key_Escape)
        event->accept();
}

bool Tqz3DAlbumForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Label2) {
            Label2Click();
            return true;
        }
        if (watched == Label4) {
            Label4Click();
            return true;
        }
    } else if (event->type() == QEvent::MouseMove && watched != this && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w == Panel1 || w == PB || w == ScrollBox1 || w == Pb1) {
            const QPoint at = w->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint());
            FormMouseMove(at.x(), at.y());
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
    if (exporting_) {
        // The form stays up while frames are made: the loop ends only through
        // "Stop", after the user said so, and its result is the export's.
        event->ignore();
        if (askingToStop_ || StopTag == 1)
            return;
        askingToStop_ = true;
        const bool stop = ShowMessage(this, QString::fromLatin1(StopExportQuestion), MsgIcon::Question,
                                      MsgButtons::YesNo) == MsgResult::Yes;
        askingToStop_ = false;
        if (stop)
            Label2Click();
        return;
    }
    Timer2.stop();
    if (!PlayMode && isVisible()) {
        // Closed before the export loop started: nothing was made, and the
        // loop does not start afterwards.
        cancelled_ = true;
        Timer5.stop();
        done(AlbumFormCancel);
        event->accept();
        return;
    }
    // Closed before the export loop delivered anything: nothing was made.
    if (result() == 0)
        setResult(AlbumFormCancel);
    QDialog::closeEvent(event);
}

void Tqz3DAlbumForm1::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void Tqz3DAlbumForm1::FormResize()
{
    // Panel1 spans the client width. The row: the frame line from the left;
    // "Minimize" at the right edge, "Stop" before it and the speed before that.
    const int panelWidth = width();
    for (QLabel* label : {Label2, Label3, Label4})
        label->adjustSize();
    Label4->move(panelWidth - Label4->width(), 2);
    Label2->move(Label4->x() - 16 - Label2->width(), 2);
    Label3->move(Label2->x() - 8 - Label3->width(), 2 + (Label2->height() - Label3->height()) / 2);
    // The frame line never runs under the speed: where the row is short it
    // loses its start, keeping the frame numbers (its whole text as tip).
    if (frameLine_.isEmpty())
        frameLine_ = Label1->text();
    const int room = std::max(0, (Label3->text().isEmpty() ? Label2->x() : Label3->x()) - 8 - Label1->x());
    const QString shown = Label1->fontMetrics().elidedText(frameLine_, Qt::ElideLeft, room);
    Label1->setText(shown);
    Label1->setToolTip(shown == frameLine_ ? QString() : frameLine_);
    Label1->adjustSize();
    PB->setGeometry(0, Panel1->height() - 16, panelWidth, 16);
}

void Tqz3DAlbumForm1::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    Timer2.stop();
    Timer5.stop();
    // The worker decoding the next song ends before the order it uses goes.
    if (nextSong_.valid())
        nextSong_.wait();
    nextSong_ = {};
    musicOrder_.reset();
    audio_.reset();
    sound_.reset();
    Renderer.Close();
    // The data file belongs to the form even when it could not be loaded.
    if (!PlayMode && !DataFileName.isEmpty())
        QFile::remove(DataFileName);
    if (windowTarget_) {
        delete windowTarget_;
        windowTarget_ = nullptr;
    }
    exportTarget_.reset();
}
