#pragma once
// Scene files written by the tests: a scene record followed by stage pictures.
#include "gl/SceneBackground.h"
#include "tests/gl/GlTestSupport.h"
#include "tests/media/GrayGifFixture.h"

#include <QByteArray>

#include <cstring>
#include <utility>
#include <vector>

// A stage picture: its header, the JPEG and, when given, the GIF mask.
inline QByteArray StagePicture(int w, int h, const QByteArray& jpeg, const QByteArray& mask = {})
{
    TStageImageHeader header{};
    header.JpegSize = static_cast<std::uint32_t>(jpeg.size());
    header.Width = w;
    header.Height = h;
    header.HasMask = mask.isEmpty() ? 0 : 1;
    header.MaskSize = static_cast<std::uint32_t>(mask.size());
    return QByteArray(reinterpret_cast<const char*>(&header), sizeof header) + jpeg + mask;
}

// A stage of a gradient record (colours zero) and the given pictures.
inline QByteArray StageFile(const std::vector<QByteArray>& pictures)
{
    TSceneBackRecord r{};
    r.ImageCount = static_cast<std::uint32_t>(pictures.size());
    QByteArray bytes(reinterpret_cast<const char*>(&r), sizeof r);
    for (const QByteArray& p : pictures)
        bytes += p;
    return bytes;
}

// A stage of solid w x h pictures, one of each colour.
inline QByteArray SolidStageFile(const std::vector<Bgr>& colours, int w = 64, int h = 64)
{
    std::vector<QByteArray> pictures;
    for (const Bgr& c : colours)
        pictures.push_back(StagePicture(w, h, SolidColorJpeg(w, h, c)));
    return StageFile(pictures);
}

// A cube scene (types 1 to 3) on a black gradient: solid 64 x 64 pictures,
// each as its byte count and JPEG.
inline QByteArray SolidCubeSceneFile(const std::vector<Bgr>& colours, int spinSpeed)
{
    TSceneBackRecord r{};
    r.SpinSpeed = spinSpeed;
    r.ImageCount = static_cast<std::uint32_t>(colours.size());
    QByteArray bytes(reinterpret_cast<const char*>(&r), sizeof r);
    for (const Bgr& c : colours) {
        const QByteArray jpeg = SolidColorJpeg(64, 64, c);
        const std::uint32_t size = static_cast<std::uint32_t>(jpeg.size());
        bytes += QByteArray(reinterpret_cast<const char*>(&size), 4) + jpeg;
    }
    return bytes;
}

// A mask of 16384 x 16383 pixels in a few kilobytes (its data holds the top
// 32 rows): black left of column 32, white from it on; rows in order or
// interlaced.
inline QByteArray HugeSplitMask(bool interlaced)
{
    Bitmap top = Bitmap::Filled(16384, 32, PixelFormat::pf8bit, 255);
    for (int y = 0; y < top.Height(); ++y)
        std::memset(top.ScanLine(y), 0, 32);
    return GrayGifAnnouncing(top, 16383, interlaced);
}

// A stage the loader refuses: one 64 x 32 picture whose interlaced mask
// spreads the rows it needs over 16384 x 16383 pixels.
inline QByteArray RefusedMaskStageFile()
{
    return StageFile({StagePicture(64, 32, SolidColorJpeg(64, 32, Bgr{10, 240, 250}), HugeSplitMask(true))});
}
