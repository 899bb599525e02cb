#pragma once
// The wizard's embellishment page: the layer list over the enhanced
// document's layers and the commands that add, change, delete, copy, paste
// and scroll them. Dialogs are reached through hooks, so tests and fuller
// dialogs can stand in for the plain ones.
#include "dialogs/TForm37.h"
#include "dialogs/TForm53.h"
#include "dialogs/TForm99.h"
#include "enhanced/ParticleLayers.h"
#include "enhanced/ScrollingLayers.h"
#include "enhanced/SprinkleEditing.h"

#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class TForm21;

// What the particle dialog is opened with.
struct TParticleDialogSetup {
    int WindowWidth = 800;
    int WindowHeight = 600;
    QStringList TimingList;
};

class TWizardPageSprinkles : public QWidget {
    Q_OBJECT
public:
    // Builds the page into the wizard's embellishment page body.
    TWizardPageSprinkles(TForm21* wizard, QWidget* body);

    QTreeWidget* ListView3;
    QPushButton* BitBtn58;   // "&Add embellishment..."
    QPushButton* BitBtn59;   // "Reset embellishment..."
    QPushButton* BitBtn60;   // "Del embellishment"
    QLabel* Label143;        // "Add particle effects"
    QMenu *PopupMenu2, *PopupMenu4, *PopupMenu5, *PopupMenu7;
    QAction *N5, *N6;                    // copy, paste
    QAction *N12, *N19, *N31, *N32;      // add menu
    QAction *N15, *N17;                  // change menu
    QAction *N27, *N29;                  // delete menu

    // ---- Dialog hooks; each has a plain dialog of ours by default.
    std::function<bool(const TSprinkleDialogSetup&, TSprinkleDialogResult&)> RunSprinkleDialog;   // TForm37
    std::function<bool(int photoCount, TScrollDialogResult&)> RunScrollDialog;                  // TForm99
    std::function<bool(int& width, int& height)> RunSizeDialog;                                 // TForm51
    // The open-picture dialog with a filter: the chosen file or "".
    std::function<QString(const QString& filter)> ChoosePictureFile;
    // The text dialog (TForm41): the rendered text picture or "" when
    // cancelled. The marquee command is hidden while none is set.
    std::function<QString()> RunTextDialog;
    // The particle dialog (TForm76) and the layer builder of particle
    // effects: the particle command is offered once both are set.
    std::function<bool(const TParticleDialogSetup&, TParticleDialogResult&)> RunParticleDialog;
    TParticleLayerAdder AddParticleLayer;
    // Shows or hides the commands whose hooks are set.
    void UpdateCommands();

    // ---- Commands (the handlers of the page's controls)
    enum class Sender { Button, MenuItem, StepByStep, Classic, Wizard };
    void BitBtn58Click(Sender sender);   // add
    void N12Click() { BitBtn58Click(Sender::MenuItem); }
    void BitBtn59Click(Sender sender);   // change
    void N15Click() { BitBtn59Click(Sender::StepByStep); }
    void N17Click() { BitBtn59Click(Sender::Classic); }
    void BitBtn60Click(Sender sender);   // delete
    void N27Click() { BitBtn60Click(Sender::MenuItem); }
    void N29Click();                     // delete all
    void ListView3DblClick();
    void BkPanel11Click();               // a press on the page: the tip goes
    void N5Click();                      // copy
    void N6Click();                      // paste
    void N31Click();                     // scrolling marquee
    void N32Click();                     // scrolling picture, animation, video
    void N19Click();                     // particle effects
    // The next-page command's own part: video layers are marked.
    void BitBtn63Click();

    // Rebuilds every row from the document.
    void RefreshRows();
    int SelectedRow() const;
    void SelectRow(int row);
    // The album window: the screen for "Full screen", else the page's size.
    QSize AlbumWindowSize() const;
    // Appends the layer of a dialog result with its row; 0 with errorText when
    // refused (the document is then unchanged), else the new layer's number.
    int AddLayer(const TSprinkleDialogResult& result, QString& errorText);

private:
    TForm21* wizard_;
    TEnhancedDocument& Document() const;
    TSprinkleEditContext EditContext() const;
    // The wizard's photo thumbnails and aspect-ratio choice for the dialog.
    void SetPhotoList(TSprinkleDialogSetup& setup) const;
    TMediaLayerContext MediaContext() const;
    // What the step wizard is told about this album.
    TStepWizardOwner StepWizardOwner() const;
    // A photo row's duration and effect durations (the step wizard's
    // "same as video" choice).
    void SetPhotoTimes(int row, const QString& duration, const QString& effectDuration);
    void SetRow(int row, const TSprinkleEntry& entry);
    void AppendRow(const TSprinkleEntry& entry);
    void PopupBelow(QMenu* menu, QPushButton* button);
    void AddScroll(const QString& fileName, const TScrollDialogResult& values);
};
