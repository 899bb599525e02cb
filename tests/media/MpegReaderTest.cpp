// The MPEG packet reader: the packets it hands out must be the file's own, as
// ffprobe lists them, for files of the MPEG writer and of the ffmpeg program.
#include "media/MpegReader.h"
#include "media/MpegWriter.h"
#include "tests/media/WriterProbe.h"

extern "C" {
#include <libavcodec/packet.h>
}

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Stream index and size of each packet, in file order.
using PacketList = std::vector<std::pair<int, int>>;

// Returns an empty list when ffprobe fails, so callers must check for that before comparing, or
// two empty lists would pass as equal.
PacketList ProbePackets(const QString& file)
{
    QByteArray out;
    if (RunProgram("ffprobe", {"-v", "error", "-show_packets", "-show_entries", "packet=stream_index,size", "-of",
                               "json", file},
                   &out)
        != 0)
        return {};
    PacketList list;
    const QJsonArray packets =
        QJsonDocument::fromJson(out.mid(out.indexOf('{'))).object().value("packets").toArray();
    for (const QJsonValue& v : packets)
        list.emplace_back(static_cast<int>(IntField(v.toObject(), "stream_index")),
                          static_cast<int>(IntField(v.toObject(), "size")));
    return list;
}

struct PacketFreer {
    // av_packet_free wants the address of a pointer and sets it to null; here that is the
    // deleter's own copy.
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// One packet object is reused for the whole file, and just its stream index and size are kept. The
// checks after the loop hold for every caller: a failed read leaves no old data in the packet, and
// reading past the end fails again.
PacketList ReadAllPackets(TqzMpegRead& reader)
{
    PacketList list;
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    while (reader.ReadPacket(packet.get()))
        list.emplace_back(packet->stream_index, packet->size);
    EXPECT_EQ(packet->size, 0) << "a failed read leaves the packet blank";
    EXPECT_FALSE(reader.ReadPacket(packet.get())) << "the end stays the end";
    return list;
}

} // namespace

class MpegReaderTest : public ::testing::Test {
protected:
    void SetUp() override { Dir = MakeTestDir("mpegread"); }
    QString P(const QString& name) const { return Dir + "/" + name; }
    QString Dir;
};

TEST_F(MpegReaderTest, PacketsAreTheFilesOwn)
{
    // A VCD of the writer with copied music: 50 frames and two seconds of sound.
    ASSERT_TRUE(MakeToneFile(P("tone.mp2"), 3.0, {"-c:a", "mp2"}));
    {
        TqzMpegWrite writer;
        // The music has to be set before Open, which decides whether the output gets an audio
        // stream.
        writer.HasAudio = true;
        writer.AudioFile = P("tone.mp2");
        ASSERT_TRUE(writer.Open(P("vcd.mpg"))) << writer.ErrorText.toStdString();
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(writer.AddBitmap(MakeTestFrame(352, 288, i)));
        // Fifty frames at 25 a second last 2000 ms, and the tone of three seconds is long enough
        // to cover them.
        ASSERT_TRUE(writer.CopyAudioUntil(2000));
        // The file is complete only after Close, so the writer is finished before the reader and
        // ffprobe look at it.
        ASSERT_TRUE(writer.Close()) << writer.ErrorText.toStdString();
    }
    // Files of the ffmpeg program in other containers, one with sound.
    ASSERT_TRUE(RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=30",
                                      "-f", "lavfi", "-i", "sine=frequency=300:duration=1", "-frames:v", "30",
                                      "-c:v", "mpeg4", "-c:a", "aac", "-shortest", P("clip.mp4")})
                == 0);
    ASSERT_TRUE(MakeTestVideoFile(P("clip.ts"), 40, {"-c:v", "mpeg2video"}));

    struct Case {
        const char* file;
        int width, height;
        bool audio;
        // The rate is kept as a fraction so that it can be compared exactly.
        int rateNum, rateDen;
        int frames;
    };
    for (const Case& c : {Case{"vcd.mpg", 352, 288, true, 25, 1, 50}, Case{"clip.mp4", 96, 64, true, 30, 1, 30},
                          Case{"clip.ts", 64, 48, false, 25, 1, 40}}) {
        SCOPED_TRACE(c.file);
        const PacketList expected = ProbePackets(P(c.file));
        // Without this check, a failed ffprobe run and a reader that returns nothing would agree.
        ASSERT_FALSE(expected.empty());
        TqzMpegRead reader;
        ASSERT_TRUE(reader.Open(P(c.file))) << reader.ErrorText.toStdString();
        EXPECT_EQ(reader.Width, c.width);
        EXPECT_EQ(reader.Height, c.height);
        EXPECT_EQ(reader.HasAudio, c.audio);
        EXPECT_EQ(reader.AudioStream >= 0, c.audio);
        // Multiplying crosswise compares the two fractions without reducing them: 30000/1000
        // equals 30/1 because 30000 * 1 = 30 * 1000.
        EXPECT_EQ(reader.RateNum * c.rateDen, c.rateNum * reader.RateDen);
        // FrameCount may be off by one, but the number of video packets actually read, checked
        // below, must be exact.
        EXPECT_NEAR(reader.FrameCount, c.frames, 1);
        const PacketList read = ReadAllPackets(reader);
        EXPECT_EQ(read, expected);
        int videoPackets = 0;
        for (const auto& [stream, size] : read)
            videoPackets += stream == reader.VideoStream;
        EXPECT_EQ(videoPackets, c.frames);

        // Opened again, the file reads from its start.
        ASSERT_TRUE(reader.Open(P(c.file)));
        // Open is called here on a reader that is at its end and was not closed, and it must start
        // over with the complete list.
        EXPECT_EQ(ReadAllPackets(reader), expected);
        reader.Close();
        std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
        // After Close a read has to fail cleanly although the packet itself is valid.
        EXPECT_FALSE(reader.ReadPacket(packet.get()));
    }
}

