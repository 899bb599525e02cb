// The main window's enhanced Flash command and template commands.
#include "app/TForm1.h"
#include "album/TForm97.h"

#include "album/AlbumModel.h"
#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "enhanced/WizardFlow.h"
#include "flashwizard/TForm43.h"
#include "flashwizard/TForm56.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Adds the Flash and template items to the menus and tool bar and runs the two dialogs behind
// them, the Flash wizard and the template chooser. The commands check the photo count first and
// then open their dialog modally. The chooser works through callbacks: it hands back either a
// command name or a kind with a settings file, and RunTemplateChooser turns that into a handler or
// wizard to start. BuildFlashCommands needs the menus and ToolButton16 in place, so
// BuildGeneratorCommands calls it last.
const char* const FlashTwoPhotosText = "要生成Flash，必须在相片列表中添加至少两幅相片。";

// The Flash wizard with the album's title, loading settingsFile when shown;
// progress drives the main window's bar while the wizard reads its masks.
void RunFlashWizard(QWidget* owner, const QString& settingsFile, std::function<void(int, int)> progress)
{
    // MainProgress belongs to the form's class, not to one form, so it can be set before the form
    // exists. It is cleared after the modal run because the callers' lambdas hold the main
    // window's pointer and should not stay behind.
    TForm43::MainProgress = std::move(progress);
    auto form = std::make_unique<TForm43>(owner);
    form->Edit1->setText(AlbumHeader.Title.Get());
    // The file name travels to the wizard as the tooltip of BitBtn61, so it has to be set before
    // ExecModal shows the form. An empty string stands for no settings file.
    form->BitBtn61->setToolTip(settingsFile);
    ExecModal(*form);
    TForm43::MainProgress = nullptr;
}

} // namespace

