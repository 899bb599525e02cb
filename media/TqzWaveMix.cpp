/*
 * Builds and runs a dialog that collects sounds into a list, edits their start, fades, volumes and
 * lyrics, and plays or saves the mix made from them. Session holds the sounds and does the mixing,
 * while the widgets show its rows under the same indexes, so a change goes to Session first and is
 * then copied to the list. A new sound passes through a cut dialog and a placement dialog before
 * it is stored. A preview or save prepares the mix, disables the controls and hands the writing to
 * Worker; WorkerDone then continues according to Job, which must be set before the worker starts.
 * Saving to MP3 has a second stage, run from the dialog's thread, that encodes the temporary WAV.
 * The worker thread reads Session, so nothing may edit it until the job has ended.
 */
#include "media/TqzWaveMix.h"
#include "album/PlayFailure.h"

#include "album/BalloonTip.h"
#include "album/MainServices.h"
#include "album/Settings.h"
#include "media/FFmpegRunner.h"
#include "media/SoundTools.h"
#include "platform/ToolSource.h"
#include "media/TForm55.h"
#include "media/TForm82.h"
#include "media/TempFiles.h"
#include "media/VideoConversion.h"
#include "media/VideoReader.h"
#include "platform/BesideFile.h"
#include "platform/DialogWork.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/SoundFileCheck.h"
#include "platform/ModalDialog.h"
#include "platform/ListRows.h"
#include "platform/WizardControls.h"
#include "media/LyricLookup.h"
#include "platform/OutputName.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Passed as the longest clip when there is no real limit: 99999999 ms is a little under 28 hours.
constexpr int NoLimitMs = 99999999;

// Both lists hold lower-case extensions with their dot, the form LowerExt returns; a name must be
// brought to that form for a match that ignores case.
const QStringList SoundExtensions{".wav", ".mp3", ".wma"};
const QStringList VideoExtensions{".avi", ".mpg", ".mpeg", ".wmv", ".mov", ".mp4", ".3gp", ".flv", ".f4v"};

// Takes what follows the last dot, so "Song.MP3" gives ".mp3". A name without a suffix gives an
// empty string rather than a lone dot, and so matches neither extension list.
QString LowerExt(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
}

QString TimeText(int ms)
{
    return TForm55::GetPostionString(ms);
}

} // namespace

