/*
 * Turns a transition code and a progress value into one drawn picture state, and builds the pair
 * of frames that such states run between. A code is looked up in a range table that yields a
 * family routine, a variant and the order of its two pictures; RenderTransition brings the inputs
 * to 24 bits, chooses where to draw and calls that routine. The random blocks and lines can also
 * run from start to end in one call through RunWhole, which reports states along the way. The
 * renderer object's methods forward to the free functions with its own frames and generator, so
 * PrepareTransitionFrames has to come before DrawTransition.
 */
#include "slideshow/TransitionRenderer.h"

#include "imaging/Resample.h"
#include "slideshow/TransitionEffectsCommon.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// One row of the dispatch table: codes First to Last lead to one family
// routine, the variant counting up from FirstVariant.
struct TransitionRange {
    // Both bounds are inclusive, so a single-code row repeats its number.
    int First;
    int Last;
    const char* Routine;
    TransitionRoutine Draw;
    // The variant given for First itself. Code 107 reaches CombEffect as variant 29 and code 108
    // as 30, although codes 83 to 106 of the same routine start at 1.
    int FirstVariant;
    // Decides which picture is handed second and so gives the frame size; true makes that the
    // from-picture.
    bool ToFirst;
};

// The routine's name is made from the same token as its pointer, so the two cannot come to differ.
#define QZ_RANGE(first, last, routine, variant, toFirst) {first, last, #routine, routine, variant, toFirst}

// The rows join without gap or overlap from 1 to 228. LookupTransition takes the first row that
// matches, so a new row must not overlap an earlier one, and TransitionCodeCount has to follow the
// last code.
constexpr TransitionRange TransitionTable[] = {
    QZ_RANGE(1, 9, StretchInEffect, 1, true),
    QZ_RANGE(10, 18, StretchOutEffect, 1, true),
    QZ_RANGE(19, 19, SteppedCrossFadeEffect, 1, true),
    QZ_RANGE(20, 20, CrossFadeEffect, 1, true),
    QZ_RANGE(21, 29, WipeInEffect, 1, true),
    QZ_RANGE(30, 38, WipeOutEffect, 1, true),
    QZ_RANGE(39, 46, SlideInEffect, 1, true),
    QZ_RANGE(47, 54, SlideOutEffect, 1, true),
    QZ_RANGE(55, 58, PushEffect, 1, true),
    QZ_RANGE(59, 62, CrossPushEffect, 1, true),
    QZ_RANGE(63, 66, RollInEffect, 1, true),
    QZ_RANGE(67, 70, RollOutEffect, 1, true),
    QZ_RANGE(71, 76, CentreOpenEffect, 1, true),
    QZ_RANGE(77, 82, CentreCloseEffect, 1, true),
    QZ_RANGE(83, 106, CombEffect, 1, true),
    QZ_RANGE(107, 108, CombEffect, 29, true),
    QZ_RANGE(109, 112, BandsOutEffect, 1, true),
    QZ_RANGE(113, 118, QuartersInEffect, 1, true),
    QZ_RANGE(119, 124, QuartersOutEffect, 1, true),
    QZ_RANGE(125, 127, QuartersStretchInEffect, 1, true),
    QZ_RANGE(128, 130, QuartersStretchOutEffect, 1, true),
    QZ_RANGE(131, 131, IrisOpenEffect, 1, true),
    QZ_RANGE(132, 132, IrisCloseEffect, 1, true),
    QZ_RANGE(133, 133, BallShrinkEffect, 1, true),
    QZ_RANGE(134, 134, DiamondCloseEffect, 1, true),
    QZ_RANGE(135, 135, DiamondOpenEffect, 1, true),
    QZ_RANGE(136, 151, EdgeShapeInEffect, 1, true),
    QZ_RANGE(152, 167, EdgeShapeOutEffect, 1, true),
    QZ_RANGE(168, 175, SwingInEffect, 1, true),
    QZ_RANGE(176, 183, SwingOutEffect, 1, true),
    QZ_RANGE(184, 194, RegionRevealEffect, 1, false),
    QZ_RANGE(195, 205, RegionConcealEffect, 1, false),
    QZ_RANGE(206, 210, WedgeInEffect, 1, false),
    QZ_RANGE(211, 215, WedgeOutEffect, 1, false),
    QZ_RANGE(216, 216, RegionRevealEffect, 12, false),
    QZ_RANGE(217, 217, RegionConcealEffect, 12, false),
    QZ_RANGE(218, 218, RandomBlocksEffect, 1, false),
    QZ_RANGE(219, 220, RandomLinesEffect, 1, false),
    QZ_RANGE(221, 228, SqueezeSlideEffect, 0, false),
};

