#pragma once
// The add-embellishment dialog: which picture, animation, video, sound, 3D
// scene, text picture or album photo one embellishment shows, when and how it
// appears and disappears, its look, position, click action and key states.
// Its state is one TSprinkleDialogResult (Model): the controls show it and
// write into it, the step wizard and the 3D text, texture and position dialogs
// write into it through this form's operations, and the wizard page reads it
// after OK. No other form touches these controls.
#include "enhanced/SprinkleEditing.h"
#include "platform/Bitmap.h"

#include <QDialog>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;
class QTimer;
class TForm53;
class TqzPlayer;

// What the wizard page hands the dialog.
struct TSprinkleDialogSetup {
    QString Caption = QStringLiteral("Add");   // "Set embellishment" for a change
    int WindowWidth = 800;                     // the album window in pixels
    int WindowHeight = 600;
    bool StepByStep = true;                    // Timer2's tag: the step wizard opens on show
    bool VideoMode = false;                    // the owner wizard's tag 100: no click step
    QString ProgramFolder;
    int PhotoCount = 0;
    // The icon of album photo index in the wizard's photo list; a photo
    // without one gets its icon drawn after the dialog is up.
    std::function<QIcon(int photo)> PhotoThumbnail;
    // An aspect ratio was chosen in the wizard: new layers scale with the window.
    bool AspectRatioChosen = false;
    // For a change: the layer's values (its caption becomes the selected row).
    bool Change = false;
    TSprinkleDialogResult Values;
    // The state list: the initial state's line, then the layer's states.
    QStringList KeyframeTexts = {QStringLiteral("Initial status")};
};

// The position picker's request and answer: a layer of the picture on the
// album window, moved and sized by the user.
struct TPickerRequest {
    QSize Canvas;            // the album window
    Bitmap Picture;          // the layer's picture
    QRect Layer;             // where it lies, at least 2 x 2
    int Opacity = 100;       // the picker's hidden opacity
};

// The dialogs this one opens that other parts of the program provide; a hook
// left empty leaves its command without effect.
struct TSprinkleDialogHooks {
    // Position and size picker: true with request.Layer and Opacity changed.
    std::function<bool(QWidget* owner, TPickerRequest& request)> PickPosition;
    // Masks dialog: true with the chosen mask name.
    std::function<bool(QWidget* owner, QString& maskName)> ChooseMask;
    // Add-text dialog: the rendered text picture, or "" when cancelled.
    std::function<QString(QWidget* owner)> AddText;
    // Open-picture dialog (title, filter, start folder): the file or "".
    std::function<QString(QWidget* owner, const QString& title, const QString& filter, const QString& folder)>
        ChooseFile;
    // "Add status" dialog: seconds text and tween in and out; true on OK.
    std::function<bool(QWidget* owner, QString& seconds, bool& tween)> AskStateTime;
};
// The hooks every new dialog takes (the program sets them once).
TSprinkleDialogHooks& SprinkleDialogHooks();

class TForm37 : public QDialog {
    Q_OBJECT
public:
    // The step-by-step variant runs only the step wizard: this dialog stays
    // hidden behind it as the model its steps write into, so the user sees
    // one window and cancelling the steps leaves them where they were.
    int exec() override;

    explicit TForm37(const TSprinkleDialogSetup& setup, QWidget* owner = nullptr);
    ~TForm37() override;

    // The dialog's state; after a direct write call ModelChanged.
    TSprinkleDialogResult Model;
    TSprinkleDialogHooks Hooks;
    int WindowWidth = 800;
    int WindowHeight = 600;
    QString ProgramFolder;
    bool VideoMode = false;
    // The current picture (first frame of an animation or a video). Its own
    // size, the base of all size computations, is Model.PictureSize: a photo
    // far larger than the album window is held reduced.
    Bitmap PictureBmp;
    // Album photos chosen as embellishments are written here; the file is
    // ours only once created (TempPhotoOwned).
    QString TempPhotoFile;
    bool TempPhotoOwned = false;
    // The current item is a video (its first frame is PictureBmp).
    bool IsVideo = false;
    QString VideoFile;
    int LastClickedIndex = -1000;
    QString LastCaption;
    bool SelectDelayCancelled = false;
    // The step wizard while it is open.
    TForm53* Form53 = nullptr;

