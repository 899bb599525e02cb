// Geometry of the primitives without a GL context: defaults, vertices, texture
// coordinates, colours, the mirror image, sizes through bounds and scales.
#include "gl/Primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Compares within the few units in the last place that EXPECT_FLOAT_EQ allows. A failure is
// reported at a line in here, so the text passed along has to tell which vector was meant.
void ExpectVec(const TVec3& v, float x, float y, float z, const char* what)
{
    EXPECT_FLOAT_EQ(v.X, x) << what;
    EXPECT_FLOAT_EQ(v.Y, y) << what;
    EXPECT_FLOAT_EQ(v.Z, z) << what;
}

void ExpectColor(const TRgba& c, float r, float g, float b, float a, const char* what)
{
    EXPECT_FLOAT_EQ(c.R, r) << what;
    EXPECT_FLOAT_EQ(c.G, g) << what;
    EXPECT_FLOAT_EQ(c.B, b) << what;
    EXPECT_FLOAT_EQ(c.A, a) << what;
}

} // namespace

TEST(Primitives, ConstructorDefaults)
{
    Tkd3DScene scene;
    struct Case {
        const char* Name;
        Tkd3DGraphic* G;
        bool Flat;
    };
    // The order matters: the casts further down take entry 1 for the sphere and entry 2 for the
    // cylinder.
    const Case cases[] = {
        {"box", new Tkd3DBox(&scene), false},
        {"sphere", new Tkd3DSphere(&scene), false},
        {"cylinder", new Tkd3DCyLinder(&scene), false},
        {"rectangle", new Tkd3DRect(&scene), true},
    };
    for (const Case& c : cases) {
        const Tkd3DGraphic& g = *c.G;
        EXPECT_EQ(g.MinX, -1.0f) << c.Name;
        EXPECT_EQ(g.MaxX, 1.0f) << c.Name;
        EXPECT_EQ(g.MinY, -1.0f) << c.Name;
        EXPECT_EQ(g.MaxY, 1.0f) << c.Name;
        // The rectangle has no thickness, so both of its z bounds are 0, and it is also the one
        // that does not collide by default.
        EXPECT_EQ(g.MinZ, c.Flat ? 0.0f : -1.0f) << c.Name;
        EXPECT_EQ(g.MaxZ, c.Flat ? 0.0f : 1.0f) << c.Name;
        ExpectVec({g.X, g.Y, g.Z}, 0, 0, -6, c.Name);
        EXPECT_TRUE(g.Visible) << c.Name;
        EXPECT_FALSE(g.Lit) << c.Name;
        EXPECT_FALSE(g.Textured) << c.Name;
        EXPECT_EQ(g.Collide, !c.Flat) << c.Name;
        EXPECT_FLOAT_EQ(g.GetAlpha(), 1.0f) << c.Name;
    }
    // The test adds nothing to the scene itself: each constructor enters its graphic in the scene
    // it is given.
    EXPECT_EQ(scene.Graphics().size(), 4u);

    auto* sphere = static_cast<Tkd3DSphere*>(cases[1].G);
    EXPECT_EQ(sphere->PolygonMode, static_cast<GLenum>(GLU_FILL));
    EXPECT_EQ(sphere->Radius(), 1.0f);
    EXPECT_EQ(sphere->LongitudeCnt(), 32);
    EXPECT_EQ(sphere->WoofCnt(), 32);
    auto* cylinder = static_cast<Tkd3DCyLinder*>(cases[2].G);
    // Height 2 and radius 1 agree with the bounds of -1 to 1 checked above.
    EXPECT_EQ(cylinder->Height(), 2.0f);
    EXPECT_EQ(cylinder->UnderRadius(), 1.0f);
    EXPECT_EQ(cylinder->TopRadius(), 1.0f);
}

