#include "media/LyricLookup.h"

#include "media/KaraokeLyrics.h"
#include "tests/media/LyricTestSupport.h"

#include "album/AppState.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A lyric file of its kind: a karaoke file for a ".qzklok" name (the program
// reads no other there), else the text.
bool WriteLyricFixture(const QString& path, const QByteArray& text)
{
    if (!path.endsWith(QLatin1String(".qzklok")))
        return WriteTestFile(path, text);
    TqzKLOKRcd rcd;
    rcd.Title = QString::fromUtf8(text);
    return SaveKLOKFile(rcd, path);
}

// An MP3 body with an ID3v1 tag naming title and artist.
QByteArray TaggedMp3(const char* title, const char* artist)
{
    QByteArray tag(128, '\0');
    std::memcpy(tag.data(), "TAG", 3);
    std::memcpy(tag.data() + 3, title, std::strlen(title));
    std::memcpy(tag.data() + 33, artist, std::strlen(artist));
    return QByteArray(400, 'm') + tag;
}

TEST(LyricLookup, CandidatesAreTriedInOrder)
{
    struct LookupCase {
        const char* name;
        QStringList lyricFiles;  // files beside the music
        QString expected;        // file name found, or "" for none
    };
    const LookupCase cases[] = {
        {"own name, karaoke first", {"song.lrc", "song.qzklok", "Rain.lrc"}, "song.qzklok"},
        {"own name before the title", {"song.srt", "Rain.lrc"}, "song.srt"},
        {"title", {"Rain.ksc", "Sky - Rain.lrc"}, "Rain.ksc"},
        {"artist - title", {"Sky - Rain.lrc", "Sky-Rain.lrc"}, "Sky - Rain.lrc"},
        {"artist-title", {"Sky-Rain.lrc", "Sky_Rain.lrc"}, "Sky-Rain.lrc"},
        {"artist_title", {"Sky_Rain.srt"}, "Sky_Rain.srt"},
        {"name containing the title, karaoke first", {"best of rain.lrc", "old RAIN.qzklok"}, "old RAIN.qzklok"},
        {"nothing", {"other.lrc"}, ""},
    };
    for (const LookupCase& c : cases) {
        const QString dir = MakeTestDir(QStringLiteral("lyrics"));
        const QString music = dir + QStringLiteral("/song.mp3");
        ASSERT_TRUE(WriteTestFile(music, TaggedMp3("Rain", "Sky")));
        for (const QString& file : c.lyricFiles)
            ASSERT_TRUE(WriteLyricFixture(dir + QStringLiteral("/") + file, "lyrics"));
        QString found = QStringLiteral("as passed");
        FindLyricFile(music, QString(), found);
        EXPECT_EQ(found, c.expected.isEmpty() ? QStringLiteral("as passed") : dir + QStringLiteral("/") + c.expected)
            << c.name;
    }
}

TEST(LyricLookup, UntaggedMusicUsesItsNameAndTheUsersLyricFolders)
{
    const QString dir = MakeTestDir(QStringLiteral("lyrics"));
    const QString music = dir + QStringLiteral("/Night.wav");
    ASSERT_TRUE(WriteTestFile(music, QByteArray(300, 'w')));
    QString title;
    QString artist;
    ReadMp3TitleArtist(music, title, artist);
    EXPECT_EQ(title, QStringLiteral("Night"));
    EXPECT_EQ(artist, QString());

    const QString saved = SettingsFolder;
    SettingsFolder = MakeTestDir(QStringLiteral("settings")) + QStringLiteral("/");
    ASSERT_TRUE(QDir().mkpath(SettingsFolder + QStringLiteral("Lyrics/lrc")));
    ASSERT_TRUE(WriteLyricFixture(SettingsFolder + QStringLiteral("Lyrics/lrc/Night.lrc"), "x"));
    QString found;
    FindLyricFile(music, QString(), found);
    EXPECT_EQ(found, SettingsFolder + QStringLiteral("Lyrics/lrc/Night.lrc"));
    // With a folder given, only that folder is searched.
    found.clear();
    FindLyricFile(music, dir, found);
    EXPECT_EQ(found, QString());
    SettingsFolder = saved;
}

