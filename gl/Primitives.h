#pragma once
// The four primitives of the scene graph: a box with six separately coloured
// and textured faces, a sphere and a cylinder (or cone) tessellated by GLU
// quadrics, and the workhorse of the engine, a textured rectangle with
// per-corner colours and an optional fading mirror image below it.
//
// Each primitive's geometry (vertices, texture coordinates, colours) is worked
// out by plain functions without GL; Draw sends it to the current context.
#include "gl/kdOpenGLPlot.h"

#include <algorithm>
#include <array>

// One corner of a quad as it is sent: texture coordinate, position, colour.
struct TQuadVertex {
    float U = 0;
    float V = 0;
    TVec3 Pos;
    TRgba Color;
};

// One face of a box as it is drawn.
struct TBoxFace {
    int Record = 0;         // index into FaceColors and FaceRects
    int TextureIndex = 0;   // index into FaceTextures and FaceTextured
    TVec3 Normal;           // the face's centre moved one unit outward
    TRgba Color;            // alpha multiplied by the scene's
    std::array<TQuadVertex, 4> Corners;
};

// Face records of a box.
enum TBoxFaceRecord { FaceTop = 0, FaceBottom = 1, FaceBack = 2, FaceFront = 3, FaceLeft = 4, FaceRight = 5 };

class Tkd3DBox : public Tkd3DGraphic {
public:
    explicit Tkd3DBox(Tkd3DScene* scene);

    void Draw() override;
    void SetAlpha(float a) override;
    void SetColor(float r, float g, float b, float a) override;
    float GetAlpha() const override;
    float GetWidth() const override { return MaxX - MinX; }
    float GetHeight() const override { return MaxY - MinY; }
    float GetDepth() const override { return MaxZ - MinZ; }
    void SetWidth(float w) override;
    void SetHeight(float h) override;
    void SetDepth(float d) override;

    // Colour and texture rectangle of each face record (TBoxFaceRecord).
    std::array<TRgba, 6> FaceColors;
    std::array<TTexRect, 6> FaceRects;
    // A face's own texture, indexed in drawing order: 0 bottom, 1 top, 2 front,
    // 3 back, 4 right, 5 left.
    std::array<GLuint, 6> FaceTextures{};
    std::array<bool, 6> FaceTextured{};
    TNotifyEvent OnDraw;

    // The six faces in drawing order: bottom, top, front, back, right, left.
    std::array<TBoxFace, 6> Faces() const;
};

// What the sphere and the cylinder share: drawn by a GLU quadric through an
// optional display list, scaled, coloured and textured the same way.
class Tkd3DQuadric : public Tkd3DGraphic {
public:
    explicit Tkd3DQuadric(Tkd3DScene* scene);
    // Deletes the display list (the scene's context must be current).
    ~Tkd3DQuadric() override;

    void SetAlpha(float a) override { Color.A = std::min(a, 1.0f); }
    void SetColor(float r, float g, float b, float a) override { Color = {r, g, b, a}; }
    float GetAlpha() const override { return Color.A; }

    // Stores the factors and multiplies the bounds by them.
    void SetScale(float sx, float sy, float sz);

    float ScaleX = 1, ScaleY = 1, ScaleZ = 1;
    TTexRect TexRect;
    TRgba Color{1, 1, 1, 1};
    bool UseDisplayList = false;
    GLuint DisplayList = 0;
    TNotifyEvent OnDraw;

    int LongitudeCnt() const { return longitudeCnt_; }
    int WoofCnt() const { return woofCnt_; }

protected:
    void DropDisplayList();
    int longitudeCnt_ = 32;
    int woofCnt_ = 32;
};

class Tkd3DSphere : public Tkd3DQuadric {
public:
    explicit Tkd3DSphere(Tkd3DScene* scene);

