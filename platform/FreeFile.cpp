/*
 * Asks nameOf for one name at a time and stops at Created or Failed; when tries is 0 nothing is
 * created at all.
 */
#include "platform/FreeFile.h"

#include "platform/Folders.h"

QString CreateFreeFile(const std::function<QString(int n)>& nameOf, int tries, QString* reason)
{
    for (int n = 0; n < tries; ++n) {
        const QString name = nameOf(n);
        const ExclusiveCreate made = CreateFileExclusive(name, nullptr, reason);
        if (made == ExclusiveCreate::Created)
            return name;
        if (made == ExclusiveCreate::Failed)
            break;
    }
    return QString();
}