// ---- The lyric lookup ---------------------------------------------------------

// What the slideshow's music lists rely on beyond the name order: subtitles
// are found only by name, the karaoke folder comes before the LRC folder, a
// given folder is searched alone, and a tag never leads out of the folder.
TEST(LyricLookup, FindLyricFileEdges)
{
    const QString music = MakeTestDir("music");
    ASSERT_TRUE(WriteTestFile(music + "/tune.mp3", TaggedMp3("../up", "Band")));
    ASSERT_TRUE(WriteLyricFixture(music + "/../up.lrc", "x"));
    ASSERT_TRUE(WriteTestFile(music + "/song.mp3", TaggedMp3("Rain", "")));
    ASSERT_TRUE(WriteLyricFixture(music + "/the rain.srt", "x"));
    const QString settings = MakeTestDir("settings") + "/";
    ASSERT_TRUE(QDir().mkpath(settings + "Lyrics/lrc"));
    ASSERT_TRUE(QDir().mkpath(settings + "Lyrics/qzklok"));
    const QString saved = SettingsFolder;
    SettingsFolder = settings;
    QString found = "unchanged";
    FindLyricFile(music + "/tune.mp3", QString(), found);
    EXPECT_EQ(found, "unchanged");
    FindLyricFile(music + "/song.mp3", QString(), found);
    EXPECT_EQ(found, "unchanged");

    ASSERT_TRUE(WriteLyricFixture(settings + "Lyrics/lrc/tune.lrc", "x"));
    ASSERT_TRUE(WriteLyricFixture(settings + "Lyrics/qzklok/tune.qzklok", "x"));
    FindLyricFile(music + "/tune.mp3", QString(), found);
    EXPECT_EQ(found, settings + "Lyrics/qzklok/tune.qzklok");

    const QString other = MakeTestDir("other");
    ASSERT_TRUE(WriteLyricFixture(other + "/tune.ksc", "x"));
    FindLyricFile(music + "/tune.mp3", other, found);
    EXPECT_EQ(found, other + "/tune.ksc");
    SettingsFolder = saved;
}

