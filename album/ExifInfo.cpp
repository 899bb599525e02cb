/*
 * Fills one TExifInfo object from the EXIF block of a JPEG, given by file name or as bytes. Both
 * entry points lead to ReadFrom, which resets the object, opens the device and lets Read do the
 * parsing. Read finds the APP1 segment, loads its TIFF block into memory and walks the directories
 * (IFDs) in it through a queue. Every usable entry becomes a Value, which Store sorts by tag
 * number into the public fields. The outcome is left in hasExif, and OnReadError is called when
 * there was nothing to read.
 */
#include "album/ExifInfo.h"

#include "platform/DelphiMath.h"
#include "platform/ExifOrientation.h"
#include "platform/TextCodec.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>

#include <iconv.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Every IFD the reader may visit in one file: enough for IFD0, EXIF,
// interoperability and thumbnail IFDs, and a bound on hostile chains.
constexpr int kMaxIfds = 16;
// Limits the marker search in time as SearchRange limits it in distance. Whichever runs out first
// ends the search as "no EXIF".
constexpr qint64 kMarkerScanLimitMs = 1000;

// Bytes per component of a TIFF field type. The default of 8 is right for the rationals (5, 10)
// and the double (12). It also catches unknown types, which Read drops later in its own switch.
int TypeUnit(int type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    default: return 8;
    }
}

// Converts through iconv and falls back to Latin-1 when the system offers no such converter, so
// the caller gets some text either way.
QString DecodeIso2022Jp(const QByteArray& bytes)
{
    iconv_t cd = iconv_open("UTF-8", "ISO-2022-JP");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    // Two input bytes give at most one character of three UTF-8 bytes, so four per input byte is
    // ample. The extra 16 keep the buffer from being empty for empty input.
    std::vector<char> out(static_cast<size_t>(bytes.size()) * 4 + 16);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* outPtr = out.data();
    size_t outLeft = out.size();
    // iconv stops at a sequence it can't convert. The length returned below comes from outLeft, so
    // the text converted up to that point is kept.
    iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size() - outLeft));
}

// The first matching key wins. A code without an entry gives an empty string, so Store keeps the
// number while its text stays empty.
QString Pick(int value, std::initializer_list<std::pair<int, const char*>> texts)
{
    for (const auto& [key, text] : texts)
        if (key == value)
            return QString::fromUtf8(text);
    return {};
}

QString UnitText(int unit)
{
    return Pick(unit, {{2, "inch"}, {3, "cm"}});
}

// Bounds-checked reads from the TIFF block in its byte order.
class TiffData {
public:
    TiffData(QByteArray bytes, bool bigEndian) : data(std::move(bytes)), big(bigEndian) {}
    qint64 Size() const { return data.size(); }
    // Positions and lengths are 64-bit while the file supplies 32-bit offsets and counts, so pos +
    // len can't wrap around and pass the test by mistake.
    bool Has(qint64 pos, qint64 len) const { return pos >= 0 && len >= 0 && pos + len <= data.size(); }
    // Widens to 32 bits so that tags, types and counts share one variable type. On failure v is
    // left as it was. The bytes 01 02 give 0x0102 in big-endian order and 0x0201 in little-endian
    // order.
    bool U16(qint64 pos, quint32& v) const
    {
        if (!Has(pos, 2))
            return false;
        const auto* p = reinterpret_cast<const uchar*>(data.constData() + pos);
        v = big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
        return true;
    }
    bool U32(qint64 pos, quint32& v) const
    {
        if (!Has(pos, 4))
            return false;
        const auto* p = reinterpret_cast<const uchar*>(data.constData() + pos);
        // The casts come before the shifts because a uchar is promoted to a signed int, where a
        // high byte shifted by 24 would reach the sign bit.
        v = big ? (quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3])
                : (quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]);
        return true;
    }
    // All or nothing: a range that sticks out of the block gives an empty array. Callers that want
    // the part that is there must clip the length first.
    QByteArray Bytes(qint64 pos, qint64 len) const { return Has(pos, len) ? data.mid(pos, len) : QByteArray(); }
    bool BigEndian() const { return big; }

