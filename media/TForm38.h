#pragma once
// Choosing the lyrics file that belongs to a music file.
#include "media/LyricForms.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TForm38 : public QDialog {
    Q_OBJECT
public:
    explicit TForm38(QWidget* owner = nullptr);

    QLabel* Label1;
    QLabel* Label2;   // the music file
    QLabel* Label3;
    QLineEdit* Edit1; // the lyrics file
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QLabel* Label62;
    QLabel* Label61;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    TFileChooser ChooseFile = ChooseFileWithDialog;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
};
