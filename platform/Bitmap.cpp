#include "platform/Bitmap.h"

#include "platform/BitmapMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QtPlugin>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

// Every program that has bitmaps reads BMP data through the stream reader,
// JPEG data through JpegImage and PNG, GIF, TIFF and WebP data through their
// readers in PictureFile, also where it asks Qt's image readers
// (BmpImageFormat.cpp, JpegImageFormat.cpp, PictureFileFormat.cpp).
Q_IMPORT_PLUGIN(BmpImagePlugin)
Q_IMPORT_PLUGIN(JpegImagePlugin)
Q_IMPORT_PLUGIN(PictureFileImagePlugin)

namespace {

// A whole picture read through Qt's readers (a particle's, a spot-the-
// difference level's, a clip's picture, an icon) is held within 128 MB, four
// bytes a pixel: Qt's own default limit, set as the application starts so
// that no other default or setting of Qt's widens it.
constexpr int QtPictureMegabytes = 128;

// Qt asks the image-format plugins on its plugin path before those built in,
// so the program's plugins folder (plugins beside the program, else those of
// the build) goes first on that path as the application starts, before any
// picture is read: its plugin then takes the place of Qt's own JPEG, GIF,
// TIFF and WebP readers.
void PutOwnPluginsFirst()
{
    QImageReader::setAllocationLimit(QtPictureMegabytes);
    for (const QString& dir : {QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"),
                               QStringLiteral(QZ_BUILT_PLUGIN_DIR)}) {
        if (QDir(dir + QStringLiteral("/imageformats")).exists()) {
            QCoreApplication::addLibraryPath(dir);
            return;
        }
    }
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(PutOwnPluginsFirst)

namespace {

// 96 dots per inch, the resolution the pictures and font sizes were made for.
constexpr int DotsPerMeter96 = 3780;

QVector<QRgb> PaddedPalette(QVector<QRgb> palette)
{
    if (palette.size() > 256)
        palette.resize(256);
    while (palette.size() < 256)
        palette.append(qRgb(0, 0, 0));
    for (QRgb& c : palette)
        c = qRgb(qRed(c), qGreen(c), qBlue(c));
    return palette;
}

// Maps colours to palette indices, remembering the colours already seen.
class PaletteMapper {
public:
    explicit PaletteMapper(const Bitmap& bitmap)
        : bitmap_(bitmap), gray_(IsGrayPalette(bitmap.Palette()))
    {
    }
    std::uint8_t Map(int r, int g, int b)
    {
        if (gray_)
            return static_cast<std::uint8_t>((r + g + b + 1) / 3);
        const QRgb key = qRgb(r, g, b);
        auto it = cache_.find(key);
        if (it != cache_.end())
            return it->second;
        const auto index = static_cast<std::uint8_t>(bitmap_.NearestPaletteIndex(key));
        cache_.emplace(key, index);
        return index;
    }

private:
    const Bitmap& bitmap_;
    bool gray_;
    std::unordered_map<QRgb, std::uint8_t> cache_;
};

} // namespace

QVector<QRgb> CreateGrayPalette()
{
    QVector<QRgb> palette(256);
    for (int v = 0; v < 256; ++v)
        palette[v] = qRgb(v, v, v);
    return palette;
}

bool IsGrayPalette(const QVector<QRgb>& palette)
{
    if (palette.size() != 256)
        return false;
    for (int v = 0; v < 256; ++v)
        if ((palette[v] & 0x00FFFFFF) != (qRgb(v, v, v) & 0x00FFFFFF))
            return false;
    return true;
}

void ApplyGrayPalette(Bitmap& bitmap)
{
    if (bitmap.Format() != PixelFormat::pf8bit) {
        bitmap.SetPalette(CreateGrayPalette());
        bitmap.SetPixelFormat(PixelFormat::pf8bit);
    } else {
        bitmap.SetPalette(CreateGrayPalette());
    }
}

Bitmap::Bitmap() : palette_(CreateGrayPalette()) {}

Bitmap::Bitmap(int width, int height, PixelFormat format) : format_(format), palette_(CreateGrayPalette())
{
    SetSize(width, height);
}

QImage::Format Bitmap::QtFormat(PixelFormat format)
{
    switch (format) {
    case PixelFormat::pf8bit:
        return QImage::Format_Indexed8;
    case PixelFormat::pf24bit:
        return QImage::Format_BGR888;
    case PixelFormat::pf32bit:
        break;
    }
    return QImage::Format_ARGB32;
}

int Bitmap::BytesPerPixel() const
{
    switch (format_) {
    case PixelFormat::pf8bit:
        return 1;
    case PixelFormat::pf24bit:
        return 3;
    case PixelFormat::pf32bit:
        break;
    }
    return 4;
}

void Bitmap::ApplyResolution()
{
    if (image_.isNull())
        return;
    image_.setDotsPerMeterX(DotsPerMeter96);
    image_.setDotsPerMeterY(DotsPerMeter96);
    if (format_ == PixelFormat::pf8bit)
        image_.setColorTable(palette_);
}

Bitmap Bitmap::Unfilled(int width, int height, PixelFormat format)
{
    Bitmap b;
    b.format_ = format;
    if (width > 0 && height > 0) {
        b.image_ = NewBitmapImage(width, height, QtFormat(format));
        b.ApplyResolution();
    }
    return b;
}

Bitmap Bitmap::Copy(const QRect& rect) const
{
    const QRect r = rect & QRect(0, 0, Width(), Height());
    Bitmap out = Unfilled(r.width(), r.height(), format_);
    if (out.IsEmpty())
        return out;
    out.SetPalette(palette_);
    const int bpp = BytesPerPixel();
    for (int y = 0; y < r.height(); ++y)
        std::memcpy(out.ScanLine(y), ScanLine(r.top() + y) + std::size_t(r.left()) * bpp,
                    std::size_t(r.width()) * bpp);
    return out;
}

Bitmap Bitmap::Filled(int width, int height, PixelFormat format, std::uint8_t value)
{
    Bitmap result;
    result.format_ = format;
    if (width <= 0 || height <= 0)
        return result;
    bool zeroed = false;
    result.image_ = NewBitmapImage(width, height, QtFormat(format), &zeroed);
    if (result.image_.isNull())
        return result;
    result.ApplyResolution();
    // Fresh mapped memory is zero already: writing zeros again would only
    // touch every page once more.
    if (zeroed && value == 0)
        return result;
    // Qt's own fill shares large pictures among its worker threads.
    std::uint32_t pattern = value;
    pattern |= pattern << 8;
    pattern |= pattern << 16;
    if (format == PixelFormat::pf24bit)
        result.image_.fill(QColor(value, value, value));
    else
        result.image_.fill(format == PixelFormat::pf8bit ? value : pattern);
    return result;
}

bool Bitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width() && height == Height() && !image_.isNull())
        return true;
    if (width == 0 || height == 0) {
        image_ = QImage();
        return true;
    }
    QImage fresh = NewBitmapImage(width, height, QtFormat(format_));
    if (fresh.isNull()) {
        image_ = QImage();
        return false;
    }
    // The kept pixels at the top-left; white everywhere else: palette index
    // 255 at 8 bits, all bytes 0xFF otherwise. Each byte is written once.
    std::uint8_t white = 0xFF;
    if (format_ == PixelFormat::pf8bit)
        white = static_cast<std::uint8_t>(NearestPaletteIndex(qRgb(255, 255, 255)));
    const int rows = image_.isNull() ? 0 : std::min(height, image_.height());
    const size_t kept = image_.isNull() ? 0 : static_cast<size_t>(std::min(width, image_.width()) * BytesPerPixel());
    const size_t line = static_cast<size_t>(fresh.bytesPerLine());
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = fresh.scanLine(y);
        const size_t copied = y < rows ? kept : 0;
        if (copied > 0)
            std::memcpy(row, image_.constScanLine(y), copied);
        std::memset(row + copied, white, line - copied);
    }
    // Moved, not shared: setting the resolution on an image whose pixels a
    // second QImage still holds would copy them all.
    image_ = std::move(fresh);
    ApplyResolution();
    return true;
}

