// The rectangle families: whole-picture stretches, unscaled copies of
// rectangles and the two per-byte cross-fades.
#include "slideshow/TransitionEffectsCommon.h"

#include <algorithm>

namespace {

// rnd(n * d / 100): n percent of d.
inline int Percent(int n, int d)
{
    // Halves go to the even number, so 50 percent of 5 is 2 and of 7 is 4. The percentages for p
    // and 100 - p therefore need not add up to d; code that needs an exact fit must subtract from
    // d instead.
    return Rnd(static_cast<long double>(n) * d / 100);
}

struct Rect {
    int Left, Top, Right, Bottom;
};

// The growing rectangle of the stretch families for sizes w x h; variant 4
// starts at row top4.
bool StretchRect(int variant, int W, int H, int w, int h, int top4, Rect& r)
{
    // On false the rectangle is left unset, so callers draw only when the result is true. A size
    // of 0 gives an empty rectangle in the growing direction, which Stretch ignores.
    switch (variant) {
    case 1: r = {0, 0, w, H}; return true;
    case 2: r = {W - w, 0, W, H}; return true;
    case 3: r = {0, 0, W, h}; return true;
    case 4: r = {0, top4, W, H}; return true;
    case 5: {
        // When the space left over is odd, the extra pixel falls to the right of the rectangle or
        // below it.
        const int x0 = (W - w) / 2, y0 = (H - h) / 2;
        r = {x0, y0, x0 + w, y0 + h};
        return true;
    }
    case 6: r = {0, 0, w, h}; return true;
    case 7: r = {0, H - h, w, H}; return true;
    case 8: r = {W - w, 0, W, h}; return true;
    case 9: r = {W - w, H - h, W, H}; return true;
    default: return false;
    }
}

// The rectangle (x, y, width, height) copied in place by the wipe families;
// variant 2 starts at column x2, variant 4 at row y4.
void Wipe(const TransitionArgs& a, ConstPixels picture, int w, int h, int x2, int y4)
{
    const int W = a.W, H = a.H;
    // The picture never moves: source and target positions are the same, and progress only changes
    // how much of it is shown.
    switch (a.Variant) {
    case 1: BlitInPlace(a.Work, picture, 0, 0, w, H); break;
    case 2: BlitInPlace(a.Work, picture, x2, 0, w, H); break;
    case 3: BlitInPlace(a.Work, picture, 0, 0, W, h); break;
    case 4: BlitInPlace(a.Work, picture, 0, y4, W, h); break;
    case 5: BlitInPlace(a.Work, picture, 0, 0, w, h); break;
    case 6: BlitInPlace(a.Work, picture, 0, H - h, w, h); break;
    case 7: BlitInPlace(a.Work, picture, W - w, 0, w, h); break;
    case 8: BlitInPlace(a.Work, picture, W - w, H - h, w, h); break;
    case 9: BlitInPlace(a.Work, picture, (W - w) / 2, (H - h) / 2, w, h); break;
    default: break;
    }
}

// The unscaled entry (or exit) of a picture from an edge or corner.
void Slide(const TransitionArgs& a, ConstPixels picture, int w, int h)
{
    const int W = a.W, H = a.H;
    const Pixels work = a.Work;
    // The source offset makes the picture travel as a rigid sheet with its inner edge leading. In
    // variant 1 with W = 100 and w = 30, columns 70 to 99 of the picture stand at 0 to 29.
    // Variants 5 to 8 do this in both directions at once, from a corner.
    switch (a.Variant) {
    case 1: Blit(work, 0, 0, picture, W - w, 0, w, H); break;
    case 2: Blit(work, W - w, 0, picture, 0, 0, w, H); break;
    case 3: Blit(work, 0, 0, picture, 0, H - h, W, h); break;
    case 4: Blit(work, 0, H - h, picture, 0, 0, W, h); break;
    case 5: Blit(work, 0, 0, picture, W - w, H - h, w, h); break;
    case 6: Blit(work, 0, H - h, picture, W - w, 0, w, h); break;
    case 7: Blit(work, W - w, 0, picture, 0, H - h, w, h); break;
    case 8: Blit(work, W - w, H - h, picture, 0, 0, w, h); break;
    default: break;
    }
}

// Every byte becomes p * to div 100 + (100 - p) * from div 100, each term
// truncated on its own.
void FadeBytes(const TransitionArgs& a)
{
    // Requires P within 0 to 100, since q is unsigned and would wrap beyond that. At 0 and 100 one
    // term vanishes and the other is exact.
    const unsigned p = static_cast<unsigned>(a.P), q = 100u - p;
    // Pixels that either picture lacks are not blended and keep what CopyBase put there.
    const int rows = std::min({a.H, a.From.Height, a.To.Height});
    const int bytes = std::min({a.W, a.From.Width, a.To.Width}) * 3;
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* from = a.From.Row(y);
        const std::uint8_t* to = a.To.Row(y);
        std::uint8_t* out = a.Work.Row(y);
        // The sum cannot exceed 255, but it may fall one short: 255 in both pictures at p = 50
        // gives 127 + 127 = 254.
        for (int i = 0; i < bytes; ++i)
            out[i] = static_cast<std::uint8_t>((to[i] * p) / 100u + (from[i] * q) / 100u);
    }
}

