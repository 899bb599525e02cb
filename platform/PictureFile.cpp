#include "platform/PictureFile.h"

#include "platform/BitmapMemory.h"
#include "platform/BmpStream.h"
#include "platform/FileBytes.h"
#include "platform/JpegLayout.h"
#include "platform/PixelLimit.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QFloat16>
#include <QLibraryInfo>
#include <QLocale>
#include <QPluginLoader>
#include <QScopeGuard>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// The most bytes a TIFF read holds at once besides the reduced picture:
// libtiff's decoded strip or tile and the band of pixels made of it. A
// picture stored in larger strips is refused.
constexpr qint64 MaxTiffBandBytes = qint64(384) << 20;
// The most bytes of a WebP file read (libwebp decodes from memory).
constexpr qint64 MaxWebpFileBytes = qint64(256) << 20;
// The most pixels of a still WebP decoded whole (ScaledByLibwebp): their
// whole decode costs little to hold and read (4 MB, a few hundredths of a
// second).
constexpr qint64 MostWebpPixelsReadWhole = qint64(1024) * 1024;

int CeilDiv(int a, int b)
{
    return static_cast<int>((qint64(a) + b - 1) / b);
}

QString NoPictureText()
{
    return QStringLiteral("The file holds no picture.");
}

// Whole quotients by one divisor, as a multiplication: for dividends below
// 2^32, with m = ceil(2^(32 + l) / n) and 2^l >= n, t / n is t * m >> (32 + l)
// exactly (Granlund and Montgomery); larger ones are divided.
class Quotient {
public:
    explicit Quotient(std::uint64_t n)
        : n_(n), shift_(32 + int(std::bit_width(n - 1))),
          m_(std::uint64_t(((unsigned __int128)1 << shift_) / n + (((unsigned __int128)1 << shift_) % n != 0)))
    {
    }

    std::uint64_t Of(std::uint64_t t) const
    {
        if (t >> 32)
            return t / n_;
        return std::uint64_t(((unsigned __int128)t * m_) >> shift_);
    }

private:
    std::uint64_t n_;
    int shift_;
    std::uint64_t m_;
};

// The set bits of each byte.
constexpr std::array<std::uint8_t, 256> OnesOfByte = [] {
    std::array<std::uint8_t, 256> ones{};
    for (int i = 0; i < 256; ++i)
        ones[std::size_t(i)] = std::uint8_t((i & 1) + ((i >> 1) & 1) + ((i >> 2) & 1) + ((i >> 3) & 1) + ((i >> 4) & 1) +
                                            ((i >> 5) & 1) + ((i >> 6) & 1) + ((i >> 7) & 1));
    return ones;
}();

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
        // A large picture comes in fresh mapped memory, zero already.
        bool zeroed = false;
        image_ = NewBitmapImage(out_.width(), out_.height(),
                                k_ == 1 && straight_ ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied, &zeroed);
        if (image_.isNull()) {
            why = QStringLiteral("A picture of %1 x %2 pixels cannot be held.").arg(out_.width()).arg(out_.height());
            return false;
        }
        if (!zeroed)
            image_.fill(0);
        if (k_ > 1) {
            const qint64 cells = qint64(out_.width()) * (sequential_ ? 1 : out_.height());
            try {
                sums_.assign(static_cast<std::size_t>(cells) * 4, 0);
                written_.assign(std::size_t(out_.height()), false);
                if (sequential_)
                    whites_.assign(std::size_t(out_.width()), 0);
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
        std::uint64_t* row = SumsOfRow(y);
        if (dx == 1) {
            int x = std::max(x0, 0);
            const int end = int(std::min<qint64>(qint64(x0) + count, stored_.width()));
            const QRgb* p = pixels + (x - x0);
            // Opaque pixels are their own premultiplied values.
            if (straight_ && !AllOpaque(p, end - x))
                SumBlocks<true>(row, x, end, p);
            else
                SumBlocks<false>(row, x, end, p);
            return;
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

    // The opaque black and white pixels of row y, given as bits (the first
    // pixel the highest bit of the first byte; a 1 white when oneIsWhite,
    // else black): what Add takes of them, counted a byte at a time.
    void AddBits(int y, const unsigned char* bits, bool oneIsWhite)
    {
        if (y < 0 || y >= stored_.height())
            return;
        const int width = stored_.width();
        if (k_ == 1) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
            const QRgb one = oneIsWhite ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            const QRgb zero = oneIsWhite ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            for (int x = 0; x < width; ++x)
                line[x] = (bits[x >> 3] >> (7 - (x & 7))) & 1 ? one : zero;
            return;
        }
        // A row all white or all black (a fax's margins and blank lines)
        // counts once for the band.
        const std::size_t bytes = (std::size_t(width) + 7) / 8;
        if (sequential_) {
            SumsOfRow(y);
            const int uniform = Uniform(bits, width);
            if (uniform >= 0) {
                ++((uniform == 1) == oneIsWhite ? whiteRows_ : blackRows_);
                return;
            }
        }
        // The ones before each bit, from the ones before each byte.
        onesBefore_.resize(bytes + 1);
        onesBefore_[0] = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            onesBefore_[i + 1] = onesBefore_[i] + OnesOfByte[bits[i]];
        const auto before = [&](int bit) {
            const int in = bit & 7;
            return onesBefore_[std::size_t(bit >> 3)] + (in ? OnesOfByte[bits[bit >> 3] >> (8 - in)] : 0u);
        };
        // Each block's ones between the edge it shares with the block before
        // and its other edge: of rows in order, its white pixels counted for
        // the band (its sums made of them once, as the band is written).
        std::uint32_t edge = before(0);
        if (sequential_) {
            ++bitRows_;
            std::uint32_t* whites = whites_.data();
            for (int lo = 0; lo < width; lo += k_, ++whites) {
                const int hi = std::min(lo + k_, width);
                const std::uint32_t next = before(hi);
                const std::uint32_t ones = next - edge;
                edge = next;
                *whites += oneIsWhite ? ones : std::uint32_t(hi - lo) - ones;
            }
            return;
        }
        std::uint64_t* cell = SumsOfRow(y);
        for (int lo = 0; lo < width; lo += k_, cell += 4) {
            const int hi = std::min(lo + k_, width);
            const std::uint32_t next = before(hi);
            const std::uint64_t ones = next - edge;
            edge = next;
            const std::uint64_t n = std::uint64_t(hi - lo), white = oneIsWhite ? ones : n - ones;
            cell[0] += white * 255;
            cell[1] += white * 255;
            cell[2] += white * 255;
            cell[3] += n * 255;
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
        if (k_ > 1 && !rewritten_ ? opaqueRows_ == out_.height() : Opaque())
            image_.reinterpretAsFormat(QImage::Format_RGB32);
        return std::move(image_);
    }

private:
    // 1 when the first width bits are all ones, 0 when all zeros, else -1.
    static int Uniform(const unsigned char* bits, int width)
    {
        const std::size_t whole = std::size_t(width) / 8;
        const unsigned char first = bits[0];
        if (first != 0 && first != 0xFF)
            return -1;
        // Eight bytes at a time, then the rest.
        const std::uint64_t pattern = first ? ~std::uint64_t(0) : 0;
        std::size_t i = 1;
        for (; i + 8 <= whole; i += 8) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, bits + i, 8);
            if (eight != pattern)
                return -1;
        }
        for (; i < whole; ++i)
            if (bits[i] != first)
                return -1;
        if (const int rest = width % 8) {
            const unsigned mask = (0xFFu << (8 - rest)) & 0xFFu;
            if ((bits[whole] & mask) != (first & mask))
                return -1;
        }
        return first ? 1 : 0;
    }

    static bool AllOpaque(const QRgb* p, int count)
    {
        QRgb all = ~QRgb(0);
        for (int i = 0; i < count; ++i)
            all &= p[i];
        return qAlpha(all) == 255;
    }

    // The pixels x .. end - 1 of a row, side by side from p, into the sums
    // of their blocks: each block's pixels summed before its sums are.
    template <bool Premultiply>
    void SumBlocks(std::uint64_t* row, int x, int end, const QRgb* p) const
    {
        if (x >= end)
            return;
        for (int block = x / k_; x < end; ++block) {
            const int blockEnd = std::min((block + 1) * k_, end);
            std::uint32_t b = 0, g = 0, r = 0, a = 0;
            if (blockEnd - x <= 256) {
                // Blue and red, green and alpha, summed side by side in the
                // halves of a word: 256 pixels of 255 fit in 16 bits.
                std::uint32_t blueRed = 0, greenAlpha = 0;
                for (; x < blockEnd; ++x, ++p) {
                    const QRgb q = Premultiply ? qPremultiply(*p) : *p;
                    blueRed += q & 0x00FF00FFu;
                    greenAlpha += (q >> 8) & 0x00FF00FFu;
                }
                b = blueRed & 0xFFFFu;
                r = blueRed >> 16;
                g = greenAlpha & 0xFFFFu;
                a = greenAlpha >> 16;
            } else {
                for (; x < blockEnd; ++x, ++p) {
                    const QRgb q = Premultiply ? qPremultiply(*p) : *p;
                    b += q & 0xFFu;
                    g += (q >> 8) & 0xFFu;
                    r += (q >> 16) & 0xFFu;
                    a += q >> 24;
                }
            }
            std::uint64_t* cell = row + std::size_t(block) * 4;
            cell[0] += b;
            cell[1] += g;
            cell[2] += r;
            cell[3] += a;
        }
    }

    // The sums row y adds to (k > 1): one reduced row's at a time for rows in
    // order, the one handed on when y starts another.
    std::uint64_t* SumsOfRow(int y)
    {
        const int oy = y / k_;
        if (!sequential_)
            return sums_.data() + std::size_t(oy) * std::size_t(out_.width()) * 4;
        if (oy != band_) {
            Flush();
            band_ = oy;
        }
        return sums_.data();
    }

    // Whether every pixel of the picture is opaque, row by row: the pixels of
    // a row are and-ed together, their alpha 255 only when every one's is.
    bool Opaque() const
    {
        const std::size_t width = std::size_t(image_.width());
        const int height = image_.height();
        for (int y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
            QRgb all = ~QRgb(0);
            for (std::size_t x = 0; x < width; ++x)
                all &= line[x];
            if (qAlpha(all) != 255)
                return false;
        }
        return true;
    }

    void Flush()
    {
        if (band_ < 0)
            return;
        FoldBits();
        Write(band_, sums_.data());
        band_ = -1;
    }

    // The band's bilevel rows into its sums: each block's white pixels, and
    // its pixels, of the rows counted, and of the rows all white or black.
    void FoldBits()
    {
        const int rows = bitRows_ + whiteRows_ + blackRows_;
        if (rows == 0)
            return;
        std::uint64_t* cell = sums_.data();
        for (int ox = 0, lo = 0; ox < out_.width(); ++ox, lo += k_, cell += 4) {
            const std::uint64_t across = std::uint64_t(std::min(k_, stored_.width() - lo));
            const std::uint64_t white = (std::uint64_t(whites_[std::size_t(ox)]) + across * std::uint64_t(whiteRows_)) * 255;
            whites_[std::size_t(ox)] = 0;
            cell[0] += white;
            cell[1] += white;
            cell[2] += white;
            cell[3] += across * std::uint64_t(rows) * 255;
        }
        bitRows_ = whiteRows_ = blackRows_ = 0;
    }

    // The reduced row oy of the sums, which are left zero; the rows
    // written whole and opaque are counted (the picture is opaque when each
    // of its rows is).
    void Write(int oy, std::uint64_t* row)
    {
        const int h = std::min(k_, stored_.height() - oy * k_);
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(oy));
        std::uint64_t n = 0;
        Quotient by(1);
        bool opaque = true;
        for (int ox = 0; ox < out_.width(); ++ox) {
            const std::uint64_t cellPixels = std::uint64_t(std::min(k_, stored_.width() - ox * k_)) * std::uint64_t(h);
            if (cellPixels != n) {
                n = cellPixels;
                by = Quotient(n);
            }
            std::uint64_t* c = row + std::size_t(ox) * 4;
            auto mean = [&](std::uint64_t s) { return static_cast<int>(by.Of(s + n / 2)); };
            // Grey and opaque blocks, a fax's all, take one quotient.
            const int alpha = c[3] == n * 255 ? 255 : mean(c[3]);
            opaque = opaque && alpha == 255;
            if (c[0] == c[1] && c[1] == c[2]) {
                const int grey = mean(c[0]);
                line[ox] = qRgba(grey, grey, grey, alpha);
            } else {
                line[ox] = qRgba(mean(c[2]), mean(c[1]), mean(c[0]), alpha);
            }
            c[0] = c[1] = c[2] = c[3] = 0;
        }
        if (written_[std::size_t(oy)])
            rewritten_ = true;
        written_[std::size_t(oy)] = true;
        opaqueRows_ += opaque ? 1 : 0;
    }

    QSize stored_;
    int k_;
    bool sequential_;
    bool straight_;
    QSize out_;
    QImage image_;
    std::vector<std::uint64_t> sums_;
    std::vector<std::uint32_t> onesBefore_;
    int band_ = -1;
    // Of the band's bilevel rows (rows in order): each block's white pixels
    // of the rows counted bit by bit, those rows, and the rows all white
    // and all black.
    std::vector<std::uint32_t> whites_;
    int bitRows_ = 0, whiteRows_ = 0, blackRows_ = 0;
    // The reduced rows written, and of them those written opaque; whether a
    // row was written twice (rows in order that came back to a band).
    std::vector<bool> written_;
    int opaqueRows_ = 0;
    bool rewritten_ = false;
};

