// What a picture costs now that each reader is bounded by the pixels it
// makes: the pictures once found costly, and large ones within the limit on a
// picture's pixels, each read by each reader in a process of its own beside
// the format library's own plain decode of the same file, measured in the
// same run (wall and processor seconds, peak memory).
//   - a PNG of 41 bytes whose text chunk announces 2 GB (padded past the Add
//     command's floor for it);
//   - blank group 4 faxes, a bit a row: 16384 x 60000 pixels (past the limit)
//     and 16384 x 16384 (within it), against libtiff's whole decode
//     (TIFFReadRGBAImageOriented) and its fax decoder alone;
//   - a PNG of 25200 x 33300 pixels whose content compresses (past the limit)
//     and one of 16384 x 16384 (within it), against libpng's whole decode;
//   - a progressive JPEG of 10000 x 7000 pixels at 4:4:4, against libjpeg's
//     own decode of it into one buffer.
// Targets: any file under 64 KB within 5 s and 512 MB; a picture within the
// limit within 1.5 times its library's plain decode; the readers that keep a
// picture within 4,096 pixels of the PNG within 1.2 times libpng's whole
// decode, and of the blank fax within 0.3 s; the whole decode of the JPEG
// within 1.05 times libjpeg's own decode into one buffer.
//
//   bench_pixels [folder]      (the pictures are made there, else in a temporary folder)
//
// Run by hand on a RelWithDebInfo or Release build.
#include "bench/BenchChild.h"

#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/PhotoImport.h"
#include "album/PhotoPreview.h"
#include "album/PictureRoutines.h"
#include "enhanced/PictureLoader.h"
#include "gl/BackgroundLayer.h"
#include "platform/HeapReuse.h"
#include "platform/JpegImage.h"
#include "tests/LibjpegWriter.h"
#include "tests/platform/AnnouncingPictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <png.h>
#include <tiffio.h>

namespace {

struct Reader {
    const char* Name;
    std::function<bool(const QString&)> Read;
};

// libtiff's plain whole decode of the first page, as its tools read it.
bool LibtiffWhole(const QString& file)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(file).constData(), "r");
    if (!tiff)
        return false;
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    std::vector<std::uint32_t> raster(std::size_t(w) * h);
    const bool read = TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 1);
    TIFFClose(tiff);
    return read;
}

// libtiff's codec alone: every strip decoded, no pixel made of it.
bool LibtiffStrips(const QString& file)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(file).constData(), "r");
    if (!tiff)
        return false;
    std::vector<unsigned char> strip(std::size_t(TIFFStripSize(tiff)));
    bool read = true;
    for (std::uint32_t s = 0; s < TIFFNumberOfStrips(tiff) && read; ++s)
        read = TIFFReadEncodedStrip(tiff, s, strip.data(), tmsize_t(strip.size())) >= 0;
    TIFFClose(tiff);
    return read;
}

