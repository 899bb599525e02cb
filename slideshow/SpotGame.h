#pragma once
// The spot-the-difference game program: the player stub "exe3.exe", the icon
// image, the game record, the title, start, background and end pictures as
// BMP files, two JPEG pictures a level (the photo and its copy with the
// differences painted in), the level table and a trailer of two u32 values:
//
//   stub | icon image |
//   game record (608 bytes)                     <- record offset
//   title (32-bit BMP) | start | [background] | end   (lengths in the record)
//   per level: u32 length + JPEG picture, u32 length + JPEG altered picture
//   level table: one level record a level
//   trailer: record offset, file length
//
// No widgets here: the wizard edits a TSpotGame, this makes the differences,
// writes the package and checks it.
#include "platform/Bitmap.h"
#include "platform/ShortStr.h"
#include "album/PlayerPackage.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class QIODevice;

struct TSpotFontRcd {
    ShortStr<50> Name;     // 0
    std::uint8_t Pad51;    // 51
    std::int32_t Color;    // 52
    std::int32_t Height;   // 56  pixels; negative: character height
    std::uint8_t Style;    // 60  bit 0 bold, 1 italic, 2 underline, 3 strikeout
    std::uint8_t Pad61[3]; // 61
};
static_assert(sizeof(TSpotFontRcd) == 64);
static_assert(std::is_trivially_copyable_v<TSpotFontRcd>);
static_assert(offsetof(TSpotFontRcd, Name) == 0);
static_assert(offsetof(TSpotFontRcd, Pad51) == 51);
static_assert(offsetof(TSpotFontRcd, Color) == 52);
static_assert(offsetof(TSpotFontRcd, Height) == 56);
static_assert(offsetof(TSpotFontRcd, Style) == 60);
static_assert(offsetof(TSpotFontRcd, Pad61) == 61);

constexpr int SpotFontCount = 6;

struct TSpotGameRcd {
    char          Magic[4];                  // 0    "GAME"
    ShortStr<30>  Title;                     // 4
    std::uint8_t  Pad35;                     // 35
    std::int32_t  WindowWidth;               // 36
    std::int32_t  WindowHeight;              // 40
    std::uint8_t  Maximized;                 // 44
    std::uint8_t  Pad45[3];                  // 45
    std::uint32_t BackgroundColor;           // 48
    std::uint8_t  UseBackground;             // 52
    std::uint8_t  Pad53[3];                  // 53
    std::uint32_t LineColor;                 // 56
    std::uint32_t MarkColor;                 // 60
    std::int32_t  LevelCount;                // 64
    TSpotFontRcd  Fonts[SpotFontCount];      // 68
    std::uint8_t  Reserved452;               // 452
    ShortStr<30>  LeftName;                  // 453
    ShortStr<30>  RightName;                 // 484
    ShortStr<12>  TimeCaption;               // 515
    ShortStr<30>  ChancesCaption;            // 528
    ShortStr<30>  FoundCaption;              // 559
    std::uint8_t  Pad590[2];                 // 590
    std::uint32_t TitleSize;                 // 592
    std::uint32_t StartSize;                 // 596
    std::uint32_t BackgroundSize;            // 600
    std::uint32_t EndSize;                   // 604
};
static_assert(sizeof(TSpotGameRcd) == 608);
static_assert(std::is_trivially_copyable_v<TSpotGameRcd>);
static_assert(offsetof(TSpotGameRcd, Title) == 4);
static_assert(offsetof(TSpotGameRcd, Pad35) == 35);
static_assert(offsetof(TSpotGameRcd, WindowWidth) == 36);
static_assert(offsetof(TSpotGameRcd, WindowHeight) == 40);
static_assert(offsetof(TSpotGameRcd, Maximized) == 44);
static_assert(offsetof(TSpotGameRcd, BackgroundColor) == 48);
static_assert(offsetof(TSpotGameRcd, UseBackground) == 52);
static_assert(offsetof(TSpotGameRcd, LineColor) == 56);
static_assert(offsetof(TSpotGameRcd, MarkColor) == 60);
static_assert(offsetof(TSpotGameRcd, LevelCount) == 64);
static_assert(offsetof(TSpotGameRcd, Fonts) == 68);
static_assert(offsetof(TSpotGameRcd, Reserved452) == 452);
static_assert(offsetof(TSpotGameRcd, LeftName) == 453);
static_assert(offsetof(TSpotGameRcd, RightName) == 484);
static_assert(offsetof(TSpotGameRcd, TimeCaption) == 515);
static_assert(offsetof(TSpotGameRcd, ChancesCaption) == 528);
static_assert(offsetof(TSpotGameRcd, FoundCaption) == 559);
static_assert(offsetof(TSpotGameRcd, Pad590) == 590);
static_assert(offsetof(TSpotGameRcd, TitleSize) == 592);
static_assert(offsetof(TSpotGameRcd, StartSize) == 596);
static_assert(offsetof(TSpotGameRcd, BackgroundSize) == 600);
static_assert(offsetof(TSpotGameRcd, EndSize) == 604);

