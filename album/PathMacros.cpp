/*
 * Expands folder macros one after another in a single working string, so text inserted for an
 * earlier macro is searched for the later ones. ExpandPathMacros is the same pass without the
 * documents folder, and LocalPathText changes only separators.
 */
#include "album/PathMacros.h"

#include "album/Settings.h"
#include "platform/Folders.h"

QString GetRealFilePath(const QString& path, bool documentsMacro)
{
    QString result = path;
    // Taking the folder as a callable delays its lookup until the macro is found.
    auto expand = [&result](const char* macro, auto folder) {
        const QString m = QString::fromLatin1(macro);
        if (result.toLower().contains(m))
            result.replace(m, folder());
    };
    expand("<%apppath%>", [] { return ProgramFolder(); });
    expand("<%syspath%>", [] {
        QString f;
        GetSystemFolder(f);
        return f;
    });
    expand("<%winpath%>", [] {
        QString f;
        GetWindowsFolder(f);
        return f;
    });
    expand("<%propath%>", [] {
        QString f;
        GetProgramFilesFolder(f);
        return f;
    });
    if (documentsMacro)
        expand("<%docpath%>", [] { return IncludeTrailingSlash(DocumentsFolder()); });
    return result;
}

QString ExpandPathMacros(const QString& text)
{
    return GetRealFilePath(text, false);
}

QString LocalPathText(const QString& path)
{
    QString p = path;
    return p.replace(QLatin1Char('\\'), QLatin1Char('/'));
}
