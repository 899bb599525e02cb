#include "gl/TextPlanes.h"

#include "platform/Canvas.h"
#include "gl/GlTarget.h"
#include "imaging/ImageRoutines.h"
#include "imaging/TextOutline.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Text is drawn this many times larger than asked, then box-filtered down.
constexpr int Supersample = 4;
// Limits of the four-times mask: a side beyond this would give a texture
// larger than any driver takes, and the area bounds the memory of one text.
constexpr std::int64_t MaxMaskSide = 32768;
constexpr std::int64_t MaxMaskPixels = std::int64_t(1) << 26;

// One line of text in the mask and its width at the mask's size.
struct TMaskLine {
    QString Text;
    int Width = 0;
};

// How the lines are set into the mask.
struct TMaskLayout {
    std::vector<TMaskLine> Lines;
    int Width = 0;       // the mask, at four times the size
    int Height = 0;
    int OriginX = 0;     // top-left corner of the text box
    int OriginY = 0;
    int BoxWidth = 0;    // width the lines are centred in
    bool Centred = false;
};

// The font at four times its size: pixel sizes as they are, point sizes at
// 96 dots per inch. On/off pixels only, so that the box filter alone makes
// the smooth edges whatever the font engine's own smoothing. False for a font
// beyond MaxTextFontPixels.
bool MakeMaskFont(const TTextFont& font, QFont& maskFont)
{
    maskFont = font.Font;
    int pixels = maskFont.pixelSize();
    if (pixels <= 0) {
        const double points = maskFont.pointSizeF() > 0 ? maskFont.pointSizeF() : 9.0;
        const double exact = points * 96.0 / 72.0;
        if (!std::isfinite(exact) || exact > MaxTextFontPixels)
            return false;
        pixels = std::max(1, static_cast<int>(std::lround(exact)));
    }
    if (pixels > MaxTextFontPixels)
        return false;
    maskFont.setPixelSize(Supersample * pixels);
    // Characters advance by their own widths, as the canvas measures them.
    maskFont.setKerning(false);
    maskFont.setStyleStrategy(QFont::NoAntialias);
    return true;
}

int LineWidth(const QFontMetrics& metrics, const QString& text)
{
    return metrics.horizontalAdvance(text);
}

// The paragraphs of the text, split at CR LF, CR or LF; each becomes one line,
// or with wrapWidth > 0 as many lines as word-wrapping to that width gives
// (breaks between words and wherever the script allows, as between Chinese
// characters; a word wider than the width stays whole).
std::vector<TMaskLine> SplitLines(const QString& text, const QFont& font, int wrapWidth)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QFontMetrics metrics(font);
    std::vector<TMaskLine> lines;
    for (const QString& paragraph : text.split(breaks)) {
        if (wrapWidth <= 0 || paragraph.isEmpty()) {
            lines.push_back({paragraph, LineWidth(metrics, paragraph)});
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(wrapWidth);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            // Spaces at a break are not drawn.
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            lines.push_back({part, LineWidth(metrics, part)});
        }
        layout.endLayout();
    }
    return lines;
}

int WidestLine(const std::vector<TMaskLine>& lines)
{
    int widest = 0;
    for (const TMaskLine& line : lines)
        widest = std::max(widest, line.Width);
    return widest;
}

// The outline width in use: at least 1 pixel, at most MaxTextOutlineWidth.
int UsedOutlineWidth(int outlineWidth)
{
    return std::clamp(outlineWidth, 1, MaxTextOutlineWidth);
}

