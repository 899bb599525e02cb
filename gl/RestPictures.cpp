/*
 * Draws a quad once into a texture the size of the viewport and tells later whether that copy can
 * stand in for drawing the quad again. MakeRestPicture stores the texture with the rectangle and
 * viewport it was made for; RestPictureServes compares both with the present ones, and
 * RestPictureCoords turns the rectangle into texture coordinates. Apart from the coordinate and
 * budget functions everything here calls GL, so the context that owns the textures must be
 * current. Texture 0 stands for "no copy" throughout.
 */
#include "gl/RestPictures.h"

#include "gl/GlHelpers.h"

#include <cmath>

bool RestPictureServes(const TRestPicture& picture, const TWindowRect& rect)
{
    if (picture.Texture == 0)
        return false;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The copy is laid out from the viewport's corner, so a moved or resized view makes it useless
    // even where rect is unchanged.
    for (int i = 0; i < 4; ++i)
        if (viewport[i] != picture.Viewport[static_cast<std::size_t>(i)])
            return false;
    const TWindowRect& r = picture.Rect;
    return r.X0 == rect.X0 && r.Y0 == rect.Y0 && r.X1 == rect.X1 && r.Y1 == rect.Y1;
}

bool MakeRestPicture(GlTarget& target, const TWindowRect& rect, const std::function<void()>& drawOpaque,
                     TRestPicture& out)
{
    // A texture still named in out is forgotten here, not deleted, so it has to be released before
    // the call.
    out = {};
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    const GLsizei width = viewport[2];
    const GLsizei height = viewport[3];
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return false;
    GLint drawFbo = 0;
    GLint boundTex = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTex);
    // Errors left by earlier calls would otherwise be taken for failures of the steps below.
    ClearGlErrors();
    GLuint tex = NewTextureName(target);
    if (tex == 0)
        return false;
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Read at texel centres only: one texel a pixel, nothing filtered again.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    // This also catches a failed glTexImage2D, which reports lack of memory only through
    // glGetError.
    bool ok = fbo != 0 && glGetError() == GL_NO_ERROR;
    if (ok) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        ok = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (ok) {
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_VIEWPORT_BIT | GL_CURRENT_BIT
                     | GL_TEXTURE_BIT);
        // The same view from the texture's corner: the picture lands on the
        // pixels it covers in the window, less the view's offset.
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        // The new texture is now the render target, and sampling it while drawing into it is
        // undefined, so the caller's texture is bound again.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTex));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor4f(1, 1, 1, 1);
        // An exception must not skip glPopAttrib or the return to the caller's framebuffer; it
        // becomes an ordinary failure.
        try {
            drawOpaque();
        } catch (...) {
            ok = false;
        }
        glPopAttrib();
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    if (fbo != 0)
        glDeleteFramebuffers(1, &fbo);
    // glPopAttrib has brought back the new texture, which was bound at the push, so the caller's
    // binding is restored separately.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTex));
    if (glGetError() != GL_NO_ERROR)
        ok = false;
    if (!ok) {
        glDeleteTextures(1, &tex);
        ClearGlErrors();
        return false;
    }
    out.Texture = tex;
    out.Rect = rect;
    for (int i = 0; i < 4; ++i)
        out.Viewport[static_cast<std::size_t>(i)] = viewport[i];
    return true;
}

// With the viewport {100, 50, 800, 600}, the corner (300, 200) gives u = 200 / 800 = 0.25 and v =
// 150 / 600 = 0.25. An empty viewport divides by 1.
std::array<std::array<float, 2>, 4> RestPictureCoords(const TRestPicture& picture)
{
    const double x = picture.Viewport[0];
    const double y = picture.Viewport[1];
    const double w = picture.Viewport[2] > 0 ? picture.Viewport[2] : 1;
    const double h = picture.Viewport[3] > 0 ? picture.Viewport[3] : 1;
    const auto u = [&](double wx) { return static_cast<float>((wx - x) / w); };
    const auto v = [&](double wy) { return static_cast<float>((wy - y) / h); };
    const TWindowRect& r = picture.Rect;
    return {{{u(r.X0), v(r.Y0)}, {u(r.X1), v(r.Y0)}, {u(r.X1), v(r.Y1)}, {u(r.X0), v(r.Y1)}}};
}

void ReleaseRestPicture(TRestPicture& picture)
{
    if (picture.Texture != 0 && glIsTexture(picture.Texture))
        glDeleteTextures(1, &picture.Texture);
    picture = {};
}

std::vector<std::size_t> RestPicturesOverBudget(const std::vector<TRestPicture>& pictures, std::size_t budget)
{
    std::size_t total = 0;
    for (const TRestPicture& p : pictures)
        if (p.Texture != 0)
            total += p.Bytes();
    std::vector<std::size_t> going;
    // With three copies of 8 MB and a budget of 20 MB the total is 24 MB: place 0 goes, 16 MB
    // remain, and the loop stops. Places without a texture are passed over.
    for (std::size_t i = 0; i < pictures.size() && total > budget; ++i) {
        if (pictures[i].Texture == 0)
            continue;
        going.push_back(i);
        total -= pictures[i].Bytes();
    }
    return going;
}
