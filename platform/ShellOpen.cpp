#include "platform/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

bool ShellOpenFile(const QString& fileName)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}
