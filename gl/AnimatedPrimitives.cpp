/*
 * Plays one drawn frame of a graphic: the texture frame, then the phase animation, then the base
 * class's drawing. The phase routines hand over by writing Phase: appear ends in show, show can
 * start a path tween, which runs as another appear segment, and the end of the show phase leads to
 * disappear, which hides the graphic. They keep no state of their own, only the graphic's fields,
 * so the values one routine leaves there (RotTo, PosTo, TargetAlpha, AppearEndMs) are the start of
 * the next. AtRest must agree with what these routines would do, since it answers without playing
 * them.
 */
#include "gl/AnimatedPrimitives.h"

#include <algorithm>

namespace {

constexpr int FlagOpacity = 1;
constexpr int FlagRotation = 8;
constexpr int FlagPosition = 16;
constexpr int FlagSize = 32;
constexpr int TweenFlags = FlagOpacity | FlagRotation | FlagPosition | FlagSize;

// e is not clamped here: 0 gives from, 1 gives to, and 0.25 between 2 and 6 gives 3.
float Lerp(float from, float to, float e)
{
    return from + e * (to - from);
}

TVec3 Lerp(const TVec3& from, const TVec3& to, float e)
{
    return {Lerp(from.X, to.X, e), Lerp(from.Y, to.Y, e), Lerp(from.Z, to.Z, e)};
}

TVec3 Angles(const Tkd3DGraphic* g)
{
    return {g->AngleX, g->AngleY, g->AngleZ};
}

void SetAngles(Tkd3DGraphic* g, const TVec3& a)
{
    g->AngleX = a.X;
    g->AngleY = a.Y;
    g->AngleZ = a.Z;
}

TVec3 Position(const Tkd3DGraphic* g)
{
    return {g->X, g->Y, g->Z};
}

void SetPosition(Tkd3DGraphic* g, const TVec3& p)
{
    g->X = p.X;
    g->Y = p.Y;
    g->Z = p.Z;
}

void SetSize(Tkd3DGraphic* g, const TVec3& s)
{
    g->SetWidth(s.X);
    g->SetHeight(s.Y);
    g->SetDepth(s.Z);
}

// KeyPointIndex + 1; reaching the end of the path counts a pass and, with
// Loop, starts it again.
void AdvanceKeyPoint(Tkd3DGraphic* g)
{
    ++g->KeyPointIndex;
    if (g->KeyPointIndex >= g->UsedKeyPoints()) {
        ++g->LoopCount;
        if (g->Loop)
            g->KeyPointIndex = 0;
    }
}

// A tween segment from where the graphic is now to the point at KeyPointIndex
// (the caller has checked the index).
void StartTween(Tkd3DGraphic* g, std::int32_t now)
{
    const TKeyPoint& p = g->KeyPoints[static_cast<std::size_t>(g->KeyPointIndex)];
    g->Phase = 1;
    g->AppearStartMs = now;
    g->AppearEndMs = PlaySumMs(now, p.DurationMs);
    g->AlphaFrom = g->GetAlpha();
    g->AlphaTo = p.Alpha;
    // The end of AnimateAppear sets the alpha from TargetAlpha, so it must equal AlphaTo or the
    // opacity would jump there.
    g->TargetAlpha = p.Alpha;
    g->RotFrom = Angles(g);
    g->RotTo = {p.RotX, p.RotY, p.RotZ};
    g->PosFrom = Position(g);
    g->PosTo = {p.PosX, p.PosY, p.PosZ};
    g->SizeFrom = {g->GetWidth(), g->GetHeight(), g->GetDepth()};
    // Key point sizes are factors of the base size, not of the current one: BaseWidth 40 and SizeX
    // 1.5 give 60, however large the graphic is now.
    g->SizeTo = {g->BaseWidth * p.SizeX, g->BaseHeight * p.SizeY, g->BaseDepth * p.SizeZ};
    g->AppearFlags = TweenFlags;
    // Last, because everything above reads the point at the old index. While the tween runs,
    // KeyPointIndex already names the point after it.
    AdvanceKeyPoint(g);
}

// True when the index points into the path.
bool OnPath(const Tkd3DGraphic* g)
{
    return g->KeyPointIndex >= 0 && g->KeyPointIndex < g->UsedKeyPoints();
}

} // namespace

