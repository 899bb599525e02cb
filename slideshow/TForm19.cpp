/*
 * Lets the user make a web album from a template, with a transition effect for the photos, a
 * title, an interval and a picture size. Showing the dialog scans TemplateFolder into LV and
 * TempletPaths, which run in step row by row. Selecting a template loads its header into the title
 * and interval controls and hides those it locks. Photo rows come in through AddPhotoRow, and the
 * text in LV2's second column is where a row's effect is kept; the single combo Cb1 edits it from
 * on top of the selected row. BitBtn1Click gathers the controls into TWebAlbumSettings and runs
 * TWebAlbumMaker.
 */
#include "slideshow/TForm19.h"

#include "album/MainServices.h"
#include "album/PictureRoutines.h"
#include "platform/DialogWork.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/ListRowEditors.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/WizardControls.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const FailedText = "生成相册发生意外错误！";

constexpr int TileSide = 128;
// The largest side a template's preview is held at (the tile shows 128 x 128
// of it); one decoded whole is at most twice as large.
constexpr int PreviewMaxSide = 1024;

QLabel* Caption(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = MakeNamed<QLabel>(parent, name);
    label->setText(text);
    return label;
}

// Turns an effect's display text back into its index in WebAlbumFilters by a linear search. Text
// that matches no entry, empty text included, gives WebAlbumRandomEffect, so callers need no check
// for "not found".
int EffectIndex(const QString& text)
{
    for (int i = 0; i < WebAlbumFilterCount; ++i)
        if (text == QString::fromUtf8(WebAlbumFilters[i].Text))
            return i;
    return WebAlbumRandomEffect;
}

} // namespace

QString WebAlbumRemovedText(const QString& folder)
{
    return QStringLiteral("为此相册建立的文件夹已删除：") + QDir::toNativeSeparators(folder);
}

QString NoWebTemplateText(const QString& folder)
{
    return QStringLiteral("没有找到网页相册模板：请把模板文件（*.webtpt）放在文件夹") + folder + QStringLiteral("中。");
}