    QListWidget* ListView1;
    QComboBox *Cb1, *Cb2, *Cb3, *Cb4, *Cb5, *CCB;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox4, *ComboBox5;
    QLineEdit *SpinEdit1, *SpinEdit2, *Edit1, *Edit2, *Edit3, *Edit4;
    QSpinBox *SpinEdit3, *SpinEdit4, *SpinEdit5, *SpinEdit6, *SpinEdit7, *SpinEdit8, *SpinEdit9, *SpinEdit10;
    QSpinBox *SpinEdit11, *SpinEdit12, *SpinEdit13, *SpinEdit14, *SpinEdit15, *SpinEdit16, *SpinEdit17;
    QSpinBox *SpinEdit18, *SpinEdit19, *SpinEdit20;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox7, *CheckBox8,
        *CheckBox10;
    QLabel* Label19;
    QLabel* ScrollBox1;          // the still preview of the classic dialog
    QPushButton *Button1, *Button2, *Button3, *BitBtn1, *BitBtn2, *BitBtn3;
    QTimer* Timer2;              // opens the step wizard once shown

    // The result of OK.
    TSprinkleDialogResult Result() const { return Model; }
    // Shows what Model holds in the controls (no change handler stores).
    void ModelChanged();

    // The media kind item images: 0 load other, 1 sound, 2 add text, 3 video.
    static int ItemImage(const QListWidgetItem* item);
    void ListView1SelectItem();
    // Selects list row (the step wizard's choice). An item that asks the user
    // for something ("Load other..." a file, "Add text..." a text) is handled
    // 200 ms later or at its click, never inside the mouse press that chose
    // it, which would go on to select whatever row the new item scrolled
    // under the mouse: true when the handling waits so.
    bool SelectItem(int row);
    // Handles the selected item; byUser lets the file name set defaults.
    void ListView1Click(bool byUser = true);
    void CCBClick();
    void BitBtn3Click();
    void Cb3Click();
    void Cb4Click();
    void CheckBox1Click();
    void CheckBox10Click();
    void ComboBox4Click();
    void SpinEdit4Change();
    void Button1Click();
    void BitBtn1Click();
    void Timer2Timer();
    // Key states.
    void Button2Click();
    void Button3Click();
    void ComboBox5Click();
    void CheckBox6Click();
    void ReSetStateTime();
    void UpdateState();
    bool SaveDZZTs(const QString& fileName);
    bool LoadDZZTS(const QString& fileName);
    // Adds a file to the list before its last item and selects it.
    void AddPicZoom(const QString& fileName);
    bool AddTextSprinkle();
    // The file an item stands for ("" when none): a path, a file of the
    // embellishment folder, or an album photo written to TempPhotoFile as the
    // album shows it (upright, whatever its EXIF orientation).
    QString ItemFile(int index);
    // The picture of a file as the previews take it (first frame of an
    // animation or a video; the frame layout its name gives).
    bool LoadBkimage(const QString& fileName);

signals:
    // The selected list item changed (index, -1 none) or an item was added.
    void ListSelectionMoved(int index);
    void ListItemAdded(int index, const QString& caption, const QIcon& icon);
    // A file to show in the step wizard's preview.
    void PreviewFile(const QString& fileName);
    // The state list changed; select is the line to select (-1 none).
    void StateLinesChanged(int select);
    // The current values were stored into line's state; text is its line.
    void StateLineStored(int line, const QString& text);
    void MaskChanged(const QString& maskName);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    bool showing_ = false;       // ModelChanged writes the controls
    bool handling_ = false;      // ScrollBox1's busy flag
    QTimer* selectDelay_;
    // Album photo rows still waiting for their icon, drawn one a tick.
    QTimer* photoIcons_;
    QList<int> pendingPhotoIcons_;
    std::unique_ptr<TqzPlayer> sound_;
    void DrawNextPhotoIcon();
    bool WriteTempPhoto(const QByteArray& bytes);
    void PlaySound(const QString& fileName);
    void StopSound();
    void ReadControls();
    void FillList(const TSprinkleDialogSetup& setup);
    bool OpenPicker(double& x, double& y, bool useOpacity);
    void SetDefaultsFromName(const QString& caption);
    // The window the dialogs opened from here belong to: the step wizard
    // while it is open.
    QWidget* DialogOwner();
};
