#pragma once
// "Add scene": the user picks one of the ready-made scenes, sees its icon and
// preview picture, and sets the scene's options (photo count, background,
// frame, the scene's own list and check options, particles and, for the 3D
// scenes, colours, ground and rotation). The dialog edits one TSceneOption.
//
// The caller creates it, sets IsWide, PhotosLeft, PhotosUsed, SpinEdit1's
// range and CheckBox5's Enabled, shows it modally and on OK reads the
// selected row (the scene index), SceneOption and the row's icon in
// ImageList1; then frees it.
#include "scenes/SceneCatalogue.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTimer;
class QWidget;
class TColorBox;

class TForm75 : public QDialog {
    Q_OBJECT
public:
    explicit TForm75(QWidget* owner = nullptr);
    ~TForm75() override;

    TSceneOption SceneOption{};
    bool IsWide = false;
    int PhotosLeft = 0;
    int PhotosUsed = 0;
    // Where the material lies (icons, previews, backgrounds, embellishments);
    // the program folder unless a caller sets another before showing.
    QString ProgramFolder;

    // The scene list: one row per scene, caption the name, the description as
    // the row's hint (LVInfoTip); ImageList1[i] is row i's icon.
    QListWidget* LV = nullptr;
    std::vector<QImage> ImageList1;
    QLabel* Panel1 = nullptr;        // the preview picture
    QScrollArea* ScrollBox1 = nullptr;

    QWidget* Panel2 = nullptr;       // photo count
    QSpinBox* SpinEdit1 = nullptr;
    QComboBox* ComboBox4 = nullptr;  // zoom style
    QCheckBox* CheckBox10 = nullptr; // "Show full photo"
    QWidget* Panel3 = nullptr;       // background
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label8 = nullptr;        // "Style:"
    QComboBox* ComboBox2 = nullptr;
    QWidget* Panel4 = nullptr;       // frame
    QCheckBox* CheckBox2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button2 = nullptr;
    QWidget* Panel5 = nullptr;       // list option
    QLabel* Label3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QWidget* Panel6 = nullptr;       // check option
    QCheckBox* CheckBox3 = nullptr;
    QWidget* Panel7 = nullptr;       // colours
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    TColorBox* ColorBox1 = nullptr;
    TColorBox* ColorBox2 = nullptr;
    TColorBox* ColorBox3 = nullptr;
    QWidget* Panel9 = nullptr;       // ground
    QSpinBox* SpinEdit4 = nullptr;
    TColorBox* ColorBox4 = nullptr;
    TColorBox* ColorBox5 = nullptr;
    QWidget* Panel10 = nullptr;      // rotation
    QSpinBox* SpinEdit5 = nullptr;
    QWidget* Panel8 = nullptr;       // particles
    QCheckBox* CheckBox5 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QPushButton* Button4 = nullptr;
    QSpinBox* SpinEdit2 = nullptr;
    QLabel* Label4 = nullptr;
    QCheckBox* CheckBox4 = nullptr;  // X
    QCheckBox* CheckBox6 = nullptr;  // Y
    QCheckBox* CheckBox7 = nullptr;  // Z
    QLabel* Label7 = nullptr;
    QSpinBox* SpinEdit3 = nullptr;
    QCheckBox* CheckBox8 = nullptr;  // "Rnd"
    QCheckBox* CheckBox9 = nullptr;  // "Line"

    QPushButton* BitBtn1 = nullptr;  // "&Ok"
    int BitBtn1Tag = 0;              // 10 while a preview collects the settings
    QPushButton* BitBtn2 = nullptr;  // "&Cancel"
    QPushButton* BitBtn3 = nullptr;  // "&Preview scene"
    QTimer* Timer1 = nullptr;        // preview picture, 100 ms
    QTimer* Timer2 = nullptr;        // tips, once after 1000 ms

    // The open dialog of the browse buttons: filter ("Name|patterns"), the
    // folder to start in, the file to preselect; "" when cancelled.
    std::function<QString(const QString& filter, const QString& folder, const QString& current)> ChooseOpenFile;
    // Writes the preview's scene data file (scene types 1 to 3, and 4 to 12)
    // from photoIndex on; false when it could not be written. By default the
    // scene data file writers over the album's photos, without the video
    // conversion dialog.
    std::function<bool(const QString& fileName, const TSceneOption& option, int& photoIndex)> WriteSceneFile;
    std::function<bool(const QString& fileName, const TSceneOption& option, int& photoIndex)> WriteStageFile;

    // The selected row; -1 for none.
    int SelectedRow() const;

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormClick();
    void Panel2Click();
    void RefSceneList();
    void LVSelectItem(int row);
    void Timer1Timer();
    void Timer2Timer();
    void ShowInfo(bool listOption);
    void BitBtn1Click();
    void BitBtn3Click();
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void SpinEdit1Change();
    void ComboBox3Click();
    void ComboBox4Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool closed_ = false;
    // The open dialog; a picture the program refuses is named after refusal
    // (the box's own words) and "" comes back.
    QString ChooseFile(const QString& filter, const QString& folder, const QString& current);
    // What a background, frame or particle picture chosen by Browse or typed
    // into its box does; false, having said why, when it is refused.
    bool TakeSceneFile(QLineEdit* edit, const QString& file);
    void ApplyRowVisibility();
};

// The picture a frame or particle picture field takes: a kind the player
// does not draw from its own bytes (PictureKinds: PNG, TIFF, WebP, by what
// the file's bytes are, whatever its name says) becomes a new temporary
// ".bmp" of ours; any other file is kept when it reads as a picture of
// non-zero area; "" otherwise.
QString CheckPictureFile(const QString& fileName);
