// The one limit on a picture's pixels (16384 x 16384, PixelLimit.h) through
// every reader of pictures, on pictures of every format the program reads,
// each of a few bytes announcing a size just within or just past the limit
// (a header and no pixels, or blank fax rows a bit each): past it, every
// reader refuses the picture before reading a row, holding next to nothing,
// and those that say why give the limit's own sentence; within it, none
// refuses for the size. The decoders under the readers are listed against
// the program's sources: a source that calls a picture library's decoder
// and is not on the list fails the test.
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/PackagedPhoto.h"
#include "album/PhotoImport.h"
#include "album/PhotoPreview.h"
#include "album/PictureRoutines.h"
#include "enhanced/PictureLoader.h"
#include "gl/BackgroundLayer.h"
#include "gl/PhotoDecodeJob.h"
#include "media/GifFrames.h"
#include "platform/BmpStream.h"
#include "platform/JpegImage.h"
#include "platform/PictureFile.h"
#include "platform/PixelLimit.h"
#include "player/LayerTexture.h"
#include "stubs/StubChecks.h"
#include "tests/TestSupport.h"
#include "tests/platform/AnnouncingPictures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// Tiff and Fax share the .tif extension but are built by different fixtures, so each goes through
// the readers on its own. A new format needs a place here, in NameOf, ExtensionOf, EveryFormat and
// Pictures, and in the Takes of the readers that accept it.
enum class Kind { Jpeg, Png, Gif, Tiff, Fax, Bmp, Webp };

const char* NameOf(Kind kind)
{
    switch (kind) {
    case Kind::Jpeg:
        return "JPEG";
    case Kind::Png:
        return "PNG";
    case Kind::Gif:
        return "GIF";
    case Kind::Tiff:
        return "TIFF";
    case Kind::Fax:
        return "fax TIFF";
    case Kind::Bmp:
        return "BMP";
    case Kind::Webp:
        return "WebP";
    }
    return "";
}

// The dot is part of the result: it ends the test files' names and is also handed as it is to
// DecodeLayerPicture, which gets bytes and no file name.
QString ExtensionOf(Kind kind)
{
    switch (kind) {
    case Kind::Jpeg:
        return QStringLiteral(".jpg");
    case Kind::Png:
        return QStringLiteral(".png");
    case Kind::Gif:
        return QStringLiteral(".gif");
    case Kind::Tiff:
    case Kind::Fax:
        return QStringLiteral(".tif");
    case Kind::Bmp:
        return QStringLiteral(".bmp");
    case Kind::Webp:
        return QStringLiteral(".webp");
    }
    return {};
}

// What a reader did with a picture: read it, or not, and why when it says.
struct Outcome {
    bool Read = false;
    // Stays empty for a reader that gives no reason. NamesTheLimit is then false, so within the
    // limit such a reader is held only to its memory.
    QString Why;
};

using ReadFunction = std::function<Outcome(const QString& file, const QByteArray& bytes, Kind kind)>;

// One way into the program's picture reading, wrapped so that the tests can call them all alike.
// Read is given both the file and its bytes, and each wrapper uses the one its reader works from.
struct Reader {
    const char* What;
    std::set<Kind> Takes;   // the formats it reads
    // When true, a refusal past the limit must carry the limit's sentence in Why. When false, only
    // the refusal itself and the memory are checked.
    bool GivesReason;
    ReadFunction Read;
};

// Doubles as the expected value of the tried sets, so a format that no reader was run on fails the
// test.
const std::set<Kind> EveryFormat = {Kind::Jpeg, Kind::Png, Kind::Gif, Kind::Tiff, Kind::Fax, Kind::Bmp, Kind::Webp};

