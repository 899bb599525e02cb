// Writes the starting inputs of the fuzz targets: a few tiny files of each
// kind, made with the program's own writers (and the tests' GIF and JPEG
// writers; the JPEGs the tests keep are copied from tests/data), into
// <folder>/<target>/. Run by the "fuzz_seeds" target; nothing it writes is
// kept in the tree.
#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "gl/SceneBackground.h"
#include "imaging/kdImageText.h"
#include "media/GifFrames.h"
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/QzvVideo.h"
#include "media/WaveFile.h"
#include "platform/JpegImage.h"
#include "tests/BmpFixture.h"
#include "tests/ExifChunkFixture.h"
#include "tests/imaging/QzlFixture.h"
#include "tests/media/GrayGifFixture.h"
#include "tests/media/MediaTestPictures.h"
#include "tests/platform/AnnouncingPictures.h"
#include "tests/platform/PictureFixtures.h"
#include "tools/SceneFileWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

QString g_root;

bool Put(const QString& target, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(g_root + target);
    QFile file(g_root + target + "/" + name);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    if (!ok)
        std::fprintf(stderr, "cannot write the seed %s/%s\n", qPrintable(target), qPrintable(name));
    return ok;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file the tests keep in their data folder, as the regression input
// "regression-<name>" of target.
void PutKept(const QString& target, const char* name)
{
    const QByteArray bytes = ReadAll(QStringLiteral(QZ_TEST_DATA_DIR "/") + QLatin1String(name));
    if (bytes.isEmpty())
        std::fprintf(stderr, "cannot read %s/%s\n", QZ_TEST_DATA_DIR, name);
    else
        Put(target, QStringLiteral("regression-") + QLatin1String(name), bytes);
}

void Put16(QByteArray& b, int v) { b += char(v & 0xFF); b += char((v >> 8) & 0xFF); }
void Put32(QByteArray& b, quint32 v) { for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF); }

Bitmap Picture(int w, int h, PixelFormat format)
{
    return MakePicture(w, h, format, [](int x, int y) { return Bgr{x * 30, y * 40, 200}; },
                       [](int x, int) { return x * 60; });
}

QByteArray Jpeg(int w, int h, int quality)
{
    JpegImage jpeg;
    jpeg.Encode(Picture(w, h, PixelFormat::pf24bit), quality);
    return jpeg.Bytes();
}

// A JPEG of a few hundred bytes whose frame header announces 16384 x 16383
// pixels (its data holds 16 x 16).
QByteArray JpegAnnouncing16384()
{
    JpegImage tiny;
    if (!tiny.Encode(Picture(16, 16, PixelFormat::pf24bit), 50))
        return {};
    QByteArray jpeg = tiny.Bytes();
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame <= 0 || frame + 9 > jpeg.size())
        return {};
    // The frame header: marker, length, precision, then height and width.
    jpeg[frame + 5] = static_cast<char>(16383 >> 8);
    jpeg[frame + 6] = static_cast<char>(16383 & 0xFF);
    jpeg[frame + 7] = static_cast<char>(16384 >> 8);
    jpeg[frame + 8] = static_cast<char>(16384 & 0xFF);
    return jpeg;
}

// A QZV video of one frame, its header announcing width x height.
QByteArray FramesQzv(int width, int height, const QByteArray& jpeg, int frames)
{
    TqzZipVideoHeader header{QzvMagic, QzvVersionPlain, width, height, 8, frames};
    QByteArray bytes(reinterpret_cast<const char*>(&header), sizeof header);
    for (int i = 0; i < frames; ++i) {
        Put32(bytes, static_cast<quint32>(jpeg.size()));
        bytes += jpeg;
    }
    return bytes;
}

QByteArray OneFrameQzv(int width, int height, const QByteArray& jpeg)
{
    return FramesQzv(width, height, jpeg, 1);
}

