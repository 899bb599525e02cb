#include "platform/WizardControls.h"

#include "platform/DialogFilter.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/OutputName.h"
#include "platform/Registry.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

// A press that no child control took travels up to the page.
class BackgroundPress : public QObject {
public:
    BackgroundPress(QWidget* page, std::function<void()> handler) : QObject(page), handler_(std::move(handler))
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            handler_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler_;
};

struct NamedColor {
    const char* Name;
    TColor Color;
};

// Standard and extended colours, then the system colours by code.
constexpr NamedColor ListedColors[] = {
    {"Black", 0x000000},      {"Maroon", 0x000080},     {"Green", 0x008000},       {"Olive", 0x008080},
    {"Navy", 0x800000},       {"Purple", 0x800080},     {"Teal", 0x808000},        {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},     {"Red", 0x0000FF},        {"Lime", 0x00FF00},        {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},       {"Fuchsia", 0xFF00FF},    {"Aqua", 0xFFFF00},        {"White", 0xFFFFFF},
    {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6},  {"Cream", 0xF0FBFF},       {"Med Gray", 0xA4A0A0},
    {"Background", clBackground},                       {"Active Caption", SystemColorBase + 2},
    {"Window", SystemColorBase + 5},                    {"Window Text", SystemColorBase + 8},
    {"Highlight", SystemColorBase + 13},                {"Button Face", SystemColorBase + 15},
    {"Button Text", SystemColorBase + 18},
};

constexpr int ColorRole = Qt::UserRole + 1;

} // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent)
{
    addItem(QStringLiteral("Custom..."));
    SetItemColor(0, 0x000000);
    for (const NamedColor& c : ListedColors) {
        addItem(QString::fromLatin1(c.Name));
        SetItemColor(count() - 1, c.Color);
    }
    connect(this, &QComboBox::activated, this, &TColorBox::ItemActivated);
}

QColor TColorBox::DisplayColor(TColor color)
{
    if ((color & 0xFF000000u) != SystemColorBase)
        return ColorToQColor(color & 0x00FFFFFFu);
    const QPalette palette;
    switch (color & 0xFFu) {
    case 1: return QColor(0x3A, 0x6E, 0xA5);  // desktop
    case 2: return palette.color(QPalette::Highlight);
    case 5: return palette.color(QPalette::Base);
    case 8: return palette.color(QPalette::Text);
    case 13: return palette.color(QPalette::Highlight);
    case 15: return palette.color(QPalette::Button);
    case 18: return palette.color(QPalette::ButtonText);
    default: return palette.color(QPalette::Window);
    }
}

void TColorBox::SetItemColor(int index, TColor color)
{
    setItemData(index, static_cast<uint>(color), ColorRole);
    QPixmap swatch(16, 12);
    swatch.fill(DisplayColor(color));
    setItemIcon(index, QIcon(swatch));
}

TColor TColorBox::Selected() const
{
    const int index = currentIndex() < 0 ? 0 : currentIndex();
    return static_cast<TColor>(itemData(index, ColorRole).toUInt());
}

void TColorBox::SetSelected(TColor color)
{
    for (int i = 1; i < count(); ++i) {
        if (static_cast<TColor>(itemData(i, ColorRole).toUInt()) == color) {
            setCurrentIndex(i);
            return;
        }
    }
    SetItemColor(0, color);
    setCurrentIndex(0);
}

void TColorBox::ItemActivated(int index)
{
    if (index == 0) {
        const QColor chosen = QColorDialog::getColor(DisplayColor(Selected()), this);
        if (chosen.isValid())
            SetItemColor(0, QColorToColor(chosen));
    }
    emit ColorChosen();
}

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (!Frame.isNull()) {
        painter.drawImage(0, 0, Frame);
        return;
    }
    painter.drawImage((width() - Picture.width()) / 2, (height() - Picture.height()) / 2, Picture);
}

QFont TFontSettings::ToQFont() const
{
    QFont font(Name);
    font.setPointSize(Size > 0 ? Size : 1);
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    font.setStrikeOut(StrikeOut);
    return font;
}

void TFontSettings::FromQFont(const QFont& font)
{
    Name = font.family();
    if (font.pointSize() > 0)
        Size = font.pointSize();
    Bold = font.bold();
    Italic = font.italic();
    Underline = font.underline();
    StrikeOut = font.strikeOut();
}

