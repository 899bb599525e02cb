#pragma once
// Shows where a generated file is: the desktop's file manager opens on the
// file's folder.
#include <QString>

class QWidget;

// Asks the desktop to open the file's folder. Where no file manager can be
// asked, or the desktop's opener reports that it opened nothing, the user is
// told instead that the file was generated, naming it (a message owned by
// owner while it lives). The answer may come after this returns.
void ShowFileInFolder(QWidget* owner, const QString& fileName);

// "The file has been generated:" and the file's name.
QString GeneratedFileText(const QString& fileName);
