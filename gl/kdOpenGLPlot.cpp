/*
 * Draws a scene of graphics with fixed-function GL and makes, tracks and deletes the textures they
 * use. A picture is staged by LoadTextureBitmap, uploaded by MakeTexture and noted in texIds_, so
 * that the scene can delete it later. Draw walks the layers under the scene's transform and calls
 * each visible graphic, remembering the bound texture to spare repeated binds. Graphics enter the
 * scene's list in their constructor, and one released during a Draw is parked in disposed_ until
 * the outermost Draw ends. GL calls need the target's context current.
 */
#include "gl/kdOpenGLPlot.h"

#include "platform/Bitmap.h"
#include "gl/GlHelpers.h"
#include "gl/GlTarget.h"
#include "gl/PictureRows.h"

#include <algorithm>
#include <cstring>
#include <new>

// The two filters are set on each texture as it is made, so changing them does not alter plain
// textures that already exist.
GLenum TexMagFilter = GL_LINEAR;
GLenum TexMinFilter = GL_LINEAR;
// The largest side LoadTextureBitmap stages without first trying to halve the picture.
int MaxTextureSize = 4096;
bool MultisampleOn = false;

namespace {

// Retries of an upload that GL refused; a refusal for lack of memory may pass
// once other textures are gone.
constexpr int UploadRetries = 10;

// Pops the modelview stack back to depth (after a draw that ended early).
void RestoreModelviewDepth(GLint depth)
{
    glMatrixMode(GL_MODELVIEW);
    GLint now = 0;
    // The depth is asked of GL, as a draw cut short by an exception may have left any number of
    // pushes open. The matrix mode stays at modelview.
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &now);
    for (; now > depth; --now)
        glPopMatrix();
}

} // namespace

// Gives the turns in the order they are handed to GL. GL multiplies each onto the right of the
// matrix, so the last step reaches the vertices first: order 2 lists z, x, y and turns a point
// about y, then x, then z. An order outside 0 to 5 returns the steps as they were constructed.
TRotationSteps RotationSteps(int order, float angleX, float angleY, float angleZ)
{
    const TRotationStep x{angleX, 1, 0, 0};
    const TRotationStep y{angleY, 0, 1, 0};
    const TRotationStep z{angleZ, 0, 0, 1};
    TRotationSteps steps;
    auto set = [&steps](const TRotationStep& a, const TRotationStep& b, const TRotationStep& c) {
        steps.Count = 3;
        steps.Steps[0] = a;
        steps.Steps[1] = b;
        steps.Steps[2] = c;
    };
    switch (order) {
    case 0: set(x, y, z); break;
    case 1: set(y, x, z); break;
    case 2: set(z, x, y); break;
    case 3: set(x, z, y); break;
    case 4: set(y, z, x); break;
    case 5: set(z, y, x); break;
    default: break;
    }
    return steps;
}

void ApplyRotations(int order, float angleX, float angleY, float angleZ)
{
    const TRotationSteps steps = RotationSteps(order, angleX, angleY, angleZ);
    for (int i = 0; i < steps.Count; ++i) {
        const TRotationStep& s = steps.Steps[i];
        glRotatef(s.Angle, s.AxisX, s.AxisY, s.AxisZ);
    }
}

