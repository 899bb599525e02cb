#include "app/PhotoPreview.h"

#include "platform/JpegImage.h"
#include "app/PhotoImport.h"
#include "imaging/Resample.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// The start of the layered document's header: the fields a preview needs.
struct QzlHeaderHead {
    char Magic[3];                  // 0: "QZL", or "KDL" in older files
    std::uint8_t Pad3;              // 3
    std::uint16_t Version;          // 4
    std::uint16_t Pad6;             // 6
    std::int32_t ImageWidth;        // 8
    std::int32_t ImageHeight;       // 12
    std::uint8_t OpaqueBackground;  // 16
    std::uint8_t Pad17[3];          // 17
    std::uint32_t BackgroundColor;  // 20
    std::uint8_t LayersCount;       // 24
    std::uint8_t CurrLayerID;       // 25
    std::uint8_t PreviewKind;       // 26: 0 none, 1 BMP, 2 JPEG, 3 and 4 metafile, 5 icon
    std::uint8_t Pad27;             // 27
    std::uint32_t PreviewOffset;    // 28: absolute
    std::uint32_t PreviewSize;      // 32
    std::uint32_t LayerOffset;      // 36
};
static_assert(sizeof(QzlHeaderHead) == 40);
static_assert(offsetof(QzlHeaderHead, Version) == 4);
static_assert(offsetof(QzlHeaderHead, PreviewKind) == 26);
static_assert(offsetof(QzlHeaderHead, PreviewOffset) == 28);
static_assert(offsetof(QzlHeaderHead, PreviewSize) == 32);
static_assert(offsetof(QzlHeaderHead, LayerOffset) == 36);
static_assert(std::is_trivially_copyable_v<QzlHeaderHead>);

// No stored preview is anywhere near this large.
constexpr std::uint32_t MaxPreviewBytes = 64u << 20;

// A picture with transparent parts drawn over a fresh (white) 24-bit bitmap of its size.
bool DrawnOnWhite(const QImage& image, Bitmap& bitmap)
{
    if (image.isNull())
        return false;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    bitmap = Bitmap::FromQImage(flat, PixelFormat::pf24bit);
    return !bitmap.IsEmpty();
}

// Through Qt's readers; pictures far larger than the pane are read smaller
// where the format allows it.
bool LoadThroughReaders(const QString& fileName, QSize pane, Bitmap& bitmap)
{
    QImageReader reader(fileName);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize) &&
        (size.width() > 4 * pane.width() || size.height() > 4 * pane.height()))
        reader.setScaledSize(size.scaled(pane * 2, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return DrawnOnWhite(reader.read(), bitmap);
}

bool LoadJpegPreview(const QString& fileName, QSize pane, Bitmap& bitmap)
{
    JpegImage jpeg;
    if (!jpeg.LoadFromFile(fileName))
        return false;
    // The decoder reduces by up to 8 on the way, as long as the pane stays covered.
    JpegScale scale = JpegScale::FullSize;
    for (JpegScale s : {JpegScale::Eighth, JpegScale::Quarter, JpegScale::Half}) {
        const int d = static_cast<int>(s);
        if ((jpeg.Width() + d - 1) / d >= pane.width() && (jpeg.Height() + d - 1) / d >= pane.height()) {
            scale = s;
            break;
        }
    }
    return jpeg.Decode(bitmap, scale);
}

} // namespace

bool ReadkdlZoom(const QString& fileName, Bitmap& bitmap)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(QzlFileHeaderSize);
    if (header.size() != QzlFileHeaderSize)
        return false;
    QzlHeaderHead head;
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
        QImage image;
        if (!DecodeBmpBytes(bytes, image))
            return false;
        bitmap = Bitmap::FromQImage(image.convertToFormat(QImage::Format_ARGB32), PixelFormat::pf24bit);
        return !bitmap.IsEmpty();
    }
    case 2: {
        JpegImage jpeg;
        Bitmap decoded;
        if (!jpeg.LoadFromBytes(bytes) || !jpeg.Decode(decoded))
            return false;
        bitmap = decoded;
        return true;
    }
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
        loaded = ReadkdlZoom(fileName, picture);
    else if (suffix == QLatin1String("bmp"))
        loaded = LoadBmpRepaired(fileName, picture);
    else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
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
