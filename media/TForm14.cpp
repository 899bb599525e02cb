/*
 * Edits lyrics as rows of time and text and plays music to time and preview them. LrcLines turns
 * the fields and rows into LRC text, and both saving and the preview parse that text again, so
 * they work on the same reading of the rows. Music wraps Player and reports the position; Timer1
 * carries it to the slider and, in a preview, to the current row. Selecting a row moves the slider
 * the other way. Filling marks changes the code makes to rows, so that they are not taken for a
 * time typed by the user.
 */
#include "media/TForm14.h"
#include "album/PlayFailure.h"

#include "media/LyricLookup.h"
#include "media/TextFiles.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/ListRows.h"
#include "platform/SaveRefusal.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/OutputName.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <climits>

// Player is declared before Music in the class, so it is already constructed when the transport is
// built over it. Keep that order.
TForm14::TForm14(QWidget* owner) : QDialog(owner), Music(std::make_unique<TPlayerTransport>(Player))
{
    setObjectName(QStringLiteral("Form14"));
    setWindowTitle(QStringLiteral("Create, edit, sync lyrics"));
    auto edit = [this](const char* name) { return MakeNamed<QLineEdit>(this, QString::fromLatin1(name)); };
    Edit1 = edit("Edit1");
    Edit2 = edit("Edit2");
    Edit3 = edit("Edit3");
    Edit4 = edit("Edit4");
    SpinEdit1 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    // A spin box starts with the range 0 to 99, which would cut a negative or larger offset read
    // from a file.
    SpinEdit1->setRange(INT_MIN, INT_MAX);
    Edit5 = edit("Edit5");
    Edit5->setReadOnly(true);
    LRCLV = MakeNamed<QTreeWidget>(this, QStringLiteral("LRCLV"));
    SetColumns(LRCLV, {QStringLiteral("Time"), QStringLiteral("Lyrics")}, {90});
    LRCLV->setRootIsDecorated(false);
    LRCLV->setSelectionBehavior(QAbstractItemView::SelectRows);
    LRCLV->setSelectionMode(QAbstractItemView::SingleSelection);
    LRCLV->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // The box is a child of the viewport, not of the dialog, so PlaceEdit6 can use the row's
    // rectangle without converting coordinates.
    Edit6 = MakeNamed<QLineEdit>(LRCLV->viewport(), QStringLiteral("Edit6"));
    Edit6->hide();
    TB = MakeNamed<QSlider>(this, QStringLiteral("TB"));
    TB->setOrientation(Qt::Horizontal);
    // The range stays empty until music is opened. TBChange does not seek while the maximum is
    // 1000 or less.
    TB->setRange(0, 0);
    StaticText1 = MakeNamed<QLabel>(this, QStringLiteral("StaticText1"));
    StaticText1->setText(QStringLiteral("00:00.0"));
    Button1 = MakeButton(this, QStringLiteral("Button1"), QStringLiteral("&Browse..."));
    Button5 = MakeButton(this, QStringLiteral("Button5"), QStringLiteral("Add line"));
    Button6 = MakeButton(this, QStringLiteral("Button6"), QStringLiteral("Del line"));
    Button7 = MakeButton(this, QStringLiteral("Button7"), QStringLiteral("Play"));
    Button8 = MakeButton(this, QStringLiteral("Button8"), QStringLiteral("Preview"));
    Button2 = MakeButton(this, QStringLiteral("Button2"), QStringLiteral("&Load lyrics file ..."));
    Button3 = MakeButton(this, QStringLiteral("Button3"), QStringLiteral("&Save lyrics file..."));
    Button4 = MakeButton(this, QStringLiteral("Button4"), QStringLiteral("&Close"));
    // Enter ends the edit of a lyric cell or a field and never presses a
    // button: the dialog has no default button, which would otherwise be the
    // first one, "&Browse...", and open the music dialog in the middle of typing.
    for (QPushButton* button : {Button1, Button5, Button6, Button7, Button8, Button2, Button3, Button4})
        button->setAutoDefault(false);
    // The Tag property holds a button's state: 1 while Button7 shows playing or Button8 a preview,
    // 0 otherwise. OpenMusic and Previewing read it.
    Button7->setProperty("Tag", 0);
    Button8->setProperty("Tag", 0);
    Timer1 = new QTimer(this);
    Timer1->setInterval(600);

    auto* grid = new QGridLayout(this);
    // Without an extra widget the control spans columns 1 and 2; with one it leaves column 2 to
    // it.
    auto row = [&](int r, const QString& caption, QWidget* control, QWidget* extra = nullptr) {
        auto* label = new QLabel(caption, this);
        grid->addWidget(label, r, 0);
        grid->addWidget(control, r, 1, 1, extra ? 1 : 2);
        if (extra)
            grid->addWidget(extra, r, 2);
    };
    row(0, QStringLiteral("Artist:"), Edit1);
    row(1, QStringLiteral("Title:"), Edit2);
    row(2, QStringLiteral("Album:"), Edit3);
    row(3, QStringLiteral("By:"), Edit4);
    row(4, QStringLiteral("Offset (ms):"), SpinEdit1);
    row(5, QStringLiteral("Music:"), Edit5, Button1);
    grid->addWidget(LRCLV, 6, 0, 1, 3);
    auto* play = new QHBoxLayout;
    play->addWidget(TB, 1);
    play->addWidget(StaticText1);
    play->addWidget(Button7);
    play->addWidget(Button8);
    grid->addLayout(play, 7, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {Button5, Button6, Button2, Button3})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(Button4);
    grid->addLayout(buttons, 8, 0, 1, 3);
    resize(620, 560);

    connect(Button1, &QPushButton::clicked, this, &TForm14::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm14::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm14::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button5, &QPushButton::clicked, this, &TForm14::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm14::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm14::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm14::Button8Click);
    connect(Timer1, &QTimer::timeout, this, &TForm14::Timer1Timer);
    connect(TB, &QSlider::valueChanged, this, &TForm14::TBChange);
    connect(LRCLV, &QTreeWidget::itemSelectionChanged, this, &TForm14::SelectionChanged);
    connect(LRCLV, &QTreeWidget::itemChanged, this, &TForm14::TimeEdited);
    // Edit6 is positioned by hand, so it has to be placed again after each scroll or it would stay
    // behind over another row.
    connect(LRCLV->verticalScrollBar(), &QScrollBar::valueChanged, this, &TForm14::PlaceEdit6);
    // textEdited is sent for typing and not for setText, so SelectionChanged can fill the box
    // without writing back into the row.
    connect(Edit6, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (QTreeWidgetItem* item = LRCLV->currentItem(); item && item->isSelected()) {
            Filling = true;
            item->setText(1, text);
            Filling = false;
        }
    });
    // The row already holds what was typed: Enter hands the keys back to the list.
    connect(Edit6, &QLineEdit::returnPressed, LRCLV, qOverload<>(&QWidget::setFocus));
    // A row clicked is a row to type into: its text box takes the keys.
    connect(LRCLV, &QTreeWidget::clicked, this, [this] {
        if (Edit6->isVisible())
            Edit6->setFocus(Qt::MouseFocusReason);
    });
}

