// Page 6 of the wizard (the background music list with lyrics, listening)
// and page 15 (the colours and layout of karaoke lyrics); and the wizard's
// side of the sound synthesis tool: what it reads of the album's sounds.
#include "wizard/WizardPages.h"

#include "album/Settings.h"
#include "album/qzPlayer.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "enhanced/WizardSettings.h"
#include "media/LyricForms.h"
#include "media/LyricLookup.h"
#include "album/PlayFailure.h"
#include "media/WaveMix.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/SoundFileCheck.h"
#include "platform/WizardControls.h"
#include "platform/ListRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char* const MusicFilter = "Musics|*.mp3;*.wav;*.mid;*.rmi;*.wma;*.asf;*.mpg;*.mpeg";
const char* const LyricsFilter =
    "All supported formats (*.lrc;*.qzklok;*.ksc)|*.lrc;*.qzklok;*.ksc";
// The play position and the bar may differ this much before a move of the
// bar is taken for a seek.
constexpr int SeekThresholdMs = 1500;
// Shorter lyrics files hold nothing to show.
constexpr qint64 MinLyricsBytes = 6;

} // namespace

// ---- Page 6 -----------------------------------------------------------------------

void TWizardPages::BuildMusicPage(QWidget* body)
{
    // Created before the slider and the timer are connected, because their handlers use the player
    // without a null check.
    MusicPlayer = std::make_unique<TqzPlayer>();
    auto* grid = new QGridLayout(body);
    Lv2 = MakeNamed<QTreeWidget>(body, QStringLiteral("Lv2"));
    SetColumns(Lv2, {QStringLiteral("Filename"), QStringLiteral("Path"), QStringLiteral("Lyrics files")}, {150, 200, 260});
    Lv2->setRootIsDecorated(false);
    // Several rows can be selected for removal; the other buttons work on the first selected row
    // only, as SelectedMusicRow returns it.
    Lv2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Lv2->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->addWidget(Lv2, 0, 0, 6, 1);
    // Creates a button in column 1 and connects it to a member function, so the row passed here is
    // also its place beside the list.
    const auto button = [this, body, grid](const char* name, const char* caption, int row, void (TWizardPages::*click)()) {
        QPushButton* b = MakeButton(body, QString::fromLatin1(name), QString::fromLatin1(caption));
        connect(b, &QPushButton::clicked, this, click);
        grid->addWidget(b, row, 1);
        return b;
    };
    Button6 = button("Button6", "&Add...", 0, &TWizardPages::Button6Click);
    Button7 = button("Button7", "&Remove", 1, &TWizardPages::Button7Click);
    Button8 = button("Button8", "&Up", 2, &TWizardPages::Button8Click);
    Button9 = button("Button9", "&Down", 3, &TWizardPages::Button9Click);
    Button10 = button("Button10", "&Listen", 4, &TWizardPages::Button10Click);
    // Made without the helper because a click opens the menu instead of calling one handler.
    Button2 = MakeButton(body, QStringLiteral("Button2"), QStringLiteral("Set lyrics..."));
    grid->addWidget(Button2, 5, 1);
    PopupMenu1 = new QMenu(Button2);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* lrc1 = PopupMenu1->addAction(QStringLiteral("&Remove the selected music lyrics"));
    lrc1->setObjectName(QStringLiteral("LRC1"));
    QAction* n2 = PopupMenu1->addAction(QStringLiteral("&Set the selected music lyrics..."));
    n2->setObjectName(QStringLiteral("N2"));
    QAction* c1 = PopupMenu1->addAction(QStringLiteral("&Create or edit lyrics..."));
    c1->setObjectName(QStringLiteral("C1"));
    PopupMenu1->setDefaultAction(n2);
    connect(lrc1, &QAction::triggered, this, &TWizardPages::LRC1Click);
    connect(n2, &QAction::triggered, this, &TWizardPages::N2Click);
    connect(c1, &QAction::triggered, this, &TWizardPages::C1Click);
    // The point (0, height) is the button's lower left corner, so the menu opens directly below
    // it.
    connect(Button2, &QPushButton::clicked, this,
            [this] { PopupMenu1->popup(Button2->mapToGlobal(QPoint(0, Button2->height()))); });
    Tb1 = MakeNamed<QSlider>(body, QStringLiteral("Tb1"));
    Tb1->setOrientation(Qt::Horizontal);
    connect(Tb1, &QSlider::valueChanged, this, &TWizardPages::Tb1Change);
    grid->addWidget(Tb1, 6, 0, 1, 2);
    // The timer belongs to Preview and not to this page, so MusicStep checks the page and the
    // player before it moves the bar.
    connect(Preview.Timer1, &QTimer::timeout, this, &TWizardPages::MusicStep);

    auto* options = new QGridLayout;
    // The option controls below are kept in no member. Their object names are the only way for the
    // binder to find them, so the names must match its keys.
    const auto check = [body](const char* name, const char* caption) {
        auto* box = MakeNamed<QCheckBox>(body, QString::fromLatin1(name));
        box->setText(QString::fromLatin1(caption));
        return box;
    };
    options->addWidget(check("CheckBox6", "Random play music"), 0, 0, 1, 2);
    options->addWidget(check("CheckBox14", "When finished playing music off exit"), 0, 2, 1, 2);
    options->addWidget(new QLabel(QStringLiteral("Lyrics font:"), body), 1, 0);
    auto* fonts = MakeNamed<QComboBox>(body, QStringLiteral("Cb10"));
    for (const QString& family : QFontDatabase::families())
        if (family.size() > 1 && !family.startsWith(QLatin1Char('@')))
            fonts->addItem(family);
    options->addWidget(fonts, 1, 1);
    options->addWidget(new QLabel(QStringLiteral("Size:"), body), 1, 2);
    auto* sizes = MakeNamed<QComboBox>(body, QStringLiteral("Cb11"));
    sizes->setEditable(true);
    for (int size = 1; size <= 100; ++size)
        sizes->addItem(QString::number(size));
    options->addWidget(sizes, 1, 3);
    options->addWidget(new QLabel(QStringLiteral("Color:"), body), 2, 0);
    options->addWidget(MakeNamed<TColorBox>(body, QStringLiteral("ColorBox2")), 2, 1);
    static const char* const styles[] = {"Bold", "Italic", "Underline", "StrikeOut"};
    // Makes CheckBox2 to CheckBox5. The temporary byte array behind constData lives until the end
    // of the whole statement, and check has copied the name by then.
    for (int i = 0; i < 4; ++i)
        options->addWidget(check(QStringLiteral("CheckBox%1").arg(2 + i).toLatin1().constData(), styles[i]), 3, i);
    options->addWidget(check("CheckBox7", "Stroke lyrics, color:"), 4, 0);
    options->addWidget(MakeNamed<TColorBox>(body, QStringLiteral("ColorBox3")), 4, 1);
    options->addWidget(new QLabel(QStringLiteral("Stroke size:"), body), 4, 2);
    options->addWidget(MakeNamed<QSpinBox>(body, QStringLiteral("SpinEdit5")), 4, 3);
    grid->addLayout(options, 7, 0, 1, 2);

    // What the sound synthesis tool reads of the wizard while it exists.
    ReadWizardSounds = [this](TWaveMixWizardSounds& sounds) {
        // Looked up at each call, so the tool gets the present values. Without settings it returns
        // false and leaves the caller's record untouched.
        const TWizardSettings* s = Binder.Settings();
        if (!s)
            return false;
        sounds.ShowStartAnimation = s->CK8;
        sounds.StartAnimationFile = s->Edit3;
        sounds.BackgroundMusicFile = s->Edit13;
        sounds.ShowEndAnimation = s->CheckBox42;
        sounds.EndAnimationFile = s->ComboBox28.Text;
        // The caller may pass the same record again; without this the entries would pile up.
        sounds.Embellishments.clear();
        const TEnhancedDocument& document = Doc();
        // Sprinkles are numbered from 1, so the loop includes the count itself.
        for (int i = 1; i <= document.SprinkleCount(); ++i) {
            const TSprinkleRcd& layer = document.Sprinkles(i);
            TWaveMixWizardSounds::Embellishment e;
            e.IsVideo = layer.isVideo != 0;
            e.FileName = layer.VideoUrl.Get();
            // The display time is kept in the first element of _3DPhotoID, whatever that field's
            // name suggests.
            e.DisplayMs = layer._3DPhotoID[0];
            sounds.Embellishments.push_back(e);
        }
        return true;
    };
}