void TForm1::BuildFlashCommands()
{
    auto addAction = [](QMenu* menu, const QString& name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    Flash4 = addAction(Generate1, QStringLiteral("Flash4"), QStringLiteral("Enhanced Flash movie..."));
    Flash6 = addAction(Generate2, QStringLiteral("Flash6"), QStringLiteral("Enhanced Flash movie..."));
    N104 = addAction(Generate1, QStringLiteral("N104"), QStringLiteral("Build with templates..."));
    Flash9 = addAction(Generate1, QStringLiteral("Flash9"), QStringLiteral("Flash templates..."));
    Flash8 = addAction(PopupMenu9, QStringLiteral("Flash8"), QStringLiteral("Enhanced Flash movie..."));
    EXE15 = addAction(PopupMenu3, QStringLiteral("EXE15"), QStringLiteral("Templates..."));
    N99 = addAction(PopupMenu5, QStringLiteral("N99"), QStringLiteral("Templates..."));
    N101 = addAction(PopupMenu8, QStringLiteral("N101"), QStringLiteral("Templates..."));
    for (QAction* a : {Flash4, Flash6, Flash8})
        connect(a, &QAction::triggered, this, [this, a] { Flash4Click(a); });
    connect(N104, &QAction::triggered, this, [this] { ToolButton28Click(N104); });
    // The tool bar's way to the same chooser, the button the first-use tips
    // name: first of the generators, in sight on a small screen too.
    ToolButton28 = InsertToolButton(QStringLiteral("ToolButton28"), QStringLiteral("Build"), ToolButton16);
    connect(ToolButton28, &QToolButton::clicked, this, [this] { ToolButton28Click(ToolButton28); });
    connect(Flash9, &QAction::triggered, this, [this] { Flash9Click(Flash9); });
    connect(EXE15, &QAction::triggered, this, [this] { EXE15Click(EXE15); });
    connect(N99, &QAction::triggered, this, [this] { N99Click(N99); });
    connect(N101, &QAction::triggered, this, [this] { N101Click(N101); });
}

void TForm1::Flash4Click(QObject*)
{
    HideBalloonTip();
    // Checked here and not through HasTwoPhotosForGenerators because the message is about Flash;
    // the limit of two photos is the same.
    if (LV2->count() < 2) {
        ShowMessage(this, QString::fromUtf8(FlashTwoPhotosText), MsgIcon::Error);
        return;
    }
    // A report of 3 out of 10 moves the bar, and a report with a total of 0 takes it away.
    RunFlashWizard(this, QString(), [this](int done, int total) { total > 0 ? ShowProgress(done, total) : HideProgress(); });
}

void TForm1::ToolButton28Click(QObject*)
{
    HideBalloonTip();
    if (!HasTwoPhotosForGenerators())
        return;
    // The tutorial steps aside for the template chooser.
    if (TForm97* help = Form97())
        help->StepAside();
    RunTemplateChooser(0);
}

// The template commands of each kind open the chooser on the kind's page.
void TForm1::EXE15Click(QObject*)
{
    if (HasTwoPhotosForGenerators())
        RunTemplateChooser(1);
}

void TForm1::N99Click(QObject*)
{
    if (HasTwoPhotosForGenerators())
        RunTemplateChooser(2);
}

void TForm1::Flash9Click(QObject*)
{
    if (HasTwoPhotosForGenerators())
        RunTemplateChooser(3);
}

void TForm1::N101Click(QObject*)
{
    if (HasTwoPhotosForGenerators())
        RunTemplateChooser(5);
}

// Page 0 comes from ToolButton28Click, while the commands for one kind pass 1, 2, 3 or 5. The
// callbacks capture the main window and are handed to a form that is local to this call.
void TForm1::RunTemplateChooser(int page)
{
    TTempletCommands commands;
    // Maps a command name from the chooser to a handler; an unknown name does nothing. The
    // handlers get a null sender, which matters for ToolButton14Click and ToolButton15Click: they
    // drop a menu when the sender is their own tool button, and with null they go straight to the
    // wizard.
    commands.Run = [this](const QString& command) {
        if (command == QLatin1String("EXE4Click"))
            EXE4Click(nullptr);
        else if (command == QLatin1String("N77Click"))
            RunEnhancedWizardWith(static_cast<int>(TWizardMode::Video), QString());
        else if (command == QLatin1String("Flash4Click"))
            Flash4Click(nullptr);
        else if (command == QLatin1String("N72Click"))
            N72Click(nullptr);
        else if (command == QLatin1String("EXE2Click"))
            EXE2Click(nullptr);
        else if (command == QLatin1String("ToolButton15Click"))
            ToolButton15Click(nullptr);
        else if (command == QLatin1String("ToolButton14Click"))
            ToolButton14Click(nullptr);
        else if (command == QLatin1String("EXE3Click"))
            EXE3Click(nullptr);
        else if (command == QLatin1String("N44Click"))
            N44Click(nullptr);
    };
    commands.Open = [this](int kind, const QString& settingsFile) {
        switch (kind) {
        // Without a settings file the wizard builds the custom scene combination.
        case TempletExe:
            RunEnhancedWizardWith(static_cast<int>(TWizardMode::Exe), settingsFile, settingsFile.isEmpty());
            break;
        case TempletVideo:
            RunEnhancedWizardWith(static_cast<int>(TWizardMode::Video), settingsFile, settingsFile.isEmpty());
            break;
        // There is no custom-scene switch for this wizard; an empty file name is passed on as it
        // is, just as Flash4Click does.
        case TempletFlash:
            RunFlashWizard(this, settingsFile,
                           [this](int done, int total) { total > 0 ? ShowProgress(done, total) : HideProgress(); });
            break;
        case TempletScr:
            RunEnhancedWizardWith(static_cast<int>(TWizardMode::Screensaver), settingsFile, settingsFile.isEmpty());
            break;
        default:
            break;
        }
    };
    // Gives the free space for the temporary folder, or 0 when no folder can be had. TempPathFree,
    // when it is set, answers in place of GetPathDiskFree.
    commands.TempFolderFree = [this] {
        QString folder;
        if (!GetTempFolder(folder))
            return qint64(0);
        return static_cast<qint64>(TempPathFree ? TempPathFree(folder) : GetPathDiskFree(folder));
    };
    commands.SetTempFolder = [this] { N132Click(); };
    TForm56 form(commands, this);
    form.PageControl1->setCurrentIndex(page);
    ExecModal(form);
}
