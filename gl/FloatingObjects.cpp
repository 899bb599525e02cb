/*
 * Packs JPEG thumbnails into one atlas texture and fills the background layer with boxes, spheres,
 * cylinders and flat planes that carry those pictures. MakeFloatingTextures leaves the cell tables
 * and the texture id in the engine's shared floating state; the four setters go through
 * ReplaceFloatingObjects, which copies rectangles and id from that state into new objects. The
 * atlas therefore has to be built before the setters run, and they have to run again after a
 * rebuild for the objects to take the new cells. MakeFloatObjectSpec draws the random sizes, path
 * and timing as plain data, without touching the layer.
 */
#include "gl/FloatingObjects.h"

#include "gl/AnimatedPrimitives.h"
#include "gl/GlTarget.h"
#include "gl/qzSlideClass.h"
#include "imaging/DrawnPicture.h"
#include "imaging/Resample.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "platform/JpegImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The tag of each kind's objects in the background layer, so that a setter
// finds exactly the objects still there (setting up the background frees
// them) and never a pointer of its own that went stale.
constexpr int FloatKeyBase = 0x464C0000;

int KeyOf(TFloatKind kind)
{
    return FloatKeyBase + static_cast<int>(kind);
}

// Turns a whole random draw into steps of 0.1, so Next(3600) gives angles from 0 to 359.9.
float Tenth(int value)
{
    return static_cast<float>(value) / 10.0f;
}

// A picture copied into the atlas at (left, top).
void Blit(const Bitmap& picture, Bitmap& atlas, int left, int top)
{
    // Both bitmaps must hold 3 bytes per pixel. Rows above or below the atlas and columns past its
    // right edge are cut off, but left must not be negative, because it goes straight into the
    // byte offset.
    for (int y = 0; y < picture.Height() && top + y < atlas.Height(); ++y) {
        const int w = std::min(picture.Width(), atlas.Width() - left);
        if (w <= 0 || top + y < 0)
            continue;
        std::memcpy(atlas.ScanLine(top + y) + 3 * left, picture.ScanLine(y), static_cast<size_t>(w) * 3);
    }
}