int ReductionOf(const PictureReduction& reductionFor, QSize stored)
{
    return std::max(1, reductionFor ? reductionFor(stored) : 1);
}

// ---- PNG through libpng --------------------------------------------------------

struct PngState {
    QIODevice* File = nullptr;
    QString Why;
    std::vector<png_byte> Row;
    std::vector<QRgb> Pixels;
    std::unique_ptr<BoxReducer> Reducer;
};

// The most bytes libpng may allocate for one chunk it keeps (a palette, a
// colour key), and the most such chunks. Every other ancillary chunk (text,
// profiles, EXIF) is passed over unread: the picture does not need it.
constexpr png_alloc_size_t MaxPngChunkBytes = png_alloc_size_t(8) << 20;
constexpr png_uint_32 MaxPngKeptChunks = 128;

// The size a PNG's header (its first chunk, IHDR) announces; invalid when the
// bytes do not start as a PNG's header does.
QSize PngHeaderSize(const QByteArray& head)
{
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    if (head.size() < 24 || std::memcmp(b, "\x89PNG\r\n\x1A\n", 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0)
        return QSize();
    const auto u31 = [b](int at) {
        return int(((std::uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) & 0x7FFFFFFFu);
    };
    return QSize(u31(16), u31(20));
}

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

// One row of B, G, R, A bytes as pixels: in place where those bytes are a
// QRgb's, else converted into state.Pixels.
const QRgb* PixelsOfRow(PngState& state, int count)
{
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        return reinterpret_cast<const QRgb*>(state.Row.data());
    const png_byte* p = state.Row.data();
    for (int i = 0; i < count; ++i, p += 4)
        state.Pixels[std::size_t(i)] = qRgba(p[2], p[1], p[0], p[3]);
    return state.Pixels.data();
}

bool ReadPng(QIODevice& file, const PictureReduction& reductionFor, QImage& picture, QString& why, QSize* stored,
             QSizeF& covered)
{
    // The size is judged from the header before libpng reads a chunk.
    const QSize announced = PngHeaderSize(file.peek(24));
    if (announced.isValid() && !PictureWithinPixelLimit(announced, why))
        return false;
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
    png_set_user_limits(png, png_uint_32(MaxPictureSide), png_uint_32(MaxPictureSide));
    png_set_chunk_malloc_max(png, MaxPngChunkBytes);
    png_set_chunk_cache_max(png, MaxPngKeptChunks);
    // All but IHDR, PLTE, tRNS, IDAT and IEND passed over.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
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
            state.Reducer->Add(y, 0, 1, PixelsOfRow(state, width), width);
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
                state.Reducer->Add(static_cast<int>(PNG_ROW_FROM_PASS_ROW(png_uint_32(r), pass)),
                                   static_cast<int>(PNG_PASS_START_COL(pass)), 1 << PNG_PASS_COL_SHIFT(pass),
                                   PixelsOfRow(state, cols), cols);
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
    return static_cast<int>(static_cast<QIODevice*>(gif->UserData)->read(reinterpret_cast<char*>(data), length));
}

QString GifReason(int error)
{
    const char* text = GifErrorString(error);
    return text ? QString::fromUtf8(text) + QLatin1Char('.') : QStringLiteral("The GIF data cannot be read.");
}

// Walks a GIF to its first frame's descriptor, noting the transparent index
// of a graphic control block before it. screen is where that frame stands:
// the file's screen, or where the screen is empty (0 pixels wide or high) the
// frame's own extent from the origin. False and why when there is no frame to
// show. The size a GIF announces and the size it reads both come from here.
bool GifFirstFrame(GifFileType* gif, int& transparent, QSize& screen, QString& why)
{
    transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            why = GifReason(gif->Error);
            return false;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            why = NoPictureText();
            return false;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
                why = GifReason(gif->Error);
                return false;
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    why = GifReason(gif->Error);
                    return false;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            why = GifReason(gif->Error);
            return false;
        }
        const GifImageDesc& frame = gif->Image;
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        screen = QSize(gif->SWidth, gif->SHeight);
        if (screen.isEmpty())
            screen = QSize(frame.Left + frame.Width, frame.Top + frame.Height);
        if (!colours || frame.Width <= 0 || frame.Height <= 0 || screen.isEmpty()) {
            why = colours ? NoPictureText() : QStringLiteral("The GIF picture has no colour table.");
            return false;
        }
        return true;
    }
}

