// The AVI writer and its compressor dialog: files written with each offered
// encoder are read back with ffprobe and ffmpeg (codec, tag, exact frame rate,
// frame count, pictures); merges of a video and a sound file; bad sources.
#include "media/AviCompressorDialog.h"
#include "media/AviWriter.h"
#include "platform/AvText.h"
#include "tests/media/WriterProbe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Writes an AVI of frames from MakeTestFrame; false (with the writer's error)
// on any failure.
bool WriteAvi(const QString& file, TAviCodec codec, int width, int height, int rate, int scale, int frames,
              QString* error = nullptr, int quality = 75, const std::vector<Bitmap>& pictures = {},
              bool onWorker = false)
{
    TqzAviClass avi;
    avi.EncodeOnWorker = onWorker;
    // CreateAvi takes the scale before the pixel format and the rate last, while this helper takes
    // the rate first. Swapped by mistake, 30000/1001 would become 1001/30000.
    bool ok = avi.CreateAvi(file, width, height, scale, PixelFormat::pf24bit, rate);
    if (ok) {
        avi.CompressOptions.Codec = codec;
        avi.CompressOptions.Quality = quality;
        ok = avi.SetCompressor();
    }
    // Given pictures repeat in turn: with three of them, frame 4 shows picture 1. The first frame
    // that fails ends the loop.
    for (int i = 0; ok && i < frames; ++i)
        ok = avi.AddFrame(pictures.empty() ? MakeTestFrame(width, height, i)
                                           : pictures[static_cast<std::size_t>(i) % pictures.size()]);
    // CloseAvi stands on the left so that it also runs after a failure; with ok first, the short
    // circuit would skip it.
    ok = avi.CloseAvi() && ok;
    // Read after the close, so that an error met while finishing the file is reported too.
    if (error)
        *error = avi.ErrorText;
    return ok;
}

bool Offered(TAviCodec codec)
{
    for (const TAviCompressorInfo& info : AviCompressorList())
        if (info.Codec == codec)
            return true;
    return false;
}

} // namespace

// SetUp asks for the test's folder before each test, and P turns a bare name into a path inside
// it. Dir also goes to the decoding helpers.
class AviWriterTest : public ::testing::Test {
protected:
    void SetUp() override { Dir = MakeTestDir("aviwrite"); }
    QString P(const QString& name) const { return Dir + "/" + name; }
    QString Dir;
};

TEST_F(AviWriterTest, EveryOfferedEncoderWritesAReadableFile)
{
    struct Case { TAviCodec codec; const char* name; const char* tag; double maxDiff; };
    // The last number is the mean difference allowed between a decoded picture and the drawn one:
    // some for the two lossy encoders, none for raw pictures. ffprobe writes "[0][0][0][0]" for a
    // tag of four zero bytes.
    const Case cases[] = {
        {TAviCodec::Mjpeg, "mjpeg", "MJPG", 6.0},
        {TAviCodec::Mpeg4Xvid, "mpeg4", "XVID", 6.0},
        {TAviCodec::RawBgr24, "rawvideo", "[0][0][0][0]", 0.0},
    };
    const int frames = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Offered(c.codec));
        const QString file = P(QString("%1.avi").arg(c.name));
        QString error;
        // Quality 100 instead of the helper's 75 keeps the loss of the lossy encoders within
        // maxDiff.
        ASSERT_TRUE(WriteAvi(file, c.codec, 96, 64, 30000, 1001, frames, &error, 100)) << error.toStdString();
        EXPECT_TRUE(TqzAviClass::IsRiffFile(file));
        EXPECT_EQ(ProbeFormat(file).value("format_name").toString(), "avi");
        const QJsonObject video = FirstStream(ProbeStreams(file), "video");
        EXPECT_EQ(video.value("codec_name").toString(), c.name);
        EXPECT_EQ(video.value("codec_tag_string").toString(), c.tag);
        EXPECT_EQ(IntField(video, "width"), 96);
        EXPECT_EQ(IntField(video, "height"), 64);
        EXPECT_EQ(video.value("r_frame_rate").toString(), "30000/1001");
        EXPECT_EQ(video.value("avg_frame_rate").toString(), "30000/1001");
        EXPECT_EQ(IntField(video, "nb_read_frames"), frames);

        // First and last pictures come back as drawn.
        const QByteArray decoded = DecodeFramesBgr(file, frames, Dir);
        // A packed picture has 96 * 64 * 3 = 18432 bytes, so twelve frames must decode to 221184.
        // The size is asserted first because left and right would return shorter data without
        // complaint.
        const qsizetype frameBytes = 96 * 64 * 3;
        ASSERT_EQ(decoded.size(), frames * frameBytes);
        EXPECT_LE(MeanAbsDiff(decoded.left(frameBytes), PackedBgr(MakeTestFrame(96, 64, 0))), c.maxDiff);
        EXPECT_LE(MeanAbsDiff(decoded.right(frameBytes), PackedBgr(MakeTestFrame(96, 64, frames - 1))), c.maxDiff);
    }
}

