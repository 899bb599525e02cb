#pragma once
// The album being edited: its header, its photo table and the few process-wide
// values around them. Every generator reads these directly; the main window edits
// them through the functions below. Single user-interface thread.
#include "platform/DelphiMath.h"
#include "platform/ShortStr.h"

#include <QByteArray>
#include <QString>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "records are copied byte for byte and are little-endian");

// One entry of the slideshow's transition table.
struct TTransitionEntry {
    std::uint8_t Enabled;   // 1 = the transition may be used
    std::uint8_t Interval;  // the wizard's "Interval" column
};
static_assert(sizeof(TTransitionEntry) == 2);

// Entries 1..228 are the picture-to-picture transitions; entry 0 is unused.
constexpr int TransitionCount = 229;

// The album header, stored byte for byte as the first 1,592 bytes of the album
// project file. Colours are 0x00BBGGRR, Booleans one byte (0 or 1).
struct TAlbumHeader {
    char             Magic[7];                    // 0    "QZALBUM", written on every save
    std::uint8_t     Unused7;                     // 7
    std::uint16_t    Version;                     // 8    0x0160, written on every save
    std::uint8_t     LastBuildWasScreensaver;     // 10
    std::uint8_t     Unused11;                    // 11
    std::int32_t     PlayerSkin;                  // 12   0 standard, 1 golden yellow, 2 light blue, 3 pink
    ShortStr<200>    Title;                       // 16   also the slideshow window caption
    ShortStr<50>     Owner;                       // 217
    ShortStr<50>     Photographer;                // 268
    std::uint8_t     Pad319;                      // 319
    double           AlbumDate;                   // 320  TDateTime
    ShortStr<200>    Introduction;                // 328  holds the three EXE flags at 508..510, see below
    std::uint8_t     Pad529[3];                   // 529
    std::int32_t     PhotoCount;                  // 532  equals the global PhotoCount
    std::int32_t     SecondsPerPhoto;             // 536
    std::uint8_t     PasswordProtected;           // 540
    std::uint8_t     Pad541;                      // 541
    std::uint16_t    PasswordCheck;               // 542
    std::uint32_t    BackgroundColor;             // 544  TColor
    std::uint8_t     UseBackgroundPicture;        // 548
    ShortStr<5>      BackgroundPictureExt;        // 549  lower case with the dot
    std::uint8_t     Pad555;                      // 555
    std::int32_t     BackgroundPictureSize;       // 556
    std::int32_t     TransitionMode;              // 560  0 random, 1 each photo's own, k+2 = list entry k
    std::uint8_t     EnlargeSmallPhotos;          // 564
    std::uint8_t     ShowPhotoNames;              // 565
    std::uint8_t     ShowPhotographers;           // 566
    std::uint8_t     ShowShootTimes;              // 567
    std::uint8_t     ShowDescriptions;            // 568
    std::uint8_t     PlayPhotoSounds;             // 569
    std::uint8_t     TextPosition;                // 570  0..10
    std::uint8_t     TextBackground;              // 571  box behind the photo text
    std::uint32_t    TextBackgroundColor;         // 572  TColor
    ShortStr<20>     TextFontName;                // 576
    std::uint8_t     Pad597[3];                   // 597
    std::int32_t     TextFontSize;                // 600  points
    std::uint32_t    TextFontColor;               // 604  TColor
    std::uint8_t     TextFontBold;                // 608
    std::uint8_t     TextFontItalic;              // 609
    std::uint8_t     TextFontUnderline;           // 610
    std::uint8_t     TextFontStrikeOut;           // 611
    std::uint8_t     RandomPhotoOrder;            // 612
    std::uint8_t     RandomMusicOrder;            // 613
    TTransitionEntry Transitions[TransitionCount]; // 614 entry k at 614 + 2k
    std::int32_t     MusicFileCount;              // 1072
    std::uint8_t     FullScreen;                  // 1076 0 = window mode
    std::uint8_t     ShowAdPicture;               // 1077 in window mode
    ShortStr<5>      AdPictureExt;                // 1078 lower case with the dot
    std::int32_t     AdPictureSize;               // 1084
    ShortStr<128>    AdUrl;                       // 1088 opened when the picture is clicked
    std::uint8_t     ScreensaverShowsAbout;       // 1217 About window from the screensaver's settings
    ShortStr<30>     ProgramName;                 // 1218 About window of the generated work
    ShortStr<10>     VersionText;                 // 1249
    ShortStr<50>     RightsNotice;                // 1260
    ShortStr<50>     CompanyName;                 // 1311
    ShortStr<50>     Email;                       // 1362
    ShortStr<60>     WebAddress;                  // 1413
    std::uint8_t     ShowCompanyName;             // 1474
    std::uint8_t     ShowEmail;                   // 1475
    std::uint8_t     ShowWebAddress;              // 1476
    std::uint8_t     Reserved1477;                // 1477 0
    std::uint8_t     DisplayLyrics;               // 1478
    ShortStr<20>     LyricsFontName;              // 1479
    std::int32_t     LyricsFontSize;              // 1500
    std::uint32_t    LyricsColor;                 // 1504 TColor
    std::uint8_t     LyricsBold;                  // 1508
    std::uint8_t     LyricsItalic;                // 1509
    std::uint8_t     LyricsUnderline;             // 1510
    std::uint8_t     LyricsStrikeOut;             // 1511
    std::uint8_t     LyricsOutline;               // 1512
    std::uint8_t     Pad1513[3];                  // 1513
    std::uint32_t    LyricsOutlineColor;          // 1516 TColor
    std::int32_t     LyricsOutlineWidth;          // 1520 pixels, 1..10
    std::int32_t     LyricsBottomDistance;        // 1524 pixels above the bottom edge, 0..1000
    std::uint8_t     DisplayCaption;              // 1528
    std::uint8_t     CaptionMode;                 // 1529 0 static, 1 random position, 2 scrolling
    std::uint8_t     Pad1530[2];                  // 1530
    std::int32_t     CaptionMargin;               // 1532 pixels, 0..1000
    ShortStr<20>     CaptionFontName;             // 1536
    std::uint8_t     Pad1557[3];                  // 1557
    std::int32_t     CaptionFontSize;             // 1560
    std::uint32_t    CaptionColor;                // 1564 TColor
    std::uint8_t     CaptionBold;                 // 1568
    std::uint8_t     CaptionItalic;               // 1569
    std::uint8_t     CaptionUnderline;            // 1570
    std::uint8_t     CaptionStrikeOut;            // 1571
    std::uint8_t     CaptionOutline;              // 1572
    std::uint8_t     Pad1573[3];                  // 1573
    std::uint32_t    CaptionOutlineColor;         // 1576 TColor
    std::int32_t     CaptionOutlineWidth;         // 1580 pixels, 1..10
    std::uint8_t     CaptionRandomColor;          // 1584
    std::uint8_t     CaptionShowsMusicName;       // 1585 the current music's name from its lyrics
    std::uint8_t     AllowExeOutput;              // 1586
    std::uint8_t     Unused1587[5];               // 1587

