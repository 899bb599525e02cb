/*
 * Builds jigsaw packages through TJigsawPackage or the wizard form TForm25, then checks them as
 * raw record bytes, through ReadJigsawPackage, or by running the player stub on the file and
 * matching what it prints. Before each fixture test a new album of three photos is made and game
 * is filled from it, so a test may change game or the global Photos for its own needs. Wizard
 * tests set ChooseSaveFile before BitBtn21Click, so that no save dialog opens, and keep a
 * ScriptedMessages alive across the click to read the messages it shows. The geometry tests show
 * the form and let events run before they measure anything.
 */
#include "slideshow/JigsawGame.h"

#include "album/AlbumModel.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"
#include "slideshow/TForm25.h"
#include "tests/TestSupport.h"
#include "tests/slideshow/SlideshowTestAlbum.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One checked level a photo of the album in memory, with the counts the
// wizard's rows start with.
void FillFromAlbum(TJigsawGame& game)
{
    // Emptied first, so that filling a game again does not append a second set of levels.
    game.Levels.clear();
    for (int i = 0; i < PhotoCount; ++i) {
        // The counts come from the list position, not from the photo: for the fixture's three
        // photos they are 3 x 3, 3 x 3 and 4 x 3.
        const TJigsawLevelRcd blocks = JigsawDefaultBlocks(i);
        game.Levels.push_back(TJigsawLevel{i, true, blocks.Horizontal, blocks.Vertical});
    }
}


// The player program. It serves both as the outside reader of a finished package and as the bytes
// a package is expected to start with.
QString Stub()
{
    return ProgramFolder() + JigsawStubLayout.StubName;
}


// Each test gets its own album, game and target path. The target is only named here; nothing is
// written to it until a test generates a game.
class JigsawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("jigsaw"));
        // Three different sizes, so that the photo size the player prints for a level also tells
        // which photo it holds. This comes before FillFromAlbum, which reads PhotoCount.
        MakeSizedAlbum({QSize(64, 48), QSize(48, 64), QSize(40, 40)});
        FillFromAlbum(game);
        target = dir + QStringLiteral("/game.exe");
    }
    // The album is global and tests replace photos in it, so it is renewed rather than left for
    // the next test.
    void TearDown() override { NewAlbumModel(); }

    // Generates the game of the first two photos through the wizard and
    // gives what its player prints of it.
    void PlayTwoPhotoGame(QByteArray& output)
    {
        // Callers run this in a loop on one path; without the removal, a game left by the round
        // before could be read as this round's result.
        QFile::remove(target);
        TForm25 form;
        form.FillLevels({QStringLiteral("Photo 1"), QStringLiteral("Photo 2")}, {});
        form.ChooseSaveFile = [this](const QString&, const QString&) { return target; };
        ScriptedMessages messages;
        form.BitBtn21Click();
        // A failed ASSERT leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE. The texts shown are printed because they give the wizard's
        // reason for not accepting.
        ASSERT_EQ(form.result(), QDialog::Accepted) << ShownTexts(messages).join("; ").toStdString();
        ASSERT_EQ(RunProgram(Stub(), {target}, &output), 0) << output.toStdString();
    }

    QString dir;
    QString target;
    TJigsawGame game;
};

// Samples the positions where the pair of counts changes: 0 and 1 give 3 x 3, 2 and 3 give 4 x 3,
// 4 gives 3 x 4. From 18 on it is 6 x 6, and position 500 checks that a long album does not go
// beyond that.
TEST(JigsawDefaults, BlockCountsFollowTheListPosition)
{
    struct Case { int position, across, down; };
    for (auto c : {Case{0, 3, 3}, {1, 3, 3}, {2, 4, 3}, {3, 4, 3}, {4, 3, 4}, {6, 4, 4}, {8, 5, 4}, {10, 4, 5},
                   {12, 5, 5}, {14, 6, 5}, {16, 5, 6}, {17, 5, 6}, {18, 6, 6}, {500, 6, 6}}) {
        const TJigsawLevelRcd blocks = JigsawDefaultBlocks(c.position);
        EXPECT_EQ(blocks.Horizontal, c.across) << c.position;
        EXPECT_EQ(blocks.Vertical, c.down) << c.position;
    }
}

