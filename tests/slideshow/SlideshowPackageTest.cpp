/*
 * Builds slideshow packages from test albums and checks them from three sides: the bytes in the
 * file, the checker and reader in the library, and the player stub run as a program. A package is
 * laid out as player stub, data file, icon image, album, extras (pictures, music, lyrics), clip
 * list and a 16-byte trailer with the offsets. The fixture puts the album into global state, tests
 * describe the additions in a TAlbumExeSource, and Make writes, checks and reads the result.
 * Damage tests then edit a copy of those good bytes and expect a specific complaint. The remaining
 * tests cover icon handling and failures of MakeExe itself.
 */
#include "slideshow/SlideshowPackage.h"

#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "platform/Folders.h"
#include "media/KaraokeLyrics.h"
#include "album/Settings.h"
#include "tests/slideshow/SlideshowTestAlbum.h"
#include "tests/TestSupport.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

namespace {

QString Stub(const QString& name)
{
    // The name is joined on without a separator, so ProgramFolder() has to end in one.
    return ProgramFolder() + name;
}

QByteArray Slice(const QByteArray& bytes, std::uint32_t offset, std::uint32_t size)
{
    // mid() cuts the range at the end of the array, so a wrong offset or size gives a short or
    // empty slice and a failed comparison, not a read outside the bytes.
    return bytes.mid(offset, size);
}

// Stores the package's trailer (or any u32) at a position of a byte copy.
void PutU32(QByteArray& bytes, qsizetype at, std::uint32_t value)
{
    // There is no bounds check: at + 4 must not pass the end. The value goes in with the host's
    // byte order, and memcpy allows positions that are not multiples of four. data() detaches the
    // array first, so a copy can be edited while the good package it came from stays as it was.
    std::memcpy(bytes.data() + at, &value, 4);
}

// Holds a test folder and the path of the package made last. The album itself is not a member: it
// lives in globals such as AlbumHeader, AlbumFileName and AlbumModified, which is why it is set up
// before a test and replaced after it.
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("package"));
        MakeTestAlbum(QStringLiteral("Summer Holiday"), {QStringLiteral("Beach"), QStringLiteral("Harbour"),
                                                         QStringLiteral("Sunset")});
    }
    // Starts a new model so that names, header values and the modified flag set by one test do not
    // carry over into the next.
    void TearDown() override { NewAlbumModel(); }

    QString File(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir + QStringLiteral("/") + name;
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a path.
        EXPECT_TRUE(WriteTestFile(path, bytes));
        return path;
    }

    TAlbumExeSource PlainSource()
    {
        // The icon is the one thing filled in, which is enough for MakeExe to succeed; tests add
        // music, pictures or clips on top.
        TAlbumExeSource source;
        source.IconFile = Stub(DefaultIconName);
        return source;
    }

    // Writes, checks and reads back a package.
    QByteArray Make(TAlbumExeSource& source, TAlbumExeContents& contents, const QString& name = "show.exe")
    {
        // Kept in the fixture because tests run the package or look at its file after Make
        // returns. The source is passed by non-const reference since MakeExe may change it, as it
        // does with karaoke lyrics.
        target = dir + QStringLiteral("/") + name;
        TAlbumExePackage package;
        EXPECT_TRUE(package.MakeExe(target, source)) << package.ErrorText.toStdString();
        EXPECT_TRUE(package.CheckExe(target)) << package.ErrorText.toStdString();
        const QByteArray bytes = ReadTestFile(target);
        QString error;
        EXPECT_TRUE(ReadAlbumExePackage(bytes, contents, error)) << error.toStdString();
        return bytes;
    }

    QString dir;
    QString target;
};

