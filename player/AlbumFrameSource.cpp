// The album renderer as the frame source of a video export.
#include "player/AlbumFrameSource.h"

// renderer_ can take its pointer from ownRenderer_ because the header declares the owner first, so
// it is constructed by then.
TAlbumRendererFrameSource::TAlbumRendererFrameSource(const TAlbumRenderSettings& settings, int width, int height)
    : ownTarget_(std::make_unique<EglOffscreenTarget>()),
      ownRenderer_(std::make_unique<TAlbumRenderer>()),
      renderer_(ownRenderer_.get()),
      width_(width),
      height_(height)
{
    ownRenderer_->Settings = settings;
    // Set after the copy, so a caller's Export = false does not survive: RenderFrame works on the
    // frozen clock.
    ownRenderer_->Settings.Export = true;
}

TAlbumRendererFrameSource::TAlbumRendererFrameSource(TAlbumRenderer& renderer) : renderer_(&renderer) {}

TAlbumRendererFrameSource::~TAlbumRendererFrameSource()
{
    Close();
}

bool TAlbumRendererFrameSource::Load(const QString& dataFile)
{
    // A borrowed renderer has its album open already, so dataFile goes unused here.
    if (!ownRenderer_) {
        if (!renderer_->IsSetUp())
            ErrorText = QString::fromLatin1(AlbumLoadErrorText);
        return renderer_->IsSetUp();
    }
    if (!renderer_->Load(dataFile)) {
        ErrorText = renderer_->ErrorText + QStringLiteral(" ") + renderer_->Reason;
        return false;
    }
    // One side alone does not count: 1280 x 0 takes both sides from the album's window, whose size
    // is known only after Load.
    const int w = width_ > 0 && height_ > 0 ? width_ : renderer_->WindowWidth();
    const int h = width_ > 0 && height_ > 0 ? height_ : renderer_->WindowHeight();
    if (!ownTarget_->Create(w, h)) {
        ErrorText = ownTarget_->ErrorText;
        return false;
    }
    if (!renderer_->SetUp(*ownTarget_)) {
        ErrorText = renderer_->ErrorText;
        return false;
    }
    return true;
}

bool TAlbumRendererFrameSource::RenderFrame(int frozenMs, Bitmap& frame)
{
    const bool made = renderer_->RenderFrameAt(frozenMs) && renderer_->ReadFrame(frame);
    // Copied before the result is checked, so scenes dropped during a failed frame are passed on
    // too.
    LeftOut = renderer_->ScenesLeftOut();
    if (!made) {
        ErrorText = renderer_->ErrorText;
        return false;
    }
    return true;
}

void TAlbumRendererFrameSource::Close()
{
    // A borrowed renderer stays set up for its owner.
    if (ownRenderer_)
        ownRenderer_->Close();
}