float PhaseProgress(std::int32_t now, std::int32_t start, std::int32_t end)
{
    const std::int32_t length = PlayDiffMs(end, start);
    // A phase with no length counts as finished, which also keeps the division below from dividing
    // by zero.
    if (length <= 0)
        return 1;
    // A phase from 1000 to 3000 gives 0.25 at 1500; times outside it are held at 0 or 1.
    const float e = static_cast<float>(PlayDiffMs(now, start)) / static_cast<float>(length);
    return std::clamp(e, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------
// Scene

Tkd3DScene::Tkd3DScene(GlTarget* target, TqzPlayClock* clock)
    : Target(target)
    , Clock(clock ? clock : &PlayClock())
{
}

Tkd3DScene::~Tkd3DScene()
{
    // Display lists and textures live in the target's context: free them
    // there, whichever context the caller has current.
    if (Target) {
        GlCurrentGuard guard(*Target);
        // The graphics are freed even when the context could not be made current; the textures
        // only when it is.
        Clear();
        if (guard)
            DeleteAllTextures();
    } else {
        Clear();
    }
    // Their destructors still call Detach on this scene, so they must go here, while graphics_
    // exists.
    for (Tkd3DGraphic* graphic : disposed_)
        delete graphic;
    disposed_.clear();
}

void Tkd3DScene::Attach(Tkd3DGraphic* graphic)
{
    // Graphics of one layer are drawn in list order, so a later one comes over an earlier one
    // unless depth testing decides otherwise.
    graphics_.push_back(graphic);
}

bool Tkd3DScene::Detach(Tkd3DGraphic* graphic)
{
    auto it = std::find(graphics_.begin(), graphics_.end(), graphic);
    // False tells Release and RemoveGraphic that the graphic has already left, so it is not
    // disposed of a second time.
    if (it == graphics_.end())
        return false;
    graphics_.erase(it);
    return true;
}

void Tkd3DScene::Dispose(Tkd3DGraphic* graphic)
{
    // A graphic released from its own event while the scene draws it is
    // still running its Draw: free it when the draw is over.
    if (drawDepth_ > 0) {
        disposed_.push_back(graphic);
    } else {
        delete graphic;
    }
}

void Tkd3DScene::Clear()
{
    while (!graphics_.empty()) {
        // The front is read anew each round, since a Release may take other graphics out of the
        // list as well.
        Tkd3DGraphic* first = graphics_.front();
        first->Release();
        // A Release that did not let go of the graphic must not stall us.
        if (!graphics_.empty() && graphics_.front() == first) {
            graphics_.erase(graphics_.begin());
            Dispose(first);
        }
    }
}

void Tkd3DScene::RemoveGraphic(Tkd3DGraphic* graphic)
{
    if (graphic && Detach(graphic))
        Dispose(graphic);
}

void Tkd3DScene::ApplyTransform() const
{
    // GL applies these to a vertex in reverse: turn, move, then scale. The scale therefore
    // stretches the position too: X of 10 with ScaleX of 2 lands at 20.
    if (Scaled)
        glScalef(ScaleX, ScaleY, ScaleZ);
    glTranslatef(X, Y, Z);
    ApplyRotations(RotationOrder, AngleX, AngleY, AngleZ);
}

namespace {

// A graphic's copy bound in place of its texture, with the texture matrix
// that leads to it, while the binding lives.
class TCopyBinding {
public:
    explicit TCopyBinding(const TGraphicParts* parts)
        : bound_(parts != nullptr)
    {
        if (!bound_)
            return;
        // The copy stays bound after this object is gone; only the texture matrix is put back.
        // Draw forgets its remembered binding for that reason.
        glBindTexture(GL_TEXTURE_2D, parts->CopyTexture);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadMatrixf(parts->CopyTexMatrix.data());
        // Back to modelview at once, because the graphics push and turn that matrix while they
        // draw.
        glMatrixMode(GL_MODELVIEW);
    }
    ~TCopyBinding()
    {
        if (!bound_)
            return;
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    TCopyBinding(const TCopyBinding&) = delete;
    TCopyBinding& operator=(const TCopyBinding&) = delete;
    bool Bound() const { return bound_; }

private:
    bool bound_;
};

} // namespace

void Tkd3DScene::Draw()
{
    // A hidden scene leaves early, so DrawCount does not move for it.
    if (!Visible || Alpha == 0)
        return;

    glMatrixMode(GL_MODELVIEW);
    GLint depth = 0;
    // Read before the push, so a normal pass runs at depth + 1. If a graphic throws at depth 4
    // after a start at 1, the stack is popped to 2 and the final pop returns it to 1.
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    glPushMatrix();
    ApplyTransform();

    // While this is above zero, Dispose parks graphics instead of deleting them, which keeps g
    // valid through the loop below.
    ++drawDepth_;
    bool ended = false;
    try {
        // 0 means the binding is unknown. It cannot match a real texture, so the next textured
        // graphic binds its own.
        GLuint lastBound = 0;
        TLayerPlan plan;
        for (int layer = 0; layer < LayerCount; ++layer) {
            plan.clear();
            if (OnPlanLayer)
                OnPlanLayer(*this, layer, plan);
            // The count is fixed first, so graphics that add others while drawing cannot keep the
            // layer going without end. The second test in the loop covers a list that has become
            // shorter.
            const std::size_t count = graphics_.size();
            for (std::size_t i = 0; i < count && i < graphics_.size(); ++i) {
                Tkd3DGraphic* g = graphics_[i];
                if (!g->Visible || g->Layer != layer)
                    continue;
                if (g->Textured && glIsTexture(g->TextureId)) {
                    if (g->TextureId != lastBound)
                        glBindTexture(GL_TEXTURE_2D, g->TextureId);
                    lastBound = g->TextureId;
                }
                if (g->DepthTest)
                    glEnable(GL_DEPTH_TEST);
                else
                    glDisable(GL_DEPTH_TEST);
                // Cleared for each graphic; RebindTexture sets it when the graphic binds another
                // texture in the middle of its Draw.
                g->bindingChanged_ = false;
                const GLuint drawnTexture = g->TextureId;
                // The plan was made before the layer's drawing began. If the list has shifted
                // since, the pointer no longer matches and the graphic is drawn whole instead of
                // with another's parts.
                const TGraphicParts* parts = i < plan.size() && plan[i].Graphic == g ? &plan[i] : nullptr;
                // Lives to the end of this round, so the copy's texture matrix also holds for the
                // depth parts and the repeated draw.
                const TCopyBinding copy(parts && glIsTexture(parts->CopyTexture) ? parts : nullptr);
                if (copy.Bound())
                    lastBound = 0;
                if (parts && parts->Cut)
                    DrawInParts(parts->Parts, [g] { g->Draw(); }, true);
                else
                    g->Draw();
                if (parts && !parts->DepthParts.empty())
                    DrawDepthInParts(parts->DepthParts, [g] { g->Draw(); });
                // With IsBitmapDC set, the last graphic of the list is drawn twice, the second
                // time with its own cut. The list is looked at again because the first draw may
                // have changed it.
                if (IsBitmapDC && !graphics_.empty() && graphics_.back() == g) {
                    if (parts && parts->RepeatCut)
                        DrawInParts(parts->RepeatParts, [g] { g->Draw(); }, true);
                    else
                        g->Draw();
                }
                // A graphic that took another texture while it drew (a frame
                // step, a picture made again) leaves the binding unknown.
                if (g->bindingChanged_ || g->TextureId != drawnTexture)
                    lastBound = 0;
            }
            if (OnLayerDrawn)
                OnLayerDrawn(this, layer);
        }
    } catch (...) {
        // A failing graphic ends this scene's passes; the frame goes on.
        ended = true;
    }
    --drawDepth_;

    if (ended)
        RestoreModelviewDepth(depth + 1);
    glPopMatrix();

    // Only the outermost Draw frees them: in a nested one, an outer pass may still be inside a
    // parked graphic's Draw.
    if (drawDepth_ == 0 && !disposed_.empty()) {
        std::vector<Tkd3DGraphic*> done;
        done.swap(disposed_);
        for (Tkd3DGraphic* graphic : done)
            delete graphic;
    }
    // Goes on from 1 after the largest value, so the counter neither overflows nor comes back to
    // 0.
    DrawCount = DrawCount == INT32_MAX ? 1 : DrawCount + 1;
}

void Tkd3DScene::ReleasePixels()
{
    // clear() would keep the memory; swapping with an empty vector gives it back.
    std::vector<std::uint8_t>().swap(Pixels);
}

bool Tkd3DScene::LoadTextureBitmap(Bitmap& bitmap)
{
    // The sizes stay 0 until the copy has succeeded, so MakeTexture refuses to work after a failed
    // load. The caller's bitmap itself is halved or converted below.
    ReleasePixels();
    PixelWidth = 0;
    PixelHeight = 0;
    BytesPerPixel = 0;
    if (bitmap.IsEmpty())
        return false;

    // Twice at most: a picture still too large after that is staged as it is.
    for (int pass = 0; pass < 2; ++pass) {
        // With a limit of 4096, 10000 x 3000 becomes 5000 x 1500 and then 2500 x 750, while a side
        // of 17000 ends at 4250.
        if (bitmap.Width() > MaxTextureSize || bitmap.Height() > MaxTextureSize)
            HalveTexture(bitmap);
    }
    // MakeTexture uploads 3 or 4 bytes a pixel only, so other formats are turned into 24 bits.
    if (bitmap.Format() != PixelFormat::pf32bit && bitmap.Format() != PixelFormat::pf24bit)
        bitmap.SetPixelFormat(PixelFormat::pf24bit);
    if (bitmap.IsEmpty() || !CopyBitmapRows(bitmap, Pixels)) {
        ReleasePixels();
        return false;
    }
    PixelWidth = bitmap.Width();
    PixelHeight = bitmap.Height();
    BytesPerPixel = bitmap.Format() == PixelFormat::pf32bit ? 4 : 3;
    return true;
}

namespace {

// The bound texture drawn as it is: the engine's filters, repeated, lit.
void SetPlainTextureParameters()
{
    // These calls act on whichever texture is bound, so the new texture must still be bound when
    // this runs.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(TexMagFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(TexMinFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Modulating multiplies the texels by the lit colour and its alpha, which is what lets a
    // graphic tint or fade its texture.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
}

} // namespace

bool Tkd3DScene::MakeTexture(GLuint& texId, bool keep)
{
    texId = 0;
    if (!Target || PixelWidth <= 0 || PixelHeight <= 0 || (BytesPerPixel != 3 && BytesPerPixel != 4))
        return false;
    const std::size_t needed = static_cast<std::size_t>(PixelWidth) * static_cast<std::size_t>(PixelHeight)
                               * static_cast<std::size_t>(BytesPerPixel);
    // GL reads from a bare pointer and cannot see where the staging buffer ends, so a buffer that
    // is too short must be refused here.
    if (Pixels.size() < needed)
        return false;
    const GLenum format = BytesPerPixel == 4 ? GL_BGRA : GL_BGR;

    GLuint name = 0;
    // Sides IsTextureSide refuses go through the mipmap builder; the others are uploaded as they
    // stand.
    if (!IsTextureSide(PixelWidth) || !IsTextureSide(PixelHeight)) {
        name = MakeMipmapTexture(*Target, PixelWidth, PixelHeight, format, Pixels.data());
        if (name == 0)
            return false;
    } else {
        name = NewTextureName(*Target);
        if (name == 0)
            return false;
        bool uploaded = false;
        for (int attempt = 0; attempt <= UploadRetries && !uploaded; ++attempt) {
            // Deleting drops what the refused try left behind; binding the same name again below
            // creates the texture afresh.
            if (attempt > 0 && glIsTexture(name))
                glDeleteTextures(1, &name);
            // Errors left by earlier calls would otherwise be taken for a refusal of this upload.
            ClearGlErrors();
            glBindTexture(GL_TEXTURE_2D, name);
            // The staged rows follow each other without padding. A row of 5 pixels at 3 bytes is
            // 15 bytes, but GL's default alignment of 4 would step 16 and skew the picture.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, BytesPerPixel == 4 ? GL_RGBA : GL_RGB, PixelWidth, PixelHeight, 0, format,
                         GL_UNSIGNED_BYTE, Pixels.data());
            uploaded = glGetError() == GL_NO_ERROR;
        }
        if (!uploaded) {
            // The name was generated for this texture alone: give it back.
            glBindTexture(GL_TEXTURE_2D, 0);
            glDeleteTextures(1, &name);
            return false;
        }
        SetPlainTextureParameters();
    }
    return TrackMadeTexture(name, keep, texId);
}

bool Tkd3DScene::TrackMadeTexture(GLuint name, bool keep, GLuint& texId)
{
    try {
        // If the lists cannot grow, the texture is deleted, since the scene would not know to free
        // it later. texId is set only on success.
        TrackTexture(name, keep);
    } catch (const std::bad_alloc&) {
        glDeleteTextures(1, &name);
        return false;
    }
    texId = name;
    return true;
}

bool Tkd3DScene::PixelsClear() const
{
    const std::size_t count = static_cast<std::size_t>(std::max(0, PixelWidth)) * std::max(0, PixelHeight);
    // Without an alpha byte, or with too few bytes staged, the picture cannot be shown to be
    // clear, and the answer is false.
    if (BytesPerPixel != 4 || count == 0 || Pixels.size() < count * 4)
        return false;
    // Alpha is the fourth byte of each pixel, so the walk visits 3, 7, 11 and so on, and ends at
    // the first one that is not zero.
    for (std::size_t i = 3; i < count * 4; i += 4)
        if (Pixels[i] != 0)
            return false;
    return true;
}

// Uploads straight from the picture without staging a copy in Pixels. The texture may be larger
// than the picture, but not smaller, and a refused upload is not tried again.
bool Tkd3DScene::MakeTextureFromRows(GLuint& texId, const Bitmap& picture, int texWidth, int texHeight)
{
    texId = 0;
    const int bytesPerPixel = picture.BytesPerPixel();
    if (!Target || (bytesPerPixel != 3 && bytesPerPixel != 4) || !IsTextureSide(texWidth)
        || !IsTextureSide(texHeight) || picture.IsEmpty() || picture.Width() > texWidth
        || picture.Height() > texHeight)
        return false;
    GLuint name = NewTextureName(*Target);
    if (name == 0)
        return false;
    ClearGlErrors();
    glBindTexture(GL_TEXTURE_2D, name);
    // A null pointer only reserves the storage; UploadPictureRows then fills in the picture.
    glTexImage2D(GL_TEXTURE_2D, 0, bytesPerPixel == 4 ? GL_RGBA : GL_RGB, texWidth, texHeight, 0,
                 bytesPerPixel == 4 ? GL_BGRA : GL_BGR, GL_UNSIGNED_BYTE, nullptr);
    if (glGetError() != GL_NO_ERROR || !UploadPictureRows(picture, texHeight)) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &name);
        return false;
    }
    SetPlainTextureParameters();
    return TrackMadeTexture(name, false, texId);
}

