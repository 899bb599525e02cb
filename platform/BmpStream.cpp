#include "platform/BmpStream.h"

#include "platform/FileBytes.h"
#include "platform/PixelLimit.h"
#include "platform/WriteFailure.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int FileHeaderSize = 14;
constexpr std::uint32_t CodingRgb = 0, CodingRle8 = 1, CodingRle4 = 2, CodingBitFields = 3, CodingJpeg = 4,
                        CodingPng = 5, CodingAlphaBitFields = 6;
// In an OS/2 2.x header 3 and 4 name other codings.
constexpr std::uint32_t CodingOs2Huffman = 3, CodingOs2Rle24 = 4;
// RLE data says in a few bytes how many pixels it fills (a run of 255 in two
// bytes, a line end or a jump in two): a picture larger than this many pixels
// per byte of data, above a floor that any small picture stays under, is not
// a picture but a request for memory.
constexpr std::int64_t RlePixelsPerByte = 1024;
constexpr std::int64_t RleFreePixels = std::int64_t(1) << 20;

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void Put16(QByteArray& b, int at, std::uint16_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

void Put32(QByteArray& b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::int64_t Stride(int width, int bits)
{
    return (std::int64_t(width) * bits + 31) / 32 * 4;
}

// One channel of a bit-field mask, widened to 8 bits.
struct Channel {
    std::uint32_t Mask = 0;
    int Shift = 0;
    std::uint32_t Max = 0;

    explicit Channel(std::uint32_t mask) : Mask(mask)
    {
        if (mask == 0)
            return;
        Shift = std::countr_zero(mask);
        Max = mask >> Shift;
        // A mask with holes counts as its lowest contiguous run.
        Max = (Max + 1) & Max ? (1u << std::countr_one(Max)) - 1 : Max;
    }
    std::uint8_t operator()(std::uint32_t pixel) const
    {
        if (Max == 0)
            return 0;
        const std::uint32_t v = (pixel >> Shift) & Max;
        if (Max == 255)
            return static_cast<std::uint8_t>(v);
        if (Max > 255)
            return static_cast<std::uint8_t>((std::uint64_t(v) * 255 + Max / 2) / Max);
        return static_cast<std::uint8_t>((v * 255 + Max / 2) / Max);
    }
};

bool Refuse(QString* whyRefused, const QString& reason)
{
    if (whyRefused)
        *whyRefused = reason;
    return false;
}

// Walks RLE data, calling put(x, y, index) (y = 0 the top row) for each pixel
// it writes inside the picture; a pixel is written at most once, as the codes
// only move forward. Runs past a line's end and jumps past the picture draw
// nothing. False when the data ends before the picture does.
template <typename Put>
bool WalkRle(std::span<const std::uint8_t> data, const BmpInfo& info, Put&& put)
{
    const bool four = info.Compression == CodingRle4;
    std::size_t at = 0;
    int x = 0, row = 0; // row counts from the bottom
    auto pixel = [&](std::uint8_t index) {
        if (x < info.Width && row < info.Height)
            put(x, info.Height - 1 - row, index);
        ++x;
    };
    while (row < info.Height) {
        if (at + 2 > data.size())
            return false;
        const std::uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                pixel(four ? static_cast<std::uint8_t>((i & 1) ? value & 0x0F : value >> 4) : value);
        } else if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of picture
            return true;
        } else if (value == 2) { // jump
            if (at + 2 > data.size())
                return false;
            x += data[at];
            row += data[at + 1];
            at += 2;
        } else { // a literal run, padded to whole 16-bit words
            const std::size_t bytes = four ? (value + 1u) / 2u : value;
            if (at + bytes > data.size())
                return false;
            for (int i = 0; i < value; ++i)
                pixel(four ? static_cast<std::uint8_t>((i & 1) ? data[at + i / 2] & 0x0F : data[at + i / 2] >> 4)
                           : data[at + i]);
            at += (bytes + 1) & ~std::size_t(1);
        }
        if (x > info.Width + 255 * 2)
            x = info.Width + 255 * 2; // runs past the line's end draw nothing; keep the count small
    }
    return true;
}

