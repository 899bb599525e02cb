#pragma once
// Names of our own in the temporary folder.
#include <QString>

// The first name GetTempFolder + "~tmp" + n + ext (n = 0 to 1,000) that is
// free, created empty so that nobody else takes it, and registered for
// deletion at exit. False (and "") when there is no temporary folder or no
// name of ours could be made: a name somebody else owns is never handed out.
bool NewTempFileName(const QString& ext, QString& fileName);
