// The enhanced album's video export: the frame loop on the export clock, the
// frame sink with its lyric overlay, and every output format checked by
// ffprobe and ffmpeg (codec, size, exact rate, frame count, music length),
// with Stop, and with the failures that must stop and be reported.
#include "enhanced/AlbumVideoExport.h"
#include "enhanced/VideoExportDriver.h"
#include "enhanced/VideoFrameSink.h"
#include "tests/enhanced/VideoFrameProbe.h"
#include "tests/media/VideoMusicTestSupport.h"

#include "media/FFmpegRunner.h"
#include "media/KaraokeLyrics.h"
#include "media/VideoOutcome.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Frames of one colour that changes with the album time, or a source that
// fails to load or to render a given frame.
class FakeFrameSource : public TAlbumFrameSource {
public:
    int Width = 160, Height = 120;
    bool LoadFails = false;
    int FailAtCall = -1;       // 0-based render call that fails
    std::vector<int> Times;    // frozen times asked for
    QString LoadedFile;
    bool DataFileSeen = false;
    bool Closed = false;

    // Notes whether the data file exists at this moment, since the loop deletes it when it ends
    // and a later look would find nothing.
    bool Load(const QString& dataFile) override
    {
        LoadedFile = dataFile;
        DataFileSeen = QFileInfo::exists(dataFile);
        if (LoadFails)
            ErrorText = "bad file";
        return !LoadFails;
    }
    bool RenderFrame(int frozenMs, Bitmap& frame) override
    {
        // Times grows on success alone, so its size before the push is the 0-based number of this
        // call. With FailAtCall 3, three frames come out and the fourth call fails; the default -1
        // matches no size, so nothing fails. The failing call leaves no entry in Times and the
        // frame untouched.
        if (static_cast<int>(Times.size()) == FailAtCall) {
            ErrorText = "the GPU went away";
            return false;
        }
        Times.push_back(frozenMs);
        frame = Bitmap(Width, Height, PixelFormat::pf24bit);
        // Mostly blue and free of strong red, so that the caption test can tell the frame (b >
        // 150, g < 130, r < 90) from its red caption even after lossy encoding.
        frame.Fill(RgbColor(40, 90, 200));
        return true;
    }
    void Close() override { Closed = true; }
};

// ---- The loop -----------------------------------------------------------------------

TEST(AlbumVideoExportLoop, DiskCheckRunsEvery300FramesButNotNearTheEnd)
{
    // A check falls on a multiple of 300 with more than 51 frames left. Frame 900 of 951 has
    // exactly 51 left and is skipped, 0 of 51 likewise, while 0 of 52 is due.
    struct Case { int i, total; bool due; };
    for (const Case c : {Case{0, 1000, true}, {1, 1000, false}, {300, 1000, true}, {600, 1000, true},
                         {900, 1000, true}, {900, 951, false}, {0, 51, false}, {0, 52, true}})
        EXPECT_EQ(ExportDiskCheckDue(c.i, c.total), c.due) << c.i << " of " << c.total;
}

TEST(AlbumVideoExportLoop, SpeedTextHasNoLeadingZeros)
{
    // 12.34 is cut to one decimal, and 3725 s is 1 h, 2 min and 5 s, written 1:2:5 and not
    // 01:02:05. A whole rate such as 30.0 loses its decimal altogether.
    EXPECT_EQ(ExportSpeedText(12.34, 3725), "FPS:12.3,Still:1:2:5");
    EXPECT_EQ(ExportSpeedText(30.0, 59), "FPS:30,Still:0:0:59");
}

TEST(AlbumVideoExportLoop, DeliversEveryFrameAndSubtractsTheStartAnimation)
{
    // Stands for an album whose start animation takes 100 ms, which the loop has to take off every
    // time it asks for.
    struct Offset : FakeFrameSource {
        int StartOffsetMs() const override { return 100; }
    } source;
    const QString dat = MakeTestDir("loop") + "/album.dat";
    // A real file on disk, because the test follows it through the whole run: present while the
    // source loads, gone after Run.
    ASSERT_TRUE(WriteTestFile(dat, "data"));
    TAlbumVideoExport loop;
    loop.DataFileName = dat;
    loop.ExportFrameCount = 4;
    loop.FrameRate = 25;
    std::vector<int> numbers;
    loop.FrameSink = [&](const Bitmap&, int frameNo, QString&) {
        numbers.push_back(frameNo);
        return true;
    };
    EXPECT_EQ(loop.Run(source), TAlbumExportResult::Ok);
    // The sink counts frames from 1, while the album time of the first frame is that of index 0.
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
    // At 25 frames a second a frame lasts 40 ms, so the clock gives 0, 40, 80 and 120 ms. Less the
    // offset of 100 these are -100, -60, -20 and 20: times before the album's start reach the
    // source as negative numbers and are not clamped to 0.
    EXPECT_EQ(source.Times, (std::vector<int>{-100, -60, -20, 20}));
    EXPECT_TRUE(source.DataFileSeen);
    EXPECT_TRUE(source.Closed);
    EXPECT_FALSE(QFileInfo::exists(dat)) << "the data file goes when the loop ends";
}

