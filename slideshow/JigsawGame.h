#pragma once
// The jigsaw puzzle game program: the player stub "exe4.exe", the icon image,
// the game record, one level record a level, the levels' photos and a
// trailer of two u32 values:
//
//   stub | icon image |
//   game record (3,124 bytes)                  <- record offset
//   level table: horizontal, vertical blocks of each level
//   per level: u32 byte count, the photo's JPEG bytes
//   trailer: record offset, file length
//
// No widgets here: the wizard edits a TJigsawGame, this writes and checks it.
#include "platform/ShortStr.h"
#include "album/PlayerPackage.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class QIODevice;

struct TJigsawGameRcd {
    char          Magic[4];              // 0    "GAME"
    ShortStr<60>  Title;                 // 4
    std::uint8_t  CanOutputPhotos;       // 65
    std::uint8_t  AutoSaveState;         // 66
    std::uint8_t  Pad67;                 // 67
    std::int32_t  LevelCount;            // 68
    std::uint8_t  ShowHelpMenu;          // 72
    ShortStr<30>  HelpCaption;           // 73
    std::uint8_t  Reserved104;           // 104
    std::uint8_t  ShowInstructions;      // 105
    ShortStr<30>  InstructionsCaption;   // 106
    char          Description[2801];     // 137  NUL-terminated
    std::uint8_t  ShowMail;              // 2938
    ShortStr<30>  MailCaption;           // 2939
    ShortStr<60>  MailAddress;           // 2970
    std::uint8_t  ShowHomePage;          // 3031
    ShortStr<30>  HomePageCaption;       // 3032
    ShortStr<60>  HomePageAddress;       // 3063
};
static_assert(sizeof(TJigsawGameRcd) == 3124);
static_assert(std::is_trivially_copyable_v<TJigsawGameRcd>);
static_assert(offsetof(TJigsawGameRcd, Title) == 4);
static_assert(offsetof(TJigsawGameRcd, CanOutputPhotos) == 65);
static_assert(offsetof(TJigsawGameRcd, AutoSaveState) == 66);
static_assert(offsetof(TJigsawGameRcd, LevelCount) == 68);
static_assert(offsetof(TJigsawGameRcd, ShowHelpMenu) == 72);
static_assert(offsetof(TJigsawGameRcd, HelpCaption) == 73);
static_assert(offsetof(TJigsawGameRcd, Reserved104) == 104);
static_assert(offsetof(TJigsawGameRcd, ShowInstructions) == 105);
static_assert(offsetof(TJigsawGameRcd, InstructionsCaption) == 106);
static_assert(offsetof(TJigsawGameRcd, Description) == 137);
static_assert(offsetof(TJigsawGameRcd, ShowMail) == 2938);
static_assert(offsetof(TJigsawGameRcd, MailCaption) == 2939);
static_assert(offsetof(TJigsawGameRcd, MailAddress) == 2970);
static_assert(offsetof(TJigsawGameRcd, ShowHomePage) == 3031);
static_assert(offsetof(TJigsawGameRcd, HomePageCaption) == 3032);
static_assert(offsetof(TJigsawGameRcd, HomePageAddress) == 3063);

struct TJigsawLevelRcd {
    std::int32_t Horizontal;  // 0
    std::int32_t Vertical;    // 4
};
static_assert(sizeof(TJigsawLevelRcd) == 8);
static_assert(offsetof(TJigsawLevelRcd, Vertical) == 4);

// Bytes of the description field before its terminator.
constexpr int JigsawDescriptionBytes = 2800;

// The block counts a photo starts with, by its position in the list.
TJigsawLevelRcd JigsawDefaultBlocks(int position);

// One row of the wizard's level list.
struct TJigsawLevel {
    int PhotoIndex = 0;   // position in Photos
    bool Checked = true;  // the photo is a level
    int Horizontal = 3;
    int Vertical = 3;
};

// Everything the wizard edits; defaults as a new wizard shows them.
struct TJigsawGame {
    QString Title = QStringLiteral("Jigsaw Puzzle");
    bool CanOutputPhotos = true;
    bool AutoSaveState = true;
    std::vector<TJigsawLevel> Levels;
    bool ShowHelpMenu = false;
    QString HelpCaption = QStringLiteral("&Help");
    bool ShowInstructions = false;
    QString InstructionsCaption = QStringLiteral("Game &description");
    QString Description = QStringLiteral("Enter description for the game here.");
    bool ShowMail = false;
    QString MailCaption = QStringLiteral("&Email");
    QString MailAddress = QStringLiteral("someone@example.com");
    bool ShowHomePage = false;
    QString HomePageCaption = QStringLiteral("Home &page");
    QString HomePageAddress = QStringLiteral("http://");
    QString IconFile;
};

// The record as the game stores it. The description is cut to the field on a
// character boundary, so a long text of wide characters stays whole characters.
TJigsawGameRcd MakeJigsawRecord(const TJigsawGame& game);

// What a package holds, read back with every count and size checked.
struct TJigsawContents {
    TJigsawGameRcd Record{};
    std::uint32_t RecordOffset = 0;
    std::vector<TJigsawLevelRcd> Levels;
    std::vector<QByteArray> Photos;
};
bool ReadJigsawPackage(QIODevice& package, TJigsawContents& contents, QString& errorText);

// exe4.exe, no data file, 2 values.
extern const TPlayerStubLayout JigsawStubLayout;
extern const char* const JigsawIconMissingText;   // "First set the file icon location!"
extern const char* const JigsawStubMissingText;   // "Build jigsaw puzzle required file was not found!"
extern const char* const JigsawIconUnusableText;  // "Please re-select the icon file."
extern const char* const JigsawCheckFailedText;   // "Generation game wrong!"
extern const char* const JigsawDoneText;          // "Game has been generated."

class TJigsawPackage : public TPackageOutcome {
public:
    // Where "exe4.exe" and the default icon are looked for; the program folder
    // unless a caller sets another.
    QString StubFolder;

    TJigsawPackage();

    // Writes the game of the album in memory to fileName (beside, then renamed;
    // executable). The photos are those of the checked levels, in list order.
    bool MakeExe(const QString& fileName, const TJigsawGame& game);
    // The trailer's length, the layout and the stub's bytes.
    bool CheckExe(const QString& fileName);

};
