/*
 * Lays the composed frames of a GIF out in one bitmap and records each frame's rectangle and
 * delay. The row count is settled first and divides the frame count, so no cell of the grid stays
 * unused. After the size checks each frame is fetched with CopyFrame and copied into its cell,
 * whole with its alpha or pixel by pixel over the fill.
 */
#include "media/GifFrameSheet.h"

#include <algorithm>
#include <cstring>

namespace {

// The most pixels of a GIF frame sheet.
constexpr qint64 MaxSheetPixels = qint64(1) << 28;

}  // namespace

int GifSheetRows(int frameCount, int frameHeight, int rowLimit)
{
    if (frameCount <= 0)
        return 1;
    // With 12 frames of height 200 and a limit of 1000, 6 rows need 1200 and fail, 5 does not
    // divide 12, and 4 rows need 800 and are taken.
    for (int rows : {6, 5, 4})
        if (frameCount % rows == 0 && (rowLimit <= 0 || qint64(rows) * frameHeight <= rowLimit))
            return rows;
    // From here on the limit no longer applies, so 3 or 2 rows may exceed it.
    if (frameCount % 3 == 0)
        return 3;
    return frameCount % 2 != 0 ? 1 : 2;
}

bool MakeGifFrameSheet(const TqzGifFrames& gif, Bitmap& sheet, TGifBmpRcd& rcd, int fillColour, int rowLimit,
                       bool keepAlpha)
{
    rcd = TGifBmpRcd{};
    sheet = Bitmap();
    const int n = gif.FrameCount;
    const int w = gif.FrameWidth, h = gif.FrameHeight;
    if (n <= 0 || w <= 0 || h <= 0)
        return false;
    const int rows = GifSheetRows(n, h, rowLimit);
    const int columns = n / rows;
    if (qint64(w) * columns * h * rows > MaxSheetPixels)
        return false;
    const bool alphaSheet = keepAlpha && gif.HasAlpha;
    const int sheetBytes = alphaSheet ? 4 : 3;
    sheet = Bitmap(w * columns, h * rows, alphaSheet ? PixelFormat::pf32bit : PixelFormat::pf24bit);
    if (sheet.IsEmpty())
        return false;
    sheet.Fill(fillColour == -1 ? RgbColor(0, 0, 0) : static_cast<TColor>(fillColour));

    rcd.FrameCount = n;
    rcd.Delays.resize(static_cast<std::size_t>(n));
    rcd.Rects.resize(static_cast<std::size_t>(n));
    Bitmap frame;
    // Rising order lets CopyFrame build on its cached frame instead of replaying from the empty
    // screen.
    for (int k = 0; k < n; ++k) {
        // With 2 columns, frame 5 lands in column 1, row 2.
        const QRect rect((k % columns) * w, (k / columns) * h, w, h);
        rcd.Rects[static_cast<std::size_t>(k)] = rect;
        const int delay = k < static_cast<int>(gif.Delays.size()) ? gif.Delays[static_cast<std::size_t>(k)] : 100;
        rcd.Delays[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(std::clamp(delay, 0, 65535));
        // The frames come composed as a viewer shows them (each over what its
        // predecessor's disposal left).
        if (!gif.CopyFrame(k, frame) || frame.IsEmpty())
            continue;
        const bool alpha = frame.Format() == PixelFormat::pf32bit;
        if (!alpha && frame.Format() != PixelFormat::pf24bit)
            frame.SetPixelFormat(PixelFormat::pf24bit);
        const int bytes = frame.BytesPerPixel();
        const int cw = std::min(w, frame.Width());
        for (int y = 0; y < std::min(h, frame.Height()); ++y) {
            const std::uint8_t* s = frame.ScanLine(y);
            std::uint8_t* d = sheet.ScanLine(rect.y() + y) + std::size_t(rect.x()) * sheetBytes;
            if (alphaSheet && alpha) {
                std::memcpy(d, s, std::size_t(cw) * 4);
                continue;
            }
            for (int x = 0; x < cw; ++x, s += bytes, d += sheetBytes) {
                // A 24-bit sheet cannot hold partial alpha, so pixels below half opacity leave the
                // fill and the others are copied unblended.
                if (alpha && s[3] < 128)
                    continue;
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
    }
    return true;
}