// Draws the lines white on black into an 8-bit grey mask of the layout's size
// and shrinks it by 4. False when the mask would be empty or too large, or
// the memory cannot be had.
bool DrawTextMask(const TMaskLayout& layout, const QFont& maskFont, Bitmap& mask)
{
    if (layout.Width < Supersample || layout.Height < Supersample || layout.Width > MaxMaskSide
        || layout.Height > MaxMaskSide
        || static_cast<std::int64_t>(layout.Width) * layout.Height > MaxMaskPixels)
        return false;
    Bitmap drawn(layout.Width, layout.Height, PixelFormat::pf8bit);
    if (drawn.IsEmpty())
        return false;
    drawn.SetPalette(CreateGrayPalette());
    for (int y = 0; y < drawn.Height(); ++y)
        std::memset(drawn.ScanLine(y), 0, static_cast<std::size_t>(drawn.Width()));
    {
        Canvas canvas(drawn);
        canvas.Font = maskFont;
        canvas.FontColor = RgbColor(255, 255, 255);
        canvas.Brush.Style = BrushStyle::Clear;
        const int lineHeight = QFontMetrics(maskFont).height();
        int y = layout.OriginY;
        for (const TMaskLine& line : layout.Lines) {
            const int x = layout.OriginX + (layout.Centred ? (layout.BoxWidth - line.Width) / 2 : 0);
            if (!line.Text.isEmpty())
                canvas.TextOut(x, y, line.Text);
            y += lineHeight;
        }
    }
    if (!Downsample4x4(drawn) || drawn.IsEmpty())
        return false;
    mask = drawn;
    return true;
}

bool HasInk(const Bitmap& mask)
{
    for (int y = 0; y < mask.Height(); ++y) {
        const std::uint8_t* row = mask.ScanLine(y);
        for (int x = 0; x < mask.Width(); ++x) {
            if (row[x] > 0)
                return true;
        }
    }
    return false;
}

// The picture of a failed rendering: one transparent pixel, harmless to blend.
void MakeEmptyPicture(Bitmap& bitmap)
{
    bitmap = Bitmap(1, 1, PixelFormat::pf32bit);
    if (std::uint8_t* row = bitmap.ScanLine(0))
        std::memset(row, 0, 4);
}

// Draws the layout's mask, colours it, and tells whether any pixel shows.
enum class RenderResult { Done, NoInk, Failed };

RenderResult RenderLayout(const TMaskLayout& layout, const QFont& maskFont, TColor fontColor, TColor outlineColor,
                          int outlineWidth, bool outline, Bitmap& picture)
{
    Bitmap mask;
    if (!DrawTextMask(layout, maskFont, mask))
        return RenderResult::Failed;
    if (!HasInk(mask))
        return RenderResult::NoInk;
    return ColourTextMask(mask, fontColor, outline, outlineColor, outlineWidth, picture) ? RenderResult::Done
                                                                                      : RenderResult::Failed;
}

bool WithinInt(std::int64_t v)
{
    return v >= 0 && v <= MaxMaskSide;
}

// The layout of RenderTextBitmap; false when a side is beyond the limits.
bool TextBitmapLayout(const QString& text, const QFont& maskFont, int outlineWidth, bool outline, int wrapWidth,
                      TMaskLayout& layout)
{
    const QFontMetrics metrics(maskFont);
    const std::int64_t pad = outline ? 16 * static_cast<std::int64_t>(outlineWidth) : 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (wrapWidth <= 0) {
        layout.Lines = {TMaskLine{text, LineWidth(metrics, text)}};
        width = layout.Lines.front().Width;
        height = metrics.height();
        layout.OriginX = outline ? 8 * outlineWidth : 0;
        layout.OriginY = layout.OriginX;
    } else {
        const std::int64_t wrap = static_cast<std::int64_t>(wrapWidth) * Supersample;
        if (!WithinInt(wrap))
            return false;
        layout.Lines = SplitLines(text, maskFont, static_cast<int>(wrap));
        width = WidestLine(layout.Lines);
        height = static_cast<std::int64_t>(metrics.height()) * static_cast<std::int64_t>(layout.Lines.size());
        layout.OriginX = outline ? 8 : 0;
        layout.OriginY = layout.OriginX;
    }
    width += pad;
    height += pad;
    if (!WithinInt(width) || !WithinInt(height))
        return false;
    layout.Width = static_cast<int>(width);
    layout.Height = static_cast<int>(height);
    layout.BoxWidth = layout.Width;
    layout.Centred = false;
    return true;
}

} // namespace

