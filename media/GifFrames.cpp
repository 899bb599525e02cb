#include "media/GifFrames.h"

#include "album/ChosenPicture.h"

#include <QBuffer>
#include <QFile>
#include <QRect>

#include <gif_lib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// giflib reads through this from a file or a buffer, as it goes.
int ReadFromDevice(GifFileType* gif, GifByteType* buffer, int length)
{
    auto* device = static_cast<QIODevice*>(gif->UserData);
    if (!device || length <= 0)
        return 0;
    const qint64 count = device->read(reinterpret_cast<char*>(buffer), length);
    return count > 0 ? static_cast<int>(count) : 0;
}

int WriteToMemory(GifFileType* gif, const GifByteType* data, int length)
{
    auto* bytes = static_cast<QByteArray*>(gif->UserData);
    if (!bytes || length < 0)
        return 0;
    bytes->append(reinterpret_cast<const char*>(data), length);
    return length;
}

struct GifDecoderClose {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifDecoder = std::unique_ptr<GifFileType, GifDecoderClose>;

QString GifError(int code)
{
    const char* text = GifErrorString(code);
    return QStringLiteral("GIF error: ") + (text ? QString::fromLatin1(text) : QString::number(code));
}

// The most pixels a picture's compressed data can give: an LZW code gives at
// most as many pixels as the table has entries (4,096) and takes at least
// that many bits' logarithm (12), so a byte of data is never more than 4,096
// pixels. A picture claiming more than its remaining bytes can hold is damaged.
constexpr qint64 kPixelsPerDataByte = 4096;

// Reads the picture records of a GIF: each frame's descriptor, its pixels and
// the extension blocks before it (as DGifSlurp does), but with each frame's
// size checked against the data that is left and the total against
// TqzGifFrames::MaxPixels before its pixels are allocated.
bool ReadGifRecords(GifFileType* gif, QIODevice& device, QString& errorText)
{
    qint64 totalPixels = 0;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif, &record) != GIF_OK) {
            errorText = GifError(gif->Error);
            return false;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) != GIF_OK) {
                errorText = GifError(gif->Error);
                return false;
            }
            SavedImage& image = gif->SavedImages[gif->ImageCount - 1];
            const int width = image.ImageDesc.Width, height = image.ImageDesc.Height;
            const qint64 pixels = qint64(width) * height;
            const qint64 left = device.isSequential() ? 0 : device.size() - device.pos();
            if (width <= 0 || height <= 0) {
                errorText = QStringLiteral("GIF error: frame %1 has no picture").arg(gif->ImageCount - 1);
                return false;
            }
            if (!device.isSequential() && pixels > kPixelsPerDataByte * (left + 1)) {
                errorText = QStringLiteral("GIF error: frame %1 claims %2 x %3 pixels, more than its data can hold")
                                .arg(gif->ImageCount - 1)
                                .arg(width)
                                .arg(height);
                return false;
            }
            totalPixels += pixels;
            if (totalPixels > TqzGifFrames::MaxPixels) {
                errorText = QStringLiteral("GIF error: the frames hold more than %1 pixels").arg(TqzGifFrames::MaxPixels);
                return false;
            }
            // giflib frees the pixels with free() when the file is closed.
            image.RasterBits = static_cast<GifByteType*>(std::malloc(static_cast<size_t>(pixels)));
            if (!image.RasterBits) {
                errorText = QStringLiteral("GIF error: out of memory");
                return false;
            }
            // Interlaced rows come in four passes: every 8th from 0, every 8th
            // from 4, every 4th from 2, every 2nd from 1.
            static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            const int passes = image.ImageDesc.Interlace ? 4 : 1;
            for (int pass = 0; pass < passes; ++pass) {
                const int start = image.ImageDesc.Interlace ? kStart[pass] : 0;
                const int step = image.ImageDesc.Interlace ? kStep[pass] : 1;
                for (int y = start; y < height; y += step) {
                    if (DGifGetLine(gif, image.RasterBits + qint64(y) * width, width) != GIF_OK) {
                        errorText = GifError(gif->Error);
                        return false;
                    }
                }
            }
            // The extensions read since the previous picture belong to this one.
            image.ExtensionBlocks = gif->ExtensionBlocks;
            image.ExtensionBlockCount = gif->ExtensionBlockCount;
            gif->ExtensionBlocks = nullptr;
            gif->ExtensionBlockCount = 0;
        } else if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* data = nullptr;
            if (DGifGetExtension(gif, &code, &data) != GIF_OK) {
                errorText = GifError(gif->Error);
                return false;
            }
            while (data) {
                if (GifAddExtensionBlock(&gif->ExtensionBlockCount, &gif->ExtensionBlocks, code, data[0], &data[1])
                        != GIF_OK
                    || DGifGetExtensionNext(gif, &data) != GIF_OK) {
                    errorText = GifError(gif->Error);
                    return false;
                }
                code = CONTINUE_EXT_FUNC_CODE;
            }
        }
    } while (record != TERMINATE_RECORD_TYPE);
    return true;
}

