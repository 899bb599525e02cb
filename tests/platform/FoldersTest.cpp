/*
 * Checks the folder lookups, path splitting, private temporary folder, free space and exclusive
 * file creation against the real file system. Tests that need another environment change it
 * through a scoped object, which puts the old value back when its block ends. Permissions, owners
 * and links are read with the system's own stat calls, so the results do not rest on the functions
 * under test. The unchanged environment must already name the data, documents, settings and
 * temporary folders, without a trailing slash.
 */
#include "platform/Folders.h"
#include "tests/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // A null value removes the variable, while an empty one that is not null sets it to empty
    // text.
    ScopedEnv(const char* name, const QString& value) : name(name)
    {
        // The old text is copied before the change, because the pointer from getenv may no longer
        // hold it once the environment is altered.
        if (const char* old = std::getenv(name)) {
            hadOld = true;
            oldValue = old;
        }
        if (value.isNull())
            ::unsetenv(name);
        else
            ::setenv(name, QFile::encodeName(value).constData(), 1);
    }
    // A variable that was not set before is removed again instead of being left empty, since the
    // two can mean different things to a reader.
    ~ScopedEnv()
    {
        if (hadOld)
            ::setenv(name, oldValue.c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name;
    bool hadOld = false;
    std::string oldValue;
};

// The name the private folder takes first, made from the effective user id: user 1000 gets
// qzalbum-1000.
QString Own()
{
    return QStringLiteral("qzalbum-%1").arg(::geteuid());
}

} // namespace

