/*
 * Edits karaoke lyrics as lines made of timed words and plays a music file beside them to show the
 * lyrics in time. Doc holds the data: SG shows its lines, Sg1 the words of the line at CurCell.
 * Edits in SG reach Doc through SyncRow, which rebuilds the words; edits in Sg1 go through
 * WordEdited, which rewrites the line's text from them. Filling is set while code writes cells, so
 * the grids' change handlers leave Doc alone. Loading fills Doc first and then the grids, saving
 * writes Doc, and Timer1 draws the line at the play position.
 */
#include "media/TForm57.h"
#include "album/PlayFailure.h"

#include "media/LyricLookup.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/SaveRefusal.h"
#include "platform/OutputName.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

// The index is the value stored in a line's Singer: FillLineRow turns the number into a name and
// SyncRow the name back into the number, so the order must stay.
const char* const SingerNames[] = {"Male", "Female", "Chorus"};
const QString EmptyTime = QStringLiteral("00:00.000");

// Times are typed through the mask "00:00.000"; durations take digits only.
class TMaskDelegate : public QStyledItemDelegate {
public:
    TMaskDelegate(QObject* parent, QString mask, bool digitsOnly)
        : QStyledItemDelegate(parent), Mask(std::move(mask)), DigitsOnly(digitsOnly) {}
    // Lets the base class make the editor, then narrows what it accepts. An editor that is not a
    // QLineEdit is returned as it is.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            if (!Mask.isEmpty())
                line->setInputMask(Mask);
            // The validator belongs to the editor and is deleted with it. The pattern also accepts
            // an empty cell, which WordEdited reads as 0.
            if (DigitsOnly)
                line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
        }
        return editor;
    }

private:
    // Empty when the column has no mask.
    QString Mask;
    bool DigitsOnly;
};

// Row 0 of a grid is its hidden header row, so the rows the user sees are
// numbered from 1: row r reads "r".
void NumberRows(QTableWidget* grid)
{
    // Renumbers from the top after each insertion or removal, reusing header items that exist, so
    // the numbers stay without gaps.
    for (int r = 0; r < grid->rowCount(); ++r) {
        QTableWidgetItem* item = grid->verticalHeaderItem(r);
        if (!item) {
            item = new QTableWidgetItem;
            grid->setVerticalHeaderItem(r, item);
        }
        item->setText(QString::number(r));
    }
}

} // namespace

