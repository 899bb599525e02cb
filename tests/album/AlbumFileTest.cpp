/*
 * Saves albums to disk, loads them back and compares both the model in memory and the bytes of the
 * file. The tests build photos with AddPhoto, write them through Save and read them through Load,
 * which replaces the global Photos, PhotoCount and AlbumHeader; whatever is to be compared
 * afterwards must therefore be copied first. Damaged and older files are made by cutting or
 * patching the bytes of a good file, or by laying out a header and a record by hand. A sound stays
 * outside memory as a file name, offset and size, so several tests follow that reference through a
 * save.
 */
#include "album/AlbumFile.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The bytes only have to be repeatable and to differ between seeds, since nothing here decodes
// them. Seed 1 gives 7, 38, 69 and so on, while seed 2 starts at 14, so photos that were swapped
// or shifted do not compare equal.
QByteArray FakeJpeg(int seed, int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed * 7) & 0xFF);
    return bytes;
}

class AlbumFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        SetStartupHeaderDefaults(AlbumHeader);
        dir = MakeTestDir(QStringLiteral("albumfile"));
    }
    // The album is global, so photos and paths into this test's folder are not left for the next
    // test.
    void TearDown() override { NewAlbumModel(); }

    // Derives every field from seed, so that neighbouring photos differ in all of them: seed 2
    // gives 1,026 photo bytes, 642 x 482 and effect 2. The sound is only referred to by name and
    // size; the file is not opened here, and soundSize must match its real length.
    int AddPhoto(const QString& name, int seed, const QString& soundFile = QString(), int soundSize = 0)
    {
        TPhotoHeader1 photo;
        photo.Name.Set(name);
        photo.Photographer.Set(QStringLiteral("摄影 %1").arg(seed));
        // The quarter of a day is exact in binary, so the time carries no rounding of its own into
        // the comparison.
        photo.ShootTime = 40000.25 + seed;
        photo.Description.Set(QStringLiteral("desc %1$0000000A").arg(seed));
        photo.Photo = FakeJpeg(seed, 1000 + seed * 13);
        photo.Width = 640 + seed;
        photo.Height = 480 + seed;
        photo.Effect = seed;
        if (!soundFile.isEmpty()) {
            photo.HasSound = true;
            photo.SoundFile = soundFile;
            photo.SoundSize = soundSize;
        }
        return AppendPhoto(std::move(photo));
    }

    // Drops the error text; tests that check it call SaveAlbumToFile themselves.
    bool Save(const QString& path)
    {
        QString error;
        return SaveAlbumToFile(path, nullptr, error);
    }

    // Stands in for the user at the password prompt: the callback hands over password, and a false
    // return means the prompt was cancelled. The error and its text are copied out only for
    // callers that ask for them.
    bool Load(const QString& path, const QString& password = QString(), bool cancel = false,
              AlbumLoadError* errorOut = nullptr, QString* textOut = nullptr)
    {
        AlbumLoadError error;
        QString text;
        const bool ok = LoadAlbumFromFile(
            path,
            [&](QString& typed) {
                typed = password;
                return !cancel;
            },
            error, text);
        if (errorOut)
            *errorOut = error;
        if (textOut)
            *textOut = text;
        return ok;
    }

    QString dir;
};

