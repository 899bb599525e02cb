#include "platform/PictureFile.h"

#include "platform/BmpStream.h"

#include <QFile>
#include <QImageReader>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The most pixels of a TIFF strip or tile held at once: a picture stored in
// larger strips is refused (as Qt's readers refuse pictures past 256 MB).
constexpr qint64 MaxTiffBandPixels = qint64(64) << 20;
// The most bytes of a WebP file read (libwebp decodes from memory).
constexpr qint64 MaxWebpFileBytes = qint64(256) << 20;

int CeilDiv(int a, int b)
{
    return static_cast<int>((qint64(a) + b - 1) / b);
}

QString NoPictureText()
{
    return QStringLiteral("The file holds no picture.");
}

// Sums each k x k block of a picture's premultiplied pixels into one pixel
// of the reduced picture. Rows given in order (sequential) need the sums of
// one reduced row only; rows given in any order (interlaced pictures) keep
// the sums of every reduced pixel. With k = 1 pixels go straight in, as the
// library gives them: premultiplied or not (straight).
class BoxReducer {
public:
    BoxReducer(QSize stored, int k, bool sequential, bool straight)
        : stored_(stored), k_(std::max(1, k)), sequential_(sequential), straight_(straight),
          out_(CeilDiv(stored.width(), k_), CeilDiv(stored.height(), k_))
    {
    }

    bool Start(QString& why)
    {
        image_ = QImage(out_, k_ == 1 && straight_ ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied);
        if (image_.isNull()) {
            why = QStringLiteral("A picture of %1 x %2 pixels cannot be held.").arg(out_.width()).arg(out_.height());
            return false;
        }
        image_.fill(0);
        if (k_ > 1) {
            const qint64 cells = qint64(out_.width()) * (sequential_ ? 1 : out_.height());
            try {
                sums_.assign(static_cast<std::size_t>(cells) * 4, 0);
            } catch (const std::bad_alloc&) {
                why = QStringLiteral("A picture of %1 x %2 pixels cannot be held.").arg(out_.width()).arg(out_.height());
                return false;
            }
        }
        return true;
    }

    // count pixels of row y, the first at x0, then every dx.
    void Add(int y, int x0, int dx, const QRgb* pixels, int count)
    {
        if (y < 0 || y >= stored_.height())
            return;
        if (k_ == 1) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
            for (int i = 0, x = x0; i < count && x < stored_.width(); ++i, x += dx)
                if (x >= 0)
                    line[x] = pixels[i];
            return;
        }
        const int oy = y / k_;
        std::uint64_t* row = sums_.data();
        if (sequential_) {
            if (oy != band_) {
                Flush();
                band_ = oy;
            }
        } else {
            row += std::size_t(oy) * std::size_t(out_.width()) * 4;
        }
        for (int i = 0, x = x0; i < count && x < stored_.width(); ++i, x += dx) {
            if (x < 0)
                continue;
            std::uint64_t* cell = row + std::size_t(x / k_) * 4;
            const QRgb p = straight_ ? qPremultiply(pixels[i]) : pixels[i];
            cell[0] += qBlue(p);
            cell[1] += qGreen(p);
            cell[2] += qRed(p);
            cell[3] += qAlpha(p);
        }
    }

    // The part of the reduced picture the file's pixels cover.
    QSizeF Covered() const { return QSizeF(double(stored_.width()) / k_, double(stored_.height()) / k_); }

    QImage Finish()
    {
        if (k_ > 1) {
            if (sequential_) {
                Flush();
            } else {
                for (int oy = 0; oy < out_.height(); ++oy)
                    Write(oy, sums_.data() + std::size_t(oy) * std::size_t(out_.width()) * 4);
            }
        }
        bool opaque = true;
        for (int y = 0; y < image_.height() && opaque; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
            for (int x = 0; x < image_.width(); ++x)
                if (qAlpha(line[x]) != 255) {
                    opaque = false;
                    break;
                }
        }
        if (opaque)
            image_.reinterpretAsFormat(QImage::Format_RGB32);
        return std::move(image_);
    }

