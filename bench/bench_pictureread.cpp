// The program's picture readers on a picture from outside, each in a process
// of its own: its time and peak memory against the limits a few bytes may
// cost (1 s, 200 MB), beside the photo import of the same file, measured in
// the same run. Without a file, a JPEG of a few hundred bytes announcing
// 16384 x 16383 pixels is written and read; a 24-megapixel WebP and GIF are
// added through the photo import as well. The file is also taken as an album
// photo (a photo an album file from outside may hold) by what draws album
// photos: a package, a pan-and-zoom video frame, a spot-the-difference level,
// an enhanced photo layer; and as material: a frame's icon, a scene's
// background texture, a chooser's preview pane, a slideshow video's opening
// picture, the Flash wizard's embellishment picker. Last, TIFFs of a few
// bytes announcing 65536 x 65536, 65537 x 23041 and 65537 x 4097 pixels
// (uncompressed CMYK, a strip a row, no data; padded to 600 bytes for the
// photo import) go through the photo import, the thumbnail and the wizard's
// picture read, each against an ordinary photo stored the same way.
//
//   bench_pictureread [FILE]
//
// Run by hand on a RelWithDebInfo or Release build.
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/PackagedPhoto.h"
#include "album/PhotoImport.h"
#include "album/PhotoPreview.h"
#include "album/PictureRoutines.h"
#include "dialogmodels/FramePictures.h"
#include "enhanced/MediaPreparation.h"
#include "enhanced/PictureLoader.h"
#include "flashwizard/TForm44.h"
#include "gl/BackgroundLayer.h"
#include "media/AviWriter.h"
#include "platform/HeapReuse.h"
#include "platform/JpegImage.h"
#include "platform/ModalDialog.h"
#include "scenes/SceneDataFiles.h"
#include "slideshow/PanZoomVideo.h"
#include "slideshow/SlideshowClips.h"
#include "slideshow/SpotGame.h"
#include "tests/platform/PictureFixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr double LimitSeconds = 1.0;
constexpr double LimitMiB = 200.0;

struct Reader {
    const char* Name;
    const char* UsedBy;
    std::function<bool(const QString&)> Read;
};

