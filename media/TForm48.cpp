/*
 * Converts one music file to WAV or MP3 with the quality, frequency and channels chosen for that
 * format. A button calls Checkfile, which checks the source and asks for the output name;
 * ConvertTo then repeats the checks, measures the source for the progress bar and runs the
 * conversion. The kind passed along is 0 for WAV and 1 for MP3. The FFmpegOn... callbacks are
 * shared with other dialogs, so they are installed again before each run and cleared when the
 * dialog goes.
 */
#include "media/TForm48.h"

#include "media/FFmpegRunner.h"
#include "media/SoundTools.h"
#include "media/TempFiles.h"
#include "media/VideoConversion.h"
#include "platform/AudioDecoder.h"
#include "platform/DialogWork.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/SoundFileCheck.h"
#include "platform/WizardControls.h"
#include "platform/OutputName.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QComboBox* Choice(QWidget* parent, const QString& name, const QStringList& items, const QString& chosen)
{
    auto* box = MakeNamed<QComboBox>(parent, name);
    box->addItems(items);
    // indexOf gives -1 for a text that is not in the list; the max turns that into the first item,
    // so a list with items has a selection.
    box->setCurrentIndex(std::max(0, int(items.indexOf(chosen))));
    return box;
}

// The numbers become bare digits without a unit, because ConvertTo reads them back with toInt.
QStringList Numbers(std::initializer_list<int> values)
{
    QStringList items;
    for (int v : values)
        items << QString::number(v);
    return items;
}

} // namespace

TForm48::TForm48(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form48"));
    setWindowTitle(QStringLiteral("Music file format conversion"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Browse..."));
    GroupBox1 = MakeNamed<QGroupBox>(this, QStringLiteral("GroupBox1"));
    GroupBox1->setTitle(QStringLiteral("WAV Setting"));
    ComboBox1 = Choice(GroupBox1, QStringLiteral("ComboBox1"),
                       Numbers({32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 512, 705, 768, 1024,
                                1411, 1536}),
                       QStringLiteral("1411"));
    ComboBox2 = Choice(GroupBox1, QStringLiteral("ComboBox2"),
                       Numbers({12000, 16000, 22050, 24000, 32000, 44100, 48000}), QStringLiteral("44100"));
    // The order matters: ConvertTo uses the index plus 1 as the channel count, so "Mono" (0) gives
    // 1 and "Dual channel" (1) gives 2.
    const QStringList channels{QStringLiteral("Mono"), QStringLiteral("Dual channel")};
    ComboBox3 = Choice(GroupBox1, QStringLiteral("ComboBox3"), channels, QStringLiteral("Dual channel"));
    GroupBox2 = MakeNamed<QGroupBox>(this, QStringLiteral("GroupBox2"));
    GroupBox2->setTitle(QStringLiteral("MP3 Setting"));
    ComboBox4 = Choice(GroupBox2, QStringLiteral("ComboBox4"),
                       Numbers({16, 24, 32, 40, 48, 56, 64, 72, 80, 96, 112, 128, 160, 192, 224, 256, 320}),
                       QStringLiteral("128"));
    ComboBox5 = Choice(GroupBox2, QStringLiteral("ComboBox5"), Numbers({22050, 32000, 44100, 48000}),
                       QStringLiteral("44100"));
    ComboBox6 = Choice(GroupBox2, QStringLiteral("ComboBox6"), channels, QStringLiteral("Dual channel"));
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("Convert to WAV ..."));
    Button2 = MakeButton(this, QStringLiteral("Button2"), QStringLiteral("Convert to MP3 ..."));
    PB1 = MakeNamed<QProgressBar>(this, QStringLiteral("PB1"));
    PB1->setValue(0);

    // Both groups get the same three rows. The labels are made without a parent; they get one when
    // the layout they are in is installed on the group.
    auto settings = [](QGroupBox* group, QComboBox* quality, QComboBox* rate, QComboBox* channel) {
        auto* form = new QFormLayout(group);
        auto row = [](QComboBox* box, const QString& unit) {
            auto* line = new QHBoxLayout;
            line->addWidget(box, 1);
            if (!unit.isEmpty())
                line->addWidget(new QLabel(unit));
            return line;
        };
        form->addRow(QStringLiteral("Quality:"), row(quality, QStringLiteral("kbps")));
        form->addRow(QStringLiteral("Frequency:"), row(rate, QStringLiteral("Hz")));
        form->addRow(QStringLiteral("Channel:"), row(channel, QString()));
    };
    settings(GroupBox1, ComboBox1, ComboBox2, ComboBox3);
    settings(GroupBox2, ComboBox4, ComboBox5, ComboBox6);
    auto* file = new QHBoxLayout;
    file->addWidget(new QLabel(QStringLiteral("Music file:")));
    file->addWidget(Edit1, 1);
    file->addWidget(BitBtn1);
    auto* groups = new QHBoxLayout;
    auto* wav = new QVBoxLayout;
    wav->addWidget(GroupBox1);
    wav->addWidget(Button1);
    auto* mp3 = new QVBoxLayout;
    mp3->addWidget(GroupBox2);
    mp3->addWidget(Button2);
    groups->addLayout(wav);
    groups->addLayout(mp3);
    // The layouts above were built without a parent. Adding them here makes the dialog the parent
    // of their labels, which are deleted with it.
    auto* all = new QVBoxLayout(this);
    all->addLayout(file);
    all->addLayout(groups);
    all->addWidget(PB1);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm48::BitBtn1Click);
    // A music typed into the box is refused as a browsed one is.
    TakeTypedFile(Edit1, [this](const QString& file) { return TakeSource(file); });
    connect(Button1, &QPushButton::clicked, this, &TForm48::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm48::Button2Click);
    UpdateFFmpegph();
}

