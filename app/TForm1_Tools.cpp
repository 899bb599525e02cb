// The main window's tool, help and option commands: the tool forms as one
// table of commands, the toolbar's tools drop-down, the tutorial window, the
// web and mail links, the information dialogs, the update and run-as buttons,
// the minimum free disk space of video output and the import of albums from
// old slideshow programs.
#include "app/TForm1.h"

#include "album/AlbumDialogs.h"
#include "album/AlbumFile.h"
#include "album/AppState.h"
#include "album/BalloonTip.h"
#include "album/InfoDialogs.h"
#include "album/ProductInfo.h"
#include "album/Settings.h"
#include "album/TForm78.h"
#include "album/TForm83.h"
#include "album/TForm97.h"
#include "album/kdStatusBar.h"
#include "album/qzPlayer.h"
#include "media/TForm14.h"
#include "media/TForm57.h"
#include "media/TForm64.h"
#include "media/TForm73.h"
#include "album/MainServices.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/WizardControls.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace {

// Both the read and the write of Min_DiskSize in N139Click use this section; if they differed, a
// saved value would not be found again.
const QString kAppSection = QStringLiteral("Application");
const QString kNotAvailable = QStringLiteral("This function is not available on Linux.");

// The number at the start of a text: its leading digits, 0 when there are
// none, the largest integer when they do not fit one.
int LeadingNumber(const QString& text)
{
    // The sum is 64 bits wide because one more digit on a value already at the int limit needs it:
    // 2147483647 * 10 + 9 is 21474836479, which an int cannot hold.
    qint64 value = 0;
    for (QChar c : text) {
        // The first character other than 0 to 9 ends the number, so "30 MB" gives 3, then 30, and
        // stops at the space. A leading space or minus sign gives 0.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Clamping after each digit, and not once at the end, keeps the next multiplication in
        // range however long the text is.
        value = std::min<qint64>(value * 10 + (c.unicode() - '0'), std::numeric_limits<int>::max());
    }
    return static_cast<int>(value);
}

} // namespace