TEST(AlbumVideoExportLoop, EndsOnStopLoadFailureRenderFailureAndSinkFailure)
{
    // In failAtCall, sinkFailsAt and stopAt, -1 means that it does not happen. The first counts
    // render calls from 0 and the other two count frames from 1, so failAtCall 3 and a sink
    // failing at 4 would both leave three delivered frames.
    struct Case {
        const char* name;
        bool loadFails;
        int failAtCall;
        int sinkFailsAt;
        int stopAt;
        TAlbumExportResult result;
        int delivered;
    };
    // Stop is a normal end: the frame during which it is called still counts, so stopping at 3
    // delivers 3 and gives Ok. A frame the sink refuses does not count, so failing at 2 delivers
    // 1. A load failure has a result of its own, Cancel, apart from Failed.
    for (const Case c : {Case{"stop after 3", false, -1, -1, 3, TAlbumExportResult::Ok, 3},
                         Case{"load fails", true, -1, -1, -1, TAlbumExportResult::Cancel, 0},
                         Case{"render fails at the 4th frame", false, 3, -1, -1, TAlbumExportResult::Failed, 3},
                         Case{"sink fails at frame 2", false, -1, 2, -1, TAlbumExportResult::Failed, 1},
                         Case{"no frames", false, -1, -1, -1, TAlbumExportResult::Ok, 0}}) {
        FakeFrameSource source;
        source.LoadFails = c.loadFails;
        source.FailAtCall = c.failAtCall;
        TAlbumVideoExport loop;
        loop.ExportFrameCount = std::string(c.name) == "no frames" ? 0 : 10;
        loop.FrameSink = [&](const Bitmap&, int frameNo, QString& error) {
            if (frameNo == c.sinkFailsAt) {
                error = "disk full";
                return false;
            }
            // Stop is called from inside the sink, while the loop waits for its answer; returning
            // true afterwards shows that the request, and not a sink failure, ends the run.
            if (frameNo == c.stopAt)
                loop.Stop();
            return true;
        };
        EXPECT_EQ(loop.Run(source), c.result) << c.name;
        EXPECT_EQ(loop.FramesDelivered, c.delivered) << c.name;
        // The loop reports its own fixed text for a load failure, not the "bad file" the source
        // left in its ErrorText.
        if (c.result == TAlbumExportResult::Cancel) {
            EXPECT_EQ(loop.ErrorText, "Electronic album loading error!");
        }
        if (c.result == TAlbumExportResult::Failed) {
            EXPECT_FALSE(loop.ErrorText.isEmpty()) << c.name;
        }
        // Checked for every case, the failed load included: whatever ends the run, the source must
        // be closed.
        EXPECT_TRUE(source.Closed) << c.name;
    }
}

TEST(AlbumVideoExportLoop, LowDiskSpaceAsksAndNoStopsAfterThatFrame)
{
    for (const bool goOn : {true, false}) {
        FakeFrameSource source;
        TAlbumVideoExport loop;
        // Long enough for two disk checks: index 0 and index 300, which has 100 frames left.
        loop.ExportFrameCount = 400;
        loop.OutputFileName = "/tmp/video.mpg";
        loop.MinFreeBytes = 1000;
        std::vector<int> asked;
        int frames = 0;
        // The comma operator counts the frame and then returns true.
        loop.FrameSink = [&](const Bitmap&, int, QString&) { return ++frames, true; };
        // Reports 10 free bytes at every check, below the 1000 of MinFreeBytes, so each check that
        // is due must ask.
        loop.FreeBytes = [](const QString&) { return std::int64_t(10); };
        loop.AskContinue = [&](const QString& question) {
            asked.push_back(frames);
            EXPECT_TRUE(question.startsWith("Free disk space to save photo album video, now only: "));
            return goOn;
        };
        EXPECT_EQ(loop.Run(source), TAlbumExportResult::Ok);
        // The question comes after the frame is delivered, which is why index 0 shows as 1 frame
        // and index 300 as 301. Answering no ends the run with that one frame and still gives Ok,
        // as with Stop.
        EXPECT_EQ(asked, (goOn ? std::vector<int>{1, 301} : std::vector<int>{1}));
        EXPECT_EQ(loop.FramesDelivered, goOn ? 400 : 1);
    }
}

// ---- The lyric overlay -------------------------------------------------------------

TEST(VideoLyricOverlay, SyncedLinesAdvanceOneAFrameAndShowTheTitleFirst)
{
    TVideoExportState s;
    s.LyricFile = "song.lrc";
    s.VideoLrc.ar = "Artist";
    s.VideoLrc.ti = "Title";
    // Two lines share the time 40 ms and the third comes at 200 ms. Cursor counts the lines
    // reached so far, so 1 means that the first line is current.
    s.VideoLrc.Items = {{40, "one"}, {40, "two"}, {200, "three"}};
    s.VideoLrc.Count = 3;
    s.FpsValue = 25;
    UpdateLyricLines(s, 1);  // 40 ms
    EXPECT_EQ(s.VideoLrc.Cursor, 1);
    // Frame 2 is at 80 ms. Both 40 ms lines were due at frame 1, but the cursor moves by one line
    // a call, so that neither is skipped unseen.
    UpdateLyricLines(s, 2);  // the second line of the same time one frame later
    EXPECT_EQ(s.VideoLrc.Cursor, 2);
    // Frame 3 is at 120 ms, before the third line's 200 ms, so the cursor stays.
    UpdateLyricLines(s, 3);
    EXPECT_EQ(s.VideoLrc.Cursor, 2);
}