TEST_F(AviWriterTest, BlackWhiteAndGreyKeepTheirLevels)
{
    // In a flat picture a wrong brightness range shifts all pixels alike: black stored as 16 and
    // read back without conversion would be off by 16, far over the 1.5 allowed below.
    std::vector<Bitmap> flat;
    for (TColor color : {RgbColor(255, 255, 255), RgbColor(0, 0, 0), RgbColor(128, 128, 128)}) {
        Bitmap bmp(64, 48, PixelFormat::pf24bit);
        bmp.Fill(color);
        flat.push_back(bmp);
    }
    for (TAviCodec codec : {TAviCodec::Mjpeg, TAviCodec::Mpeg4Xvid, TAviCodec::RawBgr24}) {
        SCOPED_TRACE(static_cast<int>(codec));
        ASSERT_TRUE(WriteAvi(P("flat.avi"), codec, 64, 48, 25, 1, 3, nullptr, 100, flat));
        const QByteArray decoded = DecodeFramesBgr(P("flat.avi"), 3, Dir);
        const qsizetype frameBytes = 64 * 48 * 3;
        ASSERT_EQ(decoded.size(), 3 * frameBytes);
        // Three frames are written from three pictures, so frame i must show flat[i].
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(MeanAbsDiff(decoded.mid(i * frameBytes, frameBytes), PackedBgr(flat[static_cast<std::size_t>(i)])),
                      1.5)
                << i;
    }
}

TEST_F(AviWriterTest, FrameRatesAreExactFractions)
{
    struct Case { int rate, scale; const char* probed; };
    // ffprobe gives the fraction in lowest terms, so 1000/40 must read as 25/1, the same as the
    // plain 25/1 case.
    for (const Case& c : {Case{30, 1, "30/1"}, {25, 1, "25/1"}, {30000, 1001, "30000/1001"},
                          {24000, 1001, "24000/1001"}, {1000, 40, "25/1"}, {15, 2, "15/2"}}) {
        SCOPED_TRACE(c.probed);
        // Both numbers go into the name, as 25/1 and 1000/40 would share a file if it were named
        // by the probed rate.
        const QString file = P(QString("rate-%1-%2.avi").arg(c.rate).arg(c.scale));
        ASSERT_TRUE(WriteAvi(file, TAviCodec::Mjpeg, 32, 32, c.rate, c.scale, 3));
        const QJsonObject video = FirstStream(ProbeStreams(file), "video");
        EXPECT_EQ(video.value("r_frame_rate").toString(), c.probed);
        EXPECT_EQ(IntField(video, "nb_read_frames"), 3);
    }
    struct FpsCase { double fps; int rate, scale; };
    // The usual decimal forms must map to their exact fractions: 29.97 is short for 30000/1001 =
    // 29.97003. A rate without such a partner is given in thousandths and not reduced, so 12.5
    // becomes 12500/1000.
    for (const FpsCase& c : {FpsCase{30, 30, 1}, {25, 25, 1}, {29.97, 30000, 1001}, {23.976, 24000, 1001},
                             {59.94, 60000, 1001}, {12.5, 12500, 1000}}) {
        const TAviFrameRate r = AviFrameRate(c.fps);
        EXPECT_EQ(r.Rate, c.rate) << c.fps;
        EXPECT_EQ(r.Scale, c.scale) << c.fps;
    }
}

