#pragma once
// Small OpenGL routines of the presentation engine: upload buffers from
// bitmaps, textures made and refreshed outside the scenes, the flat pixel
// projection, saving the matrix state, the picture-in-picture pass and the four
// moving background shapes.
//
// Every routine here issues GL calls on the current context: the caller holds a
// GlCurrentGuard on its target. Pixel buffers hold rows bottom-up, tightly
// packed, blue-green-red(-alpha).
#include "gl/GlTarget.h"
#include "gl/PlayClock.h"

#include <cstdint>
#include <vector>

class Bitmap;

// Components stored for a pixel format: 4 for GL_RGBA and GL_BGRA, 3 for
// GL_RGB and GL_BGR, 0 for any other format (which the routines refuse).
int FormatComponents(GLenum format);
// True for 64, 128, ..., 8192: the sides uploaded without mipmaps.
bool IsTextureSide(int side);

// A new texture name above every name handed out before in the target's
// context (target.LastTextureId), so that ids kept in lists never meet a
// recycled name: when GL hands back a lower name, five more are generated and
// the largest is taken (the others stay reserved). 0 when GL gives no name.
GLuint NewTextureName(GlTarget& target);

// Copies the rows of the bitmap, last row first, into dest: width x 4 bytes a
// row for a 32-bit bitmap, otherwise the bitmap's pixels as 24-bit, width x 3.
// dest is sized to fit. False when the memory cannot be had.
bool CopyBitmapRows(const Bitmap& bitmap, std::vector<std::uint8_t>& dest);

// Binds texId and fills it with mipmaps built from pixels (width x height in
// format): GL_MODULATE, unpack alignment 1, linear filters. False when the
// format is not one of the four or GLU reports an error.
bool BuildMipmapTexture(GLuint texId, int width, int height, GLenum format, const void* pixels);

// Pixels written into a texture name: how often that has happened. Names are
// counted whichever context they belong to (a name shared by two contexts is
// counted for both); whatever keeps a texture's picture (a copy of it) keeps
// this count beside it and takes a different count as a different picture.
void NoteTextureWrite(GLuint texId);
std::uint64_t TextureWrites(GLuint texId);

// Replaces the picture at the top of an existing texTexWidth x texHeight texture
// with the bitmap (a video frame): its rows are copied into pixels (the caller's
// reusable buffer) and written at y = texHeight - bitmap height. When GL reports
// an error, the texture is rebuilt at its full size under the same name and the
// update is tried once more. False when the bitmap does not fit the texture,
// the copy fails, or the second try fails too.
bool UpdateTexture(std::vector<std::uint8_t>& pixels, GLuint texId, int texWidth, int texHeight,
                   const Bitmap& bitmap);

// Gives an existing texWidth x texHeight texture 32-bit storage filled with
// opaque black, the fill of 24-bit canvases, so that 32-bit video frames are
// copied into it as they are instead of being converted on every update. An
// opaque frame shows as it did in 24 bits; filters and wrapping stay. False
// when GL refuses (the texture's picture is then undefined).
bool MakeTextureBgra(GLuint texId, int texWidth, int texHeight);

// Flat projection in pixels: (0, 0) the centre of a width x height output, y
// upwards, depth test off. End2D undoes it (ending in modelview mode).
void Begin2D(int width, int height);
void End2D();

// Saves the current colour and the texture, projection and modelview matrices;
// PopGLState restores them (ending in modelview mode).
void PushGLState();
void PopGLState();

// A texture of width x height from pixels in format (GL_RGBA, GL_BGRA, GL_RGB or
// GL_BGR). Power-of-two sides from 64 to 8192 within the driver's limit are
// uploaded as they are, with linear filters and repeat wrapping; other sizes go
// through CreateMipmapTexture. 0 when the format is unknown or GL refuses the
// upload (the name is then deleted again).
GLuint CreateTexture(GlTarget& target, int width, int height, GLenum format, const void* pixels);
GLuint CreateMipmapTexture(GlTarget& target, int width, int height, GLenum format, const void* pixels);

struct TGridPoint {
    float X = 0;
    float Y = 0;
    float Z = 0;
};

// Where a picture lies in its texture, in pixels, y counted from the bottom
// row: a w x h picture at the top of a TW x TH texture is (TW, TH, 0, TH - h, w, TH).
struct TTexturePlacement {
    int TexWidth = 0;
    int TexHeight = 0;
    int X0 = 0;
    int Y0 = 0;
    int X1 = 0;
    int Y1 = 0;
};

// The state of the picture-in-picture pass and of the background shapes, with
// the few engine values they read. The engine keeps those inputs up to date
// (RenderWidth/RenderHeight after binding, FrameCounter after every frame, the
// stereo fields for each eye's pass).
class TqzGLRoutines {
public:
    explicit TqzGLRoutines(GlTarget& target, TqzPlayClock& clock = PlayClock());
    ~TqzGLRoutines();
    TqzGLRoutines(const TqzGLRoutines&) = delete;
    TqzGLRoutines& operator=(const TqzGLRoutines&) = delete;

    // Engine values read here.
    int RenderWidth = 0;
    int RenderHeight = 0;
    int FrameCounter = 0;
    bool RightEyePass = false;
    float EyeOffsetBack = 0;

    // Size of the picture-in-picture rectangle, in pixels.
    int AfterimageWidth = 0;
    int AfterimageHeight = 0;
    GLuint AfterimageTex = 0;      // receives the frame copy; made on first use
    int AfterimageTexWidth = 0;    // its size: powers of two, 128 to 2048
    int AfterimageTexHeight = 0;
    TGridPoint RippleGrid[17][17];   // the rippling sheet, recomputed every second frame
    TGridPoint TunnelGrid[33][33];   // the tunnel, [angle step][ring]
    int BackStyleFov = 165;          // field of view of shapes 2 and 3
    GLUquadric* Quadric = nullptr;   // smooth normals and texture coordinates
    bool QuadricCreated = false;

    // The texture side for the picture-in-picture copy of an output side:
    // the smallest of 128, 256, 512, 1024 that holds it, else 2048.
    static int AfterimageTexSide(int renderSide);

    // Copies the finished frame into AfterimageTex and draws it into an
    // AfterimageWidth x AfterimageHeight rectangle at the top-left corner.
    void DrawAfterimage();
    // Draws the background picture texId as moving shape mode: 1 a rippling
    // sheet, 2 the inside of a sphere, 3 the inside of a cube, 4 a tunnel; any
    // other mode draws nothing. speed 1000 is normal speed.
    void DrawBackStyle(GLuint texId, int mode, int speed, const TTexturePlacement& info, float alpha);
    void BuildTunnelGrid();
    // (Re)creates Quadric.
    void CreateQuadric();
    // Deletes AfterimageTex and the quadric.
    void FreeGLRoutines();

private:
    void DrawRipple(float t);
    void DrawSphere(float t);
    void DrawCube(float t);
    void DrawTunnel(GLuint texId, int speed, const TTexturePlacement& info);

    GlTarget& target_;
    TqzPlayClock& clock_;
};