// The first white entry of a 256-entry palette, or -1.
int WhiteIndex(const QVector<QRgb>& palette)
{
    for (int i = 0; i < palette.size(); ++i)
        if ((palette[i] & 0xFFFFFFu) == 0xFFFFFFu)
            return i;
    return -1;
}

// Decodes RLE data into bmp (8 bits, palette set). The pixels the data does not
// write are white: a white palette entry, or the whole picture in 24 bits when
// the palette has none.
bool DecodeRle(std::span<const std::uint8_t> data, const BmpInfo& info, Bitmap& bmp, QString* whyRefused)
{
    const QString cut = QStringLiteral("Its compressed pixel data ends before the picture does.");
    const QVector<QRgb> palette = bmp.Palette();
    const int white = WhiteIndex(palette);
    for (int y = 0; y < info.Height; ++y)
        std::memset(bmp.ScanLine(y), white < 0 ? 0 : white, static_cast<std::size_t>(bmp.BytesPerLine()));
    std::int64_t written = 0;
    if (!WalkRle(data, info, [&](int x, int y, std::uint8_t index) {
            bmp.ScanLine(y)[x] = index;
            ++written;
        }))
        return Refuse(whyRefused, cut);
    if (white >= 0 || written == std::int64_t(info.Width) * info.Height)
        return true;
    Bitmap colour = Bitmap::Unfilled(info.Width, info.Height, PixelFormat::pf24bit);
    if (colour.IsEmpty())
        return Refuse(whyRefused, QStringLiteral("There is not enough memory for its %1 × %2 pixels.")
                                      .arg(info.Width)
                                      .arg(info.Height));
    for (int y = 0; y < info.Height; ++y)
        std::memset(colour.ScanLine(y), 0xFF, static_cast<std::size_t>(colour.BytesPerLine()));
    WalkRle(data, info, [&](int x, int y, std::uint8_t index) {
        const QRgb c = palette[index];
        std::uint8_t* d = colour.ScanLine(y) + 3 * x;
        d[0] = static_cast<std::uint8_t>(qBlue(c));
        d[1] = static_cast<std::uint8_t>(qGreen(c));
        d[2] = static_cast<std::uint8_t>(qRed(c));
    });
    bmp = std::move(colour);
    return true;
}

// Rows whose four bytes are blue, green, red and the fourth byte as stored.
bool IsPlain32(const BmpInfo& info)
{
    return info.Bits == 32 && info.RedMask == 0xFF0000 && info.GreenMask == 0xFF00 && info.BlueMask == 0xFF &&
           (info.AlphaMask == 0 || info.AlphaMask == 0xFF000000u);
}

// One row of four-byte pixels into three colour bytes and the fourth byte.
void SplitRow(const std::uint8_t* __restrict src, std::uint8_t* __restrict colour, std::uint8_t* __restrict alpha,
              int width)
{
    for (int x = 0; x < width; ++x) {
        std::uint32_t p;
        std::memcpy(&p, src + 4 * x, 4);
        colour[3 * x] = static_cast<std::uint8_t>(p);
        colour[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
        colour[3 * x + 2] = static_cast<std::uint8_t>(p >> 16);
        alpha[x] = static_cast<std::uint8_t>(p >> 24);
    }
}

// OS/2 2.x headers may end after any of their fields from the bit count
// on; 40, 52 and 56 bytes are the Windows headers of those sizes, whose
// fields up to there are laid out alike.
bool Os2HeaderSize(std::uint32_t headerSize)
{
    return headerSize == 16 || headerSize == 20 || headerSize == 24 || headerSize == 28 || headerSize == 32 ||
           headerSize == 36 || headerSize == 42 || headerSize == 44 || headerSize == 46 || headerSize == 48 ||
           headerSize == 60 || headerSize == 64;
}

bool KnownHeaderSize(std::uint32_t headerSize)
{
    return Os2HeaderSize(headerSize) || headerSize == 12 || headerSize == 40 || headerSize == 52 ||
           headerSize == 56 || headerSize == 108 || headerSize == 124;
}

} // namespace

