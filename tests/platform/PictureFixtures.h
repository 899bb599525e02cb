#pragma once
// Picture files of set layouts, written by the formats' own libraries (or,
// where no writer makes the layout, bit by bit here), for the readers' tests.
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "tests/ExifChunkFixture.h"
#include "tests/LibjpegWriter.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFloat16>
#include <QImage>
#include <QString>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace picturefixture {

// A picture with soft gradients and the hard edges of a checker of cell
// pixels: what photos and drawings hold. Opaque unless withAlpha (then alpha
// runs left to right).
inline QImage Pattern(int w, int h, bool withAlpha = false, int cell = 16)
{
    QImage image(w, h, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int r = (x * 255) / std::max(1, w - 1);
            const int g = (y * 255) / std::max(1, h - 1);
            const int b = ((x / cell + y / cell) % 2) ? 200 : 40;
            const int a = withAlpha ? (x * 255) / std::max(1, w - 1) : 255;
            image.setPixel(x, y, qRgba(r, g, b, a));
        }
    return image;
}

// The JPEG with the frame header of that marker (C0 baseline, C2
// progressive) announcing w x h instead; empty when it has none.
inline QByteArray WithAnnouncedSize(QByteArray bytes, char marker, int w, int h)
{
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF", 1) + marker);
    if (frame <= 0 || frame + 9 > bytes.size())
        return {};
    bytes[frame + 5] = char(h >> 8);
    bytes[frame + 6] = char(h & 0xFF);
    bytes[frame + 7] = char(w >> 8);
    bytes[frame + 8] = char(w & 0xFF);
    return bytes;
}

// A JPEG of 16 x 16 grey pixels whose frame header announces w x h: a few
// hundred bytes that a whole decode fills out to the announced picture.
inline QByteArray AnnouncingJpeg(int w, int h)
{
    QImage grey(16, 16, QImage::Format_RGB32);
    grey.fill(qRgb(90, 140, 60));
    JpegImage jpeg;
    if (!jpeg.Encode(Bitmap::FromQImage(grey, PixelFormat::pf24bit), 90))
        return {};
    return WithAnnouncedSize(jpeg.Bytes(), '\xC0', w, h);
}

// A progressive JPEG (4:2:0) of 16 x 16 pixels whose frame header announces
// w x h: a few hundred bytes whose whole decode would hold every coefficient
// of the announced picture, about 3 bytes a pixel, whatever size it is
// decoded at.
inline QByteArray AnnouncingProgressiveJpeg(int w, int h)
{
    const QByteArray small = libjpegwriter::Write(16, 16, 3, JCS_RGB, JCS_YCbCr, false, true, 90, [](int, unsigned char* row) {
        for (int x = 0; x < 16; ++x)
            row[3 * x] = 90, row[3 * x + 1] = static_cast<unsigned char>(140 + x), row[3 * x + 2] = 60;
    });
    return WithAnnouncedSize(small, '\xC2', w, h);
}

// A progressive grey JPEG of 16 x 16 pixels whose frame header announces
// w x h: its coefficients take 2 bytes a pixel, twice what a grey picture of
// that size holds decoded, so that at 16384 x 16383 the picture fits the
// limit a picture's pixels are held within while its coefficients do not.
inline QByteArray AnnouncingProgressiveGreyJpeg(int w, int h)
{
    const QByteArray small = libjpegwriter::Write(16, 16, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false, true, 90,
                                                  [](int, unsigned char* row) {
                                                      for (int x = 0; x < 16; ++x)
                                                          row[x] = static_cast<unsigned char>(90 + x);
                                                  });
    return WithAnnouncedSize(small, '\xC2', w, h);
}

// ---- PNG ----------------------------------------------------------------------

struct PngLayout {
    int ColorType = PNG_COLOR_TYPE_RGB;   // RGB, RGB_ALPHA, GRAY, GRAY_ALPHA, PALETTE
    int BitDepth = 8;                     // 8 or 16 (1..8 for palette and grey)
    bool Interlaced = false;
    bool ColourKey = false;               // a tRNS colour key (RGB or GRAY)
    QRgb Key = 0;                         // its colour at 8 bits (each sample times 257 at 16)
};