std::uint8_t* Bitmap::ScanLine(int y)
{
    if (y < 0 || y >= Height())
        return nullptr;
    return image_.scanLine(y);
}

const std::uint8_t* Bitmap::ScanLine(int y) const
{
    if (y < 0 || y >= Height())
        return nullptr;
    return image_.constScanLine(y);
}

void Bitmap::SetPalette(const QVector<QRgb>& palette)
{
    palette_ = PaddedPalette(palette);
    if (format_ == PixelFormat::pf8bit && !image_.isNull())
        image_.setColorTable(palette_);
}

int Bitmap::NearestPaletteIndex(QRgb color) const
{
    const int r = qRed(color), g = qGreen(color), b = qBlue(color);
    int best = 0;
    int bestDistance = -1;
    for (int i = 0; i < palette_.size(); ++i) {
        const int dr = qRed(palette_[i]) - r, dg = qGreen(palette_[i]) - g, db = qBlue(palette_[i]) - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return best;
}

void Bitmap::SetPixelFormat(PixelFormat format)
{
    if (format == format_)
        return;
    if (image_.isNull()) {
        format_ = format;
        return;
    }
    const int w = Width(), h = Height();
    QImage fresh = NewBitmapImage(w, h, QtFormat(format));
    if (fresh.isNull()) {
        format_ = format;
        image_ = QImage();
        return;
    }
    if (format_ != PixelFormat::pf8bit && format != PixelFormat::pf8bit) {
        // Between 24 and 32 bits the colour bytes are copied as they are (the
        // common case, and large pictures go through it: no per-pixel choices).
        const int from = BytesPerPixel();
        const bool toAlpha = format == PixelFormat::pf32bit;
        const int to = toAlpha ? 4 : 3;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* src = image_.constScanLine(y);
            std::uint8_t* dst = fresh.scanLine(y);
            for (int x = 0; x < w; ++x, src += from, dst += to) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                if (toAlpha)
                    dst[3] = 0xFF;
            }
        }
        format_ = format;
        image_ = std::move(fresh);
        ApplyResolution();
        return;
    }
    PaletteMapper mapper(*this);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = image_.constScanLine(y);
        std::uint8_t* dst = fresh.scanLine(y);
        for (int x = 0; x < w; ++x) {
            int r, g, b;
            if (format_ == PixelFormat::pf8bit) {
                const QRgb c = palette_[src[x]];
                r = qRed(c);
                g = qGreen(c);
                b = qBlue(c);
            } else {
                const std::uint8_t* p = src + x * BytesPerPixel();
                b = p[0];
                g = p[1];
                r = p[2];
            }
            switch (format) {
            case PixelFormat::pf8bit:
                dst[x] = mapper.Map(r, g, b);
                break;
            case PixelFormat::pf24bit:
                dst[x * 3] = static_cast<std::uint8_t>(b);
                dst[x * 3 + 1] = static_cast<std::uint8_t>(g);
                dst[x * 3 + 2] = static_cast<std::uint8_t>(r);
                break;
            case PixelFormat::pf32bit:
                dst[x * 4] = static_cast<std::uint8_t>(b);
                dst[x * 4 + 1] = static_cast<std::uint8_t>(g);
                dst[x * 4 + 2] = static_cast<std::uint8_t>(r);
                dst[x * 4 + 3] = 0xFF;
                break;
            }
        }
    }
    format_ = format;
    image_ = std::move(fresh);
    ApplyResolution();
}

