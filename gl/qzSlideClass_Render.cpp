// One frame of the presentation engine, back to front.
#include "gl/qzSlideClass.h"

#include "gl/AnimatedPrimitives.h"
#include "gl/CoveredPieces.h"
#include "gl/SceneGL.h"
#include "gl/StageStyles.h"

#include <QRandomGenerator>

#include <algorithm>
#include <typeinfo>

namespace {

// The highest scene type that takes the place of the photo layer.
constexpr int SceneTypeLast = 12;

void ColorMask(bool r, bool g, bool b)
{
    glColorMask(r, g, b, GL_TRUE);
}

// Puts the modelview stack back to depth after a step that ended early.
void RestoreModelview(GLint depth)
{
    glMatrixMode(GL_MODELVIEW);
    GLint now = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &now);
    for (; now > depth; --now)
        glPopMatrix();
}

} // namespace

void DriftCornerColors(std::array<TRgba, 4>& colors, std::array<float, BackDriftChannelCount>& rates,
                       const std::function<int(int)>& random)
{
    auto rnd = [&random](int n) { return random ? random(n) : QRandomGenerator::global()->bounded(n); };
    auto channel = [&colors](int c) -> float& {
        TRgba& corner = colors[static_cast<std::size_t>(c / 3)];
        switch (c % 3) {
        case 0: return corner.R;
        case 1: return corner.G;
        default: return corner.B;
        }
    };
    for (int c = 0; c < BackDriftChannelCount; ++c) {
        if (channel(c) >= 1.0f)
            rates[static_cast<std::size_t>(c)] = -static_cast<float>(rnd(20)) / 1000.0f;
    }
    for (int c = 0; c < BackDriftChannelCount; ++c) {
        if (!(channel(c) > 0.0f))
            rates[static_cast<std::size_t>(c)] = static_cast<float>(rnd(20)) / 1000.0f;
    }
    for (int c = 0; c < BackDriftChannelCount; ++c)
        channel(c) += rates[static_cast<std::size_t>(c)];
}

void TqzSlideClass::DriftBackgroundColors()
{
    try {
        if (BackType != 2 || !BackgroundLayer || !BackgroundLayer->Visible || BackPlanes.empty() || !BackPlanes[0])
            return;
        DriftCornerColors(BackPlanes[0]->CornerColors, BackDriftRates);
    } catch (...) {
    }
}

void TqzSlideClass::DrawLayer(Tkd3DScene& layer, float eyeOffset, bool isBackground)
{
    const bool anaglyph = AnaglyphRedCyan || AnaglyphMagentaGreen || AnaglyphYellowBlue;
    if (anaglyph) {
        // The two views of the background overlap: neither may hide the other.
        if (isBackground) {
            for (Tkd3DGraphic* graphic : layer.Graphics())
                graphic->DepthTest = false;
        }
        glPushMatrix();
        if (AnaglyphRedCyan)
            ColorMask(false, true, true);
        else if (AnaglyphMagentaGreen)
            ColorMask(true, false, true);
        else
            ColorMask(true, true, false);
        layer.Draw();
        if (AnaglyphRedCyan) {
            glTranslatef(eyeOffset, 0, 0);
            ColorMask(true, false, false);
        } else if (AnaglyphMagentaGreen) {
            glTranslatef(eyeOffset, 0, 0);
            ColorMask(false, true, false);
        } else {
            glTranslatef(-eyeOffset, 0, 0);
            ColorMask(false, false, true);
        }
        layer.Draw();
        ColorMask(true, true, true);
        glPopMatrix();
    } else if (RightEyePass) {
        glPushMatrix();
        glTranslatef(-eyeOffset, 0, 0);
        layer.Draw();
        glPopMatrix();
    } else {
        layer.Draw();
    }
}

