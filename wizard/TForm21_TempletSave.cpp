// The wizard's save-template command: the dialog, the messages and the
// progress bar around the template writer (templates/TempletWriter.h).
#include "wizard/TForm21.h"

#include "album/AppState.h"
#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21_Templet.h"
#include "templates/TempletFile.h"
#include "templates/TempletWriter.h"
#include "wizard/WizardPageSprinkles.h"
#include "enhanced/WizardSettings.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "platform/OutputName.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <span>

namespace {

// Where templates are saved: the user's settings folder (created when
// missing), or the documents folder when it cannot be made.
QString TempletSaveFolder()
{
    const QString folder = SettingsFolder + QStringLiteral("templet/");
    if (QDir().mkpath(folder))
        return folder;
    return IncludeTrailingSlash(DocumentsFolder());
}

}  // namespace

// Both buttons share one slot, so saving from page 13 and from page 14 runs the same
// BitBtn53Click.
void TForm21::BuildTempletSaveButtons()
{
    BitBtn53 = AddRowButton(13, QStringLiteral("BitBtn53"), QStringLiteral("&Save Template"));
    BitBtn75 = AddRowButton(14, QStringLiteral("BitBtn75"), QStringLiteral("&Save Template"));
    connect(BitBtn53, &QPushButton::clicked, this, &TForm21::BitBtn53Click);
    connect(BitBtn75, &QPushButton::clicked, this, &TForm21::BitBtn53Click);
}

// Wraps SaveTempletFile with hooks that drive the wizard's progress bar and message box. With no
// document or settings it returns false and leaves errorText as it was, so the caller has to cope
// with a failure that has no text.
bool TForm21::saveset(const QString& fileName, QString& errorText)
{
    if (!Document || !Settings)
        return false;
    // Kept because the Progress hook overwrites the bar's maximum; the old value goes back once
    // the writer returns.
    const int maximum = Pb1 ? Pb1->maximum() : 0;
    TTempletWriteHooks hooks;
    hooks.Progress = [this](int position, int max) {
        if (Pb1) {
            Pb1->setMaximum(max);
            Pb1->setValue(position);
        }
    };
    hooks.ProcessEvents = [] { QApplication::processEvents(); };
    hooks.Warning = [this](const QString& text) { ShowMessage(this, text, MsgIcon::Warning); };
    // The count becomes an unsigned span length below, so a negative one would turn into a huge
    // value and one above SceneListSize would run past the array. A count of -1 gives an empty
    // span.
    const int scenes = std::clamp(SceneListCount, 0, SceneListSize);
    const bool saved = SaveTempletFile(fileName, *Document, *Settings,
                                       std::span<const TSceneItem>(SceneList.data(), static_cast<std::size_t>(scenes)),
                                       hooks, errorText);
    if (Pb1) {
        Pb1->setValue(0);
        Pb1->setMaximum(maximum);
    }
    // Captions of copied pictures changed.
    if (SprinklePage)
        SprinklePage->RefreshRows();
    return saved;
}

void TForm21::BitBtn53Click()
{
    HideBalloonTip();
    // A name left with another extension is dropped. The proposal is then the bare folder, while a
    // template name keeps its file part but moves into the template folder.
    if (!SdlFileName.toLower().endsWith(TempletExt))
        SdlFileName.clear();
    const QString folder = TempletSaveFolder();
    const QString proposed = folder + QFileInfo(SdlFileName).fileName();
    // When no ChooseSaveFile callback is set, an empty name goes in. An empty result ends the
    // command without a message.
    const QString fileName =
        TakeOutputName(this, TWriter::EnhancedTemplate,
                       ChooseSaveFile ? ChooseSaveFile(TempletFilter, TempletExt, proposed) : QString(), TempletExt,
                       TempletFilter);
    if (fileName.isEmpty()) {
        SdlFileName.clear();
        return;
    }
    SdlFileName = fileName;
    // Declared in the if statement so that the text saveset fills in is still there for the
    // failure box.
    if (QString error; !saveset(fileName, error)) {
        // One box: the command's words, then the failure with its file and
        // reason when it was told.
        ShowWriteFailure(this, TWriter::EnhancedTemplate,
                         QStringLiteral("Save Template Error!")
                             + (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
    } else {
        ShowMessage(this, QStringLiteral("Template file has been saved."), MsgIcon::Information);
        // Files a template names must outlive the program's clean-up.
        if (Document)
            for (const TSprinkleEntry& layer : Document->Layers())
                UnregisterTempFile(layer.Caption);
    }
    SdlFileName.clear();
}
