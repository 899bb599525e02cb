/*
 * Drives a dialog that plays a video in a preview and has ffmpeg cut the span between two
 * whole-second marks out of it. OpenSource loads the reader and sets up the slider, whose
 * millisecond value is then the position that playback, dragging and the mark buttons share.
 * Playback keeps no counter: a timer compares the clock with StartTick, so moving the position
 * during playback means moving StartTick too. Cut checks the source, the marks and the target name
 * in turn, then runs the job while messages are still handled, so a close request can arrive in
 * the middle of it.
 */
#include "app/TForm81.h"

#include "media/ClipMarks.h"
#include "media/FFmpegRunner.h"
#include "media/LyricLookup.h"
#include "media/SoundTools.h"
#include "media/VideoConversion.h"
#include "media/VideoConversionDialogs.h"
#include "platform/FormControls.h"
#include "platform/DialogWork.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"
#include "platform/WriteFailure.h"
#include "platform/OutputName.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TForm81::TForm81(QWidget* owner)
    : QDialog(owner)
    , PreviewBitmap(1, 1, PixelFormat::pf24bit)
{
    setObjectName(QStringLiteral("Form81"));
    setWindowTitle(QStringLiteral("Interception video clips"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("&Browse..."));
    Pb = MakeNamed<QWidget>(this, QStringLiteral("Pb"));
    Pb->setMinimumSize(320, 240);
    // Pb is a plain QWidget without a paint handler of its own for frames; the filter lets this
    // dialog draw them.
    Pb->installEventFilter(this);
    TB = MakeNamed<QSlider>(this, QStringLiteral("TB"));
    TB->setOrientation(Qt::Horizontal);
    TB->setRange(0, 0);
    StaticText1 = MakeNamed<QLabel>(this, QStringLiteral("StaticText1"));
    StaticText1->setText(QStringLiteral("00:00.0"));
    Button2 = MakeButton(this, QStringLiteral("Button2"), QStringLiteral("Play"));
    Button3 = MakeButton(this, QStringLiteral("Button3"), QStringLiteral("Pause"));
    Button4 = MakeButton(this, QStringLiteral("Button4"), QStringLiteral("Set to start"));
    Button5 = MakeButton(this, QStringLiteral("Button5"), QStringLiteral("Set to end"));
    SpinEdit1 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    SpinEdit2 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit2"));
    for (QSpinBox* spin : {SpinEdit1, SpinEdit2}) {
        spin->setRange(0, 100000);
        spin->setValue(0);
    }
    Button6 = MakeButton(this, QStringLiteral("Button6"), QStringLiteral("Cut the clips"));
    PB1 = MakeNamed<QProgressBar>(this, QStringLiteral("PB1"));
    // At rest until a cut runs: a range of 0 would draw the busy bar.
    PB1->setRange(0, 1);
    PB1->setValue(0);
    Timer1 = MakeNamed<QTimer>(this, QStringLiteral("Timer1"));
    // About 30 ticks a second.
    Timer1->setInterval(33);
    Timer2 = MakeNamed<QTimer>(this, QStringLiteral("Timer2"));
    Timer2->setInterval(500);
    PopupMenu1 = MakeNamed<QMenu>(this, QStringLiteral("PopupMenu1"));
    QAction* avi = PopupMenu1->addAction(QStringLiteral("&AVI Video..."));
    avi->setObjectName(QStringLiteral("AVIVideo1"));
    QAction* mp4 = PopupMenu1->addAction(QStringLiteral("&MP4 Video..."));
    mp4->setObjectName(QStringLiteral("MP4Video1"));

    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(Edit1, 1);
    sourceRow->addWidget(Button1);
    auto* playRow = new QHBoxLayout;
    playRow->addWidget(TB, 1);
    playRow->addWidget(StaticText1);
    auto* buttons = new QGridLayout;
    buttons->addWidget(Button2, 0, 0);
    buttons->addWidget(Button3, 0, 1);
    buttons->addWidget(Button4, 1, 0);
    buttons->addWidget(SpinEdit1, 1, 1);
    buttons->addWidget(Button5, 2, 0);
    buttons->addWidget(SpinEdit2, 2, 1);
    buttons->addWidget(Button6, 3, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sourceRow);
    layout->addWidget(Pb, 1);
    layout->addLayout(playRow);
    layout->addLayout(buttons);
    layout->addWidget(PB1);

    connect(Button1, &QPushButton::clicked, this, &TForm81::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm81::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm81::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm81::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm81::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm81::Button6Click);
    connect(Timer1, &QTimer::timeout, this, &TForm81::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, [this] {
        // The timer repeats, so it is stopped first and accept runs once per finished cut.
        Timer2->stop();
        accept();
    });
    connect(TB, &QSlider::valueChanged, this, &TForm81::TBChange);
    connect(avi, &QAction::triggered, this, &TForm81::CutAvi);
    connect(mp4, &QAction::triggered, this, &TForm81::CutMp4);
    FitDialogToContent(this);

    InstallFFmpegProgram();
}

TForm81::~TForm81()
{
    Reader.Close();
}

QString TForm81::GetPostionString(int ms)
{
    QString text;
    FormatPlayTime(ms, text);
    return text;
}

qint64 TForm81::Now() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

void TForm81::Button1Click()
{
    const QString name = VideoDialogChooseFile()(
        false, Edit1->text(),
        QStringLiteral("All supported formats (*.avi *.mpg *.mpeg *.mp4 *.mov *.wmv *.3gp *.flv *.f4v)"));
    if (!name.isEmpty())
        OpenSource(name);
}

// Switches the preview to another file. On success the position returns to 0 and playback is
// paused; on failure the earlier video is reopened, or the form is emptied if there was none.
void TForm81::OpenSource(const QString& fileName)
{
    // Taken before Close, while the reader still holds the earlier video.
    const QString previous = Reader.Opened ? Reader.VideoFileName : QString();
    Reader.Close();
    Timer1->stop();
    if (Reader.Open(fileName) && Reader.GetFrame(0, PreviewBitmap)) {
        TakeChosenSource(this, Edit1, fileName, {});
        // Set directly because a slider already at 0 emits no valueChanged, and TBChange would
        // then not refresh the text.
        StaticText1->setText(QStringLiteral("00:00.0"));
        TB->setRange(0, std::max(0, Reader.TimeLength));
        // At least 1, since a length of 0 would turn the bar into the busy display.
        PB1->setRange(0, std::max(1, Reader.TimeLength));
        TB->setValue(0);
        PB1->setValue(0);
        Paused = true;
        // Marks set on a longer video are brought inside this one.
        const TClipMarks marks = ClipMarksInside({SpinEdit1->value(), SpinEdit2->value()}, Reader.TimeLength);
        SpinEdit1->setValue(marks.Start);
        SpinEdit2->setValue(marks.End);
    } else {
        const TSourceRefusal refusal = SourceRefusal(fileName);
        // Open may have succeeded and just the first frame failed, so the reader can still hold
        // the refused file.
        Reader.Close();
        // A refused file is not the video being cut: the one chosen before
        // stays chosen, at its position and with its marks.
        if (!previous.isEmpty() && Reader.Open(previous)) {
            // The slider has not been touched on this path, so its value is still the earlier
            // video's position.
            Reader.GetFrameByTime(std::uint32_t(TB->value()), PreviewBitmap);
        } else {
            Reader.Close();
            Edit1->clear();
            TB->setRange(0, 0);
            StaticText1->setText(QStringLiteral("00:00.0"));
        }
        TakeChosenSource(this, Edit1, fileName, refusal);
    }
    Pb->update();
}

TSourceRefusal TForm81::SourceRefusal(const QString& fileName) const
{
    const QString why = VideoSourceProblem(fileName);
    return {QStringLiteral("Unsupported video file!"), fileName,
            why.isEmpty() ? QStringLiteral("its first frame cannot be read") : why};
}

// Starts or resumes from the slider. StartTick is the clock time at which position 0 would have
// been shown: with the slider at 5000 and the clock at 1000000 it becomes 995000, and a tick 33 ms
// later asks for the frame at 5033.
void TForm81::Button2Click()
{
    StartTick = Now();
    Paused = false;
    if (TB->value() > 1)
        StartTick = Now() - TB->value();
    Timer1->start();
}

void TForm81::Button3Click()
{
    // Timer1 keeps ticking, but its handler returns at once while this is set. StartTick goes
    // stale meanwhile, and Button2Click works it out anew from the slider.
    Paused = true;
}

// Shows the frame due by the clock rather than the next one in sequence, so slow decoding skips
// frames instead of slowing playback down.
void TForm81::Timer1Timer()
{
    if (!Reader.Opened || Paused)
        return;
    const qint64 position = Now() - StartTick;
    // The clock is the system time and can be set back; a negative position would wrap to a huge
    // value in the unsigned cast, so it is raised to 0.
    if (Reader.GetFrameByTime(std::uint32_t(std::max<qint64>(0, position)), PreviewBitmap)) {
        Pb->update();
        // Without the block, TBChange would run for this move and, with the left button held, take
        // it for a drag and shift StartTick. The text is therefore updated here as well.
        const QSignalBlocker block(TB);
        TB->setValue(int(std::min<qint64>(position, TB->maximum())));
        StaticText1->setText(GetPostionString(TB->value()));
    }
    // At the end, playback loops: the next tick counts from 0 again.
    if (TB->value() >= TB->maximum())
        StartTick = Now();
}

// The held left mouse button tells a drag from a value set by code or keyboard, which changes the
// text alone. During playback a drag just moves StartTick and the next tick draws the frame; while
// paused the frame is read here.
void TForm81::TBChange()
{
    if ((QApplication::mouseButtons() & Qt::LeftButton) && Reader.Opened) {
        StartTick = Now() - TB->value();
        if (Paused) {
            Reader.GetFrameByTime(std::uint32_t(TB->value()), PreviewBitmap);
            Pb->update();
        }
    }
    StaticText1->setText(GetPostionString(TB->value()));
}

void TForm81::Button4Click()
{
    // Rounds to the nearest second: 2499 ms gives 2 and 2500 ms gives 3.
    SpinEdit1->setValue(int(TB->value() / 1000.0 + 0.5));
}

void TForm81::Button5Click()
{
    SpinEdit2->setValue(int(TB->value() / 1000.0 + 0.5));
}

void TForm81::Button6Click()
{
    // Opens the format menu under the button; the entry picked there starts CutAvi or CutMp4.
    PopupMenu1->popup(Button6->mapToGlobal(QPoint(0, Button6->height())));
}

void TForm81::CutMp4()
{
    Cut(true);
}

void TForm81::CutAvi()
{
    Cut(false);
}

// Each refusal returns before OutputFile, the bar or the button is changed, so a rejected attempt
// leaves the form as it was.
void TForm81::Cut(bool mp4)
{
    const QString source = Edit1->text();
    const int start = SpinEdit1->value();
    const int end = SpinEdit2->value();
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        ShowMessage(this, QStringLiteral("Please first select the video file."), MsgIcon::Error);
        return;
    }
    // A video the preview could not open, or one that is no video by now,
    // cannot be cut either: it is refused before the clip's name is asked for.
    if (!Reader.Opened || Reader.VideoFileName != source || !VideoSourceProblem(source).isEmpty()) {
        RefuseSource(this, SourceRefusal(source));
        return;
    }
    // Equal marks are refused too, as the clip would have no length. Both boxes start at 0, so
    // this also catches marks that were not set.
    if (start >= end) {
        ShowMessage(this, QStringLiteral("End point can not be less than the start point!"), MsgIcon::Error);
        return;
    }
    if (!ClipMarksFit({start, end}, Reader.TimeLength)) {
        ShowMessage(this, ClipMarksPastEndText(QStringLiteral("the original video"), Reader.TimeLength), MsgIcon::Error);
        return;
    }
    const QString ext = mp4 ? QStringLiteral(".mp4") : QStringLiteral(".avi");
    // For holiday.avi marked from 3 to 8, the MP4 proposal is holiday_3_8.mp4.
    const QString proposed = ChangeFileExt(source, QString()) + QStringLiteral("_%1_%2").arg(start).arg(end) + ext;
    const QString filter = ext + QStringLiteral(" (*") + ext + QStringLiteral(")");
    const QString chosen = VideoDialogChooseFile()(true, proposed, filter);
    if (chosen.isEmpty() || RefuseFolderName(this, mp4 ? TWriter::ClipCutMp4 : TWriter::ClipCutAvi, chosen))
        return;
    // The cut carries the extension of its format, after every character
    // of the name chosen.
    const QString target = OutputFileName(chosen, ext, filter);
    // The name comparison ignores case, and IsSameFile covers an existing target that reaches the
    // source by a different path. Either way the cut would replace the video it reads from.
    if (target.toLower() == source.toLower() || (QFileInfo::exists(target) && IsSameFile(source, target))) {
        ShowMessage(this, QStringLiteral("Target file can not be the same as the source file."), MsgIcon::Error);
        // Brings the format menu back so that another name can be chosen.
        Button6Click();
        return;
    }
    // The dialog asked about the name as chosen: an existing file of the name
    // the cut takes is replaced only after the question, and "No" cuts nothing.
    if (target != chosen && !ConfirmReplaceMadeNames(this, mp4 ? TWriter::ClipCutMp4 : TWriter::ClipCutAvi, {target}))
        return;

    // The bar counts milliseconds of the clip: marks 3 and 8 give a range of 5000. The earlier
    // check that start is below end keeps it above 0.
    PB1->setRange(0, (end - start) * 1000);
    PB1->setValue(0);
    // Messages are handled during the run, so an enabled button could start a second cut inside
    // this one.
    Button6->setEnabled(false);
    Paused = true;
    OutputFile = target;
    // Widened before multiplying, so the product is computed in 64 bits.
    const qint64 startMs = qint64(start) * 1000;
    const qint64 lengthMs = qint64(end - start) * 1000;
    QString error;
    // Closing the dialog stops the program; the side file goes with it.
    TDialogWork work(this, AbortFFmpeg);
    const bool ok = RunFFmpegJobBeside(
        target,
        [&](const QString& part) {
            // The job writes to part, not to target, so an unfinished encode is not written under
            // the chosen name.
            return mp4 ? CutVideoToMp4(source, part, startMs, lengthMs) : CutVideoToAvi(source, part, startMs, lengthMs);
        },
        [this](double seconds) {
            // QProgressBar ignores a value above its maximum, so the time is capped: 5.02 s on a
            // range of 5000 would otherwise leave the bar short of full.
            PB1->setValue(std::min(PB1->maximum(), int(std::lround(seconds * 1000))));
            PumpMessagesWhenDue();
        },
        work.OutputStop(), error);
    Button6->setEnabled(true);
    // A true result ends the method before any message box appears or Timer2 starts.
    if (work.ClosedAtEnd(ok ? QStringList{target} : QStringList{}))
        return;
    if (!ok) {
        // The bar goes back to rest, not where the run stopped.
        PB1->setValue(0);
        ShowWriteFailure(this, mp4 ? TWriter::ClipCutMp4 : TWriter::ClipCutAvi, QStringLiteral("Error: ") + error);
        return;
    }
    ShowMessage(this, QStringLiteral("Complete."), MsgIcon::Information);
    // Reached after a successful cut alone, so a failed one leaves the form open for another try.
    if (CloseWhenDone)
        Timer2->start();
}

