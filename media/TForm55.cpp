/*
 * Plays a piece of music, lets the user mark a start and an end in whole seconds, and cuts that
 * stretch out with ffmpeg. On its own the dialog asks for a name and saves the clip through CutTo.
 * With Embedded set, the result goes to TargetFile as the run's done callback closes the dialog
 * with Accepted. With FromVideo set, showing the dialog first extracts a video's sound to a
 * temporary file and loads it as the source. These modes must be set before showing. The ffmpeg
 * callbacks are shared between dialogs and are installed anew before each run.
 */
#include "media/TForm55.h"

#include "media/ClipMarks.h"
#include "media/FFmpegRunner.h"
#include "album/PlayFailure.h"
#include "media/SoundTools.h"
#include "media/TempFiles.h"
#include "media/VideoConversion.h"
#include "platform/DialogWork.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/SaveRefusal.h"
#include "platform/ToolSource.h"
#include "platform/WriteFailure.h"
#include "platform/WizardControls.h"
#include "platform/OutputName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

TForm55::TForm55(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form55"));
    setWindowTitle(QStringLiteral("Cut music clips"));
    Label1 = MakeNamed<QLabel>(this, QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("Music file:"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    // Read-only, so a path gets here through OpenSource or SetLoadedSource, which also load it
    // into the player.
    Edit1->setReadOnly(true);
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("&Browse..."));
    TB = MakeNamed<QSlider>(this, QStringLiteral("TB"));
    TB->setOrientation(Qt::Horizontal);
    StaticText1 = MakeNamed<QLabel>(this, QStringLiteral("StaticText1"));
    StaticText1->setText(QStringLiteral("00:00.0"));
    Button2 = MakeButton(this, QStringLiteral("Button2"), QStringLiteral("&Play"));
    Button3 = MakeButton(this, QStringLiteral("Button3"), QStringLiteral("P&ause"));
    Button4 = MakeButton(this, QStringLiteral("Button4"), QStringLiteral("Set to start"));
    Button5 = MakeButton(this, QStringLiteral("Button5"), QStringLiteral("Set to end"));
    SpinEdit1 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    SpinEdit2 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit2"));
    // The marks are whole seconds. Even the top value fits an int in milliseconds: 100000 x 1000 =
    // 100000000.
    for (QSpinBox* spin : {SpinEdit1, SpinEdit2})
        spin->setRange(0, 100000);
    Button6 = MakeButton(this, QStringLiteral("Button6"), QStringLiteral("Cut the clips"));
    Button7 = MakeButton(this, QStringLiteral("Button7"), QStringLiteral("All use"));
    for (QPushButton* b : {Button6, Button7}) {
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
    }
    // Hidden by default, as its handler acts only when the dialog is embedded.
    Button7->hide();
    PB = MakeNamed<QProgressBar>(this, QStringLiteral("PB"));
    PB->setValue(0);
    StaticText2 = MakeNamed<QLabel>(this, QStringLiteral("StaticText2"));
    StaticText2->hide();
    // Has two jobs: it moves the slider during playback, and it closes the dialog after a failed
    // extraction. It is not started here.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);

    auto* file = new QHBoxLayout;
    file->addWidget(Label1);
    file->addWidget(Edit1, 1);
    file->addWidget(Button1);
    auto* position = new QHBoxLayout;
    position->addWidget(TB, 1);
    position->addWidget(StaticText1);
    auto* listen = new QHBoxLayout;
    for (QPushButton* b : {Button2, Button3, Button4, Button5})
        listen->addWidget(b);
    auto* marks = new QHBoxLayout;
    marks->addWidget(new QLabel(QStringLiteral("Start:")));
    marks->addWidget(SpinEdit1);
    marks->addWidget(new QLabel(QStringLiteral("End:")));
    marks->addWidget(SpinEdit2);
    marks->addStretch();
    marks->addWidget(Button6);
    marks->addWidget(Button7);
    auto* all = new QVBoxLayout(this);
    all->addLayout(file);
    all->addLayout(position);
    all->addWidget(StaticText2);
    all->addLayout(listen);
    all->addLayout(marks);
    all->addWidget(PB);

    connect(Button1, &QPushButton::clicked, this, &TForm55::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm55::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm55::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm55::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm55::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm55::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm55::Button7Click);
    connect(Timer1, &QTimer::timeout, this, &TForm55::Timer1Timer);
    // sliderMoved comes from the user's dragging and not from setValue, so the timer can move the
    // slider during playback without causing a seek.
    connect(TB, &QSlider::sliderMoved, this, [this](int ms) {
        if (Player.Opened())
            Player.Seek(ms);
        StaticText1->setText(GetPostionString(ms));
    });
    UpdateFFmpegph();
}

// The callbacks capture this and must go first. The player is closed before the temporary sound is
// removed, because Windows may refuse to delete a file that is still open.
TForm55::~TForm55()
{
    ClearFFmpegCallbacks();
    Player.Close();
    if (!VideoSoundFile.isEmpty())
        QFile::remove(VideoSoundFile);
}

QString TForm55::GetPostionString(int ms)
{
    QString text;
    FormatPlayTime(ms, text);
    return text;
}

namespace {

// A cut whose output no player opens: the file named, and why.
QString UnplayableClipText(const QString& file, const QString& why)
{
    return QStringLiteral("The clip holds no sound a player can open, so it was not saved:\n")
           + QDir::toNativeSeparators(file) + QStringLiteral(": ") + why;
}

} // namespace

// Points the shared callbacks at this dialog. The done callback does more than report: it loads
// the extracted sound, or checks an embedded result and closes the dialog.
void TForm55::UpdateFFmpegph()
{
    FFmpegOnError = [this](const QString& text) {
        ShowMessage(this, QStringLiteral("Error: ") + text, MsgIcon::Error);
        StepOk = false;
        // Without its sound the dialog has nothing to cut, so it closes. That is left to the next
        // timer tick, about 300 ms later, when this callback and the run that called it can have
        // returned.
        if (FromVideo) {
            CloseOnTick = true;
            Timer1->start();
        }
        Button6->setEnabled(true);
        Button7->setEnabled(true);
    };
    FFmpegOnDone = [this] {
        StepOk = true;
        // Tested before Embedded, since both can be set: the first run to finish is then the
        // extraction and the next one the cut. Clearing FromVideo makes that second run take the
        // other branch and keeps FormActivate from extracting again.
        if (FromVideo) {
            FromVideo = false;
            SetLoadedSource(VideoSoundFile);
            for (QPushButton* b : {Button1, Button2, Button6, Button7})
                b->setEnabled(true);
        } else if (Embedded) {
            // A cut that holds no sound is not handed to the caller.
            if (const QString why = WrittenSoundProblem(TargetFile); !why.isEmpty()) {
                StepOk = false;
                // The dialog stays open after this, with its buttons enabled, so the user can set
                // other marks and try once more.
                QFile::remove(TargetFile);
                ShowMessage(this,
                            QStringLiteral("The clip of %1 holds no sound a player can open: %2")
                                .arg(QDir::toNativeSeparators(Edit1->text()), why),
                            MsgIcon::Error);
                Button6->setEnabled(true);
                Button7->setEnabled(true);
                return;
            }
            // Ends the dialog for CutEmbedded and Button7Click alike; neither looks at the result
            // of its own call.
            done(QDialog::Accepted);
        }
    };
    FFmpegOnProgress = PumpingProgress([this](qint64 ms) { PB->setValue(int(std::min<qint64>(ms, PB->maximum()))); });
    InstallFFmpegProgram();
}

namespace {

const char* const InvalidSourceText = "Music file format is not valid and cannot be cut!";

} // namespace

// Loads a music file, or goes back to the one before it. The player holds one file at a time, so
// the old one is closed before the new one is tried and has to be opened again if that fails.
bool TForm55::OpenSource(const QString& file)
{
    // Taken before Close, while the player still has the name. Empty when nothing was open.
    const QString previous = Player.Opened() ? Player.FileName() : QString();
    Timer1->stop();
    Player.Close();
    if (!Player.Open(file)) {
        // The reason is put into the refusal before the earlier file is opened again, as that call
        // may change ErrorText.
        const TSourceRefusal refusal{QString::fromUtf8(InvalidSourceText), file, Player.ErrorText};
        // A refused file is not the music being cut: the one chosen before
        // stays chosen, with its length and marks.
        const bool kept = !previous.isEmpty() && Player.Open(previous);
        if (kept) {
            Player.SetTimeFormatMs();
        } else {
            // Nothing is loaded any more, so the path and both ranges are emptied with it.
            Edit1->clear();
            PB->setMaximum(0);
            TB->setMaximum(0);
        }
        TB->setValue(0);
        StaticText1->setText(QStringLiteral("00:00.0"));
        return TakeChosenSource(this, Edit1, file, refusal);
    }
    TakeChosenSource(this, Edit1, file, {});
    // Set before GetLength, so that the length and the later positions are in milliseconds, the
    // unit of the slider and the bar.
    Player.SetTimeFormatMs();
    // A negative length counts as 0, which keeps the ranges valid.
    const int length = std::max(0, Player.GetLength());
    PB->setMaximum(length);
    TB->setMaximum(length);
    TB->setValue(0);
    StaticText1->setText(QStringLiteral("00:00.0"));
    // Marks set on a longer music are brought inside this one.
    const TClipMarks marks = ClipMarksInside({SpinEdit1->value(), SpinEdit2->value()}, length);
    SpinEdit1->setValue(marks.Start);
    SpinEdit2->setValue(marks.End);
    return true;
}

// Loads the sound extracted from a video. Unlike OpenSource it shows no refusal and leaves the
// marks alone; if the player cannot open the file, the path stays in the field and the ranges keep
// their old limits.
void TForm55::SetLoadedSource(const QString& file)
{
    Edit1->setText(file);
    Player.Close();
    if (!Player.Open(file))
        return;
    Player.SetTimeFormatMs();
    const int length = std::max(0, Player.GetLength());
    PB->setMaximum(length);
    TB->setMaximum(length);
    StaticText2->setText(QStringLiteral("Total length: ") + GetPostionString(length));
    StaticText2->show();
}

void TForm55::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs on each show event, repeated ones included; FormActivate decides whether there is
    // anything to do.
    FormActivate();
}

