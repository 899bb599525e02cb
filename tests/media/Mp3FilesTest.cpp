// MP3 tags and joins, and names of our own in the temporary folder.
#include "media/Mp3Files.h"
#include "media/TempFiles.h"
#include "tests/media/VideoMusicTestSupport.h"

#include "album/Settings.h"
#include "platform/Folders.h"

#include <QFile>

#include <cstring>

namespace {

// An MP3-like file: some bytes followed by an ID3v1 tag with these fields.
QByteArray WithId3v1(QByteArray body, const QByteArray& title, const QByteArray& artist)
{
    // Zero-initialising the tag pads short texts with null bytes and leaves the unset fields
    // blank.
    TID3v1Tag tag{};
    std::memcpy(tag.Magic, "TAG", 3);
    // An ID3v1 text field holds 30 bytes, so a longer title is cut, and one of exactly 30 bytes
    // has no terminating null.
    std::memcpy(tag.Title, title.constData(), std::min<std::size_t>(30, title.size()));
    std::memcpy(tag.Artist, artist.constData(), std::min<std::size_t>(30, artist.size()));
    body.append(reinterpret_cast<const char*>(&tag), sizeof(tag));
    return body;
}

} // namespace

TEST(TempFiles, NewTempFileNameReservesNames)
{
    QString a, b;
    ASSERT_TRUE(NewTempFileName(".mp3", a));
    // The second name is requested while the first file still exists, so the two must differ.
    ASSERT_TRUE(NewTempFileName(".mp3", b));
    EXPECT_NE(a, b);
    // A file already stands on disk under the returned name. That is what reserves it, and why the
    // test has to remove both files.
    EXPECT_TRUE(QFileInfo(a).isFile());
    EXPECT_TRUE(QFileInfo(b).isFile());
    EXPECT_TRUE(ExtractFileName(a).startsWith("~tmp"));
    EXPECT_TRUE(a.endsWith(".mp3"));
    EXPECT_TRUE(TempFileList().contains(a));
    QString folder;
    ASSERT_TRUE(GetTempFolder(folder));
    // ExtractFilePath keeps the trailing slash, so the folder needs one too before the two can be
    // equal.
    EXPECT_EQ(ExtractFilePath(a), IncludeTrailingSlash(folder));
    // Later tests in this process look for stray temporary MP3 files.
    QFile::remove(a);
    QFile::remove(b);
}

// ---- MP3 tags and joins ---------------------------------------------------------

TEST(Mp3Files, GetMp3Title)
{
    const QString dir = MakeTestDir("tags");
    TID3v1Tag tag{};
    // The spaces after "Hello" stand for a padded field and must be gone from the text read back.
    ASSERT_TRUE(WriteTestFile(dir + "/tagged.mp3", WithId3v1(QByteArray(500, 'x'), "Hello   ", "Band")));
    EXPECT_TRUE(GetMp3Title(dir + "/tagged.mp3", tag));
    EXPECT_EQ(ID3Text(tag.Title), "Hello");
    EXPECT_EQ(ID3Text(tag.Artist), "Band");

    // A tag with an empty title still counts as a tag: the call returns true, takes the title from
    // the file name without its extension and keeps the artist.
    ASSERT_TRUE(WriteTestFile(dir + "/blank title.mp3", WithId3v1(QByteArray(500, 'x'), "", "Band")));
    EXPECT_TRUE(GetMp3Title(dir + "/blank title.mp3", tag));
    EXPECT_EQ(ID3Text(tag.Title), "blank title");
    EXPECT_EQ(ID3Text(tag.Artist), "Band");

    ASSERT_TRUE(WriteTestFile(dir + "/plain song.mp3", QByteArray(500, 'x')));
    // The result only tells whether a tag was found, as the title is filled either way. The
    // variable still holds "Band" from the call before, so the empty artist shows that old fields
    // are cleared.
    EXPECT_FALSE(GetMp3Title(dir + "/plain song.mp3", tag));
    EXPECT_EQ(ID3Text(tag.Title), "plain song");
    EXPECT_EQ(ID3Text(tag.Artist), "");

    // A long name is cut to the field on a character boundary.
    const QString longName = QString(20, QChar(0x4E2D));
    ASSERT_TRUE(WriteTestFile(dir + "/" + longName + ".mp3", QByteArray(10, 'x')));
    EXPECT_FALSE(GetMp3Title(dir + "/" + longName + ".mp3", tag));
    // Fifteen of the 20 characters fill the 30-byte field at two bytes each. UTF-8 would need
    // three bytes for each and leave room for only ten.
    EXPECT_EQ(ID3Text(tag.Title), QString(15, QChar(0x4E2D)));
    EXPECT_FALSE(GetMp3Title(dir + "/missing.mp3", tag));
    EXPECT_EQ(ID3Text(tag.Title), "missing");
}

