// The sound tools: joining MP3 and WAV files, the lyrics beside a join, and
// MP3 to WAV, each output read back by ffprobe/ffmpeg.
#include "media/LrcLyrics.h"
#include "media/Mp3ToWav.h"
#include "media/SoundTools.h"
#include "media/TForm11.h"
#include "media/TForm15.h"
#include "media/TForm16.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList SideFiles(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral(".~*"), QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

// Signed 16-bit mono samples of the file's sound as ffmpeg decodes it.
QByteArray DecodeS16(const QString& file, const QString& dir)
{
    const QString raw = dir + QStringLiteral("/decoded.raw");
    QFile::remove(raw);
    if (RunProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", file, "-f", "s16le", "-acodec", "pcm_s16le", raw}) != 0)
        return {};
    return ReadTestFile(raw);
}

} // namespace

// Pieces of 60, 90 and 30 s: one file that decodes to their sum, and lyric
// headings where each piece begins.
TEST(SoundTools, Mp3MergeJoinsFilesAndShiftsTheirLyrics)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("mp3merge"));
    const int seconds[] = {60, 90, 30};
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files << dir + QStringLiteral("/piece%1.mp3").arg(i);
        ASSERT_TRUE(MakeTone(files.back(), seconds[i]));
    }
    ASSERT_TRUE(WriteTestFile(dir + "/piece1.lrc", "[ti:Middle]\r\n[ar:Band]\r\n[00:01.0]first line\r\n"));
    TForm16 form;
    form.AddFiles(files);
    EXPECT_EQ(form.ListView1->Cell(1, 1), dir + "/piece1.lrc");
    EXPECT_EQ(form.ListView1->Cell(0, 1), QString());
    const QString output = dir + QStringLiteral("/joined.mp3");
    ASSERT_TRUE(form.MergeTo(output));
    EXPECT_FALSE(form.Button6->isEnabled());
    ASSERT_TRUE(form.Worker->Wait());
    EXPECT_TRUE(form.Button6->isEnabled());
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("文件已合并完成。"));
    EXPECT_NEAR(DecodedAudioMs(output), 180000, 250);
    EXPECT_EQ(ProbeValue(output, QStringLiteral("stream=codec_name")), QStringLiteral("mp3"));

    TLRCList lrc;
    ASSERT_TRUE(ReadLrcFile(dir + "/joined.lrc", lrc));
    EXPECT_EQ(lrc.ti, QStringLiteral("joined"));
    ASSERT_EQ(lrc.Count, 4);
    const struct {
        int ms;
        const char* text;
    } expected[] = {{0, "piece0"}, {60000, "Band - Middle"}, {61000, "first line"}, {150000, "piece2"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(lrc.Items[i].Time, expected[i].ms, 100) << i;
        EXPECT_EQ(lrc.Items[i].Text, QString::fromUtf8(expected[i].text)) << i;
    }
    EXPECT_TRUE(SideFiles(dir).isEmpty());

    // With tag 10 the output goes back through Hint and the form closes with OK.
    TForm16 called;
    called.Tag = 10;
    called.AddFiles({files[2]});
    ASSERT_TRUE(called.MergeTo(dir + "/single.mp3"));
    ASSERT_TRUE(called.Worker->Wait());
    EXPECT_EQ(called.Hint, dir + "/single.mp3");
    EXPECT_EQ(called.result(), QDialog::Accepted);
    EXPECT_EQ(ReadTestFile(dir + "/single.mp3"), ReadTestFile(files[2]));
}

