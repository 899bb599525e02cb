// Times the web album and the book-style program in one run:
//   web album  photos of 4000 x 3000 (200 by default) scaled to 800 x 600 with
//              framed zoom pictures, against vipsthumbnail (libvips-tools)
//              making both sizes of the same photos;
//   book       a book package of the same album (a thumbnail a photo),
//              against copying the package's bytes, and its thumbnails one
//              at a time, each per photo against the web album's time.
// Target: the web album within 1.2 times vipsthumbnail.
//
// Usage: bench_webalbum [photos]
#include "album/AlbumModel.h"
#include "platform/Bitmap.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "slideshow/BookPackage.h"
#include "slideshow/WebAlbum.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// Seconds elapsed since start. The steady clock isn't moved by changes to the system time.
double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A noisy gradient, so the JPEGs are as large as camera photos.
QByteArray Photo(int seed)
{
    Bitmap bitmap(4000, 3000);
    // Seeding from the argument makes each picture the same on every run, so timings of separate
    // runs compare like with like.
    std::mt19937 random(static_cast<unsigned>(seed));
    for (int y = 0; y < 3000; ++y) {
        std::uint8_t* line = bitmap.ScanLine(y);
        for (int x = 0; x < 4000; ++x) {
            // One noise value from 0 to 23 is shared by the three channels of a pixel.
            const int noise = static_cast<int>(random() % 24);
            // The mask wraps the sum into a byte. With seed 1 and x = 160 the value is 10 + 40 +
            // noise, so 50 to 73; the seed shifts this channel's gradient and changes the noise in
            // all three.
            line[x * 3] = static_cast<std::uint8_t>((x / 16 + seed * 40 + noise) & 0xFF);
            line[x * 3 + 1] = static_cast<std::uint8_t>((y / 12 + noise) & 0xFF);
            line[x * 3 + 2] = static_cast<std::uint8_t>(((x + y) / 28 + noise) & 0xFF);
        }
    }
    JpegImage jpeg;
    jpeg.Encode(bitmap, 90);
    return jpeg.Bytes();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    // Holds everything the run writes and is removed when main returns, early returns included.
    QTemporaryDir temp;
    const QString root = temp.path();
    std::printf("Making %d photos of 4000 x 3000...\n", count);
    // Four pictures are encoded and then repeated over the album, so preparation time hardly grows
    // with the count: photo 5 uses picture 1 again.
    std::vector<QByteArray> distinct;
    for (int i = 0; i < 4; ++i)
        distinct.push_back(Photo(i));

    // The album is global state: neither maker below is handed it, so it must be complete before
    // they run.
    NewAlbumModel();
    SetStartupHeaderDefaults(AlbumHeader);
    QDir().mkpath(root + QStringLiteral("/in"));
    QStringList files;
    for (int i = 0; i < count; ++i) {
        TPhotoHeader1 photo;
        photo.Name.Set(QStringLiteral("Photo %1").arg(i));
        photo.Photo = distinct[static_cast<size_t>(i % 4)];
        photo.Width = 4000;
        photo.Height = 3000;
        AppendPhoto(std::move(photo));
        // The same bytes also go to disk, because vipsthumbnail takes its input as files. Leaving
        // the loop body closes each file, so its contents are written out before that program
        // starts.
        const QString file = root + QStringLiteral("/in/p%1.jpg").arg(i);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(distinct[static_cast<size_t>(i % 4)]);
        files.append(file);
    }
    // The header carries its own count, copied once all the photos have been appended.
    AlbumHeader.PhotoCount = PhotoCount;

    // A framed template of one page.
    TWebTemplateHeader header{};
    header.ZoomFramed = 1;
    header.FrameColor = 0xFFFFFF;
    TWebTemplateFile page;
    page.FileName = QStringLiteral("index.htm");
    page.SubFolder = QStringLiteral("\\");
    page.Contents = "[%loop<img src=\"<%zoomindex%>\">%]";
    const QString templateFile = root + QStringLiteral("/bench.webtpt");
    QFile tpl(templateFile);
    tpl.open(QIODevice::WriteOnly);
    tpl.write(WriteWebTemplate(header, QByteArray(), {page}));
    // The web album maker gets the template by file name, so its buffered bytes must reach the
    // disk first.
    tpl.close();

    TWebAlbumSettings settings;
    settings.KeepOriginalSize = false;
    // Started after the album and template are ready, so only the maker's own work is timed.
    auto start = std::chrono::steady_clock::now();
    TWebAlbumMaker maker;
    if (!maker.MakeWebAlbum(root + QStringLiteral("/web"), templateFile, settings)) {
        std::printf("web album failed: %s\n", qPrintable(maker.ErrorText));
        return 1;
    }
    const double ours = Seconds(start);

    QDir().mkpath(root + QStringLiteral("/vips"));
    start = std::chrono::steady_clock::now();
    // One process per size, run one after the other, so the reference time covers two passes over
    // all the photos plus two program starts.
    for (const QString& size : {QStringLiteral("800x600"), QStringLiteral("156x156")}) {
        QProcess vips;
        // vipsthumbnail replaces %s with the input's base name, and the brackets hold JPEG save
        // options: p0.jpg becomes p0_800x600.jpg and p0_156x156.jpg at quality 90. The size in the
        // name keeps the second pass from overwriting the first.
        vips.start(QStringLiteral("vipsthumbnail"),
                   QStringList{QStringLiteral("--size"), size, QStringLiteral("-o"),
                               root + QStringLiteral("/vips/%s_") + size + QStringLiteral(".jpg[Q=90]")} +
                       files);
        // -1 waits without a time limit. A program that could not be started also makes the wait
        // return false and ends the run here.
        if (!vips.waitForFinished(-1) || vips.exitCode() != 0) {
            std::printf("vipsthumbnail failed: %s\n", vips.readAllStandardError().constData());
            return 1;
        }
    }
    const double vips = Seconds(start);
    // Seconds for the whole album become milliseconds a photo: 20 s for 200 photos print as 100.0.
    // The ratio needs no such division, as both sides handled the same photos.
    std::printf("web album: %.1f ms a photo; vipsthumbnail both sizes: %.1f ms a photo; ratio %.2f (target <= 1.2)\n",
                1000 * ours / count, 1000 * vips / count, ours / vips);

    TBookWizardSettings book;
    book.SetDefaultFiles(ProgramFolder());
    book.Ck1 = book.Ck3 = book.Ck4 = book.CcK3 = book.CheckBox4 = book.CheckBox7 = false;
    book.Cck1 = book.CheckBox8 = false;
    const QString bookFile = root + QStringLiteral("/book.exe");
    start = std::chrono::steady_clock::now();
    TBookExePackage package;
    if (!package.MakeExe(bookFile, book)) {
        std::printf("book failed: %s\n", qPrintable(package.ErrorText));
        return 1;
    }
    const double bookTime = Seconds(start);
    start = std::chrono::steady_clock::now();
    // A plain copy of the finished package shows how much of the book's time moving that many
    // bytes would take. QFile::copy refuses to overwrite, so the target name must be unused in the
    // temporary folder.
    QFile::copy(bookFile, root + QStringLiteral("/copy.exe"));
    const double copy = Seconds(start);
    start = std::chrono::steady_clock::now();
    // The thumbnails are made one by one on this thread and the results dropped, so nothing is
    // written to disk in this timing.
    for (int i = 0; i < count; ++i)
        BookThumbnail(Photos[static_cast<size_t>(i)].Photo);
    const double thumbs = Seconds(start);
    std::printf("book package of %d photos (%lld bytes): %.0f ms (%.1f ms a photo, %.2f times the web album's); "
                "copying its bytes: %.0f ms\n",
                count, static_cast<long long>(QFile(bookFile).size()), 1000 * bookTime, 1000 * bookTime / count,
                bookTime / ours, 1000 * copy);
    std::printf("book thumbnails one at a time: %.1f ms a photo, %.2f times the web album's two sizes\n",
                1000 * thumbs / count, thumbs / ours);
    // Missing the target still returns 0; a non-zero exit code means that one of the steps failed.
    return 0;
}
