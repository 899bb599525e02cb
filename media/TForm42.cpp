/*
 * Merges the listed WAV and MP3 files, with their lyrics, into one MP3 or WAV file. Button6Click
 * opens a menu for the format, SaveAs checks the music and gets a name, and MergeTo copies the
 * rows and settings into a TMusicMerge that runs on Worker. That object is shared: the worker's
 * job holds it, and Merge holds it so that ShowPiece can tell which file is at work. The list
 * stays editable during a merge, so ShowPiece has to find the row again each time. MergeDone lets
 * go of Merge and reports, or closes the dialog when Tag is 10.
 */
#include "media/TForm42.h"

#include "media/LyricLookup.h"
#include "media/MusicMerge.h"
#include "media/SoundTools.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/SoundFileCheck.h"
#include "platform/WizardControls.h"
#include "platform/OutputName.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TForm42::TForm42(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form42"));
    setWindowTitle(QStringLiteral("Merge music files (supports Wav and MP3 format)"));
    ListView1 = new TFileListView(this, {QStringLiteral("Music files"), QStringLiteral("Lyrics files")});
    ListView1->setObjectName(QStringLiteral("ListView1"));
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("&Add..."));
    Button2 = MakeButton(this, QStringLiteral("Button2"), QStringLiteral("&Up"));
    Button3 = MakeButton(this, QStringLiteral("Button3"), QStringLiteral("&Down"));
    Button4 = MakeButton(this, QStringLiteral("Button4"), QStringLiteral("&Remove"));
    Button5 = MakeButton(this, QStringLiteral("Button5"), QStringLiteral("Set the lyrics file ..."));
    Button6 = MakeButton(this, QStringLiteral("Button6"), QStringLiteral("&Began to merge..."));
    Button7 = MakeButton(this, QStringLiteral("Button7"), QStringLiteral("&Close"));
    QFont bold = Button6->font();
    bold.setBold(true);
    Button6->setFont(bold);
    GroupBox1 = MakeNamed<QGroupBox>(this, QStringLiteral("GroupBox1"));
    GroupBox1->setTitle(QStringLiteral("Sound quality"));
    auto* qualities = new QVBoxLayout(GroupBox1);
    const char* captions[] = {"Highest quality", "Very high quality", "Moderate quality",
                              "Lower quality",   "Low quality",       "Lowest quality"};
    // The array counts from 0 and the object names from 1: RadioButton[0] is named RadioButton1.
    // The layout makes the buttons children of GroupBox1, and Qt lets one radio button be checked
    // among those with the same parent.
    for (int i = 0; i < 6; ++i) {
        RadioButton[i] = MakeNamed<QRadioButton>(GroupBox1, QStringLiteral("RadioButton%1").arg(i + 1));
        RadioButton[i]->setText(QString::fromLatin1(captions[i]));
        qualities->addWidget(RadioButton[i]);
    }
    // Hidden rather than left out, so that "Lowest quality" keeps index 5: MergeTo turns the index
    // straight into a MergeQuality.
    RadioButton[4]->hide();
    // Preselects "Very high quality", so MergeTo finds a checked button even if the user never
    // touches the group.
    RadioButton[1]->setChecked(true);
    Label1 = MakeNamed<QLabel>(this, QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("状态"));
    PB1 = MakeNamed<QProgressBar>(this, QStringLiteral("PB1"));
    PB1->setValue(0);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(PopupMenu1->addAction(QStringLiteral("Mp3...")), &QAction::triggered, this, [this] { SaveAs(true); });
    connect(PopupMenu1->addAction(QStringLiteral("Wav...")), &QAction::triggered, this, [this] { SaveAs(false); });

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {Button1, Button2, Button3, Button4, Button5})
        buttons->addWidget(b);
    buttons->addWidget(GroupBox1);
    buttons->addWidget(Button6);
    buttons->addWidget(Button7);
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(ListView1, 1);
    row->addLayout(buttons);
    auto* all = new QVBoxLayout(this);
    all->addLayout(row, 1);
    all->addWidget(Label1);
    all->addWidget(PB1);
    resize(760, 480);

    connect(Button1, &QPushButton::clicked, this, &TForm42::Button1Click);
    connect(Button2, &QPushButton::clicked, this, [this] { ListView1->MoveSelected(-1); });
    connect(Button3, &QPushButton::clicked, this, [this] { ListView1->MoveSelected(1); });
    connect(Button4, &QPushButton::clicked, this, [this] { ListView1->RemoveSelected(); });
    connect(Button5, &QPushButton::clicked, this, &TForm42::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm42::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm42::reject);
    Worker = new TToolWorker(this);
    connect(Worker, &TToolWorker::Step, this, &TForm42::ShowPiece);
    FollowWorkerProgress(Worker, PB1);
    connect(Worker, &TToolWorker::Finished, this, &TForm42::MergeDone);
}

