#pragma once
// The wizard's setting pages with their controls and handlers: window size
// (page 1), loading animation (2), caption (3), background (5) and photo text
// (9). Each control carries its component name and is tied to its settings
// field by the binder; the handlers keep their component names and work on
// the settings model, so what a template or a test sets there shows on the
// pages. The live preview of pages 2 and 5 runs on TWizardPreview.
//
// The wizard frame (TForm21) creates one TWizardPages, tells it when a page is
// entered or left (EnterPage, LeavePage) and when the form is shown.
#include "wizard/WizardPageBinder.h"
#include "wizard/WizardPagePreview.h"
#include "enhanced/WizardPreviewRules.h"
#include "platform/DelphiMath.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QMenu;
class QSlider;
class QSpinBox;
class QTreeWidget;
class QWidget;
class TqzPlayer;
class TColorBox;
class TEnhancedDocument;
struct TDocumentFont;
class TForm21;
class TkdImageView;
struct TFontSettings;

class TWizardPages : public QObject {
    Q_OBJECT
public:
    explicit TWizardPages(TForm21* form);
    ~TWizardPages() override;

    TForm21* Form;
    TWizardBinder Binder;
    TWizardPreview Preview;

    // Where the material folders lie (program folder unless set).
    QString ProgramFolder;
    // The folder of the outside image editor (its "LayerStyle" styles);
    // read from the registry when the pages are made.
    QString EditorFolder;
    // The screen the album fills in full screen.
    QSize Screen{1920, 1080};

    // Dialogs, replaceable by tests: the open dialog (filter, and where it
    // opens: the file to preset or else the folder to start in; "" when
    // cancelled), the font dialog (false when cancelled) and the colour
    // dialog (false when cancelled).
    std::function<QString(const QString& filter, const QString& start)> ChooseFile;
    std::function<bool(TFontSettings& font)> ChooseFont;
    std::function<bool(TColor& color)> ChooseColor;
    // The font dialog on a document font; false (font unchanged) when cancelled.
    bool ChooseDocumentFont(TDocumentFont& font);
    // The open dialog of several files (filter, start folder); empty when
    // cancelled.
    std::function<QStringList(const QString& filter, const QString& folder)> ChooseFiles;

    // The frame's notices.
    void EnterPage(int panel, int from);
    void LeavePage(int panel, int to);
    // A guided tip on the way through the pages: true (and the spoken tip
    // sound from "soundtip/" played) while the tip tipName was offered fewer
    // than three times.
    bool PlayGuidedTip(const QString& tipName, const QString& sound);
    void FormShown();
    // Shows the settings model on every page.
    void Refresh();

    // ---- Page 1: window size
    QRadioButton *Rb6 = nullptr, *Rb7 = nullptr;
    QSpinBox *SpinEdit1 = nullptr, *SpinEdit2 = nullptr, *SpinEdit24 = nullptr, *SpinEdit3 = nullptr;
    QCheckBox* Ck6 = nullptr;
    QWidget* PaintBox1 = nullptr;
    QFrame* Panel7 = nullptr;
    QLabel* Panel12 = nullptr;
    std::array<QRadioButton*, 6> VideoSizeButtons{};  // RadioButton14 .. RadioButton19
    QComboBox* ComboBox10 = nullptr;
    // The display area as PaintBox1 draws it.
    QRect DisplayArea() const;
    void SpinEdit3Change();

    // ---- Page 2: loading animation
    QCheckBox* Ck7 = nullptr;
    QLabel *Label29 = nullptr, *Label30 = nullptr, *Label31 = nullptr;
    TColorBox* CorBox2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QComboBox* ComboBox21 = nullptr;
    QPushButton* BitBtn6 = nullptr;
    QFrame* ScrollBox2 = nullptr;
    void Ck7Click(bool byUser);
    void CorBox2Change();
    void BitBtn6Click();

    // ---- Page 3: caption
    QLineEdit* Edit1 = nullptr;
    QCheckBox* Ck1 = nullptr;
    QLabel *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr;
    std::array<QRadioButton*, 5> CaptionPositions{};  // Rb1 .. Rb5
    QPushButton* Button1 = nullptr;
    QComboBox *Cb1 = nullptr, *Cb2 = nullptr, *Cb3 = nullptr;
    TColorBox* CorBox1 = nullptr;
    QCheckBox *Ck2 = nullptr, *Ck3 = nullptr, *Ck4 = nullptr, *Ck5 = nullptr;
    QFrame* ScrollBox1 = nullptr;
    TkdImageView* kdImg = nullptr;
    // Says, below the preview, that the caption is cut at both ends.
    QLabel* CaptionCut = nullptr;
    void Ck1Click();
    void Cb3Click();
    // The style file of the chosen effect, "" for none.
    QString GetStylefile() const;
    // Renders the caption into kdImg; an empty caption changes nothing.
    void RefTextEff();
    // Fills Cb3: no effect, the program's effects, the image editor's text
    // styles, the entry that loads another style file.
    void LoadTextEffects(QComboBox* box);