bool RenderTextBitmap(const QString& text, const TTextFont& font, Bitmap& bitmap, TColor outlineColor,
                      int outlineWidth, bool outline, int wrapWidth)
{
    try {
        QFont maskFont;
        if (text.trimmed().isEmpty() || !MakeMaskFont(font, maskFont)) {
            MakeEmptyPicture(bitmap);
            return false;
        }
        const int width = outline ? UsedOutlineWidth(outlineWidth) : 0;
        TMaskLayout layout;
        if (!TextBitmapLayout(text, maskFont, width, outline, wrapWidth, layout)) {
            MakeEmptyPicture(bitmap);
            return false;
        }
        // A drawing that showed nothing is tried once more; a text that
        // cannot show anything then fails instead of being drawn forever.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Bitmap picture;
            const RenderResult result =
                RenderLayout(layout, maskFont, font.Color, outlineColor, width, outline, picture);
            if (result == RenderResult::Done) {
                bitmap = picture;
                return true;
            }
            if (result == RenderResult::Failed)
                break;
        }
    } catch (const std::bad_alloc&) {
    }
    MakeEmptyPicture(bitmap);
    return false;
}

bool RenderLyricBitmap(const QString& text, const TTextFont& font, TColor outlineColor, int outlineWidth,
                       bool outline, Bitmap& bitmap)
{
    try {
        QFont maskFont;
        if (text.trimmed().isEmpty() || !MakeMaskFont(font, maskFont)) {
            MakeEmptyPicture(bitmap);
            return false;
        }
        const int width = outline ? UsedOutlineWidth(outlineWidth) : 0;
        TMaskLayout layout;
        layout.Lines = SplitLines(text, maskFont, 0);
        const std::int64_t pad = outline ? 16 * static_cast<std::int64_t>(width) : 0;
        const std::int64_t w = WidestLine(layout.Lines) + pad;
        const std::int64_t h =
            static_cast<std::int64_t>(QFontMetrics(maskFont).height()) * static_cast<std::int64_t>(layout.Lines.size())
            + pad;
        if (WithinInt(w) && WithinInt(h)) {
            layout.Width = static_cast<int>(w);
            layout.Height = static_cast<int>(h);
            // With an outline the lines are centred in the mask less 8 pixels
            // on each side and start 8 pixels below its top edge.
            layout.OriginX = outline ? 8 : 0;
            layout.OriginY = layout.OriginX;
            layout.BoxWidth = layout.Width - 2 * layout.OriginX;
            layout.Centred = true;
            Bitmap picture;
            if (RenderLayout(layout, maskFont, font.Color, outlineColor, width, outline, picture)
                == RenderResult::Done) {
                bitmap = picture;
                return true;
            }
        }
    } catch (const std::bad_alloc&) {
    }
    MakeEmptyPicture(bitmap);
    return false;
}

