#include "platform/JpegInspection.h"

#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "platform/JpegLayout.h"

#include <algorithm>
#include <array>

bool IsWholeJpeg(const QByteArray& bytes, QString* why)
{
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    JpegImage jpeg;
    Bitmap eighth;
    // The smallest decode still reads every coefficient, so damage anywhere shows.
    if (!jpeg.LoadFromBytes(bytes) || !jpeg.DecodeScaled(eighth, 1))
        return fail(jpeg.ErrorText);
    if (jpeg.Incomplete())
        return fail(jpeg.ErrorText);
    const qsizetype n = bytes.size();
    if (n < 4 || static_cast<unsigned char>(bytes[n - 2]) != 0xFF || static_cast<unsigned char>(bytes[n - 1]) != 0xD9)
        return fail(QStringLiteral("JPEG error: the data does not end with the end-of-image marker"));
    // The players walk the header before they decode: what the decoder
    // forgives on its way (bytes between segments) they do not.
    QString refused;
    if (!PlayersTakeJpeg(bytes, &refused))
        return fail(QStringLiteral("JPEG error: ") + refused);
    return true;
}

bool PlayersTakeJpeg(const QByteArray& bytes, QString* why)
{
    jpeglayout::Frame frame;
    const char* refused = jpeglayout::CheckWhole(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                 static_cast<std::size_t>(bytes.size()), frame);
    if (refused && why)
        *why = QStringLiteral("the picture ") + QString::fromLatin1(refused);
    return refused == nullptr;
}

int JpegQualityOf(const QByteArray& bytes)
{
    static constexpr std::array<int, 64> Luminance = {
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40, 57,
        69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
        81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    const auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const qsizetype n = bytes.size();
    qsizetype pos = 2;
    while (pos + 4 <= n && at(pos) == 0xFF) {
        const unsigned marker = at(pos + 1);
        const qsizetype length = (qsizetype(at(pos + 2)) << 8) | at(pos + 3);
        if (marker == 0xDA || length < 2 || pos + 2 + length > n)
            break;
        // A table segment may hold several tables; 8-bit ones take 65 bytes.
        for (qsizetype t = pos + 4; marker == 0xDB && t + 65 <= pos + 2 + length && (at(t) >> 4) == 0; t += 65) {
            if ((at(t) & 0x0F) != 0)
                continue;
            // The table is stored in zig-zag order: the values are compared
            // as a set, which tells the qualities apart just as well.
            std::array<int, 64> stored{};
            for (qsizetype k = 0; k < 64; ++k)
                stored[static_cast<std::size_t>(k)] = at(t + 1 + k);
            std::sort(stored.begin(), stored.end());
            for (int q = 1; q <= 100; ++q) {
                const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
                std::array<int, 64> expected{};
                for (std::size_t k = 0; k < 64; ++k)
                    expected[k] = std::clamp((Luminance[k] * scale + 50) / 100, 1, 255);
                std::sort(expected.begin(), expected.end());
                if (expected == stored)
                    return q;
            }
            return 0;
        }
        pos += 2 + length;
    }
    return 0;
}
