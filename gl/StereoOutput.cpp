// Packed stereo views: copied inside the GPU, drawn squeezed into the halves.
#include "gl/StereoOutput.h"

#include "gl/GlHelpers.h"
#include "gl/qzSlideClass.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

void DeleteView(GLuint& texId)
{
    // The id is zeroed even if it no longer names a texture, so GrabStereoView makes a new one
    // next time.
    if (texId != 0 && glIsTexture(texId))
        glDeleteTextures(1, &texId);
    texId = 0;
}

// One view on the quad from (x0, y0) top-left to (x1, y1) bottom-right, with
// the texture's part from (0, 0) to (u, v).
void DrawView(GLuint texId, float x0, float y0, float x1, float y1, float u, float v)
{
    glBindTexture(GL_TEXTURE_2D, texId);
    glBegin(GL_QUADS);
    // The copied texture holds the bottom row first, so v belongs to the top edge and 0 to the
    // bottom.
    glTexCoord2f(0, v);
    glVertex2f(x0, y0);
    glTexCoord2f(u, v);
    glVertex2f(x1, y0);
    glTexCoord2f(u, 0);
    glVertex2f(x1, y1);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y1);
    glEnd();
}

} // namespace

// Doubles from 128 until the side fits, so 1080 gives 2048 if the limit allows it. The result can
// be smaller than the output; GrabStereoView then scales the view down. A maxTexSize of 0 or less
// leaves the limit alone.
int StereoTexSide(int outputSide, int maxTexSize)
{
    int limit = StereoTexSideLimit;
    if (maxTexSize > 0) {
        while (limit > 1 && limit > maxTexSize)
            limit /= 2;
    }
    for (int side = 128; side < limit; side *= 2) {
        if (side >= outputSide)
            return side;
    }
    return limit;
}

void StereoCopySize(int renderWidth, int renderHeight, int texWidth, int texHeight, int& copyWidth,
                    int& copyHeight)
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    copyWidth = std::clamp(renderWidth, 0, std::max(texWidth, 0));
    copyHeight = std::clamp(renderHeight, 0, std::max(texHeight, 0));
}

void ApplyAlbumStereo(TqzSlideClass& engine, std::uint32_t code, bool ownDepth,
                      const std::array<std::int32_t, 5>& depths)
{
    // All five flags are written each time, so a code that matches none of them switches stereo
    // output off.
    engine.AnaglyphRedCyan = code == StereoCodeRedCyan;
    engine.AnaglyphMagentaGreen = code == StereoCodeMagentaGreen;
    engine.AnaglyphYellowBlue = code == StereoCodeYellowBlue;
    engine.StereoSideBySide = code == StereoCodeSideBySide;
    engine.StereoOverUnder = code == StereoCodeOverUnder;
    if (!ownDepth)
        return;
    // The order must match that of depths; a depth of 250 becomes an offset of 0.025.
    float* offsets[] = {&engine.EyeOffsetBack, &engine.EyeOffsetPhoto, &engine.EyeOffsetMiddle,
                        &engine.EyeOffsetTop, &engine.EyeOffsetStage};
    for (std::size_t i = 0; i < depths.size(); ++i)
        *offsets[i] = static_cast<float>(depths[i]) / 10000.0f;
}

