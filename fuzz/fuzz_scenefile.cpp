// libFuzzer target of the 3D scene file reader: any bytes must load or be
// refused without a crash, and a refused file must leave the scene as it was.
#include "gl/SceneFile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Tqz3DObjectList list;
    list.Objects.emplace_back(std::make_unique<Tqz3DObject>())->Name = QStringLiteral("kept");
    if (!list.LoadFromBytes(bytes) && (list.Count() != 1 || list.GetObject(0)->Name != QStringLiteral("kept")))
        std::abort();
    for (const auto& obj : list.Objects)
        if (obj->Vertices.Count() < 0 || (obj->Lit && obj->Normals.Count() != obj->Vertices.Count()))
            std::abort();
    return 0;
}