inline void PngWriteToVector(png_structp png, png_bytep data, std::size_t length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void PngFlush(png_structp) {}

// The picture in that layout. Grey takes the green channel; a palette the
// picture's colours (at most 256 of them, in order of appearance).
inline QByteArray PngBytes(const QImage& source, const PngLayout& layout)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWriteToVector, PngFlush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), layout.BitDepth, layout.ColorType,
                 layout.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<QRgb> palette;
    if (layout.ColorType == PNG_COLOR_TYPE_PALETTE) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb c = image.pixel(x, y);
                if (std::find(palette.begin(), palette.end(), c) == palette.end() && palette.size() < 256)
                    palette.push_back(c);
            }
        std::vector<png_color> colours;
        std::vector<png_byte> alphas;
        for (QRgb c : palette) {
            colours.push_back({png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
            alphas.push_back(png_byte(qAlpha(c)));
        }
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
        png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    if (layout.ColourKey) {
        const int scale = layout.BitDepth == 16 ? 257 : 1;
        png_color_16 key{};
        key.red = png_uint_16(qRed(layout.Key) * scale);
        key.green = png_uint_16(qGreen(layout.Key) * scale);
        key.blue = png_uint_16(qBlue(layout.Key) * scale);
        key.gray = png_uint_16(qGreen(layout.Key) * scale);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    const int passes = layout.Interlaced ? png_set_interlace_handling(png) : 1;
    const int channels = layout.ColorType == PNG_COLOR_TYPE_RGB         ? 3
                         : layout.ColorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : layout.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                         : 1;
    const int bytes = layout.BitDepth == 16 ? 2 : 1;
    std::vector<std::vector<png_byte>> rows(std::size_t(h), std::vector<png_byte>(std::size_t(w * channels * bytes) + 1));
    for (int y = 0; y < h; ++y) {
        std::vector<png_byte>& row = rows[std::size_t(y)];
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            if (layout.ColorType == PNG_COLOR_TYPE_PALETTE) {
                const int index = int(std::find(palette.begin(), palette.end(), c) - palette.begin());
                const int perByte = 8 / layout.BitDepth;
                row[std::size_t(x / perByte)] |= png_byte(index << (8 - layout.BitDepth * (x % perByte + 1)));
                continue;
            }
            if (layout.ColorType == PNG_COLOR_TYPE_GRAY && layout.BitDepth < 8) {
                const int levels = (1 << layout.BitDepth) - 1;
                const int v = (qGreen(c) * levels + 127) / 255;
                const int perByte = 8 / layout.BitDepth;
                row[std::size_t(x / perByte)] |= png_byte(v << (8 - layout.BitDepth * (x % perByte + 1)));
                continue;
            }
            int samples[4];
            int n = 0;
            if (layout.ColorType == PNG_COLOR_TYPE_GRAY || layout.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
                samples[n++] = qGreen(c);
            } else {
                samples[n++] = qRed(c);
                samples[n++] = qGreen(c);
                samples[n++] = qBlue(c);
            }
            if (channels == 2 || channels == 4)
                samples[n++] = qAlpha(c);
            for (int i = 0; i < n; ++i) {
                const std::size_t at = std::size_t((x * channels + i) * bytes);
                if (bytes == 2) {
                    row[at] = png_byte(samples[i]);
                    row[at + 1] = png_byte(samples[i]);
                } else {
                    row[at] = png_byte(samples[i]);
                }
            }
        }
    }
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y)
            png_write_row(png, rows[std::size_t(y)].data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
}

// ---- TIFF ---------------------------------------------------------------------

struct TiffLayout {
    int Compression = COMPRESSION_NONE;   // NONE, LZW, ADOBE_DEFLATE, PACKBITS, JPEG
    bool Tiled = false;                    // TileSide x TileSide tiles
    int RowsPerStrip = 8;
    bool Alpha = false;                    // colours + alpha (associated unless Unassociated)
    bool Grey = false;                     // grey (green channel)
    bool SeparatePlanes = false;
    // PHOTOMETRIC_PALETTE (a 6 x 6 x 6 cube), PHOTOMETRIC_SEPARATED (CMYK),
    // PHOTOMETRIC_YCBCR; -1: RGB, or grey as Grey says.
    int Photometric = -1;
    int SubsampleAcross = 1;               // YCbCr chroma subsampling
    int SubsampleDown = 1;
    bool Unassociated = false;
    int Orientation = ORIENTATION_TOPLEFT;
    int TileSide = 16;
};

// The 8-bit samples of one pixel in that layout: RGB, grey, a palette index
// or CMYK (YCbCr: its RGB), then alpha; colours premultiplied when alpha is
// associated.
inline std::vector<int> TiffSamplesOf(QRgb straight, const TiffLayout& layout)
{
    const QRgb c = layout.Alpha && !layout.Unassociated ? qPremultiply(straight) : straight;
    std::vector<int> samples;
    switch (layout.Photometric) {
    case PHOTOMETRIC_PALETTE:
        samples = {((qRed(c) + 25) / 51) * 36 + ((qGreen(c) + 25) / 51) * 6 + (qBlue(c) + 25) / 51};
        break;
    case PHOTOMETRIC_SEPARATED: {
        const int k = (255 - std::max({qRed(c), qGreen(c), qBlue(c)})) / 2;
        samples = {255 - qRed(c) - k, 255 - qGreen(c) - k, 255 - qBlue(c) - k, k};
        break;
    }
    default:
        samples = layout.Grey ? std::vector<int>{qGreen(c)} : std::vector<int>{qRed(c), qGreen(c), qBlue(c)};
        break;
    }
    if (layout.Alpha)
        samples.push_back(qAlpha(c));
    return samples;
}

// The bytes of one strip or tile (rows y0.., columns x0.., w x h of them)
// as libtiff takes them for encoding: every sample (or plane's samples) of
// each row; YCbCr without JPEG in blocks of SubsampleAcross x SubsampleDown
// lumas and their two chromas. Pixels past the picture repeat its edge.
inline std::vector<unsigned char> TiffPiece(const QImage& image, const TiffLayout& layout, int x0, int y0, int w,
                                            int h, int plane)
{
    const auto at = [&](int x, int y) {
        return image.pixel(std::min(x, image.width() - 1), std::min(y, image.height() - 1));
    };
    std::vector<unsigned char> out;
    if (layout.Photometric == PHOTOMETRIC_YCBCR && layout.Compression != COMPRESSION_JPEG) {
        const int across = layout.SubsampleAcross, down = layout.SubsampleDown;
        for (int by = 0; by < (h + down - 1) / down; ++by)
            for (int bx = 0; bx < (w + across - 1) / across; ++bx) {
                double cb = 0, cr = 0;
                for (int j = 0; j < down; ++j)
                    for (int i = 0; i < across; ++i) {
                        // Rows past the piece repeat its last row.
                        const QRgb c = at(x0 + bx * across + i, y0 + std::min(by * down + j, h - 1));
                        const double luma = 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
                        out.push_back(static_cast<unsigned char>(std::lround(luma)));
                        cb += (qBlue(c) - luma) / 1.772 + 128;
                        cr += (qRed(c) - luma) / 1.402 + 128;
                    }
                out.push_back(static_cast<unsigned char>(std::clamp(std::lround(cb / (across * down)), 0L, 255L)));
                out.push_back(static_cast<unsigned char>(std::clamp(std::lround(cr / (across * down)), 0L, 255L)));
            }
        return out;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::vector<int> samples = TiffSamplesOf(at(x0 + x, y0 + y), layout);
            if (layout.SeparatePlanes)
                out.push_back(static_cast<unsigned char>(samples[std::size_t(plane)]));
            else
                for (int v : samples)
                    out.push_back(static_cast<unsigned char>(v));
        }
    return out;
}

// Writes the picture in that layout, 8 bits a sample, through libtiff's
// encoders.
inline bool WriteTiff(const QString& path, const QImage& source, const TiffLayout& layout)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    const int samples = int(TiffSamplesOf(0, layout).size());
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 layout.Photometric >= 0 ? layout.Photometric : layout.Grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.SeparatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, layout.Orientation);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.Compression);
    if (layout.Photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, layout.SubsampleAcross, layout.SubsampleDown);
    if (layout.Compression == COMPRESSION_JPEG) {
        TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 80);
        if (layout.Photometric == PHOTOMETRIC_YCBCR)
            TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (layout.Alpha) {
        const uint16_t extra = layout.Unassociated ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (layout.Photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> red(256), green(256), blue(256);
        for (int i = 0; i < 216; ++i) {
            red[std::size_t(i)] = uint16_t((i / 36) * 51 * 257);
            green[std::size_t(i)] = uint16_t(((i / 6) % 6) * 51 * 257);
            blue[std::size_t(i)] = uint16_t((i % 6) * 51 * 257);
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    const int planes = layout.SeparatePlanes ? samples : 1;
    bool ok = true;
    if (layout.Tiled) {
        const int side = layout.TileSide;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, side);
        for (int plane = 0; plane < planes; ++plane)
            for (int ty = 0; ty < h; ty += side)
                for (int tx = 0; tx < w; tx += side) {
                    std::vector<unsigned char> piece = TiffPiece(image, layout, tx, ty, side, side, plane);
                    ok &= TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, uint32_t(tx), uint32_t(ty), 0, uint16_t(plane)),
                                               piece.data(), tmsize_t(piece.size())) >= 0;
                }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.RowsPerStrip);
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < h; y += layout.RowsPerStrip) {
                const int rows = std::min(layout.RowsPerStrip, h - y);
                std::vector<unsigned char> piece = TiffPiece(image, layout, 0, y, w, rows, plane);
                ok &= TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, uint32_t(y), uint16_t(plane)), piece.data(),
                                            tmsize_t(piece.size())) >= 0;
            }
    }
    TIFFClose(tiff);
    return ok;
}

