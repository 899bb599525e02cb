/*
 * Fills an icon list with built-in album templates, the templates read from ".templet" files and a
 * browse entry, then turns the chosen entry into a call of one of the creator's commands. Every
 * entry carries a state number that survives sorting and decides the branch taken on OK. Some
 * branches first ask for the kind of album; template files go through ApplyTemplet, which may ask
 * as well and then call itself for the one kind picked. Nothing here closes the chooser after a
 * command, so another template can be chosen, and becoming active again can trigger the check of
 * the temporary folder's space.
 */
#include "flashwizard/TForm56.h"

#include "album/AppState.h"
#include "album/ChosenPicture.h"
#include "album/MainServices.h"
#include "album/PictureRoutines.h"
#include "album/Settings.h"
#include "flashwizard/TForm58.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// The state number of an entry lies under this role: a small number for a built-in one,
// OtherTemplates for the browse entry, and FileTemplet plus an index into TempletFiles for a file,
// so the third file listed has 10002. New built-in numbers must stay below OtherTemplates.
constexpr int RoleState = Qt::UserRole + 1;
constexpr int FileTemplet = 10000;
constexpr int OtherTemplates = 100;

// The preview of a template drawn stretched on white, or a null icon when
// the file is missing or cannot be read.
QIcon Preview(const QString& file)
{
    QImage preview(128, 128, QImage::Format_RGB32);
    preview.fill(Qt::white);
    QImage picture;
    if (!ReadChosenPicture(file, DrawnAt(preview.size()), picture))
        return QIcon();
    QPainter painter(&preview);
    painter.drawImage(QRect(0, 0, 128, 128), picture);
    // Drawing has to be finished before the image is turned into a pixmap.
    painter.end();
    return QIcon(QPixmap::fromImage(preview));
}

// The chooser's own pictures, by the image numbers its items use: 0 the plain
// album, 1 a template without a picture of its own, 2 the book, 6 the jigsaw,
// 8 the custom scenes. Drawn from the desktop's style, which every platform has.
QIcon ImageList1(int index)
{
    static const std::map<int, QStyle::StandardPixmap> images = {
        {0, QStyle::SP_FileDialogListView},   {1, QStyle::SP_FileIcon},
        {2, QStyle::SP_FileDialogDetailedView}, {6, QStyle::SP_DesktopIcon},
        {8, QStyle::SP_FileDialogContentsView},
    };
    // at() throws for a number that is not in the map, so a new image number needs its entry above
    // first.
    return QApplication::style()->standardIcon(images.at(index));
}

}  // namespace