// The roll: picture uncovered up to edge e, and next to the edge a strip of
// the picture's next s columns (or rows) mirrored.
void Roll(const TransitionArgs& a, ConstPixels picture, int e, int s)
{
    const int W = a.W, H = a.H;
    const Pixels work = a.Work;
    switch (a.Variant) {
    case 1:
        BlitInPlace(work, picture, 0, 0, e, H);
        // Left and right are passed in reverse order, which makes Stretch mirror the strip. With e
        // = 30 and s = 10, column 30 shows picture column 39 and column 39 shows column 30. When s
        // is 0 the rectangle is empty and nothing is drawn.
        Stretch(work, e + s, 0, e, H, picture, e, 0, s, H);
        break;
    case 2:
        BlitInPlace(work, picture, 0, 0, W, e);
        Stretch(work, 0, e + s, W, e, picture, 0, e, W, s);
        break;
    case 3:
        // In variants 3 and 4 the uncovered part runs from e to the far edge, and the strip lies
        // before e instead of after it.
        BlitInPlace(work, picture, e, 0, W - e, H);
        Stretch(work, e, 0, e - s, H, picture, e - s, 0, s, H);
        break;
    case 4:
        BlitInPlace(work, picture, 0, e, W, H - e);
        Stretch(work, 0, e, W, e - s, picture, 0, e - s, W, s);
        break;
    default:
        break;
    }
}

// Strip thickness of the roll: growing to a tenth of d, holding, shrinking.
int RollThickness(int p, int d)
{
    // For d = 200 the strip is 10 at p = 5, 20 from p = 10 to 90, and 10 again at p = 95. It is 0
    // at both ends, so the first and last states show no roll, and it is the same for p and 100 -
    // p, which lets both roll directions use it.
    if (p <= 9)
        return Percent(p, d);
    if (p <= 90)
        return Percent(10, d);
    return Percent(100 - p, d);
}

// The centre families for sizes w x h; wholeAtEnd: variants 5 and 6 draw
// the whole picture instead (the opening at p = 100).
void Centre(const TransitionArgs& a, ConstPixels picture, int w, int h, bool wholeAtEnd)
{
    const int W = a.W, H = a.H;
    const Pixels work = a.Work;
    const int x0 = (W - w) / 2, y0 = (H - h) / 2;
    switch (a.Variant) {
    // Variants 1 and 2 squeeze the whole picture into the centre strip, while 3 and 4 show just
    // the part of it that lies there.
    case 1: StretchAll(work, x0, 0, x0 + w, H, picture); break;
    case 2: StretchAll(work, 0, y0, W, y0 + h, picture); break;
    case 3: BlitInPlace(work, picture, x0, 0, w, H); break;
    case 4: BlitInPlace(work, picture, 0, y0, W, h); break;
    case 5:
        // Drawn as halves with W = w = 5, each half would be 2 columns wide: column 2 would keep
        // the base, and columns 3 and 4 would show picture columns 2 and 3.
        if (wholeAtEnd) {
            BlitInPlace(work, picture, 0, 0, W, H);
            break;
        }
        // The two halves move in from the sides with their middle edges leading. With W = 100 and
        // w = 40, picture columns 30 to 49 stand at 0 to 19, and columns 50 to 69 at 80 to 99.
        Blit(work, 0, 0, picture, x0, 0, w / 2, H);
        Blit(work, W - w / 2, 0, picture, W / 2, 0, w / 2, H);
        break;
    case 6:
        if (wholeAtEnd) {
            BlitInPlace(work, picture, 0, 0, W, H);
            break;
        }
        Blit(work, 0, 0, picture, 0, y0, W, h / 2);
        Blit(work, 0, H - h / 2, picture, 0, H / 2, W, h / 2);
        break;
    default:
        break;
    }
}