// An output that is one of the inputs, or an input that is no MP3, stops the
// join before anything is written: the earlier output stays whole.
TEST(SoundTools, Mp3JoinRefusesBadListsBeforeTouchingTheOutput)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir(QStringLiteral("mp3bad"));
    const QString a = dir + "/a.mp3", b = dir + "/b.mp3", out = dir + "/out.mp3";
    ASSERT_TRUE(MakeTone(a, 1.0));
    ASSERT_TRUE(MakeTone(b, 1.0));
    ASSERT_TRUE(WriteTestFile(dir + "/text.mp3", QByteArray(4000, 'x')));
    ASSERT_TRUE(WriteTestFile(dir + "/empty.mp3", QByteArray()));
    ASSERT_TRUE(WriteTestFile(out, "earlier output"));
    const QByteArray sourceA = ReadTestFile(a);
    struct BadCase {
        const char* name;
        QStringList files;
        QString output;
    };
    const BadCase cases[] = {
        {"output is an input, spelt otherwise", {a, b}, dir + "/./a.mp3"},
        {"not an MP3", {a, dir + "/text.mp3"}, out},
        {"empty file", {dir + "/empty.mp3", a}, out},
        {"missing file", {a, dir + "/missing.mp3"}, out},
    };
    for (const BadCase& c : cases) {
        QString error;
        EXPECT_FALSE(JoinMp3Files(c.files, c.output, {}, nullptr, error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(ReadTestFile(out), QByteArray("earlier output")) << c.name;
        EXPECT_EQ(ReadTestFile(a), sourceA) << c.name;
    }
    // A stop request leaves the earlier output too.
    std::atomic<bool> stop{true};
    QString error;
    EXPECT_FALSE(JoinMp3Files({a, b}, out, {}, &stop, error));
    EXPECT_EQ(ReadTestFile(out), QByteArray("earlier output"));
    EXPECT_TRUE(SideFiles(dir).isEmpty());

    ScriptedMessages messages;
    TForm16 form;
    form.Button6Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("请首先在列表中添加Mp3文件。"));
    form.SetLyrics(dir + "/x.lrc");
    EXPECT_EQ(messages.Shown.back().Text, QStringLiteral("请首先选中要设置歌词文件的mp3文件。"));
}

// MP3 files join only when their frames agree with the first file's: another
// layer, sample rate or channel count is refused before the output is touched,
// naming what differs, and files that agree give one stream ffprobe reads to
// its end.
TEST(SoundTools, Mp3JoinTakesOnlyFilesOfTheFirstFilesFormat)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("mp3formats"));
    const QString first = dir + "/first.mp3", out = dir + "/out.mp3";
    ASSERT_TRUE(MakeTone(first, 2.0, 44100, 2));
    ASSERT_TRUE(WriteTestFile(out, "earlier output"));
    struct FormatCase {
        const char* name;
        int rate, channels;
        QStringList codec;
        const char* differs;
    };
    const QStringList layer2{"-c:a", "mp2", "-f", "mp2"};
    for (const FormatCase& c :
         {FormatCase{"half the rate, mono", 22050, 1, {}, "（22050 Hz，1声道；第一个文件：44100 Hz，2声道）"},
          {"another rate", 48000, 2, {}, "（48000 Hz；第一个文件：44100 Hz）"},
          {"mono at the same rate", 44100, 1, {}, "（1声道；第一个文件：2声道）"},
          {"Layer II at the same rate", 44100, 2, layer2, "（MPEG Layer II；第一个文件：MPEG Layer III）"}}) {
        const QString other = dir + QStringLiteral("/other%1_%2_%3.mp3").arg(c.rate).arg(c.channels).arg(c.codec.size());
        ASSERT_TRUE(MakeTone(other, 2.0, c.rate, c.channels, c.codec)) << c.name;
        messages.Shown.clear();
        TForm16 form;
        form.AddFiles({first, other});
        ASSERT_EQ(form.ListView1->Count(), 2) << c.name;
        ASSERT_TRUE(form.MergeTo(out)) << c.name;
        ASSERT_TRUE(form.Worker->Wait()) << c.name;
        EXPECT_EQ(ShownTexts(messages),
                  QStringList{QStringLiteral("MP3文件的格式与第一个文件不同，不能直接合并：") + other
                              + QString::fromUtf8(c.differs)})
            << c.name;
        EXPECT_EQ(ReadTestFile(out), QByteArray("earlier output")) << c.name;
    }
    const QString second = dir + "/second.mp3";
    ASSERT_TRUE(MakeTone(second, 3.0, 44100, 2));
    messages.Shown.clear();
    TForm16 form;
    form.AddFiles({first, second});
    ASSERT_TRUE(form.MergeTo(out));
    ASSERT_TRUE(form.Worker->Wait());
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("文件已合并完成。"));
    EXPECT_EQ(ProbeValue(out, QStringLiteral("stream=sample_rate")), QStringLiteral("44100"));
    EXPECT_EQ(ProbeValue(out, QStringLiteral("stream=channels")), QStringLiteral("2"));
    EXPECT_NEAR(DecodedAudioMs(out), 5000, 150);
    EXPECT_TRUE(SideFiles(dir).isEmpty());
}