TEST(VideoLyricOverlay, LyricColourIsDrawnInTheLyricArea)
{
    for (const bool stroke : {false, true}) {
        TVideoExportState s;
        s.LyricFile = "song.lrc";
        s.VideoLrc.Items = {{0, "HELLO"}};
        s.VideoLrc.Count = 1;
        // The cursor is set by hand to the first line, so that the drawing is tested without
        // UpdateLyricLines.
        s.VideoLrc.Cursor = 1;
        s.LyricFont = QFont("DejaVu Sans", 20);
        s.LyricColor = RgbColor(255, 0, 0);
        s.LrcStroke = stroke;
        s.LrcStrokeColor = RgbColor(0, 0, 255);
        s.LyricsMargin = 10;
        Bitmap frame(320, 240, PixelFormat::pf24bit);
        // Black background: any channel above 0 was put there by the overlay, which is what the
        // count named above relies on.
        frame.Fill(0);
        DrawLyricOverlay(s, frame, 1.0f, 1.0f);
        int red = 0, blue = 0, above = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                // A 24-bit pixel is stored as blue, green, red, so p[0] is blue and p[2] is red.
                const std::uint8_t* p = frame.ScanLine(y) + x * 3;
                const bool lit = p[0] > 0 || p[1] > 0 || p[2] > 0;
                if (y < 150 && lit)
                    ++above;
                // The limits leave out the blended pixels at the edges of the letters, where the
                // text colour is mixed with the black or with the stroke.
                if (p[2] > 200 && p[0] < 60)
                    ++red;
                if (p[0] > 200 && p[2] < 60)
                    ++blue;
            }
        EXPECT_GT(red, 50) << "stroke " << stroke;
        EXPECT_EQ(above, 0) << "the line sits at the bottom";
        // Tests both ways round: with the stroke there must be more than 20 blue pixels, and
        // without it there must not be.
        EXPECT_EQ(blue > 20, stroke);
    }
}

TEST(VideoLyricOverlay, KaraokeRowsPickTheSungLineAndItsNeighbour)
{
    TqzKLOKRcd lyrics;
    for (int i = 0; i < 6; ++i)
        lyrics.Lines.push_back(KaraokeLine(i * 5000, i * 5000 + 3000, QString("line %1").arg(i)));
    lyrics.LineCount = 6;
    // The time asked for, the number of rows, and the line index expected in each row, with -1 for
    // an empty row.
    struct Case { std::int64_t t; int rows; int row1, row2; };
    // Line 4 sung (20,000..23,000), line 5 begins within 3,000 ms at 22,500;
    // before that line 3 (ended 18,000) stays below when it ended lately.
    // Lines 0 to 5 sung at 5,000 i .. 5,000 i + 3,000 ms.
    for (const Case c : {Case{22500, 2, 4, 5}, {20500, 2, 4, 3}, {21500, 2, 4, -1}, {16000, 1, 3, 3},
                         {24000, 2, 4, 5}, {13600, 2, 2, 3}, {30000, 2, -1, 5}, {30001, 2, -1, -1}})
    {
        int r1 = -1, r2 = -1;
        PlaceKaraokeRows(lyrics, c.t, c.rows, -1, -1, r1, r2);
        EXPECT_EQ(r1, c.row1) << c.t;
        EXPECT_EQ(r2, c.row2) << c.t;
    }
}

TEST(VideoFrameSinkTest, AFrameOfAnotherSizeIsDrawnAtTheTopLeftOfTheVideo)
{
    TqzMpegWrite writer;
    writer.SetPreset(6);
    writer.SetWidth(160);
    writer.SetHeight(120);
    ASSERT_TRUE(writer.Open(MakeTestDir("sink") + "/small.mpg"));
    TVideoExportState state;
    // The state holds a plain pointer, so the writer must be open before the sink gets frames and
    // must live as long as the sink is used.
    state.MpegWriter = &writer;
    state.OutputWidth = 160;
    state.OutputHeight = 120;
    TVideoFrameSink sink(state);
    // One frame smaller than the 160 x 120 video and one larger; in both cases the frame passed to
    // the encoder must have the size the writer was opened with.
    for (const QSize size : {QSize(100, 80), QSize(200, 150)}) {
        Bitmap frame(size.width(), size.height(), PixelFormat::pf24bit);
        frame.Fill(RgbColor(255, 0, 0));
        QString error;
        EXPECT_TRUE(sink.OnVideoFrame(frame, 1, error)) << error.toStdString();
        EXPECT_EQ(state.OutputFrame.Width(), 160);
        EXPECT_EQ(state.OutputFrame.Height(), 120);
    }
    // Both frames were passed as number 1, so the count comes from the writes and not from the
    // frame number.
    EXPECT_EQ(state.FramesWritten, 2);
    EXPECT_TRUE(writer.Close());
}

// ---- The formats, checked by ffprobe -------------------------------------------------