#undef QZ_RANGE

// The picture itself when it is 24-bit, else a 24-bit copy in spare.
const Bitmap& As24(const Bitmap& picture, Bitmap& spare)
{
    // The result refers to either argument, so picture and spare must both outlive its use.
    if (picture.Format() == PixelFormat::pf24bit)
        return picture;
    spare = picture;
    spare.SetPixelFormat(PixelFormat::pf24bit);
    return spare;
}

// Copies the picture to (0, 0) of the target, clipped; a 32-bit target
// gets the colours opaque, other formats nothing.
void ShowOn(Bitmap& target, ConstPixels picture)
{
    if (target.IsEmpty() || !picture.Bits)
        return;
    if (target.Format() == PixelFormat::pf24bit) {
        Blit(Pixels::Of(target), 0, 0, picture, 0, 0, picture.Width, picture.Height);
        return;
    }
    if (target.Format() != PixelFormat::pf32bit)
        return;
    // The loop below reads three bytes and writes four for each pixel, so it is held to the area
    // both pictures have; the rest of a larger target keeps its pixels.
    const int rows = std::min(target.Height(), picture.Height);
    const int columns = std::min(target.Width(), picture.Width);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = picture.Row(y);
        std::uint8_t* out = target.ScanLine(y);
        for (int x = 0; x < columns; ++x) {
            out[x * 4] = in[x * 3];
            out[x * 4 + 1] = in[x * 3 + 1];
            out[x * 4 + 2] = in[x * 3 + 2];
            out[x * 4 + 3] = 0xFF;
        }
    }
}

// Fills dst with copies of the pattern laid side by side from (0, 0).
void TileInto(Pixels dst, ConstPixels pattern)
{
    // The modulo and the step below need a pattern with a height and a width; a zero width would
    // also keep the inner loop from advancing.
    if (!dst.Bits || !pattern.Bits)
        return;
    for (int y = 0; y < dst.Height; ++y) {
        const std::uint8_t* in = pattern.Row(y % pattern.Height);
        std::uint8_t* out = dst.Row(y);
        for (int x = 0; x < dst.Width; x += pattern.Width) {
            // The last copy in a row is cut to fit. A pattern 30 wide in a frame 100 wide is
            // copied whole at 0, 30 and 60, then with 10 pixels at 90.
            const int run = std::min(pattern.Width, dst.Width - x);
            std::memcpy(out + static_cast<size_t>(x) * 3, in, static_cast<size_t>(run) * 3);
        }
    }
}

}  // namespace

// The side that needs the stronger reduction takes the frame's full length and the other follows
// in proportion. For 4000 x 3000 in 720 x 576 the ratios are 5.56 and 5.21, so the width becomes
// 720 and the height 3000 * 720 / 4000 = 540. A size or frame with a side of zero or less gives
// the picture's size back unchanged.
QSize FittedPictureSize(QSize picture, int width, int height)
{
    using LD = long double;
    const int pw = picture.width(), ph = picture.height();
    if (pw <= 0 || ph <= 0 || width <= 0 || height <= 0)
        return picture;
    if (LD(pw) / width > LD(ph) / height)
        return QSize(width, Rnd(LD(ph) * width / pw));
    return QSize(Rnd(LD(pw) * height / ph), height);
}

