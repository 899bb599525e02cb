// Writes a scene file of our own: a lit cube that turns once every four
// seconds, for the material folders and for trying the scene player.
//   make_qz3ds <file.qz3ds>
#include "tools/SceneFileWriter.h"

#include <QFile>

#include <cstdio>

namespace {

// The six faces of a cube of side 2 about the origin, with their normals.
TSceneObjectSpec Cube()
{
    TSceneObjectSpec cube = NewObjectSpec("cube");
    cube.Record.Lit = 1;
    const float d[4] = {0.9f, 0.5f, 0.2f, 1};
    std::copy(d, d + 4, cube.Record.Material.Diffuse);
    std::copy(d, d + 4, cube.Record.Material.Ambient);
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            TSceneObjectSpec face = NewObjectSpec();
            AddSquare(face, -1, -1, 1, 1, 1);
            for (std::size_t i = 0; i < face.Vertices.size(); ++i) {
                TScenePoint v = face.Vertices[i];
                if (side < 0)
                    std::swap(v[0], v[1]);  // keep the winding outward
                TScenePoint p{}, n{};
                p[axis] = v[2] * side;
                p[(axis + 1) % 3] = v[0];
                p[(axis + 2) % 3] = v[1];
                n[axis] = side;
                cube.Vertices.push_back(p);
                cube.Normals.push_back(n);
            }
        }
    TTransformRecord quarter = NewTransformKey(1000, true);
    for (int k = 1; k <= 4; ++k) {
        quarter.Rotate[1] = 90.0f * k;
        cube.TransformKeys.push_back(quarter);
    }
    cube.Record.TransformLoop = 1;
    return cube;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_qz3ds <file.qz3ds>\n");
        return 2;
    }
    TSceneFileSpec spec = NewSceneSpec(8000);
    spec.CameraBase.Translate[2] = -8;
    spec.CameraBase.Rotate[0] = 20;
    spec.Objects.push_back(Cube());
    QFile file(QString::fromLocal8Bit(argv[1]));
    const QByteArray bytes = WriteSceneFile(spec);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make_qz3ds: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
