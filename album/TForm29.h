#pragma once
// The brightness and contrast dialog: every change previews on layer 0 of the
// document from an untouched copy of its pixels; the opener restores the copy
// when the dialog is cancelled.
#include "platform/Bitmap.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class TkdImageVcl;

class TForm29 : public QDialog {
    Q_OBJECT
public:
    explicit TForm29(QWidget* owner = nullptr);

    QSlider* Tb1 = nullptr;       // brightness, -128..128
    QSlider* Tb2 = nullptr;       // contrast, -128..128
    QSpinBox* SpinEdit1 = nullptr;
    QSpinBox* SpinEdit2 = nullptr;
    QLabel* Label1 = nullptr;     // "Brightness:"
    QLabel* Label2 = nullptr;     // "Contrast:"
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    // Set by the opener: the copy of layer 0's colours every preview starts
    // from, and the document.
    Bitmap Source;
    TkdImageVcl* Image = nullptr;
    // Pictures larger than this preview only once the mouse is released.
    static constexpr int LargePicture = 600000;

    void Tb1Change();
    void Tb2Change();
    void SpinEdit1Change();
    void SpinEdit2Change();
    void DoChange();
};