TEST_F(AviWriterTest, KeyFrameIntervalAndQualityReachTheEncoder)
{
    for (int every : {1, 5}) {
        SCOPED_TRACE(every);
        const QString file = P(QString("keys%1.avi").arg(every));
        TqzAviClass avi;
        ASSERT_TRUE(avi.CreateAvi(file, 64, 48, 1, PixelFormat::pf24bit, 25));
        // The options are codec, quality and key frame interval, in that order. They are set
        // between CreateAvi and SetCompressor, so that the encoder is set up with them.
        avi.CompressOptions = {TAviCodec::Mpeg4Xvid, 90, every};
        ASSERT_TRUE(avi.SetCompressor());
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(avi.AddFrame(MakeTestFrame(64, 48, i)));
        ASSERT_TRUE(avi.CloseAvi());
        QByteArray out;
        ASSERT_EQ(RunProgram("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "frame=key_frame",
                                         "-of", "csv=p=0", file},
                             &out),
                  0);
        // simplified turns the line breaks into single spaces, and the split leaves one flag per
        // frame. With an interval of 5, ten frames have key frames at 0 and 5, so two; with 1 all
        // ten are key frames.
        EXPECT_EQ(out.simplified().split(' ').count("1"), every == 1 ? 10 : 2);
    }
    QString error;
    ASSERT_TRUE(WriteAvi(P("q.avi"), TAviCodec::Mjpeg, 64, 48, 25, 1, 2, &error));
    TqzAviClass low;
    ASSERT_TRUE(low.CreateAvi(P("low.avi"), 64, 48, 1, PixelFormat::pf24bit, 25));
    // Quality 0 for the same two pictures that q.avi holds at the default 75, so the sizes
    // compared below differ through the quality.
    low.CompressOptions = {TAviCodec::Mjpeg, 0, 0};
    ASSERT_TRUE(low.SetCompressor());
    ASSERT_TRUE(low.AddFrame(MakeTestFrame(64, 48, 0)));
    ASSERT_TRUE(low.AddFrame(MakeTestFrame(64, 48, 1)));
    ASSERT_TRUE(low.CloseAvi());
    EXPECT_LT(QFileInfo(P("low.avi")).size(), QFileInfo(P("q.avi")).size());
}

TEST_F(AviWriterTest, OtherSizesAreCutOrPaddedNotScaled)
{
    TqzAviClass avi;
    ASSERT_TRUE(avi.CreateAvi(P("sizes.avi"), 64, 48, 1, PixelFormat::pf24bit, 25));
    avi.CompressOptions.Codec = TAviCodec::RawBgr24;
    ASSERT_TRUE(avi.SetCompressor());
    // One picture is larger than the 64 x 48 video in both directions and one is smaller, so the
    // first is cut and the second padded.
    const Bitmap big = MakeTestFrame(80, 60, 1);
    const Bitmap small = MakeTestFrame(40, 30, 2);
    ASSERT_TRUE(avi.AddFrame(big));
    ASSERT_TRUE(avi.AddFrame(small));
    EXPECT_EQ(avi.FrameNumber, 2);
    ASSERT_TRUE(avi.CloseAvi());
    EXPECT_EQ(big.Width(), 80);   // the caller's bitmaps are left alone

    const QByteArray decoded = DecodeFramesBgr(P("sizes.avi"), 2, Dir);
    ASSERT_EQ(decoded.size(), 2 * 64 * 48 * 3);
    for (int y = 0; y < 48; ++y) {
        const QByteArray bigRow = decoded.mid(y * 64 * 3, 64 * 3);
        // The cut keeps the left 64 pixels, 192 of the 240 bytes of a row, and the top 48 rows. A
        // scaled picture would not match byte for byte, which is why the raw encoder is used.
        EXPECT_EQ(bigRow, QByteArray(reinterpret_cast<const char*>(big.ScanLine(y)), 64 * 3)) << y;
        // The second picture starts after the 48 rows of the first, so its row y is row 48 + y of
        // the decoded data.
        const QByteArray smallRow = decoded.mid((48 + y) * 64 * 3, 64 * 3);
        if (y < 30) {
            EXPECT_EQ(smallRow.left(40 * 3), QByteArray(reinterpret_cast<const char*>(small.ScanLine(y)), 40 * 3));
            // The 40 drawn pixels are followed by 24 white ones, 72 bytes of 0xFF; from row 30 on
            // the whole row is white.
            EXPECT_EQ(smallRow.mid(40 * 3), QByteArray(24 * 3, '\xFF')) << y;
        } else {
            EXPECT_EQ(smallRow, QByteArray(64 * 3, '\xFF')) << y;
        }
    }
}

TEST_F(AviWriterTest, EncodingOnAWorkerWritesTheSameFile)
{
    // Frames that change, with a key frame interval of the encoder's own.
    for (TAviCodec codec : {TAviCodec::Mjpeg, TAviCodec::Mpeg4Xvid, TAviCodec::RawBgr24}) {
        SCOPED_TRACE(static_cast<int>(codec));
        QString error;
        ASSERT_TRUE(WriteAvi(P("here.avi"), codec, 176, 144, 25, 1, 40, &error)) << error.toStdString();
        // Quality and pictures repeat their defaults here just to reach the last argument,
        // onWorker.
        ASSERT_TRUE(WriteAvi(P("worker.avi"), codec, 176, 144, 25, 1, 40, &error, 75, {}, true))
            << error.toStdString();
        const QByteArray here = ReadTestFile(P("here.avi"));
        // At least 100 bytes a frame; without this floor two empty reads would count as the same
        // file.
        EXPECT_GT(here.size(), 40 * 100);
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both files in full on a
        // mismatch.
        EXPECT_TRUE(here == ReadTestFile(P("worker.avi")));
    }
}