TForm14::~TForm14()
{
    // The timer stops before the player closes, so no further tick asks a closed player for its
    // position.
    Timer1->stop();
    if (Player.Opened())
        Player.Close();
}

void TForm14::closeEvent(QCloseEvent* event)
{
    Timer1->stop();
    if (Player.Opened())
        Player.Close();
    QDialog::closeEvent(event);
}

bool TForm14::Previewing() const
{
    return Button8->property("Tag").toInt() == 1;
}

// Leaves ms untouched when the text cannot be read, so callers set their own default first.
bool TForm14::RowTimeMs(const QString& text, int& ms)
{
    // A row's time means what it will mean in the saved file.
    std::uint32_t time = 0;
    if (!LrcTimeTextToMs(text, time))
        return false;
    // The reader gives an unsigned 32-bit time; a value above INT_MAX is capped, since the cast
    // would otherwise turn it negative.
    ms = static_cast<int>(std::min<std::uint32_t>(time, INT_MAX));
    return true;
}

bool TForm14::IsValidTimeText(const QString& text)
{
    // The length test comes first and makes text[2] a valid index. "00:04" (5 characters) and
    // "00:04.050" (9) pass this line, while "100:00" fails because its third character is a digit.
    if (text.size() < 5 || text.size() > 9 || text[2] != QLatin1Char(':'))
        return false;
    const bool timeCharacters = std::all_of(text.begin(), text.end(), [](QChar ch) {
        return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char(':') || ch == QLatin1Char('.');
    });
    // A time the LRC reader cannot read would lose its line in the saved file.
    int ms = 0;
    return timeCharacters && RowTimeMs(text, ms);
}

