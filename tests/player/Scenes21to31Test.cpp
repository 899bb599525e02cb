// Scenes 21 to 31: the photos go into a scene data file between two scene
// events; the renderer plays the file through the presentation engine.
#include "tests/player/SceneRenderSupport.h"

#include "album/Settings.h"
#include "enhanced/VideoExportDriver.h"
#include "player/AlbumFrameSource.h"
#include "tests/media/VideoMusicTestSupport.h"
#include "scenes/SceneBuilders21to31.h"
#include "scenes/SceneDataFiles.h"

#include <QFile>

namespace {

// Builds scenes over twelve solid-colour photos and checks the outcome as document rows and
// events, as rendered frames and as an exported MP4. A test calls Reset, then Build, which changes
// the document and moves nextPhoto; the rendering tests then open or write an album from that same
// document. The failure tests check that a Build that returns false leaves nextPhoto, the events
// and the photo locks as they were. Since the photos are plain colours, a photo is found in a
// frame by its colour alone.
class Scenes21to31Test : public SceneRenderTest {
protected:
    // A fresh document over the fixture's twelve photos.
    void Reset()
    {
        // The tests loop over several scenes within one fixture, so events, scene files and locks
        // of the previous pass must go before the next Build. The messages go too, because the
        // tests compare the whole list.
        doc = TEnhancedDocument();
        SetPhotos(12, [](int i) {
            const QSize size = ScenePhotoSize(i);
            return SolidAlbumPhoto(size.width(), size.height(), SceneColours[i], QStringLiteral("Photo %1").arg(i + 1));
        });
        messages.clear();
    }
    // The scene file of the document's first scene, taken apart as far as
    // its record.
    TSceneBackRecord FirstSceneRecord() const
    {
        // Zeroed, so a file that can't be opened or is too short gives an ImageCount of 0 and the
        // caller's comparison fails as well. The checks are EXPECT because ASSERT can't be used in
        // a function that returns a value.
        TSceneBackRecord r{};
        QFile f(doc.SceneFiles.value(0));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(reinterpret_cast<char*>(&r), sizeof r), static_cast<qint64>(sizeof r));
        return r;
    }
};

// The scene's rows: every photo's texts, then the last photo's change.
struct RowCase {
    int Scene;
    // The number both scene events carry; in this table it is Scene minus 20, so scene 24 is
    // stored as 4.
    int SceneType;
    const char* Duration;
    const char* Appear;
    const char* Hidden;
    // The last photo of the run has its own texts: in scene 27 the others last 3 s and the last
    // one 6 s.
    const char* LastDuration;
    const char* LastAppear;
    const char* LastHidden;
};
// The texts hold for a run of four photos. Scene 24's last appearance grows with the run, so
// another photo count would need another value here.
const RowCase RowCases[] = {
    {21, 1, "1 s", "1 s", "1 s", "1 s", "1 s", "1 s"},       {22, 2, "1 s", "1 s", "1 s", "1 s", "1 s", "1 s"},
    {23, 3, "1 s", "1 s", "1 s", "1 s", "1 s", "1 s"},
    {24, 4, "1 s", "1 s", "1 s", "1 s", "7 s", "1 s"},       // round(4 x 1.69)
    {25, 5, "1 s", "2 s", "1 s", "1 s", "2 s", "1 s"},       {26, 6, "1 s", "0.1 s", "0.2 s", "1 s", "0.1 s", "0.7 s"},
    {27, 7, "3 s", "1 s", "1 s", "6 s", "1 s", "2 s"},       {28, 8, "3 s", "1 s", "1 s", "6 s", "1 s", "2 s"},
    {29, 9, "1 s", "1 s", "1 s", "1 s", "1 s", "1 s"},       {30, 10, "1 s", "1 s", "1 s", "1 s", "1 s", "1 s"},
    {31, 11, "1 s", "1 s", "1 s", "1 s", "1 s", "1 s"},
};

