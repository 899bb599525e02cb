#pragma once
// Template description files (".templet") in the "templet" folder beside the
// program: a title, a preview picture, and for each kind of album (enhanced
// program, video, Flash movie, screensaver) whether the template serves it
// and its settings file. And the rule that decides which generator a chosen
// template opens.
#include <QString>
#include <QStringList>

#include <array>

enum TTempletKind { TempletExe = 0, TempletVideo = 1, TempletFlash = 2, TempletScr = 3 };
inline constexpr int TempletKindCount = 4;

struct TTempletFile {
    QString Title = QStringLiteral("Unnamed template");
    QString Zoom;  // preview picture, resolved
    QString Tip;   // description, resolved
    std::array<bool, TempletKindCount> Serves{};
    std::array<QString, TempletKindCount> Files;  // settings files, resolved
};

// The folder the relative paths of template files are read from:
// program folder + "templet/".
QString TempletFolder();

// A path of a template file, macros expanded: kept when absolute (a drive
// letter or "/"), else taken inside templetFolder; "" when a relative path
// leads out of that folder. Either separator is read.
QString ResolveTempletPath(const QString& path, const QString& templetFolder);

// Reads a ".templet" file (INI; section and key names in any capitals).
// False when the file cannot be read.
bool ReadTempletFile(const QString& fileName, const QString& templetFolder, TTempletFile& templet);

// What a chosen template does: open the generator of Kind, ask among
// Choices (with the album-type chooser), or nothing.
struct TTempletDecision {
    enum Action { Nothing, Open, Ask } What = Nothing;
    int Kind = -1;
    std::array<bool, TempletKindCount> Choices{};
};
// available: the kinds the template serves whose settings file exists;
// wanted: the kinds the caller asks for. A single plain kind (program,
// video or screensaver) available and nothing else opens at once; a
// template of the Flash kind alone asks.
TTempletDecision DecideTemplet(const std::array<bool, TempletKindCount>& available,
                               const std::array<bool, TempletKindCount>& wanted);