private:
    void Flush()
    {
        if (band_ < 0)
            return;
        Write(band_, sums_.data());
        std::fill(sums_.begin(), sums_.end(), 0);
        band_ = -1;
    }

    void Write(int oy, const std::uint64_t* row)
    {
        const int h = std::min(k_, stored_.height() - oy * k_);
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(oy));
        for (int ox = 0; ox < out_.width(); ++ox) {
            const std::uint64_t n = std::uint64_t(std::min(k_, stored_.width() - ox * k_)) * std::uint64_t(h);
            const std::uint64_t* c = row + std::size_t(ox) * 4;
            auto mean = [&](std::uint64_t s) { return static_cast<int>((s + n / 2) / n); };
            line[ox] = qRgba(mean(c[2]), mean(c[1]), mean(c[0]), mean(c[3]));
        }
    }

    QSize stored_;
    int k_;
    bool sequential_;
    bool straight_;
    QSize out_;
    QImage image_;
    std::vector<std::uint64_t> sums_;
    int band_ = -1;
};

int ReductionOf(const PictureReduction& reductionFor, QSize stored)
{
    return std::max(1, reductionFor ? reductionFor(stored) : 1);
}

// ---- PNG through libpng --------------------------------------------------------

struct PngState {
    QFile* File = nullptr;
    QString Why;
    std::vector<png_byte> Row;
    std::vector<QRgb> Pixels;
    std::unique_ptr<BoxReducer> Reducer;
};