TEST_F(Scenes21to31Test, SceneFileEventsRowsAndLocks)
{
    for (const RowCase& c : RowCases) {
        SCOPED_TRACE(c.Scene);
        Reset();
        // Four photos from index 2 make the run 2 to 5, which leaves photos on both sides to prove
        // untouched, and nextPhoto ends at 2 + 4 = 6.
        ASSERT_TRUE(Build(c.Scene, 4, {}, 2));
        EXPECT_EQ(nextPhoto, 6);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
        EXPECT_EQ(doc.SprinkleCount(), 0);
        // These two are ASSERT because the lines below index the first two events.
        ASSERT_EQ(doc.SceneFileCount(), 1);
        ASSERT_EQ(doc.SceneEventCount(), 2);
        const TSceneEventRcd& start = doc.SceneEvents[0];
        const TSceneEventRcd& end = doc.SceneEvents[1];
        EXPECT_EQ(start.PhotoIndex, 2);
        EXPECT_EQ(end.PhotoIndex, 5);
        // FirstPhoto and LastPhoto are 0 or 1 here, not photo indexes: the start event sits on
        // photo 2 and has FirstPhoto 1, the end event sits on photo 5 and has LastPhoto 1.
        EXPECT_EQ(start.FirstPhoto, 1);
        EXPECT_EQ(start.LastPhoto, 0);
        EXPECT_EQ(end.FirstPhoto, 0);
        EXPECT_EQ(end.LastPhoto, 1);
        EXPECT_EQ(start.Kind, 2);
        EXPECT_EQ(end.Kind, 3);
        EXPECT_EQ(start.SceneFile, 0);
        EXPECT_EQ(end.SceneFile, 0);
        EXPECT_EQ(start.SceneType, c.SceneType);
        EXPECT_EQ(end.SceneType, c.SceneType);
        EXPECT_EQ(FirstSceneRecord().ImageCount, 4u);
        // All twelve rows are visited, and comparing with inRun works both ways: a photo of the
        // run left unlocked fails, and so does a lock or a "Hidden" mask outside it.
        for (int k = 0; k < 12; ++k) {
            const TPlaybackRow& row = doc.LV1[static_cast<std::size_t>(k)];
            const bool inRun = k >= 2 && k <= 5;
            EXPECT_EQ(doc.PhotoLocked(k), inRun) << k;
            EXPECT_EQ(doc.LV3[static_cast<std::size_t>(k)].Mask == QLatin1String("Hidden"), inRun) << k;
            if (!inRun)
                continue;
            const bool last = k == 5;
            EXPECT_EQ(row.Duration, QLatin1String(last ? c.LastDuration : c.Duration)) << k;
            EXPECT_EQ(row.ShowTM, QLatin1String(last ? c.LastAppear : c.Appear)) << k;
            EXPECT_EQ(row.HideTM, QLatin1String(last ? c.LastHidden : c.Hidden)) << k;
        }
    }
}

TEST_F(Scenes21to31Test, RunNearTheEndTakesThePhotosThatAreLeft)
{
    struct Case {
        int Scene, PicCnt, First, Last;
        const char* LastAppear;
    };
    // Scene 24 asks for 8 photos from index 10 but finds two, so the last one appears over round(2
    // x 1.69) = 3 s; all twelve give round(20.28) = 20 s. Scene 21 asks for 6 from index 9, gets
    // three and keeps its fixed 1 s.
    for (const Case c : {Case{24, 8, 10, 11, "3 s"}, Case{24, 12, 0, 11, "20 s"}, Case{21, 6, 9, 11, "1 s"}}) {
        Reset();
        ASSERT_TRUE(Build(c.Scene, c.PicCnt, {}, c.First));
        EXPECT_EQ(nextPhoto, 12);
        ASSERT_EQ(doc.SceneEventCount(), 2);
        EXPECT_EQ(doc.SceneEvents[1].PhotoIndex, c.Last);
        // The record counts the photos taken, not those asked for: 11 - 10 + 1 = 2 in the first
        // case.
        EXPECT_EQ(FirstSceneRecord().ImageCount, static_cast<std::uint32_t>(c.Last - c.First + 1));
        EXPECT_EQ(doc.LV1[static_cast<std::size_t>(c.Last)].ShowTM, QLatin1String(c.LastAppear));
    }
    // Past the last photo the scene adds nothing.
    Reset();
    // Index 12 is one past the last photo. Build still succeeds, and nextPhoto stays where it was.
    ASSERT_TRUE(Build(25, 4, {}, 12));
    EXPECT_EQ(nextPhoto, 12);
    EXPECT_EQ(doc.SceneFileCount(), 0);
}

