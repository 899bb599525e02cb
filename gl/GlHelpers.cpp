/*
 * Moves pictures into OpenGL textures and draws the afterimage and the textured back styles with
 * fixed-function calls. A bitmap is staged bottom row first in a byte vector and written into part
 * of an existing texture, which is rebuilt once if GL refuses the write. A process-wide counter
 * per texture name, guarded by a mutex, shows a caller comparing two readings that a write was
 * attempted in between. The back styles share one frame of matrices and state set up by
 * DrawBackStyle, and take their geometry from grids, a quadric or a fixed table. The GL calls need
 * the right context current; FreeGLRoutines makes its own target current to delete the afterimage
 * texture.
 */
#include "gl/GlHelpers.h"

#include "platform/Bitmap.h"

#include <cmath>
#include <cstring>
#include <new>
#include <mutex>
#include <numbers>
#include <unordered_map>

// Also the validity test for the functions below: 0 marks a format they refuse.
int FormatComponents(GLenum format)
{
    switch (format) {
    case GL_RGBA:
    case GL_BGRA:
        return 4;
    case GL_RGB:
    case GL_BGR:
        return 3;
    default:
        return 0;
    }
}

bool IsTextureSide(int side)
{
    // A power of two shares no bit with the number below it: 128 & 127 is 0, while 96 & 95 is 64
    // and fails.
    return side >= 64 && side <= 8192 && (side & (side - 1)) == 0;
}

// GL may hand out a deleted name again. When the new name is not above the last one recorded, five
// more are drawn and the largest of the six wins: with 9 recorded and 4, then 5, 6, 7, 10, 11
// drawn, the result is 11. Returns 0, leaving the record alone, when GL gives no name.
GLuint NewTextureName(GlTarget& target)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name != 0 && name <= target.LastTextureId) {
        GLuint more[5] = {};
        glGenTextures(5, more);
        for (GLuint candidate : more)
            if (candidate > name)
                name = candidate;
    }
    if (name != 0)
        target.LastTextureId = name;
    return name;
}

// Stages the bitmap as GL reads it, bottom row first and without padding: 32-bit stays at four
// bytes a pixel, any other format becomes three. An empty bitmap succeeds with an empty dest.
// After a false return dest must not be used: it is empty when memory ran out, but may hold the
// first rows when a scan line was missing.
bool CopyBitmapRows(const Bitmap& bitmap, std::vector<std::uint8_t>& dest)
{
    try {
        const int w = bitmap.Width();
        const int h = bitmap.Height();
        if (bitmap.IsEmpty()) {
            dest.clear();
            return true;
        }
        const Bitmap* source = &bitmap;
        Bitmap converted;
        int bytes = 4;
        if (bitmap.Format() != PixelFormat::pf32bit) {
            bytes = 3;
            if (bitmap.Format() != PixelFormat::pf24bit) {
                // The conversion works on a local bitmap declared outside this block, because the
                // argument is const and source must stay valid through the loop below.
                converted = bitmap;
                converted.SetPixelFormat(PixelFormat::pf24bit);
                source = &converted;
            }
        }
        const std::size_t rowBytes = static_cast<std::size_t>(w) * bytes;
        // Appended row by row into reserved room: no byte is written twice.
        dest.clear();
        dest.reserve(rowBytes * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y) {
            // With h = 3 the rows are read in the order 2, 1, 0.
            const std::uint8_t* row = source->ScanLine(h - 1 - y);
            if (!row)
                return false;
            dest.insert(dest.end(), row, row + rowBytes);
        }
        return true;
    } catch (const std::bad_alloc&) {
        dest.clear();
        return false;
    }
}

namespace {
std::mutex TextureWritesMutex;
// Keyed by name alone, and entries are not removed when a texture is deleted: a reused name
// carries on its old count, so a count never falls back to a value seen before.
std::unordered_map<GLuint, std::uint64_t> TextureWriteCounts;
} // namespace

void NoteTextureWrite(GLuint texId)
{
    const std::lock_guard<std::mutex> lock(TextureWritesMutex);
    ++TextureWriteCounts[texId];
}