bool ReadGif(QIODevice& file, const PictureReduction& reductionFor, QImage& picture, QString& why, QSize* stored,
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
    QSize screen;
    if (!GifFirstFrame(gif, transparent, screen, why) || !PictureWithinPixelLimit(screen, why)) {
        close();
        return false;
    }
    if (stored)
        *stored = screen;
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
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

// ---- TIFF through libtiff: the first page ------------------------------------
//
// A page libtiff's RGBA reader takes is read by that reader in one pass, the
// very calls of its whole decode (TIFFReadRGBAImageOriented, stopping at the
// first strip that does not decode): only the pixels it puts go elsewhere, a
// strip (or a row of tiles) at a time into the reducer. Where that stops, the
// page is read again going on past strips that do not decode, and is shown so
// when libtiff only warned on the way and reported no error (a fax whose data
// ends early, which its decoder fills). That reader takes every sample for
// an unsigned integer: it is given only pages whose SampleFormat says so,
// and LogLuv and LogL pages, which libtiff's SGILog codec converts for it. A
// page it refuses or is not given whose samples are plain numbers (grey, RGB
// or CMYK of unsigned integers of up to 16 bits or of 32, signed integers of
// 8, 16 or 32 bits, floating point of 16, 32 or 64 bits; palette indices of
// up to 16 bits) is read strip by strip here and scaled to 8 bits from its
// full range. Before any pixel is read, each strip
// the read takes must be able to hold its rows, and the file all of them: a
// few bytes announcing a huge page cost what they hold.

struct TiffMessages {
    QString Error;   // the first error libtiff reported
    bool Erred = false;
    bool Warned = false;
};

int TiffError(TIFF*, void* user, const char*, const char* format, va_list args)
{
    auto* messages = static_cast<TiffMessages*>(user);
    if (messages->Error.isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        messages->Error = QString::fromUtf8(text);
    }
    messages->Erred = true;
    return 1;
}

int TiffWarning(TIFF*, void* user, const char*, const char*, va_list)
{
    static_cast<TiffMessages*>(user)->Warned = true;
    return 1;
}

QString TiffReason(const TiffMessages& messages, const char* fallback)
{
    QString text = messages.Error.isEmpty() ? QString::fromUtf8(fallback) : messages.Error;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// A TIFF read from a device, from where it stood when the TIFF was opened:
// libtiff's offsets count from there.
struct TiffSource {
    QIODevice* Device = nullptr;
    qint64 Base = 0;
};

tmsize_t TiffReadProc(thandle_t handle, void* data, tmsize_t size)
{
    const auto* source = static_cast<TiffSource*>(handle);
    return tmsize_t(source->Device->read(static_cast<char*>(data), qint64(size)));
}

tmsize_t TiffWriteProc(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t TiffSeekProc(thandle_t handle, toff_t offset, int whence)
{
    const auto* source = static_cast<TiffSource*>(handle);
    const qint64 size = source->Device->size() - source->Base;
    const qint64 from = whence == SEEK_CUR ? source->Device->pos() - source->Base : whence == SEEK_END ? size : 0;
    const qint64 to = from + qint64(offset);
    if (offset > toff_t(INT64_MAX) || to < 0 || !source->Device->seek(source->Base + to))
        return toff_t(-1);
    return toff_t(to);
}

int TiffCloseProc(thandle_t)
{
    return 0;
}

toff_t TiffSizeProc(thandle_t handle)
{
    const auto* source = static_cast<TiffSource*>(handle);
    return toff_t(std::max<qint64>(source->Device->size() - source->Base, 0));
}

// The TIFF's bytes mapped as libtiff maps a file it opens itself: some of
// its reads (uncompressed tiles) take the data only so.
int TiffMapProc(thandle_t handle, void** base, toff_t* size)
{
    const auto* source = static_cast<TiffSource*>(handle);
    const qint64 bytes = source->Device->size() - source->Base;
    if (bytes <= 0)
        return 0;
    uchar* at = nullptr;
    if (auto* file = qobject_cast<QFile*>(source->Device))
        at = file->map(source->Base, bytes);
    else if (auto* buffer = qobject_cast<QBuffer*>(source->Device))
        // libtiff only reads what it maps.
        at = reinterpret_cast<uchar*>(const_cast<char*>(buffer->data().constData())) + source->Base;
    if (!at)
        return 0;
    *base = at;
    *size = toff_t(bytes);
    return 1;
}

void TiffUnmapProc(thandle_t handle, void* base, toff_t)
{
    if (auto* file = qobject_cast<QFile*>(static_cast<TiffSource*>(handle)->Device))
        file->unmap(static_cast<uchar*>(base));
}

// Opens the TIFF on source's device, named name in libtiff's messages.
TIFF* OpenTiff(TiffSource& source, const QByteArray& name, TiffMessages& messages)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarning, &messages);
    // No allocation of libtiff's larger than the strip a read may hold.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(MaxTiffBandBytes));
    TIFF* tiff = source.Device->seek(source.Base)
                     ? TIFFClientOpenExt(name.constData(), "r", &source, TiffReadProc, TiffWriteProc, TiffSeekProc,
                                         TiffCloseProc, TiffSizeProc, TiffMapProc, TiffUnmapProc, options)
                     : nullptr;
    TIFFOpenOptionsFree(options);
    return tiff;
}

// The most bytes a codec can make of one byte it stores, with room to spare;
// rowBytes, the bytes of a decoded row.
std::uint64_t MostBytesPerStoredByte(std::uint16_t compression, std::uint64_t rowBytes)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;     // two bytes repeat one 128 times
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032;   // a match of 258 bytes takes two bits or more
    case COMPRESSION_LZW:
        return 5120;   // a code of 9 bits or more gives one string of the code table
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return 2048;   // each 8 x 8 block takes a bit or more, its colour shared by at most 16 blocks
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        // A blank row takes a bit: eight rows a byte, as wide as the page
        // (at the least rows of 16,384 pixels).
        return std::max<std::uint64_t>(16384, 8 * rowBytes);
    default:
        return 32768;
    }
}

// How a TIFF page is read, decided from its tags before any pixel is read.
struct TiffPage {
    QSize Size;
    bool Rgba = false;             // libtiff's RGBA reader takes it
    bool Tiled = false;
    int BandRows = 1;              // the rows of a strip, or of a row of tiles
    int PieceWidth = 1;            // the pixels across a strip or a tile
    bool Separate = false;         // each sample in planes of its own
    std::vector<std::uint16_t> Planes;   // the planes the read takes
    // A bilevel page (a fax) the RGBA reader takes, handed on as the bits
    // libtiff decodes; a 1 is white where 0 is black.
    bool Bilevel = false;
    bool OneIsWhite = false;
    // 8-bit grey with an unassociated alpha in one plane, which the RGBA
    // reader hands on as stored (of colour, or of grey in planes, it
    // premultiplies an unassociated alpha itself).
    bool StraightGrey = false;
    // An associated alpha (or a fourth RGB sample of no declared kind, which
    // the RGBA reader takes for one): its colours come as stored, and may
    // stand above their alpha.
    bool Associated = false;
    // The samples read here where the RGBA reader does not read the page:
    int Colours = 0;               // 1 grey or palette, 3 RGB, 4 CMYK
    int Bits = 0;
    bool Float = false;
    bool Signed = false;           // two's complement integers
    std::vector<QRgb> Palette;     // a palette page's colours, one an index
    bool MinIsWhite = false;
    int Alpha = 0;                 // EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNASSALPHA or 0
    int PerPixel = 1;              // the samples one pixel stores in a plane
};

// The colours of a palette page's map, each as libtiff shows a palette: a
// map whose entries all lie below 256 holds 8-bit colours (as old writers
// stored them), any other 16-bit colours, of which the high byte counts.
// False when the page has no map.
bool PaletteOf(TIFF* tiff, int bits, std::vector<QRgb>& palette)
{
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        return false;
    // libtiff holds 1 << bits entries of each.
    const std::size_t entries = std::size_t(1) << bits;
    const bool eightBit = std::all_of(red, red + entries, [](std::uint16_t v) { return v < 256; }) &&
                          std::all_of(green, green + entries, [](std::uint16_t v) { return v < 256; }) &&
                          std::all_of(blue, blue + entries, [](std::uint16_t v) { return v < 256; });
    const auto level = [eightBit](std::uint16_t v) { return eightBit ? int(v) : int(v >> 8); };
    palette.resize(entries);
    for (std::size_t i = 0; i < entries; ++i)
        palette[i] = qRgb(level(red[i]), level(green[i]), level(blue[i]));
    return true;
}

// A colour sample over an associated alpha as a premultiplied picture holds
// it: never above its alpha.
int WithinAlpha(int colour, int alpha)
{
    return std::min(colour, alpha);
}

// Whether libtiff's RGBA reader misreads the page, which is then read by its
// plain samples. Its routines for grey and 8-bit palette pages in one plane
// step from a tile's row to the next by pixels, not samples: of a page of
// more than one sample a pixel in tiles its width leaves partial, the last
// column of tiles slips from its second row on. Its routine for 16-bit grey
// takes the grey alone, dropping an alpha. In planes it reads grey as RGB:
// grey whose 0 is white is not inverted.
bool RgbaReaderMisreads(TIFF* tiff)
{
    std::uint16_t photometric = 0, samples = 1, planar = PLANARCONFIG_CONTIG, bits = 1;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    if ((!grey && !(photometric == PHOTOMETRIC_PALETTE && bits == 8)) || samples < 2)
        return false;
    if (planar == PLANARCONFIG_SEPARATE)
        return photometric == PHOTOMETRIC_MINISWHITE;
    if (grey && bits == 16)
        return true;
    std::uint32_t width = 0, tileWidth = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    return TIFFIsTiled(tiff) && TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) && tileWidth > 0 &&
           width % tileWidth != 0;
}