// Pins the record's layout byte by byte. The player reads these offsets from files, so a field
// that moves or changes size breaks the exchange even if the code still compiles.
TEST(JigsawRecord, GoldenBytesOfTheDefaults)
{
    TJigsawGame game;
    // Three levels with one unchecked, so that a count of all levels and a count of checked levels
    // would differ.
    game.Levels = {{0, true, 3, 3}, {1, false, 4, 3}, {2, true, 4, 3}};
    const TJigsawGameRcd rec = MakeJigsawRecord(game);
    const QByteArray bytes(reinterpret_cast<const char*>(&rec), sizeof(rec));
    EXPECT_EQ(bytes.left(18).toHex(), QByteArray("47414d450d4a69677361772050757a7a6c65"));
    // Byte 68, the fourth of these, is the level count: 02, as only checked levels are counted.
    EXPECT_EQ(bytes.mid(65, 12).toHex(), QByteArray("010100020000000005264865"));
    EXPECT_EQ(bytes.mid(104, 3).toHex(), QByteArray("000011"));
    // The text has 36 characters and a terminator, so it fills bytes 137 to 173 and the run of
    // zeros checked at the end starts at 174.
    EXPECT_EQ(bytes.mid(137, 37), QByteArray("Enter description for the game here.") + '\0');
    EXPECT_EQ(bytes.mid(2938, 8), QByteArray("\x00\x06&Email", 8));
    EXPECT_EQ(bytes.mid(3031, 12), QByteArray("\x00\x0aHome &page", 12));
    EXPECT_EQ(bytes.mid(3063, 8), QByteArray("\x07http://", 8));
    // Unwritten bytes stay zero.
    EXPECT_EQ(bytes.mid(174, 2938 - 174), QByteArray(2938 - 174, '\0'));
}

TEST(JigsawRecord, LongTextsAreCutToTheirFields)
{
    TJigsawGame game;
    // Ten characters more than the title field keeps.
    game.Title = QString(70, QLatin1Char('T'));
    // Wide characters take two bytes each: the cut keeps whole characters and
    // the terminator inside the field.
    game.Description = QString(3000, QChar(0x62FC)) + QStringLiteral("\nend");
    TJigsawGameRcd rec = MakeJigsawRecord(game);
    EXPECT_EQ(rec.Title.Get(), QString(60, QLatin1Char('T')));
    // The scan is bounded by the field's size, so a missing terminator shows up as a wrong length
    // instead of a read past the field.
    const int len = static_cast<int>(qstrnlen(rec.Description, sizeof(rec.Description)));
    EXPECT_EQ(len, JigsawDescriptionBytes);
    // 1400 characters of two bytes make 2800 bytes; the other 1600 and the last line are dropped.
    // Decoding them back proves that no character was split at the cut.
    EXPECT_EQ(DecodeLocal(rec.Description, len), QString(1400, QChar(0x62FC)));

    game.Description = QStringLiteral("one\ntwo");
    rec = MakeJigsawRecord(game);
    // A lone line feed is stored as a carriage return and line feed, so each line break takes one
    // byte more than in the typed text.
    EXPECT_STREQ(rec.Description, "one\r\ntwo");
}

