/*
 * Draws boxes, spheres, cylinders and four-cornered planes with immediate-mode OpenGL, so a GL
 * context must be current. The Draw methods share one course: the base Draw, a pushed matrix, pose
 * and lighting, the geometry, the matrix popped, then the OnDraw callback. Scene opacity is
 * multiplied in while drawing, which leaves the stored colours as they were set. Spheres and
 * cylinders can keep their tessellation in a display list, which the setters of their radii and
 * height drop. Planes also check whether blending can be skipped, and may add a fading mirror
 * image below themselves.
 */
#include "gl/Primitives.h"

#include <algorithm>

namespace {

TRgba WithAlpha(const TRgba& c, float alpha)
{
    return {c.R, c.G, c.B, alpha};
}

// Every colour's opacity, held at most 1.
template <std::size_t N>
void SetColorsAlpha(std::array<TRgba, N>& colors, float alpha)
{
    for (TRgba& c : colors)
        c.A = std::min(alpha, 1.0f);
}

// Reads one opacity back from colours that may differ: four faces at 1 and two at 0 give about
// 0.67. Writing that value back through SetAlpha would level them.
template <std::size_t N>
float MeanAlpha(const std::array<TRgba, N>& colors)
{
    float sum = 0;
    for (const TRgba& c : colors)
        sum += c.A;
    return sum / N;
}

// With lighting on, GL takes the surface colour from the material and not from glColor unless
// colour tracking is enabled, so the diffuse material is sent as well when asked for.
void SendColor(const TRgba& c, bool material)
{
    glColor4f(c.R, c.G, c.B, c.A);
    if (material) {
        const float v[4] = {c.R, c.G, c.B, c.A};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, v);
    }
}

// glVertex3f takes up the texture coordinate, colour and normal current at that moment, so the
// coordinate has to go first.
void SendVertex(const TQuadVertex& v)
{
    glTexCoord2f(v.U, v.V);
    glVertex3f(v.Pos.X, v.Pos.Y, v.Pos.Z);
}

// The defaults every primitive starts from.
void InitPrimitive(Tkd3DGraphic& g, bool flat)
{
    g.MinX = -1;
    g.MaxX = 1;
    g.MinY = -1;
    g.MaxY = 1;
    g.MinZ = flat ? 0.0f : -1.0f;
    g.MaxZ = flat ? 0.0f : 1.0f;
    g.X = 0;
    g.Y = 0;
    g.Z = -6;
    g.Visible = true;
    g.Lit = false;
    g.Textured = false;
    g.AngleX = 0;
    g.AngleY = 0;
    g.AngleZ = 0;
    g.RotationOrder = 0;
    g.Collide = !flat;
}

// Tessellates one quadric with the graphic's GLU draw style, compiling it into
// a display list first when asked to, or calling the list made before.
template <typename Tessellate>
void DrawQuadric(GLuint& displayList, bool useDisplayList, GLenum drawStyle, Tessellate tessellate)
{
    // glIsList also catches a name that the current context does not know; such a list is compiled
    // anew under a new name.
    if (useDisplayList && displayList != 0 && glIsList(displayList)) {
        glCallList(displayList);
        return;
    }
    bool compiling = false;
    if (useDisplayList) {
        // A result of 0 means that no list could be made; the quadric is then simply drawn
        // directly, and the next call tries again.
        displayList = glGenLists(1);
        if (displayList != 0) {
            // Compile and execute together, so that the frame that builds the list shows the shape
            // too.
            glNewList(displayList, GL_COMPILE_AND_EXECUTE);
            compiling = true;
        }
    }
    if (GLUquadric* quadric = gluNewQuadric()) {
        gluQuadricDrawStyle(quadric, drawStyle);
        gluQuadricNormals(quadric, GLU_SMOOTH);
        // Texture coordinates are generated whether or not a texture is in use, so a compiled list
        // stays good when texturing is switched later.
        gluQuadricTexture(quadric, GL_TRUE);
        tessellate(quadric);
        gluDeleteQuadric(quadric);
    }
    // A list once opened must be closed even if gluNewQuadric returned null, or the GL commands
    // that follow would be recorded into it.
    if (compiling)
        glEndList();
}