class VideoExportFormats : public ::testing::Test {
protected:
    // Replaces the exporter's hooks so that no real album is needed. The lambdas hold this and
    // read the fixture's fields when the export calls them, so a test sets frameCount,
    // renderWidth, failAtCall or stopAfter before it calls MakeMPEG or MakeAVI.
    void SetUp() override
    {
        REQUIRE_FFMPEG();
        dir = MakeTestDir("videxport");
        // FFmpegPath is a global that BreakFFmpeg overwrites; its value is kept here for TearDown.
        savedPath = FFmpegPath;
        FFmpegPath.clear();
        exporter.SaveAlbumInfo = [](const QString& dat, QString&) { return WriteTestFile(dat, "album data"); };
        exporter.MakeFrameSource = [this](const TFrameSourceRequest& request) {
            requests.push_back(request);
            auto source = std::make_unique<FakeFrameSource>();
            source->Width = renderWidth;
            source->Height = renderHeight;
            source->FailAtCall = failAtCall;
            return std::unique_ptr<TAlbumFrameSource>(std::move(source));
        };
        exporter.FrameCount = [this] {
            TVideoLength length;
            length.FrameCount = frameCount;
            // 40 ms a frame, the length at 25 frames a second, whatever rate the test exports at:
            // 10 frames give 400 ms.
            length.VideoLengthMs = frameCount * 40;
            length.AlbumLengthMs = length.VideoLengthMs;
            return length;
        };
        exporter.OnMessage = [this](const QString& text, TExportMessage) { messages << text; };
        exporter.OnQuestion = [](const QString&) { return false; };
        // Keeps the address of the loop at work so that the frame hook below can stop it. It is
        // good during that export alone, and is set again by the next one.
        exporter.OnLoopStarted = [this](TAlbumVideoExport& loop) { running = &loop; };
        exporter.OnFrameWritten = [this](int written) {
            // The default stopAfter of -1 equals no count of written frames, so running is not
            // touched unless a test asks for a stop.
            if (written == stopAfter)
                running->Stop();
        };
        exporter.Settings.CheckBox39 = false;
    }
    // Puts the global back, so that the failing script of one test is not used by the next.
    void TearDown() override { FFmpegPath = savedPath; }

    // Points FFmpegPath at a script that does nothing but exit with 1, so that the steps run
    // through it fail. It must be executable, or the failure would be one of starting the program.
    // An ASSERT here ends this helper and not the test that called it.
    void BreakFFmpeg()
    {
        const QString script = dir + "/failing-ffmpeg";
        ASSERT_TRUE(WriteTestFile(script, "#!/bin/sh\nexit 1\n"));
        ASSERT_TRUE(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner));
        FFmpegPath = script;
    }

    // Asks about the first video stream. ProbeValue called without a stream, as the tests do
    // elsewhere, answers for the sound.
    QString Video(const QString& file, const QString& entry) { return ProbeValue(file, entry, "v:0"); }
    // Has ffprobe decode the stream and count what comes out, so the number does not rest on what
    // the file's header claims. The first field of the first line is taken: "10," becomes 10. If
    // ffprobe prints nothing the result is 0.
    int CountedFrames(const QString& file)
    {
        QByteArray out;
        RunProgram("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                               "stream=nb_read_frames", "-of", "csv=p=0", file},
                   &out);
        // Program streams add an empty field after the count.
        return QString::fromUtf8(out).trimmed().split(QLatin1Char('\n')).value(0).section(QLatin1Char(','), 0, 0).toInt();
    }

    QString dir, savedPath;
    TEnhancedVideoExport exporter;
    std::vector<TFrameSourceRequest> requests;
    int frameCount = 10;
    int renderWidth = 160, renderHeight = 120;
    int failAtCall = -1;
    int stopAfter = -1;
    TAlbumVideoExport* running = nullptr;
    QStringList messages;
};

// One export and what ffprobe must say of it: the fields up to aspect are given to the exporter,
// those from codec on are expected of the file.
struct MpegCase {
    const char* name;
    int kind;
    const char* ext;
    int width, height;
    const char* rate;          // the page's frame rate text
    int aspect;                // ComboBox25
    const char* codec;
    const char* frameRate;     // r_frame_rate
    const char* audioCodec;
    const char* displayAspect; // "" when not checked
};

// The two DVD rows have the same 720 x 576 pixels and differ in the aspect index alone, so the
// display aspect is what tells them apart. 29.97 must come out in MP4 as exactly 2997/100, not as
// the 30000/1001 the AVI test expects.
const MpegCase MpegCases[] = {
    {"VCD", VideoKindVcd, ".mpg", 352, 288, "25", 3, "mpeg1video", "25/1", "mp2", ""},
    {"SVCD", VideoKindSvcd, ".mpg", 480, 576, "25", 3, "mpeg2video", "25/1", "mp2", ""},
    {"DVD 4:3", VideoKindDvd, ".mpg", 720, 576, "25", 0, "mpeg2video", "25/1", "mp2", "4:3"},
    {"DVD 16:9", VideoKindDvd, ".mpg", 720, 576, "25", 1, "mpeg2video", "25/1", "mp2", "16:9"},
    {"custom MPG 30", VideoKindMpg, ".mpg", 160, 120, "30", 3, "mpeg1video", "30/1", "mp2", ""},
    {"MP4 29.97", VideoKindMp4, ".mp4", 160, 120, "29.97", 3, "h264", "2997/100", "aac", ""},
    {"WMV", VideoKindWmv, ".wmv", 160, 120, "25", 3, "msmpeg4v3", "25/1", "wmav2", ""},
    {"MOV", VideoKindMov, ".mov", 160, 120, "30", 3, "h264", "30/1", "aac", ""},
};