// The controls are filled before the signals are connected, so the starting values run none of the
// slots. Both lists are still empty afterwards: templates are read when the dialog is shown, photo
// rows arrive by AddPhotoRow.
TForm19::TForm19(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form19"));
    setWindowTitle(QStringLiteral("生成网页相册"));
    TemplateFolder = IncludeTrailingSlash(ProgramFolder()) + QStringLiteral("templet/web/");
    // An empty string from here means cancelled, and BitBtn1Click then returns before making
    // anything.
    ChooseFolder = [this] {
        return ChooseFolderDialog(this, QStringLiteral("选择网页相册文件保存位置"));
    };
    OpenIndex = [](const QString& fileName) { QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)); };

    auto* layout = new QVBoxLayout(this);
    auto* templates = new QGroupBox(QStringLiteral("选择网页模板"), this);
    auto* templatesLayout = new QVBoxLayout(templates);
    LV = MakeNamed<QListWidget>(templates, QStringLiteral("LV"));
    LV->setViewMode(QListView::IconMode);
    LV->setIconSize(QSize(TileSide, TileSide));
    LV->setMovement(QListView::Static);
    LV->setFixedHeight(TileSide + 48);
    templatesLayout->addWidget(LV);
    layout->addWidget(templates);

    auto* settings = new QGridLayout;
    Label1 = Caption(this, QStringLiteral("Label1"), QStringLiteral("相册标题:"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    Edit1->setText(QStringLiteral("Quorvel电子相册"));
    Edit1->setMaxLength(60);
    settings->addWidget(Label1, 0, 0);
    settings->addWidget(Edit1, 0, 1, 1, 2);
    Label2 = Caption(this, QStringLiteral("Label2"), QStringLiteral("相片自动切换间隔时间:"));
    SpinEdit1 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(1, 6000);
    SpinEdit1->setValue(5);
    Label3 = Caption(this, QStringLiteral("Label3"), QStringLiteral("秒"));
    settings->addWidget(Label2, 1, 0);
    settings->addWidget(SpinEdit1, 1, 1);
    settings->addWidget(Label3, 1, 2);
    layout->addLayout(settings);

    GroupBox2 = MakeNamed<QGroupBox>(this, QStringLiteral("GroupBox2"));
    GroupBox2->setTitle(QStringLiteral("自定义相片切换效果"));
    auto* effects = new QVBoxLayout(GroupBox2);
    LV2 = MakeNamed<QTreeWidget>(GroupBox2, QStringLiteral("LV2"));
    SetColumns(LV2, {QStringLiteral("相片"), QStringLiteral("切换效果")});
    LV2->setRootIsDecorated(false);
    LV2->setIconSize(QSize(16, 16));
    effects->addWidget(LV2);
    // The effect combo lies over the selected row's effect column.
    Cb1 = MakeNamed<QComboBox>(LV2->viewport(), QStringLiteral("Cb1"));
    // Items go in by table order, so a combo index equals an index into WebAlbumFilters.
    // LV2SelectItem relies on this when it passes EffectIndex's result to setCurrentIndex.
    for (const TWebAlbumFilter& filter : WebAlbumFilters)
        Cb1->addItem(QString::fromUtf8(filter.Text));
    Cb1->hide();
    layout->addWidget(GroupBox2);

    auto* size = new QHBoxLayout;
    Rb1 = MakeNamed<QRadioButton>(this, QStringLiteral("Rb1"));
    Rb1->setText(QStringLiteral("保持原始尺寸"));
    Rb1->setChecked(true);
    Rb2 = MakeNamed<QRadioButton>(this, QStringLiteral("Rb2"));
    Rb2->setText(QStringLiteral("按指定尺寸缩放:"));
    SpinEdit2 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit2"));
    SpinEdit3 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit3"));
    // The range must come before the values: a new QSpinBox stops at 99, so setting 800 first
    // would leave 99 in it.
    for (QSpinBox* spin : {SpinEdit2, SpinEdit3})
        spin->setRange(10, 10000);
    SpinEdit2->setValue(800);
    SpinEdit3->setValue(600);
    size->addWidget(Rb1);
    size->addWidget(Rb2);
    size->addWidget(new QLabel(QStringLiteral("长度:"), this));
    size->addWidget(SpinEdit2);
    size->addWidget(new QLabel(QStringLiteral("宽度:"), this));
    size->addWidget(SpinEdit3);
    size->addWidget(new QLabel(QStringLiteral("像素"), this));
    layout->addLayout(size);

    PB = MakeNamed<QProgressBar>(this, QStringLiteral("PB"));
    PB->setValue(0);
    layout->addWidget(PB);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("确定(&T)"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("取消(&C)"));
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn2));

    connect(LV, &QListWidget::itemSelectionChanged, this, &TForm19::LVSelectItem);
    connect(LV2, &QTreeWidget::itemSelectionChanged, this, &TForm19::LV2SelectItem);
    // Signal activated comes from the user's choice and not from setCurrentIndex, so loading a
    // row's effect into the combo does not write it back to the row.
    connect(Cb1, &QComboBox::activated, this, &TForm19::Cb1Click);
    // Scrolling or resizing a column moves the cell but not the combo, which is a plain child of
    // the viewport, so these signals place it again. Viewport resizes have no such signal and come
    // through eventFilter.
    connect(LV2->verticalScrollBar(), &QScrollBar::valueChanged, this, &TForm19::LV2CustomDraw);
    connect(LV2->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TForm19::LV2CustomDraw);
    connect(LV2->header(), &QHeaderView::sectionResized, this, &TForm19::LV2CustomDraw);
    LV2->viewport()->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm19::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // A form whose caption is not the built-in one goes to the translation entry.
    if (windowTitle() != QStringLiteral("生成网页相册"))
        TranslateForm(this);
}

// The templates are read again at every show event, so files added to the folder since then
// appear. The selection returns to the first row, whose title and interval replace what the
// controls held.
void TForm19::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Appends a photo with the random effect. The order of calls is the order in which RowEffects
// later returns the effects. The thumbnail is stretched to 16 x 16 whatever its proportions; a
// null one leaves a white square.
void TForm19::AddPhotoRow(const QString& caption, const QImage& thumbnail)
{
    auto* row = new QTreeWidgetItem(LV2, {caption, QString::fromUtf8(WebAlbumFilters[WebAlbumRandomEffect].Text)});
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::white);
    if (!thumbnail.isNull())
        QPainter(&icon).drawImage(QRect(0, 0, 16, 16), thumbnail);
    row->setIcon(0, QIcon(QPixmap::fromImage(icon)));
}

void TForm19::FormShow()
{
    uploadtempletlist();
}

