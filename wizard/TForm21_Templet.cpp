/*
 * Runs two built-in templates of the wizard: one builds the scenes picked in a dialog into the
 * document, the other adds a title picture as a layer. The scene path fixes the aspect ratio
 * first, since the scenes are laid out against the reference size it gives, then builds row by row
 * and records the combination in SceneList. Both paths end by refreshing the wizard's pages, and
 * cancelling either dialog changes nothing.
 */
#include "wizard/TForm21_Templet.h"
#include "wizard/TForm21.h"

#include "album/AppState.h"
#include "album/Settings.h"
#include "dialogs/TForm69.h"
#include "dialogs/TForm85.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/MediaPreparation.h"
#include "enhanced/PresetScenes.h"
#include "enhanced/ScrollingLayers.h"
#include "enhanced/TitleLayer.h"
#include "wizard/WizardPagePlayback.h"
#include "wizard/WizardPageSprinkles.h"
#include "wizard/WizardPages.h"
#include "enhanced/WizardSettings.h"
#include "enhanced/WizardWindowSize.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/ScreenSize.h"
#include "scenes/SceneBuilders.h"
#include "platform/WizardControls.h"
#include "sceneforms/TForm74.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <algorithm>
#include <exception>
#include <initializer_list>

std::array<TSceneItem, SceneListSize> SceneList{};
int SceneListCount = 0;

// Both size functions take the opposite flag first, so wide is negated for each; passing it
// straight through would swap the two shapes.
TTempletWindowSize TempletWindowSize(bool wide, bool video, bool scaleFor2160P, QSize screen)
{
    return {AspectRatioReferenceSize(!wide, video, scaleFor2160P, screen),
            AspectRatioWindowSize(!wide, video, scaleFor2160P, screen)};
}

void TForm21::CreateTemplet(int index)
{
    if (index == 0)
        CreateTemplet0();
    else if (index == 1)
        CreateTemplet1();
}

// Returns 0 when the dialog is cancelled, 1 for the first choice and 2 for the other, which
// callers read as wide. AskAspectRatio, when set, answers in place of the dialog.
int TForm21::ChooseAspectRatio()
{
    if (AskAspectRatio)
        return AskAspectRatio();
    TForm85 dialog(QApplication::activeWindow());
    dialog.Tag = Settings->Tag;
    if (ExecModal(dialog) != QDialog::Accepted)
        return 0;
    return dialog.RadioButton1->isChecked() ? 1 : 2;
}

void TForm21::AskForHMBili()
{
    if (const int answer = ChooseAspectRatio())
        ApplyAspectRatio(answer == 2);
}

// The reference size goes to the scene window fields and the window size to the settings behind
// the size boxes. The pages are refreshed last so that they show the new values.
TTempletWindowSize TForm21::ApplyAspectRatio(bool wide)
{
    AspectRatioChosen = true;
    const TTempletWindowSize size =
        TempletWindowSize(wide, Settings->Mode() == TWizardMode::Video, ScaleFor2160P, ScreenSize());
    SceneWindowWidth = size.Reference.width();
    SceneWindowHeight = size.Reference.height();
    Settings->SetValue(&TWizardSettings::SpinEdit1, size.Window.width());
    Settings->SetValue(&TWizardSettings::SpinEdit2, size.Window.height());
    if (Pages)
        Pages->Refresh();
    return size;
}

void TForm21::CreateTemplet0()
{
    TForm74 dialog(QApplication::activeWindow());
    if (ExecModal(dialog) != QDialog::Accepted || !Document)
        return;
    // Set only after the early return, so a cancelled dialog leaves no wait cursor behind.
    QApplication::setOverrideCursor(Qt::WaitCursor);

    const TTempletWindowSize size = ApplyAspectRatio(dialog.RadioButton2->isChecked());

    TMediaLayerContext media = AlbumMediaLayerContext(size.Reference.width(), size.Reference.height());
    media.ActImageInfo = GetActImageInfo;
    TSceneRandom random;   // seeded from the clock
    TSceneContext context(*Document, media, random);
    context.Settings = Settings;
    context.Message = [this](const QString& text) { ShowMessage(this, text, MsgIcon::Error); };

    const std::vector<TSceneItem> rows = dialog.ChosenScenes();
    SceneListCount = std::min(static_cast<int>(rows.size()), SceneListSize);
    // Declared outside the loop so that the rows share one photo position instead of each starting
    // again at 0.
    int photoIndex = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // One row's failure ends that row only; the next one follows.
        try {
            BuildScene(context, photoIndex, rows[i].SceneIndex, rows[i].Option);
            // Rows past the end of the list are still built but not recorded: of 1000 rows, all
            // are tried and only the first 901 can be kept.
            if (i < SceneList.size()) {
                SceneList[i].SceneIndex = rows[i].SceneIndex;
                SceneList[i].Reserved = 0;
                CopySceneOption(rows[i].Option, SceneList[i].Option);
            }
        } catch (const std::exception&) {
        } catch (...) {
        }
    }
    // Override cursors stack, so this undoes exactly the one set above; a row that throws still
    // leads here because the loop swallows its exception.
    QApplication::restoreOverrideCursor();
    RefreshAfterTemplet();
}

void TForm21::CreateTemplet1()
{
    if (!Document || !SprinklePage)
        return;
    TForm69 dialog(this);
    // Selects the first of the names that the box holds and tells whether one was found; otherwise
    // the box keeps its selection.
    const auto choose = [](QComboBox* box, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const int item = box->findText(QString::fromUtf8(name));
            if (item >= 0) {
                box->setCurrentIndex(item);
                return true;
            }
        }
        return false;
    };
    choose(dialog.Cb1, {"Tahoma", "MS Sans Serif"});
    // The colour is set to white only when the first style is missing and the second is found.
    if (!choose(dialog.Cb3, {"Blu-ray white text"}) && choose(dialog.Cb3, {"Blue stroke"}))
        dialog.CorBox1->SetSelected(0x00FFFFFF);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    QString picture;
    QString error;
    if (!dialog.SaveTitlePicture(picture, &error)) {
        ShowMessage(this, error, MsgIcon::Error);
        return;
    }
    // Registered before the layer is added, so the picture is covered even if AddLayer fails.
    RegisterTempFile(picture);
    Settings->Edit1 = dialog.Edit1->text();
    int width = 0, height = 0;
    GetFileWidthHeight(picture, width, height);
    // A result of 0 means no layer was added; the warning does not end the method, as the title
    // text stored above still has to reach the pages.
    if (SprinklePage->AddLayer(TitleSprinkle(picture, QSize(width, height), dialog.SpinEdit1->value()), error) == 0)
        ShowMessage(this, error, MsgIcon::Warning);
    if (Pages)
        Pages->Refresh();
}