void TForm55::FormActivate()
{
    // The dialog handles events during the extraction, so it can be shown again in the middle of
    // it. Extracting stops a second run from starting then.
    if (FromVideo && !Extracting)
        GetAudioFromVideo(VideoFile);
}

// Extracts the video's sound into a temporary MP3. Loading it and enabling the buttons again
// happen in the done callback, before ExtractAudioMp3 returns here.
void TForm55::GetAudioFromVideo(const QString& videoFile)
{
    Extracting = true;
    if (!NewTempFileName(QStringLiteral(".mp3"), VideoSoundFile)) {
        // Takes the same way out as a failed run: the message, then the closing on the next tick.
        FFmpegOnError(FFmpegFailedText);
        Extracting = false;
        return;
    }
    for (QPushButton* b : {Button1, Button2, Button6, Button7})
        b->setEnabled(false);
    UpdateFFmpegph();
    // Closing the dialog stops the program; the sound file goes with the dialog.
    TDialogWork work(this, AbortFFmpeg);
    const bool ok = ExtractAudioMp3(videoFile, VideoSoundFile, 96000, 44100, 2);
    Extracting = false;
    // A closed dialog is left as it is; its marks no longer matter.
    if (work.Closed())
        return;
    // Only the first MaxLength of a longer sound may be cut.
    if (ok && qint64(MaxLength) + 1000 < PB->maximum()) {
        // The bar's maximum is the sound's length by now, set through SetLoadedSource. The limit
        // has a second of slack: with a MaxLength of 30000, a sound of 30800 ms stays free and one
        // of 31500 ms is limited. The sum is made in 64 bits so that a large MaxLength cannot
        // overflow.
        SpinEdit1->setValue(0);
        // Rounded to the nearest second: 30000 gives 30, and 12600 gives 13.
        SpinEdit2->setValue(int((qint64(MaxLength) + 500) / 1000));
        // Locks the marks and the use of the whole sound, which leaves the cut from 0 to the limit
        // as the way on.
        for (QWidget* w : std::initializer_list<QWidget*>{Button7, Button4, Button5, SpinEdit1, SpinEdit2})
            w->setEnabled(false);
    }
}