bool TForm14::SetRowTime(QTreeWidgetItem* row, const QString& text)
{
    if (!row)
        return false;
    // When an edit arrives the cell already shows the new text, so the last accepted time is kept
    // apart under UserRole. It is what a refused edit is restored from.
    const QString old = row->data(0, Qt::UserRole).toString();
    // Without Filling, the setText calls below would raise itemChanged and lead back here through
    // TimeEdited.
    Filling = true;
    if (IsValidTimeText(text)) {
        row->setText(0, text);
        row->setData(0, Qt::UserRole, text);
        Filling = false;
        return true;
    }
    row->setText(0, old);
    // Cleared before the message, which runs its own event loop: an edit handled during it must
    // not be ignored.
    Filling = false;
    ShowMessage(this, QStringLiteral("Time value does not conform to [mm:SS.fff] or [mm:SS] format request!"),
                MsgIcon::Error);
    // The time's editor is gone with the message: the keys go back to the
    // list, not on to the first field of the dialog.
    LRCLV->setFocus();
    return false;
}

void TForm14::TimeEdited(QTreeWidgetItem* row, int column)
{
    if (Filling || column != 0)
        return;
    SetRowTime(row, row->text(0));
}

void TForm14::AddRow(const QString& time, const QString& text)
{
    // Setting the data and flags of an item already in the tree raises itemChanged, which
    // TimeEdited would take for a user's edit.
    Filling = true;
    auto* item = new QTreeWidgetItem(LRCLV, {time, text});
    item->setData(0, Qt::UserRole, time);
    // Tree items are not editable by default, so without this flag the list's edit triggers would
    // have no effect on the row.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    Filling = false;
}

void TForm14::FillFromList(const TLRCList& list)
{
    // Replaces all rows and tag fields. The preview also calls this to show the rows in sorted
    // order, so row pointers held from before are invalid afterwards.
    LRCLV->clear();
    Edit1->setText(list.ar);
    Edit2->setText(list.ti);
    Edit3->setText(list.al);
    Edit4->setText(list.by);
    SpinEdit1->setValue(list.Offset);
    // Count is kept within the size of Items, so a count that disagrees with the vector cannot
    // index past its end.
    const int count = std::clamp(list.Count, 0, static_cast<int>(list.Items.size()));
    for (int i = 0; i < count; ++i) {
        // Shown as a row added at that moment shows it: 4,050 ms is
        // "00:04.050", which the file reads back as the same time.
        const std::uint32_t ms = list.Items[static_cast<size_t>(i)].Time;
        AddRow(MsToLyricTime(static_cast<int>(std::min<std::uint32_t>(ms, INT_MAX))),
               list.Items[static_cast<size_t>(i)].Text);
    }
}

