#include "platform/ShowInFolder.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool ShowFileInFolder(const QString& fileName)
{
    // Opening a folder URL leaves the choice of file manager to the desktop;
    // the file's own name is never handed to a program as an argument.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileName).absolutePath()));
}