TEST_F(MpegReaderTest, FilesThatCannotServeAreRefusedWithTheirReason)
{
    ASSERT_TRUE(MakeToneFile(P("sound.mp2"), 1.0, {"-c:a", "mp2"}));
    // This file has a proper video stream, but in H.264, which the reader does not accept.
    ASSERT_TRUE(MakeTestVideoFile(P("avc.mp4"), 10, {"-c:v", "libx264"}));
    ASSERT_TRUE(MakeTestVideoFile(P("good.mpg"), 25, {"-c:v", "mpeg1video"}));
    ASSERT_TRUE(WriteTestFile(P("text.mpg"), "This is not a video at all, only a few words.\n"));
    // The intact bytes are kept so that the cut file below can be made from them.
    const QByteArray good = ReadTestFile(P("good.mpg"));
    ASSERT_TRUE(WriteTestFile(P("empty.mpg"), {}));
    struct Case {
        const char* file;
        const char* error;
    };
    // The texts follow the stages of Open: the file could not be opened, no video data was found,
    // no suitable decoder was found. A sound file therefore gets past the first stage and the
    // H.264 file past the second.
    for (const Case& c : {Case{"missing.mpg", "打开文件出错！"}, Case{"empty.mpg", "打开文件出错！"},
                          Case{"text.mpg", "打开文件出错！"}, Case{"sound.mp2", "未找到视频数据！"},
                          Case{"avc.mp4", "未找到合适的解码器！"}}) {
        TqzMpegRead reader;
        EXPECT_FALSE(reader.Open(P(c.file))) << c.file;
        EXPECT_EQ(reader.ErrorText, QString::fromUtf8(c.error)) << c.file;
        std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
        // A refused Open must leave the reader in a state where reading simply fails.
        EXPECT_FALSE(reader.ReadPacket(packet.get())) << c.file;
    }

    // A file cut short gives the packets that are whole, then ends.
    ASSERT_TRUE(WriteTestFile(P("cut.mpg"), good.left(good.size() / 2)));
    TqzMpegRead reader;
    ASSERT_TRUE(reader.Open(P("cut.mpg"))) << reader.ErrorText.toStdString();
    const PacketList read = ReadAllPackets(reader);
    EXPECT_GT(read.size(), 0u);
    EXPECT_LT(read.size(), ProbePackets(P("good.mpg")).size());
    // The reader is at its end here, and a null packet must give false as well.
    EXPECT_FALSE(reader.ReadPacket(nullptr));
}