TEST_F(AviWriterTest, FramesFromRowsWriteTheSameFileAsBitmaps)
{
    // Rows made on demand, for every frame or for every other one, against
    // the same pictures as bitmaps; odd sizes give an odd last row and column
    // to the colour conversion.
    enum class Feed { Bitmaps, Rows, Alternating };
    // Writes twelve frames in the given way and returns the bytes of the file. Failures are
    // reported here with EXPECT, since a lambda that returns a value cannot use ASSERT.
    auto write = [&](const QString& file, TAviCodec codec, int width, int height, bool onWorker, Feed feed) {
        TqzAviClass avi;
        avi.EncodeOnWorker = onWorker;
        bool ok = avi.CreateAvi(file, width, height, 1, PixelFormat::pf24bit, 25);
        avi.CompressOptions.Codec = codec;
        ok = ok && avi.SetCompressor();
        for (int i = 0; ok && i < 12; ++i) {
            const Bitmap picture = MakeTestFrame(width, height, i);
            // Alternating gives the even frames as bitmaps and the odd ones as rows, so a change
            // of path between two frames is tested as well.
            if (feed == Feed::Bitmaps || (feed == Feed::Alternating && i % 2 == 0))
                ok = avi.AddFrame(picture);
            else
                ok = avi.AddFrameRows([&](int y, std::uint8_t* bgr) {
                    // Writes exactly the pixels of the row, 525 bytes at width 175, with no
                    // padding after them. The callback refers to picture and width, so it may be
                    // called only during this pass of the loop.
                    std::memcpy(bgr, picture.ScanLine(y), static_cast<std::size_t>(width) * 3);
                });
        }
        ok = avi.CloseAvi() && ok;
        EXPECT_TRUE(ok) << avi.ErrorText.toStdString();
        return ReadTestFile(file);
    };
    for (TAviCodec codec : {TAviCodec::Mjpeg, TAviCodec::Mpeg4Xvid, TAviCodec::RawBgr24}) {
        for (const auto& [width, height] : {std::pair{176, 144}, std::pair{175, 143}}) {
            for (const bool onWorker : {false, true}) {
                SCOPED_TRACE(::testing::Message() << static_cast<int>(codec) << " " << width << "x" << height
                                                  << (onWorker ? " on the worker" : " here"));
                // The file made from bitmaps is the measure for the two written below with the
                // same codec, size and worker setting.
                const QByteArray bitmaps = write(P("bitmaps.avi"), codec, width, height, onWorker, Feed::Bitmaps);
                EXPECT_GT(bitmaps.size(), 12 * 100);
                EXPECT_TRUE(bitmaps == write(P("rows.avi"), codec, width, height, onWorker, Feed::Rows));
                EXPECT_TRUE(bitmaps == write(P("mixed.avi"), codec, width, height, onWorker, Feed::Alternating));
            }
        }
    }
}

TEST_F(AviWriterTest, FramesFromRowsNeedAnOpenVideoAndARowMaker)
{
    TqzAviClass avi;
    // Fills one pixel only, which is enough here: the one call that gets this row maker has to be
    // refused.
    const auto row = [](int, std::uint8_t* bgr) { std::memset(bgr, 0, 3); };
    EXPECT_FALSE(avi.AddFrameRows(row));
    EXPECT_EQ(avi.ErrorText, AvErrorText(AVERROR(EINVAL)));
    ASSERT_TRUE(avi.CreateAvi(P("rows.avi"), 16, 16, 1, PixelFormat::pf24bit, 25));
    avi.CompressOptions.Codec = TAviCodec::RawBgr24;
    ASSERT_TRUE(avi.SetCompressor());
    // Clearing the text shows that the error checked below was set by the next call and is not
    // left from the first.
    avi.ErrorText.clear();
    EXPECT_FALSE(avi.AddFrameRows({}));
    EXPECT_EQ(avi.ErrorText, AvErrorText(AVERROR(EINVAL)));
    // A refused frame is not counted, and the open video can still be closed without an error.
    EXPECT_EQ(avi.FrameNumber, 0);
    EXPECT_TRUE(avi.CloseAvi());
}