QByteArray FileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const std::vector<Reader>& Readers()
{
    static const std::vector<Reader> readers = {
        {"AddPicture", "the photo import (reference)",
         [](const QString& f) { return AddPicture(f, true).Ok; }},
        {"LoadImageGdiPlus 32x32", "enhanced layer thumbnails, the Flash wizard's list",
         [](const QString& f) {
             Bitmap thumb(32, 32, PixelFormat::pf24bit);
             return LoadImageGdiPlus(f, thumb, true);
         }},
        {"LoadImageGdiPlus package", "the enhanced package writer's converted pictures",
         [](const QString& f) {
             Bitmap picture;
             return LoadImageGdiPlus(f, picture, false, PackagePictureSide);
         }},
        {"GetImageSizeGdiPlus", "layer sizes, video lengths",
         [](const QString& f) {
             int w = 0, h = 0;
             return GetImageSizeGdiPlus(f, w, h);
         }},
        {"LoadPicture background", "the enhanced wizard's background preview",
         [](const QString& f) {
             Bitmap picture;
             return LoadPicture(f, picture, DrawnWithin(BackCanvasLimit));
         }},
        {"Checkpicfile", "the video page's background check", [](const QString& f) { return Checkpicfile(f); }},
        {"ConvertPngToBmp", "the package writer's PNG layers, scene forms",
         [](const QString& f) {
             QString bmp;
             return ConvertPngToBmp(f, bmp);
         }},
        {"PackagedPhoto", "the photo every package stores", [](const QString& f) {
             return !PackagedPhoto(FileBytes(f)).isEmpty();
         }},
        {"PanZoom 720x576 frame", "a pan-and-zoom video of the photo, 1 s at 1 frame a second",
         [](const QString& f) {
             TPanZoomVideo video;
             video.Settings.Width = 720;
             video.Settings.Height = 576;
             video.Settings.FramesPerSecond = 1;
             video.Settings.SecondsPerPhoto = 1;
             video.Settings.TitlePage = false;
             video.RandomSeed = 1;
             const QByteArray photo = FileBytes(f);
             video.PhotoCount = 1;
             video.PhotoJpeg = [&photo](int) { return photo; };
             QTemporaryDir out;
             TqzAviClass writer;
             return video.MakeAviVideo(writer, out.filePath(QStringLiteral("panzoom.avi")), [](TqzAviClass& w) {
                 w.CompressOptions.Codec = TAviCodec::RawBgr24;
                 return true;
             });
         }},
        {"CreateChabiePic 400x600", "a spot-the-difference level of the photo",
         [](const QString& f) {
             TSpotRandom random(1);
             TSpotLevelPictures pictures;
             TSpotLevelRcd level{};
             QString why;
             return CreateChabiePic(FileBytes(f), QSize(400, 600), 5, random, pictures, level, why);
         }},
        {"ReWritePhotoJpeg 800", "an enhanced album's photo layer, as wide as the window",
         [](const QString& f) {
             TPhotoHeader1 photo;
             photo.Photo = FileBytes(f);
             QTemporaryDir out;
             TPhotoLayerRewrite result;
             QString why;
             return ReWritePhotoJpeg(photo, 1.0, 1.0, true, 800, 90, out.filePath(QStringLiteral("layer.jpg")),
                                     result, why);
         }},
        {"UpdateFrameList icon", "the frame list of the frames dialog",
         [](const QString& f) {
             QTemporaryDir folder;
             return QDir(folder.path()).mkdir(QStringLiteral("Frames"))
                    && QFile::copy(f, folder.filePath(QStringLiteral("Frames/frame.jpg")))
                    && !UpdateFrameList(folder.path()).empty();
         }},
        {"MakeTextureFile", "a scene's background texture",
         [](const QString& f) {
             QTemporaryDir folder;
             QString name = folder.filePath(QStringLiteral("texture.jpg"));
             QByteArray stream;
             return QFile::copy(f, name) && MakeTextureFile(name, stream);
         }},
        {"MakeFilePreview 200x150", "the preview pane of the picture choosers",
         [](const QString& f) {
             Bitmap preview;
             return MakeFilePreview(f, QSize(200, 150), preview);
         }},
        {"LoadClipPicture 720x576", "a slideshow video's opening picture",
         [](const QString& f) {
             Bitmap picture;
             return LoadClipPicture(f, picture, QSize(720, 576));
         }},
        {"Flash picker", "the Flash wizard's embellishment position picker",
         [](const QString& f) {
             QTemporaryDir folder;
             const QString name = folder.filePath(QStringLiteral("picture.jpg"));
             if (!QFile::copy(f, name))
                 return false;
             TForm44 form(nullptr, 0);
             form.AddPicZoom(name);
             bool shown = false;
             ScriptedDialogs dialogs;
             dialogs.Queue([&](QDialog& picker) {
                 shown = true;
                 picker.accept();
             });
             form.BitBtn3Click();
             return shown;
         }},
    };
    return readers;
}

// The child: one reader on one file; prints "seconds peak-MiB outcome".
int MeasureOne(int reader, const QString& path)
{
    KeepFreedMemoryForReuse();
    AutoScalePhoto = true;
    QElapsedTimer t;
    t.start();
    const bool ok = Readers().at(std::size_t(reader)).Read(path);
    const double seconds = t.nsecsElapsed() / 1e9;
    // The peak of this program's own memory: the resource usage's maximum
    // would keep the parent's from before the program started.
    double peakMiB = -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peakMiB = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    std::printf("%.3f %.1f %s\n", seconds, peakMiB, ok ? "read" : "refused");
    return 0;
}

struct Figures {
    double Seconds = -1, MiB = -1;
    QString Outcome = QStringLiteral("failed");
};

Figures RunChild(int reader, const QString& path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), QString::number(reader), path});
    Figures f;
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return f;
    const QStringList parts = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (parts.size() >= 3) {
        f.Seconds = parts[0].toDouble();
        f.MiB = parts[1].toDouble();
        f.Outcome = parts[2];
    }
    return f;
}

// A JPEG of 16 x 16 pixels whose frame header announces w x h, padded past
// the import's 500-byte floor with a comment.
QByteArray AnnouncingJpeg(int w, int h)
{
    QByteArray bytes = picturefixture::AnnouncingJpeg(w, h);
    if (bytes.size() < 600)
        bytes.insert(2, QByteArray("\xFF\xFE\x00\xCA", 4) + QByteArray(0xCA - 2, 'c'));
    return bytes;
}

// A photo-like picture of w x h pixels.
QImage Photo(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 255) / w, (y * 255) / h, ((x / 64 + y / 64) % 2) ? 200 : 50);
    }
    return image;
}

