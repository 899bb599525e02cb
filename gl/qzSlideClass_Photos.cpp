// The photo pipeline of the presentation engine: a photo prepared (at once or
// on a worker), uploaded, put into one of the two display slots, and each
// slot played through its phases every frame.
//
// Photo textures are the engine's own: each is released as soon as no photo
// plane, piece plane or pending upload uses it any more, so a photo that
// stays on screen never loses its texture to a newer one, and a photo that
// is dropped (refused, prepared again, never shown) leaves nothing behind.
#include "gl/qzSlideClass.h"

#include <QRandomGenerator>

#include <algorithm>
#include <new>

namespace {

// How far ahead the second slot is parked when the first photo arrives, so
// that it stays hidden until it gets a photo of its own.
constexpr std::int32_t ParkSlotMs = 1000000;

} // namespace

// ---------------------------------------------------------------------------
// Preparing

bool TqzSlideClass::PreparePic(const QByteArray& photo, const Bitmap* mask, bool useMask, bool async)
{
    if (!PhotoLayer || !StagingPlane) {
        ErrorText = QStringLiteral("The presentation engine is not bound.");
        return false;
    }
    try {
        // A photo still being prepared is of no use any more.
        if (photoJob_)
            photoJob_->Cancel();
        picPrepared_ = false;

        TPhotoJobInput input;
        input.Jpeg = photo;
        input.UseMask = useMask && mask && !mask->IsEmpty();
        if (input.UseMask)
            input.Mask = *mask;
        SnapAreaWidth = PhotoAreaWidth;
        SnapAreaHeight = PhotoAreaHeight;
        SnapRenderWidth = RenderWidth;
        SnapRenderHeight = RenderHeight;
        input.AreaWidth = SnapAreaWidth;
        input.AreaHeight = SnapAreaHeight;
        input.MaxTextureSize = MaxTexSize > 0 ? MaxTexSize : MaxTextureSize;
        input.MemorySaving = MemorySavingMode;
        input.Enlarge = EnlargeSmallPhotos;
        input.TextOn = PhotoTextOn;
        input.Text = PhotoText;
        input.TextFont = PhotoTextFont;
        input.TextAlign = ResolvePhotoTextAlign(PhotoTextAlign);
        input.TextOptions = PhotoTextOptions;
        photoInput_ = input;
        photoInputKept_ = true;
        TargetPlane = StagingPlane;

        if (async) {
            if (!photoJob_)
                photoJob_ = std::make_unique<TPhotoDecodeJob>();
            // A thread that cannot be started is tried once more; then the
            // photo is prepared here.
            if (photoJob_->Start(input) || photoJob_->Start(input))
                return true;
        }
        TPhotoJobResult result = RunPhotoJob(input);
        StagePreparedPhoto(result);
        picPrepared_ = true;
        return true;
    } catch (const std::bad_alloc&) {
        ErrorText = QStringLiteral("Not enough memory to prepare the photo.");
        picPrepared_ = true;
        return false;
    }
}

bool TqzSlideClass::PicPrepared()
{
    if (photoJob_ && photoJob_->IsPending() && photoJob_->IsFinished())
        CollectPhotoJob(false);
    return picPrepared_;
}

bool TqzSlideClass::CollectPhotoJob(bool wait)
{
    if (!photoJob_ || !photoJob_->IsPending())
        return false;
    if (!wait && !photoJob_->IsFinished())
        return false;
    TPhotoJobResult result;
    if (!photoJob_->Take(result))
        return false;
    StagePreparedPhoto(result);
    picPrepared_ = true;
    return true;
}

