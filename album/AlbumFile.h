#pragma once
// The album project file (".qzalbum"): the 1,592-byte header, then one block per
// photo: a 352-byte record, the photo's JPEG bytes (scrambled when the album has a
// password) and, when the photo has one, its sound as a complete WAV image.
// Versions 0x0160 are written; 0x0160, 0x0150 and 0x0100 are read.
#include "album/AlbumModel.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

// One photo as stored in the album file, after the header.
struct TPhotoFileRecord {
    ShortStr<30>  Name;          // 0
    ShortStr<20>  Photographer;  // 31
    std::uint8_t  Pad52[4];      // 52
    double        ShootTime;     // 56  TDateTime
    ShortStr<255> Description;   // 64  with the display-time suffix
    std::uint8_t  AlwaysOne;     // 320
    std::uint8_t  Pad321[3];     // 321
    std::int32_t  PhotoSize;     // 324 JPEG bytes after the record
    std::uint8_t  HasSound;      // 328
    std::uint8_t  Pad329[3];     // 329
    std::int32_t  Width;         // 332
    std::int32_t  Height;        // 336
    std::int32_t  SoundOffset;   // 340 absolute offset of the sound bytes
    std::int32_t  SoundSize;     // 344 a complete WAV image
    std::int32_t  Effect;        // 348 the photo's own transition
};
static_assert(sizeof(TPhotoFileRecord) == 352);
static_assert(std::is_trivially_copyable_v<TPhotoFileRecord>);
static_assert(offsetof(TPhotoFileRecord, Name) == 0);
static_assert(offsetof(TPhotoFileRecord, Photographer) == 31);
static_assert(offsetof(TPhotoFileRecord, Pad52) == 52);
static_assert(offsetof(TPhotoFileRecord, ShootTime) == 56);
static_assert(offsetof(TPhotoFileRecord, Description) == 64);
static_assert(offsetof(TPhotoFileRecord, AlwaysOne) == 320);
static_assert(offsetof(TPhotoFileRecord, PhotoSize) == 324);
static_assert(offsetof(TPhotoFileRecord, HasSound) == 328);
static_assert(offsetof(TPhotoFileRecord, Width) == 332);
static_assert(offsetof(TPhotoFileRecord, Height) == 336);
static_assert(offsetof(TPhotoFileRecord, SoundOffset) == 340);
static_assert(offsetof(TPhotoFileRecord, SoundSize) == 344);
static_assert(offsetof(TPhotoFileRecord, Effect) == 348);

// The record the album file stores for photo, its sound at soundOffset.
TPhotoFileRecord PhotoFileRecordOf(const TPhotoHeader1& photo, std::int32_t soundOffset);

// The photo record of version 0x0150.
struct TPhotoFileRecord15 {
    ShortStr<30>  Name;          // 0
    ShortStr<20>  Photographer;  // 31
    std::uint8_t  Pad52[4];      // 52
    double        ShootTime;     // 56
    ShortStr<99>  Description;   // 64
    std::uint8_t  Unread164[4];  // 164
    std::int32_t  PhotoSize;     // 168
    std::uint8_t  HasSound;      // 172
    std::uint8_t  Pad173[3];     // 173
    std::int32_t  Width;         // 176
    std::int32_t  Height;        // 180
    std::int32_t  SoundOffset;   // 184
    std::int32_t  SoundSize;     // 188
    std::int32_t  Effect;        // 192
    std::uint8_t  Unread196[4];  // 196
};
static_assert(sizeof(TPhotoFileRecord15) == 200);
static_assert(std::is_trivially_copyable_v<TPhotoFileRecord15>);
static_assert(offsetof(TPhotoFileRecord15, ShootTime) == 56);
static_assert(offsetof(TPhotoFileRecord15, Description) == 64);
static_assert(offsetof(TPhotoFileRecord15, PhotoSize) == 168);
static_assert(offsetof(TPhotoFileRecord15, HasSound) == 172);
static_assert(offsetof(TPhotoFileRecord15, Width) == 176);
static_assert(offsetof(TPhotoFileRecord15, Height) == 180);
static_assert(offsetof(TPhotoFileRecord15, SoundOffset) == 184);
static_assert(offsetof(TPhotoFileRecord15, SoundSize) == 188);
static_assert(offsetof(TPhotoFileRecord15, Effect) == 192);

constexpr std::uint16_t AlbumVersion100 = 0x0100;
constexpr std::uint16_t AlbumVersion150 = 0x0150;
constexpr std::uint16_t AlbumVersion160 = 0x0160;
constexpr int AlbumHeaderSize100 = 1336;

// The three one-byte seeds of the password check value and of the photo
// scrambling. Every album file with a password depends on them: never change.
constexpr std::uint8_t PasswordCheckSeedA = 0x5C;
constexpr std::uint8_t PasswordCheckSeedB = 0xA7;
constexpr std::uint8_t PhotoScrambleSeed = 0x39;

// The 16-bit check value stored in the header for a password (over the
// password's bytes in the album code page, as typed).
std::uint16_t PasswordCheckValue(const QString& password);
// Scrambles or unscrambles photo bytes in place; the same call does both.
void pwdstream(QByteArray& bytes, const QString& password);

