// The MPEG writer: every output is read back with ffprobe and ffmpeg. The
// presets must carry their size, frame rate, bit rates, codec and stream
// layout; every frame written must come back; copied music must be as long
// as the video.
#include "media/MpegWriter.h"
#include "media/TForm47.h"
#include "tests/media/WriterProbe.h"

#include <QComboBox>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Values of the first MPEG video sequence header in a file.
struct SequenceHeader {
    bool Found = false;
    int Width = 0;
    int Height = 0;
    int BitRateField = 0;   // units of 400 bit/s
    int VbvField = 0;       // units of 16 kbit
};

// Reads the header bytes directly, which gives the bit rate and buffer fields as stored. Found
// stays false when there is no header or the file ends inside it.
SequenceHeader ReadSequenceHeader(const QByteArray& file)
{
    SequenceHeader h;
    // The length is given explicitly because the start code begins with null bytes; taken as a C
    // string it would be empty.
    const qsizetype at = file.indexOf(QByteArray("\x00\x00\x01\xB3", 4));
    // Twelve bytes are the four of the start code and the eight that b(0) to b(7) read.
    if (at < 0 || at + 12 > file.size())
        return h;
    const auto b = [&](int i) { return static_cast<std::uint8_t>(file[at + 4 + i]); };
    h.Found = true;
    // Width and height are 12 bits each and share the middle byte. The bytes 16 01 20 (hex) give
    // 0x160 = 352 and 0x120 = 288.
    h.Width = (b(0) << 4) | (b(1) >> 4);
    h.Height = ((b(1) & 0x0F) << 8) | b(2);
    // The bit rate has 18 bits spread over three bytes: 2, 0xCE and the top two bits of 0xE0 give
    // 2048 + 824 + 3 = 2875, which is 1150000 / 400.
    h.BitRateField = (b(4) << 10) | (b(5) << 2) | (b(6) >> 6);
    // The mask drops the marker bit between the two fields. For a value of 112 the low five bits
    // of b(6) are 3 and the top five of b(7) are 16: 3 * 32 + 16.
    h.VbvField = ((b(6) & 0x1F) << 5) | (b(7) >> 3);
    return h;
}

// The mux rate (units of 50 bytes/s) of the pack header at the offset, -1
// when no pack header starts there.
int PackMuxRate(const QByteArray& file, qsizetype at)
{
    // An MPEG-2 pack header takes 14 bytes. The shorter MPEG-1 header is held to the same limit,
    // so a header in the last few bytes of a file is not recognised.
    if (at + 14 > file.size() || file.mid(at, 4) != QByteArray("\x00\x00\x01\xBA", 4))
        return -1;
    const auto b = [&](int i) { return static_cast<std::uint8_t>(file[at + i]); };
    // The two top bits after the start code are 01 in MPEG-2. The rate has 22 bits in both kinds
    // but sits one byte later here: 01 89 C3 (hex) gives 16384 + 8768 + 48 = 25200.
    if ((b(4) & 0xC0) == 0x40)   // MPEG-2 program stream
        return (b(10) << 14) | (b(11) << 6) | (b(12) >> 2);
    // In MPEG-1 the rate lies between two marker bits, which the mask and the shift remove: 80 1B
    // 91 (hex) gives 27 * 128 + 72 = 3528.
    return ((b(9) & 0x7F) << 15) | (b(10) << 7) | (b(11) >> 1);
}

// Writes frames of the writer's size; false as soon as one fails.
bool WriteFrames(TqzMpegWrite& writer, int count, int first = 0)
{
    // Pictures are numbered from first, so a later batch carries on the sequence instead of
    // repeating it.
    for (int i = first; i < first + count; ++i)
        if (!writer.AddBitmap(MakeTestFrame(writer.Width, writer.Height, i)))
            return false;
    return true;
}

} // namespace

class MpegWriterTest : public ::testing::Test {
protected:
    void SetUp() override { Dir = MakeTestDir("mpegwrite"); }
    QString P(const QString& name) const { return Dir + "/" + name; }
    QString Dir;
};