// The page's samples where the RGBA reader does not read it: grey, RGB or
// CMYK of unsigned integers of 1 to 16 bits or of 32, of signed integers of
// 8, 16 or 32 bits, or of floating point of 16, 32 or 64 bits; palette
// indices of 1 to 16 bits; with an alpha sample or not. False for any other
// layout.
bool PlainSamplesOf(TIFF* tiff, TiffPage& page)
{
    std::uint16_t photometric = 0, bits = 0, format = 0, samples = 0, planar = 0, inkset = 0, extras = 0;
    std::uint16_t* extra = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkset);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extras, &extra);
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        page.Colours = 1;
        break;
    case PHOTOMETRIC_RGB:
        page.Colours = 3;
        break;
    case PHOTOMETRIC_SEPARATED:
        if (inkset != INKSET_CMYK)
            return false;
        page.Colours = 4;
        break;
    case PHOTOMETRIC_PALETTE:
        if (format != SAMPLEFORMAT_UINT || bits < 1 || bits > 16 || !PaletteOf(tiff, bits, page.Palette))
            return false;
        page.Colours = 1;
        break;
    default:
        return false;
    }
    page.Float = format == SAMPLEFORMAT_IEEEFP;
    page.Signed = format == SAMPLEFORMAT_INT;
    // 24-bit samples are left out: readers differ on their byte order.
    switch (format) {
    case SAMPLEFORMAT_UINT:
        if (bits < 1 || (bits > 16 && bits != 32))
            return false;
        break;
    case SAMPLEFORMAT_INT:
        if (bits != 8 && bits != 16 && bits != 32)
            return false;
        break;
    case SAMPLEFORMAT_IEEEFP:
        if (bits != 16 && bits != 32 && bits != 64)
            return false;
        break;
    default:
        return false;
    }
    if (samples < page.Colours)
        return false;
    page.Bits = bits;
    page.MinIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
    // CMYK shows opaque, as libtiff shows 8-bit CMYK.
    if (page.Colours < 4 && samples > page.Colours && extras >= 1 && extra &&
        (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA))
        page.Alpha = extra[0];
    page.Separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
    page.PerPixel = page.Separate ? 1 : samples;
    const int taken = page.Colours + (page.Alpha ? 1 : 0);
    for (int plane = 0; plane < (page.Separate ? taken : 1); ++plane)
        page.Planes.push_back(std::uint16_t(plane));
    return true;
}

// Whether the strips (or tiles) the read takes can hold the rows they
// announce, each by the most its codec makes of its bytes, and the file all
// of them. A strip lying past the end of the file holds nothing.
bool TiffDataHoldsThePage(TIFF* tiff, const TiffPage& page, std::uint64_t fileSize, QString& why)
{
    std::uint16_t compression = COMPRESSION_NONE, across = 1, down = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &across, &down);
    const std::uint64_t scanline = std::uint64_t(TIFFScanlineSize64(tiff));
    const std::uint64_t ratio = MostBytesPerStoredByte(compression, scanline);
    // The strips of an old-style JPEG page may share one stream.
    const bool eachStrip = compression != COMPRESSION_OJPEG;
    const std::uint64_t width = std::uint64_t(page.Size.width()), height = std::uint64_t(page.Size.height());
    const std::uint64_t bandRows = std::uint64_t(page.BandRows), pieceWidth = std::uint64_t(page.PieceWidth);
    const std::uint64_t bands = (height + bandRows - 1) / bandRows, pieces = (width + pieceWidth - 1) / pieceWidth;
    const QString kind = page.Tiled ? QStringLiteral("Tile") : QStringLiteral("Strip");
    std::uint64_t total = 0;
    for (std::uint16_t plane : page.Planes) {
        for (std::uint64_t band = 0; band < bands; ++band) {
            const std::uint32_t y = std::uint32_t(band * bandRows);
            const std::uint64_t rows = std::min(bandRows, height - y);
            for (std::uint64_t piece = 0; piece < pieces; ++piece) {
                std::uint32_t index = 0;
                std::uint64_t needed = 0;
                if (page.Tiled) {
                    index = TIFFComputeTile(tiff, std::uint32_t(piece * pieceWidth), y, 0, plane);
                    needed = std::uint64_t(TIFFTileSize64(tiff));
                } else {
                    index = TIFFComputeStrip(tiff, y, plane);
                    needed = std::uint64_t(TIFFVStripSize64(tiff, std::uint32_t(rows)));
                    // The RGBA reader asks a strip of subsampled colour for
                    // whole rows of its blocks, as scanlines, and no more.
                    if (page.Rgba && !page.Separate) {
                        const std::uint64_t sub = std::max<std::uint16_t>(down, 1);
                        needed = std::min(needed, (rows + sub - 1) / sub * sub * scanline);
                    }
                }
                const std::uint64_t offset = TIFFGetStrileOffset(tiff, index);
                const std::uint64_t count = TIFFGetStrileByteCount(tiff, index);
                const std::uint64_t held = offset < fileSize ? std::min(count, fileSize - offset) : 0;
                const std::uint64_t w = page.Tiled ? pieceWidth : width, h = page.Tiled ? bandRows : rows;
                if (needed == 0) {
                    why = QStringLiteral("Its %1 x %2 pixels cannot be read.").arg(width).arg(height);
                    return false;
                }
                if (eachStrip && offset >= fileSize) {
                    why = QStringLiteral("%1 %2 of its picture starts past the end of the file.").arg(kind).arg(index + 1);
                    return false;
                }
                if (eachStrip && held < (needed + ratio - 1) / ratio) {
                    why = QStringLiteral("%1 %2 of its picture holds %3 bytes, too few for its %4 x %5 pixels.")
                              .arg(kind).arg(index + 1).arg(held).arg(w).arg(h);
                    return false;
                }
                total += needed;
                if ((total + ratio - 1) / ratio > fileSize) {
                    why = QStringLiteral("Its %1 bytes cannot hold the %2 x %3 pixels it announces.")
                              .arg(fileSize).arg(width).arg(height);
                    return false;
                }
            }
        }
    }
    return true;
}

// Whether the page is a LogLuv or LogL page of the SGILog codec, which
// hands libtiff's RGBA reader 8-bit colour (or grey) of its luminance
// samples, whatever SampleFormat the page declares.
bool ConvertedForRgba(TIFF* tiff)
{
    std::uint16_t photometric = 0, compression = COMPRESSION_NONE;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    return (photometric == PHOTOMETRIC_LOGLUV || photometric == PHOTOMETRIC_LOGL) &&
           (compression == COMPRESSION_SGILOG || compression == COMPRESSION_SGILOG24);
}