TEST_F(AlbumFileTest, RoundTripKeepsEveryPhotoFieldAndItsSound)
{
    const QString wav = dir + QStringLiteral("/voice.wav");
    const QByteArray wavBytes = "RIFF....WAVEfmt sound-bytes-of-a-wave-file";
    ASSERT_TRUE(WriteTestFile(wav, wavBytes));
    AlbumHeader.Title.Set(QStringLiteral("我的相册"));
    AddPhoto(QStringLiteral("first"), 1);
    AddPhoto(QStringLiteral("second"), 2, wav, wavBytes.size());
    AddPhoto(QStringLiteral("third"), 3);
    // A copy, because loading replaces Photos. Only the first PhotoCount entries are taken.
    const std::vector<TPhotoHeader1> before(Photos.begin(), Photos.begin() + PhotoCount);
    // Set by hand so that the check after the save proves the save cleared it.
    AlbumModified = true;

    const QString path = dir + QStringLiteral("/a.qzalbum");
    ASSERT_TRUE(Save(path));
    EXPECT_EQ(AlbumFileName, path);
    EXPECT_FALSE(AlbumModified);

    ASSERT_TRUE(Load(path));
    ASSERT_EQ(PhotoCount, 3);
    EXPECT_EQ(AlbumHeader.PhotoCount, 3);
    EXPECT_EQ(AlbumHeader.Title.Get(), QStringLiteral("我的相册"));
    for (int i = 0; i < 3; ++i) {
        const TPhotoHeader1& a = before[i];
        const TPhotoHeader1& b = Photos[i];
        EXPECT_EQ(b.Name.Get(), a.Name.Get());
        EXPECT_EQ(b.Photographer.Get(), a.Photographer.Get());
        EXPECT_DOUBLE_EQ(b.ShootTime, a.ShootTime);
        EXPECT_EQ(b.Description.Get(), a.Description.Get());
        EXPECT_EQ(b.Photo, a.Photo);
        EXPECT_EQ(b.Width, a.Width);
        EXPECT_EQ(b.Height, a.Height);
        EXPECT_EQ(b.Effect, a.Effect);
        EXPECT_EQ(b.HasSound, a.HasSound);
    }
    QByteArray sound;
    // After a load the sound's source is the album itself, no longer the WAV file, and the offset
    // counts from the start of the album.
    ASSERT_TRUE(LoadWaveFromAlbum(Photos[1].SoundFile, Photos[1].SoundOffset, sound, Photos[1].SoundSize));
    EXPECT_EQ(Photos[1].SoundFile, path);
    EXPECT_EQ(sound, wavBytes);

    // The bytes on disk: header, record with its fields at their offsets, photo, sound.
    const QByteArray file = ReadTestFile(path);
    EXPECT_EQ(file.left(7), QByteArray("QZALBUM"));
    // The version is stored low byte first: 0x60 and 0x01 make 0x0160.
    EXPECT_EQ(static_cast<uint8_t>(file[8]), 0x60);
    EXPECT_EQ(static_cast<uint8_t>(file[9]), 0x01);
    const int rec0 = AlbumHeaderSize;
    // A text field starts with a byte holding its length, followed by the characters.
    EXPECT_EQ(static_cast<uint8_t>(file[rec0]), 5);  // "first"
    EXPECT_EQ(file.mid(rec0 + 1, 5), QByteArray("first"));
    EXPECT_EQ(static_cast<uint8_t>(file[rec0 + 320]), 1);
    std::int32_t size0 = 0;
    // Copied out instead of read through a cast pointer, as the field need not be aligned inside
    // the byte array.
    std::memcpy(&size0, file.constData() + rec0 + 324, 4);
    EXPECT_EQ(size0, before[0].Photo.size());
    // A block is a record of 352 bytes, then the photo, then the sound if there is one. The first
    // photo has none, so the second record follows its photo directly.
    const int rec1 = rec0 + 352 + size0;
    std::int32_t soundOffset = 0;
    std::memcpy(&soundOffset, file.constData() + rec1 + 340, 4);
    std::int32_t size1 = 0;
    std::memcpy(&size1, file.constData() + rec1 + 324, 4);
    // With photos of 1,013 and 1,026 bytes the sound starts 352 + 1,013 + 352 + 1,026 = 2,743
    // bytes after the header.
    EXPECT_EQ(soundOffset, rec1 + 352 + size1);
    EXPECT_EQ(file.mid(soundOffset, wavBytes.size()), wavBytes);
}