void TForm55::Button1Click()
{
    const QString file =
        ChooseOpenFileDialog(this, QStringLiteral("MP3和WAV (*.mp3 *.wav)"));
    if (!file.isEmpty())
        OpenSource(file);
}

void TForm55::Button2Click()
{
    if (!Player.Opened())
        return;
    // In the last second, playing starts over: at 59200 of 60000 ms it goes back to 0, at 58000 it
    // goes on. A sound of one second or less therefore starts from the beginning each time.
    if (Player.GetPosition() >= Player.GetLength() - 1000)
        Player.Seek(0);
    // The timer runs only if playing began; otherwise the user has been told why and the slider
    // stays put.
    if (PlayOrSayWhy(this, Player))
        Timer1->start();
}

void TForm55::Button3Click()
{
    if (!Player.Opened())
        return;
    Player.Pause();
    Timer1->stop();
}

void TForm55::Button4Click()
{
    // Rounds to the nearest second instead of cutting off: 12499 ms gives 12 and 12500 ms gives
    // 13.
    if (Player.Opened())
        SpinEdit1->setValue(int((Player.GetPosition() + 500) / 1000));
}

void TForm55::Button5Click()
{
    if (Player.Opened())
        SpinEdit2->setValue(int((Player.GetPosition() + 500) / 1000));
}