// Ten bands of a picture for a progress n (n = p entering, q leaving).
void TenBands(const TransitionArgs& a, ConstPixels picture, int variant, int n)
{
    const int W = a.W, H = a.H;
    const Pixels work = a.Work;
    // n percent of a tenth of the picture, hence the division by 1000.
    const int bandW = Rnd(static_cast<long double>(n) * W / 1000);
    const int bandH = Rnd(static_cast<long double>(n) * H / 1000);
    for (int k = 0; k <= 9; ++k) {
        // Each start is taken from the full size, so rounding does not build up: for W = 1024 the
        // last band starts at 922, where nine rounded tenths would give 918.
        const int atX = Rnd(static_cast<long double>(W) * k / 10);
        const int atY = Rnd(static_cast<long double>(H) * k / 10);
        switch (variant) {
        case 1:
            // The source starts k band widths in, so the bands together show one unbroken stretch
            // of the picture, cut apart. With W = 1000 and n = 50, band 3 stands at 300 and shows
            // columns 150 to 199. In variant 2 each band shows the columns it stands on.
            Blit(work, atX, 0, picture, Rnd(static_cast<long double>(n) * W * k / 1000), 0, bandW, H);
            break;
        case 2: BlitInPlace(work, picture, atX, 0, bandW, H); break;
        case 3: BlitInPlace(work, picture, 0, atY, W, bandH); break;
        case 4:
            Blit(work, 0, atY, picture, 0, Rnd(static_cast<long double>(n) * H * k / 1000), W, bandH);
            break;
        default: break;
        }
    }
}

// The four quarters sliding or uncovering, for sizes from progress n.
void Quarters(const TransitionArgs& a, ConstPixels picture, int n)
{
    const int W = a.W, H = a.H;
    const Pixels work = a.Work;
    // Each quarter is at most half the picture, so n percent of a half is n * W / 200.
    const int qa = Rnd(static_cast<long double>(n) * W / 200);
    const int qb = Rnd(static_cast<long double>(n) * H / 200);
    const int hw = Rnd(static_cast<long double>(W) / 2);
    const int hh = Rnd(static_cast<long double>(H) / 2);
    // Source start that keeps a left quarter's inner edge on the picture's middle. With W = 100
    // and n = 40, cx is 30 and qa is 20, so columns 30 to 49 are shown.
    const int cx = Rnd(static_cast<long double>(W) / 2 - static_cast<long double>(n) * W / 200);
    const int cy = Rnd(static_cast<long double>(H) / 2 - static_cast<long double>(n) * H / 200);
    // Fully in, the quarters are the picture itself. Drawn by the table, an
    // odd width or height would leave a line of the other picture between
    // them and shift one half by a pixel.
    if (n >= 100 && a.Variant >= 1 && a.Variant <= 6) {
        BlitInPlace(work, picture, 0, 0, W, H);
        return;
    }
    switch (a.Variant) {
    // All four quarters slide in diagonally from their corners. Variant 2 uses the same target
    // rectangles but uncovers the picture in place.
    case 1:
        Blit(work, 0, 0, picture, cx, cy, qa, qb);
        Blit(work, W - qa, 0, picture, hw, cy, qa, qb);
        Blit(work, 0, H - qb, picture, cx, hh, qa, qb);
        Blit(work, W - qa, H - qb, picture, hw, hh, qa, qb);
        break;
    case 2:
        BlitInPlace(work, picture, 0, 0, qa, qb);
        BlitInPlace(work, picture, W - qa, 0, qa, qb);
        BlitInPlace(work, picture, 0, H - qb, qa, qb);
        BlitInPlace(work, picture, W - qa, H - qb, qa, qb);
        break;
    // Each quarter slides along one axis, in a pinwheel: top left from the left, top right from
    // above, bottom right from the right, bottom left from below. Variant 4 uncovers the same
    // rectangles in place.
    case 3:
        Blit(work, 0, 0, picture, cx, 0, qa, hh);
        Blit(work, hw, 0, picture, hw, cy, hw, qb);
        Blit(work, 0, H - qb, picture, 0, hh, hw, qb);
        Blit(work, W - qa, hh, picture, hw, hh, qa, hh);
        break;
    case 4:
        BlitInPlace(work, picture, 0, 0, qa, hh);
        BlitInPlace(work, picture, hw, 0, hw, qb);
        BlitInPlace(work, picture, 0, H - qb, hw, qb);
        BlitInPlace(work, picture, W - qa, hh, qa, hh);
        break;
    // The pinwheel turned the other way: top left from above, top right from the right, bottom
    // right from below, bottom left from the left. Variant 6 is its in-place form.
    case 5:
        Blit(work, 0, 0, picture, 0, cy, hw, qb);
        Blit(work, W - qa, 0, picture, hw, 0, qa, hh);
        Blit(work, 0, hh, picture, cx, hh, qa, hh);
        Blit(work, hw, H - qb, picture, hw, hh, hw, qb);
        break;
    case 6:
        BlitInPlace(work, picture, 0, 0, hw, qb);
        BlitInPlace(work, picture, W - qa, 0, qa, hh);
        BlitInPlace(work, picture, 0, hh, qa, hh);
        BlitInPlace(work, picture, hw, H - qb, hw, qb);
        break;
    default:
        break;
    }
}