private:
    QByteArray data;
    bool big;
};

} // namespace

// One decoded directory entry on its way from Read to Store. Only the members that suit the type
// are filled and the rest keep their defaults, so Store can read the text of an integer entry and
// simply gets an empty string.
struct TExifInfo::Value {
    int Type = 0;
    qint64 Int = 0;        // integer types, and the quotient of rationals rounded
    double Number = 0;     // every numeric type
    QString Text;          // ASCII text, rational text, UNDEFINED as hex
    QByteArray Raw;        // the value's bytes as stored
    qint64 DataPos = 0;    // offset of the value's bytes in the TIFF block
    // Carried along because Store still has to split UNICODE user comments into 16-bit units, long
    // after the TiffData object decoded the rest.
    bool BigEndian = false;
    // Works for integer entries as well: the value is set and the text is empty.
    TExifRational Rational() const { return {Text, Number}; }
};

void TExifInfo::SetImageFileName(const QString& name)
{
    QFile file(name);
    ReadFrom(name, file);
}

// The name is only remembered; the content comes from the buffer. The data must be set before
// ReadFrom opens the buffer, since an open QBuffer refuses new data.
void TExifInfo::SetImageBytes(const QString& name, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    ReadFrom(name, buffer);
}

// Read returns false only before its first call of Store. Without an EXIF block all result fields
// therefore still hold the defaults that Clear gave them.
void TExifInfo::ReadFrom(const QString& name, QIODevice& file)
{
    // Must come before Clear, which carries the current fileName over the reset.
    fileName = name;
    Clear();
    hasExif = file.open(QIODevice::ReadOnly) && Read(file);
    // Called last, when hasExif and the fields are final, so the handler may query the object.
    if (!hasExif && OnReadError)
        OnReadError();
}

// Assigning a fresh object resets every member, including result fields added later. What the
// caller configured has to be carried across by hand; a new setting must be added here or each
// read will wipe it.
void TExifInfo::Clear()
{
    const QString keepName = fileName;
    const int keepRange = SearchRange;
    auto keepHandler = std::move(OnReadError);
    *this = TExifInfo();
    fileName = keepName;
    SearchRange = keepRange;
    OnReadError = std::move(keepHandler);
}