// Opens and reads a whole GIF. device must outlive the result.
GifDecoder SlurpGif(QIODevice& device, QString& errorText)
{
    int error = 0;
    GifDecoder gif(DGifOpen(&device, ReadFromDevice, &error));
    if (!gif) {
        errorText = GifError(error);
        return {};
    }
    // A screen of more pixels than a picture may have is refused before a
    // frame is read.
    if (!WithinPixelLimit(gif->SWidth, gif->SHeight)) {
        errorText = QString::fromStdString(PixelLimitFault(gif->SWidth, gif->SHeight));
        return {};
    }
    if (!ReadGifRecords(gif.get(), device, errorText))
        return {};
    if (gif->ImageCount < 1 || !gif->SavedImages) {
        errorText = QStringLiteral("GIF error: the file holds no picture");
        return {};
    }
    return gif;
}

const ColorMapObject* FrameColorMap(const GifFileType* gif, const SavedImage& image)
{
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0)
        return nullptr;
    return map;
}

// A colour of the map; an index beyond it reads as black.
GifColorType MapColor(const ColorMapObject* map, int index)
{
    if (index >= 0 && index < map->ColorCount)
        return map->Colors[index];
    return GifColorType{0, 0, 0};
}

// One pixel of the composing canvas, B, G, R, A as in a 32-bit Bitmap.
struct Bgra {
    std::uint8_t b, g, r, a;
};

void FillRect(Bitmap& canvas, int left, int top, int width, int height, Bgra pixel)
{
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int x1 = std::min(left + width, canvas.Width()), y1 = std::min(top + height, canvas.Height());
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = canvas.ScanLine(y);
        for (int x = x0; x < x1; ++x)
            std::memcpy(row + x * 4, &pixel, 4);
    }
}

void DrawFrame(Bitmap& canvas, const SavedImage& image, const ColorMapObject* map, int transparent)
{
    const GifImageDesc& desc = image.ImageDesc;
    for (int y = 0; y < desc.Height; ++y) {
        const int cy = desc.Top + y;
        if (cy < 0 || cy >= canvas.Height())
            continue;
        std::uint8_t* row = canvas.ScanLine(cy);
        const GifByteType* src = image.RasterBits + static_cast<qint64>(y) * desc.Width;
        for (int x = 0; x < desc.Width; ++x) {
            const int cx = desc.Left + x;
            if (cx < 0 || cx >= canvas.Width())
                continue;
            const int index = src[x];
            if (index == transparent)
                continue;
            const GifColorType c = MapColor(map, index);
            std::uint8_t* p = row + cx * 4;
            p[0] = c.Blue;
            p[1] = c.Green;
            p[2] = c.Red;
            p[3] = 0xFF;
        }
    }
}

// The part of the logical screen that is composed. A screen far larger than
// what its pictures draw (a few bytes of file can claim 65,535 x 65,535) is
// cut to the rectangle the pictures cover, so the work follows what the file
// holds; when even that rectangle is far beyond the drawn area the file is
// refused (an empty result).
constexpr qint64 kFreeScreenPixels = qint64(2048) * 2048;  // any screen up to this size is kept
constexpr qint64 kScreenPerDrawnPixel = 64;                 // beyond it, at most this much screen a drawn pixel

