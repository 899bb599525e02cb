#pragma once
// Scene files written by the tests: a scene record followed by stage pictures.
#include "gl/SceneBackground.h"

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