// Takes one game through all the readers: the package's own check, ReadJigsawPackage, and the
// player run in both of its ways.
TEST_F(JigsawTest, PackageReadsBackAndThePlayerPrintsIt)
{
    game.Title = QStringLiteral("拼图 Game");
    // Leaving out the middle level makes album positions and game positions differ: game level 2
    // is album photo 2, counted from zero.
    game.Levels[1].Checked = false;
    game.Levels[2].Horizontal = 7;
    game.ShowHelpMenu = true;
    TJigsawPackage package;
    ASSERT_TRUE(package.MakeExe(target, game)) << package.ErrorText.toStdString();
    ASSERT_TRUE(package.CheckExe(target)) << package.ErrorText.toStdString();
    // The package is itself started as a program below, so the file needs its execute permission.
    EXPECT_TRUE(QFileInfo(target).isExecutable());

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TJigsawContents contents;
    QString error;
    ASSERT_TRUE(ReadJigsawPackage(file, contents, error)) << error.toStdString();
    EXPECT_GT(contents.RecordOffset, QFileInfo(Stub()).size());
    ASSERT_EQ(contents.Levels.size(), 2u);
    EXPECT_EQ(contents.Levels[1].Horizontal, 7);
    ASSERT_EQ(contents.Photos.size(), 2u);
    EXPECT_EQ(contents.Photos[0], Photos[0].Photo);
    // The unchecked photo is skipped, and an upright photo is stored with exactly the bytes the
    // album holds.
    EXPECT_EQ(contents.Photos[1], Photos[2].Photo);
    const QByteArray bytes = ReadTestFile(target);
    // The package begins with an unchanged copy of the stub; that is what makes the file runnable,
    // with the game data following.
    EXPECT_EQ(bytes.left(static_cast<int>(QFileInfo(Stub()).size())), ReadTestFile(Stub()));
    EXPECT_EQ(bytes.mid(contents.RecordOffset, 4), QByteArray("GAME"));

    // With no argument the package runs itself and reads its own file; with one, the bare stub
    // reads the package named. Both must print the same game.
    for (const QStringList& args : {QStringList{}, QStringList{target}}) {
        QByteArray output;
        ASSERT_EQ(RunProgram(args.isEmpty() ? target : Stub(), args, &output), 0) << output.toStdString();
        const QString text = QString::fromUtf8(output);
        EXPECT_TRUE(text.contains(QStringLiteral("Game: 拼图 Game"))) << output.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Help menu: yes \"&Help\"")));
        EXPECT_TRUE(text.contains(QStringLiteral("Levels: 2")));
        EXPECT_TRUE(text.contains(QStringLiteral("Level 1: 3 x 3 blocks, photo 64 x 48")));
        EXPECT_TRUE(text.contains(QStringLiteral("Level 2: 7 x 3 blocks, photo 40 x 40")));
    }
}

