#pragma once
// Opening a file with the desktop's own handler (a page in the browser, a
// folder in the file manager).
#include <QString>

// False when the desktop has no handler for it.
bool ShellOpenFile(const QString& fileName);