TEST_F(Scenes21to31Test, SceneFileThatCannotBeWrittenLeavesTheDocumentAlone)
{
    // Scene 27 would set durations of 3 s and 6 s, so the "1 s" check below can catch a half-done
    // change. Scene 21 writes "1 s" anyway, so there the lock and the mask have to show it.
    for (int scene : {21, 27}) {
        Reset();
        // The album's photo table ends before the wizard's rows: the writer refuses.
        PhotoCount = 1;
        const int layers = doc.SprinkleCount();
        EXPECT_FALSE(Build(scene, 4, {}, 2));
        EXPECT_EQ(nextPhoto, 2);
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(SceneFileFailedText)});
        EXPECT_EQ(doc.SceneFileCount(), 0);
        EXPECT_EQ(doc.SceneEventCount(), 0);
        EXPECT_EQ(doc.SprinkleCount(), layers);
        for (int k = 0; k < 12; ++k) {
            EXPECT_FALSE(doc.PhotoLocked(k)) << k;
            EXPECT_EQ(doc.LV1[static_cast<std::size_t>(k)].Duration, QLatin1String("1 s")) << k;
            EXPECT_NE(doc.LV3[static_cast<std::size_t>(k)].Mask, QLatin1String("Hidden")) << k;
        }
    }
}

TEST_F(Scenes21to31Test, FullSceneTablesRollTheSceneBackAndDropItsFile)
{
    Reset();
    // Fills the list to its limit with mere names, so the file of the scene built next is one too
    // many.
    for (int i = 0; i < SceneFileMax; ++i)
        doc.SceneFiles << QStringLiteral("other%1.tmp").arg(i);
    QString temp;
    ASSERT_TRUE(GetTempFolder(temp));
    // The folder may already hold such files, so the listing is taken before Build and compared
    // afterwards instead of expecting an empty one.
    const QStringList before = QDir(temp).entryList({QStringLiteral("~tmp*.tmp")}, QDir::Files);
    EXPECT_FALSE(Build(29, 4, {}, 0));
    EXPECT_EQ(nextPhoto, 0);
    EXPECT_EQ(doc.SceneFileCount(), SceneFileMax);
    EXPECT_EQ(doc.SceneEventCount(), 0);
    EXPECT_FALSE(doc.PhotoLocked(0));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QLatin1String("Too many scene data files"))) << messages[0].toStdString();
    EXPECT_EQ(QDir(temp).entryList({QStringLiteral("~tmp*.tmp")}, QDir::Files), before);
}

// Each photo of the run shows in the scene after the scene's start event;
// none of them before it; the photo after the run is the plain album's again.
TEST_F(Scenes21to31Test, EachPhotoOfTheRunShowsInTheScene)
{
    constexpr int First = 2;
    constexpr int Count = 4;
    for (const RowCase& c : RowCases) {
        SCOPED_TRACE(c.Scene);
        Reset();
        ASSERT_TRUE(Build(c.Scene, Count, {}, First));
        ASSERT_TRUE(OpenAlbum());
        // Before the scene starts none of its photos is on screen.
        QImage frame;
        ASSERT_TRUE(FrameAt(TimesOf(First - 1).HoldMiddle(), frame));
        for (int k = First; k < First + Count; ++k)
            EXPECT_TRUE(RegionLacks(frame, frame.rect(), SceneColours[k], 24, 0.002)) << "photo " << k;
        // The largest share of each photo's colour from its own appearance on.
        double best[Count] = {};
        // Samples the run every 250 ms and keeps the best share for each photo, since a scene may
        // move or cover a photo at a given moment. Times before a photo's own Show don't count for
        // it.
        const int end = TimesOf(First + Count - 1).End;
        for (int t = TimesOf(First).Show; t <= end; t += 250) {
            ASSERT_TRUE(FrameAt(t, frame));
            for (int k = First; k < First + Count; ++k)
                if (t >= TimesOf(k).Show)
                    best[k - First] = std::max(best[k - First], ShareNear(frame, frame.rect(), SceneColours[k]));
        }
        for (int k = First; k < First + Count; ++k)
            EXPECT_GE(best[k - First], 0.02) << "photo " << k;
        // The scene has faded by the next photo's hold.
        const int after = First + Count;
        ASSERT_TRUE(FrameAt(TimesOf(after).HoldMiddle(), frame));
        for (int k = First; k < First + Count; ++k)
            EXPECT_TRUE(RegionLacks(frame, frame.rect(), SceneColours[k], 24, 0.002)) << "photo " << k;
        // A 3:4 photo in a 4:3 window is 0.75 / (4 / 3) = 0.5625 of its width, centred by starting
        // at 0.5 - 0.28125. Here after is 6, an even index, so the whole window is compared.
        const QRect inside = after % 2 == 0 ? FractionRect(0, 0, 1, 1) : FractionRect(0.5 - 0.28125, 0, 0.5625, 1);
        EXPECT_TRUE(RegionIs(frame, inside, SceneColours[after]));
    }
}

