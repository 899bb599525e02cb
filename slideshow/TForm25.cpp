/*
 * Builds a three-page dialog that collects the settings of a jigsaw game and writes the game as a
 * program file. All three pages sit in one layout, and ShowPanel lets one of them show at a time.
 * The list rows hold the block counts as text: selecting a row loads them into two floating spin
 * boxes, and each change there is written straight back to the row. Game() gathers the controls
 * into one TJigsawGame, so the build step needs no state of its own. FillLevels has to run before
 * the build for the game to have any levels.
 */
#include "slideshow/TForm25.h"

#include "album/AlbumModel.h"
#include "platform/WizardRules.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "album/PlayerPackage.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/WizardControls.h"
#include "platform/OutputName.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These index the row texts and the header sections alike, so they must match the order of the
// headings in the constructor and of the strings in FillLevels. Column 0 holds the caption, the
// check box and the icon.
constexpr int HorizontalColumn = 1;
constexpr int VerticalColumn = 2;

QCheckBox* Check(QWidget* parent, const QString& name, const QString& caption, bool checked)
{
    auto* box = MakeNamed<QCheckBox>(parent, name);
    box->setText(caption);
    box->setChecked(checked);
    return box;
}

QLineEdit* Line(QWidget* parent, const QString& name, const QString& text)
{
    auto* edit = MakeNamed<QLineEdit>(parent, name);
    edit->setText(text);
    return edit;
}

} // namespace