QRect ComposedRect(const GifFileType* gif, int imageCount)
{
    const QRect screen(0, 0, gif->SWidth, gif->SHeight);
    qint64 drawn = 0;
    QRect covered;
    for (int i = 0; i < imageCount; ++i) {
        const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
        const QRect r = QRect(d.Left, d.Top, d.Width, d.Height).intersected(screen);
        drawn += qint64(r.width()) * r.height();
        covered |= r;
    }
    auto affordable = [&](const QRect& r) {
        const qint64 area = qint64(r.width()) * r.height();
        return area <= kFreeScreenPixels || area / kScreenPerDrawnPixel <= drawn;
    };
    if (affordable(screen))
        return screen;
    if (!covered.isEmpty() && affordable(covered))
        return covered;
    return {};
}

QString ScreenTooLargeText(const GifFileType* gif)
{
    return QStringLiteral("GIF error: a logical screen of %1 x %2 pixels for pictures that cover little of it")
        .arg(gif->SWidth)
        .arg(gif->SHeight);
}

} // namespace

void TqzGifFrames::Clear()
{
    patches_.clear();
    firstPatch_.clear();
    cache_ = Bitmap();
    cacheIndex_ = -1;
    Delays.clear();
    FrameWidth = FrameHeight = FrameCount = 0;
    HasAlpha = false;
}

bool TqzGifFrames::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Clear();
        ErrorText = QStringLiteral("Cannot open the GIF file: ") + fileName;
        return false;
    }
    // A GIF file is held to the rule every picture file is read by: what the
    // Add command refuses is refused here too, with its reason.
    const QString refused = PictureFileRefusal(fileName);
    if (!refused.isEmpty()) {
        Clear();
        ErrorText = refused;
        return false;
    }
    return Load(file);
}

bool TqzGifFrames::LoadFromBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return Load(buffer);
}

bool TqzGifFrames::Load(QIODevice& device)
{
    Clear();
    ErrorText.clear();
    GifDecoder gif = SlurpGif(device, ErrorText);
    if (!gif)
        return false;

    const int count = gif->ImageCount;
    if (gif->SWidth <= 0 || gif->SHeight <= 0) {
        ErrorText = QStringLiteral("GIF error: the logical screen has no size");
        return false;
    }
    const QRect area = ComposedRect(gif.get(), count);
    if (area.isEmpty()) {
        ErrorText = ScreenTooLargeText(gif.get());
        return false;
    }
    const int width = area.width(), height = area.height();
    if (qint64(width) * height * count > MaxPixels) {
        ErrorText = QStringLiteral("GIF error: too many frames of %1 x %2 pixels (%3)").arg(width).arg(height).arg(count);
        return false;
    }

    struct FrameInfo {
        int transparent = NO_TRANSPARENT_COLOR;
        int disposal = DISPOSAL_UNSPECIFIED;
    };
    std::vector<FrameInfo> info(static_cast<size_t>(count));
    std::vector<int> delays(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        if (!image.RasterBits || image.ImageDesc.Width <= 0 || image.ImageDesc.Height <= 0) {
            ErrorText = QStringLiteral("GIF error: frame %1 has no picture").arg(i);
            return false;
        }
        if (!FrameColorMap(gif.get(), image)) {
            ErrorText = QStringLiteral("GIF error: frame %1 has no colour table").arg(i);
            return false;
        }
        GraphicsControlBlock gcb{};
        if (DGifSavedExtensionToGCB(gif.get(), i, &gcb) == GIF_OK) {
            info[i].transparent = gcb.TransparentColor;
            info[i].disposal = gcb.DisposalMode;
            delays[i] = gcb.DelayTime > 0 ? gcb.DelayTime * 10 : 10;
        } else {
            delays[i] = 100;
        }
    }

    // Transparency of the first frame makes every frame 32-bit; the colour left
    // under transparent pixels is the first frame's transparent colour.
    const bool hasAlpha = info[0].transparent != NO_TRANSPARENT_COLOR;
    Bgra background{0xFF, 0xFF, 0xFF, 0xFF};
    if (hasAlpha) {
        const GifColorType key = MapColor(FrameColorMap(gif.get(), gif->SavedImages[0]), info[0].transparent);
        background = Bgra{key.Blue, key.Green, key.Red, 0};
    }

    Bitmap canvas(width, height, PixelFormat::pf32bit);
    if (canvas.IsEmpty()) {
        ErrorText = QStringLiteral("GIF error: out of memory");
        return false;
    }
    FillRect(canvas, 0, 0, width, height, background);
    // Frame rectangles in canvas coordinates.
    auto frameRect = [&](int i) {
        const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
        return QRect(d.Left - area.left(), d.Top - area.top(), d.Width, d.Height);
    };
    const QRect bounds(0, 0, width, height);
    Bitmap beforePrevious; // the canvas before the previous frame was drawn
    std::vector<Patch> patches;
    std::vector<size_t> firstPatch;
    firstPatch.reserve(static_cast<size_t>(count) + 1);
    for (int i = 0; i < count; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // Frame i differs from frame i - 1 only where the previous frame's
        // disposal acted and where frame i draws: those parts are kept.
        QRect changed[2];
        if (i > 0) {
            // What the previous frame leaves behind is decided by its own disposal.
            const QRect prev = frameRect(i - 1);
            if (info[i - 1].disposal == DISPOSE_BACKGROUND) {
                FillRect(canvas, prev.left(), prev.top(), prev.width(), prev.height(), background);
                changed[0] = prev;
            } else if (info[i - 1].disposal == DISPOSE_PREVIOUS) {
                canvas = beforePrevious;
                changed[0] = prev;
            }
        }
        // Copies share their pixels until the canvas is drawn on again.
        if (info[i].disposal == DISPOSE_PREVIOUS)
            beforePrevious = canvas;
        const QRect own = frameRect(i);
        SavedImage moved = image; // DrawFrame works in canvas coordinates
        moved.ImageDesc.Left = own.left();
        moved.ImageDesc.Top = own.top();
        DrawFrame(canvas, moved, FrameColorMap(gif.get(), image), info[i].transparent);
        changed[1] = own;
        firstPatch.push_back(patches.size());
        for (const QRect& r : changed) {
            const QRect part = r.intersected(bounds);
            if (part.isEmpty())
                continue;
            Patch patch{part.topLeft(), canvas.Image().copy(part)};
            if (patch.Pixels.isNull()) {
                ErrorText = QStringLiteral("GIF error: out of memory");
                return false;
            }
            patches.push_back(std::move(patch));
        }
    }
    firstPatch.push_back(patches.size());

    patches_ = std::move(patches);
    firstPatch_ = std::move(firstPatch);
    background_ = {background.b, background.g, background.r, background.a};
    cache_ = std::move(canvas);
    cacheIndex_ = count - 1;
    Delays = std::move(delays);
    FrameWidth = width;
    FrameHeight = height;
    FrameCount = count;
    HasAlpha = hasAlpha;
    return true;
}