TForm57::TForm57(QWidget* owner)
    : QDialog(owner), Music(std::make_unique<TPlayerTransport>(Player)), PreviewBmp(1, 1, PixelFormat::pf32bit),
      Style(RedYellowKaraokeStyle())
{
    setObjectName(QStringLiteral("Form57"));
    setWindowTitle(QStringLiteral("Create / Edit Kara OK lyrics"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    Edit2 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit2"));
    Edit3 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit3"));
    SpinEdit1 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    // A QSpinBox holds 0 to 99 by default and would clip a loaded offset. The full range also lets
    // an offset be negative, which shows the lines earlier.
    SpinEdit1->setRange(INT_MIN, INT_MAX);
    RadioButton1 = MakeNamed<QRadioButton>(this, QStringLiteral("RadioButton1"));
    RadioButton1->setText(QStringLiteral("Solo songs"));
    RadioButton1->setChecked(true);
    RadioButton2 = MakeNamed<QRadioButton>(this, QStringLiteral("RadioButton2"));
    RadioButton2->setText(QStringLiteral("Choral songs"));
    SG = MakeNamed<QTableWidget>(this, QStringLiteral("SG"));
    SetColumns(SG, {QStringLiteral("Begin"), QStringLiteral("End"), QStringLiteral("Lyrics"), QStringLiteral("Type")},
               {66 + 24, 66 + 24, 170 + 24, 50 + 24});
    Sg1 = MakeNamed<QTableWidget>(this, QStringLiteral("Sg1"));
    // The word grid is as wide as its headers read in full.
    const int wordColumns = SetColumns(Sg1, {QStringLiteral("Text"), QStringLiteral("Discoloration length")});
    for (QTableWidget* grid : {SG, Sg1}) {
        grid->verticalHeader()->setDefaultSectionSize(std::max(16, Edit1->sizeHint().height() - 3));
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        // Connected before the first setRowCount below, so the opening rows are numbered too. With
        // the grid as context the connection ends with it.
        for (auto rowsChanged : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(grid->model(), rowsChanged, grid, [grid] { NumberRows(grid); });
    }
    // A view does not take ownership of its delegates, so each one is given its grid as parent.
    SG->setItemDelegateForColumn(0, new TMaskDelegate(SG, QStringLiteral("00:00.000"), false));
    SG->setItemDelegateForColumn(1, new TMaskDelegate(SG, QStringLiteral("00:00.000"), false));
    Sg1->setItemDelegateForColumn(1, new TMaskDelegate(Sg1, QString(), true));
    AddLineButton = MakeButton(this, QStringLiteral("AddLineButton"), QStringLiteral("Add lyrics"));
    DeleteLineButton = MakeButton(this, QStringLiteral("DeleteLineButton"), QStringLiteral("Delete lyrics"));
    AddWordButton = MakeButton(this, QStringLiteral("AddWordButton"), QStringLiteral("Add text"));
    DeleteWordButton = MakeButton(this, QStringLiteral("DeleteWordButton"), QStringLiteral("Delete Text"));
    LoadButton = MakeButton(this, QStringLiteral("LoadButton"), QStringLiteral("Load lyrics file ..."));
    SaveButton = MakeButton(this, QStringLiteral("SaveButton"), QStringLiteral("Save lyrics file..."));
    Edit5 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit5"));
    Edit5->setReadOnly(true);
    BrowseButton = MakeButton(this, QStringLiteral("BrowseButton"), QStringLiteral("Browse"));
    PlayButton = MakeButton(this, QStringLiteral("PlayButton"), QStringLiteral("Play"));
    // Tag is the play state: 0 when idle, 1 while playing. PlayClick decides by it which way to
    // switch.
    PlayButton->setProperty("Tag", 0);
    PreviewButton = MakeButton(this, QStringLiteral("PreviewButton"), QStringLiteral("Preview"));
    PreviewButton->setProperty("Tag", 0);
    PreviewButton->hide();
    CloseButton = MakeButton(this, QStringLiteral("CloseButton"), QStringLiteral("&Close"));
    TB = MakeNamed<QSlider>(this, QStringLiteral("TB"));
    TB->setOrientation(Qt::Horizontal);
    // Nothing to seek in yet; BrowseClick sets the maximum to the length of the music.
    TB->setRange(0, 0);
    StaticText1 = MakeNamed<QLabel>(this, QStringLiteral("StaticText1"));
    StaticText1->setText(QStringLiteral("00:00.0"));
    Image1 = MakeNamed<QLabel>(this, QStringLiteral("Image1"));
    Image1->setMinimumSize(480, 48);
    Timer1 = new QTimer(this);
    // The timer is only set up here; PlayClick starts it once the music plays.
    Timer1->setInterval(60);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Artist:"), this), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Title:"), this), 0, 2);
    grid->addWidget(Edit2, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Album:"), this), 1, 0);
    grid->addWidget(Edit3, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Offset (ms):"), this), 1, 2);
    grid->addWidget(SpinEdit1, 1, 3);
    auto* mode = new QHBoxLayout;
    mode->addWidget(RadioButton1);
    mode->addWidget(RadioButton2);
    mode->addStretch();
    grid->addLayout(mode, 2, 0, 1, 4);
    grid->addWidget(SG, 3, 0, 1, 3);
    grid->addWidget(Sg1, 3, 3);
    auto* edits = new QHBoxLayout;
    for (QPushButton* button : {AddLineButton, DeleteLineButton, AddWordButton, DeleteWordButton, LoadButton, SaveButton})
        edits->addWidget(button);
    grid->addLayout(edits, 4, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Music:"), this), 5, 0);
    grid->addWidget(Edit5, 5, 1, 1, 2);
    grid->addWidget(BrowseButton, 5, 3);
    auto* play = new QHBoxLayout;
    play->addWidget(PlayButton);
    play->addWidget(PreviewButton);
    play->addWidget(TB, 1);
    play->addWidget(StaticText1);
    grid->addLayout(play, 6, 0, 1, 4);
    grid->addWidget(Image1, 7, 0, 1, 4);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(CloseButton);
    grid->addLayout(bottom, 8, 0, 1, 4);
    // Room for the row numbers of a long line and the scroll bar beside the columns.
    Sg1->setMinimumWidth(wordColumns + 2 * Sg1->frameWidth()
                         + Sg1->verticalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12
                         + Sg1->verticalScrollBar()->sizeHint().width());
    resize(820, 600);

    // A new document: one empty line.
    Doc.LineCount = 1;
    Doc.Lines.assign(1, TqzKLOKLineRcd{});
    // One row more than there are lines, as everywhere a row count is set from LineCount.
    SG->setRowCount(2);
    FillLineRow(1, Doc.Lines[0]);
    Sg1->setRowCount(2);
    SetCell(Sg1, 1, 0, QString());
    SetCell(Sg1, 1, 1, QStringLiteral("0"));
    // Row 0 of each grid is its fixed header row.
    for (QTableWidget* table : {SG, Sg1}) {
        table->setRowHidden(0, true);
        table->installEventFilter(this);
    }

    connect(AddLineButton, &QPushButton::clicked, this, &TForm57::AddLineClick);
    connect(DeleteLineButton, &QPushButton::clicked, this, &TForm57::DeleteLineClick);
    connect(AddWordButton, &QPushButton::clicked, this, &TForm57::AddWordClick);
    connect(DeleteWordButton, &QPushButton::clicked, this, &TForm57::DeleteWordClick);
    connect(LoadButton, &QPushButton::clicked, this, &TForm57::LoadClick);
    connect(SaveButton, &QPushButton::clicked, this, &TForm57::SaveClick);
    connect(BrowseButton, &QPushButton::clicked, this, &TForm57::BrowseClick);
    connect(PlayButton, &QPushButton::clicked, this, &TForm57::PlayClick);
    connect(PreviewButton, &QPushButton::clicked, this, &TForm57::PreviewClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(Timer1, &QTimer::timeout, this, &TForm57::Timer1Timer);
    // Row is -1 when the grid has no current cell, and then CurCell keeps its last value. CurCell
    // and WordCell hold the column in x and the row in y.
    connect(SG, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (Filling || row < 1)
            return;
        CurCell = QPoint(column, row);
        SyncRow();
    });
    // Takes the user's edit of the current cell. SyncRow reads the column from CurCell, so a
    // change in another cell would be taken for the wrong field.
    connect(SG, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (Filling || row != CurCell.y() || column != CurCell.x())
            return;
        SyncRow();
    });
    connect(Sg1, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (!Filling && row >= 1)
            WordCell = QPoint(column, row);
    });
    connect(Sg1, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!Filling)
            WordEdited(row, column);
    });
    // textEdited comes from typing only, not from setText, so the names LoadFile puts into the
    // edits are neither written back nor counted as typed.
    auto header = [this](QLineEdit* edit, QString TqzKLOKRcd::*field) {
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) { Doc.*field = text; });
    };
    header(Edit1, &TqzKLOKRcd::Artist);
    header(Edit2, &TqzKLOKRcd::Title);
    header(Edit3, &TqzKLOKRcd::Album);
    // Typed remembers which names came from the user; LoadFile keeps those when LRC or SRT lyrics
    // bring none of their own.
    for (QLineEdit* edit : {Edit1, Edit2, Edit3})
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { Typed.insert(edit); });
    // An emptied box leaves Doc.Offset as it was.
    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this](int value) {
        if (!Filling && !SpinEdit1->text().isEmpty())
            Doc.Offset = value;
    });
    // The modes stored are 0 for solo and 2 for choral; LoadFile shows any value other than 0 as
    // choral.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { Doc.Mode = 0; });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { Doc.Mode = 2; });
    // The value also changes when code moves the slider or lowers its maximum, so seeking needs
    // the focus and a held left button. Music of 1,000 ms or less is not seeked. Playing goes on
    // after the seek only if it was on before.
    connect(TB, &QSlider::valueChanged, this, [this](int value) {
        if (TB->maximum() > 1000 && TB->hasFocus() && (QApplication::mouseButtons() & Qt::LeftButton)) {
            Music->Seek(value);
            if (PlayButton->property("Tag").toInt() == 1 || PreviewButton->property("Tag").toInt() == 1)
                Music->Play();
        }
        StaticText1->setText(MsToLyricTime(value));
    });
}