// One format a test, so that each stays well within the time a test may take.
class VideoExportMpegKinds : public VideoExportFormats, public ::testing::WithParamInterface<MpegCase> {};

TEST_P(VideoExportMpegKinds, WithMusicHasItsCodecSizeRateFramesAndAudio)
{
    const MpegCase& c = GetParam();
    const QString music = dir + "/music.mp3";
    ASSERT_TRUE(MakeTone(music, 3.0));
    // Spaces and colons are replaced for the file name: "DVD 4:3" gives out_DVD_4_3.mpg.
    const QString out = dir + "/out_" + QString(c.name).replace(' ', '_').replace(':', '_') + c.ext;
    exporter.Settings.Edit9 = c.rate;
    exporter.Settings.ComboBox25 = c.aspect;
    exporter.Settings.CheckBox20 = true;
    exporter.Settings.Edit13 = music;
    float pixelAspect = 1.0f;
    // For a disc kind this gives the size to render at, which can differ from the video's, and
    // sets pixelAspect. An invalid size means that the kind has none, and the frames are rendered
    // at the video's own size.
    const QSize render = DiscRenderSize(c.kind, c.aspect, pixelAspect);
    renderWidth = render.isValid() ? render.width() : c.width;
    renderHeight = render.isValid() ? render.height() : c.height;
    // MakeMPEG is not given the pixel shape as an argument; it has to be in State before the call.
    exporter.State.PixelAspectX = pixelAspect;
    const double fps = QString(c.rate).toDouble();
    const int audioBitrate = c.kind == VideoKind3gpNb ? 12200 : 128000;
    const int sampleRate = c.kind == VideoKind3gpNb ? 8000 : 44100;
    ASSERT_TRUE(exporter.MakeMPEG(out, music, true, c.kind, c.width, c.height, fps, 800000, audioBitrate,
                                  sampleRate))
        << messages.join(" | ").toStdString();
    EXPECT_FALSE(messages.filter("Video file is generated.").isEmpty());
    EXPECT_EQ(Video(out, "stream=codec_name"), c.codec);
    EXPECT_EQ(Video(out, "stream=width").toInt(), c.width);
    EXPECT_EQ(Video(out, "stream=height").toInt(), c.height);
    EXPECT_EQ(Video(out, "stream=r_frame_rate"), c.frameRate);
    EXPECT_EQ(CountedFrames(out), frameCount);
    if (*c.displayAspect) {
        EXPECT_EQ(Video(out, "stream=display_aspect_ratio"), c.displayAspect);
    }
    EXPECT_EQ(ProbeValue(out, "stream=codec_name"), c.audioCodec);
    const double frameMs = 1000.0 / fps;
    // 10 frames last 400 ms at 25 a second and about 333 ms at 30. The tone lasts 3000 ms, far
    // outside the tolerance (170 ms at 25), so the check fails if the music is not cut to the
    // frames.
    const double videoMs = frameCount * frameMs;
    const double audioMs = DecodedAudioMs(out);
    // Audio codecs add their own frame of padding at most.
    EXPECT_NEAR(audioMs, videoMs, frameMs + 130) << "audio " << audioMs << " video " << videoMs;
}

INSTANTIATE_TEST_SUITE_P(EveryMpegKind, VideoExportMpegKinds, ::testing::ValuesIn(MpegCases),
                         [](const ::testing::TestParamInfo<MpegCase>& info) {
                             // GoogleTest does not take spaces, dots or colons in a test name, and
                             // the names must differ: "MP4 29.97" becomes MP42997, and the DVD
                             // rows DVD43 and DVD169.
                             QString name = QString::fromLatin1(info.param.name);
                             name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
                             return name.toStdString();
                         });

TEST_F(VideoExportFormats, StopAfterNFramesGivesNFramesAndMusicCutToThem)
{
    const QString music = dir + "/music.mp3";
    ASSERT_TRUE(MakeTone(music, 4.0));
    // Whole, the video would last 2000 ms; stopped after 12 frames it lasts 12 x 40 = 480 ms, and
    // the 4 s tone must be cut to that and not to the planned length.
    frameCount = 50;
    stopAfter = 12;
    exporter.Settings.Edit9 = "25";
    exporter.Settings.CheckBox20 = true;
    exporter.Settings.Edit13 = music;
    const QString out = dir + "/stopped.mp4";
    // A stopped export still returns true: the file is complete for the frames it has.
    ASSERT_TRUE(exporter.MakeMPEG(out, music, true, VideoKindMp4, 160, 120, 25, 400000, 128000, 44100));
    EXPECT_EQ(CountedFrames(out), 12);
    EXPECT_NEAR(DecodedAudioMs(out), 480, 40 + 50);
    // Said to be stopped, with the length made, not generated.
    EXPECT_TRUE(messages.filter("Video file is generated.").isEmpty());
    EXPECT_TRUE(messages.contains(StoppedVideoText(out, 480))) << messages.join(" | ").toStdString();
}

