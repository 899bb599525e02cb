// Qt asks the image-format plugins it finds on its plugin path before those
// built into the program, and of two plugins there for the same format only
// the first found is kept. This small plugin, on the path the program puts
// first (Bitmap.cpp), is that first one for JPEG, GIF, TIFF and WebP: it
// hands the reading of their data to the program's own readers (the static
// plugins JpegImagePlugin, through JpegImage, and PictureFileImagePlugin,
// through PictureFile) and writing to Qt's own plugin of the format, which
// the program then never reads with.
#include <QDir>
#include <QImageIOPlugin>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

class OwnReadersFirstPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "OwnReadersFirstPlugin.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        Capabilities can;
        for (QImageIOPlugin* reader : {Reader("JpegImagePlugin"), Reader("PictureFileImagePlugin")})
            if (reader)
                can |= reader->capabilities(device, format) & CanRead;
        if (QImageIOPlugin* writer = Writer(format))
            can |= writer->capabilities(device, format) & CanWrite;
        return can;
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        // Qt asks for a writer only on a device it writes to; data to read
        // always goes to the program's readers.
        QImageIOPlugin* reader = ReaderOf(device, format);
        QImageIOPlugin* writer = Writer(format);
        const bool writing = device && device->isWritable()
                             && !(device->isReadable() && reader && reader->capabilities(device, {}) & CanRead);
        if (writing && writer)
            return writer->create(device, format);
        return reader ? reader->create(device, format) : nullptr;
    }

private:
    // The program's reader of the data ahead, else of the format asked for.
    static QImageIOPlugin* ReaderOf(QIODevice* device, const QByteArray& format)
    {
        for (QImageIOPlugin* reader : {Reader("JpegImagePlugin"), Reader("PictureFileImagePlugin")})
            if (reader && device && device->isReadable() && reader->capabilities(device, {}) & CanRead)
                return reader;
        for (QImageIOPlugin* reader : {Reader("JpegImagePlugin"), Reader("PictureFileImagePlugin")})
            if (reader && reader->capabilities(nullptr, format) & CanRead)
                return reader;
        return nullptr;
    }

    static QImageIOPlugin* Reader(const char* className)
    {
        for (const QStaticPlugin& plugin : QPluginLoader::staticPlugins())
            if (plugin.metaData().value(QLatin1String("className")).toString() == QLatin1String(className))
                return qobject_cast<QImageIOPlugin*>(plugin.instance());
        return nullptr;
    }

    // Qt's own plugin writing the format; none for GIF, which Qt does not write.
    static QImageIOPlugin* Writer(const QByteArray& format)
    {
        const auto load = [](const char* file) {
            QPluginLoader loader(QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath))
                                     .filePath(QStringLiteral("imageformats/") + QLatin1String(file)));
            return qobject_cast<QImageIOPlugin*>(loader.instance());
        };
        static QImageIOPlugin* const jpeg = load("libqjpeg.so");
        static QImageIOPlugin* const tiff = load("libqtiff.so");
        static QImageIOPlugin* const webp = load("libqwebp.so");
        if (format == "jpeg" || format == "jpg")
            return jpeg;
        if (format == "tif" || format == "tiff")
            return tiff;
        if (format == "webp")
            return webp;
        return nullptr;
    }
};

#include "OwnReadersFirstPlugin.moc"
