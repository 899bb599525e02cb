/*
 * Lays a photo out in a texture and fills that texture. PhotoTextureFitFor picks the texture's
 * sides from the photo, the area and the driver's limit, then fits the photo into them keeping its
 * aspect. FitPhotoToTexture clears a bitmap of that size and puts the photo in its top-left
 * corner, resampled only when its size differs from the layout. The layout depends on numbers
 * alone, so it can be worked out before anything is decoded.
 */
#include "gl/PhotoResample.h"

#include "platform/DelphiMath.h"
#include "imaging/Resample.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

// The imaging library's box-averaged cubic members are exactly the windowed
// filter described in the header (single precision, clamped samples, edge
// weights from the fractional scale, halves to even), so the photo path uses
// them rather than a second copy of the same arithmetic.

bool ResamplePhoto24(const Bitmap& src, Bitmap& dst, int width, int height)
{
    if (src.IsEmpty() || src.Format() != PixelFormat::pf24bit || width < 1 || height < 1)
        return false;
    // Neither side may shrink for the enlarging filter; a mixed change such as 100 x 100 to 200 x
    // 50 goes to the shrinking one.
    if (width >= src.Width() && height >= src.Height())
        return EnlargeBicubic24(src, dst, width, height);
    return ShrinkBicubic24(src, dst, width, height);
}

bool ResamplePhoto32(const Bitmap& src, Bitmap& dst, int width, int height)
{
    if (src.IsEmpty() || src.Format() != PixelFormat::pf32bit || width < 1 || height < 1)
        return false;
    return ResampleBicubic32(src, dst, width, height);
}

int AreaTextureCap(int areaSide)
{
    // Doubles from 256 to the first cap that holds the area's side, so 200 stops at 256. A side
    // beyond the last cap is not limited at all.
    for (int cap = 256; cap <= PhotoTextureLargeSide; cap *= 2)
        if (areaSide <= cap)
            return cap;
    return std::numeric_limits<int>::max();
}

int PhotoTextureSide(int photoSide, int areaSide, int maxTextureSize)
{
    // This start value is kept only for photos longer than PhotoTextureLargeSide. A shorter one
    // gets the minimum side doubled until it holds the photo, without regard to the driver's
    // limit.
    int side = std::max(maxTextureSize, PhotoTextureMinSide);
    if (photoSide <= PhotoTextureLargeSide) {
        side = PhotoTextureMinSide;
        while (side < photoSide)
            side *= 2;
    }
    return std::min(side, AreaTextureCap(areaSide));
}

namespace {

// Copies the rows of the photo into the top-left corner of the texture; both
// have the same pixel format and the photo is not larger.
void CopyIntoCorner(const Bitmap& photo, Bitmap& texture)
{
    // Only the pixels' own bytes are copied, since the row length of the wider texture differs
    // from the photo's.
    const std::size_t rowBytes = static_cast<std::size_t>(photo.Width()) * photo.BytesPerPixel();
    for (int y = 0; y < photo.Height(); ++y)
        std::memcpy(texture.ScanLine(y), photo.ScanLine(y), rowBytes);
}

} // namespace

TPhotoTextureFit PhotoTextureFitFor(int storedWidth, int storedHeight, int areaWidth, int areaHeight,
                                    int maxTextureSize, bool memorySaving)
{
    TPhotoTextureFit fit;
    const int w = storedWidth, h = storedHeight;
    if (w <= 0 || h <= 0)
        return fit;
    int texW = PhotoTextureSide(w, areaWidth, maxTextureSize);
    int texH = PhotoTextureSide(h, areaHeight, maxTextureSize);
    // Both sides switch together, so the photo fills the texture exactly and the scaling below is
    // skipped.
    if (memorySaving && (texW > w || texH > h)) {
        texW = w;
        texH = h;
    }
    int photoW = w;
    int photoH = h;
    if (w > texW || h > texH) {
        // The side with the greater factor fills the texture. 2000 x 1000 in 1024 x 1024 has
        // factors of about 1.95 and 0.98, so it becomes 1024 x 512.
        const long double scaleW = static_cast<long double>(w) / texW;
        const long double scaleH = static_cast<long double>(h) / texH;
        // A very long, thin photo would round its short side to 0.
        if (scaleW > scaleH) {
            photoW = texW;
            photoH = static_cast<int>(std::max<std::int64_t>(1, DelphiRound(h / scaleW)));
        } else {
            photoH = texH;
            photoW = static_cast<int>(std::max<std::int64_t>(1, DelphiRound(w / scaleH)));
        }
    }
    fit.TexWidth = texW;
    fit.TexHeight = texH;
    fit.PhotoWidth = photoW;
    fit.PhotoHeight = photoH;
    fit.Left = 1.0f / static_cast<float>(texW);
    fit.Top = static_cast<float>(photoH - 1) / static_cast<float>(photoH);
    fit.Right = static_cast<float>(photoW - 1) / static_cast<float>(texW);
    fit.Bottom = 1.0f - static_cast<float>(photoH - 1) / static_cast<float>(texH);
    return fit;
}

bool FitPhotoToTexture(const Bitmap& photo, int areaWidth, int areaHeight, int maxTextureSize, bool memorySaving,
                       Bitmap& texture, TPhotoTextureFit& fit, QSize stored)
{
    fit = TPhotoTextureFit{};
    try {
        if (photo.IsEmpty()) {
            texture = Bitmap();
            return false;
        }
        const bool alpha = photo.Format() == PixelFormat::pf32bit;
        const PixelFormat format = alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit;
        Bitmap source = photo;  // shallow until converted
        if (source.Format() != format)
            source.SetPixelFormat(format);

        // The bitmap may already be reduced, so a given stored size decides the layout; an empty
        // one falls back to the bitmap's own size.
        if (stored.isEmpty())
            stored = QSize(source.Width(), source.Height());
        const TPhotoTextureFit place = PhotoTextureFitFor(stored.width(), stored.height(), areaWidth, areaHeight,
                                                          maxTextureSize, memorySaving);
        Bitmap result(place.TexWidth, place.TexHeight, format);
        if (result.IsEmpty()) {
            texture = Bitmap();
            return false;
        }
        // A photo smaller than its texture leaves columns or rows uncovered, and these must hold
        // zeros, not leftover memory.
        for (int y = 0; y < place.TexHeight; ++y)
            std::memset(result.ScanLine(y), 0, static_cast<std::size_t>(result.BytesPerLine()));

        if (source.Width() == place.PhotoWidth && source.Height() == place.PhotoHeight) {
            CopyIntoCorner(source, result);
        } else {
            Bitmap scaled(0, 0, format);
            const bool ok = alpha ? ResamplePhoto32(source, scaled, place.PhotoWidth, place.PhotoHeight)
                                  : ResamplePhoto24(source, scaled, place.PhotoWidth, place.PhotoHeight);
            if (!ok || scaled.Width() != place.PhotoWidth || scaled.Height() != place.PhotoHeight
                || scaled.Format() != format) {
                texture = Bitmap();
                return false;
            }
            CopyIntoCorner(scaled, result);
        }
        texture = std::move(result);
        // Set only together with a finished texture; when the function returns false, fit holds
        // its defaults.
        fit = place;
        return true;
    } catch (const std::bad_alloc&) {
        texture = Bitmap();
        fit = TPhotoTextureFit{};
        return false;
    }
}