TEST_F(VideoExportFormats, AFailedMuxKeepsTheSilentVideoAtTheTargetAndReportsNoSuccess)
{
    // The casts give the list one element type, int, which the loop and the file names use.
    for (const int kind : {int(VideoKindSvcd), int(VideoKind3gpNb), int(VideoKindMp4)}) {
        SCOPED_TRACE(kind);
        messages.clear();
        // Drops the failing script left by the round before, so that the tone is made without it.
        FFmpegPath.clear();
        const QString music = dir + "/music.mp3";
        ASSERT_TRUE(MakeTone(music, 2.0));
        BreakFFmpeg();
        const QString out = dir + QString("/silent%1%2").arg(kind).arg(kind == VideoKindMp4 ? ".mp4" : kind == VideoKind3gpNb ? ".3gp" : ".mpg");
        // The render size is set to the video's size, so no scaling takes part. 176 x 144 is one
        // of the few picture sizes that H.263, the 3GP codec, allows.
        const int w = kind == VideoKindSvcd ? 480 : 176, h = kind == VideoKindSvcd ? 576 : 144;
        renderWidth = w;
        renderHeight = h;
        exporter.Settings.ComboBox25 = 3;
        // False although a playable file is left: the return value speaks for the whole job, sound
        // included. The checks below then make sure that all the frames are in the file at the
        // target name.
        EXPECT_FALSE(exporter.MakeMPEG(out, music, true, kind, w, h, 25, 400000, 12200, 8000));
        EXPECT_TRUE(messages.contains("Mix audio and video failed!"));
        EXPECT_TRUE(messages.filter("Video file is generated.").isEmpty());
        EXPECT_EQ(CountedFrames(out), frameCount);
        EXPECT_TRUE(ProbeValue(out, "stream=codec_name").isEmpty()) << "no audio stream";
        // The pattern takes in whatever starts with the target's base name, so a silent or partly
        // mixed working file left beside the target would raise the count above 1.
        const QStringList left = QDir(dir).entryList({QString("silent%1*").arg(kind)}, QDir::Files);
        EXPECT_EQ(left.size(), 1) << left.join(",").toStdString();
    }
}

TEST_F(VideoExportFormats, RenderFailureStopsTheExportAndIsReported)
{
    // Calls count from 0, so frames 1 to 4 are rendered and written and the fifth call fails. The
    // source's own text must reach the user, in a single message.
    failAtCall = 4;
    const QString out = dir + "/broken.mpg";
    EXPECT_FALSE(exporter.MakeMPEG(out, QString(), false, VideoKindMpg, 160, 120, 25, 400000, 128000, 44100));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("the GPU went away")) << messages[0].toStdString();
    EXPECT_EQ(exporter.State.FramesWritten, 4);
}

TEST_F(VideoExportFormats, AlbumThatCannotLoadGivesItsMessageAndNoFrame)
{
    // Takes the place of the fixture's factory, whose sources load without fail.
    exporter.MakeFrameSource = [](const TFrameSourceRequest&) {
        auto source = std::make_unique<FakeFrameSource>();
        source->LoadFails = true;
        return std::unique_ptr<TAlbumFrameSource>(std::move(source));
    };
    EXPECT_FALSE(exporter.MakeMPEG(dir + "/none.mpg", QString(), false, VideoKindMpg, 160, 120, 25, 400000, 128000,
                                   44100));
    EXPECT_EQ(messages, QStringList{"Electronic album loading error!"});
    EXPECT_EQ(exporter.State.FramesWritten, 0);
}

struct AviCase {
    const char* name;
    TAviCodec codec;
    const char* rate;
    const char* codecName;
    const char* frameRate;
};

TEST_F(VideoExportFormats, AviWithEachEncoderAtItsExactRate)
{
    // At 29.97 the AVI has the rate 30000/1001, the exact NTSC fraction, where the MP4 case above
    // has 2997/100.
    for (const AviCase c : {AviCase{"MJPEG 25", TAviCodec::Mjpeg, "25", "mjpeg", "25/1"},
                            AviCase{"XVID 30", TAviCodec::Mpeg4Xvid, "30", "mpeg4", "30/1"},
                            AviCase{"raw 29.97", TAviCodec::RawBgr24, "29.97", "rawvideo", "30000/1001"}}) {
        SCOPED_TRACE(c.name);
        exporter.Settings.Edit9 = c.rate;
        // MakeAVI is given the file name alone; it reads the size and the rate from Settings,
        // where MakeMPEG takes them as arguments.
        exporter.Settings.SpinEdit9 = 160;
        exporter.Settings.SpinEdit10 = 120;
        exporter.Settings.CheckBox20 = false;
        // Does the work of the compressor dialog. It refers to this round's case, so it is set
        // anew in each round before MakeAVI calls it.
        exporter.ChooseCompressor = [&](TqzAviClass& writer, int&) {
            writer.CompressOptions.Codec = c.codec;
            return true;
        };
        const QString out = dir + "/plain_" + QString(c.name).replace(' ', '_') + ".avi";
        ASSERT_TRUE(exporter.MakeAVI(out)) << messages.join(" | ").toStdString();
        EXPECT_EQ(Video(out, "stream=codec_name"), c.codecName);
        EXPECT_EQ(Video(out, "stream=r_frame_rate"), c.frameRate);
        EXPECT_EQ(Video(out, "stream=width").toInt(), 160);
        EXPECT_EQ(CountedFrames(out), frameCount);
    }
}

