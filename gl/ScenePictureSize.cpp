/*
 * Bounds what a scene's picture may cost: it reads the announced size, limits the drawn side by
 * the GL context and an engine cap, and words the reason for refusing a size. Photo decoding takes
 * the same side limit.
 */
#include "gl/ScenePictureSize.h"

#include "album/PictureRoutines.h"
#include "gl/GlApi.h"
#include "gl/PhotoResample.h"
#include "gl/kdOpenGLPlot.h"
#include "platform/JpegImage.h"
#include "platform/PictureFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>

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
    // Stays 0 when the query writes nothing, which selects the default below.
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side > 0 ? side : MaxTextureSize;
}

int ScenePictureSideLimit(int drawableSide)
{
    // A positive drawableSide skips the GL query, so such a call needs no current context.
    return std::min(drawableSide > 0 ? drawableSide : DrawablePictureSide(), PhotoTextureLargeSide);
}

bool DecodeScenePhoto(const QByteArray& jpeg, Bitmap& photo)
{
    return DecodeJpegForDrawing(jpeg, DrawnWithin(ScenePictureSideLimit()), photo);
}

QString PictureSizeFault(QSize size, int maxSide)
{
    if (!size.isValid())
        return QString();
    // Sides are tested before the pixel count: with maxSide 4096, 5000 x 10 is refused despite its
    // mere 50000 pixels.
    if (size.width() > maxSide || size.height() > maxSide)
        return QStringLiteral("%1 x %2 pixels; at most %3 pixels a side can be drawn")
            .arg(size.width())
            .arg(size.height())
            .arg(maxSide);
    QString why;
    if (!PictureWithinPixelLimit(size, why))
        return why;
    return QString();
}
