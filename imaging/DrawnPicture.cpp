#include "imaging/DrawnPicture.h"

#include "imaging/Resample.h"
#include "platform/Bitmap.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

QSize DrawnPictureSize(QSize size, int maxSide)
{
    if (size.isEmpty() || maxSide < 1 || (size.width() <= maxSide && size.height() <= maxSide))
        return size;
    const double scale = std::min(double(maxSide) / size.width(), double(maxSide) / size.height());
    auto side = [&](int s) { return std::clamp(static_cast<int>(std::lround(s * scale)), 1, maxSide); };
    return QSize(side(size.width()), side(size.height()));
}

bool FitDrawnSize(Bitmap& picture, int maxSide)
{
    if (picture.IsEmpty())
        return false;
    const QSize drawn = DrawnPictureSize(QSize(picture.Width(), picture.Height()), maxSide);
    return ResizeBitmap(picture, drawn.width(), drawn.height());
}

bool DecodeJpegDrawn(JpegImage& jpeg, int maxSide, Bitmap& out, JpegImage::Turn turn, PixelFormat format)
{
    const bool upright = turn == JpegImage::Turn::Upright;
    const QSize stored = upright ? QSize(jpeg.UprightWidth(), jpeg.UprightHeight()) : QSize(jpeg.Width(), jpeg.Height());
    const QSize drawn = DrawnPictureSize(stored, maxSide);
    Bitmap decoded;
    if (!jpeg.DecodeCovering(decoded, drawn.width(), drawn.height(), turn, format) || decoded.IsEmpty()
        || !ResizeBitmap(decoded, drawn.width(), drawn.height()))
        return false;
    out = std::move(decoded);
    return true;
}

bool DecodeJpegDrawn(const QByteArray& bytes, int maxSide, Bitmap& out, JpegImage::Turn turn, PixelFormat format)
{
    JpegImage jpeg;
    return jpeg.LoadFromBytes(bytes) && DecodeJpegDrawn(jpeg, maxSide, out, turn, format);
}
