#pragma once
// The compressor dialog of the AVI writer: the encoders that fit an AVI file,
// the compression quality and the key-frame interval. The choice comes back
// as a TAviCompressorOptions that the writer takes.
#include "media/AviWriter.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

class TAviCompressorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAviCompressorDialog(QWidget* owner = nullptr);

    // Shows the options (a compressor this build lacks leaves the first one).
    void SetOptions(const TAviCompressorOptions& options);
    // The options as the controls stand.
    TAviCompressorOptions Options() const;

    QLabel* Label1;          // "Compressor:"
    QComboBox* ComboBox1;    // the compressors
    QLabel* Label2;          // "Compression Quality:"
    QSlider* TrackBar1;      // 0..100
    QLabel* Label3;          // the quality as a number
    QCheckBox* CheckBox1;    // "Key Frame Every"
    QSpinBox* SpinEdit1;     // frames between key frames
    QLabel* Label4;          // "frames"
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

public slots:
    void ComboBox1Change();
    void TrackBar1Change();
    void CheckBox1Click();

private:
    std::vector<TAviCompressorInfo> Compressors;
};