void Tkd3DScene::TrackTexture(GLuint name, bool keep)
{
    // Names deleted behind the scene's back (by their users) would pile up
    // over a long show: drop them whenever the list has doubled.
    if (texIds_.size() >= compactAt_) {
        texIds_.erase(std::remove_if(texIds_.begin(), texIds_.end(), [](GLuint id) { return !glIsTexture(id); }),
                      texIds_.end());
        // With 600 names left the next sweep comes at 1200; with 300 left, at 1024. The cost of
        // asking GL about every name is thus spread over many additions.
        compactAt_ = std::max<std::size_t>(1024, texIds_.size() * 2);
    }
    texIds_.push_back(name);
    if (!keep)
        return;
    recentTexIds_.push_back(name);
    // Only the two newest kept textures live on (the photo that shows and the
    // one that hides).
    while (recentTexIds_.size() >= 3) {
        const GLuint old = recentTexIds_.front();
        // Taken out here because DeleteTexture removes the name from texIds_ alone.
        recentTexIds_.erase(recentTexIds_.begin());
        DeleteTexture(old);
    }
}

void Tkd3DScene::DeleteTexture(GLuint texId)
{
    if (texId == 0)
        return;
    if (glIsTexture(texId))
        glDeleteTextures(1, &texId);
    // Done even when GL no longer knows the name, so the list does not go on holding one that GL
    // may hand out again.
    texIds_.erase(std::remove(texIds_.begin(), texIds_.end(), texId), texIds_.end());
}