bool BmpHeaderPresent(std::span<const std::uint8_t> b)
{
    if (b.size() < FileHeaderSize + 12 || b[0] != 'B' || b[1] != 'M')
        return false;
    const std::uint32_t headerSize = U32(b, 14);
    if (!KnownHeaderSize(headerSize))
        return false;
    if (headerSize == 12)
        return U16(b, 18) >= 1 && U16(b, 20) != 0;
    return static_cast<std::int32_t>(U32(b, 18)) >= 1 && U32(b, 22) != 0;
}

bool ReadBmpHeader(std::span<const std::uint8_t> b, BmpInfo& info, int maxSide, QString* whyRefused)
{
    return ReadBmpHeader(b, b.size(), info, maxSide, whyRefused);
}

bool ReadBmpHeader(std::span<const std::uint8_t> b, std::uint64_t length, BmpInfo& info, int maxSide,
                   QString* whyRefused)
{
    info = BmpInfo{};
    const QString cutInHeaders = QStringLiteral("The file ends inside its headers.");
    if (b.size() < 2 || b[0] != 'B' || b[1] != 'M')
        return Refuse(whyRefused, QStringLiteral("It is not a bitmap: it does not begin with \"BM\"."));
    // Every field read below lies within the first BmpHeaderBytes, or within
    // the stream when it is shorter.
    if (b.size() > length)
        b = b.first(static_cast<std::size_t>(length));
    if (length < FileHeaderSize + 12 || b.size() < std::min<std::uint64_t>(length, BmpHeaderBytes))
        return Refuse(whyRefused, cutInHeaders);
    // A file-size field larger than the file: the file was cut short. (Writers
    // that leave it 0, or files with bytes after the picture, are fine.)
    const std::uint32_t fileSize = U32(b, 2);
    if (fileSize > length)
        return Refuse(whyRefused, QStringLiteral("Its header says the file has %1 bytes, but it has %2: "
                                                 "it was cut short or its header is damaged.")
                                      .arg(fileSize)
                                      .arg(length));
    const std::uint32_t offBits = U32(b, 10);
    const std::uint32_t headerSize = U32(b, 14);
    const bool os2 = Os2HeaderSize(headerSize);
    if (!KnownHeaderSize(headerSize))
        return Refuse(
            whyRefused,
            QStringLiteral("Its information header has %1 bytes, a size no bitmap header has.").arg(headerSize));
    if (length < FileHeaderSize + std::uint64_t(headerSize))
        return Refuse(whyRefused, cutInHeaders);
    // A field of the information header (at its offset in it); 0 past the
    // header's end, as a short OS/2 2.x header leaves it.
    const auto field32 = [&](std::uint32_t at) { return at + 4 <= headerSize ? U32(b, FileHeaderSize + at) : 0u; };
    std::int64_t width = 0, height = 0;
    std::uint32_t clrUsed = 0;
    int planes = 0;
    if (headerSize == 12) {
        width = U16(b, 18);
        height = static_cast<std::int16_t>(U16(b, 20));
        planes = U16(b, 22);
        info.Bits = U16(b, 24);
        info.PaletteEntrySize = 3;
    } else {
        width = static_cast<std::int32_t>(U32(b, 18));
        height = static_cast<std::int32_t>(U32(b, 22));
        planes = U16(b, 26);
        info.Bits = U16(b, 28);
        info.Compression = field32(16);
        clrUsed = field32(32);
    }
    if (planes != 1)
        return Refuse(whyRefused, QStringLiteral("Its header names %1 colour planes; a bitmap has 1.").arg(planes));
    const std::uint32_t coding = info.Compression;
    // Codings this reader does not take, named before the bit count, which
    // they leave 0 or use otherwise.
    if (os2 && (coding == CodingOs2Huffman || coding == CodingOs2Rle24))
        return Refuse(whyRefused, QStringLiteral("Its pixels are stored with OS/2 %1 coding, which this reader does "
                                                 "not take.")
                                      .arg(coding == CodingOs2Huffman ? QStringLiteral("Huffman 1D")
                                                                      : QStringLiteral("RLE24")));
    if (!os2 && headerSize != 12 && (coding == CodingJpeg || coding == CodingPng))
        return Refuse(whyRefused, QStringLiteral("It holds a %1 picture in place of its pixel rows; bitmaps holding "
                                                 "a JPEG or PNG picture are not read.")
                                      .arg(coding == CodingJpeg ? QStringLiteral("JPEG") : QStringLiteral("PNG")));
    const int bits = info.Bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Refuse(whyRefused, QStringLiteral("Its header names %1 bits per pixel; a bitmap has 1, 4, 8, 16, "
                                                 "24 or 32.")
                                      .arg(bits));
    // OS/2 headers know no bit fields.
    const bool fields = !os2 && (coding == CodingBitFields || coding == CodingAlphaBitFields);
    if (!(coding == CodingRgb || (coding == CodingRle8 && bits == 8) || (coding == CodingRle4 && bits == 4) ||
          (fields && (bits == 16 || bits == 32))))
        return Refuse(whyRefused, QStringLiteral("Its pixels are stored with compression %1, which a bitmap of %2 "
                                                 "bits per pixel cannot have or this reader does not take.")
                                      .arg(coding)
                                      .arg(bits));
    if (width < 1 || height == 0)
        return Refuse(whyRefused, QStringLiteral("Its header gives a size of %1 × %2 pixels.").arg(width).arg(height));
    info.TopDown = height < 0;
    height = height < 0 ? -height : height;
    if (width > maxSide || height > maxSide)
        return Refuse(whyRefused, QStringLiteral("Its size of %1 × %2 pixels is more than %3 pixels a side.")
                                      .arg(width)
                                      .arg(height)
                                      .arg(maxSide));
    if (!WithinPixelLimit(width, height))
        return Refuse(whyRefused, QString::fromStdString(PixelLimitFault(width, height)));
    const bool rle = coding == CodingRle8 || coding == CodingRle4;
    if (rle && info.TopDown)
        return Refuse(whyRefused, QStringLiteral("Its compressed rows are stored from the top, which compressed "
                                                 "bitmaps never are."));
    info.Width = static_cast<int>(width);
    info.Height = static_cast<int>(height);

    // Masks: inside the larger headers, or right after the 40-byte one.
    std::uint64_t tableAt = FileHeaderSize + headerSize;
    if (fields) {
        const std::size_t masks = coding == CodingAlphaBitFields ? 16 : 12;
        std::size_t at = FileHeaderSize + 40;
        if (headerSize == 40) {
            if (length < tableAt + masks)
                return Refuse(whyRefused, QStringLiteral("The file ends inside its colour masks."));
            tableAt += masks;
        }
        info.RedMask = U32(b, at);
        info.GreenMask = U32(b, at + 4);
        info.BlueMask = U32(b, at + 8);
        if (coding == CodingAlphaBitFields || headerSize >= 56)
            info.AlphaMask = U32(b, at + 12);
    } else if (bits == 16) {
        info.RedMask = 0x7C00;
        info.GreenMask = 0x03E0;
        info.BlueMask = 0x001F;
    } else if (bits == 32) {
        info.RedMask = 0xFF0000;
        info.GreenMask = 0xFF00;
        info.BlueMask = 0xFF;
    }
    if (bits <= 8) {
        const std::uint32_t most = 1u << bits;
        if (clrUsed > most)
            return Refuse(whyRefused, QStringLiteral("Its header names %1 palette colours; %2 bits per pixel have "
                                                     "at most %3.")
                                          .arg(clrUsed)
                                          .arg(bits)
                                          .arg(most));
        std::uint64_t count = clrUsed == 0 ? most : clrUsed;
        // The palette is what lies between the headers and the pixel data.
        if (offBits >= tableAt)
            count = std::min<std::uint64_t>(count, (offBits - tableAt) / std::uint64_t(info.PaletteEntrySize));
        info.PaletteCount = static_cast<int>(count);
        info.PaletteOffset = static_cast<std::uint32_t>(tableAt);
        tableAt += count * std::uint64_t(info.PaletteEntrySize);
        if (length < tableAt)
            return Refuse(whyRefused, QStringLiteral("The file ends inside its palette."));
    }
    // The pixel data starts where the file header says, unless that points
    // into the headers (some writers leave it 0): then right after them.
    info.DataOffset = offBits >= FileHeaderSize + headerSize ? offBits : static_cast<std::uint32_t>(tableAt);
    if (info.DataOffset >= length)
        return Refuse(whyRefused, QStringLiteral("Its pixel data would begin at byte %1, past the end of the file "
                                                 "(%2 bytes).")
                                      .arg(info.DataOffset)
                                      .arg(length));
    const std::int64_t left = static_cast<std::int64_t>(length - info.DataOffset);
    if (rle) {
        if (std::int64_t(info.Width) * info.Height <= RleFreePixels + left * RlePixelsPerByte)
            return true;
        return Refuse(whyRefused, QStringLiteral("Its %1 bytes of compressed pixel data cannot describe %2 × %3 "
                                                 "pixels.")
                                      .arg(left)
                                      .arg(info.Width)
                                      .arg(info.Height));
    }
    const std::int64_t rows = Stride(info.Width, bits) * info.Height;
    if (rows <= left)
        return true;
    return Refuse(whyRefused, QStringLiteral("It holds %1 bytes of pixel rows where %2 × %3 pixels of %4 bits "
                                             "need %5: the file was cut short.")
                                  .arg(left)
                                  .arg(info.Width)
                                  .arg(info.Height)
                                  .arg(bits)
                                  .arg(rows));
}