void TqzSlideClass::DrawBackgroundStep()
{
    if (!BackgroundLayer || !BackgroundLayer->Visible)
        return;
    // The rectangles hidden while the background style draws the picture
    // instead; shown again afterwards, whatever happens.
    std::vector<Tkd3DGraphic*> hidden;
    auto showHidden = [&hidden, this]() {
        if (!BackgroundLayer)
            return;
        const std::vector<Tkd3DGraphic*>& graphics = BackgroundLayer->Graphics();
        for (Tkd3DGraphic* graphic : hidden) {
            // A graphic released meanwhile is no longer in the list.
            if (std::find(graphics.begin(), graphics.end(), graphic) != graphics.end())
                graphic->Visible = true;
        }
        hidden.clear();
    };
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    try {
        DriftBackgroundColors();
        BackgroundLayer->IsBitmapDC = IsBitmapDC;
        if (BackStyle > 0) {
            for (Tkd3DGraphic* graphic : BackgroundLayer->Graphics()) {
                if (graphic->Visible && dynamic_cast<Tkd3DRect*>(graphic)) {
                    graphic->Visible = false;
                    hidden.push_back(graphic);
                }
            }
            // Without a background picture there is nothing for the shape.
            if (!BackTextures.empty() && BackTextures[0] != 0 && Routines) {
                const TTexturePlacement placement{SheetWidth,    SheetHeight, 0, SheetHeight - BackFrameHeight,
                                                  BackFrameWidth, SheetHeight};
                glPushMatrix();
                Routines->DrawBackStyle(BackTextures[0], BackStyle, 1000, placement, 1.0f);
                glPopMatrix();
            }
        }
        DrawLayer(*BackgroundLayer, EyeOffsetBack, true);
    } catch (...) {
        RestoreModelview(depth);
        ColorMask(true, true, true);
    }
    showHidden();
}

bool TqzSlideClass::BackgroundHiddenByStage()
{
    if (!SkipHiddenBackground || !Target || Target->Capabilities().MajorVersion < 3 || !BackgroundLayer
        || SceneType < 1 || SceneType > SceneTypeLast)
        return false;
    // The layer's pictures change no state the backdrop is drawn in but their
    // blend pair, and the book draws its backdrop in the pair they leave.
    for (const Tkd3DGraphic* graphic : BackgroundLayer->Graphics()) {
        const auto* plane = dynamic_cast<const Tkd3DRect*>(graphic);
        if (!plane || plane->OnDraw || plane->OnBeforeDraw || plane->BlendSrc != GL_SRC_ALPHA
            || plane->BlendDst != GL_ONE_MINUS_SRC_ALPHA)
            return false;
    }
    return StageBackdropHidesView(*this, static_cast<std::uint32_t>(Clock().GetPlayMs(0)), SceneType);
}

bool TqzSlideClass::BackgroundHiddenByCover()
{
    if (!SkipHiddenBackground || !MiddleLayer || !MiddleLayer->Visible || MiddleLayer->Alpha == 0 || RightEyePass
        || AnaglyphRedCyan || AnaglyphMagentaGreen || AnaglyphYellowBlue)
        return false;
    // The first graphic the middle layer draws: nothing of the layer comes
    // before it, not even the 3D scenes drawn after each of its sub-layers.
    const Tkd3DGraphic* first = nullptr;
    for (const Tkd3DGraphic* graphic : MiddleLayer->Graphics()) {
        if (graphic->Visible && (!first || graphic->Layer < first->Layer))
            first = graphic;
    }
    if (!first || first->Layer != 0 || typeid(*first) != typeid(Tqz3DRect))
        return false;
    const auto& plane = static_cast<const Tqz3DRect&>(*first);
    // Drawn as it stands, straight over the frame whatever the depth, in
    // colour of alpha 1.
    if (!plane.AtRest(Clock().GetPlayMs(0)) || plane.OnDraw || plane.OnBeforeDraw || plane.DepthTest || plane.Lit
        || plane.PolygonMode != GL_FILL || !BlendPairReplaces(plane.BlendSrc, plane.BlendDst))
        return false;
    for (const TQuadVertex& v : plane.PlaneVertices()) {
        if (v.Color.A != 1.0f)
            return false;
    }
    if ((plane.Textured && !TextureWithoutAlpha(plane.TextureDrawnNext())) || !DrawStateReplacesPixels())
        return false;
    // Where it lands: the middle layer's matrices, as the frame sets them.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0, 0, MiddleCameraShift);
    MiddleLayer->ApplyTransform();
    plane.ApplyRestPose();
    double corners[4][3];
    for (int i = 0; i < 4; ++i) {
        corners[i][0] = plane.Corners[static_cast<std::size_t>(i)].X;
        corners[i][1] = plane.Corners[static_cast<std::size_t>(i)].Y;
        corners[i][2] = plane.Corners[static_cast<std::size_t>(i)].Z;
    }
    const bool covers = QuadCoversViewport(corners);
    glPopMatrix();
    return covers;
}