TEST(Primitives, RectangleShowsTheWholeTextureUprightWithCornerColours)
{
    Tkd3DScene scene;
    auto* rect = new Tkd3DRect(&scene);
    // The corners run anticlockwise from the bottom left, with v growing upwards. The other tests
    // index the rectangle's corners in this order too.
    const auto v = rect->PlaneVertices();
    struct Expected {
        float U, V, X, Y, R, G, B;
    };
    const Expected expected[4] = {
        {0, 0, -1, -1, 1, 1, 1},  // bottom-left, white
        {1, 0, 1, -1, 0, 0, 1},   // bottom-right, blue
        {1, 1, 1, 1, 0, 1, 0},    // top-right, green
        {0, 1, -1, 1, 1, 0, 0},   // top-left, red
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].U, expected[i].U) << i;
        EXPECT_EQ(v[i].V, expected[i].V) << i;
        ExpectVec(v[i].Pos, expected[i].X, expected[i].Y, 0, "corner");
        ExpectColor(v[i].Color, expected[i].R, expected[i].G, expected[i].B, 1, "corner");
    }
    // The normal is not of unit length.
    ExpectVec(rect->PlaneNormal(), 1, 1, 1, "normal");

    // The scene's opacity is multiplied into every colour sent.
    scene.Alpha = 0.5f;
    // SetColor gives all four corners the same colour. The alpha sent is 0.8 * 0.5 = 0.4, while
    // red, green and blue stay as they were set.
    rect->SetColor(0.2f, 0.4f, 0.6f, 0.8f);
    // The members are left, top, right and bottom: corner 0 gets (0.25, 0.125) and corner 2 gets
    // (0.5, 0.75).
    rect->TexRect = {0.25f, 0.75f, 0.5f, 0.125f};
    const auto w = rect->PlaneVertices();
    ExpectColor(w[2].Color, 0.2f, 0.4f, 0.6f, 0.4f, "scene alpha");
    EXPECT_EQ(w[0].U, 0.25f);
    EXPECT_EQ(w[0].V, 0.125f);
    EXPECT_EQ(w[2].U, 0.5f);
    EXPECT_EQ(w[2].V, 0.75f);
}

TEST(Primitives, RectangleSizesMoveCornersAndBounds)
{
    Tkd3DScene scene;
    auto* rect = new Tkd3DRect(&scene);
    // Each size is laid evenly around 0, so a width of 4 gives -2 to 2 and a height of 3 gives
    // -1.5 to 1.5.
    rect->SetWidth(4);
    rect->SetHeight(3);
    rect->SetDepth(2);
    EXPECT_EQ(rect->MinX, -2.0f);
    EXPECT_EQ(rect->MaxX, 2.0f);
    EXPECT_EQ(rect->MinY, -1.5f);
    EXPECT_EQ(rect->MaxY, 1.5f);
    EXPECT_EQ(rect->MinZ, -1.0f);
    EXPECT_EQ(rect->MaxZ, 1.0f);
    ExpectVec(rect->Corners[0], -2, -1.5f, 0, "bottom-left");
    ExpectVec(rect->Corners[1], 2, -1.5f, 0, "bottom-right");
    ExpectVec(rect->Corners[2], 2, 1.5f, 0, "top-right");
    ExpectVec(rect->Corners[3], -2, 1.5f, 0, "top-left: the depth moves no corner");
    EXPECT_EQ(rect->GetWidth(), 4.0f);
    EXPECT_EQ(rect->GetHeight(), 3.0f);
    // The depth is read from the z bounds, as the corners all stay at z = 0.
    EXPECT_EQ(rect->GetDepth(), 2.0f);
}