// StubFolder is set in the initializer list because the body already uses it for the default icon
// path. Assigning another folder later changes where the build looks, but not the path shown in
// Edit8.
TForm25::TForm25(QWidget* owner) : QDialog(owner), StubFolder(ProgramFolder())
{
    setObjectName(QStringLiteral("Form25"));
    setWindowTitle(QStringLiteral("Build jigsaw puzzle"));
    // A default-constructed game supplies the starting values, so the page defaults and the
    // model's defaults cannot drift apart.
    const TJigsawGame defaults;
    // Held as a replaceable function so that the build can get its file name without this dialog.
    // It must not be left empty: calling an empty std::function throws.
    ChooseSaveFile = [this](const QString& filter, const QString& defaultExt) {
        return ChooseSaveFileDialog(this, filter, defaultExt);
    };

    auto* layout = new QVBoxLayout(this);
    // Page 1: title and options.
    Panel1 = MakeNamed<QWidget>(this, QStringLiteral("Panel1"));
    auto* page1 = new QFormLayout(Panel1);
    Edit1 = Line(Panel1, QStringLiteral("Edit1"), defaults.Title);
    Edit1->setMaxLength(60);
    page1->addRow(QStringLiteral("Title:"), Edit1);
    Ck1 = Check(Panel1, QStringLiteral("Ck1"), QStringLiteral("Can output photos"), defaults.CanOutputPhotos);
    Ck2 = Check(Panel1, QStringLiteral("Ck2"), QStringLiteral("Auto save game state"), defaults.AutoSaveState);
    page1->addRow(Ck1);
    page1->addRow(Ck2);
    BitBtn6 = MakeButton(Panel1, QStringLiteral("BitBtn6"), QStringLiteral("&Next"));

    // Page 2: the levels.
    Panel2 = MakeNamed<QWidget>(this, QStringLiteral("Panel2"));
    auto* page2 = new QVBoxLayout(Panel2);
    LV1 = MakeNamed<QTreeWidget>(Panel2, QStringLiteral("LV1"));
    LV1->setRootIsDecorated(false);
    LV1->setIconSize(QSize(32, 32));
    page2->addWidget(LV1);
    // The count editors float over the selected row's two count columns.
    SpinEdit1 = MakeNamed<QSpinBox>(Panel2, QStringLiteral("SpinEdit1"));
    SpinEdit2 = MakeNamed<QSpinBox>(Panel2, QStringLiteral("SpinEdit2"));
    // The range limits what the user can enter to 3 to 10 blocks. The editors start hidden since
    // no row is selected yet.
    for (QSpinBox* spin : {SpinEdit1, SpinEdit2}) {
        spin->setRange(3, 10);
        spin->resize(spin->sizeHint());
        spin->hide();
    }
    // Each column wide enough for its heading and, for the counts, for an
    // editor; the list shows every column and several rows when the page opens.
    const QFontMetrics headingMetrics(LV1->header()->font());
    constexpr int HeadingPadding = 24;
    constexpr int VisibleRows = 6;
    const QStringList headings{QStringLiteral("Photos (each photo as a level)"),
                               QStringLiteral("Horizontal split blocks"), QStringLiteral("Vertical split blocks")};
    QList<int> widths;
    for (int column = 0; column < headings.size(); ++column) {
        int width = headingMetrics.horizontalAdvance(headings[column]) + HeadingPadding;
        // Only the two count columns carry an editor, so column 0 is sized by its heading alone.
        if (column != 0)
            width = std::max(width, SpinEdit1->sizeHint().width() + 6);
        widths << width;
    }
    const int listWidth = SetColumns(LV1, headings, widths);
    const int frame = 2 * LV1->frameWidth();
    // Frame and scroll bar are added so that the columns still fit when the vertical bar appears.
    // The height allows 36 pixels a row, the 32-pixel icon and 4 of padding: 6 rows take 216
    // pixels plus header and frame.
    LV1->setMinimumSize(listWidth + frame + LV1->verticalScrollBar()->sizeHint().width(),
                        LV1->header()->sizeHint().height() + VisibleRows * (32 + 4) + frame);
    BitBtn1 = MakeButton(Panel2, QStringLiteral("BitBtn1"), QStringLiteral("&Previous"));
    BitBtn2 = MakeButton(Panel2, QStringLiteral("BitBtn2"), QStringLiteral("&Next"));

    // Page 3: menus, description, icon and build.
    Panel3 = MakeNamed<QWidget>(this, QStringLiteral("Panel3"));
    auto* page3 = new QFormLayout(Panel3);
    Ck3 = Check(Panel3, QStringLiteral("Ck3"), QStringLiteral("Display the Help menu, caption:"), defaults.ShowHelpMenu);
    Edit2 = Line(Panel3, QStringLiteral("Edit2"), defaults.HelpCaption);
    page3->addRow(Ck3, Edit2);
    Ck4 = Check(Panel3, QStringLiteral("Ck4"), QStringLiteral("Under the Help menu displays the game instructions:"),
                defaults.ShowInstructions);
    Edit3 = Line(Panel3, QStringLiteral("Edit3"), defaults.InstructionsCaption);
    page3->addRow(Ck4, Edit3);
    Memo1 = MakeNamed<QPlainTextEdit>(Panel3, QStringLiteral("Memo1"));
    Memo1->setPlainText(defaults.Description);
    page3->addRow(Memo1);
    Ck5 = Check(Panel3, QStringLiteral("Ck5"), QStringLiteral("Displays the author mail menu:"), defaults.ShowMail);
    Edit4 = Line(Panel3, QStringLiteral("Edit4"), defaults.MailCaption);
    Edit5 = Line(Panel3, QStringLiteral("Edit5"), defaults.MailAddress);
    page3->addRow(Ck5, Edit4);
    // The empty label keeps the address field in the field column, right under its caption field.
    page3->addRow(QString(), Edit5);
    Ck6 = Check(Panel3, QStringLiteral("Ck6"), QStringLiteral("Displays the author's home page menu:"),
                defaults.ShowHomePage);
    Edit6 = Line(Panel3, QStringLiteral("Edit6"), defaults.HomePageCaption);
    Edit7 = Line(Panel3, QStringLiteral("Edit7"), defaults.HomePageAddress);
    page3->addRow(Ck6, Edit6);
    page3->addRow(QString(), Edit7);
    Edit8 = Line(Panel3, QStringLiteral("Edit8"), IncludeTrailingSlash(StubFolder) + QStringLiteral("Icon/Game.ico"));
    // Read-only, so the path changes only through the browse button or when the build resolves it.
    Edit8->setReadOnly(true);
    BitBtn19 = MakeButton(Panel3, QStringLiteral("BitBtn19"), QStringLiteral("&Browse..."));
    auto* iconRow = new QHBoxLayout;
    iconRow->addWidget(Edit8);
    iconRow->addWidget(BitBtn19);
    page3->addRow(QStringLiteral("Icon:"), iconRow);
    Pb = MakeNamed<QProgressBar>(Panel3, QStringLiteral("Pb"));
    Pb->hide();
    page3->addRow(Pb);
    BitBtn20 = MakeButton(Panel3, QStringLiteral("BitBtn20"), QStringLiteral("&Previous"));
    BitBtn21 = MakeButton(Panel3, QStringLiteral("BitBtn21"), QStringLiteral("&Build..."));

    // Hidden widgets take no room in a layout, so the one visible page gets all the space above
    // the buttons.
    for (QWidget* panel : {Panel1, Panel2, Panel3})
        layout->addWidget(panel, 1);
    // The first page's button row is kept because its size hint stands for the button area in the
    // window size below.
    QWidget* row = WizardButtonRow(Panel1, {{}, {BitBtn6}, {}, {}});
    WizardButtonRow(Panel2, {{BitBtn1}, {BitBtn2}, {}, {}});
    WizardButtonRow(Panel3, {{BitBtn20}, {BitBtn21}, {}, {}});
    // The wizard opens at the size of its largest page: the first page alone
    // would give a window too narrow for its title, and every later page
    // would resize it.
    QSize pageSize;
    // Width and height are maximized separately: pages of 300 x 200 and 250 x 400 give 300 x 400.
    for (QWidget* panel : {Panel1, Panel2, Panel3})
        pageSize = pageSize.expandedTo(panel->sizeHint());
    pageSize.rheight() += layout->spacing() + row->sizeHint().height();
    resize(pageSize.expandedTo(QSize(row->sizeHint().width(), 0)).grownBy(layout->contentsMargins()));
    ShowPanel(Panel1);

    connect(BitBtn6, &QPushButton::clicked, this, &TForm25::BitBtn6Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm25::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm25::BitBtn2Click);
    connect(BitBtn20, &QPushButton::clicked, this, &TForm25::BitBtn20Click);
    connect(BitBtn19, &QPushButton::clicked, this, &TForm25::BitBtn19Click);
    connect(BitBtn21, &QPushButton::clicked, this, &TForm25::BitBtn21Click);
    connect(LV1, &QTreeWidget::itemSelectionChanged, this, &TForm25::LV1SelectItem);
    // Scrolling, resizing a column or the list moves the selected row.
    connect(LV1->verticalScrollBar(), &QScrollBar::valueChanged, this, &TForm25::LV1CustomDraw);
    connect(LV1->header(), &QHeaderView::sectionResized, this, &TForm25::LV1CustomDraw);
    // The list has no signal for its own move or resize, so these events are caught in
    // eventFilter.
    LV1->installEventFilter(this);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm25::SpinEdit1Change);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, &TForm25::SpinEdit2Change);
    // The clicked signal comes from the user's action, not from setChecked, so setting these boxes
    // in code does not tick Ck3.
    connect(Ck4, &QCheckBox::clicked, this, &TForm25::Ck4Click);
    connect(Ck5, &QCheckBox::clicked, this, &TForm25::Ck5Click);
    connect(Ck6, &QCheckBox::clicked, this, &TForm25::Ck6Click);
}