bool ReadBmpStream(std::span<const std::uint8_t> b, Bitmap& out, int maxSide, QString* whyRefused)
{
    BmpInfo info;
    if (!ReadBmpHeader(b, info, maxSide, whyRefused))
        return false;
    const int bits = info.Bits;
    const bool alphaChannel = bits == 32 || (bits == 16 && info.AlphaMask != 0);
    const PixelFormat format = bits <= 8 ? PixelFormat::pf8bit : alphaChannel ? PixelFormat::pf32bit
                                                                                : PixelFormat::pf24bit;
    Bitmap bmp = Bitmap::Unfilled(info.Width, info.Height, format);
    if (bmp.IsEmpty())
        return Refuse(whyRefused, QStringLiteral("There is not enough memory for its %1 × %2 pixels.")
                                      .arg(info.Width)
                                      .arg(info.Height));
    if (bits <= 8) {
        // Indices past the stream's palette show white.
        QVector<QRgb> palette(256, qRgb(255, 255, 255));
        for (int i = 0; i < info.PaletteCount; ++i) {
            const std::size_t at = info.PaletteOffset + std::size_t(i) * info.PaletteEntrySize;
            palette[i] = qRgb(b[at + 2], b[at + 1], b[at]);
        }
        bmp.SetPalette(palette);
    }
    const std::span<const std::uint8_t> data = b.subspan(info.DataOffset);
    if (info.Compression == CodingRle8 || info.Compression == CodingRle4) {
        if (!DecodeRle(data, info, bmp, whyRefused))
            return false;
        out = std::move(bmp);
        return true;
    }

    const std::size_t stride = static_cast<std::size_t>(Stride(info.Width, bits));
    const int w = info.Width;
    const Channel red(info.RedMask), green(info.GreenMask), blue(info.BlueMask), alpha(info.AlphaMask);
    const bool plain32 = IsPlain32(info);
    // Without an alpha mask the fourth byte is kept as it is, where the colour
    // masks leave it alone.
    const bool keepFourth = info.AlphaMask == 0 && ((info.RedMask | info.GreenMask | info.BlueMask) >> 24) == 0;
    for (int y = 0; y < info.Height; ++y) {
        const std::uint8_t* src = data.data() + stride * std::size_t(info.TopDown ? y : info.Height - 1 - y);
        std::uint8_t* dst = bmp.ScanLine(y);
        switch (bits) {
        case 1:
        case 4: {
            const int per = 8 / bits;
            const int mask = (1 << bits) - 1;
            for (int x = 0; x < w; ++x) {
                const int shift = 8 - bits * (x % per + 1);
                dst[x] = static_cast<std::uint8_t>((src[x / per] >> shift) & mask);
            }
            break;
        }
        case 8:
            std::memcpy(dst, src, std::size_t(w));
            break;
        case 24:
            std::memcpy(dst, src, std::size_t(w) * 3);
            break;
        case 16:
        case 32:
            if (plain32) {
                std::memcpy(dst, src, std::size_t(w) * 4);
                break;
            }
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = 0;
                if (bits == 16) {
                    p = static_cast<std::uint32_t>(src[2 * x] | (src[2 * x + 1] << 8));
                } else {
                    std::memcpy(&p, src + 4 * x, 4);
                }
                std::uint8_t* d = dst + (alphaChannel ? 4 : 3) * x;
                d[0] = blue(p);
                d[1] = green(p);
                d[2] = red(p);
                if (alphaChannel)
                    d[3] = keepFourth ? static_cast<std::uint8_t>(p >> 24) : alpha(p);
            }
            break;
        default:
            return Refuse(whyRefused, QStringLiteral("Its header names %1 bits per pixel.").arg(bits));
        }
    }
    out = std::move(bmp);
    return true;
}