TOpaqueBoxLookup TqzSlideClass::OpaqueBoxLookup()
{
    return [this](GLuint texture) { return texCache_ ? texCache_->OpaqueBoxOf(texture) : TTexOpaqueBox{}; };
}

std::vector<TPixelBox> TqzSlideClass::MiddleLayerCover()
{
    // Only a frame that draws the middle layer once, as it stands, straight
    // after the photo layer.
    if (!SkipHiddenBackground || !MiddleLayer || SceneType != 0 || RightEyePass || AnaglyphRedCyan
        || AnaglyphMagentaGreen || AnaglyphYellowBlue || !DrawStateReplacesPixels())
        return {};
    // A 3D scene drawn after a sub-layer could end the layer's drawing there.
    int lastLayer = MiddleLayer->LayerCount - 1;
    for (const auto& scene : SceneSprinkles) {
        if (scene && scene->Playing)
            lastLayer = std::min(lastLayer, scene->SceneLayer);
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0, 0, MiddleCameraShift);
    MiddleLayer->ApplyTransform();
    std::vector<TPixelBox> cover;
    try {
        cover = SceneOpaqueCover(*MiddleLayer, lastLayer, OpaqueBoxLookup());
    } catch (const std::bad_alloc&) {
        cover.clear();   // the background drawn whole
    }
    glPopMatrix();
    return cover;
}

void TqzSlideClass::DrawStage()
{
    if (SceneType <= 0) {
        PhotoLayer->Visible = true;
        return;
    }
    if (SceneType > SceneTypeLast)
        return;
    PhotoLayer->Visible = false;
    if (SceneType <= 3)
        DrawSceneBackground(SceneType);
    else
        DrawStageStyle(SceneType);
}

