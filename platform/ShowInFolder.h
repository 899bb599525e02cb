#pragma once
// Shows where a file is: the desktop's file manager opens on the file's folder.
#include <QString>

// False when no file manager could be asked.
bool ShowFileInFolder(const QString& fileName);