// Rebuilds the view from the document's rows, so a row has the same index in both; the handlers
// rely on this when they use a view index on the document. Call it after every change to the rows.
// An index outside the list, such as -1, selects nothing.
void TWizardPages::ShowMusicList(int selected)
{
    const std::vector<TMusicRow>& rows = Doc().Lv2;
    Lv2->clear();
    for (const TMusicRow& row : rows)
        Lv2->addTopLevelItem(new QTreeWidgetItem(QStringList{row.Caption, row.Path, row.Lyrics}));
    if (selected >= 0 && selected < Lv2->topLevelItemCount()) {
        Lv2->topLevelItem(selected)->setSelected(true);
        Lv2->setCurrentItem(Lv2->topLevelItem(selected));
    }
}

// Searches from the top: with rows 2 and 4 selected it returns 2. It looks at the selection, not
// at the current item, and gives -1 when nothing is selected.
int TWizardPages::SelectedMusicRow() const
{
    for (int i = 0; i < Lv2->topLevelItemCount(); ++i)
        if (Lv2->topLevelItem(i)->isSelected())
            return i;
    return -1;
}

void TWizardPages::Button6Click()
{
    // The registry keeps the first file of the last addition, not a folder. Its folder is used
    // only while that file still exists; otherwise the dialog gets an empty one.
    const QString remembered = ReadRegString(QStringLiteral("History"), QStringLiteral("AddMusic"), QString());
    const QString folder = QFileInfo(remembered).isFile() ? QFileInfo(remembered).absolutePath() : QString();
    const QString filter = QString::fromLatin1(MusicFilter);
    QStringList files = ChooseFiles ? ChooseFiles(filter, folder) : ChooseOpenFilesDialog(Form, filter, folder);
    files = KeepSoundFiles(Form, files);
    // Reached with an empty list after a cancelled dialog or when no file passed the sound check;
    // the list and the remembered file then stay as they are. It also guarantees that
    // files.front() below exists.
    if (files.isEmpty())
        return;
    std::vector<TMusicRow>& rows = Doc().Lv2;
    // The index of the first new row: with 3 rows in the list, the first added file becomes row 3
    // and is selected afterwards.
    const int first = static_cast<int>(rows.size());
    for (const QString& file : files) {
        // completeBaseName drops only the last extension, so "song.live.mp3" looks for
        // "song.live.lrc1not" in the same folder.
        const QFileInfo info(file);
        // A ".lrc1not" file beside the music is its lyrics before any other.
        QString lyrics = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".lrc1not");
        if (!TakeLyricFile(lyrics, TLyricTaking::Found)) {
            // The general search runs only when the file beside the music was not accepted. A
            // result that is no existing file is cleared, and the music is added without lyrics.
            lyrics = FindLyricsFile(file, QString(), TLyricLookup::Wizard);
            if (!QFileInfo(lyrics).isFile())
                lyrics.clear();
        }
        rows.push_back(MusicRowForFile(file, lyrics));
    }
    ShowMusicList(first);
    WriteRegString(QStringLiteral("History"), QStringLiteral("AddMusic"), files.front());
}

