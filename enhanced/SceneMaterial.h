#pragma once
// Material beside the program is named the way the scene tables write it,
// "Embellishment\Frame012.bmp": backslashes and any letter case. One function
// turns such a name into a file of this system.
#include <QString>

// root + relative with "\" read as a separator; each part of the name that
// does not exist as written is matched without regard to case among the
// entries of its folder. Parts that match nothing are kept as written, so a
// missing file gives a path that does not exist. root is any folder (the
// program folder, or a stand-in folder of a test).
QString ResolveMaterialPath(const QString& root, const QString& relative);