void TqzSlideClass::StagePreparedPhoto(TPhotoJobResult& result)
{
    PreparedPhoto = result.Info;
    if (!PhotoLayer || !StagingPlane)
        return;

    Tqz3DRect* plane = StagingPlane;
    plane->Visible = false;
    plane->TextureId = 0;
    plane->ClearTextureId = 0;
    plane->SetFrameCount(1);
    plane->FrameTextures[0] = 0;
    plane->CurFrame = 0;

    // The texture of the photo before, when no slot took it, goes now.
    const GLuint oldTexture = PreparedTexId;
    PreparedTexId = 0;
    if (oldTexture != 0 && Target) {
        GlCurrentGuard guard(*Target);
        if (guard)
            ReleaseUnusedPhotoTextures({oldTexture});
    }

    if (!result.Prepared || result.Pixels.empty()) {
        PhotoLayer->ReleasePixels();
        PhotoLayer->PixelWidth = 0;
        PhotoLayer->PixelHeight = 0;
        PhotoLayer->BytesPerPixel = 0;
        ErrorText = result.ErrorText.isEmpty() ? QStringLiteral("The photo could not be prepared.")
                                               : result.ErrorText;
        return;
    }

    PhotoLayer->Pixels = std::move(result.Pixels);
    PhotoLayer->PixelWidth = result.PixelWidth;
    PhotoLayer->PixelHeight = result.PixelHeight;
    PhotoLayer->BytesPerPixel = result.BytesPerPixel;
    PreparedTexRect = result.TexRect;

    plane->FrameRects[0] = PreparedTexRect;
    plane->SetColor(1, 1, 1, 0);
    plane->TexRect = PreparedTexRect;
    plane->BaseTexRect = PreparedTexRect;
    plane->Textured = true;
    plane->Z = 0;

    float width = 0;
    float height = 0;
    PhotoSizeToScene(PreparedPhoto.DisplayWidth, PreparedPhoto.DisplayHeight, width, height);
    plane->SetWidth(width);
    plane->SetHeight(height);
    plane->BaseWidth = width;
    plane->BaseHeight = height;
}

// ---------------------------------------------------------------------------
// Uploading

GLuint TqzSlideClass::MakePhotoTexture()
{
    GLuint texId = 0;
    for (int attempt = 0; attempt < 2 && texId == 0; ++attempt) {
        if (!PhotoLayer->MakeTexture(texId, false))
            texId = 0;
    }
    return texId;
}

bool TqzSlideClass::UploadPic()
{
    if (!PhotoLayer || !Target) {
        ErrorText = QStringLiteral("The presentation engine is not bound.");
        return false;
    }
    try {
        CollectPhotoJob(true);
        GlCurrentGuard guard(*Target);
        if (!guard) {
            ErrorText = Target->ErrorText;
            return false;
        }
        const GLuint oldTexture = PreparedTexId;
        PreparedTexId = 0;
        if (oldTexture != 0)
            ReleaseUnusedPhotoTextures({oldTexture});

        const GLuint texId = MakePhotoTexture();
        if (texId == 0) {
            ErrorText = QStringLiteral("The photo's texture could not be made.");
            return false;
        }
        PreparedTexId = texId;
        preparedClear_ = PhotoLayer->PixelsClear();
        Tqz3DRect* plane = CurrentTargetPlane();
        std::vector<GLuint> replaced;
        if (plane) {
            replaced.push_back(plane->TextureId);
            plane->TextureId = texId;
            plane->ClearTextureId = preparedClear_ ? texId : 0;
            if (!plane->FrameTextures.empty()) {
                replaced.push_back(plane->FrameTextures[0]);
                plane->FrameTextures[0] = texId;
            }
        }
        ReleaseUnusedPhotoTextures(replaced);
        return true;
    } catch (const std::bad_alloc&) {
        ErrorText = QStringLiteral("Not enough memory for the photo's texture.");
        return false;
    }
}

// ---------------------------------------------------------------------------
// Showing

