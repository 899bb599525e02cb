/*
 * Joins the listed MP3 files into one and merges their lyrics into a single LRC file beside it.
 * Each row pairs a music file with its lyrics, which may be empty; AddFiles looks for them and
 * SetLyrics replaces them. Button6Click gets an output name, then MergeTo settles both output
 * names, copies the rows and starts Worker. On the worker the join reports where each file starts,
 * and a callback uses those starts to write the lyrics. MergeDone ends the run with a message or,
 * when Tag is 10, by closing the dialog with the path in Hint.
 */
#include "media/TForm16.h"

#include "media/SoundTools.h"
#include "platform/BesideFile.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/SoundFileCheck.h"
#include "platform/WizardControls.h"
#include "media/LyricLookup.h"
#include "platform/OutputName.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>

TForm16::TForm16(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form16"));
    setWindowTitle(QStringLiteral("MP3 文件合并"));
    ListView1 = new TFileListView(this, {QStringLiteral("MP3 文件"), QStringLiteral("LRC 同步歌词文件")});
    ListView1->setObjectName(QStringLiteral("ListView1"));
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("添加Mp3文件(&A)..."));
    Button2 = MakeButton(this, QStringLiteral("Button2"), QStringLiteral("上移文件(&U)"));
    Button3 = MakeButton(this, QStringLiteral("Button3"), QStringLiteral("下移文件(&D)"));
    Button4 = MakeButton(this, QStringLiteral("Button4"), QStringLiteral("移除选中的文件(&R)"));
    Button5 = MakeButton(this, QStringLiteral("Button5"), QStringLiteral("设置选中MP3文件的歌词文件(&L)..."));
    Button6 = MakeButton(this, QStringLiteral("Button6"), QStringLiteral("开始合并(&B)..."));
    Button7 = MakeButton(this, QStringLiteral("Button7"), QStringLiteral("关闭退出(&C)"));
    QFont bold = Button6->font();
    bold.setBold(true);
    Button6->setFont(bold);
    Pb1 = MakeNamed<QProgressBar>(this, QStringLiteral("Pb1"));
    Pb1->setRange(0, 100);
    Pb1->setValue(0);
    Worker = new TToolWorker(this);

    LayOutFileListForm(*this, *ListView1, {Button1, Button2, Button3, Button4, Button5, Button6, Button7}, {}, {Pb1});
    resize(720, 420);

    connect(Button1, &QPushButton::clicked, this, &TForm16::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm16::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm16::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm16::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm16::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm16::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &QDialog::reject);
    FollowWorkerProgress(Worker, Pb1);
    connect(Worker, &TToolWorker::Finished, this, &TForm16::MergeDone);
}

void TForm16::AddFiles(const QStringList& files)
{
    for (const QString& file : KeepSoundFiles(this, files, true)) {
        // For Song.mp3 this is Song.lrc in the same folder.
        const QString lrc = ChangeFileExt(file, QStringLiteral(".lrc"));
        // When TakeLyricFile turns the name down the row is still added with an empty second cell,
        // so music without lyrics can be joined too.
        ListView1->AddRow({file, TakeLyricFile(lrc, TLyricTaking::Found) ? lrc : QString()});
    }
}

void TForm16::SetLyrics(const QString& lrcFile)
{
    // A negative row means that nothing is selected; the check must come before SetCell, which
    // needs a real row.
    const int row = ListView1->Selected();
    if (row < 0) {
        ShowMessage(this, QStringLiteral("请首先选中要设置歌词文件的mp3文件。"), MsgIcon::Error);
        return;
    }
    ListView1->SetCell(row, 1, lrcFile);
}

void TForm16::Enb(bool enabled)
{
    // The worker shows the wait cursor while it joins; Close stays usable,
    // as it stops the join.
    for (QPushButton* b : {Button1, Button2, Button3, Button4, Button5, Button6})
        b->setEnabled(enabled);
}

void TForm16::Button1Click()
{
    AddFiles(ChooseOpenFilesDialog(this, QStringLiteral("MP3 文件 (*.mp3)")));
}

void TForm16::Button2Click()
{
    ListView1->MoveSelected(-1);
}

void TForm16::Button3Click()
{
    ListView1->MoveSelected(1);
}

void TForm16::Button4Click()
{
    ListView1->RemoveSelected();
}

