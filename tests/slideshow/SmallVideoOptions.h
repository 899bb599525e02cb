#pragma once
// The options dialogs of the slideshow's MP4, custom MPG and 3GP videos
// answered for a small, quick video: 160 x 120 (a phone video 176 x 144, a
// size its codec knows) at 25 frames a second.
#include "slideshow/TForm8.h"

inline bool SmallVideoOptions(TForm8::TVideoOptionsKind kind, TForm8::TVideoFileOptions& options)
{
    const bool phone = kind == TForm8::TVideoOptionsKind::Phone3gp;
    options.Width = phone ? 176 : 160;
    options.Height = phone ? 144 : 120;
    options.Fps = 25;
    options.VideoKbps = 256;
    options.AudioKbps = phone ? 12.2 : 96;
    options.SampleRate = 44100;
    return true;
}