[[noreturn]] void PngError(png_structp png, png_const_charp message)
{
    static_cast<PngState*>(png_get_error_ptr(png))->Why = QString::fromUtf8(message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, std::size_t length)
{
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (state->File->read(reinterpret_cast<char*>(data), static_cast<qint64>(length)) != static_cast<qint64>(length))
        png_error(png, "The file ends before its picture does.");
}

// One row of B, G, R, A bytes into state.Pixels.
void PixelsOfRow(PngState& state, int count)
{
    const png_byte* p = state.Row.data();
    for (int i = 0; i < count; ++i, p += 4)
        state.Pixels[std::size_t(i)] = qRgba(p[2], p[1], p[0], p[3]);
}

bool ReadPng(QFile& file, const PictureReduction& reductionFor, QImage& picture, QString& why, QSize* stored,
             QSizeF& covered)
{
    PngState state;
    state.File = &file;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
    if (!png) {
        why = QStringLiteral("The PNG reader cannot start.");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        why = state.Why.isEmpty() ? QStringLiteral("The PNG data cannot be read.") : state.Why;
        return false;
    }
    png_set_read_fn(png, &state, PngRead);
    png_read_info(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    if (stored)
        *stored = QSize(width, height);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    // A colour key (tRNS) is matched at the file's own depth before 16-bit
    // samples are brought down to 8 bits: expansion comes first in libpng.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    state.Row.resize(png_get_rowbytes(png, info));
    state.Pixels.resize(std::size_t(width));
    state.Reducer = std::make_unique<BoxReducer>(QSize(width, height),
                                                 ReductionOf(reductionFor, QSize(width, height)), !interlaced, true);
    if (state.Row.size() < std::size_t(width) * 4 || !state.Reducer->Start(state.Why))
        png_longjmp(png, 1);
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            png_read_row(png, state.Row.data(), nullptr);
            PixelsOfRow(state, width);
            state.Reducer->Add(y, 0, 1, state.Pixels.data(), width);
        }
    } else {
        // Each pass of the interlaced picture as it comes, its pixels put
        // where they stand.
        for (int pass = 0; pass < 7; ++pass) {
            const int cols = static_cast<int>(PNG_PASS_COLS(png_uint_32(width), pass));
            const int rows = static_cast<int>(PNG_PASS_ROWS(png_uint_32(height), pass));
            if (cols == 0 || rows == 0)
                continue;
            for (int r = 0; r < rows; ++r) {
                png_read_row(png, state.Row.data(), nullptr);
                PixelsOfRow(state, cols);
                state.Reducer->Add(static_cast<int>(PNG_ROW_FROM_PASS_ROW(png_uint_32(r), pass)),
                                   static_cast<int>(PNG_PASS_START_COL(pass)), 1 << PNG_PASS_COL_SHIFT(pass),
                                   state.Pixels.data(), cols);
            }
        }
    }
    covered = state.Reducer->Covered();
    picture = state.Reducer->Finish();
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- GIF through giflib: the first frame on its screen ------------------------

int GifRead(GifFileType* gif, GifByteType* data, int length)
{
    return static_cast<int>(static_cast<QFile*>(gif->UserData)->read(reinterpret_cast<char*>(data), length));
}

QString GifReason(int error)
{
    const char* text = GifErrorString(error);
    return text ? QString::fromUtf8(text) + QLatin1Char('.') : QStringLiteral("The GIF data cannot be read.");
}

bool ReadGif(QFile& file, const PictureReduction& reductionFor, QImage& picture, QString& why, QSize* stored,
             QSizeF& covered)
{
    int error = 0;
    GifFileType* gif = DGifOpen(&file, GifRead, &error);
    if (!gif) {
        why = GifReason(error);
        return false;
    }
    const auto close = [&] { DGifCloseFile(gif, &error); };
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            why = GifReason(gif->Error);
            close();
            return false;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            why = NoPictureText();
            close();
            return false;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
                why = GifReason(gif->Error);
                close();
                return false;
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    why = GifReason(gif->Error);
                    close();
                    return false;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            why = GifReason(gif->Error);
            close();
            return false;
        }
        const GifImageDesc& frame = gif->Image;
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        QSize screen(gif->SWidth, gif->SHeight);
        if (screen.isEmpty())
            screen = QSize(frame.Left + frame.Width, frame.Top + frame.Height);
        if (stored)
            *stored = screen;
        if (!colours || frame.Width <= 0 || frame.Height <= 0 || screen.isEmpty()) {
            why = colours ? NoPictureText() : QStringLiteral("The GIF picture has no colour table.");
            close();
            return false;
        }
        BoxReducer reducer(screen, ReductionOf(reductionFor, screen), !frame.Interlace, true);
        if (!reducer.Start(why)) {
            close();
            return false;
        }
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        std::vector<QRgb> pixels(static_cast<std::size_t>(frame.Width));
        // The rows of an interlaced frame come in four passes.
        static constexpr int PassStart[4] = {0, 4, 2, 1};
        static constexpr int PassStep[4] = {8, 8, 4, 2};
        int pass = 0, row = 0;
        for (int i = 0; i < frame.Height; ++i) {
            if (frame.Interlace) {
                while (pass < 4 && PassStart[pass] + row * PassStep[pass] >= frame.Height) {
                    ++pass;
                    row = 0;
                }
            }
            const int y = frame.Interlace ? PassStart[pass] + row++ * PassStep[pass] : i;
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) {
                why = GifReason(gif->Error);
                close();
                return false;
            }
            for (int x = 0; x < frame.Width; ++x) {
                const int index = line[std::size_t(x)];
                if (index == transparent || index >= colours->ColorCount) {
                    pixels[std::size_t(x)] = 0;
                } else {
                    const GifColorType& c = colours->Colors[index];
                    pixels[std::size_t(x)] = qRgb(c.Red, c.Green, c.Blue);
                }
            }
            reducer.Add(frame.Top + y, frame.Left, 1, pixels.data(), frame.Width);
        }
        covered = reducer.Covered();
        picture = reducer.Finish();
        close();
        return true;
    }
}

// ---- TIFF through libtiff: the first page ------------------------------------

struct TiffMessages {
    QString Error;
};

int TiffError(TIFF*, void* user, const char*, const char* format, va_list args)
{
    auto* messages = static_cast<TiffMessages*>(user);
    if (messages->Error.isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        messages->Error = QString::fromUtf8(text);
    }
    return 1;
}

int TiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

