/*
 * Reshapes a photo for a scene slot. Padding and cropping each work out a new size and an offset,
 * zero or positive to pad, zero or negative to crop, and a shared helper copies the overlap into a
 * bitmap that replaces the caller's. The border and the clear edge keep the size.
 */
#include "gl/ScenePhotoFit.h"

#include "platform/Canvas.h"


#include <algorithm>

namespace {

// A bitmap of the new size and the same format with the picture drawn at
// (x, y); what the picture does not cover is as a new bitmap has it.
Bitmap Placed(const Bitmap& picture, int width, int height, int x, int y)
{
    Bitmap result(width, height, picture.Format());
    if (picture.Format() == PixelFormat::pf8bit)
        result.SetPalette(picture.Palette());
    const int bytes = picture.BytesPerPixel();
    for (int row = 0; row < picture.Height(); ++row) {
        const int ty = row + y;
        if (ty < 0 || ty >= height)
            continue;
        // Clips the row to the result: a 200 wide picture at x = -25 in a width of 150 gives
        // columns 25 to 175.
        const int from = std::max(0, -x);
        const int to = std::min(picture.Width(), width - x);
        if (to > from)
            std::copy_n(picture.ScanLine(row) + from * bytes, (to - from) * bytes, result.ScanLine(ty) + (from + x) * bytes);
    }
    return result;
}

}  // namespace

void PadToAspect(Bitmap& bitmap, float aspect)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w <= 0 || h <= 0 || aspect <= 0)
        return;
    if (double(w) / h > aspect) {
        const int newH = static_cast<int>(DelphiRound(w / static_cast<long double>(aspect)));
        bitmap = Placed(bitmap, w, newH, 0, (newH - h) / 2);
    } else {
        const int newW = static_cast<int>(DelphiRound(static_cast<long double>(aspect) * h));
        bitmap = Placed(bitmap, newW, h, (newW - w) / 2, 0);
    }
}

void CropToAspect(Bitmap& bitmap, float aspect)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w <= 0 || h <= 0 || aspect <= 0)
        return;
    if (double(w) / h > aspect) {
        // A 400 x 300 photo at aspect 1 keeps 327 columns, 36 cut left and 37 right. The clamp
        // stops the extra 0.09 from widening a photo already near the aspect.
        const int newW = std::clamp(static_cast<int>(DelphiRound(h * (static_cast<long double>(aspect) + 0.09L))), 1, w);
        bitmap = Placed(bitmap, newW, h, -((w - newW) / 2), 0);
    } else if (aspect > 0.09f) {
        // Subtracting 0.09 keeps more height; the test above keeps the divisor positive.
        const int newH = std::clamp(static_cast<int>(DelphiRound(w / (static_cast<long double>(aspect) - 0.09L))), 1, h);
        bitmap = Placed(bitmap, w, newH, 0, -((h - newH) / 2));
    }
}

void AddWhiteBorder(Bitmap& bitmap)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    // Rounds to nearest: 1000 pixels give 20, while 24 or fewer give 0 and no border.
    const int b = static_cast<int>(std::max(w, h) * 0.02 + 0.5);
    if (w <= 0 || h <= 0 || b <= 0)
        return;
    Canvas canvas(bitmap);
    canvas.Brush.Color = RgbColor(255, 255, 255);
    for (const QRect& r : {QRect(0, 0, w, b), QRect(0, h - b, w, b), QRect(0, 0, b, h), QRect(w - b, 0, b, h)})
        canvas.FillRect(r);
}

void AddClearEdge(Bitmap& bitmap)
{
    // Must come first, as the loop writes each pixel's fourth byte. A side of 6 or less ends
    // wholly transparent.
    bitmap.SetPixelFormat(PixelFormat::pf32bit);
    const int w = bitmap.Width(), h = bitmap.Height();
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x)
            row[x * 4 + 3] = (x >= 3 && x < w - 3 && y >= 3 && y < h - 3) ? 255 : 0;
    }
}