    void Draw() override;
    float GetWidth() const override { return 2 * radius_ * ScaleX; }
    float GetHeight() const override { return 2 * radius_ * ScaleY; }
    float GetDepth() const override { return 2 * radius_ * ScaleZ; }
    // Through the scale; a sphere of radius 0 keeps its scale.
    void SetWidth(float w) override;
    void SetHeight(float h) override;
    void SetDepth(float d) override;

    float Radius() const { return radius_; }
    void SetRadius(float radius);

private:
    float radius_ = 1;
};

class Tkd3DCyLinder : public Tkd3DQuadric {
public:
    explicit Tkd3DCyLinder(Tkd3DScene* scene);

    void Draw() override;
    // The getters read the radii and height without the scale.
    float GetWidth() const override { return 2 * MaxRadius(); }
    float GetHeight() const override { return height_; }
    float GetDepth() const override { return 2 * MaxRadius(); }
    // Width and depth through the scale (a cylinder whose radii are both 0
    // keeps its scale); the height is the Height property.
    void SetWidth(float w) override;
    void SetHeight(float h) override;
    void SetDepth(float d) override;

    // Radius at z = 0; setting it (even to the same value) resets the X and Z
    // bounds to +-radius.
    float UnderRadius() const { return underRadius_; }
    void SetUnderRadius(float radius);
    // Radius at z = Height.
    float TopRadius() const { return topRadius_; }
    void SetTopRadius(float radius);
    // The cylinder runs along +z from 0 to Height (its bounds are centred).
    float Height() const { return height_; }

protected:
    float MaxRadius() const { return std::max(topRadius_, underRadius_); }

private:
    float underRadius_ = 1;
    float topRadius_ = 1;
    float height_ = 2;
};

// What a plane's quad does to the frame under the current drawing state:
// nothing at all, covers it (its blend gives the quad's own colour), or blends.
enum class TPlaneCover { Nothing, Opaque, Blended };

class Tkd3DRect : public Tkd3DGraphic {
public:
    explicit Tkd3DRect(Tkd3DScene* scene);

    void Draw() override;
    void SetAlpha(float a) override;
    void SetColor(float r, float g, float b, float a) override;
    float GetAlpha() const override;
    float GetWidth() const override { return MaxX - MinX; }
    float GetHeight() const override { return MaxY - MinY; }
    float GetDepth() const override { return MaxZ - MinZ; }
    void SetWidth(float w) override;
    void SetHeight(float h) override;
    void SetDepth(float d) override;

    TTexRect TexRect;
    // Bottom-left, bottom-right, top-right, top-left: the drawing order.
    std::array<TVec3, 4> Corners;
    std::array<TRgba, 4> CornerColors;
    bool Reflect = false;        // draw the mirror image below
    float ReflectHeight = 0.5f;  // its height as a fraction of the rectangle's
    // Draw the mirror image with the X and Z angles negated.
    bool ReflectMirrorAngles = false;
    TNotifyEvent OnDraw;

    // The quad as drawn: corners in order with their texture coordinates and
    // colours (alpha multiplied by the scene's).
    std::array<TQuadVertex, 4> PlaneVertices() const;
    // The normal sent with the quad.
    TVec3 PlaneNormal() const;
    // The mirror image: the bottom ReflectHeight of the texture rectangle,
    // upside down, hanging 0.05 units below the rectangle, fading from three
    // quarters of the top-left corner's alpha to nothing.
    std::array<TQuadVertex, 4> ReflectionVertices() const;
    // How the quad with these vertices meets the frame (GL queries only).
    TPlaneCover CoverOf(const std::array<TQuadVertex, 4>& vertices) const;
};

// Where the texture coordinates 0..1 of a quadric land: the texture matrix
// translates by (TranslateU, TranslateV) and scales by (ScaleU, ScaleV).
struct TQuadricTexTransform {
    float TranslateU = 0;
    float TranslateV = 0;
    float ScaleU = 1;
    float ScaleV = 1;
};
TQuadricTexTransform QuadricTexTransform(const TTexRect& rect);