// Copies the finished frame into texId, creating the texture on first use. An existing texture
// keeps its size when the output changes, and the recorded size then decides between a plain copy
// and a scaled one. On a failed copy the texture is deleted and texId becomes 0.
bool GrabStereoView(TqzSlideClass& engine, GLuint& texId)
{
    if (!engine.Target || engine.RenderWidth <= 0 || engine.RenderHeight <= 0)
        return false;
    GlTarget& target = *engine.Target;
    GlCurrentGuard guard(target);
    if (!guard)
        return false;
    const int width = engine.RenderWidth;
    const int height = engine.RenderHeight;
    // Drops older errors, so that the check at the end reports only those raised from here on.
    ClearGlErrors();

    if (texId == 0 || !glIsTexture(texId)) {
        texId = 0;
        const int texWidth = StereoTexSide(width, engine.MaxTexSize);
        const int texHeight = StereoTexSide(height, engine.MaxTexSize);
        try {
            const std::vector<std::uint8_t> blank(static_cast<std::size_t>(texWidth) * texHeight * 3, 0);
            texId = CreateTexture(target, texWidth, texHeight, GL_BGR, blank.data());
        } catch (const std::bad_alloc&) {
            texId = 0;
        }
        if (texId == 0)
            return false;
        engine.StereoTexWidth = texWidth;
        engine.StereoTexHeight = texHeight;
    }

    // The bindings are saved because the code below changes them, and they are put back on success
    // and failure alike.
    GLint drawFbo = 0;
    GLint readFbo = 0;
    GLint boundTex = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTex);
    // A multisampled frame cannot be copied from directly.
    GLuint source = target.FramebufferId();
    if (target.FrameSamples() > 0)
        source = target.ResolveFrame();
    bool ok = source != 0;

    int copyWidth = 0;
    int copyHeight = 0;
    StereoCopySize(width, height, engine.StereoTexWidth, engine.StereoTexHeight, copyWidth, copyHeight);
    if (ok && copyWidth == width && copyHeight == height) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindTexture(GL_TEXTURE_2D, texId);
        NoteTextureWrite(texId);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    } else if (ok) {
        // Larger than the texture: scaled down into it inside the GPU.
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texId, 0);
        NoteTextureWrite(texId);
        ok = fbo != 0 && glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (ok) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
            glBlitFramebuffer(0, 0, width, height, 0, 0, copyWidth, copyHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        }
        // Put back before the delete, since deleting the bound framebuffer would bind framebuffer
        // 0 in its place.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
        if (fbo != 0)
            glDeleteFramebuffers(1, &fbo);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTex));
    if (glGetError() != GL_NO_ERROR)
        ok = false;
    if (!ok)
        DeleteView(texId);
    return ok;
}

// Draws nothing unless both views exist. Each whole view is squeezed into its half: left and
// right, or top and bottom with the left eye on top.
void DrawStereoViews(TqzSlideClass& engine, bool sideBySide)
{
    const GLuint left = engine.StereoTexLeft;
    const GLuint right = engine.StereoTexRight;
    if (!engine.Target || left == 0 || right == 0 || !glIsTexture(left) || !glIsTexture(right)
        || engine.StereoTexWidth <= 0 || engine.StereoTexHeight <= 0)
        return;
    const int width = engine.RenderWidth;
    const int height = engine.RenderHeight;
    int copyWidth = 0;
    int copyHeight = 0;
    StereoCopySize(width, height, engine.StereoTexWidth, engine.StereoTexHeight, copyWidth, copyHeight);
    // Only the part GrabStereoView filled is shown, hence the same StereoCopySize call: 1920
    // pixels in a texture 2048 wide give u = 0.9375.
    const float u = static_cast<float>(copyWidth) / static_cast<float>(engine.StereoTexWidth);
    const float v = static_cast<float>(copyHeight) / static_cast<float>(engine.StereoTexHeight);
    const float hw = static_cast<float>(width / 2);
    const float hh = static_cast<float>(height / 2);

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT);
    Begin2D(width, height);
    glDisable(GL_LIGHTING);
    // The views must replace what is in the frame, so blending is off and every colour channel is
    // writable, whatever mask was set before.
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
    if (sideBySide) {
        DrawView(left, -hw, hh, 0, -hh, u, v);
        DrawView(right, 0, hh, hw, -hh, u, v);
    } else {
        DrawView(left, -hw, hh, hw, 0, u, v);
        DrawView(right, -hw, 0, hw, -hh, u, v);
    }
    End2D();
    glPopAttrib();
}