// Creates the widgets first, then menus, layouts and connections, since the later parts use the
// pointers set by the earlier ones. Qt's parent ownership frees the children; Worker is the
// exception, deleted early by the destructor.
TqzWaveMix::TqzWaveMix(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("qzWaveMix"));
    setWindowTitle(QStringLiteral("Sound synthesis tool"));

    Label1 = MakeNamed<QLabel>(this, QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("Total length:"));
    Label2 = MakeNamed<QLabel>(this, QStringLiteral("Label2"));
    Label2->setText(QStringLiteral("0 s (00:00.0)"));
    Label2->setStyleSheet(QStringLiteral("color: red"));
    for (QLabel* label : {Label1, Label2}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    CheckBox1 = MakeNamed<QCheckBox>(this, QStringLiteral("CheckBox1"));
    CheckBox1->setText(QStringLiteral("limit of %s seconds"));
    CheckBox2 = MakeNamed<QCheckBox>(this, QStringLiteral("CheckBox2"));
    CheckBox2->setText(QStringLiteral("The end of the volume becomes smaller"));
    Label3 = MakeNamed<QLabel>(this, QStringLiteral("Label3"));
    Label3->setText(QStringLiteral("Gradient length:"));
    SpinEdit1 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(0, 60);
    SpinEdit1->setValue(5);
    Label4 = MakeNamed<QLabel>(this, QStringLiteral("Label4"));
    Label4->setText(QStringLiteral("s"));
    // The limit row stays hidden unless showEvent finds a length limit, and showEvent then
    // replaces the placeholder text of CheckBox1. PrepareMix also reads the hidden state, so
    // hiding CheckBox1 switches the limit off.
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox1, CheckBox2, Label3, SpinEdit1, Label4})
        w->hide();

    ListView1 = MakeNamed<QTreeWidget>(this, QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
    ListView1->header()->setStretchLastSection(false);
    QList<int> widths{160, 110};
    // Columns after the first two get 80 pixels each, filled up to ColumnCount so that the width
    // list stays as long as the session's rows are wide.
    while (widths.size() < TWaveMixSession::ColumnCount)
        widths << 80;
    SetColumns(ListView1,
               {QStringLiteral("Sound Name"), QStringLiteral("Lyrics"), QStringLiteral("Start time"),
                QStringLiteral("Start gradient"), QStringLiteral("End gradient"), QStringLiteral("Volume"),
                QStringLiteral("BK Volume"), QStringLiteral("Length")},
               widths);

    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("&Add sound..."));
    Button2 = MakeButton(this, QStringLiteral("Button2"), QStringLiteral("Set &lyrics..."));
    Button3 = MakeButton(this, QStringLiteral("Button3"), QStringLiteral("&Up"));
    Button4 = MakeButton(this, QStringLiteral("Button4"), QStringLiteral("&Down"));
    Button5 = MakeButton(this, QStringLiteral("Button5"), QStringLiteral("&Remove"));
    Button6 = MakeButton(this, QStringLiteral("Button6"), QStringLiteral("Cut clips..."));
    Button7 = MakeButton(this, QStringLiteral("Button7"), QStringLiteral("&Play"));
    Button8 = MakeButton(this, QStringLiteral("Button8"), QStringLiteral("&Help"));
    Button8->hide();
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Save..."));
    QFont bold = BitBtn1->font();
    bold.setBold(true);
    BitBtn1->setFont(bold);

    // The editors are children of the list's viewport, not of the dialog, so PlaceEditors can use
    // the row and column positions of the list as their coordinates without converting them.
    ComboBox1 = MakeNamed<QComboBox>(ListView1->viewport(), QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    SpinEdit2 = MakeNamed<QLineEdit>(ListView1->viewport(), QStringLiteral("SpinEdit2"));
    SpinEdit3 = MakeNamed<QLineEdit>(ListView1->viewport(), QStringLiteral("SpinEdit3"));
    SpinEdit4 = MakeNamed<QLineEdit>(ListView1->viewport(), QStringLiteral("SpinEdit4"));
    SpinEdit5 = MakeNamed<QLineEdit>(ListView1->viewport(), QStringLiteral("SpinEdit5"));
    // The volume editors take digits and "%" as typed characters.
    for (QLineEdit* edit : {SpinEdit4, SpinEdit5})
        AcceptTypedCharacters(edit, [](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('%');
        });
    HideEditors();

    PB = MakeNamed<QProgressBar>(this, QStringLiteral("PB"));
    PB->setRange(0, 100);
    PB->setValue(0);
    TB = MakeNamed<QSlider>(this, QStringLiteral("TB"));
    TB->setOrientation(Qt::Horizontal);
    TB->hide();
    StaticText1 = MakeNamed<QLabel>(this, QStringLiteral("StaticText1"));
    StaticText1->setText(QStringLiteral("00:00.0"));
    StaticText1->hide();
    // Timer1 follows the playing position, Timer2 delays the start of a finished preview by a
    // second, and Timer3 delays the closing after a save. The last two stop themselves when they
    // fire and so act once per start.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(600);
    // The dialog is passed as parent, which makes it the dialog the jobs belong to: closing it
    // stops a running job.
    Worker = new TToolWorker(this);

    AddMenu = new QMenu(this);
    AddMenu->setObjectName(QStringLiteral("AddMenu"));
    connect(AddMenu->addAction(QStringLiteral("Add WAV/MP3/WMA audio file...")), &QAction::triggered, this, [this] {
        const QString file = ChooseOpenFileDialog(this, QStringLiteral("MP3/WAV/WMA (*.mp3 *.wav *.wma)"));
        if (!file.isEmpty())
            AddAudioFile(file);
    });
    connect(AddMenu->addAction(QStringLiteral("Extract sound from video file...")), &QAction::triggered, this, [this] {
        const QString file = ChooseOpenFileDialog(
            this, QStringLiteral("Videos (*.avi *.mpg *.mpeg *.mp4 *.wmv *.mov *.3gp *.flv *.f4v)"));
        if (!file.isEmpty())
            AddVideoFile(file);
    });
    LyricsMenu = new QMenu(this);
    LyricsMenu->setObjectName(QStringLiteral("LyricsMenu"));
    connect(LyricsMenu->addAction(QStringLiteral("Set the selected sound lyrics file ...")), &QAction::triggered, this,
            [this] {
                // The row is looked up when the menu entry is chosen, and must be tested before it
                // is used as an index into LyricSources.
                const int row = SelectedRow();
                if (row < 0) {
                    ShowMessage(this, QStringLiteral("Please first select a sound file to set the lyrics."),
                                MsgIcon::Error);
                    return;
                }
                const QString file = ChooseOpenFileDialog(
                    this, QStringLiteral("Lyrics files (*.qzklok;*.ksc;*.lrc;*.srt)|*.qzklok;*.ksc;*.lrc;*.srt"),
                    Session.LyricSources[row]);
                // The row's lyrics change only if TakeLyricFile accepts the file; otherwise the
                // earlier ones stay.
                if (TakeLyricFile(file, TLyricTaking::Chosen))
                    SetSelectedLyrics(file);
            });
    connect(LyricsMenu->addAction(QStringLiteral("Remove the selected sound lyrics file")), &QAction::triggered, this,
            [this] { RemoveSelectedLyrics(); });
    PlayMenu = new QMenu(this);
    PlayMenu->setObjectName(QStringLiteral("PlayMenu"));
    connect(PlayMenu->addAction(QStringLiteral("Play the currently selected sound")), &QAction::triggered, this,
            [this] { PlaySelected(); });
    connect(PlayMenu->addAction(QStringLiteral("Play synthesized sound")), &QAction::triggered, this,
            [this] { PlaySynthesized(); });
    SaveMenu = new QMenu(this);
    SaveMenu->setObjectName(QStringLiteral("SaveMenu"));
    connect(SaveMenu->addAction(QStringLiteral("&MP3 ...")), &QAction::triggered, this, [this] { ChooseAndSave(true); });
    connect(SaveMenu->addAction(QStringLiteral("&Wav ...")), &QAction::triggered, this, [this] { ChooseAndSave(false); });

    auto* length = new QHBoxLayout;
    length->addWidget(Label1);
    length->addWidget(Label2);
    length->addStretch();
    auto* limit = new QHBoxLayout;
    limit->addWidget(CheckBox1);
    limit->addWidget(CheckBox2);
    limit->addWidget(Label3);
    limit->addWidget(SpinEdit1);
    limit->addWidget(Label4);
    limit->addStretch();
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(ListView1, 1);
    middle->addLayout(buttons);
    auto* position = new QHBoxLayout;
    // PB and TB share one place in the layout. PlayFile shows the slider instead of the bar, and
    // StopPlaying swaps them back.
    position->addWidget(PB, 1);
    position->addWidget(TB, 1);
    position->addWidget(StaticText1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(length);
    all->addLayout(limit);
    all->addLayout(middle, 1);
    all->addLayout(position);
    resize(900, 480);

    connect(Button1, &QPushButton::clicked, this, &TqzWaveMix::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TqzWaveMix::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TqzWaveMix::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TqzWaveMix::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TqzWaveMix::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TqzWaveMix::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TqzWaveMix::Button7Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TqzWaveMix::BitBtn1Click);
    connect(Timer1, &QTimer::timeout, this, &TqzWaveMix::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TqzWaveMix::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TqzWaveMix::Timer3Timer);
    // The worker reports percent, so the bar's maximum must be 100 while it runs. FinishMp3 sets
    // another maximum, which is why the preview and save starts set it again.
    connect(Worker, &TToolWorker::Progress, PB, &QProgressBar::setValue);
    connect(Worker, &TToolWorker::Finished, this, &TqzWaveMix::WorkerDone);
    // A save to MP3 mixes into a temporary WAV first. Closed after that mix
    // ended and before its end was handled, the dialog stops the save there,
    // and the temporary WAV goes with it.
    connect(this, &QDialog::finished, this, [this] {
        // Once WorkerDone has begun, Job is already None, so a close during the MP3 encoding does
        // nothing here and is handled by the TDialogWork in FinishMp3.
        if (Job != TJob::SaveMp3)
            return;
        // Abandon waits for the thread to end, so it must come before the removal: until then the
        // job may still be writing JobWave.
        Worker->Abandon();
        Job = TJob::None;
        QFile::remove(JobWave);
    });
    // Each change of the selection moves the editors, so code that selects a row, such as
    // SelectRow, need not place them itself.
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] {
        HideBalloonTip();
        PlaceEditors();
    });
    // Ticking the limit also ticks the fade at the end when the mix would really be cut: with a
    // limit of 60000 ms and a mix of 75000 ms it does, with a mix of 50000 ms it does not.
    // Unticking leaves the fade box as it is.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        if (on && MaxLength < Session.Mixer.TimeLen())
            CheckBox2->setChecked(true);
    });
    // An edit counts only when the user typed it into the focused editor.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (ComboBox1->hasFocus())
            CellEdited(TWaveMixSession::ColStart, text);
    });
    const std::pair<QLineEdit*, int> editors[] = {{SpinEdit2, TWaveMixSession::ColFadeIn},
                                                  {SpinEdit3, TWaveMixSession::ColFadeOut},
                                                  {SpinEdit4, TWaveMixSession::ColVolume},
                                                  {SpinEdit5, TWaveMixSession::ColBkVolume}};
    // The init-capture copies the column number into the lambda, since C++17 does not let a lambda
    // capture a structured binding by its plain name.
    for (const auto& [editor, column] : editors)
        connect(editor, &QLineEdit::textEdited, this, [this, column = column](const QString& text) {
            CellEdited(column, text);
        });
    // sliderMoved comes only from the user dragging the slider. Timer1Timer's setValue does not
    // emit it, so following the position does not seek the player.
    connect(TB, &QSlider::sliderMoved, this, [this](int ms) {
        if (Player.Opened())
            Player.Seek(ms);
        StaticText1->setText(TimeText(ms));
    });
}