// Right and bottom exclusive, in the pixels of the level's pictures.
struct TSpotRect {
    std::int32_t Left;
    std::int32_t Top;
    std::int32_t Right;
    std::int32_t Bottom;
};
static_assert(sizeof(TSpotRect) == 16);

constexpr int SpotMaxDifferences = 10;

struct TSpotLevelRcd {
    std::int32_t TimeLimit;                    // 0  seconds
    std::int32_t Differences;                  // 4
    std::int32_t ErrorChances;                 // 8
    TSpotRect    Rects[SpotMaxDifferences];    // 12 unused ones zero
};
static_assert(sizeof(TSpotLevelRcd) == 172);
static_assert(std::is_trivially_copyable_v<TSpotLevelRcd>);
static_assert(offsetof(TSpotLevelRcd, Differences) == 4);
static_assert(offsetof(TSpotLevelRcd, ErrorChances) == 8);
static_assert(offsetof(TSpotLevelRcd, Rects) == 12);


// A level row's starting values by its position in the photo list.
struct TSpotLevelDefaults {
    int Differences;
    int ErrorChances;
    int TimeLimit;  // seconds
};
TSpotLevelDefaults SpotLevelDefaults(int position);

// A font of the game as the wizard holds it.
struct TSpotFont {
    QString Name;
    int PointSize = 9;
    TColor Color = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};
// The font in the record: the height in pixels at 96 dots an inch, negative
// for a character height.
TSpotFontRcd MakeSpotFontRcd(const TSpotFont& font);
// Picture names, time caption, time value, chances and found captions,
// chances value, level name.
std::array<TSpotFont, SpotFontCount> SpotDefaultFonts();

// Windows' button-face system colour, kept in its system-colour form.
constexpr TColor SpotButtonFace = 0x8000000F;

struct TSpotLevel {
    int PhotoIndex = 0;   // position in Photos
    bool Checked = true;  // the photo is a level
    int Differences = 3;
    int ErrorChances = 6;
    int TimeLimit = 200;
};

// Everything the wizard edits; defaults as a new wizard shows them.
struct TSpotGame {
    QString Title = QStringLiteral("找茬游戏");
    int WindowWidth = 800;
    int WindowHeight = 600;
    bool Maximized = false;
    TColor BackgroundColor = SpotButtonFace;
    bool UseBackground = false;
    TColor LineColor = 0x0000FF;
    TColor MarkColor = 0x0000FF;
    std::array<TSpotFont, SpotFontCount> Fonts = SpotDefaultFonts();
    QString LeftName = QStringLiteral("找茬图");
    QString RightName = QStringLiteral("对照图");
    QString TimeCaption = QStringLiteral("时间");
    QString ChancesCaption = QStringLiteral("剩余机会:");
    QString FoundCaption = QStringLiteral("找出差别:");
    std::vector<TSpotLevel> Levels;
    QString IconFile;

    // The box a level's picture is fitted into.
    QSize PictureBox() const;
};

// The record without the picture lengths, which the writer fills.
TSpotGameRcd MakeSpotRecord(const TSpotGame& game);

