/*
 * Checks the album model at three levels: the 1592-byte header record, the global photo table, and
 * the photo description text that carries a number in its suffix. The header tests compare bytes
 * at fixed offsets as well as round trips, because a field that is shifted the same way on writing
 * and reading would still survive a round trip. The table tests share the globals AlbumHeader,
 * Photos, PhotoCount, AlbumFileName, AlbumPassword and AlbumModified, so their fixture resets the
 * model before and after each test. The header and description tests work on local objects and
 * need no such reset. Byte lengths of Chinese text assume a local codec that uses two bytes per
 * character.
 */
#include "album/AlbumModel.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The cast keeps bytes from 0x80 up positive: where char is signed, 0xEF would otherwise read as
// -17 and spoil the shifts in Le32At.
std::uint8_t ByteAt(const QByteArray& b, int offset) { return static_cast<std::uint8_t>(b.at(offset)); }

// Puts the value together byte by byte, lowest first, so the result doesn't depend on the byte
// order of the machine that runs the test. Bytes 04 03 02 01 give 0x01020304.
std::uint32_t Le32At(const QByteArray& b, int offset)
{
    // The first three bytes are promoted to int and fit there. The fourth is widened to unsigned
    // before its shift, since a byte of 0x80 or more shifted by 24 would reach the sign bit of an
    // int.
    return ByteAt(b, offset) | (ByteAt(b, offset + 1) << 8) | (ByteAt(b, offset + 2) << 16) |
           (static_cast<std::uint32_t>(ByteAt(b, offset + 3)) << 24);
}

// A ShortString at a file offset, read straight from the bytes.
QByteArray ShortStrAt(const QByteArray& b, int offset) { return b.mid(offset + 1, ByteAt(b, offset)); }

// Leaves the album model empty for the next test.
class AlbumModelTable : public ::testing::Test {
protected:
    // Resetting before the test as well as after it means a table test doesn't depend on what ran
    // earlier in the same process.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        // Closing empties the photo table but keeps some header fields, such as BackgroundColor
        // and PasswordProtected. The startup defaults have to follow it to bring those back to a
        // known state as well.
        CloseAlbumModel();
        SetStartupHeaderDefaults(AlbumHeader);
        AlbumPassword.clear();
        AlbumModified = false;
    }
    // Builds a photo that can be told apart by its name and, if given, by its picture bytes. The
    // bytes are plain marker text, not a real image, which is enough for tests that only move or
    // store them.
    static TPhotoHeader1 NamedPhoto(const QString& name, const QByteArray& jpeg = "JPEG")
    {
        TPhotoHeader1 p;
        p.Name.Set(name);
        p.Photo = jpeg;
        return p;
    }
    // Reads just the first PhotoCount slots. Photos always has MaxPhotos entries, so going by its
    // size would add the unused ones.
    static QStringList UsedNames()
    {
        QStringList names;
        for (int i = 0; i < PhotoCount; ++i)
            names << Photos[static_cast<size_t>(i)].Name.Get();
        return names;
    }
};

} // namespace

