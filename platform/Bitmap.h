#pragma once
// A device-independent bitmap with the memory layout the picture code relies on:
// rows of palette bytes (8 bits), of blue, green, red (24 bits) or of blue, green,
// red, alpha (32 bits), each row padded to a multiple of 4 bytes, row 0 the top
// row. It is backed by a QImage, so a Canvas can draw on it and Qt can show it.
#include "platform/DelphiMath.h"

#include <QImage>
#include <QVector>

#include <cstdint>

enum class PixelFormat { pf8bit, pf24bit, pf32bit };

class Bitmap {
public:
    // An empty 24-bit bitmap.
    Bitmap();
    // A bitmap of the given size, filled white (palette index 255 at 8 bits,
    // alpha 255 at 32 bits). A size that cannot be allocated leaves it empty.
    Bitmap(int width, int height, PixelFormat format = PixelFormat::pf24bit);

    // A bitmap of the given size (8 bits with the grey palette) whose every
    // byte is value, written once: 0 gives black, at 32 bits transparent.
    // Empty when the size is below 1 or cannot be allocated.
    static Bitmap Filled(int width, int height, PixelFormat format, std::uint8_t value);
    // A bitmap whose pixel bytes are not set: for a caller that writes every
    // pixel at once (decoders), which spares filling memory twice. Empty when
    // the memory cannot be had.
    static Bitmap Unfilled(int width, int height, PixelFormat format);

    // Changes the size. The old pixels stay at the top-left corner; new pixels
    // are white. Negative sizes count as 0. False (and an empty bitmap) when the
    // memory cannot be had.
    bool SetSize(int width, int height);
    // Converts the pixels to another format:
    //  to 24/32 bits: palette colours, alpha 255;
    //  32 to 24 bits: the alpha byte is dropped, colours kept as they are;
    //  to 8 bits: each colour becomes the index of the nearest palette entry
    //  (with the grey palette: the rounded mean of red, green and blue).
    void SetPixelFormat(PixelFormat format);

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    PixelFormat Format() const { return format_; }
    bool IsEmpty() const { return image_.isNull() || image_.width() == 0 || image_.height() == 0; }
    int BytesPerPixel() const;
    // Row stride in bytes, a multiple of 4.
    int BytesPerLine() const { return static_cast<int>(image_.bytesPerLine()); }

    // The bytes of row y (0 = top); nullptr when y is outside the bitmap.
    std::uint8_t* ScanLine(int y);
    const std::uint8_t* ScanLine(int y) const;

    // The 256 palette entries used at 8 bits (the grey palette unless set).
    // Changing the palette keeps the pixel bytes.
    QVector<QRgb> Palette() const { return palette_; }
    void SetPalette(const QVector<QRgb>& palette);

    // Sets every pixel to the colour (at 32 bits with alpha 255).
    void Fill(TColor color);

    // The backing image: Indexed8 with the palette, BGR888, or ARGB32
    // (not premultiplied; in memory B, G, R, A on little-endian machines).
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }
    // A copy for showing: RGB32 for 8 and 24 bits, ARGB32 (alpha honoured) for 32 bits.
    QImage ToQImage() const;
    // A bitmap of the given format from any image. Alpha is dropped at 8 and
    // 24 bits; an Indexed8 image keeps its indices and palette at 8 bits.
    static Bitmap FromQImage(const QImage& image, PixelFormat format);

    // Becomes a copy of source (size, format, palette, pixels).
    void Assign(const Bitmap& source) { *this = source; }
    // The pixels of the rectangle (what of it lies within the bitmap) in a
    // bitmap of their own, with the format and palette; empty when the
    // memory cannot be had.
    Bitmap Copy(const QRect& rect) const;

    // Index of the palette entry nearest to the colour.
    int NearestPaletteIndex(QRgb color) const;

private:
    static QImage::Format QtFormat(PixelFormat format);
    void ApplyResolution();

    QImage image_;
    PixelFormat format_ = PixelFormat::pf24bit;
    QVector<QRgb> palette_;
};

// 256 grey entries: entry v is (v, v, v).
QVector<QRgb> CreateGrayPalette();
// True when the palette is exactly the grey palette.
bool IsGrayPalette(const QVector<QRgb>& palette);
// Draws a picture over a 24-bit bitmap from its top-left corner (what of it
// lies within the bitmap): each colour byte c with alpha a over the byte b the
// bitmap holds becomes (c·a + b·(255 − a)) / 255, rounded; a picture without
// alpha replaces the pixels. Every reader of outside pictures blends through this.
void DrawPictureOver(Bitmap& bitmap, const QImage& picture);
// A picture as it is shown wherever it stands alone (a photo, a preview, a
// picture read from outside): a 24-bit bitmap of its size, its transparent
// parts drawn over white (DrawPictureOver). Pictures without alpha keep their
// colours. Empty when the image is null or the memory cannot be had.
Bitmap PictureOnWhite(const QImage& image);
// Makes the bitmap 8-bit with the grey palette, so each byte is a grey level.
// A bitmap of another format is converted first (nearest grey).
void ApplyGrayPalette(Bitmap& bitmap);