    // Three flag characters of the slideshow EXE live inside the introduction's
    // character area, at file offsets 508, 509 and 510. A short introduction
    // leaves them alone; a long one and these flags overwrite each other.
    static constexpr int ClassicExeMarkerOffset = 508;   // 0 after a classic EXE build
    static constexpr int ExitAfterPhotosOffset = 509;    // '1' / '0', 0 after a screensaver build
    static constexpr int ExitAfterMusicOffset = 510;     // '1' / '0', 0 after a screensaver build

    char ClassicExeMarker() const { return IntroChar(ClassicExeMarkerOffset); }
    void SetClassicExeMarker(char c) { IntroChar(ClassicExeMarkerOffset) = c; }
    char ExitAfterPhotosFlag() const { return IntroChar(ExitAfterPhotosOffset); }
    void SetExitAfterPhotosFlag(char c) { IntroChar(ExitAfterPhotosOffset) = c; }
    char ExitAfterMusicFlag() const { return IntroChar(ExitAfterMusicOffset); }
    void SetExitAfterMusicFlag(char c) { IntroChar(ExitAfterMusicOffset) = c; }

    // Sets the introduction without wiping the flag bytes that lie beyond its
    // text (Introduction.Set would zero the whole area). Returns false when the
    // text was cut to fit.
    bool SetIntroduction(const QString& text);

private:
    static constexpr int IntroCharsOffset = 329;
    // The introduction's bytes that lie before the flag characters.
    static constexpr int MaxIntroductionBytes = ClassicExeMarkerOffset - IntroCharsOffset;
    char IntroChar(int fileOffset) const { return Introduction.Chars[fileOffset - IntroCharsOffset]; }
    char& IntroChar(int fileOffset) { return Introduction.Chars[fileOffset - IntroCharsOffset]; }
};