QString ExpandLyricLineBreaks(const QString& text)
{
    if (!text.contains(QLatin1String("<br>"), Qt::CaseInsensitive))
        return text;
    QString result = text;
    result.replace(QLatin1String("<br>"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    return result;
}

int PaddedTextureSide(int side)
{
    for (int candidate = 64; candidate <= 1024; candidate *= 2) {
        if (side <= candidate)
            return candidate;
    }
    return 2048;
}

void PadToTextureSize(Bitmap& bitmap, bool skip)
{
    if (skip || bitmap.IsEmpty())
        return;
    try {
        const bool alpha = bitmap.Format() == PixelFormat::pf32bit;
        Bitmap source = bitmap;
        if (!alpha && source.Format() != PixelFormat::pf24bit)
            source.SetPixelFormat(PixelFormat::pf24bit);
        const int bytes = alpha ? 4 : 3;
        const int w = PaddedTextureSide(source.Width());
        const int h = PaddedTextureSide(source.Height());
        Bitmap canvas(w, h, alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
        if (canvas.IsEmpty() || source.IsEmpty())
            return;
        for (int row = 0; row < h; ++row)
            std::memset(canvas.ScanLine(row), 0, static_cast<std::size_t>(canvas.BytesPerLine()));
        const int copyWidth = std::min(w, source.Width());
        const int copyHeight = std::min(h, source.Height());
        for (int row = 0; row < copyHeight; ++row)
            std::memcpy(canvas.ScanLine(row), source.ScanLine(row), static_cast<std::size_t>(copyWidth) * bytes);
        bitmap = canvas;
    } catch (const std::bad_alloc&) {
    }
}

TTexRect PlaneTexRect(int w, int h, int texW, int texH)
{
    if (texW <= 0 || texH <= 0)
        return TTexRect{};
    TTexRect rect;
    rect.Left = 1.0f / static_cast<float>(texW);
    rect.Top = 1.0f - 1.0f / static_cast<float>(texH);
    rect.Right = static_cast<float>(w - 1) / static_cast<float>(texW);
    rect.Bottom = 1.0f - static_cast<float>(h - 1) / static_cast<float>(texH);
    return rect;
}

void PlacePlane(Tkd3DRect& plane, const TTopLayerView& view, int x, int y, int w, int h)
{
    if (!view.PixelSizeToTop || !view.PixelToTop)
        return;
    float width = 0, height = 0;
    view.PixelSizeToTop(w, h, width, height);
    plane.SetWidth(width);
    plane.SetHeight(height);
    float sx = 0, sy = 0;
    view.PixelToTop(x, y, sx, sy);
    plane.X = sx + width / 2;
    plane.Y = -(sy + height / 2);
    plane.Z = 0;
}

// ---------------------------------------------------------------------------
// The planes

namespace {

// Sets a flag for the lifetime of the guard.
class BusyGuard {
public:
    explicit BusyGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyGuard() { flag_ = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& flag_;
};

bool InLayer(const Tkd3DScene& layer, const Tkd3DGraphic* graphic)
{
    const auto& list = layer.Graphics();
    return std::find(list.begin(), list.end(), graphic) != list.end();
}

// A new flat plane of the layer, white, unlit, textured and hidden.
Tkd3DRect* NewPlane(Tkd3DScene& layer)
{
    auto* plane = new Tkd3DRect(&layer);
    plane->SetColor(1, 1, 1, 1);
    plane->Lit = false;
    plane->Textured = true;
    plane->Visible = false;
    return plane;
}

// Hides the plane and releases its texture.
void ClearPlaneTexture(Tkd3DScene& layer, Tkd3DRect& plane)
{
    if (plane.TextureId != 0)
        layer.DeleteTexture(plane.TextureId);
    plane.TextureId = 0;
    plane.Visible = false;
}

// Stages the picture and makes a texture of it for the plane. The plane's
// previous texture is released either way; on failure the plane is hidden
// with no texture. picture may be changed by the staging.
bool UploadPlaneTexture(Tkd3DScene& layer, Tkd3DRect& plane, Bitmap& picture)
{
    GLuint texture = 0;
    int bytesPerPixel = 0;
    if (layer.LoadTextureBitmap(picture)) {
        bytesPerPixel = layer.BytesPerPixel;
        if (!layer.MakeTexture(texture, false))
            texture = 0;
    }
    layer.ReleasePixels();
    ClearPlaneTexture(layer, plane);
    if (texture == 0)
        return false;
    plane.TextureId = texture;
    plane.TexBytesPerPixel = bytesPerPixel;
    return true;
}

} // namespace

void TqzTextPlanes::Forget()
{
    TitlePlane = nullptr;
    LyricPlane1 = nullptr;
    LyricPlane2 = nullptr;
    CornerIconPlane = nullptr;
    LastLyricText.clear();
    layer_ = nullptr;
}

void TqzTextPlanes::CheckPlanes(const Tkd3DScene& layer)
{
    if (layer_ != &layer) {
        Forget();
        layer_ = &layer;
        return;
    }
    for (Tkd3DRect** plane : {&TitlePlane, &LyricPlane1, &LyricPlane2, &CornerIconPlane}) {
        if (*plane && !InLayer(layer, *plane))
            *plane = nullptr;
    }
    // The text last shown went with its plane.
    if (!LyricPlane1)
        LastLyricText.clear();
}

bool TqzTextPlanes::ShowPicturePlane(const TTopLayerView& view, Tkd3DRect*& plane, Bitmap& bitmap, int x, int y,
                                     bool visible)
{
    if (!view.Layer || !view.Layer->Target || bitmap.IsEmpty())
        return false;
    Tkd3DScene& layer = *view.Layer;
    GlCurrentGuard guard(*layer.Target);
    if (!guard)
        return false;
    try {
        CheckPlanes(layer);
        const int w = bitmap.Width();
        const int h = bitmap.Height();
        if (!plane)
            plane = NewPlane(layer);
        PlacePlane(*plane, view, x, y, w, h);
        PadToTextureSize(bitmap, false);
        const int texW = bitmap.Width();
        const int texH = bitmap.Height();
        if (!UploadPlaneTexture(layer, *plane, bitmap))
            return false;
        plane->SetColor(1, 1, 1, 1);
        plane->Lit = false;
        plane->Textured = true;
        plane->TexRect = PlaneTexRect(w, h, texW, texH);
        plane->TexWidth = texW;
        plane->TexHeight = texH;
        layer.Visible = true;
        plane->Visible = visible;
        return true;
    } catch (const std::bad_alloc&) {
        layer.ReleasePixels();
        return false;
    }
}

bool TqzTextPlanes::ShowTitleBitmap(const TTopLayerView& view, Bitmap& bitmap, int x, int y)
{
    return ShowPicturePlane(view, TitlePlane, bitmap, x, y, true);
}

bool TqzTextPlanes::SetCornerIcon(const TTopLayerView& view, Bitmap& bitmap)
{
    return ShowPicturePlane(view, CornerIconPlane, bitmap, 0, 0, false);
}

void TqzTextPlanes::MoveCornerIcon(const TTopLayerView& view, int x, int y)
{
    if (!view.Layer || !view.PixelToTop)
        return;
    CheckPlanes(*view.Layer);
    if (!CornerIconPlane)
        return;
    float sx = 0, sy = 0;
    view.PixelToTop(x, y, sx, sy);
    CornerIconPlane->X = sx + CornerIconPlane->GetWidth() / 2;
    CornerIconPlane->Y = -(sy + CornerIconPlane->GetHeight() / 2);
    CornerIconPlane->Z = 0;
}

void TqzTextPlanes::CreateLyricPlanes(const TTopLayerView& view)
{
    if (!view.Layer)
        return;
    Tkd3DScene& layer = *view.Layer;
    try {
        CheckPlanes(layer);
        for (Tkd3DRect** plane : {&LyricPlane1, &LyricPlane2}) {
            if (*plane)
                continue;
            *plane = NewPlane(layer);
            PlacePlane(**plane, view, 0, view.PhotoAreaHeight, 10, 10);
            (*plane)->DepthTest = false;
        }
        layer.Visible = true;
    } catch (const std::bad_alloc&) {
    }
}

bool TqzTextPlanes::ShowLyricText(const TTopLayerView& view, const QString& text, const TTextFont& font, int margin,
                                  TColor color, int outlineWidth, bool outline)
{
    if (TextBusy || !view.Layer)
        return false;
    BusyGuard busy(TextBusy);
    Tkd3DScene& layer = *view.Layer;
    CheckPlanes(layer);
    if (!LyricPlane1)
        return false;
    const QString lineText = ExpandLyricLineBreaks(text);
    if (lineText == LastLyricText)
        return true;
    if (lineText.trimmed().isEmpty()) {
        LastLyricText = lineText;
        LyricPlane1->Visible = false;
        return true;
    }
    if (!layer.Target)
        return false;
    GlCurrentGuard guard(*layer.Target);
    if (!guard)
        return false;
    try {
        Bitmap picture;
        // Until a text is shown, the old one is not remembered either, so the
        // next call tries again; meanwhile no stale line stays on screen.
        LastLyricText.clear();
        if (!RenderLyricBitmap(lineText, font, color, outlineWidth, outline, picture)) {
            ClearPlaneTexture(layer, *LyricPlane1);
            return false;
        }
        const int w = picture.Width();
        const int h = picture.Height();
        if (!UploadPlaneTexture(layer, *LyricPlane1, picture))
            return false;
        LyricPlane1->TexRect = PlaneTexRect(w, h, w, h);
        LyricPlane1->TexWidth = w;
        LyricPlane1->TexHeight = h;
        LyricPlane1->Visible = true;
        PlacePlane(*LyricPlane1, view, (view.RenderWidth - w) / 2, view.RenderHeight - margin - h, w, h);
        LastLyricText = lineText;
        return true;
    } catch (const std::bad_alloc&) {
        layer.ReleasePixels();
        ClearPlaneTexture(layer, *LyricPlane1);
        return false;
    }
}

bool TqzTextPlanes::ShowKLOKLine(const TTopLayerView& view, Tkd3DRect* plane, const Bitmap& bitmap, int x, int y)
{
    Tkd3DScene& layer = *view.Layer;
    if (!plane || !layer.Target)
        return false;
    GlCurrentGuard guard(*layer.Target);
    if (!guard)
        return false;
    try {
        // Staged from a copy: the caller's picture is not changed.
        Bitmap picture = bitmap;
        const int w = picture.Width();
        const int h = picture.Height();
        if (!UploadPlaneTexture(layer, *plane, picture))
            return false;
        plane->TexRect = PlaneTexRect(w, h, w, h);
        plane->TexWidth = w;
        plane->TexHeight = h;
        plane->Visible = true;
        PlacePlane(*plane, view, x, y, w, h);
        return true;
    } catch (const std::bad_alloc&) {
        layer.ReleasePixels();
        ClearPlaneTexture(layer, *plane);
        return false;
    }
}

bool TqzTextPlanes::ShowKLOKLine1(const TTopLayerView& view, const Bitmap& bitmap, int x, int y)
{
    if (TextBusy || !view.Layer)
        return false;
    BusyGuard busy(TextBusy);
    CheckPlanes(*view.Layer);
    LastLyricText.clear();
    return ShowKLOKLine(view, LyricPlane1, bitmap, x, y);
}

bool TqzTextPlanes::ShowKLOKLine2(const TTopLayerView& view, const Bitmap& bitmap, int x, int y)
{
    if (TextBusy || !view.Layer)
        return false;
    BusyGuard busy(TextBusy);
    CheckPlanes(*view.Layer);
    return ShowKLOKLine(view, LyricPlane2, bitmap, x, y);
}

void TqzTextPlanes::HideKLOKLine1(const TTopLayerView& view)
{
    if (!view.Layer)
        return;
    CheckPlanes(*view.Layer);
    if (LyricPlane1)
        LyricPlane1->Visible = false;
}

void TqzTextPlanes::HideKLOKLine2(const TTopLayerView& view)
{
    if (!view.Layer)
        return;
    CheckPlanes(*view.Layer);
    if (LyricPlane2)
        LyricPlane2->Visible = false;
}
