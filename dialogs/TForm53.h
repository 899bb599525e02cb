#pragma once
// The six-step face of the add-embellishment dialog with a live preview: each
// step edits the dialog's state (TForm37's model) through TForm37's
// operations, never its controls, and the preview rebuilds the embellishment
// the way the album player will show it.
#include "dialogmodels/CustomPosition.h"
#include "dialogmodels/SprinklePreview.h"
#include "platform/DelphiMath.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class GlTarget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QPushButton;
class QSpinBox;
class QTimer;
class TForm37;

// What the owning enhanced wizard tells the step wizard.
struct TStepWizardOwner {
    int PhotoPercent = 100;          // the album's photo size, percent of the window
    bool SoftwareRenderer = false;   // the wizard's preview runs on a software renderer
    TColor BackColor = 0;            // the album's background colour
    // The album photos as the wizard's photo list shows them.
    QStringList PhotoCaptions;
    QList<QIcon> PhotoIcons;
};

// The sub-dialogs the steps open; a hook left empty hides its command.
struct TStepWizardHooks {
    // 3D text (rows of the scene's text lines) and textures (photo slots):
    // edit the dialog's state, true on OK.
    std::function<bool(QWidget* owner, TSprinkleDialogResult& state, int textRows)> Edit3DText;
    std::function<bool(QWidget* owner, TSprinkleDialogResult& state, int photoSlots, const QStringList& photoCaptions,
                       const QList<QIcon>& photoIcons)>
        EditTextures;
    // Custom 3D position and depth within reach of the scene's extent;
    // preview(x, y, z) moves the scene live.
    std::function<bool(QWidget* owner, TSprinkleDialogResult& state, const TSceneExtent& extent,
                       const std::function<void(float, float, float)>& preview)>
        EditCustomPosition;
    // Sets album photo row's duration and effect duration texts (a video
    // embellishment that lasts as long as its photo).
    std::function<void(int row, const QString& duration, const QString& effectDuration)> SetPhotoTimes;
    // Save and open dialogs of state list files: the file or "".
    std::function<QString(QWidget* owner, bool save, const QString& folder)> ChooseStateFile;
    // The clip cutter in its capture mode: the new clip, or "" when cancelled.
    std::function<QString(QWidget* owner)> CaptureClip;
    // The owning wizard's values; without it the defaults above.
    std::function<TStepWizardOwner()> Owner;
};
TStepWizardHooks& StepWizardHooks();

class TForm53 : public QDialog {
    Q_OBJECT
public:
    TForm53(TForm37* form37, QWidget* owner = nullptr);
    ~TForm53() override;

    // Makes the preview's target inside Panel7 (a window target by default;
    // tests hand in an offscreen one). nullptr leaves the wizard without one.
    static std::function<std::unique_ptr<GlTarget>(QWidget* panel)>& MakeTarget;

    TForm37* Form37;
    TStepWizardHooks Hooks;
    std::unique_ptr<TSprinklePreview> Preview;

    QWidget *Panel1, *Panel3, *Panel4, *Panel5, *Panel6, *Panel8;
    QLabel* Panel2;          // "View zoom:" line
    QWidget* ScrollBox1;
    QWidget* Panel7;         // the preview panel
    // Step 1
    QListWidget* ListView1;
    QLabel* Label47;         // "Captures video clip"
    QLabel* StaticText7;     // video length, Tag the length in ms
    QPushButton *BitBtn13, *Button6, *BitBtn1;
    // Step 2
    QComboBox *Cb1, *Cb2;
    QLineEdit *SpinEdit1, *SpinEdit2;
    QCheckBox *CheckBox2, *CheckBox9;
    QSpinBox* SpinEdit3;
    QPushButton *BitBtn3, *BitBtn2;
    // Step 3
    QComboBox *Cb5, *ComboBox3;
    QCheckBox *CheckBox1, *CheckBox10, *CheckBox7, *CheckBox8;
    QSpinBox *SpinEdit4, *SpinEdit5, *SpinEdit6, *SpinEdit7, *SpinEdit8, *SpinEdit9, *SpinEdit10, *SpinEdit18;
    QWidget* GroupBox2;      // rotation speeds
    QPushButton *Button1, *BitBtn6, *BitBtn4, *BitBtn5;
    // Step 4
    QComboBox* CCB;
    QSpinBox *SpinEdit17, *SpinEdit19;
    QLineEdit* Edit4;
    QListWidget* ListBox1;
    QPushButton *Button2, *Button3, *Button4, *Button5, *BitBtn7, *BitBtn8;
    QCheckBox* CheckBox6;
    QMenu* PopupMenu1;
    QAction *N1, *N3;
    // Step 5
    QComboBox *Cb3, *Cb4, *ComboBox1, *ComboBox2;
    QLineEdit *Edit1, *Edit2;
    QSpinBox *SpinEdit11, *SpinEdit12, *SpinEdit13, *SpinEdit14, *SpinEdit15, *SpinEdit16;
    QPushButton *Label15, *Label16, *BitBtn9, *BitBtn10;
    // Step 6
    QComboBox* ComboBox4;
    QLineEdit* Edit3;
    QCheckBox *CheckBox3, *CheckBox4;
    QPushButton *BitBtn11, *BitBtn12;
    QTimer* Timer1;          // the preview's frame clock
    QTimer* Timer2;          // the opacity debounce

    // The visible step (1..6).
    int Step() const;
    void HidePanels();
    void ShowStep(int step);

    // Preview.
    bool StartPreview();
    void LoadSprinkle(const QString& fileName);
    void ShowSprinkle(const QString& fileName);
    void Cb5Click();
    void Label15Click();
    void Label16Click();

    // Steps and navigation.
    void ListView1SelectItem();
    void ListView1Click();
    // A 3D scene's row is drawn in red on the tip colour.
    void ListView1CustomDrawItem(QListWidgetItem* item);
    void Label47Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn10Click();
    void BitBtn12Click();
    void Cb1Click();
    void Cb2Click();
    void CheckBox1Click(QCheckBox* sender);
    void SpinEdit4Change();
    void Timer2Timer();
    void ComboBox3Click();
    void Button1Click();
    void BitBtn6Click();
    void CheckBox8Click();
    void SpinEdit18Change();
    void CCBClick();
    void SpinEdit17Change();
    void SpinEdit19Change();
    void ListBox1Click();
    void N1Click();
    void N3Click();
    void Button4Click();
    void Button5Click();
    void Cb3Click();
    void Cb4Click();
    void SpinEdit11Change();
    void BitBtn13Click();
    void Button6Click();

    // The album photos the timing lists offer.
    static int PhotoCountOf(const TForm37* form37);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    std::unique_ptr<GlTarget> target_;
    bool filling_ = false;
    bool broughtForward_ = false;   // raised and given the keyboard once on screen
    void BringForward();
    void FillFromModel();
    void CopyStateLines(int select);
    void PackCustomPosition();
    bool IsScene() const;
    void ShowSceneButtons();
    void StopPreview();
    // The scene buttons' tips, one button at a time: its tip, then its blink;
    // the next button's tip when the blink is over.
    std::vector<std::pair<QPointer<QPushButton>, QString>> sceneTips_;
    QPointer<QPushButton> sceneTipButton_;  // the button blinking for its tip
    void NextSceneTip();
};