// The four quarters of a picture, each stretched into a growing rectangle.
void QuartersStretch(const TransitionArgs& a, ConstPixels picture, int n)
{
    const int W = a.W, H = a.H;
    const Pixels work = a.Work;
    const int qa = Rnd(static_cast<long double>(n) * W / 200);
    const int qb = Rnd(static_cast<long double>(n) * H / 200);
    const int hw = Rnd(static_cast<long double>(W) / 2);
    const int hh = Rnd(static_cast<long double>(H) / 2);
    Rect tl, tr, bl, br;
    // The variant sets the target rectangles alone; each source below is a full quarter, so the
    // target sizes determine the scaling. Variant 1 grows both sides from the outer corners, while
    // 2 and 3 grow one side and keep the other at half the picture.
    switch (a.Variant) {
    case 1:
        tl = {0, 0, qa, qb};
        tr = {W - qa, 0, W, qb};
        bl = {0, H - qb, qa, H};
        br = {W - qa, H - qb, W, H};
        break;
    case 2:
        tl = {0, 0, qa, hh};
        tr = {hw, 0, W, qb};
        bl = {0, H - qb, hw, H};
        br = {W - qa, hh, W, H};
        break;
    case 3:
        tl = {0, 0, hw, qb};
        tr = {W - qa, 0, W, hh};
        bl = {0, hh, qa, H};
        br = {hw, H - qb, W, H};
        break;
    default:
        // Leaves before the full copy below, so an unknown variant shows the base at any progress.
        return;
    }
    // Fully in, the quarters are the picture itself (see Quarters).
    if (n >= 100) {
        BlitInPlace(work, picture, 0, 0, W, H);
        return;
    }
    Stretch(work, tl.Left, tl.Top, tl.Right, tl.Bottom, picture, 0, 0, hw, hh);
    Stretch(work, tr.Left, tr.Top, tr.Right, tr.Bottom, picture, hw, 0, hw, hh);
    Stretch(work, bl.Left, bl.Top, bl.Right, bl.Bottom, picture, 0, hh, hw, hh);
    Stretch(work, br.Left, br.Top, br.Right, br.Bottom, picture, hw, hh, hw, hh);
}

} // namespace

bool StretchInEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    Rect r;
    // The last percentage is the top row for variant 4, which grows upwards from the bottom edge.
    // At P = 0 the rectangles are empty and From stays as it is.
    if (StretchRect(a.Variant, a.W, a.H, Percent(a.P, a.W), Percent(a.P, a.H), Percent(100 - a.P, a.H), r))
        StretchAll(a.Work, r.Left, r.Top, r.Right, r.Bottom, a.To);
    return true;
}