// Decides how the first page is read: by libtiff's RGBA reader (begun into
// image, which the caller ends) or by its plain samples; then that it can be
// held and that the file's data can hold it. False, with the reason, for a
// page the read would refuse before reading a pixel: the size announced and
// the size read come from here.
bool PlanTiffPage(TIFF* tiff, std::uint64_t fileSize, TIFFRGBAImage& image, TiffPage& page, QString& why)
{
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0) {
        why = NoPictureText();
        return false;
    }
    // Sides within the limit fit an int.
    if (!WithinPixelLimit(width, height)) {
        why = QString::fromStdString(PixelLimitFault(width, height));
        return false;
    }
    page.Size = QSize(int(width), int(height));
    // The RGBA reader takes every sample for an unsigned integer, whatever
    // the page's SampleFormat says: it is given no page of other numbers,
    // but for the pages its SGILog codec converts for it.
    std::uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    const bool unsignedSamples = format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID;
    char reason[1024] = {};
    // A page the RGBA reader misreads goes to the plain samples' reader where
    // that reads it. A palette's extra sample is left out there, as the RGBA
    // reader shows every palette page it reads.
    TiffPage plain = page;
    const bool byPlain = RgbaReaderMisreads(tiff) && PlainSamplesOf(tiff, plain);
    if (byPlain) {
        page = std::move(plain);
        if (!page.Palette.empty())
            page.Alpha = 0;
    }
    page.Rgba = !byPlain && TIFFRGBAImageOK(tiff, reason) && (unsignedSamples || ConvertedForRgba(tiff)) &&
                TIFFRGBAImageBegin(&image, tiff, 1, reason);
    if (!page.Rgba && !byPlain && !PlainSamplesOf(tiff, page)) {
        why = QString::fromUtf8(reason);
        if (why.isEmpty())
            why = unsignedSamples ? QStringLiteral("The TIFF picture cannot be read")
                                  : QStringLiteral("Its %1 cannot be read")
                                        .arg(format == SAMPLEFORMAT_INT      ? QStringLiteral("signed samples")
                                             : format == SAMPLEFORMAT_IEEEFP ? QStringLiteral("floating-point samples")
                                             : format == SAMPLEFORMAT_COMPLEXINT || format == SAMPLEFORMAT_COMPLEXIEEEFP
                                                 ? QStringLiteral("complex samples")
                                                 : QStringLiteral("samples of an unknown kind"));
        if (!why.endsWith(QLatin1Char('.')))
            why += QLatin1Char('.');
        return false;
    }
    page.Tiled = TIFFIsTiled(tiff);
    std::uint32_t rows = 0, across = width;
    if (page.Tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &across);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows);
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
    }
    if (rows == 0 || across == 0) {
        why = QStringLiteral("Its %1 have no size.").arg(page.Tiled ? QStringLiteral("tiles") : QStringLiteral("strips"));
        return false;
    }
    page.BandRows = int(std::min(rows, height));
    page.PieceWidth = int(std::min<std::uint32_t>(across, INT32_MAX));
    if (page.Rgba) {
        page.Separate = !image.isContig;
        page.Planes = {0};
        if (page.Separate) {
            const bool grey = image.photometric == PHOTOMETRIC_MINISWHITE || image.photometric == PHOTOMETRIC_MINISBLACK ||
                              image.photometric == PHOTOMETRIC_PALETTE;
            const std::uint16_t colours = grey ? 1 : 3;
            page.Planes.clear();
            for (std::uint16_t plane = 0; plane < colours + (image.alpha ? 1 : 0); ++plane)
                page.Planes.push_back(plane);
        }
        // Its put routine would make four bytes of each bit (put1bitbwtile);
        // its tiles, if any, start on whole bytes.
        page.Bilevel = image.isContig && image.bitspersample == 1 && image.samplesperpixel == 1 &&
                       (image.photometric == PHOTOMETRIC_MINISWHITE || image.photometric == PHOTOMETRIC_MINISBLACK) &&
                       (!page.Tiled || page.PieceWidth % 8 == 0);
        page.OneIsWhite = image.photometric == PHOTOMETRIC_MINISBLACK;
        page.StraightGrey = image.isContig && image.bitspersample == 8 && image.alpha == EXTRASAMPLE_UNASSALPHA &&
                            (image.photometric == PHOTOMETRIC_MINISWHITE ||
                             image.photometric == PHOTOMETRIC_MINISBLACK);
        page.Associated = image.alpha == EXTRASAMPLE_ASSOCALPHA;
    }
    // What the read holds at once: libtiff's decoded strip or tile (one a
    // plane it takes, four for separate planes read by the RGBA reader) and
    // the band of pixels (of bits for a bilevel page) on its way to the
    // reducer.
    const std::uint64_t piece = std::uint64_t(page.Tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff));
    const std::uint64_t pieces = page.Rgba && page.Separate ? 4 : page.Planes.size();
    const std::uint64_t bandRows = std::uint64_t(page.BandRows);
    const std::uint64_t rowBytes = page.Bilevel ? (std::uint64_t(width) + 7) / 8 : std::uint64_t(width) * 4;
    if (rowBytes > std::uint64_t(MaxTiffBandBytes) / bandRows || piece > std::uint64_t(MaxTiffBandBytes) / pieces ||
        piece * pieces + rowBytes * bandRows > std::uint64_t(MaxTiffBandBytes)) {
        why = QStringLiteral("Its %1 of %2 x %3 pixels are too large to read.")
                  .arg(page.Tiled ? QStringLiteral("tiles") : QStringLiteral("strips"))
                  .arg(page.Tiled ? page.PieceWidth : int(width))
                  .arg(page.BandRows);
        return false;
    }
    return TiffDataHoldsThePage(tiff, page, fileSize, why);
}

// A colour sample over an unassociated alpha, premultiplied as the reducer
// and every picture hold it.
int Premultiplied(int colour, int alpha)
{
    return (colour * alpha + 127) / 255;
}

// The pixels of one strip, or of one row of tiles, gathered in libtiff's
// packing (TIFFGetR ...), premultiplied, then handed to the reducer as the
// page stores them, its first row on top: the page's orientation turns it as
// any picture's does (PictureOrientation), after it is read.
// Of a bilevel page the band holds the bits libtiff decodes, a byte eight
// pixels, and hands them on so.
class TiffBands {
public:
    TiffBands(const TiffPage& page, BoxReducer& reducer) : page_(page), reducer_(reducer) {}

    bool Start(QString& why)
    {
        try {
            if (page_.Bilevel) {
                bits_.assign(BitStride() * std::size_t(page_.BandRows), 0);
            } else {
                band_.assign(std::size_t(page_.Size.width()) * std::size_t(page_.BandRows), 0u);
                pixels_.resize(std::size_t(page_.Size.width()));
            }
        } catch (const std::bad_alloc&) {
            why = QStringLiteral("Its strips of %1 x %2 pixels cannot be held.").arg(page_.Size.width()).arg(page_.BandRows);
            return false;
        }
        return true;
    }

    // Where the w x h pixels at x, y go, w x h in a row stride of the page's
    // width; the band before is handed on when y starts another. Null when
    // they do not lie in one band of the page.
    std::uint32_t* At(int x, int y, int w, int h)
    {
        if (page_.Bilevel || !Enter(x, y, w, h))
            return nullptr;
        return band_.data() + x;
    }

    // The same for the bits of a bilevel page, in rows of BitStride() bytes;
    // x starts a byte.
    unsigned char* BitsAt(int x, int y, int w, int h)
    {
        if (!page_.Bilevel || x % 8 != 0 || !Enter(x, y, w, h))
            return nullptr;
        return bits_.data() + x / 8;
    }

    std::size_t BitStride() const { return (std::size_t(page_.Size.width()) + 7) / 8; }

    void Finish() { Flush(); }

private:
    bool Enter(int x, int y, int w, int h)
    {
        if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > page_.Size.width() || y + h > page_.Size.height() ||
            h > page_.BandRows)
            return false;
        if (y != y_) {
            Flush();
            y_ = y;
            std::fill(band_.begin(), band_.end(), 0u);
        }
        rows_ = std::max(rows_, h);
        return true;
    }

    void Flush()
    {
        const int width = page_.Size.width();
        for (int r = 0; r < rows_; ++r) {
            const int row = y_ + r;
            if (page_.Bilevel) {
                reducer_.AddBits(row, bits_.data() + std::size_t(r) * BitStride(), page_.OneIsWhite);
                continue;
            }
            const std::uint32_t* in = band_.data() + std::size_t(r) * std::size_t(width);
            if (page_.StraightGrey) {
                for (int x = 0; x < width; ++x) {
                    const int a = int(TIFFGetA(in[x])), grey = Premultiplied(int(TIFFGetR(in[x])), a);
                    pixels_[std::size_t(x)] = qRgba(grey, grey, grey, a);
                }
            } else if (page_.Associated) {
                for (int x = 0; x < width; ++x) {
                    const int a = int(TIFFGetA(in[x]));
                    pixels_[std::size_t(x)] = qRgba(WithinAlpha(int(TIFFGetR(in[x])), a),
                                                    WithinAlpha(int(TIFFGetG(in[x])), a),
                                                    WithinAlpha(int(TIFFGetB(in[x])), a), a);
                }
            } else {
                for (int x = 0; x < width; ++x)
                    pixels_[std::size_t(x)] =
                        qRgba(int(TIFFGetR(in[x])), int(TIFFGetG(in[x])), int(TIFFGetB(in[x])), int(TIFFGetA(in[x])));
            }
            reducer_.Add(row, 0, 1, pixels_.data(), width);
        }
        rows_ = 0;
    }

    const TiffPage& page_;
    BoxReducer& reducer_;
    std::vector<std::uint32_t> band_;
    std::vector<unsigned char> bits_;
    std::vector<QRgb> pixels_;
    int y_ = -1;
    int rows_ = 0;
};

// libtiff's RGBA reader with its put routine taken over: the routine libtiff
// chose writes into the band, and the band goes to the reducer.
struct TiffRgbaRead {
    TIFFRGBAImage Image{};   // first: the put routine is handed this address
    tileContigRoutine Contig = nullptr;
    tileSeparateRoutine Separate = nullptr;
    TiffBands* Bands = nullptr;
    bool Bilevel = false;    // its bits go to the bands as they are (PutBits)
    bool Stray = false;      // a put outside the page's bands
};
static_assert(std::is_standard_layout_v<TiffRgbaRead>);

std::uint32_t* RgbaTarget(TIFFRGBAImage* image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                          TiffRgbaRead*& read)
{
    read = reinterpret_cast<TiffRgbaRead*>(image);
    std::uint32_t* target = x > INT32_MAX || y > INT32_MAX || w > INT32_MAX || h > INT32_MAX
                                ? nullptr
                                : read->Bands->At(int(x), int(y), int(w), int(h));
    if (!target)
        read->Stray = true;
    return target;
}

// The rows of bits of a bilevel page, as libtiff's own put routine for them
// (put1bitbwtile) walks them: w bits a row from pp, each row a whole byte
// on from the last and fromskew / 8 bytes more, into the band's bits.
void PutBits(TiffRgbaRead* read, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
             std::int32_t fromskew, const unsigned char* pp)
{
    unsigned char* target = x > INT32_MAX || y > INT32_MAX || w > INT32_MAX || h > INT32_MAX || fromskew < 0
                                ? nullptr
                                : read->Bands->BitsAt(int(x), int(y), int(w), int(h));
    if (!target) {
        read->Stray = true;
        return;
    }
    const std::size_t bytes = (std::size_t(w) + 7) / 8, from = bytes + std::size_t(fromskew) / 8;
    const std::size_t to = read->Bands->BitStride();
    for (std::uint32_t r = 0; r < h; ++r)
        std::memcpy(target + r * to, pp + r * from, bytes);
}

