// Times the import of an album kept inside an old slideshow program against
// opening the same album as an album file, in one run: 200 photos (noise
// JPEGs of 1024 x 768, every fourth with a sound), version 0x0150, the
// program being stub bytes + the album + a 12-byte trailer. Both read the
// whole album into memory; thumbnails are not part of either.
// Target: the import within 1.1 times the open.
//
// Usage: bench_exeimport [photos]
#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "bench/BenchPicture.h"
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

QByteArray NoiseJpeg(int width, int height, int seed)
{
    const Bitmap bitmap = MakeBenchNoise(width, height, seed);
    JpegImage jpeg;
    return jpeg.Encode(bitmap, 90) ? jpeg.Bytes() : QByteArray();
}

// A version 0x0150 album as its own file stores it.
QByteArray Album150(int photos)
{
    TAlbumHeader header{};
    SetStartupHeaderDefaults(header);
    std::memcpy(header.Magic, "QZALBUM", 7);
    header.Version = AlbumVersion150;
    header.PhotoCount = photos;
    header.AllowExeOutput = 1;
    QByteArray album = HeaderToBytes(header);
    QByteArray sound(200000, '\0');
    std::memcpy(sound.data(), "RIFF", 4);
    for (int i = 0; i < photos; ++i) {
        const QByteArray jpeg = NoiseJpeg(1024, 768, i);
        TPhotoFileRecord15 rec{};
        rec.Name.Set(QStringLiteral("photo %1").arg(i));
        rec.ShootTime = 40000 + i;
        rec.PhotoSize = static_cast<std::int32_t>(jpeg.size());
        rec.HasSound = i % 4 == 0 ? 1 : 0;
        rec.Width = 1024;
        rec.Height = 768;
        rec.SoundOffset = static_cast<std::int32_t>(album.size() + sizeof(rec) + jpeg.size());
        rec.SoundSize = rec.HasSound ? static_cast<std::int32_t>(sound.size()) : 0;
        album.append(reinterpret_cast<const char*>(&rec), sizeof(rec));
        album.append(jpeg);
        if (rec.HasSound)
            album.append(sound);
    }
    return album;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    QTemporaryDir dir;
    const QString albumFile = dir.filePath(QStringLiteral("old.qzalbum"));
    const QString exeFile = dir.filePath(QStringLiteral("old.exe"));
    const QByteArray album = Album150(photos);
    {
        QFile file(albumFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(album) != album.size())
            return 1;
    }
    {
        QByteArray exe(300000, 'M');
        const std::uint32_t albumOffset = static_cast<std::uint32_t>(exe.size());
        exe.append(album);
        const std::uint32_t trailer[3] = {albumOffset, 0, static_cast<std::uint32_t>(exe.size() + 12)};
        exe.append(reinterpret_cast<const char*>(trailer), 12);
        QFile file(exeFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(exe) != exe.size())
            return 1;
    }

    double open = 1e9;
    double import = 1e9;
    for (int round = 0; round < 5; ++round) {
        NewAlbumModel();
        auto start = std::chrono::steady_clock::now();
        AlbumLoadError error;
        QString errorText;
        if (!LoadAlbumFromFile(albumFile, {}, error, errorText) || PhotoCount != photos)
            return 2;
        open = std::min(open, SecondsSince(start));

        NewAlbumModel();
        start = std::chrono::steady_clock::now();
        qint64 offset = 0;
        LoadedAlbum loaded;
        if (!ReadExeTrailer(exeFile, offset, errorText)
            || !ReadEmbeddedAlbum150(exeFile, offset, QFile(exeFile).size() - 12, {}, loaded, errorText))
            return 3;
        InstallImportedAlbum(std::move(loaded));
        if (PhotoCount != photos)
            return 4;
        import = std::min(import, SecondsSince(start));
    }
    std::printf("album of %d photos, %.1f MB\n", photos, static_cast<double>(album.size()) / 1e6);
    std::printf("open as album file:   %8.1f ms\n", open * 1000);
    std::printf("import from program:  %8.1f ms\n", import * 1000);
    std::printf("ratio import / open:  %8.2f (target <= 1.10)\n", import / open);
    return 0;
}
