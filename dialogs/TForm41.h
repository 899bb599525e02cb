#pragma once
// "Add text": a text drawn with a font, colour, styles, spacing and a text
// effect, saved on OK as a 32-bit picture with transparency cut to the text
// (a temporary "~Text" + n + ".bmp", named by Hint).
#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class TColorBox;
class TkdImageView;

class TForm41 : public QDialog {
    Q_OBJECT
public:
    // programFolder holds "Text effects/" and "null.style" ("" = the
    // program's own folder).
    explicit TForm41(QWidget* owner = nullptr, const QString& programFolder = QString());

    QPlainTextEdit* Memo1;
    QComboBox* Cb7;        // font name
    QComboBox* Cb8;        // font size, editable
    TColorBox* CorBox9;    // text colour
    QCheckBox *Ck18, *Ck19, *Ck20, *CK21;   // bold, italic, underline, strike-out
    QSpinBox* SpinEdit1;   // word spacing
    QSpinBox* SpinEdit2;   // line spacing
    QComboBox* Cb9;        // text effect
    QScrollArea* ScrollBox5;
    TkdImageView* kdImg1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QLabel *Label51, *Label52;

    // After OK: the saved picture.
    QString Hint;
    // The style file the last effect entry loads; set by ChooseStyleFile.
    QString Cb9Hint;
    // Asks for a ".style" file when the last effect entry is chosen ("" =
    // none); tests put their own answer here.
    std::function<QString()> ChooseStyleFile;

    void FormCreate();
    void RefTextEff();
    QString GetStylefile() const;
    void Cb7Click() { RefTextEff(); }
    void Cb8Click() { RefTextEff(); }
    void CorBox9Change() { RefTextEff(); }
    void Ck18Click() { RefTextEff(); }
    void Cb9Click();
    void Memo1Enter();
    void Memo1Exit() { RefTextEff(); }
    void BitBtn1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpDocument();
    QString folder_;
    QString editorFolder_;
};