void Tkd3DScene::DeleteAllTextures()
{
    for (GLuint name : texIds_) {
        if (glIsTexture(name))
            glDeleteTextures(1, &name);
    }
    texIds_.clear();
    recentTexIds_.clear();
}

void Tkd3DScene::BindTexture(GLuint texId)
{
    glBindTexture(GL_TEXTURE_2D, texId);
}

void Tkd3DScene::SetBlending(bool enable)
{
    if (enable)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

void Tkd3DScene::SetLights(bool enable)
{
    glLightfv(GL_LIGHT0, GL_AMBIENT, LightAmbient.data());
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LightDiffuse.data());
    glLightfv(GL_LIGHT0, GL_SPECULAR, LightSpecular.data());
    // GL transforms the position by the modelview matrix in force at this call, so the matrix set
    // when SetLights runs decides where the light stands.
    glLightfv(GL_LIGHT0, GL_POSITION, LightPosition.data());
    if (enable) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
    } else {
        // GL_LIGHTING is left as it is; ApplyLighting switches that for each graphic.
        glDisable(GL_LIGHT0);
    }
}

// ---------------------------------------------------------------------------
// Graphic

Tkd3DGraphic::Tkd3DGraphic(Tkd3DScene* scene)
    : Scene(scene)
{
    if (Scene)
        Scene->Attach(this);
}