// The random generator of the difference maker: the classic 32-bit linear
// congruential one, so a seed gives the same game every time.
class TSpotRandom {
public:
    explicit TSpotRandom(std::uint32_t seed) : state(seed) {}
    // 0 .. range - 1; 0 for a range below 1.
    int Next(int range);

private:
    std::uint32_t state;
};

// The mark stamped into a difference that hardly shows: 20 rows of 16
// coverage values, top row first.
constexpr int SpotMarkWidth = 16;
constexpr int SpotMarkHeight = 20;
extern const std::uint8_t SpotMark[SpotMarkHeight][SpotMarkWidth];

// Side of the grid cells: one difference a cell.
constexpr int SpotCellSize = 80;
inline int SpotCellCount(int width, int height)
{
    return width >= SpotCellSize && height >= SpotCellSize ? (width / SpotCellSize) * (height / SpotCellSize) : 0;
}

// The size a photo of width x height takes in the box: unchanged when it
// fits, else shrunk so that its larger relative side meets the box.
QSize SpotFittedSize(int width, int height, QSize box);

// Paints count differences into picture (24 bits) in place and stores their
// rectangles in rects; false, with the picture unchanged, when count is more
// than the picture's cells.
bool CreateChaBieBmp(Bitmap& picture, int count, TSpotRandom& random, TSpotRect* rects);
// Stamps the mark into a difference that changed fewer than 100 pixels
// clearly, in a colour that contrasts with its centre. original holds the
// rectangle's pixels before any change, its top-left pixel at the
// rectangle's top-left corner.
void CheckBmp(const Bitmap& original, Bitmap& altered, const TSpotRect& rect);

// A level's two JPEG pictures from the photo's JPEG bytes: the photo fitted
// into the box (its own bytes when it fits) and its altered copy.
struct TSpotLevelPictures {
    QByteArray Picture;
    QByteArray Altered;
};
bool CreateChabiePic(const QByteArray& photo, QSize box, int differences, TSpotRandom& random,
                     TSpotLevelPictures& pictures, TSpotLevelRcd& level, QString& errorText);

// The BMP files of the four fixed pictures; Background is used only when the
// game says so.
struct TSpotPictures {
    QByteArray Title;
    QByteArray Start;
    QByteArray Background;
    QByteArray End;
};

// What a package holds, read back with every count and size checked.
struct TSpotContents {
    TSpotGameRcd Record{};
    std::uint32_t RecordOffset = 0;
    TSpotPictures Pictures;
    std::vector<TSpotLevelPictures> LevelPictures;
    std::vector<TSpotLevelRcd> Levels;
};
bool ReadSpotPackage(QIODevice& package, TSpotContents& contents, QString& errorText);

extern const char* const SpotIconMissingText;
extern const char* const SpotStubMissingText;
extern const char* const SpotCheckFailedText;
extern const char* const SpotDoneText;
// "图标文件 <name> 无法被…处理，请重新选择图标文件。"
QString SpotIconUnusableText(const QString& iconFile);

// exe3.exe, no data file, 2 values.
extern const TPlayerStubLayout SpotStubLayout;

class TSpotPackage {
public:
    // Where "exe3.exe" and the default icon are looked for; the program folder
    // unless a caller sets another.
    QString StubFolder;
    // Seeds the difference maker; the wizard sets it from the clock.
    std::uint32_t Seed = 1;

    TSpotPackage();

    // Lowers every checked level that asks for more differences than its
    // picture has cells, and says which in Warning (empty when none was).
    // False, with ErrorText, when a checked level's picture has no cell or its
    // photo cannot be read.
    bool FitLevels(TSpotGame& game);

    // Writes the game of the album in memory to fileName (beside, then
    // renamed; executable), the pictures of the checked levels in list order.
    // progress, when given, is called after each level with the levels done.
    bool MakeExe(const QString& fileName, TSpotGame game, const TSpotPictures& pictures,
                 const std::function<void(int)>& progress = {});
    // The trailer's length, the layout and the stub's bytes.
    bool CheckExe(const QString& fileName);

    PackageError Error = PackageError::None;
    QString ErrorText;
    QString Warning;

private:
    bool Fail(PackageError error, const QString& text);
};