TqzWaveMix::~TqzWaveMix()
{
    // The worker reads the session: it ends before anything else goes.
    delete Worker;
    // Deleting the worker also took it out of the dialog's children, so QObject will not delete it
    // a second time.
    Worker = nullptr;
    // The callbacks set by UpdateFFmpegph capture this dialog and must not outlive it.
    ClearFFmpegCallbacks();
    if (Player.Opened())
        Player.Close();
    // A finished preview may still be waiting for Timer2 or be playing when the dialog goes. The
    // player is closed first so that it no longer has the file open when it is removed.
    if (!PreviewFile.isEmpty() && QFileInfo::exists(PreviewFile))
        QFile::remove(PreviewFile);
    HideBalloonTip();
}

void TqzWaveMix::ParseNumber(const QString& Text, double& Value)
{
    TWaveMixSession::ParseNumber(Text, Value);
}

// Points the FFmpeg callbacks at this dialog. They are not members, so another user of FFmpeg can
// replace them; that is why this runs again after a cut dialog and before the MP3 encoding.
void TqzWaveMix::UpdateFFmpegph()
{
    FFmpegOnError = [this](const QString& text) {
        ShowMessage(this, QStringLiteral("Error: ") + text, MsgIcon::Error);
        StepOk = false;
        Enb(true);
    };
    FFmpegOnDone = [this] { StepOk = true; };
    // The limit is applied in 64 bits before the cast to int, so a large time cannot overflow. If
    // the bar ends at 90000 ms and the encoder reports 90040, the bar gets 90000.
    FFmpegOnProgress = PumpingProgress([this](qint64 ms) { PB->setValue(int(std::min<qint64>(ms, PB->maximum()))); });
    InstallFFmpegProgram();
}

// Switches the dialog between working and idle. Calls do not nest: the last one decides, so a
// single Enb(true) at the end of a job undoes the Enb(false) before it.
void TqzWaveMix::Enb(bool Enabled)
{
    for (QPushButton* b : {BitBtn1, Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8})
        b->setEnabled(Enabled);
    // The rows' editors change the mixer, which the writer is reading.
    ListView1->setEnabled(Enabled);
    if (Enabled)
        unsetCursor();
    else
        setCursor(Qt::WaitCursor);
}

// Gives -1 when nothing is selected. The list allows one selected row, so the first one is the
// whole selection, and its index is also the sound's index in Session.
int TqzWaveMix::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    return selected.isEmpty() ? -1 : ListView1->indexOfTopLevelItem(selected.first());
}

// A row outside the list leaves nothing selected, because topLevelItem then returns null. The
// selection signal makes the editors follow.
void TqzWaveMix::SelectRow(int row)
{
    ListView1->clearSelection();
    if (QTreeWidgetItem* item = ListView1->topLevelItem(row)) {
        item->setSelected(true);
        ListView1->setCurrentItem(item);
    }
}

// Session must already hold the row, as its texts are read here. The tree owns the item once it is
// inserted.
void TqzWaveMix::AddListRow(int row)
{
    auto* item = new QTreeWidgetItem(Session.Row(row));
    ListView1->insertTopLevelItem(row, item);
}

// Copies the cells without touching the selection, so the editors are not refilled while the user
// types in one of them. A row missing from either the list or Session is ignored.
void TqzWaveMix::RefreshRow(int row)
{
    QTreeWidgetItem* item = ListView1->topLevelItem(row);
    if (!item || row >= Session.Count())
        return;
    const QStringList& cells = Session.Row(row);
    for (int column = 0; column < cells.size(); ++column)
        item->setText(column, cells[column]);
}

// Needed after a sound is added, removed or cut again and after its start time changes; the fade
// and volume edits do not call it.
void TqzWaveMix::UpdateLengthLabel()
{
    // The session's operations have brought the mix length up to date.
    Label2->setText(Session.TotalLengthText());
}

void TqzWaveMix::HideEditors()
{
    ComboBox1->hide();
    for (QLineEdit* e : {SpinEdit2, SpinEdit3, SpinEdit4, SpinEdit5})
        e->hide();
}

// Lays the five editors over the selected row and fills them with its cells, or hides them when
// there is no such row.
void TqzWaveMix::PlaceEditors()
{
    const int row = SelectedRow();
    // The test against Count covers a selection signal that arrives while the list still has more
    // rows than Session, when Row would be read past its end.
    if (row < 0 || row >= Session.Count()) {
        HideEditors();
        return;
    }
    const QRect rowRect = ListView1->visualItemRect(ListView1->topLevelItem(row));
    const QStringList& cells = Session.Row(row);
    QWidget* const editors[] = {ComboBox1, SpinEdit2, SpinEdit3, SpinEdit4, SpinEdit5};
    for (int i = 0; i < 5; ++i) {
        // Relies on the five editable columns following one another from ColStart in the same
        // order as the editors array. Reordering the column constants would put editors over the
        // wrong cells.
        const int column = TWaveMixSession::ColStart + i;
        // Each editor is 2 pixels narrower than its column and shifted by 2 more than the one
        // before. With 80-pixel columns they are 78 wide, the fifth starts 8 pixels into its
        // column, and neighbours are 4 pixels apart.
        const int x = ListView1->header()->sectionViewportPosition(column) + 2 * i;
        editors[i]->setGeometry(x, rowRect.top(), ListView1->columnWidth(column) - 2, rowRect.height());
        if (editors[i] == ComboBox1)
            ComboBox1->setEditText(cells[column]);
        else
            static_cast<QLineEdit*>(editors[i])->setText(cells[column]);
        editors[i]->show();
    }
}

