/*
 * Works out album playback's positions, sizes, choices and karaoke lines from the arguments alone.
 * Nothing is remembered between calls: random draws come through a function the caller passes, and
 * the karaoke slots of the last call come back in as previous. A layer's place from LayerAnchor is
 * meant to go into LayerMotion as Position, which moves it to where the motion starts or ends.
 * KaraokeSlotsAt first finds the line for the moment, then its neighbour for the second row.
 */
#include "player/AlbumPlayTables.h"

#include "enhanced/EnhancedTables.h"
#include "platform/DelphiMath.h"

#include <algorithm>

// Choices 1 to 8 run counterclockwise round the edges from the top left; 0 and unknown values
// centre the layer. A layer larger than the area gets negative centred coordinates.
QPoint LayerAnchor(int anchor, std::int32_t packed, int W, int H, int w, int h, int m)
{
    const int cx = (W - w) / 2;
    const int cy = (H - h) / 2;
    switch (anchor) {
    case 1: return {m, m};
    case 2: return {m, cy};
    case 3: return {m, H - h - m};
    case 4: return {cx, H - h - m};
    case 5: return {W - w - m, H - h - m};
    case 6: return {W - w - m, cy};
    case 7: return {W - w - m, m};
    case 8: return {cx, m};
    case 9: {
        // Thousandths place the corner itself, without margin or layer size: X 250 in a width of
        // 1920 gives 480. The product is 64-bit so that it cannot overflow.
        const TPackedPos p = UnpackPos(packed);
        return {static_cast<int>(std::int64_t(W) * p.X / 1000), static_cast<int>(std::int64_t(H) * p.Y / 1000)};
    }
    default: return {cx, cy};
    }
}

TLayerMotion LayerMotion(const TLayerMotionInput& in)
{
    TLayerMotion m;
    const QPoint pos = in.Position;
    const int cx = (in.W - in.w) / 2;
    const int cy = (in.H - in.h) / 2;
    // Kinds that do not set a place of their own, such as 1, 10 and 11, keep the anchor.
    m.At = pos;
    switch (in.Kind) {
    // Returns before the options below, so Fade, Rotate, Far and Near have no effect on this kind.
    case 0: m.Flags = 0; return m;   // in place, nothing else
    case 1: m.Flags = MotionFade; break;
    case 2: m.At = {-in.w, -in.h}; break;
    case 3: m.At = {-in.w, cy}; break;
    // Below and to the right the distance is a whole layer past the edge: H 1080 and h 200 give y
    // 1280. To the left and above, the layer just touches the edge from outside.
    case 4: m.At = {-in.w, in.H + in.h}; break;
    case 5: m.At = {cx, in.H + in.h}; break;
    case 6: m.At = {in.W + in.w, in.H + in.h}; break;
    case 7: m.At = {in.W + in.w, cy}; break;
    case 8: m.At = {in.W + in.w, -in.h}; break;
    case 9: m.At = {cx, -in.h}; break;
    case 10: m.Far = true; break;
    case 11: m.Near = true; break;
    case 12: m.At = {pos.x(), -in.h}; break;
    case 13: m.At = {pos.x(), in.H + in.h}; break;
    case 14: m.At = {-in.w, pos.y()}; break;
    case 15: m.At = {in.W + in.w, pos.y()}; break;
    case 16:
        m.At = {static_cast<int>(std::int64_t(in.W) * in.CustomX / 1000),
                static_cast<int>(std::int64_t(in.H) * in.CustomY / 1000)};
        break;
    case 17: m.At = {(in.W - in.FrameWidth) / 2, -in.FrameHeight}; m.Flags = MotionFade; break;
    case 160: m.At = {in.FrameWidth + in.W, -in.FrameHeight}; m.Flags = MotionFade; break;
    default: m.Flags = 0; return m;
    }
    if (in.Kind != 1)
        m.Flags |= MotionMove;
    if (in.Fade && in.Kind != 1)
        m.Flags |= MotionFade;
    if (in.Rotate)
        m.Flags |= MotionRotate;
    // Depth counts as movement even for the pure fade: kind 1 with Far ends with flags 1 + 16 =
    // 17.
    if (in.Far || in.Near) {
        m.Flags |= MotionMove;
        m.Far = m.Far || in.Far;
        m.Near = m.Near || in.Near;
    }
    return m;
}

int GifSheetRows(int count, int frameHeight, int maxTexture)
{
    const std::int64_t limit = std::max(maxTexture, 4096);
    // Only divisors of count are taken, so every column is full. 24 frames of height 300 under a
    // limit of 4096: 24 rows need 7200, 12 need 3600, so 12 rows.
    for (int r = 32; r >= 2; --r)
        if (count % r == 0 && std::int64_t(r) * frameHeight <= limit)
            return r;
    return 1;
}