bool StretchOutEffect(const TransitionArgs& a)
{
    // Leaving effects swap the roles: To lies underneath from the start, and From is drawn over it
    // at the size for 100 - P.
    CopyBase(a.Work, a.To);
    const int q = 100 - a.P;
    Rect r;
    if (StretchRect(a.Variant, a.W, a.H, Percent(q, a.W), Percent(q, a.H), Percent(a.P, a.H), r))
        StretchAll(a.Work, r.Left, r.Top, r.Right, r.Bottom, a.From);
    return true;
}

bool SteppedCrossFadeEffect(const TransitionArgs& a)
{
    // Tested before anything is drawn, because false promises an untouched work picture. The
    // states drawn are 0, 4, 8 and so on up to 100.
    if (a.P % 4 != 0)
        return false;
    CopyBase(a.Work, a.From);
    FadeBytes(a);
    return true;
}

bool CrossFadeEffect(const TransitionArgs& a)
{
    // The base shows only where the fade does not reach, which happens when the pictures differ in
    // size; there this fade shows To, and the stepped one From.
    CopyBase(a.Work, a.To);
    FadeBytes(a);
    return true;
}

bool WipeInEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    const int q = 100 - a.P;
    Wipe(a, a.To, Percent(a.P, a.W), Percent(a.P, a.H), Percent(q, a.W), Percent(q, a.H));
    return true;
}

bool WipeOutEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.To);
    const int q = 100 - a.P;
    // The start positions of variants 2 and 4 follow P while the sizes follow 100 - P, so From
    // draws back towards the right or bottom edge.
    Wipe(a, a.From, Percent(q, a.W), Percent(q, a.H), Percent(a.P, a.W), Percent(a.P, a.H));
    return true;
}

bool SlideInEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    // To moves over a From that stands still; PushEffect moves both.
    Slide(a, a.To, Percent(a.P, a.W), Percent(a.P, a.H));
    return true;
}

bool SlideOutEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.To);
    Slide(a, a.From, Percent(100 - a.P, a.W), Percent(100 - a.P, a.H));
    return true;
}

bool PushEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    const int W = a.W, H = a.H;
    const int c = Percent(a.P, W), r = Percent(a.P, H);
    const Pixels work = a.Work;
    // The size of the From piece is obtained by subtraction, so the two pieces meet without gap or
    // overlap whatever the rounding. With W = 101 and P = 50, c is 50: To fills columns 0 to 49
    // and From the 51 columns after them.
    switch (a.Variant) {
    case 1:
        Blit(work, c, 0, a.From, 0, 0, W - c, H);
        Blit(work, 0, 0, a.To, W - c, 0, c, H);
        break;
    case 2:
        Blit(work, 0, r, a.From, 0, 0, W, H - r);
        Blit(work, 0, 0, a.To, 0, H - r, W, r);
        break;
    case 3:
        Blit(work, 0, 0, a.From, c, 0, W - c, H);
        Blit(work, W - c, 0, a.To, 0, 0, c, H);
        break;
    case 4:
        Blit(work, 0, 0, a.From, 0, r, W, H - r);
        Blit(work, 0, H - r, a.To, 0, 0, W, r);
        break;
    default:
        break;
    }
    return true;
}

bool CrossPushEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    const int W = a.W, H = a.H;
    const int c = Percent(a.P, W), r = Percent(a.P, H);
    // The pictures move apart, then come back together with To in front. In variant 1 with W =
    // 100, P = 30 puts From at 30 and To's columns 30 to 59 at 0. P = 70 puts From's first 70
    // columns at 30, then To's columns 30 to 99 at 0, over the overlap. To must therefore be drawn
    // second in the second half.
    const bool phaseA = a.P <= 50;
    const Pixels work = a.Work;
    switch (a.Variant) {
    case 1:
        if (phaseA) {
            Blit(work, c, 0, a.From, 0, 0, W - c, H);
            Blit(work, 0, 0, a.To, c, 0, c, H);
        } else {
            Blit(work, W - c, 0, a.From, 0, 0, c, H);
            Blit(work, 0, 0, a.To, W - c, 0, c, H);
        }
        break;
    case 2:
        if (phaseA) {
            Blit(work, 0, r, a.From, 0, 0, W, H - r);
            Blit(work, 0, 0, a.To, 0, r, W, r);
        } else {
            Blit(work, 0, H - r, a.From, 0, 0, W, r);
            Blit(work, 0, 0, a.To, 0, H - r, W, r);
        }
        break;
    case 3:
        // In the first half of variants 3 and 4 the pieces overlap too, and From must stay in
        // front, so To is drawn first. At P = 30 with W = 100, From covers columns 0 to 69 and To
        // shows from 70 on.
        if (phaseA) {
            Blit(work, c, 0, a.To, 0, 0, W - c, H);
            Blit(work, 0, 0, a.From, c, 0, W - c, H);
        } else {
            Blit(work, 0, 0, a.From, W - c, 0, c, H);
            Blit(work, W - c, 0, a.To, 0, 0, c, H);
        }
        break;
    case 4:
        if (phaseA) {
            Blit(work, 0, r, a.To, 0, 0, W, H - r);
            Blit(work, 0, 0, a.From, 0, r, W, H - r);
        } else {
            Blit(work, 0, 0, a.From, 0, H - r, W, r);
            Blit(work, 0, H - r, a.To, 0, 0, W, r);
        }
        break;
    default:
        break;
    }
    return true;
}

