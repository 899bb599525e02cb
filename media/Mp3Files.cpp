/*
 * Reads and edits MP3 files in place: fetches the 128-byte tag at the end, supplies a title where
 * there is none, and joins the frames of one file to another. Joining loads the source whole and
 * scans it with ScanMp3Layout, cuts the target's tail tag, scans only the target's head, writes
 * the frames at the end and then raises the counts in the head. The tail tag has to go first, or
 * it would end up between two runs of frames.
 */
#include "media/Mp3Files.h"

#include "media/Mp3ToWav.h"
#include "platform/Folders.h"
#include "platform/TextCodec.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// The largest MP3 file read whole when joining.
constexpr qint64 MaxMp3Bytes = qint64(1) << 30;

// The name without folder and extension.
QString BareName(const QString& fileName)
{
    const QString name = ExtractFileName(fileName);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

std::uint32_t ReadBigEndian32(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

QByteArray BigEndian32Bytes(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    bytes[0] = static_cast<char>(value >> 24);
    bytes[1] = static_cast<char>(value >> 16);
    bytes[2] = static_cast<char>(value >> 8);
    bytes[3] = static_cast<char>(value);
    return bytes;
}

// Adds delta to the big-endian count at offset of an open file.
bool AddToBigEndianField(QFile& file, qint64 offset, qint64 delta)
{
    if (!file.seek(offset))
        return false;
    const QByteArray old = file.read(4);
    if (old.size() != 4)
        return false;
    // The sum is made in 64 bits and held to what the field can store: 0xFFFFFFF0 plus 0x20 gives
    // 0xFFFFFFFF instead of wrapping round to 0x10.
    const qint64 value = std::clamp<qint64>(qint64(ReadBigEndian32(old)) + delta, 0, 0xFFFFFFFFLL);
    // The read moved the position four bytes on, so the field is sought again before it is
    // overwritten.
    return file.seek(offset) && file.write(BigEndian32Bytes(static_cast<std::uint32_t>(value))) == 4;
}

} // namespace

QString ID3Text(const char* field, int size)
{
    // A text that fills its field has no zero byte behind it; size then ends the loop.
    int length = 0;
    while (length < size && field[length] != '\0')
        ++length;
    QString text = DecodeLocal(field, length);
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

bool HasID3v1Tag(const QString& fileName, TID3v1Tag& tag)
{
    tag = TID3v1Tag{};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() < qint64(sizeof(TID3v1Tag))
        || !file.seek(file.size() - qint64(sizeof(TID3v1Tag))))
        return false;
    const QByteArray bytes = file.read(sizeof(TID3v1Tag));
    if (bytes.size() != qsizetype(sizeof(TID3v1Tag)))
        return false;
    std::memcpy(&tag, bytes.constData(), sizeof(TID3v1Tag));
    return QByteArray(tag.Magic, 3).compare("TAG", Qt::CaseInsensitive) == 0;
}

bool GetMp3Title(const QString& fileName, TID3v1Tag& tag)
{
    const bool hasTag = HasID3v1Tag(fileName, tag);
    // Without the marker, tag still holds the file's last 128 bytes, which are no texts, so they
    // are cleared.
    if (!hasTag)
        tag = TID3v1Tag{};
    if (!hasTag || ID3Text(tag.Title).isEmpty()) {
        const QByteArray name = EncodeLocalCut(BareName(fileName), int(sizeof(tag.Title)));
        // Zeroing first leaves padding behind a short name. A name of 30 bytes fills the field
        // with no zero after it, which ID3Text accepts.
        std::memset(tag.Title, 0, sizeof(tag.Title));
        std::memcpy(tag.Title, name.constData(), static_cast<std::size_t>(name.size()));
    }
    return hasTag;
}

bool AppendMp3Audio(const QString& target, const QString& source)
{
    QFile sourceFile(source);
    if (!sourceFile.open(QIODevice::ReadOnly) || sourceFile.size() > MaxMp3Bytes)
        return false;
    const QByteArray sourceBytes = sourceFile.readAll();
    sourceFile.close();
    TMp3Layout sourceLayout;
    if (!ScanMp3Layout(sourceBytes, sourceLayout) || sourceLayout.FrameCount <= 0)
        return false;
    const QByteArray audio =
        sourceBytes.mid(sourceLayout.AudioStart, sourceLayout.AudioEnd - sourceLayout.AudioStart);

    TID3v1Tag targetTag;
    const bool targetHasTag = HasID3v1Tag(target, targetTag);
    QFile file(target);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    qint64 size = file.size();
    if (targetHasTag) {
        size -= 128;
        if (!file.resize(size))
            return false;
    }
    // The head of the target, for its Xing/Info frame: the ID3v2 tag and one
    // frame (4,096 bytes hold the largest).
    TMp3Layout targetLayout;
    bool targetXing = false;
    if (size > 0 && file.seek(0)) {
        const QByteArray header = file.read(10);
        qint64 headLength = 4096;
        if (header.size() == 10 && header.startsWith("ID3")) {
            const auto* h = reinterpret_cast<const unsigned char*>(header.constData());
            // The size has seven bits a byte: 0, 0, 2, 1 means 2 * 128 + 1 = 257 bytes. The 20
            // covers the tag's header and a possible footer, so 4,373 bytes are asked for.
            headLength += 20 + ((qint64(h[6] & 0x7F) << 21) | (qint64(h[7] & 0x7F) << 14)
                                | (qint64(h[8] & 0x7F) << 7) | (h[9] & 0x7F));
        }
        if (file.seek(0)) {
            const QByteArray head = file.read(std::min(size, headLength));
            targetXing = ScanMp3Layout(head, targetLayout, true) && targetLayout.HasXing;
        }
    }
    // Here size is the length without the tail tag, so the new frames start where that tag stood.
    if (!file.seek(size) || file.write(audio) != audio.size())
        return false;
    if (targetXing) {
        if (targetLayout.XingFramesField >= 0
            && !AddToBigEndianField(file, targetLayout.XingFramesField, sourceLayout.FrameCount))
            return false;
        if (targetLayout.XingBytesField >= 0 && !AddToBigEndianField(file, targetLayout.XingBytesField, audio.size()))
            return false;
    }
    return file.flush();
}