// A TIFF of plain samples of any width: grey, RGB, CMYK or palette indices,
// unsigned or signed integers or floating point (16, 32 or 64 bits),
// optionally with an alpha sample.
struct TiffSampleLayout {
    int Photometric = PHOTOMETRIC_MINISBLACK;   // MINISBLACK, MINISWHITE, RGB, SEPARATED, PALETTE
    int Bits = 16;
    bool Float = false;
    int Alpha = 0;                               // 0, EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNASSALPHA
    int Compression = COMPRESSION_NONE;
    int Predictor = 1;
    bool SeparatePlanes = false;
    bool Tiled = false;                          // 16 x 16 tiles
    int RowsPerStrip = 5;
    int Orientation = ORIENTATION_TOPLEFT;
    bool Signed = false;                         // two's complement integers
    // With Alpha 0: one more sample after the colours, of no declared kind
    // (ExtraSamples 0), or with Untagged of no ExtraSamples tag at all.
    bool Unspecified = false;
    bool Untagged = false;
};

// The colour map of a palette page of that many bits: red rising with the
// index, green falling, blue scattered; all 16-bit colours.
inline void TiffPaletteMap(int bits, std::vector<uint16_t>& red, std::vector<uint16_t>& green,
                           std::vector<uint16_t>& blue)
{
    const std::size_t entries = std::size_t(1) << bits;
    red.resize(entries);
    green.resize(entries);
    blue.resize(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        red[i] = uint16_t(i * 65535 / (entries - 1));
        green[i] = uint16_t(65535 - red[i]);
        blue[i] = uint16_t((i * 40503 + 12345) & 0xFFFF);
    }
}

// Writes a w x h page whose sample c of pixel x, y is value(x, y, c): 0..1
// spread over the samples' full range (floating point as it is; signed
// integers from the most negative value up, so that the same values stored
// unsigned are the same picture).
inline bool WriteTiffSamples(const QString& path, int w, int h, const TiffSampleLayout& layout,
                             const std::function<double(int, int, int)>& value)
{
    const int colours = layout.Photometric == PHOTOMETRIC_RGB ? 3 : layout.Photometric == PHOTOMETRIC_SEPARATED ? 4 : 1;
    const int samples = colours + (layout.Alpha || layout.Unspecified ? 1 : 0);
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.Bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT,
                 layout.Float ? SAMPLEFORMAT_IEEEFP : layout.Signed ? SAMPLEFORMAT_INT : SAMPLEFORMAT_UINT);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.Photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.SeparatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.Compression);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, layout.Orientation);
    if (layout.Predictor != 1)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, layout.Predictor);
    if (layout.Alpha || (layout.Unspecified && !layout.Untagged)) {
        const uint16_t extra = uint16_t(layout.Alpha);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (layout.Photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> red, green, blue;
        TiffPaletteMap(layout.Bits, red, green, blue);
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    const int side = 16;
    const int pieceW = layout.Tiled ? side : w, pieceH = layout.Tiled ? side : layout.RowsPerStrip;
    if (layout.Tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, side);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.RowsPerStrip);
    }
    const int planes = layout.SeparatePlanes ? samples : 1, perPixel = layout.SeparatePlanes ? 1 : samples;
    const std::size_t rowBytes = (std::size_t(pieceW) * std::size_t(perPixel) * std::size_t(layout.Bits) + 7) / 8;
    const std::uint64_t most = layout.Bits >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << layout.Bits) - 1;
    bool ok = true;
    for (int plane = 0; plane < planes; ++plane)
        for (int y0 = 0; y0 < h; y0 += pieceH)
            for (int x0 = 0; x0 < w; x0 += pieceW) {
                const int rows = layout.Tiled ? side : std::min(pieceH, h - y0);
                std::vector<unsigned char> piece(rowBytes * std::size_t(rows), 0);
                for (int r = 0; r < rows; ++r)
                    for (int x = 0; x < pieceW; ++x)
                        for (int s = 0; s < perPixel; ++s) {
                            const int channel = layout.SeparatePlanes ? plane : s;
                            const double v = value(std::min(x0 + x, w - 1), std::min(y0 + r, h - 1), channel);
                            unsigned char* row = piece.data() + std::size_t(r) * rowBytes;
                            const std::size_t index = std::size_t(x) * std::size_t(perPixel) + std::size_t(s);
                            if (layout.Float) {
                                if (layout.Bits == 16) {
                                    const uint16_t half = std::bit_cast<uint16_t>(qfloat16(float(v)));
                                    std::memcpy(row + index * 2, &half, 2);
                                } else if (layout.Bits == 64) {
                                    std::memcpy(row + index * 8, &v, 8);
                                } else {
                                    const float f = float(v);
                                    std::memcpy(row + index * 4, &f, 4);
                                }
                                continue;
                            }
                            std::uint64_t n = std::uint64_t(std::llround(std::clamp(v, 0.0, 1.0) * double(most)));
                            // Two's complement: the sign bit turned over.
                            if (layout.Signed)
                                n ^= std::uint64_t(1) << (layout.Bits - 1);
                            if (layout.Bits == 16) {
                                const uint16_t u = uint16_t(n);
                                std::memcpy(row + index * 2, &u, 2);
                            } else if (layout.Bits == 32) {
                                const uint32_t u = uint32_t(n);
                                std::memcpy(row + index * 4, &u, 4);
                            } else if (layout.Bits == 24) {
                                for (int b = 0; b < 3; ++b)
                                    row[index * 3 + std::size_t(b)] = static_cast<unsigned char>(n >> (8 * b));
                            } else {
                                // Packed from the row's first bit on, the highest bit first.
                                for (int b = 0; b < layout.Bits; ++b)
                                    if ((n >> (layout.Bits - 1 - b)) & 1) {
                                        const std::size_t bit = index * std::size_t(layout.Bits) + std::size_t(b);
                                        row[bit / 8] |= static_cast<unsigned char>(0x80 >> (bit % 8));
                                    }
                            }
                        }
                ok &= (layout.Tiled ? TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, uint32_t(x0), uint32_t(y0), 0, uint16_t(plane)),
                                                           piece.data(), tmsize_t(piece.size()))
                                    : TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, uint32_t(y0), uint16_t(plane)),
                                                            piece.data(), tmsize_t(piece.size()))) >= 0;
            }
    TIFFClose(tiff);
    return ok;
}

