// Sound files are told by their content: the name's extension plays no part.
#include "platform/SoundFileCheck.h"

#include "platform/MessageBox.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// An ID3v2 tag of bodyBytes zero bytes behind a ten-byte header. The size is stored in four bytes
// of seven bits each, highest first: 300 is 2 x 128 + 44 and becomes 00 00 02 2C. The explicit
// length 6 keeps the zero byte at the end of the literal.
QByteArray Id3v2(int bodyBytes)
{
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tag.append(static_cast<char>((bodyBytes >> shift) & 0x7F));
    return tag + QByteArray(bodyBytes, '\0');
}

// The 128-byte tag that stands at the end of a file, with all its fields empty.
QByteArray Id3v1()
{
    QByteArray tag(128, '\0');
    tag.replace(0, 3, "TAG");
    return tag;
}

// A container's or a tag's opening bytes are not enough: RIFF must go on with a known form, an ID3
// tag must have audio behind it, and a frame header lost among other bytes does not count. Zero
// bytes or a large tag before the audio, on the other hand, must not hide it.
TEST(SoundFileCheck, ContentDecidesWhatIsSound)
{
    const QString dir = MakeTestDir(QStringLiteral("soundcheck")) + QLatin1Char('/');
    // MPEG-1 layer II, 192 kbit/s, 48,000 Hz: 576 bytes a frame.
    QByteArray layer2(576, '\0');
    // 144 x 192,000 / 48,000 = 576, so in the doubled data the second header lies just where the
    // first frame ends.
    layer2.replace(0, 4, QByteArray("\xFF\xFD\xA4\x00", 4));
    struct Case {
        const char* name;
        QByteArray bytes;
        SoundContent expected;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows:
    // "\x20ftyp" would swallow the "f". Lengths are given where the bytes contain zeros. The ADTS
    // header states a frame of 16 bytes, which its 7 bytes and the 9 appended zeros make up.
    const Case cases[] = {
        {"text.wav", QByteArray("This is a text file, not music.\r\n").repeated(20), SoundContent::None},
        {"text.mp3", QByteArray(3000, 'x'), SoundContent::None},
        {"empty.wav", QByteArray(), SoundContent::None},
        {"riff-avi.wav", QByteArray("RIFF\x10\x00\x00\x00" "AVI LIST", 16), SoundContent::None},
        {"tag-only.mp3", Id3v2(200), SoundContent::None},
        {"lone-sync.mp3", QByteArray(100, 'x') + QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(900, 'x'),
         SoundContent::None},
        {"tone.wav", MakeTestWavBytes(), SoundContent::Wave},
        {"named.mp3", MakeTestWavBytes(), SoundContent::Wave},
        {"frames.mp3", MakeTestMp3Bytes(), SoundContent::MpegAudio},
        {"one-frame.mp3", MakeTestMp3Bytes(1), SoundContent::MpegAudio},
        {"tagged.mp3", Id3v2(300) + MakeTestMp3Bytes(2) + Id3v1(), SoundContent::MpegAudio},
        {"cover.mp3", Id3v2(100000) + MakeTestMp3Bytes(3), SoundContent::MpegAudio},
        {"junk-first.mp3", QByteArray(37, '\0') + MakeTestMp3Bytes(2), SoundContent::MpegAudio},
        {"layer2.mp2", layer2.repeated(2), SoundContent::MpegAudio},
        {"adts.aac", QByteArray("\xFF\xF1\x50\x80\x02\x1F\xFC", 7).append(QByteArray(9, '\0')).repeated(3),
         SoundContent::Adts},
        {"song.mid", QByteArray("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14), SoundContent::Midi},
        {"song.rmi", QByteArray("RIFF\x20\x00\x00\x00RMIDdata", 16), SoundContent::Midi},
        {"song.wma", QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16),
         SoundContent::Asf},
        {"clip.mpg", QByteArray("\x00\x00\x01\xBA\x44\x00", 6), SoundContent::MpegStream},
        {"song.ogg", QByteArray("OggS\x00\x02", 6), SoundContent::Ogg},
        {"song.m4a", QByteArray("\x00\x00\x00\x20" "ftypM4A ", 12), SoundContent::Mp4},
    };
    for (const Case& c : cases) {
        const QString file = dir + QString::fromLatin1(c.name);
        ASSERT_TRUE(WriteTestFile(file, c.bytes));
        EXPECT_EQ(SoundContentOf(file), c.expected) << c.name;
    }
    // A missing file and a folder are answered with None, like any content that is not sound.
    EXPECT_EQ(SoundContentOf(dir + QStringLiteral("missing.wav")), SoundContent::None);
    EXPECT_EQ(SoundContentOf(dir), SoundContent::None);
}

// The refused files are named in one warning; the others keep their order.
TEST(SoundFileCheck, RefusedFilesAreNamedInOneMessage)
{
    const QString dir = MakeTestDir(QStringLiteral("soundkeep")) + QLatin1Char('/');
    const QString a = dir + QStringLiteral("a.wav"), b = dir + QStringLiteral("b.wav"), c = dir + QStringLiteral("c.mp3");
    ASSERT_TRUE(WriteTestFile(a, MakeTestWavBytes()));
    ASSERT_TRUE(WriteTestFile(b, "not music"));
    ASSERT_TRUE(WriteTestFile(c, MakeTestMp3Bytes()));
    {
        // Each block has its own ScriptedMessages, so Shown holds only the messages of that
        // block's call.
        ScriptedMessages messages;
        EXPECT_EQ(KeepSoundFiles(nullptr, {a, b, c}), (QStringList{a, c}));
        // Asserted, not expected, since the next lines index Shown[0].
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("This file is not a sound file and was not added:\n") + b);
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Warning);
    }
    {
        ScriptedMessages messages;
        // The third argument selects the Chinese wording. A missing file is refused like one with
        // the wrong content, and two refused files give the plural text with one path to a line.
        EXPECT_TRUE(KeepSoundFiles(nullptr, {b, dir + QStringLiteral("gone.wav")}, true).isEmpty());
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QString::fromUtf8("这些文件不是声音文件，没有添加：\n") + b + QLatin1Char('\n') +
                                              dir + QStringLiteral("gone.wav"));
    }
    ScriptedMessages none;
    // The result follows the order given, not the alphabet, and with nothing refused no message
    // appears.
    EXPECT_EQ(KeepSoundFiles(nullptr, {c, a}), (QStringList{c, a}));
    EXPECT_TRUE(none.Shown.isEmpty());
}

} // namespace