// A VBR file with its Xing frame and an ID3v1 tag, and a CBR file with an
// ID3v2 tag and the encoder's Info frame, join into one stream: no tag and no
// header of the pieces inside it, one Xing frame of ours at its start, so that
// the length a player reads is the length that decodes; the second file's
// lyrics start where its frames start in that stream.
TEST(SoundTools, Mp3JoinWritesOneStreamWhoseLengthIsTheDecodedLength)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("mp3stream"));
    const QString vbr = dir + "/vbr.mp3", cbr = dir + "/cbr.mp3";
    ASSERT_TRUE(MakeTone(vbr, 5.0, 44100, 2, {"-c:a", "libmp3lame", "-q:a", "4", "-write_id3v1", "1",
                                              "-metadata", "title=First"}));
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=30", "-ac", "2",
                                "-c:a", "libmp3lame", "-b:a", "128k", "-metadata", "title=Second", "-id3v2_version",
                                "3"},
                               cbr));
    // The pieces are what the test means them to be.
    const QByteArray vbrBytes = ReadTestFile(vbr), cbrBytes = ReadTestFile(cbr);
    ASSERT_TRUE(vbrBytes.contains("Xing"));
    ASSERT_TRUE(vbrBytes.right(128).startsWith("TAG"));
    ASSERT_TRUE(cbrBytes.startsWith("ID3"));
    ASSERT_TRUE(cbrBytes.contains("Info"));
    ASSERT_TRUE(WriteTestFile(dir + "/cbr.lrc", "[ti:Second]\r\n[ar:Band]\r\n[00:01.00]one second in\r\n"));

    TForm16 form;
    form.AddFiles({vbr, cbr});
    const QString out = dir + "/joined.mp3";
    ASSERT_TRUE(form.MergeTo(out));
    ASSERT_TRUE(form.Worker->Wait());
    ASSERT_EQ(ShownTexts(messages), QStringList{QStringLiteral("文件已合并完成。")});

    const QByteArray joined = ReadTestFile(out);
    ASSERT_FALSE(joined.isEmpty());
    EXPECT_EQ(quint8(joined[0]), 0xFF) << "the stream starts with a frame, not a tag";
    EXPECT_FALSE(joined.contains("ID3"));
    EXPECT_FALSE(joined.contains("TAG"));
    EXPECT_EQ(joined.count("Xing") + joined.count("Info"), 1);
    EXPECT_LT(std::max(joined.indexOf("Xing"), joined.indexOf("Info")), 64) << "our header is in the first frame";

    // The length ffprobe reads against the samples an ffmpeg decode gives.
    const double rate = 44100;
    const double declared = ProbeValue(out, QStringLiteral("format=duration"), QString()).toDouble();
    const double decoded = DecodeS16(out, dir).size() / 4 / rate;
    EXPECT_NEAR(declared, decoded, 1152 / rate);
    EXPECT_NEAR(decoded, 35.0, 0.2);

    // The second file begins after the first file's frames, as they decode.
    QByteArray packets;
    ASSERT_EQ(RunProgram("ffprobe", {"-v", "error", "-count_packets", "-select_streams", "a:0", "-show_entries",
                                     "stream=nb_read_packets", "-of", "csv=p=0", vbr},
                         &packets),
              0);
    const double secondStart = packets.trimmed().toInt() * 1152 / rate * 1000;
    ASSERT_GT(secondStart, 5000);
    TLRCList lrc;
    ASSERT_TRUE(ReadLrcFile(dir + "/joined.lrc", lrc));
    ASSERT_EQ(lrc.Count, 3);
    EXPECT_EQ(lrc.Items[1].Text, QStringLiteral("Band - Second"));
    EXPECT_NEAR(lrc.Items[1].Time, secondStart, 2);
    EXPECT_NEAR(lrc.Items[2].Time, secondStart + 1000, 2);
    EXPECT_TRUE(SideFiles(dir).isEmpty());
}

namespace {

// Where ffprobe finds each frame of a file: byte offset and size.
std::vector<std::pair<int, int>> FramePlaces(const QString& file)
{
    QByteArray out;
    if (RunProgram("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "packet=pos,size", "-of",
                               "csv=p=0", file},
                   &out)
        != 0)
        return {};
    std::vector<std::pair<int, int>> places;
    for (const QByteArray& line : out.trimmed().split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() >= 2)
            places.emplace_back(fields[1].toInt(), fields[0].toInt());  // csv order: size, pos
    }
    std::sort(places.begin(), places.end());
    return places;
}