// Where the strips (or tiles) of a TIFF libtiff wrote here lie in its bytes:
// the positions of its offset and byte count entries (classic little-endian
// TIFF, one directory; libtiff writes small counts as SHORT), to damage them.
struct TiffStripTable {
    struct Entry {
        qsizetype At = 0;
        int Width = 4;   // bytes: 2 for SHORT, 4 for LONG
    };
    std::vector<Entry> Offsets, Counts;

    static quint32 Read(const QByteArray& file, Entry e)
    {
        quint32 v = 0;
        for (int i = e.Width - 1; i >= 0; --i)
            v = (v << 8) | uchar(file[e.At + i]);
        return v;
    }
    // The value, cut to what the entry holds.
    static void Write(QByteArray& file, Entry e, quint32 v)
    {
        for (int i = 0; i < e.Width; ++i)
            file[e.At + i] = char((v >> (8 * i)) & 0xFF);
    }
};

inline TiffStripTable StripTableOf(const QByteArray& file)
{
    TiffStripTable table;
    const auto u16 = [&](qsizetype at) { return quint16(uchar(file[at]) | (uchar(file[at + 1]) << 8)); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | (quint32(u16(at + 2)) << 16); };
    if (file.size() < 8 || !file.startsWith(QByteArray("II*\0", 4)))
        return table;
    const qsizetype ifd = u32(4);
    const int entries = u16(ifd);
    for (int i = 0; i < entries; ++i) {
        const qsizetype entry = ifd + 2 + 12 * i;
        const quint16 tag = u16(entry), type = u16(entry + 2);
        const quint32 count = u32(entry + 4);
        const int width = type == TIFF_LONG ? 4 : type == TIFF_SHORT ? 2 : 0;
        std::vector<TiffStripTable::Entry>* into =
            tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_TILEOFFSETS        ? &table.Offsets
            : tag == TIFFTAG_STRIPBYTECOUNTS || tag == TIFFTAG_TILEBYTECOUNTS ? &table.Counts
                                                                              : nullptr;
        if (!into || !width)
            continue;
        const qsizetype first = qsizetype(count) * width <= 4 ? entry + 8 : qsizetype(u32(entry + 8));
        for (quint32 k = 0; k < count; ++k)
            into->push_back({first + width * qsizetype(k), width});
    }
    return table;
}

// A TIFF's bytes with one strip (or tile), the middle one, damaged.
enum class StripDamage { None, BytesChanged, CutShort, PastTheEnd, Empty };

inline const char* NameOf(StripDamage damage)
{
    switch (damage) {
    case StripDamage::None:
        return "whole";
    case StripDamage::BytesChanged:
        return "bytes of a strip changed";
    case StripDamage::CutShort:
        return "a strip cut to half its bytes";
    case StripDamage::PastTheEnd:
        return "a strip past the end of the file";
    case StripDamage::Empty:
        return "a strip of no bytes";
    }
    return "";
}

inline QByteArray Damaged(QByteArray file, StripDamage damage)
{
    const TiffStripTable table = StripTableOf(file);
    if (damage == StripDamage::None || table.Offsets.empty() || table.Counts.size() != table.Offsets.size())
        return file;
    const std::size_t middle = table.Offsets.size() / 2;
    const quint32 offset = TiffStripTable::Read(file, table.Offsets[middle]);
    const quint32 count = TiffStripTable::Read(file, table.Counts[middle]);
    switch (damage) {
    case StripDamage::BytesChanged:
        for (quint32 i = count / 3; i < std::min(count, count / 3 + 6); ++i)
            file[qsizetype(offset + i)] = char(file[qsizetype(offset + i)] ^ 0x5A);
        break;
    case StripDamage::CutShort:
        TiffStripTable::Write(file, table.Counts[middle], count / 2);
        break;
    case StripDamage::PastTheEnd:
        TiffStripTable::Write(file, table.Offsets[middle], quint32(file.size() + 64));
        break;
    case StripDamage::Empty:
        TiffStripTable::Write(file, table.Counts[middle], 0);
        break;
    case StripDamage::None:
        break;
    }
    return file;
}

