// Qt's image readers (QImageReader, QImage and QPixmap loading) take JPEG
// data through JpegImage, so that a JPEG gives the same picture, within the
// same memory and refused for the same reasons, wherever the program reads
// one: the format is told from the content (FF D8 FF), whatever the name or
// the format asked for. Registered as a static image-format plugin
// (Bitmap.cpp imports it); Qt's own JPEG plugin would be asked first, so the
// plugin of imageformats/OwnReadersFirstPlugin.cpp, which the program puts
// first on Qt's plugin path, hands every read of JPEG data on to this one
// and every write to Qt's own JPEG writer.
#define QT_STATICPLUGIN
#include "platform/FileBytes.h"
#include "platform/JpegImage.h"
#include "platform/PictureFile.h"

#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QSize>
#include <QVariant>

#include <utility>

namespace {

// The bytes of the picture's header read ahead, first the most any usual
// header takes, else all the data.
constexpr qint64 UsualHeaderBytes = 256 * 1024;

class JpegDecoderHandler : public QImageIOHandler {
public:
    bool canRead() const override
    {
        if (!device() || !JpegImage::IsJpegData(device()->peek(3)))
            return false;
        setFormat("jpeg");
        return true;
    }

    bool read(QImage* image) override
    {
        if (!canRead())
            return false;
        // The header stays known once the data is read: Qt asks for the
        // turn after reading.
        JpegImage& jpeg = header_;
        QByteArray bytes;
        ReadDeviceBytes(*device(), AnyDeviceSize, bytes);
        if (!jpeg.LoadFromBytes(bytes) || !WithinQtsAllocationLimit(QSize(jpeg.Width(), jpeg.Height())))
            return false;
        Bitmap picture;
        if (!jpeg.DecodeScaled(picture, 8, PixelFormat::pf32bit))
            return false;
        // Every alpha is 255: the picture is opaque, as Qt's readers give a JPEG.
        *image = std::move(picture.Image());
        image->reinterpretAsFormat(QImage::Format_RGB32);
        return true;
    }

    QVariant option(ImageOption option) const override
    {
        if (option == ImageFormat)
            return QImage::Format_RGB32;
        if (option != Size && option != ImageTransformation)
            return {};
        const JpegImage* header = Header();
        if (!header)
            return {};
        if (option == Size)
            return QSize(header->Width(), header->Height());
        return int(header->ExifTurn());
    }

    bool supportsOption(ImageOption option) const override
    {
        return option == Size || option == ImageTransformation || option == ImageFormat;
    }

private:
    // The header of the data ahead, read without taking the data; null when
    // it is not a JPEG picture's.
    const JpegImage* Header() const
    {
        if (header_.IsEmpty() && device() && JpegImage::IsJpegData(device()->peek(3))) {
            QIODevice* in = device();
            if (!header_.LoadFromBytes(in->peek(UsualHeaderBytes)) && !in->isSequential()
                && in->size() - in->pos() > UsualHeaderBytes)
                header_.LoadFromBytes(in->peek(in->size() - in->pos()));
        }
        return header_.Width() > 0 ? &header_ : nullptr;
    }

    mutable JpegImage header_;
};

} // namespace

class JpegImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "JpegImagePlugin.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        if (format == "jpeg" || format == "jpg")
            return CanRead;
        if (format.isEmpty() && device && device->isReadable() && JpegImage::IsJpegData(device->peek(3)))
            return CanRead;
        return {};
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        auto* handler = new JpegDecoderHandler;
        handler->setDevice(device);
        handler->setFormat(format.isEmpty() ? QByteArray("jpeg") : format);
        return handler;
    }
};

#include "JpegImageFormat.moc"
