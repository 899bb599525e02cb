// The MP3 frame scan of the movie writer, against ffprobe's packet count.
#include "flash/Mp3Frames.h"
#include "tests/flash/FlashFixtures.h"

#include <gtest/gtest.h>

namespace {

// Has ffprobe read the first audio stream through and print just the packet count, one packet
// being one MP3 frame. Gives -1 when the run fails, a value no real frame count equals.
std::int64_t ProbePackets(const QString& file)
{
    QByteArray out;
    if (RunProgram(QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_packets"),
                    QStringLiteral("-select_streams"), QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                    QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), file},
                   &out)
        != 0)
        return -1;
    return out.trimmed().toLongLong();
}

TEST(Mp3FramesTest, FramesAndSamplesMatchWhatFfprobeCounts)
{
    const QString dir = MakeTestDir(QStringLiteral("mp3frames"));
    struct Case {
        int rate, channels, samplesPerFrame;
    };
    // MPEG-1 rates (44100, 48000) carry 1152 samples a frame; the lower rates of MPEG-2 and 2.5
    // carry 576.
    for (const Case c : {Case{44100, 2, 1152}, Case{22050, 1, 576}, Case{11025, 1, 576}, Case{48000, 2, 1152}}) {
        const QString file = MakeTestMp3(dir, QStringLiteral("t%1.mp3").arg(c.rate), c.rate, c.channels, 1.5);
        ASSERT_FALSE(file.isEmpty());
        const QByteArray bytes = ReadTestFile(file);
        TMp3Frames frames;
        ASSERT_TRUE(ScanMp3Frames({Bytes(bytes), std::size_t(bytes.size())}, frames)) << c.rate;
        EXPECT_EQ(frames.SampleRate, c.rate);
        EXPECT_EQ(frames.Channels, c.channels);
        EXPECT_EQ(frames.SamplesPerFrame, c.samplesPerFrame);
        EXPECT_EQ(frames.FrameCount, ProbePackets(file)) << c.rate;
        EXPECT_GE(frames.DurationMs(), 1500);
        // The coder pads and rounds up to whole frames, so the length may exceed 1500 ms by a
        // little: 78 ms at 44100 Hz, 313 ms at 11025 Hz.
        EXPECT_LT(frames.DurationMs(), 1500 + 3 * 1152 * 1000 / c.rate);
        EXPECT_EQ(frames.End, std::size_t(bytes.size()));
    }
}

TEST(Mp3FramesTest, TagsAndRubbishAroundTheFramesAreLeftOut)
{
    const QString dir = MakeTestDir(QStringLiteral("mp3tags"));
    const QString file = MakeTestMp3(dir, QStringLiteral("t.mp3"), 44100, 2, 0.5);
    ASSERT_FALSE(file.isEmpty());
    const QByteArray plain = ReadTestFile(file);
    TMp3Frames reference;
    ASSERT_TRUE(ScanMp3Frames({Bytes(plain), std::size_t(plain.size())}, reference));

    // An ID3v2 tag whose text holds a false frame sync, and an ID3v1 tag.
    QByteArray id3v2 = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x10", 10) + QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(12, 'a');
    const QByteArray tagged = id3v2 + plain + QByteArray("TAG") + QByteArray(125, ' ');
    TMp3Frames frames;
    ASSERT_TRUE(ScanMp3Frames({Bytes(tagged), std::size_t(tagged.size())}, frames));
    EXPECT_EQ(frames.FrameCount, reference.FrameCount);
    EXPECT_EQ(frames.Start, reference.Start + 26);
    // Both ends move by just the 26 bytes in front, so the 128-byte tag at the back lies outside
    // the range.
    EXPECT_EQ(frames.End, reference.End + 26);

    // A file cut inside its last frame keeps the whole frames only.
    const QByteArray cut = plain.left(plain.size() - 10);
    // The same result object is used again, so a scan has to replace the earlier counts, not add
    // to them.
    ASSERT_TRUE(ScanMp3Frames({Bytes(cut), std::size_t(cut.size())}, frames));
    EXPECT_EQ(frames.FrameCount, reference.FrameCount - 1);
    EXPECT_LE(frames.End, std::size_t(cut.size()));

    // No frames at all.
    const QByteArray noise(4000, '\xFF');
    EXPECT_FALSE(ScanMp3Frames({Bytes(noise), std::size_t(noise.size())}, frames));
    EXPECT_FALSE(ScanMp3Frames({}, frames));
}

} // namespace
