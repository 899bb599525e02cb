/*
 * Turns a picture, a GIF or a bitmap in memory into one byte stream: frame width, frame height and
 * frame count as 32-bit numbers, a 16-bit delay per frame, then a BMP sheet holding the frames in
 * a grid. MakeBmpEx chooses the path by file kind; pictures and GIFs get their opacity, then have
 * colours multiplied by alpha, and end in BmpExBytes. A file already in this form is checked and
 * copied unchanged.
 */
#include "flash/BmpEx.h"

#include "album/ChosenPicture.h"

#include "media/SheetLayout.h"
#include "platform/BmpStream.h"
#include "platform/DelphiMath.h"
#include "platform/FileBytes.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "media/GifFrameSheet.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Delay of a frame sheet whose name gives a size with a delay of 0, and of a plain picture.
constexpr int PlainPictureDelay = 100;
// A GIF of one frame stays on screen this long.
constexpr int StillGifDelay = 10000;
// A ".bmpex" file larger than the largest sheet cannot be one.
constexpr qint64 MaxBmpExFileSize = qint64(BmpExMaxSide) * BmpExMaxSide * 4 + 4096;

// Low byte first on any machine: 300 is stored as 2C 01 00 00. The caller must have sized b to
// hold at + 4 bytes.
void Put32(QByteArray& b, qsizetype at, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

std::int32_t Get32(std::span<const std::uint8_t> b, std::size_t at)
{
    // Widened to unsigned before shifting, since a top byte of 80 hex or more shifted by 24 does
    // not fit a signed int.
    return static_cast<std::int32_t>(std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 |
                                     std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24);
}

bool WithinSides(const Bitmap& b)
{
    return !b.IsEmpty() && b.Width() <= BmpExMaxSide && b.Height() <= BmpExMaxSide;
}

// A sheet cut into frames of frameWidth x frameHeight, each shown delay ms.
bool WriteSheet(const Bitmap& sheet, int frameWidth, int frameHeight, int delay, QByteArray& stream)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return false;
    // Leftover strips at the right and bottom are not counted: a 250 x 100 sheet with 100 x 50
    // frames gives 2 x 2 = 4. A frame larger than the sheet gives 0 and is refused.
    const qint64 count = qint64(sheet.Width() / frameWidth) * (sheet.Height() / frameHeight);
    if (count < 1 || count > BmpExMaxFrames)
        return false;
    const std::vector<std::uint16_t> delays(static_cast<std::size_t>(count),
                                            static_cast<std::uint16_t>(std::clamp(delay, 0, 65535)));
    stream = BmpExBytes(frameWidth, frameHeight, delays, sheet);
    return !stream.isEmpty();
}

bool PictureToBmpEx(const QString& fileName, Bitmap& picture, int opacity, QByteArray& stream)
{
    // Opacity changes alpha alone, so it has to come before RefDrawBmp, which multiplies the
    // colours by the final alpha.
    if (opacity < 100)
        ApplyBmpExOpacity(picture, opacity);
    RefDrawBmp(picture);
    int kind = 0, frameWidth = 0, frameHeight = 0, delay = 0;
    GetFlashActImageInfo(fileName, kind, frameWidth, frameHeight, delay);
    // A side still 0 means no layout was found; the picture's full side is used, giving one frame
    // when both are 0.
    if (frameWidth == 0)
        frameWidth = picture.Width();
    if (frameHeight == 0)
        frameHeight = picture.Height();
    if (delay == 0)
        delay = PlainPictureDelay;
    return WriteSheet(picture, frameWidth, frameHeight, delay, stream);
}

bool GifToBmpEx(const QString& fileName, int opacity, QByteArray& stream)
{
    TqzGifFrames gif;
    if (!gif.LoadFromFile(fileName) || gif.FrameCount < 1 || gif.FrameCount > BmpExMaxFrames)
        return false;
    Bitmap sheet;
    TGifBmpRcd rcd;
    if (!MakeGifFrameSheet(gif, sheet, rcd, static_cast<int>(RgbColor(255, 255, 255)), BmpExGifRowLimit, true) ||
        !WithinSides(sheet))
        return false;
    if (opacity < 100)
        ApplyBmpExOpacity(sheet, opacity);
    RefDrawBmp(sheet);
    // The frame count written is the length of this list, so a still GIF must end up with exactly
    // one entry.
    if (rcd.FrameCount < 2)
        rcd.Delays.assign(1, StillGifDelay);
    stream = BmpExBytes(gif.FrameWidth, gif.FrameHeight, rcd.Delays, sheet);
    return !stream.isEmpty();
}

}  // namespace