void TWizardPages::Button7Click()
{
    std::vector<TMusicRow>& rows = Doc().Lv2;
    // The callback erases the matching document row for each row taken out of the view, which
    // keeps the two lists in step while several go.
    const QList<int> gone = RemoveSelectedRows(Lv2, [&rows](int row) {
        if (row < static_cast<int>(rows.size()))
            rows.erase(rows.begin() + row);
    });
    // Selects whatever now stands where the first reported row was. If the only removed row was
    // the last one, that index lies past the new end and nothing is selected.
    ShowMusicList(gone.isEmpty() ? -1 : gone.first());
}

void TWizardPages::Button8Click()
{
    const int row = SelectedMusicRow();
    // Covers both no selection (-1) and the top row (0), which has nothing above it to swap with.
    if (row <= 0)
        return;
    std::vector<TMusicRow>& rows = Doc().Lv2;
    std::swap(rows[static_cast<size_t>(row)], rows[static_cast<size_t>(row - 1)]);
    // The selection moves with the music, so repeated clicks carry the same row further up.
    ShowMusicList(row - 1);
}

void TWizardPages::Button9Click()
{
    const int row = SelectedMusicRow();
    std::vector<TMusicRow>& rows = Doc().Lv2;
    // The last row cannot move down: in a list of 3, row 2 gives 3 >= 3 and returns.
    if (row < 0 || row + 1 >= static_cast<int>(rows.size()))
        return;
    std::swap(rows[static_cast<size_t>(row)], rows[static_cast<size_t>(row + 1)]);
    ShowMusicList(row + 1);
}