TEST(Folders, SpecialFoldersFollowTheEnvironmentWithATrailingSlash)
{
    EXPECT_EQ(LocalAppDataFolder(), QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/");
    EXPECT_EQ(DocumentsFolder(), QString::fromLocal8Bit(qgetenv("XDG_DOCUMENTS_DIR")) + "/");
    EXPECT_EQ(SettingsStoreFolder(), QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/qzalbum/");

    const QString home = QDir::homePath();
    {
        // Three cases at once: an unset variable gives the default under the home folder, a
        // relative path is passed over for the default, and a value that already ends in a slash
        // gets no second one.
        ScopedEnv data("XDG_DATA_HOME", QString());
        ScopedEnv docs("XDG_DOCUMENTS_DIR", "relative/is/ignored");
        ScopedEnv config("XDG_CONFIG_HOME", "/some/config/");
        EXPECT_EQ(LocalAppDataFolder(), home + "/.local/share/");
        EXPECT_EQ(DocumentsFolder(), home + "/Documents/");
        EXPECT_EQ(SettingsStoreFolder(), "/some/config/qzalbum/");
    }

    const QString program = QCoreApplication::applicationDirPath() + "/";
    EXPECT_EQ(ProgramFolder(), program);
}

TEST(Folders, PathPieces)
{
    struct Case {
        QString in;
        QString path;
        QString name;
        QString ext;
    };
    // Both kinds of slash separate, and the last of either decides. The extension starts at the
    // last dot of the name alone, so the dot in /my.folder/ gives readme none; it is lowered while
    // the name keeps its case, as c.tar.GZ gives .gz.
    for (const Case& c : {Case{"/a/b/c.jpg", "/a/b/", "c.jpg", ".jpg"},
                          Case{"C:\\Photos\\x.JPEG", "C:\\Photos\\", "x.JPEG", ".jpeg"},
                          Case{"/a/b\\c.tar.GZ", "/a/b\\", "c.tar.GZ", ".gz"},
                          Case{"c.jpg", "", "c.jpg", ".jpg"},
                          Case{"/my.folder/readme", "/my.folder/", "readme", ""},
                          Case{"/a/", "/a/", "", ""}}) {
        EXPECT_EQ(ExtractFilePath(c.in), c.path) << c.in.toStdString();
        EXPECT_EQ(ExtractFileName(c.in), c.name) << c.in.toStdString();
        EXPECT_EQ(LowerFileExt(c.in), c.ext) << c.in.toStdString();
    }
    EXPECT_EQ(IncludeTrailingSlash("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingSlash("/a/"), "/a/");
    // Empty stays empty: a slash added here would turn no folder into the root.
    EXPECT_EQ(IncludeTrailingSlash(""), "");
}

TEST(Folders, PrivateTemporaryFolderIsOursAndClosed)
{
    const QString tmp = QString::fromLocal8Bit(qgetenv("TMPDIR"));
    const QString folder = PrivateTempFolder();
    EXPECT_EQ(folder, tmp + "/" + Own() + "/");
    struct stat st{};
    // lstat looks at the name itself, so a link to a folder would fail the check where stat would
    // pass it.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(PrivateTempFolder(), folder);  // the same folder on every call
}

TEST(Folders, PrivateTemporaryFolderRefusesANameTakenByOthers)
{
    struct Setup {
        const char* label;
        std::function<void(const QString& name, const QString& elsewhere)> make;
    };
    const Setup setups[] = {
        {"symlink", [](const QString& name, const QString& elsewhere) {
             ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(name).constData()), 0);
         }},
        {"file", [](const QString& name, const QString&) { ASSERT_TRUE(WriteTestFile(name, "x")); }},
        {"other owner", [](const QString& name, const QString&) {
             ASSERT_TRUE(QDir().mkpath(name));
             if (::geteuid() != 0 || ::chown(QFile::encodeName(name).constData(), 65534, 65534) != 0)
                 GTEST_SKIP() << "cannot give a folder to another user";
         }},
    };
    for (const Setup& s : setups) {
        const QString base = MakeTestDir(QStringLiteral("tmpbase"));
        const QString elsewhere = MakeTestDir(QStringLiteral("elsewhere"));
        const QString name = base + "/" + Own();
        s.make(name, elsewhere);
        // A skip or a failed assertion inside the lambda leaves only the lambda, so the test has
        // to ask here and stop by itself. The case that can skip is last in the table, and the
        // others have run by then.
        if (::testing::Test::IsSkipped())
            return;
        // Set inside the loop, so TMPDIR is back to its old value before the next setup. The
        // folder returned must lie under this base even though an earlier call answered for
        // another TMPDIR.
        ScopedEnv env("TMPDIR", base);

        const QString folder = PrivateTempFolder();
        ASSERT_FALSE(folder.isEmpty()) << s.label;
        // With the plain name taken, the folder is made beside it, under the same name followed by
        // a dot and more text.
        EXPECT_NE(folder, name + "/") << s.label;
        EXPECT_TRUE(folder.startsWith(base + "/" + Own() + ".")) << folder.toStdString();
        struct stat st{};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << s.label;
        EXPECT_EQ(st.st_uid, ::geteuid()) << s.label;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << s.label;
        // Had the symlink been followed, something could have been put into the folder it points
        // to.
        EXPECT_TRUE(QDir(elsewhere).isEmpty()) << s.label;
        EXPECT_EQ(PrivateTempFolder(), folder) << s.label;  // kept for the rest of the run
    }
}

TEST(Folders, FreeSpaceOfTheNearestExistingPart)
{
    const QString dir = MakeTestDir(QStringLiteral("free"));
    const qint64 free = PathFreeSpace(dir);
    EXPECT_GT(free, 0);
    // A path not made yet is measured at its nearest existing parent, here dir, which also puts
    // the two on one file system.
    EXPECT_GT(PathFreeSpace(dir + "/not/yet/made"), 0);
    EXPECT_TRUE(SameFileSystem(dir, dir + "/not/yet/made"));
    EXPECT_GT(PathFreeSpace("/"), 0);
    EXPECT_EQ(PathFreeSpace(""), -1);
    EXPECT_EQ(PathFreeSpace("no-such-relative-folder/x"), -1);
    // A drive path has no meaning here: it is a relative name of which no part exists, and gives
    // -1 like the one above.
    EXPECT_EQ(PathFreeSpace("Z:\\Windows\\Temp\\"), -1);
    EXPECT_FALSE(SameFileSystem(dir, ""));
}

TEST(Folders, ExclusiveCreationNeverTakesAnExistingName)
{
    const QString dir = MakeTestDir(QStringLiteral("excl"));
    const QString name = dir + "/a.tmp";
    EXPECT_EQ(CreateFileExclusive(name), ExclusiveCreate::Created);
    EXPECT_EQ(QFileInfo(name).size(), 0);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_TRUE(WriteTestFile(name, "keep"));
    EXPECT_EQ(CreateFileExclusive(name), ExclusiveCreate::Exists);
    EXPECT_EQ(ReadTestFile(name), "keep");

    // A link planted under the name is not followed.
    const QString victim = dir + "/victim";
    const QString link = dir + "/b.tmp";
    // The link's target does not exist, so a plain creating open would go through the link and
    // make victim; the name must count as taken instead.
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(CreateFileExclusive(link), ExclusiveCreate::Exists);
    EXPECT_FALSE(QFile::exists(victim));

    QString error;
    // A missing parent folder is Failed and not Exists, so a caller that tries other names on
    // Exists can tell that another name would not help.
    EXPECT_EQ(CreateFileExclusive(dir + "/missing/c.tmp", &error), ExclusiveCreate::Failed);
    EXPECT_FALSE(error.isEmpty());

    // A name the system would cut at its NUL makes no file at all.
    error.clear();
    // QString carries the NUL and the x after it, but a C string ends at the NUL, so the system
    // would be asked for d.mp3.
    EXPECT_EQ(CreateFileExclusive(dir + QStringLiteral("/d.mp3") + QChar(0) + QStringLiteral("x"), &error),
              ExclusiveCreate::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("NUL"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir + "/d.mp3"));
}