// Reads size bytes at offset of fileName (a photo's sound kept in a WAV file or
// inside an album file). False when the file cannot be read or is too short.
bool LoadWaveFromAlbum(const QString& fileName, qint64 offset, QByteArray& sound, int size);

// The texts the album file reports: a save that failed for a reason no one
// can name, and a save whose file could not be written, which the system's
// reason follows.
extern const char* const AlbumSaveFailedText;
extern const char* const AlbumWriteFailedText;
extern const char* const AlbumLaterVersionText;
// A damaged file that was opened in part: %1 photos read of %2.
extern const char* const AlbumDamagedText;

// The bytes a photo is written with in place of its own, and their picture's
// size; false with why when the photo cannot be written. Called on worker
// threads, a few photos ahead of the one written.
using TStoredPhoto = std::function<bool(const QByteArray& photo, QByteArray& bytes, QSize& size, QString& why)>;

// Writes AlbumHeader and the first PhotoCount photos of Photos to fileName. The
// previous file stays complete until the new one is: it is written beside and
// renamed over it. Photos whose sound lives in the file being replaced get their
// new offsets. progress(done, total) follows the photos. With stored, each
// photo is written as stored gives it (its record's size too); a photo it
// refuses fails the save, errorText naming the photo and why.
bool SaveAlbumToFile(const QString& fileName, const std::function<void(int, int)>& progress,
                     QString& errorText, const TStoredPhoto& stored = {});

// Asked for the password of a protected album: false when the user cancels.
using AskPasswordFunc = std::function<bool(QString& password)>;

enum class AlbumLoadError { None, CannotRead, NotAnAlbum, LaterVersion, PasswordCancelled, WrongPassword, Damaged };

// Replaces the album in memory with the file's album (closing the current one
// first, so a failure leaves an empty album). errorText holds the message to
// show, or is empty when none is shown (a cancelled password, a damaged file
// that the caller reports in its own words).
// A file cut short after its header opens with every photo it holds whole: the
// result is true, error is Damaged, errorText says how many photos were read,
// and DamagedAlbumFile names the file. photoRead(index) follows each photo as it
// is read, so that work on it can start while the rest is still being read.
bool LoadAlbumFromFile(const QString& fileName, const AskPasswordFunc& askPassword, AlbumLoadError& error,
                       QString& errorText, const std::function<void(int)>& photoRead = {});

// True when saving to fileName would replace the damaged file the open album
// was read from (DamagedAlbumFile).
bool WouldReplaceDamagedAlbum(const QString& fileName);

// The old header of version 0x0100 mapped onto the current header; fields the old
// header lacks get their defaults for old albums.
bool MapHeader100(const QByteArray& oldHeader, TAlbumHeader& header);

// --- Albums kept inside slideshow programs of versions 1.5 to 1.7 ---
//
// Such a program ends in a trailer whose last 12 bytes are three u32 values:
// the offset of the album inside the file, a second offset, and the file's own
// length. The album there is a version 0x0150 album as it is stored in its own
// file (header, then for each photo its record, its bytes and its sound).

struct ExeTrailer {
    std::uint32_t AlbumOffset;
    std::uint32_t SecondOffset;
    std::uint32_t FileLength;
};
static_assert(sizeof(ExeTrailer) == 12);
static_assert(offsetof(ExeTrailer, AlbumOffset) == 0);
static_assert(offsetof(ExeTrailer, SecondOffset) == 4);
static_assert(offsetof(ExeTrailer, FileLength) == 8);

// An album read whole into memory, not yet the open album.
struct LoadedAlbum {
    TAlbumHeader Header{};
    std::vector<TPhotoHeader1> Photos;
    QString Password;
};

// The texts of a refused import.
extern const char* const ExeNotAPackageText;
extern const char* const ExeNotAnAlbumText;
extern const char* const ExeWrongVersionText;
extern const char* const ExeImportNotAllowedText;
extern const char* const ExeWrongPasswordText;

// Reads the trailer of a program file and checks it: the album offset when the
// stored length is the file's real length. False, with errorText set to
// ExeNotAPackageText, for a file too short to hold a trailer, a length that
// differs, or a file that cannot be read.
bool ReadExeTrailer(const QString& fileName, qint64& albumOffset, QString& errorText);

// Reads the version 0x0150 album that starts at offset inside fileName and ends
// at the latest at end (where the trailer starts) into album; nothing of the
// open album is touched. Photo sounds stay in fileName, at the offset where their
// bytes lie. False with errorText for a refusal (not an album, another version,
// import not allowed, wrong password); false with errorText empty when the user
// cancelled the password or the album is damaged (counts or sizes past end).
bool ReadEmbeddedAlbum150(const QString& fileName, qint64 offset, qint64 end, const AskPasswordFunc& askPassword,
                          LoadedAlbum& album, QString& errorText);

// The imported album becomes the open album: the current one is closed, the
// photos move in, the album has no file yet and counts as modified.
void InstallImportedAlbum(LoadedAlbum&& album);