bool TForm14::LoadFromFile(const QString& fileName)
{
    // A file the program does not read as lyrics is named, and the rows stay.
    if (!TakeLyricFile(fileName, TLyricTaking::Chosen))
        return false;
    // If the text cannot be held, the previous file's must not stay in Opened: SaveLrcFile would
    // merge these rows into the wrong file.
    if (!Opened.Load(fileName))
        Opened = TLrcFileText();
    TLRCList list;
    // Each parse in this dialog uses Keep, so the text shown in a row and the text compared or
    // written on saving are read alike.
    ReadLrcFile(fileName, list, LrcWordTimes::Keep);
    FillFromList(list);
    return true;
}

QStringList TForm14::LrcLines() const
{
    QStringList lines;
    auto tag = [&](const char* name, const QLineEdit* edit) {
        // Both values go in through one arg call, so a title such as "%1" is written as typed and
        // not replaced in turn.
        if (!edit->text().isEmpty())
            lines.append(QStringLiteral("[%1:%2]").arg(QLatin1String(name), edit->text()));
    };
    tag("ar", Edit1);
    tag("ti", Edit2);
    tag("al", Edit3);
    tag("by", Edit4);
    if (SpinEdit1->value() != 0)
        lines.append(QStringLiteral("[offset:%1]").arg(SpinEdit1->value()));
    for (int i = 0; i < LRCLV->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = LRCLV->topLevelItem(i);
        // Times are written as every LRC writer of the program writes them,
        // with three millisecond digits, which every LRC reader takes for the
        // same time as the row shows.
        int ms = 0;
        // A time that cannot be read is written as it stands in the row, so the line is not
        // dropped here.
        const QString time = RowTimeMs(row->text(0), ms) ? LrcTimeToStr(static_cast<std::uint32_t>(ms)) : row->text(0);
        lines.append(QLatin1Char('[') + time + QLatin1Char(']') + row->text(1));
    }
    return lines;
}

bool TForm14::RefuseSubtitlesTarget(const QString& fileName)
{
    if (!IsSubRipFile(fileName))
        return false;
    ShowMessage(this,
                QStringLiteral("The lyrics were not saved: %1 holds SubRip subtitles, and LRC lyrics in its place "
                               "would leave nothing of them. Save them under another name, as an \".lrc\" file.")
                    .arg(QDir::toNativeSeparators(fileName)),
                MsgIcon::Error);
    return true;
}

bool TForm14::SaveLrcFile(const QString& fileName)
{
    // Button3Click refuses such names in its dialog already; the test is repeated here because
    // this method can also be called directly.
    if (RefuseSubtitlesTarget(fileName))
        return false;
    QString errorText;
    if (Opened.Loaded()) {
        // What the editor holds, as the lines it would write read; the
        // entries in the rows' order.
        const QStringList lines = LrcLines();
        TLRCList edited;
        // edited supplies the tags and the offset. Its entries are not used, because parsing a
        // whole list puts them in time order; the loop below reads line by line to keep the rows'
        // order.
        ParseLrcLines(lines, edited, LrcWordTimes::Keep);
        std::vector<TLRCRcd> entries;
        TLrcLine read;
        for (const QString& line : lines) {
            ReadLrcLine(line, LrcWordTimes::Keep, read);
            entries.insert(entries.end(), read.Entries.begin(), read.Entries.end());
        }
        // The edits go into a copy. Opened stays as loaded whether the write succeeds or fails, so
        // a later save starts from the same text again.
        TLrcFileText file = Opened;
        for (const auto& [kind, value] : {std::pair{TLrcTag::Kind::Artist, edited.ar}, {TLrcTag::Kind::Title, edited.ti},
                                          {TLrcTag::Kind::Album, edited.al}, {TLrcTag::Kind::By, edited.by}})
            file.SetTag(kind, value);
        // The offset is passed on even when it is 0, so resetting it in the editor also reaches a
        // file that had one.
        file.SetOffset(edited.Offset);
        file.SetEntries(entries);
        if (file.SaveToFile(fileName, &errorText))
            return true;
    } else {
        TqzStringList lines;
        lines.append(LrcLines());
        if (lines.SaveToFile(fileName))
            return true;
        errorText = lines.ErrorText;
    }
    ShowWriteFailure(this, TWriter::LyricFile, errorText);
    return false;
}