// Left to Qt, the worker would be deleted as a child object by the base class, after the members
// of this class, Merge among them, are already gone.
TForm42::~TForm42()
{
    // The merge stops and its thread ends before the widgets it reports to go.
    delete Worker;
    Worker = nullptr;
}

void TForm42::AddFiles(const QStringList& files)
{
    for (const QString& file : KeepSoundFiles(this, files)) {
        // Tested before each row, so the files that still fit are kept. With one place left and
        // three files given, the first is added, then one message is shown and the other two are
        // dropped.
        if (ListView1->Count() >= TMusicMerge::MaxPieces) {
            ShowMessage(this, QStringLiteral("At most %1 music files can be merged at a time.").arg(TMusicMerge::MaxPieces),
                        MsgIcon::Error);
            return;
        }
        // The music's own karaoke file is the lookup's first candidate.
        const QString lyrics = FindLyricsFile(file, QString(), TLyricLookup::MergeTool);
        // The row is added whatever the lookup returned; Button5 can set other lyrics later.
        ListView1->AddRow({file, lyrics});
    }
}

void TForm42::SetLyrics(const QString& lyricFile)
{
    const int row = ListView1->Selected();
    if (row < 0) {
        ShowMessage(this, QStringLiteral("Please first select the music."), MsgIcon::Error);
        return;
    }
    ListView1->SetCell(row, 1, lyricFile);
}

void TForm42::Button1Click()
{
    AddFiles(ChooseOpenFilesDialog(this, QStringLiteral("WAV and MP3 (*.wav *.mp3)")));
}

void TForm42::Button5Click()
{
    // SetLyrics is called here for its message alone: with no row selected it returns before it
    // writes a cell.
    if (ListView1->Selected() < 0) {
        SetLyrics(QString());
        return;
    }
    const QString file = ChooseOpenFileDialog(this, QStringLiteral("All supported formats (*.lrc *.qzklok *.ksc)"));
    if (TakeLyricFile(file, TLyricTaking::Chosen))
        SetLyrics(file);
}

void TForm42::Button6Click()
{
    // Asked first, so that no format menu opens while a merge runs.
    if (RefusedWhileMerging())
        return;
    if (ListView1->Count() < 2) {
        ShowMessage(this, QStringLiteral("Please first add two or more music in the list."), MsgIcon::Error);
        return;
    }
    // Places the menu right under the button. popup() returns at once; the choice arrives later
    // through the two actions connected in the constructor, which call SaveAs.
    PopupMenu1->popup(Button6->mapToGlobal(QPoint(0, Button6->height())));
}

void TForm42::SaveAs(bool mp3)
{
    // The music is read before the merged file's name is asked for.
    const QString file = ChooseOutputAfterSource(
        this,
        [this] {
            const QStringList files = ListView1->Column(0);
            // Stops at the first file with a problem and names that one; an empty reason means the
            // file can be used. If none has a problem, the empty refusal below lets the name be
            // asked for.
            for (const QString& piece : files)
                if (const QString why = SoundSourceProblem(piece); !why.isEmpty())
                    return TSourceRefusal{QStringLiteral("Merge music file: ") + piece + QStringLiteral(" Failed! "),
                                          piece, why};
            return TSourceRefusal{};
        },
        [this, mp3] {
            return mp3 ? ChooseSaveFileDialog(this, QStringLiteral("MP3 (*.mp3)"), QStringLiteral(".mp3"))
                       : ChooseSaveFileDialog(this, QStringLiteral("WAV (*.wav)"), QStringLiteral(".wav"));
        });
    if (!file.isEmpty())
        MergeTo(file, mp3);
}

bool TForm42::RefusedWhileMerging()
{
    // The buttons stay usable while a merge runs, Close among them (it stops
    // the merge); only a second merge is refused, with its reason.
    if (!Worker->Running())
        return false;
    ShowMessage(this, QStringLiteral("The music files are still being merged. Wait for the merge to end, or Close to stop it."),
                MsgIcon::Error);
    return true;
}