// A classic little-endian TIFF written entry by entry: uncompressed, 8 bits
// a sample, in strips of rowsPerStrip rows at the given offsets into data
// (laid after the directory) with the given byte counts (fewer of them than
// strips: libtiff takes the others as empty), padded with zeros to at least
// minimumBytes.
inline QByteArray TinyTiff(quint32 w, quint32 h, quint16 photometric, quint16 samples, quint32 rowsPerStrip,
                           const std::vector<quint32>& offsets, const std::vector<quint32>& counts,
                           const QByteArray& data, int minimumBytes = 0)
{
    QByteArray b("II*\0\x08\0\0\0", 8);
    const auto put16 = [&](quint16 v) { b += char(v & 0xFF); b += char(v >> 8); };
    const auto put32 = [&](quint32 v) { put16(quint16(v & 0xFFFF)); put16(quint16(v >> 16)); };
    const int entries = 8;
    const quint32 after = 8 + 2 + entries * 12 + 4;
    const quint32 bitsAt = after, offsetsAt = bitsAt + (samples > 2 ? 2 * samples : 0);
    const quint32 countsAt = offsetsAt + (offsets.size() > 1 ? 4 * quint32(offsets.size()) : 0);
    const quint32 dataAt = countsAt + (counts.size() > 1 ? 4 * quint32(counts.size()) : 0);
    const auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        put16(tag);
        put16(type);
        put32(count);
        put32(value);
    };
    put16(entries);
    entry(TIFFTAG_IMAGEWIDTH, TIFF_LONG, 1, w);
    entry(TIFFTAG_IMAGELENGTH, TIFF_LONG, 1, h);
    entry(TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, samples, samples > 2 ? bitsAt : 8 | (samples == 2 ? 8 << 16 : 0));
    entry(TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, photometric);
    entry(TIFFTAG_STRIPOFFSETS, TIFF_LONG, quint32(offsets.size()),
          offsets.size() > 1 ? offsetsAt : dataAt + offsets.front());
    entry(TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, samples);
    entry(TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1, rowsPerStrip);
    entry(TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, quint32(counts.size()), counts.size() > 1 ? countsAt : counts.front());
    put32(0);
    if (samples > 2)
        for (int i = 0; i < samples; ++i)
            put16(8);
    if (offsets.size() > 1)
        for (quint32 offset : offsets)
            put32(dataAt + offset);
    if (counts.size() > 1)
        for (quint32 count : counts)
            put32(count);
    b += data;
    if (b.size() < minimumBytes)
        b += QByteArray(minimumBytes - b.size(), '\0');
    return b;
}

// An uncompressed CMYK TIFF of 122 bytes announcing w x h pixels in strips
// of one row, its one strip of 4 bytes lying past its end (or, stripInFile,
// after its directory; libtiff takes every other strip as empty), padded
// with zeros to at least minimumBytes.
inline QByteArray TiffAnnouncing(quint32 w, quint32 h, int minimumBytes = 0, bool stripInFile = false)
{
    return TinyTiff(w, h, PHOTOMETRIC_SEPARATED, 4, 1, {stripInFile ? 0u : 0x00EA0000u}, {4},
                    QByteArray("\x01\x01\x80\x00", 4), minimumBytes);
}

// A fax page of w x h pixels (0 is white) in one strip, opened for writing
// with the given CCITT compression.
inline TIFF* NewFaxTiff(const QString& path, int w, int h, int compression)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return nullptr;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, h);
    return tiff;
}

// A 1-D fax picture (modified Huffman, TIFF compression 2) whose rows
// follow each other without end-of-line codes, each starting on a byte: 16
// pixels wide, rows high (at least 10), white with a black bar (columns 4-11)
// over rows 3-8. Its data ends inside its last row, which is white. Written
// bit by bit, as no writer makes it. Qt's reader refuses it ("Unable to read
// image data"); libtiff warns and gives the picture.
inline bool WriteFaxTiffWithoutEol(const QString& path, int rows = 12)
{
    std::string bits;
    for (int y = 0; y < rows; ++y) {
        bits += (y >= 3 && y < 9) ? std::string("1011") + "000101" + "1011"  // white 4, black 8, white 4
                                  : std::string("101010");                    // white 16
        while (bits.size() % 8)
            bits += '0';
    }
    std::vector<unsigned char> data;
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        unsigned char b = 0;
        for (std::size_t k = 0; k < 8; ++k)
            b = static_cast<unsigned char>((b << 1) | (bits[i + k] == '1'));
        data.push_back(b);
    }
    data.pop_back();
    TIFF* tiff = NewFaxTiff(path, 16, rows, COMPRESSION_CCITTRLE);
    if (!tiff)
        return false;
    const bool ok = TIFFWriteRawStrip(tiff, 0, data.data(), tmsize_t(data.size())) >= 0;
    TIFFClose(tiff);
    return ok;
}

// That fax's picture: black over columns 4-11 of rows 3-8, else white.
inline bool FaxPixelIsBlack(int x, int y)
{
    return y >= 3 && y < 9 && x >= 4 && x < 12;
}

// Whether the page is 8-bit grey with an unassociated alpha in one plane.
inline bool StoresStraightGrey(TIFF* tiff)
{
    uint16_t photometric = 0, bits = 1, planar = PLANARCONFIG_CONTIG, extras = 0;
    uint16_t* kinds = nullptr;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    return (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && bits == 8 &&
           planar == PLANARCONFIG_CONTIG && TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras >= 1 &&
           kinds[0] == EXTRASAMPLE_UNASSALPHA;
}

// libtiff's whole decode of the first page, premultiplied, stopping at the
// first strip that does not decode; a null picture where it refuses the page.
// The page comes as stored, its first row on top: libtiff is asked for the
// page's own orientation, so that it mirrors nothing (the turn the
// orientation asks for is the orientation rule's, as for every format).
// A page whose strips fail only where libtiff warns (a fax whose data ends
// early: its decoder fills the rest) is its decode going on past them, as
// libtiff's tools show it.
inline QImage LibtiffPicture(const QString& path)
{
    // Its complaints about damaged files are not the test's output.
    static bool errors = false, warnings = false;
    std::vector<uint32_t> raster;
    uint32_t w = 0, h = 0;
    // Its pixels are premultiplied but for 8-bit grey with an unassociated
    // alpha in one plane, which its routine for grey and alpha
    // (putagreytile) hands on as stored; the colours over an associated alpha
    // come as stored, and a premultiplied picture holds one above its alpha
    // at its alpha.
    bool straightGrey = false;
    const auto decode = [&](int stop) {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(
            options, [](TIFF*, void*, const char*, const char*, va_list) { return errors = true, 1; }, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(
            options, [](TIFF*, void*, const char*, const char*, va_list) { return warnings = true, 1; }, nullptr);
        TIFF* tiff = TIFFOpenExt(QFile::encodeName(path).constData(), "r", options);
        TIFFOpenOptionsFree(options);
        if (!tiff)
            return false;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
        uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
        straightGrey = StoresStraightGrey(tiff);
        raster.assign(std::size_t(w) * h, 0u);
        errors = warnings = false;
        const bool read = TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), orientation, stop);
        TIFFClose(tiff);
        return read;
    };
    if (!decode(1) && !(decode(0) && warnings && !errors))
        return {};
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = raster[std::size_t(y) * w + x];
            const int a = int(TIFFGetA(p));
            // Premultiplied to the nearest, as the program holds stored samples.
            const auto held = [&](int c) { return straightGrey ? (c * a + 127) / 255 : std::min(c, a); };
            image.setPixel(int(x), int(y),
                           qRgba(held(int(TIFFGetR(p))), held(int(TIFFGetG(p))), held(int(TIFFGetB(p))), a));
        }
    return image;
}

