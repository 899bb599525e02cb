/*
 * Reads a background file according to its media kind and gives it to the engine either as one
 * still picture or as frames with delays. A file that cannot be read returns before the engine is
 * touched, while the engine's own answer decides between Loaded and Failed. The colours are set
 * separately, from a preview plan, and do not depend on a file having been loaded.
 */
#include "enhanced/BackgroundMedia.h"

#include "enhanced/PictureLoader.h"
#include "enhanced/WizardPreviewRules.h"
#include "gl/BackgroundLayer.h"
#include "gl/qzSlideClass.h"
#include "media/GifFrames.h"
#include "platform/Bitmap.h"

#include <algorithm>
#include <array>
#include <vector>

TBackgroundLoad LoadBackgroundPicture(TqzSlideClass& engine, const QString& fileName, TColor backColor)
{
    const auto done = [](bool ok) { return ok ? TBackgroundLoad::Loaded : TBackgroundLoad::Failed; };
    switch (PreviewMediaKindOf(fileName)) {
    case TPreviewMediaKind::Gif: {
        TqzGifFrames gif;
        if (!gif.LoadFromFile(fileName) || gif.FrameCount < 1)
            return TBackgroundLoad::Unreadable;
        // A single frame goes in as a plain bitmap, so backColor plays no part in it.
        if (gif.FrameCount == 1) {
            Bitmap frame;
            if (!gif.CopyFrame(0, frame))
                return TBackgroundLoad::Unreadable;
            return done(engine.SetBackgroundBitmap(frame));
        }
        return done(engine.SetBackgroundGIF(gif, backColor));
    }
    case TPreviewMediaKind::BmpEx: {
        Bitmap sheet;
        int w = 0, h = 0;
        std::vector<std::uint16_t> delays;
        if (!ReadBmpExFile(fileName, sheet, w, h, delays))
            return TBackgroundLoad::Unreadable;
        return done(engine.SetBackgroundFrames(sheet, w, h, delays));
    }
    case TPreviewMediaKind::Picture: {
        // Read no larger than the background canvas holds; a sheet's frames
        // shrink with the picture, so that it keeps its count of frames.
        Bitmap picture;
        QSize stored;
        if (!LoadPicture(fileName, picture, DrawnWithin(BackCanvasLimit), nullptr, &stored))
            return TBackgroundLoad::Unreadable;
        TSheetLayout layout = SheetLayoutOf(fileName);
        // The name gives the frame size in the stored file's pixels, so it is scaled when the
        // picture was read smaller. A 4000 x 2000 sheet of 400 x 400 frames read at 2000 x 1000
        // gets 200 x 200 frames, still 50 of them. The minimum of 1 keeps the divisions below
        // defined.
        if (layout.Sheet && picture.Width() < stored.width()) {
            layout.FrameWidth = std::max(1, int(qint64(layout.FrameWidth) * picture.Width() / stored.width()));
            layout.FrameHeight = std::max(1, int(qint64(layout.FrameHeight) * picture.Height() / stored.height()));
        }
        // A declared frame larger than the picture falls through to the still picture.
        if (layout.Sheet && layout.FrameWidth <= picture.Width() && layout.FrameHeight <= picture.Height()) {
            // Only whole frames count: 1000 x 450 with 200 x 200 frames gives 5 x 2 = 10. All of
            // them share the one delay from the name.
            const int frames = (picture.Width() / layout.FrameWidth) * (picture.Height() / layout.FrameHeight);
            const std::vector<std::uint16_t> delays(static_cast<size_t>(frames),
                                                    static_cast<std::uint16_t>(layout.Delay));
            return done(engine.SetBackgroundFrames(picture, layout.FrameWidth, layout.FrameHeight, delays));
        }
        return done(engine.SetBackgroundBitmap(picture));
    }
    case TPreviewMediaKind::Video:
    case TPreviewMediaKind::None:
        break;
    }
    // Reached without any call to the engine, so its background stays as it was.
    return TBackgroundLoad::NotPicture;
}

namespace {
std::array<float, 4> GlColor(TColor c)
{
    return {ColorRed(c) / 255.0f, ColorGreen(c) / 255.0f, ColorBlue(c) / 255.0f, 1.0f};
}
} // namespace

void SetBackgroundColors(TqzSlideClass& engine, const TPreviewBackground& plan)
{
    const auto back = GlColor(plan.Color);
    engine.ClearColor = {back[0], back[1], back[2]};
    // With a picture, or with Type 0, the engine keeps its earlier corner colours; only the clear
    // colour has changed.
    if (plan.LoadPicture || plan.Type == 0)
        return;
    for (size_t i = 0; i < 4; ++i) {
        const auto c = GlColor(plan.Corners[i]);
        engine.BackCorners[i] = TRgba{c[0], c[1], c[2], c[3]};
    }
}