// One button both starts and stops; Button10Tag is 1 while it offers Stop. Stopping comes first
// and does not depend on the selection. The tag, the caption and the timer change only after
// opening and playing have both succeeded, so a failure leaves the button at Listen.
void TWizardPages::Button10Click()
{
    if (Button10Tag == 1) {
        Button10Tag = 0;
        Button10->setText(QStringLiteral("&Listen"));
        Preview.Timer1->stop();
        MusicPlayer->Stop();
        MusicPlayer->Close();
        return;
    }
    const int row = SelectedMusicRow();
    if (row < 0 || row >= static_cast<int>(Doc().Lv2.size()))
        return;
    if (!MusicPlayer->Open(Doc().Lv2[static_cast<size_t>(row)].MusicFile())) {
        ShowMessage(Form, QStringLiteral("Open the music file failed!"), MsgIcon::Error);
        return;
    }
    // The bar uses the same unit as the play position, which lets Tb1Change compare the two
    // directly. A negative length is raised to 0.
    Tb1->setMaximum(std::max(0, MusicPlayer->GetLength()));
    if (!PlayOrSayWhy(Form, *MusicPlayer)) {
        // The file was opened but does not play, so it is closed again while the button still
        // offers Listen.
        MusicPlayer->Close();
        return;
    }
    Button10Tag = 1;
    Button10->setText(QStringLiteral("&Stop"));
    Preview.StartTimer();
}

// Decides by distance whether a move is a seek. At position 10000, a move to 11000 differs by 1000
// and is ignored, while one to 12000 differs by 2000 and seeks. A difference of exactly 1500 is
// still ignored.
void TWizardPages::Tb1Change(int position)
{
    if (!MusicPlayer->Opened())
        return;
    // The timer's own moves of the bar stay close to the play position.
    if (std::abs(position - MusicPlayer->GetPosition()) <= SeekThresholdMs)
        return;
    MusicPlayer->Seek(position);
    MusicPlayer->Play();
}

void TWizardPages::MusicStep()
{
    if (!PageVisible(6) || !MusicPlayer->Opened())
        return;
    // With the signal blocked, setValue moves the bar without calling Tb1Change, so a timer tick
    // cannot turn into a seek.
    const QSignalBlocker quiet(Tb1);
    Tb1->setValue(MusicPlayer->GetPosition());
}

void TWizardPages::LRC1Click()
{
    const int row = SelectedMusicRow();
    if (row < 0 || row >= static_cast<int>(Doc().Lv2.size())) {
        ShowMessage(Form, QStringLiteral("Please first select the music you want to remove files synchronized lyrics."),
                    MsgIcon::Error);
        return;
    }
    // Only the row's reference to the lyrics is dropped; the file on disk is not touched.
    Doc().Lv2[static_cast<size_t>(row)].Lyrics.clear();
    ShowMusicList(row);
}

// Sets the lyrics of the first selected row. A typed "song" becomes "song.lrc" unless a file
// called "song" exists. Only an existing file is checked for its content, so a name without a file
// is stored as given.
void TWizardPages::N2Click()
{
    const int row = SelectedMusicRow();
    if (row < 0 || row >= static_cast<int>(Doc().Lv2.size())) {
        ShowMessage(Form, QStringLiteral("Select to add synchronized lyrics of music files."), MsgIcon::Error);
        return;
    }
    if (!ChooseFile)
        return;
    QString file = ChooseFile(QString::fromLatin1(LyricsFilter), Form->LyricsDialogFile);
    if (file.isEmpty())
        return;
    // A name typed without an extension means synced lyrics.
    if (QFileInfo(file).suffix().isEmpty() && !QFileInfo(file).isFile())
        file += QStringLiteral(".lrc");
    // A file there that is no lyrics is refused by name.
    if (QFileInfo(file).isFile() && !TakeLyricFile(file, TLyricTaking::Chosen))
        return;
    // Remembered only after the file was accepted, so a refused or cancelled choice does not
    // change where the next dialog starts.
    Form->LyricsDialogFile = file;
    Doc().Lv2[static_cast<size_t>(row)].Lyrics = file;
    ShowMusicList(row);
}

// Without a selected row the editor opens with empty names. The two strings are local copies, so
// this handler changes nothing in the row.
void TWizardPages::C1Click()
{
    const int row = SelectedMusicRow();
    QString music, lyrics;
    if (row >= 0 && row < static_cast<int>(Doc().Lv2.size())) {
        music = Doc().Lv2[static_cast<size_t>(row)].MusicFile();
        lyrics = Doc().Lv2[static_cast<size_t>(row)].Lyrics;
    }
    ShowLyricsEditor(Form, music, lyrics);
}