// The order of items within an entry matters: BuildToolsCommands puts an entry's first menu item
// into Tools1 and later ones into PopupMenu7. Names are object names, by which actions and buttons
// that already exist are found, so a changed name here creates a second item instead of reusing
// the first.
const QList<TForm1::ToolCommand>& TForm1::ToolCommands()
{
    // The table is built on the first call and lives until the program ends, so the returned
    // reference stays valid. An item whose third value is false is created hidden, but it still
    // exists and can be found by name.
    static const QList<ToolCommand> commands = {
        {"N34Click", &TForm1::N34Click,
         {{QStringLiteral("N34"), QStringLiteral("Create, edit, sync lyrics ...")},
          {QStringLiteral("N68"), QStringLiteral("Create, edit, sync lyrics ...")}},
         QStringLiteral("Create, edit, sync lyrics")},
        {"OK1Click", &TForm1::OK1Click,
         {{QStringLiteral("OK1"), QStringLiteral("Create / Edit Kara OK lyrics ...")},
          {QStringLiteral("OK3"), QStringLiteral("Create / Edit Kara OK lyrics ...")}},
         QStringLiteral("Create / Edit Kara OK lyrics")},
        {"OK2Click", &TForm1::OK2Click,
         {{QStringLiteral("OK2"), QStringLiteral("Easily create karaoke OK lyrics ...")},
          {QStringLiteral("OK4"), QStringLiteral("Easily create karaoke OK lyrics ...")}},
         QStringLiteral("Easily create karaoke OK lyrics")},
        {"OK5Click", &TForm1::OK5Click, {{QStringLiteral("OK5"), QStringLiteral("卡拉OK歌词转同步歌词..."), false}},
         QStringLiteral("卡拉OK歌词转同步歌词")},
        {"N124Click", &TForm1::N124Click,
         {{QStringLiteral("N124"), QStringLiteral("Merging and mixing sound files ...")},
          {QStringLiteral("N126"), QStringLiteral("Merging and mixing sound files ...")}},
         QStringLiteral("Sound synthesis tool")},
        {"N82Click", &TForm1::N82Click,
         {{QStringLiteral("N82"), QStringLiteral("Merge music files ...")},
          {QStringLiteral("N84"), QStringLiteral("Merge music files ...")}},
         QStringLiteral("Merge music files (supports Wav and MP3 format)")},
        {"Wav1Click", &TForm1::Wav1Click, {{QStringLiteral("Wav1"), QStringLiteral("WAV 文件合并..."), false}},
         QStringLiteral("Wav 文件合并")},
        {"MP31Click", &TForm1::MP31Click,
         {{QStringLiteral("MP31"), QStringLiteral("MP3 文件合并...")},
          {QStringLiteral("MP32"), QStringLiteral("MP3 文件合并..."), false}},
         QStringLiteral("MP3 文件合并")},
        {"MP3toWAV1Click", &TForm1::MP3toWAV1Click,
         {{QStringLiteral("MP3toWAV1"), QStringLiteral("MP3 to WAV...")},
          {QStringLiteral("MP3toWAV2"), QStringLiteral("MP3转Wav...")}},
         QStringLiteral("MP3转WAV")},
        {"N90Click", &TForm1::N90Click,
         {{QStringLiteral("N90"), QStringLiteral("Convert music file formats ...")},
          {QStringLiteral("N92"), QStringLiteral("Convert music file formats ...")}},
         QStringLiteral("Music file format conversion")},
        {"N94Click", &TForm1::N94Click,
         {{QStringLiteral("N94"), QStringLiteral("Interception music clips ...")},
          {QStringLiteral("N96"), QStringLiteral("Interception music clips ...")}},
         QStringLiteral("Cut music clips")},
        {"N121Click", &TForm1::N121Click,
         {{QStringLiteral("N121"), QStringLiteral("Interception video clips ...")},
          {QStringLiteral("N123"), QStringLiteral("Interception video clips ...")}},
         QStringLiteral("Interception video clips")},
        {"GIF1Click", &TForm1::GIF1Click, {{QStringLiteral("GIF1"), QStringLiteral("GIF 动画 转 QZV 视频..."), false}},
         QStringLiteral("GIF 动画 转 QZV 视频")},
        {"OpenGL1Click", &TForm1::OpenGL1Click,
         {{QStringLiteral("OpenGL1"), QStringLiteral("禁用/恢复OpenGL硬件加速..."), false}},
         QStringLiteral("禁用/恢复OpenGL硬件加速")},
        {"ToolButton32Click", &TForm1::ToolButton32Click,
         {{QStringLiteral("ToolButton32"), QStringLiteral("背景音乐"), false}}, QStringLiteral("关于背景音乐的设置")},
        {"ToolButton33Click", &TForm1::ToolButton33Click,
         {{QStringLiteral("ToolButton33"), QStringLiteral("插入视频"), false}},
         QStringLiteral("In the album insert video")},
        {"ToolButton34Click", &TForm1::ToolButton34Click,
         {{QStringLiteral("ToolButton34"), QStringLiteral("Compress"), false}}, QStringLiteral("Compress video")},
        {"N132Click", &TForm1::N132Click,
         {{QStringLiteral("N132"), QStringLiteral("Set the temporary file folder...")},
          {QStringLiteral("N137"), QStringLiteral("Set the temporary file folder...")}},
         QStringLiteral("Temporary folder location")},
        {"E3Click", &TForm1::E3Click,
         {{QStringLiteral("E3"), QStringLiteral("&Emal...")}, {QStringLiteral("ToolButton36"), QStringLiteral("Email")}},
         QStringLiteral("Email us")},
    };
    return commands;
}