int TForm14::GetPostion() const
{
    const QTreeWidgetItem* row = LRCLV->currentItem();
    int ms = 0;
    if (!row || !row->isSelected() || !RowTimeMs(row->text(0), ms))
        return 0;
    // A row at 10,500 ms with an offset of 500 gives slider position 11,000. GetPostionString goes
    // the other way, so a row added at 11,000 is stored as 10,500 and selecting it leads back to
    // the same place.
    return ms + SpinEdit1->value();
}

QString TForm14::GetPostionString() const
{
    return MsToLyricTime(TB->value() - SpinEdit1->value());
}

bool TForm14::OpenMusic(const QString& fileName)
{
    // The name is shown even if opening fails below; Button8Click later reads the music file from
    // this field.
    Edit5->setText(fileName);
    if (Player.Opened()) {
        if (Button7->property("Tag").toInt() == 1)
            Button7Click();
        Player.Close();
    }
    if (!Player.Open(fileName))
        return false;
    // The unit is set before the length is read, because the slider's maximum and its values are
    // in milliseconds.
    Player.SetTimeFormatMs();
    TB->setMaximum(Player.GetLength());
    return true;
}

void TForm14::Button1Click()
{
    const QString file = ChooseFile(this, QStringLiteral("Music files|*.mp3;*.wav;*.wmv;*.asf;*.mpg;*.mpeg"),
                                    QString(), false, QString());
    if (file.isEmpty())
        return;
    // LastOpened may hold a music file as well as a lyrics file. Button3Click derives an ".lrc"
    // name from either, and Button8Click looks for music beside it.
    LastOpened = file;
    OpenMusic(file);
}

void TForm14::Button2Click()
{
    const QString file = ChooseFile(this, QStringLiteral("LRC lyrics file|*.lrc;*.srt"), QString(), false, QString());
    // A file refused is not the one the lyrics came from: the save does not propose it.
    if (!file.isEmpty() && LoadFromFile(file))
        LastOpened = file;
}

void TForm14::Button3Click()
{
    // The lyrics are saved as LRC: a SubRip file opened is proposed under its
    // name as an ".lrc" file, never its own name.
    QString proposed;
    if (!LastOpened.isEmpty() && QFileInfo::exists(LastOpened))
        proposed = LastOpened.endsWith(QLatin1String(".lrc"), Qt::CaseInsensitive)
                       ? LastOpened
                       : ChangeFileExt(LastOpened, QStringLiteral(".lrc"));
    // The music's name takes precedence: with "a.lrc" loaded and "b.mp3" as the music, "b.lrc" is
    // proposed.
    if (!Edit5->text().isEmpty() && QFileInfo::exists(Edit5->text()))
        proposed = ChangeFileExt(Edit5->text(), QStringLiteral(".lrc"));
    // Subtitles under that name too: the dialog opens in their folder, without a name.
    if (!proposed.isEmpty() && IsSubRipFile(proposed))
        proposed = QFileInfo(proposed).absolutePath() + QLatin1Char('/');
    // Subtitles are refused as the target before any question about replacing
    // them, and the dialog opens again for another name.
    const QString file = TakeOutputName(
        this, TWriter::LyricFile,
        AskAgainWhileRefused(
            [&](const TSaveRefusal& refuse) {
                return ChooseFile(this, QStringLiteral("LRC歌词文件|*.lrc"), proposed, true, QStringLiteral(".lrc"),
                                  refuse);
            },
            [this](const QString& name) { return RefuseSubtitlesTarget(name); }),
        QStringLiteral(".lrc"));
    if (!file.isEmpty())
        SaveLrcFile(file);
}