QString TiffReason(const TiffMessages& messages, const char* fallback)
{
    QString text = messages.Error.isEmpty() ? QString::fromUtf8(fallback) : messages.Error;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

TIFF* OpenTiff(const QString& fileName, TiffMessages& messages)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarning, &messages);
    TIFF* tiff = TIFFOpenExt(QFile::encodeName(fileName).constData(), "r", options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

bool ReadTiff(const QString& fileName, const PictureReduction& reductionFor, QImage& picture, QString& why,
              QSize* stored, QSizeF& covered)
{
    TiffMessages messages;
    TIFF* tiff = OpenTiff(fileName, messages);
    if (!tiff) {
        why = TiffReason(messages, "The TIFF file cannot be opened");
        return false;
    }
    char reason[1024] = {};
    TIFFRGBAImage image{};
    // Damaged strips do not stop the picture: what decodes is shown, as
    // libtiff's own tools do.
    if (!TIFFRGBAImageOK(tiff, reason) || !TIFFRGBAImageBegin(&image, tiff, 0, reason)) {
        why = QString::fromUtf8(reason);
        if (why.isEmpty())
            why = TiffReason(messages, "The TIFF picture cannot be read");
        else if (!why.endsWith(QLatin1Char('.')))
            why += QLatin1Char('.');
        TIFFClose(tiff);
        return false;
    }
    image.req_orientation = ORIENTATION_TOPLEFT;
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);
    if (stored)
        *stored = QSize(width, height);
    std::uint32_t band = 0;
    if (TIFFIsTiled(tiff))
        TIFFGetFieldDefaulted(tiff, TIFFTAG_TILELENGTH, &band);
    else
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
    const int bandRows = static_cast<int>(std::clamp<std::uint32_t>(band, 1, std::uint32_t(std::max(height, 1))));
    const auto fail = [&](const QString& text) {
        why = text;
        TIFFRGBAImageEnd(&image);
        TIFFClose(tiff);
        return false;
    };
    if (width <= 0 || height <= 0)
        return fail(NoPictureText());
    if (qint64(width) * bandRows > MaxTiffBandPixels)
        return fail(QStringLiteral("Its strips of %1 x %2 pixels are too large to read.").arg(width).arg(bandRows));
    BoxReducer reducer(QSize(width, height), ReductionOf(reductionFor, QSize(width, height)), true, false);
    if (!reducer.Start(why))
        return fail(why);
    std::vector<std::uint32_t> raster;
    std::vector<QRgb> pixels(static_cast<std::size_t>(width));
    try {
        raster.resize(std::size_t(width) * std::size_t(bandRows));
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("A picture of %1 x %2 pixels cannot be held.").arg(width).arg(height));
    }
    for (int y0 = 0; y0 < height; y0 += bandRows) {
        const int rows = std::min(bandRows, height - y0);
        std::fill(raster.begin(), raster.end(), 0u);
        image.row_offset = y0;
        image.col_offset = 0;
        TIFFRGBAImageGet(&image, raster.data(), std::uint32_t(width), std::uint32_t(rows));
        for (int r = 0; r < rows; ++r) {
            const std::uint32_t* in = raster.data() + std::size_t(r) * std::size_t(width);
            // libtiff's pixels are premultiplied already.
            for (int x = 0; x < width; ++x)
                pixels[std::size_t(x)] = qRgba(int(TIFFGetR(in[x])), int(TIFFGetG(in[x])), int(TIFFGetB(in[x])),
                                               int(TIFFGetA(in[x])));
            reducer.Add(y0 + r, 0, 1, pixels.data(), width);
        }
    }
    TIFFRGBAImageEnd(&image);
    TIFFClose(tiff);
    covered = reducer.Covered();
    picture = reducer.Finish();
    return true;
}

// ---- WebP through libwebp --------------------------------------------------------

QString WebpReason(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return QStringLiteral("There is not enough memory to decode the WebP picture.");
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return QStringLiteral("The file ends before its picture does.");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return QStringLiteral("The WebP picture uses a feature the decoder does not support.");
    case VP8_STATUS_INVALID_PARAM:
    case VP8_STATUS_BITSTREAM_ERROR:
    default:
        return QStringLiteral("The WebP data is damaged.");
    }
}

