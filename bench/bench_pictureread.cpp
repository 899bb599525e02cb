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
// Without a file, the JPEGs once found costly are also read, each beside an
// ordinary picture of the same kind in the same run (the ratio of their
// times and peaks), held to 5 s and 512 MB: a picture sampled 4 x 2 and a cut
// one of 809 bytes sampled 2 x 4 (whose parts libjpeg's own cut and skip
// decode wrong or never finish), a progressive picture of 528 bytes
// announcing 65500 x 4096 pixels, and a picture sampled 4 x 2 announcing
// 16384 x 16383 (decoded a row at a time where a background cuts it), through
// the photo import, PackagedPhoto, LoadPicture, LoadImageGdiPlus within
// 4,096, the thumbnail, the players' background and a picture read through
// Qt's image readers (the spot-the-difference form's), also with Qt's limit
// on a picture's pixels lifted.
//
//   bench_pictureread [FILE]
//
// Run by hand on a RelWithDebInfo or Release build.
#include "bench/BenchChild.h"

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
#include "slideshow/TForm24.h"
#include "tests/LibjpegWriter.h"
#include "tests/platform/PictureFixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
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
        {"DrawThumbnail 96", "the photo list's thumbnail",
         [](const QString& f) {
             QImage thumbnail;
             return DrawThumbnail(FileBytes(f), 96, true, thumbnail);
         }},
        {"DecodeBackgroundJpeg", "the players' background, loading picture and start animation",
         [](const QString& f) {
             JpegImage jpeg;
             Bitmap picture;
             return jpeg.LoadFromBytes(FileBytes(f)) && DecodeBackgroundJpeg(jpeg, picture);
         }},
        {"DecodeBackgroundJpeg 1280x720", "a still background stretched over the players' view",
         [](const QString& f) {
             JpegImage jpeg;
             Bitmap picture;
             return jpeg.LoadFromBytes(FileBytes(f)) && DecodeBackgroundJpeg(jpeg, picture, 0, 0, QSize(1280, 720));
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
        {"LoadSpotPicture", "the spot-the-difference form's picture, read through Qt's image readers",
         [](const QString& f) { return !LoadSpotPicture(f).IsEmpty(); }},
        {"LoadSpotPicture no limit", "the same with Qt's allocation limit lifted",
         [](const QString& f) {
             QImageReader::setAllocationLimit(0);
             return !LoadSpotPicture(f).IsEmpty();
         }},
    };
    return readers;
}

// The child: one reader on one file.
int MeasureOne(int reader, const QString& path)
{
    KeepFreedMemoryForReuse();
    AutoScalePhoto = true;
    return MeasureChild([&] { return Readers().at(std::size_t(reader)).Read(path); });
}

using Figures = ChildFigures;

Figures RunChild(int reader, const QString& path)
{
    return ::RunChild(QStringList{QStringLiteral("--one"), QString::number(reader), path});
}

// The JPEG padded past the import's 500-byte floor with a comment.
QByteArray PastTheFloor(QByteArray bytes)
{
    if (bytes.size() < 600)
        bytes.insert(2, QByteArray("\xFF\xFE\x00\xCA", 4) + QByteArray(0xCA - 2, 'c'));
    return bytes;
}

// A JPEG of 16 x 16 pixels whose frame header announces w x h, past the
// import's floor.
QByteArray AnnouncingJpeg(int w, int h)
{
    return PastTheFloor(picturefixture::AnnouncingJpeg(w, h));
}