namespace {

// Lays one picture out on a prepared frame.
void LayOut(Bitmap& frame, const Bitmap& picture, bool centre, bool fit, bool tile, int quality)
{
    // The cases are tried in order: an exact size match is copied as it is, tiling wins over
    // fitting, and fitting wins over plain centring.
    const int W = frame.Width(), H = frame.Height();
    const int pw = picture.Width(), ph = picture.Height();
    // An empty picture leaves the background alone (and must not be tiled
    // or fitted: its size would divide).
    if (frame.IsEmpty() || picture.IsEmpty())
        return;
    const Pixels out = Pixels::Of(frame);
    const ConstPixels in = ConstPixels::Of(picture);
    if (pw == W && ph == H) {
        Blit(out, 0, 0, in, 0, 0, pw, ph);
    } else if (tile) {
        TileInto(out, in);
    } else if (centre && !fit) {
        // The corner goes negative for a picture larger than the frame: 800 pixels in 720 start at
        // 360 - 400 = -40, which shows the middle of the picture.
        Blit(out, W / 2 - pw / 2, H / 2 - ph / 2, in, 0, 0, pw, ph);
    } else if (fit) {
        const QSize fitted = FittedPictureSize(QSize(pw, ph), W, H);
        const int w = fitted.width(), h = fitted.height();
        // Without centring a fitted picture sits in the top left corner. With it, 720 x 540 in a
        // frame of 720 x 576 starts at (0, 18).
        const int x = centre ? (W - w) / 2 : 0;
        const int y = centre ? (H - h) / 2 : 0;
        if (quality == 0) {
            StretchAll(out, x, y, x + w, y + h, in);
        } else if (quality == 1 || quality == 2) {
            // When the resampling reports failure nothing is copied, and the frame keeps its bare
            // background.
            Bitmap scaled;
            const bool done = quality == 1 ? Resample24BitBitmap(picture, scaled, w, h)
                                           : ShrinkBicubic24(picture, scaled, w, h);
            if (done)
                Blit(Pixels::Of(frame), x, y, ConstPixels::Of(scaled), 0, 0, w, h);
        }
    } else {
        Blit(out, 0, 0, in, 0, 0, pw, ph);
    }
}

// Runs a whole random transition for the frame-callback forms.
void RunWhole(const Bitmap& fromPicture, const Bitmap& toPicture, Bitmap& target, int frameCount,
              const TransitionFrameProc& frameProc, int pieces, int showEvery,
              const std::function<void(ConstPixels to, Bitmap& work, const std::function<void(int)>& step)>& run)
{
    // Private handles on the pictures: drawing on a target that shares their
    // pixels then copies the target's pixels first.
    Bitmap fromSpare, toSpare;
    const Bitmap from = As24(fromPicture, fromSpare);
    const Bitmap to = As24(toPicture, toSpare);
    if (to.IsEmpty())
        return;
    Bitmap work(to.Width(), to.Height());
    if (work.IsEmpty())
        return;
    // The work picture begins as the from-picture; the pieces of the to-picture are then copied
    // over it one by one.
    CopyBase(Pixels::Of(work), ConstPixels::Of(from));
    // The spacing of the frameProc calls. 1000 pieces for 30 frames give 33, so k = 0, 33, and so
    // on up to 990 are reported, 31 states in all. More frames than pieces would divide to 0 and
    // is raised to 1; 0 itself stands for no calls and keeps the modulo below from running.
    const int every = frameCount >= 1 ? std::max(1, pieces / frameCount) : 0;
    const auto step = [&](int k) {
        // Counts finished pieces, so with showEvery at 40 the target is first refreshed after k =
        // 39, while frameProc already gets the state at k = 0.
        if ((k + 1) % showEvery == 0)
            ShowOn(target, ConstPixels::Of(work));
        if (every > 0 && frameProc && k % every == 0)
            frameProc(work);
    };
    run(ConstPixels::Of(to), work, step);
    // Pieces left over after the last refresh, and variants that copied nothing, are covered by
    // showing the finished picture.
    ShowOn(target, ConstPixels::Of(to));
}

} // namespace