void PutContig(TIFFRGBAImage* image, std::uint32_t*, std::uint32_t x, std::uint32_t y, std::uint32_t w,
               std::uint32_t h, std::int32_t fromskew, std::int32_t, unsigned char* pp)
{
    auto* bilevel = reinterpret_cast<TiffRgbaRead*>(image);
    if (bilevel->Bilevel) {
        PutBits(bilevel, x, y, w, h, fromskew, pp);
        return;
    }
    TiffRgbaRead* read = nullptr;
    if (std::uint32_t* target = RgbaTarget(image, x, y, w, h, read))
        read->Contig(image, target, x, y, w, h, fromskew, std::int32_t(image->width - w), pp);
}

void PutSeparate(TIFFRGBAImage* image, std::uint32_t*, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                 std::uint32_t h, std::int32_t fromskew, std::int32_t, unsigned char* r, unsigned char* g,
                 unsigned char* b, unsigned char* a)
{
    TiffRgbaRead* read = nullptr;
    if (std::uint32_t* target = RgbaTarget(image, x, y, w, h, read))
        read->Separate(image, target, x, y, w, h, fromskew, std::int32_t(image->width - w), r, g, b, a);
}

// pastFailures: strips that do not decode are shown as their decoder left
// them (libtiff's whole decode not stopping), else the first ends the read.
bool ReadTiffRgba(TiffRgbaRead& read, const TiffPage& page, BoxReducer& reducer, bool pastFailures,
                  const TiffMessages& messages, QString& why)
{
    TiffBands bands(page, reducer);
    if (!bands.Start(why))
        return false;
    read.Bands = &bands;
    read.Bilevel = page.Bilevel;
    if (read.Image.isContig) {
        read.Contig = read.Image.put.contig;
        read.Image.put.contig = PutContig;
    } else {
        read.Separate = read.Image.put.separate;
        read.Image.put.separate = PutSeparate;
    }
    // libtiff is asked for the page's own orientation, so that it mirrors
    // nothing: the page comes as stored. The raster it is given is only
    // offset and handed to the put routine, which does not use it.
    read.Image.req_orientation = read.Image.orientation;
    std::uint32_t unused = 0;
    read.Image.stoponerr = pastFailures ? 0 : 1;
    const int got = TIFFRGBAImageGet(&read.Image, &unused, std::uint32_t(page.Size.width()),
                                     std::uint32_t(page.Size.height()));
    if (!got || read.Stray) {
        why = read.Stray && got ? QStringLiteral("Its strips do not match the size of its picture.")
                                : TiffReason(messages, "A strip of its picture cannot be read");
        return false;
    }
    bands.Finish();
    return true;
}

// The bits of one sample of a row of samples bits wide, as stored (libtiff
// gives samples of 16 bits and more in the machine's byte order).
std::uint64_t RawSample(const unsigned char* row, std::uint64_t index, int bits)
{
    switch (bits) {
    case 8:
        return row[index];
    case 16: {
        std::uint16_t v = 0;
        std::memcpy(&v, row + index * 2, 2);
        return v;
    }
    case 32: {
        std::uint32_t v = 0;
        std::memcpy(&v, row + index * 4, 4);
        return v;
    }
    case 64: {
        std::uint64_t v = 0;
        std::memcpy(&v, row + index * 8, 8);
        return v;
    }
    default: {
        // Other widths are packed from the first bit of the row on, the
        // first bit the highest.
        std::uint64_t value = 0;
        const std::uint64_t first = index * std::uint64_t(bits);
        for (int i = 0; i < bits; ++i) {
            const std::uint64_t bit = first + std::uint64_t(i);
            value = (value << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1u);
        }
        return value;
    }
    }
}

// One sample of a row of samples Bits wide, scaled to 0..255 from its full
// range: floating point from 0..1, clamped; signed integers from the most
// negative (0) to the most positive (255).
int PlainSample(const unsigned char* row, std::uint64_t index, const TiffPage& page)
{
    std::uint64_t value = RawSample(row, index, page.Bits);
    if (page.Float) {
        float number = 0;
        if (page.Bits == 16) {
            number = float(std::bit_cast<qfloat16>(std::uint16_t(value)));
        } else if (page.Bits == 32) {
            const auto bits = std::uint32_t(value);
            std::memcpy(&number, &bits, 4);
        } else {
            double wide = 0;
            std::memcpy(&wide, &value, 8);
            number = float(std::clamp(wide, -1.0, 2.0));
        }
        if (!(number > 0))
            return 0;
        return number >= 1 ? 255 : int(number * 255.0f + 0.5f);
    }
    // Two's complement read from the most negative value up: the sign bit
    // turned over.
    if (page.Signed)
        value ^= std::uint64_t(1) << (page.Bits - 1);
    const std::uint64_t most = (std::uint64_t(1) << page.Bits) - 1;
    return int((value * 255 + most / 2) / most);
}

// The pixel of a page's plain samples, packed as libtiff packs its pixels.
std::uint32_t PlainPixel(const int* s, const TiffPage& page)
{
    int r = s[0], g = s[0], b = s[0], a = 255;
    if (!page.Palette.empty()) {
        // s[0] is the index, within the map: it has Bits bits.
        const QRgb colour = page.Palette[std::size_t(s[0])];
        r = qRed(colour);
        g = qGreen(colour);
        b = qBlue(colour);
    }
    if (page.Colours == 4) {
        // As libtiff shows 8-bit CMYK.
        const int k = 255 - s[3];
        r = k * (255 - s[0]) / 255;
        g = k * (255 - s[1]) / 255;
        b = k * (255 - s[2]) / 255;
    } else {
        if (page.Colours == 3) {
            g = s[1];
            b = s[2];
        } else if (page.MinIsWhite) {
            r = g = b = 255 - s[0];
        }
        if (page.Alpha) {
            a = s[page.Colours];
            if (page.Alpha == EXTRASAMPLE_UNASSALPHA) {
                r = Premultiplied(r, a);
                g = Premultiplied(g, a);
                b = Premultiplied(b, a);
            } else {
                r = WithinAlpha(r, a);
                g = WithinAlpha(g, a);
                b = WithinAlpha(b, a);
            }
        }
    }
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16) | (std::uint32_t(a) << 24);
}

// A page of plain samples, strip by strip (or tile row by tile row), each
// plane it takes decoded by libtiff; the first strip that does not decode
// ends the read unless pastFailures (then it is taken as its decoder left it).
bool ReadTiffPlain(TIFF* tiff, const TiffPage& page, BoxReducer& reducer, bool pastFailures,
                   const TiffMessages& messages, QString& why)
{
    TiffBands bands(page, reducer);
    if (!bands.Start(why))
        return false;
    const tmsize_t piece = page.Tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    const std::uint64_t rowBytes = std::uint64_t(page.Tiled ? TIFFTileRowSize64(tiff) : TIFFScanlineSize64(tiff));
    std::vector<std::vector<unsigned char>> planes;
    try {
        planes.assign(page.Planes.size(), std::vector<unsigned char>(std::size_t(std::max<tmsize_t>(piece, 0))));
    } catch (const std::bad_alloc&) {
        why = QStringLiteral("Its strips cannot be held.");
        return false;
    }
    const int width = page.Size.width(), height = page.Size.height();
    const int taken = page.Colours + (page.Alpha ? 1 : 0);
    int samples[5] = {};
    for (int y = 0; y < height; y += page.BandRows) {
        const int rows = std::min(page.BandRows, height - y);
        for (int x0 = 0; x0 < width; x0 += page.PieceWidth) {
            const int across = std::min(page.PieceWidth, width - x0);
            std::uint32_t* band = bands.At(x0, y, across, rows);
            for (std::size_t p = 0; p < planes.size(); ++p) {
                const std::uint16_t plane = page.Planes[p];
                const tmsize_t got =
                    page.Tiled ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, std::uint32_t(x0), std::uint32_t(y), 0, plane),
                                                     planes[p].data(), piece)
                               : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, std::uint32_t(y), plane),
                                                      planes[p].data(), piece);
                if (!band || (got < 0 && !pastFailures) ||
                    (got >= 0 && std::uint64_t(got) < std::uint64_t(rows) * rowBytes)) {
                    why = TiffReason(messages, "A strip of its picture cannot be read");
                    return false;
                }
            }
            for (int r = 0; r < rows; ++r) {
                std::uint32_t* out = band + std::size_t(r) * std::size_t(width);
                for (int x = 0; x < across; ++x) {
                    for (int c = 0; c < taken; ++c) {
                        const std::size_t p = page.Separate ? std::size_t(c) : 0;
                        const std::uint64_t index =
                            page.Separate ? std::uint64_t(x) : std::uint64_t(x) * std::uint64_t(page.PerPixel) + std::uint64_t(c);
                        const unsigned char* row = planes[p].data() + std::size_t(r) * rowBytes;
                        samples[c] = c == 0 && !page.Palette.empty() ? int(RawSample(row, index, page.Bits))
                                                                     : PlainSample(row, index, page);
                    }
                    out[x] = PlainPixel(samples, page);
                }
            }
        }
    }
    bands.Finish();
    return true;
}

