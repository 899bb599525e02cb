#pragma once
// The book-style album wizard: six pages of settings kept in a
// TBookWizardSettings, remembered in the registry, written into the album
// header and the book record, and the book program written and verified by
// TBookExePackage.
#include "slideshow/BookPackage.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QTreeWidget;
class QWidget;
class TColorBox;
class TMusicPreview;
struct TFontSettings;

class TForm17 : public QDialog {
    Q_OBJECT
public:
    explicit TForm17(QWidget* owner = nullptr);

    QLabel* Panel1 = nullptr;  // the step caption
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QWidget* Panel6 = nullptr;
    QWidget* Panel7 = nullptr;
    QWidget* Panel4 = nullptr;
    QWidget* Panel5 = nullptr;
    int PageTag = 0;  // the current page, as the hidden page control's Tag

    // Page 0: global settings.
    TColorBox* CorBox = nullptr;
    QCheckBox* Ck1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox *Ck5 = nullptr, *Ck6 = nullptr, *Ck7 = nullptr, *Ck8 = nullptr, *Ck18 = nullptr;
    QPushButton* Button1 = nullptr;  // "Set Font...": the photo-text font
    QCheckBox* Ck2 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QCheckBox* CheckBox9 = nullptr;
    QCheckBox* CheckBox10 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QSpinBox* SpinEdit2 = nullptr;
    QCheckBox* CheckBox11 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    // Page 1: cover.
    TColorBox* CorBox2 = nullptr;
    QCheckBox* Ck3 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QCheckBox* Cck2 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    TColorBox* CorBox3 = nullptr;
    QCheckBox* CK9 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QPushButton* Button2 = nullptr;  // "Set the caption font"
    QPushButton* Button3 = nullptr;  // "Sets the author font"
    QLineEdit* Edit4 = nullptr;
    QCheckBox* Ck4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QCheckBox* Cck1 = nullptr;
    // Page 2: contents page.
    TColorBox* CorBox4 = nullptr;
    QCheckBox* CcK3 = nullptr;
    QLineEdit* Edit7 = nullptr;
    // Page 3: back cover.
    TColorBox* ColorBox1 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QLineEdit* Edit13 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QLineEdit* Edit14 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    // Page 4: music ("Filename", "Path").
    QTreeWidget* Lv2 = nullptr;
    QPushButton *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr;
    QPushButton* Button10 = nullptr;  // "&Listen" / "&Stop"
    QSlider* Tb1 = nullptr;           // the play position, in milliseconds
    QTimer* Timer1 = nullptr;         // moves Tb1 while listening
    // The browse buttons beside the picture, sound and icon edits.
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;
    QPushButton *BitBtn7 = nullptr, *BitBtn10 = nullptr, *BitBtn11 = nullptr, *BitBtn12 = nullptr;
    QPushButton *BitBtn13 = nullptr, *BitBtn14 = nullptr;
    // Page 5: output.
    QCheckBox* Ck25 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QLineEdit* Edit11 = nullptr;
    QLineEdit* Edit12 = nullptr;
    QProgressBar* PB = nullptr;
    QPushButton* BitBtn5 = nullptr;  // "Complete"
    QPushButton* BitBtn6 = nullptr;  // "&Next"
    QPushButton* BitBtn8 = nullptr;  // "&Previous"
    QPushButton* BitBtn9 = nullptr;  // "&Cancel"

    // The photo text, caption and author fonts.
    TBookFont PhotoFont;
    TBookFont CaptionFont;
    TBookFont AuthorFont;

    QString StubFolder;
    std::function<QString(const QString& filter, const QString& defaultExt)> ChooseSaveFile;
    // Opens the folder of the book made; the done message has named it.
    std::function<void(const QString& fileName)> ShowGeneratedFile;
    // The open dialog of the browse buttons: filter as "Name|*.a;*.b", the
    // file it starts at (or nothing); empty when cancelled.
    std::function<QString(const QString& filter, const QString& start)> ChooseOpenFile;
    // The font dialog: edits font in place; false when cancelled.
    std::function<bool(TFontSettings& font)> FDL;

    // The settings as the controls show them, and the controls from settings.
    TBookWizardSettings Settings() const;
    void SetSettings(const TBookWizardSettings& settings);
    // Adds music rows for the files.
    void AddMusicFiles(const QStringList& files);

    void FormCreate();
    void HidePanel();
    void BitBtn6Click();
    void BitBtn8Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Timer1Timer();
    void Tb1Change();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn7Click();
    void BitBtn10Click();
    void BitBtn11Click();
    void BitBtn12Click();
    void BitBtn13Click();
    void BitBtn14Click();
    void BitBtn5Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    // Closes the music being listened to.
    void FormClose();
    TMusicPreview& Preview() { return *preview; }

    ~TForm17() override;

protected:
    // Name, shooting time and the desk picture start checked at each showing.
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void ShowPage(int page);
    // A browse button: the dialog starts at edit's file when it exists; the
    // chosen file goes into edit and checks check (when given).
    void Browse(QLineEdit* edit, QCheckBox* check, const QString& filter);
    // What a file chosen by Browse or typed into edit does; false, having
    // said why, when it is refused.
    bool TakeFile(QLineEdit* edit, QCheckBox* check, const QString& file);
    // Edits font through FDL; it changes only when the dialog is confirmed.
    void EditFont(TBookFont& font);
    std::unique_ptr<TMusicPreview> preview;
};
