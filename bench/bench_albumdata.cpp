// Times the album data file of an enhanced album in one run:
//   writer     photos already at the display size (800 x 600) and 50 layer
//              media written as the album data file of a package;
//   reference  the same photo and media files copied into one file in the
//              same pieces.
// Target: the writer within 1.2 times the reference. The writer's memory
// should not grow with the photo count: the peak it adds is printed for half
// the photos and for all of them.
//
// Usage: bench_albumdata [photos]
#include "album/AlbumModel.h"
#include "bench/BenchPicture.h"
#include "enhanced/AlbumDataWriter.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/MediaPreparation.h"
#include "enhanced/WizardSettings.h"
#include "platform/Bitmap.h"
#include "platform/BmpStream.h"
#include "platform/JpegImage.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// A memory value of the process in MiB: "VmHWM:" the peak since the last
// reset, "VmRSS:" the resident memory now.
double StatusMiB(const char* key)
{
    // The kernel writes these figures in kB, so "VmHWM: 2048 kB" comes back as 2.0. A file that
    // cannot be opened or a key that is not found gives -1.
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name(key);
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}
// Writing 5 to clear_refs makes Linux set the peak back to the current resident size. If the file
// cannot be opened, nothing is reported and VmHWM keeps the peak of the whole process so far.
void ResetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// Best times and worst peak over the rounds of one Measure call. The times start at 1e9 so that
// the first round's std::min replaces them.
struct Run {
    double writer = 1e9;
    double reference = 1e9;
    double writerPeakMiB = 0;
    qint64 bytes = 0;
};

// Works on the first photos entries of the global Photos and of photoFiles, so main must have
// filled both to at least that count. PhotoCount is left at this value afterwards.
Run Measure(int photos, const QStringList& photoFiles, const QStringList& mediaFiles, const QString& dir)
{
    PhotoCount = photos;
    TEnhancedDocument document;
    QStringList names;
    for (int i = 0; i < photos; ++i)
        names << Photos[static_cast<std::size_t>(i)].Name.Get();
    document.SetPhotos(names);
    for (const QString& file : mediaFiles) {
        // The caption carries the path of the layer's media file, the same path the reference copy
        // reads below.
        TSprinkleEntry layer;
        layer.Rcd = PlainSprinkleRcd(0);
        layer.Rcd.Ext.Set(QStringLiteral(".bmp"));
        layer.Caption = file;
        document.AddLayer(layer);
    }
    TWizardSettings settings;
    // 800 x 600 is also the size at which main makes the photos, so the two must be changed
    // together.
    settings.SpinEdit1 = 800;
    settings.SpinEdit2 = 600;
    settings.SpinEdit3 = 100;
    settings.Rb6 = false;
    settings.Ck1 = false;
    settings.Ck12 = false;
    settings.Ck13 = settings.Ck14 = settings.Ck15 = settings.Ck16 = false;
    settings.CheckBox8 = false;
    settings.CheckBox18 = false;

    Run run;
    const QString target = dir + QStringLiteral("/album.dat");
    // Writer and reference take turns in each round, so a slow spell of the machine touches both,
    // and the fastest of seven rounds counts for each.
    for (int round = 0; round < 7; ++round) {
        QFile::remove(target);
        TAlbumDataWriter writer(document, settings);
        writer.ProgramFolder = dir + QLatin1Char('/');
        // The peak is reset before the baseline is read, so the later VmHWM minus this resident
        // size is what the writer added: 150 MiB before and a peak of 180 MiB give 30. Without the
        // reset, an earlier and higher peak would be counted as the writer's.
        ResetPeak();
        const double before = StatusMiB("VmRSS:");
        auto start = std::chrono::steady_clock::now();
        if (!writer.SaveAlbumInfo(target, 0)) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(writer.ErrorText));
            std::exit(1);
        }
        run.writer = std::min(run.writer, SecondsSince(start));
        run.writerPeakMiB = std::max(run.writerPeakMiB, StatusMiB("VmHWM:") - before);
        run.bytes = QFile(target).size();

        const QString copy = dir + QStringLiteral("/copy.dat");
        QFile::remove(copy);
        // The timer starts before the file is opened and is read after it is closed, so flushing
        // QFile's buffer counts as part of the copy.
        start = std::chrono::steady_clock::now();
        QFile out(copy);
        out.open(QIODevice::WriteOnly);
        QString why;
        for (int i = 0; i < photos; ++i)
            CopyFileToFile(out, photoFiles[i], why);
        for (const QString& file : mediaFiles)
            CopyFileToFile(out, file, why);
        out.close();
        run.reference = std::min(run.reference, SecondsSince(start));
    }
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform name when the application object is made, so this has to come first;
    // the benchmark then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // At least two photos, so that the half run below still has one. Text that is not a number
    // reads as 0 and also becomes 2.
    const int photos = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;
    constexpr int MediaCount = 50;
    QTemporaryDir dir;

    std::printf("Peak resident memory of the program: %.1f MiB before the album is made\n", StatusMiB("VmHWM:"));
    std::printf("Preparing %d photos of 800 x 600 and %d layer pictures...\n", photos, MediaCount);
    if (Photos.size() < static_cast<std::size_t>(photos))
        Photos.resize(static_cast<std::size_t>(photos));
    QStringList photoFiles;
    // Each photo exists twice with the same JPEG bytes: in Photos for the writer and as a file for
    // the reference copy. That keeps the two sides comparable in size.
    for (int i = 0; i < photos; ++i) {
        JpegImage jpeg;
        jpeg.Encode(MakeBenchNoise(800, 600, i), 90);
        TPhotoHeader1& photo = Photos[static_cast<std::size_t>(i)];
        photo.Name.Set(QStringLiteral("Photo %1").arg(i + 1));
        photo.Photo = jpeg.Bytes();
        photo.Width = 800;
        photo.Height = 600;
        const QString file = dir.path() + QStringLiteral("/photo%1.jpg").arg(i);
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(photo.Photo);
        photoFiles << file;
    }
    QStringList mediaFiles;
    for (int i = 0; i < MediaCount; ++i) {
        const QString file = dir.path() + QStringLiteral("/layer%1.bmp").arg(i);
        // Seeds from 1000 up keep the layers' noise apart from that of the first thousand photos.
        SaveBmpFile(MakeBenchNoise(400, 300, 1000 + i), file);
        mediaFiles << file;
    }

    // The smaller run goes first, so memory kept from the larger one cannot raise its baseline. An
    // odd count rounds down: 201 photos give 100 here.
    const Run half = Measure(photos / 2, photoFiles, mediaFiles, dir.path());
    const Run all = Measure(photos, photoFiles, mediaFiles, dir.path());
    std::printf("%d photos: writer %.3f s, copy %.3f s, ratio %.2f, %lld bytes; writer peak +%.1f MiB\n", photos / 2,
                half.writer, half.reference, half.writer / half.reference, static_cast<long long>(half.bytes),
                half.writerPeakMiB);
    std::printf("%d photos: writer %.3f s, copy %.3f s, ratio %.2f, %lld bytes; writer peak +%.1f MiB\n", photos,
                all.writer, all.reference, all.writer / all.reference, static_cast<long long>(all.bytes),
                all.writerPeakMiB);
    // The target is only printed; the exit status is 0 whether or not the ratio meets it.
    std::printf("Target: ratio <= 1.20\n");
    return 0;
}