// ToolBar1, Tools1, H1 and F1 must exist before this runs, as they are used unchecked. Tools1
// comes from BuildSoundToolCommands, whose actions the loop below then finds by name and takes
// over with their connections.
void TForm1::BuildToolsCommands()
{
    PopupMenu7 = new QMenu(this);
    PopupMenu7->setObjectName(QStringLiteral("PopupMenu7"));
    auto addButton = [this](const QString& name, const QString& caption, bool visible) {
        auto* button = new QToolButton(ToolBar1);
        button->setObjectName(name);
        button->setText(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // A widget on a tool bar is shown or hidden through the action that addWidget returns;
        // calling setVisible on the button itself would not work.
        ToolBar1->addWidget(button)->setVisible(visible);
        return button;
    };
    ToolButton25 = addButton(QStringLiteral("ToolButton25"), QStringLiteral("相关工具"), true);
    connect(ToolButton25, &QToolButton::clicked, this, &TForm1::ToolButton25Click);

    // Each command's items: those that exist already keep their place and
    // connection; the first new one goes into the Tools menu, the others into
    // the drop-down; buttons go on the tool bar.
    for (const ToolCommand& command : ToolCommands()) {
        // The handler is copied out so that the lambdas below hold the member pointer itself and
        // not a reference to the loop variable.
        const auto run = command.Run;
        for (qsizetype i = 0; i < command.Items.size(); ++i) {
            const ToolItem& item = command.Items[i];
            if (item.Name.startsWith(QLatin1String("ToolButton"))) {
                // A button that is already there is left alone; connecting it again would run its
                // command twice per click.
                if (findChild<QToolButton*>(item.Name))
                    continue;
                QToolButton* button = addButton(item.Name, item.Text, item.Visible);
                connect(button, &QToolButton::clicked, this, [this, run] {
                    HideBalloonTip();
                    (this->*run)();
                });
                continue;
            }
            // The search covers the window's children at every depth, so it also finds actions
            // owned by Tools1. N126, which BuildSoundToolCommands creates without placing it in a
            // menu, is found here and gets its place in the drop-down.
            QAction* action = findChild<QAction*>(item.Name);
            if (!action) {
                action = new QAction(item.Text, this);
                action->setObjectName(item.Name);
                action->setVisible(item.Visible);
                connect(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
            }
            // For MP31 and MP32, MP31 is item 0 and belongs to Tools1, while MP32 is item 1 and
            // belongs to PopupMenu7.
            QMenu* home = i == 0 ? Tools1 : PopupMenu7;
            if (!home->actions().contains(action)) {
                // An action can sit in several menus at once, so one that moves to the drop-down
                // has to leave Tools1 first. MP32 and MP3toWAV2 take this path, since
                // BuildSoundToolCommands put them into Tools1. Removing does not delete the
                // action, and it does nothing for one that was not in the menu.
                Tools1->removeAction(action);
                home->addAction(action);
            }
        }
    }
    // These lookups have to follow the loop, which creates the items that did not exist before. A
    // name that matches nothing gives null.
    auto find = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    N84 = find("N84");
    N92 = find("N92");
    N96 = find("N96");
    N123 = find("N123");
    N132 = find("N132");
    N137 = find("N137");
    OpenGL1 = find("OpenGL1");
    E3 = find("E3");
    ToolButton32 = findChild<QToolButton*>(QStringLiteral("ToolButton32"));
    ToolButton33 = findChild<QToolButton*>(QStringLiteral("ToolButton33"));
    ToolButton36 = findChild<QToolButton*>(QStringLiteral("ToolButton36"));
    // E3 belongs to the Help menu.
    Tools1->removeAction(E3);

    // Unlike the loop over the table, this helper does not look for an existing action of that
    // name; it creates a new one and appends it, so the order of the calls is the order in the
    // menu.
    auto command = [this](QMenu* menu, const QString& name, const QString& caption, auto handler,
                          bool visible = true) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        action->setVisible(visible);
        menu->addAction(action);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    Tools1->addSeparator();
    N139 = command(Tools1, QStringLiteral("N139"),
                   QStringLiteral("Sets the minimum value when generating the video floppy disk surplus space ..."),
                   &TForm1::N139Click);
    N141 = command(Tools1, QStringLiteral("N141"), QStringLiteral("搜索下载歌词文件..."), &TForm1::N141Click, false);
    // The signal comes before the menu appears, so T1Click runs each time Tools is about to open.
    connect(Tools1, &QMenu::aboutToShow, this, &TForm1::T1Click);
    PopupMenu7->addSeparator();
    // N10 in the drop-down and H3 in the Help menu are separate actions that run the same handler.
    N10 = command(PopupMenu7, QStringLiteral("N10"), QStringLiteral("T&utorial"), &TForm1::H3Click);

    H3 = command(H1, QStringLiteral("H3"), QStringLiteral("T&utorial"), &TForm1::H3Click);
    H2 = command(H1, QStringLiteral("H2"), QStringLiteral("&Web..."), &TForm1::H2Click);
    // E3 was taken out of Tools1 above and lands here between the web command and the separator,
    // still with the connection made in the loop.
    H1->addAction(E3);
    H1->addSeparator();
    About1 = command(H1, QStringLiteral("About1"), QStringLiteral("&About..."), &TForm1::About1Click);

    ToolButton26 = addButton(QStringLiteral("ToolButton26"), QStringLiteral("Update"), true);
    connect(ToolButton26, &QToolButton::clicked, this, &TForm1::ToolButton26Click);
    ToolButton31 = addButton(QStringLiteral("ToolButton31"), QStringLiteral("管理权限"), false);
    connect(ToolButton31, &QToolButton::clicked, this, &TForm1::ToolButton31Click);

    // The album menu imports old slideshow programs, before Quit.
    EXE1 = new QAction(QStringLiteral("导入1.x版生成的EXE相册..."), this);
    EXE1->setObjectName(QStringLiteral("EXE1"));
    connect(EXE1, &QAction::triggered, this, &TForm1::EXE1Click);
    // The new action goes in front of Quit1; if no action of that name is found, Qt appends it at
    // the end of the menu.
    F1->insertAction(findChild<QAction*>(QStringLiteral("Quit1")), EXE1);

    // The sound tools and the video export offer this command when the
    // temporary folder is short of space.
    MainWindowTempFolderCommand() = [this] { N132Click(); };
}

namespace {

// Runs a command once, when its window is first exposed on the screen.
class OnFirstExpose : public QObject {
public:
    // The window is the parent, so the filter is freed with it if the window goes before it is
    // ever exposed. For this reason it must be created with new.
    OnFirstExpose(QWindow* window, std::function<void()> run) : QObject(window), run_(std::move(run))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Expose events also arrive when a window stops being visible, hence the second test. The
        // cast is valid because the filter is installed on nothing but the QWindow given to the
        // constructor.
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            // The filter is removed at once because deleteLater takes effect only back in the
            // event loop; another expose before then would run the command a second time.
            watched->removeEventFilter(this);
            // The zero timer lets the expose event finish before the command runs. It keeps its
            // own copy of run_, and its context is the window and not this object, which is about
            // to be deleted; if the window is destroyed first, the command is dropped.
            QTimer::singleShot(0, parent(), run_);
            deleteLater();
        }
        // The event is only watched, so it goes on to the window as usual.
        return false;
    }

private:
    std::function<void()> run_;
};

} // namespace

