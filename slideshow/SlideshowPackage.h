#pragma once
// The slideshow program and screensaver file: a copy of the player stub
// "exe1.exe" followed by the work's data and a trailer. The stub finds
// everything through the trailer:
//
//   stub | stub data (ext1.dat / ext2.dat) | icon image |
//   album project file                      <- album offset
//   background picture | ad picture         <- extras offset
//   music table | music and lyric bytes |
//   clip flags | opening clips | closing clips  <- clip-list offset
//   trailer: clip-list offset, album offset, extras offset, file length
//
// All integers are little-endian u32; offsets count from the start of the file.
// No widgets here: the wizard gathers what goes in, this writes and checks it.
#include "platform/ShortStr.h"
#include "album/PlayerPackage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;
class QImage;

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little, "records are copied byte for byte");

// One list of opening or closing clips.
struct TPTDHRcd {
    int Count = 0;
    QStringList FileNames;       // full paths, in playing order
    std::vector<int> Seconds;    // display time of each clip; 0 = the clip's own length
};

// One music entry of the package's music table.
struct MusicTableEntry {
    ShortStr<5>   Ext;        // 0  the music file's extension with its dot, as named
    std::uint8_t  Pad6[2];    // 6
    std::uint32_t Size;       // 8  bytes of the music file
    std::uint8_t  HasLyrics;  // 12 1 when lyric bytes follow the music
    std::uint8_t  Pad13[3];   // 13
    std::uint32_t LyricSize;  // 16 bytes of LRC text after the music; 0 without lyrics
};
static_assert(sizeof(MusicTableEntry) == 20);
static_assert(std::is_trivially_copyable_v<MusicTableEntry>);
static_assert(offsetof(MusicTableEntry, Ext) == 0);
static_assert(offsetof(MusicTableEntry, Pad6) == 6);
static_assert(offsetof(MusicTableEntry, Size) == 8);
static_assert(offsetof(MusicTableEntry, HasLyrics) == 12);
static_assert(offsetof(MusicTableEntry, Pad13) == 13);
static_assert(offsetof(MusicTableEntry, LyricSize) == 16);

// The last 16 bytes of every package.
struct PackageTrailer {
    std::uint32_t ClipListOffset;  // 0  position of the clip flags
    std::uint32_t AlbumOffset;     // 4  position of the album project file
    std::uint32_t ExtrasOffset;    // 8  position right after the album
    std::uint32_t FileLength;      // 12 length of the whole file, trailer included
};
static_assert(sizeof(PackageTrailer) == 16);
static_assert(std::is_trivially_copyable_v<PackageTrailer>);
static_assert(offsetof(PackageTrailer, ClipListOffset) == 0);
static_assert(offsetof(PackageTrailer, AlbumOffset) == 4);
static_assert(offsetof(PackageTrailer, ExtrasOffset) == 8);
static_assert(offsetof(PackageTrailer, FileLength) == 12);

// Clip flags: the opening clips follow, then the closing clips.
constexpr std::uint32_t OpeningClipsFlag = 256;
constexpr std::uint32_t ClosingClipsFlag = 1;
// Bytes of the extension field of a stored clip.
constexpr int ClipExtBytes = 5;

// The file names beside the program. The two data files go between the stub
// and the icon image; each is a short text naming the icon's palette depth,
// which the player reads to decode the icon image that follows.
inline const QString PlayerStubName = QStringLiteral("exe1.exe");
inline const QString StubData32Name = QStringLiteral("ext1.dat");   // any icon but a 256-colour one
inline const QString StubData256Name = QStringLiteral("ext2.dat");  // a 256-colour icon
// exe1.exe, ext1.dat / ext2.dat, 4 values.
extern const TPlayerStubLayout SlideshowStubLayout;

// One music row of the wizard's list. LyricFile may be empty.
struct TPackageMusic {
    QString FileName;   // full path
    QString LyricFile;  // full path of its lyrics (LRC, SRT, karaoke), or empty
};

