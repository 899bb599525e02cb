#pragma once
// BMP files of every layout the readers meet, written field by field from what
// a test says (not through the program's own writer), and the pictures they
// should give, computed apart from the reader.
#include <QByteArray>
#include <QColor>
#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace bmpfixture {

inline void Put16(QByteArray& b, int at, std::uint32_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void Put32(QByteArray& b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += static_cast<char>(v);
    return b;
}

enum Coding : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

// What a file says, field by field.
struct Layout {
    int Width = 1;
    int Height = 1; // negative: rows stored from the top
    int Bits = 24;
    std::uint32_t Compression = Rgb;
    int HeaderSize = 40; // 12, 40, 52, 56, 108, 124, an OS/2 2.x size of 16 to 64 (or any other, to damage it)
    std::vector<QRgb> Palette;
    std::optional<std::uint32_t> ColoursUsed; // default: the palette's length (0 when it has none)
    // Red, green, blue, alpha: in the header from 52 bytes on, else after the
    // 40-byte header when the coding is bit fields (three, or four for
    // AlphaBitFields).
    std::array<std::uint32_t, 4> Masks = {0, 0, 0, 0};
    int Planes = 1;
    std::optional<std::uint32_t> FileSizeField; // default: the file's length
    std::optional<std::uint32_t> DataOffset;    // default: right after the palette
    QByteArray Data;                            // rows or RLE codes
};

inline QByteArray Write(const Layout& l)
{
    const bool core = l.HeaderSize == 12;
    QByteArray head(14 + l.HeaderSize, '\0');
    head[0] = 'B';
    head[1] = 'M';
    Put32(head, 14, static_cast<std::uint32_t>(l.HeaderSize));
    if (core) {
        Put16(head, 18, static_cast<std::uint32_t>(l.Width));
        Put16(head, 20, static_cast<std::uint32_t>(l.Height));
        Put16(head, 22, static_cast<std::uint32_t>(l.Planes));
        Put16(head, 24, static_cast<std::uint32_t>(l.Bits));
    } else if (l.HeaderSize >= 16) {
        // The fields the header's size holds (a short OS/2 2.x header ends
        // after any of them from the bit count on).
        const auto fits = [&](int at, int bytes) { return at + bytes <= l.HeaderSize; };
        Put32(head, 18, static_cast<std::uint32_t>(l.Width));
        Put32(head, 22, static_cast<std::uint32_t>(l.Height));
        Put16(head, 26, static_cast<std::uint32_t>(l.Planes));
        Put16(head, 28, static_cast<std::uint32_t>(l.Bits));
        if (fits(16, 4))
            Put32(head, 30, l.Compression);
        if (fits(20, 4))
            Put32(head, 34, static_cast<std::uint32_t>(l.Data.size()));
        if (fits(32, 4))
            Put32(head, 46, l.ColoursUsed.value_or(static_cast<std::uint32_t>(l.Palette.size())));
        for (int i = 0; i < 4 && fits(40 + 4 * i, 4); ++i)
            Put32(head, 54 + 4 * i, l.Masks[i]);
        if (l.HeaderSize >= 108)
            Put32(head, 70, 0x73524742u); // sRGB
    }
    QByteArray table;
    if (l.HeaderSize == 40 && (l.Compression == BitFields || l.Compression == AlphaBitFields)) {
        table.resize(l.Compression == AlphaBitFields ? 16 : 12);
        for (int i = 0; i < table.size() / 4; ++i)
            Put32(table, 4 * i, l.Masks[i]);
    }
    for (QRgb c : l.Palette) {
        table += static_cast<char>(qBlue(c));
        table += static_cast<char>(qGreen(c));
        table += static_cast<char>(qRed(c));
        if (!core)
            table += '\0';
    }
    QByteArray file = head + table;
    const std::uint32_t offset = l.DataOffset.value_or(static_cast<std::uint32_t>(file.size()));
    if (offset > static_cast<std::uint32_t>(file.size()))
        file += QByteArray(static_cast<qsizetype>(offset) - file.size(), '\x5A');
    Put32(file, 10, offset);
    file += l.Data;
    Put32(file, 2, l.FileSizeField.value_or(static_cast<std::uint32_t>(file.size())));
    return file;
}

// A picture of RLE codes (bits 8 or 4) with its palette.
inline Layout RleLayout(int width, int height, int bits, std::vector<QRgb> palette, QByteArray codes)
{
    Layout l;
    l.Width = width;
    l.Height = height;
    l.Bits = bits;
    l.Compression = bits == 8 ? Rle8 : Rle4;
    l.Palette = std::move(palette);
    l.Data = std::move(codes);
    return l;
}

// A picture of 16 or 32 bits with its masks (where the coding and header
// size store them) and its rows.
inline Layout FieldLayout(int width, int height, int bits, std::uint32_t coding, int headerSize,
                          std::array<std::uint32_t, 4> masks, QByteArray rows)
{
    Layout l;
    l.Width = width;
    l.Height = height;
    l.Bits = bits;
    l.Compression = coding;
    l.HeaderSize = headerSize;
    l.Masks = masks;
    l.Data = std::move(rows);
    return l;
}

// Plain rows, bottom-up unless topDown, each value packed in bits (1 to 32,
// little-endian within the pixel, most significant first below 8 bits) and
// every row padded to 4 bytes.
inline QByteArray Rows(int width, int height, int bits, const std::function<std::uint32_t(int x, int y)>& value,
                       bool topDown = false)
{
    const int stride = (width * bits + 31) / 32 * 4;
    QByteArray data(stride * height, '\0');
    for (int y = 0; y < height; ++y) {
        const int stored = topDown ? y : height - 1 - y;
        auto* row = reinterpret_cast<std::uint8_t*>(data.data()) + stride * stored;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = value(x, y);
            if (bits < 8) {
                const int shift = 8 - bits * (x % (8 / bits) + 1);
                row[x * bits / 8] |= static_cast<std::uint8_t>(v << shift);
            } else {
                for (int i = 0; i < bits / 8; ++i)
                    row[x * bits / 8 + i] = static_cast<std::uint8_t>(v >> (8 * i));
            }
        }
    }
    return data;
}

// A channel's value scaled to 8 bits as value x 255 / largest, rounded.
inline int Scaled(std::uint32_t value, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const double largest = double(mask >> shift);
    return static_cast<int>(std::lround(double((value & mask) >> shift) * 255.0 / largest));
}

// A colour with alpha over white, rounded.
inline QRgb OverWhite(QRgb c)
{
    const double a = qAlpha(c) / 255.0;
    auto over = [a](int v) { return static_cast<int>(std::lround(v * a + 255.0 * (1.0 - a))); };
    return qRgb(over(qRed(c)), over(qGreen(c)), over(qBlue(c)));
}

const QRgb White = qRgb(255, 255, 255);

} // namespace bmpfixture