// Waits for the main window to be on the screen, where its geometry can be used to place the
// tutorial. Without a native window to watch, or with one already exposed, the tutorial opens
// immediately.
void TForm1::ShowTutorialAtStart()
{
    QWindow* window = windowHandle();
    if (!window || window->isExposed()) {
        H3Click();
        return;
    }
    // Opened meanwhile through Help, it is left as the user has it.
    new OnFirstExpose(window, [this] {
        // Both conditions are tested when the delayed call runs, not when it is set up, as the
        // window may have been closed or the tutorial opened in between.
        if (!mainWindowClosed && !tutorial)
            H3Click();
    });
}

// Gives null while there is no tutorial window, so callers have to check.
TForm97* TForm1::Form97() const
{
    return tutorial.data();
}

// As in the handlers after it, the form lives on the stack: it is built anew for each command and
// destroyed when ExecModal returns, before the main window that owns it.
void TForm1::N34Click()
{
    TForm14 form(this);
    ExecModal(form);
}

void TForm1::OK1Click()
{
    TForm57 form(this);
    ExecModal(form);
}

void TForm1::OK2Click()
{
    TForm64 form(this);
    ExecModal(form);
}

void TForm1::OK5Click()
{
    TForm73 form(this);
    ExecModal(form);
}

void TForm1::OpenGL1Click()
{
    TForm78 form(this);
    ExecModal(form);
}

void TForm1::ToolButton32Click()
{
    TForm79 form(this);
    ExecModal(form);
}

// Uses the same form as ToolButton32Click, switched to inserting video before it is shown. The
// callback lets the form start N121Click while it is still open; the main window it captures
// outlives the form.
void TForm1::ToolButton33Click()
{
    TForm79 form(this);
    form.ShowInsertVideo();
    form.OpenClipCutter = [this] { N121Click(); };
    ExecModal(form);
}

void TForm1::N132Click()
{
    TForm83 form(this);
    ExecModal(form);
}

void TForm1::E3Click()
{
    TForm88 form(this);
    ExecModal(form);
}

void TForm1::About1Click()
{
    TForm9 form(this);
    ExecModal(form);
}

// Creates the tutorial on the first call and reuses it while it exists, so at most one is open.
// Callbacks, size and position are set only on creation; a later call leaves the window where the
// user moved it.
void TForm1::H3Click()
{
    if (!tutorial) {
        // A window of its own; it frees itself when closed.
        tutorial = new TForm97(nullptr);
        // The tutorial has no parent window and can still be open after the main window has
        // closed, so the callback checks for that before it shows anything.
        tutorial->RestoreMainWindow = [this] {
            if (mainWindowClosed)
                return;
            // Only the minimised bit is cleared, so a window that was maximised before comes back
            // maximised.
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            raise();
            activateWindow();
        };
        tutorial->ShowHelpFile = [this] { HelpTopics1Click(); };
        tutorial->MainWindow = this;
        const QRect place = TutorialPlace(tutorial->size());
        tutorial->resize(place.size());
        tutorial->move(place.topLeft());
    }
    // A tutorial a wizard minimised comes back as it was.
    tutorial->setWindowState(tutorial->windowState() & ~Qt::WindowMinimized);
    tutorial->show();
    tutorial->raise();
}