// A colour JPEG of w x h pixels written by libjpeg, its brightness sampled
// lumaH x lumaV over the colour's 1 x 1, baseline or progressive.
QByteArray SampledJpeg(int w, int h, int lumaH, int lumaV, bool progressive)
{
    return libjpegwriter::Write(
        w, h, 3, JCS_RGB, JCS_YCbCr, false, progressive, 90,
        [w](int y, unsigned char* row) {
            for (int x = 0; x < w; ++x) {
                row[3 * x] = static_cast<unsigned char>(x * 7 + y);
                row[3 * x + 1] = static_cast<unsigned char>(y * 5 + ((x / 16 + y / 16) % 2) * 90);
                row[3 * x + 2] = static_cast<unsigned char>(x ^ y);
            }
        },
        [lumaH, lumaV](jpeg_compress_struct& info) {
            info.comp_info[0].h_samp_factor = lumaH;
            info.comp_info[0].v_samp_factor = lumaV;
        });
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

// What a JPEG once found costly may cost through each reader: 5 s, 512 MB.
constexpr double ReproducerSeconds = 5.0;
constexpr double ReproducerMiB = 512.0;

// The reader's figures for a reproducer beside an ordinary picture of its
// kind, each in a process of its own, and their ratios.
void Compared(const char* readerName, const QString& file, const QString& ordinary)
{
    const int reader = ReaderNamed(readerName);
    const Figures f = RunChild(reader, file);
    const Figures o = RunChild(reader, ordinary);
    const bool met = f.Seconds >= 0 && f.Seconds <= ReproducerSeconds && f.MiB <= ReproducerMiB;
    std::printf("%-30s %-52s %7.3f s %7.1f MiB %-8s | ordinary %7.3f s %7.1f MiB %-8s | x%.2f time, x%.2f peak  %s\n",
                readerName, qPrintable(QFileInfo(file).fileName()), f.Seconds, f.MiB, qPrintable(f.Outcome),
                o.Seconds, o.MiB, qPrintable(o.Outcome), o.Seconds > 0 ? f.Seconds / o.Seconds : 0.0,
                o.MiB > 0 ? f.MiB / o.MiB : 0.0, met ? "met" : "OVER THE LIMIT");
    std::fflush(stdout);
}

bool WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile out(name);
    return !bytes.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// The JPEGs once found costly, each beside an ordinary picture of its kind.
bool JpegReproducers(const QTemporaryDir& scratch)
{
    const QString data = QStringLiteral(QZ_TEST_DATA_DIR "/");
    struct Pair {
        QString File, Ordinary;
        QByteArray Made, OrdinaryBytes;  // File is written from Made when it is not empty
    };
    const Pair pairs[] = {
        {data + QStringLiteral("jpeg-sampling-4x2-region-unlike-whole-decode.jpg"),
         scratch.filePath(QStringLiteral("ordinary-2x2-200x300.jpg")), {}, SampledJpeg(200, 300, 2, 2, false)},
        {data + QStringLiteral("jpeg-809-bytes-sampling-2x4-region-never-returns.jpg"),
         scratch.filePath(QStringLiteral("ordinary-2x2-200x240.jpg")), {}, SampledJpeg(200, 240, 2, 2, false)},
        {scratch.filePath(QStringLiteral("progressive-65500x4096.jpg")),
         scratch.filePath(QStringLiteral("ordinary-progressive-4000x3000.jpg")),
         picturefixture::AnnouncingProgressiveJpeg(65500, 4096), SampledJpeg(4000, 3000, 2, 2, true)},
        {scratch.filePath(QStringLiteral("4x2-announcing-16384x16383.jpg")),
         scratch.filePath(QStringLiteral("2x2-announcing-16384x16383.jpg")),
         PastTheFloor(picturefixture::WithAnnouncedSize(SampledJpeg(16, 16, 4, 2, false), '\xC0', 16384, 16383)),
         AnnouncingJpeg(16384, 16383)},
    };
    std::printf("\nJPEGs once found costly, each reader in a process of its own beside an ordinary picture of the "
                "same kind; limits %.0f s and %.0f MiB.\n",
                ReproducerSeconds, ReproducerMiB);
    for (const Pair& pair : pairs) {
        if ((!pair.Made.isEmpty() && !WriteFile(pair.File, pair.Made)) || !WriteFile(pair.Ordinary, pair.OrdinaryBytes)
            || !QFileInfo::exists(pair.File))
            return false;
        for (const char* reader : {"AddPicture", "PackagedPhoto", "LoadPicture background", "LoadImageGdiPlus package",
                                   "DrawThumbnail 96", "DecodeBackgroundJpeg", "DecodeBackgroundJpeg 1280x720",
                                   "LoadSpotPicture", "LoadSpotPicture no limit"})
            Compared(reader, pair.File, pair.Ordinary);
    }
    return true;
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
    return JpegReproducers(scratch) ? 0 : 1;
}