// Replaces all objects of one kind and leaves the other kinds alone; a count of 0 just removes
// them. Without a background layer nothing happens.
void ReplaceFloatingObjects(TqzSlideClass& engine, TFloatKind kind, int count, const TFloatOptions& options)
{
    if (!engine.BackgroundLayer)
        return;
    Tkd3DScene& layer = *engine.BackgroundLayer;
    // FloatingObjects returns a list of its own, so removing graphics from the layer does not
    // disturb this loop.
    for (Tkd3DGraphic* old : FloatingObjects(engine, kind))
        layer.RemoveGraphic(old);
    TStageRandom& random = StageRandom();
    random.Reseed();
    const TqzFloatingState& atlas = FloatingStateOf(engine);
    // A cell rectangle covers the whole square cell with its back-coloured margin, a picture
    // rectangle just the thumbnail inside it. Spheres and cylinders take the picture rectangles
    // whatever the option says, so no margin shows on their curved surface.
    const std::vector<TTexRect>& rects =
        (options.UsePictureRects || kind == TFloatKind::Sphere || kind == TFloatKind::Cylinder)
            ? atlas.FloatPictureRects
            : atlas.FloatCellRects;
    const int cells = std::min<int>(atlas.FloatCellCount, static_cast<int>(rects.size()));
    const std::int32_t now = engine.Clock().GetPlayMs();
    // Carries each object's PosTo.Z to the next one, so the resting depths of a kind form a rising
    // chain. It starts afresh with each call.
    float previousEndZ = 0;
    for (int j = 0; j < count; ++j) {
        const TFloatObjectSpec spec = MakeFloatObjectSpec(kind, j, previousEndZ, options, cells, now, random);
        previousEndZ = spec.PosTo.Z;
        const bool textured = cells > 0;
        // Cell -1 stands for no picture and yields a default rectangle; it must not reach the
        // index.
        auto rectOf = [&](int cell) { return cell >= 0 ? rects[static_cast<size_t>(cell)] : TTexRect{}; };
        Tkd3DGraphic* g = nullptr;
        // The same object as g, seen through its frame list, so that the delays and textures can
        // be filled in once for all four kinds after the switch.
        TqzFrameList* frames = nullptr;
        const int frameCount = static_cast<int>(spec.FrameDelays.size());
        switch (kind) {
        case TFloatKind::Box: {
            auto* box = new Tqz3DBox(&layer);
            // The frame count is set before the per-frame entries are written, since they are
            // indexed without a range check. The spec has at least one frame, so reading frame 0
            // below is valid.
            box->SetFrameCount(frameCount);
            for (int f = 0; f < frameCount; ++f)
                for (int face = 0; face < 6; ++face)
                    box->FaceFrameRects[static_cast<size_t>(face)][static_cast<size_t>(f)] =
                        rectOf(spec.FrameCells[static_cast<size_t>(f)][static_cast<size_t>(face)]);
            for (int face = 0; face < 6; ++face) {
                box->FaceRects[static_cast<size_t>(face)] = rectOf(spec.FrameCells[0][static_cast<size_t>(face)]);
                box->FaceTextures[static_cast<size_t>(face)] = textured ? atlas.FloatTexture : 0;
                box->FaceTextured[static_cast<size_t>(face)] = textured;
            }
            g = box;
            frames = box;
            break;
        }
        case TFloatKind::Sphere: {
            auto* sphere = new Tqz3DSphere(&layer);
            sphere->SetRadius(spec.Radius);
            sphere->SetFrameCount(frameCount);
            for (int f = 0; f < frameCount; ++f)
                sphere->FrameRects[static_cast<size_t>(f)] = rectOf(spec.FrameCells[static_cast<size_t>(f)][0]);
            sphere->TexRect = sphere->FrameRects[0];
            g = sphere;
            frames = sphere;
            break;
        }
        case TFloatKind::Cylinder: {
            auto* cylinder = new Tqz3DCyLinder(&layer);
            cylinder->SetTopRadius(spec.TopRadius);
            cylinder->SetUnderRadius(spec.UnderRadius);
            cylinder->SetFrameCount(frameCount);
            for (int f = 0; f < frameCount; ++f)
                cylinder->FrameRects[static_cast<size_t>(f)] = rectOf(spec.FrameCells[static_cast<size_t>(f)][0]);
            cylinder->TexRect = cylinder->FrameRects[0];
            g = cylinder;
            frames = cylinder;
            break;
        }
        case TFloatKind::Rect: {
            auto* rect = new Tqz3DRect(&layer);
            rect->SetFrameCount(frameCount);
            for (int f = 0; f < frameCount; ++f)
                rect->FrameRects[static_cast<size_t>(f)] = rectOf(spec.FrameCells[static_cast<size_t>(f)][0]);
            rect->TexRect = rect->FrameRects[0];
            g = rect;
            frames = rect;
            break;
        }
        }
        // Without this key FloatingObjects would not find the object again, and the next setter
        // call would add to the old set instead of replacing it.
        g->Key = KeyOf(kind);
        // A regular cylinder gets its height here and its breadth from the two radii set above. An
        // irregular one takes the separately drawn width, height and depth instead, and its
        // CylinderHeight goes unused.
        if (kind == TFloatKind::Cylinder && spec.CylinderHeight > 0 && !options.Irregular) {
            g->SetHeight(spec.CylinderHeight);
        } else {
            float width = spec.Width;
            float height = spec.Height;
            if (kind == TFloatKind::Rect && options.UsePictureRects && textured) {
                // The plane takes the proportions of its last frame's picture.
                for (int f = 0; f < frameCount; ++f) {
                    const TTexRect t = rectOf(spec.FrameCells[static_cast<size_t>(f)][0]);
                    const float dw = std::fabs(t.Right - t.Left);
                    const float dh = std::fabs(t.Top - t.Bottom);
                    if (dw > dh)
                        height = width * dh / dw;
                    else if (dh > 0)
                        width = height * dw / dh;
                }
            }
            g->SetWidth(width);
            g->SetHeight(height);
            g->SetDepth(spec.Depth);
        }
        // Read back through the getters rather than taken from the spec, because a regular
        // cylinder has no width or depth in its spec.
        g->BaseWidth = g->GetWidth();
        g->BaseHeight = g->GetHeight();
        g->BaseDepth = g->GetDepth();
        g->AppearStartMs = spec.AppearStartMs;
        g->AppearEndMs = spec.AppearEndMs;
        g->ShowEndMs = spec.ShowEndMs;
        g->DisappearEndMs = spec.DisappearEndMs;
        g->Phase = 1;
        g->TargetAlpha = 1;
        g->AlphaFrom = 0;
        g->AlphaTo = 1;
        g->AppearFlags = 25;
        g->ShowFlags = spec.ShowFlags;
        g->DisappearFlags = 9;
        g->RotFrom = spec.RotFrom;
        g->RotTo = spec.RotTo;
        g->RotEnd = spec.RotEnd;
        g->PosFrom = spec.PosFrom;
        g->PosTo = spec.PosTo;
        g->PosEnd = spec.PosEnd;
        // The current position and angles start at the From values, so the object already stands
        // at the beginning of its path before anything moves it.
        g->X = spec.PosFrom.X;
        g->Y = spec.PosFrom.Y;
        g->Z = spec.PosFrom.Z;
        g->AngleX = spec.RotFrom.X;
        g->AngleY = spec.RotFrom.Y;
        g->AngleZ = spec.RotFrom.Z;
        g->PulseSpeed = 0.1f;
        g->Spin = spec.Spin;
        g->Visible = true;
        g->Lit = options.Lit;
        g->Textured = textured;
        g->TextureId = textured ? atlas.FloatTexture : 0;
        g->SetColor(1, 1, 1, 1);
        for (int f = 0; f < frameCount; ++f) {
            // The rectangles were stored per kind above; the delay and the texture complete each
            // frame. All frames share the one atlas texture and differ just in their rectangle.
            frames->FrameDelays[static_cast<size_t>(f)] = spec.FrameDelays[static_cast<size_t>(f)];
            frames->FrameTextures[static_cast<size_t>(f)] = textured ? atlas.FloatTexture : 0;
        }
        frames->CurFrame = 0;
    }
}

}  // namespace