// An unknown kind changes nothing, and a GIF or .bmpex sets just kind. Callers must therefore set
// the outputs beforehand, as PictureToBmpEx does with zeros.
void GetFlashActImageInfo(const QString& fileName, int& kind, int& frameWidth, int& frameHeight, int& delay)
{
    // A picture by what its bytes are, whatever its name says.
    const QString ext = FileKindExtension(fileName);
    if (ext == QLatin1String(".gif")) {
        kind = ActGif;
        return;
    }
    if (ext == QLatin1String(".bmpex")) {
        kind = ActBmpEx;
        return;
    }
    if (ext == QLatin1String(".bmp"))
        kind = ActBmp;
    else if (ext == QLatin1String(".jpg"))
        kind = ActJpeg;
    else
        return;
    SheetLayoutFromName(fileName, frameWidth, frameHeight, delay);
}

// Multiplies colours by alpha in place; formats other than 32 bits stay as they are. Run it once
// per bitmap: with alpha 128 a colour of 200 becomes 100, and a second run would make it 50.
void RefDrawBmp(Bitmap& bitmap)
{
    if (bitmap.Format() != PixelFormat::pf32bit)
        return;
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
            const unsigned a = p[3];
            // c x a / 255 is never exactly half way, so adding 127 rounds to nearest.
            for (int i = 0; i < 3; ++i)
                p[i] = static_cast<std::uint8_t>((p[i] * a + 127) / 255);
        }
    }
}

// Scales the existing alpha of a 32-bit bitmap (at 50, alpha 200 becomes 100). Other formats are
// converted to 32 bits and given one alpha throughout, 102 at opacity 40.
void ApplyBmpExOpacity(Bitmap& bitmap, int opacity)
{
    const float f = static_cast<float>(std::clamp(opacity, 0, 100)) / 100.0f;
    if (bitmap.Format() == PixelFormat::pf32bit) {
        std::uint8_t table[256];
        for (int a = 0; a < 256; ++a)
            table[a] = static_cast<std::uint8_t>(DelphiRound(static_cast<long double>(a * f)));
        for (int y = 0; y < bitmap.Height(); ++y) {
            std::uint8_t* p = bitmap.ScanLine(y);
            for (int x = 0; x < bitmap.Width(); ++x, p += 4)
                p[3] = table[p[3]];
        }
        return;
    }
    bitmap.SetPixelFormat(PixelFormat::pf32bit);
    const auto alpha = static_cast<std::uint8_t>(DelphiRound(static_cast<long double>(f * 255.0f)));
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 4)
            p[3] = alpha;
    }
}

// The frame count is the number of delays, so the sheet must hold at least that many cells. The
// result is empty when there are no delays or the sheet yields no BMP bytes.
QByteArray BmpExBytes(int frameWidth, int frameHeight, std::span<const std::uint16_t> delays, const Bitmap& sheet)
{
    const QByteArray bmp = WriteBmpStream(sheet);
    if (bmp.isEmpty() || delays.empty())
        return {};
    QByteArray out(BmpExHeaderSize + qsizetype(delays.size()) * 2, '\0');
    Put32(out, 0, frameWidth);
    Put32(out, 4, frameHeight);
    Put32(out, 8, static_cast<std::int32_t>(delays.size()));
    for (std::size_t i = 0; i < delays.size(); ++i) {
        out[BmpExHeaderSize + 2 * qsizetype(i)] = static_cast<char>(delays[i] & 0xFF);
        out[BmpExHeaderSize + 2 * qsizetype(i) + 1] = static_cast<char>(delays[i] >> 8);
    }
    out += bmp;
    return out;
}

