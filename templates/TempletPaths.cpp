/*
 * Turns a name read from a template into a path that can be opened, or hands the name back when
 * nothing better is found. ResolveTempletPath runs a fixed chain of disk tests and returns at the
 * first hit; the user's stored answer and a new question come last. Two globals steer the chain:
 * CurrentTemplateFile, which a load sets before its first search, and LastLocatedFile, which a
 * successful dialog updates for later searches.
 */
#include "templates/TempletPaths.h"

#include "album/PathMacros.h"

#include <QDir>
#include <QFileInfo>

QString CurrentTemplateFile;
QString LastLocatedFile;

namespace {

bool IsFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(LocalPathText(path)).isFile();
}

QString FolderOf(const QString& file)
{
    const QString local = LocalPathText(file);
    const qsizetype slash = local.lastIndexOf(QLatin1Char('/'));
    // The slash stays on the folder, so callers append a name directly; a bare name gives an empty
    // folder.
    return slash < 0 ? QString() : local.left(slash + 1);
}

QString NamePart(const QString& path)
{
    const QString local = LocalPathText(path);
    return local.mid(local.lastIndexOf(QLatin1Char('/')) + 1);
}

QString Joined(const QString& folder, const QString& relative)
{
    return QDir::cleanPath(folder + LocalPathText(relative));
}

}  // namespace

QString MissingTempletFileQuestion(const QString& path)
{
    return QStringLiteral("File: ") + path + QStringLiteral(" not found, Do you want manually locate the file?");
}

bool IsPhotoCaption(const QString& caption)
{
    return caption.startsWith(QLatin1String("Photo #"));
}

bool IsFullTempletPath(const QString& path)
{
    return (path.size() > 1 && path[1] == QLatin1Char(':')) || path.startsWith(QLatin1Char('/'));
}

QString ResolveTempletPath(const QString& path, const TTempletPathContext& context)
{
    if (path.trimmed().isEmpty())
        return path;
    if (IsFile(context.ProgramFolder + QStringLiteral("Embellishment/") + LocalPathText(path)))
        return path;
    const QString expanded = GetRealFilePath(path);
    // A folder or an album photo is no file to search for; the name goes back with its macros
    // unexpanded.
    if (expanded.endsWith(QLatin1Char('\\')) || expanded.endsWith(QLatin1Char('/')) || IsPhotoCaption(expanded))
        return path;
    if (IsFile(expanded))
        return LocalPathText(expanded);
    if (!CurrentTemplateFile.isEmpty() && !IsFullTempletPath(expanded)) {
        const QString beside = Joined(FolderOf(CurrentTemplateFile), expanded);
        if (IsFile(beside))
            return beside;
    }
    if (IsFile(LastLocatedFile)) {
        // Only the folder is reused: after D:/pics/a.png was located, C:/old/b.png is tried as
        // D:/pics/b.png.
        const QString located = FolderOf(LastLocatedFile) + NamePart(expanded);
        if (IsFile(located))
            return located;
    }
    if (!IsFullTempletPath(expanded)) {
        const QString inProgram = Joined(context.ProgramFolder, expanded);
        if (IsFile(inProgram))
            return inProgram;
    }
    // Comes after the searches above, so a folder located since this answer was stored can still
    // supply the file.
    if (context.Answers) {
        const auto answered = context.Answers->constFind(expanded);
        if (answered != context.Answers->cend())
            return answered->isEmpty() ? expanded : *answered;
    }
    QString picked;
    if (context.AskLocate && context.AskLocate(MissingTempletFileQuestion(expanded)) && context.Locate) {
        const QString name = NamePart(expanded);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot < 0 ? QString() : name.mid(dot);
        // rose.png gives the filter *.png|*.png; a name without a dot gives *|*.
        picked = context.Locate(QLatin1Char('*') + ext + QStringLiteral("|*") + ext, expanded);
        if (!picked.isEmpty())
            LastLocatedFile = picked;
    }
    if (context.Answers)
        context.Answers->insert(expanded, picked);
    return picked.isEmpty() ? expanded : picked;
}
