// Every place that draws or times lyrics reads them through one reader
// (ReadLyrics), so a kind of lyrics one output reads every output reads:
// LRC, enhanced LRC, SubRip under its own name and under an LRC name (a
// subtitle holding "[00:02.50]" too, and SubRip's formatting tags, which are
// not drawn), KSC scripts and ".qzklok" karaoke.
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/LyricFiles.h"
#include "media/MusicPreparation.h"
#include "media/SoundTools.h"
#include "media/TForm61.h"
#include "slideshow/SlideshowMusic.h"
#include "tests/TestSupport.h"
#include "tests/media/WriterProbe.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>

#include <functional>

#include <gtest/gtest.h>

namespace {

// One file of each kind, each holding the same two lines as its kind writes
// them, and the texts a reader then shows.
struct LyricKindFile {
    const char* Name;
    QByteArray Bytes;  // empty: a ".qzklok" made by the test
    QStringList Texts;
};

QByteArray KaraokeBytes(const QString& dir)
{
    TqzKLOKRcd rcd;
    for (const auto& [begin, text] : {std::pair{1000, "First line"}, std::pair{2000, "Second line"}}) {
        TqzKLOKLineRcd line;
        line.BeginTime = begin;
        line.EndTime = begin + 800;
        SplitKLOKWords(QString::fromLatin1(text), line);
        line.Text = QString::fromLatin1(text);
        rcd.Lines.push_back(line);
    }
    rcd.LineCount = 2;
    const QString file = dir + QStringLiteral("/made.qzklok");
    EXPECT_TRUE(SaveKLOKFile(rcd, file));
    return ReadTestFile(file);
}

std::vector<LyricKindFile> KindFiles(const QString& dir)
{
    const QByteArray subtitles = "1\r\n00:00:01,000 --> 00:00:01,800\r\n"
                                 "<i>First</i> <font color=\"red\">line</font>\r\n\r\n"
                                 "2\r\n00:00:02,000 --> 00:00:02,800\r\nla [00:02.50] la\r\n\r\n"
                                 "3\r\n00:00:03,000 --> 00:00:03,800\r\nla <00:02.50> la\r\n";
    const QStringList subtitleTexts{QStringLiteral("First line"), QStringLiteral("la ［00:02.50］ la"),
                                    QStringLiteral("la ＜00:02.50＞ la")};
    const QStringList lines{QStringLiteral("First line"), QStringLiteral("Second line")};
    return {
        {"song.lrc", "[ti:Song]\r\n[ar:Band]\r\n[00:01.00]First line\r\n[00:02.00]Second line\r\n", lines},
        {"enhanced.lrc", "[00:01.00]<00:01.00> First <00:01.50> line\r\n[00:02.00]Second <00:02.40> line\r\n", lines},
        // A vertical tab or a form feed between two words parts them.
        {"separated.lrc", "[00:01.00]First\x0Bline\r\n[00:02.00]Second\x0C\x1Fline\r\n", lines},
        {"subs.srt", subtitles, subtitleTexts},
        {"subsnamed.lrc", subtitles, subtitleTexts},
        {"song.ksc",
         "karaoke.add('00:01.000', '00:01.800', 'First line', '80,80,80,80,80,80,80,80,80,80');\r\n"
         "karaoke.add('00:02.000', '00:02.800', 'Second line', '80,80,80,80,80,80,80,80,80,80,80');\r\n",
         lines},
        {"song.qzklok", KaraokeBytes(dir), lines},
    };
}

QStringList TextsOf(const TLRCList& list)
{
    QStringList texts;
    for (int i = 0; i < list.Count && i < static_cast<int>(list.Items.size()); ++i)
        if (!list.Items[static_cast<std::size_t>(i)].Text.trimmed().isEmpty())
            texts << list.Items[static_cast<std::size_t>(i)].Text;
    return texts;
}

QStringList TextsOf(const TqzKLOKRcd& rcd)
{
    QStringList texts;
    for (int i = 0; i < rcd.LineCount && i < static_cast<int>(rcd.Lines.size()); ++i)
        texts << rcd.Lines[static_cast<std::size_t>(i)].Text;
    return texts;
}

// What a file of lyrics written by a place reads as, whatever its kind.
QStringList TextsRead(const QString& file)
{
    TLyricsRead read;
    EXPECT_TRUE(ReadLyrics(file, read)) << file.toStdString();
    return read.Karaoke() ? TextsOf(read.Klok) : TextsOf(read.Lrc);
}

// True when every text of `expected` is among `texts`, in order (a place may
// add headings, or repeat the lines).
bool HoldsInOrder(const QStringList& texts, const QStringList& expected)
{
    qsizetype at = 0;
    for (const QString& text : expected) {
        while (at < texts.size() && texts[at] != text)
            ++at;
        if (at++ >= texts.size())
            return false;
    }
    return true;
}

// One place: the sources it stands for, and (where a test reaches it
// without an output to decode) the texts it reads of a lyric file; the
// outputs without such a way are read from their videos in the slideshow's
// and the enhanced album's own tests.
struct LyricKindPlace {
    const char* Name;
    std::vector<const char*> Sources;
    std::function<QStringList(const QString& file, const QString& dir)> Read;
};

const std::vector<LyricKindPlace>& Places()
{
    static const std::vector<LyricKindPlace> places = {
        {"slideshow video frames (AVI, MPEG, MP4, WMV, FLV, 3GP)", {"slideshow/SlideshowMusic.cpp"},
         [](const QString& file, const QString&) {
             TSlideshowLyrics lyrics;
             EXPECT_TRUE(lyrics.LoadLyrics(file));
             return lyrics.Karaoke ? TextsOf(lyrics.KlokLyrics) : TextsOf(lyrics.LrcLyrics);
         }},
        {"lyrics sync preview", {"media/TForm61.cpp"},
         [](const QString& file, const QString&) {
             TForm61 form;
             form.Edit2->setText(file);
             form.FormShow();
             return form.KaraokeMode ? TextsOf(form.KlokRcd) : TextsOf(form.LrcList);
         }},
        {"lyrics sync correction", {"media/MusicPreparation.cpp"},
         [](const QString& file, const QString& dir) {
             QString corrected = dir + QStringLiteral("/corrected-") + QFileInfo(file).fileName();
             QFile::remove(corrected);
             EXPECT_TRUE(QFile::copy(file, corrected));
             const TLyricsOffsetSave saved = SaveLyricsOffset(corrected, 500);
             EXPECT_TRUE(saved.Saved) << saved.Reason.toStdString();
             TLyricsRead read;
             EXPECT_TRUE(ReadLyrics(corrected, read));
             EXPECT_EQ(read.Karaoke() ? read.Klok.Offset : read.Lrc.Offset, 500);
             return TextsRead(corrected);
         }},
        {"a longer video's repeated lyrics", {"media/MusicPreparation.cpp"},
         [](const QString& file, const QString& dir) {
             const QString music = dir + QStringLiteral("/tone.mp3");
             if (!QFileInfo::exists(music)) {
                 EXPECT_TRUE(MakeToneFile(music, 1.0, {"-c:a", "libmp3lame", "-b:a", "64k"}));
             }
             const QString repeated = dir + QStringLiteral("/repeated") + RepeatedLyricsExt(file);
             QFile::remove(repeated);
             EXPECT_TRUE(LoopAudio(music, file, dir + QStringLiteral("/repeated.mp3"), repeated, 2500, 64000, 44100));
             return TextsRead(repeated);
         }},
        {"joined music's LRC lyrics", {"media/SoundTools.cpp"},
         [](const QString& file, const QString& dir) {
             const QString joined = dir + QStringLiteral("/joined.lrc");
             QString error;
             EXPECT_TRUE(WriteJoinedLrc({TLyricPiece{0, dir + QStringLiteral("/a.mp3"), file}}, joined,
                                        QStringLiteral("Joined"), QStringLiteral("us"), error));
             return TextsRead(joined);
         }},
        {"joined music's karaoke lyrics", {"media/SoundTools.cpp"},
         [](const QString& file, const QString& dir) {
             const QString joined = dir + QStringLiteral("/joined.qzklok");
             QString error;
             EXPECT_TRUE(WriteJoinedKlok({TLyricPiece{0, dir + QStringLiteral("/a.mp3"), file}}, joined,
                                         QStringLiteral("Joined"), error));
             return TextsRead(joined);
         }},
        {"the slideshow program's stored lyrics", {"slideshow/SlideshowPackage.cpp"}, nullptr},
        {"enhanced album video frames", {"enhanced/VideoExportDriver.cpp"}, nullptr},
        {"enhanced album player", {"player/AlbumRendererLayers.cpp"}, nullptr},
        {"Flash movie", {"flash/SwfFlashWriter.cpp"}, nullptr},
        {"pan-and-zoom video", {"slideshow/TForm26.cpp"}, nullptr},
    };
    return places;
}

} // namespace