void Bitmap::Fill(TColor color)
{
    if (IsEmpty())
        return;
    const auto r = static_cast<std::uint8_t>(ColorRed(color));
    const auto g = static_cast<std::uint8_t>(ColorGreen(color));
    const auto b = static_cast<std::uint8_t>(ColorBlue(color));
    const int w = Width();
    if (format_ == PixelFormat::pf8bit) {
        PaletteMapper mapper(*this);
        const std::uint8_t index = mapper.Map(r, g, b);
        for (int y = 0; y < Height(); ++y)
            std::memset(image_.scanLine(y), index, static_cast<size_t>(w));
        return;
    }
    // The first row pixel by pixel, the others copied from it.
    const int bpp = BytesPerPixel();
    std::uint8_t* first = image_.scanLine(0);
    std::uint8_t* p = first;
    for (int x = 0; x < w; ++x, p += bpp) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
        if (bpp == 4)
            p[3] = 0xFF;
    }
    const auto rowBytes = static_cast<size_t>(w) * static_cast<size_t>(bpp);
    for (int y = 1; y < Height(); ++y)
        std::memcpy(image_.scanLine(y), first, rowBytes);
}

QImage Bitmap::ToQImage() const
{
    if (image_.isNull())
        return QImage();
    if (format_ == PixelFormat::pf32bit)
        return image_.copy();
    return image_.convertToFormat(QImage::Format_RGB32);
}