TEST_F(MpegWriterTest, PresetsCarryTheirStandardSettings)
{
    struct Case {
        int preset;
        const char* codec;
        int width, height;
        const char* rate;
        const char* rateField;     // which ffprobe field shows the video bit rate
        qint64 bitRate;
        int packetSize;
        int muxRate;               // 0: the muxer's own
        int sequenceBitRate;       // 400 bit/s units
        int vbv;                   // 16 kbit units
        bool scanOffset;
    };
    // The header values follow from the bit rates: 2516000 / 400 = 6290 and 9000000 / 400 = 22500.
    // A buffer value of 112 means 112 * 16384 = 1835008 bits.
    const Case cases[] = {
        {0, "mpeg1video", 352, 288, "25/1", "bit_rate", 1150000, 2324, 3528, 2875, 20, false},
        {1, "mpeg1video", 352, 240, "30000/1001", "bit_rate", 1150000, 2324, 3528, 2875, 20, false},
        {2, "mpeg2video", 480, 576, "25/1", "max_bit_rate", 2516000, 2324, 0, 6290, 112, true},
        {3, "mpeg2video", 480, 480, "24000/1001", "max_bit_rate", 2516000, 2324, 0, 6290, 112, true},
        {4, "mpeg2video", 720, 576, "25/1", "max_bit_rate", 9000000, 2048, 25200, 22500, 112, false},
        {5, "mpeg2video", 720, 480, "30000/1001", "max_bit_rate", 9000000, 2048, 25200, 22500, 112, false},
    };
    const int frames = 15;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        const QString file = P(QString("preset%1.mpg").arg(c.preset));
        TqzMpegWrite writer;
        writer.SetPreset(static_cast<std::uint8_t>(c.preset));
        EXPECT_EQ(writer.Width, c.width);
        EXPECT_EQ(writer.Height, c.height);
        writer.SetWidth(100);        // ignored outside the custom presets
        // That this call is ignored shows only later, when ffprobe reports the preset's own frame
        // rate.
        writer.SetFrameRate(12);
        EXPECT_EQ(writer.Width, c.width);
        ASSERT_TRUE(writer.Open(file)) << writer.ErrorText.toStdString();
        ASSERT_TRUE(WriteFrames(writer, frames)) << writer.ErrorText.toStdString();
        // The counter starts at -1 and holds the index of the last frame, so 15 frames leave it at
        // 14.
        EXPECT_EQ(writer.FrameCounter, frames - 1);
        // Close comes before any reading back, because it writes the frames the encoder still
        // holds.
        EXPECT_TRUE(writer.Close()) << writer.ErrorText.toStdString();

        EXPECT_EQ(ProbeFormat(file).value("format_name").toString(), "mpeg");
        const QJsonArray streams = ProbeStreams(file);
        EXPECT_EQ(CountStreams(streams, "video"), 1);
        EXPECT_EQ(CountStreams(streams, "audio"), 0);
        const QJsonObject video = FirstStream(streams, "video");
        EXPECT_EQ(video.value("codec_name").toString(), c.codec);
        EXPECT_EQ(IntField(video, "width"), c.width);
        EXPECT_EQ(IntField(video, "height"), c.height);
        EXPECT_EQ(video.value("r_frame_rate").toString(), c.rate);
        // The preset's rate shows up in bit_rate for the MPEG-1 presets and in max_bit_rate for
        // the MPEG-2 ones, so the table names the field.
        EXPECT_EQ(IntField(video, c.rateField), c.bitRate);
        // ffprobe gets this number by reading the frames, so a frame lost on the way to the file
        // would show here.
        EXPECT_EQ(IntField(video, "nb_read_frames"), frames);

        const QByteArray bytes = ReadTestFile(file);
        const SequenceHeader seq = ReadSequenceHeader(bytes);
        ASSERT_TRUE(seq.Found);
        EXPECT_EQ(seq.Width, c.width);
        EXPECT_EQ(seq.Height, c.height);
        EXPECT_EQ(seq.BitRateField, c.sequenceBitRate);
        EXPECT_EQ(seq.VbvField, c.vbv);
        // The bytes are the user data start code followed by 10 0E (hex). They must be present for
        // presets 2 and 3 and absent for the others.
        EXPECT_EQ(bytes.contains(QByteArray("\x00\x00\x01\xB2\x10\x0E", 6)), c.scanOffset);
        // Every sector of the preset's size is a pack with the preset's mux
        // rate, or a padding sector of zeros.
        ASSERT_GT(bytes.size(), c.packetSize);
        // Where the table gives no mux rate, the first pack sets the value that the others must
        // repeat. If the file did not begin with a pack this would be -1, which no pack matches.
        const int firstMux = PackMuxRate(bytes, 0);
        int packs = 0;
        // The walk moves in whole sectors, for example 0, 2324, 4648, so one pack of a different
        // size would put the later ones out of step. A tail shorter than a sector is not checked.
        for (qsizetype at = 0; at + c.packetSize <= bytes.size(); at += c.packetSize) {
            const int mux = PackMuxRate(bytes, at);
            if (mux < 0) {
                EXPECT_EQ(bytes.mid(at, c.packetSize), QByteArray(c.packetSize, '\0')) << "sector at " << at;
                continue;
            }
            ++packs;
            EXPECT_EQ(mux, c.muxRate ? c.muxRate : firstMux);
        }
        // Counting the packs keeps a file made up mostly of zero sectors from passing.
        EXPECT_GT(packs, 2);

        // The picture comes back as it was drawn (orientation and colours).
        const QByteArray decoded = DecodeFramesBgr(file, 1, Dir);
        // The limit on the mean difference leaves room for the loss of the coding; an exact match
        // cannot be expected.
        EXPECT_LT(MeanAbsDiff(decoded, PackedBgr(MakeTestFrame(c.width, c.height, 0))), 8.0);
    }
}

