#pragma once
// The families of picture-to-picture transitions. Each family routine draws
// one state of its transition, for a progress p from 0 to 100 and a variant
// number, from the pictures From and To into a work picture of W x H pixels:
// it starts the work picture from its base picture and draws its pieces over
// it. A routine keeps nothing between calls, so every state can be drawn at
// any time and repeated; only the random families consume draws of the
// generator they are given.
//
// The pictures are rows of blue, green, red bytes (24 bits). Every copy is
// clipped to both pictures: a piece that reaches past either of them is drawn
// only where both have pixels. "Stretch" scales by the nearest pixel.
//
// The dispatch from transition codes to these routines is in
// TransitionRenderer.h; most callers want that instead.
#include "platform/Bitmap.h"

#include <cstdint>
#include <functional>

// The random generator behind the random pieces: seedable, so that a state
// can be drawn again exactly.
class TransitionRandom {
public:
    explicit TransitionRandom(std::uint64_t seed = 0) { Seed(seed); }
    void Seed(std::uint64_t seed) { state_ = seed; }
    // Seeds from the clock.
    void SeedFromClock();
    // A uniform integer from 0 to n - 1; 0 when n is 0 or below.
    int Random(int n);

private:
    std::uint64_t Next();
    std::uint64_t state_ = 0;
};

// Read access to the rows of a 24-bit picture.
struct ConstPixels {
    const std::uint8_t* Bits = nullptr;
    qsizetype Stride = 0;
    int Width = 0;
    int Height = 0;

    const std::uint8_t* Row(int y) const { return Bits + y * Stride; }
    // The view of a 24-bit bitmap (empty for any other format).
    static ConstPixels Of(const Bitmap& bitmap);
};

// Write access to the rows of a 24-bit picture.
struct Pixels {
    std::uint8_t* Bits = nullptr;
    qsizetype Stride = 0;
    int Width = 0;
    int Height = 0;

    std::uint8_t* Row(int y) const { return Bits + y * Stride; }
    operator ConstPixels() const { return ConstPixels{Bits, Stride, Width, Height}; }
    // The view of a 24-bit bitmap (empty for any other format); detaches its
    // pixels from any bitmap that shares them.
    static Pixels Of(Bitmap& bitmap);
};

// Everything one family routine needs. W and H are the size of the work
// picture; From and To normally have the same size.
struct TransitionArgs {
    ConstPixels From;
    ConstPixels To;
    Pixels Work;
    int W = 0;
    int H = 0;
    int P = 0;        // progress, 0 to 100
    int Variant = 0;
    TransitionRandom* Rng = nullptr;
};

// A family routine. False when it draws nothing at this progress: the work
// picture is then untouched and the target must stay as it was.
using TransitionRoutine = bool (*)(const TransitionArgs& args);

// Rectangle families: stretches, unscaled copies and the cross-fades.
bool StretchInEffect(const TransitionArgs& a);
bool StretchOutEffect(const TransitionArgs& a);
bool SteppedCrossFadeEffect(const TransitionArgs& a);
bool CrossFadeEffect(const TransitionArgs& a);
bool WipeInEffect(const TransitionArgs& a);
bool WipeOutEffect(const TransitionArgs& a);
bool SlideInEffect(const TransitionArgs& a);
bool SlideOutEffect(const TransitionArgs& a);
bool PushEffect(const TransitionArgs& a);
bool CrossPushEffect(const TransitionArgs& a);
bool RollInEffect(const TransitionArgs& a);
bool RollOutEffect(const TransitionArgs& a);
bool CentreOpenEffect(const TransitionArgs& a);
bool CentreCloseEffect(const TransitionArgs& a);
bool CombEffect(const TransitionArgs& a);
bool BandsOutEffect(const TransitionArgs& a);
bool QuartersInEffect(const TransitionArgs& a);
bool QuartersOutEffect(const TransitionArgs& a);
bool QuartersStretchInEffect(const TransitionArgs& a);
bool QuartersStretchOutEffect(const TransitionArgs& a);
bool SqueezeSlideEffect(const TransitionArgs& a);

// Shape, rotation, region and random families.
bool IrisOpenEffect(const TransitionArgs& a);
bool IrisCloseEffect(const TransitionArgs& a);
bool BallShrinkEffect(const TransitionArgs& a);
bool DiamondCloseEffect(const TransitionArgs& a);
bool DiamondOpenEffect(const TransitionArgs& a);
bool EdgeShapeInEffect(const TransitionArgs& a);
bool EdgeShapeOutEffect(const TransitionArgs& a);
bool SwingInEffect(const TransitionArgs& a);
bool SwingOutEffect(const TransitionArgs& a);
bool RegionRevealEffect(const TransitionArgs& a);
bool RegionConcealEffect(const TransitionArgs& a);
bool WedgeInEffect(const TransitionArgs& a);
bool WedgeOutEffect(const TransitionArgs& a);
bool RandomBlocksEffect(const TransitionArgs& a);
bool RandomLinesEffect(const TransitionArgs& a);

// Draws source into target turned by angle (radians) about the pivot: each
// target pixel (x, y) takes the source pixel its position maps to, nearest
// sample, and keeps its value where that falls outside.
void RotateBitmapInto(Pixels target, ConstPixels source, int pivotX, int pivotY, double angle);

// The random transitions run whole: the work picture (24-bit, the frame
// size) takes the blocks (or rows, or columns) of To one by one in random
// order. After the k-th piece (k from 0) step(k) is called when given; it may
// share the work picture's pixels, which are then copied before the next
// piece. Blocks are W div 80 x H div 60 pixels, at least 1 x 1.
void RunRandomBlocks(ConstPixels to, Bitmap& work, TransitionRandom& rng, const std::function<void(int k)>& step);
// Variant 1 rows, 2 columns; any other variant copies nothing.
void RunRandomLines(ConstPixels to, Bitmap& work, int variant, TransitionRandom& rng,
                    const std::function<void(int k)>& step);
// The number of pieces these runs copy: blocks, rows or columns.
int RandomBlockCount(int width, int height);
int RandomLineCount(int width, int height, int variant);