bool ReadBmpStreamSplit(std::span<const std::uint8_t> b, Bitmap& colour, Bitmap& alpha, int maxSide)
{
    BmpInfo info;
    if (!ReadBmpHeader(b, info, maxSide))
        return false;
    const int w = info.Width, h = info.Height;
    Bitmap a = Bitmap::Unfilled(w, h, PixelFormat::pf8bit);
    if (a.IsEmpty())
        return false;
    a.SetPalette(CreateGrayPalette());
    Bitmap c;
    if (IsPlain32(info)) {
        // Straight from the stream's rows, without a picture in between.
        c = Bitmap::Unfilled(w, h, PixelFormat::pf24bit);
        if (c.IsEmpty())
            return false;
        const std::size_t stride = static_cast<std::size_t>(Stride(w, 32));
        for (int y = 0; y < h; ++y)
            SplitRow(b.data() + info.DataOffset + stride * std::size_t(info.TopDown ? y : h - 1 - y), c.ScanLine(y),
                     a.ScanLine(y), w);
    } else {
        if (!ReadBmpStream(b, c, maxSide))
            return false;
        if (c.Format() == PixelFormat::pf32bit) {
            Bitmap split = Bitmap::Unfilled(w, h, PixelFormat::pf24bit);
            if (split.IsEmpty())
                return false;
            for (int y = 0; y < h; ++y)
                SplitRow(c.ScanLine(y), split.ScanLine(y), a.ScanLine(y), w);
            c = std::move(split);
        } else {
            c.SetPixelFormat(PixelFormat::pf24bit);
            for (int y = 0; y < h; ++y)
                std::memset(a.ScanLine(y), 255, static_cast<std::size_t>(w));
        }
    }
    if (c.IsEmpty())
        return false;
    colour = std::move(c);
    alpha = std::move(a);
    return true;
}