// Returns false as long as no complete EXIF block is in memory. From then on the result is true
// even if directories are damaged, and the values stored up to the damage remain.
bool TExifInfo::Read(QIODevice& file)
{
    // At the end of the file read returns fewer bytes, so an empty or one-byte file fails this
    // comparison too.
    const QByteArray start = file.read(2);
    if (start != QByteArray("\xFF\xD8", 2))
        return false;

    // Look for the APP1 marker near the start of the file.
    QElapsedTimer clock;
    clock.start();
    bool found = false;
    char prev = 0;
    // Goes byte by byte, not segment by segment. With a plain 16-byte APP0 first, FF D8 takes
    // offsets 0 and 1, APP0 2 to 19, and the APP1 marker starts at 20, inside the default range of
    // 32. The last byte tested there is the one at offset 32.
    while (file.pos() <= SearchRange && clock.elapsed() <= kMarkerScanLimitMs) {
        char c;
        if (!file.getChar(&c))
            return false;
        // The casts matter where char is signed: a stored 0xFF would be -1 and never equal 0xFF.
        if (static_cast<uchar>(prev) == 0xFF && static_cast<uchar>(c) == 0xE1) {
            found = true;
            break;
        }
        prev = c;
    }
    if (!found)
        return false;
    const QByteArray lengthBytes = file.read(2);
    if (lengthBytes.size() != 2)
        return false;
    // JPEG segment lengths are big-endian whatever byte order the TIFF block inside uses.
    const int segmentLength = (static_cast<uchar>(lengthBytes[0]) << 8) | static_cast<uchar>(lengthBytes[1]);
    const QByteArray ident = file.read(6);
    if (ident.size() != 6)
        return false;
    // Cuts at the first NUL, so "Exif" followed by two NULs compares as "exif". An APP1 segment
    // with another identifier ends the read here.
    const QByteArray identText = ident.left(ident.indexOf('\0') < 0 ? 6 : ident.indexOf('\0'));
    if (identText.toLower() != "exif")
        return false;
    // Offsets inside the block count from this position. It is kept to turn the maker note's
    // offset into one within the file.
    const qint64 tiffStart = file.pos();
    // The TIFF block is the rest of the segment (its length counts the length
    // field and the six identifier bytes).
    const qint64 tiffLength = segmentLength - 8;
    // Eight bytes are the TIFF header: byte order, magic number and offset of the first IFD. The
    // test also stops a segment length below 8, which would make tiffLength negative.
    if (tiffLength < 8)
        return false;
    const QByteArray block = file.read(tiffLength);
    if (block.size() != tiffLength)
        return false;  // a segment cut short is no EXIF block
    // Only "MM" selects big-endian order; any other start is read as little-endian.
    TiffData tiff(block, block.startsWith("MM"));

    quint32 ifd0 = 0;
    if (!tiff.U32(4, ifd0))
        return true;
    // A float or double value that is no number, infinite, or beyond what the
    // integer fields hold is kept as text only: its integer stays 0.
    auto setFloat = [](Value& v, double d) {
        v.Number = d;
        // The limits are those of int because Store narrows Int to int. For example 2.5e10 leaves
        // Int at 0 and gives the text "2.5e+10", while Number still holds the value.
        if (std::isfinite(d) && d >= INT_MIN && d <= INT_MAX)
            v.Int = DelphiRound(d);
        else
            v.Text = QString::number(d);
    };
    // The queue grows while it is walked, which is why the loop uses an index: push_back may move
    // the elements and would invalidate iterators. A typical file is visited in the order IFD0,
    // EXIF, thumbnail, interoperability.
    std::vector<quint32> queue{ifd0};
    std::set<quint32> visited;
    // True only for IFD0. Every later directory, not just the thumbnail's, is passed to Store as
    // thumbnailIfd and so writes to index 1 of the paired fields.
    bool first = true;
    for (size_t qi = 0; qi < queue.size() && visited.size() < static_cast<size_t>(kMaxIfds); ++qi) {
        const quint32 offset = queue[qi];
        if (!visited.insert(offset).second)
            continue;  // a repeated offset would loop forever
        quint32 count = 0;
        // An offset outside the block ends the whole walk, not just this directory.
        if (!tiff.U16(offset, count))
            break;
        for (quint32 i = 0; i < count; ++i) {
            // A directory is a 2-byte count followed by 12-byte entries. At offset 8 the entry
            // with i = 1 starts at 8 + 2 + 12 = 22.
            const qint64 entry = qint64(offset) + 2 + 12 * qint64(i);
            quint32 tag = 0, type = 0, n = 0;
            if (!tiff.U16(entry, tag) || !tiff.U16(entry + 2, type) || !tiff.U32(entry + 4, n))
                break;
            // Computed in 64 bits, since a count near 2^32 times 8 would overflow 32.
            const qint64 length = qint64(n) * TypeUnit(static_cast<int>(type));
            qint64 dataPos = entry + 8;
            // Values of up to four bytes sit in the entry itself, such as two 16-bit integers.
            // Anything longer, such as an 8-byte rational, is stored elsewhere and the entry holds
            // its offset.
            if (length > 4) {
                quint32 pointer = 0;
                tiff.U32(entry + 8, pointer);
                dataPos = pointer;
            }
            Value v;
            v.Type = static_cast<int>(type);
            v.DataPos = dataPos;
            v.BigEndian = tiff.BigEndian();
            // Only the first component has to lie inside the block. Numbers use no more than that,
            // and text and UNDEFINED data are clipped to the block's end below.
            const qint64 firstUnit = qMin<qint64>(length, TypeUnit(v.Type));
            if (n == 0 || !tiff.Has(dataPos, firstUnit))
                continue;  // value outside the block: skipped, never read
            quint32 a = 0, b = 0;
            switch (v.Type) {
            case 1:
            case 3:
            case 4:
            case 6:
            case 8:
            case 9: {
                // Integers as every reader of an EXIF block reads them.
                std::int64_t value = 0;
                // The call passes no length, so the Has test above is what keeps it within the
                // block. It gets no count either: of an array only the first element is used.
                exif::IntegerValue(reinterpret_cast<const unsigned char*>(block.constData()) + dataPos,
                                   unsigned(v.Type), !tiff.BigEndian(), value);
                v.Int = value;
                v.Number = double(v.Int);
                break;
            }
            case 2: {
                // At most 255 bytes, and no further than the end of the block. All NULs are
                // removed, not just the closing one, so parts separated by a NUL run together.
                QByteArray text = tiff.Bytes(dataPos, qMin<qint64>(length, qMin<qint64>(255, tiff.Size() - dataPos)));
                text.replace('\0', QByteArray());
                v.Text = DecodeLocal(text);
                break;
            }
            case 5:
            case 10:
                if (!tiff.U32(dataPos, a) || !tiff.U32(dataPos + 4, b))
                    continue;
                // The same 32 bits are unsigned in type 5 and signed in type 10: FFFFFFFF over 3
                // is "-1/3" only with the casts. A zero denominator gives the number 0, while the
                // text still shows it, as in "1/0".
                if (v.Type == 5) {
                    v.Text = QStringLiteral("%1/%2").arg(a).arg(b);
                    v.Number = b != 0 ? double(a) / double(b) : 0.0;
                } else {
                    v.Text = QStringLiteral("%1/%2").arg(static_cast<qint32>(a)).arg(static_cast<qint32>(b));
                    v.Number = b != 0 ? double(static_cast<qint32>(a)) / double(static_cast<qint32>(b)) : 0.0;
                }
                // An F-number of 28/10 gives 2.8 and so Int 3; an exposure of 1/125 gives 0. Store
                // therefore uses Rational() for such tags.
                v.Int = DelphiRound(v.Number);
                break;
            case 7: {
                // Raw keeps the whole value because user comments may be long; only the hex text
                // is limited, to 255 bytes or 510 digits.
                v.Raw = tiff.Bytes(dataPos, qMin<qint64>(length, tiff.Size() - dataPos));
                v.Text = QString::fromLatin1(v.Raw.left(255).toHex().toUpper());
                break;
            }
            case 11: {
                tiff.U32(dataPos, a);
                float f;
                // U32 has already put the bytes in order, so the bit pattern can be copied as it
                // is. memcpy avoids reading an integer through a float pointer.
                std::memcpy(&f, &a, 4);
                setFloat(v, f);
                break;
            }
            case 12: {
                const QByteArray raw = tiff.Bytes(dataPos, 8);
                if (raw.size() != 8)
                    continue;
                quint64 bits = 0;
                // Collects the bytes from the least significant up. In big-endian data that one is
                // stored last, hence 7 - k.
                for (int k = 0; k < 8; ++k)
                    bits |= quint64(uchar(raw[tiff.BigEndian() ? 7 - k : k])) << (8 * k);
                double d;
                std::memcpy(&d, &bits, 8);
                setFloat(v, d);
                break;
            }
            default:
                // Continues the loop over the entries, so an entry of unknown type never reaches
                // Store.
                continue;
            }
            // These two tags hold the offsets of further directories, so the value is queued
            // instead of stored.
            if (tag == 34665 || tag == 40965) {
                // One directory can list up to 65535 entries; without this bound a file full of
                // such pointers would swell the queue.
                if (queue.size() < static_cast<size_t>(kMaxIfds) * 4)
                    queue.push_back(static_cast<quint32>(v.Int));
                continue;
            }
            // Store expects a file offset here, not the value. With APP1 right after the first two
            // bytes, tiffStart is 2 + 2 + 2 + 6 = 12, so data at 900 in the block gives 912.
            if (tag == 37500)
                v.Int = tiffStart + dataPos;
            Store(static_cast<int>(tag), v, !first);
        }
        quint32 next = 0;
        // The link to the next directory follows the last entry: offset 8 with 10 entries puts it
        // at 8 + 2 + 120 = 130. Zero ends the chain.
        if (tiff.U32(qint64(offset) + 2 + 12 * qint64(count), next) && next != 0 &&
            queue.size() < static_cast<size_t>(kMaxIfds) * 4)
            queue.push_back(next);
        first = false;
    }
    return true;
}

