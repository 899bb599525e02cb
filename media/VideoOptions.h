#pragma once
// The choices of the video output option dialogs as data: the size, rate and
// bit-rate lists, the presets of the MP4 dialog and the rules that pick among
// them. The dialogs (TForm47, TForm46, TForm98, TForm84) only show these.
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The frame sizes offered for MP4 and AVI, "width x height", smallest first.
const QStringList& VideoSizeTexts();
// The video kilobit rates of the MP4 list, as the list shows them (6144 twice).
QStringList Mp4VideoKbpsTexts();
// 8 to 512 kbps in steps of 8, the 3GP video rates.
QStringList PhoneVideoKbpsTexts();

// "1000 x 700" -> 1000 x 700; nothing when the text is not such a size.
std::optional<QSize> ParseVideoSize(const QString& text);
QString VideoSizeText(int width, int height);
// The number a text starts with ("44100 Hz" -> 44100, "25" -> 25); 0 when none.
int LeadingInteger(const QString& text);

// The sizes that fit a screen: none wider or higher than it. Texts that are
// not sizes ("Custom...") stay.
QStringList SizesWithinScreen(const QStringList& sizes, QSize screen);

// The presets of the MP4 dialog's menus and its phone menu.
enum class TVideoPreset {
    Hd4x3, Medium4x3, Sd4x3, Hd16x9, Medium16x9, Sd16x9, FullHd1080, UltraHd2160, PhoneLow, PhoneMid, PhoneHigh
};
struct TVideoPresetValues {
    QStringList Sizes;     // the first one the size list holds is taken
    int Fps = 25;
    int VideoKbps[3] = {}; // by quality level: 0 MP4/MOV, 1 WMV, 2 MPG
    int AudioKbps[3] = {};
    int SampleRate = 44100;
};
const TVideoPresetValues& VideoPresetValues(TVideoPreset preset);
// The preset an aspect item of a preset button's menu names: menu tag 1
// HD/FHD, 2 Medium, 3 SD; wide false for 4:3.
TVideoPreset AspectPreset(int menuTag, bool wide);
// The first size of a preset's row that a list holds; empty when none.
QString PresetSizeIn(const TVideoPresetValues& values, const QStringList& list);

// Which of the 1080P and 2160P items a preset button's menu shows.
struct TPresetMenuItems {
    bool FullHd = false;
    bool UltraHd = false;
};
// menuTag as above; ultraHdNow the 2160P item's current visibility.
TPresetMenuItems PresetMenuItems(int menuTag, bool limitToScreen, QSize screen, bool ultraHdNow);

// What the MP4 dialog's Ok says of a chosen size: empty when it is accepted,
// else the error to show.
QString CheckVideoSizeSupported(QSize chosen, QSize screen, int maxVideoSize);

// The 3GP dialog.
const QStringList& PhoneSizeTexts();
QSize PhoneSize(int item);
// Codec 0 amr_nb, 1 amr_wb: its audio rates and the default item.
const QStringList& AmrRateTexts(int codec);
int AmrDefaultItem(int codec);
