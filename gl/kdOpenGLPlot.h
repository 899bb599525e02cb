#pragma once
// A small retained-mode scene graph on top of fixed-function OpenGL. A scene
// (Tkd3DScene) is a list of graphics drawn together under one transformation
// and one opacity, in numbered layer passes, with one light and a staging
// buffer from which textures are made. A graphic (Tkd3DGraphic) is the base of
// every primitive: position, bounds, blending, material switches, texture,
// visibility, layer, and the animation state played by the animated
// primitives.
//
// GL calls are issued on the current context: whoever draws a scene, makes or
// deletes its textures or frees it holds a GlCurrentGuard on the scene's
// target (the scene's destructor takes one itself). Staging a bitmap
// (LoadTextureBitmap) makes no GL call and may run on a worker thread.
#include "gl/CoveredPieces.h"
#include "gl/GlApi.h"
#include "gl/PlayClock.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class Bitmap;
class GlTarget;
class Tkd3DGraphic;
class Tkd3DScene;

// Texture settings of the whole process, set by the owners of an engine before
// they bind it. The filters are given to every texture a scene uploads whole;
// a staged bitmap with a side above MaxTextureSize is halved first.
extern GLenum TexMagFilter;   // GL_LINEAR at start
extern GLenum TexMinFilter;   // GL_LINEAR at start
extern int MaxTextureSize;    // 4096 at start; binding an engine replaces it by the driver's limit
extern bool MultisampleOn;    // the frame is multisampled; planes with alpha textures draw without it

struct TVec3 {
    float X = 0;
    float Y = 0;
    float Z = 0;
};

struct TRgba {
    float R = 0;
    float G = 0;
    float B = 0;
    float A = 0;
};

// A part of a texture in texture coordinates; v counts from the bottom row, so
// the whole texture upright is (0, 1, 1, 0).
struct TTexRect {
    float Left = 0;
    float Top = 1;
    float Right = 1;
    float Bottom = 0;
};