void TForm55::Timer1Timer()
{
    // Comes before the player check, because after a failed extraction no player is open. The flag
    // is cleared so that a later start of the timer means playback again.
    if (CloseOnTick) {
        Timer1->stop();
        CloseOnTick = false;
        done(QDialog::Rejected);
        return;
    }
    if (!Player.Opened())
        return;
    const int position = Player.GetPosition();
    TB->setValue(position);
    StaticText1->setText(GetPostionString(position));
}

// Puts both marks into the name: "song.mp3" cut from 10 to 25 is proposed as "song_10_25.mp3", so
// different clips of one music get different names.
QString TForm55::ProposedTarget() const
{
    const QString source = Edit1->text();
    const QString ext = QLatin1Char('.') + QFileInfo(source).suffix();
    return ChangeFileExt(source, QString()) + QStringLiteral("_") + SpinEdit1->text() + QStringLiteral("_")
           + SpinEdit2->text() + ext;
}

// Tells the user the first thing that prevents a cut and returns false. The order goes from the
// file to the marks to the length, as each check makes sense only after the one before it.
bool TForm55::CheckMarks()
{
    // Also false for an empty field and for a folder.
    if (!QFileInfo(Edit1->text()).isFile()) {
        ShowMessage(this, QStringLiteral("First select the music file you want to cut."), MsgIcon::Error);
        return false;
    }
    // Equal marks are refused too: they would make a clip of length 0.
    if (SpinEdit1->value() >= SpinEdit2->value()) {
        ShowMessage(this, QStringLiteral("End point cannot be less than the starting point!"), MsgIcon::Error);
        return false;
    }
    // Marks past the music's end would cut nothing at all.
    if (Player.Opened()) {
        // Without an open player there is no length to compare with, and this check is left out.
        const int length = std::max(0, Player.GetLength());
        if (!ClipMarksFit({SpinEdit1->value(), SpinEdit2->value()}, length)) {
            ShowMessage(this, ClipMarksPastEndText(QStringLiteral("the music"), length), MsgIcon::Error);
            return false;
        }
    }
    return true;
}

// The marks are checked in both modes. An embedded dialog then writes straight to TargetFile,
// while a plain one checks the source and asks for a name first.
void TForm55::Button6Click()
{
    if (!CheckMarks())
        return;
    // Records that a part was cut; Button7Click sets it to true for the whole sound.
    UseWhole = false;
    if (Embedded) {
        CutEmbedded();
        return;
    }
    // A file that cannot be cut is refused before the clip's name is asked
    // for; it could only fail there.
    if (const QString why = SoundSourceProblem(Edit1->text()); !why.isEmpty()) {
        RefuseSource(this, {QString::fromUtf8(InvalidSourceText), Edit1->text(), why});
        return;
    }
    const QString suffix = QFileInfo(Edit1->text()).suffix();
    // A target equal to the source is refused before any question about
    // replacing it, and the dialog asks again.
    const QString target = AskAgainWhileRefused(
        [&](const std::function<bool(const QString&)>& refuse) {
            return ChooseSaveFileDialog(this, suffix + QStringLiteral(" file|*.") + suffix, ClipExt(),
                                        ProposedTarget(), TSaveKind::Work, refuse);
        },
        [this](const QString& name) { return RefuseSourceAsTarget(name); });
    if (!target.isEmpty())
        CutTo(target);
}

bool TForm55::RefuseSourceAsTarget(const QString& target)
{
    if (!IsSameFile(Edit1->text(), target))
        return false;
    ShowMessage(this, QStringLiteral("Target file can not be the same as the source file."), MsgIcon::Error);
    return true;
}

