// The album's start part and background from their own files: a video start
// animation, the start animation's 3D scene, and a video background, each on
// the frozen export clock.
#include "tests/player/PlayerTestSupport.h"
#include "tests/TestSupport.h"
#include "tools/SceneFileWriter.h"

#include <gtest/gtest.h>

namespace {

// A video of 160 x 120 at 25 frames a second: `first` for the first second,
// `second` for the next.
QString TwoColourVideo(const QString& path, const char* first, const char* second)
{
    const QString graph = QStringLiteral("color=c=%1:s=160x120:r=25:d=1[a];color=c=%2:s=160x120:r=25:d=1[b];"
                                         "[a][b]concat=n=2:v=1[v]")
                              .arg(QLatin1String(first), QLatin1String(second));
    EXPECT_EQ(RunProgram("ffmpeg", {"-v", "error", "-y", "-filter_complex", graph, "-map", "[v]", "-c:v", "mjpeg",
                                    "-q:v", "2", "-pix_fmt", "yuvj420p", path}),
              0);
    return path;
}

// A scene file of one unlit green square filling the scene view, playing 3 s.
QString GreenSquareScene(const QString& path)
{
    TSceneFileSpec spec = NewSceneSpec(3000);
    TSceneObjectSpec square = NewObjectSpec("square");
    square.Record.CullFace = 0;
    const float green[4] = {0, 1, 0, 1};
    std::copy(green, green + 4, square.Record.Material.Diffuse);
    AddSquare(square, -200, -100, 200, 200);
    spec.Objects = {square};
    EXPECT_TRUE(WriteTestFile(path, WriteSceneFile(spec)));
    return path;
}

class AlbumStartTest : public PlayerAlbumTest {};

}  // namespace

TEST_F(AlbumStartTest, AVideoStartAnimationPlaysItsFramesThenTheAlbum)
{
    settings.CK8 = true;
    settings.Edit3 = TwoColourVideo(dir + "/start.avi", "red", "blue");
    RenderedAlbum album;
    ASSERT_TRUE(album.Open(WriteAlbum()));
    Bitmap frame;
    ASSERT_TRUE(album.FrameAt(400, frame));
    EXPECT_TRUE(PixelNear(frame, 80, 60, Red, 40));
    ASSERT_TRUE(album.FrameAt(1600, frame));
    EXPECT_TRUE(PixelNear(frame, 80, 60, Blue, 40));
    // The start part lasts the video's length; then the first photo.
    EXPECT_EQ(album.Renderer.PhotoMiddleMs(0), 2000 + 500 + 500);
    ASSERT_TRUE(album.FrameAt(album.Renderer.PhotoMiddleMs(0), frame));
    EXPECT_TRUE(PixelNear(frame, 80, 60, BgrOf(PhotoColours[0]), 12));
}

TEST_F(AlbumStartTest, AStartAnimationThatCannotBeOpenedGoesStraightToTheAlbum)
{
    settings.CK8 = true;
    settings.Edit3 = dir + "/broken.avi";
    ASSERT_TRUE(WriteTestFile(settings.Edit3, QByteArray("RIFF not a video")));
    RenderedAlbum album;
    ASSERT_TRUE(album.Open(WriteAlbum()));
    EXPECT_EQ(album.Renderer.PhotoMiddleMs(0), 500 + 500);
    Bitmap frame;
    ASSERT_TRUE(album.FrameAt(album.Renderer.PhotoMiddleMs(0), frame));
    EXPECT_TRUE(PixelNear(frame, 80, 60, BgrOf(PhotoColours[0]), 12));
}

TEST_F(AlbumStartTest, TheStartScenePlaysOverTheStartPictureForItsLength)
{
    settings.CK8 = true;
    settings.CorBox3 = RgbColor(0, 0, 255);
    settings.Edit3 = Picture("still.bmp", 16, 16, QColor(0, 0, 255));
    settings.ListBox1ItemIndex = 1;
    settings.ListBox1Hint = GreenSquareScene(dir + "/opening.qz3ds");
    RenderedAlbum album;
    ASSERT_TRUE(album.Open(WriteAlbum()));
    // A still start picture has no length of its own: the scene's 3 s hold.
    EXPECT_EQ(album.Renderer.PhotoMiddleMs(0), 3000 + 500 + 500);
    Bitmap frame;
    ASSERT_TRUE(album.FrameAt(1000, frame));
    EXPECT_TRUE(PixelNear(frame, 80, 60, Green, 30));
    ASSERT_TRUE(album.FrameAt(album.Renderer.PhotoMiddleMs(0), frame));
    EXPECT_TRUE(PixelNear(frame, 80, 60, BgrOf(PhotoColours[0]), 12));
}

TEST_F(AlbumStartTest, AVideoBackgroundPlaysFromTheAlbumsStart)
{
    settings.SpinEdit3 = 50;   // the photo area leaves the corners to the background
    settings.Ck12 = true;
    settings.ComboBox1.ItemIndex = 1;   // stretched over the window
    settings.Edit4 = TwoColourVideo(dir + "/back.avi", "lime", "red");
    SetPhotos(4);
    RenderedAlbum album;
    ASSERT_TRUE(album.Open(WriteAlbum()));
    Bitmap frame;
    ASSERT_TRUE(album.FrameAt(500, frame));
    EXPECT_TRUE(PixelNear(frame, 3, 3, Green, 40));
    ASSERT_TRUE(album.FrameAt(1500, frame));
    EXPECT_TRUE(PixelNear(frame, 3, 3, Red, 40));
}