void AnimatePhase(Tkd3DGraphic* graphic)
{
    if (!graphic)
        return;
    switch (graphic->Phase) {
    case 1: AnimateAppear(graphic); break;
    case 2: AnimateShow(graphic); break;
    case 3: AnimateDisappear(graphic); break;
    default: break;
    }
}

// Plays the first appearance and each tween of the path alike. Until AppearEndMs it only
// interpolates; the first frame at or after that time sets the end values and moves on to the show
// phase or the next tween.
void AnimateAppear(Tkd3DGraphic* g)
{
    const std::int32_t now = g->Clock().GetPlayMs(0);
    // A segment that outlasts the show phase is cut short there.
    if (PlayDiffMs(now, g->ShowEndMs) >= 0) {
        AnimateShow(g);
        return;
    }
    const float e = PhaseProgress(now, g->AppearStartMs, g->AppearEndMs);
    const int flags = g->AppearFlags;
    if (flags & FlagOpacity) {
        // Before the first point of the path has been passed: a fade in from 0.
        if (g->KeyPointIndex == 0 && g->LoopCount == 0)
            g->SetAlpha(e * g->TargetAlpha);
        else
            g->SetAlpha(Lerp(g->AlphaFrom, g->AlphaTo, e));
    }
    if (flags & FlagRotation)
        SetAngles(g, Lerp(g->RotFrom, g->RotTo, e));
    if (flags & FlagPosition)
        SetPosition(g, Lerp(g->PosFrom, g->PosTo, e));
    if (flags & FlagSize)
        SetSize(g, Lerp(g->SizeFrom, g->SizeTo, e));

    if (PlayDiffMs(now, g->AppearEndMs) < 0)
        return;
    g->Phase = 2;
    if (flags & FlagOpacity)
        g->SetAlpha(g->TargetAlpha);
    g->TargetAlpha = g->GetAlpha();
    if (flags & FlagRotation)
        SetAngles(g, g->RotTo);
    if (flags & FlagPosition)
        SetPosition(g, g->PosTo);
    // A following tween starts in this same frame and sets Phase back to 1; a jump point is left
    // to AnimateShow.
    if (OnPath(g) && g->KeyPoints[static_cast<std::size_t>(g->KeyPointIndex)].Tween)
        StartTween(g, now);
    // Called at the end of every finished segment, path tweens included, and after StartTween, so
    // the handler can find Phase at 1 again.
    if (g->OnShowed)
        g->OnShowed(g);
}