QByteArray Wave(int rate, int channels, int bits, int frames)
{
    const QString path = g_root + "tmp.wav";
    WaveFileWriter writer;
    if (!writer.Open(path, rate, channels, bits))
        return {};
    QByteArray pcm(frames * channels * bits / 8, '\0');
    for (qsizetype i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<char>(i * 37);
    writer.Write(pcm.constData(), pcm.size());
    writer.Close(NoStop);
    const QByteArray bytes = ReadAll(path);
    QFile::remove(path);
    return bytes;
}

// The EXIF segment after the SOI marker (the target puts the marker first):
// IFD0 with text, short, rational, float and double values and the EXIF IFD.
QByteArray Exif(bool bigEndian)
{
    QByteArray tiff("II*\0", 4);
    Put32(tiff, 8);
    Put16(tiff, 6);
    const quint32 data = 8 + 2 + 6 * 12 + 4;
    Put16(tiff, 271); Put16(tiff, 2); Put32(tiff, 4); tiff += QByteArray("Cam\0", 4);
    Put16(tiff, 274); Put16(tiff, 3); Put32(tiff, 1); Put32(tiff, 6);
    Put16(tiff, 282); Put16(tiff, 5); Put32(tiff, 1); Put32(tiff, data);
    Put16(tiff, 256); Put16(tiff, 11); Put32(tiff, 1); Put32(tiff, 0x40200000);
    Put16(tiff, 283); Put16(tiff, 12); Put32(tiff, 1); Put32(tiff, data + 8);
    Put16(tiff, 34665); Put16(tiff, 4); Put32(tiff, 1); Put32(tiff, data + 16);
    Put32(tiff, 0);
    Put32(tiff, 300); Put32(tiff, 1);
    double d = 72.5;
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    Put32(tiff, quint32(bits)); Put32(tiff, quint32(bits >> 32));
    // The EXIF IFD: the shooting time and a user comment.
    Put16(tiff, 2);
    const quint32 text = data + 16 + 2 + 2 * 12 + 4;
    Put16(tiff, 36867); Put16(tiff, 2); Put32(tiff, 20); Put32(tiff, text);
    Put16(tiff, 37510); Put16(tiff, 7); Put32(tiff, 13); Put32(tiff, text + 20);
    Put32(tiff, 0);
    tiff += QByteArray("2021:05:06 07:08:09\0", 20);
    tiff += QByteArray("ASCII\0\0\0hello", 13);
    if (bigEndian) { // the same values are not swapped: another reading of the bytes
        tiff[0] = 'M';
        tiff[1] = 'M';
    }
    QByteArray segment("\xFF\xE1", 2);
    const int length = 2 + 6 + static_cast<int>(tiff.size());
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += QByteArray("Exif\0\0", 6);
    return segment + tiff + QByteArray("\xFF\xD9", 2);
}

void AlbumSeeds()
{
    NewAlbumModel();
    SetStartupHeaderDefaults(AlbumHeader);
    const QString wav = g_root + "sound.wav";
    QFile file(wav);
    const QByteArray sound = Wave(8000, 1, 8, 40);
    if (file.open(QIODevice::WriteOnly))
        file.write(sound);
    file.close();
    for (int i = 0; i < 2; ++i) {
        TPhotoHeader1 photo;
        photo.Name.Set(QStringLiteral("photo %1").arg(i));
        photo.Description.Set(QStringLiteral("desc$0000000A"));
        photo.Photo = Jpeg(4, 3, 50);
        photo.Width = 4;
        photo.Height = 3;
        if (i == 1) {
            photo.HasSound = true;
            photo.SoundFile = wav;
            photo.SoundSize = static_cast<std::int32_t>(sound.size());
        }
        AppendPhoto(std::move(photo));
    }
    const QString path = g_root + "album.qzalbum";
    QString error;
    if (SaveAlbumToFile(path, nullptr, error)) {
        const QByteArray album = ReadAll(path);
        Put("album_file", "two-photos.qzalbum", album);
        // A slideshow package around it: a stand-in stub, the album, no extras,
        // no clips, and the trailer.
        QByteArray package(64, 'S');
        const quint32 albumOffset = package.size();
        package += album;
        const quint32 extras = package.size();
        Put32(package, 0); // clip flags: none
        Put32(package, extras);
        Put32(package, albumOffset);
        Put32(package, extras);
        Put32(package, package.size() + 4);
        Put("package", "plain.exe", package);
    }
    QFile::remove(path);
    QFile::remove(wav);
    NewAlbumModel();
}

void MediaSeeds()
{
    // QZV, with and without alpha.
    for (bool alpha : {false, true}) {
        const QString path = g_root + "tmp.qzv";
        TqzZipVideo video;
        if (video.CreateVideo(path, 8, 6, 10, alpha)) {
            for (int i = 0; i < 3; ++i) {
                Bitmap frame = Picture(8, 6, alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
                if (i == 2)
                    frame.ScanLine(0)[0] ^= 0xFF;
                video.AddFrame(frame, 40);
            }
            if (video.FinishVideo(NoStop))
                Put("qzv", alpha ? "alpha.qzv" : "plain.qzv", ReadAll(path));
        }
        QFile::remove(path);
    }
    // Regression input: one frame announcing 16384 x 16383 pixels in a few
    // hundred bytes (a scene's medium; decoded whole, it cost 105 s and 5.7 GB).
    Put("qzv", "regression-frame-16384.qzv", OneFrameQzv(16384, 16383, JpegAnnouncing16384()));
    // Regression input: thirty such frames, a package's start animation or
    // background video (every frame decoded whole, it cost 454 s).
    Put("qzv", "regression-30-frames-16384.qzv", FramesQzv(16384, 16383, JpegAnnouncing16384(), 30));

    // GIFs: an animation with disposal and transparency, and a grey plane.
    const QString gif = g_root + "tmp.gif";
    TestGifFrame first = GifFrame(0, 0, 4, 3, 0, DISPOSE_DO_NOT, 3);
    first.pixels[1] = 3;
    if (WriteTestGif(gif, 5, 4, {first, GifFrame(1, 1, 2, 2, 2, DISPOSE_BACKGROUND), GifFrame(2, 0, 3, 4, 1, DISPOSE_PREVIOUS)}))
        Put("gif", "animated.gif", ReadAll(gif));
    QFile::remove(gif);
    QByteArray plane;
    Bitmap grey(6, 4, PixelFormat::pf8bit);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            grey.ScanLine(y)[x] = static_cast<std::uint8_t>(x * 40 + y);
    if (EncodeGrayGif(grey, plane))
        Put("gif", "grey.gif", plane);
    // Regression inputs: stage masks announcing 16384 x 16383 pixels in a
    // few kilobytes, rows in order and interlaced (read whole, one cost 6 s
    // and 600 MB for the 16 x 16 picture it lay over).
    Bitmap rows = Bitmap::Filled(16384, 16, PixelFormat::pf8bit, 255);
    for (bool interlaced : {false, true})
        Put("gif", interlaced ? "regression-mask-16384-interlaced.gif" : "regression-mask-16384.gif",
            GrayGifAnnouncing(rows, 16383, interlaced));
    // Regression input: a 20 x 10 picture at 5, 7 on a 40 x 30 screen (a
    // stage mask once read white past its screen on the rows around it).
    Put("gif", "regression-mask-20x10-on-40x30.gif",
        GrayGifOnScreen(Bitmap::Filled(20, 10, PixelFormat::pf8bit, 200), QSize(40, 30), QPoint(5, 7)));

    // Karaoke: the program's own format and a KSC script.
    TqzKLOKRcd klok;
    klok.Title = QStringLiteral("Song");
    klok.Artist = QStringLiteral("歌手");
    TqzKLOKLineRcd line;
    SplitKLOKWords(QStringLiteral("(Male:)[我]爱 you"), line);
    klok.Lines.push_back(line);
    klok.LineCount = 1;
    QByteArray stream;
    if (SaveKLOKToStream(klok, stream))
        Put("karaoke", "song.qzklok", stream);
    Put("karaoke", "song.ksc",
        QByteArray("karaoke := CreateKaraokeObject;\r\nkaraoke.rows := 2;\r\nkaraoke.TimeAfterAnimate := 2000;\r\n"
                   "karaoke.add('00:12.345', '00:15.000', '(Male:)[\xE6\x88\x91]\xE7\x88\xB1you', '300,400,500,600,700');\r\n"
                   "karaoke.add('00:16.000', '00:17.500', 'second line', '500,500,500');\r\n"));

    // Lyrics and text.
    Put("lrc", "song.lrc",
        QByteArray("[ti:Song]\r\n[ar:Singer]\r\n[offset:-200]\r\n[00:01.00][00:30.5]Refrain\r\n"
                   "[00:10.050]\xE7\xAC\xAC\xE4\xB8\x80\xE5\x8F\xA5\r\n[100:00.005]late\r\n"));
    Put("lrc", "cues.srt", QByteArray("1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\nworld\r\n\r\n2\r\n"
                                      "00:01:03,250 --> 00:01:04,000\r\n[bracket]\r\n"));
    Put("lrc", "utf16.lrc", QByteArray("\xFF\xFE[\0" "0\0" "0\0" ":\0" "0\0" "1\0" "]\0" "x\0", 18));
    // A word time that another one inside it split, which showed once the
    // inner one was taken out; a subtitle whose bracketed words were read
    // as a word time and dropped.
    Put("lrc", "regression-lrc-nested-word-time.lrc", QByteArray("[00:01.0]x <00:0<100:00.000>1.5> y\n"));
    Put("lrc", "regression-srt-bracketed-time.srt",
        QByteArray("1\r\n00:00:01,000 --> 00:00:03,000\r\nla [00:02.50] la\r\n"));

    // WAV: 16-bit mono, 24-bit stereo, 8-bit.
    Put("wav", "mono16.wav", Wave(8000, 1, 16, 64));
    Put("wav", "stereo24.wav", Wave(11025, 2, 24, 32));
    Put("wav", "mono8.wav", Wave(8000, 1, 8, 32));

    // MP3: three frames of silence (MPEG-1 layer III, 128 kbit/s, 44.1 kHz).
    QByteArray mp3;
    for (int i = 0; i < 3; ++i) {
        QByteArray frame(417, '\0');
        frame[0] = '\xFF';
        frame[1] = '\xFB';
        frame[2] = '\x90';
        frame[3] = '\x00';
        mp3 += frame;
    }
    Put("mp3", "silence.mp3", mp3);
}

// BMP layouts whose pixels the readers define or scale: RLE passing over
// pixels and ending early, a palette shorter than its indices, bit fields
// that are not 8 bits a channel, alpha in newer headers, and a damaged header.
void BmpLayoutSeeds()
{
    namespace bf = bmpfixture;
    Put("bmp", "regression-rle4-jump-early-end.bmp",
        bf::Write(bf::RleLayout(5, 3, 4, {qRgb(255, 0, 0), qRgb(0, 255, 0)},
                                bf::Bytes({3, 0x01, 0, 2, 1, 1, 0, 3, 0x10, 0x70, 0, 0, 0, 1}))));
    bf::Layout shortPalette;
    shortPalette.Width = 4;
    shortPalette.Height = 2;
    shortPalette.Bits = 8;
    shortPalette.Palette = {qRgb(0, 0, 255)};
    shortPalette.Data = bf::Rows(4, 2, 8, [](int x, int y) { return std::uint32_t(x * 60 + y); });
    Put("bmp", "regression-short-palette.bmp", bf::Write(shortPalette));
    struct Fields {
        const char* name;
        int bits, headerSize;
        std::uint32_t coding;
        std::array<std::uint32_t, 4> masks;
    };
    const Fields fields[] = {
        {"regression-rgb565.bmp", 16, 40, bf::BitFields, {0xF800, 0x07E0, 0x001F, 0}},
        {"regression-argb4444-v4.bmp", 16, 108, bf::BitFields, {0x0F00, 0x00F0, 0x000F, 0xF000}},
        {"regression-rgb101010.bmp", 32, 40, bf::BitFields, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
        {"regression-argb-v5.bmp", 32, 124, bf::BitFields, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"regression-argb-alpha-bit-fields.bmp", 32, 40, bf::AlphaBitFields, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    };
    for (const Fields& f : fields)
        Put("bmp", f.name,
            bf::Write(bf::FieldLayout(
                3, 2, f.bits, f.coding, f.headerSize, f.masks,
                bf::Rows(3, 2, f.bits, [](int x, int y) { return 0x9E3779B9u * std::uint32_t(x + 3 * y + 1); }))));
    bf::Layout planes = shortPalette;
    planes.Planes = 2;
    Put("bmp", "regression-damaged-planes.bmp", bf::Write(planes));
    // Plain 32-bit rows whose version 5 header names an alpha mask: the
    // fourth bytes were once taken as alpha.
    Put("bmp", "regression-rgb32-plain-v5-alpha-mask.bmp",
        bf::Write(bf::FieldLayout(3, 2, 32, bf::Rgb, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                  bf::Rows(3, 2, 32, [](int x, int y) { return 0x9E3779B9u * std::uint32_t(x + 3 * y + 1); }))));
    // OS/2 2.x headers of 16 and 64 bytes, once refused for their size, and a
    // JPEG in place of the rows, once refused for its bit count.
    for (const int size : {16, 64}) {
        bf::Layout os2 = shortPalette;
        os2.HeaderSize = size;
        Put("bmp", QStringLiteral("regression-os2v2-%1.bmp").arg(size), bf::Write(os2));
    }
    bf::Layout jpeg = shortPalette;
    jpeg.Bits = 0;
    jpeg.Compression = 4;
    jpeg.Palette.clear();
    jpeg.Data = Jpeg(4, 2, 50);
    Put("bmp", "regression-jpeg-in-bmp.bmp", bf::Write(jpeg));
}

// Pictures whose EXIF orientation stands in a chunk of their own, once left
// unturned: a PNG's eXIf chunk and raw profile text, a WebP's EXIF chunk.
void OrientationSeeds()
{
    namespace ec = exifchunk;
    const QImage picture = MakePicture(12, 8, PixelFormat::pf24bit, [](int x, int y) { return Bgr{x * 20, y * 30, 90}; },
                                       [](int, int) { return 255; })
                               .ToQImage();
    const QByteArray png = ec::Png(picture);
    Put("exif", "regression-png-exif-orientation-6.png",
        ec::WithPngChunks(png, ec::PngChunk("eXIf", ec::OrientationBlock(6)), {}));
    Put("exif", "regression-png-raw-profile-orientation-8.png",
        ec::WithPngChunks(png, {}, ec::RawProfileChunk(ec::RawProfileText(ec::OrientationBlock(8, true, true)), true)));
    Put("exif", "regression-webp-exif-orientation-5.webp",
        ec::ExtendedWebp(ec::SimpleWebp(picture, true), picture.size(), 0x08,
                         ec::RiffChunk("EXIF", ec::OrientationBlock(5, true))));
    // Orientations stored as another integer type than a SHORT, once left
    // unturned: a camera's JPEG of an SLONG, a PNG's eXIf chunk of one.
    PutKept("exif", "jpeg-exif-orientation-6-as-slong.jpg");
    Put("exif", "regression-png-exif-orientation-6-as-slong.png",
        ec::WithPngChunks(png, ec::PngChunk("eXIf", ec::OrientationBlock(6, false, false, 9)), {}));
}

void PictureSeeds()
{
    Put("jpeg", "small.jpg", Jpeg(8, 8, 50));
    Put("jpeg", "wide.jpg", Jpeg(17, 3, 90));
    // A marker without a length (TEM, a restart) right after the start of the
    // picture: libjpeg passes over it, the players' package check did not.
    for (const auto& [name, marker] : {std::pair{"regression-tem-after-soi.jpg", "\xFF\x01"},
                                       std::pair{"regression-rst-after-soi.jpg", "\xFF\xD0"}})
        Put("jpeg", name, Jpeg(8, 8, 50).insert(2, QByteArray(marker, 2)));
    // Pictures the tests keep: two bytes of a restart interval damaged in a
    // plain area; a narrow grey picture cut short; a picture sampled 4 x 2
    // whose parts libjpeg's own cut and skip decode wrong; a cut 809-byte
    // picture sampled 2 x 4 on which libjpeg's skip never returns.
    for (const char* name : {"jpeg-200x300-restart-rows-two-damaged-bytes.jpg", "jpeg-grey-8x300-cut-short.jpg",
                             "jpeg-sampling-4x2-region-unlike-whole-decode.jpg",
                             "jpeg-809-bytes-sampling-2x4-region-never-returns.jpg"})
        PutKept("jpeg", name);
    // A progressive picture of 528 bytes announcing 65500 x 4096 pixels,
    // whose coefficients would take 768 MB.
    Put("jpeg", "regression-progressive-65500x4096.jpg", picturefixture::AnnouncingProgressiveJpeg(65500, 4096));
    Put("exif", "little-endian", Exif(false));
    Put("exif", "big-endian", Exif(true));
    OrientationSeeds();

    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    Picture(5, 3, PixelFormat::pf24bit).ToQImage().save(&buffer, "BMP");
    Put("preview", "small.bmp", bmp);
    // A layered document whose preview is that BMP (kind 1).
    QByteArray qzl(1044, '\0');
    std::memcpy(qzl.data(), "QZL", 3);
    qzl[4] = 0x05;
    qzl[5] = 0x01;
    qzl[26] = 1;
    QByteArray tail;
    Put32(tail, 1044 + 8);
    Put32(tail, static_cast<quint32>(bmp.size()));
    Put32(tail, 1044);
    qzl.replace(28, 12, tail);
    qzl += QByteArray(8, 'Z') + bmp;
    Put("preview", "preview.qzl", qzl);
}

// The picture files read by their own libraries (fuzz_picture): PNG, GIF,
// WebP, and TIFF in the layouts libtiff's RGBA reader meets and those read
// by their samples.
void PictureFileSeeds()
{
    namespace pf = picturefixture;
    const QImage opaque = pf::Pattern(12, 9), alpha = pf::Pattern(12, 9, true);
    Put("picture", "plain.png", pf::PngBytes(opaque, {}));
    Put("picture", "interlaced-alpha.png", pf::PngBytes(alpha, {PNG_COLOR_TYPE_RGB_ALPHA, 8, true}));
    Put("picture", "plain.gif", pf::GifBytes(alpha, false));
    Put("picture", "interlaced.gif", pf::GifBytes(alpha, true));
    Put("picture", "lossless.webp", pf::WebpBytes(alpha, true));
    Put("picture", "lossy.webp", pf::WebpBytes(opaque, false));
    const QString scratch = g_root + "scratch.tif";
    const auto tiff = [&](const char* name, const QImage& image, const pf::TiffLayout& layout) {
        if (pf::WriteTiff(scratch, image, layout))
            Put("picture", name, ReadAll(scratch));
        QFile::remove(scratch);
    };
    const auto ramp = [](int x, int y, int c) { return ((x * 7 + y * 5 + c * 3) % 16) / 15.0; };
    const auto samples = [&](const char* name, const pf::TiffSampleLayout& layout) {
        if (pf::WriteTiffSamples(scratch, 12, 9, layout, ramp))
            Put("picture", name, ReadAll(scratch));
        QFile::remove(scratch);
    };
    tiff("rgb-lzw-strips.tif", opaque, {COMPRESSION_LZW, false, 3});
    tiff("rgba-deflate-tiles.tif", alpha, {COMPRESSION_ADOBE_DEFLATE, true, 8, true});
    pf::TiffLayout layout;
    layout.Photometric = PHOTOMETRIC_PALETTE;
    layout.Compression = COMPRESSION_PACKBITS;
    tiff("palette-packbits.tif", opaque, layout);
    layout = {};
    layout.Photometric = PHOTOMETRIC_SEPARATED;
    layout.Compression = COMPRESSION_JPEG;
    tiff("cmyk-jpeg.tif", opaque, layout);
    layout = {};
    layout.Photometric = PHOTOMETRIC_YCBCR;
    layout.SubsampleAcross = layout.SubsampleDown = 2;
    layout.RowsPerStrip = 3;
    layout.Orientation = ORIENTATION_BOTRIGHT;
    tiff("ycbcr-2x2-upside-down.tif", opaque, layout);
    samples("grey-12-bit.tif", {PHOTOMETRIC_MINISBLACK, 12});
    samples("rgb-float-planes.tif", {PHOTOMETRIC_RGB, 32, true, 0, COMPRESSION_NONE, 1, true});
    samples("cmyk-16-bit-lzw.tif", {PHOTOMETRIC_SEPARATED, 16, false, 0, COMPRESSION_LZW});
    samples("grey-float-16-bit-predictor-3.tif", {PHOTOMETRIC_MINISBLACK, 16, true, 0, COMPRESSION_ADOBE_DEFLATE, 3});
    samples("rgb-float-64-bit-predictor-2.tif", {PHOTOMETRIC_RGB, 64, true, 0, COMPRESSION_LZW, 2});
    samples("palette-12-bit.tif", {PHOTOMETRIC_PALETTE, 12});
    pf::TiffSampleLayout signedGrey{PHOTOMETRIC_MINISBLACK, 8};
    signedGrey.Signed = true;
    samples("grey-signed-8-bit.tif", signedGrey);
    // Regression inputs: LogLuv and LogL pages (signed 16-bit samples as
    // their codec declares them), once refused for their signed samples.
    for (const pf::NamedSgiLogLayout& sgiLog : pf::SgiLogLayouts()) {
        if (pf::WriteSgiLogTiff(scratch, 8, 4, sgiLog.Layout))
            Put("picture",
                QStringLiteral("regression-tiff-%1.tif").arg(QString::fromLatin1(sgiLog.What).toLower().replace(' ', '-')),
                ReadAll(scratch));
        QFile::remove(scratch);
    }
    // Regression inputs: a few bytes announcing 65536 x 65536 pixels (and
    // 65537 x 23041, 65537 x 4097) in strips of one row with no data, once
    // read row by row for 40 s; a YCbCr page whose strips are single rows of
    // 2 x 2 blocks and a grey page with a damaged Deflate strip, once read
    // band by band unlike libtiff's whole decode; a GIF whose screen is 0
    // wide, once announcing 0 x 4 and reading 3 x 3.
    Put("picture", "regression-tiff-122-bytes-announcing-65536x65536.tif", pf::TiffAnnouncing(65536, 65536));
    Put("picture", "regression-tiff-announcing-65537x23041.tif", pf::TiffAnnouncing(65537, 23041));
    Put("picture", "regression-tiff-announcing-65537x4097.tif", pf::TiffAnnouncing(65537, 4097));
    layout = {};
    layout.Photometric = PHOTOMETRIC_YCBCR;
    layout.SubsampleAcross = layout.SubsampleDown = 2;
    layout.RowsPerStrip = 1;
    layout.Compression = COMPRESSION_ADOBE_DEFLATE;
    tiff("regression-tiff-ycbcr-rows-per-strip-1.tif", pf::Pattern(20, 64), layout);
    if (pf::WriteTiff(scratch, pf::Pattern(40, 40), {COMPRESSION_ADOBE_DEFLATE, false, 4, false, true}))
        Put("picture", "regression-tiff-deflate-damaged-strip.tif",
            pf::Damaged(ReadAll(scratch), pf::StripDamage::BytesChanged));
    QFile::remove(scratch);
    Put("picture", "regression-gif-screen-0x4-frame-3x3.gif", pf::GifBytes(pf::Pattern(3, 3), false, QSize(0, 4)));
    // Regression input: signed 16-bit grey (-32768, -1, 0, 32767), once read
    // by libtiff's RGBA reader as unsigned.
    PutKept("picture", "tiff-signed-16-bit-grey-4x1.tif");
    // A PNG of 41 bytes whose text chunk announces 2 GB, which libpng once
    // allocated; blank group 4 faxes, a bit a row, of 16384 x 60000 pixels
    // in 7,861 bytes (once converted pixel by pixel for 15 CPU-seconds, now
    // past the limit on a picture's pixels) and of 16384 x 16384 (within it).
    Put("picture", "regression-png-41-bytes-text-chunk-announcing-2GB.png", pf::PngWithTextChunkAnnouncing(0x7FFFFFFF));
    Put("picture", "regression-tiff-g4-blank-16384x60000.tif", pf::BlankG4Tiff(16384, 60000));
    Put("picture", "regression-tiff-g4-blank-16384x16384.tif", pf::BlankG4Tiff(16384, 16384));
}

// Layered documents of every version, layer styles, stored selections and BMP
// streams, written from the record layouts by the tests' writer.
void LayeredSeeds()
{
    using namespace qzlfixture;
    const QByteArray colour = Stream32(3, 2, [](int x, int y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 80), std::uint8_t(y * 90), 7, std::uint8_t(x * 100)};
    });
    const QByteArray grey = Stream8(4, 3, [](int x, int y) { return x * y * 20; });
    const QByteArray maskSel = Selection(4, 0, 1, 2, grey);
    for (int version = 256; version <= 261; ++version) {
        std::vector<Layer> layers(2);
        layers[0].Colour = colour;
        layers[0].Mask = grey;
        layers[1].Kind = 0;
        layers[1].Colour = colour;
        layers[1].Effects = {{4, grey}, {14, grey}, {13, colour}};
        layers[1].Flags = {11, 12, 15};
        layers[1].Blocks->Stroke.Size = 1;
        layers[1].LinkValue = 0x58580003;
        Put("qzl", QStringLiteral("v%1.qzl").arg(version),
            Document(Header(version, 6, 4, 2), layers, version == 261 ? maskSel : QByteArray()));
    }
    auto style = std::make_unique<TLayerStyleFile259>();
    style->Opacity = 0.8;
    style->DropShadowOn = 1;
    style->DropShadow.Size = 2;
    style->DropShadow.Opacity = 60;
    style->StrokeOn = 1;
    style->Stroke.Size = 1;
    style->GradientOverlayOn = 1;
    style->GradientOverlay.StopCount = 2;
    style->GradientOverlay.Stops[1].Share = 1.0;
    style->StrokeGradientOn = 1;
    for (int version = 256; version <= 259; ++version)
        Put("style", QStringLiteral("v%1.style").arg(version), StyleFile(version, *style, version >= 257 ? colour : QByteArray()));

    // Regression inputs, each once found to cost minutes or gigabytes: a
    // version 256 style (339 bytes) with a drop shadow of size 4090; a text
    // layer whose font is missing, its shadow stored at size 4000 (rebuilt
    // when the document loads); a header of 30000 x 30000 pixels and nothing
    // else.
    auto huge = std::make_unique<TLayerStyleFile259>();
    huge->Opacity = 1.0;
    huge->DropShadowOn = 1;
    huge->DropShadow.Opacity = 75;
    huge->DropShadow.Spread = 4090;
    huge->DropShadow.Size = 4090;
    huge->DropShadow.OffsetX = 5 - 2 * 4090;
    huge->DropShadow.OffsetY = 5 - 2 * 4090;
    Put("style", "regression-shadow-4090.style", StyleFile(256, *huge));
    {
        std::vector<Layer> layers(1);
        layers[0].Kind = 1;
        layers[0].Effects = {{4, grey}};
        layers[0].Blocks->DropShadow.Size = 4000;
        layers[0].Blocks->DropShadow.Opacity = 75;
        layers[0].Blocks->DropShadow.OffsetX = 5 - 2 * 4000;
        layers[0].Blocks->DropShadow.OffsetY = 5 - 2 * 4000;
        TTextLayerRcd& text = layers[0].Blocks->Head.TextInfo;
        SetRecordText(text, QStringLiteral("Ab"));
        text.FontName.Set(QStringLiteral("No Such Font"));
        text.Size = 24;
        Put("qzl", "regression-text-shadow-4000.qzl", Document(Header(260, 200, 80, 1), layers));
    }
    std::vector<Layer> none;
    Put("qzl", "regression-canvas-30000.qzl", Document(Header(261, 30000, 30000, 0), none));
    // A canvas of exactly 16384 x 16384, nothing on it (2 GB held); text
    // layers whose font is missing with every shape effect at 250: a small
    // word, many layers of it, one letter at text size 2,000, and eight
    // letters running far off the canvas under a shadow.
    Put("qzl", "regression-canvas-16384.qzl", Document(Header(261, 16384, 16384, 0), none));
    const auto effectsAt250 = [&](const QString& words, int size, std::initializer_list<int> flags) {
        Layer l;
        l.Kind = 1;
        for (int flag : flags)
            l.Effects[flag] = grey;
        TQzlLayerRcd& r = *l.Blocks;
        for (TShadowStyleRcd* b : {&r.DropShadow, &r.InnerShadow}) {
            b->Opacity = 75;
            b->Spread = b->Size = 250;
        }
        for (TGlowStyleRcd* b : {&r.OuterGlow, &r.InnerGlow}) {
            b->Opacity = 75;
            b->Spread = b->Size = 250;
        }
        r.Bevel.Size = r.Bevel.Choke = 250;
        r.Bevel.HighlightOpacity = r.Bevel.ShadowOpacity = 75;
        r.Stroke.Size = r.Stroke.Soften = 250;
        r.Stroke.Opacity = 100;
        TTextLayerRcd& text = r.Head.TextInfo;
        SetRecordText(text, words);
        text.FontName.Set(QStringLiteral("No Such Font"));
        text.Size = size;
        return l;
    };
    const std::initializer_list<int> six = {4, 5, 6, 7, 8, 14};
    {
        std::vector<Layer> layers;
        layers.push_back(effectsAt250(QStringLiteral("Fuzz"), 12, six));
        Put("qzl", "regression-text-six-effects-250.qzl", Document(Header(261, 400, 300, 1), layers));
        for (int i = 1; i < 24; ++i)
            layers.push_back(effectsAt250(QStringLiteral("Fuzz"), 12, six));
        Put("qzl", "regression-text-six-effects-250-x24.qzl", Document(Header(261, 400, 300, 24), layers));
    }
    {
        std::vector<Layer> layers;
        layers.push_back(effectsAt250(QStringLiteral("W"), -2000, six));
        Put("qzl", "regression-text-2000-six-effects-250.qzl", Document(Header(261, 4000, 3000, 1), layers));
    }
    {
        std::vector<Layer> layers;
        layers.push_back(effectsAt250(QStringLiteral("WWWWWWWW"), -2000, {4}));
        Put("qzl", "regression-text-2000-off-canvas-shadow-250.qzl", Document(Header(261, 4000, 3000, 1), layers));
    }
    // Letters at text size 2,000 whose font is missing on a 4000 x 3000
    // canvas, each layer once held whole: ten with an outline, ten under a
    // 4 x 4 mask, and fifty layers of eight, also on the largest canvases
    // (8192 x 8192, and 30000 x 2236 at the side limit), where they once
    // took 20 s; and a header of 11585 x 11585 pixels and nothing else.
    {
        std::vector<Layer> layers;
        layers.push_back(LargeLetters(QStringLiteral("WWWWWWWWWW")));
        TTextOutlineRcd& outline = layers[0].Blocks->Head.TextOutline;
        outline.Marker = TextOutlineMarker;
        outline.PenWidth = 3;
        outline.BrushColor = 0x00FF00;
        Put("qzl", "regression-text-2000-outline.qzl", Document(Header(261, 4000, 3000, 1), layers));
        layers[0] = LargeLetters(QStringLiteral("WWWWWWWWWW"));
        layers[0].Mask = Stream8(4, 4, [](int x, int y) { return 30 + x * 60 + y * 5; });
        Put("qzl", "regression-text-2000-mask.qzl", Document(Header(261, 4000, 3000, 1), layers));
        Put("qzl", "regression-text-2000-x50.qzl", FiftyLayersOfLargeLetters(4000, 3000));
        Put("qzl", "regression-text-2000-x50-8192x8192.qzl", FiftyLayersOfLargeLetters(8192, 8192));
        Put("qzl", "regression-text-2000-x50-30000x2236.qzl", FiftyLayersOfLargeLetters(30000, 2236));
    }
    Put("qzl", "regression-canvas-11585.qzl", Document(Header(261, 11585, 11585, 0), none));

    QByteArray points;
    for (int v : {0, 0, 5, 0, 5, 5, 0, 5})
        Put32(points, static_cast<quint32>(v));
    Put("selblock", "box", Selection(1, 0, 2, 3, points.left(16) + points.left(8)));
    Put("selblock", "polygon", Selection(3, 4, 2, 3, points));
    Put("selblock", "mask", maskSel);

    Put("bmp", "grey8.bmp", grey);
    Put("bmp", "bgra32.bmp", colour);
    Put("bmp", "bgr24.bmp", WriteBmpStream(Picture(5, 3, PixelFormat::pf24bit)));
    // 4 x 3 RLE8: a run, a line end, a literal run, a jump, a run, the end.
    QByteArray rle("BM", 2);
    Put32(rle, 0);
    Put32(rle, 0);
    Put32(rle, 14 + 40 + 8);
    Put32(rle, 40);
    Put32(rle, 4);
    Put32(rle, 3);
    Put16(rle, 1);
    Put16(rle, 8);
    Put32(rle, 1);
    for (int i = 0; i < 3; ++i)
        Put32(rle, 0);
    Put32(rle, 2);
    Put32(rle, 0);
    Put32(rle, 0x0000FF);
    Put32(rle, 0xFF0000);
    rle += QByteArray("\x02\x01\x00\x00\x00\x03\x01\x00\x01\x00\x00\x02\x00\x01\x01\x01\x00\x01", 18);
    Put("bmp", "rle8.bmp", rle);
    BmpLayoutSeeds();
}

void SettingsSeeds()
{
    Put("settings", "settings.ini",
        QByteArray("; comment\r\n[Application]\r\nPath=<%apppath%>\\x\r\nCount=0x1F\r\n[Option]\r\nKey=1\r\nKey=2\r\n"));
    Put("settings", "store",
        QByteArray("[HKEY_CURRENT_USER\\Software\\Quorvel Zeviz Udova Vavud\\Application]\nTemp=/tmp\nWidth=640\n"
                   "[HKEY_CURRENT_USER\\Software\\Other]\n=default\n"));
}

// 3D scenes: every table and kind of key, and a bare square without preview,
// tracks or picture.
void SceneSeeds()
{
    Put("scenefile", "every-table.qz3ds", WriteSceneFile(EveryTableSceneSpec()));
    TSceneFileSpec bare = NewSceneSpec(1000);
    TSceneObjectSpec square = NewObjectSpec("square");
    AddSquare(square, -1, -1, 1, 1);
    bare.Objects.push_back(square);
    Put("scenefile", "square.qz3ds", WriteSceneFile(bare));

    // Regression input: a square whose JPEG of a few hundred bytes announces
    // 16384 x 16383 pixels (decoded whole, it cost 38 s and 5 GB).
    const QByteArray jpeg = JpegAnnouncing16384();
    if (!jpeg.isEmpty()) {
        TSceneFileSpec pictured = NewSceneSpec(1000);
        TSceneObjectSpec textured = NewObjectSpec("huge picture");
        AddSquare(textured, -1, -1, 1, 1);
        textured.Record.Textured = 1;
        textured.Record.SourceInScene = 1;
        textured.SourceKind = SourceJpeg;
        textured.ImageBytes = jpeg;
        pictured.Objects.push_back(textured);
        Put("scenefile", "regression-picture-16384.qz3ds", WriteSceneFile(pictured));
    }
}

// A scene data file: its record (a gradient; with the medium when one is
// given), then each picture as a cube scene holds it (its size, then the
// JPEG) or as a stage does (its header, the JPEG and the GIF mask).
QByteArray SceneData(const QByteArray& medium, const char* mediumName, const std::vector<QByteArray>& pictures,
                     bool stage, const QByteArray& mask = {})
{
    TSceneBackRecord record{};
    record.ColorTop = 0x0000FF;
    record.ColorBottom = 0xFF0000;
    record.SpinSpeed = 30;
    record.ImageCount = static_cast<std::uint32_t>(pictures.size());
    if (!medium.isEmpty()) {
        record.HasMedia = 1;
        record.MediaSize = static_cast<std::uint32_t>(medium.size());
        record.MediaName.SetBytes(mediumName);
    }
    QByteArray bytes(reinterpret_cast<const char*>(&record), sizeof record);
    bytes += medium;
    for (const QByteArray& picture : pictures) {
        if (!stage) {
            Put32(bytes, static_cast<quint32>(picture.size()));
            bytes += picture;
            continue;
        }
        JpegImage jpeg;
        jpeg.LoadFromBytes(picture);
        TStageImageHeader header{};
        header.JpegSize = static_cast<std::uint32_t>(picture.size());
        header.Width = jpeg.Width();
        header.Height = jpeg.Height();
        header.HasMask = mask.isEmpty() ? 0 : 1;
        header.MaskSize = static_cast<std::uint32_t>(mask.size());
        bytes += QByteArray(reinterpret_cast<const char*>(&header), sizeof header) + picture + mask;
    }
    return bytes;
}

// Scene data files as the engine loads them for a cube scene or a stage.
void SceneDataSeeds()
{
    const QByteArray small = Jpeg(8, 6, 60);
    QByteArray rim;
    EncodeGrayGif(Bitmap::Filled(8, 6, PixelFormat::pf8bit, 255), rim);
    Put("scenedata", "cube-jpg-medium.dat", SceneData(Jpeg(16, 12, 60), "back.jpg", {small, small}, false));
    Put("scenedata", "stage-masked.dat", SceneData({}, "", {small, small, small}, true, rim));
    // Regression inputs of at most 70 kilobytes: a cube scene whose medium is a
    // one-frame QZV announcing 16384 x 16383 pixels (105 s and 5.7 GB), cube
    // scenes of 30 and 100 pictures announcing as much (21 s for 100, each a
    // 1/8 decode one after another), and a 16 x 16 stage picture whose mask
    // announces it (6 s and 600 MB).
    const QByteArray huge = JpegAnnouncing16384();
    Put("scenedata", "regression-cube-qzv-medium-16384.dat",
        SceneData(OneFrameQzv(16384, 16383, huge), "m.qzv", {}, false));
    for (int count : {30, 100})
        Put("scenedata", QStringLiteral("regression-cube-%1x16384.dat").arg(count),
            SceneData({}, "", std::vector<QByteArray>(static_cast<std::size_t>(count), huge), false));
    Bitmap rows = Bitmap::Filled(16384, 16, PixelFormat::pf8bit, 255);
    Put("scenedata", "regression-stage-16x16-mask-16384.dat",
        SceneData({}, "", {Jpeg(16, 16, 60)}, true, GrayGifAnnouncing(rows, 16383)));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    g_root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + "/";
    QDir().mkpath(g_root);
    AlbumSeeds();
    MediaSeeds();
    PictureSeeds();
    PictureFileSeeds();
    SettingsSeeds();
    SceneSeeds();
    SceneDataSeeds();
    LayeredSeeds();
    return 0;
}
