#pragma once
// Path macros of settings and template files: "<%apppath%>" the program
// folder, "<%syspath%>" the system folder, "<%winpath%>" the Windows folder,
// "<%propath%>" the program files folder, "<%docpath%>" the documents folder
// (each with a trailing "/").
#include <QString>

// Expands the macros in this order, every occurrence written in lower case
// (a macro in other capitals stays in the text); "<%docpath%>" only when
// documentsMacro is set.
QString GetRealFilePath(const QString& path, bool documentsMacro = true);
// The macros of template description files: all but "<%docpath%>".
QString ExpandPathMacros(const QString& text);
// A path from a file made on Windows or here, with "\" read as "/".
QString LocalPathText(const QString& path);