// The frame count the first frame's Xing/Info header announces, -1 without one.
qint64 AnnouncedFrames(const QByteArray& mp3)
{
    const int at = std::max(mp3.indexOf("Xing"), mp3.indexOf("Info"));
    if (at < 0 || at > 64 || mp3.size() < at + 12)
        return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(mp3.constData()) + at + 8;
    return (qint64(p[0]) << 24) | (qint64(p[1]) << 16) | (qint64(p[2]) << 8) | p[3];
}

// The frames ffmpeg decodes from a file, counted by ffprobe.
int CountedFrames(const QString& file)
{
    QByteArray out;
    if (RunProgram("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "a:0", "-show_entries",
                               "stream=nb_read_frames", "-of", "csv=p=0", file},
                   &out)
        != 0)
        return -1;
    return out.trimmed().toInt();
}

} // namespace

// Pieces with damage between their frames join into a stream that holds only
// whole frames: the frame count its Xing/Info frame announces is the count
// ffmpeg decodes from it, and the length ffprobe reads from that header is the
// decoded length within a frame.
TEST(SoundTools, Mp3JoinAnnouncesTheFramesItHolds)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("mp3damage"));
    const QString first = dir + "/first.mp3", second = dir + "/second.mp3";
    ASSERT_TRUE(MakeTone(first, 2.0, 44100, 2, {"-c:a", "libmp3lame", "-b:a", "128k"}));
    ASSERT_TRUE(MakeTone(second, 3.0, 44100, 2, {"-c:a", "libmp3lame", "-b:a", "128k"}));
    const QByteArray clean = ReadTestFile(second);
    const std::vector<std::pair<int, int>> frames = FramePlaces(second);
    ASSERT_GT(frames.size(), 100u);
    const QByteArray header = clean.mid(frames[5].first, 4);
    // Bytes that no decoder takes for sound, from a fixed seed.
    const auto noise = [](int bytes, unsigned seed) {
        QByteArray junk(bytes, '\0');
        for (char& b : junk) {
            seed = seed * 1103515245u + 12345u;
            b = char(seed >> 16);
        }
        return junk;
    };
    struct Damage {
        const char* name;
        std::function<QByteArray()> make;
    };
    const auto between = [&](std::initializer_list<std::pair<int, QByteArray>> inserts) {
        QByteArray bytes = clean;
        // From the back, so that the earlier places stay where ffprobe found them.
        std::vector<std::pair<int, QByteArray>> all(inserts);
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [frame, junk] : all)
            bytes.insert(frames[std::size_t(frame)].first, junk);
        return bytes;
    };
    const Damage damages[] = {
        {"none", [&] { return clean; }},
        {"noise between frames", [&] { return between({{10, noise(700, 1)}, {40, noise(33, 2)}, {90, noise(2000, 3)}}); }},
        {"noise that starts like a frame",
         [&] {
             QByteArray fake;
             for (int i = 0; i < 6; ++i)
                 fake += header + noise(150 + 37 * i, unsigned(10 + i));
             return between({{20, fake}, {60, header + header + noise(417, 4)}});
         }},
        {"a frame cut short",
         [&] {
             QByteArray bytes = clean;
             const auto [at, size] = frames[50];
             bytes.remove(at + size / 2, size - size / 2);
             return bytes;
         }},
    };
    for (const Damage& d : damages) {
        const QString damaged = dir + "/damaged.mp3", out = dir + "/joined.mp3";
        ASSERT_TRUE(WriteTestFile(damaged, d.make())) << d.name;
        // The last join's lyrics would be asked about first.
        QFile::remove(dir + "/joined.lrc");
        messages.Shown.clear();
        TForm16 form;
        form.AddFiles({first, damaged});
        ASSERT_EQ(form.ListView1->Count(), 2) << d.name;
        ASSERT_TRUE(form.MergeTo(out)) << d.name;
        ASSERT_TRUE(form.Worker->Wait()) << d.name;
        ASSERT_EQ(ShownTexts(messages), QStringList{QStringLiteral("文件已合并完成。")}) << d.name;
        const qint64 announced = AnnouncedFrames(ReadTestFile(out));
        EXPECT_GT(announced, 190) << d.name;
        EXPECT_EQ(announced, CountedFrames(out)) << d.name;
        const double declared = ProbeValue(out, QStringLiteral("format=duration"), QString()).toDouble();
        EXPECT_NEAR(declared * 1000, DecodedAudioMs(out), 1152 * 1000.0 / 44100) << d.name;
    }
}

