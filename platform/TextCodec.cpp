/*
 * Converts between QString and bytes in GB18030, UTF-8 or UTF-16, and works out which of them a
 * text file uses. EncodeLocal and DecodeLocal both run through Convert, with UTF-8 as the middle
 * step. Cutting walks the encoded bytes character by character from the start, since a trail byte
 * can look like a lead byte or ASCII. For files, TextFileEncodingOf must come first, then the mark
 * is dropped and DecodeTextAs reads the rest.
 */
#include "platform/TextCodec.h"
#include "platform/TextFileEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// One conversion through iconv; unconvertible input is replaced (decoding) or
// cannot happen (encoding: GB18030 covers all of Unicode).
QByteArray Convert(const char* to, const char* from, const char* data, size_t size,
                   const char* replacement, size_t replacementSize, size_t inputStep)
{
    // Stays empty for empty input and also when iconv_open offers no such conversion, so callers
    // see no difference.
    QByteArray out;
    if (size == 0)
        return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    std::vector<char> buffer(size * 4 + 16);
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Kept even when iconv stopped on an error: in and inLeft have already moved past what was
        // converted.
        out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - outLeft));
        if (rc != static_cast<size_t>(-1))
            continue;
        // A full buffer loses nothing; the next round goes on from in with the whole buffer free
        // again.
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (truncated at the end): replace and skip one unit.
        out.append(replacement, static_cast<qsizetype>(replacementSize));
        // With a step of 1, the bytes 81 20 41 decode to U+FFFD, a space and A: only the bad lead
        // byte is dropped.
        size_t skip = inputStep < inLeft ? inputStep : inLeft;
        in += skip;
        inLeft -= skip;
        // Puts the converter back in its initial state before it reads on from the new position.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

} // namespace

QByteArray EncodeLocal(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return Convert("GB18030", "UTF-8", utf8.constData(), static_cast<size_t>(utf8.size()), "?", 1, 1);
}

QString DecodeLocal(const char* data, int size)
{
    if (size <= 0)
        return {};
    static const char kReplacement[] = "\xEF\xBF\xBD";
    QByteArray utf8 = Convert("UTF-8", "GB18030", data, static_cast<size_t>(size), kReplacement, 3, 1);
    return QString::fromUtf8(utf8);
}

QString DecodeLocal(const QByteArray& bytes)
{
    return DecodeLocal(bytes.constData(), static_cast<int>(bytes.size()));
}

int LocalCharLength(const unsigned char* data, int available)
{
    if (available <= 0)
        return 0;
    const unsigned char b0 = data[0];
    if (b0 < 0x80 || b0 == 0x80 || b0 == 0xFF)
        return 1;
    if (available >= 2) {
        const unsigned char b1 = data[1];
        if ((b1 >= 0x40 && b1 <= 0x7E) || (b1 >= 0x80 && b1 <= 0xFE))
            return 2;
        // A digit as second byte marks the four-byte form, so 81 30 81 30 gives 4; cut short after
        // three bytes, it gives 1.
        if (b1 >= 0x30 && b1 <= 0x39 && available >= 4) {
            const unsigned char b2 = data[2];
            const unsigned char b3 = data[3];
            if (b2 >= 0x81 && b2 <= 0xFE && b3 >= 0x30 && b3 <= 0x39)
                return 4;
        }
    }
    return 1;
}

int LocalPrefixLength(const QByteArray& encoded, int maxBytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(encoded.constData());
    const int size = static_cast<int>(encoded.size());
    int pos = 0;
    while (pos < size) {
        const int len = LocalCharLength(p + pos, size - pos);
        // Two two-byte characters with maxBytes 3 stop here at pos 2, as 2 + 2 exceeds 3.
        if (pos + len > maxBytes)
            break;
        pos += len;
    }
    return pos;
}

QByteArray EncodeLocalCut(const QString& text, int maxBytes, bool* wasCut)
{
    QByteArray bytes = EncodeLocal(text);
    const int keep = LocalPrefixLength(bytes, maxBytes < 0 ? 0 : maxBytes);
    // Compared before truncate, which would make both sizes equal.
    if (wasCut)
        *wasCut = keep < bytes.size();
    bytes.truncate(keep);
    return bytes;
}

bool IsValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        int extra;
        unsigned int cp;
        if (c < 0x80) { ++i; continue; }
        // C0 and C1 could only begin overlong forms, so two-byte leads start at C2.
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
        else return false;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past U+10FFFF: E0 80 80 gives 0, ED A0 80
        // gives D800.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

TextFileEncoding TextFileEncodingOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return TextFileEncoding::Utf16LeMark;
    if (bytes.startsWith("\xFE\xFF"))
        return TextFileEncoding::Utf16BeMark;
    // Tested before validity, because the mark is itself valid UTF-8 and would otherwise be taken
    // for text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextFileEncoding::Utf8Mark;
    // Empty and plain ASCII files come out as Utf8.
    return IsValidUtf8(bytes) ? TextFileEncoding::Utf8 : TextFileEncoding::Local;
}

qsizetype TextFileMarkSize(TextFileEncoding encoding)
{
    switch (encoding) {
    case TextFileEncoding::Utf16LeMark:
    case TextFileEncoding::Utf16BeMark:
        return 2;
    case TextFileEncoding::Utf8Mark:
        return 3;
    default:
        return 0;
    }
}

qsizetype TextFileUnitSize(TextFileEncoding encoding)
{
    return encoding == TextFileEncoding::Utf16LeMark || encoding == TextFileEncoding::Utf16BeMark ? 2 : 1;
}

namespace {

// UTF-16 code units in the other byte order.
QByteArray SwappedUnits(QByteArray bytes)
{
    // An odd last byte has no partner and stays where it is.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

} // namespace

QString DecodeTextAs(const QByteArray& bytes, TextFileEncoding encoding)
{
    switch (encoding) {
    case TextFileEncoding::Utf16LeMark:
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    case TextFileEncoding::Utf16BeMark: {
        const QByteArray swapped = SwappedUnits(bytes);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(swapped.constData()), swapped.size() / 2);
    }
    case TextFileEncoding::Utf8Mark:
    case TextFileEncoding::Utf8:
        return QString::fromUtf8(bytes);
    default:
        return DecodeLocal(bytes);
    }
}

QByteArray EncodeTextAs(const QString& text, TextFileEncoding encoding)
{
    switch (encoding) {
    case TextFileEncoding::Utf16LeMark:
    case TextFileEncoding::Utf16BeMark: {
        // Copies the units as they lie in memory, low byte first on a little-endian machine. No
        // mark is added here.
        const QByteArray little(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return encoding == TextFileEncoding::Utf16LeMark ? little : SwappedUnits(little);
    }
    case TextFileEncoding::Utf8Mark:
    case TextFileEncoding::Utf8:
        return text.toUtf8();
    default:
        return EncodeLocal(text);
    }
}

QString DecodeTextFile(const QByteArray& bytes)
{
    const TextFileEncoding encoding = TextFileEncodingOf(bytes);
    // FF FE 41 00 loses its two mark bytes and decodes to A.
    return DecodeTextAs(bytes.mid(TextFileMarkSize(encoding)), encoding);
}

