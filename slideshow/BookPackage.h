#pragma once
// The book-style album program: the player stub "exe2.exe", the data file
// "ext3.dat", the icon image, the album project file, then the book's own
// data and a trailer of four u32 values:
//
//   stub | ext3.dat | icon image |
//   album project file                         <- A
//   desk background (when the header says)     <- E
//   music table | music bytes |
//   book record (308 bytes)                    <- R
//   cover background, cover picture, cover mask, inner page background,
//   flip sound, back cover background, back cover picture, back cover mask
//   (each present as the record says) |
//   per photo: u32 byte count, a BMP thumbnail |
//   trailer: R, A, E, file length
//
// No widgets here: TBookWizardSettings holds everything the wizard edits, the
// registry table reads and writes it, and TBookExePackage writes and checks
// the package from it and the album in memory.
#include "platform/DelphiMath.h"
#include "platform/ShortStr.h"
#include "album/PlayerPackage.h"
#include "media/LyricLookup.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

class QIODevice;

struct TBookSettingsRcd {
    std::uint32_t CoverColor;          // 0
    std::uint8_t  UseCoverBk;          // 4
    std::uint8_t  Pad5[3];             // 5
    std::int32_t  CoverBkSize;         // 8
    ShortStr<4>   CoverBkExt;          // 12
    std::uint8_t  CaptionOutlined;     // 17
    std::uint8_t  Pad18[2];            // 18
    std::int32_t  OutlineWidth;        // 20
    std::uint32_t OutlineColor;        // 24
    ShortStr<50>  CaptionFontName;     // 28
    std::uint8_t  Pad79;               // 79
    std::int32_t  CaptionFontSize;     // 80
    std::uint32_t CaptionFontColor;    // 84
    std::uint8_t  CaptionStyle[4];     // 88 bold, italic, underline, strikeout
    std::uint8_t  ShowAuthor;          // 92
    ShortStr<50>  AuthorFontName;      // 93
    std::int32_t  AuthorFontSize;      // 144
    std::uint32_t AuthorFontColor;     // 148
    std::uint8_t  AuthorStyle[4];      // 152
    std::uint8_t  ShowCoverPicture;    // 156
    ShortStr<4>   CoverPictureExt;     // 157
    std::uint8_t  Pad162[2];           // 162
    std::int32_t  CoverPictureSize;    // 164 or the built-in picture number for ".bk"
    std::uint8_t  UseCoverMask;        // 168
    ShortStr<4>   CoverMaskExt;        // 169
    std::uint8_t  Pad174[2];           // 174
    std::int32_t  CoverMaskSize;       // 176
    std::uint32_t InnerColor;          // 180
    std::uint8_t  UseInnerBk;          // 184
    ShortStr<4>   InnerBkExt;          // 185
    std::uint8_t  Pad190[2];           // 190
    std::int32_t  InnerBkSize;         // 192
    ShortStr<50>  Caption;             // 196
    std::uint8_t  AutoFlip;            // 247
    std::int32_t  FlipSeconds;         // 248
    std::int32_t  FlipSoundSize;       // 252 0 = none
    std::uint8_t  PlayFlipSound;       // 256
    std::uint8_t  Pad257[3];           // 257
    std::uint32_t BackColor;           // 260
    std::uint8_t  UseBackBk;           // 264
    ShortStr<4>   BackBkExt;           // 265
    std::uint8_t  Pad270[2];           // 270
    std::int32_t  BackBkSize;          // 272
    std::uint8_t  ShowBackPicture;     // 276
    ShortStr<4>   BackPictureExt;      // 277
    std::uint8_t  Pad282[2];           // 282
    std::int32_t  BackPictureSize;     // 284 or the built-in picture number for ".bk"
    std::uint8_t  UseBackMask;         // 288
    ShortStr<4>   BackMaskExt;         // 289
    std::uint8_t  Pad294[2];           // 294
    std::int32_t  BackMaskSize;        // 296
    std::uint8_t  FullScreen;          // 300
    std::uint8_t  NoContentsPage;      // 301
    std::uint8_t  MaximizePhotos;      // 302
    std::uint8_t  Pad303;              // 303
    std::uint8_t  NoViewOriginal;      // 304
    std::uint8_t  Pad305[3];           // 305
};
static_assert(sizeof(TBookSettingsRcd) == 308);
static_assert(std::is_trivially_copyable_v<TBookSettingsRcd>);
static_assert(offsetof(TBookSettingsRcd, CoverBkSize) == 8);
static_assert(offsetof(TBookSettingsRcd, CoverBkExt) == 12);
static_assert(offsetof(TBookSettingsRcd, CaptionOutlined) == 17);
static_assert(offsetof(TBookSettingsRcd, OutlineWidth) == 20);
static_assert(offsetof(TBookSettingsRcd, OutlineColor) == 24);
static_assert(offsetof(TBookSettingsRcd, CaptionFontName) == 28);
static_assert(offsetof(TBookSettingsRcd, CaptionFontSize) == 80);
static_assert(offsetof(TBookSettingsRcd, CaptionFontColor) == 84);
static_assert(offsetof(TBookSettingsRcd, CaptionStyle) == 88);
static_assert(offsetof(TBookSettingsRcd, ShowAuthor) == 92);
static_assert(offsetof(TBookSettingsRcd, AuthorFontName) == 93);
static_assert(offsetof(TBookSettingsRcd, AuthorFontSize) == 144);
static_assert(offsetof(TBookSettingsRcd, AuthorFontColor) == 148);
static_assert(offsetof(TBookSettingsRcd, AuthorStyle) == 152);
static_assert(offsetof(TBookSettingsRcd, ShowCoverPicture) == 156);
static_assert(offsetof(TBookSettingsRcd, CoverPictureExt) == 157);
static_assert(offsetof(TBookSettingsRcd, CoverPictureSize) == 164);
static_assert(offsetof(TBookSettingsRcd, UseCoverMask) == 168);
static_assert(offsetof(TBookSettingsRcd, CoverMaskExt) == 169);
static_assert(offsetof(TBookSettingsRcd, CoverMaskSize) == 176);
static_assert(offsetof(TBookSettingsRcd, InnerColor) == 180);
static_assert(offsetof(TBookSettingsRcd, UseInnerBk) == 184);
static_assert(offsetof(TBookSettingsRcd, InnerBkExt) == 185);
static_assert(offsetof(TBookSettingsRcd, InnerBkSize) == 192);
static_assert(offsetof(TBookSettingsRcd, Caption) == 196);
static_assert(offsetof(TBookSettingsRcd, AutoFlip) == 247);
static_assert(offsetof(TBookSettingsRcd, FlipSeconds) == 248);
static_assert(offsetof(TBookSettingsRcd, FlipSoundSize) == 252);
static_assert(offsetof(TBookSettingsRcd, PlayFlipSound) == 256);
static_assert(offsetof(TBookSettingsRcd, BackColor) == 260);
static_assert(offsetof(TBookSettingsRcd, UseBackBk) == 264);
static_assert(offsetof(TBookSettingsRcd, BackBkExt) == 265);
static_assert(offsetof(TBookSettingsRcd, BackBkSize) == 272);
static_assert(offsetof(TBookSettingsRcd, ShowBackPicture) == 276);
static_assert(offsetof(TBookSettingsRcd, BackPictureExt) == 277);
static_assert(offsetof(TBookSettingsRcd, BackPictureSize) == 284);
static_assert(offsetof(TBookSettingsRcd, UseBackMask) == 288);
static_assert(offsetof(TBookSettingsRcd, BackMaskExt) == 289);
static_assert(offsetof(TBookSettingsRcd, BackMaskSize) == 296);
static_assert(offsetof(TBookSettingsRcd, FullScreen) == 300);
static_assert(offsetof(TBookSettingsRcd, NoContentsPage) == 301);
static_assert(offsetof(TBookSettingsRcd, MaximizePhotos) == 302);
static_assert(offsetof(TBookSettingsRcd, NoViewOriginal) == 304);