// Layer II streams carry no frame count, so players time them by their first
// frame's bit rate: pieces of one bit rate join, and a piece of another is
// refused, naming the file and both rates, before the output is touched.
TEST(SoundTools, Mp3JoinOfLayerTwoNeedsOneBitRate)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("mp3layer2"));
    const auto layer2 = [&](const QString& name, double seconds, const char* kbps) {
        const QString file = dir + "/" + name;
        EXPECT_TRUE(MakeTone(file, seconds, 44100, 2, {"-c:a", "mp2", "-b:a", kbps, "-f", "mp2"}));
        return file;
    };
    const QString a = layer2("a.mp3", 4.0, "128k"), b = layer2("b.mp3", 5.0, "128k"), c = layer2("c.mp3", 5.0, "192k");
    const QString out = dir + "/joined.mp3";
    struct Case {
        const char* name;
        QStringList files;
        QString message;
        double seconds;  // the joined length, 0 when refused
    };
    const Case cases[] = {
        {"one bit rate", {a, b}, QStringLiteral("文件已合并完成。"), 9.0},
        {"another bit rate", {a, b, c},
         QStringLiteral("MP3文件的比特率与第一个文件不同，不能直接合并：") + c
             + QStringLiteral("（192 kbps；第一个文件：128 kbps）"),
         0},
    };
    for (const Case& t : cases) {
        ASSERT_TRUE(WriteTestFile(out, "earlier output"));
        // The last join's lyrics would be asked about first.
        QFile::remove(dir + "/joined.lrc");
        messages.Shown.clear();
        TForm16 form;
        form.AddFiles(t.files);
        ASSERT_TRUE(form.MergeTo(out)) << t.name;
        ASSERT_TRUE(form.Worker->Wait()) << t.name;
        EXPECT_EQ(ShownTexts(messages), QStringList{t.message}) << t.name;
        if (t.seconds == 0) {
            EXPECT_EQ(ReadTestFile(out), QByteArray("earlier output")) << t.name;
            continue;
        }
        const double declared = ProbeValue(out, QStringLiteral("format=duration"), QString()).toDouble();
        const double decoded = DecodedAudioMs(out);
        EXPECT_NEAR(declared * 1000, decoded, 1152 * 1000.0 / 44100) << t.name;
        EXPECT_NEAR(decoded, t.seconds * 1000, 100) << t.name;
    }
}

// Files of another format are converted to the first file's format; files of
// the same format are copied as they stand.
TEST(SoundTools, WavMergeJoinsInTheFirstFilesFormat)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("wavmerge"));
    const QString a = dir + "/a.wav", b = dir + "/b.wav", c = dir + "/c.wav";
    ASSERT_TRUE(MakeTone(a, 1.0));
    ASSERT_TRUE(MakeTone(b, 0.5, 22050, 1, {"-acodec", "pcm_u8"}));
    ASSERT_TRUE(MakeTone(c, 1.5));
    TForm15 form;
    form.AddFiles({a, b, c});
    const QString output = dir + "/joined.wav";
    ASSERT_TRUE(form.MergeTo(output));
    EXPECT_FALSE(form.Button2->isEnabled());
    ASSERT_TRUE(form.Worker->Wait());
    EXPECT_TRUE(form.Button2->isEnabled());
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("文件合并完成。"));
    EXPECT_EQ(ProbeValue(output, "stream=codec_name"), "pcm_s16le");
    EXPECT_EQ(ProbeValue(output, "stream=sample_rate"), "44100");
    EXPECT_EQ(ProbeValue(output, "stream=channels"), "2");
    EXPECT_NEAR(DecodedAudioMs(output), 3000, 2);
    // The first file's samples stand unchanged at the start.
    const QByteArray joined = DecodeS16(output, dir);
    const QByteArray first = DecodeS16(a, dir);
    ASSERT_GT(first.size(), 1000);
    EXPECT_EQ(joined.left(first.size()), first);
    EXPECT_TRUE(SideFiles(dir).isEmpty());

    // Refusals leave the earlier output whole.
    ASSERT_TRUE(WriteTestFile(dir + "/text.wav", QByteArray(400, 'x')));
    const QByteArray before = ReadTestFile(output);
    for (const QStringList& files : {QStringList{a, dir + "/text.wav"}, QStringList{a, output}, QStringList{a}}) {
        QString error;
        EXPECT_FALSE(JoinWaveFiles(files, output, {}, nullptr, error)) << files.join(",").toStdString();
        EXPECT_EQ(ReadTestFile(output), before);
    }
    EXPECT_TRUE(SideFiles(dir).isEmpty());
}