// The TIFF file opened by libtiff with its complaints kept quiet (damaged
// files are not the test's output); null when it does not open.
inline TIFF* OpenTiffQuietly(const QString& path)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; }, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; }, nullptr);
    TIFF* tiff = TIFFOpenExt(QFile::encodeName(path).constData(), "r", options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

// Whether libtiff's RGBA reader shows the first page's samples as they are:
// unsigned integers (SampleFormat 1, or 4, untyped), which it takes every
// sample for, or the LogLuv and LogL pages its SGILog codec converts for it;
// but not grey or palette pages of more than one sample a pixel, of which
// its routines misread some layouts (tiles the page's width leaves partial,
// 16-bit grey with an alpha, grey whose 0 is white in planes). Of any other
// page its whole decode shows another picture than the page holds.
inline bool LibtiffShowsTheSamples(const QString& path)
{
    TIFF* tiff = OpenTiffQuietly(path);
    if (!tiff)
        return false;
    uint16_t format = SAMPLEFORMAT_UINT, photometric = 0, compression = COMPRESSION_NONE, samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFClose(tiff);
    const bool sgiLog = (photometric == PHOTOMETRIC_LOGLUV || photometric == PHOTOMETRIC_LOGL) &&
                        (compression == COMPRESSION_SGILOG || compression == COMPRESSION_SGILOG24);
    const bool greyOrPalette = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
                               photometric == PHOTOMETRIC_PALETTE;
    return (format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID || sgiLog) && !(greyOrPalette && samples > 1);
}

// A grey page of 8- or 16-bit unsigned samples, with one extra sample or
// none, in strips or tiles, in one plane or two, as stored (its first row on
// top, whatever its orientation), as libtiff's own samples give it (TIFFReadEncodedStrip, TIFFReadEncodedTile,
// each giving all its bytes):
// each sample scaled to 8 bits from its full range, grey whose 0 is white
// inverted, then premultiplied: by an unassociated alpha to the nearest, an
// associated one as stored and held at its alpha, an extra sample of no
// declared kind left out (opaque). A null picture for any other page, or one
// whose data libtiff does not decode.
inline QImage LibtiffGreySamples(const QString& path)
{
    TIFF* tiff = OpenTiffQuietly(path);
    if (!tiff)
        return {};
    uint32_t w = 0, h = 0, pieceW = 0, pieceH = 0;
    uint16_t photometric = 0, bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    uint16_t extras = 0;
    uint16_t* kinds = nullptr;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    const int kind = TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras >= 1 ? kinds[0] : 0;
    const bool tiled = TIFFIsTiled(tiff);
    if (tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &pieceW);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &pieceH);
    } else {
        pieceW = w;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &pieceH);
        pieceH = std::min(pieceH, h);
    }
    const bool separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
    if ((photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE) || (bits != 8 && bits != 16) ||
        samples < 1 || samples > 2 || format != SAMPLEFORMAT_UINT ||
        w == 0 || h == 0 || pieceW == 0 || pieceH == 0) {
        TIFFClose(tiff);
        return {};
    }
    const int perPixel = separate ? 1 : samples, bytes = bits / 8;
    const tmsize_t pieceSize = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    const std::size_t rowBytes = std::size_t(pieceW) * std::size_t(perPixel) * std::size_t(bytes);
    std::vector<std::vector<unsigned char>> planes(separate ? samples : 1,
                                                   std::vector<unsigned char>(std::size_t(pieceSize)));
    // Sample s of pixel x in row r of a piece, scaled to 8 bits.
    const auto sample = [&](int r, uint32_t x, int s) {
        const unsigned char* row = planes[separate ? std::size_t(s) : 0].data() + std::size_t(r) * rowBytes;
        const std::size_t at =
            (std::size_t(x) * std::size_t(perPixel) + std::size_t(separate ? 0 : s)) * std::size_t(bytes);
        if (bytes == 1)
            return int(row[at]);
        uint16_t v = 0;
        std::memcpy(&v, row + at, 2);
        return int((uint32_t(v) * 255 + 32767) / 65535);
    };
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    bool ok = true;
    for (uint32_t y0 = 0; ok && y0 < h; y0 += pieceH)
        for (uint32_t x0 = 0; ok && x0 < w; x0 += pieceW) {
            const tmsize_t whole = tiled ? pieceSize : tmsize_t(std::min(pieceH, h - y0)) * tmsize_t(rowBytes);
            for (std::size_t p = 0; p < planes.size(); ++p)
                ok &= (tiled ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x0, y0, 0, uint16_t(p)),
                                                   planes[p].data(), pieceSize)
                             : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, uint16_t(p)), planes[p].data(),
                                                    pieceSize)) == whole;
            for (uint32_t r = 0; ok && r < pieceH && y0 + r < h; ++r)
                for (uint32_t x = 0; x < pieceW && x0 + x < w; ++x) {
                    int grey = sample(int(r), x, 0);
                    if (photometric == PHOTOMETRIC_MINISWHITE)
                        grey = 255 - grey;
                    int a = 255;
                    if (samples == 2 && kind == EXTRASAMPLE_UNASSALPHA) {
                        a = sample(int(r), x, 1);
                        grey = (grey * a + 127) / 255;
                    } else if (samples == 2 && kind == EXTRASAMPLE_ASSOCALPHA) {
                        a = sample(int(r), x, 1);
                        grey = std::min(grey, a);
                    }
                    image.setPixel(int(x0 + x), int(y0 + r), qRgba(grey, grey, grey, a));
                }
        }
    TIFFClose(tiff);
    return ok ? image : QImage();
}