// Stores a typed value in Session and shows the result in the list cell. The editor itself is not
// rewritten, so the cursor and half-typed text stay as they are.
void TqzWaveMix::CellEdited(int column, const QString& text)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Zero is what gets stored if ParseNumber leaves the value untouched.
    double value = 0;
    ParseNumber(text, value);
    switch (column) {
    case TWaveMixSession::ColStart:
        Session.SetStart(row, value);
        // Of these values the start time is the one whose edit refreshes the total length, since
        // moving a sound moves its end.
        UpdateLengthLabel();
        break;
    case TWaveMixSession::ColFadeIn:
        Session.SetFadeIn(row, value);
        break;
    case TWaveMixSession::ColFadeOut:
        Session.SetFadeOut(row, value);
        break;
    case TWaveMixSession::ColVolume:
        Session.SetVolume(row, value);
        break;
    case TWaveMixSession::ColBkVolume:
        Session.SetBkVolume(row, value);
        break;
    default:
        return;
    }
    RefreshRow(row);
}

// ---------------------------------------------------------------------------
// Adding sounds

void TqzWaveMix::Button1Click()
{
    HideBalloonTip();
    // Checked before the menu opens, so the user is not led through choosing and cutting a sound
    // that would then be refused.
    if (Session.Full()) {
        ShowMessage(this, QStringLiteral("Sound count cannot be more than ") + QString::number(TWaveMixSession::MaxSounds),
                    MsgIcon::Error);
        return;
    }
    // popup returns at once; the sound is added later, from the triggered handler of the chosen
    // entry.
    AddMenu->popup(Button1->mapToGlobal(QPoint(0, Button1->height())));
}

bool TqzWaveMix::AddAudioFile(const QString& fileName)
{
    // QFileInfo reports size 0 for a file that does not exist, so a missing file is refused here
    // too.
    if (const qint64 size = QFileInfo(fileName).size(); size < 50) {
        // The file and the reason follow the request, as the other tools
        // name a source they cannot read.
        QString why = SoundSourceProblem(fileName);
        // The size is the reason of last resort. A file of 44 bytes for which SoundSourceProblem
        // gives no reason is refused with "it holds only 44 bytes, too few for a sound".
        if (why.isEmpty())
            why = QStringLiteral("it holds only %1 bytes, too few for a sound").arg(size);
        RefuseSource(this, {QStringLiteral("Please re-select a valid sound file."), fileName, why});
        return false;
    }
    // One file goes in, so an empty list back means that this file was not kept.
    if (KeepSoundFiles(this, {fileName}).isEmpty())
        return false;
    return AddFile(fileName, NoLimitMs);
}

bool TqzWaveMix::AddVideoFile(const QString& fileName)
{
    // As with sounds, a missing file counts as size 0 and is refused by the same test.
    if (QFileInfo(fileName).size() < 50) {
        ShowMessage(this, QStringLiteral("Please select a valid video file.\n") + QDir::toNativeSeparators(fileName),
                    MsgIcon::Error);
        return false;
    }
    return AddFile(fileName, NoLimitMs);
}

// Fixes the source of a cut dialog: the controls for choosing one are hidden and the file is
// opened in its player. A file the player cannot open does not stop the dialog; its bar and slider
// then keep their own ranges.
void TqzWaveMix::PrepareCutDialog(TForm55& cut, const QString& source)
{
    for (QWidget* w : std::initializer_list<QWidget*>{cut.Label1, cut.Edit1, cut.Button1})
        w->hide();
    cut.Edit1->setText(source);
    // An MP3 is tried with OpenBass first and falls back to Open if that fails; other files go
    // straight to Open.
    const bool opened = LowerExt(source) == QLatin1String(".mp3")
                            ? cut.Player.OpenBass(source) || cut.Player.Open(source)
                            : cut.Player.Open(source);
    if (opened) {
        // A negative length from the player is taken as 0, so the ranges below stay valid.
        const int length = std::max(0, cut.Player.GetLength());
        cut.PB->setMaximum(length);
        cut.TB->setMaximum(length);
        cut.StaticText2->setText(QStringLiteral("Total length: ") + TimeText(length));
        cut.StaticText2->show();
    }
    cut.Embedded = true;
}

