#pragma once
// Names of our own in the temporary folder.
#include <QString>
#include <QStringList>

// The first name GetTempFolder + "~tmp" + n + ext (n = 0 to 1,000) that is
// free, created empty so that nobody else takes it, and registered for
// deletion at exit. False (and "") when there is no temporary folder or no
// name of ours could be made: a name somebody else owns is never handed out.
bool NewTempFileName(const QString& ext, QString& fileName);

// Files of ours made for one piece of work (a video's copies of its music
// and lyrics), deleted together when the work ends, or when this goes.
class TTempCopies {
public:
    TTempCopies() = default;
    ~TTempCopies() { Drop(); }
    TTempCopies(const TTempCopies&) = delete;
    TTempCopies& operator=(const TTempCopies&) = delete;

    // A new name of ours (NewTempFileName), kept for Drop; "" when none.
    QString New(const QString& ext);
    // Keeps a file of ours made elsewhere for Drop.
    void Add(const QString& fileName) { files_ << fileName; }
    // Deletes every file kept and takes its name off the clean-up at exit.
    void Drop();

private:
    QStringList files_;
};