// Opens a TIFF and plans its first page's read (PlanTiffPage); the RGBA
// reader's image is ended and the file closed when this goes.
class TiffFile {
public:
    TiffFile() = default;
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    // The TIFF on the device from its position on; name names it in
    // libtiff's messages.
    bool Open(QIODevice& device, const QByteArray& name, QString& why)
    {
        source_.Device = &device;
        source_.Base = device.pos();
        const std::uint64_t size = std::uint64_t(std::max<qint64>(device.size() - source_.Base, 0));
        tiff_ = OpenTiff(source_, name, messages_);
        if (!tiff_) {
            why = TiffReason(messages_, "The TIFF file cannot be opened");
            return false;
        }
        return PlanTiffPage(tiff_, size, read_.Image, page_, why);
    }

    ~TiffFile()
    {
        TIFFRGBAImageEnd(&read_.Image);
        if (tiff_)
            TIFFClose(tiff_);
    }

    const TiffPage& Page() const { return page_; }

    // Reads the page into the reducer (ReadTiffRgba, ReadTiffPlain). False
    // with why when it stops, or when read pastFailures libtiff reports an
    // error or has warned of nothing.
    bool Read(BoxReducer& reducer, bool pastFailures, QString& why)
    {
        messages_ = TiffMessages{};
        const bool read = page_.Rgba ? ReadTiffRgba(read_, page_, reducer, pastFailures, messages_, why)
                                     : ReadTiffPlain(tiff_, page_, reducer, pastFailures, messages_, why);
        if (read && pastFailures && (messages_.Erred || !messages_.Warned)) {
            why = TiffReason(messages_, "A strip of its picture cannot be read");
            return false;
        }
        return read;
    }

private:
    TiffSource source_;
    TiffMessages messages_;
    TIFF* tiff_ = nullptr;
    TiffRgbaRead read_;
    TiffPage page_;
};

// A device TIFF can be read from as libtiff reads a file, mapped: a file or
// a buffer, else the device's bytes taken into a buffer.
class SeekableTiff {
public:
    explicit SeekableTiff(QIODevice& device) : device_(&device)
    {
        if (device.isSequential() || !(qobject_cast<QFile*>(&device) || qobject_cast<QBuffer*>(&device))) {
            QByteArray bytes;
            ReadDeviceBytes(device, AnyDeviceSize, bytes);
            buffer_.setData(bytes);
            buffer_.open(QIODevice::ReadOnly);
            device_ = &buffer_;
        }
    }
    QIODevice& Device() { return *device_; }

private:
    QIODevice* device_;
    QBuffer buffer_;
};

// The name libtiff's messages give a TIFF read from the device: its file's.
QByteArray TiffName(const QIODevice& device)
{
    const auto* file = qobject_cast<const QFile*>(&device);
    return file ? QFile::encodeName(file->fileName()) : QByteArray("TIFF");
}

bool ReadTiff(QIODevice& device, const PictureReduction& reductionFor, QImage& picture, QString& why,
              QSize* stored, QSizeF& covered)
{
    SeekableTiff seekable(device);
    QIODevice& in = seekable.Device();
    const qint64 start = in.pos();
    // Read stopping at the first strip that does not decode; where it stops,
    // read again past such strips (each time as a file opened anew, as a
    // whole decode opens it), which shows when libtiff only warned.
    for (bool pastFailures : {false, true}) {
        TiffFile tiff;
        QString reason;
        if (!in.seek(start) || !tiff.Open(in, TiffName(device), reason)) {
            if (!pastFailures)
                why = reason;
            return false;
        }
        const QSize size = tiff.Page().Size;
        if (stored)
            *stored = size;
        BoxReducer reducer(size, ReductionOf(reductionFor, size), true, false);
        if (!reducer.Start(reason)) {
            if (!pastFailures)
                why = reason;
            return false;
        }
        if (tiff.Read(reducer, pastFailures, reason)) {
            covered = reducer.Covered();
            picture = reducer.Finish();
            return true;
        }
        if (!pastFailures)
            why = reason;
    }
    return false;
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

bool ReadAnimatedWebp(const QByteArray& bytes, QSize canvas, const PictureReduction& reductionFor, QImage& picture,
                      QString& why, QSize* stored, QSizeF& covered);
bool ReducedFromWhole(QImage image, int k, QImage& picture, QString& why, QSizeF& covered);

// Whether a still WebP of that size is decoded by libwebp scaled on its way
// out rather than whole and reduced by the program, as every other picture
// is. The scaled decode turns luma and chroma averaged over each pixel it
// gives (and colours averaged apart from their alpha) into colours, where the
// whole decode turns every pixel first: of a picture a side of which is under
// libwebp's block of 16 it gives wrong colours (one or two pixels wide,
// green), and of a small picture, whose few pixels each weigh much, it lies
// far from the whole decode. It is asked only of a picture of more than a
// megapixel, whose whole decode would cost more than a little to hold and
// read; a WebP's sides being at most 16,383 pixels, both of such a picture's
// sides are then more than 64.
bool ScaledByLibwebp(QSize size)
{
    return qint64(size.width()) * size.height() > MostWebpPixelsReadWhole;
}

bool ReadWebp(QIODevice& device, const PictureReduction& reductionFor, const PictureScaledSize& scaledFor,
              QImage& picture, QString& why, QSize* stored, QSizeF& covered)
{
    // A file cut short gives the bytes it holds and a read error none: libwebp
    // refuses either as short.
    QByteArray bytes;
    if (ReadDeviceBytes(device, MaxWebpFileBytes, bytes) == FileBytesResult::TooLarge) {
        why = QStringLiteral("The WebP file is larger than 256 MB.");
        return false;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data, std::size_t(bytes.size()), &features);
    if (status != VP8_STATUS_OK) {
        why = WebpReason(status);
        return false;
    }
    const QSize size(features.width, features.height);
    if (!PictureWithinPixelLimit(size, why))
        return false;
    if (features.has_animation)
        return ReadAnimatedWebp(bytes, size, reductionFor, picture, why, stored, covered);
    if (stored)
        *stored = size;
    const int k = ReductionOf(reductionFor, size);
    // A picture libwebp scales comes out reduced by k (each pixel the mean of
    // the area it covers), and where no whole factor reduces it (k = 1),
    // straight at the size drawn: the decoder scales every row on its way
    // out, so neither the whole picture nor a second scaling is paid. Any
    // other is decoded whole, then reduced.
    const bool scaled = ScaledByLibwebp(size);
    QSize out = scaled ? QSize(CeilDiv(size.width(), k), CeilDiv(size.height(), k)) : size;
    if (const QSize drawn = scaled && k == 1 && scaledFor ? scaledFor(size) : QSize();
        drawn.width() >= 1 && drawn.height() >= 1 && drawn.width() <= size.width() && drawn.height() <= size.height())
        out = drawn;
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
    // A lossy picture's rows are filtered and put out (scaled, turned into
    // colours) on a second thread while the next rows are decoded.
    config.options.use_threads = 1;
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
    if (!scaled && k > 1)
        return ReducedFromWhole(std::move(image), k, picture, why, covered);
    // libwebp scales the whole picture onto the size it gives.
    covered = QSizeF(image.size());
    picture = std::move(image);
    return true;
}

// ---- Anything else through Qt's readers -----------------------------------------

// A picture a reader gave whole (or already reduced, k = 1), reduced by k:
// premultiplied pixels summed as they are, any others as straight colours.
bool ReducedFromWhole(QImage image, int k, QImage& picture, QString& why, QSizeF& covered)
{
    const bool straight = image.format() != QImage::Format_ARGB32_Premultiplied;
    if (straight)
        image.convertTo(QImage::Format_ARGB32);
    BoxReducer reducer(image.size(), k, true, straight);
    if (!reducer.Start(why))
        return false;
    for (int y = 0; y < image.height(); ++y)
        reducer.Add(y, 0, 1, reinterpret_cast<const QRgb*>(image.constScanLine(y)), image.width());
    covered = reducer.Covered();
    picture = reducer.Finish();
    return true;
}

// Qt's own image-format plugin in the file of that name, which the
// program's plugin takes the place of (imageformats/OwnReadersFirstPlugin.cpp);
// null when Qt has none.
QImageIOPlugin* QtsOwnPlugin(const QString& file)
{
    QPluginLoader loader(
        QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).filePath(QStringLiteral("imageformats/") + file));
    return qobject_cast<QImageIOPlugin*>(loader.instance());
}

