#pragma once
// The one rule for the name an output is written under. A name the user typed
// or chose keeps every character; the format's extension is added unless the
// name already ends with one of that format's extensions, in any case:
// "party 17.12.2026" becomes "party 17.12.2026.mp4", "party.MP4" stays as
// typed, "party" becomes "party.mp4". A name ending with the extension of
// another kind of file the program knows has it replaced: "clip.avi" saved as
// MP4 is "clip.mp4". Every writer of a file with an
// extension takes its name from here, whether the name was typed into a box,
// chosen in the save dialog or handed over by another form.
#include <QString>
#include <QStringList>

class QWidget;
enum class TWriter;

// name as its output is written: name itself when it ends, in any case, with
// one of the extensions of the format whose extension is ext (".mpg"): ext
// itself, the other spellings of that format (".mpeg", ".jpeg", ".html"...)
// and those the save dialog's filter offers (in either form
// platform/DialogFilter.h reads); else name with its last extension replaced
// by ext when that is one of a kind of file the program knows (".avi",
// ".html"), else name + ext, a final dot being the extension's own ("party."
// is "party.mp4"). LRC lyrics, plain text, keep a name ending ".txt". The
// file's name is what follows the last "/": "\" is part of it. An empty
// name, an empty ext, or a name that names no file (NamesNoFile) gives name
// as it stands. Taken again, the result gives itself.
QString OutputFileName(const QString& name, const QString& ext, const QString& filter = QString());

// Whether name leaves no file's name after its folder: it ends with "/", or
// with "/." or "/..". Such a name is refused as a folder's
// (FolderNameRefusalText), never given an extension.
bool NamesNoFile(const QString& name);
// "Cannot save as NAME: it names a folder, not a file."
QString FolderNameRefusalText(const QString& name);
// Whether name names no file; if so the refusal is told over owner in
// writer's name.
bool RefuseFolderName(QWidget* owner, TWriter writer, const QString& name);

// OutputFileName of what the user typed or chose, for writer about to write
// it. A name the rule changed (its extension added) under which a file stands
// is replaced only after the save dialog's question, asked in writer's name
// (ConfirmReplaceMadeNames). A name that names no file is refused in
// writer's name with FolderNameRefusalText. "" when chosen is "", is refused,
// or the user answers No.
QString TakeOutputName(QWidget* owner, TWriter writer, const QString& chosen, const QString& ext,
                       const QString& filter = QString());