TransitionDispatch LookupTransition(int code)
{
    // Code 45 falls in the row 39 to 46 and gives SlideInEffect with variant 1 + (45 - 39) = 7.
    for (const TransitionRange& range : TransitionTable)
        if (code >= range.First && code <= range.Last)
            return TransitionDispatch{range.Routine, range.Draw, range.FirstVariant + (code - range.First),
                                      range.ToFirst};
    return {};
}

int PickRandomTransition(std::span<const TTransitionEntry> table, TransitionRandom& rng)
{
    std::vector<int> candidates;
    // Entry 0 counts towards the size, so the last usable code is one less. An empty table gives
    // -1, the loop does not run and the fallback is returned.
    const int last = std::min<int>(TransitionCodeCount, static_cast<int>(table.size()) - 1);
    for (int code = 1; code <= last; ++code)
        if (table[static_cast<size_t>(code)].Enabled != 0 && (code < 218 || code > 220))
            candidates.push_back(code);
    if (candidates.empty())
        return CrossFadeCode;
    // Each candidate is equally placed in the list, so the draw has to lie from 0 to size - 1 to
    // be a valid index.
    return candidates[static_cast<size_t>(rng.Random(static_cast<int>(candidates.size())))];
}

bool RenderTransition(const Bitmap& fromFrame, const Bitmap& toFrame, int progress, Bitmap& target, int code,
                      TransitionRandom& rng)
{
    const TransitionDispatch dispatch = LookupTransition(code);
    if (!dispatch.Draw || fromFrame.IsEmpty() || toFrame.IsEmpty())
        return false;
    Bitmap fromSpare, toSpare;
    // As24 gives back the caller's own object for a 24-bit frame, so the address comparison
    // further down recognises a target that is also one of the frames. A frame of another format
    // lives in its spare, but a target that is the same object then fails the 24-bit test.
    const Bitmap& from = As24(fromFrame, fromSpare);
    const Bitmap& to = As24(toFrame, toSpare);
    // The picture handed second sets the size, which matters when the two frames differ.
    const Bitmap& second = dispatch.ToFirst ? from : to;
    const int W = second.Width(), H = second.Height();

    // Draw straight into the target when it is a separate 24-bit picture of
    // the frame size; otherwise into a work picture shown on it afterwards.
    const bool direct = target.Format() == PixelFormat::pf24bit && target.Width() == W && target.Height() == H &&
                        &target != &from && &target != &to;
    Bitmap scratch;
    Pixels work;
    if (direct) {
        work = Pixels::Of(target); // detaches pixels shared with the pictures
    } else {
        scratch = Bitmap(W, H);
        work = Pixels::Of(scratch);
    }
    if (!work.Bits)
        return false;

    TransitionArgs args;
    args.From = ConstPixels::Of(from);
    args.To = ConstPixels::Of(to);
    args.Work = work;
    args.W = W;
    args.H = H;
    // Progress beyond the ends is drawn as the end itself: -5 as 0 and 130 as 100.
    args.P = std::clamp(progress, 0, 100);
    args.Variant = dispatch.Variant;
    args.Rng = &rng;
    // A routine that reports false has to have left Work alone, since in the direct case Work is
    // the target. Otherwise the scratch picture is simply dropped.
    if (!dispatch.Draw(args))
        return false;
    if (!direct)
        ShowOn(target, work);
    return true;
}

void RandomBlocksTransition(const Bitmap& fromPicture, const Bitmap& toPicture, int start, int /*variant*/,
                            Bitmap& target, int frameCount, const TransitionFrameProc& frameProc,
                            TransitionRandom& rng)
{
    if (start != 1)
        return;
    // The count only spaces the frameProc calls; it is taken from the to-picture because that
    // gives the work picture its size.
    const int pieces = RandomBlockCount(toPicture.Width(), toPicture.Height());
    RunWhole(fromPicture, toPicture, target, frameCount, frameProc, pieces, 40,
             [&rng](ConstPixels to, Bitmap& work, const std::function<void(int)>& step) {
                 RunRandomBlocks(to, work, rng, step);
             });
}

