#include "player/LayerTexture.h"

#include "gl/ScenePictureSize.h"
#include "platform/BmpStream.h"
#include "platform/DelphiMath.h"
#include "platform/JpegImage.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>

#include <cstdint>
#include <cstring>

void ApplyLayerMask(Bitmap& sheet, const Bitmap& mask)
{
    if (sheet.IsEmpty() || mask.IsEmpty() || mask.Format() != PixelFormat::pf8bit)
        return;
    const bool had32 = sheet.Format() == PixelFormat::pf32bit;
    if (!had32)
        sheet.SetPixelFormat(PixelFormat::pf32bit);
    for (int y = 0; y < sheet.Height(); ++y) {
        std::uint8_t* row = sheet.ScanLine(y);
        const std::uint8_t* mrow = mask.ScanLine(y % mask.Height());
        for (int x = 0; x < sheet.Width(); ++x) {
            const int mv = mrow[x % mask.Width()];
            row[4 * x + 3] = had32 ? static_cast<std::uint8_t>(DelphiRound(row[4 * x + 3] * mv / 255.0L))
                                   : static_cast<std::uint8_t>(mv);
        }
    }
}

void ApplyLayerOpacity(Bitmap& sheet, int alphaPercent, int srcMode, int dstMode)
{
    if (sheet.IsEmpty() || alphaPercent <= 0 || alphaPercent >= 100)
        return;
    const long double f = alphaPercent / 100.0L;
    if (sheet.Format() == PixelFormat::pf32bit) {
        for (int y = 0; y < sheet.Height(); ++y) {
            std::uint8_t* row = sheet.ScanLine(y);
            for (int x = 0; x < sheet.Width(); ++x)
                row[4 * x + 3] = static_cast<std::uint8_t>(DelphiRound(row[4 * x + 3] * f));
        }
    } else if ((srcMode == 770 && dstMode == 1) || (srcMode == 768 && dstMode == 769)) {
        for (int y = 0; y < sheet.Height(); ++y) {
            std::uint8_t* row = sheet.ScanLine(y);
            for (int x = 0; x < sheet.Width() * 3; ++x)
                row[x] = static_cast<std::uint8_t>(DelphiRound(row[x] * f));
        }
    } else {
        sheet.SetPixelFormat(PixelFormat::pf32bit);
        const auto a = static_cast<std::uint8_t>(DelphiRound(f * 255));
        for (int y = 0; y < sheet.Height(); ++y) {
            std::uint8_t* row = sheet.ScanLine(y);
            for (int x = 0; x < sheet.Width(); ++x)
                row[4 * x + 3] = a;
        }
    }
}

bool PadLayerSheet(Bitmap& sheet, int texWidth, int texHeight)
{
    if (texWidth == sheet.Width() && texHeight == sheet.Height())
        return true;
    if (texWidth < sheet.Width() || texHeight < sheet.Height())
        return false;
    // Only the margin is cleared: the picture covers the rest.
    Bitmap canvas = Bitmap::Unfilled(texWidth, texHeight, sheet.Format());
    if (canvas.IsEmpty())
        return false;
    const int bpp = sheet.Format() == PixelFormat::pf32bit ? 4 : 3;
    const std::size_t used = std::size_t(sheet.Width()) * bpp;
    const std::size_t row = std::size_t(texWidth) * bpp;
    for (int y = 0; y < texHeight; ++y) {
        std::uint8_t* out = canvas.ScanLine(y);
        if (y < sheet.Height()) {
            std::memcpy(out, sheet.ScanLine(y), used);
            std::memset(out + used, 0, row - used);
        } else {
            std::memset(out, 0, row);
        }
    }
    sheet = canvas;
    return true;
}

bool SaveTexData(const Bitmap& picture, const QString& fileName)
{
    const int bpp = picture.Format() == PixelFormat::pf32bit ? 4 : 3;
    if (picture.IsEmpty() || picture.Format() == PixelFormat::pf8bit)
        return false;
    // Rewritten in place and cut to its length at the end: a file of the same
    // size (a preview rebuilt again and again) keeps its pages.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    const qint64 row = qint64(picture.Width()) * bpp;
    for (int y = picture.Height() - 1; y >= 0; --y)
        if (file.write(reinterpret_cast<const char*>(picture.ScanLine(y)), row) != row)
            return false;
    return file.resize(row * picture.Height());
}

QByteArray PhotoLayerTextureKey(const TPhotoLayerInputs& in)
{
    const float zoomX = in.ZoomX > 0 ? in.ZoomX : 1;
    const float zoomY = in.ZoomY > 0 ? in.ZoomY : 1;
    // An opacity of 100 or more, or of 0 or less, leaves the picture as it is.
    const int alpha = in.AlphaPercent <= 0 || in.AlphaPercent >= 100 ? 100 : in.AlphaPercent;
    const bool masked = in.UseMask && !in.Mask.isEmpty();
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << in.Photo << zoomX << zoomY << alpha << in.SrcMode << in.DstMode << in.MemorySaving << in.AreaWidth
        << in.AreaHeight << in.MaxTexSide << masked;
    if (masked)
        out << QCryptographicHash::hash(in.Mask, QCryptographicHash::Sha256);
    return key;
}

// A layer's picture from media bytes by extension, no larger than it is
// drawn: a JPEG is decoded reduced so that each of its frames (frame, in
// stored pixels; the whole picture when not valid) still covers its drawn
// size (DrawnPictureSize with maxSide); a picture without a reduced decode is
// decoded only when its announced size can be drawn (drawableSide) and held.
// stored is the picture's size as stored. Empty when it does not decode.
Bitmap DecodeLayerPicture(const QByteArray& media, const QString& ext, QSize frame, int maxSide, int drawableSide,
                          QSize& stored)
{
    Bitmap picture;
    if (ext == QLatin1String(".jpg") || JpegImage::IsJpegData(media.left(4))) {
        JpegImage jpeg;
        if (jpeg.LoadFromBytes(media) && jpeg.Width() > 0 && jpeg.Height() > 0) {
            stored = QSize(jpeg.Width(), jpeg.Height());
            if (!frame.isValid() || frame.isEmpty())
                frame = stored;
            const QSize drawn = DrawnPictureSize(frame, maxSide);
            const auto cover = [](int side, int drawnFrame, int storedFrame) {
                return static_cast<int>((qint64(side) * drawnFrame + storedFrame - 1) / storedFrame);
            };
            if (jpeg.DecodeCovering(picture, cover(stored.width(), drawn.width(), frame.width()),
                                    cover(stored.height(), drawn.height(), frame.height()), JpegImage::Turn::AsStored))
                return picture;
            return Bitmap();
        }
    }
    if (!PictureSizeFault(AnnouncedPictureSize(media), drawableSide).isEmpty())
        return Bitmap();
    if (ext == QLatin1String(".bmp") && ReadBmpStream(media, picture)) {
        stored = QSize(picture.Width(), picture.Height());
        return picture;
    }
    QImage image = QImage::fromData(media);
    if (image.isNull())
        return Bitmap();
    stored = image.size();
    return Bitmap::FromQImage(image, image.hasAlphaChannel() ? PixelFormat::pf32bit : PixelFormat::pf24bit);
}
