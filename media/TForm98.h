#pragma once
// "AVI video options": the sound, size and frame rate of an AVI export.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TForm98 : public QDialog {
    Q_OBJECT
public:
    explicit TForm98(QWidget* owner = nullptr);

    QComboBox* ComboBox1; // "Audio Codec:"
    QComboBox* ComboBox2; // "Audio Quality:"
    QComboBox* ComboBox3; // "Audio Sampling rate:"
    QComboBox* ComboBox4; // "Audio channels:"
    QComboBox* ComboBox5; // the mixing method
    QComboBox* ComboBox6; // "Video Size:", ending with the custom item
    QSpinBox* SpinEdit1;  // width
    QSpinBox* SpinEdit2;  // height
    QLineEdit* Edit1;     // "Fps:"
    QPushButton* BitBtn1; // "&Ok"
    QPushButton* BitBtn2; // "&Cancel"

public slots:
    void ComboBox6Change();
};