// Adds one LV item and one TempletPaths entry for each file found, unreadable ones too.
// LVSelectItem and BitBtn1Click index TempletPaths by the LV row, so a file skipped in one must be
// skipped in the other. A missing or empty folder leaves both empty, which BitBtn1Click reports.
void TForm19::uploadtempletlist()
{
    LV->clear();
    TempletPaths.clear();
    const QDir dir(TemplateFolder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.webtpt")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    const QColor window = palette().color(QPalette::Base);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        TWebTemplateReader reader;
        TWebTemplateHeader header{};
        QImage tile(TileSide, TileSide, QImage::Format_RGB32);
        tile.fill(window);
        QString caption;
        // A package that cannot be read shows an empty tile.
        if (reader.Open(path) && reader.ReadHeader(header)) {
            // Taken before the preview is tried, so a template whose picture fails to decode still
            // shows its name under an empty tile.
            caption = header.Name.Get();
            QByteArray preview;
            Bitmap bitmap;
            // The tile shows the preview at its own size, cut at its edges; a
            // preview far larger than any is held no larger than
            // PreviewMaxSide, so a few bytes announcing a huge one cost little.
            if (reader.ReadPreview(preview)
                && DecodeJpegForDrawing(preview, DrawnWithin(PreviewMaxSide), bitmap, JpegImage::Turn::AsStored)) {
                const QImage picture = bitmap.ToQImage();
                // Centres the picture. One 100 wide starts at (128 - 100) / 2 = 14; one 200 wide
                // starts at -36 and loses 36 pixels on either side.
                QPainter(&tile).drawImage((TileSide - picture.width()) / 2, (TileSide - picture.height()) / 2, picture);
            }
        }
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(tile)), caption, LV);
        item->setData(Qt::UserRole, path);
        TempletPaths.append(path);
    }
    // Selecting the first row runs LVSelectItem, which fills the title and interval from that
    // template.
    if (LV->count() > 0)
        LV->setCurrentRow(0);
}

void TForm19::LVSelectItem()
{
    const int row = LV->currentRow();
    if (row >= 0 && row < TempletPaths.size())
        ReadTempletInfo(TempletPaths[row]);
}

// Copies a template's defaults into the controls, replacing anything typed for the previous one.
// If the package cannot be read, the controls keep their former values and visibility. Hidden
// controls still count: BitBtn1Click reads them all the same, so a locked title or interval
// reaches the album as the template gave it.
void TForm19::ReadTempletInfo(const QString& fileName)
{
    TWebTemplateReader reader;
    TWebTemplateHeader header{};
    if (!reader.Open(fileName) || !reader.ReadHeader(header))
        return;
    // Edit1 holds at most 60 characters, so a longer template title is cut here.
    Edit1->setText(header.Title.Get());
    // The spin box clamps to 1..6000; a header value of 0 becomes 1.
    SpinEdit1->setValue(header.Seconds);
    GroupBox2->setVisible(header.EffectsEditable != 0);
    for (QWidget* w : {static_cast<QWidget*>(SpinEdit1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3)})
        w->setVisible(header.SecondsEditable != 0);
    Edit1->setVisible(header.TitleEditable != 0);
    Label1->setVisible(header.TitleEditable != 0);
}

void TForm19::LV2SelectItem()
{
    QTreeWidgetItem* row = LV2->currentItem();
    // The current item can stay current after it is deselected, so both are tested.
    if (!row || !row->isSelected()) {
        Cb1->hide();
        return;
    }
    Cb1->setCurrentIndex(EffectIndex(row->text(1)));
    LV2CustomDraw();
}

// Puts the combo over the selected row's effect cell, or hides it when no row is selected or the
// row is scrolled out of view. It must run after anything that moves the cell.
void TForm19::LV2CustomDraw()
{
    QTreeWidgetItem* row = LV2->currentItem();
    if (!row || !row->isSelected()) {
        Cb1->hide();
        return;
    }
    // Both positions are in viewport coordinates, as the combo's parent requires, and already
    // include scrolling. With the column at 200 and 150 wide, the combo starts at 202 and is 146
    // wide; a column of 30 would give 26, raised to the minimum of 40.
    const QRect rect = LV2->visualItemRect(row);
    const int left = LV2->header()->sectionViewportPosition(1);
    // The combo stands over its own row only, so that the next row stays readable.
    Cb1->setGeometry(left + 2, rect.top() + 2, std::max(LV2->columnWidth(1) - 4, 40),
                     RowEditorHeight(Cb1->sizeHint().height(), rect.height()));
    // Only while the row itself is within the list's client area.
    Cb1->setVisible(!rect.isEmpty() && rect.top() >= 0 && rect.top() < LV2->viewport()->height());
}