void TForm14::Button5Click()
{
    // The row goes to the end of the list whatever its time; Button8Click puts rows into time
    // order before a preview.
    AddRow(GetPostionString(), QString());
    QTreeWidgetItem* row = LRCLV->topLevelItem(LRCLV->topLevelItemCount() - 1);
    // This runs SelectionChanged, which pauses music that is playing outside a preview.
    LRCLV->setCurrentItem(row);
    LRCLV->scrollToItem(row);
    // The scroll may have moved the row after SelectionChanged placed the text box, so it is
    // placed once more.
    PlaceEdit6();
    // The new line's time is the moment it was added; what the user types
    // next is its text, so the row's text box takes the keys. Its time stays
    // editable by a click on the selected row.
    if (Edit6->isVisible())
        Edit6->setFocus(Qt::OtherFocusReason);
    else
        LRCLV->setFocus();
}

void TForm14::Button6Click()
{
    RemoveSelectedRows(LRCLV);
    // A list left without a selection hides the row's text box.
    SelectionChanged();
}

void TForm14::Button7Click()
{
    if (!Player.Opened())
        return;
    if (Music->Playing()) {
        Music->Pause();
        Button7->setText(QStringLiteral("&Play"));
        Button7->setProperty("Tag", 0);
        Timer1->stop();
        return;
    }
    // On failure the caption, the Tag and the timer are left unchanged, so the button does not
    // claim to be playing.
    if (!Music->Play()) {
        ShowCannotPlay(this, Music->PlayError());
        return;
    }
    Button7->setText(QStringLiteral("Stop"));
    Button7->setProperty("Tag", 1);
    // A pause by this button leaves the preview flag set. Playing again then continues the
    // preview, and its shorter interval of 300 ms has to be kept.
    if (!Previewing())
        Timer1->setInterval(600);
    Timer1->start();
}

void TForm14::Button8Click()
{
    if (Previewing()) {
        Button8->setProperty("Tag", 0);
        Button8->setText(QStringLiteral("&Preview"));
        // The music is paused, not closed, so the next preview of the same file goes on from here
        // unless the end is near.
        Music->Pause();
        Timer1->stop();
        return;
    }
    if (Edit5->text().isEmpty() || !QFileInfo(Edit5->text()).isFile()) {
        // Looks for music with the same base name beside the last opened file. Both extensions are
        // tried, so the ".wma" file is taken when both exist.
        for (const char* ext : {".mp3", ".wma"}) {
            const QString candidate = ChangeFileExt(LastOpened, QString::fromLatin1(ext));
            if (!LastOpened.isEmpty() && QFileInfo(candidate).isFile())
                Edit5->setText(candidate);
        }
    }
    if (Edit5->text().isEmpty() || !QFileInfo(Edit5->text()).isFile()) {
        ShowMessage(this, QStringLiteral("To preview synchronized lyrics, music files must be set location!"),
                    MsgIcon::Error);
        Button1->setFocus();
        return;
    }
    // The rows in time order, sorted in memory.
    const QStringList lines = LrcLines();
    TLRCList sorted;
    ParseLrcLines(lines, sorted, LrcWordTimes::Keep);
    FillFromList(sorted);

    if (Player.Opened()) {
        // QFileInfo compares the files meant, not the spelling of their paths, so the same file
        // written differently is not reopened.
        if (QFileInfo(Player.FileName()) != QFileInfo(Edit5->text())) {
            if (Player.Playing())
                Player.Stop();
            Player.Close();
        } else if (Music->Position() >= Music->Length() - 1000) {
            // In the last second the preview starts over: with a length of 200,000 ms, position
            // 199,000 goes back to 0 and 198,999 continues.
            Music->Seek(0);
        }
    }
    if (!Player.Opened()) {
        if (!Player.Open(Edit5->text()))
            return;
        Player.SetTimeFormatMs();
        TB->setMaximum(Player.GetLength());
    }
    // The list and the rows are filled from one parse, so entry i and row i are the same line.
    // Timer1Timer relies on this when it uses the cursor as a row number.
    ParseLrcLines(LrcLines(), PreviewList, LrcWordTimes::Keep);
    FillFromList(PreviewList);
    if (!Music->Play()) {
        ShowCannotPlay(this, Music->PlayError());
        return;
    }
    // The timer and the Tag are set after Play has succeeded; a failed start leaves the dialog
    // outside the preview.
    Timer1->setInterval(300);
    Timer1->start();
    Button8->setProperty("Tag", 1);
    Button8->setText(QStringLiteral("Stop"));
}

