/*
 * Runs the scene chooser dialog and turns the rows picked there into layers of the open document.
 * The dialog's ratio choice first fixes a window size, which goes to the settings, and a reference
 * size, which the media context carries into every scene build. One context and one random source
 * serve all the rows of a run. The rows that were built are also noted in the global SceneList,
 * and the form is refreshed once after the last row.
 */
#include "enhanced/TForm21_Templet.h"
#include "enhanced/TForm21.h"

#include "app/AppState.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/MediaPreparation.h"
#include "enhanced/PresetScenes.h"
#include "enhanced/WizardPagePlayback.h"
#include "enhanced/WizardPageSprinkles.h"
#include "enhanced/WizardPages.h"
#include "enhanced/WizardSettings.h"
#include "enhanced/WizardWindowSize.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "player/SceneBuilders.h"
#include "player/TForm74.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>

#include <algorithm>
#include <exception>

std::array<TSceneItem, SceneListSize> SceneList{};
int SceneListCount = 0;

TTempletWindowSize TempletWindowSize(bool wide, bool video, bool scaleFor2160P, QSize screen)
{
    // Both helpers take the flag inverted, so wide = true reaches them as false. The two calls
    // must get the same arguments, or the reference and window sizes would describe different
    // choices.
    return {AspectRatioReferenceSize(!wide, video, scaleFor2160P, screen),
            AspectRatioWindowSize(!wide, video, scaleFor2160P, screen)};
}

void TForm21::CreateTemplet(int index)
{
    if (index == 0)
        CreateTemplet0();
}

void TForm21::CreateTemplet0()
{
    TForm74 dialog(QApplication::activeWindow());
    // Nothing has been changed at this point, so a cancelled dialog or an absent document leaves
    // settings, layers and SceneList as they were.
    if (ExecModal(dialog) != QDialog::Accepted || !Document)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const TTempletWindowSize size =
        TempletWindowSize(dialog.RadioButton2->isChecked(), Settings->Mode() == TWizardMode::Video, ScaleFor2160P,
                          screen ? screen->size() : QSize());
    Settings->SpinEdit1 = size.Window.width();
    Settings->SpinEdit2 = size.Window.height();

    TMediaLayerContext media = AlbumMediaLayerContext(size.Reference.width(), size.Reference.height());
    media.ActImageInfo = GetActImageInfo;
    TSceneRandom random;   // seeded from the clock
    TSceneContext context(*Document, media, random);
    context.Settings = Settings;
    context.Message = [this](const QString& text) { ShowMessage(this, text, MsgIcon::Error); };

    const std::vector<TSceneItem> rows = dialog.ChosenScenes();
    // Caps only the record, not the building: rows past SceneListSize still become layers but get
    // no SceneList slot.
    SceneListCount = std::min(static_cast<int>(rows.size()), SceneListSize);
    int photoIndex = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // One row's failure ends that row only; the next one follows.
        try {
            BuildScene(context, photoIndex, rows[i].SceneIndex, rows[i].Option);
            // Reached only when BuildScene did not throw, so a failed row does not overwrite its
            // slot.
            if (i < SceneList.size()) {
                SceneList[i].SceneIndex = rows[i].SceneIndex;
                SceneList[i].Reserved = 0;
                CopySceneOption(rows[i].Option, SceneList[i].Option);
            }
        } catch (const std::exception&) {
        } catch (...) {
        }
    }
    QApplication::restoreOverrideCursor();
    RefreshAfterTemplet();
}