// Takes a sound or video through cutting and placing into Session, and adds its list row at the
// end. An unknown extension is refused without a message. False also covers a cancelled dialog, so
// it does not always mean that an error was shown.
bool TqzWaveMix::AddFile(const QString& FileName, int MaxLengthMs)
{
    const QString ext = LowerExt(FileName);
    const bool video = VideoExtensions.contains(ext);
    if (!video && !SoundExtensions.contains(ext))
        return false;
    // Every way in (the wizard's questions too) keeps to the limit.
    if (Session.Full()) {
        ShowMessage(this, QStringLiteral("Sound count cannot be more than ") + QString::number(TWaveMixSession::MaxSounds),
                    MsgIcon::Error);
        return false;
    }
    const QString name = QFileInfo(FileName).fileName();
    TWaveMixClip clip;
    QString target;
    {
        // The cut dialog lives in its own block, so it is gone before UpdateFFmpegph runs and
        // nothing in its destructor can undo the callbacks installed there.
        TForm55 cut(this);
        cut.setWindowTitle(cut.windowTitle() + QStringLiteral("-[") + name + QStringLiteral("]"));
        // Limits how much may be taken: NoLimitMs in the usual case, or the display time of a
        // video embellishment.
        cut.MaxLength = MaxLengthMs;
        PrepareCutDialog(cut, FileName);
        if (!NewTempFileName(QStringLiteral(".wav"), target)) {
            ShowMessage(this, QStringLiteral("Cannot write a temporary file."), MsgIcon::Error);
            return false;
        }
        cut.TargetFile = target;
        if (video) {
            cut.FromVideo = true;
            cut.VideoFile = FileName;
        }
        cut.Button7->show();
        const int result = ExecModal(cut);
        // Accepting is not enough: the output must also hold something. A missing file has size 0,
        // so it fails here as well.
        if (result != QDialog::Accepted || QFileInfo(target).size() == 0) {
            QFile::remove(target);
            return false;
        }
        // The choices are copied out while the cut dialog still exists. Its boxes count whole
        // seconds, so 12 becomes 12000 ms.
        clip.UseWhole = cut.UseWhole;
        clip.StartMs = cut.SpinEdit1->value() * 1000;
        clip.EndMs = cut.SpinEdit2->value() * 1000;
    }
    UpdateFFmpegph();

    TForm82 add(this);
    add.setWindowTitle(add.windowTitle() + QStringLiteral("-[") + name + QStringLiteral("]"));
    // Passed along so that StartSuggestions can name the entry to preselect; otherwise the first
    // one is used.
    int selected = 0;
    add.ComboBox1->addItems(Session.StartSuggestions(selected));
    add.ComboBox1->setCurrentIndex(selected);
    // An editable QComboBox adds a text confirmed with Return to its items, so start times entered
    // that way in the rows are offered here too.
    for (int i = 0; i < ComboBox1->count(); ++i)
        add.ComboBox1->addItem(ComboBox1->itemText(i));
    // Keeps the letter case, unlike ext. A video, or a sound named "Song.MP3", therefore goes
    // through the search below: the first start entry containing the file's name is selected, and
    // without a match the suggestion stays.
    const QString writtenExt = QFileInfo(FileName).suffix().isEmpty() ? QString() : QLatin1Char('.') + QFileInfo(FileName).suffix();
    if (!SoundExtensions.contains(writtenExt))
        for (int i = 0; i < add.ComboBox1->count(); ++i)
            if (add.ComboBox1->itemText(i).contains(name)) {
                add.ComboBox1->setCurrentIndex(i);
                break;
            }
    if (ExecModal(add) != QDialog::Accepted)
        return false;

    TWaveMixPlacement placement;
    // The start is handed over as text, because the entries are suggestions in words as well as
    // times; Session works out the time.
    placement.StartText = add.ComboBox1->currentText();
    placement.FadeInSeconds = add.SpinEdit1->value();
    placement.FadeOutSeconds = add.SpinEdit2->value();
    placement.Volume = add.SpinEdit3->value();
    placement.BkVolume = add.SpinEdit4->value();
    QString errorText;
    // On failure Session has not taken the sound, so the cut file has no further use and is
    // removed.
    if (!Session.AddSound(FileName, target, clip, placement, errorText)) {
        QFile::remove(target);
        ShowMessage(this, errorText, MsgIcon::Error);
        return false;
    }
    // Comes after AddSound has succeeded, when the new sound is the last in Session; adding the
    // row earlier could leave the list and Session out of step.
    AddListRow(Session.Count() - 1);
    UpdateLengthLabel();
    return true;
}

// ---------------------------------------------------------------------------
// Rows

void TqzWaveMix::Button5Click()
{
    HideBalloonTip();
    if (SelectedRow() < 0) {
        ShowMessage(this, QStringLiteral("Please first select the sound file you want to remove."), MsgIcon::Error);
        return;
    }
    // The callback removes the sound from Session for the row that leaves the list, which keeps
    // both under the same indexes.
    RemoveSelectedRows(ListView1, [this](int row) { Session.RemoveSound(row); });
    // When no row is selected afterwards, the editors would otherwise stay over an empty place in
    // the list.
    if (SelectedRow() < 0)
        HideEditors();
    UpdateLengthLabel();
}

void TqzWaveMix::Button3Click()
{
    HideBalloonTip();
    const int row = SelectedRow();
    // The test for row > 0 covers both no selection (-1) and the top row (0), which has nothing
    // above it.
    if (row > 0 && Session.ExchangeRows(row, row - 1)) {
        // The list items stay where they are and just take the exchanged texts; the selection is
        // then moved so that it stays on the same sound.
        RefreshRow(row);
        RefreshRow(row - 1);
        SelectRow(row - 1);
    }
}

void TqzWaveMix::Button4Click()
{
    HideBalloonTip();
    const int row = SelectedRow();
    // There is no test for the last row here: the move depends on ExchangeRows returning false
    // when row + 1 does not exist.
    if (row >= 0 && Session.ExchangeRows(row, row + 1)) {
        RefreshRow(row);
        RefreshRow(row + 1);
        SelectRow(row + 1);
    }
}

void TqzWaveMix::Button2Click()
{
    HideBalloonTip();
    LyricsMenu->popup(Button2->mapToGlobal(QPoint(0, Button2->height())));
}

// Gives the selected row a lyrics file; an empty name takes the lyrics away, which is how
// RemoveSelectedLyrics uses it. False means that no row was selected.
bool TqzWaveMix::SetSelectedLyrics(const QString& lyricFile)
{
    const int row = SelectedRow();
    if (row < 0) {
        ShowMessage(this, QStringLiteral("Please first select a sound file to set the lyrics."), MsgIcon::Error);
        return false;
    }
    Session.SetLyricFile(row, lyricFile);
    RefreshRow(row);
    return true;
}

bool TqzWaveMix::RemoveSelectedLyrics()
{
    return SetSelectedLyrics(QString());
}

// Cuts the sound of an existing row again. The result goes to a new temporary file, and the row
// changes only when ReplaceSound takes it, so a cancelled or failed cut leaves the sound as it
// was.
void TqzWaveMix::Button6Click()
{
    HideBalloonTip();
    const int row = SelectedRow();
    if (row < 0) {
        ShowMessage(this, QStringLiteral("Please select the music file you want to cut."), MsgIcon::Error);
        return;
    }
    QString target;
    if (!NewTempFileName(QStringLiteral(".wav"), target)) {
        ShowMessage(this, QStringLiteral("Cannot write a temporary file."), MsgIcon::Error);
        return;
    }
    TWaveMixClip clip;
    {
        TForm55 cut(this);
        PrepareCutDialog(cut, Session.SoundFiles[row]);
        cut.TargetFile = target;
        const int result = ExecModal(cut);
        if (result != QDialog::Accepted || QFileInfo(target).size() == 0) {
            QFile::remove(target);
            UpdateFFmpegph();
            return;
        }
        clip.UseWhole = cut.UseWhole;
        clip.StartMs = cut.SpinEdit1->value() * 1000;
        clip.EndMs = cut.SpinEdit2->value() * 1000;
    }
    // The cut dialog has been destroyed by now, so these callbacks are the ones that stay in
    // place.
    UpdateFFmpegph();
    QString errorText;
    if (!Session.ReplaceSound(row, target, clip, errorText)) {
        QFile::remove(target);
        ShowMessage(this, errorText, MsgIcon::Error);
        return;
    }
    RefreshRow(row);
    UpdateLengthLabel();
}