// The WAV equals ffmpeg's decode of the MP3 within one sample step.
TEST(SoundTools, Mp3ToWavMatchesFFmpeg)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("mp3towav"));
    const QString mp3 = dir + "/song.mp3";
    ASSERT_TRUE(MakeTone(mp3, 2.0));
    TForm11 form;
    form.SetSource(mp3);
    EXPECT_EQ(form.Edit2->text(), dir + "/song.wav");
    form.BitBtn1Click();
    ASSERT_TRUE(form.Worker->Wait());
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("已转换完成。"));
    const QByteArray ours = DecodeS16(dir + "/song.wav", dir);
    const QByteArray theirs = DecodeS16(mp3, dir);
    ASSERT_EQ(ours.size(), theirs.size());
    const auto* p = reinterpret_cast<const std::int16_t*>(ours.constData());
    const auto* q = reinterpret_cast<const std::int16_t*>(theirs.constData());
    int worst = 0;
    for (qsizetype i = 0; i < ours.size() / 2; ++i)
        worst = std::max(worst, std::abs(int(p[i]) - int(q[i])));
    EXPECT_LE(worst, 1);

    struct BadCase {
        QString source, target;
        QString message;
    };
    ASSERT_TRUE(WriteTestFile(dir + "/text.mp3", QByteArray(3000, 'x')));
    ASSERT_TRUE(WriteTestFile(dir + "/text.wav", "earlier"));
    // An MP3 named as a WAV, typed as its own output through another path.
    const QString mp3AsWav = dir + "/mp3-named.wav";
    ASSERT_TRUE(QFile::copy(mp3, mp3AsWav));
    for (const BadCase& c : {BadCase{dir + "/missing.mp3", dir + "/m.wav", "请输入正确的MP3文件位置！"},
                             BadCase{mp3AsWav, dir + "/../" + QFileInfo(dir).fileName() + "/mp3-named.wav",
                                     "转换后输出的WAV文件不能是要转换的MP3文件！"},
                             BadCase{dir + "/text.mp3", dir + "/text.wav",
                                     "转换失败！\n" + dir + "/text.mp3: The file holds no MP3 frame"}}) {
        messages.Shown.clear();
        form.Edit1->setText(c.source);
        form.Edit2->setText(c.target);
        form.BitBtn1Click();
        form.Worker->Wait();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, c.message);
    }
    EXPECT_EQ(ReadTestFile(dir + "/text.wav"), QByteArray("earlier"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/m.wav"));
}

// The output box shows the name the WAV is written under once Start has
// taken it: a name typed with another kind's extension or without one shows
// the WAV's, a WAV's name stays as typed. Start pressed again over the name
// the rule gave asks before replacing the WAV, as it asked the first time;
// a WAV's name typed replaces its file.
TEST(SoundTools, Mp3ToWavShowsTheNameItWrites)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("mp3towavname"));
    const QString mp3 = dir + "/song.mp3";
    ASSERT_TRUE(MakeTone(mp3, 1.0));
    struct NameCase {
        const char* typed;
        const char* written;
    };
    for (const NameCase& c : {NameCase{"out.mp3", "out.wav"}, NameCase{"party 17.12.2026", "party 17.12.2026.wav"},
                              NameCase{"LOUD.WAV", "LOUD.WAV"}}) {
        SCOPED_TRACE(c.typed);
        const QString typed = dir + "/" + c.typed, written = dir + "/" + c.written;
        TForm11 form;
        form.show();
        form.SetSource(mp3);
        form.Edit2->setText(typed);
        messages.Shown.clear();
        form.BitBtn1->click();
        ASSERT_TRUE(form.Worker->Wait());
        EXPECT_EQ(ShownTexts(messages), QStringList{QStringLiteral("已转换完成。")});
        EXPECT_EQ(form.Edit2->text().toStdString(), written.toStdString());
        EXPECT_FALSE(DecodeS16(written, dir).isEmpty());
        if (typed != written)
            EXPECT_FALSE(QFileInfo::exists(typed));

        // Start again over what the box shows; No to a question keeps the WAV.
        ASSERT_TRUE(WriteTestFile(written, "earlier"));
        messages.Shown.clear();
        messages.Queue(MsgResult::No);
        form.BitBtn1->click();
        form.Worker->Wait();
        if (typed != written) {
            ASSERT_EQ(messages.Shown.size(), 1) << ShownTexts(messages).join(" | ").toStdString();
            EXPECT_EQ(messages.Shown[0].Buttons, MsgButtons::YesNo);
            EXPECT_TRUE(messages.Shown[0].Text.contains(QDir::toNativeSeparators(written)))
                << messages.Shown[0].Text.toStdString();
            EXPECT_EQ(ReadTestFile(written), QByteArray("earlier"));
        } else {
            messages.Answers.clear();
            EXPECT_EQ(ShownTexts(messages), QStringList{QStringLiteral("已转换完成。")});
            EXPECT_FALSE(DecodeS16(written, dir).isEmpty());
        }
        EXPECT_EQ(form.Edit2->text().toStdString(), written.toStdString());
    }
}