// Repeats the shutdown of closeEvent, as a dialog can be destroyed without having received a close
// event.
TForm57::~TForm57()
{
    Timer1->stop();
    if (Player.Opened())
        Player.Close();
}

// A closed dialog may live on, and without the stop here its timer would keep ticking.
void TForm57::closeEvent(QCloseEvent* event)
{
    Timer1->stop();
    if (Player.Opened())
        Player.Close();
    QDialog::closeEvent(event);
}

bool TForm57::eventFilter(QObject* watched, QEvent* event)
{
    // Enter, and any key other than the arrows released in the line grid,
    // bring the line in step with its row.
    if (watched == SG && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // An arrow key that moves the current cell has already run SyncRow through
        // currentCellChanged.
        if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
            SyncRow();
    }
    return QDialog::eventFilter(watched, event);
}

// Writes a cell without setting off the change handlers, creating the item if the cell has none.
void TForm57::SetCell(QTableWidget* grid, int row, int column, const QString& text)
{
    // The earlier value is put back rather than false: FillWords and LoadFile call this with
    // Filling already set and need it to stay set.
    const bool filling = Filling;
    Filling = true;
    if (QTableWidgetItem* item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
    Filling = filling;
}

// A cell without an item, as clearContents or a new row leaves it, reads as empty.
QString TForm57::Cell(const QTableWidget* grid, int row, int column) const
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Grid rows count from 1 and Doc.Lines from 0, so row 3 gives Doc.Lines[2]. The header row and
// rows beyond LineCount or the vector give null. The pointer must not be kept across a change in
// the size of Doc.Lines, which can move the elements.
TqzKLOKLineRcd* TForm57::LineOfRow(int row)
{
    if (row < 1 || row > Doc.LineCount || row > static_cast<int>(Doc.Lines.size()))
        return nullptr;
    return &Doc.Lines[static_cast<size_t>(row) - 1];
}

void TForm57::FillLineRow(int row, const TqzKLOKLineRcd& line)
{
    SetCell(SG, row, 0, MsToLyricTime(line.BeginTime));
    SetCell(SG, row, 1, MsToLyricTime(line.EndTime));
    SetCell(SG, row, 2, line.Text);
    // SingerNames has three entries; a larger Singer would index past them, so the cell is left as
    // it is.
    if (line.Singer <= 2)
        SetCell(SG, row, 3, QString::fromLatin1(SingerNames[line.Singer]));
}

// Rebuilds the word grid from the line at CurCell; with no such line it shows the same single
// blank row as for a line without words.
void TForm57::FillWords()
{
    const TqzKLOKLineRcd* line = LineOfRow(CurCell.y());
    // WordCount and the vector can disagree, so the smaller wins: a count of 5 with 3 words stored
    // gives 3 rows, and a negative count gives none.
    const int words = line ? std::clamp(line->WordCount, 0, static_cast<int>(line->Words.size())) : 0;
    const bool filling = Filling;
    Filling = true;
    // Drops the items but keeps the row count, which is set afterwards for the new line.
    Sg1->clearContents();
    if (words > 0) {
        Sg1->setRowCount(words + 1);
        for (int k = 0; k < words; ++k) {
            SetCell(Sg1, k + 1, 0, line->Words[static_cast<size_t>(k)].Text);
            SetCell(Sg1, k + 1, 1, QString::number(line->Words[static_cast<size_t>(k)].Duration));
        }
    } else {
        Sg1->setRowCount(2);
        SetCell(Sg1, 1, 0, QString());
        SetCell(Sg1, 1, 1, QStringLiteral("0"));
    }
    Sg1->setRowHidden(0, true);
    Filling = filling;
}

// Carries the current row of SG into its line. Of the times and the singer only the one under
// CurCell is read, but the words are rebuilt whichever column is current.
void TForm57::SyncRow()
{
    TqzKLOKLineRcd* line = LineOfRow(CurCell.y());
    if (!line)
        return;
    const int row = CurCell.y();
    if (CurCell.x() == 0)
        line->BeginTime = LyricTimeToMs(Cell(SG, row, 0));
    else if (CurCell.x() == 1)
        line->EndTime = LyricTimeToMs(Cell(SG, row, 1));
    else if (CurCell.x() == 3) {
        // Looked for in this order, letter case kept: "Female" does not hold "Male".
        const QString type = Cell(SG, row, 3);
        // A type that holds none of the names leaves the singer unchanged.
        for (int singer = 0; singer < 3; ++singer)
            if (type.contains(QString::fromLatin1(SingerNames[singer]))) {
                line->Singer = static_cast<std::uint8_t>(singer);
                break;
            }
    }
    // The words come from the lyrics cell, not from the line's stored text, so the cell must be up
    // to date before this runs. The word grid is then refilled to match.
    line->WordCount = RebuildLineWords(Cell(SG, row, 2), *line);
    FillWords();
}

// Joins the word cells with nothing between them, so "He" and "llo" give "Hello"; a space has to
// be part of a word. Writing through SetCell keeps SyncRow from running and rebuilding the very
// words being edited.
void TForm57::LineTextFromWords(TqzKLOKLineRcd& line, int row)
{
    QString text;
    for (int k = 1; k < Sg1->rowCount(); ++k)
        text += Cell(Sg1, k, 0);
    line.Text = text;
    SetCell(SG, row, 2, text);
}

// Takes one edited word cell into the current line. A row without a stored word behind it, such as
// the blank one FillWords shows for a line without words, is passed over.
void TForm57::WordEdited(int row, int column)
{
    TqzKLOKLineRcd* line = LineOfRow(CurCell.y());
    if (!line || row < 1 || row > line->WordCount || row > static_cast<int>(line->Words.size()))
        return;
    TqzKLOKWordRcd& word = line->Words[static_cast<size_t>(row) - 1];
    if (column == 0) {
        word.Text = Cell(Sg1, row, 0);
        LineTextFromWords(*line, CurCell.y());
    } else if (column == 1) {
        const QString text = Cell(Sg1, row, 1).trimmed();
        bool ok = true;
        // An empty cell means 0. Digits too many for 64 bits make ok false, and the word keeps its
        // old duration.
        const qlonglong value = text.isEmpty() ? 0 : text.toLongLong(&ok);
        // A duration beyond what a word can hold is held at 65,535 ms.
        if (ok)
            word.Duration = ClampWordDuration(value);
    }
}

// Appends an empty line at the end, wherever the cursor is, and does nothing once KLOKMaxLines is
// reached.
void TForm57::AddLineClick()
{
    if (Doc.LineCount >= KLOKMaxLines)
        return;
    // Brings the vector to LineCount first, so that the new line lands where its row expects it:
    // with 3 lines it becomes Lines[3], shown in row 4.
    Doc.Lines.resize(static_cast<size_t>(Doc.LineCount));
    Doc.Lines.push_back(TqzKLOKLineRcd{});
    ++Doc.LineCount;
    SG->setRowCount(Doc.LineCount + 1);
    SetCell(SG, Doc.LineCount, 0, EmptyTime);
    SetCell(SG, Doc.LineCount, 1, EmptyTime);
    SetCell(SG, Doc.LineCount, 2, QString());
    SetCell(SG, Doc.LineCount, 3, QStringLiteral("Male"));
}

// Removes the current line by moving the later ones up, in the grid and in Doc together.
void TForm57::DeleteLineClick()
{
    const int r = CurCell.y();
    if (r < 1 || r >= SG->rowCount())
        return;
    const int last = SG->rowCount() - 1;
    // With 4 lines and row 2 deleted, row 2 takes row 3 and row 3 takes row 4; the spare last row
    // is then emptied and cut off.
    for (int row = r; row < last; ++row) {
        for (int c = 0; c < 4; ++c)
            SetCell(SG, row, c, Cell(SG, row + 1, c));
        if (TqzKLOKLineRcd* dst = LineOfRow(row); dst && LineOfRow(row + 1))
            CopyKLOKLine(*LineOfRow(row + 1), *dst);
    }
    for (int c = 0; c < 4; ++c)
        SetCell(SG, last, c, QString());
    // The document keeps at least one line: when only row 1 is left, its line is reset instead of
    // removed.
    if (last > 1) {
        SG->setRowCount(last);
        Doc.LineCount = std::max(1, Doc.LineCount - 1);
        Doc.Lines.resize(static_cast<size_t>(Doc.LineCount));
    } else if (TqzKLOKLineRcd* only = LineOfRow(1)) {
        *only = TqzKLOKLineRcd{};
    }
    // After the last row is deleted CurCell would point past the grid, so it is drawn back to the
    // new last row before the words are shown.
    CurCell.setY(std::min(CurCell.y(), SG->rowCount() - 1));
    FillWords();
}

void TForm57::AddWordClick()
{
    TqzKLOKLineRcd* line = LineOfRow(CurCell.y());
    if (!line || line->WordCount >= KLOKMaxWords)
        return;
    // Cuts off words stored beyond WordCount, so the new word is appended directly after the
    // counted ones.
    line->Words.resize(static_cast<size_t>(std::clamp(line->WordCount, 0, static_cast<int>(line->Words.size()))));
    line->Words.push_back(TqzKLOKWordRcd{});
    ++line->WordCount;
    const int row = Sg1->rowCount();
    Sg1->setRowCount(row + 1);
    SetCell(Sg1, row, 0, QString());
    SetCell(Sg1, row, 1, QStringLiteral("0"));
}

void TForm57::DeleteWordClick()
{
    TqzKLOKLineRcd* line = LineOfRow(CurCell.y());
    const int k = WordCell.y();
    if (!line || k < 1 || k >= Sg1->rowCount())
        return;
    const int last = Sg1->rowCount() - 1;
    // Moves the later words up one place: with 3 words and row 1 deleted, words 2 and 3 become 1
    // and 2. The size check keeps the copy inside the vector when the grid has more rows than
    // there are words.
    for (int row = k; row < last; ++row) {
        SetCell(Sg1, row, 0, Cell(Sg1, row + 1, 0));
        SetCell(Sg1, row, 1, Cell(Sg1, row + 1, 1));
        if (row < static_cast<int>(line->Words.size()))
            line->Words[static_cast<size_t>(row) - 1] = line->Words[static_cast<size_t>(row)];
    }
    SetCell(Sg1, last, 0, QString());
    SetCell(Sg1, last, 1, QString());
    if (last > 1) {
        Sg1->setRowCount(last);
        line->WordCount = std::max(0, line->WordCount - 1);
        // The smaller of the two sizes is used so that this can only shorten the vector, not add
        // blank words.
        line->Words.resize(static_cast<size_t>(std::min<int>(line->WordCount, line->Words.size())));
    } else {
        // The only word's row stays, emptied: so does the line, which would
        // otherwise keep a word the grid no longer shows, and save it.
        line->Words.clear();
        line->WordCount = 0;
    }
    // The lyrics cell must lose the word too, or the next SyncRow would build it again from the
    // old text.
    LineTextFromWords(*line, CurCell.y());
}

// Reads a lyrics file into Doc by its extension, then fills the edits and grids from Doc. After a
// failed read the message is shown and the form is still filled from what Doc then holds.
void TForm57::LoadFile(const QString& fileName)
{
    // A file the program does not read as lyrics is named; the document stays.
    if (!TakeLyricFile(fileName, TLyricTaking::Chosen))
        return;
    // The SyncRow at the end works on the first line; a position left from the previous document
    // could lie beyond the new one.
    CurCell = QPoint(0, 1);
    const QString ext = QFileInfo(fileName).suffix().toLower();
    QString errorText;
    bool ok = true;
    // Both are cleared before reading, so after a failed load saving does not go by the file
    // opened earlier.
    OpenedFile.clear();
    OpenedKlok.clear();
    // Only this format fills OpenedKlok, and SaveTo chooses its way of writing by whether that is
    // empty.
    if (ext == QLatin1String("qzklok"))
        ok = LoadKLOKFile(Doc, fileName, &errorText, &OpenedKlok);
    else if (ext == QLatin1String("ksc"))
        ok = LoadKscFile(Doc, fileName, &errorText);
    else if (ext == QLatin1String("lrc") || ext == QLatin1String("srt")) {
        ok = LrcFileToKLOK(Doc, fileName, &errorText);
        // An LRC times lines, not characters: each character starts with its
        // share of the line, for the user to tune.
        if (ok)
            for (TqzKLOKLineRcd& line : Doc.Lines)
                SpreadLineTimeOverWords(line);
        // LRC lyrics carry no album, and may carry no artist or title: a name
        // the last file put there is that file's, not theirs; one the user
        // typed stays.
        if (ok)
            for (const auto& [edit, field] : {std::pair{Edit1, &TqzKLOKRcd::Artist}, {Edit2, &TqzKLOKRcd::Title},
                                              {Edit3, &TqzKLOKRcd::Album}})
                if (field == &TqzKLOKRcd::Album || (Doc.*field).isEmpty())
                    Doc.*field = Typed.count(edit) ? edit->text() : QString();
    }
    if (ok)
        OpenedFile = fileName;
    else
        ShowMessage(this, errorText, MsgIcon::Error);
    // The form needs a first line: row 1 is filled from Lines[0] below without a further check.
    if (Doc.LineCount <= 0 || Doc.Lines.empty()) {
        Doc.LineCount = 1;
        Doc.Lines.assign(1, TqzKLOKLineRcd{});
    }
    // A count above the lines really read is lowered, so a count of 10 with 8 lines gives 8, and
    // the loop below stays inside the vector.
    Doc.LineCount = std::min<int>(Doc.LineCount, Doc.Lines.size());
    // Held over the whole fill, as changing the row count or the spin box would otherwise call
    // handlers that write to Doc or move CurCell.
    Filling = true;
    SG->setRowCount(Doc.LineCount + 1);
    SG->setRowHidden(0, true);
    for (int i = 0; i < Doc.LineCount; ++i)
        FillLineRow(i + 1, Doc.Lines[static_cast<size_t>(i)]);
    // A name the file replaced is the file's now.
    for (const auto& [edit, value] : {std::pair{Edit1, &Doc.Artist}, {Edit2, &Doc.Title}, {Edit3, &Doc.Album}}) {
        // Must come before setText, which would make the two equal and leave the name marked as
        // typed.
        if (edit->text() != *value)
            Typed.erase(edit);
        edit->setText(*value);
    }
    SpinEdit1->setValue(Doc.Offset);
    (Doc.Mode != 0 ? RadioButton2 : RadioButton1)->setChecked(true);
    Filling = false;
    FillLineRow(1, Doc.Lines[0]);
    // CurCell is at row 1, so this brings the word grid to the first line.
    SyncRow();
}

void TForm57::LoadClick()
{
    const QString file = ChooseFile(this, QStringLiteral("Lyrics files (*.qzklok;*.ksc;*.lrc;*.srt)|*.qzklok;*.ksc;*.lrc;*.srt"),
                                    QString(), false, QString());
    if (!file.isEmpty())
        LoadFile(file);
}

// Writes Doc and returns true only when the file was written. Lyrics read from a qzklok file are
// saved with the data kept in OpenedKlok; otherwise the name is first checked against the lyrics
// file that was read, here as well as in SaveClick.
bool TForm57::SaveTo(const QString& fileName)
{
    if (OpenedKlok.isEmpty() && RefuseKaraokeOverItsLyrics(this, fileName, OpenedFile))
        return false;
    QString errorText;
    if (OpenedKlok.isEmpty() ? SaveKLOKFile(Doc, fileName, &errorText)
                             : SaveKLOKFileOver(Doc, OpenedKlok, fileName, &errorText))
        return true;
    ShowWriteFailure(this, TWriter::KaraokeFile, errorText);
    return false;
}

void TForm57::SaveClick()
{
    // The lyrics file read is refused before any question about replacing
    // it, and the dialog opens again for another name.
    const QString file = TakeOutputName(
        this, TWriter::KaraokeFile,
        AskAgainWhileRefused(
            [this](const TSaveRefusal& refuse) {
                // The refusal is handed to the dialog, which can then turn down a name while
                // choosing. An empty result means there is nothing to save.
                return ChooseFile(this, QStringLiteral("卡拉OK歌词文件 (*.qzklok)|*.qzklok"), QString(), true,
                                  QStringLiteral(".qzklok"), refuse);
            },
            [this](const QString& name) {
                return OpenedKlok.isEmpty() && RefuseKaraokeOverItsLyrics(this, name, OpenedFile);
            }),
        QStringLiteral(".qzklok"));
    if (!file.isEmpty())
        SaveTo(file);
}

void TForm57::BrowseClick()
{
    const QString file = ChooseFile(this, QStringLiteral("Musics|*.mp3;*.mpg;*.mpeg;*.wma;*.wav"), QString(), false, QString());
    if (file.isEmpty())
        return;
    Edit5->setText(file);
    // Playing music is paused and the button set back to Play before the player closes; with Tag
    // still 1 the next click would pause instead of starting the new file.
    if (Player.Opened()) {
        if (Music->Playing()) {
            Music->Pause();
            PlayButton->setText(QStringLiteral("Play"));
            PlayButton->setProperty("Tag", 0);
        }
        Player.Close();
    }
    // The slider counts in ms, the unit of Length and Position, so its value can go to Seek
    // unchanged.
    if (Player.Open(file))
        TB->setMaximum(Music->Length());
}

// Switches between playing and pausing by the button's Tag; PreviewClick relies on this too.
void TForm57::PlayClick()
{
    if (!Player.Opened())
        return;
    if (PlayButton->property("Tag").toInt() == 0) {
        // Caption, Tag and timer change only after playing has begun, so a failed start leaves the
        // button ready for another try.
        if (!Music->Play()) {
            ShowCannotPlay(this, Music->PlayError());
            return;
        }
        PlayButton->setText(QStringLiteral("Stop"));
        PlayButton->setProperty("Tag", 1);
        Timer1->start();
    } else {
        // Although the button reads "Stop", the music is only paused and the player stays open.
        PlayButton->setText(QStringLiteral("Play"));
        PlayButton->setProperty("Tag", 0);
        Music->Pause();
    }
}

void TForm57::PreviewClick()
{
    // PlayClick is a toggle, so music already playing is paused first; otherwise the call after
    // the seek would pause it instead of starting it.
    if (PlayButton->property("Tag").toInt() == 1)
        PlayClick();
    Music->Seek(0);
    PlayClick();
}

// Finds the first line whose span, shifted by the offset, holds the position, both ends included.
// With an offset of -500 a line from 10,000 to 12,000 ms is found from 9,500 to 11,500. Between
// lines the current one is returned, so it stays on show until the next begins.
int TForm57::GetKLOKID(int position) const
{
    for (int i = 0; i < Doc.LineCount && i < static_cast<int>(Doc.Lines.size()); ++i) {
        const TqzKLOKLineRcd& line = Doc.Lines[static_cast<size_t>(i)];
        // Added in 64 bits, as a large time plus a large offset could overflow an int.
        if (static_cast<std::int64_t>(line.BeginTime) + Doc.Offset <= position
            && position <= static_cast<std::int64_t>(line.EndTime) + Doc.Offset)
            return i;
    }
    return CurLine;
}

void TForm57::Timer1Timer()
{
    if (!Player.Opened())
        return;
    const int position = Music->Position();
    {
        // Without the blocker the slider's handler would run on each tick and could seek while the
        // user holds the mouse button. The time label is therefore set separately below.
        const QSignalBlocker block(TB);
        TB->setValue(position);
    }
    StaticText1->setText(MsToLyricTime(position));
    CurLine = GetKLOKID(position);
    // CurLine can be left over from a longer document, so it is checked again. Taking the offset
    // from the position turns it back into the line's own time: 9,500 with an offset of -500 is
    // drawn as 10,000.
    if (CurLine >= 0 && CurLine < static_cast<int>(Doc.Lines.size()))
        DrawKLOKLine(Doc.Lines[static_cast<size_t>(CurLine)], position - Doc.Offset, Style, PreviewBmp);
    // With no line to draw, the bitmap still holds the last picture and is shown again.
    Image1->setPixmap(QPixmap::fromImage(PreviewBmp.ToQImage()));
}