// An empty game is valid: the record is written with no levels after it, and the player accepts
// it.
TEST_F(JigsawTest, NoLevelCheckedStillMakesAGame)
{
    for (TJigsawLevel& level : game.Levels)
        level.Checked = false;
    TJigsawPackage package;
    ASSERT_TRUE(package.MakeExe(target, game));
    ASSERT_TRUE(package.CheckExe(target));
    QByteArray output;
    EXPECT_EQ(RunProgram(Stub(), {target}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Levels: 0"));
}

TEST_F(JigsawTest, DamagedPackagesAreRefusedByThePlayerAndTheCheck)
{
    TJigsawPackage package;
    ASSERT_TRUE(package.MakeExe(target, game));
    const QByteArray good = ReadTestFile(target);
    const QString damaged = dir + QStringLiteral("/damaged.exe");
    // Writes one damaged copy and expects both readers to refuse it: the player with a failing
    // exit code and a message, CheckExe with its fixed error text. The same path is overwritten
    // each time, and what names the case in a failure.
    auto refused = [&](const QByteArray& bytes, const std::string& what) {
        ASSERT_TRUE(WriteTestFile(damaged, bytes));
        QByteArray output;
        EXPECT_NE(RunProgram(Stub(), {damaged}, &output), 0) << what;
        EXPECT_TRUE(output.contains("Damaged package") || output.contains("Cannot read")) << what << output.toStdString();
        ScriptedMessages messages;
        EXPECT_FALSE(package.CheckExe(damaged)) << what;
        EXPECT_EQ(package.ErrorText, QStringLiteral("Generation game wrong!")) << what;
    };
    // The file ends in an 8-byte trailer. Flipping one bit in each byte in turn shows that a
    // slight change anywhere in it is noticed.
    for (int i = 0; i < 8; ++i) {
        QByteArray bytes = good;
        bytes[bytes.size() - 8 + i] = static_cast<char>(bytes[bytes.size() - 8 + i] ^ 0x01);
        refused(bytes, "trailer byte " + std::to_string(i));
    }
    std::uint32_t recordAt = 0;
    // The trailer's first four bytes give the record's offset in the file. They are copied out
    // because that place need not be aligned for a 32-bit read.
    std::memcpy(&recordAt, good.constData() + good.size() - 8, 4);
    QByteArray magic = good;
    magic[recordAt] = 'X';
    refused(magic, "magic");
    QByteArray levels = good;
    // Claims nine levels where the file holds three.
    levels[recordAt + 68] = 9;
    refused(levels, "level count");
    QByteArray jpeg = good;
    // The first photo's first byte lies 3124 + 3 * 8 + 4 = 3152 bytes after the start of the
    // record. The 3 is the number of checked levels, at 8 bytes of block counts each, so it must
    // follow any change to the fixture's album.
    jpeg[recordAt + 3124 + 3 * 8 + 4] = 0;
    refused(jpeg, "photo start");
    refused(good.left(good.size() - 1), "truncated");
    // Drops the 12 bytes just before the trailer and puts the trailer back: the record's offset
    // still holds, but the last photo comes up short.
    refused(good.left(good.size() - 20) + good.right(8), "photo cut");
}

TEST_F(JigsawTest, MissingStubOrIconWritesNothing)
{
    const QString folder = MakeTestDir(QStringLiteral("nostub"));
    TJigsawPackage package;
    package.StubFolder = folder;
    // A present icon lets MakeExe get as far as the missing stub.
    game.IconFile = ProgramFolder() + DefaultIconName;
    EXPECT_FALSE(package.MakeExe(target, game));
    EXPECT_EQ(package.ErrorText, QStringLiteral("Build jigsaw puzzle required file was not found!"));
    EXPECT_FALSE(QFileInfo::exists(target));

    // The stub is still missing here, yet the icon's message is the one reported: the icon is
    // looked for first.
    game.IconFile = dir + QStringLiteral("/none.ico");
    EXPECT_FALSE(package.MakeExe(target, game));
    EXPECT_EQ(package.ErrorText, QStringLiteral("First set the file icon location!"));

    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/bad.ico"), QByteArray(100, 'x')));
    game.IconFile = dir + QStringLiteral("/bad.ico");
    // A new package with its default stub folder, so that the icon's contents are the only thing
    // left to fail.
    TJigsawPackage withStub;
    EXPECT_FALSE(withStub.MakeExe(target, game));
    EXPECT_EQ(withStub.ErrorText, QStringLiteral("Please re-select the icon file."));
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(JigsawTest, WizardBuildsTheGameFromItsControls)
{
    TForm25 form;
    form.FillLevels({QStringLiteral("Photo 1"), QStringLiteral("Photo 2"), QStringLiteral("Photo 3")}, {});
    ASSERT_EQ(form.LV1->topLevelItemCount(), 3);
    // Columns 1 and 2 hold the counts across and down; the third row starts at 4 x 3.
    EXPECT_EQ(form.LV1->topLevelItem(2)->text(1), QStringLiteral("4"));
    form.LV1->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    // The row has to be selected before the editor is changed, since the editor writes its value
    // into the selected row.
    form.LV1->setCurrentItem(form.LV1->topLevelItem(0));
    form.SpinEdit2->setValue(8);
    EXPECT_EQ(form.LV1->topLevelItem(0)->text(2), QStringLiteral("8"));
    form.Ck5->setChecked(true);
    // setChecked does not emit clicked, so the handler is called by hand. It also switches Ck3 on.
    form.Ck5Click();
    EXPECT_TRUE(form.Ck3->isChecked());
    form.Edit1->setText(QStringLiteral("My puzzle"));
    form.ChooseSaveFile = [this](const QString&, const QString&) { return target; };

    ScriptedMessages messages;
    form.BitBtn21Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Game has been generated."));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    QByteArray output;
    ASSERT_EQ(RunProgram(Stub(), {target}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Game: My puzzle"));
    EXPECT_TRUE(output.contains("Level 1: 3 x 8 blocks"));
    // The second row was unchecked, so the player's level 2 is the third photo with its 4 x 3
    // blocks.
    EXPECT_TRUE(output.contains("Level 2: 4 x 3 blocks, photo 40 x 40"));
}

// A photo a camera stored sideways goes into the game upright, as every
// viewer shows it: its player draws the stored pixels as they stand.
TEST_F(JigsawTest, ATurnedPhotoIsPlayedUpright)
{
    // Stored as 800 x 600 with orientation 6, a quarter turn, so upright it measures 600 x 800.
    Photos[0].Photo = MakeTurnedTestJpeg(800, 600, 6);
    ASSERT_FALSE(Photos[0].Photo.isEmpty());
    QByteArray output;
    ASSERT_NO_FATAL_FAILURE(PlayTwoPhotoGame(output));
    // The line break in the expected text means that nothing may follow the size, such as a note
    // of a turn still to be made.
    EXPECT_TRUE(output.contains("Level 1: 3 x 3 blocks, photo 600 x 800\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("Level 2: 3 x 3 blocks, photo 48 x 64\n")) << output.toStdString();
}

// However a photo's header places its orientation, the game holds the photo
// as the program shows it: upright, with no turn left for the player.
TEST_F(JigsawTest, EveryOrientationLayoutIsStoredAsTheProgramShowsIt)
{
    for (const OrientationLayout& layout : MakeOrientationLayouts(64, 48)) {
        SCOPED_TRACE(layout.What);
        Photos[0].Photo = layout.Jpeg;
        QByteArray output;
        ASSERT_NO_FATAL_FAILURE(PlayTwoPhotoGame(output));
        // Orientations 5 to 8 swap width and height, so a stored 64 x 48 becomes 48 x 64; the
        // lower ones keep the size.
        const QByteArray line = layout.Orientation >= 5 ? QByteArray("photo 48 x 64\n") : QByteArray("photo 64 x 48\n");
        const qsizetype at = output.indexOf("Level 1: ");
        ASSERT_GE(at, 0) << output.toStdString();
        // Cuts out the first level's line with its line break, so that the second photo, which is
        // also 48 x 64, cannot satisfy the check.
        const QByteArray level = output.mid(at, output.indexOf('\n', at) + 1 - at);
        EXPECT_TRUE(level.endsWith(line)) << level.toStdString();

        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TJigsawContents contents;
        QString error;
        ASSERT_TRUE(ReadJigsawPackage(file, contents, error)) << error.toStdString();
        JpegImage stored;
        Bitmap pixels;
        ASSERT_TRUE(stored.LoadFromBytes(contents.Photos.at(0)) && stored.Decode(pixels));
        const QImage image = pixels.ToQImage();
        // The size alone cannot tell 6 from 8, as both give 48 x 64. The stored picture is red on
        // the left and blue on the right; orientation 6 brings the left side to the top, 8 the
        // right side.
        EXPECT_EQ(QuadrantColours(image, image.rect()).toStdString(),
                  layout.Orientation == 6   ? "red, red, blue, blue"
                  : layout.Orientation == 8 ? "blue, blue, red, red"
                                            : "red, blue, red, blue");
    }
}

namespace {

// photo with an APP1 segment of an EXIF block whose TIFF part is tiff put
// right after its start-of-image marker.
QByteArray WithExif(const QByteArray& photo, const QByteArray& tiff)
{
    // The size is given because the identifier ends in two zero bytes that a plain string would
    // lose.
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // A JPEG segment's length is high byte first, whatever order the TIFF part uses, and counts
    // its own two bytes but not the marker. A full 22-byte TIFF part makes a body of 28 and a
    // length of 30.
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF)).append(body);
    return photo.left(2) + segment + photo.mid(2);
}

// A TIFF header and one IFD of count entries (only the first is written)
// holding the orientation value, in little- or big-endian order.
QByteArray OrientationTiff(bool little, int value, int count = 1, std::uint32_t ifd = 8)
{
    QByteArray t;
    const auto u16 = [&](unsigned v) {
        little ? t.append(char(v & 0xFF)).append(char(v >> 8)) : t.append(char(v >> 8)).append(char(v & 0xFF));
    };
    // The two halves are swapped as well as the bytes within them; the comma operator keeps the
    // calls in the order written.
    const auto u32 = [&](std::uint32_t v) { little ? (u16(v & 0xFFFF), u16(v >> 16)) : (u16(v >> 16), u16(v & 0xFFFF)); };
    t.append(little ? "II" : "MM");
    u16(42);
    // The default of 8 is the length of the header, so the directory follows it directly.
    u32(ifd);
    u16(unsigned(count));
    // One 12-byte entry: the orientation tag, type 3 (a 16-bit number), a count of one and the
    // value. The value sits at the front of a 4-byte field, so two zero bytes fill it up.
    u16(0x0112);
    u16(3);
    u32(1);
    u16(unsigned(value));
    u16(0);
    return t;
}

} // namespace

// The orientation is read from whatever EXIF block a photo carries, and the
// game holds the photo turned as it asks; a block that is damaged or out of
// range leaves the photo as stored.
TEST_F(JigsawTest, TheOrientationOfAnyExifBlockIsReadSafely)
{
    struct Case {
        const char* what;
        QByteArray tiff;
        const char* line;
    };
    // The photo is 64 x 48, so a swapped size means that the orientation was applied. The entries
    // case promises 5000 and is cut at 20 bytes, just after the value 6 but two bytes short of a
    // whole entry, and must not turn the photo. The directory case uses an offset so near the
    // 32-bit limit that adding 16 wraps round to zero, which a bounds check by plain addition
    // would let through.
    const Case cases[] = {
        {"little-endian 6", OrientationTiff(true, 6), "photo 48 x 64\n"},
        {"big-endian 8", OrientationTiff(false, 8), "photo 48 x 64\n"},
        {"mirrored 2", OrientationTiff(true, 2), "photo 64 x 48\n"},
        {"out of range 9", OrientationTiff(true, 9), "photo 64 x 48\n"},
        {"entries past the block", OrientationTiff(true, 6, 5000).left(20), "photo 64 x 48\n"},
        {"directory past the block", OrientationTiff(true, 6, 1, 0xFFFFFFF0u), "photo 64 x 48\n"},
        {"no TIFF mark", QByteArray("XX") + OrientationTiff(true, 6).mid(2), "photo 64 x 48\n"},
        {"cut after the header", OrientationTiff(true, 6).left(8), "photo 64 x 48\n"},
    };
    // Each case starts from this untouched copy; otherwise the EXIF segments would pile up in one
    // photo.
    const QByteArray plain = Photos[0].Photo;
    for (const Case& c : cases) {
        Photos[0].Photo = WithExif(plain, c.tiff);
        QFile::remove(target);
        TJigsawPackage package;
        ASSERT_TRUE(package.MakeExe(target, game)) << c.what << ": " << package.ErrorText.toStdString();
        QByteArray output;
        ASSERT_EQ(RunProgram(Stub(), {target}, &output), 0) << c.what << ": " << output.toStdString();
        EXPECT_TRUE(output.contains(QByteArray("Level 1: 3 x 3 blocks, ") + c.line)) << c.what << ": " << output.toStdString();
    }
}

TEST_F(JigsawTest, CountEditorsFloatOverTheSelectedRow)
{
    TForm25 form;
    QStringList captions;
    // Enough rows that the list must scroll in the small window set below.
    for (int i = 0; i < 40; ++i)
        captions << QStringLiteral("Photo %1").arg(i + 1);
    form.FillLevels(captions, {});
    form.resize(640, 360);
    form.show();
    form.BitBtn6Click();
    // Lets the pending layout and show events run, so that the positions read below are final.
    QApplication::processEvents();
    QTreeWidget& list = *form.LV1;
    // Works out where the editors belong from the list's own geometry. The editors share the
    // list's parent, so a cell's position needs both the list's and the viewport's offset added.
    const auto expectOver = [&](int row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        ASSERT_TRUE(form.SpinEdit1->isVisible());
        ASSERT_TRUE(form.SpinEdit2->isVisible());
        const QRect cell = list.visualItemRect(list.topLevelItem(row));
        const int rowTop = list.viewport()->y() + cell.top();
        EXPECT_EQ(form.SpinEdit1->x(), list.x() + list.viewport()->x() + list.columnWidth(0) + 2);
        EXPECT_EQ(form.SpinEdit2->x(), form.SpinEdit1->x() + form.SpinEdit1->width() + 2);
        // Centred in a 32-pixel row and moved down by 2: an editor 24 high would sit (32 - 24) / 2
        // + 2 = 6 pixels below the row's top.
        EXPECT_EQ(form.SpinEdit1->y(), list.y() + rowTop + (32 - form.SpinEdit1->height()) / 2 + 2);
        EXPECT_EQ(form.SpinEdit2->y(), form.SpinEdit1->y());
        EXPECT_EQ(form.SpinEdit1->value(), list.topLevelItem(row)->text(1).toInt());
        EXPECT_EQ(form.SpinEdit2->value(), list.topLevelItem(row)->text(2).toInt());
    };
    EXPECT_FALSE(form.SpinEdit1->isVisible());

    // Selecting a row lays the editors over it with its counts.
    for (int row : {0, 2, 5}) {
        list.setCurrentItem(list.topLevelItem(row));
        expectOver(row);
    }
    // A wider first column moves them along.
    list.setColumnWidth(0, list.columnWidth(0) + 30);
    // Nothing was selected again in between, so the move comes from the column's change of width
    // alone.
    expectOver(5);

    // Scrolled out of sight they hide; back in sight they follow the row.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_FALSE(form.SpinEdit1->isVisible());
    EXPECT_FALSE(form.SpinEdit2->isVisible());
    list.scrollToItem(list.topLevelItem(5));
    QApplication::processEvents();
    expectOver(5);

    // Typing a count stores it in the row; clearing the selection hides them.
    form.SpinEdit1->setValue(9);
    EXPECT_EQ(list.topLevelItem(5)->text(1), QStringLiteral("9"));
    // This leaves Qt's current item as it is, so the editors have to follow the selection rather
    // than the current row.
    list.clearSelection();
    EXPECT_FALSE(form.SpinEdit1->isVisible());
    EXPECT_FALSE(form.SpinEdit2->isVisible());
}

// The levels page as it opens, with no resizing by the user: every heading
// and several rows in sight, and each count editor over its own column. The
// count typed there reaches the game the stub reads.
TEST_F(JigsawTest, LevelsPageOpensAtAUsableSizeWithEachEditorOverItsColumn)
{
    // Replaces the fixture's three photos; the wizard builds its own game from these, not from the
    // fixture's.
    MakeSizedAlbum(std::vector<QSize>(10, QSize(40, 30)));
    TForm25 form;
    QStringList captions;
    for (int i = 0; i < 10; ++i)
        captions << QStringLiteral("Photo %1").arg(i + 1);
    form.FillLevels(captions, {});
    form.show();
    form.BitBtn6Click();
    QApplication::processEvents();
    QTreeWidget& list = *form.LV1;
    const QFontMetrics metrics(list.header()->font());
    int columnsWidth = 0;
    for (int column = 0; column < 3; ++column) {
        EXPECT_GT(list.columnWidth(column), metrics.horizontalAdvance(list.headerItem()->text(column)))
            << "column " << column;
        columnsWidth += list.columnWidth(column);
    }
    EXPECT_GE(list.viewport()->width(), columnsWidth);
    EXPECT_GE(list.viewport()->height(), 4 * list.visualItemRect(list.topLevelItem(0)).height());

    list.setCurrentItem(list.topLevelItem(3));
    ASSERT_TRUE(form.SpinEdit1->isVisible());
    ASSERT_TRUE(form.SpinEdit2->isVisible());
    // Column spans in the page's coordinates.
    const int columnsLeft = list.x() + list.viewport()->x() - list.header()->offset();
    const auto span = [&](int column) {
        // sectionPosition counts from the start of the header's contents; columnsLeft has already
        // taken off the header's scroll offset.
        const int left = columnsLeft + list.header()->sectionPosition(column);
        return std::make_pair(left, left + list.columnWidth(column));
    };
    const auto inside = [](const QRect& editor, std::pair<int, int> column) {
        // The column's right end is exclusive, while QRect::right() is the editor's last pixel,
        // hence the strict comparison.
        return editor.left() >= column.first && editor.right() < column.second && editor.width() > 0;
    };
    EXPECT_TRUE(inside(form.SpinEdit1->geometry(), span(1)));
    EXPECT_TRUE(inside(form.SpinEdit2->geometry(), span(2)));
    // Lying inside the column is not enough: the editor must not be squeezed below the width it
    // asks for.
    EXPECT_GE(form.SpinEdit1->width(), form.SpinEdit1->sizeHint().width());

    // Goes to the selected fourth row, which started at 4 x 3. The player counts levels from one,
    // so it prints this as level 4 with 4 x 7 blocks.
    form.SpinEdit2->setValue(7);
    form.ChooseSaveFile = [this](const QString&, const QString&) { return target; };
    ScriptedMessages messages;
    form.BitBtn2Click();
    form.BitBtn21Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Game has been generated."));
    QByteArray output;
    ASSERT_EQ(RunProgram(Stub(), {target}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Level 4: 4 x 7 blocks")) << output.toStdString();
}

} // namespace