// Types are mostly not checked: a field takes the form it needs from v, so a text entry under a
// numeric tag gives 0. When a tag occurs in several directories the later one replaces the
// earlier, except for the related image size, which keeps its first non-zero value, and
// UserComments, which collects.
void TExifInfo::Store(int tag, const Value& v, bool thumbnailIfd)
{
    const int ifd = thumbnailIfd ? 1 : 0;
    const int n = static_cast<int>(v.Int);
    switch (tag) {
    case 1: InteroperabilityThumbnail = v.Text == QStringLiteral("THM"); break;
    case 256: ImageWidth = n; break;
    case 257: ImageLength = n; break;
    case 259:
        Compression = n;
        CompressionText = n == 6 ? QStringLiteral("JPEG") : n == 1 ? DecodeLocal(QByteArray("\x94\xF1\x88\xB3\x8F\x6B")) : QString();
        break;
    case 262:
        PhotometricInterpretation = n;
        PhotometricText = Pick(n, {{2, "RGB"}, {6, "YCbCr"}});
        break;
    case 270: ImageDescription = v.Text; break;
    case 271: Make = v.Text; break;
    case 272: Model = v.Text; break;
    case 274: Orientation[ifd] = n; break;
    case 277: SamplesPerPixel = n; break;
    case 282: XResolution[ifd] = v.Rational(); break;
    case 283: YResolution[ifd] = v.Rational(); break;
    case 284: PlanarConfiguration = n; break;
    case 296:
        ResolutionUnit[ifd] = n;
        ResolutionUnitText[ifd] = UnitText(n);
        break;
    case 305: Software = v.Text; break;
    case 306: DateTime = v.Text; break;
    case 513: JpegIFOffset = n; break;
    case 514: JpegIFByteCount = n; break;
    case 4097: if (RelatedImageWidth == 0) RelatedImageWidth = n; break;
    case 4098: if (RelatedImageLength == 0) RelatedImageLength = n; break;
    case 33432: Copyright = v.Text; break;
    case 33434: ExposureTime = v.Rational(); break;
    case 33437: FNumber = v.Rational(); break;
    case 34850:
        // Pick reads its texts as UTF-8, so this source must stay saved in that encoding.
        ExposureProgram = n;
        ExposureProgramText = Pick(n, {{1, "手动"}, {2, "常规"}, {3, "孔径优先级"}, {4, "快门优先级"},
                                       {5, "Creative program"}, {6, "Action program"}, {7, "人像模式"}, {8, "风景模式"}});
        break;
    case 34855: ISOSpeedRatings = n; break;
    // The version is UNDEFINED data, so Text would be its hex form. The bytes 30 32 32 30 give
    // "0220" from Raw but "30323230" from Text.
    case 36864: ExifVersion = QString::fromLatin1(v.Raw.left(255)); break;
    case 36867: DateTimeOriginal = v.Text; break;
    case 36868: DateTimeDigitized = v.Text; break;
    case 37122: CompressedBitsPerPixel = v.Rational(); break;
    case 37377: ShutterSpeedValue = v.Rational(); break;
    case 37378: ApertureValue = v.Rational(); break;
    case 37379: BrightnessValue = v.Rational(); break;
    case 37380: ExposureBiasValue = v.Rational(); break;
    case 37381: MaxApertureValue = v.Rational(); break;
    case 37382: SubjectDistance = v.Number; break;
    case 37383:
        MeteringMode = n;
        MeteringModeText = Pick(n, {{0, "未知"}, {1, "平均"}, {2, "偏中心平均"}, {3, "点"}, {4, "多点"},
                                    {5, "图案"}, {6, "部分"}, {255, "其它"}});
        break;
    case 37384:
        LightSource = n;
        LightSourceText = Pick(n, {{0, "未知"}, {1, "日光"}, {2, "荧光"}, {3, "白炽光"}, {4, "闪光"}, {9, "晴天"},
                                   {10, "多云"}, {11, "阴天"}, {12, "日光灯(D5700-7100K)"},
                                   {13, "白昼日光灯(N4600-5400K)"}, {14, "冷却的白色日光灯(W3900-4500K)"},
                                   {15, "白色日光灯(WW3200-3700K)"}, {17, "标准光A"}, {18, "标准光B"},
                                   {19, "标准光C"}, {20, "D55"}, {21, "D65"}, {22, "D75"}, {255, "其它光源"}});
        break;
    case 37385:
        Flash = n;
        FlashText = Pick(n, {{0, "无闪光"}, {1, "有闪光"}, {5, "Strobe return light not detected."},
                             {7, "Strobe return light detected."}});
        break;
    case 37386: FocalLength = v.Rational(); break;
    case 37500: MakerNoteOffset = n; break;
    case 37510:
        // Only the UNDEFINED form starts with an 8-byte character code. If that code is none of
        // the three below, nothing is added. Values shorter than 8 bytes are harmless, as left and
        // mid return what is there.
        if (v.Type == 7) {
            const QByteArray code = v.Raw.left(8);
            const QByteArray rest = v.Raw.mid(8);
            if (code.startsWith("ASCII")) {
                QByteArray text = rest;
                text.replace('\0', QByteArray());
                UserComments << DecodeLocal(text);
            } else if (code.toUpper().startsWith("UNICODE")) {
                QString text;
                // Combines byte pairs in the block's byte order. The condition k + 1 < size drops
                // an odd last byte, and zero units used as padding are skipped.
                for (qsizetype k = 0; k + 1 < rest.size(); k += 2) {
                    const uchar hi = uchar(rest[v.BigEndian ? k : k + 1]);
                    const uchar lo = uchar(rest[v.BigEndian ? k + 1 : k]);
                    const char16_t unit = char16_t(hi << 8 | lo);
                    if (unit != 0)
                        text += QChar(unit);
                }
                UserComments << text;
            } else if (code.startsWith("JIS")) {
                UserComments << DecodeIso2022Jp(rest);
            }
        } else if (v.Type == 2) {
            UserComments << v.Text;
        } else {
            // Comments of other types are kept as their number in text form, with fractions for
            // floats and rationals.
            UserComments << (v.Type == 11 || v.Type == 12 || v.Type == 5 || v.Type == 10 ? QString::number(v.Number)
                                                                                       : QString::number(v.Int));
        }
        break;
    case 37520: SubSecTime = v.Text; break;
    case 37521: SubSecTimeOriginal = v.Text; break;
    case 37522: SubSecTimeDigitized = v.Text; break;
    case 40960: FlashpixVersion = QString::fromLatin1(v.Raw.left(255)); break;
    case 40961:
        ColorSpace = n;
        ColorSpaceText = n == 1 ? QStringLiteral("sRGB") : n == 0xFFFF ? QStringLiteral("Uncalibrated") : QString();
        break;
    case 40962: PixelXDimension = n; break;
    case 40963: PixelYDimension = n; break;
    case 40964: RelatedSoundFile = v.Text; break;
    case 41486: FocalPlaneXResolution = v.Rational(); break;
    case 41487: FocalPlaneYResolution = v.Rational(); break;
    case 41488:
        FocalPlaneResolutionUnit = n;
        FocalPlaneResolutionUnitText = UnitText(n);
        break;
    case 41493: ExposureIndex = static_cast<int>(v.Int); break;
    case 41495:
        SensingMethod = n;
        SensingMethodText = Pick(n, {{2, "One-chip color area sensor"}, {3, "Two-chip color area sensor"},
                                     {4, "Three-chip color area sensor"}, {5, "Color sequential area sensor"},
                                     {7, "Trilinear sensor"}, {8, "Color sequential linear sensor"}});
        break;
    default:
        break;
    }
}