// Each place reads every kind with the lines its kind holds.
TEST(LyricKindPlaces, EveryPlaceReadsEveryKind)
{
    const QString dir = MakeTestDir(QStringLiteral("lyrickinds"));
    for (const LyricKindFile& kind : KindFiles(dir)) {
        SCOPED_TRACE(kind.Name);
        const QString file = dir + QLatin1Char('/') + QLatin1String(kind.Name);
        ASSERT_TRUE(WriteTestFile(file, kind.Bytes));
        const QByteArray before = ReadTestFile(file);
        for (const LyricKindPlace& place : Places()) {
            if (!place.Read)
                continue;
            SCOPED_TRACE(place.Name);
            const QStringList texts = place.Read(file, dir);
            EXPECT_TRUE(HoldsInOrder(texts, kind.Texts))
                << texts.join(QStringLiteral(" | ")).toStdString() << " lacks "
                << kind.Texts.join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(ReadTestFile(file), before) << "the user's file stays as it was";
        }
    }
}

// Every source that reads lyric files is a place of the list above, which
// reads through the one reader, or a tool that edits or converts a file of
// one kind into another and reads it for that. A source that starts reading
// lyrics is named here until it is put in one of them.
TEST(LyricKindPlaces, EveryPlaceThatReadsLyricsIsInTheList)
{
    QSet<QString> listed;
    for (const LyricKindPlace& place : Places())
        for (const char* source : place.Sources)
            listed.insert(QString::fromLatin1(source));
    // The readers themselves, and the tools that open a file to edit it or
    // to turn it into another kind: the lyric editor (it keeps word times),
    // the karaoke grid editor, easy karaoke's "Read lyrics from the LRC
    // file", the karaoke-to-LRC converter, and the cutter and mixer, which
    // cut each kind into a file of its own kind.
    QSet<QString> tools;
    for (const char* source : {"media/LrcLyrics.cpp", "media/LrcFileText.cpp", "media/KaraokeLyrics.cpp",
                               "media/LyricFiles.cpp", "media/TForm14.cpp", "media/TForm57.cpp", "media/TForm64.cpp",
                               "media/TForm73.cpp", "media/WaveMix.cpp"})
        tools.insert(QString::fromLatin1(source));
    static const QRegularExpression reads(
        QStringLiteral("\\b(ReadLrcFile|LoadKscFile|LoadKLOKFile|LrcFileToKLOK|ReadLyrics|ReadLyricsAsLrc|"
                       "ReadLyricsAsKlok)\\s*\\("));
    static const QRegularExpression oneReader(QStringLiteral("\\b(ReadLyrics|ReadLyricsAsLrc|ReadLyricsAsKlok)\\s*\\("));
    for (const QString& source : ProgramFilesMatching(reads))
        EXPECT_TRUE(listed.contains(source) || tools.contains(source))
            << source.toStdString() << " reads lyrics and is in no place of the list";
    for (const QString& source : listed)
        EXPECT_TRUE(ProgramCode(source).contains(oneReader))
            << source.toStdString() << " is a place of the list but does not read through ReadLyrics";
}