// Uses nearly every kind of extra at once and compares the stored parts byte for byte with their
// inputs. The parts differ in length and fill, for example 3000 times 'a' and 1234 times 'b', so a
// swapped or shifted entry cannot match by accident.
TEST_F(PackageTest, LayoutHoldsEveryPartWhereTheTrailerSays)
{
    const QByteArray background = MakeTestJpeg(80, 60, RgbColor(0, 0, 255));
    const QByteArray ad = MakeTestJpeg(529, 65, RgbColor(255, 255, 0));
    const QByteArray song1 = QByteArray(3000, 'a');
    const QByteArray song2 = QByteArray(1234, 'b');
    const QByteArray lrc = "[00:01.00]first line\r\n";
    const QByteArray clip = QByteArray(77, 'c');

    TAlbumExeSource source = PlainSource();
    source.UseBackgroundPicture = true;
    source.BackgroundPicture = File("Back.JPG", background);
    source.UseAdPicture = true;
    source.AdPicture = File("ad.jpg", ad);
    source.Music.push_back({File("one.MP3", song1), File("one.lrc", lrc)});
    source.Music.push_back({File("two.wav", song2), QString()});
    source.StartClipsOn = true;
    source.StartClips.Count = 2;
    // The second file does not exist although Count says 2, so the reader should later find one
    // clip. FileNames and Seconds run in parallel: the 4 belongs to intro.avi.
    source.StartClips.FileNames = {File("intro.avi", clip), dir + "/gone.gif"};
    source.StartClips.Seconds = {4, 0};
    source.EndClipsOn = true;
    source.EndClips.Count = 1;
    source.EndClips.FileNames = {dir + "/deleted.jpeg"};
    source.EndClips.Seconds = {3};

    // Recognisable values set before Make, to show that writing the album into a package does not
    // act like saving it under a new name.
    AlbumFileName = QStringLiteral("/somewhere/mine.qzalbum");
    AlbumModified = true;
    TAlbumExeContents c;
    const QByteArray bytes = Make(source, c);

    // The user's album keeps its name and its unsaved state.
    EXPECT_EQ(AlbumFileName, QStringLiteral("/somewhere/mine.qzalbum"));
    EXPECT_TRUE(AlbumModified);

    const QByteArray stub = ReadTestFile(Stub(PlayerStubName));
    const QByteArray data = ReadTestFile(Stub(StubData32Name));
    QByteArray iconImage;
    ASSERT_TRUE(ExtractIconImage(Stub(DefaultIconName), iconImage));
    // Fixes the order of the leading parts. With nothing between them, the album must start at the
    // sum of the three sizes, which the next check compares with the trailer.
    EXPECT_TRUE(bytes.startsWith(stub + data + iconImage));
    EXPECT_EQ(c.Trailer.AlbumOffset, stub.size() + data.size() + iconImage.size());
    EXPECT_EQ(c.Trailer.FileLength, static_cast<std::uint32_t>(bytes.size()));

    // The album is the project file exactly as the album writer makes it.
    const QString albumFile = dir + "/same.qzalbum";
    QString error;
    // Saved after Make, so that this file and the package come from the same album, including the
    // picture sizes and music count checked below. The album part of the package ends where the
    // extras begin.
    ASSERT_TRUE(SaveAlbumToFile(albumFile, {}, error));
    EXPECT_EQ(Slice(bytes, c.Trailer.AlbumOffset, c.Trailer.ExtrasOffset - c.Trailer.AlbumOffset),
              ReadTestFile(albumFile));
    EXPECT_EQ(c.Title, QStringLiteral("Summer Holiday"));
    EXPECT_EQ(c.PhotoNames, (QStringList{"Beach", "Harbour", "Sunset"}));
    // The extension in the album header is in lower case although the source was Back.JPG. Music
    // extensions keep their case, as the .MP3 below shows.
    EXPECT_EQ(AlbumHeader.BackgroundPictureExt.Get(), QStringLiteral(".jpg"));
    EXPECT_EQ(AlbumHeader.BackgroundPictureSize, background.size());
    EXPECT_EQ(AlbumHeader.AdPictureSize, ad.size());
    EXPECT_EQ(AlbumHeader.MusicFileCount, 2);

    EXPECT_EQ(c.BackgroundOffset, c.Trailer.ExtrasOffset);
    EXPECT_EQ(Slice(bytes, c.BackgroundOffset, c.BackgroundSize), background);
    EXPECT_EQ(Slice(bytes, c.AdOffset, c.AdSize), ad);
    ASSERT_EQ(c.Music.size(), 2u);
    EXPECT_EQ(c.Music[0].Ext, QStringLiteral(".MP3"));
    EXPECT_EQ(Slice(bytes, c.Music[0].Offset, c.Music[0].Size), song1);
    EXPECT_EQ(Slice(bytes, c.Music[0].LyricOffset, c.Music[0].LyricSize), lrc);
    EXPECT_EQ(c.Music[1].Ext, QStringLiteral(".wav"));
    EXPECT_EQ(Slice(bytes, c.Music[1].Offset, c.Music[1].Size), song2);
    // A song without lyrics is recognised by the size 0.
    EXPECT_EQ(c.Music[1].LyricSize, 0u);

    // Clip files gone at writing time are left out and not counted.
    EXPECT_EQ(c.ClipFlags, OpeningClipsFlag | ClosingClipsFlag);
    // Both flags are set even though no closing clip was stored: they follow StartClipsOn and
    // EndClipsOn, not the number of files found.
    ASSERT_EQ(c.StartClips.size(), 1u);
    EXPECT_EQ(c.StartClips[0].Ext, QStringLiteral(".avi"));
    EXPECT_EQ(c.StartClips[0].Seconds, 4u);
    EXPECT_EQ(Slice(bytes, c.StartClips[0].Offset, c.StartClips[0].Size), clip);
    EXPECT_TRUE(c.EndClips.empty());
    // The closing list is stored with the count 0.
    std::uint32_t endCount = 99;
    // The closing list comes last before the 16-byte trailer, so with no entries its count fills
    // the four bytes ahead of it. In a file of 10,000 bytes that is position 9,980. Starting from
    // 99 makes sure the 0 was really read from the file.
    std::memcpy(&endCount, bytes.constData() + bytes.size() - 16 - 4, 4);
    EXPECT_EQ(endCount, 0u);

    // A package is a program.
    EXPECT_TRUE(QFileInfo(target).isExecutable());
}

