#pragma once
// The small rules of album playback as plain functions: where a layer stands,
// where its entry and exit motions start and end, how an animated GIF is laid
// out on a sheet, texture sides, opacities, photo effects and the karaoke
// line slots. The renderer uses them; the tests check them by tables.
#include "media/KaraokeLyrics.h"

#include <QPoint>

#include <cstdint>
#include <functional>

// Motion flags of the engine's show and hide calls.
inline constexpr int MotionFade = 1;
inline constexpr int MotionRotate = 8;
inline constexpr int MotionMove = 16;

// The top-left corner of a w x h layer in an area of W x H for a position
// choice 0..9 (9: packed thousandths of the area), margin m from the edges.
QPoint LayerAnchor(int anchor, std::int32_t packed, int W, int H, int w, int h, int margin);

// Start (entry) or end (exit) of a layer's motion for a kind 0..17 and 160.
struct TLayerMotion {
    QPoint At;            // where the motion starts (entry) or ends (exit)
    int Flags = 0;
    bool Far = false;     // from far / to far
    bool Near = false;    // from near / to near
};
struct TLayerMotionInput {
    int Kind = 0;
    QPoint Position;      // the layer's anchor position
    int W = 0, H = 0;     // the area
    int w = 0, h = 0;     // the layer
    int FrameWidth = 0, FrameHeight = 0;
    std::int32_t CustomX = 0, CustomY = 0;   // kind 16: thousandths of the area
    bool Fade = false;
    bool Rotate = false;  // any rotation flag or angle set
    bool Far = false;
    bool Near = false;
};
TLayerMotion LayerMotion(const TLayerMotionInput& in);

// Rows of the sheet an animated GIF of count frames, each frameHeight high,
// is laid out in: the largest r from 32 down to 2 that divides count with
// r x frameHeight within the larger of maxTexture and 4096; else 1.
int GifSheetRows(int count, int frameHeight, int maxTexture);

// A texture side: the next of 32, 64, ..., 8192 at or above side, or
// maxTexture above 8192 (the side itself when it is larger still).
int LayerTextureSide(int side, int maxTexture);

// Engine alpha of an opacity in percent (Round(percent x 255 / 100)).
std::uint8_t OpacityAlpha(int percent);

// A photo's effect id from its stored value (id + 1; 0 random): random(n)
// gives 0..n-1; the whole range is 556 effects, 298 without split effects.
int PhotoEffectId(int stored, bool noSplitEffects, const std::function<int(int)>& random);

// The next photo after current: in order (wrapping to 0), or at random with
// at most ten draws that differ from current (the tenth kept).
int NextPhotoIndex(int current, int count, bool randomOrder, const std::function<int(int)>& random);

// The karaoke lines shown at a moment: line indexes of slot 1 and slot 2
// (-1 for none) for the one-row (rows 1) or two-row (rows 2) layout.
struct TKaraokeSlots {
    int Slot1 = -1;
    int Slot2 = -1;
};
TKaraokeSlots KaraokeSlotsAt(const TqzKLOKRcd& rcd, int timeMs, int rows, const TKaraokeSlots& previous);