bool ReadOther(const QString& fileName, const PictureReduction& reductionFor, QImage& picture, QString& why,
               QSize* stored, QSizeF& covered);

bool ReadWebp(QFile& file, const QString& fileName, const PictureReduction& reductionFor, QImage& picture,
              QString& why, QSize* stored, QSizeF& covered)
{
    if (file.size() > MaxWebpFileBytes) {
        why = QStringLiteral("The WebP file is larger than 256 MB.");
        return false;
    }
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data, std::size_t(bytes.size()), &features);
    if (status != VP8_STATUS_OK) {
        why = WebpReason(status);
        return false;
    }
    // An animation's first frame is composed by Qt's reader.
    if (features.has_animation)
        return ReadOther(fileName, reductionFor, picture, why, stored, covered);
    const QSize size(features.width, features.height);
    if (stored)
        *stored = size;
    const int k = ReductionOf(reductionFor, size);
    const QSize out(CeilDiv(size.width(), k), CeilDiv(size.height(), k));
    QImage image(out, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        why = QStringLiteral("A picture of %1 x %2 pixels cannot be held.").arg(out.width()).arg(out.height());
        return false;
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        why = QStringLiteral("The WebP decoder cannot start.");
        return false;
    }
    if (out != size) {
        config.options.use_scaling = 1;
        config.options.scaled_width = out.width();
        config.options.scaled_height = out.height();
    }
    // B, G, R, A premultiplied: the bytes of a premultiplied QImage row.
    config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_bgrA : MODE_Argb;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = static_cast<int>(image.bytesPerLine());
    config.output.u.RGBA.size = static_cast<std::size_t>(image.sizeInBytes());
    const VP8StatusCode decoded = WebPDecode(data, std::size_t(bytes.size()), &config);
    WebPFreeDecBuffer(&config.output);
    if (decoded != VP8_STATUS_OK) {
        why = WebpReason(decoded);
        return false;
    }
    if (!features.has_alpha)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    // libwebp scales the whole picture onto the reduced size.
    covered = QSizeF(image.size());
    picture = std::move(image);
    return true;
}

// ---- Anything else through Qt's readers -----------------------------------------

bool ReadOther(const QString& fileName, const PictureReduction& reductionFor, QImage& picture, QString& why,
               QSize* stored, QSizeF& covered)
{
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    if (!reader.canRead()) {
        why = QStringLiteral("It is not a picture the program can read.");
        return false;
    }
    const QSize size = reader.size();
    int k = 1;
    if (size.isValid() && !size.isEmpty()) {
        k = ReductionOf(reductionFor, size);
        if (k > 1 && reader.supportsOption(QImageIOHandler::ScaledSize)) {
            reader.setScaledSize(QSize(CeilDiv(size.width(), k), CeilDiv(size.height(), k)));
            k = 1;
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        why = reader.errorString();
        if (!why.endsWith(QLatin1Char('.')))
            why += QLatin1Char('.');
        return false;
    }
    if (stored)
        *stored = size.isValid() ? size : image.size();
    if (!size.isValid())
        k = ReductionOf(reductionFor, image.size());
    image.convertTo(QImage::Format_ARGB32);
    BoxReducer reducer(image.size(), k, true, true);
    if (!reducer.Start(why))
        return false;
    for (int y = 0; y < image.height(); ++y)
        reducer.Add(y, 0, 1, reinterpret_cast<const QRgb*>(image.constScanLine(y)), image.width());
    covered = reducer.Covered();
    picture = reducer.Finish();
    return true;
}

PictureFileKind KindOfHead(const QByteArray& head)
{
    const auto starts = [&](const char* magic, int length, int at = 0) {
        return head.size() >= at + length && std::memcmp(head.constData() + at, magic, std::size_t(length)) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3))
        return PictureFileKind::Jpeg;
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return PictureFileKind::Png;
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return PictureFileKind::Gif;
    if (starts("BM", 2))
        return PictureFileKind::Bmp;
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
        return PictureFileKind::Tiff;
    if (starts("RIFF", 4) && starts("WEBP", 4, 8))
        return PictureFileKind::Webp;
    return PictureFileKind::Other;
}

} // namespace