TEST_F(AlbumFileTest, EmptyAlbumIsExactlyTheHeader)
{
    const QString path = dir + QStringLiteral("/empty.qzalbum");
    ASSERT_TRUE(Save(path));
    EXPECT_EQ(QFileInfo(path).size(), AlbumHeaderSize);
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(PhotoCount, 0);
}

// The file being replaced is also the only source of the sounds, so the save has to read them from
// the old contents before those are gone, and afterwards the offsets in memory must fit the new
// file.
TEST_F(AlbumFileTest, SavingOverTheFileThatHoldsTheSoundsKeepsThem)
{
    const QString wav = dir + QStringLiteral("/s.wav");
    ASSERT_TRUE(WriteTestFile(wav, "RIFF-first-sound"));
    const QString wav2 = dir + QStringLiteral("/t.wav");
    ASSERT_TRUE(WriteTestFile(wav2, "RIFF-second-sound-longer"));
    AddPhoto(QStringLiteral("a"), 1, wav, 16);
    AddPhoto(QStringLiteral("b"), 2, wav2, 24);
    const QString path = dir + QStringLiteral("/same.qzalbum");
    ASSERT_TRUE(Save(path));
    ASSERT_TRUE(Load(path));
    // With the WAV files gone, the sounds can come from nowhere but the album.
    QFile::remove(wav);
    QFile::remove(wav2);

    // Removing the first photo shifts the second one's sound in the new file.
    ASSERT_TRUE(RemovePhoto(0));
    // The removed block took 352 + 1,013 + 16 = 1,381 bytes, so the remaining sound moves forward
    // by that much. Reading it through Photos[0] without loading again shows that the save updated
    // the offset.
    ASSERT_TRUE(Save(path));
    QByteArray sound;
    ASSERT_TRUE(LoadWaveFromAlbum(Photos[0].SoundFile, Photos[0].SoundOffset, sound, Photos[0].SoundSize));
    EXPECT_EQ(sound, QByteArray("RIFF-second-sound-longer"));
    // And a second save from memory still finds it.
    ASSERT_TRUE(Save(path));
    ASSERT_TRUE(Load(path));
    ASSERT_TRUE(LoadWaveFromAlbum(Photos[0].SoundFile, Photos[0].SoundOffset, sound, Photos[0].SoundSize));
    EXPECT_EQ(sound, QByteArray("RIFF-second-sound-longer"));
}

// Protection needs three things to agree: the flag and the check value in the header, and the
// password in memory that the photos are scrambled with.
TEST_F(AlbumFileTest, PasswordScramblesPhotosAndIsChecked)
{
    AddPhoto(QStringLiteral("secret"), 4);
    const QByteArray original = Photos[0].Photo;
    AlbumHeader.PasswordProtected = 1;
    AlbumHeader.PasswordCheck = PasswordCheckValue(QStringLiteral("Pass密码"));
    AlbumPassword = QStringLiteral("Pass密码");
    const QString path = dir + QStringLiteral("/locked.qzalbum");
    ASSERT_TRUE(Save(path));
    const QByteArray first = ReadTestFile(path);
    // Looks for the whole photo as one run of bytes, which a plain save would contain.
    EXPECT_EQ(first.indexOf(original), -1) << "photo bytes are stored scrambled";
    EXPECT_EQ(Photos[0].Photo, original) << "memory keeps the plain bytes";
    // The save must not have scrambled the photo in memory, or this second file would differ from
    // the first.
    ASSERT_TRUE(Save(path));
    EXPECT_EQ(ReadTestFile(path), first) << "the same password scrambles the same way";

    struct Case { QString typed; bool cancel; bool ok; AlbumLoadError error; QString text; };
    // The second password differs only in the case of its first letter. A cancelled prompt is told
    // apart from a wrong password by its error and gives no text to show.
    const Case cases[] = {
        {QStringLiteral("Pass密码"), false, true, AlbumLoadError::None, QString()},
        {QStringLiteral("pass密码"), false, false, AlbumLoadError::WrongPassword, QStringLiteral("Wrong password!")},
        {QString(), true, false, AlbumLoadError::PasswordCancelled, QString()},
    };
    // The case that succeeds runs first and leaves one photo loaded, so the count of 0 in the next
    // case shows that a failed load empties the album instead of keeping the previous one.
    for (const Case& c : cases) {
        AlbumLoadError error;
        QString text;
        EXPECT_EQ(Load(path, c.typed, c.cancel, &error, &text), c.ok) << c.typed.toStdString();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(text, c.text);
        if (c.ok) {
            ASSERT_EQ(PhotoCount, 1);
            EXPECT_EQ(Photos[0].Photo, original);
            // The typed password is kept, as a later save has to scramble with it again.
            EXPECT_EQ(AlbumPassword, c.typed);
        } else {
            EXPECT_EQ(PhotoCount, 0) << "a failed open leaves an empty album";
        }
    }
    EXPECT_NE(PasswordCheckValue(QStringLiteral("abc")), PasswordCheckValue(QStringLiteral("ABC")));
}