Tkd3DGraphic::~Tkd3DGraphic()
{
    // Freed directly by its owner: the scene must not keep a dangling entry.
    if (Scene)
        Scene->Detach(this);
}

void Tkd3DGraphic::Release()
{
    if (!Scene) {
        delete this;
        return;
    }
    Tkd3DScene* scene = Scene;
    // A graphic already out of the list may be waiting in disposed_, so a second Release does
    // nothing.
    if (!scene->Detach(this))
        return;
    // Outside a Draw this deletes the object, so nothing may touch its members afterwards.
    scene->Dispose(this);
}

void Tkd3DGraphic::Draw()
{
    // Runs before the blend factors are read, so a handler can still change them for this draw.
    if (OnBeforeDraw)
        OnBeforeDraw(this);
    glBlendFunc(BlendSrc, BlendDst);
}

float Tkd3DGraphic::SceneAlpha() const
{
    return Scene ? Scene->Alpha : 1.0f;
}

TqzPlayClock& Tkd3DGraphic::Clock() const
{
    return Scene ? *Scene->Clock : PlayClock();
}

int Tkd3DGraphic::UsedKeyPoints() const
{
    // Keeps the count within 0 to MaxKeyPoints, whatever was written to KeyPointCount.
    return std::clamp(KeyPointCount, 0, MaxKeyPoints);
}