bool TqzSlideClass::ShowNextPic(int showEffect, int hideEffect, std::int32_t showStart, std::int32_t showEnd,
                                std::int32_t hideStart, std::int32_t hideEnd, float zoomFrom, std::int32_t zoomStart,
                                std::int32_t zoomTime, float zoomTo, bool)
{
    if (!PhotoLayer || !Target || !StagingPlane || !PhotoSlots[0] || !PhotoSlots[1]) {
        ErrorText = QStringLiteral("The presentation engine is not bound.");
        return false;
    }
    try {
        CollectPhotoJob(true);
        GlCurrentGuard guard(*Target);
        if (!guard) {
            ErrorText = Target->ErrorText;
            return false;
        }
        if (PreparedTexId == 0 || !glIsTexture(PreparedTexId)) {
            // Nothing uploaded yet: prepare the kept photo again and upload it.
            if (photoInputKept_ && PhotoLayer->Pixels.empty()) {
                TPhotoJobResult result = RunPhotoJob(photoInput_);
                StagePreparedPhoto(result);
                picPrepared_ = true;
            }
            UploadPic();
        }
        if (PreparedTexId == 0 || !glIsTexture(PreparedTexId)) {
            // No slot is touched: a photo without a texture would show as a
            // blank plane.
            ErrorText = QStringLiteral("There is no photo to show.");
            return false;
        }

        Tqz3DRect* p0 = PhotoSlots[0];
        Tqz3DRect* p1 = PhotoSlots[1];
        // Textures the slots show now; those no slot keeps are released below.
        const std::vector<GLuint> before{p0->TextureId, p1->TextureId, PhotoSlotTextures[0], PhotoSlotTextures[1]};
        const std::int32_t now = Clock().GetPlayMs();

        Tqz3DRect* target = StagingPlane;
        bool placed = true;
        if (p0->Visible && !p1->Visible) {
            target = p1;
            PhotoSlotTextures[1] = PreparedTexId;
            PhotoSlotRects[1] = PreparedTexRect;
            p1->BaseTexRect = PreparedTexRect;
            p1->Z = 0;
        } else if (!p0->Visible && p1->Visible) {
            // Slot 0 takes over the photo that is about to hide.
            CopyPlaneState(*p1, *p0);
            p1->Visible = false;
            PhotoSlotTextures[0] = PhotoSlotTextures[1];
            PhotoSlotRects[0] = PhotoSlotRects[1];
            p0->TextureId = PhotoSlotTextures[0];
            if (!p0->FrameTextures.empty())
                p0->FrameTextures[0] = PhotoSlotTextures[0];
            target = p1;
            PhotoSlotTextures[1] = PreparedTexId;
            PhotoSlotRects[1] = PreparedTexRect;
            p1->BaseTexRect = PreparedTexRect;
            p1->Z = 0;
        } else if (!p0->Visible && !p1->Visible) {
            target = p0;
            PhotoSlotTextures[0] = PreparedTexId;
            PhotoSlotRects[0] = PreparedTexRect;
            p0->BaseTexRect = PreparedTexRect;
            p0->Z = 0;
            p1->Z = 0;
            p1->ShowStart = PlaySumMs(now, ParkSlotMs);
        } else {
            // Both slots are busy: the photo waits on the staging plane,
            // which is never drawn.
            placed = false;
        }
        TargetPlane = target;

        if (target != StagingPlane) {
            // Pieces laid out for the photos the slots showed before are
            // laid out anew for the photos they show now.
            EffectPoses->ResetPieces(*p0);
            EffectPoses->ResetPieces(*p1);
            CopyPlaneState(*StagingPlane, *target);
        }
        target->TextureId = PreparedTexId;
        target->ClearTextureId = preparedClear_ ? PreparedTexId : 0;
        if (target->FrameTextures.empty())
            target->SetFrameCount(1);
        target->FrameTextures[0] = PreparedTexId;
        if (!target->FrameRects.empty())
            target->FrameRects[0] = PreparedTexRect;
        target->ShowEffect = showEffect;
        target->HideEffect = hideEffect;
        target->ShowStart = showStart;
        target->ShowEnd = showEnd;
        target->HideStart = hideStart;
        target->HideEnd = hideEnd;
        target->ZoomStartMs = zoomStart;
        target->ZoomTimeMs = static_cast<std::uint32_t>(std::max<std::int32_t>(0, zoomTime));
        target->ZoomFrom = zoomFrom;
        target->ZoomTo = zoomTo;

        ReleaseUnusedPhotoTextures(before);
        ReleaseUnusedTextures();

        if (OnPicLoaded) {
            try {
                OnPicLoaded(this);
            } catch (...) {
            }
        }
        if (!placed) {
            ErrorText = QStringLiteral("Both photo slots are still showing photos.");
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        ErrorText = QStringLiteral("Not enough memory to show the photo.");
        return false;
    }
}

void TqzSlideClass::CopyPlaneState(const Tqz3DRect& source, Tqz3DRect& dest)
{
    if (&source == &dest)
        return;
    dest.FrameDelays = source.FrameDelays;
    dest.FrameTextures = source.FrameTextures;
    dest.FrameRects = source.FrameRects;
    // Sizes every frame list to the count, whatever lengths the lists had.
    dest.SetFrameCount(source.FrameCount());
    dest.CurFrame = source.CurFrame;
    dest.FrameStartMs = source.FrameStartMs;

    dest.TexRect = source.TexRect;
    dest.BaseTexRect = source.BaseTexRect;
    dest.CornerColors = source.CornerColors;

    dest.X = source.X;
    dest.Y = source.Y;
    dest.Z = source.Z;
    dest.AngleX = source.AngleX;
    dest.AngleY = source.AngleY;
    dest.AngleZ = source.AngleZ;
    dest.RotationOrder = source.RotationOrder;
    dest.Corners = source.Corners;
    dest.MinX = source.MinX;
    dest.MaxX = source.MaxX;
    dest.MinY = source.MinY;
    dest.MaxY = source.MaxY;
    dest.MinZ = source.MinZ;
    dest.MaxZ = source.MaxZ;
    dest.BaseWidth = source.BaseWidth;
    dest.BaseHeight = source.BaseHeight;
    dest.BaseDepth = source.BaseDepth;

    dest.Visible = source.Visible;
    dest.Lit = source.Lit;
    dest.Textured = source.Textured;
    dest.ColorMaterial = source.ColorMaterial;
    dest.NoMaterial = source.NoMaterial;
    dest.Shininess = source.Shininess;
    dest.BlendSrc = source.BlendSrc;
    dest.BlendDst = source.BlendDst;
    dest.Reflect = source.Reflect;
    dest.ReflectHeight = source.ReflectHeight;
    dest.ReflectMirrorAngles = source.ReflectMirrorAngles;
    dest.TextureId = source.TextureId;
    dest.ClearTextureId = source.ClearTextureId;

    dest.ShowEffect = source.ShowEffect;
    dest.HideEffect = source.HideEffect;
    dest.ShowStart = source.ShowStart;
    dest.ShowEnd = source.ShowEnd;
    dest.HideStart = source.HideStart;
    dest.HideEnd = source.HideEnd;

    dest.ZoomStartMs = source.ZoomStartMs;
    dest.ZoomTimeMs = source.ZoomTimeMs;
    dest.ZoomFrom = source.ZoomFrom;
    dest.ZoomTo = source.ZoomTo;
}

// ---------------------------------------------------------------------------
// Playing

TqzSlideClass::TPicPhaseState TqzSlideClass::PicPhaseAt(const Tqz3DRect& plane, std::int32_t now)
{
    if (PlayDiffMs(now, plane.ShowStart) < 0)
        return {TPicPhase::Waiting, 0};
    if (PlayDiffMs(now, plane.HideStart) < 0) {
        if (PlayDiffMs(now, plane.ShowEnd) >= 0)
            return {TPicPhase::Holding, 1};
        return {TPicPhase::Showing, PhaseProgress(now, plane.ShowStart, plane.ShowEnd)};
    }
    if (PlayDiffMs(now, plane.HideEnd) > 0)
        return {TPicPhase::Gone, 1};
    return {TPicPhase::Hiding, PhaseProgress(now, plane.HideStart, plane.HideEnd)};
}

void TqzSlideClass::RunPhotoEffect(int effectId, std::int32_t start, std::int32_t now, std::int32_t end,
                                   Tqz3DRect* plane, bool hide)
{
    if (!plane)
        return;
    const TPicEffectResult result = RunPicEffect(effectId, static_cast<std::uint32_t>(start),
                                                 static_cast<std::uint32_t>(now), static_cast<std::uint32_t>(end),
                                                 plane, hide);
    // A photo whose effect cannot run is still shown, at rest, for its time.
    if (result != TPicEffectResult::Done)
        ShowPlaneAtRest(plane);
}

void TqzSlideClass::ShowPlaneAtRest(Tqz3DRect* plane)
{
    if (!plane)
        return;
    if (plane->TextureId == 0) {
        plane->Visible = false;
        return;
    }
    plane->X = 0;
    plane->Y = 0;
    plane->Z = 0;
    plane->AngleX = 0;
    plane->AngleY = 0;
    plane->AngleZ = 0;
    plane->SetWidth(plane->BaseWidth);
    plane->SetHeight(plane->BaseHeight);
    plane->TexRect = plane->BaseTexRect;
    plane->SetAlpha(1);
    plane->Visible = true;
}

void TqzSlideClass::UpdatePicEffect(Tqz3DRect* plane)
{
    if (!plane)
        return;
    try {
        const std::int32_t now = Clock().GetPlayMs();
        switch (PicPhaseAt(*plane, now).Phase) {
        case TPicPhase::Waiting:
            plane->Visible = false;
            break;
        case TPicPhase::Showing:
            RunPhotoEffect(plane->ShowEffect, plane->ShowStart, now, plane->ShowEnd, plane, false);
            break;
        case TPicPhase::Holding:
            // The show routine holds the rest pose; the pieces of a piece
            // effect give way to the whole photo.
            RunPhotoEffect(plane->ShowEffect, plane->ShowStart, now, plane->ShowEnd, plane, false);
            EffectPoses->HidePieces(*plane);
            plane->Visible = true;
            break;
        case TPicPhase::Hiding:
            RunPhotoEffect(plane->HideEffect, plane->HideStart, now, plane->HideEnd, plane, true);
            // A slot that never held a photo (all its times 0, at play time
            // 0) has nothing hiding to report.
            if (OnPicHiding && plane->TextureId != 0)
                OnPicHiding(plane);
            break;
        case TPicPhase::Gone:
            RunPhotoEffect(plane->HideEffect, plane->HideStart, now, plane->HideEnd, plane, true);
            plane->Visible = false;
            break;
        }
    } catch (...) {
        // A failing effect ends this plane's update for the frame.
    }
}

// ---------------------------------------------------------------------------
// Textures and release

Tqz3DRect* TqzSlideClass::CurrentTargetPlane() const
{
    if (TargetPlane && (TargetPlane == PhotoSlots[0] || TargetPlane == PhotoSlots[1]))
        return TargetPlane;
    return StagingPlane;
}

bool TqzSlideClass::PhotoTextureInUse(GLuint texId) const
{
    if (texId == 0)
        return false;
    if (texId == PreparedTexId || texId == PhotoSlotTextures[0] || texId == PhotoSlotTextures[1])
        return true;
    auto planeUses = [texId](const Tqz3DRect* plane) {
        if (!plane)
            return false;
        return plane->TextureId == texId
               || std::find(plane->FrameTextures.begin(), plane->FrameTextures.end(), texId)
                      != plane->FrameTextures.end();
    };
    if (planeUses(PhotoSlots[0]) || planeUses(PhotoSlots[1]) || planeUses(StagingPlane))
        return true;
    for (const Tqz3DRect* piece : EffectParts) {
        if (piece && piece->TextureId == texId)
            return true;
    }
    return false;
}

void TqzSlideClass::ReleaseUnusedPhotoTextures(const std::vector<GLuint>& candidates)
{
    if (!PhotoLayer)
        return;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const GLuint texId = candidates[i];
        // Each name once.
        if (texId == 0 || std::find(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(i), texId)
                              != candidates.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        // Only photo textures, which the layer made.
        const std::vector<GLuint>& made = PhotoLayer->TexIds();
        if (std::find(made.begin(), made.end(), texId) == made.end())
            continue;
        if (!PhotoTextureInUse(texId))
            PhotoLayer->DeleteTexture(texId);
    }
}

void TqzSlideClass::ReleasePhotoPipeline()
{
    if (photoJob_)
        photoJob_->Cancel();
    // The layer deletes every texture it made; the names are only forgotten.
    PreparedTexId = 0;
    TargetPlane = nullptr;
    PhotoSlotTextures.fill(0);
    PhotoSlotRects.fill(TTexRect{});
    picPrepared_ = false;
}