constexpr int AlbumHeaderSize = 1592;

static_assert(sizeof(TAlbumHeader) == AlbumHeaderSize);
static_assert(std::is_trivially_copyable_v<TAlbumHeader>);
static_assert(std::is_standard_layout_v<TAlbumHeader>);
static_assert(offsetof(TAlbumHeader, Magic) == 0);
static_assert(offsetof(TAlbumHeader, Unused7) == 7);
static_assert(offsetof(TAlbumHeader, Version) == 8);
static_assert(offsetof(TAlbumHeader, LastBuildWasScreensaver) == 10);
static_assert(offsetof(TAlbumHeader, Unused11) == 11);
static_assert(offsetof(TAlbumHeader, PlayerSkin) == 12);
static_assert(offsetof(TAlbumHeader, Title) == 16);
static_assert(offsetof(TAlbumHeader, Owner) == 217);
static_assert(offsetof(TAlbumHeader, Photographer) == 268);
static_assert(offsetof(TAlbumHeader, Pad319) == 319);
static_assert(offsetof(TAlbumHeader, AlbumDate) == 320);
static_assert(offsetof(TAlbumHeader, Introduction) == 328);
static_assert(offsetof(TAlbumHeader, Introduction) + 1 == 329);  // IntroCharsOffset
static_assert(offsetof(TAlbumHeader, Pad529) == 529);
static_assert(offsetof(TAlbumHeader, PhotoCount) == 532);
static_assert(offsetof(TAlbumHeader, SecondsPerPhoto) == 536);
static_assert(offsetof(TAlbumHeader, PasswordProtected) == 540);
static_assert(offsetof(TAlbumHeader, Pad541) == 541);
static_assert(offsetof(TAlbumHeader, PasswordCheck) == 542);
static_assert(offsetof(TAlbumHeader, BackgroundColor) == 544);
static_assert(offsetof(TAlbumHeader, UseBackgroundPicture) == 548);
static_assert(offsetof(TAlbumHeader, BackgroundPictureExt) == 549);
static_assert(offsetof(TAlbumHeader, Pad555) == 555);
static_assert(offsetof(TAlbumHeader, BackgroundPictureSize) == 556);
static_assert(offsetof(TAlbumHeader, TransitionMode) == 560);
static_assert(offsetof(TAlbumHeader, EnlargeSmallPhotos) == 564);
static_assert(offsetof(TAlbumHeader, ShowPhotoNames) == 565);
static_assert(offsetof(TAlbumHeader, ShowPhotographers) == 566);
static_assert(offsetof(TAlbumHeader, ShowShootTimes) == 567);
static_assert(offsetof(TAlbumHeader, ShowDescriptions) == 568);
static_assert(offsetof(TAlbumHeader, PlayPhotoSounds) == 569);
static_assert(offsetof(TAlbumHeader, TextPosition) == 570);
static_assert(offsetof(TAlbumHeader, TextBackground) == 571);
static_assert(offsetof(TAlbumHeader, TextBackgroundColor) == 572);
static_assert(offsetof(TAlbumHeader, TextFontName) == 576);
static_assert(offsetof(TAlbumHeader, Pad597) == 597);
static_assert(offsetof(TAlbumHeader, TextFontSize) == 600);
static_assert(offsetof(TAlbumHeader, TextFontColor) == 604);
static_assert(offsetof(TAlbumHeader, TextFontBold) == 608);
static_assert(offsetof(TAlbumHeader, TextFontItalic) == 609);
static_assert(offsetof(TAlbumHeader, TextFontUnderline) == 610);
static_assert(offsetof(TAlbumHeader, TextFontStrikeOut) == 611);
static_assert(offsetof(TAlbumHeader, RandomPhotoOrder) == 612);
static_assert(offsetof(TAlbumHeader, RandomMusicOrder) == 613);
static_assert(offsetof(TAlbumHeader, Transitions) == 614);
static_assert(offsetof(TAlbumHeader, MusicFileCount) == 1072);
static_assert(offsetof(TAlbumHeader, FullScreen) == 1076);
static_assert(offsetof(TAlbumHeader, ShowAdPicture) == 1077);
static_assert(offsetof(TAlbumHeader, AdPictureExt) == 1078);
static_assert(offsetof(TAlbumHeader, AdPictureSize) == 1084);
static_assert(offsetof(TAlbumHeader, AdUrl) == 1088);
static_assert(offsetof(TAlbumHeader, ScreensaverShowsAbout) == 1217);
static_assert(offsetof(TAlbumHeader, ProgramName) == 1218);
static_assert(offsetof(TAlbumHeader, VersionText) == 1249);
static_assert(offsetof(TAlbumHeader, RightsNotice) == 1260);
static_assert(offsetof(TAlbumHeader, CompanyName) == 1311);
static_assert(offsetof(TAlbumHeader, Email) == 1362);
static_assert(offsetof(TAlbumHeader, WebAddress) == 1413);
static_assert(offsetof(TAlbumHeader, ShowCompanyName) == 1474);
static_assert(offsetof(TAlbumHeader, ShowEmail) == 1475);
static_assert(offsetof(TAlbumHeader, ShowWebAddress) == 1476);
static_assert(offsetof(TAlbumHeader, Reserved1477) == 1477);
static_assert(offsetof(TAlbumHeader, DisplayLyrics) == 1478);
static_assert(offsetof(TAlbumHeader, LyricsFontName) == 1479);
static_assert(offsetof(TAlbumHeader, LyricsFontSize) == 1500);
static_assert(offsetof(TAlbumHeader, LyricsColor) == 1504);
static_assert(offsetof(TAlbumHeader, LyricsBold) == 1508);
static_assert(offsetof(TAlbumHeader, LyricsItalic) == 1509);
static_assert(offsetof(TAlbumHeader, LyricsUnderline) == 1510);
static_assert(offsetof(TAlbumHeader, LyricsStrikeOut) == 1511);
static_assert(offsetof(TAlbumHeader, LyricsOutline) == 1512);
static_assert(offsetof(TAlbumHeader, Pad1513) == 1513);
static_assert(offsetof(TAlbumHeader, LyricsOutlineColor) == 1516);
static_assert(offsetof(TAlbumHeader, LyricsOutlineWidth) == 1520);
static_assert(offsetof(TAlbumHeader, LyricsBottomDistance) == 1524);
static_assert(offsetof(TAlbumHeader, DisplayCaption) == 1528);
static_assert(offsetof(TAlbumHeader, CaptionMode) == 1529);
static_assert(offsetof(TAlbumHeader, Pad1530) == 1530);
static_assert(offsetof(TAlbumHeader, CaptionMargin) == 1532);
static_assert(offsetof(TAlbumHeader, CaptionFontName) == 1536);
static_assert(offsetof(TAlbumHeader, Pad1557) == 1557);
static_assert(offsetof(TAlbumHeader, CaptionFontSize) == 1560);
static_assert(offsetof(TAlbumHeader, CaptionColor) == 1564);
static_assert(offsetof(TAlbumHeader, CaptionBold) == 1568);
static_assert(offsetof(TAlbumHeader, CaptionItalic) == 1569);
static_assert(offsetof(TAlbumHeader, CaptionUnderline) == 1570);
static_assert(offsetof(TAlbumHeader, CaptionStrikeOut) == 1571);
static_assert(offsetof(TAlbumHeader, CaptionOutline) == 1572);
static_assert(offsetof(TAlbumHeader, Pad1573) == 1573);
static_assert(offsetof(TAlbumHeader, CaptionOutlineColor) == 1576);
static_assert(offsetof(TAlbumHeader, CaptionOutlineWidth) == 1580);
static_assert(offsetof(TAlbumHeader, CaptionRandomColor) == 1584);
static_assert(offsetof(TAlbumHeader, CaptionShowsMusicName) == 1585);
static_assert(offsetof(TAlbumHeader, AllowExeOutput) == 1586);
static_assert(offsetof(TAlbumHeader, Unused1587) == 1587);