bool Tkd3DGraphic::DrawsNothing() const
{
    // With source alpha 0, both accepted blends give source x 0 + picture x 1, which leaves the
    // picture as it was. This relies on ClearTextureId naming a texture that is transparent
    // throughout. Depth testing must be off, since a clear pixel could still write depth.
    return ClearTextureId != 0 && TextureId == ClearTextureId && Textured && !DepthTest && BlendSrc == GL_SRC_ALPHA
           && (BlendDst == GL_ONE_MINUS_SRC_ALPHA || BlendDst == GL_ONE);
}

void Tkd3DGraphic::ApplyLighting(const float* colour) const
{
    if (Lit) {
        glEnable(GL_LIGHTING);
        if (ColorMaterial) {
            // The faces and parameters are chosen before the switch is turned on; in the other
            // order GL would copy the current colour into whatever was chosen earlier.
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glColorMaterial(GL_FRONT, GL_AMBIENT);
            glDisable(GL_COLOR_MATERIAL);
            if (!NoMaterial) {
                // GL reads four floats for the diffuse colour, so colour must point to at least
                // four. With NoMaterial set, the material keeps its earlier values.
                glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
                glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &Shininess);
            }
        }
    } else {
        glDisable(GL_LIGHTING);
    }
    if (Textured)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
}