// An animation's first frame as Qt's own WebP reader composes it on its
// canvas (within the limit on a picture's pixels already). Qt's reader holds
// the whole canvas, so a canvas past the memory Qt gives a picture is refused
// with its size before any frame is decoded.
bool ReadAnimatedWebp(const QByteArray& bytes, QSize canvas, const PictureReduction& reductionFor, QImage& picture,
                      QString& why, QSize* stored, QSizeF& covered)
{
    if (!WithinQtsAllocationLimit(canvas)) {
        QLocale grouped(QLocale::C);
        grouped.setNumberOptions(QLocale::DefaultNumberOptions);
        const int megabytes = QImageReader::allocationLimit();
        why = QStringLiteral("It announces %1 x %2 pixels, more than the %3 (%4 MB at four bytes a pixel) an "
                             "animated picture may have.")
                  .arg(canvas.width())
                  .arg(canvas.height())
                  .arg(grouped.toString((qint64(megabytes) << 20) / 4))
                  .arg(megabytes);
        return false;
    }
    static QImageIOPlugin* const webp = QtsOwnPlugin(QStringLiteral("libqwebp.so"));
    QBuffer buffer;
    buffer.setData(bytes);
    std::unique_ptr<QImageIOHandler> handler(webp && buffer.open(QIODevice::ReadOnly) ? webp->create(&buffer, "webp")
                                                                                      : nullptr);
    QImage image;
    if (!handler || !handler->read(&image) || image.isNull()) {
        why = QStringLiteral("The WebP animation cannot be read.");
        return false;
    }
    if (stored)
        *stored = canvas;
    // Asked of the picture before it is handed on.
    const int k = ReductionOf(reductionFor, image.size());
    return ReducedFromWhole(std::move(image), k, picture, why, covered);
}

bool ReadOther(QIODevice& device, const PictureReduction& reductionFor, QImage& picture, QString& why, QSize* stored,
               QSizeF& covered)
{
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    if (!reader.canRead()) {
        why = QStringLiteral("It is not a picture the program can read.");
        return false;
    }
    const QSize size = reader.size();
    if (size.isValid() && !PictureWithinPixelLimit(size, why))
        return false;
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
    if (!size.isValid() && !PictureWithinPixelLimit(image.size(), why))
        return false;
    if (stored)
        *stored = size.isValid() ? size : image.size();
    if (!size.isValid())
        k = ReductionOf(reductionFor, image.size());
    return ReducedFromWhole(std::move(image), k, picture, why, covered);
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

// The size the header ahead on the device announces, as ReadPictureSize
// gives it but before the limit on a picture's pixels is applied; the device
// is left where it stood. Of a device that does not seek only the headers it
// lets be peeked at are read: a GIF, TIFF or BMP there announces no size.
bool ReadAnnouncedSize(QIODevice& device, QSize& size, QString& why)
{
    const bool seekable = !device.isSequential();
    const qint64 start = device.pos();
    const QByteArray head = device.peek(64);
    const auto back = qScopeGuard([&] {
        if (seekable)
            device.seek(start);
    });
    switch (KindOfHead(head)) {
    case PictureFileKind::Png:
        size = PngHeaderSize(head);
        if (!size.isValid()) {
            why = QStringLiteral("The PNG header is damaged.");
            return false;
        }
        return true;
    case PictureFileKind::Gif: {
        // The first frame's screen, as the read lays the frame on it.
        if (!seekable)
            return true;
        int error = 0;
        GifFileType* gif = DGifOpen(&device, GifRead, &error);
        if (!gif) {
            why = GifReason(error);
            return false;
        }
        int transparent = -1;
        QSize screen;
        const bool framed = GifFirstFrame(gif, transparent, screen, why);
        DGifCloseFile(gif, &error);
        if (framed)
            size = screen;
        return framed;
    }
    case PictureFileKind::Tiff: {
        // The read's own plan: a page it would refuse before reading a pixel
        // announces nothing.
        if (!seekable)
            return true;
        TiffFile tiff;
        if (!tiff.Open(device, TiffName(device), why))
            return false;
        size = tiff.Page().Size;
        return true;
    }
    case PictureFileKind::Bmp: {
        // The BMP reader's own checks, from the headers and the file's length.
        if (!seekable)
            return true;
        const QByteArray first = device.peek(64 + BmpHeaderBytes);
        BmpInfo info;
        if (!ReadBmpHeader({reinterpret_cast<const std::uint8_t*>(first.constData()), std::size_t(first.size())},
                           std::uint64_t(device.size() - start), info, BmpMaxSide, &why))
            return false;
        size = QSize(info.Width, info.Height);
        return true;
    }
    case PictureFileKind::Webp: {
        const QByteArray first = device.peek(64 + 4096);
        WebPBitstreamFeatures features;
        const VP8StatusCode status =
            WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(first.constData()), std::size_t(first.size()), &features);
        if (status != VP8_STATUS_OK) {
            why = WebpReason(status);
            return false;
        }
        size = QSize(features.width, features.height);
        return true;
    }
    default: {
        QImageReader reader(&device);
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

} // namespace

bool PictureWithinPixelLimit(QSize announced, QString& why)
{
    if (WithinPixelLimit(announced.width(), announced.height()))
        return true;
    why = QString::fromStdString(PixelLimitFault(announced.width(), announced.height()));
    return false;
}

PictureFileKind PictureDataKind(const QByteArray& head)
{
    return KindOfHead(head);
}

bool WithinQtsAllocationLimit(QSize size)
{
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    return limit <= 0 || qint64(size.width()) * size.height() * 4 <= limit;
}

PictureFileKind PictureFileKindOf(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return PictureFileKind::Unreadable;
    return KindOfHead(file.read(16));
}

namespace {

// Whether the JPEG file holds a frame header with a width and a component
// (the height may come later, in a DNL): its markers walked from the start of
// the image by their lengths, as the decoder walks them, up to the first
// frame header; text or anything else after the start marker is no marker and
// ends the walk.
bool JpegFrameHeaderPresent(QFile& file)
{
    const qint64 size = file.size();
    const uchar* j = size > 0 ? file.map(0, size) : nullptr;
    if (!j || size < 2 || j[0] != 0xFF || j[1] != 0xD8)
        return false;
    const std::size_t n = std::size_t(size);
    std::size_t pos = 2;
    for (;;) {
        jpeglayout::Marker marker;
        if (jpeglayout::NextMarker(j, n, pos, marker) != jpeglayout::Step::Found)
            return false;
        if (jpeglayout::IsFrame(marker.Code))
            return marker.ContentSize >= 6 && ((marker.Content[3] << 8) | marker.Content[4]) > 0 && marker.Content[5] > 0;
        if (marker.Code == 0xD9 || marker.Code == 0xDA || marker.Code == 0x00)
            return false;
    }
}

} // namespace

bool PictureHeaderPresent(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.peek(64 + BmpHeaderBytes);
    QSize size;
    QString why;
    switch (KindOfHead(head)) {
    case PictureFileKind::Jpeg:
        return JpegFrameHeaderPresent(file);
    case PictureFileKind::Bmp:
        return BmpHeaderPresent({reinterpret_cast<const std::uint8_t*>(head.constData()), std::size_t(head.size())});
    case PictureFileKind::Png:
        return !PngHeaderSize(head).isEmpty();
    case PictureFileKind::Tiff: {
        // The first directory read, with the picture's size in it; whether
        // the reader takes its layout plays no part.
        TiffSource source{&file, 0};
        TiffMessages messages;
        TIFF* tiff = OpenTiff(source, TiffName(file), messages);
        if (!tiff)
            return false;
        std::uint32_t width = 0, height = 0;
        const bool sized = TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) == 1
                           && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) == 1 && width > 0 && height > 0;
        TIFFClose(tiff);
        return sized;
    }
    case PictureFileKind::Gif:
    case PictureFileKind::Webp:
        // A GIF's screen and its first frame's descriptor; a WebP's first
        // chunk with the picture's size.
        return ReadAnnouncedSize(file, size, why) && !size.isEmpty();
    default:
        return false;
    }
}

bool ReadPictureSize(QIODevice& device, QSize& size, QString& why)
{
    size = QSize();
    QSize announced;
    if (!ReadAnnouncedSize(device, announced, why))
        return false;
    // A picture its read refuses for its size announces none.
    if (announced.isValid() && !PictureWithinPixelLimit(announced, why))
        return false;
    size = announced;
    return true;
}

bool ReadPictureFileSize(const QString& fileName, QSize& size, QString& why)
{
    size = QSize();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString() + QLatin1Char('.');
        return false;
    }
    return ReadPictureSize(file, size, why);
}

bool ReadPictureReduced(QIODevice& device, const PictureReduction& reductionFor, QImage& picture, QString& why,
                        QSize* stored, QSizeF* covered, const PictureScaledSize& scaledFor)
{
    QSizeF part;
    QImage read;
    bool ok = false;
    switch (KindOfHead(device.peek(16))) {
    case PictureFileKind::Png:
        ok = ReadPng(device, reductionFor, read, why, stored, part);
        break;
    case PictureFileKind::Gif:
        ok = ReadGif(device, reductionFor, read, why, stored, part);
        break;
    case PictureFileKind::Tiff:
        ok = ReadTiff(device, reductionFor, read, why, stored, part);
        break;
    case PictureFileKind::Webp:
        ok = ReadWebp(device, reductionFor, scaledFor, read, why, stored, part);
        break;
    default:
        ok = ReadOther(device, reductionFor, read, why, stored, part);
        break;
    }
    if (!ok)
        return false;
    if (covered)
        *covered = part;
    picture = std::move(read);
    return true;
}

bool ReadPictureFileReduced(const QString& fileName, const PictureReduction& reductionFor, QImage& picture,
                            QString& why, QSize* stored, QSizeF* covered, const PictureScaledSize& scaledFor)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString() + QLatin1Char('.');
        return false;
    }
    return ReadPictureReduced(file, reductionFor, picture, why, stored, covered, scaledFor);
}
