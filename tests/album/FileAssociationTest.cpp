/*
 * Checks how RegisterAlbumFileType() makes the program the default for album files, working on the
 * MIME package, mimeapps.list and the desktop entry. Each test starts and ends with all three
 * removed, so one that needs the extension to be known calls DeclareType() first. The function's
 * return value is expected to tell whether it changed the default.
 */
#include "album/FileAssociation.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString DataHome() { return IncludeTrailingSlash(LocalAppDataFolder()); }
// Clean() deletes files under this folder and DataHome(), so a run needs both pointed at a scratch
// location. An unset variable has no fallback here.
QString ConfigHome() { return IncludeTrailingSlash(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))); }
QString MimeApps() { return ConfigHome() + QStringLiteral("mimeapps.list"); }
QString DesktopEntry() { return DataHome() + QStringLiteral("applications/qzalbum_auto_open.desktop"); }
QString Package() { return DataHome() + QStringLiteral("mime/packages/qzalbum.xml"); }

class FileAssociationTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        QFile::remove(MimeApps());
        QFile::remove(DesktopEntry());
        QFile::remove(Package());
    }
    // Writes the package XML only and builds no MIME database, so the type has to be found from
    // the XML.
    static void DeclareType()
    {
        QDir().mkpath(DataHome() + QStringLiteral("mime/packages"));
        ASSERT_TRUE(WriteTestFile(Package(),
                                  "<?xml version=\"1.0\"?>\n"
                                  "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                  "  <mime-type type=\"application/x-qzalbum\">\n"
                                  "    <glob pattern=\"*.qzalbum\"/>\n"
                                  "  </mime-type>\n"
                                  "</mime-info>\n"));
    }
};

TEST_F(FileAssociationTest, NothingIsWrittenWhenTheExtensionIsNotRegistered)
{
    EXPECT_FALSE(RegisterAlbumFileType(QStringLiteral("/opt/qz/qzalbum")));
    EXPECT_FALSE(QFile::exists(MimeApps()));
    EXPECT_FALSE(QFile::exists(DesktopEntry()));
}

TEST_F(FileAssociationTest, RepairsTheDefaultOnlyWhenItIsNotOurs)
{
    DeclareType();
    EXPECT_EQ(RegisteredAlbumMimeType(), QStringLiteral("application/x-qzalbum"));
    IniFile(MimeApps()).WriteString(QStringLiteral("Default Applications"), QStringLiteral("application/x-qzalbum"),
                                    QStringLiteral("other.desktop;"));

    // This path needs escaping twice: within the quoted argument each quote and dollar gets a
    // backslash, then the entry's string rules double that backslash. Icon is a plain value and
    // keeps the path unquoted.
    const QString program = QStringLiteral("/opt/my \"qz\" $dir/qzalbum");
    EXPECT_TRUE(RegisterAlbumFileType(program));
    EXPECT_EQ(IniFile(MimeApps()).ReadString(QStringLiteral("Default Applications"),
                                             QStringLiteral("application/x-qzalbum"), QString()),
              QStringLiteral("qzalbum_auto_open.desktop;"));
    const QString entry = QString::fromUtf8(ReadTestFile(DesktopEntry()));
    // The Exec line keeps a path with blanks, quotes and dollars as one argument.
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"/opt/my \\\\\"qz\\\\\" \\\\$dir/qzalbum\" %f\n")))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("Icon=/opt/my \"qz\" $dir/album.ico\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("MimeType=application/x-qzalbum;\n")));

    // Already ours: nothing is written again.
    QFile::remove(DesktopEntry());
    // Still false with the entry gone: the default in mimeapps.list decides, not whether the entry
    // exists.
    EXPECT_FALSE(RegisterAlbumFileType(program));
    EXPECT_FALSE(QFile::exists(DesktopEntry()));
}

} // namespace
