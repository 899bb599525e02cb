#include "platform/BmpStream.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int FileHeaderSize = 14;
constexpr std::uint32_t CodingRgb = 0, CodingRle8 = 1, CodingRle4 = 2, CodingBitFields = 3,
                        CodingAlphaBitFields = 6;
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

bool DecodeRle(std::span<const std::uint8_t> data, const BmpInfo& info, Bitmap& out)
{
    // Rows are stored from the bottom; pixels never written stay index 0.
    for (int y = 0; y < info.Height; ++y)
        std::memset(out.ScanLine(y), 0, static_cast<std::size_t>(out.BytesPerLine()));
    const bool four = info.Compression == CodingRle4;
    std::size_t at = 0;
    int x = 0, row = 0; // row counts from the bottom
    auto put = [&](std::uint8_t index) {
        if (x < info.Width && row < info.Height)
            out.ScanLine(info.Height - 1 - row)[x] = index;
        ++x;
    };
    while (row < info.Height) {
        if (at + 2 > data.size())
            return false;
        const std::uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? static_cast<std::uint8_t>((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++row;
            break;
        case 1: // end of picture
            return true;
        case 2: // jump
            if (at + 2 > data.size())
                return false;
            x += data[at];
            row += data[at + 1];
            at += 2;
            break;
        default: { // a literal run, padded to whole 16-bit words
            const std::size_t bytes = four ? (value + 1u) / 2u : value;
            if (at + bytes > data.size())
                return false;
            for (int i = 0; i < value; ++i)
                put(four ? static_cast<std::uint8_t>((i & 1) ? data[at + i / 2] & 0x0F : data[at + i / 2] >> 4)
                         : data[at + i]);
            at += (bytes + 1) & ~std::size_t(1);
            break;
        }
        }
        if (x > info.Width + 255 * 2)
            x = info.Width + 255 * 2; // runs past the line's end draw nothing; keep the count small
    }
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

} // namespace

bool ReadBmpHeader(std::span<const std::uint8_t> b, BmpInfo& info, int maxSide)
{
    info = BmpInfo{};
    if (b.size() < FileHeaderSize + 12 || b[0] != 'B' || b[1] != 'M')
        return false;
    const std::uint32_t offBits = U32(b, 10);
    const std::uint32_t headerSize = U32(b, 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        return false;
    if (b.size() < FileHeaderSize + std::size_t(headerSize))
        return false;
    std::int64_t width = 0, height = 0;
    std::uint32_t clrUsed = 0;
    if (headerSize == 12) {
        width = U16(b, 18);
        height = static_cast<std::int16_t>(U16(b, 20));
        info.Bits = U16(b, 24);
        info.PaletteEntrySize = 3;
    } else {
        width = static_cast<std::int32_t>(U32(b, 18));
        height = static_cast<std::int32_t>(U32(b, 22));
        info.Bits = U16(b, 28);
        info.Compression = U32(b, 30);
        clrUsed = U32(b, 46);
    }
    const int bits = info.Bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    const std::uint32_t coding = info.Compression;
    const bool fields = coding == CodingBitFields || coding == CodingAlphaBitFields;
    if (!(coding == CodingRgb || (coding == CodingRle8 && bits == 8) || (coding == CodingRle4 && bits == 4) ||
          (fields && (bits == 16 || bits == 32))))
        return false;
    info.TopDown = height < 0;
    height = height < 0 ? -height : height;
    if (width < 1 || height < 1 || width > maxSide || height > maxSide)
        return false;
    const bool rle = coding == CodingRle8 || coding == CodingRle4;
    if (rle && info.TopDown)
        return false; // compressed rows are always stored from the bottom
    info.Width = static_cast<int>(width);
    info.Height = static_cast<int>(height);

    // Masks: inside the larger headers, or right after the 40-byte one.
    std::size_t tableAt = FileHeaderSize + headerSize;
    if (fields) {
        const std::size_t masks = coding == CodingAlphaBitFields ? 16 : 12;
        std::size_t at = FileHeaderSize + 40;
        if (headerSize == 40) {
            if (b.size() < tableAt + masks)
                return false;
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
        info.PaletteCount = static_cast<int>(clrUsed == 0 || clrUsed > most ? most : clrUsed);
        info.PaletteOffset = static_cast<std::uint32_t>(tableAt);
        const std::size_t paletteBytes = std::size_t(info.PaletteCount) * info.PaletteEntrySize;
        if (b.size() < tableAt + paletteBytes)
            return false;
        tableAt += paletteBytes;
    }
    // The pixel data starts where the file header says, unless that points
    // into the headers (some writers leave it 0): then right after them.
    info.DataOffset = offBits >= FileHeaderSize + headerSize ? offBits : static_cast<std::uint32_t>(tableAt);
    if (info.DataOffset >= b.size())
        return false;
    const std::int64_t left = static_cast<std::int64_t>(b.size()) - info.DataOffset;
    if (rle)
        return std::int64_t(info.Width) * info.Height <= RleFreePixels + left * RlePixelsPerByte;
    return Stride(info.Width, bits) * info.Height <= left;
}

bool ReadBmpStream(std::span<const std::uint8_t> b, Bitmap& out, int maxSide)
{
    BmpInfo info;
    if (!ReadBmpHeader(b, info, maxSide))
        return false;
    const int bits = info.Bits;
    const PixelFormat format = bits <= 8 ? PixelFormat::pf8bit : bits == 32 ? PixelFormat::pf32bit
                                                                              : PixelFormat::pf24bit;
    Bitmap bmp = Bitmap::Unfilled(info.Width, info.Height, format);
    if (bmp.IsEmpty())
        return false;
    if (bits <= 8) {
        QVector<QRgb> palette(256, qRgb(0, 0, 0));
        for (int i = 0; i < info.PaletteCount; ++i) {
            const std::size_t at = info.PaletteOffset + std::size_t(i) * info.PaletteEntrySize;
            palette[i] = qRgb(b[at + 2], b[at + 1], b[at]);
        }
        bmp.SetPalette(palette);
    }
    const std::span<const std::uint8_t> data = b.subspan(info.DataOffset);
    if (info.Compression == CodingRle8 || info.Compression == CodingRle4) {
        if (!DecodeRle(data, info, bmp))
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
                std::uint8_t* d = dst + (bits == 16 ? 3 : 4) * x;
                d[0] = blue(p);
                d[1] = green(p);
                d[2] = red(p);
                if (bits == 32)
                    d[3] = keepFourth ? static_cast<std::uint8_t>(p >> 24) : alpha(p);
            }
            break;
        default:
            return false;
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

bool LoadBmpFile(const QString& fileName, Bitmap& out, int maxSide)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Nothing beyond the largest picture the side limit allows is read.
    const qint64 most = 1024 + Stride(maxSide, 32) * maxSide;
    if (file.size() > most)
        return false;
    const QByteArray bytes = file.readAll();
    return ReadBmpStream(bytes, out, maxSide);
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
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}