PictureFileKind PictureFileKindOf(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return PictureFileKind::Unreadable;
    return KindOfHead(file.read(16));
}

bool ReadPictureFileSize(const QString& fileName, QSize& size, QString& why)
{
    size = QSize();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString() + QLatin1Char('.');
        return false;
    }
    const QByteArray head = file.read(64);
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    switch (KindOfHead(head)) {
    case PictureFileKind::Png:
        if (head.size() < 24 || std::memcmp(b + 12, "IHDR", 4) != 0) {
            why = QStringLiteral("The PNG header is damaged.");
            return false;
        }
        size = QSize(int((b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19]) & 0x7FFFFFFF,
                     int((b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23]) & 0x7FFFFFFF);
        return true;
    case PictureFileKind::Gif:
        if (head.size() < 10) {
            why = QStringLiteral("The GIF header is damaged.");
            return false;
        }
        size = QSize(b[6] | (b[7] << 8), b[8] | (b[9] << 8));
        return true;
    case PictureFileKind::Tiff: {
        file.close();
        TiffMessages messages;
        TIFF* tiff = OpenTiff(fileName, messages);
        if (!tiff) {
            why = TiffReason(messages, "The TIFF file cannot be opened");
            return false;
        }
        std::uint32_t w = 0, h = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
        TIFFClose(tiff);
        size = QSize(int(std::min<std::uint32_t>(w, INT32_MAX)), int(std::min<std::uint32_t>(h, INT32_MAX)));
        return true;
    }
    case PictureFileKind::Bmp: {
        // The BMP reader's own checks, from the headers and the file's length.
        const QByteArray start = head + file.read(BmpHeaderBytes);
        BmpInfo info;
        if (!ReadBmpHeader({reinterpret_cast<const std::uint8_t*>(start.constData()), std::size_t(start.size())},
                           std::uint64_t(file.size()), info, BmpMaxSide, &why))
            return false;
        size = QSize(info.Width, info.Height);
        return true;
    }
    case PictureFileKind::Webp: {
        const QByteArray start = head + file.read(4096);
        WebPBitstreamFeatures features;
        const VP8StatusCode status =
            WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(start.constData()), std::size_t(start.size()), &features);
        if (status != VP8_STATUS_OK) {
            why = WebpReason(status);
            return false;
        }
        size = QSize(features.width, features.height);
        return true;
    }
    default: {
        file.close();
        QImageReader reader(fileName);
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead()) {
            why = QStringLiteral("It is not a picture the program can read.");
            return false;
        }
        size = reader.size();
        return true;
    }
    }
}

bool ReadPictureFileReduced(const QString& fileName, const PictureReduction& reductionFor, QImage& picture,
                            QString& why, QSize* stored, QSizeF* covered)
{
    QSizeF part;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString() + QLatin1Char('.');
        return false;
    }
    const PictureFileKind kind = KindOfHead(file.peek(16));
    QImage read;
    bool ok = false;
    switch (kind) {
    case PictureFileKind::Png:
        ok = ReadPng(file, reductionFor, read, why, stored, part);
        break;
    case PictureFileKind::Gif:
        ok = ReadGif(file, reductionFor, read, why, stored, part);
        break;
    case PictureFileKind::Tiff:
        file.close();
        ok = ReadTiff(fileName, reductionFor, read, why, stored, part);
        break;
    case PictureFileKind::Webp:
        ok = ReadWebp(file, fileName, reductionFor, read, why, stored, part);
        break;
    default:
        file.close();
        ok = ReadOther(fileName, reductionFor, read, why, stored, part);
        break;
    }
    if (!ok)
        return false;
    if (covered)
        *covered = part;
    picture = std::move(read);
    return true;
}