// Each case patches or cuts a good file of two photos. Only damage behind a whole, believable
// header still opens, and it then reports Damaged together with success, so callers must look at
// both the result and the error.
TEST_F(AlbumFileTest, FilesThatAreNotAlbumsOrDamagedFailCleanly)
{
    AddPhoto(QStringLiteral("a"), 1);
    AddPhoto(QStringLiteral("b"), 2);
    const QString good = dir + QStringLiteral("/good.qzalbum");
    ASSERT_TRUE(Save(good));
    const QByteArray bytes = ReadTestFile(good);

    QByteArray later = bytes;
    later[8] = 0x70;  // version 0x0170
    QByteArray hugeCount = bytes;
    const std::int32_t count = 1 << 30;
    // Offset 532 of the header holds the photo count; 1 << 30 is over a thousand million photos.
    std::memcpy(hugeCount.data() + 532, &count, 4);
    QByteArray hugePhoto = bytes;
    const std::int32_t size = 0x7FFFFFF0;
    // The first record's photo size, only 15 below the largest 32-bit value, so adding even the
    // record's 352 bytes to it passes the 32-bit range.
    std::memcpy(hugePhoto.data() + AlbumHeaderSize + 324, &size, 4);

    // A whole header with a damaged first block opens as an album of no photos.
    struct Case { const char* name; QByteArray data; AlbumLoadError error; bool opens = false; };
    const Case cases[] = {
        {"empty", QByteArray(), AlbumLoadError::NotAnAlbum},
        {"text", QByteArray("hello, this is not an album at all"), AlbumLoadError::NotAnAlbum},
        {"later version", later, AlbumLoadError::LaterVersion},
        {"truncated header", bytes.left(600), AlbumLoadError::Damaged},
        {"count beyond the table", hugeCount, AlbumLoadError::Damaged},
        {"photo beyond the file", hugePhoto, AlbumLoadError::Damaged, true},
    };
    for (const Case& c : cases) {
        const QString path = dir + QStringLiteral("/bad.qzalbum");
        ASSERT_TRUE(WriteTestFile(path, c.data));
        AlbumLoadError error;
        QString text;
        EXPECT_EQ(Load(path, QString(), false, &error, &text), c.opens) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(PhotoCount, 0) << c.name;
        if (c.error == AlbumLoadError::LaterVersion) {
            EXPECT_EQ(text, QString::fromUtf8(AlbumLaterVersionText));
        }
        // The warning before overwriting applies just to a file that opened with photos lost; one
        // that did not open at all leaves no mark.
        EXPECT_EQ(WouldReplaceDamagedAlbum(path), c.opens) << c.name;
    }
    AlbumLoadError error;
    QString text;
    EXPECT_FALSE(Load(dir + QStringLiteral("/missing.qzalbum"), QString(), false, &error, &text));
    EXPECT_EQ(error, AlbumLoadError::CannotRead);
}