bool EditFontSettings(QWidget* owner, TFontSettings& font)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("Font"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* fonts = new QFontDialog(font.ToQFont(), &dialog);
    fonts->setWindowFlags(Qt::Widget);
    fonts->setOptions(QFontDialog::NoButtons);
    // The font lists are a dialog of their own inside this one: Escape (or
    // Enter) there ends it, and with it the whole dialog, rather than hiding
    // the lists and leaving the rest open.
    QObject::connect(fonts, &QDialog::rejected, &dialog, &QDialog::reject);
    QObject::connect(fonts, &QDialog::accepted, &dialog, &QDialog::accept);
    layout->addWidget(fonts);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(QStringLiteral("Color:"), &dialog));
    auto* colors = new TColorBox(&dialog);
    colors->SetSelected(font.Color);
    colorRow->addWidget(colors, 1);
    layout->addLayout(colorRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    font.FromQFont(fonts->currentFont());
    font.Color = colors->Selected();
    return true;
}

QTreeWidgetItem* SelectedListRow(const QTreeWidget* list)
{
    QTreeWidgetItem* current = list->currentItem();
    if (current && current->isSelected())
        return current;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

bool MoveListRow(QTreeWidget* list, QTreeWidgetItem* item, int step)
{
    if (!item)
        return false;
    const int from = list->indexOfTopLevelItem(item);
    const int to = from + step;
    if (from < 0 || to < 0 || to >= list->topLevelItemCount())
        return false;
    // The row is out of the list only for a moment: its owner hears of the
    // new selection once, afterwards.
    const QSignalBlocker block(list);
    list->takeTopLevelItem(from);
    list->insertTopLevelItem(to, item);
    list->clearSelection();
    list->setCurrentItem(item);
    item->setSelected(true);
    return true;
}

namespace {

bool AskReplace(int writer, QWidget* owner, const QString& fileName)
{
    const QString text = QDir::toNativeSeparators(fileName) + QStringLiteral(" already exists.\nDo you want to replace it?");
    // Enter, pressed by mistake, keeps the user's file.
    return ShowWriterMessage(writer, owner, text, MsgIcon::Warning, MsgButtons::YesNo, MsgDefault::No)
           == MsgResult::Yes;
}

} // namespace

bool ConfirmReplaceFile(QWidget* owner, const QString& fileName)
{
    return AskReplace(-1, owner, fileName);
}

bool ConfirmReplaceMadeNames(QWidget* owner, TWriter writer, const QStringList& files)
{
    QStringList asked;
    for (const QString& file : files) {
        const QString whole = QFileInfo(file).absoluteFilePath();
        // A folder under the name is no file to replace: the write names it.
        if (file.isEmpty() || asked.contains(whole) || !QFileInfo(file).isFile())
            continue;
        asked << whole;
        if (!AskReplace(static_cast<int>(writer), owner, file))
            return false;
    }
    return true;
}

namespace {

// The folder where the user last saved each kind, kept with the program's
// other settings under its own key (named by the application title).
QString SaveFolderKey()
{
    return QStringLiteral("\\Software\\") + ApplicationTitle() + QStringLiteral("\\History");
}

QString LastSaveFolderValue(TSaveKind kind)
{
    return kind == TSaveKind::Templet ? QStringLiteral("LastTempletFolder") : QStringLiteral("LastSaveFolder");
}

// A file chosen in a save dialog whose writing has not been seen yet, and
// what stood under its name when it was chosen.
QString PendingSaveValue(TSaveKind kind)
{
    return kind == TSaveKind::Templet ? QStringLiteral("PendingTempletFile") : QStringLiteral("PendingSaveFile");
}

QString PendingStampValue(TSaveKind kind)
{
    return kind == TSaveKind::Templet ? QStringLiteral("PendingTempletStamp") : QStringLiteral("PendingSaveStamp");
}

// What stands under a name: its inode, time and size ("" when nothing does).
// A save writes a new file and renames it over the name, so a written file
// never keeps the stamp of the one it replaced.
QString FileStamp(const QString& fileName)
{
    struct stat st{};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    return QStringLiteral("%1:%2.%3:%4")
        .arg(st.st_ino)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec)
        .arg(st.st_size);
}

bool InsideFolder(const QString& path, const QString& folder)
{
    const QString p = QDir::cleanPath(path);
    const QString f = QDir::cleanPath(folder);
    return !f.isEmpty() && (p == f || p.startsWith(f + QLatin1Char('/')));
}

// The toolkit's save dialog, with two differences: a typed name that holds
// double quotes is one name (the toolkit would read it as a list of quoted
// names and keep the quoted part alone, in whatever folder it shows), and the
// question before replacing a file goes through the program's message box.
class SaveFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The name the user confirmed, as the output is written
    // (OutputFileName); empty when the toolkit's own reading stands.
    QString Chosen;
    // Asked about a chosen name before the replace question; true refuses it.
    std::function<bool(const QString&)> Refuse;
    // The format's extension and the filter offered: the name asked about
    // is the one the output is written under.
    QString Ext, Filter;

protected:
    void accept() override
    {
        const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = edit ? edit->text().trimmed() : QString();
        if (!typed.contains(QLatin1Char('"'))) {
            const QString selected = selectedFiles().value(0);
            // A folder typed is the toolkit's to open.
            const QString name = QFileInfo(selected).isDir() ? selected : OutputFileName(selected, Ext, Filter);
            if (NamesNoFile(name) && !QFileInfo(selected).isDir()) {
                ShowMessage(this, FolderNameRefusalText(name), MsgIcon::Error);
                return;
            }
            if (!name.isEmpty() && Refused(name))
                return;
            if (!name.isEmpty() && QFileInfo(name).isFile() && !Replace(name))
                return;
            if (name != selected && QFileInfo(name).dir().exists()) {
                Chosen = name;
                QDialog::accept();
                return;
            }
            QFileDialog::accept();
            return;
        }
        const QString whole = QDir::isAbsolutePath(typed) ? typed : directory().absoluteFilePath(typed);
        const QString name = QFileInfo(whole).isDir() ? whole : OutputFileName(whole, Ext, Filter);
        const QFileInfo info(name);
        if (info.isDir() || NamesNoFile(name)) {
            ShowMessage(this, FolderNameRefusalText(name), MsgIcon::Error);
            return;
        }
        if (!info.dir().exists()) {
            ShowMessage(this, QStringLiteral("Cannot save as %1: its folder does not exist.").arg(name), MsgIcon::Error);
            return;
        }
        if (Refused(name))
            return;
        if (info.exists() && !Replace(name))
            return;
        Chosen = name;
        QDialog::accept();
    }

private:
    bool Replace(const QString& name) { return ConfirmReplaceFile(this, name); }
    bool Refused(const QString& name)
    {
        if (!Refuse || !Refuse(name))
            return false;
        reject();
        return true;
    }
};