// A page of luminance in the SGILog codec (its samples given to libtiff as
// 16-bit integers: a log of the luminance, Y = 2^((L + 0.5) / 256 - 64), and
// for LogLuv the chromaticity u' and v' times 32768), as a w x h picture of
// luminances and colours made of the pixel's place.
struct SgiLogLayout {
    bool Luv = true;                      // LogLuv (3 samples), else LogL (1)
    int Compression = COMPRESSION_SGILOG; // or COMPRESSION_SGILOG24 (LogLuv only)
};

// Every kind of SGILog page: LogLuv in 32 and 24 bits, and LogL.
struct NamedSgiLogLayout {
    const char* What;
    SgiLogLayout Layout;
};
inline std::vector<NamedSgiLogLayout> SgiLogLayouts()
{
    return {{"LogLuv", {true, COMPRESSION_SGILOG}},
            {"LogLuv of 24 bits", {true, COMPRESSION_SGILOG24}},
            {"LogL", {false, COMPRESSION_SGILOG}}};
}

inline bool WriteSgiLogTiff(const QString& path, int w, int h, const SgiLogLayout& layout)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    const int samples = layout.Luv ? 3 : 1;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.Compression);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.Luv ? PHOTOMETRIC_LOGLUV : PHOTOMETRIC_LOGL);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_16BIT);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(std::max(1, h / 2)));
    std::vector<int16_t> row(std::size_t(w) * samples);
    bool written = true;
    for (int y = 0; y < h && written; ++y) {
        for (int x = 0; x < w; ++x) {
            int16_t* p = row.data() + std::size_t(x) * samples;
            // Luminances from 1/16 to 1, each a step of an eighth of a stop.
            p[0] = int16_t(256 * (64 - 4) + 32 * ((x * 5 + y * 3) % 33));
            if (layout.Luv) {
                p[1] = int16_t(32768 * (0.16 + 0.01 * ((x + 2 * y) % 9)));   // u'
                p[2] = int16_t(32768 * (0.42 + 0.01 * ((3 * x + y) % 9)));   // v'
            }
        }
        written = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tiff);
    return written;
}

// ---- GIF ----------------------------------------------------------------------

inline int GifWriteToVector(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// The picture with its colours reduced to a 6 x 6 x 6 cube (index 216 the
// transparent colour where alpha is below 128), on a screen its size (or
// the given screen, the picture at the given place; a screen may be 0 wide).
inline QByteArray GifBytes(const QImage& source, bool interlaced, QSize screen = QSize(), QPoint at = QPoint())
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    std::vector<unsigned char> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWriteToVector, &error);
    if (!gif)
        return {};
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = i < 216 ? GifColorType{GifByteType((i / 36) * 51), GifByteType(((i / 6) % 6) * 51),
                                                GifByteType((i % 6) * 51)}
                                 : GifColorType{0, 0, 0};
    EGifSetGifVersion(gif, true);
    if (!screen.isValid())
        screen = QSize(w, h);
    EGifPutScreenDesc(gif, screen.width(), screen.height(), 8, 0, map);
    const GifByteType control[4] = {1, 0, 0, 216};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    EGifPutImageDesc(gif, at.x(), at.y(), w, h, interlaced, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    const auto rowOf = [&](int y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            line[std::size_t(x)] = qAlpha(c) < 128 ? 216
                                                   : GifPixelType(((qRed(c) + 25) / 51) * 36 + ((qGreen(c) + 25) / 51) * 6 +
                                                                  (qBlue(c) + 25) / 51);
        }
        EGifPutLine(gif, line.data(), w);
    };
    if (interlaced) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < h; y += step[pass])
                rowOf(y);
    } else {
        for (int y = 0; y < h; ++y)
            rowOf(y);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
}

// ---- WebP ---------------------------------------------------------------------

inline QByteArray WebpBytes(const QImage& source, bool lossless)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    uint8_t* out = nullptr;
    const int stride = int(image.bytesPerLine());
    const size_t size = lossless ? WebPEncodeLosslessBGRA(image.constBits(), image.width(), image.height(), stride, &out)
                                 : WebPEncodeBGRA(image.constBits(), image.width(), image.height(), stride, 95, &out);
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    WebPFree(out);
    return bytes;
}

// An animated WebP of two frames on a canvas of their size (or the canvas
// given), the first drawn first: each frame a lossless picture in its ANMF
// chunk.
inline QByteArray AnimatedWebp(const QImage& first, const QImage& second, QSize canvas = QSize())
{
    if (!canvas.isValid())
        canvas = first.size();
    const auto put24 = [](QByteArray& b, int v) {
        for (int shift = 0; shift < 24; shift += 8)
            b += char((v >> shift) & 0xFF);
    };
    QByteArray frames;
    for (const QImage* frame : {&first, &second}) {
        QByteArray anmf;
        put24(anmf, 0);
        put24(anmf, 0);
        put24(anmf, frame->width() - 1);
        put24(anmf, frame->height() - 1);
        put24(anmf, 100);
        anmf += char(0x02);   // drawn over nothing
        anmf += WebpBytes(*frame, true).mid(12);
        frames += exifchunk::RiffChunk("ANMF", anmf);
    }
    const QByteArray anim = exifchunk::RiffChunk("ANIM", QByteArray(6, '\0'));
    QByteArray header(1, char(0x02 | 0x10));   // an animation, with alpha
    header += QByteArray(3, '\0');
    put24(header, canvas.width() - 1);
    put24(header, canvas.height() - 1);
    const QByteArray chunks = exifchunk::RiffChunk("VP8X", header) + anim + frames;
    QByteArray file("RIFF");
    exifchunk::PutLittle32(file, quint32(4 + chunks.size()));
    return file + "WEBP" + chunks;
}

// ---- Comparing pictures -------------------------------------------------------

inline QImage Premultiplied(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The plain way: every k x k block of the whole picture averaged, in
// premultiplied pixels, rounded to the nearest.
inline QImage BoxAverage(const QImage& whole, int k)
{
    const QImage in = Premultiplied(whole);
    const int w = (in.width() + k - 1) / k, h = (in.height() + k - 1) / k;
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int oy = 0; oy < h; ++oy)
        for (int ox = 0; ox < w; ++ox) {
            quint64 s[4] = {0, 0, 0, 0}, n = 0;
            for (int y = oy * k; y < std::min(in.height(), oy * k + k); ++y)
                for (int x = ox * k; x < std::min(in.width(), ox * k + k); ++x) {
                    const QRgb p = reinterpret_cast<const QRgb*>(in.constScanLine(y))[x];
                    s[0] += qRed(p), s[1] += qGreen(p), s[2] += qBlue(p), s[3] += qAlpha(p), ++n;
                }
            auto mean = [&](quint64 v) { return int((v + n / 2) / n); };
            reinterpret_cast<QRgb*>(out.scanLine(oy))[ox] = qRgba(mean(s[0]), mean(s[1]), mean(s[2]), mean(s[3]));
        }
    return out;
}