bool RollInEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    const bool across = a.Variant == 1 || a.Variant == 3;
    const int d = across ? a.W : a.H;
    const int s = RollThickness(a.P, d);
    int e = Percent(a.P, d);
    // These two variants start at the far edge. With W = 200 and P = 30, variant 3 gets e = 140
    // and s = 20: To lies flat from column 140 and the roll covers 120 to 139.
    if (a.Variant == 3 || a.Variant == 4)
        e = d - e;
    Roll(a, a.To, e, s);
    return true;
}

bool RollOutEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.To);
    const bool across = a.Variant == 1 || a.Variant == 3;
    const int d = across ? a.W : a.H;
    const int s = RollThickness(a.P, d);
    // Here the edge marks what is left of From, so it starts at the full size and moves back, with
    // the roll just beyond it.
    int e = Percent(100 - a.P, d);
    if (a.Variant == 3 || a.Variant == 4)
        e = d - e;
    Roll(a, a.From, e, s);
    return true;
}

bool CentreOpenEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    Centre(a, a.To, Percent(a.P, a.W), Percent(a.P, a.H), a.P == 100);
    return true;
}

bool CentreCloseEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.To);
    // At the start the halves of variants 5 and 6 are the whole old picture,
    // as the opening's are the whole new one at its end; drawn as halves an
    // odd width or height would shift one of them by a pixel.
    Centre(a, a.From, Percent(100 - a.P, a.W), Percent(100 - a.P, a.H), a.P == 0);
    return true;
}