// An entry added here is run past the limit, within it, and on the small pictures under the
// address space limit. Its Takes must therefore name only formats the reader can really read,
// since the small pictures have to succeed.
std::vector<Reader> Readers()
{
    return {
        {"the Add command (AddPictures, its one message)", EveryFormat, true,
         [](const QString& file, const QByteArray&, Kind) {
             // Filled by the callback and used as soon as AddPictures returns, so the wrapper
             // relies on the callback having run by then.
             PhotoImportResult result;
             AddPictures({file}, true, [&](int, const PhotoImportResult& r) { result = r; });
             // The reason is wrapped in the message made for the file, which is why the test looks
             // for the limit's sentence inside Why and not for an equal text.
             return Outcome{result.Ok, result.Ok ? QString() : PhotoImportFailureText(file, result.ErrorText)};
         }},
        {"the open dialog's thumbnail (MakeFilePreview)", EveryFormat, false,
         [](const QString& file, const QByteArray&, Kind) {
             Bitmap preview;
             return Outcome{MakeFilePreview(file, QSize(200, 150), preview), {}};
         }},
        {"the wizards' pictures (LoadPicture within 4,096)", EveryFormat, true,
         [](const QString& file, const QByteArray&, Kind) {
             Bitmap picture;
             Outcome o;
             o.Read = LoadPicture(file, picture, DrawnWithin(BackCanvasLimit), &o.Why);
             return o;
         }},
        {"layer thumbnails (LoadImageGdiPlus into 32 x 32)", EveryFormat, false,
         [](const QString& file, const QByteArray&, Kind) {
             Bitmap thumb(32, 32, PixelFormat::pf24bit);
             return Outcome{LoadImageGdiPlus(file, thumb, true), {}};
         }},
        {"the package writer's pictures (LoadImageGdiPlus within 4,096)", EveryFormat, false,
         [](const QString& file, const QByteArray&, Kind) {
             Bitmap picture;
             return Outcome{LoadImageGdiPlus(file, picture, false, PackagePictureSide), {}};
         }},
        {"a picture's size (GetImageSizeGdiPlus)", EveryFormat, false,
         [](const QString& file, const QByteArray&, Kind) {
             int w = 0, h = 0;
             // A size counts as read only when the call succeeds and the width is above zero.
             return Outcome{GetImageSizeGdiPlus(file, w, h) && w > 0, {}};
         }},
        {"the photo a package stores (PackagedPhoto)", {Kind::Jpeg}, true,
         [](const QString&, const QByteArray& bytes, Kind) {
             Outcome o;
             o.Read = !PackagedPhoto(bytes, nullptr, &o.Why).isEmpty();
             return o;
         }},
        {"the photo list's thumbnail (DrawThumbnail)", {Kind::Jpeg}, false,
         [](const QString&, const QByteArray& bytes, Kind) {
             QImage thumbnail;
             return Outcome{DrawThumbnail(bytes, 96, true, thumbnail), {}};
         }},
        {"the players' album photo (DecodePhoto)", {Kind::Jpeg}, true,
         [](const QString&, const QByteArray& bytes, Kind) {
             TPhotoJobInput input;
             input.Jpeg = bytes;
             input.AreaWidth = 1280;
             input.AreaHeight = 720;
             Bitmap decoded;
             TPreparedPhotoInfo info;
             const bool made = DecodePhoto(input, decoded, info);
             // Both are needed: a true return without info.Decoded counts as a picture not read.
             return Outcome{made && info.Decoded, info.ErrorText};
         }},
        {"the players' background (DecodeBackgroundJpeg)", {Kind::Jpeg}, true,
         [](const QString&, const QByteArray& bytes, Kind) {
             JpegImage jpeg;
             Bitmap picture;
             // Either step may turn the picture down, the load or the decode. The reason is taken
             // from the same JpegImage in both cases.
             const bool read = jpeg.LoadFromBytes(bytes) && DecodeBackgroundJpeg(jpeg, picture);
             return Outcome{read, jpeg.ErrorText};
         }},
        {"the players' layer pictures (DecodeLayerPicture)", EveryFormat, false,
         [](const QString&, const QByteArray& bytes, Kind kind) {
             QSize stored;
             return Outcome{!DecodeLayerPicture(bytes, ExtensionOf(kind), QSize(), 4096, 16384, stored).IsEmpty(), {}};
         }},
        {"the players' animated GIFs (TqzGifFrames)", {Kind::Gif}, true,
         [](const QString&, const QByteArray& bytes, Kind) {
             TqzGifFrames gif;
             const bool read = gif.LoadFromBytes(bytes);
             return Outcome{read, gif.ErrorText};
         }},
        {"the player stubs' check of a photo (CheckJpeg)", {Kind::Jpeg}, true,
         [](const QString&, const QByteArray& bytes, Kind) {
             // This reader reports by throwing, so a normal return means the photo was accepted.
             // Only stub::Damage is turned into an outcome; another exception would leave the
             // wrapper and fail the test.
             try {
                 stub::CheckJpeg(std::vector<unsigned char>(bytes.begin(), bytes.end()), "the photo");
                 return Outcome{true, {}};
             } catch (const stub::Damage& damage) {
                 return Outcome{false, QString::fromStdString(damage.Why)};
             }
         }},
        {"Qt's image readers (QImageReader)", EveryFormat, false,
         [](const QString& file, const QByteArray&, Kind) {
             QImageReader reader(file);
             return Outcome{!reader.read().isNull(), {}};
         }},
        {"Qt's image readers on data (QImage::fromData)", EveryFormat, false,
         [](const QString&, const QByteArray& bytes, Kind) { return Outcome{!QImage::fromData(bytes).isNull(), {}}; }},
    };
}

