#pragma once
// The picture-to-picture transitions of the slideshow preview and videos.
//
// A renderer first prepares two frames of the output size, a from-frame and a
// to-frame, each one picture laid out on a background. It then draws, for a
// transition code 1 to 228 and a progress 0 to 100, one state of the
// transition from the from-frame to the to-frame into a target bitmap.
//
// Targets are 24- or 32-bit bitmaps; a state is drawn at (0, 0), clipped to
// the target. Targets of other formats are left as they are. Every state
// depends on the code, the progress and the two frames alone, except that
// the random pieces draw from the renderer's generator.
//
// Typical use:
//   TkdPicMovieunit movie;
//   movie.BackgroundColor = RgbColor(0, 0, 0);
//   movie.PrepareTransitionFrames(photo1, photo2, 720, 576, true, true, false, false, 1);
//   for (int p = step; p <= 100; p += step)
//       movie.DrawTransition(p, frame, code);   // then write frame out
#include "slideshow/TransitionEffects.h"

#include "album/AlbumModel.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <QSize>

#include <functional>
#include <span>

// The number of transition codes: 1 to 228.
constexpr int TransitionCodeCount = 228;

// The plain cross-fade, the transition every fallback uses.
constexpr int CrossFadeCode = 20;

// Where one transition code leads: the family routine, its variant, and
// whether the routine is handed (To, From) or (From, To). The frame size
// is taken from the picture handed second.
struct TransitionDispatch {
    const char* Routine = nullptr; // the family's name, e.g. "StretchInEffect"
    TransitionRoutine Draw = nullptr;
    int Variant = 0;
    bool ToFirst = false;
};

// The entry for a code; Draw is null for a code outside 1 to 228.
TransitionDispatch LookupTransition(int code);

// A transition chosen at random among the enabled entries of the table
// (entry k for code k, entry 0 unused), leaving out the random blocks and
// lines (218 to 220), which only run whole. With nothing left to choose
// from, the plain cross-fade.
int PickRandomTransition(std::span<const TTransitionEntry> table, TransitionRandom& rng);

// Draws transition code at progress (clamped to 0..100) from fromFrame to
// toFrame into target. False, with the target untouched, when the code is
// outside 1 to 228, a picture is empty, or the transition draws nothing at
// this progress (code 19 between its steps, codes 218 to 220 except at 1).
bool RenderTransition(const Bitmap& fromFrame, const Bitmap& toFrame, int progress, Bitmap& target, int code,
                      TransitionRandom& rng);

// Receives the state of a random transition; it may copy from the bitmap
// but must not keep a reference to it.
using TransitionFrameProc = std::function<void(const Bitmap& state)>;

// The random transitions run whole in one call: from fromPicture to
// toPicture (whose size is the frame size), showing states on target every
// 40 blocks (6 rows, 8 columns) and handing about frameCount states to
// frameProc; target ends showing toPicture. Nothing happens when start is
// not 1. frameProc is not called for a frameCount below 1, and at most once
// a block, row or column.
void RandomBlocksTransition(const Bitmap& fromPicture, const Bitmap& toPicture, int start, int variant,
                            Bitmap& target, int frameCount, const TransitionFrameProc& frameProc,
                            TransitionRandom& rng);
// Variant 1 rows, 2 columns; any other variant copies nothing before the end.
void RandomLinesTransition(const Bitmap& fromPicture, const Bitmap& toPicture, int start, int variant,
                           Bitmap& target, int frameCount, const TransitionFrameProc& frameProc,
                           TransitionRandom& rng);

// The size a picture is fitted at into a frame of width x height: kept in
// proportion, as large as the frame holds (PrepareTransitionFrames' fit).
QSize FittedPictureSize(QSize picture, int width, int height);

// The transition renderer of the slideshow wizard: its two frames, their
// background and the random generator of its transitions.
class TkdPicMovieunit {
public:
    // The generator is seeded from the clock.
    TkdPicMovieunit();

    // The prepared frames, 24-bit, of the prepared size; empty until the first
    // preparation. Callers may draw on ToFrame before drawing transitions.
    Bitmap FromFrame;
    Bitmap ToFrame;
    // Pattern that fills the frames' background when preparation asks for
    // it; not owned. Without one, that background is white.
    const Bitmap* BackgroundBitmap = nullptr;
    // ToFrame as prepared, before post-scaling; a caller may hand it back as
    // the next from-picture.
    Bitmap ToFrameCopy;
    // Background of both frames when the pattern is not used.
    TColor BackgroundColor = 0;
    // When set, preparation ends by resampling both frames to
    // PostWidth x PostHeight.
    bool PostScale = false;
    int PostWidth = 0;
    int PostHeight = 0;
    // The generator of the random transitions; seed it to repeat a state.
    TransitionRandom Random;

    // Builds FromFrame from fromPicture and ToFrame from toPicture, width x
    // height each: the background, then the picture at its size (at (0, 0)),
    // tiled, centred, or fitted (enlarged or reduced, kept in proportion;
    // quality 0 nearest pixel, 1 bilinear, 2 bicubic, any other leaves the
    // picture out). The pictures may be this renderer's own frames.
    void PrepareTransitionFrames(const Bitmap& fromPicture, const Bitmap& toPicture, int width, int height,
                                 bool centre, bool fit, bool tile, bool useBackgroundBitmap, int quality);

    // RenderTransition on the prepared frames; false before any preparation.
    bool DrawTransition(int progress, Bitmap& target, int code);
    bool RenderTransition(const Bitmap& fromFrame, const Bitmap& toFrame, int progress, Bitmap& target, int code);

    void RandomBlocksTransition(const Bitmap& fromPicture, const Bitmap& toPicture, int start, int variant,
                                Bitmap& target, int frameCount, const TransitionFrameProc& frameProc);
    void RandomLinesTransition(const Bitmap& fromPicture, const Bitmap& toPicture, int start, int variant,
                               Bitmap& target, int frameCount, const TransitionFrameProc& frameProc);
};
