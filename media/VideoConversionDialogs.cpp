/*
 * Puts three windows around the conversions: a video into QZV, a GIF into QZV, and a video
 * compressed again by ffmpeg. Each run happens inside the click handler of its start button, and
 * its progress callback lets window messages through, so a click on stop or close arrives in the
 * middle of the run. A QZV run sees such a click through the flags of its TQzvConversion, the
 * ffmpeg run through AbortFFmpeg. TDialogWork links the closing of the dialog to the job, and its
 * ClosedAtEnd is asked before the controls are used again. The file questions of all three dialogs
 * go through the one function that VideoDialogChooseFile holds.
 */
#include "media/VideoConversionDialogs.h"

#include "album/Settings.h"
#include "media/FFmpegRunner.h"
#include "media/LyricLookup.h"
#include "media/VideoReader.h"
#include "platform/DialogWork.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/ToolSource.h"
#include "platform/WizardControls.h"
#include "platform/WriteFailure.h"
#include "platform/OutputName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

// Hands out a reference to the stored function, so assigning to it changes how all three dialogs
// ask for files from then on. The first call installs the two standard dialogs.
TChooseFileProc& VideoDialogChooseFile()
{
    // An empty answer means that no file was chosen; the callers then leave their boxes as they
    // were.
    static TChooseFileProc choose = [](bool save, const QString& proposed, const QString& filter) {
        return save ? ChooseSaveFileDialog(nullptr, filter, QString(), proposed)
                    : ChooseOpenFileDialog(nullptr, filter, proposed);
    };
    return choose;
}

namespace {

void Error(QWidget* owner, const QString& text)
{
    ShowMessage(owner, text, MsgIcon::Error);
}

const char* const GifOpenFailedText = "打开源GIF文件失败！无法转换及使用源GIF文件。";

// Why a file is no GIF the tool converts; "" when it is one. The content
// decides, not the name.
QString GifSourceProblem(const QString& source)
{
    // Asked first so that a file which cannot be opened is reported with that reason, not as a
    // file of the wrong kind.
    if (const QString why = SourceOpenProblem(source); !why.isEmpty())
        return why;
    QFile file(source);
    // Six bytes cover the whole signature. An empty or shorter file gives a shorter array, which
    // equals neither signature and is refused like any other content.
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(6) : QByteArray();
    if (head != "GIF87a" && head != "GIF89a")
        return QStringLiteral("it is not a GIF animation");
    return QString();
}

// The tool's refusal of a source that is no GIF animation (none when it is one).
TSourceRefusal GifSourceRefusal(const QString& source)
{
    const QString why = GifSourceProblem(source);
    // A default TSourceRefusal stands for an accepted source; a filled one carries the message,
    // the file and the reason.
    return why.isEmpty() ? TSourceRefusal{} : TSourceRefusal{QString::fromUtf8(GifOpenFailedText), source, why};
}

} // namespace

// --- TForm63 ---