TEST(Mp3Files, HasID3v1Tag)
{
    const QString dir = MakeTestDir("id3v1");
    struct Case {
        const char* Name;
        QByteArray Bytes;
        bool Tagged;
    };
    QByteArray lower = WithId3v1(QByteArray(300, 'x'), "Song", "Band");
    // The body is 300 bytes long, so the tag's marker starts at offset 300.
    lower.replace(300, 3, "tAg");
    // The marker counts only at exactly 128 bytes from the end. The last case is 203 bytes long,
    // so a tag would have to start at offset 75, but its marker is at 0. The case names also serve
    // as file names and must stay unique and free of slashes.
    const Case cases[] = {
        {"upper-case marker", WithId3v1(QByteArray(300, 'x'), "Song", "Band"), true},
        {"marker in any case", lower, true},
        {"no tag", QByteArray(500, 'x'), false},
        {"a tag alone, 128 bytes", WithId3v1(QByteArray(), "Song", "Band"), true},
        {"shorter than a tag", QByteArray("TAG") + QByteArray(100, 'x'), false},
        {"the marker not at 128 from the end", QByteArray("TAG") + QByteArray(200, 'x'), false},
    };
    for (const Case& c : cases) {
        const QString file = dir + "/" + c.Name + ".mp3";
        ASSERT_TRUE(WriteTestFile(file, c.Bytes));
        TID3v1Tag tag{};
        EXPECT_EQ(HasID3v1Tag(file, tag), c.Tagged) << c.Name;
        if (c.Tagged) {
            EXPECT_EQ(ID3Text(tag.Title), "Song") << c.Name;
        }
    }
    TID3v1Tag tag{};
    EXPECT_FALSE(HasID3v1Tag(dir + "/missing.mp3", tag));
}

// Joined files hold the frames of both, no tag in between, and the length
// the first file's Xing frame announces is brought up to date.
TEST(Mp3Files, AppendMp3Audio)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("append");
    const QString a = dir + "/a.mp3", b = dir + "/b.mp3";
    // The metadata option gives the file an ID3v2 tag at its start and write_id3v1 adds an ID3v1
    // tag at its end, so a join has both kinds to deal with.
    ASSERT_TRUE(MakeTone(a, 1.0, 44100, 2, {"-metadata", "title=A", "-write_id3v1", "1"}));
    ASSERT_TRUE(MakeTone(b, 1.0, 44100, 2, {"-metadata", "title=B", "-write_id3v1", "1"}));
    // The size is taken first because AppendMp3Audio changes its first file in place.
    const qint64 sizeA = QFileInfo(a).size();
    ASSERT_TRUE(AppendMp3Audio(a, b));
    // The second append works on a file that is already joined, so the announced length has to be
    // corrected again.
    ASSERT_TRUE(AppendMp3Audio(a, b));
    const QByteArray joined = ReadTestFile(a);
    // Searching from offset 10 passes over the header of the first file's own ID3v2 tag; a later
    // match would be a tag carried over from the second file.
    EXPECT_EQ(joined.indexOf("ID3", 10), -1);
    EXPECT_EQ(joined.indexOf("TAG"), -1);
    // The marker is "Info" or "Xing" depending on the encoding, and a count of one shows that the
    // second file's header frame was not copied along.
    EXPECT_EQ(joined.count("Info") + joined.count("Xing"), 1);
    EXPECT_GT(joined.size(), 2 * sizeA);
    EXPECT_NEAR(DecodedAudioMs(a), 3000, 150);
    // The decoded length above measures the frames themselves, while this one depends on the
    // announced length, which would stay near one second if it were not updated.
    EXPECT_NEAR(ProbeValue(a, "format=duration", QString()).toDouble(), 3.0, 0.15);

    ASSERT_TRUE(WriteTestFile(dir + "/text.mp3", QByteArray(4000, 'x')));
    // A refused append must leave the target file unchanged byte for byte.
    const QByteArray before = ReadTestFile(a);
    EXPECT_FALSE(AppendMp3Audio(a, dir + "/text.mp3"));
    EXPECT_FALSE(AppendMp3Audio(a, dir + "/missing.mp3"));
    EXPECT_EQ(ReadTestFile(a), before);
}

