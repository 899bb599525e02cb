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

// Asks the desktop to open the file's folder, and says nothing when it cannot:
// for a generator whose own message named the file already (GeneratedDoneText).
void OpenFileFolder(const QString& fileName);
// A generator's message that it finished, followed by the file's name on a
// line of its own: one message names the file, whether or not its folder
// opens afterwards.
QString GeneratedDoneText(const QString& doneText, const QString& fileName);
