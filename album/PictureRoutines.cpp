#include "album/PictureRoutines.h"

#include "album/ChosenPicture.h"
#include "album/PhotoImport.h"
#include "imaging/DrawnPicture.h"
#include "platform/JpegImage.h"
#include "platform/PictureFile.h"
#include "platform/PictureOrientation.h"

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

// The JPEG of the given size (as the turn measures it) decoded by the
// decoder's largest reduction, by 1, 2, 4 or 8, that still covers the drawn
// size; covered is how much of the decoded picture the stored one covers (a
// reduction leaves its last row and column partial).
bool DecodeJpegCovering(JpegImage& jpeg, QSize size, QSize drawn, JpegImage::Turn turn, Bitmap& decoded,
                        QSizeF& covered, QString& why)
{
    if (!jpeg.DecodeCovering(decoded, drawn.width(), drawn.height(), turn) || decoded.IsEmpty()) {
        why = Sentence(jpeg.ErrorText, "The JPEG data cannot be decoded");
        return false;
    }
    covered = QSizeF(decoded.Width(), decoded.Height());
    for (int f : {1, 2, 4, 8})
        if ((size.width() + f - 1) / f == decoded.Width() && (size.height() + f - 1) / f == decoded.Height()) {
            covered = QSizeF(double(size.width()) / f, double(size.height()) / f);
            break;
        }
    return true;
}

// The drawn size of a picture as it is stored, when the size is asked for as
// it is shown under the orientation: a quarter turn swaps both ways.
DrawnSizeOf DrawnAsStored(const DrawnSizeOf& drawnSize, int orientation)
{
    return [drawnSize, orientation](QSize stored) {
        return UprightSize(DrawnOf(drawnSize, UprightSize(stored, orientation)), orientation);
    };
}