namespace {

// The whole file, or false (with the reason) when it cannot be read or is
// larger than the largest stream within the side limit.
bool ReadBmpFileBytes(const QString& fileName, int maxSide, QByteArray& bytes, QString* whyRefused)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Refuse(whyRefused, QStringLiteral("The file cannot be read: %1").arg(file.errorString()));
    // Nothing beyond the largest picture the side limit allows is read.
    const qint64 most = 1024 + Stride(maxSide, 32) * maxSide;
    if (file.size() > most)
        return Refuse(whyRefused, QStringLiteral("The file has %1 bytes, more than a bitmap of at most %2 pixels "
                                                 "a side holds.")
                                      .arg(file.size())
                                      .arg(maxSide));
    ReadDeviceBytes(file, most, bytes);
    return true;
}

} // namespace

bool LoadBmpFile(const QString& fileName, Bitmap& out, int maxSide, QString* whyRefused)
{
    QByteArray bytes;
    return ReadBmpFileBytes(fileName, maxSide, bytes, whyRefused) && ReadBmpStream(bytes, out, maxSide, whyRefused);
}

bool ReadBmpImage(std::span<const std::uint8_t> bytes, QImage& image, QString* whyRefused)
{
    BmpInfo info;
    Bitmap bitmap;
    if (!ReadBmpHeader(bytes, info, BmpMaxSide, whyRefused) || !ReadBmpStream(bytes, bitmap, BmpMaxSide, whyRefused))
        return false;
    if (bitmap.Format() == PixelFormat::pf32bit) {
        // The fourth byte is alpha only where the bit fields name it so, and a
        // picture whose every pixel would be invisible is taken as opaque.
        bool alpha = false;
        if (info.AlphaMask != 0) {
            for (int y = 0; y < bitmap.Height() && !alpha; ++y) {
                const std::uint8_t* row = bitmap.ScanLine(y);
                for (int x = 0; x < bitmap.Width(); ++x)
                    if (row[4 * x + 3] != 0) {
                        alpha = true;
                        break;
                    }
            }
        }
        if (!alpha)
            bitmap.SetPixelFormat(PixelFormat::pf24bit);
    }
    image = bitmap.Image();
    return true;
}