inline bool operator==(const TTexRect& a, const TTexRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// One slot of a graphic's show-phase path.
struct TKeyPoint {
    std::int32_t DurationMs = 0;  // tween: length of the move to it; jump: wait after the previous point (< 0: at once)
    float Alpha = 0;
    float RotX = 0, RotY = 0, RotZ = 0;
    float SizeX = 0, SizeY = 0, SizeZ = 0;  // factors of BaseWidth, BaseHeight, BaseDepth
    float PosX = 0, PosY = 0, PosZ = 0;
    std::uint8_t Tween = 0;  // non-zero: move there by interpolation; zero: jump there
};

constexpr int MaxKeyPoints = 30;

using TNotifyEvent = std::function<void(Tkd3DGraphic* sender)>;
using TLayerDrawnEvent = std::function<void(Tkd3DScene* sender, int layer)>;

// How a graphic of a layer pass is drawn: whole, or (Cut) only within Parts,
// the window boxes later drawing leaves in view; no part at all draws it into
// an empty scissor, played with no pixel made. Within DepthParts it is drawn
// a second time with the colour writes off: later drawing paints the colour
// there, but may test against its depth. The second draw of the last graphic
// in a bitmap (see IsBitmapDC) goes by RepeatCut and RepeatParts.
struct TGraphicParts {
    const Tkd3DGraphic* Graphic = nullptr;   // the graphic planned for
    bool Cut = false;
    std::vector<TPixelBox> Parts;
    std::vector<TPixelBox> DepthParts;
    bool RepeatCut = false;
    std::vector<TPixelBox> RepeatParts;
    // Drawn from a copy of its picture as it lies in the view (0: from its own
    // texture): the copy bound, the texture matrix taking the graphic's own
    // texture coordinates to the copy's.
    GLuint CopyTexture = 0;
    std::array<GLfloat, 16> CopyTexMatrix{};
};
using TLayerPlan = std::vector<TGraphicParts>;
using TPlanLayerEvent = std::function<void(const Tkd3DScene& sender, int layer, TLayerPlan& plan)>;

// One rotation of a rotation order: Angle degrees about the axis.
struct TRotationStep {
    float Angle = 0;
    float AxisX = 0, AxisY = 0, AxisZ = 0;
};

struct TRotationSteps {
    int Count = 0;
    TRotationStep Steps[3];
};

// The rotations of an order, in the order they are applied: 0 X, Y, Z;
// 1 Y, X, Z; 2 Z, X, Y; 3 X, Z, Y; 4 Y, Z, X; 5 Z, Y, X; each angle about its
// own axis. Any other order rotates nothing.
TRotationSteps RotationSteps(int order, float angleX, float angleY, float angleZ);
// glRotatef for each step of RotationSteps.
void ApplyRotations(int order, float angleX, float angleY, float angleZ);

// Progress of a phase from start to end at now, 0..1, on wrapping play times.
// A phase of zero (or negative) length is complete at once.
float PhaseProgress(std::int32_t now, std::int32_t start, std::int32_t end);

class Tkd3DScene {
public:
    // target: the GL target whose context holds the scene's textures (the
    // texture-name counter is kept there); nullptr makes a scene that can
    // hold and animate graphics but makes no textures. clock: the play clock
    // of the animated graphics, the process's clock when nullptr.
    explicit Tkd3DScene(GlTarget* target = nullptr, TqzPlayClock* clock = nullptr);
    // Frees every graphic still in the list and deletes the scene's textures.
    ~Tkd3DScene();
    Tkd3DScene(const Tkd3DScene&) = delete;
    Tkd3DScene& operator=(const Tkd3DScene&) = delete;

    // The graphics in drawing order; each graphic adds itself when created.
    const std::vector<Tkd3DGraphic*>& Graphics() const { return graphics_; }

    float X = 0, Y = 0, Z = 0;                  // translation of the whole scene
    float AngleX = 0, AngleY = 0, AngleZ = 0;   // rotations after the translation, degrees
    float Alpha = 1;                            // multiplied into every colour; 0 skips the scene
    int RotationOrder = 0;
    bool Visible = true;

    // The upload buffer: rows bottom-up, tightly packed, blue-green-red(-alpha).
    // LoadTextureBitmap fills it; an owner may also put its own bytes here with
    // the three sizes below before MakeTexture.
    std::vector<std::uint8_t> Pixels;
    int BytesPerPixel = 0;  // 3 or 4
    int PixelWidth = 0;
    int PixelHeight = 0;

    bool IsBitmapDC = false;   // drawing into a bitmap: the last graphic of the list is drawn twice
    int DrawCount = 0;         // completed draws; the frame key of the animated planes
    bool Scaled = false;       // scale before the translation
    float ScaleX = 1, ScaleY = 1, ScaleZ = 1;

    std::array<float, 4> LightAmbient{1, 1, 1, 1};
    std::array<float, 4> LightSpecular{1, 1, 1, 1};
    std::array<float, 4> LightDiffuse{241.0f / 255.0f, 239.0f / 255.0f, 226.0f / 255.0f, 1};
    std::array<float, 4> LightPosition{10, 10, 10, 0};  // w = 0: a directional light

    int LayerCount = 1;               // layer passes of Draw
    TLayerDrawnEvent OnLayerDrawn;    // after each layer pass
    // Before each layer pass, under the scene's transform: which graphics are
    // drawn only in parts (a plan left empty draws them all whole).
    TPlanLayerEvent OnPlanLayer;

    GlTarget* Target = nullptr;
    TqzPlayClock* Clock = nullptr;    // never nullptr after construction

    // Frees every graphic and empties the list.
    void Clear();
    // Draws the visible graphics layer by layer under the scene's transform.
    void Draw();
    // The scene's own scale, translation and rotations, as Draw applies them
    // to the current matrix.
    void ApplyTransform() const;

    // Stages the bitmap in Pixels: halved (at most twice) while a side exceeds
    // MaxTextureSize, converted to 24 bits unless it is 32-bit (both in place),
    // rows copied bottom-up. False, with nothing staged, for an empty bitmap or
    // when the memory cannot be had. No GL call.
    bool LoadTextureBitmap(Bitmap& bitmap);
    // Frees the upload buffer.
    void ReleasePixels();

    // Makes a texture from the staged buffer. Sides of 64 to 8192 that are
    // powers of two are uploaded as they are with TexMagFilter/TexMinFilter
    // and repeat wrapping; other sizes go through MakeMipmapTexture. Every
    // texture made is the scene's, deleted when the scene is freed. keep: one
    // of a series (photos) of which only the two newest are kept: making the
    // third deletes the first. texId is the new name, 0 on failure (then no
    // name is left behind).
    bool MakeTexture(GLuint& texId, bool keep);
    // True when the staged pixels carry alpha and every alpha is 0.
    bool PixelsClear() const;
    // Makes a texWidth x texHeight texture (sides MakeTexture uploads as they
    // are) straight from a 24- or 32-bit picture's rows, laid as a raw file
    // lays them: the picture's top row at the texture's last row. The rest of
    // the texture is never drawn and is left unwritten. Nothing is staged in
    // Pixels; the texture is the scene's like MakeTexture's.
    bool MakeTextureFromRows(GLuint& texId, const Bitmap& picture, int texWidth, int texHeight);
    // Deletes a texture (when GL knows it) and forgets it.
    void DeleteTexture(GLuint texId);
    void BindTexture(GLuint texId);
    void SetBlending(bool enable);
    // Loads light 0 from the four light vectors; true turns lighting and light
    // 0 on, false turns light 0 off.
    void SetLights(bool enable);
    // Frees the graphic when it is in the list; otherwise nothing.
    void RemoveGraphic(Tkd3DGraphic* graphic);

    // Textures the scene made and still owns, oldest first.
    const std::vector<GLuint>& TexIds() const { return texIds_; }
    int TexCount() const { return static_cast<int>(texIds_.size()); }
    // The newest textures made with keep (at most two after each make).
    const std::vector<GLuint>& RecentTexIds() const { return recentTexIds_; }

private:
    friend class Tkd3DGraphic;

    void Attach(Tkd3DGraphic* graphic);
    // Takes the graphic out of the list; false when it was not there.
    bool Detach(Tkd3DGraphic* graphic);
    // Frees a graphic that has left the list, or keeps it until the draw that
    // is running has finished with it.
    void Dispose(Tkd3DGraphic* graphic);
    void TrackTexture(GLuint name, bool keep);
    // Tracks a texture just made and hands it out; deletes it when even that fails.
    bool TrackMadeTexture(GLuint name, bool keep, GLuint& texId);
    void DeleteAllTextures();

    std::vector<Tkd3DGraphic*> graphics_;
    std::vector<Tkd3DGraphic*> disposed_;   // released during a draw, freed after it
    std::vector<GLuint> texIds_;
    std::vector<GLuint> recentTexIds_;
    std::size_t compactAt_ = 1024;
    int drawDepth_ = 0;
};

class Tkd3DGraphic {
public:
    // Appends itself to the scene's list.
    explicit Tkd3DGraphic(Tkd3DScene* scene);
    // Leaves the scene's list when still in it.
    virtual ~Tkd3DGraphic();
    Tkd3DGraphic(const Tkd3DGraphic&) = delete;
    Tkd3DGraphic& operator=(const Tkd3DGraphic&) = delete;

    // The operations the primitives override.
    // Removes the graphic from its scene and frees it; a graphic not in its
    // scene's list stays alive. The scene's visibility is left as it was.
    virtual void Release();
    // Fires OnBeforeDraw and sets the blend function; every primitive's Draw
    // begins with this.
    virtual void Draw();
    virtual void SetAlpha(float) {}
    virtual void SetColor(float, float, float, float) {}
    virtual float GetAlpha() const { return 1; }
    virtual float GetWidth() const { return 1; }
    virtual float GetHeight() const { return 1; }
    virtual float GetDepth() const { return 1; }
    virtual void SetWidth(float) {}
    virtual void SetHeight(float) {}
    virtual void SetDepth(float) {}

    int Key = 0;                 // tag of all graphics of one embellishment
    int PulseDirection = 0;
    float X = 0, Y = 0, Z = 0;   // origin in the scene
    float Shininess = 64;
    bool NoMaterial = false;     // lit without colour material: leave the material alone
    float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, MinZ = 0, MaxZ = 0;  // bounds around the origin
    bool Collide = false;
    GLenum BlendSrc = GL_SRC_ALPHA;
    GLenum BlendDst = GL_ONE_MINUS_SRC_ALPHA;

    // Animation (played by AnimatePhase).
    int Phase = 0;               // 0 none, 1 appear (or a tween segment), 2 show, 3 disappear
    int AppearFlags = 0;         // 1 opacity, 8 rotation, 16 position, 32 size
    int ShowFlags = 0;           // 1 opacity pulse, 8 spin, 16 drift
    int DisappearFlags = 0;
    std::int32_t AppearStartMs = 0;
    std::int32_t AppearEndMs = 0;
    std::int32_t ShowEndMs = 0;
    std::int32_t DisappearEndMs = 0;
    float TargetAlpha = 0;
    float BaseWidth = 0, BaseHeight = 0, BaseDepth = 0;
    float AlphaFrom = 0, AlphaTo = 0;
    TVec3 RotFrom, RotTo, RotEnd;
    TVec3 PosFrom, PosTo, PosEnd;
    TVec3 SizeFrom, SizeTo, SizeEnd;
    float PulseSpeed = 0;        // opacity per second
    TVec3 Velocity;              // scene units per second
    TVec3 Spin;                  // degrees per second
    TVec3 WrapMin, WrapMax;      // the drift box

    bool Visible = false;
    bool Lit = false;
    bool Textured = false;
    int RotationOrder = 0;
    float AngleX = 0, AngleY = 0, AngleZ = 0;  // degrees, about the origin
    bool ColorMaterial = false;
    Tkd3DScene* Scene = nullptr;               // not owned
    GLenum PolygonMode = GL_FILL;              // sphere and cylinder: the GLU draw style
    GLuint TextureId = 0;
    // A texture of this graphic known to be transparent everywhere (a photo
    // under a mask that hides all of it); 0 for none. See DrawsNothing.
    GLuint ClearTextureId = 0;

    TNotifyEvent OnBeforeDraw;
    TNotifyEvent OnShowed;       // an appear segment has ended
    TNotifyEvent OnShowing;      // every frame of the show phase
    // OnShowed and OnShowing only bring back the texture when it is gone.
    bool ShowEventsReloadOnly = false;

    bool DepthTest = true;
    int Layer = 0;

    std::array<TKeyPoint, MaxKeyPoints> KeyPoints{};
    int KeyPointCount = 0;       // points in use; counts beyond the table are read as the table's size
    int KeyPointIndex = 0;       // the next point to go to
    bool Loop = false;
    int LoopCount = 0;

    QString TexFile;             // the picture of the graphic, for the texture cache
    int TexWidth = 0;
    int TexHeight = 0;
    int TexBytesPerPixel = 0;    // 4 draws a rectangle without multisampling

    // The scene's opacity (1 without a scene) and play clock.
    float SceneAlpha() const;
    TqzPlayClock& Clock() const;
    // KeyPointCount within 0..MaxKeyPoints.
    int UsedKeyPoints() const;
    // True when drawing would leave every pixel as it is: the texture shown is
    // the clear one, modulated into zero alpha, blended by source alpha onto
    // what is there and with no depth written.
    bool DrawsNothing() const;
    // glTranslatef to the origin and the graphic's rotations.
    void ApplyPose() const;

protected:
    // Enables or disables GL lighting and sets the material from colour (RGBA)
    // as the switches say, then GL_TEXTURE_2D as Textured says.
    void ApplyLighting(const float* colour) const;
    // True when every colour sent is also sent as the diffuse material.
    bool SendsMaterial() const { return Lit && !ColorMaterial && !NoMaterial; }
    // Binds TextureId after a Draw changed it, so the new texture shows at
    // once; the scene then no longer trusts its last binding.
    void RebindTexture(GLuint before);

    // Set by a draw that left a texture other than TextureId bound.
    bool bindingChanged_ = false;

private:
    friend class Tkd3DScene;
};

// Textures made outside the power-of-two path: mipmaps built from width x
// height pixels in format (GL_BGR or GL_BGRA, GL_RGB or GL_RGBA), linear
// filters, the upload retried up to ten times. The new name, or 0 when no
// texture could be made (the name is then deleted again).
GLuint MakeMipmapTexture(GlTarget& target, int width, int height, GLenum format, const void* pixels);
// Halves a bitmap in place: 24- and 32-bit pixels are the mean of their 2 x 2
// source block (every channel, alpha included), 8-bit pixels take the top-left
// pixel of the block. An odd last row or column is dropped; a side of 1 stays 1.
// False when the bitmap is empty or the memory cannot be had.
bool HalveTexture(Bitmap& bitmap);
