#pragma once
// The building blocks of SWF tags: a byte buffer with the bit fields the
// format packs (most significant bit first), the records that use them
// (RECT, MATRIX, CXFORMWITHALPHA) and the tag header.
#include <QByteArray>

#include <cstdint>

// A 2D transform in pixels: x' = A·x + C·y + Tx, y' = B·x + D·y + Ty.
struct SwfMatrix {
    double A = 1, B = 0, C = 0, D = 1;
    double Tx = 0, Ty = 0;
    bool operator==(const SwfMatrix&) const = default;
    static SwfMatrix Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static SwfMatrix Scale(double sx, double sy, double x = 0, double y = 0) { return {sx, 0, 0, sy, x, y}; }
};

class SwfBuffer {
public:
    void U8(unsigned v);
    void U16(unsigned v);
    void U32(std::uint32_t v);
    void S16(int v) { U16(static_cast<unsigned>(v) & 0xFFFF); }
    void Bytes(const void* data, std::size_t size);
    void Bytes(const QByteArray& data) { Bytes(data.constData(), std::size_t(data.size())); }

    void UBits(std::uint32_t value, int bits);
    void SBits(std::int32_t value, int bits);
    // Ends a run of bit fields: the next field starts on a byte.
    void Align();

    // Twips.
    void Rect(int xMin, int xMax, int yMin, int yMax);
    // Pixels in, twips out; scale and rotation as 16.16 fixed point.
    void Matrix(const SwfMatrix& m, int unitsPerPixel);
    // Colour multipliers 8.8 (256 = unchanged), no add terms.
    void ColorTransformAlpha(int mulR, int mulG, int mulB, int mulA);

    const QByteArray& Data() const { return data_; }
    int Size() const { return static_cast<int>(data_.size()); }

private:
    QByteArray data_;
    std::uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
};

// Bits a signed field needs to hold value.
int SwfSignedBits(std::int64_t value);

// A whole tag: the short header for bodies under 63 bytes unless longForm.
QByteArray SwfTag(std::uint16_t code, const QByteArray& body, bool longForm = false);