TEST(Primitives, SetAlphaClampsOnlyFromAbove)
{
    Tkd3DScene scene;
    // Declared after the scene, so the graphics are destroyed before the scene they were built
    // with.
    const std::unique_ptr<Tkd3DGraphic> graphics[] = {
        std::make_unique<Tkd3DBox>(&scene), std::make_unique<Tkd3DSphere>(&scene),
        std::make_unique<Tkd3DCyLinder>(&scene), std::make_unique<Tkd3DRect>(&scene)};
    for (const auto& g : graphics) {
        g->SetAlpha(1.5f);
        EXPECT_FLOAT_EQ(g->GetAlpha(), 1.0f);
        // A negative alpha passes through unchanged; only values above 1 are cut.
        g->SetAlpha(-0.2f);
        EXPECT_FLOAT_EQ(g->GetAlpha(), -0.2f);
        g->SetColor(0.1f, 0.2f, 0.3f, 0.7f);
        EXPECT_FLOAT_EQ(g->GetAlpha(), 0.7f);
    }
    // Box and rectangle report the mean of their faces' and corners' alphas.
    auto* rect = new Tkd3DRect(&scene);
    // One corner of four is clear: (0 + 1 + 1 + 1) / 4 = 0.75.
    rect->CornerColors[0].A = 0;
    EXPECT_FLOAT_EQ(rect->GetAlpha(), 0.75f);
    auto* box = new Tkd3DBox(&scene);
    // One face of six is changed: (5 * 1 + 0.4) / 6 = 0.9.
    box->FaceColors[FaceLeft].A = 0.4f;
    EXPECT_FLOAT_EQ(box->GetAlpha(), 0.9f);
}

TEST(Primitives, MirrorImageHangsBelowAndFades)
{
    Tkd3DScene scene;
    scene.Alpha = 0.5f;  // not applied to the mirror image
    auto* rect = new Tkd3DRect(&scene);
    rect->SetHeight(2);
    rect->Reflect = true;
    // Only the top-left corner gets this colour, so the checks below show that the whole image is
    // coloured from it and not from the corners nearest to each vertex.
    rect->CornerColors[3] = {0.9f, 0.8f, 0.7f, 0.8f};
    // The order differs from PlaneVertices: these four start at the top left and run clockwise.
    const auto m = rect->ReflectionVertices();
    // The lower half of the picture, upside down: v from 0 at the top edge to
    // 0.5 at the bottom edge.
    EXPECT_EQ(m[0].U, 0.0f);
    EXPECT_EQ(m[0].V, 0.0f);
    EXPECT_EQ(m[1].U, 1.0f);
    EXPECT_EQ(m[1].V, 0.0f);
    EXPECT_FLOAT_EQ(m[2].V, 0.5f);
    EXPECT_FLOAT_EQ(m[3].V, 0.5f);
    // The rectangle ends at y = -1. The image starts 0.05 below that and is half as high as the
    // rectangle, so it reaches from -1.05 to -2.05.
    ExpectVec(m[0].Pos, -1, -1.05f, 0, "top-left of the image");
    ExpectVec(m[1].Pos, 1, -1.05f, 0, "top-right of the image");
    ExpectVec(m[2].Pos, 1, -2.05f, 0, "bottom-right of the image");
    ExpectVec(m[3].Pos, -1, -2.05f, 0, "bottom-left of the image");
    // 0.75 * 0.8 = 0.6. The scene's 0.5 would have made it 0.3.
    ExpectColor(m[0].Color, 0.9f, 0.8f, 0.7f, 0.6f, "top edge: 3/4 of the top-left corner's alpha");
    ExpectColor(m[2].Color, 0.9f, 0.8f, 0.7f, 0.0f, "bottom edge: clear");

    // A part of the texture: the image shows the bottom fraction of that part.
    rect->TexRect = {0.5f, 0.9f, 1.0f, 0.1f};
    // A quarter of the part's height is 0.25 * (0.9 - 0.1) = 0.2, so v runs from 0.1 to 0.3. On
    // screen the image is 0.25 * 2 = 0.5 high and ends at -1.55.
    rect->ReflectHeight = 0.25f;
    const auto p = rect->ReflectionVertices();
    EXPECT_FLOAT_EQ(p[0].V, 0.1f);
    EXPECT_FLOAT_EQ(p[3].V, 0.3f);
    EXPECT_FLOAT_EQ(p[3].Pos.Y, -1.55f);
}