// Scene 24 through the video export: ffprobe counts the frames and the
// length, and a frame in the middle of the scene is the offscreen render's.
TEST_F(Scenes21to31Test, StageSceneExportedToMp4)
{
    REQUIRE_FFMPEG();
    constexpr int Rate = 10;
    Reset();
    ASSERT_TRUE(Build(24, 4, {}, 0));
    RenderedAlbum probe;
    ASSERT_TRUE(probe.Open(WriteAlbum()));
    const int lengthMs = probe.Renderer.AlbumLengthMs();
    const int frames = TAlbumRenderer::FrameCountFor(lengthMs, Rate);
    // Photo 1's hold: the stage holds two cards by then. Rendered before the
    // export, which runs the process's one play clock on its own.
    const int n = TimesOf(1).HoldMiddle() / (1000 / Rate);
    Bitmap rendered;
    // The render is taken at frame n's own time, not at the hold's exact middle, because the video
    // has a picture only every 100 ms at this rate.
    ASSERT_TRUE(probe.FrameAt(TAlbumRenderer::FrameTimeMs(n, Rate), rendered, Rate));
    const QImage want = rendered.ToQImage().convertToFormat(QImage::Format_RGB888);

    TEnhancedVideoExport exporter;
    exporter.Settings.Edit9 = QString::number(Rate);
    exporter.Settings.SpinEdit9 = SceneWindowW;
    exporter.Settings.SpinEdit10 = SceneWindowH;
    exporter.SaveAlbumInfo = [&](const QString& dat, QString& error) {
        TAlbumDataWriter writer(doc, settings);
        writer.ProgramFolder = program;
        const bool ok = writer.SaveAlbumInfo(dat, 1);
        // The text belongs to the local writer, so it is copied out before the writer goes away.
        error = writer.ErrorText;
        return ok;
    };
    exporter.MakeFrameSource = [](const TFrameSourceRequest&) {
        return std::unique_ptr<TAlbumFrameSource>(std::make_unique<TAlbumRendererFrameSource>(TAlbumRenderSettings{}));
    };
    // Hands over the count worked out from the probe's album length, the same number ffprobe's
    // count is checked against.
    exporter.FrameCount = [&] {
        TVideoLength length;
        length.FrameCount = frames;
        length.AlbumLengthMs = length.VideoLengthMs = lengthMs;
        return length;
    };
    QStringList shown;
    exporter.OnMessage = [&](const QString& text, TExportMessage) { shown << text; };
    const QString out = dir + QStringLiteral("/scene24.mp4");
    ASSERT_TRUE(exporter.MakeMPEG(out, QString(), false, VideoKindMp4, SceneWindowW, SceneWindowH, Rate, 4000000,
                                  128000, 44100))
        << shown.join(" | ").toStdString();

    QByteArray counted;
    RunProgram(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                           "stream=nb_read_frames,duration", "-of", "default=nw=1", out},
               &counted);
    const QString text = QString::fromUtf8(counted);
    EXPECT_TRUE(text.contains(QStringLiteral("nb_read_frames=%1").arg(frames))) << text.toStdString();
    // Takes what stands between "duration=" and the line's end, so "duration=4.200000" gives 4.2.
    // The next check allows one frame, 0.1 s, of difference.
    const double seconds = text.section(QStringLiteral("duration="), 1).section(QLatin1Char('\n'), 0, 0).toDouble();
    EXPECT_NEAR(seconds, frames / double(Rate), 1.0 / Rate + 1e-6) << text.toStdString();
    // The document has eight more photos after the scene, so the export must run on beyond the
    // scene's last one.
    EXPECT_GT(lengthMs, TimesOf(3).End);

    const QString png = dir + QStringLiteral("/frame.png");
    // The backslash keeps ffmpeg from taking the comma inside eq() as the end of the filter. The
    // filter counts frames from 0, as n does.
    ASSERT_TRUE(MakeWithFFmpeg({"-i", out, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(n), "-frames:v", "1"}, png));
    const QImage got = QImage(png).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(got.size(), want.size());
    // Without this, two frames that both lack the photo would pass the comparison below.
    EXPECT_GE(ShareNear(want, want.rect(), SceneColours[1]), 0.02);
    long long off = 0;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            off += ChannelsNear(got.pixel(x, y), QColor(want.pixel(x, y)), 24) ? 0 : 1;
    // Video coding is lossy, above all at colour edges, so one pixel in fifty may differ.
    EXPECT_LE(off, want.width() * want.height() / 50) << "pixels off by more than 24 in a channel";
}

} // namespace