    // ---- Page 5: background
    TColorBox *CorBox4 = nullptr, *CorBox5 = nullptr, *CorBox6 = nullptr, *CorBox7 = nullptr, *CorBox8 = nullptr;
    QLabel *Label40 = nullptr, *Label41 = nullptr;
    QCheckBox *Ck10 = nullptr, *Ck11 = nullptr, *Ck12 = nullptr;
    QComboBox *Cb4 = nullptr, *ComboBox1 = nullptr, *ComboBox23 = nullptr, *ComboBox26 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QPushButton* BitBtn18 = nullptr;
    QCheckBox *CheckBox8 = nullptr, *CheckBox9 = nullptr, *CheckBox10 = nullptr, *CheckBox11 = nullptr,
              *CheckBox12 = nullptr;
    QSpinBox* SpinEdit6 = nullptr;
    QFrame* ScrollBox4 = nullptr;
    bool FloatingTexturesBuilt = false;
    // sender: the control whose change asks for the background ("CorBox4"
    // when the colour was chosen by hand).
    void CorBox4Click(const QString& sender = QString());
    void Cb4Click();
    void BitBtn18Click();
    void CheckBox8Click();

    // ---- Page 9: photo text
    std::array<QGroupBox*, 4> TextGroups{};        // GroupBox3, GroupBox2, GroupBox4, GroupBox5
    std::array<QCheckBox*, 4> TextSwitches{};      // Ck13 .. Ck16
    std::array<QComboBox*, 4> TextPositions{};     // ComboBox12, 13, 15, 17
    std::array<QComboBox*, 4> TextEffects{};       // ComboBox11, 14, 16, 18
    std::array<QCheckBox*, 4> StrokeBoxes{};       // CheckBox32, 31, 33, 34
    std::array<QSpinBox*, 4> StrokeWidths{};       // SpinEdit15, 14, 16, 17
    std::array<QLabel*, 4> FontLabels{};           // Label102, 98, 109, 115
    std::array<QLabel*, 4> ColorLabels{};          // Label103, 99, 110, 116
    std::array<QLabel*, 4> StrokeColorLabels{};    // Label105, 106, 112, 118
    QFrame* ScrollBox5 = nullptr;
    TkdImageView* kdImg1 = nullptr;
    QCheckBox* Ck17 = nullptr;
    // Text k (1..4): "Set Font", "Set Color", "Set Stroke Color".
    void SetTextFont(int k);
    void SetTextColor(int k);
    void SetStrokeColor(int k);
    void ReCreatekdImg1();
    void ReDrawkdimg1();
    // The settings of the four texts now.
    std::array<TPhotoTextSetting, PhotoTextLayerCount> PhotoTexts() const;
    // The hidden single-text settings: font Cb7, size Cb8, colour CorBox9,
    // styles Ck18 to CK21 and text effect Cb9.
    QComboBox *Cb7 = nullptr, *Cb8 = nullptr, *Cb9 = nullptr;
    // Draws "Photo name, description" in the single-text look with Cb9's
    // effect into the photo name's layer of kdImg1, centred.
    void RefTextEff1();
    // The style file of Cb9's effect, "" for none.
    QString GetStylefile1() const;
    // Cb9's last entry asks for a style file; then RefTextEff1.
    void Cb9Click();
    // Runs the single-text handlers when those settings changed since the
    // last look (a template set them).
    void SingleTextChanged();

