#pragma once
// "3GP Video": size, frame rate, video rate and the AMR sound of a phone video.
#include <QDialog>

class QComboBox;
class QPushButton;

class TForm46 : public QDialog {
    Q_OBJECT
public:
    explicit TForm46(QWidget* owner = nullptr);

    QComboBox* Cb1;       // "Video size:"
    QComboBox* Cb2;       // "Fps:"
    int Cb2Tag = 15;      // the frame rate
    QComboBox* Cb3;       // "Quality:" video kbps
    QComboBox* Cb4;       // "Audio Coding:" amr_nb, amr_wb
    QComboBox* Cb5;       // "Audio Quality:" kbps of the codec
    QPushButton* BitBtn1; // "&Ok"
    QPushButton* BitBtn2; // "&Cancel"

    int ChosenWidth = 176;
    int ChosenHeight = 144;

public slots:
    void Cb1Change();
    void Cb2Change();
    void Cb4Change();
};
