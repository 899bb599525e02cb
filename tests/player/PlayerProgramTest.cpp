// The player program exe5.exe on packages: frames rendered offscreen on the
// export clock equal the renderer's own, and a damaged package ends before
// any window with the reason.
#include "tests/player/PlayerTestSupport.h"

#include "enhanced/EnhancedPackage.h"
#include "enhanced/VideoExportDriver.h"
#include "player/AlbumFrameSource.h"
#include "tests/gl/SceneTestFiles.h"
#include "tests/media/VideoMusicTestSupport.h"
#include "gl/AnimatedPrimitives.h"
#include "gl/qzSlideClass.h"
#include "platform/BmpStream.h"

#include <QDirIterator>
#include <QFileInfo>

#include <unistd.h>

#include <cstring>
#include <cmath>
#include <limits>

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

// The depth of the plane of layer key; NaN when it has none.
float PlaneDepth(TqzSlideClass* engine, int key)
{
    if (engine)
        for (const Tqz3DRect* plane : engine->SprinklePlanes)
            if (plane && plane->Key == key)
                return plane->Z;
    return std::numeric_limits<float>::quiet_NaN();
}

// Two opaque picture layers over each other, rendered by exe5: where they
// overlap the one the album draws last shows (the higher layer number, in one
// layer number the one shown later). While they overlap the covered one
// stands just behind the other; once the top one has gone it comes forward.
TEST_F(PlayerProgramTest, OverlappingPictureLayersShowTheOneDrawnOnTop)
{
    settings.SpinEdit1 = 320;
    settings.SpinEdit2 = 240;
    const QString pictures[2] = {Picture(QStringLiteral("magenta.bmp"), 80, 60, QColor(240, 0, 240)),
                                 Picture(QStringLiteral("cyan.bmp"), 40, 30, QColor(0, 240, 240))};
    const Bgr colours[2] = {Bgr{240, 0, 240}, Bgr{240, 240, 0}};
    struct LayerSpec {
        int LayerId;
        int ShowMs;  // 0: at the album's start
        int Anchor;
    };
    struct OverlapCase {
        const char* What;
        LayerSpec Layers[2];  // the big magenta layer 0, the small cyan layer 1
        int Top;              // the layer seen where they overlap; -1 apart
    };
    const OverlapCase cases[] = {
        {"one layer number, shown together: the later layer", {{0, 0, PosTopLeft}, {0, 0, PosTopLeft}}, 1},
        {"a higher layer number comes first", {{1, 0, PosTopLeft}, {0, 0, PosTopLeft}}, 0},
        {"one layer number: the one shown later", {{0, 400, PosTopLeft}, {0, 0, PosTopLeft}}, 0},
        {"apart: neither moves", {{0, 0, PosTopLeft}, {0, 0, PosBottomRight}}, -1},
    };
    // The top layer leaves at 2 s, the other stays.
    constexpr int TopLeavesMs = 2000;
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.What);
        doc.ClearLayers();
        for (int k = 0; k < 2; ++k) {
            TSprinkleEntry layer;
            layer.Rcd = PlainSprinkleRcd(c.Layers[k].LayerId);
            layer.Rcd.Ext.Set(SprinkleExt(pictures[k]));
            layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(pictures[k]).size());
            layer.Rcd.PosX = c.Layers[k].Anchor;
            layer.Rcd.ShowTime = c.Layers[k].ShowMs > 0 ? TimingCustom : TimingAtStart;
            layer.Rcd.ShowTimeValue = c.Layers[k].ShowMs;
            layer.Rcd.HideTime = TimingCustom;
            layer.Rcd.HideTimeValue = k == c.Top ? TopLeavesMs : 60000;
            layer.Rcd.ShowEff = 0;
            layer.Rcd.HideEff = 0;
            layer.Caption = pictures[k];
            ASSERT_TRUE(doc.AddLayer(layer));
        }
        const QString file = WriteAlbum([](TAlbumInfoRcd& h) { h.WindowMargin = 0; });
        const QString out = dir + QStringLiteral("/overlap");
        QDir(out).removeRecursively();
        // Frames 25 and 60: 1 s, both shown; 2.4 s, the top one gone.
        QByteArray said;
        ASSERT_EQ(RunProgram(Player(), {"--render-frames", "25,60", "--out", out, file}, &said), 0)
            << said.toStdString();
        Bitmap both, after;
        ASSERT_TRUE(LoadBmpFile(out + QStringLiteral("/frame_00025.bmp"), both));
        ASSERT_TRUE(LoadBmpFile(out + QStringLiteral("/frame_00060.bmp"), after));
        both.SetPixelFormat(PixelFormat::pf24bit);
        after.SetPixelFormat(PixelFormat::pf24bit);
        const int under = c.Top < 0 ? 1 : 1 - c.Top;
        EXPECT_TRUE(PixelNear(both, 60, 45, colours[0], 12)) << "the big layer beside the small one";
        if (c.Top >= 0) {
            EXPECT_TRUE(PixelNear(both, 20, 15, colours[c.Top], 12)) << "the top layer where they overlap";
            EXPECT_TRUE(PixelNear(after, 20, 15, colours[under], 12)) << "the other layer once the top one has gone";
        } else {
            EXPECT_TRUE(PixelNear(both, 300, 225, colours[1], 12)) << "the small layer in its own corner";
        }

        // The depths behind those frames, on the renderer's own steps.
        RenderedAlbum album;
        ASSERT_TRUE(album.Open(file));
        Bitmap frame;
        ASSERT_TRUE(album.FrameAt(1000, frame));
        TqzSlideClass* engine = album.Renderer.Engine();
        if (c.Top >= 0) {
            EXPECT_FLOAT_EQ(PlaneDepth(engine, c.Top), 0.0f) << "the top layer keeps its depth";
            EXPECT_FLOAT_EQ(PlaneDepth(engine, under), -0.02f) << "the covered layer stands behind";
        } else {
            EXPECT_FLOAT_EQ(PlaneDepth(engine, 0), 0.0f);
            EXPECT_FLOAT_EQ(PlaneDepth(engine, 1), 0.0f);
        }
        ASSERT_TRUE(album.FrameAt(2400, frame));
        EXPECT_FLOAT_EQ(PlaneDepth(engine, under), 0.0f) << "forward again";
        if (c.Top >= 0) {
            EXPECT_TRUE(std::isnan(PlaneDepth(engine, c.Top))) << "the top layer is gone";
        }
    }
}

