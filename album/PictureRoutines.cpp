#include "album/PictureRoutines.h"

#include "album/PhotoImport.h"
#include "imaging/DrawnPicture.h"
#include "platform/JpegImage.h"
#include "platform/PictureFile.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QString Sentence(QString text, const char* fallback)
{
    text = text.trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(fallback);
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// The drawn size of a picture of the stored size, never empty.
QSize DrawnOf(const DrawnSizeOf& drawnSize, QSize stored)
{
    const QSize drawn = drawnSize ? drawnSize(stored) : stored;
    return drawn.expandedTo(QSize(1, 1));
}

bool ReadDrawn(const QString& fileName, const DrawnSizeOf& drawnSize, QImage& picture, QString& why, QSize& stored,
               QSizeF& covered)
{
    if (!QFileInfo(fileName).isFile()) {
        why = QStringLiteral("The file cannot be found.");
        return false;
    }
    if (JpegImage::IsJpegFile(fileName)) {
        JpegImage jpeg;
        if (!jpeg.LoadFromFile(fileName)) {
            why = Sentence(jpeg.ErrorText, "The JPEG header cannot be read");
            return false;
        }
        stored = QSize(jpeg.Width(), jpeg.Height());
        const QSize drawn = DrawnOf(drawnSize, stored);
        // The decoder reduces by up to eight on the way, as long as what it
        // gives still covers the drawn size.
        Bitmap decoded;
        if (!jpeg.DecodeCovering(decoded, drawn.width(), drawn.height(), JpegImage::Turn::AsStored) ||
            decoded.IsEmpty()) {
            why = Sentence(jpeg.ErrorText, "The JPEG data cannot be decoded");
            return false;
        }
        picture = decoded.Image();
        // The decoder's reduction by 1, 2, 4 or 8 leaves its last row and
        // column partial.
        covered = QSizeF(picture.size());
        for (int f : {1, 2, 4, 8})
            if ((stored.width() + f - 1) / f == picture.width() && (stored.height() + f - 1) / f == picture.height()) {
                covered = QSizeF(double(stored.width()) / f, double(stored.height()) / f);
                break;
            }
        return true;
    }
    switch (PictureFileKindOf(fileName)) {
    case PictureFileKind::Unreadable:
        why = QStringLiteral("The file cannot be opened.");
        return false;
    case PictureFileKind::Bmp: {
        // The BMP reader's own reason: a damaged header, rows missing, ...
        Bitmap bitmap;
        if (!LoadBmpRepaired(fileName, bitmap, &why))
            return false;
        stored = QSize(bitmap.Width(), bitmap.Height());
        picture = bitmap.Image();
        covered = QSizeF(stored);
        return true;
    }
    default:
        return ReadPictureFileReduced(
            fileName, [&](QSize size) { return CoveringReduction(size, DrawnOf(drawnSize, size)); }, picture, why,
            &stored, &covered);
    }
}

} // namespace

DrawnSizeOf DrawnWithin(int maxSide)
{
    return [maxSide](QSize stored) { return DrawnPictureSize(stored, maxSide); };
}

DrawnSizeOf DrawnAt(QSize size)
{
    return [size](QSize) { return size; };
}

bool ReadPictureDrawn(const QString& fileName, const DrawnSizeOf& drawnSize, QImage& picture, QString* why,
                      QSize* stored)
{
    QImage read;
    QString reason;
    QSize held;
    QSizeF covered;
    if (!ReadDrawn(fileName, drawnSize, read, reason, held, covered) || read.isNull()) {
        if (why)
            *why = Sentence(reason, "It is not a picture the program can read");
        return false;
    }
    read = ScaleToDrawn(read, covered, DrawnOf(drawnSize, held));
    if (read.isNull()) {
        if (why)
            *why = QStringLiteral("There is not enough memory to hold the picture.");
        return false;
    }
    picture = std::move(read);
    if (stored)
        *stored = held;
    return true;
}

bool GetImageSizeGdiPlus(const QString& fileName, int& width, int& height)
{
    width = 0;
    height = 0;
    QSize size;
    bool headerRead = false;
    if (JpegImage::IsJpegFile(fileName)) {
        JpegImage jpeg;
        headerRead = jpeg.LoadFromFile(fileName);
        size = QSize(jpeg.Width(), jpeg.Height());
    } else {
        QString why;
        headerRead = ReadPictureFileSize(fileName, size, why);
    }
    if (headerRead && size.width() > 0 && size.height() > 0) {
        width = size.width();
        height = size.height();
        return true;
    }
    // No size in the header: the picture itself tells, read as small as it goes.
    QImage picture;
    QSize stored;
    if (!ReadPictureDrawn(fileName, DrawnAt(QSize(1, 1)), picture, nullptr, &stored))
        return false;
    width = stored.width();
    height = stored.height();
    return headerRead;
}

bool LoadImageGdiPlus(const QString& fileName, Bitmap& bitmap, bool keepSize, int maxSide)
{
    const QSize held(bitmap.Width(), bitmap.Height());
    QImage picture;
    if (!ReadPictureDrawn(fileName, keepSize ? DrawnAt(held) : DrawnWithin(maxSide), picture))
        return false;
    bitmap.SetPixelFormat(PixelFormat::pf24bit);
    if (!keepSize && !bitmap.SetSize(picture.width(), picture.height()))
        return false;
    if (bitmap.IsEmpty())
        return true;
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