bool CombEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    const int W = a.W, H = a.H, p = a.P;
    const Pixels work = a.Work;
    const ConstPixels to = a.To;
    const int variant = a.Variant;

    if (variant >= 21 && variant <= 24) {
        // Full bands can leave gaps through rounding: for W = 1024 each is 102 wide, and the band
        // at 102 ends at column 203 while the next starts at 205. The finished state is therefore
        // a plain copy.
        if (p >= 100)
            BlitInPlace(work, to, 0, 0, W, H);
        else
            TenBands(a, to, variant - 20, p);
        return true;
    }

    // Stripe i starts at 2 * i percent and is one percent thick, so fifty stripes cover about half
    // the picture, with gaps of the same size between them. For W = 200, stripe 3 covers columns
    // 12 and 13.
    const auto xAt = [W](int i) { return Rnd(static_cast<long double>(2 * i) * W / 100); };
    const auto yAt = [H](int i) { return Rnd(static_cast<long double>(2 * i) * H / 100); };
    // Rounds to 0 for sizes up to 50 pixels; Blit then draws no stripes, and the picture arrives
    // through the later fill or full copy.
    const int tw = Rnd(static_cast<long double>(W) / 100);
    const int th = Rnd(static_cast<long double>(H) / 100);

    if (variant == 29 || variant == 30) {
        if (p > 50) {
            BlitInPlace(work, to, 0, 0, W, H);
            return true;
        }
        // One set runs from each side, and the second falls into the gaps of the first. With W =
        // 200, step 3 adds columns 12 to 13 and 186 to 187. By p = 50 the sets together span the
        // picture, so later states are a plain copy.
        for (int i = 0; i < p; ++i) {
            if (variant == 29) {
                BlitInPlace(work, to, xAt(i), 0, tw, H);
                BlitInPlace(work, to, W - xAt(i) - tw, 0, tw, H);
            } else {
                BlitInPlace(work, to, 0, yAt(i), W, th);
                BlitInPlace(work, to, 0, H - yAt(i) - th, W, th);
            }
        }
        return true;
    }
    if (variant < 1 || variant > 20)
        return true;

    // Length of a growing stripe, reaching the full size at p = 50. The fill sizes below start
    // from 0 there and reach the full size at p = 100; they are negative earlier, when no fill is
    // drawn.
    const int lw = Rnd(static_cast<long double>(2 * p) * W / 100);
    const int lh = Rnd(static_cast<long double>(2 * p) * H / 100);
    const int gw = Rnd(static_cast<long double>(W) * (p - 50) / 50);
    const int gh = Rnd(static_cast<long double>(H) * (p - 50) / 50);

    // The pieces of the comb, each a copy of To in place.
    enum Piece { V, V2, Hz, H2, HL, HR, HL2, HR2, VT, VB, VT2, VB2 };
    const auto draw = [&](Piece piece, int i) {
        const int x = xAt(i), y = yAt(i);
        switch (piece) {
        case V: BlitInPlace(work, to, x, 0, tw, H); break;
        case V2: BlitInPlace(work, to, W - x, 0, tw, H); break;
        case Hz: BlitInPlace(work, to, 0, y, W, th); break;
        case H2: BlitInPlace(work, to, 0, H - y, W, th); break;
        case HL: BlitInPlace(work, to, 0, y, lw, th); break;
        case HR: BlitInPlace(work, to, W - lw, y, lw, th); break;
        case HL2: BlitInPlace(work, to, 0, H - y, lw, th); break;
        case HR2: BlitInPlace(work, to, W - lw, H - y, lw, th); break;
        case VT: BlitInPlace(work, to, x, 0, tw, lh); break;
        case VB: BlitInPlace(work, to, x, H - lh, tw, lh); break;
        case VT2: BlitInPlace(work, to, W - x, 0, tw, lh); break;
        case VB2: BlitInPlace(work, to, W - x, H - lh, tw, lh); break;
        }
    };
    enum Fill { R, L, B, T, BR, TL, TR, BL };
    const auto fill = [&](Fill f) {
        switch (f) {
        case R: BlitInPlace(work, to, W - gw, 0, gw, H); break;
        case L: BlitInPlace(work, to, 0, 0, gw, H); break;
        case B: BlitInPlace(work, to, 0, H - gh, W, gh); break;
        case T: BlitInPlace(work, to, 0, 0, W, gh); break;
        case BR: BlitInPlace(work, to, W - gw, H - gh, gw, gh); break;
        case TL: BlitInPlace(work, to, 0, 0, gw, gh); break;
        case TR: BlitInPlace(work, to, W - gw, 0, gw, gh); break;
        case BL: BlitInPlace(work, to, 0, H - gh, gw, gh); break;
        }
    };
    // One row per variant: the first half (stripes one per step, or all of
    // them growing), then the stripes of the second half and its fill.
    struct CombRow {
        Piece First1, First2;   // First2 == First1: one piece per stripe
        bool Stepwise;          // first half: i < p instead of all
        Piece Second1, Second2; // Second2 == Second1: one set
        Fill Last;
    };
    static constexpr CombRow Rows[20] = {
        {V, V, true, V, V, R},        {V2, V2, true, V2, V2, L},    {Hz, Hz, true, Hz, Hz, B},
        {H2, H2, true, H2, H2, T},    {HL, HL, false, Hz, Hz, R},   {HR, HR, false, Hz, Hz, L},
        {VT, VT, false, V, V, B},     {VB, VB, false, V, V, T},     {HL, HL, false, Hz, Hz, L},
        {HR, HR, false, Hz, Hz, R},   {VT, VT, false, V, V, T},     {VB, VB, false, V, V, B},
        {HL, VT, true, Hz, V, BR},    {HR, VT2, true, Hz, V2, BL},  {VB, HL2, true, V, H2, TR},
        {HR2, VB2, true, Hz, V2, TL}, {HL, VT, true, Hz, V, TL},    {HR, VT2, true, Hz, V2, TR},
        {VB, HL2, true, V, H2, BL},   {HR2, VB2, true, Hz, V2, BR},
    };
    // The range check above keeps the index within the 20 rows. Variant 13 at p = 30 draws 30 row
    // stripes from the left and 30 column stripes from the top, each 60 percent long. At p = 80 it
    // draws all full stripes and fills the bottom right corner to 60 percent of each side.
    const CombRow& row = Rows[variant - 1];
    if (p <= 50) {
        const int count = row.Stepwise ? p : 50;
        for (int i = 0; i < count; ++i) {
            draw(row.First1, i);
            if (row.First2 != row.First1)
                draw(row.First2, i);
        }
    } else {
        // The base was laid afresh, so all fifty stripes are drawn again in each state of this
        // half; the fill then closes the gaps and covers the whole picture at p = 100.
        for (int i = 0; i < 50; ++i) {
            draw(row.Second1, i);
            if (row.Second2 != row.Second1)
                draw(row.Second2, i);
        }
        fill(row.Last);
    }
    return true;
}

