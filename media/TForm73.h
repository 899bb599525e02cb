#pragma once
// Converts karaoke lyrics (".qzklok", ".ksc") into an LRC file.
#include "media/LyricForms.h"
#include "platform/ToolSource.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct TqzKLOKRcd;

class TForm73 : public QDialog {
    Q_OBJECT
public:
    explicit TForm73(QWidget* owner = nullptr);

    QLabel* Label1;
    QLineEdit* Edit1; // the karaoke file
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QCheckBox* Ck1;   // each line disappears once sung
    TFileChooser ChooseFile = ChooseFileWithDialog;

    // The LRC lines of a karaoke document: the four tags, then each line at
    // its begin and, with blanking, an empty line at its end.
    static QStringList LrcLines(const TqzKLOKRcd& rcd, bool blankLines);
    // Converts Edit1 into target, with the messages of the conversion.
    bool ConvertTo(const QString& target);

public slots:
    void BitBtn1Click();
    void BitBtn2Click();

private:
    // The lyrics browsed or typed, refused or put in the field; true when taken.
    bool TakeSource(const QString& file);
    // Reads source into rcd; why it holds no karaoke lyrics (none when it does).
    TSourceRefusal ReadSource(const QString& source, TqzKLOKRcd& rcd) const;
};