void AnimateShow(Tkd3DGraphic* g)
{
    TqzPlayClock& clock = g->Clock();
    const std::int32_t now = clock.GetPlayMs(0);
    const std::int32_t dt = PlayDiffMs(now, clock.PlayOffsetMs);  // since the previous engine frame
    const float s = static_cast<float>(dt) / 1000.0f;
    const int flags = g->ShowFlags;

    if (flags & FlagOpacity) {
        // When no time has passed or the clock went back, nothing moves. Otherwise PulseSpeed 0.5
        // over a 40 ms frame changes the alpha by 0.02, and reaching 0 or 1 turns the direction.
        if (dt > 0)
            g->SetAlpha(g->GetAlpha() + g->PulseSpeed * s * static_cast<float>(g->PulseDirection));
        if (g->GetAlpha() <= 0)
            g->PulseDirection = 1;
        if (g->GetAlpha() >= 1)
            g->PulseDirection = -1;
    }
    if ((flags & FlagRotation) && dt > 0) {
        g->AngleX += g->Spin.X * s;
        g->AngleY += g->Spin.Y * s;
        g->AngleZ += g->Spin.Z * s;
    }
    if (flags & FlagPosition) {
        if (dt > 0) {
            g->X += g->Velocity.X * s;
            g->Y += g->Velocity.Y * s;
            g->Z += g->Velocity.Z * s;
        }
        // A coordinate beyond one bound is put exactly on the other and the overshoot is dropped:
        // with bounds -50 and 50, 50.3 becomes -50. Equal bounds hold the axis at that value.
        auto wrap = [](float& c, float low, float high) {
            if (c < low)
                c = high;
            if (c > high)
                c = low;
        };
        wrap(g->X, g->WrapMin.X, g->WrapMax.X);
        wrap(g->Y, g->WrapMin.Y, g->WrapMax.Y);
        wrap(g->Z, g->WrapMin.Z, g->WrapMax.Z);
    }

    // The pose saved here is where AnimateDisappear starts. The return keeps the path below from
    // starting a tween, which would set Phase back to 1.
    if (PlayDiffMs(now, g->ShowEndMs) >= 0) {
        g->TargetAlpha = g->GetAlpha();
        g->RotTo = Angles(g);
        g->PosTo = Position(g);
        g->Phase = 3;
        return;
    }

    const int count = g->UsedKeyPoints();
    if (count > 0) {
        if (g->KeyPointIndex < 0)
            g->KeyPointIndex = 0;
        if (OnPath(g) && !g->KeyPoints[static_cast<std::size_t>(g->KeyPointIndex)].Tween) {
            const TKeyPoint& p = g->KeyPoints[static_cast<std::size_t>(g->KeyPointIndex)];
            // AppearEndMs holds the time of the last tween end or jump, and a jump point waits
            // from there: 5000 with a DurationMs of 300 jumps in the first frame at or after 5300.
            // A negative duration jumps at once.
            if (p.DurationMs < 0 || PlayDiffMs(now, g->AppearEndMs) >= p.DurationMs) {
                g->AppearEndMs = now;
                g->SetAlpha(p.Alpha);
                SetAngles(g, {p.RotX, p.RotY, p.RotZ});
                SetPosition(g, {p.PosX, p.PosY, p.PosZ});
                g->SetWidth(g->BaseWidth * p.SizeX);
                g->SetHeight(g->BaseHeight * p.SizeY);
                g->SetDepth(g->BaseDepth * p.SizeZ);
                AdvanceKeyPoint(g);
            }
        } else {
            // AdvanceKeyPoint already wraps the index while Loop is set, so this catches a Loop
            // switched on, or a path shortened, since then.
            if (g->KeyPointIndex >= count) {
                if (!g->Loop)
                    return;  // the path is finished
                g->KeyPointIndex = 0;
            }
            // A jump point is handled from the next frame on.
            if (g->KeyPoints[static_cast<std::size_t>(g->KeyPointIndex)].Tween)
                StartTween(g, now);
        }
    }
    if (g->OnShowing)
        g->OnShowing(g);
}

void AnimateDisappear(Tkd3DGraphic* g)
{
    const std::int32_t now = g->Clock().GetPlayMs(0);
    const float e = PhaseProgress(now, g->ShowEndMs, g->DisappearEndMs);
    const int flags = g->DisappearFlags;
    if (flags & FlagOpacity)
        g->SetAlpha((1 - e) * g->TargetAlpha);
    if (flags & FlagRotation)
        SetAngles(g, Lerp(g->RotTo, g->RotEnd, e));
    if (flags & FlagPosition)
        SetPosition(g, Lerp(g->PosTo, g->PosEnd, e));
    if (flags & FlagSize)
        SetSize(g, Lerp(g->SizeTo, g->SizeEnd, e));
    if (PlayDiffMs(now, g->DisappearEndMs) >= 0)
        g->Visible = false;
}

// ---------------------------------------------------------------------------
// Frames

bool TqzFrameList::StepFrames(TqzPlayClock& clock, std::int32_t frameKey)
{
    if (frameCount_ > 1) {
        const std::int32_t t = clock.GetPlayMs(frameKey);
        // A frame outside the delay list (the list was shortened) has no delay.
        const std::int32_t delay = CurFrame >= 0 && static_cast<std::size_t>(CurFrame) < FrameDelays.size()
                                       ? FrameDelays[static_cast<std::size_t>(CurFrame)]
                                       : 0;
        if (PlayDiffMs(t, FrameStartMs) >= delay) {
            ++CurFrame;
            if (CurFrame >= frameCount_)
                CurFrame = 0;
            // The next delay counts from this call, not from when the step was due, so a late draw
            // stretches the animation instead of skipping frames.
            FrameStartMs = clock.GetPlayMs(frameKey);
        }
    }
    // Also catches an index left over from a longer list: CurFrame 4 after a cut to 3 frames
    // becomes 0.
    if (CurFrame >= frameCount_ || CurFrame < 0)
        CurFrame = 0;
    return frameCount_ > 0;
}