// Replaces all rows. The captions decide how many there are; a missing or null thumbnail only
// leaves a white icon. Row order must be photo order, since Game() uses the row number as the
// level's index.
void TForm25::FillLevels(const QStringList& captions, const QList<QImage>& thumbnails)
{
    LV1->clear();
    for (int i = 0; i < captions.size(); ++i) {
        const TJigsawLevelRcd blocks = JigsawDefaultBlocks(i);
        auto* row = new QTreeWidgetItem(LV1, {captions[i], QString::number(blocks.Horizontal),
                                              QString::number(blocks.Vertical)});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // The check box is drawn only once a check state is set; the flag alone just permits the
        // user to change it.
        row->setCheckState(0, Qt::Checked);
        // The thumbnail on white, stretched to 32 x 32.
        QImage icon(32, 32, QImage::Format_RGB32);
        icon.fill(Qt::white);
        // The index test must come first, as the thumbnail list may be shorter than the captions.
        if (i < thumbnails.size() && !thumbnails[i].isNull()) {
            QImage white(thumbnails[i].size(), QImage::Format_RGB32);
            white.fill(Qt::white);
            // Painting onto white before scaling makes transparent areas white and keeps dark
            // fringes out of the smooth scaling. The temporary painter ends with this statement,
            // so the image is finished before it is scaled.
            QPainter(&white).drawImage(0, 0, thumbnails[i]);
            icon = white.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        row->setIcon(0, QIcon(QPixmap::fromImage(icon)));
    }
}

// Reads the counts from the row texts rather than the spin boxes, which show just the selected
// row.
TJigsawGame TForm25::Game() const
{
    TJigsawGame game;
    game.Title = Edit1->text();
    game.CanOutputPhotos = Ck1->isChecked();
    game.AutoSaveState = Ck2->isChecked();
    for (int i = 0; i < LV1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = LV1->topLevelItem(i);
        // Unticked rows are passed on too, marked as not chosen, so the numbering stays that of
        // the list: with the second of three rows unticked, the levels are still 0, 1 and 2.
        game.Levels.push_back(TJigsawLevel{i, row->checkState(0) == Qt::Checked,
                                           row->text(HorizontalColumn).toInt(), row->text(VerticalColumn).toInt()});
    }
    game.ShowHelpMenu = Ck3->isChecked();
    game.HelpCaption = Edit2->text();
    game.ShowInstructions = Ck4->isChecked();
    game.InstructionsCaption = Edit3->text();
    game.Description = Memo1->toPlainText();
    game.ShowMail = Ck5->isChecked();
    game.MailCaption = Edit4->text();
    game.MailAddress = Edit5->text();
    game.ShowHomePage = Ck6->isChecked();
    game.HomePageCaption = Edit6->text();
    game.HomePageAddress = Edit7->text();
    game.IconFile = Edit8->text();
    return game;
}

void TForm25::HidePanels()
{
    for (QWidget* panel : {Panel1, Panel2, Panel3})
        panel->hide();
}

// Hides every page before showing one, so two pages never share the layout. The last argument
// names the page's forward button: Next on the first two pages, Build on the third.
void TForm25::ShowPanel(QWidget* panel)
{
    HidePanels();
    panel->show();
    WizardPageShown({Panel1, Panel2, Panel3}, panel, panel == Panel1 ? BitBtn6 : panel == Panel2 ? BitBtn2 : BitBtn21);
}

void TForm25::BitBtn6Click() { ShowPanel(Panel2); }
void TForm25::BitBtn1Click() { ShowPanel(Panel1); }
void TForm25::BitBtn2Click() { ShowPanel(Panel3); }
void TForm25::BitBtn20Click() { ShowPanel(Panel2); }

void TForm25::LV1SelectItem()
{
    const QList<QTreeWidgetItem*> selected = LV1->selectedItems();
    if (selected.isEmpty()) {
        // With no row to write to, the editors would float over nothing.
        SpinEdit1->hide();
        SpinEdit2->hide();
        return;
    }
    // Loading the row's counts must not write them back as typed.
    const QSignalBlocker block1(SpinEdit1);
    // Both blockers last to the end of the function, covering the two setValue calls below.
    const QSignalBlocker block2(SpinEdit2);
    SpinEdit1->setValue(selected.first()->text(HorizontalColumn).toInt());
    SpinEdit2->setValue(selected.first()->text(VerticalColumn).toInt());
    PlaceSpinEdits(selected.first());
    SpinEdit1->show();
    SpinEdit2->show();
}

// The item's rectangle is relative to the viewport, hence the added offset: a viewport at y 24 and
// a row at 72 give 96. A row scrolled up gives a value smaller than the viewport's y.
int TForm25::RowTop(QTreeWidgetItem* item) const
{
    // The row's top edge in the list's own coordinates (below its header).
    return LV1->viewport()->y() + LV1->visualItemRect(item).top();
}

void TForm25::PlaceSpinEdits(QTreeWidgetItem* item)
{
    // The editors are children of Panel2, not of the list, so the list's own position is added.
    // Subtracting the header offset follows horizontal scrolling. A list at x 9, viewport at 1,
    // first column of 200 and no scrolling give 212.
    const int left = LV1->x() + LV1->viewport()->x() + LV1->columnWidth(0) - LV1->header()->offset() + 2;
    // Centers the editor on the 32-pixel icon height and moves it 2 pixels down: an editor 24 high
    // starts 4 + 2 = 6 pixels below the row's top.
    const int top = RowTop(item) + LV1->y() + (32 - SpinEdit1->height()) / 2 + 2;
    // Each editor covers its own column: the first ends 2 pixels before the
    // vertical column, the second starts 2 pixels into it.
    SpinEdit1->setGeometry(left, top, std::max(1, LV1->columnWidth(HorizontalColumn) - 2), SpinEdit1->height());
    // QRect::right() is the last pixel inside, hence the + 1. From left 212 with a 140-pixel
    // column, the first editor is 138 wide and right() is 349, so the second starts at 352, where
    // its column starts at 350. The max keeps the width positive when a column is dragged almost
    // shut.
    SpinEdit2->setGeometry(SpinEdit1->geometry().right() + 1 + 2, top,
                           std::max(1, LV1->columnWidth(VerticalColumn) - 4), SpinEdit2->height());
    // Both are siblings of the list and must be stacked above it to be seen and clicked.
    SpinEdit1->raise();
    SpinEdit2->raise();
}

void TForm25::LV1CustomDraw()
{
    const QList<QTreeWidgetItem*> selected = LV1->selectedItems();
    if (selected.isEmpty())
        return;
    // Only while the row is in sight: not scrolled under the header nor past
    // the list's bottom.
    const int top = RowTop(selected.first());
    // Only the row's top edge is tested, so a row cut off at the bottom keeps its editors, while
    // one partly under the header loses them. With the viewport at 24 and a list 220 high, tops
    // from 24 to 220 count as in sight.
    const bool inSight = top >= std::max(16, LV1->viewport()->y()) && top <= LV1->height();
    SpinEdit1->setVisible(inSight);
    SpinEdit2->setVisible(inSight);
    if (inSight)
        PlaceSpinEdits(selected.first());
}

bool TForm25::eventFilter(QObject* watched, QEvent* event)
{
    // The list moves inside Panel2 as well as resizing, and either shifts where the editors
    // belong. The event is then passed on, never swallowed.
    if (watched == LV1 && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        LV1CustomDraw();
    return QDialog::eventFilter(watched, event);
}

void TForm25::SpinEdit1Change()
{
    const QList<QTreeWidgetItem*> selected = LV1->selectedItems();
    // While the user has cleared the box to type a new number its text is empty; the row then
    // keeps its last count instead of a blank that would read as 0.
    if (!selected.isEmpty() && !SpinEdit1->text().isEmpty())
        selected.first()->setText(HorizontalColumn, SpinEdit1->text());
}

void TForm25::SpinEdit2Change()
{
    const QList<QTreeWidgetItem*> selected = LV1->selectedItems();
    if (!selected.isEmpty() && !SpinEdit2->text().isEmpty())
        selected.first()->setText(VerticalColumn, SpinEdit2->text());
}

// The instructions, mail and home page entries live under the Help menu.
void TForm25::Ck4Click()
{
    // Works one way: ticking an entry turns the Help menu on, and clearing it leaves that menu as
    // it is.
    if (Ck4->isChecked())
        Ck3->setChecked(true);
}

void TForm25::Ck5Click()
{
    if (Ck5->isChecked())
        Ck3->setChecked(true);
}

void TForm25::Ck6Click()
{
    if (Ck6->isChecked())
        Ck3->setChecked(true);
}

void TForm25::BitBtn19Click()
{
    // The picker starts from the current icon only if that file exists; otherwise it gets an empty
    // start.
    const QString start = QFileInfo(Edit8->text()).isFile() ? Edit8->text() : QString();
    const QString file = ChooseOpenFileDialog(this, QStringLiteral("ICON (*.ico)"), start);
    // An empty name means the picker was cancelled, and the icon chosen before stays.
    if (!file.isEmpty())
        Edit8->setText(file);
}

// Checks the icon and the stub before asking for a file name, so the user isn't asked for one when
// the build cannot start. Each early return leaves the wizard open with its settings intact.
void TForm25::BitBtn21Click()
{
    const QString icon = ResolveIconFile(Edit8->text(), StubFolder);
    if (icon.isEmpty()) {
        ShowMessage(this, QString::fromUtf8(JigsawIconMissingText), MsgIcon::Error);
        BitBtn19->setFocus();
        return;
    }
    // The resolved path must be put back before the build, because Game() takes IconFile from this
    // field.
    Edit8->setText(icon);
    if (!QFileInfo(IncludeTrailingSlash(StubFolder) + JigsawStubLayout.StubName).isFile()) {
        ShowMessage(this, QString::fromUtf8(JigsawStubMissingText), MsgIcon::Error);
        return;
    }
    // The dialog's answer, empty if cancelled, goes through TakeOutputName; an empty result ends
    // the build without a message.
    const QString fileName = TakeOutputName(this, TWriter::Jigsaw,
                                            ChooseSaveFile(QStringLiteral("EXE |*.exe"), QStringLiteral(".exe")),
                                            QStringLiteral(".exe"), QStringLiteral("EXE |*.exe"));
    if (fileName.isEmpty())
        return;
    // Override cursors are stacked, so this one needs its matching restore, made before any
    // message box opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TJigsawPackage package;
    package.StubFolder = StubFolder;
    // CheckExe runs only after MakeExe succeeded, and both must pass for the game to count as
    // made.
    const bool made = package.MakeExe(fileName, Game()) && package.CheckExe(fileName);
    QApplication::restoreOverrideCursor();
    if (!made) {
        // A failure without a text is passed over silently; either way the wizard stays open for
        // another try.
        if (!package.ErrorText.isEmpty())
            ShowPackageFailure(this, TWriter::Jigsaw, package.Error, package.ErrorText);
        return;
    }
    ShowMessage(this, QString::fromUtf8(JigsawDoneText), MsgIcon::Information);
    // Closes the wizard only after the user has dismissed the message, which has this dialog as
    // its parent.
    accept();
}
