// Qt's image readers (QImageReader, QImage and QPixmap loading) take BMP data
// through our stream reader, so that a BMP gives the same picture, and is
// refused for the same reasons, wherever the program reads one: the format
// is told from the content ("BM"), whatever the name or the format asked for.
// Registered as a static image-format plugin (Bitmap.cpp imports it), which
// Qt asks before its own BMP reader. Writing stays with Qt.
#define QT_STATICPLUGIN
#include "platform/BmpStream.h"
#include "platform/FileBytes.h"

#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QSize>
#include <QVariant>

#include <algorithm>

namespace {

class BmpStreamHandler : public QImageIOHandler {
public:
    bool canRead() const override
    {
        if (!device() || device()->peek(2) != "BM")
            return false;
        setFormat("bmp");
        return true;
    }

    bool read(QImage* image) override
    {
        QIODevice* in = device();
        if (!in)
            return false;
        // Nothing beyond the largest stream within the side limit is read.
        const qint64 most = 1024 + (qint64(BmpMaxSide) * 32 + 31) / 32 * 4 * BmpMaxSide;
        QByteArray bytes;
        if (ReadDeviceBytes(*in, most, bytes) == FileBytesResult::TooLarge)
            return false;
        return ReadBmpImage(bytes, *image);
    }

    QVariant option(ImageOption option) const override
    {
        if (option != Size || !device())
            return {};
        QIODevice* in = device();
        const QByteArray head = in->peek(BmpHeaderBytes);
        const std::uint64_t length = in->isSequential() ? std::uint64_t(head.size())
                                                        : std::uint64_t(std::max<qint64>(0, in->size() - in->pos()));
        BmpInfo info;
        if (!ReadBmpHeader({reinterpret_cast<const std::uint8_t*>(head.constData()), std::size_t(head.size())},
                           length, info))
            return {};
        return QSize(info.Width, info.Height);
    }

    bool supportsOption(ImageOption option) const override { return option == Size; }
};

} // namespace

class BmpImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "BmpImagePlugin.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        if (format == "bmp")
            return CanRead;
        if (format.isEmpty() && device && device->isReadable() && device->peek(2) == "BM")
            return CanRead;
        return {};
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        auto* handler = new BmpStreamHandler;
        handler->setDevice(device);
        handler->setFormat(format.isEmpty() ? QByteArray("bmp") : format);
        return handler;
    }
};

#include "BmpImageFormat.moc"