// One routine serves every caller; their rows differ in where ".srt" counts
// and whether the user's lyric folders are searched.
TEST(LyricLookup, EachCallerHasItsRow)
{
    using L = TLyricLookup;
    const L callers[] = {L::Slideshow, L::Wizard, L::WizardWithSrt, L::MergeTool, L::KaraokeWizard, L::FlashWizard};
    struct RowCase {
        const char* name;
        QStringList besideFiles;     // beside the music
        QStringList settingsFiles;   // under SettingsFolder
        const char* expected[6];     // per caller, in the order above; "" for none
    };
    const RowCase cases[] = {
        {"own name .srt", {"song.srt"}, {}, {"song.srt", "", "song.srt", "", "song.srt", ""}},
        {"title .srt", {"Rain.srt"}, {}, {"Rain.srt", "", "", "", "Rain.srt", ""}},
        {"artist - title .srt", {"Sky - Rain.srt"}, {}, {"Sky - Rain.srt", "", "", "", "", ""}},
        {"artist - title .ksc before artist-title .lrc",
         {"Sky-Rain.lrc", "Sky - Rain.ksc"},
         {},
         {"Sky - Rain.ksc", "Sky - Rain.ksc", "Sky - Rain.ksc", "Sky - Rain.ksc", "Sky - Rain.ksc", "Sky-Rain.lrc"}},
        {"listing: karaoke before LRC",
         {"best of rain.lrc", "old RAIN.qzklok"},
         {},
         {"old RAIN.qzklok", "old RAIN.qzklok", "old RAIN.qzklok", "old RAIN.qzklok", "old RAIN.qzklok",
          "best of rain.lrc"}},
        {"the user's lyric folders; the movie's are named in Chinese",
         {},
         {"Lyrics/lrc/song.lrc", "歌词/song.lrc"},
         {"@Lyrics/lrc/song.lrc", "@Lyrics/lrc/song.lrc", "@Lyrics/lrc/song.lrc", "", "@Lyrics/lrc/song.lrc",
          "@歌词/song.lrc"}},
        {"qzklok before lrc in the user's lyric folders, LRC only for the movie",
         {},
         {"Lyrics/qzklok/song.qzklok", "Lyrics/lrc/song.lrc", "歌词/qzklok/song.qzklok", "歌词/lrc/song.lrc",
          "歌词/song.lrc"},
         {"@Lyrics/qzklok/song.qzklok", "@Lyrics/qzklok/song.qzklok", "@Lyrics/qzklok/song.qzklok", "",
          "@Lyrics/qzklok/song.qzklok", "@歌词/lrc/song.lrc"}},
        {"the movie's folders only for the movie", {}, {"歌词/qzklok/song.qzklok", "歌词/lrc/song.lrc"},
         {"", "", "", "", "", "@歌词/lrc/song.lrc"}},
        {"no .srt in the user's lyric folders", {}, {"Lyrics/song.srt"}, {"", "", "", "", "", ""}},
    };
    const QString saved = SettingsFolder;
    for (const RowCase& c : cases) {
        const QString dir = MakeTestDir(QStringLiteral("rows"));
        const QString music = dir + QStringLiteral("/song.mp3");
        ASSERT_TRUE(WriteTestFile(music, TaggedMp3("Rain", "Sky")));
        for (const QString& file : c.besideFiles)
            ASSERT_TRUE(WriteLyricFixture(dir + QStringLiteral("/") + file, "x"));
        SettingsFolder = MakeTestDir(QStringLiteral("settings")) + QStringLiteral("/");
        for (const QString& file : c.settingsFiles) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(SettingsFolder + file).path()));
            ASSERT_TRUE(WriteLyricFixture(SettingsFolder + file, "x"));
        }
        for (int i = 0; i < 6; ++i) {
            const QString want = QString::fromUtf8(c.expected[i]);
            QString expected;
            if (want.startsWith(QLatin1Char('@')))
                expected = SettingsFolder + want.mid(1);
            else if (!want.isEmpty())
                expected = dir + QStringLiteral("/") + want;
            EXPECT_EQ(FindLyricsFile(music, QString(), callers[i]), expected) << c.name << " caller " << i;
        }
    }
    SettingsFolder = saved;
}

} // namespace

TEST(LyricLookup, TheKaraokeWizardsOrder)
{
    struct Case { QStringList files; QString expected; };
    const Case cases[] = {
        {{"Rain.qzklok", "song.lrc"}, "song.lrc"},         // the music's own name before any tag-based name
        {{"Rain.srt", "Sky - Rain.qzklok"}, "Rain.srt"},   // the title takes ".srt"
        {{"Sky - Rain.srt", "my rain.lrc"}, "my rain.lrc"},  // "artist - title" does not
    };
    for (const Case& c : cases) {
        const QString dir = MakeTestDir(QStringLiteral("karaokelookup"));
        ASSERT_TRUE(WriteTestFile(dir + "/song.mp3", TaggedMp3("Rain", "Sky")));
        for (const QString& file : c.files)
            ASSERT_TRUE(WriteLyricFixture(dir + "/" + file, "[00:01.0]x"));
        const QString found = LocateLyricsFile(dir + "/song.mp3");
        EXPECT_EQ(QFileInfo(found).fileName(), c.expected) << c.files.join(',').toStdString();
    }
}

