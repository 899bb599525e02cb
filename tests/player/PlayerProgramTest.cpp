// The player program exe5.exe on packages: frames rendered offscreen on the
// export clock equal the renderer's own, and a damaged package ends before
// any window with the reason.
#include "tests/player/PlayerTestSupport.h"

#include "enhanced/EnhancedPackage.h"
#include "platform/BmpStream.h"

#include <QFileInfo>

#include <cstring>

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

// Header values that no writer stores are damage: a text whose length byte
// passes its field, a scene event of no known kind. The package is written by
// the wizard's own writer with a scene, then damaged byte by byte; the check
// and the player's open both refuse it with the reason, the whole one passes.
TEST_F(PlayerProgramTest, HeaderValuesNoWriterStoresAreRefusedWithTheReason)
{
    const QString scene = dir + QStringLiteral("/scene.dat");
    ASSERT_TRUE(WriteTestFile(scene, QByteArray(3000, 's')));
    ASSERT_TRUE(doc.AddSceneFile(scene, 0, 2, 0));
    const QString exe = Package();
    const QByteArray whole = ReadTestFile(exe);
    ASSERT_GT(whole.size(), 8);
    std::uint32_t header = 0;
    std::memcpy(&header, whole.constData() + whole.size() - 8, sizeof header);

    QByteArray said;
    ASSERT_EQ(RunProgram(Player(), {"--check", exe}, &said), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("Package: good")) << said.toStdString();
    {
        TAlbumRenderer renderer;
        EXPECT_TRUE(renderer.Load(exe, albumdata::WriteMode::Package)) << renderer.Reason.toStdString();
        EXPECT_EQ(renderer.Header().SceneEventCount, 2);
    }

    struct Damage {
        const char* What;
        std::size_t At;        // from the header's first byte
        std::int32_t Value;
        int Width;             // bytes written, little-endian
        const char* Reason;
    };
    constexpr std::size_t Events = 5148, EventSize = 24, KindAt = 12;
    const Damage damages[] = {
        {"caption length", 6, 242, 1, "the caption's length 242 is more than its field's 100 bytes"},
        {"lyrics font name length", 285, 61, 1, "the lyrics font name's length 61 is more than its field's 60 bytes"},
        {"first event's kind", Events + KindAt, 0, 4, "scene event 1 has kind 0, which is none of 1 (stage)"},
        {"second event's kind", Events + EventSize + KindAt, 0, 4, "scene event 2 has kind 0"},
        {"unknown kind", Events + KindAt, 7, 4, "scene event 1 has kind 7"},
        {"window width", 108, 0, 4, "the album window size is out of range"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.What);
        QByteArray bytes = whole;
        std::memcpy(bytes.data() + header + d.At, &d.Value, static_cast<std::size_t>(d.Width));
        const QString damaged = dir + QStringLiteral("/damaged.exe");
        ASSERT_TRUE(WriteTestFile(damaged, bytes));
        QFile::setPermissions(damaged, QFile::permissions(exe));
        const QByteArray reason = QByteArray("Damaged package: ") + d.Reason;
        for (const QStringList& args : {QStringList{QStringLiteral("--check"), damaged}, QStringList{damaged}}) {
            EXPECT_EQ(RunProgram(Player(), args, &said, 20000), 1) << said.toStdString();
            EXPECT_TRUE(said.contains(reason)) << said.toStdString();
            EXPECT_FALSE(said.contains("Package: good")) << said.toStdString();
        }
        TAlbumRenderer renderer;
        EXPECT_FALSE(renderer.Load(damaged, albumdata::WriteMode::Package));
        EXPECT_TRUE(renderer.Reason.startsWith(QString::fromLatin1(d.Reason))) << renderer.Reason.toStdString();
    }
}

} // namespace
