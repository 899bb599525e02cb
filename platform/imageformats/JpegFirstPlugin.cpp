// Qt asks the image-format plugins it finds on its plugin path before those
// built into the program, and of two plugins there for the same format only
// the first found is kept. This small plugin, on the path the program puts
// first (Bitmap.cpp), is that first one for JPEG: it hands the reading of
// JPEG data to the program's own reader (the static plugin JpegImagePlugin,
// through JpegImage) and writing to Qt's own JPEG plugin, which the program
// then never reads with.
#include <QDir>
#include <QImageIOPlugin>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

class JpegFirstPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "JpegFirstPlugin.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        Capabilities can;
        if (QImageIOPlugin* reader = Reader())
            can |= reader->capabilities(device, format) & CanRead;
        if (QImageIOPlugin* writer = Writer())
            can |= writer->capabilities(device, format) & CanWrite;
        return can;
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        // Qt asks for a writer only on a device it writes to; JPEG data to
        // read always goes to the program's reader.
        QImageIOPlugin* writer = Writer();
        const bool writing = device && device->isWritable()
                             && !(device->isReadable() && Reader() && Reader()->capabilities(device, {}) & CanRead);
        if (writing && writer)
            return writer->create(device, format);
        QImageIOPlugin* reader = Reader();
        return reader ? reader->create(device, format) : nullptr;
    }

private:
    static QImageIOPlugin* Reader()
    {
        static QImageIOPlugin* const reader = [] {
            for (const QStaticPlugin& plugin : QPluginLoader::staticPlugins())
                if (plugin.metaData().value(QLatin1String("className")).toString() == QLatin1String("JpegImagePlugin"))
                    return qobject_cast<QImageIOPlugin*>(plugin.instance());
            return static_cast<QImageIOPlugin*>(nullptr);
        }();
        return reader;
    }

    static QImageIOPlugin* Writer()
    {
        static QImageIOPlugin* const writer = [] {
            QPluginLoader loader(QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath))
                                     .filePath(QStringLiteral("imageformats/libqjpeg.so")));
            return qobject_cast<QImageIOPlugin*>(loader.instance());
        }();
        return writer;
    }
};

#include "JpegFirstPlugin.moc"