void TForm14::Timer1Timer()
{
    if (!Player.Opened())
        return;
    const int t = Music->Position();
    if (Music->Playing() || Previewing()) {
        // With signals on, setValue would call TBChange as if the slider had been moved. The label
        // is therefore set here by hand.
        const QSignalBlocker block(TB);
        TB->setValue(t);
        StaticText1->setText(GetPostionString());
    }
    if (!Previewing() || PreviewList.Count <= 0)
        return;
    MoveLrcCursor(PreviewList, t);
    // The cursor counts from 1, so 0 means that no line has been reached and row cursor - 1 is the
    // current one.
    const int cursor = PreviewList.Cursor;
    if (cursor <= 0 || cursor > LRCLV->topLevelItemCount())
        return;
    QTreeWidgetItem* row = LRCLV->topLevelItem(cursor - 1);
    LRCLV->setCurrentItem(row);
    // Keeps two earlier lines in view: at cursor 5 the current row has index 4 and the row with
    // index 2 goes to the top. Up to cursor 3 there is no such row to scroll to beyond the first.
    if (cursor >= 4)
        LRCLV->scrollToItem(LRCLV->topLevelItem(cursor - 3), QAbstractItemView::PositionAtTop);
}

bool TForm14::Dragging() const
{
    // valueChanged does not say who moved the slider. Focus together with a held left button is
    // taken as the user dragging it; other changes update the label without seeking.
    return TB->hasFocus() && (QApplication::mouseButtons() & Qt::LeftButton);
}

void TForm14::TBChange()
{
    if (TB->maximum() > 1000 && Dragging()) {
        // Read before the seek, so that music that was running goes on afterwards and paused music
        // stays paused. A preview plays on in either case.
        const bool playing = Music->Playing();
        Music->Seek(TB->value());
        if (Previewing() || playing)
            Music->Play();
    }
    StaticText1->setText(GetPostionString());
}

void TForm14::SelectionChanged()
{
    QTreeWidgetItem* row = LRCLV->currentItem();
    // An item can stay current without being selected, so both are tested before the row is
    // treated as the one being edited.
    if (!row || !row->isSelected()) {
        Edit6->hide();
        return;
    }
    PlaceEdit6();
    Edit6->setText(row->text(1));
    const int position = GetPostion();
    // In a preview the timer selects the rows, and moving the slider from here would work against
    // it. Otherwise running music is paused first, so the next tick does not pull the slider away
    // from the chosen row. Times at or past the slider's maximum are left alone.
    if (!Previewing() && position < TB->maximum()) {
        if (Music->Playing())
            Button7Click();
        const QSignalBlocker block(TB);
        TB->setValue(position);
        StaticText1->setText(GetPostionString());
    }
}

void TForm14::PlaceEdit6()
{
    QTreeWidgetItem* row = LRCLV->currentItem();
    if (!row || !row->isSelected()) {
        Edit6->hide();
        return;
    }
    const QRect cell = LRCLV->visualItemRect(row);
    // The text column begins where the time column ends, so the time stays uncovered and can still
    // be clicked. With a 90 pixel time column in a 600 pixel viewport the box starts at 90 and is
    // 510 wide; 20 is the least width.
    const int left = LRCLV->columnWidth(0);
    Edit6->setGeometry(left, cell.top(), std::max(20, LRCLV->viewport()->width() - left), cell.height() + 2);
    // The box is hidden once the row's top edge leaves the viewport and shown again by the next
    // call that finds it inside.
    Edit6->setVisible(cell.top() >= 0 && cell.top() < LRCLV->viewport()->height());
}