// The name typed for the WAV is written as typed, given the extension where
// it lacks one: a final dot is the extension's own, and a "\" is a
// character of the name. The file written, typed again, is the same file. A
// name that names a folder is refused, naming it and why, and nothing is
// written in the folder.
TEST(SoundTools, Mp3ToWavWritesTheNameTypedAndRefusesAFoldersName)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("mp3towavnames"));
    ASSERT_TRUE(MakeTone(dir + "/song.mp3", 1.0));
    ASSERT_TRUE(QDir().mkpath(dir + "/sub"));
    TForm11 form;
    form.SetSource(dir + "/song.mp3");
    struct Case {
        const char* typed;
        const char* written;  // nullptr: refused
    };
    const Case cases[] = {
        {"party.", "party.wav"},
        {"party 17.12.2026", "party 17.12.2026.wav"},
        {"a\\", "a\\.wav"},
        {"sub/", nullptr},
        {"sub/.", nullptr},
        {"gone/", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = dir + QLatin1Char('/') + QString::fromUtf8(c.typed);
        for (const QString& name : {typed, c.written ? dir + QLatin1Char('/') + QString::fromUtf8(c.written) : typed}) {
            messages.Shown.clear();
            form.Edit2->setText(name);
            form.BitBtn1Click();
            ASSERT_TRUE(form.Worker->Wait());
            if (!c.written) {
                ASSERT_EQ(messages.Shown.size(), 1);
                EXPECT_EQ(messages.Shown[0].Text,
                          QStringLiteral("Cannot save as %1: it names a folder, not a file.").arg(name));
                EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
                continue;
            }
            // The second time the box already shows the name the rule gave,
            // which stays the program's: the file there is replaced after the
            // question (answered Yes here).
            QStringList shown = ShownTexts(messages);
            if (name != typed && shown.size() == 2 && shown[0].contains(name))
                shown.removeFirst();
            EXPECT_EQ(shown, QStringList{QStringLiteral("已转换完成。")});
            EXPECT_EQ(RunProgram(QStringLiteral("ffprobe"), {"-v", "error", dir + QLatin1Char('/') + c.written}), 0);
        }
    }
    // Each name written once, nothing hidden, nothing in the folder.
    QStringList expected{QStringLiteral("song.mp3"), QStringLiteral("sub")};
    for (const Case& c : cases)
        if (c.written)
            expected << QString::fromUtf8(c.written);
    expected.sort();
    QStringList found = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    found.sort();
    EXPECT_EQ(found, expected);
    EXPECT_EQ(QDir(dir + "/sub").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// An older WAV under the name that cannot be written is named with the
// system's reason ("Permission denied", "Read-only file system"), not only as
// "not writable", and stays as it was. The conversion runs as a user who may
// not write it (a child process that gives up root's rights).
TEST(SoundTools, Mp3ToWavOverAFileThatCannotBeWrittenSaysWhy)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir(QStringLiteral("mp3towavreadonly"));
    const QString mp3 = dir + "/song.mp3", wav = dir + "/old.wav";
    ASSERT_TRUE(MakeTone(mp3, 1.0));
    ASSERT_TRUE(WriteTestFile(wav, "earlier"));
    ASSERT_TRUE(QFile::setPermissions(wav, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(mp3, QFile::permissions(mp3) | QFileDevice::ReadOther));
    // The user the child becomes passes through the tests' private folder.
    const QFileDevice::Permissions rootPermissions = QFile::permissions(TestRoot());
    ASSERT_TRUE(QFile::setPermissions(TestRoot(), rootPermissions | QFileDevice::ExeOther));
    const auto restore = qScopeGuard([&] { QFile::setPermissions(TestRoot(), rootPermissions); });
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        QString errorText;
        const bool ok = ConvertMp3ToWav(mp3, wav, [](int) {}, errorText, nullptr);
        const QByteArray said = errorText.toUtf8();
        [[maybe_unused]] const ssize_t written = ::write(pipe[1], said.constData(), static_cast<size_t>(said.size()));
        ::_exit(ok ? 1 : 0);
    }
    ::close(pipe[1]);
    QByteArray said;
    char chunk[512];
    for (ssize_t n; (n = ::read(pipe[0], chunk, sizeof chunk)) > 0;)
        said.append(chunk, n);
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the conversion wrote over the file";
    EXPECT_EQ(QString::fromUtf8(said), CannotWriteText(wav, SystemReason(EACCES)));
    EXPECT_EQ(ReadTestFile(wav), QByteArray("earlier"));
}

// After a conversion its bar stands full; the next source the user takes
// or that is refused, browsed or at Start, puts it back at rest, under the
// refusal too.
TEST(SoundTools, Mp3ToWavBarRestsOnceAnotherSourceComes)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("mp3towavbar"));
    ASSERT_TRUE(MakeTone(dir + "/song.mp3", 1.0));
    ASSERT_TRUE(MakeTone(dir + "/other.mp3", 1.0));
    ASSERT_TRUE(WriteTestFile(dir + "/text.mp3", QByteArray(3000, 'x')));
    TForm11 form;
    form.show();
    QList<int> barUnder;
    messages.OnShown = [&](const ShownMessage&) { barUnder << form.PB->value(); };
    const auto convert = [&] {
        form.BitBtn1Click();
        ASSERT_TRUE(form.Worker->Wait());
        ASSERT_EQ(form.PB->value(), 100) << "the conversion did not end";
    };
    const auto browse = [&](const QString& name) {
        TypeInNextFileDialog(dir, {name});
        form.Button1Click();
    };
    struct Step {
        const char* what;
        std::function<void()> next;
        bool refused;
    };
    const Step steps[] = {
        {"a file that is no MP3 browsed", [&] { browse("text.mp3"); }, true},
        {"another MP3 browsed", [&] { browse("other.mp3"); }, false},
        {"a file that is no MP3 typed, then Start", [&] {
             form.Edit1->setText(dir + "/text.mp3");
             form.BitBtn1Click();
         }, true},
    };
    form.SetSource(dir + "/song.mp3");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        form.Edit1->setText(dir + "/song.mp3");
        form.Edit2->setText(dir + "/out.wav");
        convert();
        if (testing::Test::HasFatalFailure())
            return;
        barUnder.clear();
        messages.Shown.clear();
        step.next();
        EXPECT_EQ(messages.Shown.size(), step.refused ? 1 : 0) << ShownTexts(messages).join(" | ").toStdString();
        EXPECT_EQ(barUnder, step.refused ? QList<int>{0} : QList<int>{});
        EXPECT_EQ(form.PB->value(), 0);
    }
}