Bitmap Bitmap::FromQImage(const QImage& image, PixelFormat format)
{
    Bitmap result;
    result.format_ = format;
    if (image.isNull())
        return result;

    if (format == PixelFormat::pf8bit
        && (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Grayscale8)) {
        if (image.format() == QImage::Format_Indexed8)
            result.palette_ = PaddedPalette(image.colorTable());
        QImage bytes = image.copy();
        bytes.reinterpretAsFormat(QImage::Format_Indexed8);
        result.image_ = bytes;
        result.ApplyResolution();
        return result;
    }

    // A 24-bit image in the bitmap's own layout is taken as it is (shared).
    if (format == PixelFormat::pf24bit && image.format() == QImage::Format_BGR888) {
        result.image_ = image;
        result.ApplyResolution();
        return result;
    }
    // An opaque image's colours are its bytes: dropped to three in one pass.
    if (format == PixelFormat::pf24bit && image.format() == QImage::Format_RGB32) {
        result.image_ = image.convertToFormat(QImage::Format_BGR888);
        if (!result.image_.isNull())
            result.ApplyResolution();
        return result;
    }
    // Colours without alpha: a non-premultiplied image has the stored colours
    // whatever its alpha is; the alpha byte is then forced to 255.
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        return result;
    if (format == PixelFormat::pf32bit) {
        result.image_ = argb;
        result.ApplyResolution();
        return result;
    }
    const int width = argb.width(), height = argb.height();
    for (int y = 0; y < height; ++y) {
        auto* p = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < width; ++x)
            p[x] |= 0xFF000000u;
    }
    result.format_ = PixelFormat::pf32bit;
    result.image_ = argb;
    result.SetPixelFormat(format);
    return result;
}

void DrawPictureOver(Bitmap& bitmap, const QImage& picture)
{
    if (bitmap.IsEmpty() || picture.isNull())
        return;
    bitmap.SetPixelFormat(PixelFormat::pf24bit);
    const int w = std::min(bitmap.Width(), picture.width()), h = std::min(bitmap.Height(), picture.height());
    if (!picture.hasAlphaChannel()) {
        const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
        for (int y = 0; y < h && !bgr.isNull(); ++y)
            std::memcpy(bitmap.ScanLine(y), bgr.constScanLine(y), static_cast<std::size_t>(w) * 3);
        return;
    }
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        return;
    auto over = [](int c, int b, int a) { return static_cast<std::uint8_t>((c * a + b * (255 - a) + 127) / 255); };
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        std::uint8_t* dst = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x, dst += 3) {
            const QRgb p = src[x];
            const int a = qAlpha(p);
            dst[0] = over(qBlue(p), dst[0], a);
            dst[1] = over(qGreen(p), dst[1], a);
            dst[2] = over(qRed(p), dst[2], a);
        }
    }
}

Bitmap PictureOnWhite(const QImage& image)
{
    if (image.isNull())
        return Bitmap();
    if (!image.hasAlphaChannel())
        return Bitmap::FromQImage(image, PixelFormat::pf24bit);
    Bitmap out(image.width(), image.height(), PixelFormat::pf24bit); // white
    if (out.IsEmpty())
        return Bitmap();
    DrawPictureOver(out, image);
    return out;
}
