#pragma once
// Opening a file with the desktop's own handler (a page in the browser, a
// folder in the file manager), and a web address in the desktop's browser.
#include <QString>

class QUrl;

// False when the desktop has no handler for it.
bool ShellOpenFile(const QString& fileName);
// Opens an http or https address in the browser; any other scheme is refused
// (false), so an address can never start a program or open a local file.
bool ShellOpenUrl(const QUrl& url);
