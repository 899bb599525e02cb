/*
 * Lets the user put WAV files in order and joins them in that order into one WAV file. AddFiles
 * fills the rows, the buttons reorder or drop them, and Button2Click gets an output name and
 * passes it to MergeTo. MergeTo copies the rows and hands the join to Worker, so the window is not
 * blocked meanwhile. Worker's Finished signal brings the outcome to MergeDone, which turns the
 * buttons that MergeTo disabled on again.
 */
#include "media/TForm15.h"

#include "media/SoundTools.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/SoundFileCheck.h"
#include "platform/WizardControls.h"
#include "platform/OutputName.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TForm15::TForm15(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form15"));
    setWindowTitle(QStringLiteral("Wav 文件合并"));
    Label1 = MakeNamed<QLabel>(this, QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("Wav 文件列表:"));
    ListView1 = new TFileListView(this, {QStringLiteral("文件名")}, true);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("添加Wav文件..."));
    Button2 = MakeButton(this, QStringLiteral("Button2"), QStringLiteral("合并文件(&C)..."));
    Button3 = MakeButton(this, QStringLiteral("Button3"), QStringLiteral("关闭退出"));
    Button4 = MakeButton(this, QStringLiteral("Button4"), QStringLiteral("上移"));
    Button5 = MakeButton(this, QStringLiteral("Button5"), QStringLiteral("下移"));
    Button6 = MakeButton(this, QStringLiteral("Button6"), QStringLiteral("移除选中"));
    Button7 = MakeButton(this, QStringLiteral("Button7"), QStringLiteral("清空列表"));
    QFont bold = Button2->font();
    bold.setBold(true);
    Button2->setFont(bold);
    PB = MakeNamed<QProgressBar>(this, QStringLiteral("PB"));
    PB->setRange(0, 100);
    PB->setValue(0);
    Worker = new TToolWorker(this);

    LayOutFileListForm(*this, *ListView1, {Button1, Button4, Button5, Button6, Button7, Button2, Button3}, {Label1},
                       {PB});
    resize(640, 400);

    connect(Button1, &QPushButton::clicked, this, &TForm15::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm15::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button4, &QPushButton::clicked, this, &TForm15::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm15::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm15::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm15::Button7Click);
    FollowWorkerProgress(Worker, PB);
    // Within this class MergeDone is the one caller of Enb(true); without this connection Button1
    // and Button2 would stay disabled after the first join.
    connect(Worker, &TToolWorker::Finished, this, &TForm15::MergeDone);
}

void TForm15::AddFiles(const QStringList& files)
{
    // The join reads WAV files alone: another file is named when it is added,
    // not once the output has been chosen.
    for (const QString& file : KeepWaveFiles(this, files))
        ListView1->AddRow({file});
}

void TForm15::Button1Click()
{
    AddFiles(ChooseOpenFilesDialog(this, QStringLiteral("Wav 声音文件 (*.wav)")));
}

void TForm15::Button4Click()
{
    ListView1->MoveSelected(-1);
}

void TForm15::Button5Click()
{
    ListView1->MoveSelected(1);
}

void TForm15::Button6Click()
{
    ListView1->RemoveSelected();
}

void TForm15::Button7Click()
{
    ListView1->clear();
}

void TForm15::Button2Click()
{
    // A join needs two files, so with none or one the click ends here, before a file is read or a
    // name asked for.
    if (ListView1->Count() < 2)
        return;
    // The files are read before the joined file's name is asked for.
    const QString file = ChooseOutputAfterSource(
        this, [this] { return WaveJoinRefusal(ListView1->Column(0)); },
        [this] { return ChooseSaveFileDialog(this, QStringLiteral("Wav 声音文件 (*.wav)"), QStringLiteral(".wav")); });
    if (!file.isEmpty())
        MergeTo(file);
}

void TForm15::Enb(bool enabled)
{
    // Close stays usable: it stops the work.
    for (QPushButton* b : {Button1, Button2})
        b->setEnabled(enabled);
}

bool TForm15::MergeTo(const QString& chosen)
{
    if (ListView1->Count() < 2)
        return false;
    // The name is settled before Enb(false), so giving up here leaves the buttons usable and the
    // bar untouched.
    const QString output = TakeOutputName(this, TWriter::WavJoin, chosen, QStringLiteral(".wav"));
    if (output.isEmpty())
        return false;
    // A copy, because Enb does not switch off Button4 to Button7: rows moved or removed during the
    // join do not alter what is joined.
    const QStringList files = ListView1->Column(0);
    Enb(false);
    PB->setValue(0);
    // files and output are captured by value because MergeTo returns while the join may still be
    // running. The lambda touches no widget, as it runs on the worker.
    return Worker->Start(
        [files, output](const TToolProgress& progress, const std::atomic<bool>* stop, QString& errorText) {
            return JoinWaveFiles(files, output, progress, stop, errorText);
        },
        {output});
}

void TForm15::MergeDone(bool ok, const QString& errorText)
{
    // Comes before either message, so a failed join leaves the form as ready for another try as a
    // finished one.
    Enb(true);
    if (ok)
        ShowMessage(this, QStringLiteral("文件合并完成。"), MsgIcon::Information);
    else
        ShowWriteFailure(this, TWriter::WavJoin, errorText);
}
