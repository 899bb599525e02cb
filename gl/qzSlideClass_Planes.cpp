// The engine's title, lyric, karaoke and hover-icon planes and its photo
// effect dispatch: thin calls into TextPlanes and EffectTable with the
// engine's top layer, output size and mappings.
#include "gl/qzSlideClass.h"

// Each title, lyric, karaoke and icon call builds a fresh view of the top layer and hands it to
// TextPlanes as the first argument, so the plane code works with the layer and sizes of that
// moment. The bool results come back unchanged. Photo effects need no view: RunPicEffect passes
// the caller's plane and times straight to PicEffects.
TTopLayerView TqzSlideClass::TopLayerView()
{
    TTopLayerView view;
    // The view only borrows the layer: it is null while TopLayer is empty and must not be used
    // after the layer is replaced.
    view.Layer = TopLayer.get();
    view.RenderWidth = RenderWidth;
    view.RenderHeight = RenderHeight;
    view.PhotoAreaHeight = PhotoAreaHeight;
    // The two mappings hold this and run when called, while the sizes above are copies, so a view
    // kept past the call could mix old and new values.
    view.PixelSizeToTop = [this](int x, int y, float& sx, float& sy) { PixelSizeToTop(x, y, sx, sy); };
    view.PixelToTop = [this](int x, int y, float& sx, float& sy) { PixelToTop(x, y, sx, sy); };
    return view;
}

bool TqzSlideClass::ShowTitleBitmap(Bitmap& bitmap, int x, int y)
{
    return TextPlanes.ShowTitleBitmap(TopLayerView(), bitmap, x, y);
}

void TqzSlideClass::CreateLyricPlanes()
{
    TextPlanes.CreateLyricPlanes(TopLayerView());
}

bool TqzSlideClass::ShowLyricText(const QString& text, const TTextFont& font, int margin, TColor color,
                                  int outlineWidth, bool outline)
{
    return TextPlanes.ShowLyricText(TopLayerView(), text, font, margin, color, outlineWidth, outline);
}

bool TqzSlideClass::ShowKLOKLine1(const Bitmap& bitmap, int x, int y)
{
    return TextPlanes.ShowKLOKLine1(TopLayerView(), bitmap, x, y);
}

bool TqzSlideClass::ShowKLOKLine2(const Bitmap& bitmap, int x, int y)
{
    return TextPlanes.ShowKLOKLine2(TopLayerView(), bitmap, x, y);
}

void TqzSlideClass::HideKLOKLine1()
{
    TextPlanes.HideKLOKLine1(TopLayerView());
}

void TqzSlideClass::HideKLOKLine2()
{
    TextPlanes.HideKLOKLine2(TopLayerView());
}

bool TqzSlideClass::SetCornerIcon(Bitmap& bitmap)
{
    return TextPlanes.SetCornerIcon(TopLayerView(), bitmap);
}

void TqzSlideClass::MoveCornerIcon(int x, int y)
{
    TextPlanes.MoveCornerIcon(TopLayerView(), x, y);
}

TPicEffectResult TqzSlideClass::RunPicEffect(int effectId, std::uint32_t start, std::uint32_t now, std::uint32_t end,
                                             Tqz3DRect* plane, bool hide)
{
    return PicEffects.RunPicEffect(effectId, start, now, end, plane, hide);
}