// Looks up with find, so that asking about an unknown name gives 0 without adding an entry.
std::uint64_t TextureWrites(GLuint texId)
{
    const std::lock_guard<std::mutex> lock(TextureWritesMutex);
    const auto it = TextureWriteCounts.find(texId);
    return it == TextureWriteCounts.end() ? 0 : it->second;
}

// Fills texId with the picture and its mipmaps and leaves it bound. The write is counted first, so
// even a failed call raises the count. Filters and environment are set before the arguments are
// checked, and therefore change on a false return too.
bool BuildMipmapTexture(GLuint texId, int width, int height, GLenum format, const void* pixels)
{
    NoteTextureWrite(texId);
    const int components = FormatComponents(format);
    glBindTexture(GL_TEXTURE_2D, texId);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Rows are packed tightly: a row of 3 BGR pixels is 9 bytes, but the default alignment of 4
    // would make GL step 12 and shear the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (components == 0 || width <= 0 || height <= 0 || !pixels)
        return false;
    const GLint internal = components == 4 ? GL_RGBA : GL_RGB;
    // GLU returns 0 for success, and rescales sides that are not powers of two where the context
    // needs it.
    return gluBuild2DMipmaps(GL_TEXTURE_2D, internal, width, height, format, GL_UNSIGNED_BYTE, pixels) == 0;
}

namespace {

// Writes the staged rows at the top of the texture; true when GL took them.
bool WriteTextureRows(const std::vector<std::uint8_t>& pixels, GLuint texId, int texHeight, const Bitmap& bitmap)
{
    // Must agree with CopyBitmapRows, which stages three bytes a pixel for everything but 32-bit.
    const GLenum format = bitmap.Format() == PixelFormat::pf32bit ? GL_BGRA : GL_BGR;
    NoteTextureWrite(texId);
    // An older error left in the flags would look like a refusal of this upload and cause a
    // needless rebuild.
    ClearGlErrors();
    glBindTexture(GL_TEXTURE_2D, texId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts rows from the bottom, so a bitmap 200 high in a texture 256 high starts at row 56
    // and ends at the top edge.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, texHeight - bitmap.Height(), bitmap.Width(), bitmap.Height(), format,
                    GL_UNSIGNED_BYTE, pixels.data());
    return glGetError() == GL_NO_ERROR;
}

} // namespace