TForm48::~TForm48()
{
    // The callbacks capture this, so a run started by another dialog would call into a destroyed
    // object if they stayed installed.
    ClearFFmpegCallbacks();
}

// Points the shared callbacks at this dialog, replacing those of whichever dialog installed its
// own last. It may be called any number of times.
void TForm48::UpdateFFmpegph()
{
    // Reports the failure at once, while the run is still being wound up; ConvertTo adds its own
    // message from the job's result.
    FFmpegOnError = [this](const QString& text) {
        ShowMessage(this, QStringLiteral("Error: ") + text, MsgIcon::Error);
        StepOk = false;
        Button1->setEnabled(true);
        Button2->setEnabled(true);
    };
    FFmpegOnDone = [this] {
        StepOk = true;
        Button1->setEnabled(true);
        Button2->setEnabled(true);
    };
    // QProgressBar ignores a value above its maximum, so a report past the measured length is cut
    // to it: with a maximum of 180000, 180040 becomes 180000. The comparison is made in 64 bits,
    // and the result fits the int.
    FFmpegOnProgress = PumpingProgress([this](qint64 ms) { PB1->setValue(int(std::min<qint64>(ms, PB1->maximum()))); });
    InstallFFmpegProgram();
}

void TForm48::BitBtn1Click()
{
    const QString file =
        ChooseOpenFileDialog(this, QStringLiteral("WAV、MP3、WMA (*.wav *.mp3 *.wma)"));
    // An empty name means the file dialog was cancelled; the music in the field stays.
    if (!file.isEmpty())
        TakeSource(file);
}

bool TForm48::TakeSource(const QString& file)
{
    // A file that is no sound is refused here, and the music chosen before
    // stays; the field's music is checked again at Convert.
    return TakeChosenSource(this, Edit1, file, SourceRefusal(file));
}