// Passes the base class's answer on, so the viewport still handles its own resize; returning true
// would swallow it.
bool TForm19::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LV2->viewport() && event->type() == QEvent::Resize)
        LV2CustomDraw();
    return QDialog::eventFilter(watched, event);
}

// Writes the choice into the row's text, from which RowEffects reads it.
void TForm19::Cb1Click()
{
    if (QTreeWidgetItem* row = LV2->currentItem())
        row->setText(1, Cb1->currentText());
}

// Gives one effect index for each photo row, top to bottom; without rows the result is empty.
std::vector<int> TForm19::RowEffects() const
{
    std::vector<int> effects;
    for (int i = 0; i < LV2->topLevelItemCount(); ++i)
        effects.push_back(EffectIndex(LV2->topLevelItem(i)->text(1)));
    return effects;
}

// Checks for a template, asks for a folder, makes the album and reports the outcome. The making
// runs inside this call, on the dialog's own thread.
void TForm19::BitBtn1Click()
{
    if (LV->count() == 0) {
        ShowMessage(this, NoWebTemplateText(TemplateFolder), MsgIcon::Error);
        return;
    }
    // Without a current row the TempletPaths lookup below would use index -1. Selecting row 0 also
    // loads that template's title and interval, so this has to come before the settings are
    // gathered.
    if (LV->currentRow() < 0)
        LV->setCurrentRow(0);
    const QString parent = ChooseFolder();
    if (parent.isEmpty())
        return;
    // Makes the path absolute and drops ".." and a trailing slash: "/home/a/../b/" becomes
    // "/home/b" before the album folder is derived from it.
    const QString folder = WebAlbumFolder(QDir::cleanPath(QFileInfo(parent).absoluteFilePath()));

    TWebAlbumSettings settings;
    settings.Title = Edit1->text();
    settings.Seconds = SpinEdit1->value();
    settings.Effects = RowEffects();
    settings.KeepOriginalSize = Rb1->isChecked();
    settings.Width = SpinEdit2->value();
    settings.Height = SpinEdit3->value();
    TWebAlbumMaker maker;
    // The maximum is set first because QProgressBar ignores a value outside its range. Handling
    // events here keeps the window painted and lets a close request arrive while the album is
    // being made, which is how Stop gets set.
    maker.Progress = [this](int done, int total) {
        PB->setMaximum(total);
        PB->setValue(done);
        QApplication::processEvents();
    };
    // Must be asked before the maker runs. It marks whether the folder was there already, so that
    // a failure never deletes a folder that existed beforehand along with its contents.
    const bool fresh = !QFileInfo::exists(folder);
    bool made = false;
    bool removed = false;
    {
        // Closing the dialog stops the album after the photo at work; then,
        // as after a failure, the folder made for it goes: nothing half-made
        // is left.
        TDialogWork work(this, [&maker] { maker.Stop = true; }, true);
        made = maker.MakeWebAlbum(folder, TempletPaths[LV->currentRow()], settings);
        // A failure before the folder was created leaves nothing to delete. If some file resists
        // deletion, removed stays false and the message below does not say the folder is gone.
        if (!made && fresh && QFileInfo::exists(folder))
            removed = QDir(folder).removeRecursively();
        // Closed as the album was finished: it is kept, and said so.
        if (work.ClosedAtEnd(made ? QStringList{folder} : QStringList{}))
            return;
    }
    if (!made) {
        // No "generated" question follows a failure. The file it names lay
        // in a folder the user did not choose, which is gone: said so.
        PB->setValue(0);
        ShowWriteFailure(this, TWriter::WebAlbum,
                         QString::fromUtf8(FailedText) + QStringLiteral("\r\n\r\n") + maker.ErrorText
                             + (removed ? QStringLiteral("\r\n\r\n") + WebAlbumRemovedText(folder) : QString()));
    } else if (ShowMessage(this,
                           QStringLiteral("网页相册已生成，网页文件保存在：") + folder + QStringLiteral("/\r\n\r\n") +
                               QStringLiteral("现在是否打开生成的网页相册？"),
                           MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes) {
        OpenIndex(folder + QStringLiteral("/index.htm"));
    }
    // Clears the bar for another run; this method does not close the dialog after success or
    // failure.
    PB->setValue(0);
}