bool IsValidBmpEx(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < std::size_t(BmpExHeaderSize))
        return false;
    const std::int32_t w = Get32(bytes, 0), h = Get32(bytes, 4), n = Get32(bytes, 8);
    if (w < 1 || h < 1 || w > BmpExMaxSide || h > BmpExMaxSide || n < 1 || n > BmpExMaxFrames)
        return false;
    // n is positive and bounded by now, so the sum cannot wrap. An offset at or past the end is
    // refused because subspan must not start beyond its span.
    const std::size_t sheetAt = std::size_t(BmpExHeaderSize) + 2 * std::size_t(n);
    if (sheetAt >= bytes.size())
        return false;
    BmpInfo info;
    if (!ReadBmpHeader(bytes.subspan(sheetAt), info, BmpExMaxSide) || (info.Bits != 24 && info.Bits != 32))
        return false;
    // Spare cells are allowed: a grid of 3 x 2 passes with n = 5 and fails with n = 7.
    return qint64(info.Width / w) * (info.Height / h) >= n;
}

bool MakeBmpEx(const QString& fileName, QByteArray& stream, int opacity, int /*blendMode*/)
{
    stream.clear();
    // A picture by what its bytes are, whatever its name says.
    const QString ext = FileKindExtension(fileName);
    try {
        if (ext == QLatin1String(".gif"))
            return GifToBmpEx(fileName, opacity, stream);
        if (ext == QLatin1String(".bmp")) {
            Bitmap picture;
            if (!ReadChosenBmp(fileName, picture, BmpExMaxSide))
                return false;
            // IsValidBmpEx takes sheets of 24 or 32 bits only, so an 8-bit picture is widened
            // first.
            if (picture.Format() == PixelFormat::pf8bit)
                picture.SetPixelFormat(PixelFormat::pf24bit);
            return PictureToBmpEx(fileName, picture, opacity, stream);
        }
        if (PictureKindTaken(fileName)) {
            // Upright, as every picture from outside stands; a picture of
            // more than a sheet's side is refused before its pixels are read.
            QImage image;
            QSize stored;
            // Asks for a single pixel when the picture is oversized; the check of the stored size
            // below then refuses it.
            const DrawnSizeOf whole = [](QSize size) {
                return size.width() > BmpExMaxSide || size.height() > BmpExMaxSide ? QSize(1, 1) : size;
            };
            if (!ReadChosenPicture(fileName, whole, image, nullptr, &stored) || stored.width() > BmpExMaxSide
                || stored.height() > BmpExMaxSide)
                return false;
            Bitmap picture =
                Bitmap::FromQImage(image, image.hasAlphaChannel() ? PixelFormat::pf32bit : PixelFormat::pf24bit);
            if (picture.IsEmpty())
                return false;
            return PictureToBmpEx(fileName, picture, opacity, stream);
        }
        if (ext == QLatin1String(".bmpex")) {
            QByteArray bytes;
            if (ReadFileBytes(fileName, MaxBmpExFileSize, bytes) != FileBytesResult::Read || !IsValidBmpEx(bytes))
                return false;
            stream = bytes;
            return true;
        }
        // A kind not handled above counts as success with an empty stream, so callers must look at
        // the stream as well as the result.
        return true;
    } catch (...) {
        stream.clear();
        return false;
    }
}

// Makes one frame with a delay of 1. RefDrawBmp changes the caller's bitmap, so passing the same
// translucent one twice darkens it; an 8-bit one is widened in a copy and keeps its format.
void MakeBmpExWithBmp(Bitmap& graphic, QByteArray& stream)
{
    stream.clear();
    if (graphic.IsEmpty())
        return;
    RefDrawBmp(graphic);
    const std::uint16_t delay = 1;
    if (graphic.Format() == PixelFormat::pf8bit) {
        Bitmap colour = graphic;
        colour.SetPixelFormat(PixelFormat::pf24bit);
        stream = BmpExBytes(colour.Width(), colour.Height(), {&delay, 1}, colour);
        return;
    }
    stream = BmpExBytes(graphic.Width(), graphic.Height(), {&delay, 1}, graphic);
}