void TForm16::Button5Click()
{
    // With no row selected, SetLyrics is called just for its error message: it returns before it
    // writes a cell, so the empty name clears nothing. The user is told before having to pick a
    // file.
    if (ListView1->Selected() < 0) {
        SetLyrics(QString());
        return;
    }
    const QString file =
        ChooseOpenFileDialog(this, QStringLiteral("LRC 同步歌词文件 (*.lrc)"));
    // The row keeps the lyrics it has unless TakeLyricFile accepts the chosen file.
    if (TakeLyricFile(file, TLyricTaking::Chosen))
        SetLyrics(file);
}

void TForm16::Button6Click()
{
    // One row is enough here, unlike the WAV join, which needs two.
    if (ListView1->Count() == 0) {
        ShowMessage(this, QStringLiteral("请首先在列表中添加Mp3文件。"), MsgIcon::Error);
        return;
    }
    // The files are read before the joined file's name is asked for.
    const QString file = ChooseOutputAfterSource(
        this, [this] { return Mp3JoinRefusal(ListView1->Column(0)); },
        [this] { return ChooseSaveFileDialog(this, QStringLiteral("MP3 文件 (*.mp3)"), QStringLiteral(".mp3")); });
    if (!file.isEmpty())
        MergeTo(file);
}

bool TForm16::MergeTo(const QString& chosen)
{
    // Checked again because MergeTo is public and can be called without Button6Click.
    if (ListView1->Count() == 0) {
        ShowMessage(this, QStringLiteral("请首先在列表中添加Mp3文件。"), MsgIcon::Error);
        return false;
    }
    const QString output = TakeOutputName(this, TWriter::Mp3Join, chosen, QStringLiteral(".mp3"));
    if (output.isEmpty())
        return false;
    // The lyrics go beside the output under a name the user did not choose.
    const QString lrc = JoinedLrcFile(output);
    // Both names are settled before anything changes: a refusal here leaves Output as it was, the
    // buttons enabled and no join started.
    if (!ConfirmReplaceMadeNames(this, TWriter::Mp3Join, {lrc}))
        return false;
    // Kept for MergeDone, which is given just the result and the error text, not the path.
    Output = output;
    // The rows as they stand now: the join and its lyrics are of these.
    const QStringList files = ListView1->Column(0);
    // The two lists share their row numbers: lyrics[i] belongs to files[i], and the callback below
    // pairs them that way.
    const QStringList lyrics = ListView1->Column(1);
    Enb(false);
    Pb1->setValue(0);
    return Worker->Start(
        [files, lyrics, output, lrc](const TToolProgress& progress, const std::atomic<bool>* stop,
                                     QString& errorText) {
            // Passed to JoinMp3Files by pointer and read by besides through a reference, so
            // besides must not be called after this lambda has returned.
            std::vector<qint64> starts;
            // Each file's lyrics start where the file's sound starts in the
            // output, as the join counted it from the frames; they are
            // written before the output takes its name, and take theirs with it.
            const TFilesBeside besides = [&](TOutputGroup& group, QString& why) {
                std::vector<TLyricPiece> pieces;
                // A row beyond the end of starts gets 0, and value() gives an empty name for a
                // missing lyrics entry, so neither lookup runs out of range. With two starts and
                // three rows, the third piece would start at 0.
                for (int row = 0; row < files.size(); ++row)
                    pieces.push_back({row < int(starts.size()) ? starts[std::size_t(row)] : 0, files[row],
                                      lyrics.value(row)});
                // The lyrics are written to the path that Add returns, not to lrc itself. An empty
                // path means failure, with the reason in group.ErrorText.
                const QString part = group.Add(lrc);
                if (part.isEmpty()) {
                    why = group.ErrorText;
                    return false;
                }
                // completeBaseName drops the last extension alone: My.Mix.mp3 gives My.Mix.
                if (WriteJoinedLrc(pieces, part, QFileInfo(output).completeBaseName(),
                                   QStringLiteral("Quorvel电子相册制作"), why))
                    return true;
                // The part stands for the user's file in what went wrong.
                NamedAsOutput(why, part, lrc);
                return false;
            };
            return JoinMp3Files(files, output, progress, stop, errorText, &starts, besides);
        },
        {output, lrc});
}

void TForm16::MergeDone(bool ok, const QString& errorText)
{
    if (!ok)
        ShowWriteFailure(this, TWriter::Mp3Join, errorText);
    // Needed on both outcomes, so it stands ahead of the early return for a failed join.
    Enb(true);
    if (!ok)
        return;
    // The caller that set Tag reads the path from Hint, so Hint is filled before accept() closes
    // the dialog. The success message is skipped in this mode.
    if (Tag == 10) {
        Hint = Output;
        accept();
        return;
    }
    ShowMessage(this, QStringLiteral("文件已合并完成。"), MsgIcon::Information);
}
