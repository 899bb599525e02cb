/*
 * Makes throwaway pictures for the tests: solid bitmaps, JPEG bytes and files, GIF animations, and
 * an album filled from them. Colours go through SolidBitmap and JpegBytes into either a file or
 * the Photo field of an album entry, while the GIF writer draws its palette from FrameColor, so a
 * test can work out the colour of a frame by calling the same function.
 */
#include "tests/flash/FlashTestPictures.h"

#include "album/AlbumModel.h"
#include "platform/JpegImage.h"

#include <QFile>

#include <gif_lib.h>

#include <vector>

Bitmap SolidBitmap(int width, int height, TColor color, PixelFormat format)
{
    Bitmap b(width, height, format);
    b.Fill(color);
    return b;
}

QByteArray JpegBytes(const Bitmap& picture)
{
    JpegImage jpeg;
    // A failed encode gives an empty array, which WriteJpegFile takes as its sign of failure.
    if (!jpeg.Encode(picture, 95))
        return {};
    return jpeg.Bytes();
}

bool WriteJpegFile(const QString& fileName, const Bitmap& picture)
{
    const QByteArray bytes = JpegBytes(picture);
    QFile f(fileName);
    // The emptiness test comes first, so a failed encode neither creates nor truncates the target;
    // a short write also counts as failure.
    return !bytes.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TColor FrameColor(int k)
{
    // Red climbs and green falls by 40 a frame, wrapping at 256: frame 0 is (20, 255, 100), frame
    // 1 is (60, 215, 100), frame 6 is (4, 15, 100). The colours repeat after 32 frames.
    return RgbColor((k * 40 + 20) % 256, 255 - (k * 40) % 256, 100);
}

bool WriteTestGif(const QString& fileName, int frames, int width, int height, int delayCs, bool transparent)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(fileName.toLocal8Bit().constData(), false, &error);
    if (!gif)
        return false;
    GifColorType colors[256] = {};
    for (int i = 0; i < 256; ++i) {
        // Shifted by one: entry k + 1 holds the colour of frame k, which leaves index 0 free to be
        // the transparent one.
        const TColor c = FrameColor(i - 1);
        colors[i] = {static_cast<GifByteType>(ColorRed(c)), static_cast<GifByteType>(ColorGreen(c)),
                     static_cast<GifByteType>(ColorBlue(c))};
    }
    ColorMapObject* map = GifMakeMapObject(256, colors);
    bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (int k = 0; ok && k < frames; ++k) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.DelayTime = delayCs;
        gcb.TransparentColor = transparent ? 0 : NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        // The control block has to be written ahead of the image it applies to, so it goes out
        // once per frame, before the image descriptor.
        EGifGCBToExtension(&gcb, ext);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < height; ++y) {
            for (int x = 0; x < width; ++x)
                row[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(k + 1);
            if (transparent && y == 0)
                row[0] = 0;
            ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    // Closing stands before ok in the condition, so the file is closed even after a failed step.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

void MakeSolidAlbum(const std::vector<TColor>& colors, int width, int height)
{
    NewAlbumModel();
    int n = 0;
    for (TColor c : colors) {
        TPhotoHeader1 p;
        p.Photo = JpegBytes(SolidBitmap(width, height, c));
        p.Width = width;
        p.Height = height;
        // Names count from 1, in the order of the colours.
        p.Name.Set(QStringLiteral("photo %1").arg(++n));
        AppendPhoto(std::move(p));
    }
}