// Picks the smallest grid that holds count cells, each 128 pixels square: 20 pictures give 1024 x
// 512 with 8 across and 4 down. Above 32 the grid stays at 64 cells, so MaxFloatPictures must not
// exceed 64. FloatCellSide has to match these sizes, because MakeFloatingTextures places the cells
// by it.
TFloatAtlasLayout FloatAtlasLayout(int count)
{
    if (count <= 4)
        return {256, 256, 2, 2};
    if (count <= 8)
        return {512, 256, 4, 2};
    if (count <= 16)
        return {512, 512, 4, 4};
    if (count <= 32)
        return {1024, 512, 8, 4};
    return {1024, 1024, 8, 8};
}

// The longer side fills the cell and the other follows in proportion, so small pictures are
// enlarged too. With a side of 128, 400 x 300 becomes 128 x 96. The lower limit of 1 matters for
// very long strips: 3000 x 10 would otherwise round to a height of 0. An empty picture gives an
// empty size.
QSize FloatThumbnailSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    if (width > height) {
        const long double ratio = static_cast<long double>(width) / height;
        return {FloatCellSide, static_cast<int>(std::max<std::int64_t>(1, DelphiRound(FloatCellSide / ratio)))};
    }
    const long double ratio = static_cast<long double>(height) / width;
    return {static_cast<int>(std::max<std::int64_t>(1, DelphiRound(FloatCellSide / ratio))), FloatCellSide};
}

