/*
 * Walks a relative name one folder at a time and takes the letter case of each part from the
 * folder's listing, so that a name written in another case still opens on a case-sensitive file
 * system.
 */
#include "enhanced/SceneMaterial.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>

QString ResolveMaterialPath(const QString& root, const QString& relative)
{
    QString path = IncludeTrailingSlash(root);
    if (path.isEmpty())
        path = QStringLiteral("./");
    QString rest = relative;
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // After a part that matches nothing there is no folder left to list, so the remaining parts
    // are appended without touching the disk.
    bool matching = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts.at(i);
        if (matching && part != QLatin1String(".") && part != QLatin1String("..")
            && !QFileInfo::exists(path + part)) {
            const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                             | QDir::NoDotAndDotDot);
            bool found = false;
            for (const QString& entry : entries)
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    part = entry;
                    found = true;
                    break;
                }
            matching = found;
        }
        path += part;
        if (i + 1 < parts.size())
            path += QLatin1Char('/');
    }
    return path;
}