// The file's picture as stored, at the size drawnSize gives it (asked with
// its size as shown under the turn); orientation gets the one it is turned by.
bool ReadDrawn(const QString& fileName, const DrawnSizeOf& drawnSize, JpegImage::Turn turn, QImage& picture,
               QString& why, QSize& stored, QSizeF& covered, int& orientation)
{
    const bool upright = turn == JpegImage::Turn::Upright;
    orientation = 1;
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
        if (upright)
            orientation = jpeg.Orientation();
        stored = QSize(jpeg.Width(), jpeg.Height());
        Bitmap decoded;
        if (!DecodeJpegCovering(jpeg, stored, DrawnOf(DrawnAsStored(drawnSize, orientation), stored),
                                JpegImage::Turn::AsStored, decoded, covered, why))
            return false;
        picture = decoded.Image();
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
    default: {
        if (upright)
            orientation = PictureFileOrientation(fileName);
        const DrawnSizeOf drawn = DrawnAsStored(drawnSize, orientation);
        return ReadPictureFileReduced(
            fileName, [&](QSize size) { return CoveringReduction(size, DrawnOf(drawn, size)); }, picture, why,
            &stored, &covered, [&](QSize size) { return DrawnOf(drawn, size); });
    }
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

DrawnSizeOf ReducedOrWhole(const DrawnSizeOf& drawnSize)
{
    return [drawnSize](QSize stored) {
        const QSize drawn = DrawnOf(drawnSize, stored);
        const bool halved = drawn.width() <= (stored.width() + 1) / 2 && drawn.height() <= (stored.height() + 1) / 2;
        return halved ? drawn : stored;
    };
}

bool ReadPictureDrawn(const QString& fileName, const DrawnSizeOf& drawnSize, QImage& picture, QString* why,
                      QSize* stored, JpegImage::Turn turn)
{
    QImage read;
    QString reason;
    QSize held;
    QSizeF covered;
    int orientation = 1;
    if (!ReadDrawn(fileName, drawnSize, turn, read, reason, held, covered, orientation) || read.isNull()) {
        if (why)
            *why = PictureReadRefusal(fileName, reason);
        return false;
    }
    // Scaled as stored, then turned: the turn moves only the drawn pixels.
    read = TurnedUpright(ScaleToDrawn(read, covered, DrawnOf(DrawnAsStored(drawnSize, orientation), held)),
                         OrientationTurn(orientation));
    if (read.isNull()) {
        if (why)
            *why = QStringLiteral("There is not enough memory to hold the picture.");
        return false;
    }
    picture = std::move(read);
    if (stored)
        *stored = UprightSize(held, orientation);
    return true;
}

QString PictureReadRefusal(const QString& fileName, const QString& readerReason)
{
    // Only a file whose first bytes name a kind is asked: a file of no kind
    // is refused as no picture already, one that cannot be opened or is gone
    // keeps that reason.
    switch (PictureFileKindOf(fileName)) {
    case PictureFileKind::Unreadable:
    case PictureFileKind::Other:
        break;
    default:
        if (!PictureHeaderPresent(fileName))
            return QStringLiteral("It is not a picture the program can read.");
        break;
    }
    return Sentence(readerReason, "It is not a picture the program can read");
}

bool DecodeJpegForDrawing(JpegImage& jpeg, const DrawnSizeOf& drawnSize, Bitmap& picture, JpegImage::Turn turn,
                          QSize* stored, QString* why)
{
    const QSize size = turn == JpegImage::Turn::Upright ? QSize(jpeg.UprightWidth(), jpeg.UprightHeight())
                                                        : QSize(jpeg.Width(), jpeg.Height());
    const QSize drawn = DrawnOf(drawnSize, size);
    Bitmap decoded;
    QSizeF covered;
    QString reason;
    if (!DecodeJpegCovering(jpeg, size, drawn, turn, decoded, covered, reason)) {
        if (why)
            *why = reason;
        return false;
    }
    if (decoded.Width() != size.width() || decoded.Height() != size.height()) {
        const QImage scaled = ScaleToDrawn(decoded.Image(), covered, drawn);
        decoded = scaled.isNull() ? Bitmap() : Bitmap::FromQImage(scaled, PixelFormat::pf24bit);
        if (decoded.IsEmpty()) {
            if (why)
                *why = QStringLiteral("There is not enough memory to hold the picture.");
            return false;
        }
    }
    picture = std::move(decoded);
    if (stored)
        *stored = size;
    return true;
}

bool DecodeJpegForDrawing(const QByteArray& bytes, const DrawnSizeOf& drawnSize, Bitmap& picture, JpegImage::Turn turn,
                          QSize* stored, QString* why)
{
    JpegImage jpeg;
    if (!jpeg.LoadFromBytes(bytes)) {
        if (why)
            *why = Sentence(jpeg.ErrorText, "The JPEG header cannot be read");
        return false;
    }
    return DecodeJpegForDrawing(jpeg, drawnSize, picture, turn, stored, why);
}

bool GetImageSizeGdiPlus(const QString& fileName, int& width, int& height)
{
    width = 0;
    height = 0;
    QSize size;
    bool headerRead = false;
    if (JpegImage::IsJpegFile(fileName)) {
        // A picture its read refuses for its size announces none.
        JpegImage jpeg;
        QString why;
        headerRead = jpeg.LoadFromFile(fileName) && PictureWithinPixelLimit(QSize(jpeg.Width(), jpeg.Height()), why);
        size = QSize(jpeg.Width(), jpeg.Height());
    } else {
        QString why;
        headerRead = ReadPictureFileSize(fileName, size, why);
    }
    if (headerRead && size.width() > 0 && size.height() > 0) {
        // As the picture stands once read (ReadChosenPicture).
        size = UprightSize(size, PictureFileOrientation(fileName));
        width = size.width();
        height = size.height();
        return true;
    }
    // No size in the header: the picture itself tells, read as small as it goes.
    QImage picture;
    QSize stored;
    if (!ReadChosenPicture(fileName, DrawnAt(QSize(1, 1)), picture, nullptr, &stored))
        return false;
    width = stored.width();
    height = stored.height();
    return headerRead;
}

bool LoadImageGdiPlus(const QString& fileName, Bitmap& bitmap, bool keepSize, int maxSide)
{
    const QSize held(bitmap.Width(), bitmap.Height());
    QImage picture;
    if (!ReadChosenPicture(fileName, keepSize ? DrawnAt(held) : DrawnWithin(maxSide), picture))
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
