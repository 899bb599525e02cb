// Qt's image readers (QImageReader, QImage and QPixmap loading) take PNG,
// GIF, TIFF and WebP data through the program's own readers (PictureFile),
// so that such a picture gives the same picture wherever the program reads
// one, is held to the same limit on its pixels and read with the same limits
// set on its library, and is refused for the same reasons: the format is told
// from the content, whatever the name or the format asked for. Registered as
// a static image-format plugin (Bitmap.cpp imports it), which Qt asks before
// its own PNG reader; for GIF, TIFF and WebP, whose readers Qt has in plugins
// of its own, the plugin of imageformats/OwnReadersFirstPlugin.cpp, first on
// Qt's plugin path, hands reading on to this one. Writing stays with Qt.
#define QT_STATICPLUGIN
#include "platform/PictureFile.h"

#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QSize>
#include <QVariant>

#include <utility>

namespace {

// The formats this reader takes, by the name Qt asks with.
bool IsOwnFormat(const QByteArray& format)
{
    return format == "png" || format == "gif" || format == "tif" || format == "tiff" || format == "webp";
}

// Whether the data ahead is a picture of those formats.
bool IsOwnContent(QIODevice* device)
{
    if (!device || !device->isReadable())
        return false;
    switch (PictureDataKind(device->peek(16))) {
    case PictureFileKind::Png:
    case PictureFileKind::Gif:
    case PictureFileKind::Tiff:
    case PictureFileKind::Webp:
        return true;
    default:
        return false;
    }
}

class PictureFileHandler : public QImageIOHandler {
public:
    bool canRead() const override
    {
        if (!IsOwnContent(device()))
            return false;
        setFormat(FormatOf(PictureDataKind(device()->peek(16))));
        return true;
    }

    bool read(QImage* image) override
    {
        if (!canRead())
            return false;
        QSize size;
        QString why;
        // The picture is held within the limit Qt keeps every picture it
        // reads within, besides the limit on any picture's pixels.
        if (!ReadPictureSize(*device(), size, why) || (size.isValid() && !WithinQtsAllocationLimit(size)))
            return false;
        QImage read;
        if (!ReadPictureReduced(*device(), nullptr, read, why))
            return false;
        *image = std::move(read);
        return true;
    }

    QVariant option(ImageOption option) const override
    {
        if (option == ImageFormat)
            return QImage::Format_ARGB32;
        if (option != Size || !IsOwnContent(device()))
            return {};
        QSize size;
        QString why;
        if (!ReadPictureSize(*device(), size, why) || !size.isValid())
            return {};
        return size;
    }

    bool supportsOption(ImageOption option) const override { return option == Size || option == ImageFormat; }

private:
    static QByteArray FormatOf(PictureFileKind kind)
    {
        switch (kind) {
        case PictureFileKind::Gif:
            return "gif";
        case PictureFileKind::Tiff:
            return "tiff";
        case PictureFileKind::Webp:
            return "webp";
        default:
            return "png";
        }
    }
};

} // namespace

class PictureFileImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "PictureFileImagePlugin.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        // A name of these formats on data of another (a JPEG named .png) is
        // left to the reader its content asks for.
        if (IsOwnFormat(format) && (!device || !device->isReadable() || IsOwnContent(device)))
            return CanRead;
        if (format.isEmpty() && IsOwnContent(device))
            return CanRead;
        return {};
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        auto* handler = new PictureFileHandler;
        handler->setDevice(device);
        handler->setFormat(format.isEmpty() ? QByteArray("png") : format);
        return handler;
    }
};

#include "PictureFileFormat.moc"
