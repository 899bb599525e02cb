#pragma once
// The option dialogs of the video outputs that FFmpeg muxes: "3GP" (TForm46)
// and "MP4 Video" (TForm47, also for WMV and custom MPG), shown modally and
// read back into plain values. Every wizard with a video menu uses this.
#include <QString>

#include <map>

class QWidget;

enum class TVideoOptionsKind { Phone3gp, Mp4, Mpg, Wmv };

struct TVideoFileOptions {
    int Width = 176;
    int Height = 144;
    int Fps = 15;
    int VideoKbps = 128;      // kbit/s
    double AudioKbps = 12.2;  // kbit/s
    int AudioCodec = 0;       // 3GP: 0 AMR narrow band, 1 AMR wide band
    int SampleRate = 44100;   // MP4, WMV and MPG
};

// Shows the dialog of the kind; false when it is not confirmed. MPG and WMV
// set the dialog's caption, rates and buttons for their format; wide opens
// on the 16:9 sizes; limitToScreen offers no size beyond the screen. With
// shown, the dialog opens on those options instead (the user's last choice
// of the kind): its size, rates and sound as they were chosen.
bool AskVideoFileOptions(QWidget* owner, TVideoOptionsKind kind, TVideoFileOptions& options, bool wide = false,
                         bool limitToScreen = false, const TVideoFileOptions* shown = nullptr);

// The options the user last confirmed in each kind's dialog, kept by the
// window that asks for its life: the dialog opens on them again (also after
// a video that failed), the first time on its own values.
class TChosenVideoOptions {
public:
    // AskVideoFileOptions, opening on the kind's last choice and keeping the
    // one confirmed.
    bool Ask(QWidget* owner, TVideoOptionsKind kind, TVideoFileOptions& options, bool wide = false,
             bool limitToScreen = false);

private:
    std::map<TVideoOptionsKind, TVideoFileOptions> chosen_;
};
