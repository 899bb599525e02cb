/*
 * Finds title effect files in two places, the program's own style folder and the one beside the
 * outside image editor. TitleStyleNames lists base names for display, and TitleStyleFile turns
 * such a name back into a path, so both must build the folders alike. The editor's path comes from
 * the registry through ImageEditorProgram.
 */
#include "flash/TitleStyles.h"

#include "album/Settings.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

#include <QFileInfo>

namespace {

QString OwnStyleFolder(const QString& programFolder)
{
    return IncludeTrailingSlash(programFolder) + QStringLiteral("文字特效/");
}

// The editor's style folder, or "" without an editor.
QString EditorStyleFolder(const QString& editorProgram)
{
    const QString folder = ExtractFilePath(editorProgram);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("LayerStyle/");
}

void AppendNames(const QString& mask, QStringList& names)
{
    QStringList files;
    ListFileNames(mask, FaAnyFile & ~FaDirectory, files);
    // completeBaseName cuts just the last suffix, so "a.b.style" becomes "a.b" and TitleStyleFile
    // can add ".style" back.
    for (const QString& file : files)
        names << QFileInfo(file).completeBaseName();
}

}  // namespace

QString ImageEditorProgram()
{
    Registry registry(RegRoot::HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(QStringLiteral("\\Software\\Quorvel图像处理系统\\Path")))
        return QString();
    return registry.ReadString(QStringLiteral("AppEXE"));
}

QStringList TitleStyleNames(const QString& programFolder, const QString& editorProgram)
{
    QStringList names;
    AppendNames(OwnStyleFolder(programFolder) + QStringLiteral("*.style"), names);
    const QString editor = EditorStyleFolder(editorProgram);
    if (!editor.isEmpty())
        AppendNames(editor + QStringLiteral("*文字*.style"), names);
    // A name present in both folders is listed twice, and TitleStyleFile gives the program's own
    // file for either entry.
    return names;
}

QString TitleStyleFile(const QString& name, const QString& programFolder, const QString& editorProgram)
{
    // A name is one file name: no folder part may lead elsewhere.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    const QString own = OwnStyleFolder(programFolder) + name + QStringLiteral(".style");
    if (QFileInfo(own).isFile())
        return own;
    const QString editor = EditorStyleFolder(editorProgram);
    if (editor.isEmpty())
        return QString();
    const QString theirs = editor + name + QStringLiteral(".style");
    return QFileInfo(theirs).isFile() ? theirs : QString();
}
