#pragma once
// Picture files of set layouts, written by the formats' own libraries (or,
// where no writer makes the layout, bit by bit here), for the readers' tests.
#include "platform/Bitmap.h"
#include "platform/JpegImage.h"
#include "tests/LibjpegWriter.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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
    int Compression = COMPRESSION_NONE;   // NONE, LZW, ADOBE_DEFLATE, PACKBITS
    bool Tiled = false;                    // 16 x 16 tiles
    int RowsPerStrip = 8;
    bool Alpha = false;                    // RGB + associated alpha
    bool Grey = false;                     // grey (green channel)
    bool SeparatePlanes = false;
};

// Writes the picture (premultiplied when with alpha) in that layout.
inline bool WriteTiff(const QString& path, const QImage& source, const TiffLayout& layout)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    const int colours = layout.Grey ? 1 : 3;
    const int samples = colours + (layout.Alpha ? 1 : 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.Grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.SeparatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.Compression);
    if (layout.Alpha) {
        const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const auto sample = [&](int x, int y, int s) {
        const QRgb c = image.pixel(x, y);
        if (s == colours)
            return qAlpha(c);
        if (layout.Grey)
            return qGreen(c);
        return s == 0 ? qRed(c) : s == 1 ? qGreen(c) : qBlue(c);
    };
    const int planes = layout.SeparatePlanes ? samples : 1;
    const int perPixel = layout.SeparatePlanes ? 1 : samples;
    bool ok = true;
    if (layout.Tiled) {
        const int side = 16;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, side);
        std::vector<unsigned char> tile(std::size_t(side * side * perPixel));
        for (int plane = 0; plane < planes; ++plane)
            for (int ty = 0; ty < h; ty += side)
                for (int tx = 0; tx < w; tx += side) {
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int y = 0; y < side && ty + y < h; ++y)
                        for (int x = 0; x < side && tx + x < w; ++x)
                            for (int s = 0; s < perPixel; ++s)
                                tile[std::size_t((y * side + x) * perPixel + s)] =
                                    static_cast<unsigned char>(sample(tx + x, ty + y, layout.SeparatePlanes ? plane : s));
                    ok &= TIFFWriteTile(tiff, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(plane)) >= 0;
                }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.RowsPerStrip);
        std::vector<unsigned char> row(std::size_t(w * perPixel));
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x)
                    for (int s = 0; s < perPixel; ++s)
                        row[std::size_t(x * perPixel + s)] =
                            static_cast<unsigned char>(sample(x, y, layout.SeparatePlanes ? plane : s));
                ok &= TIFFWriteScanline(tiff, row.data(), uint32_t(y), uint16_t(plane)) >= 0;
            }
    }
    TIFFClose(tiff);
    return ok;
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
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
    const bool ok = TIFFWriteRawStrip(tiff, 0, data.data(), tmsize_t(data.size())) >= 0;
    TIFFClose(tiff);
    return ok;
}

// That fax's picture: black over columns 4-11 of rows 3-8, else white.
inline bool FaxPixelIsBlack(int x, int y)
{
    return y >= 3 && y < 9 && x >= 4 && x < 12;
}

// The whole first page as libtiff's own reader gives it, premultiplied.
inline QImage LibtiffPicture(const QString& path)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return {};
    uint32_t w = 0, h = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> raster(std::size_t(w) * h);
    QImage image;
    if (TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        image = QImage(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t p = raster[std::size_t(y) * w + x];
                image.setPixel(int(x), int(y),
                               qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p))));
            }
    }
    TIFFClose(tiff);
    return image;
}

// ---- GIF ----------------------------------------------------------------------

inline int GifWriteToVector(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// The picture with its colours reduced to a 6 x 6 x 6 cube (index 216 the
// transparent colour where alpha is below 128), on a screen its size.
inline QByteArray GifBytes(const QImage& source, bool interlaced)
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
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    const GifByteType control[4] = {1, 0, 0, 216};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    EGifPutImageDesc(gif, 0, 0, w, h, interlaced, nullptr);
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

// giflib's own whole decode of the first frame on its screen, or a null picture.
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
        out = QImage(gif->SWidth, gif->SHeight, QImage::Format_ARGB32_Premultiplied);
        out.fill(0);
        for (int y = 0; y < frame.ImageDesc.Height; ++y)
            for (int x = 0; x < frame.ImageDesc.Width; ++x) {
                const int index = frame.RasterBits[y * frame.ImageDesc.Width + x];
                if (index == control.TransparentColor)
                    continue;
                const GifColorType c = map->Colors[index];
                out.setPixel(frame.ImageDesc.Left + x, frame.ImageDesc.Top + y, qRgb(c.Red, c.Green, c.Blue));
            }
    }
    DGifCloseFile(gif, &error);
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

} // namespace picturefixture