TEST_F(VideoExportFormats, AviWithMusicMergesAndCutsTheSoundToTheFrames)
{
    const QString music = dir + "/avimusic.mp3";
    ASSERT_TRUE(MakeTone(music, 3.0));
    // The chooser's second argument selects how the sound is merged. Both ways must give the same
    // file: 10 frames and 400 ms of sound, to within one frame, out of a 3000 ms tone.
    for (const int method : {0, 1}) {
        SCOPED_TRACE(method);
        messages.clear();
        exporter.Settings.Edit9 = "25";
        exporter.Settings.SpinEdit9 = 160;
        exporter.Settings.SpinEdit10 = 120;
        exporter.Settings.CheckBox20 = true;
        exporter.Settings.Edit13 = music;
        exporter.Settings.ComboBox6 = 0;
        exporter.ChooseCompressor = [&](TqzAviClass& writer, int& merge) {
            writer.CompressOptions.Codec = TAviCodec::Mjpeg;
            merge = method;
            return true;
        };
        const QString out = dir + QString("/music%1.avi").arg(method);
        ASSERT_TRUE(exporter.MakeAVI(out)) << messages.join(" | ").toStdString();
        EXPECT_FALSE(messages.filter("AVI video generated.").isEmpty());
        EXPECT_EQ(CountedFrames(out), frameCount);
        EXPECT_NEAR(DecodedAudioMs(out), frameCount * 40.0, 40);
        // Working files have an underscore after the base name, so music0_* finds them but not the
        // result, music0.avi.
        EXPECT_EQ(QDir(dir).entryList({QString("music%1_*").arg(method)}, QDir::Files), QStringList{});
    }
}

TEST_F(VideoExportFormats, AviWhoseBothMergesFailKeepsTheSilentVideoAndSaysSo)
{
    const QString music = dir + "/broken.wav";
    // 4000 letters x with no WAV header: a merge that reads the file itself finds no sound in it,
    // and one that runs ffmpeg meets the failing script.
    ASSERT_TRUE(WriteTestFile(music, QByteArray(4000, 'x')));
    BreakFFmpeg();
    exporter.Settings.SpinEdit9 = 160;
    exporter.Settings.SpinEdit10 = 120;
    exporter.Settings.CheckBox20 = true;
    exporter.Settings.Edit13 = music;
    QStringList advice;
    exporter.OnAdvice = [&](const QString& text) { advice << text; };
    exporter.ChooseCompressor = [](TqzAviClass& writer, int& merge) {
        writer.CompressOptions.Codec = TAviCodec::Mjpeg;
        merge = 0;
        return true;
    };
    const QString out = dir + "/nomerge.avi";
    EXPECT_FALSE(exporter.MakeAVI(out));
    // Two merges fail but the advice is given once; it has its own hook, apart from the messages.
    EXPECT_EQ(advice.size(), 1);
    EXPECT_TRUE(messages.contains("Mix audio and video failed!"));
    EXPECT_TRUE(messages.filter("AVI video generated.").isEmpty());
    // The failing script has done its part and is dropped before the result is probed.
    FFmpegPath.clear();
    EXPECT_EQ(CountedFrames(out), frameCount);
    EXPECT_EQ(QDir(dir).entryList({"nomerge*"}, QDir::Files), QStringList{"nomerge.avi"});
}

TEST_F(VideoExportFormats, AviThatCannotBeCreatedSaysWhere)
{
    exporter.ChooseCompressor = [](TqzAviClass&, int&) { return true; };
    // The parent folders do not exist, and the export must report that instead of creating them.
    // The one message shows that it ends there, before any merge or success text.
    const QString out = dir + "/no/such/folder/x.avi";
    EXPECT_FALSE(exporter.MakeAVI(out));
    ASSERT_EQ(messages.size(), 1);
    // The export's text, then the system's reason.
    EXPECT_TRUE(messages[0].startsWith("Creating a video file: " + out + " Failed!\n")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("No such file or directory")) << messages[0].toStdString();
}

} // namespace

