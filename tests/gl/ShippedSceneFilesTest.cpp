// The 3D scene files drawn at build time into the program folder: each loads,
// tells its play length, and shows the album photos its slots ask for where
// the scene view looks.
#include "gl/SceneFile.h"
#include "gl/SceneGL.h"
#include "platform/Folders.h"
#include "tests/gl/EngineTestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <set>

namespace {

struct ShippedScene {
    const char* file;
    std::uint32_t lengthMs;
    int slotCount;    // photo slots the scene asks for
    bool centred;     // a photo covers the centre of the view at rest
};

const ShippedScene Scenes[] = {
    {"templet/files/f.qz3ds", 10000, 1, true},          {"templet/files/f34full.qz3ds", 10000, 1, true},
    {"templet/files/fex.qz3ds", 10000, 3, true},        {"templet/files/fex34full.qz3ds", 10000, 3, true},
    {"templet/files/room43.qz3ds", 66000, 16, true},    {"templet/files/room34full.qz3ds", 66000, 16, true},
    {"Embellishment/wall.qz3ds", 20000, 16, false},     {"Embellishment/wall834full.qz3ds", 40000, 8, false},
    {"Embellishment/Rotate.qz3ds", 40000, 16, false},   {"Embellishment/Rotate34full.qz3ds", 40000, 16, false},
    {"Embellishment/Photo with title.qz3ds", 12000, 1, true},
};

// Photo k is a solid colour of its own.
Bgr PhotoColour(int k) { return Bgr{40 + 5 * k, 200 - 9 * k, 230}; }

}  // namespace

TEST_F(EngineTest, ShippedSceneFilesShowTheirPhotoSlots)
{
    for (const ShippedScene& s : Scenes) {
        SCOPED_TRACE(s.file);
        const QString path = ProgramFolder() + QString::fromLatin1(s.file);
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(ProbeSceneFile(path), s.lengthMs);

        std::set<int> asked;
        engine.OnMVGetPhoto = [&](TqzSlideClass*, int& index, Bitmap& dest, float, bool, bool, bool) {
            asked.insert(index);
            dest = Bitmap(64, 48);
            dest.Fill(RgbColor(PhotoColour(index).R, PhotoColour(index).G, PhotoColour(index).B));
        };
        engine.CreateSceneSprinkle(path, 1, 255);
        TqzGL3DObjectList* scene = engine.FindSceneSprinkle(1);
        ASSERT_TRUE(scene);
        EXPECT_EQ(static_cast<int>(asked.size()), s.slotCount);
        scene->SceneLayer = 2;
        scene->Playing = true;

        const Bitmap frame = RenderAt(1000);
        // Some photo colour fills a good part of the view.
        int photoPixels = 0;
        for (int y = 0; y < EngineFrameH; ++y)
            for (int x = 0; x < EngineFrameW; ++x) {
                const Bgr p = PixelAt(frame, x, y);
                if (p.R > 200 && p.B < 120)
                    ++photoPixels;
            }
        EXPECT_GT(photoPixels, EngineFrameW * EngineFrameH / 20);
        if (s.centred) {
            EXPECT_TRUE(PixelNear(frame, EngineFrameW / 2, EngineFrameH / 2, PhotoColour(0), 24));
        }
        engine.RemoveSceneSprinkles(1, true);
    }
}