// Puts the tutorial at the top right, below the tool bar. For a maximised window on an available
// area of 1920 by 1040 at 0,0, with a title bar of 30, a tool bar ending at 90 and a tutorial of
// 400 by 600, left is 1919 - 16 - 400 = 1503 and top is 0 + 30 + 90 + 16 = 136. The result is then
// fitted to the available area, if that is known.
QRect TForm1::TutorialPlace(QSize tutorialSize) const
{
    // The window manager adds a title bar and borders to the tutorial, not
    // known before it shows: a margin leaves room for them.
    constexpr int margin = 16;
    // The height is not cut below this, even when less room is left under the tool bar.
    constexpr int lowest = 200;
    const QScreen* shown = screen();
    // Without a screen the rectangle is empty and so invalid, which makes the code below use the
    // window's own frame and skip the fitting.
    const QRect available = shown ? shown->availableGeometry() : QRect();
    // A main window asked to fill the screen may not have been moved yet.
    const QRect frame = isMaximized() && available.isValid() ? available : frameGeometry();
    // The distance from the top of the frame to the top of the contents; it is 0 as long as the
    // window has no frame. The tool bar's bottom is measured from the contents, so both are added
    // to the frame's top.
    const int titleBar = geometry().top() - frameGeometry().top();
    const int toolBarBottom = ToolBar1->mapTo(this, QPoint(0, ToolBar1->height())).y();
    QRect place(QPoint(frame.right() - margin - tutorialSize.width(), frame.top() + titleBar + toolBarBottom + margin),
                tutorialSize);
    if (available.isValid()) {
        // The outer max is applied last, so a tutorial wider than the area keeps its left edge
        // visible and runs over on the right.
        place.moveLeft(std::max(available.left(), std::min(place.left(), available.right() - margin - place.width())));
        // In the example above, room is 1039 - 32 - 136 = 871: a height of 600 stays, while 1000
        // is cut to 871.
        const int room = available.bottom() - 2 * margin - place.top();
        if (room < place.height())
            place.setHeight(std::max(lowest, room));
        // This moves the window up only when the minimum height did not fit. With a bottom of 399
        // and a top of 236, room is 131, the height becomes 200 and the top moves to 399 - 32 -
        // 200 = 167. The height must be settled before this step.
        place.moveTop(std::max(available.top(), std::min(place.top(), available.bottom() - 2 * margin - place.height())));
    }
    return place;
}

void TForm1::ToolButton25Click()
{
    HideBalloonTip();
    // The menu opens at the button's lower left corner, and popup returns without waiting for a
    // choice.
    PopupMenu7->popup(ToolButton25->mapToGlobal(QPoint(0, ToolButton25->height())));
}

void TForm1::H2Click()
{
    QDesktopServices::openUrl(QUrl(ProductWebAddress));
}

void TForm1::N141Click()
{
    QDesktopServices::openUrl(QUrl(LyricsSearchAddress));
}

void TForm1::ToolButton26Click()
{
    HideBalloonTip();
    ShowMessage(this, kNotAvailable, MsgIcon::Information);
}

void TForm1::ToolButton31Click()
{
    HideBalloonTip();
    ShowMessage(this, kNotAvailable, MsgIcon::Information);
}

// Edits the limit as text with its unit, stores the number in megabytes and updates the byte value
// in use, so the change takes effect without a restart. Cancelling leaves both as they were.
void TForm1::N139Click()
{
    const int current = ReadRegInt(kAppSection, QStringLiteral("Min_DiskSize"), 30);
    QInputDialog box(this);
    box.setWindowTitle(QStringLiteral("Settings to generate the video when free disk space minimum"));
    box.setLabelText(QStringLiteral("When the remaining disk space is smaller than the minimum value, the software will "
                                    "ask whether to continue to generate video.\n\n单位：MB"));
    box.setTextValue(QString::number(current) + QStringLiteral(" MB"));
    if (ExecModal(box) != QDialog::Accepted)
        return;
    // The unit is dropped by reading just the leading digits: "50 MB" stores 50. Text that does
    // not start with a digit stores 0.
    WriteRegInt(kAppSection, QStringLiteral("Min_DiskSize"), LeadingNumber(box.textValue()));
    // The value is read back from the settings and widened before multiplying, since from 2048 MB
    // on the product no longer fits an int. 50 MB becomes 52428800 bytes.
    MinDiskFreeBytes =
        static_cast<std::int64_t>(ReadRegInt(kAppSection, QStringLiteral("Min_DiskSize"), 30)) * 1048576;
}