TEST_F(AlbumFileTest, AnAlbumCutShortOpensWithEveryWholePhoto)
{
    const QString wav = dir + QStringLiteral("/voice.wav");
    ASSERT_TRUE(WriteTestFile(wav, "RIFF-the-last-photo-has-a-sound"));
    AddPhoto(QStringLiteral("a"), 1);
    AddPhoto(QStringLiteral("b"), 2);
    AddPhoto(QStringLiteral("c"), 3, wav, 31);
    const std::vector<TPhotoHeader1> before(Photos.begin(), Photos.begin() + PhotoCount);
    const QString whole = dir + QStringLiteral("/whole.qzalbum");
    ASSERT_TRUE(Save(whole));
    const QByteArray bytes = ReadTestFile(whole);
    // The start of the third block: its record of 352 bytes, its photo of 1,039 and its sound of
    // 31 lie behind it, 1,422 bytes in all.
    const qsizetype lastBlock = bytes.size() - (352 + before[2].Photo.size() + 31);

    // Cut anywhere in the last block, its sound included: the two whole photos open.
    const QString path = dir + QStringLiteral("/cut.qzalbum");
    // Tries every length, from nothing of the last block to all but its final byte. A photo whose
    // sound is cut counts as lost too, even when its picture is complete.
    for (qsizetype cut = lastBlock; cut < bytes.size(); ++cut) {
        ASSERT_TRUE(WriteTestFile(path, bytes.left(cut)));
        AlbumLoadError error;
        QString text;
        ASSERT_TRUE(Load(path, QString(), false, &error, &text)) << "cut at " << cut;
        ASSERT_EQ(PhotoCount, 2) << "cut at " << cut;
        // The header in the file still says 3; in memory it is lowered to the photos that were
        // read.
        EXPECT_EQ(AlbumHeader.PhotoCount, 2);
        EXPECT_EQ(error, AlbumLoadError::Damaged);
        // The first number is how many photos opened, the second how many the header promised.
        EXPECT_EQ(text, QString::fromUtf8(AlbumDamagedText).arg(2).arg(3));
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Photos[i].Photo, before[i].Photo) << "cut at " << cut;
            EXPECT_EQ(Photos[i].Name.Get(), before[i].Name.Get());
        }
        EXPECT_EQ(AlbumFileName, path);
        EXPECT_TRUE(WouldReplaceDamagedAlbum(path));
        // The mark belongs to one path, so saving under another name needs no warning.
        EXPECT_FALSE(WouldReplaceDamagedAlbum(whole));
    }
    EXPECT_TRUE(QString::fromUtf8(AlbumDamagedText).arg(2).arg(3).contains(QStringLiteral("only 2 of its 3 photos")));

    // The whole file opens undamaged and clears the mark of the damaged one.
    AlbumLoadError error;
    QString text;
    ASSERT_TRUE(Load(whole, QString(), false, &error, &text));
    EXPECT_EQ(PhotoCount, 3);
    EXPECT_EQ(error, AlbumLoadError::None);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(WouldReplaceDamagedAlbum(path));

    // Saving over the damaged file (once the user agreed) makes it whole again.
    ASSERT_TRUE(WriteTestFile(path, bytes.left(lastBlock + 400)));
    // The cut at 400 bytes leaves the third record whole and 48 bytes of its photo, so two photos
    // load and the path is marked as damaged again.
    ASSERT_TRUE(Load(path));
    ASSERT_TRUE(Save(path));
    EXPECT_FALSE(WouldReplaceDamagedAlbum(path));
    ASSERT_TRUE(Load(path, QString(), false, &error, &text));
    // The third photo is gone for good: the save wrote the two that were loaded, and the file now
    // counts as undamaged.
    EXPECT_EQ(PhotoCount, 2);
    EXPECT_EQ(error, AlbumLoadError::None);

    // A cut inside the header opens nothing.
    for (const qsizetype cut : {qsizetype(3), qsizetype(9), qsizetype(10), qsizetype(600), qsizetype(AlbumHeaderSize - 1)}) {
        ASSERT_TRUE(WriteTestFile(path, bytes.left(cut)));
        EXPECT_FALSE(Load(path, QString(), false, &error, &text)) << "cut at " << cut;
        // The magic and the version end at byte 10. A shorter file cannot be told to be an album,
        // while from 10 bytes on it is known as one whose header is incomplete.
        EXPECT_EQ(error, cut < 10 ? AlbumLoadError::NotAnAlbum : AlbumLoadError::Damaged) << "cut at " << cut;
        EXPECT_EQ(PhotoCount, 0);
        EXPECT_FALSE(WouldReplaceDamagedAlbum(path));
    }
}

