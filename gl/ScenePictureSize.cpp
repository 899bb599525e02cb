#include "gl/ScenePictureSize.h"

#include "gl/GlApi.h"
#include "gl/PhotoResample.h"
#include "gl/kdOpenGLPlot.h"
#include "imaging/Resample.h"
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cmath>

QSize AnnouncedPictureSize(const QByteArray& bytes)
{
    if (JpegImage::IsJpegData(bytes.left(4))) {
        JpegImage jpeg;
        if (!jpeg.LoadFromBytes(bytes))
            return QSize();
        return QSize(jpeg.Width(), jpeg.Height());
    }
    // Qt's BMP and GIF readers give the size from the header alone.
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QSize();
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return QSize();
    return reader.size();
}

int DrawablePictureSide()
{
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side > 0 ? side : MaxTextureSize;
}

int ScenePictureSideLimit()
{
    return std::min(DrawablePictureSide(), PhotoTextureLargeSide);
}

QSize DrawnPictureSize(QSize size, int maxSide)
{
    if (size.isEmpty() || maxSide < 1 || (size.width() <= maxSide && size.height() <= maxSide))
        return size;
    const double scale = std::min(double(maxSide) / size.width(), double(maxSide) / size.height());
    auto side = [&](int s) { return std::clamp(static_cast<int>(std::lround(s * scale)), 1, maxSide); };
    return QSize(side(size.width()), side(size.height()));
}

namespace {

// A side as the decoder gives it at eighths/8: rounded up.
qint64 ReducedSide(int side, int eighths) { return (qint64(side) * eighths + 7) / 8; }

bool ResampleTo(Bitmap& picture, QSize size)
{
    if (picture.Width() == size.width() && picture.Height() == size.height())
        return true;
    Bitmap sized;
    bool done = false;
    if (picture.Format() == PixelFormat::pf32bit) {
        done = ResamplePhoto32(picture, sized, size.width(), size.height());
    } else if (picture.Format() == PixelFormat::pf24bit) {
        done = ResamplePhoto24(picture, sized, size.width(), size.height());
    } else {
        sized = picture;
        done = ResizeBitmap(sized, size.width(), size.height());
    }
    if (!done || sized.IsEmpty())
        return false;
    picture = std::move(sized);
    return true;
}

} // namespace

bool DecodeSceneJpeg(const QByteArray& bytes, int maxSide, Bitmap& out)
{
    JpegImage jpeg;
    if (!jpeg.LoadFromBytes(bytes))
        return false;
    const QSize drawn = DrawnPictureSize(QSize(jpeg.Width(), jpeg.Height()), maxSide);
    int eighths = 1;
    while (eighths < 8 && (ReducedSide(jpeg.Width(), eighths) < drawn.width()
                           || ReducedSide(jpeg.Height(), eighths) < drawn.height()))
        ++eighths;
    Bitmap decoded;
    if (!jpeg.DecodeScaled(decoded, eighths) || decoded.IsEmpty() || !ResampleTo(decoded, drawn))
        return false;
    out = std::move(decoded);
    return true;
}

bool FitDrawnSize(Bitmap& picture, int maxSide)
{
    return !picture.IsEmpty() && ResampleTo(picture, DrawnPictureSize(QSize(picture.Width(), picture.Height()), maxSide));
}

QString PictureSizeFault(QSize size, int maxSide)
{
    if (!size.isValid())
        return QString();
    if (size.width() > maxSide || size.height() > maxSide)
        return QStringLiteral("%1 x %2 pixels; at most %3 pixels a side can be drawn")
            .arg(size.width())
            .arg(size.height())
            .arg(maxSide);
    if (qint64(size.width()) * size.height() > JpegImage::MaxPixels)
        return QStringLiteral("%1 x %2 pixels; at most %3 pixels can be decoded")
            .arg(size.width())
            .arg(size.height())
            .arg(JpegImage::MaxPixels);
    return QString();
}