bool ReadBmpPicture(std::span<const std::uint8_t> bytes, Bitmap& out, QString* whyRefused)
{
    QImage image;
    if (!ReadBmpImage(bytes, image, whyRefused))
        return false;
    Bitmap picture = PictureOnWhite(image);
    if (picture.IsEmpty())
        return Refuse(whyRefused, QStringLiteral("There is not enough memory for its %1 × %2 pixels.")
                                      .arg(image.width())
                                      .arg(image.height()));
    out = std::move(picture);
    return true;
}

bool LoadBmpPicture(const QString& fileName, Bitmap& out, QString* whyRefused)
{
    QByteArray bytes;
    return ReadBmpFileBytes(fileName, BmpMaxSide, bytes, whyRefused) && ReadBmpPicture(bytes, out, whyRefused);
}

QByteArray WriteBmpStream(const Bitmap& bitmap)
{
    return WriteBmpStream(bitmap, false);
}

QByteArray WriteBmpStream(const Bitmap& bitmap, bool alphaHeader)
{
    if (bitmap.IsEmpty())
        return {};
    const int bits = bitmap.Format() == PixelFormat::pf8bit ? 8 : bitmap.Format() == PixelFormat::pf24bit ? 24 : 32;
    const int w = bitmap.Width(), h = bitmap.Height();
    const std::int64_t stride = Stride(w, bits);
    const int paletteBytes = bits == 8 ? 256 * 4 : 0;
    // The version 4 header names the fourth byte as alpha, so that readers
    // keep the transparency.
    const bool v4 = alphaHeader && bits == 32;
    const std::uint32_t infoSize = v4 ? 108 : 40;
    const std::int64_t offBits = FileHeaderSize + infoSize + paletteBytes;
    const std::int64_t total = offBits + stride * h;
    if (total > std::numeric_limits<std::int32_t>::max())
        return {};
    QByteArray b(static_cast<qsizetype>(total), '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(total));
    Put32(b, 10, static_cast<std::uint32_t>(offBits));
    Put32(b, 14, infoSize);
    Put32(b, 18, static_cast<std::uint32_t>(w));
    Put32(b, 22, static_cast<std::uint32_t>(h));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<std::uint16_t>(bits));
    Put32(b, 34, static_cast<std::uint32_t>(stride * h));
    Put32(b, 38, 3780); // 96 dots per inch
    Put32(b, 42, 3780);
    if (v4) {
        Put32(b, 30, 3); // bit fields
        Put32(b, 54, 0x00FF0000u);
        Put32(b, 58, 0x0000FF00u);
        Put32(b, 62, 0x000000FFu);
        Put32(b, 66, 0xFF000000u);
        Put32(b, 70, 0x73524742u); // "sRGB"
    }
    if (bits == 8) {
        Put32(b, 46, 256);
        const QVector<QRgb> palette = bitmap.Palette();
        for (int i = 0; i < 256; ++i) {
            const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
            const int at = FileHeaderSize + 40 + 4 * i;
            b[at] = static_cast<char>(qBlue(c));
            b[at + 1] = static_cast<char>(qGreen(c));
            b[at + 2] = static_cast<char>(qRed(c));
        }
    }
    const std::size_t rowBytes = std::size_t(w) * std::size_t(bits / 8);
    for (int y = 0; y < h; ++y)
        std::memcpy(b.data() + offBits + stride * (h - 1 - y), bitmap.ScanLine(y), rowBytes);
    return b;
}

bool SaveBmpFile(const Bitmap& bitmap, const QString& fileName)
{
    const QByteArray bytes = WriteBmpStream(bitmap);
    if (bytes.isEmpty())
        return false;
    TOutputFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    return file.commit(NoStop);
}