bool TqzGifFrames::CopyFrame(int index, Bitmap& dest) const
{
    if (index < 0 || index >= FrameCount)
        return false;
    // Frames are rebuilt from the kept parts: forward from the last frame
    // built, or from the empty screen for an earlier one.
    if (index < cacheIndex_ || cache_.IsEmpty()) {
        cache_ = Bitmap(FrameWidth, FrameHeight, PixelFormat::pf32bit);
        if (cache_.IsEmpty())
            return false;
        const Bgra background{background_[0], background_[1], background_[2], background_[3]};
        FillRect(cache_, 0, 0, FrameWidth, FrameHeight, background);
        cacheIndex_ = -1;
    }
    for (int i = cacheIndex_ + 1; i <= index; ++i) {
        for (size_t k = firstPatch_[static_cast<size_t>(i)]; k < firstPatch_[static_cast<size_t>(i) + 1]; ++k) {
            const Patch& patch = patches_[k];
            const size_t rowBytes = static_cast<size_t>(patch.Pixels.width()) * 4;
            for (int y = 0; y < patch.Pixels.height(); ++y)
                std::memcpy(cache_.ScanLine(patch.At.y() + y) + patch.At.x() * 4, patch.Pixels.constScanLine(y), rowBytes);
        }
    }
    cacheIndex_ = index;
    dest = cache_;
    if (!HasAlpha)
        dest.SetPixelFormat(PixelFormat::pf24bit);
    return !dest.IsEmpty();
}