// Swaps the extension, and adds "_1" when that would name the source itself: "song.wma" becomes
// "song.mp3" for kind 1, while "song.mp3" becomes "song_1.mp3". Case is ignored, so "SONG.MP3"
// gives "SONG_1.mp3" and not a second spelling of the source. Whether the proposed file exists is
// not looked at here.
QString TForm48::ProposedTarget(int kind) const
{
    const QString ext = kind == 0 ? QStringLiteral(".wav") : QStringLiteral(".mp3");
    const QString source = Edit1->text();
    const QString proposed = ChangeFileExt(source, ext);
    if (proposed.compare(source, Qt::CaseInsensitive) == 0)
        return ChangeFileExt(source, QString()) + QStringLiteral("_1") + ext;
    return proposed;
}

// Measures the file itself first and makes a temporary copy only when that yields no positive
// length. A 0 is a valid answer: ConvertTo then runs without a known length.
int TForm48::MeasureSoundLength(const QString& fileName)
{
    const int length = MeasureMusicLength(fileName, 0);
    if (length > 0)
        return length;
    QString copy;
    if (!NewTempFileName(QLatin1Char('.') + QFileInfo(fileName).suffix(), copy))
        return 0;
    // Stays 0 when the copy cannot be made, so a failed copy and an unmeasurable one look the same
    // to the caller.
    int again = 0;
    if (CopyWithoutId3v2(fileName, copy))
        again = MeasureMusicLength(copy, 0);
    // Removed whether or not the copy succeeded, as a failed one may have left part of a file.
    QFile::remove(copy);
    return again;
}

bool TForm48::Refuse(const QString& text)
{
    // The bar no longer stands for a finished conversion.
    PB1->setValue(0);
    ShowMessage(this, text, MsgIcon::Error);
    return false;
}

// Three cases: an empty field gets the plain text, a source that cannot be opened gets the text
// with name and reason, and one that opens returns false without a message. True means refused, so
// callers stop on true.
bool TForm48::RefuseMissingSource()
{
    // A music that cannot be opened (none named, a folder, no such file) is
    // named with the reason; one that holds no sound is told next.
    const QString text = QStringLiteral("Please first set the music file location!");
    const QString source = Edit1->text();
    const QString why = source.isEmpty() ? QString() : SourceOpenProblem(source);
    if (!source.isEmpty() && why.isEmpty())
        return false;
    Refuse(source.isEmpty() ? text : SourceRefusedText(text, source, why));
    Edit1->setFocus();
    return true;
}

// Asked twice on the way to a conversion: inside the save dialog for the name as picked, and in
// ConvertTo for the name after its extension is settled.
bool TForm48::RefuseOwnSource(const QString& target)
{
    if (!IsSameFile(Edit1->text(), target))
        return false;
    Refuse(QStringLiteral("Location to save the converted file and the original file is not the same!"));
    return true;
}

// Runs the steps that need the user, in the order source, output name, conversion. Nothing is
// written until ConvertTo, and an empty target ends the attempt.
void TForm48::Checkfile(int kind)
{
    if (RefuseMissingSource())
        return;
    const bool wav = kind == 0;
    // The source is read before the output is asked for; in the save dialog
    // the source is refused as a target before any question about replacing
    // it, and only then is a file that is there asked about.
    const QString target = ChooseOutputAfterSource(
        this,
        [this] {
            TSourceRefusal refusal = SourceRefusal(Edit1->text());
            // The bar no longer stands for a finished conversion.
            if (refusal.Refused())
                PB1->setValue(0);
            // Handed back instead of shown here, so that the chooser can stop before it opens the
            // save dialog.
            return refusal;
        },
        [&] {
            return ChooseSaveFileDialog(this, wav ? QStringLiteral("WAV (*.wav)") : QStringLiteral("MP3 (*.mp3)"),
                                        wav ? QStringLiteral(".wav") : QStringLiteral(".mp3"), ProposedTarget(kind),
                                        TSaveKind::Work, [this](const QString& name) { return RefuseOwnSource(name); });
        });
    if (!target.isEmpty())
        ConvertTo(kind, target);
}

