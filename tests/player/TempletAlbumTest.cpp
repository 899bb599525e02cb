// An album template on its way to the viewer: a picture layer a template
// places is loaded onto a three-photo album, written as a player package,
// read back by the player program and its loader, and drawn by the renderer
// where the template's keys put it.
#include "tests/player/PlayerTestSupport.h"

#include "enhanced/EnhancedTables.h"
#include "templates/TempletReader.h"
#include "scenes/SceneCombination.h"
#include "tests/TestSupport.h"
#include "tests/enhanced/AlbumDataWalk.h"

#include <QFileInfo>

#include <gtest/gtest.h>


namespace {

class TempletAlbumTest : public PlayerAlbumTest {
protected:
    void SetUp() override
    {
        PlayerAlbumTest::SetUp();
        settings.SpinEdit1 = 320;
        settings.SpinEdit2 = 240;
    }
    void TearDown() override
    {
        CurrentTemplateFile.clear();
        PlayerAlbumTest::TearDown();
    }

    // Loads the template lines (below the file's section) onto the album.
    TTempletLoadResult LoadOntoAlbum(const QStringList& lines)
    {
        const QString file = dir + QStringLiteral("/layer.albumtemplet");
        EXPECT_TRUE(WriteTestFile(file, (QStringLiteral("[RadedoVIV]\r\n") + lines.join(QStringLiteral("\r\n")) +
                                         QStringLiteral("\r\n"))
                                            .toUtf8()));
        std::array<TSceneItem, TempletSceneMax> scenes{};
        int sceneCount = 0;
        TTempletLoadContext context;
        context.Document = &doc;
        context.Settings = &settings;
        context.Paths.ProgramFolder = program;
        context.AlbumPhotoCount = PhotoCount;
        context.Screen = QSize(1920, 1080);
        context.SceneList = scenes.data();
        context.SceneListSize = static_cast<int>(scenes.size());
        context.SceneListCount = &sceneCount;
        return LoadTemplet(file, context);
    }
};

}  // namespace

// One picture layer at a custom place, shown from the start for a minute: the
// package keeps the template's fields, the player program accepts it, and the
// frame shows the picture's colour from the place's corner on while the
// album's photo stays around it.
TEST_F(TempletAlbumTest, ALayerOfATemplateStandsInThePackageWhereItsKeysPutIt)
{
    const QColor colour(250, 0, 250);
    const QString picture = Picture(QStringLiteral("badge.bmp"), 64, 48, colour);
    const std::int32_t place = PackPosThousandths(500, 250);   // the window's middle, a quarter down
    SetPhotos(3);
    // A template's layer is read into a zeroed record: it carries what a saved
    // template holds (extension, show count, blend modes) besides its place.
    LoadOntoAlbum({QStringLiteral("SprinkleCount=1"), QStringLiteral("Sprinkle0Filename=") + picture,
                   QStringLiteral("Sprinkle0PosX=%1").arg(PosCustom), QStringLiteral("Sprinkle0PosY=%1").arg(place),
                   QStringLiteral("Sprinkle0Ext=.bmp"), QStringLiteral("Sprinkle0ShowCount=1"),
                   QStringLiteral("Sprinkle0SrcMode=%1").arg(GlSrcAlpha),
                   QStringLiteral("Sprinkle0DstMode=%1").arg(GlOneMinusSrcAlpha),
                   QStringLiteral("Sprinkle0ZoomX=2"), QStringLiteral("Sprinkle0ZoomY=1.5"),
                   QStringLiteral("Sprinkle0ShowTime=%1").arg(TimingAtStart),
                   QStringLiteral("Sprinkle0HideTime=%1").arg(TimingCustom),
                   QStringLiteral("Sprinkle0HideTimeValue=60000"), QStringLiteral("Sprinkle0ShowEff=0"),
                   QStringLiteral("Sprinkle0HideEff=0")});
    ASSERT_EQ(doc.SprinkleCount(), 1);
    EXPECT_EQ(doc.Layer(1).Caption, picture);
    // The probes' window size, whatever the template's window keys left.
    settings.SpinEdit1 = 320;
    settings.SpinEdit2 = 240;

    const QString exe = Package([](TAlbumInfoRcd& h) { h.WindowMargin = 0; });
    QByteArray said;
    EXPECT_EQ(RunProgram(ProgramFolder() + QStringLiteral("exe5.exe"), {QStringLiteral("--check"), exe}, &said), 0)
        << said.toStdString();

    // The layer's record as the player reads it from the package.
    const QByteArray file = ReadTestFile(exe);
    albumdata::Sections s;
    ASSERT_TRUE(WalkAlbumBytes(file, albumdata::WriteMode::Package, s));
    ASSERT_EQ(s.Layers.size(), 1u);
    const TSprinkleRcd layer = LayerRecord(file, s, 0);
    EXPECT_EQ(layer.PosX, PosCustom);
    EXPECT_EQ(layer.PosY, place);
    EXPECT_EQ(layer.ShowTime, TimingAtStart);
    EXPECT_EQ(layer.HideTime, TimingCustom);
    EXPECT_EQ(layer.HideTimeValue, 60000);
    EXPECT_EQ(layer.Ext.Get(), QStringLiteral(".bmp"));
    EXPECT_EQ(layer.ZoomX, 2.0f);
    EXPECT_EQ(layer.ZoomY, 1.5f);
    EXPECT_EQ(layer.Size, static_cast<std::int32_t>(QFileInfo(picture).size()));

    TAlbumRenderer renderer;
    ASSERT_TRUE(renderer.Load(exe, albumdata::WriteMode::Package)) << renderer.Reason.toStdString();
    EglOffscreenTarget target(renderer.WindowWidth(), renderer.WindowHeight());
    ASSERT_TRUE(renderer.SetUp(target)) << renderer.ErrorText.toStdString();
    for (int i = 0; i <= 25; ++i)   // one second on the export clock
        ASSERT_TRUE(renderer.RenderFrameAt(TAlbumRenderer::FrameTimeMs(i, 25))) << renderer.ErrorText.toStdString();
    Bitmap frame;
    ASSERT_TRUE(renderer.ReadFrame(frame));
    ASSERT_EQ(frame.Width(), 320);
    ASSERT_EQ(frame.Height(), 240);
    // The picture's corner at (160, 60), its far corner, zoomed to 128 x 72, at (288, 132).
    struct Probe {
        int x, y;
        QColor expected;
        const char* what;
    };
    const Probe probes[] = {
        {163, 63, colour, "just inside the place's corner"},
        {284, 128, colour, "just inside the picture's far corner"},
        {155, 63, PhotoColours[0], "left of the place"},
        {163, 55, PhotoColours[0], "above the place"},
        {294, 128, PhotoColours[0], "right of the picture"},
        {163, 138, PhotoColours[0], "below the picture"},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(PixelNear(frame, p.x, p.y, BgrOf(p.expected), 16)) << p.what;
    renderer.Close();
}
