#pragma once
// The "Add sound" dialog of the sound synthesis tool: where a new sound
// starts, its fades and its volumes. The tool fills and reads it.
#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;

class TForm82 : public QDialog {
    Q_OBJECT
public:
    explicit TForm82(QWidget* owner = nullptr);

    QComboBox* ComboBox1;   // start time, seconds (editable)
    QSpinBox* SpinEdit1;    // start gradient, seconds
    QSpinBox* SpinEdit2;    // end gradient, seconds
    QSpinBox* SpinEdit3;    // volume, percent
    QSpinBox* SpinEdit4;    // background sound volume, percent
    QPushButton* BitBtn1;   // "&Ok"
    QPushButton* BitBtn2;   // "&Cancel"
};