// Lets AskForOtherVideoSound skip videos whose sound is already in the list.
bool TqzWaveMix::findfilesound(const QString& FileName)
{
    return Session.HasSound(FileName);
}

// ---------------------------------------------------------------------------
// Playing

void TqzWaveMix::Button7Click()
{
    HideBalloonTip();
    // The button has two roles: while something plays it stops it at once, and otherwise it offers
    // the menu.
    if (Playing) {
        StopPlaying();
        return;
    }
    PlayMenu->popup(Button7->mapToGlobal(QPoint(0, Button7->height())));
}

// Plays either a row's sound or the mixed preview, and reports success through Playing, which
// PlaySelected returns.
void TqzWaveMix::PlayFile(const QString& fileName)
{
    if (!Player.Open(fileName) || !Player.Play()) {
        // Copied before the player is closed, so that closing cannot change the text to be shown.
        const QString reason = Player.ErrorText;
        if (Player.Opened())
            Player.Close();
        // Only the preview is the dialog's own temporary file to remove; a row's sound is still
        // needed by Session.
        if (fileName == PreviewFile)
            QFile::remove(PreviewFile);
        ShowCannotPlay(this, reason);
        return;
    }
    // Set before the length and position are read, since the slider and TimeText work in
    // milliseconds.
    Player.SetTimeFormatMs();
    Playing = true;
    Button7->setText(QStringLiteral("&Stop"));
    PB->hide();
    TB->show();
    StaticText1->show();
    TB->setMaximum(std::max(0, Player.GetLength()));
    Timer1->start();
}

bool TqzWaveMix::PlaySelected()
{
    const int row = SelectedRow();
    if (row < 0) {
        ShowMessage(this, QStringLiteral("First select a sound to play."), MsgIcon::Error);
        return false;
    }
    PlayFile(Session.SoundFiles[row]);
    return Playing;
}

// Brings Session up to date with the limit and fade settings, and has to run before the worker
// starts, because the job does not read the widgets.
void TqzWaveMix::PrepareMix()
{
    // The limit counts only if its box is shown and ticked and LimitLength is set. isHidden tells
    // whether the box itself was hidden, whereas isVisible would also depend on the dialog being
    // on screen.
    Session.PrepareMix(!CheckBox1->isHidden() && CheckBox1->isChecked() && LimitLength, MaxLength,
                       CheckBox2->isChecked(), SpinEdit1->value());
}

// True means refused: the caller must stop, and the message has already been shown.
bool TqzWaveMix::RefuseEmptyMix()
{
    if (Session.Count() > 0)
        return false;
    // An empty list has nothing to mix: it says so before any file is named.
    ShowMessage(this, QString::fromUtf8(EmptyMixText), MsgIcon::Error);
    return true;
}

// Mixes to a temporary MP3 and plays it later: the worker writes it, WorkerDone starts Timer2, and
// that calls PlayFile. The result says whether the job was started, not whether anything plays.
bool TqzWaveMix::PlaySynthesized()
{
    if (RefuseEmptyMix())
        return false;
    PrepareMix();
    if (!NewTempFileName(QStringLiteral(".mp3"), PreviewFile)) {
        ShowMessage(this, QStringLiteral("Cannot write a temporary file."), MsgIcon::Error);
        return false;
    }
    Enb(false);
    PB->setMaximum(100);
    PB->setValue(0);
    Job = TJob::Preview;
    // The job gets its own copy of the name and does not read the member from the worker's thread.
    const QString file = PreviewFile;
    return Worker->Start([this, file](const TToolProgress& progress, const std::atomic<bool>* stop, QString& errorText) {
        const bool ok = Session.WriteMp3(file, [&progress](int percent) { progress(percent, 100); }, stop, errorText);
        // Also when the dialog closed meanwhile: no preview is left behind.
        if (!ok)
            QFile::remove(file);
        return ok;
    });
}

// Puts the controls back in their resting state and releases the player. The temporary preview is
// removed, but a row's own sound is kept.
void TqzWaveMix::StopPlaying()
{
    Playing = false;
    Button7->setText(QStringLiteral("&Play..."));
    TB->hide();
    StaticText1->hide();
    PB->show();
    Timer1->stop();
    // The name is read before the player is closed, while it still says what was open, and the
    // file is removed only after closing.
    const QString open = Player.FileName();
    if (Player.Opened()) {
        Player.Stop();
        Player.Close();
    }
    if (!PreviewFile.isEmpty() && open == PreviewFile)
        QFile::remove(PreviewFile);
}

void TqzWaveMix::Timer1Timer()
{
    if (!Player.Opened())
        return;
    const int position = Player.GetPosition();
    TB->setValue(position);
    StaticText1->setText(TimeText(position));
}

void TqzWaveMix::Timer2Timer()
{
    // Stopped before playing: if playing fails, the message can run an event loop in which a timer
    // still running would fire again.
    Timer2->stop();
    PlayFile(PreviewFile);
}

// ---------------------------------------------------------------------------
// Saving

QString TqzWaveMix::DefaultSaveName(bool mp3) const
{
    return Session.DefaultSaveName(mp3, QDateTime::currentDateTime());
}

void TqzWaveMix::BitBtn1Click()
{
    HideBalloonTip();
    SaveMenu->popup(BitBtn1->mapToGlobal(QPoint(0, BitBtn1->height())));
}

// Asks for the target and starts the save. True means that the job has started; whether the file
// was written is known only in WorkerDone.
bool TqzWaveMix::ChooseAndSave(bool mp3)
{
    // Must come before the empty check, as the answers can add the first sounds to an empty list.
    AskForOtherVideoSound();
    if (RefuseEmptyMix())
        return false;
    const QString file = ChooseSaveFileDialog(this, mp3 ? QStringLiteral("MP3 (*.mp3)") : QStringLiteral("Wav file (*.wav)"),
                                              mp3 ? QStringLiteral(".mp3") : QStringLiteral(".wav"), DefaultSaveName(mp3));
    return !file.isEmpty() && SaveTo(file, mp3);
}