TEST_F(PackageTest, EmptyMusicTableAndNoClipsLeaveTheFlagsRightAfterTheAlbum)
{
    TAlbumExeSource source = PlainSource();
    TAlbumExeContents c;
    const QByteArray bytes = Make(source, c);
    // With no pictures and no music the extras take no bytes, so both offsets meet.
    EXPECT_EQ(c.Trailer.ClipListOffset, c.Trailer.ExtrasOffset);
    EXPECT_EQ(c.ClipFlags, 0u);
    // Only the 4-byte flags and the 16-byte trailer follow the album. With the flags at 0 no clip
    // counts are written, unlike a list that is switched on but empty.
    EXPECT_EQ(c.Trailer.ClipListOffset + 4 + 16, static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(AlbumHeader.MusicFileCount, 0);
}

TEST_F(PackageTest, KaraokeLyricsAreStoredAsLrcText)
{
    // The file is written in the local encoding through EncodeLocal, not as UTF-8.
    const QString ksc = File("song.ksc", EncodeLocal(QStringLiteral(
                                             "karaoke.songname := 'Rain';\r\n"
                                             "karaoke.add('00:01.000', '00:02.000', 'hello', '500,500,0,0,0');\r\n")));
    TAlbumExeSource source = PlainSource();
    source.Music.push_back({File("song.mp3", QByteArray(500, 'm')), ksc});
    TAlbumExeContents c;
    const QByteArray bytes = Make(source, c);

    // The music entry now names the temporary LRC file that was stored.
    const QString stored = source.Music[0].LyricFile;
    // This must hold before the text is looked at: the KSC file contains "hello" too, so without
    // it the check below would pass on unconverted lyrics.
    ASSERT_NE(stored, ksc);
    const QByteArray lrcText = ReadTestFile(stored);
    ASSERT_FALSE(lrcText.isEmpty());
    EXPECT_TRUE(lrcText.contains("hello"));
    ASSERT_EQ(c.Music.size(), 1u);
    EXPECT_EQ(c.Music[0].LyricSize, static_cast<std::uint32_t>(lrcText.size()));
    EXPECT_EQ(Slice(bytes, c.Music[0].LyricOffset, c.Music[0].LyricSize), lrcText);
    // The converted file still exists after Make and is entered in the list of temporary files.
    EXPECT_TRUE(TempFileList().contains(stored));
}

TEST_F(PackageTest, ThePlayerStubReadsWhatWasWritten)
{
    TAlbumExeSource source = PlainSource();
    source.Music.push_back({File("one.mp3", QByteArray(100, 'x')), File("one.lrc", "[00:01.00]a\r\n")});
    source.StartClipsOn = true;
    source.StartClips.Count = 1;
    source.StartClips.FileNames = {File("intro.gif", QByteArray(50, 'g'))};
    source.StartClips.Seconds = {0};
    TAlbumExeContents c;
    // The .scr name goes with the "/s" run below, the argument Windows uses to start a screen
    // saver. The reader and the player must accept it like an .exe.
    Make(source, c, "show.scr");

    // Run as the package itself, and as the stub asked to look at the package.
    for (const auto& [program, args] : {std::pair{target, QStringList{}},
                                        std::pair{target, QStringList{"/s"}},
                                        std::pair{Stub(PlayerStubName), QStringList{target}}}) {
        QByteArray output;
        ASSERT_EQ(RunProgram(program, args, &output), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("Album: Summer Holiday\n")) << output.toStdString();
        // Matching the lines as one string checks the count, the names and their order together.
        EXPECT_TRUE(output.contains("Photos: 3\nPhoto: Beach\nPhoto: Harbour\nPhoto: Sunset\n")) << output.toStdString();
        EXPECT_TRUE(output.contains("Music: 1 (with lyrics: 1)")) << output.toStdString();
        EXPECT_TRUE(output.contains("Opening clips: 1\nClosing clips: 0\n")) << output.toStdString();
    }
}

TEST_F(PackageTest, ChineseTitleReachesThePlayerAsText)
{
    // Replaces the album from SetUp before the package is made. The player's output is compared as
    // UTF-8, so the text has to survive both the album's storage and the printing.
    MakeTestAlbum(QStringLiteral("夏天的相册"), {QStringLiteral("海边"), QStringLiteral("落日")});
    TAlbumExeSource source = PlainSource();
    TAlbumExeContents c;
    Make(source, c);
    QByteArray output;
    ASSERT_EQ(RunProgram(target, {}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Album: 夏天的相册\n").toUtf8()));
    EXPECT_TRUE(output.contains(QStringLiteral("Photo: 落日\n").toUtf8()));
}

TEST_F(PackageTest, AnyChangedTrailerByteIsReportedDamagedByCheckAndPlayer)
{
    TAlbumExeSource source = PlainSource();
    // Music makes the extras and the clip list start at different offsets; in a package without
    // extras the two are equal.
    source.Music.push_back({File("one.mp3", QByteArray(100, 'x')), QString()});
    source.StartClipsOn = true;
    source.StartClips.Count = 1;
    source.StartClips.FileNames = {File("intro.gif", QByteArray(50, 'g'))};
    source.StartClips.Seconds = {0};
    TAlbumExeContents c;
    const QByteArray good = Make(source, c);

    const QString damaged = dir + "/damaged.exe";
    for (int i = 0; i < 16; ++i) {
        // Neither step can leave a byte unchanged: adding 1 alters the lowest bit, even when 0xFF
        // wraps to 0x00, and adding 0x80 flips the highest. Sixteen bytes with two steps give 32
        // damaged files.
        for (int delta : {1, 0x80}) {
            QByteArray bytes = good;
            const qsizetype at = bytes.size() - 16 + i;
            bytes[at] = static_cast<char>(bytes[at] + delta);
            ASSERT_TRUE(WriteTestFile(damaged, bytes));
            // The damaged file is started directly, so the freshly written copy needs the owner's
            // execute permission.
            QFile::setPermissions(damaged, QFile::permissions(damaged) | QFileDevice::ExeOwner);

            TAlbumExePackage package;
            EXPECT_FALSE(package.CheckExe(damaged)) << "byte " << i << " + " << delta;
            EXPECT_EQ(package.ErrorText.toStdString(), PackageLengthErrorText);
            QByteArray output;
            // The program part is intact, so the player starts, reads its own trailer and must
            // exit with 1. Any other code, from a crash for instance, fails here.
            EXPECT_EQ(RunProgram(damaged, {}, &output), 1) << "byte " << i << " + " << delta << ": "
                                                           << output.toStdString();
            EXPECT_TRUE(output.startsWith("Damaged package: ")) << output.toStdString();
        }
    }
}

// Leaves the trailer's values alone in all cases but "cut short", so the faults have to be found
// by following the offsets into the album, the music entries and the clip list, or by comparing
// the stub.
TEST_F(PackageTest, DamageInsideIsFoundThroughTheLayout)
{
    TAlbumExeSource source = PlainSource();
    source.Music.push_back({File("one.mp3", QByteArray(100, 'x')), File("one.lrc", "[00:01.00]a\r\n")});
    TAlbumExeContents c;
    const QByteArray good = Make(source, c);
    const QByteArray stub = ReadTestFile(Stub(PlayerStubName));

    // One edit applied to a fresh copy of the good package, with the exact error text CheckExe
    // must give for it.
    struct DamageCase {
        const char* name;
        std::function<void(QByteArray&)> damage;
        const char* message;
    };
    const std::uint32_t a = c.Trailer.AlbumOffset;
    // Positions are counted from known parts. A music entry has 20 bytes ahead of its data, with
    // the size at 8 and the lyric flag at 12, so Offset - 20 + 8 turns the true size 100 into 101.
    // The music count claims 5 songs where 1 is stored, and the photo size 0x7FFFFFF0 overflows a
    // signed 32-bit sum once 16 is added. Flags of 2 announce clips although just the trailer
    // follows. Cutting one byte shifts the last 16 bytes, so the trailer is misread. XOR with 0x55
    // is sure to change the stub byte.
    const DamageCase cases[] = {
        {"album magic", [a](QByteArray& b) { b[a] = 'X'; }, PackageLengthErrorText},
        {"photo size", [a](QByteArray& b) { PutU32(b, a + AlbumHeaderSize + 324, 0x7FFFFFF0); }, PackageLengthErrorText},
        {"music count", [a](QByteArray& b) { PutU32(b, a + 1072, 5); }, PackageLengthErrorText},
        {"music size", [&c](QByteArray& b) { PutU32(b, c.Music[0].Offset - 20 + 8, 101); }, PackageLengthErrorText},
        {"lyric flag", [&c](QByteArray& b) { b[c.Music[0].Offset - 20 + 12] = 2; }, PackageLengthErrorText},
        {"clip flags", [&c](QByteArray& b) { PutU32(b, c.Trailer.ClipListOffset, 2); }, PackageLengthErrorText},
        {"cut short", [](QByteArray& b) { b.chop(1); }, PackageLengthErrorText},
        {"stub byte", [&stub](QByteArray& b) { b[stub.size() / 2] = static_cast<char>(b[stub.size() / 2] ^ 0x55); },
         PackageStubErrorText},
    };
    const QString damaged = dir + "/damaged.exe";
    for (const DamageCase& d : cases) {
        QByteArray bytes = good;
        d.damage(bytes);
        ASSERT_TRUE(WriteTestFile(damaged, bytes));
        TAlbumExePackage package;
        EXPECT_FALSE(package.CheckExe(damaged)) << d.name;
        EXPECT_EQ(package.ErrorText.toStdString(), d.message) << d.name;
        // Compares addresses, not text, so the table entries must name the constant itself. The
        // altered stub is left out because its layout is still intact and the error is expected
        // from CheckExe alone.
        if (d.message == PackageLengthErrorText) {
            QByteArray output;
            // The untouched stub reads the damaged file as an argument, so the file needs no
            // execute permission.
            EXPECT_EQ(RunProgram(Stub(PlayerStubName), {damaged}, &output), 1) << d.name << ": " << output.toStdString();
        }
    }
}

TEST_F(PackageTest, AnAlbumOfAnotherVersionIsReportedDamagedByThePlayerAndTheCheck)
{
    TAlbumExeSource source = PlainSource();
    TAlbumExeContents c;
    const QByteArray good = Make(source, c);
    // The version is a 16-bit number 8 bytes into the album. The bytes 60 01 are 0x0160 with the
    // low byte first; the assertion stops the test if the field moves, before other bytes get
    // overwritten.
    const qsizetype versionAt = qsizetype(c.Trailer.AlbumOffset) + 8;
    ASSERT_EQ(good.mid(versionAt, 2), QByteArray("\x60\x01", 2));
    const QString other = dir + "/other.exe";
    // Takes older and newer numbers, the direct neighbour 0x0161 and both extremes, so accepting a
    // range or comparing one byte would show up. 0x0161, for example, is stored as 61 01.
    for (std::uint16_t version : {0x0150, 0x0100, 0x0161, 0x0170, 0x0000, 0xFFFF}) {
        QByteArray bytes = good;
        std::memcpy(bytes.data() + versionAt, &version, 2);
        ASSERT_TRUE(WriteTestFile(other, bytes));
        QByteArray output;
        EXPECT_EQ(RunProgram(Stub(PlayerStubName), {other}, &output), 1) << version << ": " << output.toStdString();
        // The message has to mention the version, so that a user can tell this from ordinary
        // damage.
        EXPECT_TRUE(output.contains("version")) << output.toStdString();
        TAlbumExeContents read;
        QString error;
        EXPECT_FALSE(ReadAlbumExePackage(bytes, read, error)) << version;
        EXPECT_TRUE(error.contains("version")) << error.toStdString();
    }
}

TEST_F(PackageTest, IconImageIsCutAfterTheFirstSignature)
{
    // The length 9 is given because the signature contains zero bytes, at which a plain string
    // constructor would stop.
    const QByteArray signature("\x28\0\0\0\x20\0\0\0\x40", 9);
    QByteArray icon(30, 'i');
    icon += signature + "first" + signature + "second";
    icon += QByteArray(40, 'z');
    QByteArray image;
    ASSERT_TRUE(ExtractIconImage(icon, image));
    // The signature itself is dropped and the rest is kept to the end, including a second
    // signature. Of the 99 bytes here, 30 + 9 go and 60 remain.
    EXPECT_EQ(image, QByteArray("first") + signature + "second" + QByteArray(40, 'z'));

    // The first input repeats the signature's first byte without the rest, the second has no part
    // of it; both must be refused.
    EXPECT_FALSE(ExtractIconImage(QByteArray(59, '\x28'), image));
    EXPECT_FALSE(ExtractIconImage(QByteArray(200, 'n'), image));
}

TEST_F(PackageTest, DataFileFollowsTheIconsColourDepth)
{
    // A 256-colour 32 x 32 image takes 2,216 bytes; a 32-bit one 4,264, whose
    // low byte is the same 168.
    auto iconWithImageSize = [&](const QString& name, std::uint32_t size) {
        QByteArray icon = MakeIconFile32(QImage(32, 32, QImage::Format_ARGB32));
        // In an icon file the size of the first image is at 14: a 6-byte header, then 8 bytes into
        // the directory entry. Just this field is changed, the pixels stay 32-bit, so the
        // different answers below come from the size alone. Both sizes end in 0xA8 (2216 is
        // 0x08A8, 4264 is 0x10A8), so a test of the low byte could not tell them apart.
        PutU32(icon, 14, size);
        return File(name, icon);
    };
    const QString icon256 = iconWithImageSize("256.ico", 2216);
    const QString icon32 = iconWithImageSize("32.ico", 4264);
    EXPECT_TRUE(IsIcon256Color(icon256));
    EXPECT_FALSE(IsIcon256Color(icon32));
    EXPECT_FALSE(IsIcon256Color(Stub(DefaultIconName)));

    const QByteArray stub = ReadTestFile(Stub(PlayerStubName));
    for (const auto& [icon, dataName] : {std::pair{icon256, StubData256Name}, std::pair{icon32, StubData32Name}}) {
        TAlbumExeSource source = PlainSource();
        source.IconFile = icon;
        TAlbumExeContents c;
        const QByteArray bytes = Make(source, c);
        // The data file starts right after the stub, so its position shows which of the two was
        // chosen.
        EXPECT_EQ(bytes.mid(stub.size(), QFileInfo(Stub(dataName)).size()), ReadTestFile(Stub(dataName)));
    }
}

TEST_F(PackageTest, PictureWithoutIconImageIsNormalised)
{
    // Neither square nor 32 x 32, and saved as PNG, so it has to be converted before it can give
    // an icon image.
    QImage picture(48, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = dir + "/icon.png";
    ASSERT_TRUE(picture.save(png));
    TAlbumExeSource source = PlainSource();
    source.IconFile = png;
    TAlbumExeContents c;
    Make(source, c);
    const QByteArray stub = ReadTestFile(Stub(PlayerStubName));
    const QByteArray data = ReadTestFile(Stub(StubData32Name));
    // The image of a 32 x 32 32-bit icon after its signature: the rest of its
    // 40-byte header, the pixels and the mask.
    const int iconImageSize = (40 - 9) + 32 * 32 * 4 + 32 * 4;
    // The image is 31 + 4096 + 128 = 4255 bytes: four bytes for each pixel, and a mask of 32 rows
    // with one bit per pixel, 4 bytes a row. The source size of 48 x 40 does not show in it.
    EXPECT_EQ(c.Trailer.AlbumOffset, stub.size() + data.size() + iconImageSize);
}

TEST_F(PackageTest, FailuresNameTheirCauseAndLeaveTheTargetAlone)
{
    // A folder without stub, data file or default icon, used as StubFolder to make them
    // unavailable.
    const QString stubless = MakeTestDir("stubless");
    const QString oldTarget = File("old.exe", "previous build");
    struct FailCase {
        const char* name;
        std::function<void(TAlbumExePackage&, TAlbumExeSource&)> setUp;
        PackageError error;
        QString text;
    };
    // In the first case the stub is missing as well, yet IconMissing is expected, so the icon is
    // dealt with before the stub. The "no stub" case therefore names an existing icon by full path
    // to get past that step. Missing music or a missing background makes the whole build fail,
    // whereas missing clips are merely left out.
    const FailCase cases[] = {
        {"no icon at all",
         [&](TAlbumExePackage& p, TAlbumExeSource& s) {
             p.StubFolder = stubless;
             s.IconFile = dir + "/none.ico";
         },
         PackageError::IconMissing, QString::fromUtf8(IconMissingText)},
        {"icon not a picture",
         [&](TAlbumExePackage&, TAlbumExeSource& s) { s.IconFile = File("bad.ico", QByteArray(100, 'q')); },
         PackageError::IconUnusable, QString::fromUtf8(IconUnusableText)},
        {"no stub",
         [&](TAlbumExePackage& p, TAlbumExeSource& s) {
             p.StubFolder = stubless;
             s.IconFile = Stub(DefaultIconName);
         },
         PackageError::StubMissing, QString::fromUtf8(StubMissingText)},
        {"music gone",
         [&](TAlbumExePackage&, TAlbumExeSource& s) { s.Music.push_back({dir + "/gone.mp3", QString()}); },
         PackageError::WriteFailed, QString::fromUtf8(GenerateExeErrorText)},
        {"background gone",
         [&](TAlbumExePackage&, TAlbumExeSource& s) {
             s.UseBackgroundPicture = true;
             s.BackgroundPicture = dir + "/gone.jpg";
         },
         PackageError::WriteFailed, QString::fromUtf8(GenerateExeErrorText)},
    };
    for (const FailCase& f : cases) {
        // Package and source are made anew for each case, since the set-up changes StubFolder and
        // the source.
        TAlbumExePackage package;
        TAlbumExeSource source = PlainSource();
        f.setUp(package, source);
        EXPECT_FALSE(package.MakeExe(oldTarget, source)) << f.name;
        EXPECT_EQ(package.Error, f.error) << f.name;
        EXPECT_EQ(package.ErrorText, f.text) << f.name;
        // A failed build must not have truncated or replaced the file that was there, even when
        // the failure comes while the parts are being written.
        EXPECT_EQ(ReadTestFile(oldTarget), QByteArray("previous build")) << f.name;
    }

    TAlbumExePackage package;
    TAlbumExeSource source = PlainSource();
    // The folders are not created on demand, so here the target itself cannot be opened although
    // the source is complete.
    const QString inMissingFolder = dir + "/no/such/folder/show.exe";
    EXPECT_FALSE(package.MakeExe(inMissingFolder, source));
    EXPECT_EQ(package.Error, PackageError::CannotOpenTarget);
    // The text names the file; the system's reason follows on its own line.
    EXPECT_EQ(package.ErrorText, CannotOpenTargetText(inMissingFolder) + "\nNo such file or directory");
}

} // namespace