QString TForm55::ClipExt() const
{
    // The clip keeps the source's kind: its sound is copied as it stands.
    const QString suffix = QFileInfo(Edit1->text()).suffix();
    // A source without a suffix gives an empty text, not a lone dot.
    return suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
}

// Cuts into a side file that replaces the target only after the clip has proved playable. The
// marks are checked again because the method can be called without Button6Click.
bool TForm55::CutTo(const QString& chosen)
{
    if (!CheckMarks())
        return false;
    const QString source = Edit1->text();
    const QString target = TakeOutputName(this, TWriter::MusicCut, chosen, ClipExt());
    // Asked again after TakeOutputName, since the name it returns may differ from the one the save
    // dialog checked.
    if (target.isEmpty() || RefuseSourceAsTarget(target))
        return false;
    UpdateFFmpegph();
    Button6->setEnabled(false);
    StepOk = false;
    // Marks 10 and 25 give a start of 10000 ms and a length of 15000 ms. The cast comes before the
    // multiplication, so the product is made in 64 bits.
    const qint64 start = qint64(SpinEdit1->value()) * 1000;
    const qint64 length = qint64(SpinEdit2->value()) * 1000 - start;
    // The program reports the time written into the clip, so the bar runs
    // over the clip's length.
    PB->setMaximum(int(std::min<qint64>(length, std::numeric_limits<int>::max())));
    // Set after the new maximum, so that the bar starts empty for this clip and not at a value of
    // the earlier range.
    PB->setValue(0);
    QString errorText;
    // Filled inside the job and read after it, to tell a clip without playable sound from a failed
    // run.
    QString unplayable;
    // Closing the dialog stops the program; the side file goes with it.
    TDialogWork work(this, AbortFFmpeg);
    const bool ok = RunFFmpegJobBeside(
        target,
        [&](const QString& side) {
            if (!CutAudioClip(source, side, start, length))
                return false;
            // A clip no player opens is not put in place of the older file.
            unplayable = WrittenSoundProblem(side);
            // False makes the whole job fail, which leaves a file already at the target untouched.
            return unplayable.isEmpty();
        },
        FFmpegOnProgress, work.OutputStop(), errorText);
    Button6->setEnabled(true);
    // Nothing is shown once the dialog was closed, and the result is false even for a finished
    // clip.
    if (work.ClosedAtEnd(ok ? QStringList{target} : QStringList{}))
        return false;
    // A failed cut leaves the bar at rest, not where the run stopped.
    PB->setValue(ok ? PB->maximum() : 0);
    // The unplayable case comes before the general error, as its text is the more exact one; it
    // names the target, since the user does not know the side file. If neither text was filled, no
    // box is shown here.
    if (ok)
        ShowMessage(this, QStringLiteral("Complete."), MsgIcon::Information);
    else if (!unplayable.isEmpty())
        ShowMessage(this, UnplayableClipText(target, unplayable), MsgIcon::Error);
    else if (!errorText.isEmpty())
        ShowWriteFailure(this, TWriter::MusicCut, QStringLiteral("Error: ") + errorText);
    return ok;
}

// Starts the cut for the caller and leaves the outcome to the callbacks: done checks TargetFile
// and closes the dialog, while an error shows its message and enables the button again.
void TForm55::CutEmbedded()
{
    UpdateFFmpegph();
    Button6->setEnabled(false);
    // Closing the dialog stops the program; the caller removes its target
    // when the dialog does not end with OK.
    TDialogWork work(this, AbortFFmpeg);
    CutAudioToWav(Edit1->text(), TargetFile, qint64(SpinEdit1->value()) * 1000, qint64(SpinEdit2->value()) * 1000);
}

// Hands over the whole music instead of a clip, so the marks are not checked. It still goes
// through ConvertAudio, which writes a new file to TargetFile, and ends in the same done callback
// as a cut.
void TForm55::Button7Click()
{
    if (!Embedded)
        return;
    // Set before the run, because the dialog may already be closing with Accepted by the time
    // ConvertAudio returns.
    UseWhole = true;
    Button7->setEnabled(false);
    UpdateFFmpegph();
    TDialogWork work(this, AbortFFmpeg);
    ConvertAudio(Edit1->text(), TargetFile, 1411000, 44100, 2);
}