// Returns the indices of the pictures to use, in their original order. Up to MaxFloatPictures all
// are kept and the random source is not touched.
std::vector<int> ChooseFloatPictures(int count, TStageRandom& random)
{
    std::vector<bool> used(static_cast<size_t>(std::max(count, 0)), true);
    if (count > MaxFloatPictures) {
        random.Reseed();
        int toDrop = count - MaxFloatPictures;
        // Each pass flips a coin for every picture still kept and stops as soon as enough are
        // gone. One pass may drop too few, hence the outer loop; the toDrop test in the inner loop
        // keeps the result at exactly MaxFloatPictures.
        while (toDrop > 0) {
            for (int i = 0; i < count && toDrop > 0; ++i) {
                if (used[static_cast<size_t>(i)] && random.Next(2) == 0) {
                    used[static_cast<size_t>(i)] = false;
                    --toDrop;
                }
            }
        }
    }
    std::vector<int> kept;
    for (int i = 0; i < count; ++i)
        if (used[static_cast<size_t>(i)])
            kept.push_back(i);
    return kept;
}

// Converts pixel edges, counted from the top, to texture coordinates, whose vertical axis runs
// upwards. In a 256 x 256 atlas the cell with left 128, top 0, right 256 and bottom 128 gives 0.5,
// 1, 1 and 0.5.
TTexRect AtlasTexRect(int left, int top, int right, int bottom, int aw, int ah)
{
    const float w = static_cast<float>(aw);
    const float h = static_cast<float>(ah);
    return {left / w, 1 - top / h, right / w, 1 - bottom / h};
}

TFloatKindCounts FloatKindCounts(int total, bool cube, bool sphere, bool cone, bool flat)
{
    // Falling back to cubes also keeps the division below from dividing by zero.
    if (!cube && !sphere && !cone && !flat)
        cube = true;
    const int kinds = int(cube) + int(sphere) + int(cone) + int(flat);
    const int each = total / kinds;
    TFloatKindCounts c;
    c.Spheres = sphere ? each : 0;
    c.Cylinders = cone ? each : 0;
    c.Rects = flat ? each : 0;
    // The boxes take the remainder: 10 objects over cubes, spheres and cones give 4, 3 and 3.
    // Without cubes the remainder is left out, so 10 over the other three kinds give 9 objects.
    c.Boxes = cube ? each + total % kinds : 0;
    return c;
}