void Tkd3DGraphic::ApplyPose() const
{
    // The move is issued first and the turns after it, so the graphic turns about its own origin
    // and is then put in place.
    glTranslatef(X, Y, Z);
    ApplyRotations(RotationOrder, AngleX, AngleY, AngleZ);
}

void Tkd3DGraphic::RebindTexture(GLuint before)
{
    // before is the id the graphic had when it was last bound; an unchanged id needs no new
    // binding.
    if (TextureId == before || !Textured || !glIsTexture(TextureId))
        return;
    glBindTexture(GL_TEXTURE_2D, TextureId);
    // Tells the scene's Draw that the texture it remembers is no longer the bound one.
    bindingChanged_ = true;
}

// ---------------------------------------------------------------------------
// Free routines

GLuint MakeMipmapTexture(GlTarget& target, int width, int height, GLenum format, const void* pixels)
{
    if (width <= 0 || height <= 0 || !pixels || FormatComponents(format) == 0)
        return 0;
    const GLuint name = NewTextureName(target);
    if (name == 0)
        return 0;
    for (int attempt = 0; attempt <= UploadRetries; ++attempt) {
        if (attempt > 0 && glIsTexture(name)) {
            GLuint old = name;
            glDeleteTextures(1, &old);
        }
        ClearGlErrors();
        // Both must hold: the builder's own result and a clean GL error state. The same name is
        // used for every try, so the one returned is the one first generated.
        if (BuildMipmapTexture(name, width, height, format, pixels) && glGetError() == GL_NO_ERROR)
            return name;
    }
    GLuint failed = name;
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &failed);
    return 0;
}

bool HalveTexture(Bitmap& bitmap)
{
    if (bitmap.IsEmpty())
        return false;
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    // An odd last row or column is dropped, so 5 becomes 2, and a side of 1 stays 1.
    const int w2 = std::max(1, w / 2);
    const int h2 = std::max(1, h / 2);
    const PixelFormat format = bitmap.Format();
    Bitmap half(w2, h2, format);
    if (half.IsEmpty())
        return false;
    if (format == PixelFormat::pf8bit)
        half.SetPalette(bitmap.Palette());
    const int bytes = bitmap.BytesPerPixel();
    for (int y = 0; y < h2; ++y) {
        // The limits matter for a side of 1, where the same row or column is read twice instead of
        // one past the end.
        const std::uint8_t* row0 = bitmap.ScanLine(std::min(2 * y, h - 1));
        const std::uint8_t* row1 = bitmap.ScanLine(std::min(2 * y + 1, h - 1));
        std::uint8_t* out = half.ScanLine(y);
        for (int x = 0; x < w2; ++x) {
            const int x0 = std::min(2 * x, w - 1) * bytes;
            const int x1 = std::min(2 * x + 1, w - 1) * bytes;
            // These bytes are palette indices, and their average would point at an unrelated
            // colour, so the first pixel of each block is taken.
            if (format == PixelFormat::pf8bit) {
                out[x] = row0[x0];
                continue;
            }
            for (int c = 0; c < bytes; ++c)
                out[x * bytes + c] = static_cast<std::uint8_t>((row0[x0 + c] + row0[x1 + c] + row1[x0 + c] + row1[x1 + c]) >> 2);
        }
    }
    // Replaced only when the half is complete, so an early false leaves the caller's bitmap
    // unchanged.
    bitmap = std::move(half);
    return true;
}