bool TqzSlideClass::DrawFrameLayers(const TFrameCallback& callback)
{
    // Video embellishments write their new frames before anything of this
    // frame is drawn: a texture changed under drawing already queued would
    // make a software renderer finish that drawing first.
    try {
        UpdateVideoSprinkles();
    } catch (...) {
    }

    glMatrixMode(GL_MODELVIEW);
    glDepthMask(GL_TRUE);
    glClearColor(ClearColor[0], ClearColor[1], ClearColor[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0, 0, BackgroundCameraShift);

    // Under a scene backdrop or a first middle-layer picture that paints the
    // whole view, the background is played (its pictures step and animate,
    // its state changes stand) but no colour of it is made: a software
    // rasteriser would shade it in full. The stages clear the depth before
    // they draw in depth, so there nothing of it is rasterised; elsewhere
    // later drawing tests against its depth, which is kept.
    const bool hiddenByStage = BackgroundHiddenByStage();
    const bool backgroundHidden = hiddenByStage || BackgroundHiddenByCover();
    BackgroundSkipped = backgroundHidden;
    PlanesCut = 0;
    PlanesCopied = 0;
    // Where the middle layer's opaque planes will paint over it, the
    // background makes only its depth.
    BackgroundPlanesCut = 0;
    const std::vector<TPixelBox> cover = backgroundHidden ? std::vector<TPixelBox>{} : MiddleLayerCover();
    BackgroundLayer->OnPlanLayer = [this, &cover](const Tkd3DScene& sender, int layer, TLayerPlan& plan) {
        try {
            BackgroundPlanesCut += PlanCoveredPass(sender, layer, cover, plan);
        } catch (const std::bad_alloc&) {
            plan.clear();   // drawn whole
        }
    };
    const bool depthKept = !hiddenByStage || SceneType <= 3;
    if (backgroundHidden && depthKept)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    else if (backgroundHidden)
        glEnable(GL_RASTERIZER_DISCARD);
    DrawBackgroundStep();
    BackgroundLayer->OnPlanLayer = nullptr;
    if (backgroundHidden && depthKept)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    else if (backgroundHidden)
        glDisable(GL_RASTERIZER_DISCARD);

    glLoadIdentity();
    glTranslatef(0, 0, PhotoCameraShift);
    for (Tqz3DRect* slot : PhotoSlots) {
        try {
            if (slot)
                UpdatePicEffect(slot);
        } catch (...) {
        }
    }
    glDisable(GL_LIGHTING);

    DrawStage();

    PhotoLayer->IsBitmapDC = IsBitmapDC;
    DrawLayer(*PhotoLayer, EyeOffsetPhoto);

    glDisable(GL_DEPTH_TEST);
    glLoadIdentity();
    glTranslatef(0, 0, MiddleCameraShift);
    MiddleLayer->IsBitmapDC = IsBitmapDC;
    DrawLayer(*MiddleLayer, EyeOffsetMiddle);

    glEnable(GL_DEPTH_TEST);
    glLoadIdentity();
    glTranslatef(0, 0, TopCameraShift);
    TopLayer->IsBitmapDC = IsBitmapDC;
    DrawLayer(*TopLayer, EyeOffsetTop);

    if (OpeningScenePlaying)
        DrawOpeningScene();
    if (AfterimageOn && Routines) {
        SyncRoutines();
        Routines->DrawAfterimage();
    }

    if (StereoSideBySide || StereoOverUnder) {
        // The right view is complete: the outer frame composes it.
        if (RightEyePass)
            return false;
        GrabLeftView();
        RightEyePass = true;
        RenderFrame(callback);
        RightEyePass = false;
        GrabRightView();
        if (StereoSideBySide)
            DrawSideBySide();
        else
            DrawOverUnder();
    }
    return true;
}

void TqzSlideClass::RenderFrame(const TFrameCallback& callback)
{
    if (Disabled || !Target || !PhotoLayer || !BackgroundLayer || !MiddleLayer || !TopLayer)
        return;
    GlCurrentGuard guard(*Target);
    if (!guard) {
        ErrorText = Target->ErrorText;
        return;
    }
    const bool inner = RightEyePass;
    InFrame = true;
    GLint depth = 0;
    bool finished = false;
    try {
        if (!inner) {
            Target->BindFramebuffer();
            SetupViewport(RenderWidth, RenderHeight);
        }
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        SyncRoutines();
        finished = DrawFrameLayers(callback);
    } catch (...) {
        // A feature that failed ends the drawing; the frame is still finished
        // so that the owner's loop goes on.
        RestoreModelview(depth);
        ColorMask(true, true, true);
        if (RightEyePass && !inner)
            RightEyePass = false;
        finished = !inner;
    }
    if (!finished)
        return;

    if (callback) {
        try {
            callback();
        } catch (...) {
        }
    }
    glFlush();
    Target->Present();
    Clock().PlayOffsetMs = Clock().GetPlayMs();
    FrameCounter = FrameCounter == INT32_MAX ? 0 : FrameCounter + 1;
    InFrame = false;
}