// Whether a file of kind may be offered or remembered at path. The
// program's folder is not the user's to write once the program is installed;
// its settings, data, cache and temporary folders are hidden from the user,
// who would not find work saved there again (templates belong there).
bool SaveFolderOfKind(const QString& path, TSaveKind kind)
{
    if (InsideFolder(path, ProgramFolder()))
        return false;
    if (kind == TSaveKind::Templet)
        return true;
    const QString data = IncludeTrailingSlash(LocalAppDataFolder()) + QStringLiteral("qzalbum");
    for (const QString& own : {data, SettingsStoreFolder(), UserCacheFolder(), PrivateTempFolder()})
        if (InsideFolder(path, own))
            return false;
    return true;
}

void RememberUserSaveFolder(const QString& fileName, TSaveKind kind);

// A save of kind that was chosen is remembered once its file has been
// written; a save that failed leaves the folder remembered before. The
// folder of a save just found written is returned (else "").
QString SettlePendingSave(TSaveKind kind)
{
    Registry reg;
    if (!reg.OpenKey(SaveFolderKey(), false))
        return QString();
    const QString file = reg.ReadString(PendingSaveValue(kind));
    if (file.isEmpty())
        return QString();
    const QString now = FileStamp(file);
    if (now.isEmpty() || now == reg.ReadString(PendingStampValue(kind)))
        return QString();
    reg.DeleteValue(PendingSaveValue(kind));
    reg.DeleteValue(PendingStampValue(kind));
    RememberUserSaveFolder(file, kind);
    return QFileInfo(file).absolutePath();
}

// The file chosen now waits to be written before its folder is remembered.
void NotePendingSave(const QString& fileName, TSaveKind kind)
{
    Registry reg;
    if (!reg.OpenKey(SaveFolderKey(), true))
        return;
    reg.WriteString(PendingSaveValue(kind), QFileInfo(fileName).absoluteFilePath());
    reg.WriteString(PendingStampValue(kind), FileStamp(fileName));
}