TEST_F(AviWriterTest, AFullDiskFailsTheVideoOnEitherPath)
{
    constexpr int Frames = 30;
    // The size of the whole file, written without a limit.
    QString error;
    ASSERT_TRUE(WriteAvi(P("whole.avi"), TAviCodec::RawBgr24, 96, 64, 25, 1, Frames, &error))
        << error.toStdString();
    const qint64 whole = QFileInfo(P("whole.avi")).size();
    // The pixels alone take 30 * 18432 = 552960 bytes; headers and index must come on top. Raw
    // pictures are used because their size is the same for each frame, which makes the limits
    // below predictable.
    ASSERT_GT(whole, Frames * 96 * 64 * 3);

    // The file's writes are buffered, so a failure may show some frames
    // later; a disk that fills early stops the video before its end.
    struct Case { const char* name; qint64 limit; bool written; bool stopsEarly; };
    // At 8 bytes below the whole size the pictures fit and the end of the file does not, so only
    // the close may notice. The exact size must still succeed. For the midway case no early stop
    // is demanded, as a late failure is allowed there.
    const Case cases[] = {
        {"early", whole / 5, false, true},
        {"midway", whole / 2, false, false},
        {"at the index", whole - 8, false, false},
        {"room enough", whole, true, false},
    };
    for (const bool onWorker : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (onWorker ? " on the worker" : " here"));
            const QString file = P("full.avi");
            TqzAviClass avi;
            avi.EncodeOnWorker = onWorker;
            bool closed = false;
            int accepted = 0;
            {
                // The limit lives in this inner block, which reaches past CloseAvi because closing
                // still writes buffered data and the index. The checks after the block run without
                // it.
                FileSizeLimit full(static_cast<unsigned long long>(c.limit));
                ASSERT_TRUE(avi.CreateAvi(file, 96, 64, 1, PixelFormat::pf24bit, 25));
                avi.CompressOptions.Codec = TAviCodec::RawBgr24;
                ASSERT_TRUE(avi.SetCompressor());
                // accepted is both the number of frames taken and the index of the next; the first
                // refusal ends the loop without counting that frame.
                while (accepted < Frames && avi.AddFrame(MakeTestFrame(96, 64, accepted)))
                    ++accepted;
                closed = avi.CloseAvi();
            }
            // The failure may come from AddFrame or from CloseAvi, so the video counts as written
            // only if all frames were taken and the close succeeded.
            EXPECT_EQ(accepted == Frames && closed, c.written) << accepted;
            if (!c.written) {
                // EFBIG is the system's error for a write past a file size limit. Its text must
                // survive until after the close, from the worker too.
                EXPECT_EQ(avi.ErrorText, AvErrorText(AVERROR(EFBIG)));
            }
            if (c.stopsEarly) {
                EXPECT_LT(accepted, Frames);
                // The early limit is more than 110592 bytes, room for at least 6 pictures. Three
                // fewer are allowed, so at least 3 frames must have been taken before the stop.
                EXPECT_GE(accepted, c.limit / (96 * 64 * 3) - 3);
            }
        }
    }
}

TEST_F(AviWriterTest, CreateReplacesAReadOnlyFile)
{
    ASSERT_TRUE(WriteTestFile(P("old.avi"), "old contents"));
    // With read permission only, opening the file for writing would normally be refused, so the
    // old file has to give way to a new one.
    QFile::setPermissions(P("old.avi"), QFile::ReadOwner);
    ASSERT_TRUE(WriteAvi(P("old.avi"), TAviCodec::Mjpeg, 32, 32, 25, 1, 2));
    EXPECT_EQ(IntField(FirstStream(ProbeStreams(P("old.avi")), "video"), "nb_read_frames"), 2);
}

TEST_F(AviWriterTest, CancelledCompressorLeavesNothingToWrite)
{
    // SetCompressor is left out, which is the state after a cancelled choice of compressor. Frames
    // are refused then, yet the close succeeds and no file remains.
    TqzAviClass avi;
    ASSERT_TRUE(avi.CreateAvi(P("cancel.avi"), 32, 32, 1, PixelFormat::pf24bit, 25));
    EXPECT_FALSE(avi.AddFrame(MakeTestFrame(32, 32, 0)));
    EXPECT_TRUE(avi.CloseAvi());
    EXPECT_FALSE(QFileInfo::exists(P("cancel.avi")));
    EXPECT_TRUE(avi.CloseAvi());   // twice is harmless

    // The three calls fail for a width of 0, a scale of 0 and a folder that does not exist. With
    // no video open, SetCompressor must fail as well.
    TqzAviClass bad;
    EXPECT_FALSE(bad.CreateAvi(P("zero.avi"), 0, 32, 1, PixelFormat::pf24bit, 25));
    EXPECT_FALSE(bad.CreateAvi(P("rate.avi"), 32, 32, 0, PixelFormat::pf24bit, 25));
    EXPECT_FALSE(bad.CreateAvi(P("no-folder/x.avi"), 32, 32, 1, PixelFormat::pf24bit, 25));
    EXPECT_FALSE(bad.SetCompressor());
}

