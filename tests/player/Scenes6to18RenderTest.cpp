// Scenes 6 to 18 as the renderer draws them over the fixture's twelve photos.
#include "tests/player/SceneRenderSupport.h"

namespace {

using SceneRender6to18Test = SceneRenderTest;

// Scene 0 only moves on: the frames are the plain album's, each photo filling
// the window at the middle of its hold.
TEST_F(SceneRender6to18Test, SceneZeroLeavesThePlainAlbum)
{
    ASSERT_TRUE(Build(0, 12));
    EXPECT_EQ(nextPhoto, 12);
    ASSERT_TRUE(OpenAlbum());
    for (int k = 0; k < 4; ++k) {
        QImage frame;
        ASSERT_TRUE(FrameAt(TimesOf(k).HoldMiddle(), frame));
        EXPECT_EQ(TimesOf(k).HoldMiddle(), album->Renderer.PhotoMiddleMs(k));
        // A 4:3 photo fills the 4:3 window; a 3:4 one stands in its middle.
        const QRect inside = k % 2 == 0 ? FractionRect(0, 0, 1, 1) : FractionRect(0.5 - 0.28125, 0, 0.5625, 1);
        EXPECT_TRUE(RegionIs(frame, inside, SceneColours[k])) << "photo " << k;
    }
}

} // namespace