struct Picture {
    Kind Format;
    // Past is left invalid, as QSize(), for a format that cannot announce a size over the limit;
    // the loops then skip that half.
    QSize Within, Past;
    // How a few bytes announce a size in the format.
    std::function<QByteArray(QSize)> Bytes;
    // Only a picture's header is read within the limit: its read would
    // take the whole picture (a bitmap's rows) where the test should not.
    bool HeaderOnlyWithin = false;
};

// The limit is on the product of the sides, 268,435,456 pixels. Most pairs add one to a side of
// 16384: 16385 x 16384 is 268,451,840. A GIF side ends at 65535, so its pair is long and low:
// 65535 x 4096 is 268,431,360, just within, and 65535 x 4097 is 268,496,895, just past.
std::vector<Picture> Pictures()
{
    using namespace picturefixture;
    return {
        {Kind::Jpeg, QSize(16384, 16384), QSize(16384, 16385), [](QSize s) { return AnnouncingJpeg(s.width(), s.height()); }},
        {Kind::Png, QSize(16384, 16384), QSize(16385, 16384),
         [](QSize s) { return PngAnnouncing(quint32(s.width()), quint32(s.height())); }},
        {Kind::Gif, QSize(65535, 4096), QSize(65535, 4097), [](QSize s) { return GifAnnouncing(s.width(), s.height()); }},
        {Kind::Tiff, QSize(16384, 16384), QSize(16385, 16384),
         [](QSize s) { return TiffAnnouncing(quint32(s.width()), quint32(s.height())); }},
        {Kind::Fax, QSize(16384, 16384), QSize(16384, 16385),
         [](QSize s) { return BlankG4Tiff(quint32(s.width()), quint32(s.height())); }},
        {Kind::Bmp, QSize(16384, 16384), QSize(16385, 16384), [](QSize s) { return BmpAnnouncing(s.width(), s.height()); },
         true},
        // A WebP has at most 16383 pixels a side: none passes the limit.
        {Kind::Webp, QSize(16383, 16383), QSize(), [](QSize s) { return WebpAnnouncing(s.width(), s.height()); }},
    };
}

// Looks for phrases and not the whole sentence, because within the limit PixelLimitFault gives an
// empty text, and every string contains that. The phrases have to follow the wording of the
// limit's messages, or this finds nothing.
bool NamesTheLimit(const QString& why)
{
    return why.contains(QLatin1String("a picture may have")) || why.contains(QLatin1String("pixels wide or high"));
}

} // namespace