// A save that fails must change neither the file name nor the modified mark, or the program would
// take unsaved work for saved.
TEST_F(AlbumFileTest, AFailedSaveKeepsThePreviousFileAndState)
{
    AddPhoto(QStringLiteral("a"), 1);
    const QString path = dir + QStringLiteral("/keep.qzalbum");
    ASSERT_TRUE(Save(path));
    const QByteArray before = ReadTestFile(path);
    // Needed because the successful save above cleared it.
    AlbumModified = true;
    QString error;
    const QString target = dir + QStringLiteral("/no/such/folder/x.qzalbum");
    EXPECT_FALSE(SaveAlbumToFile(target, nullptr, error));
    // The save's own text, then the file and the system's reason: no longer
    // an unknown one.
    EXPECT_EQ(error, QString::fromUtf8(AlbumWriteFailedText) + QStringLiteral("\nCannot write the file ") + target
                         + QStringLiteral(": No such file or directory"));
    EXPECT_EQ(AlbumFileName, path);
    EXPECT_TRUE(AlbumModified);
    EXPECT_EQ(ReadTestFile(path), before);
}

TEST_F(AlbumFileTest, OlderVersionsAreRead)
{
    // Version 0x0150: the full header and 200-byte photo records.
    {
        // The header keeps its present layout in this version, so a copy of the current one with
        // its magic, version and count changed will do.
        TAlbumHeader header = AlbumHeader;
        std::memcpy(header.Magic, "QZALBUM", 7);
        header.Version = AlbumVersion150;
        header.PhotoCount = 1;
        header.Title.Set(QStringLiteral("Old album"));
        // Zeroed first, as the struct is written to the file byte by byte.
        TPhotoFileRecord15 rec{};
        rec.Name.Set(QStringLiteral("photo15"));
        rec.Description.Set(QStringLiteral("short description"));
        rec.ShootTime = 39000.5;
        // Must equal the length of the photo bytes appended below, the five of "JPEG!".
        rec.PhotoSize = 5;
        rec.Width = 320;
        rec.Height = 240;
        rec.Effect = 7;
        QByteArray data = HeaderToBytes(header);
        data.append(reinterpret_cast<const char*>(&rec), sizeof(rec));
        data.append("JPEG!");
        const QString path = dir + QStringLiteral("/v150.qzalbum");
        ASSERT_TRUE(WriteTestFile(path, data));
        ASSERT_TRUE(Load(path));
        ASSERT_EQ(PhotoCount, 1);
        EXPECT_EQ(Photos[0].Name.Get(), QStringLiteral("photo15"));
        EXPECT_EQ(Photos[0].Description.Get(), QStringLiteral("short description"));
        EXPECT_EQ(Photos[0].Photo, QByteArray("JPEG!"));
        EXPECT_EQ(Photos[0].Width, 320);
        EXPECT_EQ(Photos[0].Effect, 7);
        EXPECT_EQ(AlbumHeader.Title.Get(), QStringLiteral("Old album"));
    }
    // Version 0x0100: a 1,336-byte header mapped field by field.
    {
        // This header is laid out by offset because its fields lie elsewhere than in TAlbumHeader;
        // bytes not set below stay zero.
        QByteArray old(AlbumHeaderSize100, '\0');
        std::memcpy(old.data(), "QZALBUM", 7);
        old[8] = 0x00;
        old[9] = 0x01;
        // The length byte of the title, whose eight characters follow from offset 12.
        old[11] = 8;
        std::memcpy(old.data() + 12, "Holidays", 8);
        const std::int32_t count = 1;
        std::memcpy(old.data() + 388, &count, 4);
        const std::int32_t seconds = 9;
        std::memcpy(old.data() + 392, &seconds, 4);
        // Each transition takes two bytes from offset 470, the enabled flag and then the interval,
        // so number 5 lies at 480 and 481.
        old[470 + 2 * 5] = 1;    // transition 5 enabled
        old[470 + 2 * 5 + 1] = 3;  // interval 3
        old[1074] = 4;
        std::memcpy(old.data() + 1075, "Prog", 4);
        // Behind the old header comes the TPhotoFileRecord layout, not the shorter
        // TPhotoFileRecord15 used by version 0x0150.
        TPhotoFileRecord rec{};
        rec.Name.Set(QStringLiteral("p100"));
        rec.AlwaysOne = 1;
        rec.PhotoSize = 3;
        QByteArray data = old;
        data.append(reinterpret_cast<const char*>(&rec), sizeof(rec));
        data.append("abc");
        const QString path = dir + QStringLiteral("/v100.qzalbum");
        ASSERT_TRUE(WriteTestFile(path, data));
        ASSERT_TRUE(Load(path));
        ASSERT_EQ(PhotoCount, 1);
        EXPECT_EQ(Photos[0].Name.Get(), QStringLiteral("p100"));
        EXPECT_EQ(Photos[0].Photo, QByteArray("abc"));
        EXPECT_EQ(AlbumHeader.Title.Get(), QStringLiteral("Holidays"));
        EXPECT_EQ(AlbumHeader.SecondsPerPhoto, 9);
        EXPECT_EQ(AlbumHeader.Transitions[5].Enabled, 1);
        EXPECT_EQ(AlbumHeader.Transitions[5].Interval, 3);
        EXPECT_EQ(AlbumHeader.ProgramName.Get(), QStringLiteral("Prog"));
        // The file gives no value for what is checked from here on. Those that are not zero, such
        // as the font size of 18, cannot come from the zeroed header bytes.
        EXPECT_EQ(AlbumHeader.PlayerSkin, 0);
        EXPECT_EQ(AlbumHeader.PlayPhotoSounds, 1);
        EXPECT_EQ(AlbumHeader.LyricsFontName.Get(), QStringLiteral("Tahoma"));
        EXPECT_EQ(AlbumHeader.LyricsFontSize, 18);
        EXPECT_EQ(AlbumHeader.LyricsColor, 0x00FFFFu);
    }
}

} // namespace

namespace {

// Adding the photo succeeds although its sound file does not exist, because the sound is read only
// when the album is saved. That failure has to stop the whole save instead of writing a photo
// without its sound.
TEST_F(AlbumFileTest, AnUnreadableSoundFailsTheSave)
{
    AddPhoto(QStringLiteral("a"), 1, dir + QStringLiteral("/gone.wav"), 100);
    const QString path = dir + QStringLiteral("/sound.qzalbum");
    QString error;
    EXPECT_FALSE(SaveAlbumToFile(path, nullptr, error));
    // The text for a failed save, not the AlbumWriteFailedText given when the target cannot be
    // written.
    EXPECT_EQ(error, QString::fromUtf8(AlbumSaveFailedText));
    EXPECT_FALSE(QFileInfo::exists(path)) << "nothing half-written is left";
}

} // namespace