TEST_F(MpegWriterTest, FramesHeldBackByTheEncoderAreWritten)
{
    // With one to three frames the loop never flushes, so Close alone has to bring them out. The
    // longer runs also flush on the way.
    for (int frames : {1, 2, 3, 13, 26}) {
        SCOPED_TRACE(frames);
        const QString file = P(QString("held%1.mpg").arg(frames));
        TqzMpegWrite writer;
        writer.SetPreset(4);
        ASSERT_TRUE(writer.Open(file));
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(writer.AddBitmap(MakeTestFrame(720, 576, i)));
            // A flush falls after every fifth frame. With 26 frames that is after indexes 4, 9,
            // 14, 19 and 24, which leaves the last frame to Close. Flushing must neither lose
            // frames nor stop the encoder from taking more.
            if (i % 5 == 4)
                writer.FlushEncoder();
        }
        EXPECT_TRUE(writer.Close());
        EXPECT_EQ(IntField(FirstStream(ProbeStreams(file), "video"), "nb_read_frames"), frames);
    }
}

TEST_F(MpegWriterTest, CopiedMusicIsAsLongAsTheVideo)
{
    struct Case { int preset; const char* file; QStringList codecArgs; const char* codec; };
    // The music is copied, not encoded again, so the output must have the codec of the input file.
    const Case cases[] = {
        {0, "tone.mp2", {"-c:a", "mp2", "-b:a", "224k"}, "mp2"},
        {4, "tone.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, "mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(MakeToneFile(P(c.file), 3.0, c.codecArgs));
        const QString out = P(QString("music%1.mpg").arg(c.preset));
        TqzMpegWrite writer;
        writer.SetPreset(static_cast<std::uint8_t>(c.preset));
        writer.HasAudio = true;
        writer.AudioFile = P(c.file);
        ASSERT_TRUE(writer.Open(out)) << writer.ErrorText.toStdString();
        // Open clears HasAudio when the music cannot be used, so the flag has to be looked at
        // again after Open.
        EXPECT_TRUE(writer.HasAudio);
        EXPECT_GE(writer.AudioInputStream, 0);
        // Three batches of ten frames, each followed by its ten frames of music.
        const int batch = 10;
        for (int b = 0; b < 3; ++b) {
            ASSERT_TRUE(WriteFrames(writer, batch, b * batch));
            // The argument is the length of music to add in this call, not a position in the file:
            // ten frames at 25 a second are 400 ms, and three such calls give the 1.2 seconds of
            // the video.
            EXPECT_TRUE(writer.CopyAudioUntil(static_cast<int>(std::lround(batch * 1000.0 / 25))));
        }
        EXPECT_TRUE(writer.Close());

        const QJsonArray streams = ProbeStreams(out);
        const QJsonObject video = FirstStream(streams, "video");
        const QJsonObject audio = FirstStream(streams, "audio");
        EXPECT_EQ(IntField(video, "nb_read_frames"), 3 * batch);
        ASSERT_FALSE(audio.isEmpty());
        EXPECT_EQ(audio.value("codec_name").toString(), c.codec);
        const double videoSeconds = 3 * batch / 25.0;
        // An MPEG-1 audio frame of layer II or III holds 1152 samples. At 44100 Hz that is about
        // 26 ms, so 1.2 seconds take some 46 frames.
        const double audioSeconds = IntField(audio, "nb_read_frames") * 1152.0 / IntField(audio, "sample_rate");
        // Music can be cut only at whole audio frames, so a difference of up to one video frame,
        // 40 ms, is accepted.
        EXPECT_NEAR(audioSeconds, videoSeconds, 1.0 / 25) << audioSeconds;
    }
}

TEST_F(MpegWriterTest, MusicThatCannotServeIsDropped)
{
    ASSERT_TRUE(WriteTestFile(P("empty.mp3"), {}));
    ASSERT_TRUE(WriteTestFile(P("text.mp3"), "Not a sound file.\n"));
    // A valid media file that has no sound must be treated like an unreadable one.
    ASSERT_TRUE(MakeTestVideoFile(P("silent.avi"), 5, {"-c:v", "mjpeg"}));
    for (const char* music : {"missing.mp3", "empty.mp3", "text.mp3", "silent.avi"}) {
        SCOPED_TRACE(music);
        const QString out = P(QString("nomusic-%1.mpg").arg(music));
        TqzMpegWrite writer;
        writer.HasAudio = true;
        writer.AudioFile = P(music);
        // Unusable music does not make Open fail. The caller learns of it from HasAudio and
        // AudioInputStream, and the video is written without sound.
        ASSERT_TRUE(writer.Open(out)) << writer.ErrorText.toStdString();
        EXPECT_FALSE(writer.HasAudio);
        EXPECT_EQ(writer.AudioInputStream, -1);
        ASSERT_TRUE(WriteFrames(writer, 5));
        // False here only means that no music was copied; the writer still closes normally and
        // keeps its five frames.
        EXPECT_FALSE(writer.CopyAudioUntil(200));
        EXPECT_TRUE(writer.Close());
        const QJsonArray streams = ProbeStreams(out);
        EXPECT_EQ(CountStreams(streams, "audio"), 0);
        EXPECT_EQ(IntField(FirstStream(streams, "video"), "nb_read_frames"), 5);
    }
}

TEST_F(MpegWriterTest, TruncatedMusicEndsEarlyWithoutHarm)
{
    ASSERT_TRUE(MakeToneFile(P("tone.mp2"), 3.0, {"-c:a", "mp2"}));
    const QByteArray whole = ReadTestFile(P("tone.mp2"));
    // A fifth of three seconds is 0.6 s of sound.
    ASSERT_TRUE(WriteTestFile(P("cut.mp2"), whole.left(whole.size() / 5 + 7)));   // about 0.6 s, mid-frame
    TqzMpegWrite writer;
    writer.HasAudio = true;
    writer.AudioFile = P("cut.mp2");
    ASSERT_TRUE(writer.Open(P("cut.mpg")));
    ASSERT_TRUE(writer.HasAudio);
    std::vector<bool> results;
    for (int b = 0; b < 3; ++b) {
        ASSERT_TRUE(WriteFrames(writer, 10, b * 10));
        // The calls ask for 400 ms each. The first gets them in full, the second finds only about
        // 200 ms and still returns true, and the third finds nothing.
        results.push_back(writer.CopyAudioUntil(400));
    }
    // The first batch copies; the music runs out in the second; then nothing is left.
    EXPECT_EQ(results, (std::vector<bool>{true, true, false}));
    // The input stream is given up once the music has run out, but the output keeps the audio
    // stream it was opened with, as the last check shows.
    EXPECT_EQ(writer.AudioInputStream, -1);
    EXPECT_TRUE(writer.Close());
    const QJsonArray streams = ProbeStreams(P("cut.mpg"));
    EXPECT_EQ(IntField(FirstStream(streams, "video"), "nb_read_frames"), 30);
    EXPECT_EQ(CountStreams(streams, "audio"), 1);
}

TEST_F(MpegWriterTest, CustomPresetsFollowTheFileName)
{
    struct Case { const char* file; const char* format; double fps; const char* rate; bool globalHeader; };
    // The same preset gives an MP4 or an MPEG program stream depending on the extension. The rate
    // of 29.97 is set as 29970/1000 and reported in lowest terms as 2997/100.
    const Case cases[] = {
        {"custom.mp4", "mov,mp4,m4a,3gp,3g2,mj2", 30, "30/1", true},
        {"custom.mpg", "mpeg", 30, "30/1", false},
        {"ntsc.mp4", "mov,mp4,m4a,3gp,3g2,mj2", 29.97, "2997/100", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TqzMpegWrite writer;
        // The preset has to come first, because the setters for size and frame rate take effect
        // only in a custom preset.
        writer.SetPreset(6);
        writer.SetWidth(320);
        writer.SetHeight(240);
        writer.SetFrameRate(c.fps);
        // SetBitRate takes kilobits a second, while the BitRate field holds bits a second.
        writer.SetBitRate(800);
        EXPECT_EQ(writer.BitRate, 800000.0f);
        ASSERT_TRUE(writer.Open(P(c.file))) << writer.ErrorText.toStdString();
        ASSERT_TRUE(WriteFrames(writer, 12));
        EXPECT_TRUE(writer.Close());
        EXPECT_EQ(ProbeFormat(P(c.file)).value("format_name").toString(), c.format);
        const QJsonObject video = FirstStream(ProbeStreams(P(c.file), true), "video");
        EXPECT_EQ(IntField(video, "width"), 320);
        EXPECT_EQ(IntField(video, "height"), 240);
        EXPECT_EQ(video.value("r_frame_rate").toString(), c.rate);
        EXPECT_EQ(IntField(video, "nb_read_frames"), 12);
        if (c.globalHeader) {
            // MP4 keeps the codec's headers once in the container, where ffprobe reports them as
            // extradata.
            EXPECT_GT(IntField(video, "extradata_size"), 0);
        }
        const QByteArray decoded = DecodeFramesBgr(P(c.file), 1, Dir);
        EXPECT_LT(MeanAbsDiff(decoded, PackedBgr(MakeTestFrame(320, 240, 0))), 10.0);
    }
}

// Every frame rate the custom video dialog offers is written into a custom
// MPG as chosen: MPEG-1 has no code for 5 to 20 frames a second, so those are
// carried as MPEG-2 video in the same program stream.
TEST_F(MpegWriterTest, CustomMpgKeepsEveryRateTheOptionsDialogOffers)
{
    TForm47 form;
    // An empty list would let the loop below pass without testing anything.
    ASSERT_GT(form.Cb2->count(), 0);
    for (int i = 0; i < form.Cb2->count(); ++i) {
        form.Cb2->setCurrentIndex(i);
        // The handler is called directly so that Cb2Tag holds the rate for the new index before it
        // is read.
        form.Cb2Change();
        const int fps = form.Cb2Tag;
        SCOPED_TRACE(fps);
        const QString file = P(QStringLiteral("rate%1.mpg").arg(fps));
        TqzMpegWrite writer;
        writer.SetPreset(6);
        writer.SetWidth(320);
        writer.SetHeight(240);
        writer.SetFrameRate(fps);
        writer.SetBitRate(800);
        ASSERT_TRUE(writer.Open(file)) << writer.ErrorText.toStdString();
        ASSERT_TRUE(WriteFrames(writer, 10));
        EXPECT_TRUE(writer.Close()) << writer.ErrorText.toStdString();
        EXPECT_EQ(ProbeFormat(file).value("format_name").toString(), "mpeg");
        const QJsonObject video = FirstStream(ProbeStreams(file, true), "video");
        EXPECT_EQ(video.value("r_frame_rate").toString(), QStringLiteral("%1/1").arg(fps));
        EXPECT_EQ(IntField(video, "nb_read_frames"), 10);
        // Among the offered rates only 25 is expected as MPEG-1.
        EXPECT_EQ(video.value("codec_name").toString(), fps == 25 ? "mpeg1video" : "mpeg2video");
    }
}

TEST_F(MpegWriterTest, FrameRateAndSizeRules)
{
    TqzMpegWrite writer;
    // Before the first frame the counter is -1, so zero always means that one frame was written.
    EXPECT_EQ(writer.FrameCounter, -1);
    EXPECT_EQ(writer.OutBufferSize, 200000u);
    writer.SetPreset(6);
    struct Case { double fps; std::uint32_t num, den; };
    // A whole rate is kept over 1; other rates are multiplied by 1000 and put over 1000 without
    // reducing, so 12.5 becomes 12500/1000.
    for (const Case& c : {Case{29.97, 29970, 1000}, {30, 30, 1}, {23.976, 23976, 1000}, {12.5, 12500, 1000}}) {
        writer.SetFrameRate(c.fps);
        EXPECT_EQ(writer.RateNum, c.num) << c.fps;
        EXPECT_EQ(writer.RateDen, c.den) << c.fps;
    }
    writer.SetWidth(640);
    EXPECT_EQ(writer.Width, 640);
    // Choosing a fixed preset replaces the custom width of 640, and the two setters that follow
    // have no effect: the values stay at 720 and 25.
    writer.SetPreset(4);
    writer.SetWidth(100);
    writer.SetFrameRate(50);
    EXPECT_EQ(writer.Width, 720);
    EXPECT_EQ(writer.RateNum, 25u);
    // The buffer grows with the preset: 1835008 is 112 * 16384, the same number as the preset's
    // VBV size in bits.
    EXPECT_EQ(writer.OutBufferSize, 1835008u);
}

TEST(MpegWriterAspect, SampleAspectForDisplayAspect)
{
    struct Case { int x, y, w, h, num, den; };
    for (const Case& c : {Case{4, 3, 352, 288, 12, 11}, {4, 3, 480, 576, 8, 5}, {4, 3, 720, 576, 16, 15},
                          {16, 9, 720, 576, 64, 45}, {4, 3, 720, 480, 8, 9}, {16, 9, 1920, 1080, 1, 1},
                          {4, 3, 0, 576, 0, 1}}) {
        // The pixel aspect is (x / y) * (h / w) in lowest terms: for 4:3 at 352x288 it is
        // 1152/1056 = 12/11. A width of zero would mean dividing by zero and gives 0/1 instead.
        const TSampleAspect a = TqzMpegWrite::FindPixelAspect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(a.Num, c.num) << c.x << ":" << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(a.Den, c.den) << c.x << ":" << c.y << " " << c.w << "x" << c.h;
    }
    // No small whole fraction fits: the nearest one to (x / y) * (h / w).
    const TSampleAspect odd = TqzMpegWrite::FindPixelAspect(16, 10, 1366, 768);
    // The denominator must be positive before it is used in the division below. The value aimed at
    // is 12288/13660, about 0.8996.
    ASSERT_GT(odd.Den, 0);
    EXPECT_NEAR(static_cast<double>(odd.Num) / odd.Den, 16.0 * 768 / (10.0 * 1366), 0.01);
}

TEST_F(MpegWriterTest, WideDvdCarriesItsAspect)
{
    TqzMpegWrite writer;
    writer.SetPreset(4);
    // The aspect has to be set before Open, as the stream is set up there.
    writer.UseAspect = true;
    writer.AspectX = 16;
    writer.AspectY = 9;
    ASSERT_TRUE(writer.Open(P("wide.mpg")));
    ASSERT_TRUE(WriteFrames(writer, 3));
    EXPECT_TRUE(writer.Close());
    const QJsonObject video = FirstStream(ProbeStreams(P("wide.mpg")), "video");
    // Pixels of 64:45 widen the 720 columns to 1024, and 1024:576 is 16:9.
    EXPECT_EQ(video.value("sample_aspect_ratio").toString(), "64:45");
    EXPECT_EQ(video.value("display_aspect_ratio").toString(), "16:9");
}

TEST_F(MpegWriterTest, OtherPixelFormatsAreConverted)
{
    TqzMpegWrite writer;
    ASSERT_TRUE(writer.Open(P("formats.mpg")));
    // No preset is chosen here, so the writer's initial size of 352x288 applies.
    Bitmap wide = MakeTestFrame(352, 288, 0);
    wide.SetPixelFormat(PixelFormat::pf32bit);
    EXPECT_TRUE(writer.AddBitmap(wide));
    EXPECT_TRUE(writer.AddBitmap(MakeTestFrame(400, 300, 1)));   // larger: the top-left part
    Bitmap grey = MakeTestFrame(352, 288, 2);
    ApplyGrayPalette(grey);
    EXPECT_TRUE(writer.AddBitmap(grey));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(IntField(FirstStream(ProbeStreams(P("formats.mpg")), "video"), "nb_read_frames"), 3);
    // The first frame was handed over with 32 bits a pixel and must decode to the same picture as
    // the unconverted one.
    EXPECT_LT(MeanAbsDiff(DecodeFramesBgr(P("formats.mpg"), 1, Dir), PackedBgr(MakeTestFrame(352, 288, 0))), 8.0);
}

TEST_F(MpegWriterTest, FailuresAreReportedNotHidden)
{
    {
        TqzMpegWrite writer;
        EXPECT_FALSE(writer.AddBitmap(MakeTestFrame(352, 288, 0)));   // not open
        // With no file open, a null packet must give a negative error code instead of being used.
        EXPECT_LT(writer.WritePacket(nullptr), 0);
        EXPECT_FALSE(writer.CopyAudioUntil(1000));
        EXPECT_TRUE(writer.Close());                                   // nothing to finish
    }
    {
        TqzMpegWrite writer;
        // Open does not create missing folders. ErrorText names the step that failed, and
        // WriteReason carries the system's own message.
        EXPECT_FALSE(writer.Open(P("no-such-folder/out.mpg")));
        EXPECT_EQ(writer.ErrorText, QString("Url_fopen 失败！"));
        EXPECT_EQ(writer.WriteReason, QString("No such file or directory"));
    }
    {
        TqzMpegWrite writer;
        ASSERT_TRUE(writer.Open(P("small.mpg")));
        // The bitmap has 200 rows where 288 are needed. The refusal is not final: the next frame
        // of the right size is taken and the file closes normally.
        EXPECT_FALSE(writer.AddBitmap(MakeTestFrame(352, 200, 0)));   // smaller than the frame
        EXPECT_FALSE(writer.ErrorText.isEmpty());
        EXPECT_TRUE(writer.AddBitmap(MakeTestFrame(352, 288, 0)));
        EXPECT_TRUE(writer.Close());
    }
    for (const bool onWorker : {false, true}) {
        // An encoded frame larger than the output buffer is an error, not a
        // frame silently left out; from the worker it reaches a later frame or
        // the close.
        SCOPED_TRACE(onWorker ? "on the worker" : "here");
        TqzMpegWrite writer;
        writer.SetPreset(4);
        writer.EncodeOnWorker = onWorker;
        ASSERT_TRUE(writer.Open(P("oversized.mpg")));
        // The limit is lowered after Open, since SetPreset sets OutBufferSize and would overwrite
        // an earlier value.
        writer.OutBufferSize = 64;
        bool allWritten = true;
        // AddBitmap stands first in the && so that it still runs after a failure. The later frames
        // also give an error from the worker a chance to surface.
        for (int i = 0; i < 8; ++i)
            allWritten = writer.AddBitmap(MakeTestFrame(720, 576, i)) && allWritten;
        const bool closed = writer.Close();
        // Which call reports the error depends on when the frame is encoded, so it is enough that
        // one of them fails.
        EXPECT_FALSE(allWritten && closed);
        EXPECT_EQ(writer.ErrorText, QString("An encoded frame does not fit the output buffer."));
    }
}

TEST_F(MpegWriterTest, TheWorkerWritesTheSameFileAsTheCaller)
{
    // Frames and copied music in the same order, byte for byte, whether the
    // frames are encoded on the caller's thread or on the worker.
    ASSERT_TRUE(MakeToneFile(P("tone.mp2"), 3.0, {"-c:a", "mp2", "-b:a", "224k"}));
    struct Case { const char* file; int preset; bool music; };
    const Case cases[] = {
        {"dvd.mpg", 4, true},
        {"custom.mp4", 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Index 0 holds the file encoded on the caller's thread and index 1 the one from the
        // worker.
        QByteArray written[2];
        for (const bool onWorker : {false, true}) {
            const QString out = P(QString(onWorker ? "worker-" : "caller-") + c.file);
            TqzMpegWrite writer;
            writer.SetPreset(static_cast<std::uint8_t>(c.preset));
            if (c.preset == 6) {
                writer.SetWidth(320);
                writer.SetHeight(240);
                writer.SetBitRate(1000);
            }
            writer.HasAudio = c.music;
            // The music file is named even when HasAudio is false; it must then be ignored, which
            // the count of audio streams confirms.
            writer.AudioFile = P("tone.mp2");
            writer.EncodeOnWorker = onWorker;
            ASSERT_TRUE(writer.Open(out)) << writer.ErrorText.toStdString();
            for (int b = 0; b < 3; ++b) {
                ASSERT_TRUE(WriteFrames(writer, 17, b * 17)) << writer.ErrorText.toStdString();
                if (c.music) {
                    // Music is requested right after the 17 frames, 680 ms, while the worker may
                    // still be encoding them. It must nevertheless land behind them in the file.
                    EXPECT_TRUE(writer.CopyAudioUntil(static_cast<int>(std::lround(17 * 1000.0 / 25))));
                }
            }
            ASSERT_TRUE(writer.Close()) << writer.ErrorText.toStdString();
            const QJsonArray streams = ProbeStreams(out);
            EXPECT_EQ(IntField(FirstStream(streams, "video"), "nb_read_frames"), 51);
            EXPECT_EQ(CountStreams(streams, "audio"), c.music ? 1 : 0);
            written[onWorker ? 1 : 0] = ReadTestFile(out);
        }
        // Two files that could not be read would compare equal as empty arrays, so a minimum size
        // is required first.
        EXPECT_GT(written[0].size(), 1000);
        // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of both files.
        EXPECT_TRUE(written[0] == written[1]);
    }
}

TEST_F(MpegWriterTest, OutputOverTheMusicFileIsRefused)
{
    ASSERT_TRUE(MakeToneFile(P("song.mp2"), 1.0, {"-c:a", "mp2", "-f", "mp2"}));
    // The link reaches the music file under another name and extension, so comparing the two paths
    // as text would not reveal that they are the same file.
    ASSERT_TRUE(QFile::link(P("song.mp2"), P("song-link.mpg")));
    const QByteArray before = ReadTestFile(P("song.mp2"));
    TqzMpegWrite writer;
    writer.HasAudio = true;
    writer.AudioFile = P("song.mp2");
    // The refusal must come before the output is opened for writing, because that would already
    // empty the music file.
    EXPECT_FALSE(writer.Open(P("song-link.mpg")));
    EXPECT_EQ(writer.ErrorText, QString("Url_fopen 失败！"));
    // Closing after a refused Open must not write to the file either, so the bytes are compared
    // only afterwards.
    writer.Close();
    EXPECT_EQ(ReadTestFile(P("song.mp2")), before);
}