bool BandsOutEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.To);
    // Full bands could let lines of To through at the start, for the rounding reason given in
    // CombEffect, so From is copied whole.
    if (a.P == 0)
        BlitInPlace(a.Work, a.From, 0, 0, a.W, a.H);
    else
        TenBands(a, a.From, a.Variant, 100 - a.P);
    return true;
}

bool QuartersInEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    Quarters(a, a.To, a.P);
    return true;
}

bool QuartersOutEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.To);
    // Counting down from 100 sends the quarters back along the paths they would enter by; at P = 0
    // the full copy in Quarters shows From unbroken.
    Quarters(a, a.From, 100 - a.P);
    return true;
}

bool QuartersStretchInEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.From);
    QuartersStretch(a, a.To, a.P);
    return true;
}

bool QuartersStretchOutEffect(const TransitionArgs& a)
{
    CopyBase(a.Work, a.To);
    QuartersStretch(a, a.From, 100 - a.P);
    return true;
}

bool SqueezeSlideEffect(const TransitionArgs& a)
{
    // Decided before the variant is looked at, so even an unknown variant ends on To.
    if (a.P >= 100) {
        CopyBase(a.Work, a.To);
        return true;
    }
    CopyBase(a.Work, a.From);
    const int W = a.W, H = a.H;
    // Divides before multiplying, unlike Percent, so a value on an exact half may round
    // differently here.
    const int c = Rnd(static_cast<long double>(a.P) / 100 * W);
    const int d = Rnd(static_cast<long double>(a.P) / 100 * H);
    const Pixels work = a.Work;
    const ConstPixels from = a.From, to = a.To;
    switch (a.Variant) {
    // In variants 0 to 3 From is squeezed against the far edge while To slides in unscaled. With W
    // = 100 and c = 30, variant 0 fits From into columns 30 to 99 and puts To at -70, so Blit's
    // clipping leaves its columns 70 to 99 at 0 to 29.
    case 0:
        StretchAll(work, c, 0, W, H, from);
        Blit(work, c - W, 0, to, 0, 0, to.Width, to.Height);
        break;
    case 1:
        StretchAll(work, 0, 0, W - c, H, from);
        Blit(work, W - c, 0, to, 0, 0, to.Width, to.Height);
        break;
    case 2:
        StretchAll(work, 0, d, W, H, from);
        Blit(work, 0, d - H, to, 0, 0, to.Width, to.Height);
        break;
    case 3:
        StretchAll(work, 0, 0, W, H - d, from);
        Blit(work, 0, H - d, to, 0, 0, to.Width, to.Height);
        break;
    // In variants 4 to 7 the roles change: To is stretched out from an edge while From slides off
    // unscaled. With W = 100 and c = 30, variant 4 fits To into columns 70 to 99 and shows From's
    // columns 30 to 99 at 0 to 69.
    case 4:
        StretchAll(work, W - c, 0, W, H, to);
        Blit(work, -c, 0, from, 0, 0, from.Width, from.Height);
        break;
    case 5:
        StretchAll(work, 0, 0, c, H, to);
        Blit(work, c, 0, from, 0, 0, from.Width, from.Height);
        break;
    case 6:
        StretchAll(work, 0, H - d, W, H, to);
        Blit(work, 0, -d, from, 0, 0, from.Width, from.Height);
        break;
    case 7:
        StretchAll(work, 0, 0, W, d, to);
        Blit(work, 0, d, from, 0, 0, from.Width, from.Height);
        break;
    default:
        break;
    }
    return true;
}