// Must run inside Pb's paint event, as eventFilter arranges, because a QPainter may not draw on a
// widget at other times.
void TForm81::PaintPreview()
{
    QPainter painter(Pb);
    if (!Reader.Opened)
        return;
    // The frame keeps its proportions, with black bars where the preview's
    // shape differs from the video's.
    const QImage frame = PreviewBitmap.ToQImage();
    painter.fillRect(Pb->rect(), Qt::black);
    if (frame.isNull())
        return;
    // A 1920x1080 frame in a 320x240 preview becomes 320x180 and is placed 30 pixels down, leaving
    // equal bars above and below.
    const QSize fitted = frame.size().scaled(Pb->size(), Qt::KeepAspectRatio);
    const QRect place(QPoint((Pb->width() - fitted.width()) / 2, (Pb->height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, frame);
}

bool TForm81::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Pb && event->type() == QEvent::Paint) {
        PaintPreview();
        // Returning true keeps the event from Pb's own handler.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm81::closeEvent(QCloseEvent* event)
{
    // The ticks end before the reader they use is closed. A running ffmpeg is told to stop here,
    // while Cut may still be waiting further up the call stack.
    Timer1->stop();
    if (FFmpegRunning())
        AbortFFmpeg();
    Reader.Close();
    QDialog::closeEvent(event);
}
