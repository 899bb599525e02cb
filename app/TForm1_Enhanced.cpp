// The main window's enhanced album commands: the enhanced program, the
// enhanced screensaver and the enhanced video, each opening the enhanced album wizard on a fresh
// enhanced document of the open album.
#include "app/TForm1.h"

#include "album/AlbumModel.h"
#include "album/BalloonTip.h"
#include "album/TForm97.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "enhanced/WizardSettings.h"
#include "media/FFmpegRunner.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QListWidget>
#include <QMenu>

#include <memory>

namespace {

const char* const ScreensaverPhotosText = "You must add at least two photos in the photo list.";

const char* const CustomScenesQuestion = "Do you want to use custom scenes?";

// Whether the wizard builds the custom scene combination when it is shown.
enum class TCustomScenes { No, Ask, Yes };

// The wizard of a mode on a document of the album's photos, shown modally;
// a settings file given is loaded when it is shown.
void RunEnhancedWizard(TForm1* owner, TWizardMode mode, const QString& settingsFile = QString(),
                       TCustomScenes customScenes = TCustomScenes::No)
{
    TEnhancedDocument document;
    QStringList names;
    for (int i = 0; i < PhotoCount && i < static_cast<int>(Photos.size()); ++i)
        names << Photos[static_cast<size_t>(i)].Name.Get();
    document.SetPhotos(names);
    // The stereo depths the last album was made with.
    document.LoadDepthPercents();
    TWizardSettings settings;
    settings.ResetForMode(mode, ProgramFolder());
    settings.SetText(&TWizardSettings::Edit1, AlbumHeader.Title.Get());
    settings.BitBtn61Hint = settingsFile;

    auto form = std::make_unique<TForm21>(owner);
    form->SetModel(&document, &settings);
    form->ApplyMode(mode);
    // The tutorial steps aside for the wizard.
    if (TForm97* help = owner->Form97())
        help->StepAside();
    if (customScenes == TCustomScenes::Ask) {
        // The wizard is not shown yet: the question comes up over the main window.
        customScenes = ShowMessage(owner, QString::fromUtf8(CustomScenesQuestion), MsgIcon::Question,
                                   MsgButtons::YesNo)
                == MsgResult::Yes
            ? TCustomScenes::Yes
            : TCustomScenes::No;
        // Without the scene combination, which asks for it itself, a video
        // asks for its aspect ratio before the wizard shows.
        if (customScenes == TCustomScenes::No && mode == TWizardMode::Video)
            form->AskForHMBili();
    }
    if (customScenes == TCustomScenes::Yes) {
        document.UseTemplet = 1;
        document.TempletIndex = 0;
    }
    PumpMessages();
    ExecModal(*form);
}

} // namespace

void TForm1::RunEnhancedWizardWith(int mode, const QString& settingsFile, bool customScenes)
{
    RunEnhancedWizard(this, static_cast<TWizardMode>(mode), settingsFile,
                      customScenes ? TCustomScenes::Yes : TCustomScenes::No);
}

void TForm1::BuildEnhancedCommands()
{
    auto addAction = [](QMenu* menu, const QString& name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    EXE4 = addAction(PopupMenu3, QStringLiteral("EXE4"), QStringLiteral("Enhanced album EXE..."));
    EXE13 = addAction(Generate1, QStringLiteral("EXE13"), QStringLiteral("Enhanced album EXE..."));
    EXE14 = addAction(Generate2, QStringLiteral("EXE14"), QStringLiteral("Enhanced album EXE..."));
    N72 = addAction(PopupMenu8, QStringLiteral("N72"), QStringLiteral("Enhanced screensaver..."));
    N74 = addAction(Generate1, QStringLiteral("N74"), QStringLiteral("Enhanced screensaver..."));
    N89 = addAction(Generate2, QStringLiteral("N89"), QStringLiteral("Enhanced screensaver..."));
    N77 = addAction(PopupMenu5, QStringLiteral("N77"), QStringLiteral("Enhanced video..."));
    N79 = addAction(Generate1, QStringLiteral("N79"), QStringLiteral("Enhanced video..."));
    N81 = addAction(Generate2, QStringLiteral("N81"), QStringLiteral("Enhanced video..."));
    for (QAction* a : {N77, N79, N81})
        connect(a, &QAction::triggered, this, [this] { N77Click(N77); });
    for (QAction* a : {EXE4, EXE13, EXE14})
        connect(a, &QAction::triggered, this, [this, a] { EXE4Click(a); });
    for (QAction* a : {N72, N74, N89})
        connect(a, &QAction::triggered, this, [this, a] { N72Click(a); });
}

void TForm1::EXE4Click(QObject*)
{
    HideBalloonTip();
    if (!HasTwoPhotosForGenerators())
        return;
    RunEnhancedWizard(this, TWizardMode::Exe, QString(), TCustomScenes::Ask);
}

void TForm1::N72Click(QObject*)
{
    HideBalloonTip();
    if (LV2->count() < 2) {
        ShowMessage(this, QString::fromUtf8(ScreensaverPhotosText), MsgIcon::Error);
        return;
    }
    RunEnhancedWizard(this, TWizardMode::Screensaver);
}

void TForm1::N77Click(QObject*)
{
    HideBalloonTip();
    if (!HasTwoPhotosForGenerators())
        return;
    RunEnhancedWizard(this, TWizardMode::Video, QString(), TCustomScenes::Ask);
}
