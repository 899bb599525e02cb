#pragma once
// The album renderer as the frame source of a video export: frames rendered
// offscreen on the frozen export clock and read back, top row first. Either
// the source loads the data file and binds its own offscreen target, or it
// serves a renderer that the renderer's form has already set up.
#include "enhanced/AlbumVideoExport.h"
#include "gl/EglOffscreenTarget.h"
#include "player/AlbumRenderer.h"

#include <memory>

class TAlbumRendererFrameSource : public TAlbumFrameSource {
public:
    // A source of its own: Load opens the file and sets up an offscreen target
    // of the album's size, or of width x height when both are above 0.
    TAlbumRendererFrameSource(const TAlbumRenderSettings& settings, int width = 0, int height = 0);
    // A renderer already set up (the form's); Load only checks that it is.
    explicit TAlbumRendererFrameSource(TAlbumRenderer& renderer);
    ~TAlbumRendererFrameSource() override;

    bool Load(const QString& dataFile) override;
    // The renderer's clock counts from the start of the export itself.
    int StartOffsetMs() const override { return 0; }
    bool RenderFrame(int frozenMs, Bitmap& frame) override;
    void Close() override;

private:
    std::unique_ptr<EglOffscreenTarget> ownTarget_;
    std::unique_ptr<TAlbumRenderer> ownRenderer_;
    TAlbumRenderer* renderer_ = nullptr;
    int width_ = 0, height_ = 0;
};