// An empty refusal stands for a source that can be converted; callers test it with Refused(). A
// filled one carries the sentence, the file and the reason separately.
TSourceRefusal TForm48::SourceRefusal(const QString& source) const
{
    const QString why = SoundSourceProblem(source);
    if (why.isEmpty())
        return {};
    return {QStringLiteral("This file is not a sound file and cannot be converted:"), source, why};
}

// Can be called without Checkfile, so it relies on none of its checks and repeats them for the
// source now in Edit1.
bool TForm48::ConvertTo(int kind, const QString& chosen)
{
    const QString source = Edit1->text();
    if (RefuseMissingSource())
        return false;
    // A file with no sound in it is refused once, with the reason, before the
    // program runs and reports its own failure as well.
    if (const TSourceRefusal refusal = SourceRefusal(Edit1->text()); refusal.Refused()) {
        Refuse(SourceRefusedText(refusal.Text, refusal.File, refusal.Reason));
        Edit1->setFocus();
        return false;
    }
    // The name is fixed before it is compared with the source: "song" chosen for WAV can become
    // "song.wav", which may be the very file being converted.
    const QString target = TakeOutputName(this, TWriter::MusicFormat, chosen,
                                          kind == 0 ? QStringLiteral(".wav") : QStringLiteral(".mp3"));
    if (target.isEmpty() || RefuseOwnSource(target))
        return false;
    // Must come before the run, which is given FFmpegOnProgress below; another dialog may have
    // installed its own callbacks since this one was built.
    UpdateFFmpegph();
    // An unknown length gives a maximum of 0, which with the minimum of 0 makes QProgressBar show
    // a busy bar instead of a percentage.
    PB1->setMaximum(MeasureSoundLength(source));
    PB1->setValue(0);
    // The dialog still handles events during the run, so an enabled button could start a second
    // conversion inside the first.
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    const bool wav = kind == 0;
    QString errorText;
    // Closing the dialog stops the program; the side file goes with it.
    TDialogWork work(this, AbortFFmpeg);
    // The job writes to a side file and not to the target itself, so a failed conversion does not
    // leave half a file under the chosen name.
    const bool ok = RunFFmpegJobBeside(
        target,
        [&](const QString& side) {
            // The quality lists hold kbps and the converters take bits per second: 128 becomes
            // 128000. The frequency is in Hz already and goes over unchanged.
            if (wav)
                return ConvertAudio(source, side, ComboBox1->currentText().toInt() * 1000,
                                    ComboBox2->currentText().toInt(), ComboBox3->currentIndex() + 1);
            return ConvertAudioToMp3(source, side, ComboBox4->currentText().toInt() * 1000,
                                     ComboBox5->currentText().toInt(), ComboBox6->currentIndex() + 1);
        },
        FFmpegOnProgress, work.OutputStop(), errorText);
    Button1->setEnabled(true);
    Button2->setEnabled(true);
    // If the dialog was closed meanwhile, no message is shown and the result is false, even when
    // the conversion itself succeeded. The target is listed only if it was written.
    if (work.ClosedAtEnd(ok ? QStringList{target} : QStringList{}))
        return false;
    if (ok) {
        ShowMessage(this, QStringLiteral("Music file format conversion is complete."), MsgIcon::Information);
    } else {
        // Also ends the busy look or the partial progress of the failed run before the message
        // waits for the user.
        PB1->setValue(0);
        ShowWriteFailure(this, TWriter::MusicFormat,
                         errorText.isEmpty() ? QStringLiteral("Music file format conversion failed!")
                                             : QStringLiteral("Music file format conversion failed!\n") + errorText);
    }
    return ok;
}

void TForm48::Button1Click()
{
    Checkfile(0);
}

void TForm48::Button2Click()
{
    Checkfile(1);
}