// The folder where the user last saved a file of kind while it exists and
// may be offered; empty when there is none.
QString RememberedSaveFolder(TSaveKind kind)
{
    SettlePendingSave(kind);
    Registry reg;
    if (!reg.OpenKeyReadOnly(SaveFolderKey()))
        return QString();
    const QString last = reg.ReadString(LastSaveFolderValue(kind));
    return !last.isEmpty() && QFileInfo(last).isDir() && SaveFolderOfKind(last, kind) ? last : QString();
}

// The folder where the user last saved a file of kind while it exists, else
// the documents folder (home when there is none), with a trailing "/".
QString UserSaveFolder(TSaveKind kind)
{
    const QString last = RememberedSaveFolder(kind);
    if (!last.isEmpty())
        return IncludeTrailingSlash(last);
    const QString documents = DocumentsFolder();
    return IncludeTrailingSlash(QFileInfo(documents).isDir() ? documents : QDir::homePath());
}

void RememberUserSaveFolder(const QString& fileName, TSaveKind kind)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    if (folder.isEmpty() || !SaveFolderOfKind(folder, kind))
        return;
    Registry reg;
    if (reg.OpenKey(SaveFolderKey(), true))
        reg.WriteString(LastSaveFolderValue(kind), folder);
}

// Where a save dialog of kind proposing proposed opens.
QString SaveDialogStart(const QString& proposed, TSaveKind kind)
{
    if (QDir::isAbsolutePath(proposed) && SaveFolderOfKind(proposed, kind))
        return proposed;
    const QString name = proposed.endsWith(QLatin1Char('/')) || proposed.endsWith(QLatin1Char('\\'))
                             ? QString()
                             : ExtractFileName(proposed);
    return UserSaveFolder(kind) + name;
}

} // namespace

void RememberAlbumFolder(const QString& albumFile)
{
    if (RememberedSaveFolder(TSaveKind::Work).isEmpty())
        RememberUserSaveFolder(albumFile, TSaveKind::Work);
}

