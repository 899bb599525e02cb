#pragma once
// Scene files written by the tests: a scene record followed by stage pictures.
#include "gl/SceneBackground.h"
#include "tests/gl/GlTestSupport.h"

#include <QByteArray>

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
