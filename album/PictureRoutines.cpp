#include "album/PictureRoutines.h"

#include "platform/JpegImage.h"

#include <QFile>
#include <QImageReader>

namespace {

// The size from the header alone: false when the header cannot be read;
// an unknown size comes back as 0 x 0.
bool ReadHeaderSize(const QString& fileName, QSize& size)
{
    size = QSize(0, 0);
    if (JpegImage::IsJpegFile(fileName)) {
        JpegImage jpeg;
        if (!jpeg.LoadFromFile(fileName))
            return false;
        size = QSize(jpeg.Width(), jpeg.Height());
        return true;
    }
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return false;
    const QSize header = reader.size();
    if (header.isValid())
        size = header;
    return true;
}

} // namespace

bool LoadPictureImage(const QString& fileName, QImage& image)
{
    if (JpegImage::IsJpegFile(fileName)) {
        JpegImage jpeg;
        Bitmap decoded;
        if (!jpeg.LoadFromFile(fileName) || !jpeg.Decode(decoded))
            return false;
        image = decoded.Image();
        return true;
    }
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    QImage read = reader.read();
    if (read.isNull())
        return false;
    image = read;
    return true;
}

bool GetImageSizeGdiPlus(const QString& fileName, int& width, int& height)
{
    width = 0;
    height = 0;
    QSize size;
    const bool headerRead = ReadHeaderSize(fileName, size);
    if (headerRead && size.width() > 0 && size.height() > 0) {
        width = size.width();
        height = size.height();
        return true;
    }
    QImage picture;
    if (!LoadPictureImage(fileName, picture))
        return false;
    width = picture.width();
    height = picture.height();
    return headerRead;
}

bool LoadImageGdiPlus(const QString& fileName, Bitmap& bitmap, bool keepSize)
{
    QImage picture;
    if (!LoadPictureImage(fileName, picture))
        return false;
    bitmap.SetPixelFormat(PixelFormat::pf24bit);
    if (!keepSize && !bitmap.SetSize(picture.width(), picture.height()))
        return false;
    if (bitmap.IsEmpty())
        return true;
    const QSize target(bitmap.Width(), bitmap.Height());
    if (picture.size() != target)
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    DrawPictureOver(bitmap, picture);
    return true;
}

bool IsCmykImage(const QString& fileName)
{
    if (!JpegImage::IsJpegFile(fileName))
        return false;
    JpegImage jpeg;
    return jpeg.LoadFromFile(fileName) && jpeg.IsCmyk();
}
