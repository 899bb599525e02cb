/*
 * Packs numbers into the layout SWF records use. Bit fields gather in bitBuffer_ and go out as a
 * byte once eight bits are there, while the byte-wise writers call Align first, which pads a
 * half-filled byte with zeros. Rect, Matrix and ColorTransformAlpha build their records from these
 * and size their fields with SwfSignedBits; SwfTag puts the header before a finished body. Code
 * that ends on bit fields must call Align before Data, or the last bits are missing.
 */
#include "flash/SwfBits.h"

#include <algorithm>
#include <cmath>

void SwfBuffer::U8(unsigned v)
{
    Align();
    data_.append(static_cast<char>(v & 0xFF));
}

// Low byte first: 0x1234 goes out as 34 12, U8 masking off what lies above a byte.
void SwfBuffer::U16(unsigned v)
{
    U8(v);
    U8(v >> 8);
}

void SwfBuffer::U32(std::uint32_t v)
{
    U16(v & 0xFFFF);
    U16(v >> 16);
}

void SwfBuffer::Bytes(const void* data, std::size_t size)
{
    Align();
    data_.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
}

void SwfBuffer::UBits(std::uint32_t value, int bits)
{
    for (int i = bits - 1; i >= 0; --i) {
        bitBuffer_ = (bitBuffer_ << 1) | ((value >> i) & 1);
        if (++bitCount_ == 8) {
            data_.append(static_cast<char>(bitBuffer_ & 0xFF));
            bitBuffer_ = 0;
            bitCount_ = 0;
        }
    }
}

void SwfBuffer::SBits(std::int32_t value, int bits)
{
    UBits(static_cast<std::uint32_t>(value), bits);
}

void SwfBuffer::Align()
{
    if (bitCount_ > 0)
        UBits(0, 8 - bitCount_);
}

// The sign bit is counted: 0 and -1 need 1 bit, 1 needs 2, 255 and -256 need 9.
int SwfSignedBits(std::int64_t value)
{
    int bits = 1;
    while (value < -(std::int64_t(1) << (bits - 1)) || value >= (std::int64_t(1) << (bits - 1)))
        ++bits;
    return bits;
}

void SwfBuffer::Rect(int xMin, int xMax, int yMin, int yMax)
{
    const int bits = std::max({SwfSignedBits(xMin), SwfSignedBits(xMax), SwfSignedBits(yMin), SwfSignedBits(yMax)});
    Align();
    UBits(static_cast<std::uint32_t>(bits), 5);
    SBits(xMin, bits);
    SBits(xMax, bits);
    SBits(yMin, bits);
    SBits(yMax, bits);
    Align();
}

namespace {

std::int32_t Fixed16(double v)
{
    // The clamp keeps the product within 32 bits; 0.5 becomes 32768.
    return static_cast<std::int32_t>(std::lround(std::clamp(v, -32767.0, 32767.0) * 65536.0));
}

} // namespace

void SwfBuffer::Matrix(const SwfMatrix& m, int unitsPerPixel)
{
    Align();
    const std::int32_t a = Fixed16(m.A), b = Fixed16(m.B), c = Fixed16(m.C), d = Fixed16(m.D);
    const bool scale = a != 65536 || d != 65536;
    UBits(scale ? 1 : 0, 1);
    if (scale) {
        const int bits = std::max(SwfSignedBits(a), SwfSignedBits(d));
        UBits(static_cast<std::uint32_t>(bits), 5);
        SBits(a, bits);
        SBits(d, bits);
    }
    const bool rotate = b != 0 || c != 0;
    UBits(rotate ? 1 : 0, 1);
    if (rotate) {
        const int bits = std::max(SwfSignedBits(b), SwfSignedBits(c));
        UBits(static_cast<std::uint32_t>(bits), 5);
        SBits(b, bits);
        SBits(c, bits);
    }
    const auto tx = static_cast<std::int32_t>(std::lround(std::clamp(m.Tx * unitsPerPixel, -1.0e9, 1.0e9)));
    const auto ty = static_cast<std::int32_t>(std::lround(std::clamp(m.Ty * unitsPerPixel, -1.0e9, 1.0e9)));
    const int bits = (tx == 0 && ty == 0) ? 0 : std::max(SwfSignedBits(tx), SwfSignedBits(ty));
    UBits(static_cast<std::uint32_t>(bits), 5);
    if (bits > 0) {
        SBits(tx, bits);
        SBits(ty, bits);
    }
    Align();
}

void SwfBuffer::ColorTransformAlpha(int mulR, int mulG, int mulB, int mulA)
{
    Align();
    UBits(0, 1); // no add terms
    UBits(1, 1); // multiply terms
    // An unchanged multiplier of 256 takes 10 bits. The width goes into a four-bit field, so it
    // must not pass 15.
    const int bits = std::max({SwfSignedBits(mulR), SwfSignedBits(mulG), SwfSignedBits(mulB), SwfSignedBits(mulA)});
    UBits(static_cast<std::uint32_t>(bits), 4);
    SBits(mulR, bits);
    SBits(mulG, bits);
    SBits(mulB, bits);
    SBits(mulA, bits);
    Align();
}

QByteArray SwfTag(std::uint16_t code, const QByteArray& body, bool longForm)
{
    SwfBuffer tag;
    // The short form keeps the length in the low six bits, where 63 announces a 32-bit length
    // instead.
    if (!longForm && body.size() < 63) {
        tag.U16(static_cast<unsigned>(code << 6) | static_cast<unsigned>(body.size()));
    } else {
        tag.U16(static_cast<unsigned>(code << 6) | 0x3F);
        tag.U32(static_cast<std::uint32_t>(body.size()));
    }
    tag.Bytes(body);
    return tag.Data();
}
