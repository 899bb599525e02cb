#pragma once
// "设置相册标题": the album title, how long it is shown, its font, size,
// styles, colour and text effect, previewed in kdImg.
#include <QDialog>
#include <QString>

class Bitmap;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TColorBox;
class TkdImageView;

class TForm69 : public QDialog {
    Q_OBJECT
public:
    // programFolder holds "文字特效/" and "null.style" ("" = the program's own).
    explicit TForm69(QWidget* owner = nullptr, const QString& programFolder = QString());

    QLineEdit* Edit1;      // the title
    QSpinBox* SpinEdit1;   // seconds shown, 1..99999
    QComboBox* Cb1;        // font
    QComboBox* Cb2;        // size
    QCheckBox *Ck1, *Ck2, *Ck3, *Ck4;
    QComboBox* Cb3;        // text effect
    TColorBox* CorBox1;
    TkdImageView* kdImg;   // preview
    QLabel* Label4;        // "不显示相册标题" (hidden)
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QString Cb3Hint;       // the style file of the last effect entry

    void FormCreate();
    void FormShow();
    void RefTextEff();
    QString GetStylefile() const;
    void Edit1Exit() { RefTextEff(); }
    void Cb1Click() { RefTextEff(); }
    void Label4Click();
    // OK only with a title that shows: otherwise a warning and the dialog stays.
    void BitBtn1Click();

    // The title as the caller keeps it: flattened without background, cut
    // with a one-pixel margin. False when no pixel shows.
    bool TitlePicture(Bitmap& picture);
    // The same saved as a new temporary "~Text" + n + ".bmp" with alpha.
    bool SaveTitlePicture(QString& fileName, QString* errorText = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString folder_;
    QString editorFolder_;
    bool shown_ = false;
};