bool EncodeGrayGif(const Bitmap& plane, QByteArray& bytes, QString* errorText)
{
    bytes.clear();
    auto fail = [&](const QString& text) {
        bytes.clear();
        if (errorText)
            *errorText = text;
        return false;
    };
    if (plane.IsEmpty() || plane.Format() != PixelFormat::pf8bit)
        return fail(QStringLiteral("GIF error: the plane is not an 8-bit picture"));
    const int width = plane.Width(), height = plane.Height();
    if (width > 0xFFFF || height > 0xFFFF)
        return fail(QStringLiteral("GIF error: a GIF picture is at most 65535 pixels wide and high"));

    // The plane's bytes are grey levels whatever palette it shows them with.
    GifColorType colors[256];
    for (int v = 0; v < 256; ++v)
        colors[v] = GifColorType{static_cast<GifByteType>(v), static_cast<GifByteType>(v), static_cast<GifByteType>(v)};
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(256, colors), GifFreeMapObject);
    if (!map)
        return fail(QStringLiteral("GIF error: out of memory"));

    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, WriteToMemory, &error);
    if (!gif)
        return fail(GifError(error));
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map.get()) == GIF_OK
              && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; ok && y < height; ++y) {
        std::memcpy(line.data(), plane.ScanLine(y), static_cast<size_t>(width));
        ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
    }
    if (!ok)
        error = gif->Error;
    int closeError = 0;
    if (EGifCloseFile(gif, &closeError) != GIF_OK && ok) {
        ok = false;
        error = closeError;
    }
    if (!ok)
        return fail(GifError(error));
    return true;
}