TEST_F(AviWriterTest, MergeCopiesVideoAndSound)
{
    // 25 frames at 25 a second last 1.0 second, just as long as the tones made below.
    ASSERT_TRUE(WriteAvi(P("silent.avi"), TAviCodec::Mjpeg, 64, 48, 25, 1, 25));
    ASSERT_TRUE(MakeToneFile(P("tone.wav"), 1.0));
    ASSERT_TRUE(MakeToneFile(P("tone.mp3"), 1.0, {"-c:a", "libmp3lame"}));
    // MP3 in AVI carries no note of the encoder's delay and padding, so its
    // decoded length is longer by those samples.
    struct Case { const char* sound; const char* codec; double tolerance; };
    for (const Case& c : {Case{"tone.wav", "pcm_s16le", 0.001}, {"tone.mp3", "mp3", 0.06}}) {
        SCOPED_TRACE(c.sound);
        const QString target = P(QString("merged-%1.avi").arg(c.sound));
        TqzAviClass avi;
        std::vector<int> percents;
        // The callback gets cont as true and can stop the save by setting it to false; left alone,
        // the save goes on.
        avi.OnSaveProgress = [&](TqzAviClass* sender, int percent, bool& cont) {
            EXPECT_EQ(sender, &avi);
            EXPECT_TRUE(cont);
            percents.push_back(percent);
        };
        ASSERT_TRUE(avi.OpenMergeSources(P("silent.avi"), P(c.sound))) << avi.ErrorText.toStdString();
        EXPECT_EQ(avi.StreamCount, 2);
        ASSERT_TRUE(avi.SaveAs(target, NoStop)) << avi.ErrorText.toStdString();
        EXPECT_TRUE(TqzAviClass::IsRiffFile(target));

        const QJsonArray streams = ProbeStreams(target);
        const QJsonObject video = FirstStream(streams, "video");
        const QJsonObject audio = FirstStream(streams, "audio");
        EXPECT_EQ(video.value("codec_name").toString(), "mjpeg");
        EXPECT_EQ(video.value("r_frame_rate").toString(), "25/1");
        EXPECT_EQ(IntField(video, "nb_read_frames"), 25);
        EXPECT_EQ(audio.value("codec_name").toString(), c.codec);
        EXPECT_NEAR(DecodedAudioSeconds(target, Dir), 1.0, c.tolerance);
        ASSERT_FALSE(percents.empty());
        // Strictly rising values also mean that no percentage is reported twice.
        for (std::size_t i = 1; i < percents.size(); ++i)
            EXPECT_GT(percents[i], percents[i - 1]);
        // The complete file is the whole of the work.
        EXPECT_EQ(percents.back(), 100);
    }
}

TEST_F(AviWriterTest, MergeIntoItsOwnVideoFile)
{
    ASSERT_TRUE(WriteAvi(P("clip.avi"), TAviCodec::RawBgr24, 32, 32, 25, 1, 10));
    ASSERT_TRUE(MakeToneFile(P("tone.wav"), 0.4));
    TqzAviClass avi;
    ASSERT_TRUE(avi.OpenMergeSources(P("clip.avi"), P("tone.wav")));
    // The target is also the source of the video. Writing straight into it would destroy the
    // frames before they are copied, so the result has to be built elsewhere and put in place at
    // the end.
    ASSERT_TRUE(avi.SaveAs(P("clip.avi"), NoStop)) << avi.ErrorText.toStdString();
    const QJsonArray streams = ProbeStreams(P("clip.avi"));
    EXPECT_EQ(IntField(FirstStream(streams, "video"), "nb_read_frames"), 10);
    EXPECT_EQ(CountStreams(streams, "audio"), 1);
    // The finished file must be readable for its owner, whatever permissions it was built with.
    EXPECT_EQ(QFileInfo(P("clip.avi")).permissions() & QFile::ReadOwner, QFile::ReadOwner);
    // No work file with ".qzavi" in its name may remain; Hidden is needed to list names that begin
    // with a dot.
    EXPECT_EQ(QDir(Dir).entryList(QDir::Hidden | QDir::Files).filter(".qzavi").size(), 0);
}