TEST(Primitives, BoxFacesInDrawingOrder)
{
    Tkd3DScene scene;
    scene.Alpha = 0.5f;
    auto* box = new Tkd3DBox(&scene);
    // Three different sizes give the half extents 2, 1 and 3, so a mix-up of axes shows in the
    // corners.
    box->SetWidth(4);
    box->SetHeight(2);
    box->SetDepth(6);
    box->FaceRects[FaceFront] = {0.1f, 0.9f, 0.6f, 0.2f};
    const auto faces = box->Faces();

    struct Expected {
        // The index of the face's entry in FaceColors and FaceRects, which is separate from the
        // face's place in the drawing order.
        int Record;
        float R, G, B;
        TVec3 Normal;
    };
    // Red top and bottom, green front and back, blue left and right.
    const Expected expected[6] = {
        {FaceBottom, 1, 0, 0, {0, -2, 0}}, {FaceTop, 1, 0, 0, {0, 2, 0}},  {FaceFront, 0, 1, 0, {0, 0, -4}},
        {FaceBack, 0, 1, 0, {0, 0, 4}},    {FaceRight, 0, 0, 1, {3, 0, 0}}, {FaceLeft, 0, 0, 1, {-3, 0, 0}},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(faces[i].Record, expected[i].Record) << i;
        // Textures are numbered by place in the drawing order, not looked up through Record.
        EXPECT_EQ(faces[i].TextureIndex, i) << i;
        ExpectColor(faces[i].Color, expected[i].R, expected[i].G, expected[i].B, 0.5f, "face colour");
        // The normals point out of the box but are not of unit length, so the expected values
        // carry their lengths as well.
        ExpectVec(faces[i].Normal, expected[i].Normal.X, expected[i].Normal.Y, expected[i].Normal.Z, "normal");
    }

    // The front face (z = MinZ) with its own texture rectangle.
    const TBoxFace& front = faces[2];
    // Each face lists its corners as left bottom, right bottom, right top, left top, with left and
    // right meant along the face itself.
    ExpectVec(front.Corners[0].Pos, -2, -1, -3, "front (L, B)");
    ExpectVec(front.Corners[1].Pos, 2, -1, -3, "front (R, B)");
    ExpectVec(front.Corners[2].Pos, 2, 1, -3, "front (R, T)");
    ExpectVec(front.Corners[3].Pos, -2, 1, -3, "front (L, T)");
    EXPECT_FLOAT_EQ(front.Corners[0].U, 0.1f);
    EXPECT_FLOAT_EQ(front.Corners[0].V, 0.2f);
    EXPECT_FLOAT_EQ(front.Corners[2].U, 0.6f);
    EXPECT_FLOAT_EQ(front.Corners[2].V, 0.9f);

    // The right face lies at x = MaxX and runs from the front to the back.
    const TBoxFace& right = faces[4];
    ExpectVec(right.Corners[0].Pos, 2, -1, -3, "right (L, B)");
    ExpectVec(right.Corners[2].Pos, 2, 1, 3, "right (R, T)");
    // Only the front face was given a rectangle of its own, so this one still spans the whole
    // texture.
    EXPECT_EQ(right.Corners[0].U, 0.0f);
    EXPECT_EQ(right.Corners[2].V, 1.0f);
}