namespace {

template <typename T>
void TakeFrame(const std::vector<T>& list, int index, T& target)
{
    if (index >= 0 && static_cast<std::size_t>(index) < list.size())
        target = list[static_cast<std::size_t>(index)];
}

// The frame arrays of a class take count entries; new ones are zero.
template <typename... Lists>
void SizeFrameLists(std::size_t count, Lists&... lists)
{
    (lists.resize(count), ...);
}

} // namespace

// ---------------------------------------------------------------------------
// Rectangle

Tqz3DRect::Tqz3DRect(Tkd3DScene* scene)
    : Tkd3DRect(scene)
{
    FrameDelays.assign(1, 0);
    // StepFrame copies the frame's entries over TextureId and TexRect on each draw, so a new
    // texture must be put in FrameTextures as well to last.
    FrameTextures.assign(1, TextureId);
    FrameRects.assign(1, TexRect);
    FrameStartMs = Clock().GetPlayMs(0);
    Z = 0;
    Visible = false;
}

void Tqz3DRect::SetFrameCount(int count)
{
    frameCount_ = std::max(0, count);
    SizeFrameLists(static_cast<std::size_t>(frameCount_), FrameDelays, FrameTextures, FrameRects);
}

void Tqz3DRect::StepFrame()
{
    // All planes of a scene step on the scene's frame time.
    if (!StepFrames(Clock(), Scene ? Scene->DrawCount : 0))
        return;
    TakeFrame(FrameTextures, CurFrame, TextureId);
    TakeFrame(FrameRects, CurFrame, TexRect);
}

bool Tqz3DRect::ZoomScale(float& scale)
{
    if (ZoomFrom == 1 && ZoomTo == 1)
        return false;
    if (ZoomFrom != ZoomTo) {
        // A zoom grows from its start scale into its end scale, also when it
        // starts at exactly 1; one that has not begun yet shows its start.
        const std::int32_t d = std::max<std::int32_t>(0, PlayDiffMs(Clock().GetPlayMs(0), ZoomStartMs));
        // d is not negative here, so the cast is exact. A ZoomTimeMs of 0 fails the test and never
        // divides. From 1 to 1.2 over 1000 ms, 250 ms give 1.05.
        if (static_cast<std::uint32_t>(d) < ZoomTimeMs) {
            scale = Lerp(ZoomFrom, ZoomTo, static_cast<float>(d) / static_cast<float>(ZoomTimeMs));
            return true;
        }
        // Settled: AtRest takes equal ends as a zoom that is over, and ApplyRestPose reads only
        // ZoomFrom.
        ZoomFrom = ZoomTo;
    }
    scale = ZoomFrom;
    return ZoomFrom != 1;
}

bool Tqz3DRect::AtRest(std::int32_t now) const
{
    if (FrameCount() > 1 || ZoomFrom != ZoomTo)
        return false;
    // The texture is asked for last, so GL is queried only for a textured plane whose events do
    // nothing but reload.
    if ((OnShowing || OnShowed) && !(ShowEventsReloadOnly && Textured && glIsTexture(TextureDrawnNext())))
        return false;
    if (Phase == 0)
        return true;
    if (Phase != 2 || ShowFlags != 0 || PlayDiffMs(now, ShowEndMs) >= 0)
        return false;
    // The path moves nothing now: there is none, it is finished, or it waits
    // at a jump point whose time has not come.
    const int count = UsedKeyPoints();
    if (count == 0)
        return true;
    if (KeyPointIndex >= count)
        return !Loop;
    if (KeyPointIndex < 0)
        return false;
    const TKeyPoint& p = KeyPoints[static_cast<std::size_t>(KeyPointIndex)];
    // Must stay the exact opposite of the jump test in AnimateShow, or a plane would be taken as
    // resting when its jump is due.
    return !p.Tween && p.DurationMs >= 0 && PlayDiffMs(now, AppearEndMs) < p.DurationMs;
}