TEST_F(AviWriterTest, StoppedSaveFailsAndKeepsTheOldTarget)
{
    ASSERT_TRUE(WriteAvi(P("clip.avi"), TAviCodec::Mjpeg, 32, 32, 25, 1, 25));
    ASSERT_TRUE(MakeToneFile(P("tone.wav"), 1.0));
    ASSERT_TRUE(WriteTestFile(P("target.avi"), "previous"));
    TqzAviClass avi;
    // Goes on at 39 percent and stops from 40 on, so the save ends with part of the data copied.
    avi.OnSaveProgress = [](TqzAviClass*, int percent, bool& cont) { cont = percent < 40; };
    ASSERT_TRUE(avi.OpenMergeSources(P("clip.avi"), P("tone.wav")));
    EXPECT_FALSE(avi.SaveAs(P("target.avi"), NoStop));
    EXPECT_FALSE(avi.ErrorText.isEmpty());
    // The old file must be unchanged byte for byte, so the target may not be touched before the
    // new file is complete.
    EXPECT_EQ(ReadTestFile(P("target.avi")), QByteArray("previous"));
    EXPECT_EQ(QDir(Dir).entryList(QDir::Hidden | QDir::Files).filter(".qzavi").size(), 0);
    // The sources were released: a second save has nothing to write.
    EXPECT_FALSE(avi.SaveAs(P("again.avi"), NoStop));
    EXPECT_FALSE(QFileInfo::exists(P("again.avi")));
}

TEST_F(AviWriterTest, BadMergeSourcesFailWithTheirText)
{
    ASSERT_TRUE(WriteAvi(P("clip.avi"), TAviCodec::Mjpeg, 64, 48, 25, 1, 25));
    ASSERT_TRUE(MakeToneFile(P("tone.wav"), 1.0));
    const QByteArray clip = ReadTestFile(P("clip.avi"));
    ASSERT_TRUE(WriteTestFile(P("empty.avi"), {}));
    ASSERT_TRUE(WriteTestFile(P("text.avi"), "Just some words, not a video.\n"));
    // The first 100 bytes begin like an AVI file but end inside its headers, so unlike text.avi it
    // fails only after a good start.
    ASSERT_TRUE(WriteTestFile(P("head.avi"), clip.left(100)));
    ASSERT_TRUE(WriteTestFile(P("empty.wav"), {}));
    ASSERT_TRUE(WriteTestFile(P("text.wav"), "Just some words, not a sound.\n"));

    struct Case { const char* video; const char* sound; const char* text; };
    // Two failures are told apart for each source: a file that cannot be opened, and one that
    // opens but lacks the wanted stream. For the second, the silent clip serves as the sound and
    // the tone as the video.
    const Case cases[] = {
        {"missing.avi", "missing.wav", "打开音频文件失败！"},   // the sound is opened first
        {"clip.avi", "missing.wav", "打开音频文件失败！"},
        {"clip.avi", "empty.wav", "打开音频文件失败！"},
        {"clip.avi", "text.wav", "打开音频文件失败！"},
        {"clip.avi", "clip.avi", "获取音频数据流失败！"},
        {"missing.avi", "tone.wav", "打开视频文件失败！"},
        {"empty.avi", "tone.wav", "打开视频文件失败！"},
        {"text.avi", "tone.wav", "打开视频文件失败！"},
        {"head.avi", "tone.wav", "打开视频文件失败！"},
        {"tone.wav", "tone.wav", "获取视频数据流失败！"},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that an error text from the case before cannot make this
        // one pass.
        TqzAviClass avi;
        EXPECT_FALSE(avi.OpenMergeSources(P(c.video), P(c.sound))) << c.video << " + " << c.sound;
        EXPECT_EQ(avi.ErrorText, QString(c.text)) << c.video << " + " << c.sound;
        // After a failed open there is nothing to save, so SaveAs must fail and leave no file
        // behind.
        EXPECT_FALSE(avi.SaveAs(P("never.avi"), NoStop));
        EXPECT_FALSE(QFileInfo::exists(P("never.avi")));
    }
}

TEST_F(AviWriterTest, TruncatedVideoFailsTheSave)
{
    ASSERT_TRUE(WriteAvi(P("clip.avi"), TAviCodec::Mjpeg, 64, 48, 25, 1, 25));
    ASSERT_TRUE(MakeToneFile(P("tone.wav"), 1.0));
    const QByteArray clip = ReadTestFile(P("clip.avi"));
    // Three fifths of the bytes keep the headers and the first frames but lose the rest and the
    // index at the end.
    ASSERT_TRUE(WriteTestFile(P("cut.avi"), clip.left(clip.size() * 3 / 5)));
    // The headers are whole, so the file opens; the frame cut in two is found
    // while copying.
    TqzAviClass avi;
    ASSERT_TRUE(avi.OpenMergeSources(P("cut.avi"), P("tone.wav")));
    EXPECT_FALSE(avi.SaveAs(P("merged.avi"), NoStop));
    EXPECT_FALSE(avi.ErrorText.isEmpty());
    // The part copied before the failure must not be left under the target's name.
    EXPECT_FALSE(QFileInfo::exists(P("merged.avi")));
}