// Pins the file format: a field that moves by even one byte changes the bytes at these offsets,
// and albums already saved would then be misread.
TEST(AlbumHeaderLayout, GoldenBytesAtKnownOffsets)
{
    // Value initialisation zeroes the header, so bytes not set below are known. The eighth byte of
    // Magic relies on this, as only seven are copied into it.
    TAlbumHeader h{};
    std::memcpy(h.Magic, "QZALBUM", 7);
    h.Version = 0x0160;
    h.PlayerSkin = 2;
    h.Title.Set(QStringLiteral("相册"));
    h.PhotoCount = 0x01020304;
    h.PasswordCheck = 0xBEEF;
    // Entries 1 and 228 are set because they show both the start and the stride of the table.
    // Entry 228 lies at 614 + 2 * 228 = 1070 and ends right before MusicFileCount at 1072.
    h.Transitions[1] = {1, 7};
    h.Transitions[228] = {1, 9};
    h.MusicFileCount = 3;
    h.ProgramName.Set(QStringLiteral("Name"));
    h.CaptionBold = 1;
    h.CaptionStrikeOut = 1;
    h.AllowExeOutput = 1;

    const QByteArray b = HeaderToBytes(h);
    ASSERT_EQ(b.size(), 1592);
    // The explicit length makes the terminating zero part of the comparison.
    EXPECT_EQ(b.left(8), QByteArray("QZALBUM\0", 8));
    EXPECT_EQ(ByteAt(b, 8), 0x60);
    EXPECT_EQ(ByteAt(b, 9), 0x01);
    EXPECT_EQ(Le32At(b, 12), 2u);
    // A ShortString starts with its length in bytes, not characters, and the text follows at the
    // next offset.
    EXPECT_EQ(ByteAt(b, 16), 4);  // two Chinese characters, two bytes each
    EXPECT_EQ(b.mid(17, 4), EncodeLocal(QStringLiteral("相册")));
    EXPECT_EQ(b.mid(532, 4), QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(b.mid(542, 2), QByteArray("\xEF\xBE", 2));
    EXPECT_EQ(b.mid(614 + 2, 2), QByteArray("\x01\x07", 2));
    EXPECT_EQ(b.mid(614 + 2 * 228, 2), QByteArray("\x01\x09", 2));
    EXPECT_EQ(Le32At(b, 1072), 3u);
    EXPECT_EQ(ShortStrAt(b, 1218), QByteArray("Name"));
    // Four style flags lie side by side. Setting just the first and the last shows that the two
    // between them stay zero and that the order is right.
    EXPECT_EQ(b.mid(1568, 4), QByteArray("\x01\x00\x00\x01", 4));
    EXPECT_EQ(ByteAt(b, 1586), 1);
}

TEST(AlbumHeaderLayout, FilledHeaderRoundTripsThroughItsBytes)
{
    // Every byte distinct from its neighbours: a lost or moved byte shows.
    QByteArray pattern(1592, '\0');
    // Bytes 0, 1 and 2 become 3, 10 and 17. As 7 is odd, the sequence runs through all 256 values
    // before it repeats.
    for (int i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    TAlbumHeader h{};
    // The pattern isn't a sensible album, yet it must be accepted: the contents go in and out
    // unchanged, including unused bytes and string lengths that make no sense.
    ASSERT_TRUE(HeaderFromBytes(pattern, h));
    EXPECT_EQ(HeaderToBytes(h), pattern);

    // Fields set by name come back by name.
    TAlbumHeader filled{};
    SetStartupHeaderDefaults(filled);
    // The fraction .75 has an exact binary form, so the date can be compared for equality after
    // the round trip.
    filled.AlbumDate = 45000.75;
    filled.Owner.Set(QStringLiteral("张三"));
    filled.SetIntroduction(QStringLiteral("An album of the summer"));
    filled.SetExitAfterPhotosFlag('1');
    filled.PasswordProtected = 1;
    filled.PasswordCheck = 0x1234;
    filled.BackgroundColor = 0x00ABCDEF;
    filled.BackgroundPictureExt.Set(QStringLiteral(".jpg"));
    filled.BackgroundPictureSize = 123456;
    filled.TransitionMode = 7;
    filled.TextPosition = 10;
    filled.AdUrl.Set(QStringLiteral("http://example.org/"));
    filled.WebAddress.Set(QStringLiteral("www.example.org"));
    filled.LyricsOutlineWidth = 10;
    filled.CaptionMode = 2;
    filled.Unused1587[4] = 0x55;

    TAlbumHeader back{};
    ASSERT_TRUE(HeaderFromBytes(HeaderToBytes(filled), back));
    // Comparing memory also covers unused fields and the bytes behind the end of short strings,
    // which comparisons through Get would not see.
    EXPECT_EQ(std::memcmp(&back, &filled, sizeof back), 0);
    EXPECT_EQ(back.AlbumDate, 45000.75);
    EXPECT_EQ(back.Owner.Get(), QStringLiteral("张三"));
    EXPECT_EQ(back.Introduction.Get(), QStringLiteral("An album of the summer"));
    EXPECT_EQ(back.ExitAfterPhotosFlag(), '1');
    EXPECT_EQ(back.BackgroundPictureExt.Get(), QStringLiteral(".jpg"));
    EXPECT_EQ(back.AdUrl.Get(), QStringLiteral("http://example.org/"));
    EXPECT_EQ(back.CaptionMode, 2);
}

TEST(AlbumHeaderLayout, WrongSizeIsRefusedAndLeavesTheHeaderAlone)
{
    // The count of 42 serves as a marker: a reader that copied data before checking the size would
    // overwrite it with 0x7F bytes.
    TAlbumHeader h{};
    h.PhotoCount = 42;
    for (int size : {0, 1591, 1593, 1336})
        EXPECT_FALSE(HeaderFromBytes(QByteArray(size, '\x7F'), h)) << size;
    EXPECT_EQ(h.PhotoCount, 42);
}

TEST(AlbumHeaderLayout, ExeFlagsSitInsideTheIntroduction)
{
    TAlbumHeader h{};
    h.SetClassicExeMarker('\0');
    h.SetExitAfterPhotosFlag('1');
    h.SetExitAfterMusicFlag('0');
    QByteArray b = HeaderToBytes(h);
    // The literal is split on purpose. Written as one, "\010" would be a single octal escape for
    // the value 8 instead of the three bytes zero, '1' and '0'.
    EXPECT_EQ(b.mid(508, 3), QByteArray("\0" "10", 3));

    // A short introduction keeps the flags...
    h.SetIntroduction(QStringLiteral("Holiday"));
    b = HeaderToBytes(h);
    EXPECT_EQ(b.mid(508, 3), QByteArray("\0" "10", 3));
    EXPECT_EQ(h.Introduction.Get(), QStringLiteral("Holiday"));
    // ...and a long one is cut before them (179 bytes), so they survive too.
    EXPECT_FALSE(h.SetIntroduction(QString(200, QLatin1Char('x'))));
    // SetIntroduction returns false when it had to shorten the text, but it still stores the
    // shortened part. Here 200 bytes become 179.
    EXPECT_EQ(h.Introduction.Length(), 179);
    b = HeaderToBytes(h);
    EXPECT_EQ(b.mid(508, 3), QByteArray("\0" "10", 3));
    // A Chinese text is cut on a character boundary within the 179 bytes.
    EXPECT_FALSE(h.SetIntroduction(QString(100, QChar(0x5C71))));
    // Each of these characters takes two bytes, so 89 of them fill 178 bytes. Byte 179 stays
    // unused because it could hold only half a character.
    EXPECT_EQ(h.Introduction.Length(), 178);
    EXPECT_EQ(h.Introduction.Get(), QString(89, QChar(0x5C71)));
}

TEST(AlbumHeaderLayout, StartupDefaults)
{
    TAlbumHeader h{};
    // Fills the header with a nonzero pattern first, so a field that the defaults fail to write
    // shows up instead of passing as zero by luck.
    std::memset(&h, 0xAB, sizeof h);
    const TDateTime before = NowDateTime();
    SetStartupHeaderDefaults(h);
    // Dates count in days, so 1.0 / 86400 is one second. The margin on both sides allows for
    // rounding of the stored time.
    EXPECT_GE(h.AlbumDate, before - 1.0 / 86400);
    EXPECT_LE(h.AlbumDate, NowDateTime() + 1.0 / 86400);

    EXPECT_EQ(h.PlayerSkin, 1);
    EXPECT_EQ(h.Title.Get(), QStringLiteral("Quorvel Photo Album"));
    EXPECT_EQ(h.Owner.Length(), 0);
    EXPECT_EQ(h.PhotoCount, 0);
    EXPECT_EQ(h.SecondsPerPhoto, 5);
    EXPECT_EQ(h.PasswordProtected, 0);
    EXPECT_EQ(h.BackgroundColor, 0u);
    EXPECT_EQ(h.TextBackgroundColor, 0xFFFFFFu);
    EXPECT_EQ(h.TextFontName.Get(), QStringLiteral("Tahoma"));
    EXPECT_EQ(h.TextFontSize, 11);
    EXPECT_EQ(h.TextFontColor, 0x0000FFu);
    // The expected name ends in the middle of a word after 30 characters. Closing an album stores
    // a different name, so the two tests can't share one constant.
    EXPECT_EQ(h.ProgramName.Get(), QStringLiteral("Quorvel Photo Album Screensave"));
    EXPECT_EQ(h.VersionText.Get(), QStringLiteral("1.0"));
    EXPECT_EQ(h.RightsNotice.Get(), QStringLiteral("Copyright (C)"));
    EXPECT_EQ(h.DisplayLyrics, 1);
    EXPECT_EQ(h.LyricsFontName.Get(), QStringLiteral("Tahoma"));
    EXPECT_EQ(h.LyricsFontSize, 18);
    EXPECT_EQ(h.LyricsColor, 0x00FFFFu);
    EXPECT_EQ(h.LyricsOutline, 1);
    EXPECT_EQ(h.LyricsOutlineColor, 0x0000FFu);
    EXPECT_EQ(h.LyricsOutlineWidth, 1);
    EXPECT_EQ(h.LyricsBottomDistance, 30);
    EXPECT_EQ(h.DisplayCaption, 1);
    EXPECT_EQ(h.CaptionMargin, 10);
    EXPECT_EQ(h.CaptionFontName.Get(), QStringLiteral("Tahoma"));
    EXPECT_EQ(h.CaptionFontSize, 16);
    EXPECT_EQ(h.CaptionColor, 0xFFFFFFu);
    EXPECT_EQ(h.CaptionBold, 1);
    EXPECT_EQ(h.CaptionItalic, 0);
    EXPECT_EQ(h.CaptionOutline, 1);
    EXPECT_EQ(h.CaptionOutlineColor, 0u);
    EXPECT_EQ(h.CaptionOutlineWidth, 1);
    EXPECT_EQ(h.CaptionShowsMusicName, 1);
    EXPECT_EQ(h.AllowExeOutput, 1);
    EXPECT_EQ(h.CompanyName.Length(), 0);
    // Fields without a default value start at zero, not with stale bytes.
    EXPECT_EQ(h.Unused1587[0], 0);
    EXPECT_EQ(h.AdPictureSize, 0);
}

TEST(AlbumHeaderLayout, TransitionTableDefaults)
{
    TAlbumHeader h{};
    SetStartupHeaderDefaults(h);
    int enabled = 0;
    for (int k = 1; k < TransitionCount; ++k) {
        // The disabled entries are 20, 133 and the sixteen from 168 to 183, which makes 18. Their
        // interval is still 1, so switching one on later needs no further setup.
        const bool off = k == 20 || k == 133 || (k >= 168 && k <= 183);
        EXPECT_EQ(h.Transitions[k].Enabled, off ? 0 : 1) << k;
        EXPECT_EQ(h.Transitions[k].Interval, 1) << k;
        enabled += h.Transitions[k].Enabled;
    }
    EXPECT_EQ(enabled, 228 - 18);
    // The numbering of transitions starts at 1. Entry 0 takes up space in the record but stays off
    // and is left out of the count of 210.
    EXPECT_EQ(h.Transitions[0].Enabled, 0);
}

TEST_F(AlbumModelTable, CloseResetsItsFieldsAndKeepsTheOthers)
{
    // Each field gets a value that differs from its default. Otherwise a field that was reset and
    // one that was kept would look the same after closing.
    AlbumHeader.Title.Set(QStringLiteral("Old album"));
    AlbumHeader.BackgroundColor = 0x00123456;
    AlbumHeader.CompanyName.Set(QStringLiteral("Old company"));
    AlbumHeader.RightsNotice.Set(QStringLiteral("Mine"));
    AlbumHeader.TextBackground = 1;
    AlbumHeader.TextBackgroundColor = 0;
    AlbumHeader.TextFontBold = 1;      // not among the reset fields
    AlbumHeader.CaptionBold = 0;
    AlbumHeader.CaptionItalic = 1;     // not among the reset fields
    AlbumHeader.LyricsBold = 1;        // not among the reset fields
    AlbumHeader.SecondsPerPhoto = 60;
    AlbumHeader.PlayerSkin = 3;
    AlbumHeader.Reserved1477 = 9;
    // Both entries are set to the opposite of their default, 20 on and 1 off, so the reset has to
    // work in both directions.
    AlbumHeader.Transitions[20] = {1, 5};
    AlbumHeader.Transitions[1] = {0, 5};
    AlbumHeader.PasswordProtected = 1;
    AlbumFileName = QStringLiteral("/tmp/old.qzalbum");
    ASSERT_EQ(AppendPhoto(NamedPhoto("a")), 0);
    ASSERT_EQ(AppendPhoto(NamedPhoto("b")), 1);

    CloseAlbumModel();

    EXPECT_EQ(PhotoCount, 0);
    EXPECT_EQ(AlbumHeader.PhotoCount, 0);
    EXPECT_TRUE(AlbumFileName.isEmpty());
    // Lowering the count isn't enough: the slots themselves must give up their picture data.
    EXPECT_TRUE(Photos[0].Photo.isEmpty());
    EXPECT_TRUE(Photos[1].Photo.isEmpty());
    EXPECT_EQ(AlbumHeader.Title.Get(), QStringLiteral("Quorvel Photo Album"));
    EXPECT_EQ(AlbumHeader.ProgramName.Get(), QStringLiteral("Quorvel Zeviz Udova Vavud Scre"));
    EXPECT_EQ(AlbumHeader.TextBackground, 0);
    EXPECT_EQ(AlbumHeader.TextBackgroundColor, 0xFFFFFFu);
    EXPECT_EQ(AlbumHeader.CaptionBold, 1);
    EXPECT_EQ(AlbumHeader.SecondsPerPhoto, 5);
    EXPECT_EQ(AlbumHeader.PlayerSkin, 1);
    EXPECT_EQ(AlbumHeader.Reserved1477, 0);
    EXPECT_EQ(AlbumHeader.Transitions[20].Enabled, 0);
    EXPECT_EQ(AlbumHeader.Transitions[20].Interval, 1);
    EXPECT_EQ(AlbumHeader.Transitions[1].Enabled, 1);
    EXPECT_EQ(AlbumHeader.Transitions[1].Interval, 1);
    // Untouched by closing.
    EXPECT_EQ(AlbumHeader.BackgroundColor, 0x00123456u);
    EXPECT_EQ(AlbumHeader.CompanyName.Get(), QStringLiteral("Old company"));
    EXPECT_EQ(AlbumHeader.RightsNotice.Get(), QStringLiteral("Mine"));
    EXPECT_EQ(AlbumHeader.TextFontBold, 1);
    EXPECT_EQ(AlbumHeader.CaptionItalic, 1);
    EXPECT_EQ(AlbumHeader.LyricsBold, 1);
    // Closing leaves the password flag set. Clearing it is the work of NewAlbumModel, which the
    // next test checks.
    EXPECT_EQ(AlbumHeader.PasswordProtected, 1);
}

TEST_F(AlbumModelTable, NewStartsAFreshAlbumKeepingOtherHeaderFields)
{
    // An old day number, so that the check for a value above 40000 can pass only if the date was
    // written again.
    AlbumHeader.AlbumDate = 1000.0;
    AlbumHeader.PasswordProtected = 1;
    AlbumHeader.BackgroundColor = 0x00FF00FF;
    AlbumHeader.CompanyName.Set(QStringLiteral("公司"));
    AlbumPassword = QStringLiteral("secret");
    AlbumModified = true;
    AlbumFileName = QStringLiteral("/tmp/x.qzalbum");
    ASSERT_EQ(AppendPhoto(NamedPhoto("a")), 0);

    NewAlbumModel();

    EXPECT_EQ(PhotoCount, 0);
    EXPECT_EQ(AlbumHeader.PhotoCount, 0);
    EXPECT_GT(AlbumHeader.AlbumDate, 40000.0);
    EXPECT_EQ(AlbumHeader.PasswordProtected, 0);
    EXPECT_TRUE(AlbumPassword.isEmpty());
    EXPECT_FALSE(AlbumModified);
    EXPECT_TRUE(AlbumFileName.isEmpty());
    // A new album keeps settings such as the background colour and the company name, while the
    // password, the modified flag and the file name are cleared.
    EXPECT_EQ(AlbumHeader.BackgroundColor, 0x00FF00FFu);
    EXPECT_EQ(AlbumHeader.CompanyName.Get(), QStringLiteral("公司"));
}

TEST_F(AlbumModelTable, RemoveMovesLaterPhotosDown)
{
    for (const char* n : {"a", "b", "c", "d"})
        AppendPhoto(NamedPhoto(n, QByteArray("jpeg-") + n));
    // Only "c" gets sound and effect values. It moves from slot 2 to slot 1, which shows whether
    // the shift carries more than the name and the picture.
    Photos[2].HasSound = true;
    Photos[2].SoundFile = QStringLiteral("c.wav");
    Photos[2].Effect = 7;

    EXPECT_TRUE(RemovePhoto(1));
    EXPECT_EQ(PhotoCount, 3);
    EXPECT_EQ(AlbumHeader.PhotoCount, 3);
    EXPECT_EQ(UsedNames(), (QStringList{"a", "c", "d"}));
    // Every field moved with its photo.
    EXPECT_EQ(Photos[1].Photo, QByteArray("jpeg-c"));
    EXPECT_TRUE(Photos[1].HasSound);
    EXPECT_EQ(Photos[1].SoundFile, QStringLiteral("c.wav"));
    EXPECT_EQ(Photos[1].Effect, 7);
    // The slot that fell out of use holds nothing.
    EXPECT_TRUE(Photos[3].Photo.isEmpty());
    EXPECT_EQ(Photos[3].Name.Length(), 0);

    EXPECT_TRUE(RemovePhoto(2));  // the last one
    EXPECT_EQ(UsedNames(), (QStringList{"a", "c"}));

    // With two photos left, index 2 is the first one past the end. Slots 2 and 3 still exist in
    // the table, so the limit has to be PhotoCount and not the table size.
    for (int bad : {-1, 2, 3, MaxPhotos, MaxPhotos + 5})
        EXPECT_FALSE(RemovePhoto(bad)) << bad;
    EXPECT_EQ(PhotoCount, 2);
}

TEST_F(AlbumModelTable, RemovingTheOnlyPhotoEmptiesTheAlbum)
{
    ASSERT_EQ(AppendPhoto(NamedPhoto("only")), 0);
    EXPECT_TRUE(RemovePhoto(0));
    EXPECT_EQ(PhotoCount, 0);
    EXPECT_EQ(AlbumHeader.PhotoCount, 0);
    EXPECT_TRUE(Photos[0].Photo.isEmpty());
    EXPECT_FALSE(RemovePhoto(0));
}

TEST_F(AlbumModelTable, ExchangeSwapsEveryField)
{
    // The two photos have different fields set, so a swap that skips one of them leaves its value
    // behind in the wrong slot.
    TPhotoHeader1 a = NamedPhoto("a", "jpeg-a");
    a.Width = 640;
    a.ShootTime = 44000.5;
    a.Description.Set(QStringLiteral("first$0000000A"));
    TPhotoHeader1 b = NamedPhoto("b", "jpeg-b");
    b.HasSound = true;
    b.SoundOffset = 99;
    AppendPhoto(std::move(a));
    AppendPhoto(std::move(b));

    EXPECT_TRUE(ExchangePhotos(0, 1));
    EXPECT_EQ(UsedNames(), (QStringList{"b", "a"}));
    EXPECT_EQ(Photos[0].Photo, QByteArray("jpeg-b"));
    EXPECT_TRUE(Photos[0].HasSound);
    EXPECT_EQ(Photos[0].SoundOffset, 99);
    EXPECT_EQ(Photos[1].Width, 640);
    EXPECT_EQ(Photos[1].ShootTime, 44000.5);
    EXPECT_EQ(Photos[1].Description.Get(), QStringLiteral("first$0000000A"));

    // Swapping a photo with itself counts as success and must not lose its data.
    EXPECT_TRUE(ExchangePhotos(1, 1));
    EXPECT_EQ(UsedNames(), (QStringList{"b", "a"}));
    EXPECT_FALSE(ExchangePhotos(-1, 0));
    EXPECT_FALSE(ExchangePhotos(0, 2));
    EXPECT_EQ(UsedNames(), (QStringList{"b", "a"}));
}

TEST_F(AlbumModelTable, TableRefusesPhotosBeyondItsLimit)
{
    // The table has its full size from the start. Appending fills the next slot and never makes
    // the table longer.
    ASSERT_EQ(Photos.size(), static_cast<size_t>(MaxPhotos));
    for (int i = 0; i < MaxPhotos; ++i)
        ASSERT_EQ(AppendPhoto(TPhotoHeader1{}), i);
    EXPECT_EQ(AppendPhoto(NamedPhoto("one too many")), -1);
    EXPECT_EQ(PhotoCount, MaxPhotos);
    EXPECT_EQ(AlbumHeader.PhotoCount, MaxPhotos);
    // The last slot still has an empty name, so the refused photo was not written over it.
    EXPECT_EQ(Photos[MaxPhotos - 1].Name.Length(), 0);
    // Room again after a removal.
    EXPECT_TRUE(RemovePhoto(0));
    // Removal moves the later photos down, so the free slot is the last one and not the one that
    // was removed.
    EXPECT_EQ(AppendPhoto(NamedPhoto("fits")), MaxPhotos - 1);
}

namespace {
// One row: the stored text, the part a user sees, and the number held in the suffix.
struct ReadCase {
    QString Stored;
    QString Shown;
    int Extension;
};
} // namespace

TEST(PhotoDescription, ExtensionIsReadFromTheSuffix)
{
    // A suffix is "$" plus eight characters at the very end, so "$" must be the ninth character
    // from the end. Its digits are read as a 32-bit pattern with a sign: FFFFFFFB gives -5, and
    // 00000E10 gives 14 * 256 + 16 = 3600.
    const ReadCase cases[] = {
        {"Sunset$0000000A", "Sunset", 10},
        {"$0000000A", "", 10},                       // exactly nine characters
        {"abc$xy", "abc$xy", 0},                     // too short for a suffix
        {"Beach$FFFFFFFB", "Beach", -5},
        {"x$7fffffff", "x", 0x7FFFFFFF},             // lower case digits parse too
        {"Bad$0000000G", "Bad", 0},                  // not hex: hidden, reads as 0
        {"Price $5 each", "Price $5 each", 0},       // "$" elsewhere is text
        {"No suffix at all", "No suffix at all", 0},
        {QStringLiteral("日落$00000E10"), QStringLiteral("日落"), 3600},
        {QStringLiteral("日落日落日落日落日落"), QStringLiteral("日落日落日落日落日落"), 0},
        {"", "", 0},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(DescriptionShownText(c.Stored), c.Shown) << c.Stored.toStdString();
        EXPECT_EQ(DescriptionExtension(c.Stored), c.Extension) << c.Stored.toStdString();
    }
}

TEST(PhotoDescription, CharactersBeyondTheBasicPlaneCountOnce)
{
    // Eight characters after "$", one of them a surrogate pair: no valid suffix,
    // and the pair is not cut in half.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // After "$" there are eight characters but nine UTF-16 units. Counted in units, "$" would be
    // tenth from the end and the whole text would show. Counted in characters, it is in the suffix
    // position, so the tail is hidden and reads as 0 because it isn't hex.
    const QString stored = "text$" + emoji + "1234567";
    EXPECT_EQ(DescriptionExtension(stored), 0);
    EXPECT_EQ(DescriptionShownText(stored), "text");
    EXPECT_EQ(DescriptionShownText(emoji + "$0000000A"), emoji);
}

namespace {
// Always decides only what happens to an extension of 0: true writes "$00000000", false leaves the
// text bare. Other values get a suffix either way.
struct ComposeCase {
    QString Memo;
    int Extension;
    bool Always;
    QString Stored;
};
} // namespace

TEST(PhotoDescription, ComposeAddsTheSuffix)
{
    // Negative numbers are written as 32-bit two's complement in upper case hex. For -6000 the low
    // half is 65536 - 6000 = 59536, which is E890.
    const ComposeCase cases[] = {
        {"Sunset", 10, true, "Sunset$0000000A"},
        {"Sunset", 0, true, "Sunset$00000000"},      // the memo rule adds it always
        {"Sunset", 0, false, "Sunset"},              // the spin rule drops it for 0
        {"Sunset", -5, false, "Sunset$FFFFFFFB"},
        {"Sunset", -6000, true, "Sunset$FFFFE890"},
        {"Sunset", 6000, false, "Sunset$00001770"},
        {QStringLiteral("中文说明"), 255, false, QStringLiteral("中文说明$000000FF")},
    };
    for (const ComposeCase& c : cases)
        EXPECT_EQ(ComposeDescription(c.Memo, c.Extension, c.Always), c.Stored) << c.Memo.toStdString();
}

TEST(PhotoDescription, LongTextIsCutBeforeTheSuffix)
{
    const QString memo(250, QLatin1Char('x'));
    const QString stored = ComposeDescription(memo, 10, true);
    // The limit is 255 and the suffix needs 9, so 246 characters of text remain. The text gives
    // way, because a cut suffix would lose the number.
    ASSERT_EQ(stored.size(), 255);
    EXPECT_EQ(stored, QString(246, QLatin1Char('x')) + "$0000000A");
    EXPECT_EQ(DescriptionExtension(stored), 10);
    EXPECT_EQ(DescriptionShownText(stored), QString(246, QLatin1Char('x')));

    TPhotoHeader1 p;
    // Unlike SetIntroduction, this returns true even though the text was shortened.
    EXPECT_TRUE(SetPhotoDescription(p, memo, 10, true));
    EXPECT_EQ(p.Description.Length(), 255);
    EXPECT_EQ(DescriptionExtension(p.Description.Get()), 10);

    // 246 characters leave exactly room for the suffix.
    const QString fits(246, QLatin1Char('y'));
    // The boundary case: 246 + 9 is exactly 255, so nothing is cut. The value -1 is stored as
    // FFFFFFFF and must come back as -1.
    EXPECT_TRUE(SetPhotoDescription(p, fits, -1, false));
    EXPECT_EQ(DescriptionExtension(p.Description.Get()), -1);
    EXPECT_EQ(DescriptionShownText(p.Description.Get()), fits);
}

TEST(PhotoDescription, ChineseTextRoundTripsAndIsNeverSplit)
{
    TPhotoHeader1 p;
    EXPECT_TRUE(SetPhotoDescription(p, QStringLiteral("黄山日出"), 30, false));
    // Four characters of two bytes each, plus nine bytes of suffix.
    EXPECT_EQ(p.Description.Length(), 8 + 9);
    EXPECT_EQ(DescriptionShownText(p.Description.Get()), QStringLiteral("黄山日出"));
    EXPECT_EQ(DescriptionExtension(p.Description.Get()), 30);

    // 200 Chinese characters + suffix fit the character limit but not the 255
    // bytes of the record: the text is cut to whole characters and the suffix kept.
    const QString longMemo(200, QChar(0x5C71));  // 山
    // Counted in characters, 200 + 9 would fit in 255, but the text alone takes 400 bytes. The 246
    // bytes left beside the suffix hold 123 whole characters, and ComposeDescription already makes
    // this cut before anything is stored.
    EXPECT_EQ(ComposeDescription(longMemo, 30, false), QString(123, QChar(0x5C71)) + "$0000001E");
    EXPECT_TRUE(SetPhotoDescription(p, longMemo, 30, false));
    const QString stored = p.Description.Get();
    EXPECT_EQ(p.Description.Length(), 246 + 9);
    // U+FFFD is what decoding puts in place of a broken character, so finding it would mean that a
    // two-byte character had been cut in half.
    EXPECT_FALSE(stored.contains(QChar(0xFFFD)));
    EXPECT_EQ(DescriptionExtension(stored), 30);
    EXPECT_EQ(DescriptionShownText(stored), QString(123, QChar(0x5C71)));
}
