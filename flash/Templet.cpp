/*
 * Reads INI files that describe album templates and decides what choosing one leads to.
 * ReadTempletFile fills a TTempletFile, passing the paths it finds through ResolveTempletPath,
 * which keeps relative ones inside the template folder. DecideTemplet works apart from the files,
 * on two flag arrays indexed by TTempletKind, the same index that orders KindKeys.
 */
#include "flash/Templet.h"

#include "album/PathMacros.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char* const KindKeys[TempletKindCount] = {"EXE", "Video", "Flash", "SCR"};

}  // namespace

QString TempletFolder()
{
    return ProgramFolder() + QStringLiteral("templet/");
}

QString ResolveTempletPath(const QString& path, const QString& templetFolder)
{
    const QString expanded = LocalPathText(ExpandPathMacros(path)).trimmed();
    if (expanded.isEmpty())
        return QString();
    // The colon test accepts a drive path such as "D:/a.jpg" even on a platform where Qt does not
    // count it as absolute.
    if ((expanded.size() > 1 && expanded[1] == QLatin1Char(':')) || QDir::isAbsolutePath(expanded))
        return expanded;
    const QString root = QDir::cleanPath(templetFolder);
    const QString full = QDir::cleanPath(root + QLatin1Char('/') + expanded);
    // The added slash makes the prefix end at a folder name: with root "/p/templet",
    // "../templet2/a" cleans to "/p/templet2/a" and is refused.
    if (!full.startsWith(root + QLatin1Char('/')))
        return QString();
    return full;
}

bool ReadTempletFile(const QString& fileName, const QString& templetFolder, TTempletFile& templet)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    const IniFile ini(fileName);
    templet = TTempletFile{};
    const QString section = QStringLiteral("Templet");
    templet.Title = ini.ReadString(section, QStringLiteral("Tit"), QStringLiteral("Unnamed template"));
    templet.Zoom = ResolveTempletPath(ini.ReadString(section, QStringLiteral("Zoom"), QString()), templetFolder);
    templet.Tip = ResolveTempletPath(ini.ReadString(section, QStringLiteral("Tip"), QString()), templetFolder);
    for (int k = 0; k < TempletKindCount; ++k) {
        const QString key = QString::fromLatin1(KindKeys[k]);
        templet.Serves[static_cast<std::size_t>(k)] = ini.ReadInteger(section, key, 0) == 1;
        templet.Files[static_cast<std::size_t>(k)] =
            ResolveTempletPath(ini.ReadString(QStringLiteral("File"), key, QString()), templetFolder);
    }
    return true;
}

TTempletDecision DecideTemplet(const std::array<bool, TempletKindCount>& available,
                               const std::array<bool, TempletKindCount>& wanted)
{
    TTempletDecision d;
    int count = 0;
    for (bool a : available)
        count += a ? 1 : 0;
    if (count == 0)
        return d;
    std::array<bool, TempletKindCount> want = wanted;
    // One available kind other than Flash replaces the caller's wishes: video alone opens even
    // when nothing was wanted.
    if (count == 1 && !available[TempletFlash])
        for (int k = 0; k < TempletKindCount; ++k)
            want[static_cast<std::size_t>(k)] = available[static_cast<std::size_t>(k)];
    // The first kind both wanted and available wins, in this order.
    for (int k : {TempletExe, TempletVideo, TempletFlash, TempletScr}) {
        if (want[static_cast<std::size_t>(k)] && available[static_cast<std::size_t>(k)]) {
            d.What = TTempletDecision::Open;
            d.Kind = k;
            return d;
        }
    }
    d.What = TTempletDecision::Ask;
    d.Choices = available;
    return d;
}