TEST_F(AviWriterTest, RiffTest)
{
    ASSERT_TRUE(WriteAvi(P("clip.avi"), TAviCodec::RawBgr24, 16, 16, 25, 1, 1));
    ASSERT_TRUE(MakeToneFile(P("tone.wav"), 0.1));
    // Begins with RIFF but names WAVE as its type, so a check of the first four bytes alone would
    // wrongly accept it.
    ASSERT_TRUE(WriteTestFile(P("text.avi"), "RIFF....WAVEfmt and more text"));
    // Ends before the twelve bytes in which RIFF, the size and the type stand, so the type cannot
    // be read in full.
    ASSERT_TRUE(WriteTestFile(P("short.avi"), "RIFF\x10\0\0\0AV"));
    ASSERT_TRUE(WriteTestFile(P("empty.avi"), {}));
    struct Case { const char* file; bool riff; };
    for (const Case& c : {Case{"clip.avi", true}, {"tone.wav", false}, {"text.avi", false}, {"short.avi", false},
                          {"empty.avi", false}, {"missing.avi", false}})
        EXPECT_EQ(TqzAviClass::IsRiffFile(P(c.file)), c.riff) << c.file;
}

TEST(AviCompressorDialog, OffersTheAviEncodersAndReturnsTheChoice)
{
    TAviCompressorDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Video Compression");
    ASSERT_GE(dialog.ComboBox1->count(), 3);
    for (TAviCodec codec : {TAviCodec::Mjpeg, TAviCodec::Mpeg4Xvid, TAviCodec::RawBgr24})
        EXPECT_TRUE(Offered(codec));

    // MPEG-4 uses both quality and key frames, so all three controls must be enabled, and the
    // values set must come back unchanged.
    const TAviCompressorOptions chosen{TAviCodec::Mpeg4Xvid, 40, 25};
    dialog.SetOptions(chosen);
    EXPECT_TRUE(dialog.TrackBar1->isEnabled());
    EXPECT_TRUE(dialog.CheckBox1->isEnabled());
    EXPECT_TRUE(dialog.SpinEdit1->isEnabled());
    TAviCompressorOptions back = dialog.Options();
    EXPECT_EQ(back.Codec, chosen.Codec);
    EXPECT_EQ(back.Quality, 40);
    EXPECT_EQ(back.KeyFrameEvery, 25);

    // Without the check mark the interval is returned as 0, not as the 25 still set before, and
    // the number field is disabled.
    dialog.CheckBox1->setChecked(false);
    EXPECT_FALSE(dialog.SpinEdit1->isEnabled());
    EXPECT_EQ(dialog.Options().KeyFrameEvery, 0);

    // Raw pictures have neither a quality nor a choice of key frames, so both controls are
    // switched off.
    dialog.SetOptions({TAviCodec::RawBgr24, 75, 0});
    EXPECT_FALSE(dialog.TrackBar1->isEnabled());
    EXPECT_FALSE(dialog.CheckBox1->isEnabled());
    EXPECT_EQ(dialog.Options().Codec, TAviCodec::RawBgr24);
}

TEST(AviCompressorDialog, ChooseCompressorConfirmedOrCancelled)
{
    TqzAviClass avi;
    avi.CompressOptions.Codec = TAviCodec::RawBgr24;
    // The modal dialog blocks ChooseCompressor until it is closed. The timer is therefore started
    // first; it fires in the dialog's own event loop and makes the choice from there.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TAviCompressorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->ComboBox1->setCurrentIndex(1);
        dialog->accept();
    });
    EXPECT_TRUE(avi.ChooseCompressor(nullptr));
    // Index 1 of the box must mean entry 1 of the list, so the dialog has to show the encoders in
    // the order of AviCompressorList.
    EXPECT_EQ(avi.CompressOptions.Codec, AviCompressorList()[1].Codec);

    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            qobject_cast<QDialog*>(dialog)->reject();
    });
    // Copied after the first choice, so this checks that a cancelled dialog keeps the codec
    // confirmed before.
    const TAviCompressorOptions before = avi.CompressOptions;
    EXPECT_FALSE(avi.ChooseCompressor(nullptr));
    EXPECT_EQ(avi.CompressOptions.Codec, before.Codec);
}