bool DecodeGrayGif(const QByteArray& bytes, Bitmap& plane, QString* errorText, int planeWidth, int planeHeight)
{
    QString error;
    auto fail = [&](const QString& text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    GifDecoder gif = SlurpGif(buffer, error);
    if (!gif)
        return fail(error);
    const SavedImage& image = gif->SavedImages[0];
    const ColorMapObject* map = FrameColorMap(gif.get(), image);
    if (!image.RasterBits || !map)
        return fail(QStringLiteral("GIF error: the picture has no pixels or no colour table"));
    QRect area(0, 0, planeWidth, planeHeight);
    if (planeWidth <= 0 || planeHeight <= 0) {
        if (gif->SWidth <= 0 || gif->SHeight <= 0)
            return fail(QStringLiteral("GIF error: bad picture size %1 x %2").arg(gif->SWidth).arg(gif->SHeight));
        area = ComposedRect(gif.get(), 1);
        if (area.isEmpty())
            return fail(ScreenTooLargeText(gif.get()));
    }
    const int width = area.width(), height = area.height();
    if (qint64(width) * height > TqzGifFrames::MaxPixels)
        return fail(QStringLiteral("GIF error: bad picture size %1 x %2").arg(width).arg(height));

    std::uint8_t levels[256];
    for (int i = 0; i < 256; ++i) {
        const GifColorType c = MapColor(map, i);
        levels[i] = static_cast<std::uint8_t>((c.Red + c.Green + c.Blue + 1) / 3);
    }
    Bitmap result(width, height, PixelFormat::pf8bit);
    if (result.IsEmpty())
        return fail(QStringLiteral("GIF error: out of memory"));
    for (int y = 0; y < height; ++y)
        std::memset(result.ScanLine(y), 0xFF, static_cast<size_t>(width));
    const GifImageDesc& desc = image.ImageDesc;
    for (int y = 0; y < desc.Height; ++y) {
        std::uint8_t* row = result.ScanLine(desc.Top - area.top() + y);
        if (!row)
            continue;
        const GifByteType* src = image.RasterBits + static_cast<qint64>(y) * desc.Width;
        for (int x = 0; x < desc.Width; ++x) {
            const int cx = desc.Left - area.left() + x;
            if (cx >= 0 && cx < width)
                row[cx] = levels[src[x]];
        }
    }
    plane = result;
    return true;
}

bool DecodeGrayGifPart(const QByteArray& bytes, Bitmap& plane, QSize part, QSize size, qint64 maxDecodedPixels,
                       QString* errorText, std::uint8_t beyond)
{
    auto fail = [&](const QString& text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    if (part.isEmpty() || size.isEmpty())
        return fail(QStringLiteral("GIF error: nothing of the picture is asked for"));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    int error = 0;
    GifDecoder gif(DGifOpen(&buffer, ReadFromDevice, &error));
    if (!gif)
        return fail(GifError(error));
    // Up to the first picture: the extensions before it say nothing about a
    // grey plane.
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK)
            return fail(GifError(gif->Error));
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* data = nullptr;
            if (DGifGetExtension(gif.get(), &code, &data) != GIF_OK)
                return fail(GifError(gif->Error));
            while (data)
                if (DGifGetExtensionNext(gif.get(), &data) != GIF_OK)
                    return fail(GifError(gif->Error));
        } else if (record == TERMINATE_RECORD_TYPE) {
            return fail(QStringLiteral("GIF error: the file holds no picture"));
        }
    } while (record != IMAGE_DESC_RECORD_TYPE);
    if (DGifGetImageDesc(gif.get()) != GIF_OK)
        return fail(GifError(gif->Error));
    const SavedImage& image = gif->SavedImages[gif->ImageCount - 1];
    const GifImageDesc& desc = image.ImageDesc;
    const ColorMapObject* map = FrameColorMap(gif.get(), image);
    if (desc.Width <= 0 || desc.Height <= 0 || !map)
        return fail(QStringLiteral("GIF error: the picture has no pixels or no colour table"));
    if (gif->SWidth <= 0 || gif->SHeight <= 0)
        return fail(QStringLiteral("GIF error: bad picture size %1 x %2").arg(gif->SWidth).arg(gif->SHeight));
    const QRect area = ComposedRect(gif.get(), 1);
    if (area.isEmpty())
        return fail(ScreenTooLargeText(gif.get()));

    // Where each row and column of the result comes from: a picture row or
    // column, or the plane around the picture (255) or beyond it (`beyond`).
    constexpr int kBeyond = -2, kAround = -1;
    auto source = [](int i, int count, int partSide, int areaSide, int offset, int pictureSide) {
        const int p = static_cast<int>((2 * qint64(i) + 1) * partSide / (2 * qint64(count)));
        if (p >= areaSide)
            return kBeyond;
        const int s = p + offset;
        return s >= 0 && s < pictureSide ? s : kAround;
    };
    std::vector<int> columns(static_cast<size_t>(size.width()));
    for (int x = 0; x < size.width(); ++x)
        columns[static_cast<size_t>(x)] = source(x, size.width(), part.width(), area.width(), area.left() - desc.Left, desc.Width);
    std::vector<int> rows(static_cast<size_t>(size.height()));
    for (int y = 0; y < size.height(); ++y)
        rows[static_cast<size_t>(y)] = source(y, size.height(), part.height(), area.height(), area.top() - desc.Top, desc.Height);

    // Interlaced rows come in four passes: every 8th from 0, every 8th from
    // 4, every 4th from 2, every 2nd from 1. The position of a picture row in
    // the data, and the last position the result needs.
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    auto passOf = [](int row) { return row % 8 == 0 ? 0 : row % 8 == 4 ? 1 : row % 4 == 2 ? 2 : 3; };
    auto rowsIn = [&](int pass) { return desc.Height > kStart[pass] ? (desc.Height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0; };
    auto positionOf = [&](int row) -> qint64 {
        if (!desc.Interlace)
            return row;
        const int pass = passOf(row);
        qint64 before = 0;
        for (int q = 0; q < pass; ++q)
            before += rowsIn(q);
        return before + (row - kStart[pass]) / kStep[pass];
    };
    qint64 lines = 0;
    for (int row : rows)
        if (row >= 0)
            lines = std::max(lines, positionOf(row) + 1);
    if (lines * desc.Width > maxDecodedPixels)
        return fail(QStringLiteral("GIF error: %1 rows of %2 pixels would have to be decoded for %3 x %4 pixels "
                                   "of the picture; at most %5 pixels are decoded")
                        .arg(lines)
                        .arg(desc.Width)
                        .arg(part.width())
                        .arg(part.height())
                        .arg(maxDecodedPixels));

    std::uint8_t levels[256];
    for (int i = 0; i < 256; ++i) {
        const GifColorType c = MapColor(map, i);
        levels[i] = static_cast<std::uint8_t>((c.Red + c.Green + c.Blue + 1) / 3);
    }
    Bitmap result(size.width(), size.height(), PixelFormat::pf8bit);
    if (result.IsEmpty())
        return fail(QStringLiteral("GIF error: out of memory"));
    // A row around the picture is white over the plane and black past it,
    // like every other row: a mask wider than its plane hides what lies right
    // of the plane on every row alike.
    std::vector<std::uint8_t> around(static_cast<size_t>(size.width()));
    for (int x = 0; x < size.width(); ++x)
        around[static_cast<size_t>(x)] = columns[static_cast<size_t>(x)] == kBeyond ? beyond : 0xFF;
    // The rows of the result that no picture row fills, and the first result
    // row of each picture row (the ones it fills follow it).
    std::vector<int> firstOf(static_cast<size_t>(desc.Height), -1);
    for (int y = 0; y < size.height(); ++y) {
        const int row = rows[static_cast<size_t>(y)];
        if (row == kBeyond)
            std::memset(result.ScanLine(y), beyond, static_cast<size_t>(size.width()));
        else if (row == kAround)
            std::memcpy(result.ScanLine(y), around.data(), around.size());
        else if (firstOf[static_cast<size_t>(row)] < 0)
            firstOf[static_cast<size_t>(row)] = y;
    }
    std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
    qint64 position = 0;
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes && position < lines; ++pass) {
        const int start = desc.Interlace ? kStart[pass] : 0;
        const int step = desc.Interlace ? kStep[pass] : 1;
        for (int row = start; row < desc.Height && position < lines; row += step, ++position) {
            if (DGifGetLine(gif.get(), line.data(), desc.Width) != GIF_OK)
                return fail(GifError(gif->Error));
            for (int y = firstOf[static_cast<size_t>(row)]; y >= 0 && y < size.height() && rows[static_cast<size_t>(y)] == row; ++y) {
                std::uint8_t* out = result.ScanLine(y);
                for (int x = 0; x < size.width(); ++x) {
                    const int column = columns[static_cast<size_t>(x)];
                    out[x] = column >= 0 ? levels[line[static_cast<size_t>(column)]] : column == kBeyond ? beyond : 0xFF;
                }
            }
        }
    }
    plane = std::move(result);
    return true;
}