TForm63::TForm63(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("Form63"));
    setWindowTitle(QStringLiteral("Convert to QZV format video"));
    Label1 = MakeNamed<QLabel>(this, QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("The video is converted into a QZV video, which plays the same everywhere."));
    Label1->setWordWrap(true);
    Label2 = MakeNamed<QLabel>(this, QStringLiteral("Label2"));
    Label2->setText(QStringLiteral("Source video file:"));
    Label3 = MakeNamed<QLabel>(this, QStringLiteral("Label3"));
    Label4 = MakeNamed<QLabel>(this, QStringLiteral("Label4"));
    Label4->setText(QStringLiteral("QZV file location:"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("&Browse..."));
    SpinEdit1 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    // Both ranges lie within what TQzvConversion accepts, 1 to 100 for the quality and 1 to 25 for
    // the rate, and the first values, 50 and 12, equal its defaults.
    SpinEdit1->setRange(3, 100);
    SpinEdit1->setValue(50);
    SpinEdit1->setSuffix(QStringLiteral(" %"));
    SpinEdit2 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit2"));
    SpinEdit2->setRange(1, 25);
    SpinEdit2->setValue(12);
    Label9 = MakeNamed<QLabel>(this, QStringLiteral("Label9"));
    Label9->setText(QStringLiteral("Ready"));
    PB = MakeNamed<QProgressBar>(this, QStringLiteral("PB"));
    PB->setRange(0, 100);
    PB->setValue(0);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Start Convert"));
    // Enter presses this button, which starts a conversion at rest and stops it during a run.
    BitBtn1->setDefault(true);
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(Label2, 0, 0);
    grid->addWidget(Label3, 0, 1, 1, 2);
    grid->addWidget(Label4, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(Button1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Compression quality:"), this), 2, 0);
    grid->addWidget(SpinEdit1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Frames per second:"), this), 3, 0);
    grid->addWidget(SpinEdit2, 3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(grid);
    layout->addWidget(Label9);
    layout->addWidget(PB);
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    connect(Button1, &QPushButton::clicked, this, &TForm63::Button1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm63::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FitDialogToContent(this);
}

// FormShow waits for the show event because AskVideoConversion fills Label3 and the proposed name
// only after the constructor has ended.
void TForm63::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TForm63::FormShow()
{
    // A video inside the program's folder is converted into the temporary
    // folder: the program's own file, written without a question (an earlier
    // conversion of the same video there is the program's too).
    QString temp;
    // The program's folder may stand anywhere in the source text, in any letter case. Only the
    // file name of the proposal is kept: "D:/Films/clip.qzv" becomes the temporary folder followed
    // by "clip.qzv". When there is no temporary folder the proposal stays as it was, with its
    // question before replacing a file.
    if (Label3->text().contains(ProgramFolder(), Qt::CaseInsensitive) && GetTempFolder(temp)) {
        Edit1->setText(temp + QFileInfo(Edit1->text()).fileName());
        madeOutput_.clear();
    }
}

// Remembers the proposal beside the box. BitBtn1Click compares the two to tell a name the user
// left untouched from one the user typed.
void TForm63::ProposeOutput(const QString& file)
{
    Edit1->setText(file);
    madeOutput_ = file;
}

void TForm63::Button1Click()
{
    const QString source = Label3->text();
    // The source is opened before the save dialog appears, so nobody picks a name for a video that
    // cannot be converted.
    const QString name = ChooseOutputAfterSource(
        this,
        [&source] {
            const QString why = VideoSourceProblem(source);
            return why.isEmpty() ? TSourceRefusal{}
                                 : TSourceRefusal{QStringLiteral("Open source video file failed!"), source, why};
        },
        [this] {
            return TakeOutputName(this, TWriter::VideoToQzv,
                                  VideoDialogChooseFile()(true, Edit1->text(), QStringLiteral("*.qzv (*.qzv)")),
                                  QStringLiteral(".qzv"));
        });
    // A name picked here is the user's own, so madeOutput_ is emptied and BitBtn1Click does not
    // ask about it as a proposal. An empty name leaves both the box and the remembered proposal
    // alone.
    if (!name.isEmpty()) {
        Edit1->setText(name);
        madeOutput_.clear();
    }
    BitBtn1->setEnabled(true);
}

// One button starts and stops. The second click arrives through processEvents while the first call
// is still inside ConvertVideo, so this method runs nested in itself: the inner call only sets
// flags and returns, and the outer one finishes the video and cleans up.
void TForm63::BitBtn1Click()
{
    // Tag is 1 while a conversion runs. Setting Stop keeps the frames written so far as a shorter
    // video, whereas Cancel drops them.
    if (Tag == 1) {
        Tag = 0;
        BitBtn1->setText(QStringLiteral("&Start Convert"));
        if (running_)
            running_->Stop = true;
        return;
    }
    BitBtn1->setEnabled(false);
    const QString typed = Edit1->text().trimmed();
    if (typed.isEmpty()) {
        Error(this, QStringLiteral("Please enter a location after the file is converted to QZV."));
        Edit1->setFocus();
        BitBtn1->setEnabled(true);
        return;
    }
    // The name typed, given the QZV's extension when it lacks it. A name the
    // program made (proposed, or given its extension) replaces a file only
    // after the question; "No" keeps the user's file as it was and converts
    // nothing.
    const QString target = TakeOutputName(this, TWriter::VideoToQzv, typed, QStringLiteral(".qzv"));
    // The second test asks only about an untouched proposal. If the box holds "D:/b" the target is
    // "D:/b.qzv", which differs from the typed text and was already dealt with by TakeOutputName,
    // so the user is not asked twice.
    if (target.isEmpty()
        || (target == typed && target == madeOutput_
            && !ConfirmReplaceMadeNames(this, TWriter::VideoToQzv, {target}))) {
        Edit1->setFocus();
        BitBtn1->setEnabled(true);
        return;
    }
    // The box must hold the final name with its extension, because AskVideoConversion returns this
    // text to its caller.
    Edit1->setText(target);
    // Must be set before the run: OnProgress takes a Tag of 0 as a wish to stop, and would end the
    // video after its first source frame.
    Tag = 1;
    BitBtn1->setText(QStringLiteral("&Stop"));
    // Declared before work, whose callback holds a reference to it, so that it is destroyed after
    // work.
    TQzvConversion conversion;
    conversion.Quality = SpinEdit1->value();
    // The rate decides which source frames survive. A 10 second source of 250 frames at 12 a
    // second gives 120 target frames: source frames 0, 1 and 2 fall on target frame 0, where only
    // the first is kept, and source frame 3 (12 * 3 * 10000 / 250000 = 1.44) goes to target frame
    // 1.
    conversion.Fps = SpinEdit2->value();
    // Closing the dialog abandons the conversion: nothing is written.
    TDialogWork work(this, [&conversion] { conversion.Cancel = true; });
    conversion.FinishStop = work.OutputStop();
    conversion.OnProgress = [this, &conversion](int done, int total) {
        // Both numbers count source frames read, not frames written: a source of 250 frames counts
        // to 250 even when the video gets 120. Frame 100 of 250 shows 40 percent.
        PB->setValue(int(std::lround(done * 100.0 / total)));
        Label9->setText(QStringLiteral("Converting video, converted %1 frames, the remaining %2 frames, you can stop at "
                                       "any time ...")
                            .arg(done)
                            .arg(total - done));
        // Clicks on Stop and Cancel are delivered here. ConvertVideo tests Cancel and then Stop as
        // soon as this callback returns, so either takes effect before another source frame is
        // read.
        QCoreApplication::processEvents();
        // Enabled only after the waiting messages were handled: the second half of a double click
        // on Start meets a disabled button and is not taken for Stop.
        if (!BitBtn1->isEnabled())
            BitBtn1->setEnabled(true);
        if (Tag == 0)
            conversion.Stop = true;
    };
    running_ = &conversion;
    const TVideoConvertResult result = conversion.ConvertVideo(Label3->text(), target);
    // The conversion lives only in this call, so the pointer is cleared before anything else can
    // click its way to it.
    running_ = nullptr;
    // A video made into our temporary folder goes with it, whatever the
    // dialog's end; one made where the user keeps files is named when the
    // dialog was closed as it took its name.
    QString temp;
    // Looks at the finished target, not at what FormShow proposed, so a name the user typed inside
    // the temporary folder counts too.
    const bool inTemp = GetTempFolder(temp) && QFileInfo(target).absoluteFilePath().startsWith(temp);
    if (result == TVideoConvertResult::Ok && inTemp)
        RegisterTempFile(target);
    // When this is true the dialog was closed during the run, and neither the buttons nor an error
    // message may follow.
    if (work.ClosedAtEnd(result == TVideoConvertResult::Ok && !inTemp ? QStringList{target} : QStringList{}))
        return;
    Tag = 0;
    BitBtn1->setText(QStringLiteral("&Start Convert"));
    BitBtn1->setEnabled(true);
    switch (result) {
    // A run ended by Stop arrives here as well, since its shorter video is complete; Cancelled is
    // the only early end that keeps nothing.
    case TVideoConvertResult::Ok:
        accept();
        return;
    case TVideoConvertResult::OpenFailed:
        // The source the caller gave cannot change here: the dialog closes
        // once it has said which file and why.
        Error(this, SourceRefusedText(QStringLiteral("Open source video file failed!"), Label3->text(),
                                      conversion.ErrorText));
        reject();
        return;
    // This result and the next two leave the dialog open, so that the user can change the name and
    // start again.
    case TVideoConvertResult::SameFile:
        Error(this, QStringLiteral("Target file can not be the same as the source file."));
        break;
    case TVideoConvertResult::CreateFailed:
        ShowWriteFailure(
            this, TWriter::VideoToQzv,
            WriteFailureText(QStringLiteral("Failed to create QZV video files!"), target, conversion.ErrorText));
        break;
    case TVideoConvertResult::WriteFailed:
        ShowWriteFailure(this, TWriter::VideoToQzv,
                         WriteFailureText(QStringLiteral("Write QZV file failed!"), target, conversion.ErrorText));
        break;
    case TVideoConvertResult::Cancelled:
        break;
    }
    // Reached only through the cases that break. The text and the bar return to the state the
    // constructor gave them.
    Label9->setText(QStringLiteral("Ready"));
    PB->setValue(0);
    Edit1->setFocus();
}

// --- TForm87 ---

TForm87::TForm87(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("Form87"));
    setWindowTitle(QStringLiteral("GIF 动画 转 QZV 视频"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    // Read only, so the user's choice comes in through BitBtn11Click and its check of the content.
    Edit1->setReadOnly(true);
    BitBtn11 = MakeButton(this, QStringLiteral("BitBtn11"), QStringLiteral("浏览(&L)..."));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("开始转换(&B)"));
    BitBtn3 = MakeButton(this, QStringLiteral("BitBtn3"), QStringLiteral("关闭(&C)"));
    PB = MakeNamed<QProgressBar>(this, QStringLiteral("PB"));
    PB->setValue(0);
    auto* row = new QHBoxLayout;
    row->addWidget(Edit1, 1);
    row->addWidget(BitBtn11);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(PB);
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn3));
    connect(BitBtn11, &QPushButton::clicked, this, &TForm87::BitBtn11Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm87::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    FitDialogToContent(this);
}

void TForm87::BitBtn11Click()
{
    // The current source is proposed again, so browsing starts from the file chosen before.
    const QString name = VideoDialogChooseFile()(false, Edit1->text(), QStringLiteral("GIF 动画 (*.gif)"));
    // A file that is no GIF animation is refused here, and the one chosen
    // before stays.
    if (!name.isEmpty())
        TakeChosenSource(this, Edit1, name, GifSourceRefusal(name));
}

void TForm87::BitBtn1Click()
{
    // The source is checked before the output is asked for: a refused one
    // leaves the tool open with the user's choices, to pick another.
    if (Edit1->text().isEmpty()) {
        Error(this, QStringLiteral("请选择要转换的GIF动画文件。"));
        Edit1->setFocus();
        return;
    }
    // A copy is taken so that the check, the conversion and the error text all speak of the same
    // file, even though messages are handled while the run goes on.
    const QString source = Edit1->text();
    // An empty target has two causes, a refused source or a save dialog left without a name. The
    // flag tells them apart, so that the focus moves to the browse button only when another source
    // is needed.
    bool refused = false;
    const QString target = ChooseOutputAfterSource(
        this,
        [&] {
            // The file is checked again although BitBtn11Click did so, since it may have changed
            // or gone in between.
            const TSourceRefusal refusal = GifSourceRefusal(source);
            refused = refusal.Refused();
            return refusal;
        },
        [this] {
            return TakeOutputName(this, TWriter::GifToQzv,
                                  VideoDialogChooseFile()(true, QString(), QStringLiteral("QZV 视频 (*.qzv)")),
                                  QStringLiteral(".qzv"));
        });
    if (refused)
        BitBtn11->setFocus();
    if (target.isEmpty())
        return;
    BitBtn1->setEnabled(false);
    // Quality and Fps are not set because ConvertGif ignores them and uses its own fixed quality
    // and ten frames a second.
    TQzvConversion conversion;
    // Closing the dialog abandons the conversion: nothing is written.
    TDialogWork work(this, [&conversion] { conversion.Cancel = true; });
    conversion.FinishStop = work.OutputStop();
    conversion.OnProgress = [this](int done, int total) {
        // The number of steps is known only once the GIF is open, so the range comes with the
        // progress. A GIF of 2350 ms has 23 steps of 100 ms.
        PB->setRange(0, total);
        PB->setValue(done);
        QCoreApplication::processEvents();
        if (!BitBtn1->isEnabled())
            BitBtn1->setEnabled(true);
    };
    const TVideoConvertResult result = conversion.ConvertGif(source, target);
    if (work.ClosedAtEnd(result == TVideoConvertResult::Ok ? QStringList{target} : QStringList{}))
        return;
    BitBtn1->setEnabled(true);
    // After a success the bar stays full behind the message; after any other end it must not look
    // like a finished or half finished run.
    if (result != TVideoConvertResult::Ok)
        PB->setValue(0);
    switch (result) {
    // The dialog stays open for another GIF, unlike TForm63, which closes once its one video is
    // done.
    case TVideoConvertResult::Ok:
        ShowMessage(this, QStringLiteral("转换已完成。"), MsgIcon::Information);
        return;
    case TVideoConvertResult::OpenFailed:
        Error(this, SourceRefusedText(QString::fromUtf8(GifOpenFailedText), source, conversion.ErrorText));
        BitBtn11->setFocus();
        return;
    case TVideoConvertResult::SameFile:
        Error(this, QStringLiteral("Target file can not be the same as the source file."));
        break;
    case TVideoConvertResult::CreateFailed:
        ShowWriteFailure(this, TWriter::GifToQzv,
                         WriteFailureText(QStringLiteral("创建QZV视频文件失败！请检查存放QZV文件的磁盘是否可写，以及磁盘剩余空间是否充足。"),
                                          target, conversion.ErrorText));
        break;
    case TVideoConvertResult::WriteFailed:
        ShowWriteFailure(this, TWriter::GifToQzv,
                         WriteFailureText(QStringLiteral("写入QZV文件失败！请检查存放QZV文件的磁盘是否可写，以及磁盘剩余空间是否充足。"),
                                          target, conversion.ErrorText));
        break;
    case TVideoConvertResult::Cancelled:
        break;
    }
    // Only the cases that break come here; a success keeps the focus where it is, and an
    // unreadable source has already moved it to the browse button.
    Edit1->setFocus();
}

// --- TForm96 ---

TForm96::TForm96(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("Form96"));
    setWindowTitle(QStringLiteral("Compress video"));
    Label1 = MakeNamed<QLabel>(this, QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("The video is compressed again with the H.264 encoder."));
    Label1->setWordWrap(true);
    Label5 = MakeNamed<QLabel>(this, QStringLiteral("Label5"));
    Label5->setText(QStringLiteral("Video file:"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("&Browse..."));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Compress"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Exit"));
    PB = MakeNamed<QProgressBar>(this, QStringLiteral("PB"));
    PB->setValue(0);
    auto* row = new QHBoxLayout;
    row->addWidget(Label5);
    row->addWidget(Edit1, 1);
    row->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(row);
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    layout->addWidget(PB);
    connect(Button1, &QPushButton::clicked, this, &TForm96::Button1Click);
    // A video typed into the box is refused as a browsed one is.
    TakeTypedFile(Edit1, [this](const QString& name) { return TakeSource(name); });
    connect(BitBtn1, &QPushButton::clicked, this, &TForm96::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FitDialogToContent(this);

    InstallFFmpegProgram();
}

// Decides whether a video can be compressed and measures it in the same opening. lengthMs is
// written only for an accepted source, so a caller must not use it after a refusal.
TSourceRefusal TForm96::CompressRefusal(const QString& source, int& lengthMs)
{
    TqzVideoReader reader;
    // A video that opens but has no length is refused too, as the progress bar needs one.
    // VideoSourceProblem opens the file once more to find the reason.
    if (!reader.Open(source) || reader.TimeLength <= 0)
        return {QStringLiteral("Failed to open the video file!"), source, VideoSourceProblem(source)};
    // A video that needed the reader's newer decoder counts as compressed already. The message
    // says it all, so the reason stays empty.
    if (reader.NewDecoderUsed)
        return {QStringLiteral("Video is compressed, compression cannot be continued."), source, QString()};
    lengthMs = reader.TimeLength;
    return {};
}

// Puts the result beside the source under another name. "Trip.MOV" gives "Trip_Compressed.mov",
// while "Trip.mpg" gives "Trip_Compressed.avi", because an extension other than the three tested
// falls back to AVI.
QString TForm96::ProposedName(const QString& source)
{
    QString ext = QStringLiteral(".") + QFileInfo(source).suffix().toLower();
    if (ext != QLatin1String(".avi") && ext != QLatin1String(".mov") && ext != QLatin1String(".mp4"))
        ext = QStringLiteral(".avi");
    return ChangeFileExt(source, QString()) + QStringLiteral("_Compressed") + ext;
}

void TForm96::Button1Click()
{
    const QString name = VideoDialogChooseFile()(
        false, Edit1->text(), QStringLiteral("Video files (*.avi *.mov *.mp4 *.mpg *.wmv)"));
    if (!name.isEmpty())
        TakeSource(name);
}

// Shared by the browse button and the typed name, so both meet the same check. The length is not
// needed yet and is dropped; BitBtn1Click measures the file again.
bool TForm96::TakeSource(const QString& name)
{
    // A video the tool cannot compress is refused here, and the one chosen
    // before stays.
    int length = 0;
    return TakeChosenSource(this, Edit1, name, CompressRefusal(name, length));
}

void TForm96::BitBtn1Click()
{
    const QString source = Edit1->text();
    // The box can be edited, so its text may name nothing or a folder by the time the button is
    // pressed.
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        Error(this, QStringLiteral("Please select video photo album file."));
        return;
    }
    const QString proposed = ProposedName(source);
    // Filled by the source check below, which runs before the name is asked for, and used as the
    // range of the progress bar.
    int length = 0;
    const QString target = ChooseOutputAfterSource(
        this,
        [&] { return CompressRefusal(source, length); },
        [&] {
            const QString filter = QStringLiteral("Video files (*.avi *.mov *.mp4 *.flv)");
            return TakeOutputName(this, TWriter::VideoCompress, VideoDialogChooseFile()(true, proposed, filter),
                                  QStringLiteral(".") + QFileInfo(proposed).suffix(), filter);
        });
    if (target.isEmpty())
        return;
    // The finished part file takes the target's name, so a target equal to the source would
    // replace the original video. The text comparison ignores letter case; IsSameFile finds the
    // same file under a different path and is asked only when the target exists.
    if (target.toLower() == source.toLower() || (QFileInfo::exists(target) && IsSameFile(source, target))) {
        Error(this, QStringLiteral("Compressed files cannot be same as the original file!"));
        return;
    }
    // The bar counts milliseconds of video, the unit of the length CompressRefusal returned.
    PB->setRange(0, length);
    PB->setValue(0);

    BitBtn1->setEnabled(false);
    QString error;
    // Closing the dialog stops the program; the part file goes with it.
    TDialogWork work(this, AbortFFmpeg);
    // The encoder writes to the part name it is handed, never to target, so a failed or stopped
    // run leaves an older file there untouched.
    const bool ok = RunFFmpegJobBeside(
        target, [&](const QString& part) { return CompressToX264(source, part); },
        [this](double seconds) {
            // 12.345 seconds become 12345. The encoder's time may pass the measured length
            // slightly, and QProgressBar ignores a value beyond its maximum, so without the limit
            // the bar would stop short of its end.
            PB->setValue(std::min(PB->maximum(), int(std::lround(seconds * 1000))));
            // The dialog stays painted, and can be closed, for the whole run.
            PumpMessagesWhenDue();
        },
        // An Exit clicked after the encoder ended, before the video took its
        // name, still stops it: the older file stays.
        work.OutputStop(), error);
    // One clicked after it: the dialog closes, and the video is kept.
    if (work.ClosedAtEnd(ok ? QStringList{target} : QStringList{}))
        return;
    BitBtn1->setEnabled(true);
    if (ok) {
        ShowMessage(this, QStringLiteral("Completed."), MsgIcon::Information);
    } else {
        // The bar goes back to rest, not where the run stopped.
        PB->setValue(0);
        // RunFFmpegJobBeside has already worked the target and the reason into the text, so it is
        // not passed through WriteFailureText as in the QZV dialogs.
        ShowWriteFailure(this, TWriter::VideoCompress, QStringLiteral("Error: ") + error);
    }
}

// Runs TForm63 for a source and a proposed target and returns the name really used, which may
// differ from target: FormShow can move it to the temporary folder and the user can change it. An
// empty result means the dialog did not end with a finished video; a video shortened by Stop still
// returns its name.
QString AskVideoConversion(QWidget* owner, const QString& label, const QString& source, const QString& target)
{
    TForm63 form(owner);
    form.Label2->setText(label);
    form.Label3->setText(source);
    // The source and the proposal must both be in place before ExecModal, since FormShow reads
    // them as the dialog appears.
    form.ProposeOutput(target);
    if (ExecModal(form) != QDialog::Accepted)
        return QString();
    return form.Edit1->text();
}
