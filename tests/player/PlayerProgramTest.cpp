// The player program exe5.exe on packages: frames rendered offscreen on the
// export clock equal the renderer's own, and a damaged package ends before
// any window with the reason.
#include "tests/player/PlayerTestSupport.h"

#include "enhanced/EnhancedPackage.h"
#include "platform/BmpStream.h"

#include <QFileInfo>

namespace {

class PlayerProgramTest : public PlayerAlbumTest {
protected:
    static QString Player() { return ProgramFolder() + QStringLiteral("exe5.exe"); }
};

double MeanDifference(const Bitmap& a, const Bitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return 1e9;
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width() * 3; ++x)
            sum += std::abs(int(a.ScanLine(y)[x]) - int(b.ScanLine(y)[x]));
    return sum / (a.Width() * 3.0 * a.Height());
}

TEST_F(PlayerProgramTest, RenderedFramesOfAPackageEqualTheRenderersFrames)
{
    const QString exe = Package();
    const QString out = dir + QStringLiteral("/frames");
    // Frames 25, 75, 125: the middles of photos 1 to 3 at 25 frames a second.
    QByteArray said;
    ASSERT_EQ(RunProgram(exe, {"--render-frames", "25,75,125", "--out", out}, &said), 0) << said.toStdString();

    TAlbumRenderer renderer;
    ASSERT_TRUE(renderer.Load(exe, albumdata::WriteMode::Package)) << renderer.Reason.toStdString();
    EglOffscreenTarget target(renderer.WindowWidth(), renderer.WindowHeight());
    ASSERT_TRUE(renderer.SetUp(target)) << renderer.ErrorText.toStdString();
    int photo = 0;
    for (int i = 0; i <= 125; ++i) {
        ASSERT_TRUE(renderer.RenderFrameAt(TAlbumRenderer::FrameTimeMs(i, 25)));
        if (i != 25 && i != 75 && i != 125)
            continue;
        Bitmap own, written;
        ASSERT_TRUE(renderer.ReadFrame(own));
        ASSERT_TRUE(LoadBmpFile(out + QStringLiteral("/frame_%1.bmp").arg(i, 5, 10, QLatin1Char('0')), written));
        written.SetPixelFormat(PixelFormat::pf24bit);
        EXPECT_LT(MeanDifference(own, written), 1.0) << "frame " << i;
        EXPECT_TRUE(PixelNear(written, 80, 60, BgrOf(PhotoColours[photo++]), 12)) << "frame " << i;
    }
    renderer.Close();
}

TEST_F(PlayerProgramTest, DamagedPackageEndsWithTheReasonAndNoWindow)
{
    const QString damaged = DamagedPackage();
    for (const QStringList& args : {QStringList{damaged}, QStringList{QStringLiteral("--check"), damaged}}) {
        QByteArray said;
        EXPECT_EQ(RunProgram(Player(), args, &said, 20000), 1) << said.toStdString();
        EXPECT_TRUE(said.contains("Damaged package: ")) << said.toStdString();
        EXPECT_TRUE(said.contains("is not the file's length")) << said.toStdString();
    }
    // The album data file of the video export (no player in front) is read too.
    const QString dat = WriteAlbum();
    QByteArray said;
    EXPECT_EQ(RunProgram(Player(), {"--check", dat}, &said), 0) << said.toStdString();
    QByteArray cut = ReadTestFile(dat);
    cut.remove(31000, 10);
    ASSERT_TRUE(WriteTestFile(dat, cut));
    EXPECT_EQ(RunProgram(Player(), {"--check", dat}, &said), 1) << said.toStdString();
}

} // namespace