int GifRawFrameCount(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QString errorText;
    const GifDecoder gif = SlurpGif(file, errorText);
    return gif ? gif->ImageCount : 0;
}

bool ReadGifRawFrame(const QString& fileName, int index, TGifRawFrame& frame)
{
    frame = TGifRawFrame{};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString errorText;
    const GifDecoder gif = SlurpGif(file, errorText);
    if (!gif || index < 0 || index >= gif->ImageCount)
        return false;
    const SavedImage& image = gif->SavedImages[index];
    const ColorMapObject* map = FrameColorMap(gif.get(), image);
    GraphicsControlBlock gcb{};
    const bool hasGcb = DGifSavedExtensionToGCB(gif.get(), index, &gcb) == GIF_OK;
    frame.Delay = hasGcb ? gcb.DelayTime : 0;
    frame.Disposal = !hasGcb || gcb.DisposalMode == DISPOSE_BACKGROUND;
    const int transparent = hasGcb ? gcb.TransparentColor : NO_TRANSPARENT_COLOR;
    const int width = image.ImageDesc.Width;
    const int height = image.ImageDesc.Height;
    if (transparent == NO_TRANSPARENT_COLOR) {
        frame.Picture = Bitmap::Filled(width, height, PixelFormat::pf8bit, 0);
        QVector<QRgb> palette(256, qRgb(0, 0, 0));
        for (int i = 0; map && i < map->ColorCount && i < 256; ++i)
            palette[i] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
        frame.Picture.SetPalette(palette);
    } else {
        frame.Picture = Bitmap::Filled(width, height, PixelFormat::pf32bit, 0);
    }
    if (frame.Picture.IsEmpty())
        return false;
    for (int y = 0; y < height; ++y) {
        const GifByteType* src = image.RasterBits + static_cast<size_t>(y) * width;
        std::uint8_t* row = frame.Picture.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (transparent == NO_TRANSPARENT_COLOR) {
                row[x] = src[x];
                continue;
            }
            const bool known = map && src[x] < map->ColorCount;
            std::uint8_t* p = row + x * 4;
            p[0] = known ? map->Colors[src[x]].Blue : 0;
            p[1] = known ? map->Colors[src[x]].Green : 0;
            p[2] = known ? map->Colors[src[x]].Red : 0;
            p[3] = src[x] == transparent ? 0 : 255;
        }
    }
    return true;
}