// The book record of the program's run: a generation fills the fields it
// writes, the cover and back cover pictures keep what an earlier one left
// while their boxes are unchecked.
extern TBookSettingsRcd BookSettings;

// A font as the wizard keeps it.
struct TBookFont {
    QString Name = QStringLiteral("Tahoma");
    int Size = 12;
    TColor Color = 0;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

// One music row: the file name, its folder (with the trailing separator) and
// its lyrics file (restored from the settings, or found as the music was added).
struct TBookMusic {
    QString FileName;
    QString Folder;
    QString Lyrics;
    QString Path() const { return Folder + FileName; }
};

// The lyrics the settings keep for a book's music, for the wizards that show
// them: the music's own ".lrc" when it is a lyric file the program reads
// (TakeLyricFile, taken as taking says), else "".
QString BookMusicLyrics(const QString& musicPath, TLyricTaking taking);

// Everything the wizard edits, under the names of its controls.
struct TBookWizardSettings {
    // Global settings.
    TColor CorBox = 0xFF000001;  // the desktop colour
    bool Ck1 = true;             // desk picture
    QString Edit1;
    bool Ck5 = true, Ck6 = false, Ck7 = false, Ck8 = false, Ck18 = false;
    TBookFont PhotoFont;
    bool Ck2 = false;            // random music order
    bool CheckBox6 = false;      // full screen
    bool CheckBox9 = true;       // contents page
    bool CheckBox10 = false;     // maximise photos
    bool CheckBox1 = false;      // automatic page flip
    int SpinEdit2 = 10;          // flip seconds
    bool CheckBox11 = true;      // "View Original" button
    bool CheckBox2 = false;      // custom flip sound
    QString Edit8;
    bool CheckBox3 = false;      // no flip sound
    // Cover.
    TColor CorBox2 = 12639424;
    bool Ck3 = true;
    QString Edit2;
    QString Edit3;               // caption
    bool Cck2 = true;            // outlined caption
    int SpinEdit1 = 1;           // outline width
    TColor CorBox3 = 255;
    bool CK9 = false;            // show the author
    QString Edit6;               // author
    TBookFont CaptionFont{QStringLiteral("Tahoma"), 18, 65535};
    TBookFont AuthorFont{QStringLiteral("Tahoma"), 12, 0};
    QString Edit4;               // cover picture
    bool Ck4 = true;             // cover mask
    QString Edit5;
    bool Cck1 = true;            // picture shown on the cover
    // Contents page.
    TColor CorBox4 = 0xFF000005;  // the window colour
    bool CcK3 = true;
    QString Edit7;
    // Back cover.
    TColor ColorBox1 = 12639424;
    bool CheckBox4 = true;
    QString Edit9;
    QString Edit13;              // back cover picture
    bool CheckBox7 = true;       // back cover mask
    QString Edit14;
    bool CheckBox8 = false;      // picture shown on the back cover
    // Music and output.
    std::vector<TBookMusic> Music;
    bool Ck25 = false;           // photos may be taken out
    QString Edit10;              // icon
    bool CheckBox5 = false;      // link
    QString Edit11, Edit12;