// Stages the bitmap in the caller's vector, which keeps its capacity between frames, and writes it
// at the top left of the texture. The rest of the texture keeps its content unless the rebuild
// below happens, which blanks it.
bool UpdateTexture(std::vector<std::uint8_t>& pixels, GLuint texId, int texWidth, int texHeight,
                   const Bitmap& bitmap)
{
    // A frame larger than its texture fails however often the texture is
    // rebuilt at that size.
    if (texId == 0 || bitmap.IsEmpty() || bitmap.Width() > texWidth || bitmap.Height() > texHeight)
        return false;
    glBindTexture(GL_TEXTURE_2D, texId);
    if (!CopyBitmapRows(bitmap, pixels))
        return false;
    if (WriteTextureRows(pixels, texId, texHeight, bitmap))
        return true;

    // GL refused: rebuild the texture at its full size under the same name and
    // try once more; a second refusal is final.
    const bool is32 = bitmap.Format() == PixelFormat::pf32bit;
    try {
        // Zero-filled, so everything the bitmap does not cover is black after the rebuild, and
        // transparent as well in the 32-bit case.
        const std::vector<std::uint8_t> scratch(static_cast<std::size_t>(texWidth)
                                                * static_cast<std::size_t>(texHeight) * (is32 ? 4 : 3));
        // Deleting drops the old storage with its size and format; the bind inside
        // BuildMipmapTexture then turns the same name into a new texture, so holders of the name
        // need no update.
        if (glIsTexture(texId))
            glDeleteTextures(1, &texId);
        if (!BuildMipmapTexture(texId, texWidth, texHeight, is32 ? GL_BGRA : GL_BGR, scratch.data()))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The vector still holds the rows staged above, so nothing is copied again.
    return WriteTextureRows(pixels, texId, texHeight, bitmap);
}

// Gives the texture a full-size level 0 of opaque black. Filters and wrap modes are not set here.
bool MakeTextureBgra(GLuint texId, int texWidth, int texHeight)
{
    if (texId == 0 || texWidth <= 0 || texHeight <= 0)
        return false;
    try {
        std::vector<std::uint8_t> black(static_cast<std::size_t>(texWidth) * static_cast<std::size_t>(texHeight) * 4);
        // Alpha is the fourth byte of each BGRA pixel: offsets 3, 7, 11 and so on.
        for (std::size_t alpha = 3; alpha < black.size(); alpha += 4)
            black[alpha] = 0xFF;
        NoteTextureWrite(texId);
        ClearGlErrors();
        glBindTexture(GL_TEXTURE_2D, texId);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texWidth, texHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, black.data());
        return glGetError() == GL_NO_ERROR;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Switches to a pixel-sized plane with its origin in the middle of the frame. Each call must be
// matched by End2D, on early returns too, or both matrix stacks keep growing. An 800 x 600 frame
// spans -400..400 by -300..300.
void Begin2D(int width, int height)
{
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Integer halves truncated towards zero, as the frame's pixel grid expects.
    glOrtho((-width) / 2, width / 2, (-height) / 2, height / 2, -2000, 2000);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

// Leaves the modelview matrix selected and the depth test on, whatever its state was before
// Begin2D.
void End2D()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
}

void PushGLState()
{
    // Covers the current colour, normal and texture coordinates only; enables and texture bindings
    // are not saved.
    glPushAttrib(GL_CURRENT_BIT);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

// Undoes one PushGLState. The three matrix stacks are independent, so only the number of pops has
// to match. Leaves the modelview matrix selected.
void PopGLState()
{
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

// Uploads directly when both sides are powers of two from 64 to 8192 within the context's limit,
// as 512 x 256 is; a 640 x 480 picture goes through CreateMipmapTexture. Null pixels reserve
// undefined storage on the direct path but give 0 on the other. Returns 0 on failure.
GLuint CreateTexture(GlTarget& target, int width, int height, GLenum format, const void* pixels)
{
    const int components = FormatComponents(format);
    if (components == 0 || width <= 0 || height <= 0)
        return 0;
    const int maxSize = target.Capabilities().MaxTextureSize;
    if (!(IsTextureSide(width) && IsTextureSide(height) && maxSize >= width && maxSize >= height))
        return CreateMipmapTexture(target, width, height, format, pixels);

    const GLuint name = NewTextureName(target);
    if (name == 0)
        return 0;
    ClearGlErrors();
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, components == 4 ? GL_RGBA : GL_RGB, width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (glGetError() != GL_NO_ERROR) {
        // An empty texture name would pass for a texture: give it back.
        glDeleteTextures(1, &name);
        return 0;
    }
    return name;
}

GLuint CreateMipmapTexture(GlTarget& target, int width, int height, GLenum format, const void* pixels)
{
    // Checked before a name is drawn, so this return has nothing to give back.
    if (FormatComponents(format) == 0 || width <= 0 || height <= 0 || !pixels)
        return 0;
    const GLuint name = NewTextureName(target);
    if (name == 0)
        return 0;
    ClearGlErrors();
    const bool built = BuildMipmapTexture(name, width, height, format, pixels);
    if (!built || glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        return 0;
    }
    return name;
}

// --- TqzGLRoutines ---

TqzGLRoutines::TqzGLRoutines(GlTarget& target, TqzPlayClock& clock)
    : target_(target)
    , clock_(clock)
{
}

TqzGLRoutines::~TqzGLRoutines()
{
    // The quadric lives on the client side; the texture dies with the context
    // unless FreeGLRoutines gave it back first.
    if (QuadricCreated && Quadric)
        gluDeleteQuadric(Quadric);
}

// The smallest listed side that holds the frame: 1080 gives 2048, 1024 stays 1024. Larger frames
// get 2048 as well.
int TqzGLRoutines::AfterimageTexSide(int renderSide)
{
    for (int side : {128, 256, 512, 1024})
        if (side >= renderSide)
            return side;
    return 2048;
}

// Copies the finished frame into a texture, then draws it scaled to AfterimageWidth x
// AfterimageHeight in the frame's top left corner. The texture is made on first use and kept for
// later calls.
void TqzGLRoutines::DrawAfterimage()
{
    if (RenderWidth <= 0 || RenderHeight <= 0)
        return;
    // Name 0 is not a texture, so this covers the first call as well as a texture deleted since.
    if (!glIsTexture(AfterimageTex)) {
        const int texWidth = AfterimageTexSide(RenderWidth);
        const int texHeight = AfterimageTexSide(RenderHeight);
        try {
            const std::vector<std::uint8_t> zero(static_cast<std::size_t>(texWidth) * texHeight * 3);
            AfterimageTex = CreateTexture(target_, texWidth, texHeight, GL_BGR, zero.data());
        } catch (const std::bad_alloc&) {
            AfterimageTex = 0;
        }
        if (AfterimageTex == 0)
            return;
        AfterimageTexWidth = texWidth;
        AfterimageTexHeight = texHeight;
    }

    Begin2D(RenderWidth, RenderHeight);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, AfterimageTex);
    // The copy reads the finished frame; a multisampled frame is resolved first.
    GLint oldRead = 0;
    // Read before ResolveFrame runs, so that the binding put back after the copy is the caller's.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &oldRead);
    const GLuint readFbo = target_.ResolveFrame();
    if (readFbo == 0) {
        End2D();
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
    NoteTextureWrite(AfterimageTex);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, RenderWidth, RenderHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, oldRead);
    // An output side above 2048 does not fit: GL refuses the copy and the
    // picture keeps its previous content; the refusal is not left for others.
    ClearGlErrors();

    const float w = static_cast<float>(RenderWidth);
    const float h = static_cast<float>(RenderHeight);
    const float dw = static_cast<float>(AfterimageWidth);
    const float dh = static_cast<float>(AfterimageHeight);
    // The frame fills only the lower left of the texture: 1920 x 1080 in 2048 x 2048 gives u =
    // 0.9375 and v of about 0.527.
    const float u = w / AfterimageTexWidth;
    const float v = h / AfterimageTexHeight;
    // White leaves the texture's colours unchanged under GL_MODULATE.
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, v);
    glVertex2f(-w / 2, h / 2);
    glTexCoord2f(u, v);
    glVertex2f(-w / 2 + dw, h / 2);
    glTexCoord2f(u, 0);
    glVertex2f(-w / 2 + dw, h / 2 - dh);
    glTexCoord2f(0, 0);
    glVertex2f(-w / 2, h / 2 - dh);
    glEnd();
    End2D();
}

// Fills the table DrawTunnel reads: 33 rings of 33 points, narrowing from radius 3 at depth 0 to
// 1/3 at depth -32. Point 32 of a ring falls on point 0 again, which closes the wall while giving
// the seam its own texture coordinate.
void TqzGLRoutines::BuildTunnelGrid()
{
    for (int a = 0; a <= 32; ++a) {
        const double angle = a * std::numbers::pi / 16;
        for (int r = 0; r <= 32; ++r) {
            const double radius = 3.0 - r / 12.0;
            TunnelGrid[a][r] = {static_cast<float>(radius * std::cos(angle)),
                                static_cast<float>(radius * std::sin(angle)), static_cast<float>(-r)};
        }
    }
}

// Replaces any earlier quadric. When GLU returns none, QuadricCreated stays false and DrawSphere
// draws no sphere.
void TqzGLRoutines::CreateQuadric()
{
    if (QuadricCreated) {
        if (Quadric)
            gluDeleteQuadric(Quadric);
        Quadric = nullptr;
        QuadricCreated = false;
    }
    Quadric = gluNewQuadric();
    if (!Quadric)
        return;
    gluQuadricNormals(Quadric, GLU_SMOOTH);
    // Without this gluSphere emits no texture coordinates and the picture would not wrap round it.
    gluQuadricTexture(Quadric, GL_TRUE);
    QuadricCreated = true;
}

// Deleting the texture needs the target's context; if that cannot be made current the name is
// forgotten all the same. Clearing the members keeps the destructor from deleting the quadric
// twice and lets DrawAfterimage build a new texture.
void TqzGLRoutines::FreeGLRoutines()
{
    if (AfterimageTex != 0) {
        GlCurrentGuard guard(target_);
        if (guard && glIsTexture(AfterimageTex))
            glDeleteTextures(1, &AfterimageTex);
    }
    AfterimageTex = 0;
    AfterimageTexWidth = 0;
    AfterimageTexHeight = 0;
    if (QuadricCreated && Quadric)
        gluDeleteQuadric(Quadric);
    Quadric = nullptr;
    QuadricCreated = false;
}

// Sets up lighting, colour, matrices and texture mapping, lets one style draw, and restores the
// matrices, colour and lighting. An unknown mode draws nothing but still clears the depth buffer.
void TqzGLRoutines::DrawBackStyle(GLuint texId, int mode, int speed, const TTexturePlacement& info, float alpha)
{
    glPushAttrib(GL_CURRENT_BIT);
    const bool lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    glColor4f(1, 1, 1, alpha);
    glPushMatrix();
    glClear(GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    // The mean of this and the previous frame's play time, slowed down by 8.
    const double playSum = static_cast<double>(clock_.GetPlayMs(0)) + clock_.PlayOffsetMs;
    // With a play time and offset of 4000 each and speed 100, t is 8000 / 8 * 100 / 1000 = 100.
    const float t = static_cast<float>(playSum / 2 / 4 * speed / 1000);

    glTranslatef(0, 0, -6);
    if (RightEyePass)
        glTranslatef(-0.5f * EyeOffsetBack, 0, 0);

    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    // Texture coordinates 0..1 cover the picture's rectangle.
    if (info.TexWidth > 0 && info.TexHeight > 0) {
        const float tw = static_cast<float>(info.TexWidth);
        const float th = static_cast<float>(info.TexHeight);
        // The scale, issued last, applies to the coordinates first. With X0 = 64, X1 = 192 and a
        // texture 256 wide, 0 maps to 0.25 and 1 to 0.75.
        glTranslatef(info.X0 / tw, info.Y0 / th, 0);
        glScalef((info.X1 - info.X0) / tw, (info.Y1 - info.Y0) / th, 1);
    }
    // The styles move and turn their shapes without selecting a matrix first, so the modelview
    // must be current here.
    glMatrixMode(GL_MODELVIEW);

    switch (mode) {
    case 1:
        glBindTexture(GL_TEXTURE_2D, texId);
        DrawRipple(t);
        break;
    case 2:
        glBindTexture(GL_TEXTURE_2D, texId);
        DrawSphere(t);
        break;
    case 3:
        glBindTexture(GL_TEXTURE_2D, texId);
        DrawCube(t);
        break;
    case 4:
        DrawTunnel(texId, speed, info);
        break;
    default:
        break;
    }

    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Empties the depth buffer again, so that the back style cannot hide what is drawn after it.
    glClear(GL_DEPTH_BUFFER_BIT);
    // GL_CURRENT_BIT does not cover enables, so lighting is restored by hand.
    if (lighting)
        glEnable(GL_LIGHTING);
    glPopAttrib();
}

// Draws the sheet as it was last computed, then computes the next one, so the picture runs behind
// t. The grid is 17 x 17 points for 16 x 16 quads.
void TqzGLRoutines::DrawRipple(float t)
{
    glTranslatef(0, 0, -6);
    glRotatef(-t / 5, 0, 0, 1);
    glBegin(GL_QUADS);
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            const float u0 = i / 16.0f, u1 = (i + 1) / 16.0f;
            const float v0 = j / 16.0f, v1 = (j + 1) / 16.0f;
            const TGridPoint& p00 = RippleGrid[i][j];
            const TGridPoint& p01 = RippleGrid[i][j + 1];
            const TGridPoint& p11 = RippleGrid[i + 1][j + 1];
            const TGridPoint& p10 = RippleGrid[i + 1][j];
            glTexCoord2f(u0, v0);
            glVertex3f(p00.X, p00.Y, p00.Z);
            glTexCoord2f(u0, v1);
            glVertex3f(p01.X, p01.Y, p01.Z);
            glTexCoord2f(u1, v1);
            glVertex3f(p11.X, p11.Y, p11.Z);
            glTexCoord2f(u1, v0);
            glVertex3f(p10.X, p10.Y, p10.Z);
        }
    }
    glEnd();
    // The sheet for the next frame, on even frames only.
    if (FrameCounter % 2 == 0) {
        for (int i = 0; i <= 16; ++i) {
            for (int j = 0; j <= 16; ++j) {
                // The waves depend on i alone; j only spaces the points 2 apart. At t = 0, point
                // (0, 0) is (-16, -8, 0).
                RippleGrid[i][j] = {
                    static_cast<float>(2 * std::sin(t / 60.0 + 10 * i * std::numbers::pi / 360) + 2 * i - 16),
                    static_cast<float>(8 * std::cos(t / 95.0 + 20 * i * std::numbers::pi / 360) + 2 * j - 16),
                    static_cast<float>(2 * std::sin(t / 180.0 + 20 * i * std::numbers::pi / 360)),
                };
            }
        }
    }
}

// Draws the sphere from within: DrawBackStyle's -6 and the 5 here put its centre 1 unit ahead,
// less than the radius of 1.3. The projection is swapped for one with BackStyleFov and put back
// afterwards; the caller pops the modelview.
void TqzGLRoutines::DrawSphere(float t)
{
    const double aspect = RenderHeight > 0 ? static_cast<double>(RenderWidth) / RenderHeight : 1.0;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(BackStyleFov, aspect, 0.001, 100);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, 5);
    glRotatef(t / 1.3f, 1, 0, 0);
    glRotatef(t / 2, 0, 1, 0);
    if (Quadric)
        gluSphere(Quadric, 1.3, 32, 32);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void TqzGLRoutines::DrawCube(float t)
{
    struct Corner {
        float U, V, X, Y, Z;
    };
    struct Face {
        float NX, NY, NZ;
        Corner C[4];
    };
    // Each face shows the whole picture: its corners carry the four combinations of 0 and 1.
    static const Face faces[6] = {
        {0, 0, 1, {{0, 0, -1, -1, 1}, {1, 0, 1, -1, 1}, {1, 1, 1, 1, 1}, {0, 1, -1, 1, 1}}},
        {0, 0, -1, {{1, 0, -1, -1, -1}, {1, 1, -1, 1, -1}, {0, 1, 1, 1, -1}, {0, 0, 1, -1, -1}}},
        {0, 1, 0, {{0, 1, -1, 1, -1}, {0, 0, -1, 1, 1}, {1, 0, 1, 1, 1}, {1, 1, 1, 1, -1}}},
        {0, -1, 0, {{1, 1, -1, -1, -1}, {0, 1, 1, -1, -1}, {0, 0, 1, -1, 1}, {1, 0, -1, -1, 1}}},
        {1, 0, 0, {{1, 0, 1, -1, -1}, {1, 1, 1, 1, -1}, {0, 1, 1, 1, 1}, {0, 0, 1, -1, 1}}},
        {-1, 0, 0, {{0, 0, -1, -1, -1}, {1, 0, -1, -1, 1}, {1, 1, -1, 1, 1}, {0, 1, -1, 1, -1}}},
    };
    const double aspect = RenderHeight > 0 ? static_cast<double>(RenderWidth) / RenderHeight : 1.0;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The centre lies 1 unit ahead, which is also half the cube's side, so walls pass very close
    // to the eye; a near plane of 0.001 keeps them from being cut away.
    gluPerspective(BackStyleFov, aspect, 0.001, 100);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, 5);
    glRotatef(t / 2, 1, 0, 0);
    glRotatef(t / 3, 0, 1, 0);
    glBegin(GL_QUADS);
    for (const Face& face : faces) {
        glNormal3f(face.NX, face.NY, face.NZ);
        for (const Corner& c : face.C) {
            glTexCoord2f(c.U, c.V);
            glVertex3f(c.X, c.Y, c.Z);
        }
    }
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

namespace {

// Folds a texture coordinate into 0..1 by mirrored repetition: above 1 the
// fractional part when the integer part is even, 1 minus it when odd; between
// -1 and 0 its absolute value.
float MirrorCoordinate(float value)
{
    // 2.25 gives 0.25 and 1.25 gives 0.75, so neighbouring repeats meet without a jump.
    if (value > 1) {
        const double whole = std::floor(value);
        const double fraction = value - whole;
        return static_cast<float>(std::fmod(whole, 2.0) == 0 ? fraction : 1 - fraction);
    }
    // Values of -1 and below pass unchanged. The tunnel's u cannot get there, as its cosine term
    // is at least -0.5.
    if (value > -1 && value < 0)
        return -value;
    return value;
}

} // namespace

void TqzGLRoutines::DrawTunnel(GLuint texId, int speed, const TTexturePlacement& info)
{
    // Discards the caller's translation and eye shift, hence the separate, smaller shift for the
    // right eye.
    glLoadIdentity();
    if (RightEyePass)
        glTranslatef(-0.2f * EyeOffsetBack, 0, 0);
    glBindTexture(GL_TEXTURE_2D, texId);
    const double playSum = static_cast<double>(clock_.GetPlayMs(0)) + clock_.PlayOffsetMs;
    // A quarter of the t the other styles get: 25 where they have 100.
    const float t4 = static_cast<float>(playSum / 32 * speed / 1000);
    glTranslatef(0, 0, -4.2f);

    // Folding holds the coordinates in 0..1, so the texture matrix does not reach past the
    // picture's rectangle. Unfolded ones are left to the texture's wrap mode.
    const bool fold = !(info.Y0 == 1 && info.Y1 == 1);
    float u[33][33];
    float v[33][33];
    for (int a = 0; a <= 32; ++a) {
        for (int r = 0; r <= 32; ++r) {
            // Once round a ring covers the picture's width, and the cosine swings each ring by up
            // to half of it. For a = 32, r = 0 and t4 = 0 this is 1.5, folded to 0.5.
            float uu = static_cast<float>(std::cos((8 * r + t4) / 60.0) / 2 + a / 32.0);
            float vv = static_cast<float>((r + t4) / 120.0 + r / 32.0);
            if (fold) {
                uu = MirrorCoordinate(uu);
                vv = MirrorCoordinate(vv);
            }
            u[a][r] = uu;
            v[a][r] = vv;
        }
    }
    for (int r = 0; r < 32; ++r) {
        // The far rings darken; the colour has no alpha, so alpha does not apply.
        const float grey = r <= 24 ? 1.0f : 1.0f - (r - 24) / 10.0f;
        // Set per ring: 1 up to r = 24, then down by 0.1 a ring to 0.3 at r = 31.
        glColor3f(grey, grey, grey);
        glBegin(GL_QUADS);
        for (int a = 0; a < 32; ++a) {
            // Listed round the quad's edge, as GL_QUADS needs; a + 1 and r + 1 reach 32, the last
            // index of the tables.
            const int corners[4][2] = {{a, r}, {a + 1, r}, {a + 1, r + 1}, {a, r + 1}};
            for (const auto& c : corners) {
                const TGridPoint& p = TunnelGrid[c[0]][c[1]];
                glTexCoord2f(u[c[0]][c[1]], v[c[0]][c[1]]);
                glVertex3f(p.X, p.Y, p.Z);
            }
        }
        glEnd();
    }
}