TEST(SoundTools, CopyWithoutId3v2)
{
    const QString dir = MakeTestDir(QStringLiteral("id3"));
    auto id3 = [](int size) {
        QByteArray h("ID3\x04\x00\x00", 6);
        h.append(char((size >> 21) & 0x7F)).append(char((size >> 14) & 0x7F)).append(char((size >> 7) & 0x7F))
            .append(char(size & 0x7F));
        return h;
    };
    struct CopyCase {
        const char* name;
        QByteArray source;
        bool written;
        qsizetype skip;
    };
    const QByteArray body(5000, 'b');
    const CopyCase cases[] = {
        {"small tag", id3(20) + QByteArray(20, 't') + body, true, 30},
        {"lower-case marker", QByteArray("id3") + id3(4).mid(3) + QByteArray(4, 't') + body, true, 14},
        {"tag above 60,000 bytes", id3(70000) + body, true, 2103},
        {"shorter than the skip", id3(70000) + QByteArray(100, 'b'), true, 2103},
        {"no tag", body, false, 0},
    };
    for (const CopyCase& c : cases) {
        const QString src = dir + "/src.mp3", dst = dir + "/dst.mp3";
        QFile::remove(dst);
        ASSERT_TRUE(WriteTestFile(src, c.source));
        EXPECT_EQ(CopyWithoutId3v2(src, dst), c.written) << c.name;
        EXPECT_EQ(QFileInfo::exists(dst), c.written) << c.name;
        if (c.written) {
            EXPECT_EQ(ReadTestFile(dst), c.source.mid(std::min(c.skip, c.source.size()))) << c.name;
        }
    }
}
