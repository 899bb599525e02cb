#pragma once
// The spot-the-difference wizard: six pages (title, start picture,
// background, levels, end picture, window and icon), then the game is written
// by TSpotPackage. The title is a styled text layer of the layered image
// engine. The album is read, never changed.
#include "platform/WizardControls.h"
#include "slideshow/SpotGame.h"
#include "slideshow/kdImagePanel.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

class TForm24 : public QDialog {
    Q_OBJECT
public:
    explicit TForm24(QWidget* owner = nullptr);
    ~TForm24() override;

    std::array<QWidget*, 6> Panels{};
    // Page 1: the title.
    QLineEdit* Edit1;
    QComboBox* Cb1;   // font name
    QComboBox* Cb2;   // size
    TColorBox* CorBox1;
    QCheckBox* Ck2;
    QCheckBox* Ck3;
    QCheckBox* Ck4;
    QCheckBox* Ck5;
    QComboBox* Cb3;   // text effect
    TkdImagePanel* kdImg;  // the title preview
    QPushButton* Label13;  // the image editor links
    QPushButton* Label14;
    QPushButton* Label15;
    // Page 2: the start picture.
    QLineEdit* Edit2;
    QPushButton* BitBtn1;
    QLabel* Image1;
    // Page 3: the background.
    TColorBox* CorBox2;
    QCheckBox* Ck1;
    QLineEdit* Edit3;
    QPushButton* BitBtn8;
    QLabel* Image2;
    // Page 4: the levels.
    QTreeWidget* LV1;
    QSpinBox* SpinEdit1;
    QSpinBox* SpinEdit2;
    QSpinBox* SpinEdit3;
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    QLineEdit* Edit8;
    QLineEdit* Edit9;
    QLineEdit* Edit10;
    std::array<QPushButton*, 6> FontButtons{};  // Button1 .. Button6
    TColorBox* CorBox3;
    TColorBox* CorBox4;
    // Page 5: the end picture.
    QLineEdit* Edit4;
    QPushButton* BitBtn15;
    QLabel* Image3;
    // Page 6: window and icon.
    QRadioButton* Rb1;
    QRadioButton* Rb2;
    QSpinBox* SpinEdit4;
    QSpinBox* SpinEdit5;
    QLineEdit* Edit5;
    QPushButton* BitBtn19;
    QLabel* Label26;
    QPushButton* BitBtn21;
    QProgressBar* Pb;
    // Page buttons: 3 (1->2), 5 (2->1), 6 (2->3), 9 (3->2), 10 (3->4),
    // 12 (4->3), 13 (4->5), 16 (5->4), 17 (5->6), 20 (6->5).
    QPushButton* BitBtn3;
    QPushButton* BitBtn5;
    QPushButton* BitBtn6;
    QPushButton* BitBtn9;
    QPushButton* BitBtn10;
    QPushButton* BitBtn12;
    QPushButton* BitBtn13;
    QPushButton* BitBtn16;
    QPushButton* BitBtn17;
    QPushButton* BitBtn20;

    std::array<TSpotFont, SpotFontCount> Fonts = SpotDefaultFonts();
    // Where exe3.exe, the pictures, the icons and the text effects are looked for.
    QString StubFolder;
    // The style file chosen through the last entry of Cb3.
    QString OtherStyleFile;
    // The dialogs (tests answer them in advance): a name, or "" when cancelled.
    std::function<QString(const QString& filter, const QString& defaultExt)> ChooseSaveFile;
    std::function<QString(const QString& filter, const QString& start)> ChooseOpenFile;
    // Starts the image editor; false when it could not be started.
    std::function<bool(const QString& program)> StartEditor;

    // One row a photo of the main window's list: its caption and thumbnail.
    void FillLevels(const QStringList& captions, const QList<QImage>& thumbnails);
    // The game as the controls show it.
    TSpotGame Game() const;
    // The title as a 32-bit BMP file: the bare text layer without an effect,
    // else the styled title cut to its visible pixels.
    QByteArray TitlePicture();

    void HidePanels();
    void ShowPanel(int index);
    QString GetStylefile() const;
    void RefTextEff();
    void Cb3Click();
    void Label13Click();
    void BitBtn1Click();
    void BitBtn8Click();
    void BitBtn15Click();
    void BitBtn19Click();
    void BitBtn6Click();
    void BitBtn10Click();
    void BitBtn17Click();
    void LV1SelectItem();
    void SpinEdit1Change();
    void SpinEdit2Change();
    void SpinEdit3Change();
    void FontButtonClick(int index);
    void BitBtn21Click();

private:
    void SetPicture(QLineEdit* edit, QLabel* preview, const QString& file);
    void ChoosePicture(QLineEdit* edit, QLabel* preview, const QString& start);
    QString EditorProgram() const;
};

// The picture of a file the wizard takes (BMP, JPEG, GIF's first frame, …)
// as a 24-bit bitmap; empty when it cannot be read.
Bitmap LoadSpotPicture(const QString& fileName);