bool TForm42::MergeTo(const QString& chosen, bool mp3)
{
    // MergeTo is public, so it repeats the checks of Button6Click instead of relying on them.
    if (ListView1->Count() < 2) {
        ShowMessage(this, QStringLiteral("Please first add two or more music in the list."), MsgIcon::Error);
        return false;
    }
    if (RefusedWhileMerging())
        return false;
    const QString output = TakeOutputName(this, mp3 ? TWriter::MusicMergeMp3 : TWriter::MusicMergeWav, chosen,
                                          mp3 ? QStringLiteral(".mp3") : QStringLiteral(".wav"));
    if (output.isEmpty())
        return false;
    // The lyrics go beside the output under names the user did not choose.
    if (!ConfirmReplaceMadeNames(this, mp3 ? TWriter::MusicMergeMp3 : TWriter::MusicMergeWav,
                                 TMusicMerge::LyricFilesOf(output)))
        return false;
    // Shared between the job on the worker and Merge, so it lives until both have let go of it.
    // ShowPiece reads Files and OutputMp3 while the job runs, so these two must not change once it
    // has started.
    auto merge = std::make_shared<TMusicMerge>();
    merge->Files = ListView1->Column(0);
    merge->LyricFiles = ListView1->Column(1);
    merge->Output = output;
    merge->OutputMp3 = mp3;
    // The button's index is the MergeQuality value, so the order of the captions in the
    // constructor and that of the enumeration must stay in step.
    for (int i = 0; i < 6; ++i)
        if (RadioButton[i]->isChecked())
            merge->Quality = MergeQuality(i);
    // A local copy lets the job capture the worker's pointer alone and not the form, whose widgets
    // it must not touch.
    TToolWorker* worker = Worker;
    const bool started = Worker->Start([merge, worker](const TToolProgress& progress, const std::atomic<bool>* stop,
                                                       QString& errorText) {
        // -1 matches no piece, so the first report counts as a change. Progress for pieces 0, 0,
        // 0, 1 makes two steps, 0 and 1, while the bar is updated at all four.
        int current = -1;
        merge->Stop = stop;
        merge->OnProgress = [&](int piece, qint64 done, qint64 total) {
            if (piece != current) {
                current = piece;
                // Goes through the worker instead of calling ShowPiece directly, because Qt
                // widgets may be used on the window's thread alone.
                worker->ReportStep(piece);
            }
            progress(done, total);
        };
        const bool ok = merge->JoinSound();
        // The callback refers to current and progress, which end with this job, while merge can
        // live on through Merge. Clearing it leaves no dangling references behind.
        merge->OnProgress = nullptr;
        errorText = merge->ErrorText;
        return ok;
    }, QStringList{output} + TMusicMerge::LyricFilesOf(output));
    if (!started)
        return false;
    // Set before ShowPiece(0) below, which does nothing while Merge is null. When the start fails,
    // Merge is left as it was.
    Merge = merge;
    PB1->setRange(0, 100);
    PB1->setValue(0);
    ShowPiece(0);
    return true;
}

void TForm42::ShowPiece(int piece)
{
    // Merge is null once MergeDone has taken it, so a step that arrives late is ignored here.
    if (!Merge || piece < 0 || piece >= Merge->Files.size())
        return;
    // The merge works on the list as it stood when it began; the rows may
    // have been moved or removed since. The row that holds the piece at work
    // (the same file, as often repeated above it) is selected and named, when
    // it is still there.
    const QString& file = Merge->Files[piece];
    // Counts how often the same file comes earlier in the merge, since one file may be listed
    // several times and its name alone does not tell which row is meant.
    int repeats = 0;
    for (int i = 0; i < piece; ++i)
        repeats += Merge->Files[i] == file ? 1 : 0;
    int row = -1;
    // Each matching row uses up one repeat until none is left. For files a, b, a and piece 2,
    // repeats is 1; if the list now reads a, a, b, row 0 is passed over and row 1 is taken. If
    // just one a is left, row stays -1.
    for (int r = 0; r < ListView1->Count() && row < 0; ++r)
        if (ListView1->Cell(r, 0) == file && repeats-- == 0)
            row = r;
    if (row >= 0)
        ListView1->Select(row);
    else
        ListView1->clearSelection();
    // Numbers are shown from 1 and follow the list as the user sees it. Piece 2 moved to the top
    // row is shown as #1; if its row is gone, it is shown as #3, its place when the merge began.
    const int shown = row >= 0 ? row + 1 : piece + 1;
    // Into a WAV output every piece after the first is merged as it is read.
    Label1->setText(Merge->OutputMp3 || piece == 0 ? QStringLiteral("Processing the #%1 music ... ").arg(shown)
                                                   : QStringLiteral("Merging the #%1 music ...").arg(shown));
}

void TForm42::MergeDone(bool ok, const QString& errorText)
{
    // Moving the pointer out leaves Merge null before any message is shown, while the local copy
    // keeps the settings readable until the end of this method.
    const std::shared_ptr<TMusicMerge> merge = std::move(Merge);
    const QString& why = errorText;
    PB1->setValue(0);
    Label1->setText(QStringLiteral("Ready"));
    if (!ok) {
        ShowWriteFailure(this, merge && merge->OutputMp3 ? TWriter::MusicMergeMp3 : TWriter::MusicMergeWav, why);
        return;
    }
    // In this mode Hint gets the output path before accept() closes the dialog, so the caller can
    // read it afterwards, and no success message is shown.
    if (Tag == 10) {
        Hint = merge->Output;
        accept();
    } else {
        ShowMessage(this, QStringLiteral("Files have been merged."), MsgIcon::Information);
    }
}