GLuint Tqz3DRect::TextureDrawnNext() const
{
    // A single frame is taken again on every draw.
    return FrameCount() == 1 && !FrameTextures.empty() ? FrameTextures[0] : TextureId;
}

TTexRect Tqz3DRect::TexRectDrawnNext() const
{
    return FrameCount() == 1 && !FrameRects.empty() ? FrameRects[0] : TexRect;
}

void Tqz3DRect::ApplyRestPose() const
{
    // The scale comes first, so it also scales the offsets ApplyPose applies after it.
    if (ZoomFrom != 1)
        glScalef(ZoomFrom, ZoomFrom, ZoomFrom);
    ApplyPose();
}

void Tqz3DRect::Draw()
{
    const GLuint before = TextureId;
    StepFrame();
    RebindTexture(before);
    AnimatePhase(this);
    // A plane that would change no pixel is played but not drawn.
    if (DrawsNothing() && !OnDraw)
        return;
    glPushMatrix();
    float scale = 1;
    if (ZoomScale(scale))
        glScalef(scale, scale, scale);
    Tkd3DRect::Draw();
    glPopMatrix();
}

// ---------------------------------------------------------------------------
// Box

Tqz3DBox::Tqz3DBox(Tkd3DScene* scene)
    : Tkd3DBox(scene)
{
    FrameDelays.assign(1, 0);
    FrameTextures.assign(1, TextureId);
    for (std::size_t k = 0; k < FaceFrameRects.size(); ++k)
        FaceFrameRects[k].assign(1, FaceRects[k]);
    FrameStartMs = Clock().GetPlayMs(0);
    Z = 0;
    Visible = false;
}

void Tqz3DBox::SetFrameCount(int count)
{
    frameCount_ = std::max(0, count);
    const auto n = static_cast<std::size_t>(frameCount_);
    SizeFrameLists(n, FrameDelays, FrameTextures);
    for (std::vector<TTexRect>& rects : FaceFrameRects)
        rects.resize(n);
}

void Tqz3DBox::StepFrame()
{
    if (!StepFrames(Clock(), 0))
        return;
    TakeFrame(FrameTextures, CurFrame, TextureId);
    for (std::size_t k = 0; k < FaceFrameRects.size(); ++k)
        TakeFrame(FaceFrameRects[k], CurFrame, FaceRects[k]);
}

void Tqz3DBox::Draw()
{
    const GLuint before = TextureId;
    StepFrame();
    RebindTexture(before);
    AnimatePhase(this);
    Tkd3DBox::Draw();
}

// ---------------------------------------------------------------------------
// Sphere and cylinder

template <typename Quadric>
Tqz3DAnimatedQuadric<Quadric>::Tqz3DAnimatedQuadric(Tkd3DScene* scene)
    : Quadric(scene)
{
    FrameDelays.assign(1, 0);
    // this-> is needed for members of Quadric, a base that depends on the template parameter;
    // TqzFrameList's members are found without it.
    FrameTextures.assign(1, this->TextureId);
    FrameRects.assign(1, this->TexRect);
    FrameStartMs = this->Clock().GetPlayMs(0);
    this->Z = 0;
    this->Visible = false;
}

template <typename Quadric>
void Tqz3DAnimatedQuadric<Quadric>::SetFrameCount(int count)
{
    frameCount_ = std::max(0, count);
    SizeFrameLists(static_cast<std::size_t>(frameCount_), FrameDelays, FrameTextures, FrameRects);
}

template <typename Quadric>
void Tqz3DAnimatedQuadric<Quadric>::StepFrame()
{
    if (!StepFrames(this->Clock(), 0))
        return;
    TakeFrame(FrameTextures, CurFrame, this->TextureId);
    TakeFrame(FrameRects, CurFrame, this->TexRect);
}

template <typename Quadric>
void Tqz3DAnimatedQuadric<Quadric>::Draw()
{
    const GLuint before = this->TextureId;
    StepFrame();
    this->RebindTexture(before);
    AnimatePhase(this);
    Quadric::Draw();
}

// The member bodies live in this source file, so each quadric used elsewhere needs its
// instantiation here or the link fails.
template class Tqz3DAnimatedQuadric<Tkd3DSphere>;
template class Tqz3DAnimatedQuadric<Tkd3DCyLinder>;