// File names are appended directly to templetFolder_, so a folder handed in gets its trailing
// slash here.
TForm56::TForm56(const TTempletCommands& commands, QWidget* owner, const QString& templetFolder)
    : QDialog(owner), commands_(commands),
      templetFolder_(templetFolder.isEmpty() ? TempletFolder() : IncludeTrailingSlash(templetFolder))
{
    setObjectName(QStringLiteral("Form56"));
    setWindowTitle(QStringLiteral("Choose a template"));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    for (const char* page : {"All templates", "EXE", "Video", "Flash", "Games", "Screensaver"})
        PageControl1->addTab(new QWidget(PageControl1), QString::fromLatin1(page));
    PageControl1->hide();
    Lv1 = new QListWidget(this);
    Lv1->setObjectName(QStringLiteral("Lv1"));
    Lv1->setViewMode(QListView::IconMode);
    Lv1->setIconSize(QSize(128, 128));
    layout->addWidget(Lv1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("&Ok"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);

    // Constructing the item with Lv1 as its parent already appends it to the list. Only state 0,
    // the recommended entry, is set in bold.
    auto add = [this](const QString& caption, int state, const QIcon& icon) {
        auto* item = new QListWidgetItem(icon, caption, Lv1);
        item->setData(RoleState, state);
        if (state == 0) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    };
    add(QStringLiteral("Custom scene combinations (recommended)"), 0, ImageList1(8));
    add(QStringLiteral("Enhanced album default template"), 1, ImageList1(1));
    add(QStringLiteral("Ordinary Album"), 2, ImageList1(0));
    add(QStringLiteral("Bookstyle album"), 3, ImageList1(2));
    add(QStringLiteral("Jigsaw Puzzle"), 6, ImageList1(6));
    const QString& folder = templetFolder_;
    // The index into this list becomes part of each item's state. SortItems moves the items but
    // not the names, so the list must keep its order and length afterwards or an entry would open
    // another file.
    ListFileNames(folder + QStringLiteral("*.templet"), FaAnyFile & ~FaDirectory, TempletFiles);
    for (int i = 0; i < TempletFiles.size(); ++i) {
        TTempletFile t;
        ReadTempletFile(folder + TempletFiles[i], folder, t);
        const QIcon preview = Preview(t.Zoom);
        add(t.Title, FileTemplet + i, preview.isNull() ? ImageList1(1) : preview);
    }
    add(QStringLiteral("Other album templates"), OtherTemplates, ImageList1(1));
    // Sorting takes every item out and puts it back, so it has to run after the last add and
    // before a row is made current.
    SortItems();
    // The entry that looks current is the chosen one: OK and Enter take it.
    Lv1->setCurrentRow(0);
    FitToEntries();

    // A replaceable hook: the default shows a file dialog. BitBtn1Click calls it without a test,
    // so it must stay set.
    ChooseSettingsFile = [this](const QString& folder) {
        return ChooseOpenFileDialog(this, QStringLiteral("Album templates (*.albumtemplet)"), folder,
                                    QStringLiteral("Browse Templates"));
    };
    connect(BitBtn1, &QPushButton::clicked, this, &TForm56::BitBtn1Click);
    connect(Lv1, &QListWidget::itemDoubleClicked, this, &TForm56::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm56::SortItems()
{
    // takeItem hands over ownership without deleting, so the items live only in this vector until
    // they are added again below.
    std::vector<QListWidgetItem*> items;
    while (Lv1->count() > 0)
        items.push_back(Lv1->takeItem(0));
    // Built-in entries come first by number, then the template files by title regardless of case,
    // then the browse entry. Files with equal titles keep the order in which they were listed.
    std::stable_sort(items.begin(), items.end(), [](QListWidgetItem* a, QListWidgetItem* b) {
        const int sa = a->data(RoleState).toInt(), sb = b->data(RoleState).toInt();
        // OtherTemplates has to be tested first: 100 is also below FileTemplet and would otherwise
        // rank among the built-in entries.
        auto rank = [](int s) { return s == OtherTemplates ? 2 : s < FileTemplet ? 0 : 1; };
        if (rank(sa) != rank(sb))
            return rank(sa) < rank(sb);
        if (rank(sa) == 0)
            return sa < sb;
        return a->text().compare(b->text(), Qt::CaseInsensitive) < 0;
    });
    for (QListWidgetItem* item : items)
        Lv1->addItem(item);
}

void TForm56::FitToEntries()
{
    // Every entry in a cell of its own, its caption wrapped on up to three
    // lines under its picture; the rows of cells the entries fill in sight
    // (up to four cells a row), as far as the screen has room.
    const QFontMetrics metrics(Lv1->font());
    const QSize icon = Lv1->iconSize();
    // With 128-pixel icons, a line spacing of 16 and an average character width of 6, a cell is
    // 128 + 36 = 164 wide and 128 + 48 + 12 = 188 high.
    const QSize cell(icon.width() + 6 * metrics.averageCharWidth(), icon.height() + 3 * metrics.lineSpacing() + 12);
    Lv1->setWordWrap(true);
    Lv1->setMovement(QListView::Static);
    Lv1->setResizeMode(QListView::Adjust);
    Lv1->setGridSize(cell);
    const int count = std::max(1, Lv1->count());
    const int columns = std::min(count, 4);
    // Rounded up so that a part-filled row counts: 9 entries in 4 columns give (9 + 3) / 4 = 3
    // rows.
    int rows = (count + columns - 1) / columns;
    // The rows may take three quarters of the usable screen height, but at least one is kept. With
    // 768 pixels and cells of 188, 576 / 188 allows 3 rows.
    if (const QScreen* shown = screen())
        rows = std::max(1, std::min(rows, (shown->availableGeometry().height() * 3 / 4) / cell.height()));
    // The frame, and room for a scroll bar when the rows do not all fit.
    const int frame = 2 * Lv1->frameWidth();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Lv1);
    // The minimum size is only a means to make the dialog's size hint large enough for the resize
    // that follows.
    Lv1->setMinimumSize(columns * cell.width() + frame + scrollBar + Lv1->spacing() * (columns + 1),
                        rows * cell.height() + frame + Lv1->spacing() * (rows + 1));
    resize(sizeHint());
    // The user may make the window smaller again; the list then scrolls.
    Lv1->setMinimumSize(0, 0);
}

// Searches by state because an entry's row depends on the sorting.
QListWidgetItem* TForm56::Item(int stateIndex) const
{
    for (int i = 0; i < Lv1->count(); ++i)
        if (Lv1->item(i)->data(RoleState).toInt() == stateIndex)
            return Lv1->item(i);
    return nullptr;
}

bool TForm56::event(QEvent* event)
{
    // Each time the chooser becomes active again, e.g. when a generator it
    // opened has closed, since that generator may have filled the folder.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TForm56::FormActivate()
{
    if (!commands_.TempFolderFree || asking_)
        return;
    // Stays set through the question and the folder command, so an activation caused by either one
    // does not ask again.
    asking_ = true;
    if (AskTempFolderSpace(this, commands_.TempFolderFree()) && commands_.SetTempFolder)
        commands_.SetTempFolder();
    asking_ = false;
}

void TForm56::BitBtn1Click()
{
    QListWidgetItem* item = Lv1->currentItem();
    // An item can be current without being selected, for instance after its selection was cleared;
    // that counts as no choice.
    if (!item || !item->isSelected()) {
        ShowMessage(this, QStringLiteral("Please select a template."), MsgIcon::Warning);
        return;
    }
    // A command the creator left unset is passed over quietly.
    auto run = [this](const char* command) {
        if (commands_.Run)
            commands_.Run(QString::fromLatin1(command));
    };
    const int state = item->data(RoleState).toInt();
    switch (state) {
    case 0:
        CreateTempletEx(0);
        return;
    case 1: {
        // Indexed by the answer less one, in the order program, video, Flash, screensaver; answer
        // 4 runs "N72Click". An answer of 0 means the question was closed, and nothing runs.
        static const char* const Commands[] = {"EXE4Click", "N77Click", "Flash4Click", "N72Click"};
        const int kind = ChooseAlbumType(this, {true, true, true, true});
        if (kind > 0)
            run(Commands[kind - 1]);
        return;
    }
    case 2: {
        // The third place only keeps the indexes aligned: Flash is not offered here, so the answer
        // cannot be 3.
        static const char* const Commands[] = {"EXE2Click", "ToolButton15Click", "", "ToolButton14Click"};
        const int kind = ChooseAlbumType(this, {true, true, false, true});
        if (kind > 0)
            run(Commands[kind - 1]);
        return;
    }
    case 3:
        run("EXE3Click");
        return;
    case 6:
        run("N44Click");
        return;
    case OtherTemplates: {
        // An empty name means that the browse dialog was cancelled.
        const QString file = ChooseSettingsFile(BrowseFolder());
        if (!file.isEmpty())
            ApplyTemplet(0, {}, file);
        return;
    }
    default:
        // Takes the offset off again: state 10002 is TempletFiles[2].
        if (state >= FileTemplet)
            ApplyTemplet(state - FileTemplet, {}, QString());
    }
}

QString TForm56::BrowseFolder() const
{
    // Where the enhanced wizard saves the user's own templates when it has
    // made that folder, else the enhanced templates' folder beside the
    // program, else the folder the shipped settings files lie in, else the
    // templates' folder.
    const QString userFolder = SettingsFolder.isEmpty() ? QString() : SettingsFolder + QStringLiteral("templet/");
    // Without a SettingsFolder the first candidate is empty and fails the test; "templet/" alone
    // would have been looked up in the working directory.
    for (const QString& folder : {userFolder, templetFolder_ + QStringLiteral("Enhanced/"), templetFolder_ + QStringLiteral("增强型/")})
        if (QFileInfo(folder).isDir())
            return folder;
    return templetFolder_;
}

// Opens the generator for a template. When fileName is an existing file it serves for every kind
// and index is not used; otherwise index picks the entry of TempletFiles. Callers start with no
// kind wanted.
void TForm56::ApplyTemplet(int index, std::array<bool, TempletKindCount> wanted, const QString& fileName)
{
    std::array<QString, TempletKindCount> files;
    std::array<bool, TempletKindCount> available{};
    if (!fileName.isEmpty() && QFileInfo(fileName).isFile()) {
        files.fill(fileName);
        available.fill(true);
    } else {
        if (index < 0 || index >= TempletFiles.size())
            return;
        // Read again on each choice, so the file's present content counts and not what the list
        // was built from. An unreadable file ends the call without a message.
        TTempletFile t;
        const QString& folder = templetFolder_;
        if (!ReadTempletFile(folder + TempletFiles[index], folder, t))
            return;
        files = t.Files;
        // A kind is available only if the template says it serves it and the settings file for it
        // exists.
        for (int k = 0; k < TempletKindCount; ++k)
            available[static_cast<std::size_t>(k)] =
                t.Serves[static_cast<std::size_t>(k)] && QFileInfo(t.Files[static_cast<std::size_t>(k)]).isFile();
    }
    const TTempletDecision d = DecideTemplet(available, wanted);
    // Lets waiting events, such as repaints, be handled before a generator or the question opens.
    QCoreApplication::processEvents();
    if (d.What == TTempletDecision::Open) {
        if (commands_.Open)
            commands_.Open(d.Kind, files[static_cast<std::size_t>(d.Kind)]);
        return;
    }
    if (d.What != TTempletDecision::Ask)
        return;
    const int tag = ChooseAlbumType(this, d.Choices);
    if (tag < 1)
        return;
    // Answers count from 1, kinds from 0: answer 2 sets only[1]. The second pass gets the same
    // index and file, so only the wanted kind differs.
    std::array<bool, TempletKindCount> only{};
    only[static_cast<std::size_t>(tag - 1)] = true;
    ApplyTemplet(index, only, fileName);
}

// Here kind counts from 1, and 0 means ask first. Flash is not offered in that question.
void TForm56::CreateTempletEx(int kind)
{
    if (kind == 0) {
        const int tag = ChooseAlbumType(this, {true, true, false, true});
        if (tag < 1)
            return;
        kind = tag;
    }
    // Open counts kinds from 0, and the empty name tells it that there is no settings file to
    // load.
    if (commands_.Open)
        commands_.Open(kind - 1, QString());
}