// Everything that goes into a package besides the album in memory.
struct TAlbumExeSource {
    QString IconFile;
    bool UseBackgroundPicture = false;
    QString BackgroundPicture;
    bool UseAdPicture = false;
    QString AdPicture;
    // A karaoke lyric file is replaced here by the temporary LRC file that was
    // stored, so that the wizard's list names it.
    std::vector<TPackageMusic> Music;
    bool StartClipsOn = false;
    TPTDHRcd StartClips;
    bool EndClipsOn = false;       // already false when photos play in random order
    TPTDHRcd EndClips;
};

// The texts are the messages the wizard shows.
extern const char* const IconMissingText;      // "Please set the correct icon file location!"
extern const char* const IconUnusableText;     // "Error! Please re-set an icon file!"
extern const char* const ResetIconText;        // "Please re-set an icon file!"
extern const char* const StubMissingText;      // "EXE generated need file not be found!"
extern const char* const GenerateExeErrorText; // "Generate EXE Error!"
extern const char* const PackageLengthErrorText;  // the first verification message
extern const char* const PackageStubErrorText;    // the second verification message
// "Open file" + file name + "Failed! ..."
QString CannotOpenTargetText(const QString& fileName);


// Reads the layout back. Everything is checked against the file's length before
// it is used; a package that does not add up exactly is damaged.
struct TPackageMusicInfo {
    QString Ext;
    std::uint32_t Offset = 0;     // of the music bytes
    std::uint32_t Size = 0;
    std::uint32_t LyricOffset = 0;
    std::uint32_t LyricSize = 0;  // 0 without lyrics
};
struct TPackageClipInfo {
    QString Ext;
    std::uint32_t Offset = 0;     // of the clip bytes
    std::uint32_t Size = 0;
    std::uint32_t Seconds = 0;
};
struct TAlbumExeContents {
    PackageTrailer Trailer{};
    QString Title;
    QStringList PhotoNames;
    std::uint32_t BackgroundOffset = 0, BackgroundSize = 0;  // size 0: none stored
    std::uint32_t AdOffset = 0, AdSize = 0;
    std::vector<TPackageMusicInfo> Music;
    std::uint32_t ClipFlags = 0;
    std::vector<TPackageClipInfo> StartClips;
    std::vector<TPackageClipInfo> EndClips;
};
bool ReadAlbumExePackage(QIODevice& package, TAlbumExeContents& contents, QString& errorText);
// The album project file embedded from albumOffset, which must end exactly at
// albumEnd: its header and its photos' names.
struct TAlbumHeader;
bool ReadPackedAlbum(QIODevice& package, qint64 albumOffset, qint64 albumEnd, TAlbumHeader& header,
                     QStringList& photoNames, QString& errorText);
bool ReadAlbumExePackage(const QByteArray& package, TAlbumExeContents& contents, QString& errorText);

// Writes and verifies slideshow packages.
class TAlbumExePackage : public TPackageOutcome {
public:
    // Where "exe1.exe", the data files and the default icon are looked for;
    // the program folder unless a caller sets another.
    QString StubFolder;

    TAlbumExePackage();

    // Writes the package of the album in memory (AlbumHeader, Photos) to
    // fileName. The target is written beside and renamed over the old file
    // only when complete, and made executable. The header's picture sizes and
    // music count are set from what is stored, so the album always describes
    // the package it sits in. AlbumFileName and AlbumModified are kept.
    bool MakeExe(const QString& fileName, TAlbumExeSource& source);

    // The head of the package: the stub, the stub data chosen by the icon and
    // the icon image, returned in memory.
    bool MakeExeIco(const QString& iconFile, QByteArray& head);

    // Verifies a written package: its trailer, its whole layout and its first
    // bytes against the stub. On failure ErrorText holds the message to show.
    bool CheckExe(const QString& fileName);

private:
    // The lyric file to store for a music entry: karaoke lyrics and SubRip
    // subtitles become a temporary LRC file. Empty when the entry has no
    // usable lyrics.
    QString LyricFileToStore(const QString& lyricFile);
};