// Brings the list in line with the files on disk in two passes, then shows it with nothing
// selected. Rows without their music file go first, so no message appears about lyrics of music
// that is dropped anyway.
void TWizardPages::CheckMusicList()
{
    std::vector<TMusicRow>& rows = Doc().Lv2;
    // remove_if keeps the order of the remaining rows, which is the order shown in the list.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const TMusicRow& r) { return !QFileInfo(r.MusicFile()).isFile(); }),
               rows.end());
    for (TMusicRow& row : rows) {
        const QFileInfo lyrics(row.Lyrics);
        // A file of 5 bytes is reported and its reference cleared, one of 6 bytes is kept. Lyrics
        // whose file does not exist are left as they are.
        if (!row.Lyrics.isEmpty() && lyrics.isFile() && lyrics.size() < MinLyricsBytes) {
            ShowMessage(Form, QStringLiteral("Lyrics file: ") + row.Lyrics +
                                  QStringLiteral(" Content is empty, cannot be used."),
                        MsgIcon::Error);
            row.Lyrics.clear();
        }
    }
    ShowMusicList();
}

// ---- Page 15 ----------------------------------------------------------------------

void TWizardPages::BuildKaraokePage(QWidget* body)
{
    auto* grid = new QGridLayout(body);
    auto* note = MakeNamed<QLabel>(body, QStringLiteral("Label120"));
    note->setText(QStringLiteral("Note: Only when you add the Kara OK lyrics file, the following settings to take "
                                 "effect."));
    grid->addWidget(note, 0, 0, 1, 4);
    struct Row {
        const char* Name;
        const char* Caption;
    };
    const Row colours[] = {{"ColorBox6", "Single color:"},  {"ColorBox7", "Single Stroke color:"},
                           {"ColorBox8", "Girls color:"},   {"ColorBox9", "Girls Stroke color:"},
                           {"ColorBox10", "Chorus color:"}, {"ColorBox11", "Chorus Stroke color:"}};
    grid->addWidget(new QLabel(QStringLiteral("After singing the lyrics color settings"), body), 1, 0, 1, 2);
    // Row 1 holds the headings of both halves, so the controls start in row 2.
    int row = 2;
    for (const Row& r : colours) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.Caption), body), row, 0);
        grid->addWidget(MakeNamed<TColorBox>(body, QString::fromLatin1(r.Name)), row, 1);
        ++row;
    }
    grid->addWidget(new QLabel(QStringLiteral("Lyrics position setting"), body), 1, 2, 1, 2);
    const Row layout[] = {{"SpinEdit19", "Lyrics margins:"},      {"SpinEdit20", "Display rows:"},
                          {"SpinEdit21", "Line spacing:"},        {"SpinEdit22", "First-line indent:"},
                          {"ComboBox19", "First-line alignment:"}, {"SpinEdit23", "Second line indent:"},
                          {"ComboBox20", "Second line alignment:"}};
    // Starts again at row 2 to place the layout settings in columns 2 and 3 beside the colours.
    row = 2;
    for (const Row& r : layout) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.Caption), body), row, 2);
        const QString name = QString::fromLatin1(r.Name);
        // The start of the name picks the control: "ComboBox19" becomes a combo box, "SpinEdit19"
        // a spin box. The cast gives both branches of the conditional one type. The combo boxes
        // stay empty here; the binder fills those that have a fixed list.
        QWidget* control = name.startsWith(QLatin1String("Combo")) ? static_cast<QWidget*>(MakeNamed<QComboBox>(body, name))
                                                                    : MakeNamed<QSpinBox>(body, name);
        grid->addWidget(control, row, 3);
        ++row;
    }
    // The colours of the sung and unsung lines of each voice that templates
    // keep beside these.
    auto* hidden = new QWidget(body);
    // Hiding the parent hides all its children, yet they remain named controls below the page,
    // where a search for controls to bind can find them.
    hidden->hide();
    for (int i = 12; i <= 23; ++i)
        MakeNamed<TColorBox>(hidden, QStringLiteral("ColorBox%1").arg(i));
    MakeNamed<QCheckBox>(hidden, QStringLiteral("CheckBox43"));
    // The seven layout rows from row 2 leave row at 9, below the six colour rows as well, so the
    // empty row takes the spare height.
    grid->setRowStretch(row, 1);
}