// A file that is no lyrics the program reads is no music's lyrics: a picture
// under the music's own ".lrc" name, or a ".qzklok" holding text, is passed
// over for the next candidate. Looked for because the user chose the music,
// each is named by name and with the reason, once a lookup and at every
// lookup; chosen, every time; brought back from a kept list, or looked up for
// a music the user did not choose just now, never.
TEST(LyricLookup, FilesThatAreNoLyricsArePassedOverAndNamedWhereChosen)
{
    std::vector<TLyricRefusal> told;
    RegisterLyricRefusalReport([&told](const TLyricRefusal& refused) { told.push_back(refused); });
    const QString dir = MakeTestDir(QStringLiteral("notlyrics"));
    const QString music = dir + QStringLiteral("/song.mp3");
    ASSERT_TRUE(WriteTestFile(music, TaggedMp3("Rain", "Sky")));
    ASSERT_TRUE(WriteTestFile(dir + "/song.qzklok", "[00:01.00]text, not karaoke"));
    ASSERT_TRUE(WriteTestFile(dir + "/song.lrc", PngBytes()));
    ASSERT_TRUE(WriteTestFile(dir + "/Rain.lrc", "[00:01.00]the words"));
    auto files = [&told] {
        QStringList names;
        for (const TLyricRefusal& refused : told)
            names << QFileInfo(refused.File).fileName();
        told.clear();
        return names.join(QLatin1Char(' ')).toStdString();
    };
    for (TLyricLookup caller : {TLyricLookup::Slideshow, TLyricLookup::Wizard, TLyricLookup::WizardWithSrt,
                                TLyricLookup::MergeTool, TLyricLookup::KaraokeWizard}) {
        ASSERT_EQ(FindLyricsFile(music, QString(), caller), dir + "/Rain.lrc");
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[0].File, dir + "/song.qzklok");
        EXPECT_TRUE(told[0].Reason.startsWith(QStringLiteral("it is no karaoke lyrics file"))) << told[0].Reason.toStdString();
        EXPECT_EQ(told[1].File, dir + "/song.lrc");
        EXPECT_EQ(told[1].Reason, QStringLiteral("it is not text (it is a PNG picture)"));
        EXPECT_EQ(LyricRefusalText(told[1]),
                  "The lyrics file " + dir + "/song.lrc is not used: it is not text (it is a PNG picture).");
        told.clear();
    }
    // The music's own ".lrc" taken first, then the lookup: named once.
    EXPECT_EQ(FindLyricsFileAfter(dir + "/song.lrc", music, TLyricLookup::Slideshow), dir + "/Rain.lrc");
    EXPECT_EQ(files(), "song.lrc song.qzklok");
    // Without a tag the title is the music's own name: still named once a lookup.
    const QString untagged = dir + QStringLiteral("/song.wav");
    ASSERT_TRUE(WriteTestFile(untagged, MakeTestWavBytes(100)));
    EXPECT_EQ(FindLyricsFile(untagged, QString(), TLyricLookup::Slideshow), QString());
    EXPECT_EQ(files(), "song.qzklok song.lrc");
    // Chosen, it is named every time.
    EXPECT_FALSE(TakeLyricFile(dir + "/song.lrc", TLyricTaking::Chosen));
    EXPECT_FALSE(TakeLyricFile(dir + "/song.lrc", TLyricTaking::Chosen));
    EXPECT_EQ(files(), "song.lrc song.lrc");
    EXPECT_TRUE(TakeLyricFile(dir + "/Rain.lrc", TLyricTaking::Chosen));
    // Kept, or looked up for a music the user did not choose now: left out quietly.
    EXPECT_EQ(KeptLyricFile(dir + "/song.lrc"), QString());
    EXPECT_EQ(KeptLyricFile(dir + "/Rain.lrc"), dir + "/Rain.lrc");
    EXPECT_EQ(KeptLyricFile(dir + "/gone.lrc"), dir + "/gone.lrc");
    EXPECT_EQ(FindLyricsFile(music, QString(), TLyricLookup::Wizard, TLyricTaking::Kept), dir + "/Rain.lrc");
    EXPECT_EQ(files(), "");
    // Once it is lyrics, it is the music's own again.
    ASSERT_TRUE(WriteTestFile(dir + "/song.lrc", "[00:01.00]own words"));
    ASSERT_TRUE(SaveKLOKFile(TqzKLOKRcd(), dir + "/song.qzklok"));
    EXPECT_EQ(FindLyricsFile(music, QString(), TLyricLookup::Wizard), dir + "/song.qzklok");
    EXPECT_EQ(FindLyricsFileAfter(dir + "/song.lrc", music, TLyricLookup::Slideshow), dir + "/song.lrc");
    EXPECT_EQ(files(), "");
    RegisterLyricRefusalReport({});
}