    // ---- Page 4: start animation; page 12: end animation
    QCheckBox *CK8 = nullptr, *Ck9 = nullptr, *CheckBox42 = nullptr;
    TColorBox* CorBox3 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QComboBox *ComboBox22 = nullptr, *ComboBox28 = nullptr;
    QPushButton *BitBtn13 = nullptr, *BitBtn77 = nullptr;
    QListWidget *ListBox1 = nullptr, *ListBox2 = nullptr;
    QPushButton *BitBtn81 = nullptr, *BitBtn84 = nullptr, *BitBtn82 = nullptr, *BitBtn83 = nullptr;
    QFrame *ScrollBox3 = nullptr, *Panel16 = nullptr;
    // Fills both scene lists: "Without any additional scenes" and the
    // ".addscene" files of the start's and the end's "Additional scenes".
    void UpdatePTPW3DList();
    void CK8Click();
    void CorBox3Change();
    void BitBtn13Click();
    void CheckBox42Click();
    void ComboBox28Click();
    void BitBtn77Click();
    // A scene chosen in the start's (end's) list: the preview loses its
    // scene; a scene file is loaded with its own texts and photos.
    void ListBox1Click();
    void ListBox2Click();
    // Loads the chosen scene into the preview and synchronises it with the
    // document's record of the start (end) scene.
    void refPTDHAddScene();
    void refPWDHAddScene();
    // The texts and the photos of the start (end) scene: the 3D text and the
    // textures dialogs over the document's record, then the scene again.
    void BitBtn81Click() { SetAddSceneTexts(true); }
    void BitBtn82Click() { SetAddSceneTexts(false); }
    void BitBtn84Click() { SetAddScenePhotos(true); }
    void BitBtn83Click() { SetAddScenePhotos(false); }

    // ---- Page 6: background music
    QTreeWidget* Lv2 = nullptr;
    QPushButton *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr,
                *Button10 = nullptr, *Button2 = nullptr;
    QSlider* Tb1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    std::unique_ptr<TqzPlayer> MusicPlayer;
    // The spoken tips have a player of their own, so that a tip never cuts
    // off the music the user is listening to.
    std::unique_ptr<TqzPlayer> TipPlayer;
    int Button10Tag = 0;  // 1 while a music plays
    // Shows the document's music list in Lv2, selecting row selected.
    void ShowMusicList(int selected = -1);
    // The first selected row of Lv2; -1 when none.
    int SelectedMusicRow() const;
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Tb1Change(int position);
    void LRC1Click();
    void N2Click();
    // "&Create or edit lyrics...": the lyrics editor on the selected row's
    // music and lyrics (empty without a selection); what it saves stays
    // outside the list.
    void C1Click();
    // Leaving the music page forward: rows whose music is gone are dropped,
    // lyrics files under 6 bytes refused.
    void CheckMusicList();
    // Timer1 on the music page: the position bar follows the player.
    void MusicStep();

private:
    // The last entry of a text effect list chosen: asks for another style
    // file (hint, kept when cancelled).
    void AskOtherStyleFile(const QComboBox* box, int itemIndex, QString& hint, const QString& filter);
    // The single-text settings as last seen, and of which settings.
    QString singleTextSeen_;
    const TWizardSettings* singleTextOf_ = nullptr;
    // The wizard's document; one of the pages' own while the wizard has none.
    TEnhancedDocument& Doc() const;
    void BuildMusicPage(QWidget* body);
    void BuildStartPage(QWidget* body);
    void BuildEndPage(QWidget* body);
    void EnterStartPage(int from);
    void EnterEndPage(int from);
    void LeaveEndPage(int to);
    void SceneListClick(bool start);
    void RefreshAddScene(bool start);
    void SetAddSceneTexts(bool start);
    void SetAddScenePhotos(bool start);
    // Loads an end or start animation file into the preview's background.
    void LoadAnimation(const QString& file, int type);
    bool listFilling_ = false;
    void BuildKaraokePage(QWidget* body);
    void BuildWindowSizePage(QWidget* body);
    void BuildLoadingPage(QWidget* body);
    void BuildCaptionPage(QWidget* body);
    void BuildBackgroundPage(QWidget* body);
    void BuildPhotoTextPage(QWidget* body);
    void SettingChanged(const QString& name);
    bool PageVisible(int panel) const;
    // Where a browse dialog opens: the current file when it exists, else the
    // material folder below the program folder when that exists, else
    // wherever the dialog likes.
    QString DialogStart(const QString& current, const QString& materialFolder) const;
    // Entering the video page from the end animation page.
    void EnterVideoPageFromEnd();
    // Starts the preview on a page's panel when the form is on screen.
    bool StartPreview(QFrame* panel, bool retry);
    // After a preview started on the way forward: the engine's largest
    // texture, its offscreen drawing and its multisampling become the
    // wizard's video limits and the "Anti-aliasing" box.
    void TakeOverEngineLimits();
    void EnterLoadingPage(bool retry);
    void EnterBackgroundPage(int from);
    void ApplyModeControls();
    void WriteBadDrive(int value);
    bool shown_ = false;
};