bool TqzWaveMix::SaveTo(const QString& chosen, bool mp3)
{
    // Job, JobTarget and JobWave belong to the running job; setting them for a second one would
    // make WorkerDone finish the wrong file.
    if (Worker->Running())
        return false;
    // The name that comes back may differ from the chosen one, so the rest of the save uses
    // fileName. An empty name ends the save before anything is written.
    const QString fileName = TakeOutputName(this, mp3 ? TWriter::SoundMixMp3 : TWriter::SoundMixWav, chosen,
                                            mp3 ? QStringLiteral(".mp3") : QStringLiteral(".wav"));
    if (fileName.isEmpty())
        return false;
    PrepareMix();
    // The rows' lyrics go beside the mix under a name the user did not choose.
    if (!ConfirmReplaceMadeNames(this, mp3 ? TWriter::SoundMixMp3 : TWriter::SoundMixWav,
                                 Session.LyricFilesBeside(fileName)))
        return false;
    PB->setMaximum(100);
    PB->setValue(0);
    PB->show();
    // A WAV save mixes for the target itself; an MP3 save mixes into a temporary WAV, which
    // FinishMp3 encodes and removes.
    QString wave = fileName;
    if (mp3 && !NewTempFileName(QStringLiteral(".wav"), wave)) {
        ShowMessage(this, QStringLiteral("Cannot write a temporary file."), MsgIcon::Error);
        return false;
    }
    // Set before Start, because WorkerDone and the handler for closing depend on them.
    Job = mp3 ? TJob::SaveMp3 : TJob::SaveWave;
    JobTarget = fileName;
    JobWave = wave;
    Enb(false);
    if (!mp3) {
        // The mix and its lyrics take their names together on the worker, as
        // its last step.
        return Worker->Start(
            [this, fileName](const TToolProgress& progress, const std::atomic<bool>* stop, QString& errorText) {
                return Session.SaveWave(fileName, [&progress](int percent) { progress(percent, 100); }, stop,
                                        errorText);
            },
            SavedFiles(fileName));
    }
    // The job runs after this method has returned, so the names are captured by value. No list of
    // written files is given, as this stage makes just the temporary WAV.
    return Worker->Start([this, wave, fileName](const TToolProgress& progress, const std::atomic<bool>* stop,
                                                QString& errorText) {
        const bool ok = Session.WriteWave(wave, [&progress](int percent) { progress(percent, 100); }, stop, errorText);
        // Also when the dialog closed meanwhile: the temporary WAV of an MP3
        // save does not outlive a failed or stopped mix. It is the MP3's
        // first step: the user's own name stands for it.
        if (!ok) {
            QFile::remove(wave);
            NamedAsOutput(errorText, wave, fileName);
        }
        return ok;
    });
}

// The second stage of an MP3 save, called by WorkerDone after the mix has succeeded. It returns
// true only if the MP3 was made and the dialog was not closed meanwhile.
bool TqzWaveMix::FinishMp3(const QString& wave, const QString& fileName)
{
    UpdateFFmpegph();
    // The bar now counts milliseconds of sound instead of percent. At least 1 is used, since a
    // QProgressBar with a range of 0 to 0 shows a busy indicator.
    PB->setMaximum(std::max(1, Session.Mixer.TimeLen()));
    PB->setValue(0);
    QString errorText;
    // Closing the dialog stops the encoder; the side files go with it. The
    // MP3 and its lyrics take their names together.
    TDialogWork work(this, AbortFFmpeg);
    const bool ok = RunFFmpegJobBeside(
        fileName, [&](const QString& side) { return ConvertAudioToMp3(wave, side, 192000, 44100, 2); },
        FFmpegOnProgress, work.OutputStop(), errorText,
        [this, &fileName](TOutputGroup& group, QString& why) { return Session.MixLrcFile(group, fileName, why); });
    // Removed after success and failure alike, and only here, because the encoder reads it until
    // the job ends.
    QFile::remove(wave);
    // After a close there is no failure message and no SaveDone. The files are passed only if they
    // were really written.
    if (work.ClosedAtEnd(ok ? SavedFiles(fileName) : QStringList{}))
        return false;
    if (!ok) {
        // The bar goes back to rest, not where the run stopped.
        PB->setValue(0);
        ShowWriteFailure(this, TWriter::SoundMixMp3, QStringLiteral("Error: ") + errorText);
    }
    return ok;
}

// Lists what a successful save leaves behind: the mix and, if there are lyrics, the first of the
// names LyricFilesBeside gives. SaveTo and FinishMp3 both use it, so they report the same files.
QStringList TqzWaveMix::SavedFiles(const QString& fileName) const
{
    QStringList files{fileName};
    if (const QStringList lyrics = Session.LyricFilesBeside(fileName); !lyrics.isEmpty())
        files << lyrics.front();
    return files;
}

// Ends each worker job on the dialog's thread: a preview goes on to Timer2, a WAV save to
// SaveDone, and an MP3 save to its encoding stage. An abandoned job does not come here.
void TqzWaveMix::WorkerDone(bool ok, const QString& errorText)
{
    // Job is cleared before anything else, since the message boxes and the encoding below can let
    // the dialog close, and its finished handler acts while Job is still SaveMp3.
    const TJob job = Job;
    Job = TJob::None;
    // An MP3 save goes on converting with the dialog still disabled.
    if (ok && job == TJob::SaveMp3) {
        ok = FinishMp3(JobWave, JobTarget);
        Enb(true);
        if (ok)
            SaveDone(JobTarget);
        return;
    }
    Enb(true);
    // For an MP3 save this is a failure of the first stage, the mix; FinishMp3 shows its own
    // failures.
    if (!ok) {
        // A failed save is the mix's own output that could not be written.
        if (job == TJob::SaveWave || job == TJob::SaveMp3)
            ShowWriteFailure(this, job == TJob::SaveMp3 ? TWriter::SoundMixMp3 : TWriter::SoundMixWav,
                             QStringLiteral("Error: ") + errorText);
        else
            ShowMessage(this, QStringLiteral("Error: ") + errorText, MsgIcon::Error);
        return;
    }
    switch (job) {
    case TJob::Preview:
        Timer2->start();
        break;
    case TJob::SaveWave:
        SaveDone(JobTarget);
        break;
    // A successful MP3 save has already returned above, so nothing is left to do here.
    case TJob::SaveMp3:
    case TJob::None:
        break;
    }
}

void TqzWaveMix::SaveDone(const QString& fileName)
{
    ShowMessage(this, QStringLiteral("Sound files have been saved."), MsgIcon::Information);
    // Set before Timer3 starts, so the result is in place when the dialog is accepted.
    ResultFile = fileName;
    if (CloseAfterSave)
        Timer3->start();
}

