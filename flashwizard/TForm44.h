#pragma once
// The Flash wizard's embellishment dialog: one picture or animation of the
// "点缀" folder (or any picture file, a text picture, an album photo), when
// it appears and disappears, with which effects, where, how large, blended
// how and how opaque.
#include "flash/FlashWizardModel.h"

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QString>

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
class TWizardPreview;

// Defaults a chosen file's path suggests: the blend entry ("m2" to "m8" in
// the lower-case path give 1 to 7, else 0), stretching for frames ("边框",
// "相框", "frame") and the click action of play-control pictures (21 to 27).
struct TSprinkleFileDefaults {
    int Blend = 0;
    bool Stretch = false;
    int ClickAction = 0;
};
TSprinkleFileDefaults SprinkleFileDefaults(const QString& path);

// The pictures the dialog lists from a folder: ".bmp", ".bmpex", ".jpg",
// ".jpeg" and ".gif" files, sorted by name.
QStringList SprinkleFolderFiles(const QString& folder);

// The 32 x 32 24-bit thumbnail of a picture file drawn stretched: a ".gif"
// its first frame, a ".bmpex" its whole frame sheet. Null when the file
// cannot be read.
QImage SprinkleThumbnail(const QString& file);
// The thumbnail of a file of the material folder: drawn from the file of
// the same name in its "zoom/" subfolder when there is one; else from the
// file itself, and a ".bmp" or JPEG one is then kept in "zoom/" (as a
// bitmap, or a JPEG of quality 90) so that the next opening reads the small
// copy. Null when neither can be read.
QImage SprinkleFolderThumbnail(const QString& folder, const QString& name);

class TForm44 : public QDialog {
    Q_OBJECT
public:
    explicit TForm44(QWidget* owner = nullptr, int photoCount = -1);

    int WindowWidth = 800;
    int WindowHeight = 600;
    double CustomPosX = 0;
    double CustomPosY = 0;
    double CurScaleX = 1;
    double CurScaleY = 1;

    QListWidget* ListView1;
    QComboBox *Cb1, *Cb2, *Cb3, *Cb4, *CCB, *Cb5, *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox4;
    QSpinBox *SpinEdit1, *SpinEdit2, *SpinEdit3, *SpinEdit4;
    QLineEdit *Edit1, *Edit2, *Edit3;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox10;
    QLabel* Label19;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3;

    // The add-text dialog: true with the text picture's file on OK.
    std::function<bool(QString& pictureFile)> AddTextDialog;
    // The position and size picker: the picture's top-left corner as
    // fractions of the movie and its scale.
    std::function<bool(double& x, double& y, double& scaleX, double& scaleY)> PositionDialog;
    // The open dialog of "载入其它图片文件...".
    std::function<QString()> ChooseFile;

    // Puts a changed record's values into the controls, its item (with the
    // picture of its row, icon) inserted before the last entry and selected.
    void LoadValues(const TFlashSprinkleDialogValues& values, const QIcon& icon = QIcon());
    // The controls as dialog values (the loaded list indexes of base kept).
    TFlashSprinkleDialogValues Values(const TFlashSprinkleDialogValues& base) const;

    void ListView1Click();
    void CCBClick();
    void BitBtn3Click();
    void CheckBox1Click();
    void CheckBox10Click();
    void ComboBox4Click();
    // Adds a file's item before the last entry and selects it.
    void AddPicZoom(const QString& fileName);
    // The picture file of an item: the file it names, or for an album photo
    // item ("相册中的相片 N") the photo written to TempPhotoFile as the album
    // shows it (upright, whatever its EXIF orientation); "" for none.
    QString ItemFile(const QListWidgetItem* item) const;
    // Where an album photo chosen as embellishment is written for the
    // preview and the placement picker; deleted with the dialog.
    QString TempPhotoFile;

    // The live preview of the chosen picture: the presentation engine in
    // ScrollBox1, started when the dialog is shown (or by StartPreview),
    // released when it closes. Without OpenGL the dialog works on without.
    QWidget* ScrollBox1;
    std::unique_ptr<TWizardPreview> Preview;
    ~TForm44() override;
    bool StartPreview();
    // The file of the selected item into the preview, on the button-face colour.
    void PreviewFile(const QString& fileName);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    bool handling_ = false;
    int ccbTag_ = 0;
};