void TForm1::FormActivate()
{
    // The maximised bit is added to the current state, so the other state bits survive, and a
    // window that is already maximised is not asked again.
    if (!(windowState() & Qt::WindowMaximized))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TForm1::FormDestroy()
{
    // The stored callback captures this window and must not be called once the window is gone.
    MainWindowTempFolderCommand() = nullptr;
    // The tutorial has no parent, so Qt does not free it with the main window, and its callbacks
    // point back here. If there is none, deleting null does nothing.
    delete tutorial.data();
    // The player is freed with the window; closing it cannot fail loudly.
    player.reset();
}

// --- Album import from a slideshow program of versions 1.5 to 1.7 ---

void TForm1::EXE1Click()
{
    const QString question =
        QStringLiteral("该命令只能导入多年前的1.x版生成的EXE相册。\n\n"
                       "提示：已生成的EXE相册不能进行修改、编辑。只能重新生成。\n\n"
                       "如果您为了方便相册以后修改，可以在制作相册时，使用“保存相册”命令，保存一份相册数据文件，"
                       "以后可以打开相册数据文件进行修改。\n\n"
                       "另外，如果生成的是增强型EXE，可以在最后一步生成EXE后，再执行保存模板命令，将增强型EXE的各项设置"
                       "保存起来，下次要重新生成时，可以在生成向导的第一步，执行载入模板命令，载入各项设置。\n\n"
                       "您是否要继续载入1.x版生成的EXE？");
    // This question, the one about saving changes and the file choice can each end the command
    // before the open album is touched.
    if (ShowMessage(this, question, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    if (!AlbumMayGo(QStringLiteral("是否保存对相册的修改？")))
        return;
    // ChooseExeFile, when set, takes the place of the file dialog; an empty name from either one
    // means nothing was chosen.
    const QString fileName = ChooseExeFile ? ChooseExeFile(this)
                                           : ChooseOpenFileDialog(this, QStringLiteral("EXE电子相册文件 (*.exe)"));
    if (fileName.isEmpty())
        return;
    kdStb->SetPanelText(0, QStringLiteral("正在载入相册..."));
    // Lets the status text be painted before the load blocks the event loop. User input is held
    // back so that no other command starts in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Where the functions below have a reason to give, they have already shown it, so this general
    // message follows theirs.
    if (!qzLoadExeSet(fileName))
        ShowMessage(this, QStringLiteral("导入相册文件出错！"), MsgIcon::Error);
    kdStb->SetPanelText(0, QStringLiteral("就绪"));
}

// The trailer at the end of the program file tells where the embedded album begins; a file without
// a readable trailer is refused before any album data is read.
bool TForm1::qzLoadExeSet(const QString& fileName)
{
    qint64 offset = 0;
    QString errorText;
    if (!ReadExeTrailer(fileName, offset, errorText)) {
        ShowMessage(this, errorText, MsgIcon::Error);
        return false;
    }
    return LoadAlbumFromfileEx(fileName, offset);
}

bool TForm1::LoadAlbumFromfileEx(const QString& fileName, qint64 offset)
{
    // The album ends where the trailer starts.
    const qint64 end = GetFileSize64(fileName) - static_cast<qint64>(sizeof(ExeTrailer));
    // The album is read into a local object first, so a failed read leaves the open album as it
    // was.
    LoadedAlbum album;
    QString errorText;
    if (!ReadEmbeddedAlbum150(
            fileName, offset, end, [this](QString& password) { return AskAlbumPassword(this, password); }, album,
            errorText)) {
        // The reader can fail without giving a text; then no message is shown here and only the
        // false result tells the caller.
        if (!errorText.isEmpty())
            ShowMessage(this, errorText, MsgIcon::Error);
        return false;
    }
    // Complete: only now the open album goes.
    CloseAlbum();
    // The album's contents are moved out, so the local object must not be used after this.
    // Installing follows CloseAlbum, which would otherwise close the album just imported.
    InstallImportedAlbum(std::move(album));
    UpdateZooms();
    ShowCount();
    AlbumModified = true;
    return true;
}
