#pragma once
// Outputs made beside the file the user named, so that a failed, stopped or
// abandoned output leaves an older file of that name as it was.
#include <QString>

// The file an output named fileName replaces: a symbolic link there (or a
// chain of them) is followed to the file it names, so that the link stays and
// names the new output, as a save through it does. A name that is no link
// gives itself (made absolute).
QString WrittenTarget(const QString& fileName);

// A new empty file of the caller's beside the file target's output replaces
// (WrittenTarget), hidden as TBesideFile's and ending in ext
// (".~NAME.partN.EXT"): where a part of an output is made, renamed over the
// target by the caller. Beside such a part (".~NAME.partM.EXT") another part
// of the same output is named so too, ".~NAME.partN.EXT", not after the
// part. "" when none can be made; reason then gets the system's words.
QString FreeFileBeside(const QString& target, const QString& ext, QString* reason = nullptr);

// The output file stands for: for a file made beside an output
// (".~NAME.partN.EXT", FreeFileBeside's or TBesideFile's) the output NAME.EXT
// beside it, whose name the user gave; any other file itself.
QString OutputOfSideFile(const QString& file);

// A side file (FreeFileBeside's) that could not take its target's name,
// kept for the user: moved to a visible free name beside the target, named as
// the target with a number ("show.avi" gives "show1734567890123.avi"), so
// that a message can send the user to it. The file's name afterwards (file
// itself when it could not be moved).
QString KeepFileBeside(const QString& file, const QString& target);

// A new file written beside its target and renamed over it once complete, so
// that a failed or cancelled output leaves the previous file as it was: every
// output the program makes in the user's place is made so. The file, hidden
// (".~NAME.partN.EXT"), is created empty and exclusively, and keeps the
// target's extension (writers choose their container by it). A target that is
// a symbolic link keeps the link: the file it names is replaced
// (WrittenTarget). Destroyed without Commit, the file is deleted.
class TBesideFile {
public:
    explicit TBesideFile(const QString& target);
    ~TBesideFile();
    TBesideFile(const TBesideFile&) = delete;
    TBesideFile& operator=(const TBesideFile&) = delete;

    // The name to write; empty when no file could be made beside the target
    // (ErrorText then holds the system's reason).
    const QString& FileName() const { return name_; }
    // Renames the file over the target; false (file deleted, ErrorText the
    // system's reason) when it fails.
    bool Commit();
    // Deletes the file.
    void Discard();
    QString ErrorText;

private:
    QString target_;
    QString name_;
};
