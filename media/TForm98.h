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

    // The names are those of the video page's options that take the choices.
    QComboBox* ComboBox6;  // "Audio Codec:"
    QComboBox* ComboBox7;  // "Audio Quality:"
    QComboBox* ComboBox8;  // "Audio Sampling rate:"
    QComboBox* ComboBox9;  // "Audio channels:"
    QComboBox* ComboBox27; // the mixing method
    QComboBox* ComboBox5;  // "Video Size:", ending with the custom item
    QSpinBox* SpinEdit9;   // width
    QSpinBox* SpinEdit10;  // height
    QLineEdit* Edit9;      // "Fps:"
    QPushButton* BitBtn1; // "&Ok"
    QPushButton* BitBtn2; // "&Cancel"

public slots:
    void ComboBox5Change();
};
