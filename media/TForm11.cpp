#include "media/TForm11.h"

#include "media/FFmpegRunner.h"
#include "media/Mp3ToWav.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/WizardControls.h"
#include "platform/OutputName.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

TForm11::TForm11(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("MP3转WAV"));
    Label1 = MakeNamed<QLabel>(this, QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("要转换的MP3文件:"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("浏览(&B)"));
    Label2 = MakeNamed<QLabel>(this, QStringLiteral("Label2"));
    Label2->setText(QStringLiteral("转换后输出的WAV:"));
    Edit2 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit2"));
    Button2 = MakeButton(this, QStringLiteral("Button2"), QStringLiteral("浏览(&S)"));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("开始转换(&C)"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("退出(&E)"));
    PB = MakeNamed<QProgressBar>(this, QStringLiteral("PB"));
    PB->setRange(0, 100);
    PB->setValue(0);
    Worker = new TToolWorker(this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(Edit1, 1, 0);
    grid->addWidget(Button1, 1, 1);
    grid->addWidget(Label2, 2, 0, 1, 2);
    grid->addWidget(Edit2, 3, 0);
    grid->addWidget(Button2, 3, 1);
    grid->addWidget(PB, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 5, 0, 1, 2);
    resize(520, 220);

    connect(Button1, &QPushButton::clicked, this, &TForm11::Button1Click);
    // A typed source is refused as a browsed one is, and fills the output's
    // name as Browse does.
    TakeTypedFile(Edit1, [this](const QString& file) { return TakeSource(file); });
    connect(Button2, &QPushButton::clicked, this, &TForm11::Button2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm11::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FollowWorkerProgress(Worker, PB);
    connect(Worker, &TToolWorker::Finished, this, &TForm11::ConvertDone);
}

void TForm11::SetSource(const QString& file)
{
    Edit1->setText(file);
    MadeOutput = ChangeFileExt(file, QStringLiteral(".wav"));
    Edit2->setText(MadeOutput);
}

void TForm11::Button1Click()
{
    const QString file = ChooseOpenFileDialog(this, QStringLiteral("MP3 (*.mp3)"));
    if (!file.isEmpty())
        TakeSource(file);
}

bool TForm11::TakeSource(const QString& file)
{
    // The bar no longer stands for the conversion before.
    PB->setValue(0);
    // A file that is no MP3 is refused here, and the one chosen before stays.
    if (!TakeChosenSource(this, Edit1, file, SourceRefusal(file)))
        return false;
    SetSource(file);
    return true;
}

void TForm11::Button2Click()
{
    // A source chosen already is read before the output's name is asked for.
    const QString file = ChooseOutputAfterSource(
        this, [this] { return Edit1->text().isEmpty() ? TSourceRefusal{} : SourceRefusal(Edit1->text()); },
        [this] {
            return ChooseSaveFileDialog(this, QStringLiteral("WAV声音文件 (*.wav)"), QStringLiteral(".wav"),
                                        Edit2->text());
        });
    if (!file.isEmpty()) {
        // The save dialog asked about replacing it.
        Edit2->setText(file);
        MadeOutput.clear();
    }
}

TSourceRefusal TForm11::SourceRefusal(const QString& source) const
{
    TMp3In input;
    input.FileName = source;
    if (input.Valid())
        return {};
    // The decoder's failure, told before anything is converted.
    return {QStringLiteral("转换失败！"), input.FileName, input.ErrorText};
}

void TForm11::BitBtn1Click()
{
    // The bar no longer stands for the conversion before, under a refusal
    // either.
    PB->setValue(0);
    const QString source = Edit1->text();
    const QString typed = Edit2->text();
    if (!QFileInfo(source).isFile()) {
        ShowMessage(this, QStringLiteral("请输入正确的MP3文件位置！"), MsgIcon::Error);
        Edit1->setFocus();
        return;
    }
    if (RefuseSource(this, SourceRefusal(Edit1->text()))) {
        Edit1->setFocus();
        return;
    }
    if (typed.trimmed().isEmpty()) {
        ShowMessage(this, QStringLiteral("转换后输出的WAV文件不能是要转换的MP3文件！"), MsgIcon::Error);
        Edit2->setFocus();
        return;
    }
    // The name typed, given the WAV's extension when it lacks it. A name the
    // program made (filled in from the MP3's, or given its extension)
    // replaces a file only after the question; "No" keeps the user's file as
    // it was and converts nothing.
    const QString target = TakeOutputName(this, TWriter::Mp3ToWav, typed, QStringLiteral(".wav"));
    if (target.isEmpty()
        || (target == typed && target == MadeOutput && !ConfirmReplaceMadeNames(this, TWriter::Mp3ToWav, {target}))) {
        Edit2->setFocus();
        return;
    }
    // The box shows the name written. One the rule gave is still the
    // program's: a file under it is replaced only after the question.
    if (target != typed) {
        Edit2->setText(target);
        MadeOutput = target;
    }
    if (IsSameFile(source, target)) {
        ShowMessage(this, QStringLiteral("转换后输出的WAV文件不能是要转换的MP3文件！"), MsgIcon::Error);
        Edit2->setFocus();
        return;
    }
    // The converter replaces the target only once the whole file is written;
    // closing the dialog stops it (the worker shows the wait cursor meanwhile).
    BitBtn1->setEnabled(false);
    PB->setValue(0);
    Worker->Start(
        [source, target](const TToolProgress& progress, const std::atomic<bool>* stop, QString& errorText) {
            return ConvertMp3ToWav(source, target, [&progress](int percent) { progress(percent, 100); }, errorText,
                                   stop);
        },
        {target});
}

void TForm11::ConvertDone(bool ok, const QString& errorText)
{
    BitBtn1->setEnabled(true);
    if (ok)
        ShowMessage(this, QStringLiteral("已转换完成。"), MsgIcon::Information);
    else
        // A reason about the source is given with the source's name; one about
        // the output names the output itself.
        ShowWriteFailure(this, TWriter::Mp3ToWav,
                         errorText.isEmpty()                 ? QStringLiteral("转换失败！")
                         : errorText.contains(Edit2->text()) ? QStringLiteral("转换失败！\n") + errorText
                                                             : QStringLiteral("转换失败！\n") + Edit1->text()
                                                                   + QStringLiteral(": ") + errorText);
}
