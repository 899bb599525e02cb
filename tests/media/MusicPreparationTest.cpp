// The background music of the video outputs: measuring, repeating music with
// its lyrics, corrected lyrics, and room for the finished video.
#include "media/MusicPreparation.h"
#include "tests/media/VideoMusicTestSupport.h"
#include "tests/platform/MidiFixture.h"

#include "media/FFmpegRunner.h"
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/Mp3Files.h"
#include "media/SoundTools.h"
#include "album/Settings.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <vector>

TEST(MusicPreparation, GetAudioLength)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("length");
    ASSERT_TRUE(MakeTone(dir + "/a.wav", 1.5));
    ASSERT_TRUE(MakeTone(dir + "/a.mp3", 2.5));
    ASSERT_TRUE(MakeTone(dir + "/mono.mp3", 0.8, 22050, 1));
    EXPECT_NEAR(GetAudioLength(dir + "/a.wav"), 1500, 2);
    EXPECT_NEAR(GetAudioLength(dir + "/a.mp3"), 2500, 30);
    EXPECT_NEAR(GetAudioLength(dir + "/mono.mp3"), 800, 30);
    ASSERT_TRUE(WriteTestFile(dir + "/text.mp3", "no sound here"));
    EXPECT_EQ(GetAudioLength(dir + "/text.mp3"), 0);
    EXPECT_EQ(GetAudioLength(dir + "/missing.wav"), 0);
    EXPECT_EQ(GetAudioLength(QString()), 0);

    // A join is measured whole, past the length its first Xing frame held.
    ASSERT_TRUE(MakeTone(dir + "/b.mp3", 1.0));
    ASSERT_TRUE(MakeTone(dir + "/c.mp3", 1.0));
    ASSERT_TRUE(AppendMp3Audio(dir + "/b.mp3", dir + "/c.mp3"));
    ASSERT_TRUE(AppendMp3Audio(dir + "/b.mp3", dir + "/c.mp3"));
    EXPECT_NEAR(GetAudioLength(dir + "/b.mp3"), 3000, 150);
}

// ---- Repeating music and lyrics ----------------------------------------------------

// n = total div length, plus one when more than 10 ms are left; the music is
// copied once and appended n times, the lyrics n + 1 times.
TEST(MusicPreparation, LoopAudioRepeatsMusicAndLyrics)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("loop");
    const QString wav = dir + "/one.wav";
    ASSERT_TRUE(MakeTone(wav, 1.0));
    ASSERT_TRUE(WriteTestFile(dir + "/one.lrc", "[ti:T]\r\n[ar:A]\r\n[00:00.500]la\r\n"));
    struct Case {
        int total;
        int copies;
    };
    for (const Case& c : {Case{2010, 3}, {2011, 4}}) {
        SCOPED_TRACE(c.total);
        const QString music = dir + QString("/m%1.mp3").arg(c.total);
        const QString lyrics = dir + QString("/m%1.lrc").arg(c.total);
        ASSERT_TRUE(LoopAudio(wav, dir + "/one.lrc", music, lyrics, c.total, 128000, 44100));
        EXPECT_NEAR(GetAudioLength(music), 1000.0 * c.copies, 60.0 * c.copies);
        TLRCList list;
        ASSERT_TRUE(ReadLrcFile(lyrics, list));
        ASSERT_EQ(list.Count, 2 * c.copies);
        EXPECT_EQ(list.Items[2].Time, 1000u);
        EXPECT_EQ(list.Items[3].Time, 1500u);
        EXPECT_EQ(list.Items[3].Text, "la");
    }
    // Less than a copy but more than 10 ms: one more copy; 10 ms or less: none.
    EXPECT_TRUE(LoopAudio(wav, QString(), dir + "/short.mp3", dir + "/short.lrc", 900, 128000, 44100));
    EXPECT_NEAR(GetAudioLength(dir + "/short.mp3"), 2000, 120);
    EXPECT_FALSE(QFileInfo(dir + "/short.lrc").exists());
    EXPECT_FALSE(LoopAudio(wav, QString(), dir + "/none.mp3", QString(), 10, 128000, 44100));
    // No music length at all.
    ASSERT_TRUE(WriteTestFile(dir + "/bad.wav", "RIFFxxxxWAVE"));
    EXPECT_FALSE(LoopAudio(dir + "/bad.wav", QString(), dir + "/bad.mp3", dir + "/bad.lrc", 5000, 128000, 44100));
    EXPECT_FALSE(LoopAudio(wav, QString(), dir + "/neg.mp3", QString(), -5, 128000, 44100));
}

