#pragma once
// The animated primitives: the four primitives with a list of texture frames
// (animated pictures, sprite sheets) and the three-phase animation every
// graphic carries in its base fields, played before each draw:
//   appear    opacity, rotation, position and size interpolated into place;
//   show      continuous pulse, spin and drift, and a path of up to 30 key
//             points (tween points are moved to, jump points jumped to);
//   disappear interpolated out; at its end the graphic is hidden.
// The engine sets the phase times, flags and end points, then the phase; these
// classes only play them. All timing comes from the scene's play clock; play
// times are compared by their wrapping differences.
#include "gl/Primitives.h"

#include <cstdint>
#include <vector>

// Runs the routine of the graphic's Phase: 1 AnimateAppear, 2 AnimateShow,
// 3 AnimateDisappear, any other value nothing. The routines work on any
// graphic through its virtual operations and make no GL call.
void AnimatePhase(Tkd3DGraphic* graphic);
void AnimateAppear(Tkd3DGraphic* graphic);
void AnimateShow(Tkd3DGraphic* graphic);
void AnimateDisappear(Tkd3DGraphic* graphic);

// The frame list shared by the animated classes: how long each frame shows
// and its texture. SetFrameCount sizes every frame array of the class.
class TqzFrameList {
public:
    int FrameCount() const { return frameCount_; }

    std::vector<std::uint16_t> FrameDelays;  // ms
    std::vector<GLuint> FrameTextures;
    int CurFrame = 0;
    std::int32_t FrameStartMs = 0;

protected:
    // Moves to the next frame when the current one has shown its delay (at
    // most one frame a call); CurFrame is brought back into the list. False
    // when the list has no frame to show.
    bool StepFrames(TqzPlayClock& clock, std::int32_t frameKey);

    int frameCount_ = 1;
};

class Tqz3DRect : public Tkd3DRect, public TqzFrameList {
public:
    explicit Tqz3DRect(Tkd3DScene* scene);

    // Frame stepping, the phase, then the rectangle inside its zoom.
    void Draw() override;
    // True when playing the plane at now changes nothing of how it is drawn:
    // no phase change, pulse, spin, drift, path move, zoom or frame step is
    // due (a path may wait at a jump point, or be over),
    // and its show events, if any, only bring back a texture that is gone
    // while its texture is there (GL queries).
    bool AtRest(std::int32_t now) const;
    // The texture and texture rectangle the plane's next draw shows (its
    // frame's).
    GLuint TextureDrawnNext() const;
    TTexRect TexRectDrawnNext() const;
    // The zoom and pose a plane at rest is drawn in (its zoom then fixed), as
    // its draw applies them to the current matrix.
    void ApplyRestPose() const;
    void SetFrameCount(int count);
    // Steps the frames on the scene's frame time and takes the frame's
    // texture and rectangle. No GL call.
    void StepFrame();
    // The zoom's scale now; false when no scale applies. A finished zoom
    // settles at its end scale.
    bool ZoomScale(float& scale);

    std::vector<TTexRect> FrameRects;
    TTexRect BaseTexRect;        // the plane's whole picture
    int ShowEffect = 0;          // effect ids of a photo plane
    int HideEffect = 0;
    std::int32_t ShowStart = 0;  // a photo plane's phase times, play ms
    std::int32_t ShowEnd = 0;
    std::int32_t HideStart = 0;
    std::int32_t HideEnd = 0;
    std::int32_t ZoomStartMs = 0;
    std::uint32_t ZoomTimeMs = 0;
    float ZoomFrom = 1;
    float ZoomTo = 1;
};

class Tqz3DBox : public Tkd3DBox, public TqzFrameList {
public:
    explicit Tqz3DBox(Tkd3DScene* scene);

    void Draw() override;
    void SetFrameCount(int count);
    void StepFrame();

    // Per face record, the rectangle of each frame.
    std::array<std::vector<TTexRect>, 6> FaceFrameRects;
};

// An animated sphere or cylinder: one texture and one texture rectangle per
// frame, stepped on each draw before the phase animation.
template <typename Quadric>
class Tqz3DAnimatedQuadric : public Quadric, public TqzFrameList {
public:
    explicit Tqz3DAnimatedQuadric(Tkd3DScene* scene);

    void Draw() override;
    void SetFrameCount(int count);
    void StepFrame();

    std::vector<TTexRect> FrameRects;
};

class Tqz3DSphere : public Tqz3DAnimatedQuadric<Tkd3DSphere> {
public:
    using Tqz3DAnimatedQuadric::Tqz3DAnimatedQuadric;
};

class Tqz3DCyLinder : public Tqz3DAnimatedQuadric<Tkd3DCyLinder> {
public:
    using Tqz3DAnimatedQuadric::Tqz3DAnimatedQuadric;
};