int LayerTextureSide(int side, int maxTexture)
{
    for (int s = 32; s <= 8192; s *= 2)
        if (side <= s)
            return s;
    // Past 8192 there is no doubling: side 9000 gives 16384 when that is maxTexture, but 9000 when
    // maxTexture is 4096.
    return std::max(side, maxTexture);
}

std::uint8_t OpacityAlpha(int percent)
{
    // The clamp keeps the result within a byte: 20 gives 51, and 150 counts as 100 and gives 255.
    const std::int64_t a = DelphiRound(static_cast<long double>(std::clamp(percent, 0, 100)) * 255 / 100);
    return static_cast<std::uint8_t>(a);
}

int PhotoEffectId(int stored, bool noSplitEffects, const std::function<int(int)>& random)
{
    // Stored 1 to 556 become ids 0 to 555; anything else is drawn at random. noSplitEffects
    // narrows only the draw, not a stored choice.
    if (stored > 0 && stored <= 556)
        return stored - 1;
    return random(noSplitEffects ? 298 : 556);
}

int NextPhotoIndex(int current, int count, bool randomOrder, const std::function<int(int)>& random)
{
    if (count <= 0)
        return 0;
    if (randomOrder) {
        int next = current;
        // The bound ends the loop when no other photo can come up, as with a count of 1.
        for (int i = 0; i < 10; ++i) {
            next = random(count);
            if (next != current)
                break;
        }
        return next;
    }
    const int next = current + 1;
    return next >= count ? 0 : next;
}

namespace {

// The first line whose span (widened by widen ms on both sides) holds t; -1.
int FindKaraokeLine(const TqzKLOKRcd& rcd, int t, int widen)
{
    // The smaller of the two counts keeps the index inside Lines when LineCount claims more.
    const int n = std::min<int>(rcd.LineCount, static_cast<int>(rcd.Lines.size()));
    for (int i = 0; i < n; ++i) {
        const std::int64_t begin = std::int64_t(rcd.Lines[i].BeginTime) + rcd.Offset;
        const std::int64_t end = std::int64_t(rcd.Lines[i].EndTime) + rcd.Offset;
        // A begin below 0 after the offset counts as already begun, while an end below 0 never
        // matches.
        const bool begun = begin < 0 || begin - widen <= t;
        const bool notEnded = end >= 0 && end + widen >= t;
        if (begun && notEnded)
            return i;
    }
    return -1;
}

// The neighbour line that shares the screen with line current: the following
// line when it starts within window ms (or has started), else the previous
// one when it ended at most window ms ago; -1 for none.
int KaraokeCompanion(const TqzKLOKRcd& rcd, int current, int t, int window)
{
    const int n = std::min<int>(rcd.LineCount, static_cast<int>(rcd.Lines.size()));
    int companion = -1;
    if (current > 0) {
        const std::int64_t end = std::int64_t(rcd.Lines[current - 1].EndTime) + rcd.Offset;
        // A previous line that has not ended yet gives a negative difference and qualifies as
        // well.
        if (t - end <= window)
            companion = current - 1;
    }
    if (current + 1 < n) {
        const std::int64_t begin = std::int64_t(rcd.Lines[current + 1].BeginTime) + rcd.Offset;
        // Checked last, so the following line wins over the previous one. With t 6500 and window
        // 3000, a line beginning at 9000 is 2500 away and is taken.
        if (begin - t <= window)
            companion = current + 1;
    }
    return companion;
}

} // namespace

TKaraokeSlots KaraokeSlotsAt(const TqzKLOKRcd& rcd, int t, int rows, const TKaraokeSlots& previous)
{
    TKaraokeSlots s;
    int line = FindKaraokeLine(rcd, t, 0);
    bool widened = false;
    if (line < 0) {
        line = FindKaraokeLine(rcd, t, 2000);
        widened = true;
    }
    if (line >= 0) {
        if (line % 2 == 0)
            s.Slot1 = widened ? std::max(line, previous.Slot1) : line;
        else
            s.Slot2 = widened ? std::max(line, previous.Slot2) : line;
    }
    if (s.Slot1 < 0 && s.Slot2 < 0)
        return s;
    if (rows == 1) {
        // The single row takes the line from whichever slot was filled.
        if (s.Slot1 < 0)
            s.Slot1 = s.Slot2;
        s.Slot2 = -1;
        return s;
    }
    // The neighbour's index has the other parity, so it fits the empty slot.
    if (s.Slot1 >= 0 && s.Slot2 < 0)
        s.Slot2 = KaraokeCompanion(rcd, s.Slot1, t, 3000);
    else if (s.Slot2 >= 0 && s.Slot1 < 0)
        s.Slot1 = KaraokeCompanion(rcd, s.Slot2, t, 2000);
    return s;
}