// The header as the 1,592 bytes of the project file.
QByteArray HeaderToBytes(const TAlbumHeader& header);
// False (header unchanged) unless bytes holds exactly 1,592 bytes.
bool HeaderFromBytes(const QByteArray& bytes, TAlbumHeader& header);

// One photo in memory. A new photo starts with an empty photographer and
// description, no sound and effect 0.
struct TPhotoHeader1 {
    ShortStr<30>  Name{};          // a new photo takes its file name without the extension
    ShortStr<20>  Photographer{};
    TDateTime     ShootTime = 0;
    ShortStr<255> Description{};   // free text + "$" + eight hex digits: display-time extension
    QByteArray    Photo;           // the JPEG bytes, owned by the table
    std::int32_t  Width = 0;
    std::int32_t  Height = 0;
    bool          HasSound = false;
    QString       SoundFile;       // a WAV file, or the album project file after loading
    std::int32_t  SoundOffset = 0; // byte offset of the sound in SoundFile
    std::int32_t  SoundSize = 0;   // bytes of the sound (a complete WAV image)
    std::int32_t  Effect = 0;      // the photo's own transition: 0 random, k >= 1 the k-th
};

constexpr int MaxPhotos = 20000;
constexpr int DefaultJpegQuality = 96;

extern TAlbumHeader AlbumHeader;
// MaxPhotos slots, sized once; entries 0 .. PhotoCount - 1 are in use.
extern std::vector<TPhotoHeader1> Photos;
extern int PhotoCount;
extern QString AlbumFileName;   // empty for an album never saved or opened
// The album file the open album was read from when that file was damaged (only
// its whole photos were read): a save over it must ask first. Empty otherwise.
extern QString DamagedAlbumFile;
extern QString AlbumPassword;   // typed for the open album; empty when none
extern bool AlbumModified;
extern int JpegQuality;