QString ChooseSaveFileDialog(QWidget* owner, const QString& filter, const QString& defaultExt, const QString& proposed,
                             TSaveKind kind, const std::function<bool(const QString&)>& refuse)
{
    const QString start = SaveDialogStart(proposed, kind);
    SaveFileDialog dialog(owner, QString(), start, DialogNameFilters(filter));
    // The toolkit's dialogs that start nowhere in particular open where the
    // last one was; a save not yet written must not take them there.
    const auto restoreLastVisited = qScopeGuard([&dialog, &start] {
        const QFileInfo info(start);
        dialog.setDirectory(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    });
    dialog.Refuse = refuse;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The format's extension is added by the one rule, not by the toolkit's
    // (which leaves "party 17.12.2026" without one).
    dialog.Ext = defaultExt.isEmpty() || defaultExt.startsWith(QLatin1Char('.')) ? defaultExt
                                                                                 : QLatin1Char('.') + defaultExt;
    dialog.Filter = filter;
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString fileName =
        dialog.Chosen.isEmpty() ? OutputFileName(dialog.selectedFiles().value(0), dialog.Ext, filter) : dialog.Chosen;
    if (fileName.isEmpty())
        return QString();
    if (SaveFolderOfKind(QFileInfo(fileName).absolutePath(), kind))
        NotePendingSave(fileName, kind);
    return fileName;
}

namespace {

// Where a dialog given no place of its own starts: the folder of a save of
// the user's work just found written, else where the toolkit's last dialog
// was ("").
QString DialogStart(const QString& current)
{
    const QString written = SettlePendingSave(TSaveKind::Work);
    return current.isEmpty() ? written : current;
}

} // namespace

QString ChooseOpenFileDialog(QWidget* owner, const QString& filter, const QString& current, const QString& title)
{
    return QFileDialog::getOpenFileName(owner, title, DialogStart(current), DialogNameFilters(filter));
}

QStringList ChooseOpenFilesDialog(QWidget* owner, const QString& filter, const QString& current, const QString& title)
{
    QFileDialog dialog(owner, title, DialogStart(current), DialogNameFilters(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList files = ChosenFiles(dialog);
    files.removeIf([](const QString& file) { return !QFileInfo(file).isFile(); });
    return files;
}

QStringList ChosenFiles(const QFileDialog& dialog)
{
    const QStringList selected = dialog.selectedFiles();
    const auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = edit ? edit->text() : QString();
    if (!typed.contains(QLatin1Char('"')))
        return selected;
    QStringList files;
    const QStringList tokens = typed.split(QLatin1Char('"'));
    for (qsizetype i = 1; i < tokens.size(); i += 2) {
        const QString name = tokens[i].trimmed();
        if (name.isEmpty())
            continue;
        const QString file = QDir::cleanPath(dialog.directory().absoluteFilePath(name));
        if (!files.contains(file))
            files << file;
    }
    for (const QString& file : selected)
        if (!files.contains(QDir::cleanPath(file)))
            files << file;
    return files;
}

QString ChooseFolderDialog(QWidget* owner, const QString& title, const QString& current)
{
    return QFileDialog::getExistingDirectory(owner, title, DialogStart(current));
}

namespace {

// The colour box's English names with their Chinese names.
struct ColorName {
    const char* English;
    const char* Chinese;
};

constexpr ColorName ColorNames[] = {
    {"Custom...", "自定义..."},
    {"Black", "黑色"},
    {"Maroon", "栗色"},
    {"Green", "绿色"},
    {"Olive", "橄榄色"},
    {"Navy", "海蓝色"},
    {"Purple", "紫色"},
    {"Teal", "蓝绿色"},
    {"Gray", "灰色"},
    {"Silver", "银灰色"},
    {"Red", "红色"},
    {"Lime", "浅绿色"},
    {"Yellow", "黄色"},
    {"Blue", "蓝色"},
    {"Fuchsia", "粉红色"},
    {"Aqua", "浅蓝色"},
    {"White", "白色"},
    {"Money Green", "灰绿色"},
    {"Sky Blue", "天蓝色"},
    {"Cream", "奶油色"},
    {"Medium Gray", "中间灰"},
    {"Active Border", "活动边框色"},
    {"Active Caption", "活动窗口标题色"},
    {"Application Workspace", "程序工作区背景色"},
    {"BackGround", "桌面背景色"},
    {"Button Face", "按钮底色"},
    {"Button Highlight", "按钮突出显示色"},
    {"Button Shadow", "按钮阴影色"},
    {"Button Text", "按钮文字色"},
    {"Caption Text", "标题文字色"},
    {"Default", "默认"},
    {"Gradient Active Caption", "活动标题斜面色"},
    {"Gradient Inactive Caption", "非活动标题斜面色"},
    {"Gray Text", "灰暗文字色"},
    {"Highlight Background", "高亮背景色"},
    {"Highlight Text", "高亮文字色"},
    {"Hot Light", "Hot Light"},
    {"Inactive Border", "非活动边框色"},
    {"Inactive Caption", "非活动窗口标题色"},
    {"Inactive Caption Text", "非活动窗口标题文字色"},
    {"Info Background", "提示信息背景色"},
    {"Info Text", "提示信息文字色"},
    {"Menu Background", "菜单背景色"},
    {"Menu Bar", "菜单栏色"},
    {"Menu Highlight", "高亮菜单色"},
    {"Menu Text", "菜单文字色"},
    {"Scroll Bar", "滚动条色"},
    {"3D Dark Shadow", "按钮暗阴影色"},
    {"3D Light", "按钮亮阴影色"},
    {"Window Background", "窗口背景色"},
    {"Window Frame", "窗口框架色"},
    {"Window Text", "窗口文字色"},
};
static_assert(std::size(ColorNames) == 52);

} // namespace

QString ColorNameToChinese(const QString& englishName)
{
    const QString lower = englishName.toLower();
    for (const ColorName& c : ColorNames)
        if (lower == QString::fromLatin1(c.English).toLower())
            return QString::fromUtf8(c.Chinese);
    return englishName;
}

void CorBoxEnglishToChinese(QComboBox* colorBox)
{
    if (!colorBox)
        return;
    const int selected = colorBox->currentIndex();
    for (int i = 0; i < colorBox->count(); ++i)
        colorBox->setItemText(i, ColorNameToChinese(colorBox->itemText(i)));
    colorBox->setCurrentIndex(selected);
}

void OnBackgroundPress(QWidget* page, std::function<void()> handler)
{
    new BackgroundPress(page, std::move(handler));
}