// One reader's line; a file of a few bytes is held to the limits, a large
// picture's figures are given as they are.
void Line(const char* name, const char* usedBy, const QString& file, int reader, bool limited = true)
{
    const Figures f = RunChild(reader, file);
    const bool met = f.Seconds >= 0 && f.Seconds <= LimitSeconds && f.MiB <= LimitMiB;
    std::printf("%-26s %-28s %7.3f s %8.1f MiB  %-8s %s   (%s)\n", name, qPrintable(QFileInfo(file).fileName()),
                f.Seconds, f.MiB, qPrintable(f.Outcome), !limited ? "" : met ? "met" : "OVER THE LIMIT", usedBy);
    std::fflush(stdout);
}

// A reader on a TIFF announcing a huge page, beside the same reader on an
// ordinary photo stored the same way (measured before it).
void TiffLine(const char* name, const QString& file, int reader, const Figures& ordinary)
{
    const Figures f = RunChild(reader, file);
    const bool met = f.Seconds >= 0 && f.Seconds <= LimitSeconds && f.MiB <= LimitMiB;
    std::printf("%-26s %-40s %7.3f s %8.1f MiB  %-8s %s   (%.2fx the time, %.2fx the peak of the ordinary photo)\n", name,
                qPrintable(QFileInfo(file).fileName()), f.Seconds, f.MiB, qPrintable(f.Outcome),
                met ? "met" : "OVER THE LIMIT", ordinary.Seconds > 0 ? f.Seconds / ordinary.Seconds : 0.0,
                ordinary.MiB > 0 ? f.MiB / ordinary.MiB : 0.0);
    std::fflush(stdout);
}

int ReaderNamed(const char* name)
{
    for (int i = 0; i < int(Readers().size()); ++i)
        if (QByteArray(Readers()[std::size_t(i)].Name) == name)
            return i;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && QByteArray(argv[1]) == "--one") {
        QApplication app(argc, argv);
        return MeasureOne(QByteArray(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (file.isEmpty()) {
        file = scratch.filePath(QStringLiteral("jpeg-announcing-16384x16383.jpg"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(AnnouncingJpeg(16384, 16383)) <= 0)
            return 1;
    }
    std::printf("Each reader in a process of its own; limits %.0f s and %.0f MiB.\n", LimitSeconds, LimitMiB);
    for (int i = 0; i < int(Readers().size()); ++i)
        Line(Readers()[std::size_t(i)].Name, Readers()[std::size_t(i)].UsedBy, file, i);
    if (argc > 1)
        return 0;
    // Large WebP and GIF pictures through the photo import.
    const QImage photo = Photo(6000, 4000);
    for (const char* format : {"webp", "gif"}) {
        const QString name = scratch.filePath(QStringLiteral("photo-6000x4000.%1").arg(QLatin1String(format)));
        const QByteArray bytes = QByteArray(format) == "webp" ? picturefixture::WebpBytes(photo, false)
                                                              : picturefixture::GifBytes(photo, false);
        QFile out(name);
        if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 1;
        out.close();
        Line("AddPicture", "the photo import, 24 megapixels", name, 0, false);
    }
    // TIFFs announcing huge pages against an ordinary photo stored the same
    // way: uncompressed CMYK, a strip a row.
    const QString ordinary = scratch.filePath(QStringLiteral("ordinary-cmyk-3000x2000.tif"));
    picturefixture::TiffLayout cmyk;
    cmyk.Photometric = PHOTOMETRIC_SEPARATED;
    cmyk.RowsPerStrip = 1;
    if (!picturefixture::WriteTiff(ordinary, Photo(3000, 2000), cmyk))
        return 1;
    const QSize announced[] = {QSize(65536, 65536), QSize(65537, 23041), QSize(65537, 4097)};
    for (const char* name : {"AddPicture", "LoadImageGdiPlus 32x32", "LoadPicture background"}) {
        const int reader = ReaderNamed(name);
        const Figures reference = RunChild(reader, ordinary);
        std::printf("%-26s %-40s %7.3f s %8.1f MiB  %-8s\n", name, qPrintable(QFileInfo(ordinary).fileName()),
                    reference.Seconds, reference.MiB, qPrintable(reference.Outcome));
        for (const QSize size : announced) {
            // The photo import refuses files under 500 bytes before reading them.
            const int padded = reader == 0 ? 600 : 0;
            const QString file = scratch.filePath(QStringLiteral("tiff-%1-bytes-announcing-%2x%3.tif")
                                                      .arg(padded ? 600 : 122)
                                                      .arg(size.width())
                                                      .arg(size.height()));
            QFile out(file);
            const QByteArray bytes =
                picturefixture::TiffAnnouncing(quint32(size.width()), quint32(size.height()), padded);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return 1;
            out.close();
            TiffLine(name, file, reader, reference);
        }
    }
    return 0;
}