// libjpeg's own decode of the file's bytes into one buffer of B, G, R rows
// (as the program decodes: from memory, the accurate integer DCT), the
// buffer not filled before libjpeg writes it.
bool LibjpegOwnDecode(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.dct_method = JDCT_ISLOW;
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    const std::size_t stride = (std::size_t(info.output_width) * 3 + 3) / 4 * 4;
    const std::unique_ptr<unsigned char[]> pixels(new unsigned char[stride * info.output_height]);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.get() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

const std::vector<Reader>& Readers()
{
    static const std::vector<Reader> readers = {
        {"AddPicture", [](const QString& f) { return AddPicture(f, true).Ok; }},
        {"LoadPicture within 4096",
         [](const QString& f) {
             Bitmap picture;
             return LoadPicture(f, picture, DrawnWithin(BackCanvasLimit));
         }},
        {"MakeFilePreview 200x150",
         [](const QString& f) {
             Bitmap preview;
             return MakeFilePreview(f, QSize(200, 150), preview);
         }},
        {"LoadImageGdiPlus within 4096",
         [](const QString& f) {
             Bitmap picture;
             return LoadImageGdiPlus(f, picture, false, PackagePictureSide);
         }},
        {"QImageReader", [](const QString& f) { return !QImageReader(f).read().isNull(); }},
        {"libpng whole decode", [](const QString& f) { return !picturefixture::LibpngPicture(f).isNull(); }},
        {"libtiff whole decode", LibtiffWhole},
        {"libtiff fax decoder alone", LibtiffStrips},
        {"libjpeg own decode", LibjpegOwnDecode},
        {"JpegImage whole decode",
         [](const QString& f) {
             JpegImage jpeg;
             Bitmap picture;
             return jpeg.LoadFromFile(f) && jpeg.Decode(picture);
         }},
        {"vipsthumbnail 1920x1080",
         [](const QString& f) {
             QTemporaryDir out;
             return QProcess::execute(QStringLiteral("vipsthumbnail"),
                                      {f, QStringLiteral("-s"), QStringLiteral("1920x1080"), QStringLiteral("-o"),
                                       out.filePath(QStringLiteral("t.jpg[Q=96]"))}) == 0;
         }},
    };
    return readers;
}

int ReaderNamed(const char* name)
{
    for (int i = 0; i < int(Readers().size()); ++i)
        if (QByteArray(Readers()[std::size_t(i)].Name) == name)
            return i;
    std::fprintf(stderr, "no reader %s\n", name);
    std::exit(1);
}

// The child: one reader on one file.
int MeasureOne(int reader, const QString& path)
{
    KeepFreedMemoryForReuse();
    AutoScalePhoto = true;
    return MeasureChild([&] { return Readers().at(std::size_t(reader)).Read(path); });
}

ChildFigures RunReader(int reader, const QString& path)
{
    return RunChild({QStringLiteral("--one"), QString::number(reader), path});
}

void Print(const char* reader, const QString& file, const ChildFigures& f, const QString& verdict)
{
    std::printf("  %-30s %-44s %8.3f s %8.3f CPU-s %8.1f MiB  %-8s %s\n", reader, qPrintable(QFileInfo(file).fileName()),
                f.Seconds, f.Cpu, f.MiB, qPrintable(f.Outcome), qPrintable(verdict));
    std::fflush(stdout);
}

// A file of a few bytes: each reader within 5 s and 512 MB.
void Small(const QString& file, const std::vector<const char*>& readers)
{
    std::printf("%s (%lld bytes): target 5 s and 512 MB\n", qPrintable(QFileInfo(file).fileName()), QFileInfo(file).size());
    for (const char* name : readers) {
        const ChildFigures f = RunReader(ReaderNamed(name), file);
        Print(name, file, f, f.Seconds >= 0 && f.Seconds <= 5 && f.MiB <= 512 ? QStringLiteral("met") : QStringLiteral("OVER"));
    }
}

// What a reader of a picture within the limit is held to: its time and
// peak within Ratio times the first reference's, or its time within Seconds.
struct Target {
    const char* Reader;
    double Ratio = 1.5;
    double Seconds = 0;
};

// A picture within the limit: each reader against the library's plain decode.
void Large(const QString& file, const std::vector<Target>& readers, const std::vector<const char*>& references)
{
    std::printf("%s (%lld bytes): each reader against %s\n", qPrintable(QFileInfo(file).fileName()),
                QFileInfo(file).size(), references.front());
    std::vector<ChildFigures> refs;
    for (const char* name : references) {
        refs.push_back(RunReader(ReaderNamed(name), file));
        Print(name, file, refs.back(), QStringLiteral("reference"));
    }
    const ChildFigures& plain = refs.front();
    for (const Target& target : readers) {
        const ChildFigures f = RunReader(ReaderNamed(target.Reader), file);
        const double time = plain.Seconds > 0 ? f.Seconds / plain.Seconds : 0, cpu = plain.Cpu > 0 ? f.Cpu / plain.Cpu : 0;
        const double peak = plain.MiB > 0 ? f.MiB / plain.MiB : 0;
        const bool met = target.Seconds > 0 ? f.Seconds >= 0 && f.Seconds <= target.Seconds
                                            : time <= target.Ratio && peak <= target.Ratio;
        const QString goal = target.Seconds > 0 ? QStringLiteral("target %1 s").arg(target.Seconds)
                                                : QStringLiteral("target x%1").arg(target.Ratio);
        Print(target.Reader, file, f,
              QStringLiteral("x%1 time, x%2 CPU, x%3 peak; %4  %5")
                  .arg(time, 0, 'f', 2)
                  .arg(cpu, 0, 'f', 2)
                  .arg(peak, 0, 'f', 2)
                  .arg(goal)
                  .arg(met ? QStringLiteral("met") : QStringLiteral("OVER")));
    }
}

bool WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile out(name);
    return !bytes.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// The colour of a picture whose content compresses: bands and blocks of a
// few colours, as a scanned map or a drawing has.
void PlainRow(int y, int width, unsigned char* row)
{
    static const unsigned char colours[7][3] = {{250, 250, 245}, {30, 60, 120}, {200, 40, 40}, {60, 160, 80},
                                                {240, 200, 60}, {120, 120, 120}, {10, 10, 10}};
    for (int x = 0; x < width; ++x) {
        const unsigned char* c = colours[(x / 100 + y / 100 + (x / 700) * (y / 900)) % 7];
        row[3 * x] = c[0];
        row[3 * x + 1] = c[1];
        row[3 * x + 2] = c[2];
    }
}

// A w x h RGB PNG of that content, written row by row by libpng.
bool WritePlainPng(const QString& name, int w, int h)
{
    FILE* out = std::fopen(QFile::encodeName(name).constData(), "wb");
    if (!out)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<unsigned char> row(std::size_t(w) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        PlainRow(y, w, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0;
}

// A progressive JPEG of w x h pixels at 4:4:4 with a photo's detail.
QByteArray ProgressivePhoto(int w, int h)
{
    return libjpegwriter::Write(
        w, h, 3, JCS_RGB, JCS_YCbCr, false, true, 92,
        [w](int y, unsigned char* row) {
            for (int x = 0; x < w; ++x) {
                const unsigned noise = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 27;
                row[3 * x] = static_cast<unsigned char>((x * 255) / w + noise);
                row[3 * x + 1] = static_cast<unsigned char>((y * 255) / (w * 7 / 10) + ((x / 64 + y / 64) % 2) * 40);
                row[3 * x + 2] = static_cast<unsigned char>(((x + y) / 3) ^ noise);
            }
        },
        [](jpeg_compress_struct& info) {
            for (int c = 0; c < info.num_components; ++c)
                info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
        });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--one")
        return MeasureOne(QByteArray(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]));
    QTemporaryDir scratch;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    const auto path = [&](const char* name) { return folder + QLatin1Char('/') + QLatin1String(name); };
    using namespace picturefixture;

    const QString png41 = path("png-41-bytes-text-chunk-announcing-2GB.png");
    const QString png41Padded = path("png-600-bytes-text-chunk-announcing-2GB.png");
    const QString faxPast = path("tiff-g4-blank-16384x60000.tif");
    const QString faxWithin = path("tiff-g4-blank-16384x16384.tif");
    if (!WriteFile(png41, PngWithTextChunkAnnouncing(0x7FFFFFFF)) ||
        !WriteFile(png41Padded, PastTheFloor(PngWithTextChunkAnnouncing(0x7FFFFFFF))) ||
        !WriteFile(faxPast, BlankG4Tiff(16384, 60000)) || !WriteFile(faxWithin, BlankG4Tiff(16384, 16384)))
        return 1;
    const QString pngPast = path("png-25200x33300.png"), pngWithin = path("png-16384x16384.png");
    const QString jpeg = path("jpeg-progressive-444-10000x7000.jpg");
    QElapsedTimer made;
    made.start();
    if ((!QFileInfo::exists(pngPast) && !WritePlainPng(pngPast, 25200, 33300)) ||
        (!QFileInfo::exists(pngWithin) && !WritePlainPng(pngWithin, 16384, 16384)) ||
        (!QFileInfo::exists(jpeg) && !WriteFile(jpeg, ProgressivePhoto(10000, 7000))))
        return 1;
    std::printf("pictures made in %.1f s in %s\n\n", made.elapsed() / 1000.0, qPrintable(folder));

    const std::vector<const char*> readers = {"AddPicture", "LoadPicture within 4096", "MakeFilePreview 200x150",
                                              "LoadImageGdiPlus within 4096", "QImageReader"};
    Small(png41, {"LoadPicture within 4096", "MakeFilePreview 200x150", "LoadImageGdiPlus within 4096", "QImageReader"});
    Small(png41Padded, {"AddPicture"});
    Small(faxPast, readers);
    Small(faxWithin, readers);
    Small(pngPast, readers);
    std::printf("\n");
    // The readers that keep a picture within 4,096 pixels.
    Large(faxWithin,
          {{"AddPicture"}, {"LoadPicture within 4096", 0, 0.3}, {"MakeFilePreview 200x150"},
           {"LoadImageGdiPlus within 4096", 0, 0.3}},
          {"libtiff whole decode", "libtiff fax decoder alone"});
    Large(pngWithin,
          {{"AddPicture"}, {"LoadPicture within 4096", 1.2}, {"MakeFilePreview 200x150"},
           {"LoadImageGdiPlus within 4096", 1.2}},
          {"libpng whole decode", "vipsthumbnail 1920x1080"});
    // The whole decode against libjpeg's own into one buffer (djpeg streams
    // its rows and never holds the picture: a floor, not a target).
    Large(jpeg,
          {{"JpegImage whole decode", 1.05}, {"AddPicture"}, {"LoadPicture within 4096"}, {"MakeFilePreview 200x150"},
           {"LoadImageGdiPlus within 4096"}},
          {"libjpeg own decode", "vipsthumbnail 1920x1080"});
    return 0;
}