TEST(Primitives, SphereAndCylinderSizesGoThroughTheScale)
{
    Tkd3DScene scene;
    auto* sphere = new Tkd3DSphere(&scene);
    // A sphere of radius 1 is 2 wide, so a width of 4 needs a scale of 4 / 2 = 2. The radius
    // stays, and the bounds follow the scaled size.
    sphere->SetWidth(4);
    EXPECT_FLOAT_EQ(sphere->ScaleX, 2);
    EXPECT_FLOAT_EQ(sphere->GetWidth(), 4);
    EXPECT_FLOAT_EQ(sphere->MaxX, 2);
    sphere->SetHeight(1);
    sphere->SetDepth(3);
    EXPECT_FLOAT_EQ(sphere->GetHeight(), 1);
    EXPECT_FLOAT_EQ(sphere->GetDepth(), 3);

    auto* cylinder = new Tkd3DCyLinder(&scene);
    // With a top radius of 0.5 and an under radius of 1, the scale is 4 / (2 * 1) = 2: the
    // narrower end does not decide the width.
    cylinder->SetTopRadius(0.5f);
    cylinder->SetWidth(4);
    EXPECT_FLOAT_EQ(cylinder->ScaleX, 2);
    EXPECT_FLOAT_EQ(cylinder->GetWidth(), 2);  // the getters ignore the scale
    // 1 / 2 gives a scale of 0.5, while GetDepth still reports the unscaled 2.
    cylinder->SetDepth(1);
    EXPECT_FLOAT_EQ(cylinder->ScaleZ, 0.5f);
    EXPECT_FLOAT_EQ(cylinder->GetDepth(), 2);

    // A radius of 0 has no scale that would give a size: the scale stays.
    sphere->SetRadius(0);
    sphere->SetWidth(4);
    EXPECT_FLOAT_EQ(sphere->ScaleX, 2);
    cylinder->SetTopRadius(0);
    // Both radii must be 0 for the cylinder to lose its width, as either one alone would still
    // give a size.
    cylinder->SetUnderRadius(0);
    cylinder->SetWidth(8);
    EXPECT_FLOAT_EQ(cylinder->ScaleX, 2);
    EXPECT_TRUE(std::isfinite(cylinder->MaxX));
}

TEST(Primitives, CylinderHeightAndRadiusSetters)
{
    Tkd3DScene scene;
    auto* cylinder = new Tkd3DCyLinder(&scene);
    // A value that SetHeight would not produce, so it shows whether the bounds were written.
    cylinder->MinY = -7;
    cylinder->SetHeight(2);  // the current height: nothing changes
    EXPECT_EQ(cylinder->MinY, -7.0f);
    cylinder->SetHeight(3);
    EXPECT_EQ(cylinder->MinY, -1.5f);
    EXPECT_EQ(cylinder->MaxY, 1.5f);
    EXPECT_EQ(cylinder->GetHeight(), 3.0f);

    // Odd bounds again, this time to show the opposite: SetUnderRadius writes them even when the
    // radius is unchanged.
    cylinder->MinX = -9;
    cylinder->MaxZ = 9;
    cylinder->SetUnderRadius(1);  // the current radius still resets the bounds
    EXPECT_EQ(cylinder->MinX, -1.0f);
    EXPECT_EQ(cylinder->MaxZ, 1.0f);
    cylinder->SetUnderRadius(1.5f);
    EXPECT_EQ(cylinder->MaxX, 1.5f);
    EXPECT_EQ(cylinder->MinZ, -1.5f);
    // The top radius is still 1, so the width comes from the wider end: 2 * 1.5 = 3.
    EXPECT_EQ(cylinder->GetWidth(), 3.0f);
}

TEST(Primitives, QuadricTextureCoordinatesLandOnTheTextureRectangle)
{
    // A default rectangle covers the whole texture, so the transform must change nothing.
    const TQuadricTexTransform whole = QuadricTexTransform(TTexRect{});
    EXPECT_EQ(whole.TranslateU, 0.0f);
    EXPECT_EQ(whole.TranslateV, 0.0f);
    EXPECT_EQ(whole.ScaleU, 1.0f);
    EXPECT_EQ(whole.ScaleV, 1.0f);
    // The shift goes to the left and bottom edges, and the scale is right - left and top - bottom.
    // A coordinate of (1, 1) lands on 0.25 + 0.25 = 0.5 and 0.5 + 0.25 = 0.75.
    const TQuadricTexTransform part = QuadricTexTransform(TTexRect{0.25f, 0.75f, 0.5f, 0.5f});
    EXPECT_FLOAT_EQ(part.TranslateU, 0.25f);
    EXPECT_FLOAT_EQ(part.TranslateV, 0.5f);
    EXPECT_FLOAT_EQ(part.ScaleU, 0.25f);
    EXPECT_FLOAT_EQ(part.ScaleV, 0.25f);
}