void RandomLinesTransition(const Bitmap& fromPicture, const Bitmap& toPicture, int start, int variant,
                           Bitmap& target, int frameCount, const TransitionFrameProc& frameProc,
                           TransitionRandom& rng)
{
    if (start != 1)
        return;
    const int pieces = RandomLineCount(toPicture.Width(), toPicture.Height(), variant);
    // The lambda may hold rng by reference because RunWhole calls it before returning and keeps no
    // copy.
    RunWhole(fromPicture, toPicture, target, frameCount, frameProc, pieces, variant == 2 ? 8 : 6,
             [&rng, variant](ConstPixels to, Bitmap& work, const std::function<void(int)>& step) {
                 RunRandomLines(to, work, variant, rng, step);
             });
}

// ---- The renderer object ------------------------------------------------------------

TkdPicMovieunit::TkdPicMovieunit()
{
    Random.SeedFromClock();
}

void TkdPicMovieunit::PrepareTransitionFrames(const Bitmap& fromPicture, const Bitmap& toPicture, int width,
                                              int height, bool centre, bool fit, bool tile, bool useBackgroundBitmap,
                                              int quality)
{
    // Handles on the pictures taken first, so that the renderer's own frames
    // may be passed in.
    Bitmap fromSpare, toSpare;
    const Bitmap from = As24(fromPicture, fromSpare);
    const Bitmap to = As24(toPicture, toSpare);

    Bitmap pattern;
    const bool usePattern = useBackgroundBitmap && BackgroundBitmap && !BackgroundBitmap->IsEmpty();
    if (usePattern) {
        Bitmap spare;
        pattern = As24(*BackgroundBitmap, spare);
    }

    const auto build = [&](const Bitmap& picture) {
        // A size that yields no bitmap leaves the frame empty, and drawing on it later returns
        // false.
        Bitmap frame(width, height);
        if (frame.IsEmpty())
            return frame;
        if (usePattern)
            TileInto(Pixels::Of(frame), ConstPixels::Of(pattern));
        else if (useBackgroundBitmap)
            frame.Fill(RgbColor(255, 255, 255));
        else
            frame.Fill(BackgroundColor & 0x00FFFFFFu);
        LayOut(frame, picture, centre, fit, tile, quality);
        return frame;
    };
    // FromFrame is replaced before the second picture is laid out. The handle taken above still
    // holds the old pixels when the caller passed FromFrame as toPicture.
    FromFrame = build(from);
    ToFrame = build(to);
    // Taken before post-scaling, so that reusing it as the next from-picture does not scale the
    // same picture twice.
    ToFrameCopy = ToFrame;

    if (PostScale) {
        for (Bitmap* frame : {&FromFrame, &ToFrame}) {
            // The frame is both source and result, so its old pixels are held under a second name
            // while it is rewritten.
            const Bitmap copy = *frame;
            ShrinkBicubic24(copy, *frame, PostWidth, PostHeight);
        }
    }
}

bool TkdPicMovieunit::DrawTransition(int progress, Bitmap& target, int code)
{
    // The leading colons are needed: the class has a method of the same name, which would hide the
    // free function. Random is passed by reference, so successive random states go on from one
    // sequence.
    return ::RenderTransition(FromFrame, ToFrame, progress, target, code, Random);
}

bool TkdPicMovieunit::RenderTransition(const Bitmap& fromFrame, const Bitmap& toFrame, int progress, Bitmap& target,
                                       int code)
{
    return ::RenderTransition(fromFrame, toFrame, progress, target, code, Random);
}

void TkdPicMovieunit::RandomBlocksTransition(const Bitmap& fromPicture, const Bitmap& toPicture, int start,
                                             int variant, Bitmap& target, int frameCount,
                                             const TransitionFrameProc& frameProc)
{
    ::RandomBlocksTransition(fromPicture, toPicture, start, variant, target, frameCount, frameProc, Random);
}

void TkdPicMovieunit::RandomLinesTransition(const Bitmap& fromPicture, const Bitmap& toPicture, int start,
                                            int variant, Bitmap& target, int frameCount,
                                            const TransitionFrameProc& frameProc)
{
    ::RandomLinesTransition(fromPicture, toPicture, start, variant, target, frameCount, frameProc, Random);
}