namespace {

// Every name under folder, its folders included, relative to it, in order.
QStringList EverythingUnder(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

} // namespace

// A package that copies files out (a layer's medium and texture, a start
// animation, its music) leaves the temporary folder as it was once the player
// has ended: the private folder it made goes with its files. A private folder
// that another running copy made stays, with that copy's file.
TEST_F(PlayerProgramTest, APackageLeavesTheTemporaryFolderAsItWas)
{
    const QString gif = OneColourGif(dir + QStringLiteral("/red.gif"), 16, 16, "red");
    ASSERT_FALSE(gif.isEmpty());
    struct Case {
        const char* What;
        std::function<void()> Use;
        bool Shared;   // another copy's private folder is there first
    };
    const Case cases[] = {
        {"a picture layer", [&] { ASSERT_TRUE(doc.AddLayer(FileLayer(Picture("layer.bmp", 20, 20, Qt::blue)))); },
         false},
        {"a GIF layer", [&] { ASSERT_TRUE(doc.AddLayer(FileLayer(gif))); }, false},
        {"a start animation",
         [&] {
             settings.CK8 = true;
             settings.Edit3 = Picture("start_20x20_200.jpg", 40, 20, Qt::green, "JPG");
         },
         false},
        {"music", [&] { UseMusicWithLyrics(QStringLiteral("song.lrc"), "[00:00.50]HH\r\n", 2000); }, false},
        {"a picture layer, another copy's folder there first",
         [&] { ASSERT_TRUE(doc.AddLayer(FileLayer(Picture("layer.bmp", 20, 20, Qt::blue)))); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        doc.ClearLayers();
        doc.Lv2.clear();
        settings.CK8 = false;
        c.Use();
        const QString package = Package();
        const QString temp = MakeTestDir(QStringLiteral("player-temp"));
        QDir(temp).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(temp));
        const QString own = temp + QStringLiteral("/qzalbum-%1").arg(::geteuid());
        if (c.Shared) {
            ASSERT_TRUE(QDir().mkpath(own));
            ASSERT_TRUE(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            ASSERT_TRUE(WriteTestFile(own + QStringLiteral("/~tmp0.dat"), "another copy's"));
        }
        const QStringList before = EverythingUnder(temp);
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        QByteArray said;
        const int code = RunProgram(Player(), {"--render-frames", "0,12", "--out", dir + QStringLiteral("/frames"), package},
                                    &said);
        qputenv("TMPDIR", savedTemp);
        EXPECT_EQ(code, 0) << said.toStdString();
        EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/frames/frame_00012.bmp")));
        EXPECT_EQ(EverythingUnder(temp), before);
    }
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

// A scene the player cannot load (its mask would cost more to read than the
// engine allows) is left out where the album is played: the package's frames
// and the enhanced video are made without it, and the user is told which
// scene of which file and why, on stderr by the player and in a message by
// the video export.
TEST_F(PlayerProgramTest, ASceneThatCannotBeLoadedIsLeftOutWithTheFileAndTheReason)
{
    settings.SpinEdit1 = 320;
    settings.SpinEdit2 = 240;
    const QString scene = dir + QStringLiteral("/refused.dat");
    ASSERT_TRUE(WriteTestFile(scene, RefusedMaskStageFile()));
    ASSERT_TRUE(doc.AddSceneFile(scene, 0, 2, 7));
    const QString reason = QStringLiteral("rows of 16384 pixels would have to be decoded");
    auto photoShown = [](const Bitmap& frame) {
        return CountNear(frame, QRect(0, 0, frame.Width(), frame.Height()), BgrOf(PhotoColours[0]))
               > frame.Width() * frame.Height() / 4;
    };

    // The package, as its player renders it.
    const QString exe = Package();
    const QString out = dir + QStringLiteral("/frames");
    QByteArray said;
    ASSERT_EQ(RunProgram(exe, {"--render-frames", "25", "--out", out}, &said), 0) << said.toStdString();
    const QString told = QString::fromLocal8Bit(said);
    EXPECT_TRUE(told.contains(QStringLiteral("Scene 1 of the album is left out."))) << said.toStdString();
    EXPECT_TRUE(told.contains(QFileInfo(exe).fileName())) << said.toStdString();
    EXPECT_TRUE(told.contains(reason)) << said.toStdString();
    EXPECT_EQ(told.count(QStringLiteral("is left out")), 1) << said.toStdString();
    Bitmap frame;
    ASSERT_TRUE(LoadBmpFile(out + QStringLiteral("/frame_00025.bmp"), frame));
    frame.SetPixelFormat(PixelFormat::pf24bit);
    EXPECT_TRUE(photoShown(frame)) << "the album plays on without the scene";

    // The enhanced video of the same album.
    REQUIRE_FFMPEG();
    TEnhancedVideoExport exporter;
    exporter.Settings.Edit9 = "25";
    exporter.Settings.SpinEdit9 = 320;
    exporter.Settings.SpinEdit10 = 240;
    exporter.SaveAlbumInfo = [&](const QString& dat, QString& error) {
        TAlbumDataWriter writer(doc, settings);
        writer.ProgramFolder = program;
        writer.Screen = QSize(1920, 1080);
        const bool ok = writer.SaveAlbumInfo(dat, 1);
        error = writer.ErrorText;
        return ok;
    };
    exporter.MakeFrameSource = [](const TFrameSourceRequest&) {
        return std::unique_ptr<TAlbumFrameSource>(std::make_unique<TAlbumRendererFrameSource>(TAlbumRenderSettings{}));
    };
    const int lengthMs = 2000;
    exporter.FrameCount = [&] {
        TVideoLength length;
        length.FrameCount = TAlbumRenderer::FrameCountFor(lengthMs, 25);
        length.AlbumLengthMs = length.VideoLengthMs = lengthMs;
        return length;
    };
    std::vector<std::pair<QString, TExportMessage>> shown;
    exporter.OnMessage = [&](const QString& text, TExportMessage kind) { shown.emplace_back(text, kind); };
    const QString video = dir + QStringLiteral("/album.mp4");
    ASSERT_TRUE(exporter.MakeMPEG(video, QString(), false, VideoKindMp4, 320, 240, 25, 4000000, 128000, 44100));
    int leftOut = 0;
    for (const auto& [text, kind] : shown) {
        if (!text.contains(QStringLiteral("is left out")))
            continue;
        ++leftOut;
        EXPECT_EQ(kind, TExportMessage::Error);
        EXPECT_TRUE(text.contains(QStringLiteral("Scene 1 of the album"))) << text.toStdString();
        EXPECT_TRUE(text.contains(reason)) << text.toStdString();
    }
    EXPECT_EQ(leftOut, 1);
    const QString png = dir + QStringLiteral("/frame25.png");
    ASSERT_TRUE(MakeWithFFmpeg({"-i", video, "-vf", "select=eq(n\\,25)", "-frames:v", "1"}, png));
    const Bitmap recorded = Bitmap::FromQImage(QImage(png).convertToFormat(QImage::Format_RGB32), PixelFormat::pf24bit);
    const Bgr middle = PixelAt(recorded, recorded.Width() / 2, recorded.Height() / 2);
    EXPECT_TRUE(photoShown(recorded)) << "the video shows the album: " << recorded.Width() << "x" << recorded.Height()
                                      << " " << int(middle.R) << "," << int(middle.G) << "," << int(middle.B);
}

} // namespace