TFloatObjectSpec MakeFloatObjectSpec(TFloatKind kind, int index, float previousEndZ, const TFloatOptions& options,
                                     int cellCount, std::int32_t now, TStageRandom& r)
{
    TFloatObjectSpec s;
    // The times build on each other, so they stay in order: a start within 8 s of now, 2 to 10 s
    // of appearing, 100 minutes of showing, then up to about 33 minutes of disappearing. With now
    // at 1000 and draws of 500 and 3000, appearing runs from 1500 to 6500 and showing ends at
    // 6006500.
    s.AppearStartMs = now + r.Next(8000);
    s.AppearEndMs = s.AppearStartMs + r.Next(8000) + 2000;
    s.ShowEndMs = s.AppearEndMs + 6000000;
    s.DisappearEndMs = s.ShowEndMs + r.Next(2000000);

    const bool sphere = kind == TFloatKind::Sphere;
    s.RotFrom = {Tenth(r.Next(3600)), Tenth(r.Next(3600)), Tenth(r.Next(3600))};
    s.RotTo.X = Tenth(r.Next(3600));
    s.RotTo.Y = Tenth(r.Next(3600));
    s.RotTo.Z = Tenth(r.Next(3600)) + (sphere ? 0 : 10);
    s.RotEnd = {Tenth(r.Next(3600)), Tenth(r.Next(3600)), Tenth(r.Next(3600))};

    // The difference of two equal draws lies between -49.9 and 49.9 and favours the middle, so
    // objects gather around the centre rather than spreading evenly.
    s.PosFrom.X = Tenth(r.Next(500) - r.Next(500));
    s.PosFrom.Y = Tenth(r.Next(500) - r.Next(500));
    s.PosFrom.Z = Tenth(r.Next(200)) + (sphere ? 10 : 0);
    s.PosTo.X = Tenth(r.Next(600) - r.Next(600));
    s.PosTo.Y = Tenth(r.Next(500) - r.Next(500));
    // The first object rests at a depth of 1 to 10.9 and each later one 0 to 0.9 beyond its
    // predecessor: after 5.3, a draw of 4 gives 5.7.
    s.PosTo.Z = index == 0 ? Tenth(r.Next(100)) + 1 : previousEndZ + Tenth(r.Next(10));
    s.PosEnd.X = Tenth(r.Next(500) - r.Next(500));
    s.PosEnd.Y = Tenth(r.Next(500) - r.Next(500));
    s.PosEnd.Z = Tenth(r.Next(kind == TFloatKind::Box ? 200 : 300));

    // A whole number from 2 to 21. Every call draws again, so regular shapes reuse one result for
    // equal sides and irregular ones call it once per side.
    auto extent = [&] { return static_cast<float>(r.Next(20) + 2); };
    switch (kind) {
    case TFloatKind::Box:
    case TFloatKind::Rect:
        s.Width = extent();
        s.Height = options.Irregular ? extent() : s.Width;
        s.Depth = options.Irregular ? extent() : s.Width;
        break;
    case TFloatKind::Sphere:
        s.Radius = extent();
        s.Width = s.Radius;
        s.Height = options.Irregular ? extent() : s.Radius;
        s.Depth = options.Irregular ? extent() : s.Radius;
        break;
    case TFloatKind::Cylinder:
        s.TopRadius = static_cast<float>(r.Next(16));
        s.UnderRadius = static_cast<float>(r.Next(16));
        // One radius of 0 makes a cone and is allowed. With both at 0 the body would have no
        // breadth, so the lower one is drawn again from 1 to 20.
        if (s.TopRadius == 0 && s.UnderRadius == 0)
            s.UnderRadius = static_cast<float>(r.Next(20) + 1);
        s.CylinderHeight = extent();
        if (options.Irregular) {
            s.Width = extent();
            s.Height = extent();
            s.Depth = extent();
        }
        break;
    }

    for (float* axis : {&s.Spin.X, &s.Spin.Y, &s.Spin.Z})
        *axis = r.Next(2) == 0 ? -10.0f : 10.0f;
    // Bit 1 turns on the alpha pulse and bit 8 the rotation during the show phase; with neither
    // option the flags are 0.
    s.ShowFlags = (options.AlphaPulse ? 1 : 0) | (options.Rotate ? 8 : 0);

    const int frames = r.Next(10) + 1;
    // A box shows a cell of its own on each of its six faces. The other kinds use the first entry
    // alone, and the remaining five stay at -1.
    const int faces = kind == TFloatKind::Box ? 6 : 1;
    s.FrameDelays.resize(static_cast<size_t>(frames));
    s.FrameCells.assign(static_cast<size_t>(frames), std::array<int, 6>{-1, -1, -1, -1, -1, -1});
    for (int f = 0; f < frames; ++f) {
        // A delay of 0 asks for a random one per frame, 2000 to 21999, which fits the 16-bit
        // field.
        s.FrameDelays[static_cast<size_t>(f)] =
            options.Delay != 0 ? options.Delay : static_cast<std::uint16_t>(std::min(r.Next(20000) + 2000, 65535));
        // No picture in the atlas: the object stays untextured (white).
        for (int face = 0; face < faces && cellCount > 0; ++face)
            s.FrameCells[static_cast<size_t>(f)][static_cast<size_t>(face)] = r.Next(cellCount);
    }
    return s;
}