void TqzWaveMix::Timer3Timer()
{
    // Stopped first, so that the close is asked for once per save.
    Timer3->stop();
    if (CloseAfterSave)
        done(QDialog::Accepted);
}

// ---------------------------------------------------------------------------
// Showing, and the wizard's sounds

void TqzWaveMix::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // LimitLength and MaxLength must be set before the dialog is shown. The block runs on every
    // show, so both boxes are ticked again each time.
    if (LimitLength && MaxLength > 0) {
        CheckBox1->setText(QStringLiteral("limit of ") + TimeText(MaxLength) + QStringLiteral(" "));
        for (QWidget* w : std::initializer_list<QWidget*>{CheckBox1, CheckBox2, Label3, Label4, SpinEdit1})
            w->show();
        CheckBox1->setChecked(true);
        CheckBox2->setChecked(true);
    }
    // The questions of FormActivate come up on the first show only, however often the dialog is
    // hidden and shown again.
    if (!Activated) {
        Activated = true;
        // After the window is up: the questions belong over it.
        QTimer::singleShot(0, this, &TqzWaveMix::FormActivate);
    }
}

// Runs once after the first show. It may ask about the temporary folder, and with a length limit
// it then offers the wizard's sounds and points out the button for adding more.
void TqzWaveMix::FormActivate()
{
    QString temp;
    // -1 stands for an unknown temporary folder and, through the test for free >= 0 below, leaves
    // the question out.
    const qint64 free = GetTempFolder(temp) ? GetPathDiskFree(temp) : -1;
    // The question offers the main window's temporary-folder command; without
    // it there is nothing to offer.
    const std::function<void()>& setTempFolder = MainWindowTempFolderCommand();
    if (setTempFolder && free >= 0 && free < 1000000000) {
        QString text = QStringLiteral(
            "Temporary folder where the disk space is not great!\r\n\r\nIn order to ensure normal production of large "
            "sound files, we recommend that you re-set a folder as a temporary folder.\r\n\r\nDo you want to reset the "
            "Temp folder location?");
        // Two levels: with 700000000 free the added sentence says that smaller files are still
        // possible, with 300000000 it is left out, and from 1000000000 on nothing is asked.
        if (free > 500000000)
            text += QStringLiteral("\r\n\r\n\r\n\r\nOf course, you can not set continued to produce smaller sound files.");
        if (ShowMessage(this, text, MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes)
            setTempFolder();
    }
    if (MaxLength <= 0)
        return;
    AskForPTVideoSound();
    TWaveMixWizardSounds wizard;
    // The order of the tests matters: ReadWizardSounds may be unset and is checked before it is
    // called, and the question comes last, after the file is known to exist.
    if (ReadWizardSounds && ReadWizardSounds(wizard) && !wizard.BackgroundMusicFile.isEmpty()
        && QFileInfo(wizard.BackgroundMusicFile).isFile()
        && ShowMessage(this, QStringLiteral("Do you want to add ") + wizard.BackgroundMusicFile
                                 + QStringLiteral(" to the sounds list?"),
                       MsgIcon::Question, MsgButtons::YesNo)
               == MsgResult::Yes)
        AddFile(wizard.BackgroundMusicFile, NoLimitMs);
    ShowBalloonTip(Button1, QStringLiteral("Tips"),
                   QStringLiteral("You can click on the \"Add Sound\" button to add the album background "
                                  "music.\r\n\r\nFinally, click \"Save Sound\" to save the sound file."),
                   0, 0);
    FlashControl(Button1, true);
}

// Tells whether a video has enough sound to be offered: the file must exist, open in the reader
// and have an AudioTimeLength above 100. It opens the file, so callers put their cheaper tests
// first.
bool TqzWaveMix::WorthOffering(const QString& fileName) const
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    TqzVideoReader reader;
    const bool worth = reader.Open(fileName) && reader.AudioTimeLength > 100;
    reader.Close();
    return worth;
}

// Offers the sound of the start animation if the wizard shows one. It runs before the background
// music is offered, so an accepted sound comes first in the list.
void TqzWaveMix::AskForPTVideoSound()
{
    TWaveMixWizardSounds wizard;
    if (!ReadWizardSounds || !ReadWizardSounds(wizard))
        return;
    if (wizard.ShowStartAnimation && WorthOffering(wizard.StartAnimationFile)
        && ShowMessage(this, QStringLiteral("[Start animation] sound add to the list?"), MsgIcon::Question,
                       MsgButtons::YesNo)
               == MsgResult::Yes)
        AddFile(wizard.StartAnimationFile, NoLimitMs);
}

// Offers the sounds of video embellishments and of the end animation when the user goes to save.
// Sounds already in the list are skipped.
void TqzWaveMix::AskForOtherVideoSound()
{
    TWaveMixWizardSounds wizard;
    if (OtherSoundsAsked || !ReadWizardSounds || !ReadWizardSounds(wizard))
        return;
    // Set only after the wizard's data was read, so a failed read is tried again at the next save.
    // Once set, the questions do not return, whatever the answers were.
    OtherSoundsAsked = true;
    for (const TWaveMixWizardSounds::Embellishment& e : wizard.Embellishments) {
        // A display time of 499 ms is skipped and 500 is offered. WorthOffering comes last because
        // it has to open the file.
        if (!e.IsVideo || findfilesound(e.FileName) || e.DisplayMs <= 499 || !WorthOffering(e.FileName))
            continue;
        // An accepted embellishment is added with its display time as the longest clip: one shown
        // for 5000 ms gives the cut dialog a limit of 5000.
        if (ShowMessage(this,
                        QStringLiteral("[Video Embellishment:") + QFileInfo(e.FileName).fileName()
                            + QStringLiteral("] sound add to the list?"),
                        MsgIcon::Question, MsgButtons::YesNo)
            == MsgResult::Yes)
            AddFile(e.FileName, e.DisplayMs);
    }
    // The end animation is asked about last and gets no length limit.
    if (wizard.ShowEndAnimation && !findfilesound(wizard.EndAnimationFile) && WorthOffering(wizard.EndAnimationFile)
        && ShowMessage(this, QStringLiteral("[End animation] sound add to the list?"), MsgIcon::Question,
                       MsgButtons::YesNo)
               == MsgResult::Yes)
        AddFile(wizard.EndAnimationFile, NoLimitMs);
}