namespace {

// Looks for two names because the library's is spelled without the second underscore: "amr_nb"
// does not occur in "libopencore_amrnb". If ffmpeg cannot be run the list is empty and the answer
// is false.
bool HaveAmrNbEncoder()
{
    QByteArray out;
    RunProgram("ffmpeg", {"-hide_banner", "-encoders"}, &out);
    return out.contains("amr_nb") || out.contains("libopencore_amrnb");
}

// 3GP carries AMR sound; where this system's ffmpeg has no AMR encoder it
// carries AAC at the AMR band's rate and one channel, as the slideshow's 3GP
// does, and the export succeeds.
TEST_F(VideoExportFormats, ThreeGpHasItsAmrSoundOrAacAtTheAmrRate)
{
    const QString music = dir + "/music3gp.mp3";
    ASSERT_TRUE(MakeTone(music, 2.0));
    renderWidth = 176;
    renderHeight = 144;
    exporter.Settings.ComboBox25 = 3;
    const QString out = dir + "/phone.3gp";
    ASSERT_TRUE(exporter.MakeMPEG(out, music, true, VideoKind3gpNb, 176, 144, 25, 200000, 12200, 8000))
        << messages.join(" | ").toStdString();
    EXPECT_FALSE(messages.filter("Video file is generated.").isEmpty());
    EXPECT_FALSE(messages.contains("Mix audio and video failed!"));
    EXPECT_EQ(Video(out, "stream=codec_name"), "h263");
    EXPECT_EQ(Video(out, "stream=width").toInt(), 176);
    EXPECT_EQ(CountedFrames(out), frameCount);
    // The expected sound depends on the machine. In the AAC case the rate and the channel count
    // are checked as well, since they show that the AMR settings were kept.
    if (HaveAmrNbEncoder()) {
        EXPECT_EQ(ProbeValue(out, "stream=codec_name"), "amr_nb");
    } else {
        EXPECT_EQ(ProbeValue(out, "stream=codec_name"), "aac");
        EXPECT_EQ(ProbeValue(out, "stream=sample_rate").toInt(), 8000);
        EXPECT_EQ(ProbeValue(out, "stream=channels").toInt(), 1);
    }
    EXPECT_NEAR(DecodedAudioMs(out), frameCount * 40.0, 40 + 130);
}

} // namespace

namespace {

// Rendered at twice its size, each frame is reduced first and the caption
// picture drawn onto it afterwards at its own size, centred with its top at
// row 8; a disc's wide pixel shape widens the caption with the frame.
TEST_F(VideoExportFormats, SupersampledCaptionIsDrawnAtTheTopOfTheReducedFrame)
{
    struct CaptionCase {
        const char* name;
        int kind;     // -1: AVI
        int aspect;   // ComboBox25
        int width, height;
    };
    const CaptionCase cases[] = {
        {"MP4", VideoKindMp4, 3, 160, 120},
        {"AVI", -1, 3, 160, 120},
        {"DVD 16:9", VideoKindDvd, 1, 720, 576},
    };
    frameCount = 3;
    Bitmap caption(40, 12, PixelFormat::pf32bit);
    // QColor's alpha is 255 unless given, so the 32-bit caption is opaque and covers the frame
    // fully.
    caption.Image().fill(QColor(255, 0, 0));
    // Refers to the local bitmap, which must live until the last export of the loop.
    exporter.MakeCaptionImage = [&] { return caption; };
    exporter.Settings.CheckBox23 = true;
    exporter.Settings.CaptionShown = true;
    exporter.ChooseCompressor = [](TqzAviClass& writer, int&) {
        writer.CompressOptions.Codec = TAviCodec::Mjpeg;
        writer.CompressOptions.Quality = 95;
        return true;
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        exporter.Settings.ComboBox25 = c.aspect;
        exporter.Settings.SpinEdit9 = c.width;
        exporter.Settings.SpinEdit10 = c.height;
        float pixelAspect = 1.0f;
        const QSize disc = DiscRenderSize(c.kind, c.aspect, pixelAspect);
        // A disc kind is rendered at its own size. For the others the frame is twice the video's
        // in each direction, 320 x 240 for 160 x 120.
        renderWidth = disc.isValid() ? disc.width() : 2 * c.width;
        renderHeight = disc.isValid() ? disc.height() : 2 * c.height;
        // The exporter is shared by all the rounds, so the pixel shape is set for each; otherwise
        // one case's value would carry over to the next.
        exporter.State.PixelAspectX = pixelAspect;
        exporter.State.PixelAspectY = 1.0f;
        const QString out = dir + "/caption_" + QString(c.name).replace(' ', '_').replace(':', '_')
                            + (c.kind < 0 ? ".avi" : c.kind == VideoKindDvd ? ".mpg" : ".mp4");
        if (c.kind < 0)
            ASSERT_TRUE(exporter.MakeAVI(out)) << messages.join(" | ").toStdString();
        else
            ASSERT_TRUE(exporter.MakeMPEG(out, QString(), false, c.kind, c.width, c.height, 25, 4000000, 128000,
                                          44100))
                << messages.join(" | ").toStdString();
        const Bitmap frame = DecodeVideoFrame(out, c.width, c.height, dir);
        ASSERT_FALSE(frame.IsEmpty());
        // The caption is pure red; the loose limits allow for the shift that lossy encoding gives
        // to colours and edges.
        const QRect box = BoxOfPixels(frame, [](int b, int g, int r) { return r > 160 && g < 100 && b < 110; });
        // With square pixels this is 40, and the left edge is expected at (160 - 40) / 2 = 60.
        const int captionWidth = static_cast<int>(std::lround(40 * pixelAspect));
        EXPECT_NEAR(box.top(), 8, 1);
        // The height shows the order of the steps: a caption drawn before the reduction by two
        // would be 6 rows high with its top at row 4, outside both tolerances.
        EXPECT_NEAR(box.height(), 12, 2);
        EXPECT_NEAR(box.width(), captionWidth, 3);
        EXPECT_NEAR(box.left(), (c.width - captionWidth) / 2, 2);
        // The reduced frame around it.
        EXPECT_TRUE(BoxOfPixels(frame, [](int b, int g, int r) { return b > 150 && g < 130 && r < 90; })
                        .contains(QRect(0, 0, c.width, c.height)));
    }
}

} // namespace
