#pragma once
// Where the files that a template names are found: names of the program's
// "Embellishment" folder and album photos ("Photo #3") stay as they are, path
// macros are expanded, and a file is looked for as named, beside the template,
// in the folder of the file the user located last and in the program folder;
// when all fail the user is asked to locate it.
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

// The template being read (set at the start of every load) and the last file
// the user located by hand; both kept until the program ends, so a folder
// located once serves later loads too.
extern QString CurrentTemplateFile;
extern QString LastLocatedFile;

struct TTempletPathContext {
    QString ProgramFolder;   // with a trailing separator; holds "Embellishment/"
    // The Yes/No question for a file that cannot be found; no answer = No.
    std::function<bool(const QString& question)> AskLocate;
    // The open dialog with this filter ("*.ext|*.ext") and proposed file
    // name; the chosen file, "" when cancelled.
    std::function<QString(const QString& filter, const QString& fileName)> Locate;
    // What the user answered for each missing file while one template loads:
    // the file located, or "" for No or a cancelled dialog. A file the load
    // names again is not asked about again. None: every search may ask.
    std::shared_ptr<QHash<QString, QString>> Answers;
};

// The question asked for a missing file.
QString MissingTempletFileQuestion(const QString& path);

// The path under which a file named in a template can be opened, or the name
// itself where it is no path; may ask (through the context's hooks).
QString ResolveTempletPath(const QString& path, const TTempletPathContext& context);

// True for an album photo's name ("Photo #" and a number).
bool IsPhotoCaption(const QString& caption);
// True for a path with a drive letter or a root: "C:\..." or "/...".
bool IsFullTempletPath(const QString& path);