// For each size, the announced size is checked first through ReadPictureFileSize, then the picture
// goes to every reader that takes its format, with the peak memory measured around each read.
TEST(PixelLimitReaders, EveryReaderRefusesAPicturePastTheLimitBeforeReadingItAndNoneRefusesOneWithin)
{
    NewAlbumModel();
    AutoScalePhoto = true;
    const QString dir = MakeTestDir(QStringLiteral("pixellimitreaders"));
    const std::vector<Reader> readers = Readers();
    std::set<Kind> tried;
    for (const Picture& picture : Pictures()) {
        for (const bool past : {false, true}) {
            const QSize size = past ? picture.Past : picture.Within;
            // Leaves out the half that a format does not have: WebP is tried within the limit
            // only.
            if (!size.isValid())
                continue;
            // The padding lifts the file over the Add command's floor, so that a refusal there is
            // about the pixels and not about a file too small.
            const QByteArray bytes = picturefixture::PastTheFloor(picture.Bytes(size));
            // Guards the fixtures: a builder that wrote real rows would make files of hundreds of
            // megabytes, as 16384 x 16384 at 24 bits a pixel takes 768 MiB.
            ASSERT_LT(bytes.size(), 300 * 1024) << NameOf(picture.Format) << ": a few bytes";
            const QString file = dir + QStringLiteral("/%1-%2x%3%4")
                                           .arg(past ? QStringLiteral("past") : QStringLiteral("within"))
                                           .arg(size.width())
                                           .arg(size.height())
                                           .arg(ExtensionOf(picture.Format));
            ASSERT_TRUE(WriteTestFile(file, bytes));
            const QString limit = QString::fromStdString(PixelLimitFault(size.width(), size.height()));
            // Checks the table in Pictures against the limit itself: a size on the wrong side of
            // it stops the test here, before the readers are judged by it.
            ASSERT_EQ(limit.isEmpty(), !past);
            QSize announced;
            QString why;
            const bool told = ReadPictureFileSize(file, announced, why);
            if (past) {
                EXPECT_FALSE(told) << NameOf(picture.Format);
                // The sentence must match exactly here, as ReadPictureFileSize gives it with
                // nothing around it.
                EXPECT_EQ(why, limit);
            } else {
                // Told, or refused for its missing data.
                EXPECT_FALSE(NamesTheLimit(why)) << NameOf(picture.Format) << ": " << why.toStdString();
                if (told) {
                    EXPECT_EQ(announced, size) << NameOf(picture.Format);
                }
            }
            // Comes after the size check, so a bitmap within the limit still has its header read,
            // and before the insert below, so Bmp counts as tried only through its size past the
            // limit.
            if (!past && picture.HeaderOnlyWithin)
                continue;
            tried.insert(picture.Format);
            for (const Reader& reader : readers) {
                if (!reader.Takes.count(picture.Format))
                    continue;
                SCOPED_TRACE(std::string(reader.What) + ", a " + NameOf(picture.Format) + (past ? " past" : " within") +
                             " the limit, " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
                // The peak is reset just before the read, so building and writing the picture do
                // not count. Where it cannot be reset, the memory checks are skipped and the
                // others still run.
                const bool measured = ResetPeakMemory();
                const double before = PeakMemoryMiB();
                const Outcome outcome = reader.Read(file, bytes, picture.Format);
                if (past) {
                    EXPECT_FALSE(outcome.Read);
                    if (reader.GivesReason) {
                        EXPECT_TRUE(outcome.Why.contains(limit)) << outcome.Why.toStdString();
                    }
                    if (measured) {
                        // Far below what the pixels would need: even at one byte each, 16384 x
                        // 16384 takes 256 MiB.
                        EXPECT_LT(PeakMemoryMiB() - before, 32.0) << "refused before a row is read";
                    }
                } else {
                    EXPECT_FALSE(NamesTheLimit(outcome.Why)) << outcome.Why.toStdString();
                    if (measured) {
                        // A whole picture at 32 bits a pixel would fill 1,024 MiB, so a reader has
                        // to reduce the picture as it reads or stop at the missing data.
                        EXPECT_LT(PeakMemoryMiB() - before, 512.0);
                    }
                }
            }
        }
    }
    EXPECT_EQ(tried, EveryFormat);
    // Past the limit whatever limit Qt keeps a picture within, which a
    // program may lift.
    const int qtsLimit = QImageReader::allocationLimit();
    // Zero lifts Qt's own limit on an image's memory, so a refusal below cannot come from that.
    QImageReader::setAllocationLimit(0);
    for (const Picture& picture : Pictures()) {
        if (!picture.Past.isValid())
            continue;
        SCOPED_TRACE(NameOf(picture.Format));
        const QString file = dir + QStringLiteral("/past-no-limit") + ExtensionOf(picture.Format);
        // No padding is needed, since only QImageReader reads this file and the Add command's
        // floor plays no part.
        ASSERT_TRUE(WriteTestFile(file, picture.Bytes(picture.Past)));
        EXPECT_TRUE(QImageReader(file).read().isNull());
    }
    QImageReader::setAllocationLimit(qtsLimit);
    NewAlbumModel();
}

// The program's sources that call a picture library's decoder (and the
// program's own BMP reader), each with the read that holds it to the limit:
// a read straight through it refuses every picture of its formats past the
// limit with the limit's sentence.
TEST(PixelLimitReaders, EveryDecoderOfTheProgramIsOnTheList)
{
    struct Decoder {
        const char* Source;
        std::set<Kind> Takes;
        // Gives the reason for a refusal, or an empty text when the picture was read. An empty
        // text never equals the limit's sentence, so a decoder that lets the picture through
        // fails.
        std::function<QString(const QByteArray& bytes, const QString& file)> Refusal;
        bool Library = true;   // calls a picture library (the BMP reader is the program's own)
    };
    const Decoder decoders[] = {
        {"platform/JpegImage.cpp", {Kind::Jpeg},
         [](const QByteArray& bytes, const QString&) {
             JpegImage jpeg;
             Bitmap out;
             // The load must succeed and the decode must refuse; a failed load gives an empty text
             // and fails the test. At an eighth the result would be only about 2048 x 2048, so
             // this also shows that the limit goes by the announced size and not by the size asked
             // for.
             return jpeg.LoadFromBytes(bytes) && !jpeg.Decode(out, JpegScale::Eighth) ? jpeg.ErrorText : QString();
         }},
        {"platform/PictureFile.cpp", {Kind::Png, Kind::Gif, Kind::Tiff, Kind::Fax},
         [](const QByteArray&, const QString& file) {
             QImage picture;
             QString why;
             return ReadPictureFileReduced(file, [](QSize) { return 64; }, picture, why) ? QString() : why;
         }},
        {"platform/BmpStream.cpp", {Kind::Bmp},
         [](const QByteArray& bytes, const QString&) {
             Bitmap out;
             QString why;
             return ReadBmpStream(bytes, out, BmpMaxSide, &why) ? QString() : why;
         },
         false},
        {"media/GifFrames.cpp", {Kind::Gif},
         [](const QByteArray& bytes, const QString&) {
             TqzGifFrames gif;
             return gif.LoadFromBytes(bytes) ? QString() : gif.ErrorText;
         }},
    };
    const QString dir = MakeTestDir(QStringLiteral("pixellimitdecoders"));
    for (const Decoder& decoder : decoders)
        for (const Picture& picture : Pictures()) {
            if (!decoder.Takes.count(picture.Format) || !picture.Past.isValid())
                continue;
            SCOPED_TRACE(std::string(decoder.Source) + ", a " + NameOf(picture.Format));
            const QByteArray bytes = picture.Bytes(picture.Past);
            // TIFF and fax get the same name, so the file is written anew for each picture just
            // before it is read.
            const QString file = dir + QStringLiteral("/past") + ExtensionOf(picture.Format);
            ASSERT_TRUE(WriteTestFile(file, bytes));
            EXPECT_EQ(decoder.Refusal(bytes, file),
                      QString::fromStdString(PixelLimitFault(picture.Past.width(), picture.Past.height())));
        }

    // A call into libjpeg, libpng, libtiff, giflib or libwebp that decodes.
    const QRegularExpression decoding(QStringLiteral(
        R"(\b(jpeg_read_header|png_read_info|png_create_read_struct|TIFFOpen\w*|TIFFClientOpen\w*|DGifOpen\w*|)"
        R"(WebPDecode\w*|WebPAnimDecoderNew\w*)\s*\()"));
    std::set<std::string> listed, found;
    // The BMP reader is left out because its source calls none of these libraries: the search
    // would not find it, and the last check would report it.
    for (const Decoder& decoder : decoders)
        if (decoder.Library)
            listed.insert(decoder.Source);
    // Paths are taken relative to this folder, so each Source in the list must be spelled the same
    // way, as in "platform/JpegImage.cpp".
    const QDir root(TestDataDir() + QStringLiteral("/../.."));
    for (const QString& path : ProgramSourceFiles(root.absolutePath())) {
        QFile source(path);
        if (source.open(QIODevice::ReadOnly) && QString::fromUtf8(source.readAll()).contains(decoding))
            found.insert(root.relativeFilePath(path).toStdString());
    }
    // With nothing found, the next loop would pass without checking a single source.
    ASSERT_FALSE(found.empty());
    // The two loops compare both ways: a decoder missing from the list fails the first, and an
    // entry whose source has stopped decoding fails the second.
    for (const std::string& source : found)
        EXPECT_TRUE(listed.count(source)) << source << " decodes pictures and is not on the list";
    for (const std::string& source : listed)
        EXPECT_TRUE(found.count(source)) << source << " is on the list but no longer decodes pictures";
}

namespace {

// The bytes of address space the process holds now.
qint64 AddressSpaceBytes()
{
    // The line reads like "VmSize:   123456 kB". Dropping its first 7 characters and taking the
    // first word gives 123456, which times 1024 is 126,418,944 bytes. Without such a line the
    // result is -1, which the caller turns down.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Small pictures of every format, each past the Add command's floor: a
// lossless WebP of a pixel (a few dozen bytes before the floor's zeros) and
// a lossy one among them.
std::vector<std::pair<Kind, QByteArray>> SmallPictures(const QString& dir)
{
    using namespace picturefixture;
    const QImage picture = Pattern(64, 48);
    JpegImage jpeg;
    Bitmap bitmap = Bitmap::FromQImage(picture, PixelFormat::pf24bit);
    const QString tiff = dir + QStringLiteral("/small-source.tif");
    QFile tiffFile(tiff);
    // The order matters: the TIFF is written to its path before it is opened for reading. A
    // failure in any step gives an empty list, which the test stops on.
    if (!jpeg.Encode(bitmap, 90) || !WriteTiff(tiff, picture, {}) || !tiffFile.open(QIODevice::ReadOnly))
        return {};
    QBuffer bmp;
    bmp.open(QIODevice::WriteOnly);
    // Saved into memory, and the one picture returned without padding: a bitmap's rows are stored
    // uncompressed, 9,216 bytes for 64 x 48 at 24 bits a pixel.
    picture.save(&bmp, "BMP");
    return {
        {Kind::Jpeg, PastTheFloor(jpeg.Bytes())},
        {Kind::Png, PastTheFloor(PngBytes(picture, {}))},
        {Kind::Gif, PastTheFloor(GifBytes(picture, false))},
        {Kind::Tiff, PastTheFloor(tiffFile.readAll())},
        {Kind::Fax, PastTheFloor(BlankG4Tiff(64, 48))},
        {Kind::Bmp, bmp.data()},
        {Kind::Webp, PastTheFloor(WebpBytes(picture.copy(0, 0, 1, 1), true))},
        {Kind::Webp, PastTheFloor(WebpBytes(picture, false))},
    };
}

} // namespace

// Run by the test below in a process of its own: every reader reads each
// small picture once as the program starts (its libraries, plugins and
// threads then in place), and again with the process's address space held
// to 400 MB more than it holds: a reader that reserved more than its file
// and its pixels (a fixed 512 MB for any WebP) would fail or abort there.
TEST(PixelLimitReadersChild, EveryReaderReadsSmallPicturesWithinAFewHundredMegabytes)
{
    // In an ordinary run of the whole program the variable is not set and the test is skipped, so
    // the address space limit never falls on the other tests.
    if (qEnvironmentVariableIsEmpty("QZ_ADDRESS_SPACE_CHILD"))
        GTEST_SKIP() << "run by PixelLimitReaders.EveryReaderReadsSmallPicturesWithinAFewHundredMegabytes";
    NewAlbumModel();
    AutoScalePhoto = true;
    const QString dir = MakeTestDir(QStringLiteral("addressspace"));
    const std::vector<std::pair<Kind, QByteArray>> pictures = SmallPictures(dir);
    ASSERT_FALSE(pictures.empty());
    std::vector<QString> files;
    for (const auto& [kind, bytes] : pictures) {
        // The number keeps apart files that share an extension, small-3.tif from small-4.tif and
        // small-6.webp from small-7.webp. It also follows the order of pictures, so files[i] holds
        // the bytes of pictures[i].
        files.push_back(dir + QStringLiteral("/small-%1%2").arg(files.size()).arg(ExtensionOf(kind)));
        ASSERT_TRUE(WriteTestFile(files.back(), bytes));
    }
    const std::vector<Reader> readers = Readers();
    // Run twice with the same pictures and readers, so a failure in the second pass alone points
    // to the address space limit; the text in when tells the passes apart.
    const auto readAll = [&](const char* when) {
        std::set<Kind> tried;
        for (std::size_t i = 0; i < pictures.size(); ++i)
            for (const Reader& reader : readers) {
                const auto& [kind, bytes] = pictures[i];
                if (!reader.Takes.count(kind))
                    continue;
                tried.insert(kind);
                SCOPED_TRACE(std::string(reader.What) + ", a " + NameOf(kind) + " of " + std::to_string(bytes.size()) +
                             " bytes, " + when);
                const Outcome outcome = reader.Read(files[i], bytes, kind);
                EXPECT_TRUE(outcome.Read) << outcome.Why.toStdString();
            }
        EXPECT_EQ(tried, EveryFormat);
    };
    readAll("as the program starts");
    // Measured after the first pass, so what the libraries and plugins took on loading is already
    // counted, and the 400 MB are left for the reads themselves.
    const qint64 held = AddressSpaceBytes();
    ASSERT_GT(held, 0);
    rlimit limit{};
    // Read first so that only the soft limit changes and the hard one is passed back as it was.
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    // 400 shifted by 20 is 419,430,400 bytes; a single reservation of 512 MB, 536,870,912 bytes,
    // cannot fit in that.
    limit.rlim_cur = rlim_t(held + (qint64(400) << 20));
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    readAll("within 400 MB more address space");
    NewAlbumModel();
}

TEST(PixelLimitReaders, EveryReaderReadsSmallPicturesWithinAFewHundredMegabytes)
{
    // The child process inherits the variable, which is what makes its test run instead of skip.
    // It is removed again as soon as the child has ended.
    qputenv("QZ_ADDRESS_SPACE_CHILD", "1");
    QByteArray output;
    // Starts this same test program again, filtered to the one child test. The filter has to match
    // that test's suite and name exactly.
    const int rc = RunProgram(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=PixelLimitReadersChild.EveryReaderReadsSmallPicturesWithinAFewHundredMegabytes")},
        &output, ProgramWaitLimitMs);
    qunsetenv("QZ_ADDRESS_SPACE_CHILD");
    EXPECT_EQ(rc, 0) << output.toStdString();
    // The exit code alone is not enough: googletest also returns 0 when the test was skipped or
    // the filter matched nothing, and then it reports 0 tests passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