// Creates the state on first use, so setters called before any atlas was made find zero cells and
// produce untextured objects.
TqzFloatingState& FloatingStateOf(TqzSlideClass& engine)
{
    if (!engine.FloatingState)
        engine.FloatingState = std::make_shared<TqzFloatingState>();
    return *engine.FloatingState;
}

// Builds the atlas from JPEG data and returns false with ErrorText set when a step fails. With
// makeTexture false the pixels are just staged in the background layer and FloatTexture keeps its
// value; making the texture is then left to the caller.
bool MakeFloatingTextures(TqzSlideClass& engine, const std::vector<QByteArray>& pictures, bool makeTexture,
                          TColor backColor)
{
    TqzFloatingState& state = FloatingStateOf(engine);
    const int count = static_cast<int>(pictures.size());
    const TFloatAtlasLayout layout = FloatAtlasLayout(count);
    Bitmap atlas(layout.Width, layout.Height, PixelFormat::pf24bit);
    if (atlas.IsEmpty()) {
        engine.ErrorText = QStringLiteral("Not enough memory for the picture atlas.");
        return false;
    }
    // The back colour goes in first because a thumbnail rarely fills its cell and unused cells get
    // no picture at all. A TColor holds red in its lowest byte while the bitmap row starts with
    // blue, hence the shift by 16 for the first byte.
    for (int y = 0; y < atlas.Height(); ++y) {
        std::uint8_t* row = atlas.ScanLine(y);
        for (int x = 0; x < atlas.Width(); ++x) {
            row[3 * x] = static_cast<std::uint8_t>(backColor >> 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(backColor >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(backColor);
        }
    }
    // The three lists and the count grow together, one entry per cell. Their index is the position
    // among the kept pictures, not in the caller's list, and it is the number that
    // MakeFloatObjectSpec draws.
    state.FloatCellCount = 0;
    state.FloatCellRects.clear();
    state.FloatPictureRects.clear();
    state.PictureCells.clear();
    state.Layout = layout;
    const std::vector<int> kept = ChooseFloatPictures(count, StageRandom());
    for (size_t i = 0; i < kept.size(); ++i) {
        JpegImage jpeg;
        Bitmap picture;
        // Each photo is drawn as a thumbnail of a cell: decoded no larger.
        if (!jpeg.LoadFromBytes(pictures[static_cast<size_t>(kept[i])])) {
            // kept[i] + 1 names the picture by its place in the caller's list, counted from 1,
            // even when others were dropped before it.
            engine.ErrorText = QStringLiteral("Picture %1 of the floating objects is not a JPEG picture.")
                                   .arg(kept[i] + 1);
            return false;
        }
        if (!DecodeJpegDrawn(jpeg, FloatCellSide, picture, JpegImage::Turn::Upright) || picture.IsEmpty()) {
            engine.ErrorText =
                QStringLiteral("Picture %1 of the floating objects cannot be read: %2").arg(kept[i] + 1).arg(jpeg.ErrorText);
            return false;
        }
        if (picture.Format() != PixelFormat::pf24bit)
            picture.SetPixelFormat(PixelFormat::pf24bit);
        // The proportions come from the JPEG's upright size, not from the decoded bitmap, which
        // may have been reduced.
        const QSize thumb = FloatThumbnailSize(jpeg.UprightWidth(), jpeg.UprightHeight());
        // Cells fill row by row. With 4 across, picture 5 lands in column 1, row 1, at (128, 128);
        // a 128 x 96 thumbnail is centred there with its top at 144.
        const int cellLeft = static_cast<int>(i) % layout.Across * FloatCellSide;
        const int cellTop = static_cast<int>(i) / layout.Across * FloatCellSide;
        const QRect placed(cellLeft + (FloatCellSide - thumb.width()) / 2,
                           cellTop + (FloatCellSide - thumb.height()) / 2, thumb.width(), thumb.height());
        Bitmap scaled;
        if (Resample24BitBitmap(picture, scaled, thumb.width(), thumb.height()))
            Blit(scaled, atlas, placed.left(), placed.top());
        state.FloatCellRects.push_back(AtlasTexRect(cellLeft, cellTop, cellLeft + FloatCellSide,
                                                    cellTop + FloatCellSide, layout.Width, layout.Height));
        // The right and bottom edges are computed from left plus width and top plus height,
        // because QRect::right() and bottom() give the last pixel inside and would cut off one
        // column and one row.
        state.FloatPictureRects.push_back(AtlasTexRect(placed.left(), placed.top(), placed.left() + placed.width(),
                                                       placed.top() + placed.height(), layout.Width,
                                                       layout.Height));
        state.PictureCells.push_back(placed);
        ++state.FloatCellCount;
    }
    if (!engine.BackgroundLayer || !engine.Target) {
        engine.ErrorText = QStringLiteral("The presentation engine is not bound to a target.");
        return false;
    }
    // Keeps the target's context current for the loading and the upload below, until the function
    // returns. If that fails, the test after it stops before the layer is asked to load anything.
    GlCurrentGuard guard(*engine.Target);
    if (!guard.IsCurrent() || !engine.BackgroundLayer->LoadTextureBitmap(atlas)) {
        engine.ErrorText = QStringLiteral("The picture atlas cannot be staged.");
        return false;
    }
    if (makeTexture) {
        const bool made = engine.BackgroundLayer->MakeTexture(state.FloatTexture, false);
        // The staged pixels are released before the result is checked, so that a failed upload
        // does not leave them behind.
        engine.BackgroundLayer->ReleasePixels();
        if (!made) {
            engine.ErrorText = QStringLiteral("The picture atlas cannot be uploaded.");
            return false;
        }
    }
    return true;
}

// The list is a snapshot of pointers into the layer. They hold just until the graphics are removed
// or the background is set up again, so callers should fetch the list anew instead of storing it.
std::vector<Tkd3DGraphic*> FloatingObjects(TqzSlideClass& engine, TFloatKind kind)
{
    std::vector<Tkd3DGraphic*> objects;
    if (!engine.BackgroundLayer)
        return objects;
    for (Tkd3DGraphic* g : engine.BackgroundLayer->Graphics())
        if (g->Key == KeyOf(kind))
            objects.push_back(g);
    return objects;
}

void SetFloatingBoxes(TqzSlideClass& engine, int count, bool usePictureRects, bool irregular, bool lit,
                      bool alphaPulse, bool rotate, std::uint16_t delay)
{
    // The options are filled by position, here and in the three setters below, so their order must
    // follow the fields of TFloatOptions; swapped flags would still compile.
    ReplaceFloatingObjects(engine, TFloatKind::Box, count,
                           TFloatOptions{usePictureRects, irregular, lit, alphaPulse, rotate, delay});
}

void SetFloatingRects(TqzSlideClass& engine, int count, bool usePictureRects, bool irregular, bool lit,
                      bool alphaPulse, bool rotate, std::uint16_t delay)
{
    ReplaceFloatingObjects(engine, TFloatKind::Rect, count,
                           TFloatOptions{usePictureRects, irregular, lit, alphaPulse, rotate, delay});
}

void SetFloatingSpheres(TqzSlideClass& engine, int count, bool irregular, bool lit, bool alphaPulse, bool rotate,
                        std::uint16_t delay)
{
    // Spheres and cylinders have no choice of rectangles; the fixed true agrees with what
    // ReplaceFloatingObjects picks for them anyway.
    ReplaceFloatingObjects(engine, TFloatKind::Sphere, count,
                           TFloatOptions{true, irregular, lit, alphaPulse, rotate, delay});
}

void SetFloatingCylinders(TqzSlideClass& engine, int count, bool irregular, bool lit, bool alphaPulse,
                          bool rotate, std::uint16_t delay)
{
    ReplaceFloatingObjects(engine, TFloatKind::Cylinder, count,
                           TFloatOptions{true, irregular, lit, alphaPulse, rotate, delay});
}
