// Outputs made in private (a temporary file renamed over the target, or a
// copy of one) end with the permissions a plain write of the target gives.
#include "platform/OutputFileMode.h"

#include "platform/Folders.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cstdio>
#include <functional>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Takes an existing target's place in one step, where QFile::rename would refuse to overwrite it.
bool Rename(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The ways the program's writers make an output in private, each ending with
// the bytes "data" at target.
struct Writer {
    const char* name;
    std::function<bool(const QString& target)> write;
};

// Built once and used by both tests. Each writer returns false at its first failed step, and the
// tests then stop.
const std::vector<Writer>& Writers()
{
    static const std::vector<Writer> writers{
        {"temporary file beside, renamed",
         [](const QString& target) {
             // Made beside the target so that both are on one file system, since a rename cannot
             // cross to another.
             QTemporaryFile part(target + QStringLiteral(".XXXXXX.part"));
             if (!part.open() || part.write("data") != 4)
                 return false;
             part.close();
             // The rename takes the file away from this name, so the destructor must not try to
             // delete it.
             part.setAutoRemove(false);
             // The mode is set before the rename: the target never shows up with the private mode,
             // and an older target is still there to take the permissions from.
             return GivePlainWriteMode(part.fileName(), target) && Rename(part.fileName(), target);
         }},
        {"exclusive side file, renamed",
         [](const QString& target) {
             const QString side = target + QStringLiteral(".~side");
             QFile file(side);
             // The order matters: the exclusive creation must succeed first, so a side file left
             // by someone else is refused and not written over. The open then only empties the
             // file just made.
             if (CreateFileExclusive(side) != ExclusiveCreate::Created || !file.open(QIODevice::WriteOnly)
                 || file.write("data") != 4)
                 return false;
             file.close();
             return GivePlainWriteMode(side, target) && Rename(side, target);
         }},
        {"copy of a private temporary file",
         [](const QString& target) {
             QTemporaryFile temp(PrivateTempFolder() + QStringLiteral("copy-XXXXXX"));
             if (!temp.open() || temp.write("data") != 4)
                 return false;
             temp.close();
             // With the old file gone the copy is a new file, so its mode follows the umask and
             // not the old permissions.
             QFile::remove(target);
             return CopyAsPlainWrite(temp.fileName(), target);
         }},
        {"save file",
         [](const QString& target) {
             QSaveFile file(target);
             // QSaveFile writes to a temporary file, and only commit puts it under the target's
             // name; after a failed write the target stays as it was.
             return file.open(QIODevice::WriteOnly) && file.write("data") == 4 && file.commit();
         }},
    };
    return writers;
}

} // namespace

TEST(OutputFileMode, NewOutputsGetWhatAPlainWriteGivesUnderTheUmask)
{
    const QString dir = MakeTestDir(QStringLiteral("outputmode"));
    struct Mask {
        unsigned mask;
        unsigned mode;
    };
    // A plain write asks for 0666 and the umask takes bits away: 0666 without 027 leaves 0640.
    for (const Mask m : {Mask{022, 0644}, {027, 0640}, {077, 0600}}) {
        SCOPED_TRACE(m.mask);
        const ScopedUmask creationMask(m.mask);
        EXPECT_EQ(FileCreationMask(), m.mask);
        // No file has this name, so the answer is the mode of a new file.
        EXPECT_EQ(PlainWriteMode(dir + QStringLiteral("/none")), m.mode);
        for (const Writer& w : Writers()) {
            // The mask, in octal, is part of the name, so each round writes a new file. One left
            // from the round before would hand on its own permissions.
            const QString target = dir + QStringLiteral("/%1-%2").arg(QString::fromLatin1(w.name)).arg(m.mask, 0, 8);
            ASSERT_TRUE(w.write(target)) << w.name;
            EXPECT_EQ(FilePermissions(target), m.mode) << w.name;
            EXPECT_EQ(ReadTestFile(target), QByteArray("data")) << w.name;
        }
    }
}

// A plain write keeps the permissions of the file it writes over.
TEST(OutputFileMode, AReplacedOutputKeepsThePermissionsOfTheFileItReplaces)
{
    const QString dir = MakeTestDir(QStringLiteral("outputmodeold"));
    // A new file would get 0644 under this mask, so the 0640 expected below can only come from the
    // replaced file.
    const ScopedUmask creationMask(022);
    for (const Writer& w : Writers()) {
        if (QByteArray(w.name).startsWith("copy"))
            continue;  // a copy is made where the old file was removed
        const QString target = dir + QStringLiteral("/") + QString::fromLatin1(w.name);
        ASSERT_TRUE(WriteTestFile(target, "old"));
        // chmod is not subject to the umask, so the old file has exactly this mode.
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        ASSERT_TRUE(w.write(target)) << w.name;
        EXPECT_EQ(FilePermissions(target), 0640u) << w.name;
        EXPECT_EQ(ReadTestFile(target), QByteArray("data")) << w.name;
    }
}
