#pragma once
// "Scrolling display": how a picture, animation, video or text picture
// scrolls across the album window.
#include "dialogmodels/ScrollDialogValues.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TForm99 : public QDialog {
    Q_OBJECT
public:
    // The time lists get the photo events of photoCount photos.
    TForm99(int photoCount, const TScrollDialogResult& values, QWidget* owner = nullptr);

    QComboBox *Cb1, *Cb2, *Cb3, *Cb4;
    QLineEdit *Edit1, *Edit2, *Edit3;
    QLabel *Label9, *Label10;   // the "s" after Edit2 and Edit3
    QSpinBox *SpinEdit1, *SpinEdit2;
    QPushButton *BitBtn1, *BitBtn2;

    TScrollDialogResult Result() const;

    // The custom time boxes show only for "Specify a custom time".
    void Cb1Click();
    void Cb2Click();
    // Keeps the position consistent with the chosen scroll mode.
    void Cb3Click();
};

// The default scrolling dialog of the wizard's scrolling commands: values in,
// the chosen values out; false when cancelled.
bool RunScrollDialogForm(QWidget* owner, int photoCount, TScrollDialogResult& values);