// The header values the program starts with; the album date becomes now.
void SetStartupHeaderDefaults(TAlbumHeader& header);
// Resets the fields that closing an album resets; every other field keeps its value.
void ResetHeaderOnClose(TAlbumHeader& header);

// Releases every used photo, empties the table and resets the header as above;
// clears AlbumFileName.
void CloseAlbumModel();
// Closes the album and starts a new one: album date now, no password,
// not modified.
void NewAlbumModel();

// Removes photo index, moving every later photo one slot down. False on a bad index.
bool RemovePhoto(int index);
// Exchanges two photos with all their fields. False on a bad index.
bool ExchangePhotos(int a, int b);
// Appends a photo; its index, or -1 when the table already holds MaxPhotos photos.
int AppendPhoto(TPhotoHeader1&& photo);

// The display-time extension kept at the end of a description: "$" followed by
// eight upper-case hex digits (two's complement for negative values).
constexpr int MaxDescriptionChars = 255;
// The description as shown to the user, without the extension suffix.
QString DescriptionShownText(const QString& stored);
// The extension in seconds; 0 without a suffix or when its digits do not parse.
int DescriptionExtension(const QString& stored);
// Memo text with the suffix appended (always, or only for a non-zero extension),
// cut to 255 characters in all.
QString ComposeDescription(const QString& memoText, int extensionSeconds, bool alwaysAddSuffix);
// Stores the composed description in the photo (cut on a character boundary
// when its encoding exceeds the record). Returns false when it was cut there.
bool SetPhotoDescription(TPhotoHeader1& photo, const QString& memoText, int extensionSeconds,
                         bool alwaysAddSuffix);