// The name is zeroed in either case, which makes the next draw with lists enabled compile a new
// one.
void DeleteDisplayList(GLuint& displayList)
{
    if (displayList != 0 && glIsList(displayList))
        glDeleteLists(displayList, 1);
    displayList = 0;
}

// The quadric's colour, texture matrix and scale around a tessellation.
template <typename Tessellate>
void DrawQuadricGraphic(const TRgba& colour, float sceneAlpha, float sx, float sy, float sz, const TTexRect& texRect,
                        Tessellate tessellate)
{
    // Colour, scale and texture matrix are set outside the display list, so they can change from
    // frame to frame without a new tessellation. Radius, height, subdivision and draw style are
    // compiled in and show a change only once the list has been dropped.
    const TRgba c = WithAlpha(colour, colour.A * sceneAlpha);
    glColor4f(c.R, c.G, c.B, c.A);
    glScalef(sx, sy, sz);
    const TQuadricTexTransform t = QuadricTexTransform(texRect);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // GL applies the last matrix call first, so a coordinate is scaled and then moved. With Left
    // 0.25 and Right 0.75, u = 1 becomes 1 x 0.5 + 0.25 = 0.75.
    glTranslatef(t.TranslateU, t.TranslateV, 0);
    glScalef(t.ScaleU, t.ScaleV, 0);
    tessellate();
    // The texture matrix goes back to identity because planes and boxes send final coordinates.
    // Modelview must be the current mode on return, since the caller's glPopMatrix acts on
    // whichever stack is selected.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace

// Maps the quadric's own 0..1 coordinates onto the rectangle: u runs from Left to Right, and v = 0
// lands on Bottom, v = 1 on Top. A rectangle with its sides swapped gives a negative scale and so
// a mirrored picture.
TQuadricTexTransform QuadricTexTransform(const TTexRect& rect)
{
    return {rect.Left, rect.Bottom, rect.Right - rect.Left, rect.Top - rect.Bottom};
}

// ---------------------------------------------------------------------------
// Box

Tkd3DBox::Tkd3DBox(Tkd3DScene* scene)
    : Tkd3DGraphic(scene)
{
    InitPrimitive(*this, false);
    FaceColors = {TRgba{1, 0, 0, 1}, TRgba{1, 0, 0, 1}, TRgba{0, 1, 0, 1},
                  TRgba{0, 1, 0, 1}, TRgba{0, 0, 1, 1}, TRgba{0, 0, 1, 1}};
}

void Tkd3DBox::SetAlpha(float a)
{
    SetColorsAlpha(FaceColors, a);
}

void Tkd3DBox::SetColor(float r, float g, float b, float a)
{
    FaceColors.fill({r, g, b, a});
}

float Tkd3DBox::GetAlpha() const
{
    return MeanAlpha(FaceColors);
}

// Centres the box on its own origin along X, so an off-centre extent set earlier is lost: a width
// of 3 gives -1.5 to 1.5. Height and depth work the same way on their axes.
void Tkd3DBox::SetWidth(float w)
{
    MinX = -w / 2;
    MaxX = w / 2;
}

void Tkd3DBox::SetHeight(float h)
{
    MinY = -h / 2;
    MaxY = h / 2;
}

void Tkd3DBox::SetDepth(float d)
{
    MinZ = -d / 2;
    MaxZ = d / 2;
}

// Computes the six quads from the current bounds without touching GL, so bounds, colours and
// rectangles take effect at the next Draw with nothing cached.
std::array<TBoxFace, 6> Tkd3DBox::Faces() const
{
    const float cx = (MinX + MaxX) / 2;
    const float cy = (MinY + MaxY) / 2;
    const float cz = (MinZ + MaxZ) / 2;
    const float sceneAlpha = SceneAlpha();

    struct Layout {
        int Record;
        TVec3 Normal;
        TVec3 Corners[4];  // for (L, B), (R, B), (R, T), (L, T)
    };
    // The row number becomes the face's TextureIndex, while colours and texture rectangles are
    // looked up by Record. Reordering the rows would therefore move textures to other faces but
    // leave colours and rectangles in place.
    const Layout layouts[6] = {
        {FaceBottom, {cx, MinY - 1, cz}, {{MinX, MinY, MaxZ}, {MaxX, MinY, MaxZ}, {MaxX, MinY, MinZ}, {MinX, MinY, MinZ}}},
        {FaceTop, {cx, MaxY + 1, cz}, {{MinX, MaxY, MaxZ}, {MaxX, MaxY, MaxZ}, {MaxX, MaxY, MinZ}, {MinX, MaxY, MinZ}}},
        {FaceFront, {cx, cy, MinZ - 1}, {{MinX, MinY, MinZ}, {MaxX, MinY, MinZ}, {MaxX, MaxY, MinZ}, {MinX, MaxY, MinZ}}},
        {FaceBack, {cx, cy, MaxZ + 1}, {{MinX, MinY, MaxZ}, {MaxX, MinY, MaxZ}, {MaxX, MaxY, MaxZ}, {MinX, MaxY, MaxZ}}},
        {FaceRight, {MaxX + 1, cy, cz}, {{MaxX, MinY, MinZ}, {MaxX, MinY, MaxZ}, {MaxX, MaxY, MaxZ}, {MaxX, MaxY, MinZ}}},
        {FaceLeft, {MinX - 1, cy, cz}, {{MinX, MinY, MinZ}, {MinX, MinY, MaxZ}, {MinX, MaxY, MaxZ}, {MinX, MaxY, MinZ}}},
    };

    std::array<TBoxFace, 6> faces;
    for (int i = 0; i < 6; ++i) {
        const Layout& l = layouts[i];
        TBoxFace& f = faces[i];
        f.Record = l.Record;
        f.TextureIndex = i;
        f.Normal = l.Normal;
        const TRgba& stored = FaceColors[l.Record];
        f.Color = WithAlpha(stored, stored.A * sceneAlpha);
        const TTexRect& r = FaceRects[l.Record];
        // The u and v values follow the corner order given in Layout, so the three arrays must be
        // changed together.
        const float u[4] = {r.Left, r.Right, r.Right, r.Left};
        const float v[4] = {r.Bottom, r.Bottom, r.Top, r.Top};
        for (int k = 0; k < 4; ++k)
            f.Corners[k] = {u[k], v[k], l.Corners[k], f.Color};
    }
    return faces;
}

void Tkd3DBox::Draw()
{
    Tkd3DGraphic::Draw();
    glPushMatrix();
    ApplyPose();
    // The address of R is passed where the quadrics pass an array of four floats, so TRgba has to
    // keep R, G, B and A next to each other in that order.
    ApplyLighting(&FaceColors[FaceTop].R);
    glPolygonMode(GL_FRONT_AND_BACK, PolygonMode);

    const bool material = SendsMaterial();
    // Remembers that a face has replaced the box's texture, so that the next face without its own
    // gets the shared one back, and a run of such faces binds nothing.
    bool ownBound = false;
    for (const TBoxFace& face : Faces()) {
        const int t = face.TextureIndex;
        // glIsTexture is false for 0 and for deleted names, and such a face falls back to the
        // box's texture.
        const bool own = Textured && FaceTextured[t] && glIsTexture(FaceTextures[t]);
        if (own) {
            glBindTexture(GL_TEXTURE_2D, FaceTextures[t]);
            ownBound = true;
            // The last face drawn may leave its own texture bound after the loop, and this flag
            // records that the binding was altered.
            bindingChanged_ = true;
        } else if (ownBound) {
            // Back to the box's texture; a name GL does not know is never bound
            // (binding it would make an empty texture of it).
            glBindTexture(GL_TEXTURE_2D, glIsTexture(TextureId) ? TextureId : 0);
            ownBound = false;
        }
        // Begin and end enclose a single face because GL does not allow a texture to be bound
        // between them.
        glBegin(GL_QUADS);
        SendColor(face.Color, material);
        glNormal3f(face.Normal.X, face.Normal.Y, face.Normal.Z);
        for (const TQuadVertex& v : face.Corners)
            SendVertex(v);
        glEnd();
    }

    // The polygon mode is global GL state; left as lines or points it would carry over to whatever
    // is drawn next.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPopMatrix();
    // The callback runs after the pop, so it sees the caller's matrix and not the box's pose.
    if (OnDraw)
        OnDraw(this);
}

// ---------------------------------------------------------------------------
// Quadric base of the sphere and the cylinder

Tkd3DQuadric::Tkd3DQuadric(Tkd3DScene* scene)
    : Tkd3DGraphic(scene)
{
    InitPrimitive(*this, false);
    // For quadrics this field holds a GLU draw style, which goes to gluQuadricDrawStyle and not to
    // glPolygonMode as it does for boxes and planes.
    PolygonMode = GLU_FILL;
}

// Deleting the list is a GL call, so the context that owns it should still be current when the
// object goes.
Tkd3DQuadric::~Tkd3DQuadric()
{
    DropDisplayList();
}

void Tkd3DQuadric::DropDisplayList()
{
    DeleteDisplayList(DisplayList);
}

void Tkd3DQuadric::SetScale(float sx, float sy, float sz)
{
    ScaleX = sx;
    ScaleY = sy;
    ScaleZ = sz;
    MinX *= sx;
    MaxX *= sx;
    MinY *= sy;
    MaxY *= sy;
    MinZ *= sz;
    MaxZ *= sz;
}

// ---------------------------------------------------------------------------
// Sphere

Tkd3DSphere::Tkd3DSphere(Tkd3DScene* scene)
    : Tkd3DQuadric(scene)
{
}

// Width is reached by scaling, not by a new radius: with radius 2, a width of 6 sets ScaleX to
// 1.5. The display list stays valid because the scale is applied outside it. A zero radius has no
// size to scale from, and the call does nothing.
void Tkd3DSphere::SetWidth(float w)
{
    if (radius_ != 0)
        SetScale(w / (2 * radius_), ScaleY, ScaleZ);
}

void Tkd3DSphere::SetHeight(float h)
{
    if (radius_ != 0)
        SetScale(ScaleX, h / (2 * radius_), ScaleZ);
}

void Tkd3DSphere::SetDepth(float d)
{
    if (radius_ != 0)
        SetScale(ScaleX, ScaleY, d / (2 * radius_));
}

// The scales are kept, so the drawn width, height and depth grow in proportion to the radius. An
// unchanged value returns early to save the compiled list.
void Tkd3DSphere::SetRadius(float radius)
{
    if (radius == radius_)
        return;
    radius_ = radius;
    DropDisplayList();
}

void Tkd3DSphere::Draw()
{
    Tkd3DGraphic::Draw();
    glPushMatrix();
    ApplyPose();
    // The lighting colour carries the scene opacity too, so that lit and unlit spheres fade alike.
    const float colour[4] = {Color.R, Color.G, Color.B, Color.A * SceneAlpha()};
    ApplyLighting(colour);
    DrawQuadricGraphic(Color, SceneAlpha(), ScaleX, ScaleY, ScaleZ, TexRect, [this] {
        // The inner lambda runs only when there is no list to replay; otherwise the stored
        // tessellation is drawn.
        DrawQuadric(DisplayList, UseDisplayList, PolygonMode, [this](GLUquadric* q) {
            gluSphere(q, radius_, longitudeCnt_, woofCnt_);
        });
    });
    glPopMatrix();
    if (OnDraw)
        OnDraw(this);
}

// ---------------------------------------------------------------------------
// Cylinder

Tkd3DCyLinder::Tkd3DCyLinder(Tkd3DScene* scene)
    : Tkd3DQuadric(scene)
{
}

// Scales X against twice MaxRadius(), so a cylinder with no radius is left alone instead of
// dividing by zero.
void Tkd3DCyLinder::SetWidth(float w)
{
    if (MaxRadius() != 0)
        SetScale(w / (2 * MaxRadius()), ScaleY, ScaleZ);
}

void Tkd3DCyLinder::SetDepth(float d)
{
    if (MaxRadius() != 0)
        SetScale(ScaleX, ScaleY, d / (2 * MaxRadius()));
}

// Unlike width and depth, the height is an argument of the tessellation itself, so a new value
// drops the list and leaves ScaleY alone.
void Tkd3DCyLinder::SetHeight(float h)
{
    if (h == height_)
        return;
    height_ = h;
    DropDisplayList();
    MinY = -h / 2;
    MaxY = h / 2;
}

void Tkd3DCyLinder::SetUnderRadius(float radius)
{
    if (radius != underRadius_) {
        underRadius_ = radius;
        DropDisplayList();
    }
    // The bounds are written even when the radius is unchanged, which replaces any X and Z bounds
    // that SetScale had changed.
    MinX = -radius;
    MaxX = radius;
    MinZ = -radius;
    MaxZ = radius;
}

void Tkd3DCyLinder::SetTopRadius(float radius)
{
    if (radius == topRadius_)
        return;
    topRadius_ = radius;
    DropDisplayList();
}

void Tkd3DCyLinder::Draw()
{
    Tkd3DGraphic::Draw();
    glPushMatrix();
    ApplyPose();
    const float colour[4] = {Color.R, Color.G, Color.B, Color.A * SceneAlpha()};
    ApplyLighting(colour);
    DrawQuadricGraphic(Color, SceneAlpha(), ScaleX, ScaleY, ScaleZ, TexRect, [this] {
        DrawQuadric(DisplayList, UseDisplayList, PolygonMode, [this](GLUquadric* q) {
            // gluCylinder makes the side wall only; the two ends stay open.
            gluCylinder(q, underRadius_, topRadius_, height_, longitudeCnt_, woofCnt_);
        });
    });
    glPopMatrix();
    if (OnDraw)
        OnDraw(this);
}

// ---------------------------------------------------------------------------
// Rectangle

Tkd3DRect::Tkd3DRect(Tkd3DScene* scene)
    : Tkd3DGraphic(scene)
{
    InitPrimitive(*this, true);
    // The corners run bottom left, bottom right, top right, top left. Colours, texture
    // coordinates, the setters and the mirror image rely on this order.
    Corners = {TVec3{-1, -1, 0}, TVec3{1, -1, 0}, TVec3{1, 1, 0}, TVec3{-1, 1, 0}};
    CornerColors = {TRgba{1, 1, 1, 1}, TRgba{0, 0, 1, 1}, TRgba{0, 1, 0, 1}, TRgba{1, 0, 0, 1}};
}

void Tkd3DRect::SetAlpha(float a)
{
    SetColorsAlpha(CornerColors, a);
}

void Tkd3DRect::SetColor(float r, float g, float b, float a)
{
    CornerColors.fill({r, g, b, a});
}

float Tkd3DRect::GetAlpha() const
{
    return MeanAlpha(CornerColors);
}

// Draw uses the corners and not the bounds, so both are written to keep them in step. Corners 0
// and 3 form the left edge, 1 and 2 the right; a slant given to the corners in X is lost.
void Tkd3DRect::SetWidth(float w)
{
    MinX = -w / 2;
    MaxX = w / 2;
    Corners[0].X = -w / 2;
    Corners[3].X = -w / 2;
    Corners[1].X = w / 2;
    Corners[2].X = w / 2;
}

void Tkd3DRect::SetHeight(float h)
{
    MinY = -h / 2;
    MaxY = h / 2;
    Corners[0].Y = -h / 2;
    Corners[1].Y = -h / 2;
    Corners[2].Y = h / 2;
    Corners[3].Y = h / 2;
}

// Only the bounds change; the corners keep their Z, so the plane is drawn as flat as before.
void Tkd3DRect::SetDepth(float d)
{
    MinZ = -d / 2;
    MaxZ = d / 2;
}

std::array<TQuadVertex, 4> Tkd3DRect::PlaneVertices() const
{
    const float sceneAlpha = SceneAlpha();
    const float u[4] = {TexRect.Left, TexRect.Right, TexRect.Right, TexRect.Left};
    const float v[4] = {TexRect.Bottom, TexRect.Bottom, TexRect.Top, TexRect.Top};
    std::array<TQuadVertex, 4> vertices;
    for (int i = 0; i < 4; ++i)
        vertices[i] = {u[i], v[i], Corners[i], WithAlpha(CornerColors[i], CornerColors[i].A * sceneAlpha)};
    return vertices;
}

TVec3 Tkd3DRect::PlaneNormal() const
{
    return {(Corners[1].X - Corners[0].X) / 2, (Corners[3].Y - Corners[0].Y) / 2, Corners[0].Z + 1};
}

// Judges whether the quad hides what is behind it, adds nothing, or really needs blending. It
// reads the live GL state and the bound texture, so it must be called after lighting and texture
// are set up and outside glBegin and glEnd.
TPlaneCover Tkd3DRect::CoverOf(const std::array<TQuadVertex, 4>& vertices) const
{
    // Only source-alpha blending onto the frame is judged, unlit (the light
    // may take its alpha from elsewhere) and with nothing but colour written.
    if (Lit || BlendSrc != GL_SRC_ALPHA || !glIsEnabled(GL_BLEND) || glIsEnabled(GL_DEPTH_TEST)
        || glIsEnabled(GL_STENCIL_TEST))
        return TPlaneCover::Blended;
    // The comparison is exact on purpose: corners at 1 under a scene opacity of 0.5 arrive as 0.5
    // and stay Blended, as does a single corner that differs from the rest.
    const auto allAlpha = [&](float a) {
        return std::all_of(vertices.begin(), vertices.end(), [a](const TQuadVertex& v) { return v.Color.A == a; });
    };
    // Alpha 0 weighs the quad's colour by nothing, whether the frame is kept
    // or added to.
    if ((BlendDst == GL_ONE_MINUS_SRC_ALPHA || BlendDst == GL_ONE) && allAlpha(0.0f))
        return TPlaneCover::Nothing;
    if (BlendDst != GL_ONE_MINUS_SRC_ALPHA || !allAlpha(1.0f))
        return TPlaneCover::Blended;
    // A texture without alpha leaves the colour's alpha as it is.
    if (Textured) {
        // Starts at 1 so that a query that writes nothing counts as a texture with alpha, and
        // blending stays on.
        GLint alphaBits = 1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
        if (alphaBits != 0)
            return TPlaneCover::Blended;
    }
    return TPlaneCover::Opaque;
}

// Hangs a flipped copy below the plane, 0.05 lower, fading from 0.75 of corner 3's opacity to 0.
// With Y from -1 to 1 and ReflectHeight 0.5, it runs from -1.05 down to -2.05; with Bottom 0 and
// Top 1, v goes from 0 at its upper edge to 0.5, so it shows the picture's lower half upside down.
std::array<TQuadVertex, 4> Tkd3DRect::ReflectionVertices() const
{
    const float h = ReflectHeight;
    const float d = Corners[2].Y - Corners[0].Y;
    const float bottomV = TexRect.Bottom - (TexRect.Bottom - TexRect.Top) * h;
    const TRgba& c3 = CornerColors[3];
    const TRgba top = WithAlpha(c3, c3.A * 0.75f);
    const TRgba clear = WithAlpha(c3, 0);
    const float lowY = Corners[1].Y - d * h - 0.05f;
    return {
        TQuadVertex{TexRect.Left, TexRect.Bottom, {Corners[0].X, Corners[0].Y - 0.05f, Corners[0].Z}, top},
        TQuadVertex{TexRect.Right, TexRect.Bottom, {Corners[1].X, Corners[1].Y - 0.05f, Corners[1].Z}, top},
        TQuadVertex{TexRect.Right, bottomV, {Corners[1].X, lowY, Corners[1].Z}, clear},
        TQuadVertex{TexRect.Left, bottomV, {Corners[0].X, lowY, Corners[0].Z}, clear},
    };
}

void Tkd3DRect::Draw()
{
    Tkd3DGraphic::Draw();
    // A plane with an alpha texture is drawn without multisampling.
    const bool singleSample = MultisampleOn && TexBytesPerPixel == 4;
    // The flag also guards the enable at the end, so multisampling is turned back on only if it
    // was turned off here.
    if (singleSample)
        glDisable(GL_MULTISAMPLE);
    glPushMatrix();
    ApplyPose();
    ApplyLighting(&CornerColors[0].R);
    glPolygonMode(GL_FRONT_AND_BACK, PolygonMode);

    const bool material = SendsMaterial();
    const std::array<TQuadVertex, 4> vertices = PlaneVertices();
    const TPlaneCover cover = CoverOf(vertices);
    if (cover != TPlaneCover::Nothing) {
        // An opaque quad blended over the frame gives the same pixels as one
        // written straight; written straight, a software rasteriser can drop
        // what the quad covers instead of shading it first.
        if (cover == TPlaneCover::Opaque)
            glDisable(GL_BLEND);
        glBegin(GL_QUADS);
        const TVec3 n = PlaneNormal();
        glNormal3f(n.X, n.Y, n.Z);
        for (const TQuadVertex& v : vertices) {
            // Colour goes out before its vertex, corner by corner, so GL blends the four colours
            // across the quad.
            SendColor(v.Color, material);
            SendVertex(v);
        }
        glEnd();
        // CoverOf answers Opaque only while blending is enabled, so enabling it again restores the
        // state found on entry.
        if (cover == TPlaneCover::Opaque)
            glEnable(GL_BLEND);
    }

    // A scene opacity of 0 removes the plane but not its mirror image, which uses the stored
    // colours. The image is skipped only when corner 3, the source of its opacity, is clear as
    // well.
    if (Reflect && !(cover == TPlaneCover::Nothing && CornerColors[3].A == 0)) {
        // Pop and push discard the plane's pose but keep the stack depth, so the single pop at the
        // end still balances. The pose is then rebuilt at the same place with the X and Z angles
        // negated.
        if (ReflectMirrorAngles) {
            glPopMatrix();
            glPushMatrix();
            glTranslatef(X, Y, Z);
            ApplyRotations(RotationOrder, -AngleX, AngleY, -AngleZ);
        }
        // The mirror image ignores the scene's opacity and the material.
        glBegin(GL_QUADS);
        for (const TQuadVertex& v : ReflectionVertices()) {
            glColor4f(v.Color.R, v.Color.G, v.Color.B, v.Color.A);
            SendVertex(v);
        }
        glEnd();
    }

    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPopMatrix();
    if (singleSample)
        glEnable(GL_MULTISAMPLE);
    if (OnDraw)
        OnDraw(this);
}
