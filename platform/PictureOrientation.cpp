#include "platform/PictureOrientation.h"

#include "platform/ExifOrientation.h"
#include "platform/FileBytes.h"
#include "platform/PictureFile.h"

#include <QBuffer>
#include <QFile>
#include <QTransform>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The most of an EXIF block read: its first directory stands at its start.
constexpr qint64 MaxBlockBytes = qint64(1) << 20;
// The most text of a raw profile read: the block in hexadecimal, with its line ends.
constexpr qint64 MaxProfileTextBytes = 3 * MaxBlockBytes;

bool Starts(const QByteArray& bytes, const char* magic, int length, int at = 0)
{
    return bytes.size() >= at + length && std::memcmp(bytes.constData() + at, magic, std::size_t(length)) == 0;
}

bool IsJpeg(const QByteArray& head)
{
    return Starts(head, "\xFF\xD8", 2);
}

const unsigned char* Data(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

std::uint32_t Big32(const unsigned char* b)
{
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

std::uint32_t Little32(const unsigned char* b)
{
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

// count bytes at offset, fewer where the device ends.
QByteArray ReadAt(QIODevice& device, qint64 offset, qint64 count)
{
    if (!device.seek(offset))
        return {};
    // No more than the device holds: read(n) reserves all n first.
    if (!device.isSequential())
        count = std::min(count, std::max<qint64>(device.size() - offset, 0));
    return device.read(count);
}

// The headers of a file's chunks, read a block at a time: a file of many
// small chunks costs a read a block, not a read (and a seek) a chunk.
class ChunkHeads {
public:
    explicit ChunkHeads(QIODevice& device) : device_(device) {}

    // The 8 bytes at offset; null when the device does not hold them all.
    const unsigned char* At(qint64 offset)
    {
        constexpr qint64 Head = 8, BlockBytes = 64 * 1024;
        if (blockAt_ < 0 || offset < blockAt_ || offset + Head > blockAt_ + block_.size()) {
            block_ = ReadAt(device_, offset, BlockBytes);
            blockAt_ = offset;
        }
        if (offset + Head > blockAt_ + block_.size())
            return nullptr;
        return Data(block_) + (offset - blockAt_);
    }

private:
    QIODevice& device_;
    QByteArray block_;
    qint64 blockAt_ = -1;
};

int BlockOrientation(const QByteArray& block)
{
    return exif::ExifBlockOrientation(Data(block), std::size_t(block.size()));
}

// The orientation of a raw profile's text: "\nexif\n<length>\n" and then the
// block in hexadecimal, its lines joined, white space between the digit
// pairs passed over. 0 when it holds none or a character that is no digit.
int RawProfileOrientation(const QByteArray& text)
{
    qsizetype at = 0;
    for (int line = 0; line < 3; ++line) {
        at = text.indexOf('\n', at);
        if (at < 0)
            return 0;
        ++at;
    }
    const auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    QByteArray block;
    while (at < text.size() && block.size() < MaxBlockBytes) {
        if (blank(text[at])) {
            ++at;
            continue;
        }
        const int high = digit(text[at]);
        const int low = at + 1 < text.size() ? digit(text[at + 1]) : -1;
        if (high < 0 || low < 0)
            return 0;
        block += char(high * 16 + low);
        at += 2;
    }
    return BlockOrientation(block);
}

// The text a zTXt chunk holds after its keyword (compression method, then
// zlib data), at most MaxProfileTextBytes of it; empty when it does not inflate.
QByteArray Inflated(const QByteArray& compressed)
{
    if (compressed.isEmpty() || compressed[0] != '\0')
        return {};
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    QByteArray text(static_cast<qsizetype>(std::min<qint64>(MaxProfileTextBytes, 64 * 1024)), '\0');
    stream.next_in = const_cast<Bytef*>(Data(compressed) + 1);
    stream.avail_in = static_cast<uInt>(compressed.size() - 1);
    qsizetype produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (produced == text.size()) {
            if (text.size() >= MaxProfileTextBytes)
                break;
            text.resize(static_cast<qsizetype>(std::min<qint64>(MaxProfileTextBytes, qint64(text.size()) * 2)));
        }
        stream.next_out = reinterpret_cast<Bytef*>(text.data() + produced);
        stream.avail_out = static_cast<uInt>(text.size() - produced);
        status = inflate(&stream, Z_NO_FLUSH);
        produced = text.size() - qsizetype(stream.avail_out);
    }
    inflateEnd(&stream);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
        return {};
    text.truncate(produced);
    return text;
}

// A tEXt or zTXt chunk of length bytes at offset: the orientation of its raw
// profile when it is named "Raw profile type exif", else 0.
int TextChunkOrientation(QIODevice& device, qint64 offset, qint64 length, bool compressed)
{
    static const QByteArray keyword("Raw profile type exif\0", 22);
    if (length < keyword.size() || ReadAt(device, offset, keyword.size()) != keyword)
        return 0;
    const qint64 rest = length - keyword.size();
    if (!compressed)
        return RawProfileOrientation(ReadAt(device, offset + keyword.size(), std::min(rest, MaxProfileTextBytes)));
    // Deflate's stored blocks add 5 bytes in 65535: more compressed bytes
    // than that allowance above the text read cannot be needed.
    return RawProfileOrientation(
        Inflated(ReadAt(device, offset + keyword.size(), std::min(rest, MaxProfileTextBytes + 65536))));
}

int PngOrientation(QIODevice& device)
{
    const qint64 size = device.size();
    ChunkHeads heads(device);
    qint64 at = 8;
    bool exifChunk = false;
    int fromText = 0;
    while (size - at >= 12) {
        const unsigned char* head = heads.At(at);
        if (!head)
            break;
        const qint64 length = Big32(head);
        // The chunk's data and its check value lie within the file.
        if (length > size - at - 12)
            break;
        const auto type = [head](const char* name) { return std::memcmp(head + 4, name, 4) == 0; };
        if (type("IEND"))
            break;
        if (type("eXIf")) {
            exifChunk = true;
            if (const int o = BlockOrientation(ReadAt(device, at + 8, std::min(length, MaxBlockBytes))); o != 0)
                return o;
        } else if (fromText == 0 && (type("tEXt") || type("zTXt"))) {
            fromText = TextChunkOrientation(device, at + 8, length, type("zTXt"));
        }
        at += 12 + length;
    }
    // An eXIf chunk, even one without orientation, is the file's EXIF block.
    return exifChunk || fromText == 0 ? 1 : fromText;
}

int WebpOrientation(QIODevice& device)
{
    constexpr unsigned char ExifFlag = 0x08;
    const QByteArray head = ReadAt(device, 0, 21);
    // An extended file: its first chunk says which chunks it carries.
    if (head.size() < 21 || !Starts(head, "VP8X", 4, 12) || Little32(Data(head) + 16) < 10 ||
        !(static_cast<unsigned char>(head[20]) & ExifFlag))
        return 1;
    const qint64 end = std::min<qint64>(device.size(), 8 + qint64(Little32(Data(head) + 4)));
    ChunkHeads heads(device);
    qint64 at = 12;
    while (end - at >= 8) {
        const unsigned char* chunk = heads.At(at);
        if (!chunk)
            break;
        const qint64 length = Little32(chunk + 4);
        if (length > end - at - 8)
            break;
        if (std::memcmp(chunk, "EXIF", 4) == 0) {
            const int o = BlockOrientation(ReadAt(device, at + 8, std::min(length, MaxBlockBytes)));
            return o == 0 ? 1 : o;
        }
        at += 8 + length + (length & 1);
    }
    return 1;
}

// A TIFF's own Orientation entry, of its first directory (the page the
// reader shows), in a TIFF or a BigTIFF: the entry an EXIF block keeps in
// the same layout, read by the same rule. Only the directory's first 4,096
// entries are looked at: the entries stand in the order of their tags, and
// the orientation's (274) is among the first.
int TiffFileOrientation(QIODevice& device)
{
    constexpr std::uint64_t MostEntries = 4096;
    const QByteArray head = ReadAt(device, 0, 16);
    if (head.size() < 8)
        return 1;
    const bool little = head[0] == 'I';
    const unsigned char* h = Data(head);
    const auto number = [little](const unsigned char* at, int bytes) {
        std::uint64_t value = 0;
        for (int b = 0; b < bytes; ++b)
            value |= std::uint64_t(at[little ? b : bytes - 1 - b]) << (8 * b);
        return value;
    };
    const bool bigTiff = number(h + 2, 2) == 43;
    if (bigTiff && (head.size() < 16 || number(h + 4, 2) != 8))
        return 1;
    const std::uint64_t ifd = bigTiff ? number(h + 8, 8) : number(h + 4, 4);
    const int countBytes = bigTiff ? 8 : 2;
    const qint64 entryBytes = bigTiff ? 20 : 12;
    if (ifd > std::uint64_t(std::numeric_limits<qint64>::max()) - 8 ||
        (!device.isSequential() && qint64(ifd) >= device.size()))
        return 1;
    const QByteArray counted = ReadAt(device, qint64(ifd), countBytes);
    if (counted.size() < countBytes)
        return 1;
    const std::uint64_t count = std::min(number(Data(counted), countBytes), MostEntries);
    const QByteArray entries = ReadAt(device, qint64(ifd) + countBytes, qint64(count) * entryBytes);
    const int o = exif::EntriesOrientation(Data(entries), std::size_t(entries.size() / entryBytes), little, bigTiff);
    return o == 0 ? 1 : o;
}

} // namespace

int PictureOrientation(QIODevice& device)
{
    const QByteArray head = ReadAt(device, 0, 16);
    if (IsJpeg(head)) {
        device.seek(0);
        QByteArray bytes;
        ReadDeviceBytes(device, AnyDeviceSize, bytes);
        return exif::JpegOrientation(Data(bytes), std::size_t(bytes.size()));
    }
    switch (PictureDataKind(head)) {
    case PictureFileKind::Png:
        return PngOrientation(device);
    case PictureFileKind::Webp:
        return WebpOrientation(device);
    case PictureFileKind::Tiff:
        return TiffFileOrientation(device);
    default:
        return 1;
    }
}

int PictureOrientation(const QByteArray& bytes)
{
    // A JPEG's header is walked where its bytes are.
    if (IsJpeg(bytes))
        return exif::JpegOrientation(Data(bytes), std::size_t(bytes.size()));
    QBuffer buffer;
    buffer.setData(bytes);
    return buffer.open(QIODevice::ReadOnly) ? PictureOrientation(buffer) : 1;
}

int PictureFileOrientation(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? PictureOrientation(file) : 1;
}

QImageIOHandler::Transformations OrientationTurn(int orientation)
{
    static constexpr QImageIOHandler::Transformations turns[9] = {
        QImageIOHandler::TransformationNone,         QImageIOHandler::TransformationNone,
        QImageIOHandler::TransformationMirror,       QImageIOHandler::TransformationRotate180,
        QImageIOHandler::TransformationFlip,         QImageIOHandler::TransformationFlipAndRotate90,
        QImageIOHandler::TransformationRotate90,     QImageIOHandler::TransformationMirrorAndRotate90,
        QImageIOHandler::TransformationRotate270};
    return orientation >= 1 && orientation <= 8 ? turns[orientation] : QImageIOHandler::TransformationNone;
}

QImage TurnedUpright(const QImage& picture, QImageIOHandler::Transformations turn)
{
    if (turn == QImageIOHandler::TransformationNone || picture.isNull())
        return picture;
    QImage image = picture.mirrored(turn.testFlag(QImageIOHandler::TransformationMirror),
                                    turn.testFlag(QImageIOHandler::TransformationFlip));
    if (turn.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

QSize UprightSize(QSize stored, int orientation)
{
    return exif::TurnsAQuarter(orientation) ? stored.transposed() : stored;
}
