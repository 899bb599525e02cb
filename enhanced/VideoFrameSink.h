#pragma once
// The frame sink of an enhanced video export and its lyric overlay. Each
// rendered frame is brought to the video's size (halved from the double-size
// rendering, or resampled to a display aspect), gets the caption and the
// lyrics drawn on, and goes to the MPEG or the AVI writer; the MPEG file is
// given the audio of the frames written every 300 frames.
//
// A frame the writer refuses ends the export (the sink returns false with the
// writer's reason): the video would otherwise be shorter than its music and
// still be reported as made.
#include "media/AviWriter.h"
#include "media/KaraokeDrawing.h"
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/MpegWriter.h"
#include "platform/Bitmap.h"

#include <QFont>
#include <QString>

#include <cstdint>
#include <functional>

// The state of one video export that the sink and the overlay read.
struct TVideoExportState {
    TqzAviClass* AviWriter = nullptr;
    TqzMpegWrite* MpegWriter = nullptr;
    bool MpegMode = true;
    Bitmap OutputFrame;
    Bitmap CaptionImage;           // empty: none
    bool CaptionOverlay = false;
    bool Supersample = false;
    bool GpuScaling = false;
    bool ResampleFrames = false;
    int OutputWidth = 0;
    int OutputHeight = 0;
    float PixelAspectX = 1.0f;
    float PixelAspectY = 1.0f;
    int FpsValue = 25;             // whole frames a second, or 2997 for 29.97
    bool FpsHundredths = false;
    int FramesWritten = 0;
    int LastFlushFrame = 0;
    QString OutputFile;
    bool LyricOverlay = true;
    bool LyricSupersample = false;
    QString LyricFile;
    TLRCList VideoLrc;
    TqzKLOKRcd VideoKaraoke;
    int LyricTimeMs = 0;
    int KaraokeLine1 = -1;
    int KaraokeLine2 = -1;
    bool LrcStroke = true;
    int LrcStrokeWidth = 1;
    TColor LrcStrokeColor = 0x000000FF;
    TKLOKDrawStyle VideoKaraokeStyle{};
    TColor GirlsColors[2] = {0x00FF00FF, 0x00FFFFFF};
    TColor ChorusColors[2] = {0x00008000, 0x00FFFFFF};
    int LyricRows = 2;
    int LyricBottom = 16;
    int LyricSpacing = 8;
    int Line1Indent = -36;
    int Line1Align = 1;
    int Line2Indent = 36;
    int Line2Align = 1;
    // The synced lyrics' font and colour, and their distance from the bottom.
    QFont LyricFont{QStringLiteral("Tahoma"), 16};
    TColor LyricColor = 0x00FFFFFF;
    int LyricsMargin = 40;
};

// Whether the lyric file is karaoke (".ksc", ".qzklok") rather than synced.
bool IsVideoKaraokeFile(const QString& fileName);

// Chooses what the overlay shows for frame frameNo (from 1).
void UpdateLyricLines(TVideoExportState& state, int frameNo);
// Draws the chosen lyrics onto the frame.
void DrawLyricOverlay(TVideoExportState& state, Bitmap& bitmap, float scaleX, float scaleY);

class TVideoFrameSink {
public:
    explicit TVideoFrameSink(TVideoExportState& state) : State(state) {}

    // The frame sink: false with errorText when the frame could not be written.
    bool OnVideoFrame(const Bitmap& frame, int frameNo, QString& errorText);

    std::function<void(int position)> OnProgress;
    // Lets the user interface process its messages.
    std::function<void()> Pump;

private:
    TVideoExportState& State;
};
