#pragma once
// "MP4 Video": size, frame rate, video rate and sound of an MP4 (or other
// FFmpeg container) video, with presets for common sizes and phones.
#include "media/VideoOptions.h"

#include <QDialog>
#include <QSize>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;

class TForm47 : public QDialog {
    Q_OBJECT
public:
    explicit TForm47(QWidget* owner = nullptr);

    QComboBox* Cb1;       // "Video size:", ending with "Custom..."
    QComboBox* Cb2;       // "Fps:"
    int Cb2Tag = 25;      // the frame rate
    QComboBox* Cb3;       // "Quality:" video kbps, may be typed
    QComboBox* Cb4;       // "Audio Sampling rate:"
    int Cb4Tag = 44100;   // the sample rate
    QComboBox* Cb5;       // "Audio Quality:" kbps
    QPushButton* BitBtn1; // "&Ok"
    QPushButton* BitBtn2; // "&Cancel"
    QPushButton* BitBtn3; // "HD / FHD video"
    QPushButton* BitBtn4; // "Medium setp-video"
    QPushButton* BitBtn5; // the phone settings, hidden
    QPushButton* BitBtn6; // "SD video"
    QMenu* PopupMenu1;    // the presets of BitBtn3, BitBtn4 and BitBtn6
    int PopupMenu1Tag = 0; // 1 HD/FHD, 2 Medium, 3 SD
    QAction* N43;         // "&4:3 aspect ratio"
    QAction* N169;        // "&16:9 aspect ratio"
    QAction* FullHD1;     // "Full HD 1080P (1920 x 1080)"
    QAction* UltraHD1;    // "Ultra HD 4K &2160P ..."
    QAction* Tip1;
    QMenu* PopupMenu2;    // the phone presets
    QAction* Phone1;      // low end
    QAction* Phone2;      // mid range
    QAction* Phone3;      // high end

    int ChosenWidth = 0;
    int ChosenHeight = 0;
    int QualityLevel = 0;       // 0 MP4/MOV, 1 WMV, 2 MPG: picks the preset rates
    bool LimitToScreen = false; // sizes beyond the screen are not offered
    QSize ScreenSize;           // the screen's size, from the primary screen

    // What showing the form does: the size limit and the 16:9 preset.
    void FormShow();
    void ApplyPreset(TVideoPreset preset);

public slots:
    void Cb1Change();
    void Cb2Change();
    void Cb4Change();
    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn6Click();
    void BitBtn5Click();
    void N43Click();
    void N169Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OpenPresetMenu(int tag, QPushButton* button);
    // Shows menu beside button, clear of "Ok" and "Cancel".
    void DropMenu(QMenu* menu, QPushButton* button);
    void SelectSize(const QString& text);
};