// MIDI music is measured by its tempo map and repeated like any other music
// (the program that converts it cannot read MIDI itself).
TEST(MusicPreparation, MidiMusicIsMeasuredAndRepeated)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("loop_midi");
    const QString mid = MidiFixture::SixSecondsOfMusic(dir, "six");
    if (mid.isEmpty())
        GTEST_SKIP() << "abc2midi is not installed";
    const int length = GetAudioLength(mid);
    EXPECT_GE(length, 6000);
    EXPECT_LE(length, 6100);
    ASSERT_TRUE(LoopAudio(mid, QString(), dir + "/looped.mp3", QString(), 15000, 128000, 44100));
    EXPECT_NEAR(GetAudioLength(dir + "/looped.mp3"), 4.0 * length, 4 * 60.0);
}

TEST(MusicPreparation, UniteLrcs)
{
    const QString dir = MakeTestDir("unitelrc");
    ASSERT_TRUE(WriteTestFile(dir + "/s.lrc",
                              "[ti:Title]\r\n[ar:Artist]\r\n[al:Album]\r\n[by:Me]\r\n[offset:100]\r\n"
                              "[00:01.000]a\r\n[00:02.000]b\r\n"));
    ASSERT_TRUE(UniteLRCS(dir + "/s.lrc", dir + "/t.lrc", 5000, 2));
    const QString text = QString::fromUtf8(ReadTestFile(dir + "/t.lrc"));
    EXPECT_TRUE(text.startsWith("[ti:Title]\r\n[ar:Artist]\r\n[al:Album]\r\n[by:Me]\r\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("offset"));
    TLRCList list;
    ASSERT_TRUE(ReadLrcFile(dir + "/t.lrc", list));
    ASSERT_EQ(list.Count, 6);
    const std::uint32_t times[] = {0, 1100, 2100, 5000, 6100, 7100};
    const char* texts[] = {"Artist - Title", "a", "b", "Artist - Title", "a", "b"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(list.Items[i].Time, times[i]) << i;
        EXPECT_EQ(list.Items[i].Text, texts[i]) << i;
    }
    // A negative offset never makes a time before the start.
    ASSERT_TRUE(WriteTestFile(dir + "/n.lrc", "[offset:-3000]\r\n[00:01.000]x\r\n"));
    ASSERT_TRUE(UniteLRCS(dir + "/n.lrc", dir + "/n2.lrc", 4000, 2));
    ASSERT_TRUE(ReadLrcFile(dir + "/n2.lrc", list));
    ASSERT_EQ(list.Count, 4);
    EXPECT_EQ(list.Items[1].Time, 0u);
    EXPECT_EQ(list.Items[2].Time, 2000u);
    EXPECT_EQ(list.Items[2].Text, "x");

    // Lyrics that cannot be read still give the repeated music its lyrics
    // file: the four tags empty and a heading per copy, empty without artist
    // and title. Only a target that cannot be written fails.
    ASSERT_TRUE(UniteLRCS(dir + "/missing.lrc", dir + "/m.lrc", 1000, 2));
    EXPECT_EQ(ReadTestFile(dir + "/m.lrc").toStdString(),
              "[ti:]\r\n[ar:]\r\n[al:]\r\n[by:]\r\n[00:00.000]\r\n[00:01.000]\r\n");
    EXPECT_FALSE(UniteLRCS(dir + "/s.lrc", dir + "/no such folder/t.lrc", 1000, 2));
}

TEST(MusicPreparation, UniteKloks)
{
    const QString dir = MakeTestDir("uniteklok");
    TqzKLOKRcd rcd;
    rcd.Title = "T";
    rcd.Offset = 250;
    rcd.Lines = {KaraokeLine(1000, 2000, "ab"), KaraokeLine(3000, 4000, "cd")};
    rcd.Lines[1].Singer = 1;
    rcd.LineCount = 2;
    ASSERT_TRUE(SaveKLOKFile(rcd, dir + "/s.qzklok"));
    ASSERT_TRUE(UniteKLOKS(dir + "/s.qzklok", dir + "/t.qzklok", 10000, 3));
    TqzKLOKRcd out;
    ASSERT_TRUE(LoadKLOKFile(out, dir + "/t.qzklok"));
    ASSERT_EQ(out.LineCount, 6);
    EXPECT_EQ(out.Offset, 250);
    EXPECT_EQ(out.Lines[4].BeginTime, 21000);
    EXPECT_EQ(out.Lines[5].EndTime, 24000);
    EXPECT_EQ(out.Lines[5].Singer, 1);
    EXPECT_EQ(out.Lines[5].Text, "cd");
    EXPECT_EQ(out.Lines[5].Words[1].Duration, 500);

    // Copies stop at the line limit of the file instead of wrapping the count.
    TqzKLOKRcd big;
    for (int i = 0; i < 40000; ++i)
        big.Lines.push_back(KaraokeLine(i * 10, i * 10 + 5, "x"));
    big.LineCount = 40000;
    ASSERT_TRUE(SaveKLOKFile(big, dir + "/big.qzklok"));
    ASSERT_TRUE(UniteKLOKS(dir + "/big.qzklok", dir + "/big2.qzklok", 400000, 3));
    ASSERT_TRUE(LoadKLOKFile(out, dir + "/big2.qzklok"));
    EXPECT_EQ(out.LineCount, 40000);
    // Copies that reach the limit exactly are all kept: 65,535 lines, not 65,535 + 1 wrapped to 0.
    big.Lines.resize(21845);
    big.LineCount = 21845;
    ASSERT_TRUE(SaveKLOKFile(big, dir + "/third.qzklok"));
    ASSERT_TRUE(UniteKLOKS(dir + "/third.qzklok", dir + "/full.qzklok", 400000, 4));
    ASSERT_TRUE(LoadKLOKFile(out, dir + "/full.qzklok"));
    EXPECT_EQ(out.LineCount, KLOKMaxLines);
    EXPECT_EQ(out.Lines.back().BeginTime, 2 * 400000 + 21844 * 10);

    // Lyrics that cannot be loaded give a file without lines; only a target
    // that cannot be written fails.
    ASSERT_TRUE(WriteTestFile(dir + "/damaged.qzklok", "KLOX not a karaoke file"));
    for (const char* name : {"/missing.qzklok", "/missing.ksc", "/damaged.qzklok"}) {
        const QString target = dir + "/m.qzklok";
        QFile::remove(target);
        ASSERT_TRUE(UniteKLOKS(dir + name, target, 1000, 2)) << name;
        TqzKLOKRcd empty;
        empty.LineCount = 7;
        ASSERT_TRUE(LoadKLOKFile(empty, target)) << name;
        EXPECT_EQ(empty.LineCount, 0) << name;
        EXPECT_TRUE(empty.Title.isEmpty()) << name;
    }
    EXPECT_FALSE(UniteKLOKS(dir + "/s.qzklok", dir + "/no such folder/t.qzklok", 1000, 2));
}

// The corrected offset goes into the user's lyrics, where later videos find
// it: an LRC or own karaoke file in place, a KSC file's into a ".qzklok"
// beside it. Each replaced file is kept beside it, a second correction
// keeping the first one's result under the next name.
TEST(MusicPreparation, SaveLyricsOffsetRewritesTheUsersLyricsAndKeepsTheOldFile)
{
    const QString dir = MakeTestDir("offset");
    struct Case {
        const char* name;
        QByteArray text;
        const char* written;   // the file that takes the offset
    };
    const Case cases[] = {
        {"s.lrc", "[ar:A]\r\n[offset:50]\r\n[00:01.000]a\r\n", "s.lrc"},
        {"k.ksc", "karaoke.add('00:01.000', '00:02.000', 'ab', '500,500');\r\n", "k.qzklok"},
        {"q.qzklok", {}, "q.qzklok"},
    };
    TqzKLOKRcd klok;
    klok.Lines.push_back(KaraokeLine(1000, 2000, "ab"));
    klok.LineCount = 1;
    klok.Offset = 40;
    ASSERT_TRUE(SaveKLOKFile(klok, dir + "/q.qzklok"));
    auto offsetOf = [](const QString& file) {
        if (file.endsWith(".lrc")) {
            TLRCList list;
            EXPECT_TRUE(ReadLrcFile(file, list));
            EXPECT_EQ(list.Count, 1);
            return list.Offset;
        }
        TqzKLOKRcd rcd;
        EXPECT_TRUE(LoadKLOKFile(rcd, file));
        EXPECT_EQ(rcd.LineCount, 1);
        return rcd.Offset;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString original = dir + "/" + c.name;
        if (!c.text.isEmpty()) {
            ASSERT_TRUE(WriteTestFile(original, c.text));
        }
        const QByteArray before = ReadTestFile(original);
        const QString written = dir + "/" + c.written;
        const bool beside = written != original;

        QString file = original;
        TLyricsOffsetSave saved = SaveLyricsOffset(file, -200);
        ASSERT_TRUE(saved.Saved);
        EXPECT_TRUE(saved.Reason.isEmpty()) << saved.Reason.toStdString();
        EXPECT_EQ(file, written);
        EXPECT_EQ(offsetOf(written), -200);
        if (beside) {
            EXPECT_TRUE(saved.Backup.isEmpty()) << "nothing was there to keep";
            EXPECT_EQ(ReadTestFile(original), before) << "the KSC file stays";
        } else {
            EXPECT_EQ(saved.Backup, written + ".bak");
            EXPECT_EQ(ReadTestFile(saved.Backup), before);
        }

        // Corrected again: the first correction is kept under the next name.
        const QByteArray first = ReadTestFile(written);
        file = original;
        saved = SaveLyricsOffset(file, 300);
        ASSERT_TRUE(saved.Saved);
        EXPECT_EQ(file, written);
        EXPECT_EQ(offsetOf(written), 300);
        EXPECT_EQ(saved.Backup, beside ? written + ".bak" : written + ".2.bak");
        EXPECT_EQ(ReadTestFile(saved.Backup), first);
    }

    // A file marked read-only stays as it is: a copy of ours in the temporary
    // folder takes the offset, and the reason is given.
    QString tempFolder;
    ASSERT_TRUE(GetTempFolder(tempFolder));
    const QString locked = dir + "/locked.lrc";
    ASSERT_TRUE(WriteTestFile(locked, "[00:01.000]a\r\n"));
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    QString file = locked;
    const TLyricsOffsetSave saved = SaveLyricsOffset(file, 700);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(saved.Saved);
    EXPECT_EQ(saved.Reason, "the file is read-only");
    EXPECT_TRUE(file.startsWith(IncludeTrailingSlash(tempFolder))) << file.toStdString();
    EXPECT_EQ(offsetOf(file), 700);
    EXPECT_EQ(ReadTestFile(locked), QByteArray("[00:01.000]a\r\n"));
    EXPECT_FALSE(QFileInfo::exists(locked + ".bak"));

    // Lyrics that cannot be read leave the name alone and write nothing,
    // and say why.
    for (const QString& name : {dir + "/empty.srt", dir + "/missing.lrc", dir + "/broken.qzklok"}) {
        if (name.endsWith(".srt")) {
            ASSERT_TRUE(WriteTestFile(name, "no subtitle\r\n"));
        }
        if (name.endsWith(".qzklok")) {
            ASSERT_TRUE(WriteTestFile(name, "not karaoke"));
        }
        QString unread = name;
        const TLyricsOffsetSave refused = SaveLyricsOffset(unread, 100);
        EXPECT_FALSE(refused.Saved) << name.toStdString();
        EXPECT_FALSE(refused.Reason.isEmpty()) << name.toStdString();
        EXPECT_EQ(unread, name);
        EXPECT_FALSE(QFileInfo::exists(name + ".bak"));
    }
}


// An ID3v2 header whose size runs past the end of the file hides the music
// from the player; the music is measured again after the first 2,103 bytes.
TEST(MusicPreparation, GetAudioLengthLooksPastAnImpossibleId3v2Header)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("id3length");
    ASSERT_TRUE(MakeTone(dir + "/plain.mp3", 2.0, 44100, 2, {"-id3v2_version", "0", "-write_xing", "0"}));
    QByteArray bytes("ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10);
    bytes.append(QByteArray(2103 - 10, '\0'));
    bytes.append(ReadTestFile(dir + "/plain.mp3"));
    ASSERT_TRUE(WriteTestFile(dir + "/tagged.mp3", bytes));
    ASSERT_EQ(MeasureMusicLength(dir + "/tagged.mp3"), 0) << "the player reads past the header by itself";
    EXPECT_NEAR(GetAudioLength(dir + "/tagged.mp3"), 2000, 60);
    // The measuring copy is gone again.
    QString temp;
    ASSERT_TRUE(GetTempFolder(temp));
    EXPECT_TRUE(QDir(temp).entryList({"~tmp*.mp3"}, QDir::Files).isEmpty());

    // No ID3v2 header and no music: nothing to look past.
    ASSERT_TRUE(WriteTestFile(dir + "/noise.mp3", QByteArray(5000, 'x')));
    EXPECT_EQ(GetAudioLength(dir + "/noise.mp3"), 0);
}

// The WMA cut is a real WMA file of the asked length.
TEST(MusicPreparation, SetAudioLength2CutsToWma)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("wmacut");
    ASSERT_TRUE(MakeTone(dir + "/long.wav", 3.0));
    ASSERT_TRUE(SetAudioLength2(dir + "/long.wav", dir + "/cut.wma", 1200, 128000, 44100, 2));
    EXPECT_EQ(ProbeValue(dir + "/cut.wma", "stream=codec_name"), "wmav2");
    EXPECT_EQ(ProbeValue(dir + "/cut.wma", "stream=channels"), "2");
    EXPECT_NEAR(DecodedAudioMs(dir + "/cut.wma"), 1200, 80);
    EXPECT_FALSE(SetAudioLength2(dir + "/long.wav", dir + "/none.wma", 0, 128000, 44100, 2));
    EXPECT_FALSE(SetAudioLength2(dir + "/missing.wav", dir + "/none.wma", 1000, 128000, 44100, 2));
}

TEST(MusicPreparation, VideoDiskNeedCountsLargeWavesATenth)
{
    const QString dir = MakeTestDir("diskneed");
    ASSERT_TRUE(WriteTestFile(dir + "/video.mpg", QByteArray(500000, 'v')));
    struct Case { const char* audio; int size; std::int64_t counted; };
    for (const Case& c : {Case{"big.wav", 1500000, 150000}, {"small.wav", 900000, 900000},
                          {"edge.WAV", 1000000, 1000000}, {"big.mp3", 1500000, 1500000}}) {
        ASSERT_TRUE(WriteTestFile(dir + "/" + c.audio, QByteArray(c.size, 'a')));
        EXPECT_EQ(VideoDiskNeed(dir + "/video.mpg", dir + "/" + c.audio), 500000 + c.counted + 100000) << c.audio;
    }
    EXPECT_EQ(VideoDiskNeed(dir + "/missing.mpg", dir + "/missing.wav"), 100000);
    EXPECT_EQ(VideoDiskNeed(QString(), QString()), 100000);
}

// The user is asked for another output until its drive has room, or gives up.
TEST(MusicPreparation, CheckDiskSizeForfileAsksUntilThereIsRoom)
{
    const QString dir = MakeTestDir("diskroom");
    ASSERT_TRUE(WriteTestFile(dir + "/video.mpg", QByteArray(400000, 'v')));
    const std::int64_t need = 500000;
    const std::map<QString, std::int64_t> free = {{"/full/a.mpg", 1000}, {"/full/b.mpg", need - 1},
                                                  {"/roomy/c.mpg", need}};
    auto freeOf = [&](const QString& path) { return free.count(path) ? free.at(path) : std::int64_t(-1); };
    struct Case {
        const char* start;
        std::vector<const char*> answers;  // "" gives up
        const char* end;
        int asked;
    };
    const Case cases[] = {
        {"/roomy/c.mpg", {}, "/roomy/c.mpg", 0},
        {"/full/a.mpg", {"/full/b.mpg", "/roomy/c.mpg"}, "/roomy/c.mpg", 2},
        {"/full/a.mpg", {""}, "/full/a.mpg", 1},
        {"/full/a.mpg", {"/full/b.mpg", ""}, "/full/b.mpg", 2},
        {"/unknown/d.mpg", {}, "/unknown/d.mpg", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        QString output = c.start;
        int asked = 0;
        QString warning;
        CheckDiskSizeForfile(
            dir + "/video.mpg", QString(), output,
            [&](const QString& text, QString& path) {
                warning = text;
                const QString answer = QString::fromUtf8(c.answers.at(static_cast<std::size_t>(asked++)));
                if (answer.isEmpty())
                    return false;
                path = answer;
                return true;
            },
            freeOf);
        EXPECT_EQ(output, c.end);
        EXPECT_EQ(asked, c.asked);
        if (asked > 0) {
            EXPECT_EQ(warning, "Not enough free disk space to save photo album video!\r\n\r\n"
                               "Please re-set the location to save the album video.\r\n\r\nApproximately "
                               + FormatByteSize(need) + " of free space remaining.");
        }
    }
}

// Music our converter wrote (an ID3v2.4 header of exactly 22 bytes) is looped
// as it is; any other music is converted to MP3 first.
TEST(MusicPreparation, LoopAudioTakesPreparedMp3AsItIs)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("prepared");
    ASSERT_TRUE(MakeTone(dir + "/plain.mp3", 1.0, 44100, 2, {"-id3v2_version", "0", "-write_xing", "0"}));
    const QByteArray frames = ReadTestFile(dir + "/plain.mp3");
    struct Case { const char* name; char size; bool asItIs; };
    for (const Case& c : {Case{"prepared.mp3", 22, true}, {"other.mp3", 23, false}, {"prepared.MP2", 22, false}}) {
        SCOPED_TRACE(c.name);
        QByteArray music("ID3\x04\x00\x00\x00\x00\x00", 9);
        music.append(c.size).append(QByteArray(c.size, '\0')).append(frames);
        ASSERT_TRUE(WriteTestFile(dir + "/" + c.name, music));
        const QString target = dir + "/looped_" + c.name + ".mp3";
        ASSERT_TRUE(LoopAudio(dir + "/" + c.name, QString(), target, QString(), 1500, 128000, 44100));
        const QByteArray looped = ReadTestFile(target);
        EXPECT_EQ(looped.startsWith(music), c.asItIs);
        EXPECT_NEAR(DecodedAudioMs(target), 3000, 3 * 70.0);  // each converted copy brings its encoder padding
    }
}