// The largest difference of one channel between two pictures of one size
// (premultiplied); 256 when the sizes differ.
inline int MaxDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    const QImage pa = Premultiplied(a), pb = Premultiplied(b);
    int worst = 0;
    for (int y = 0; y < pa.height(); ++y)
        for (int x = 0; x < pa.width(); ++x) {
            const QRgb p = pa.pixel(x, y), q = pb.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// ---- The libraries' own whole decodes ---------------------------------------------

// libpng's own whole decode (its simplified reader), or a null picture.
inline QImage LibpngPicture(const QString& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, QFile::encodeName(path).constData()))
        return {};
    image.format = PNG_FORMAT_BGRA;
    QImage out(int(image.width), int(image.height), QImage::Format_ARGB32);
    if (!png_image_finish_read(&image, nullptr, out.bits(), png_int_32(out.bytesPerLine()), nullptr)) {
        png_image_free(&image);
        return {};
    }
    return out;
}

// giflib's own whole decode of the first frame on its screen, or a null
// picture. Pixels whose index lies past the colour map stand transparent, as
// the program shows them; a frame with no colour map at all is refused, as
// the program refuses it.
inline QImage GiflibPicture(const QString& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif)
        return {};
    QImage out;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const SavedImage& frame = gif->SavedImages[0];
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, 0, &control);
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        if (!map) {
            DGifCloseFile(gif, &error);
            return {};
        }
        out = QImage(gif->SWidth, gif->SHeight, QImage::Format_ARGB32_Premultiplied);
        out.fill(0);
        for (int y = 0; y < frame.ImageDesc.Height; ++y)
            for (int x = 0; x < frame.ImageDesc.Width; ++x) {
                const int index = frame.RasterBits[y * frame.ImageDesc.Width + x];
                if (index == control.TransparentColor || index >= map->ColorCount)
                    continue;
                const GifColorType c = map->Colors[index];
                out.setPixel(frame.ImageDesc.Left + x, frame.ImageDesc.Top + y, qRgb(c.Red, c.Green, c.Blue));
            }
    }
    DGifCloseFile(gif, &error);
    return out;
}

// libwebp's own scaled decode to that size (any size: each pixel the mean of
// the area it covers), or a null picture.
inline QImage WebpPicture(const QByteArray& bytes, QSize size)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return {};
    config.options.use_scaling = 1;
    config.options.scaled_width = size.width();
    config.options.scaled_height = size.height();
    config.output.colorspace = MODE_BGRA;
    if (WebPDecode(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), &config) != VP8_STATUS_OK)
        return {};
    const WebPRGBABuffer& rgba = config.output.u.RGBA;
    const QImage out = QImage(rgba.rgba, size.width(), size.height(), rgba.stride, QImage::Format_ARGB32).copy();
    WebPFreeDecBuffer(&config.output);
    return out;
}

// libwebp's whole decode premultiplied by libwebp, as the program asks for
// it, without alpha when the file has none; a null picture where it refuses.
inline QImage WebpPremultipliedPicture(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) || WebPGetFeatures(data, size_t(bytes.size()), &config.input) != VP8_STATUS_OK)
        return {};
    config.output.colorspace = MODE_bgrA;
    if (WebPDecode(data, size_t(bytes.size()), &config) != VP8_STATUS_OK)
        return {};
    const WebPRGBABuffer& rgba = config.output.u.RGBA;
    QImage out = QImage(rgba.rgba, config.output.width, config.output.height, rgba.stride,
                        QImage::Format_ARGB32_Premultiplied)
                     .copy();
    WebPFreeDecBuffer(&config.output);
    if (!config.input.has_alpha)
        out.reinterpretAsFormat(QImage::Format_RGB32);
    return out;
}

inline QImage WebpPicture(const QByteArray& bytes)
{
    int w = 0, h = 0;
    uint8_t* pixels = WebPDecodeBGRA(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), &w, &h);
    if (!pixels)
        return {};
    const QImage out = QImage(pixels, w, h, w * 4, QImage::Format_ARGB32).copy();
    WebPFree(pixels);
    return out;
}

// A file that carries the signature of a picture kind and nothing of that
// kind's header after it.
struct SignatureOnly {
    const char* Name;
    QByteArray Bytes;
};

// The signatures of the kinds the program reads, each followed by text up
// to bytes in all (0: the signature alone): a text file beginning "BM", a
// GIF's, a PNG's, a TIFF's of either byte order whose directory is text, a
// WebP's RIFF header over no chunk, a JPEG's start. None is a picture.
inline std::vector<SignatureOnly> SignatureOnlyFiles(int bytes)
{
    const auto text = [bytes](QByteArray head) {
        const QByteArray line = "Holiday notes. Day one: the beach, then the old town.\n";
        while (head.size() < bytes)
            head += line;
        return bytes > 0 ? head.left(bytes) : head;
    };
    QByteArray riff = QByteArray("RIFF") + QByteArray(4, '\0') + QByteArray("WEBP");
    riff = text(riff);
    const std::uint32_t riffSize = std::uint32_t(std::max<qsizetype>(riff.size() - 8, 4));
    for (int i = 0; i < 4; ++i)
        riff[4 + i] = char((riffSize >> (8 * i)) & 0xFF);
    return {
        {"signature.bmp", text("BM")},
        {"signature.gif", text("GIF89a")},
        {"signature.png", text(QByteArray("\x89PNG\r\n\x1A\n", 8))},
        {"signature-ii.tif", text(QByteArray("II*\0\x08\0\0\0", 8))},
        {"signature-mm.tif", text(QByteArray("MM\0*\0\0\0\x08", 8))},
        {"signature.webp", riff},
        {"signature.jpg", text(QByteArray("\xFF\xD8\xFF", 3))},
    };
}

} // namespace picturefixture
