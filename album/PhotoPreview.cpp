#include "album/PhotoPreview.h"

#include "platform/JpegImage.h"
#include "album/ChosenPicture.h"
#include "album/PhotoImport.h"
#include "album/PictureRoutines.h"
#include "imaging/QzlRecords.h"
#include "imaging/Resample.h"
#include "platform/BmpStream.h"

#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// No stored preview is anywhere near this large.
constexpr std::uint32_t MaxPreviewBytes = 64u << 20;

// A picture with transparent parts on white, as a 24-bit bitmap of its size.
bool DrawnOnWhite(const QImage& image, Bitmap& bitmap)
{
    bitmap = PictureOnWhite(image);
    return !bitmap.IsEmpty();
}

// Through each format's reader; pictures far larger than the pane are read
// smaller. A photo stands as the album will show it: upright.
bool LoadThroughReaders(const QString& fileName, QSize pane, Bitmap& bitmap)
{
    QImage picture;
    const DrawnSizeOf drawn = [pane](QSize size) {
        if (size.width() > 4 * pane.width() || size.height() > 4 * pane.height())
            return size.scaled(pane * 2, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        return size;
    };
    return ReadPictureDrawn(fileName, drawn, picture, nullptr, nullptr, JpegImage::Turn::Upright)
           && DrawnOnWhite(picture, bitmap);
}

// The size a picture is drawn at in the pane: fitted into it.
DrawnSizeOf FittedInto(QSize pane)
{
    return [pane](QSize size) { return FitToLimit(size.width(), size.height(), pane).expandedTo(QSize(1, 1)); };
}

bool LoadJpegPreview(const QString& fileName, QSize pane, Bitmap& bitmap)
{
    JpegImage jpeg;
    return jpeg.LoadFromFile(fileName)
           && DecodeJpegForDrawing(jpeg, FittedInto(pane), bitmap, JpegImage::Turn::Upright);
}

} // namespace

bool ReadkdlZoom(const QString& fileName, Bitmap& bitmap, QSize pane)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(QzlFileHeaderSize);
    if (header.size() != QzlFileHeaderSize)
        return false;
    TQzlFileHeader head;
    std::memcpy(&head, header.constData(), sizeof head);
    if (std::memcmp(head.Magic, "QZL", 3) != 0 && std::memcmp(head.Magic, "KDL", 3) != 0)
        return false;
    const int kind = head.PreviewKind;
    if (kind == 0 || kind > 5 || head.PreviewSize == 0 || head.PreviewSize > MaxPreviewBytes ||
        static_cast<qint64>(head.PreviewOffset) + head.PreviewSize > file.size())
        return false;
    if (!file.seek(head.PreviewOffset))
        return false;
    const QByteArray bytes = file.read(head.PreviewSize);
    if (bytes.size() != static_cast<qsizetype>(head.PreviewSize))
        return false;

    switch (kind) {
    case 1: {
        // A bitmap is taken as it is stored (an alpha channel is not applied).
        Bitmap stored;
        if (!ReadBmpStream(bytes, stored))
            return false;
        stored.SetPixelFormat(PixelFormat::pf24bit);
        bitmap = std::move(stored);
        return !bitmap.IsEmpty();
    }
    case 2:
        return DecodeJpegForDrawing(bytes, pane.isEmpty() ? DrawnSizeOf() : FittedInto(pane), bitmap,
                                    JpegImage::Turn::AsStored);
    case 5: {
        // An icon is drawn over a fresh (white) bitmap of its size.
        QImage image;
        return image.loadFromData(bytes, "ICO") && DrawnOnWhite(image, bitmap);
    }
    default:
        // Windows metafiles have no reader here.
        return false;
    }
}

bool MakeFilePreview(const QString& fileName, QSize pane, Bitmap& preview)
{
    if (pane.width() < 1 || pane.height() < 1 || !QFileInfo(fileName).isFile())
        return false;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    Bitmap picture;
    bool loaded = false;
    if (suffix == QLatin1String("qzl"))
        loaded = ReadkdlZoom(fileName, picture, pane);
    else if (FileKindExtension(fileName) == QLatin1String(".jpg"))
        loaded = LoadJpegPreview(fileName, pane, picture);
    else
        loaded = LoadThroughReaders(fileName, pane, picture);
    if (!loaded || picture.IsEmpty())
        return false;
    picture.SetPixelFormat(PixelFormat::pf24bit);
    // A very thin picture still keeps one row or column.
    const QSize fitted = FitToLimit(picture.Width(), picture.Height(), pane).expandedTo(QSize(1, 1));
    if (!ResizeBitmap(picture, fitted.width(), fitted.height()))
        return false;
    preview = picture;
    return true;
}
