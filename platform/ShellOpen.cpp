/*
 * Passes files and web addresses to QDesktopServices and returns its answer.
 */
#include "platform/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

bool ShellOpenFile(const QString& fileName)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

bool ShellOpenUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}
