/*
 * Claims free names in the temporary folder by creating the files, and keeps lists of such files
 * so that one call deletes them together.
 */
#include "media/TempFiles.h"

#include "album/Settings.h"
#include "platform/Folders.h"

bool NewTempFileName(const QString& ext, QString& fileName)
{
    fileName.clear();
    QString folder;
    if (!GetTempFolder(folder) || folder.isEmpty())
        return false;
    folder = IncludeTrailingSlash(folder);
    for (int n = 0; n <= 1000; ++n) {
        const QString name = folder + QStringLiteral("~tmp") + QString::number(n) + ext;
        const ExclusiveCreate made = CreateFileExclusive(name);
        if (made == ExclusiveCreate::Created) {
            RegisterTempFile(name);
            fileName = name;
            return true;
        }
        // Any other result moves on to the next number, so if "~tmp0" is taken "~tmp1" is tried;
        // an outright failure ends the search.
        if (made == ExclusiveCreate::Failed)
            break;
    }
    // No file of ours could be made: never hand out a name somebody else owns.
    return false;
}

QString TTempCopies::New(const QString& ext)
{
    QString file;
    if (!NewTempFileName(ext, file))
        return QString();
    files_ << file;
    return file;
}

void TTempCopies::Drop()
{
    for (const QString& file : std::as_const(files_))
        DeleteTempFile(file);
    // Emptied so that the destructor's Drop finds nothing left after an explicit one.
    files_.clear();
}