    // Defaults below the program folder, as a first run shows them.
    void SetDefaultFiles(const QString& programFolder);
    // The registry table: every value read and written by the same code.
    void ReadRegistry(const QString& programFolder);
    void WriteRegistry() const;
    // Unchecks the "use" box of every picture whose file is missing.
    void DropMissingPictures();
};

// Fills BookSettings from the settings. A cover or back cover picture text
// that names no file: eight characters or fewer switch the picture off (and
// uncheck its box in settings), a longer one names a built-in picture ".bk"
// whose number follows the eighth character.
void FillBookSettings(TBookWizardSettings& settings, TBookSettingsRcd& rec);
// Writes the wizard's header fields into AlbumHeader.
void FillBookAlbumHeader(const TBookWizardSettings& settings);
// The extension as the record keeps it: of a picture, the kind its bytes are
// whatever its name says (FileKindExtension; a file named ".jpeg" that is
// gone as ".jpg"), else its name's, lower case with its dot, at most four
// characters.
QString BookPictureExt(const QString& fileName);

// A photo's thumbnail: 32 pixels on its longer side, 24-bit, as a BMP file;
// a photo that cannot be decoded gives a white 32 x 32 box crossed in red.
QByteArray BookThumbnail(const QByteArray& jpeg);
QSize BookThumbnailSize(int width, int height);

// A package read back with every offset and size checked.
struct TBookContents {
    std::uint32_t R = 0, A = 0, E = 0;
    TBookSettingsRcd Record{};
    QStringList PhotoNames;
    int MusicCount = 0;
    std::vector<QByteArray> Thumbnails;
};
bool ReadBookPackage(QIODevice& package, TBookContents& contents, QString& errorText);

// exe2.exe, ext3.dat, 4 values.
extern const TPlayerStubLayout BookStubLayout;
extern const char* const BookCheckFailedText;  // the verification message
extern const char* const BookDoneText;         // "Book-style album has generated."
extern const char* const BookRetryText;        // "Do you want to try again to generate EXE album?"
extern const char* const BookResetIconText;    // "Please re-set an icon file!"

class TBookExePackage : public TPackageOutcome {
public:
    QString StubFolder;
    TBookExePackage();

    // Writes the package (beside, renamed when complete, executable) from the
    // settings and the album in memory; BookSettings and AlbumHeader are filled first.
    bool MakeExe(const QString& fileName, TBookWizardSettings& settings);
    // False without a text when the file or the stub is missing; otherwise
    // the trailer's length, the layout and the stub's bytes.
    bool CheckExe(const QString& fileName);

    std::function<void(int done, int total)> Progress;
};
