/*
 * Checks the settings helpers: values in the registry-like store and in ini files, the choice of
 * folders, temporary files and their clean-up list, and the functions that format sizes, shorten
 * paths and read file data. Much of this works on state outside the test, namely the store, the
 * files on disk and the list of temporary files. The tests therefore write or clear what they rely
 * on first, or compare with a count taken beforehand. Within a test the steps often build on each
 * other, so their order matters.
 */
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "album/Settings.h"
#include "tests/TestSupport.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// This is the result GetTempFolder must fall back to whenever the stored setting is not used.
QString SystemTemp()
{
    return PrivateTempFolder();
}

// Asks the store directly instead of GetTempFolder, which may itself drop the setting. The key is
// opened with false so that the question does not create it.
bool StoredTempPathExists()
{
    Registry reg;
    return reg.OpenKey(ProductRegKey + "Application", false) && reg.ValueExists("TempPath");
}

} // namespace

TEST(Settings, RegistryValuesLiveUnderTheProductKeyAndSurviveARestart)
{
    ASSERT_TRUE(WriteRegString("History", "AddPicture", QStringLiteral("/photos/相片.jpg")));
    ASSERT_TRUE(WriteRegInt("Application", "Min_DiskSize", 45));
    // An empty section means the product key itself, so Path lies beside the section keys and not
    // in one of them.
    ASSERT_TRUE(WriteRegString("", "Path", "/opt/qzalbum/qzalbum"));

    // What a later start of the program finds in the store.
    Registry reg;
    // The key is written out in full instead of using ProductRegKey. A changed constant would make
    // the program lose sight of settings already stored, and this line would then fail.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Quorvel Zeviz Udova Vavud\\History", false));
    EXPECT_EQ(reg.ReadString("AddPicture"), QStringLiteral("/photos/相片.jpg"));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Quorvel Zeviz Udova Vavud", false));
    EXPECT_EQ(reg.ReadString("Path"), "/opt/qzalbum/qzalbum");
    EXPECT_TRUE(reg.GetKeyNames().contains("History"));
    EXPECT_TRUE(reg.GetKeyNames().contains("Application"));

    // Section and value names are found whatever their letter case.
    EXPECT_EQ(ReadRegString("history", "addpicture", "x"), QStringLiteral("/photos/相片.jpg"));
    EXPECT_EQ(ReadRegInt("Application", "Min_DiskSize", 30), 45);
    EXPECT_EQ(ReadRegString("", "Path", ""), "/opt/qzalbum/qzalbum");
}

TEST(Settings, RegistryReadDefaults)
{
    // Text that is not wholly a number reads as 0: "12ab" gives neither 12 nor the default 30. The
    // default is used only when the value is empty or absent.
    ASSERT_TRUE(WriteRegString("Application", "Mixed", "12ab"));
    ASSERT_TRUE(WriteRegString("Application", "Empty", ""));
    ASSERT_TRUE(WriteRegString("Application", "Negative", "-7"));
    struct Case {
        const char* section;
        const char* ident;
        int expected;
    };
    for (const Case& c : {Case{"Application", "Mixed", 0},
                          Case{"Application", "Empty", 30},
                          Case{"Application", "Missing", 30},
                          Case{"NoSuchSection", "Min_DiskSize", 30},
                          Case{"Application", "Negative", -7}})
        EXPECT_EQ(ReadRegInt(c.section, c.ident, 30), c.expected) << c.ident;
    // A stored empty string cannot be told from a missing one through this function; both give the
    // default.
    EXPECT_EQ(ReadRegString("Application", "Empty", "def"), "def");
    EXPECT_EQ(ReadRegString("NoSuchSection", "X", "def"), "def");
}

TEST(Settings, DeletingValues)
{
    // Two values in one section and one in another show how far each deletion reaches.
    ASSERT_TRUE(WriteRegInt("ToolTips", "ShowAboutBack", 2));
    ASSERT_TRUE(WriteRegInt("ToolTips", "ShowAboutMask", 3));
    ASSERT_TRUE(WriteRegInt("Application", "UseSoundTip", 0));

    EXPECT_TRUE(DeleteRegValue("ToolTips", "ShowAboutBack"));
    // The default 0 differs from the stored 2, so reading 0 proves that the value is gone.
    EXPECT_EQ(ReadRegInt("ToolTips", "ShowAboutBack", 0), 0);
    EXPECT_EQ(ReadRegInt("ToolTips", "ShowAboutMask", 0), 3);

    EXPECT_TRUE(DeleteRegSectionValues("ToolTips"));
    EXPECT_EQ(ReadRegInt("ToolTips", "ShowAboutMask", 0), 0);
    EXPECT_EQ(ReadRegInt("Application", "UseSoundTip", 1), 0);  // other sections untouched
    // A section that does not exist counts as already cleared, not as a failure.
    EXPECT_TRUE(DeleteRegSectionValues("NeverWritten"));

    // Deleting from a missing section leaves the (empty) key, as the registry does.
    EXPECT_TRUE(DeleteRegValue("Fresh", "X"));
    EXPECT_TRUE(Registry().KeyExists(ProductRegKey + "Fresh"));
}

TEST(Settings, IniValues)
{
    const QString dir = MakeTestDir("settingsini");
    const QString ini = dir + "/qzalbum.ini";

    QString value;
    // The file does not exist yet, so both reads must give their defaults.
    ReadIniString("Application", "AutoScalePhoto", "1", value, ini);
    EXPECT_EQ(value, "1");
    EXPECT_EQ(ReadIniInt("Application", "ScaleFor2160P", 0, ini), 0);

    ASSERT_TRUE(WriteIniInt("Application", "AutoScalePhoto", 0, ini));
    ASSERT_TRUE(WriteIniString("Application", "Title", QStringLiteral("我的相册"), ini));
    EXPECT_EQ(ReadIniInt("Application", "AutoScalePhoto", 1, ini), 0);
    // Names in the ini file ignore letter case too. The raw bytes are checked afterwards because
    // the text must be in the local encoding, not merely survive a round trip.
    ReadIniString("application", "TITLE", "", value, ini);
    EXPECT_EQ(value, QStringLiteral("我的相册"));
    EXPECT_TRUE(ReadTestFile(ini).contains(EncodeLocal(QStringLiteral("我的相册"))));

    // Values and defaults are cut to 255 characters.
    const QString longText = QString(300, u'x');
    ASSERT_TRUE(WriteIniString("Application", "Long", longText, ini));
    ReadIniString("Application", "Long", "", value, ini);
    EXPECT_EQ(value, longText.left(255));
    ReadIniString("Application", "Missing", longText, value, ini);
    EXPECT_EQ(value.size(), 255);

    ASSERT_TRUE(WriteIniString("Application", "Bad", "3x", ini));
    // As in the registry, text with a stray letter gives 0, neither 3 nor the default 9.
    EXPECT_EQ(ReadIniInt("Application", "Bad", 9, ini), 0);

    // The length 35 is given explicitly because the leading zero byte would otherwise end the
    // text. The junk before the bracket keeps the first line from being a section header, so
    // AutoScalePhoto belongs to no section and the default 1 is expected.
    ASSERT_TRUE(WriteTestFile(dir + "/corrupt.ini", QByteArray("\0\1\2[Application]\nAutoScalePhoto=0\n\xFF", 35)));
    EXPECT_EQ(ReadIniInt("Application", "AutoScalePhoto", 1, dir + "/corrupt.ini"), 1);
}

TEST(Settings, SpecialAndWindowsFolders)
{
    QString path;
    // The two accepted numbers give folders taken from the environment, with a slash added.
    EXPECT_TRUE(GetSpecialFolderPath(28, path));
    EXPECT_EQ(path, QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/");
    EXPECT_TRUE(GetSpecialFolderPath(5, path));
    EXPECT_EQ(path, QString::fromLocal8Bit(qgetenv("XDG_DOCUMENTS_DIR")) + "/");
    // An unsupported number must also empty path, so a caller that ignores the result does not go
    // on with the previous folder.
    EXPECT_FALSE(GetSpecialFolderPath(0x14, path));
    EXPECT_TRUE(path.isEmpty());

    GetSystemFolder(path);
    EXPECT_TRUE(path.endsWith('/'));
    GetWindowsFolder(path);
    EXPECT_TRUE(path.endsWith('/'));

    Registry machine(RegRoot::HKEY_LOCAL_MACHINE);
    // Removes any stored ProgramFilesDir first, since it would hide the fallback /opt/. The value
    // is then written without a slash to show that one is added.
    machine.DeleteKey("\\Software\\Microsoft\\Windows\\CurrentVersion");
    GetProgramFilesFolder(path);
    EXPECT_EQ(path, "/opt/");
    ASSERT_TRUE(machine.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion", true));
    ASSERT_TRUE(machine.WriteString("ProgramFilesDir", "/usr/local"));
    GetProgramFilesFolder(path);
    EXPECT_EQ(path, "/usr/local/");
}

// Goes through the states of the TempPath setting one after another. Each step writes the setting
// it needs or relies on the one before having dropped it, so steps cannot be moved freely.
TEST(Settings, TempFolderChoice)
{
    const QString system = SystemTemp();
    ASSERT_FALSE(system.isEmpty());
    QString path;

    // No setting: the private temporary folder.
    ASSERT_TRUE(GetTempFolder(path));
    EXPECT_EQ(path, system);

    // A setting equal to the system folder is simply used.
    ASSERT_TRUE(WriteRegString("Application", "TempPath", system));
    ASSERT_TRUE(GetTempFolder(path));
    EXPECT_EQ(path, system);
    // The folder in use is the system one either way, so only this check shows that the setting
    // was kept.
    EXPECT_TRUE(StoredTempPathExists());

    // A chosen folder that exists (same file system, so as much room) is used
    // and gets its trailing slash.
    const QString chosen = MakeTestDir("chosen");
    ASSERT_TRUE(WriteRegString("Application", "TempPath", chosen));
    ASSERT_TRUE(GetTempFolder(path));
    EXPECT_EQ(path, chosen + "/");

    // A chosen folder that is gone: the system folder, and the setting is dropped.
    ASSERT_TRUE(QDir(chosen).removeRecursively());
    // The folder is gone but its parent is still there, which marks the setting as out of date.
    // The last step, where no part of the path exists, is the opposite case.
    ASSERT_TRUE(GetTempFolder(path));
    EXPECT_EQ(path, system);
    EXPECT_FALSE(StoredTempPathExists());

    // A setting naming a file, not a folder, is dropped the same way.
    const QString file = MakeTestDir("notafolder") + "/file";
    ASSERT_TRUE(WriteTestFile(file, "x"));
    ASSERT_TRUE(WriteRegString("Application", "TempPath", file));
    ASSERT_TRUE(GetTempFolder(path));
    EXPECT_EQ(path, system);
    EXPECT_FALSE(StoredTempPathExists());

    // Nothing of the setting exists (a drive that is not there): the system
    // folder, but the setting stays for when the drive comes back.
    ASSERT_TRUE(WriteRegString("Application", "TempPath", "no-such-drive/temp"));
    ASSERT_TRUE(GetTempFolder(path));
    EXPECT_EQ(path, system);
    EXPECT_TRUE(StoredTempPathExists());
}

TEST(Settings, TempFileTakesTheFirstFreeNameAndCreatesIt)
{
    QString folder;
    ASSERT_TRUE(GetTempFolder(folder));
    // Clears numbered files of earlier runs so that counting starts at 1. QDir::System is needed
    // to list broken links, such as the one this test leaves under number 4.
    for (const QString& old : QDir(folder).entryList({"~qzalbum*.tmp"}, QDir::Files | QDir::System))
        QFile::remove(folder + old);
    // Numbers 1 and 2 are taken by files that are not on the list, so 3 is the first free name.
    // Their content must stay as it is.
    ASSERT_TRUE(WriteTestFile(folder + "~qzalbum1.tmp", "other"));
    ASSERT_TRUE(WriteTestFile(folder + "~qzalbum2.tmp", "other"));
    const QString source = MakeTestDir("source") + "/photo.jpg";
    ASSERT_TRUE(WriteTestFile(source, QByteArray(1000, 'j')));

    QString temp;
    ASSERT_TRUE(GetTempFileFor(source, temp));
    EXPECT_EQ(temp, folder + "~qzalbum3.tmp");
    EXPECT_TRUE(QFileInfo(temp).isFile());
    // The new file has to be on the list, because clean-up deletes only what is listed.
    EXPECT_TRUE(TempFileList().contains(temp));
    EXPECT_EQ(ReadTestFile(folder + "~qzalbum1.tmp"), "other");

    // The next call never hands out the same name, even before anything is written
    // to it; a link planted under a free-looking name is skipped, not followed.
    const QString victim = MakeTestDir("victim") + "/target";
    // The target does not exist, so a plain existence test, which follows links, would call number
    // 4 free. Creating the file through the link would make the target, which the check on victim
    // below rules out.
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(folder + "~qzalbum4.tmp").constData()), 0);
    QString next;
    ASSERT_TRUE(GetTempFileFor(source, next));
    EXPECT_EQ(next, folder + "~qzalbum5.tmp");
    EXPECT_FALSE(QFile::exists(victim));

    // A source that does not exist needs only the spare room.
    ASSERT_TRUE(GetTempFileFor("/no/such/file.jpg", next));
    EXPECT_EQ(next, folder + "~qzalbum6.tmp");
}

TEST(Settings, TempFileListRules)
{
    const QString dir = MakeTestDir("templist");
    const QString a = dir + "/Copy.TMP";
    // The list is shared by the whole process and may hold entries of other tests, so sizes are
    // compared with this count.
    const qsizetype before = TempFileList().size();

    RegisterTempFile(a);
    RegisterTempFile(dir + "/copy.tmp");  // same name in other letters: nothing added
    EXPECT_EQ(TempFileList().size(), before + 1);
    // The spelling registered first is the one kept.
    EXPECT_EQ(TempFileList().last(), a);

    UnregisterTempFile(dir + "/COPY.tmp");  // a third spelling removes it
    EXPECT_EQ(TempFileList().size(), before);
    EXPECT_FALSE(TempFileList().contains(a, Qt::CaseInsensitive));
    // Removing an unlisted name must do nothing.
    UnregisterTempFile(dir + "/never-listed");
    EXPECT_EQ(TempFileList().size(), before);

    // Unregistering removes that entry and no other.
    RegisterTempFile(dir + "/b1");
    RegisterTempFile(dir + "/b2");
    UnregisterTempFile(dir + "/B1");
    // mid(before) skips the entries that were there already and leaves only those added here. Only
    // b2 may remain, although b1 was named in another case.
    EXPECT_EQ(TempFileList().mid(before), QStringList({dir + "/b2"}));
}

TEST(Settings, CleanUpDeletesOnlyListedFiles)
{
    const QString dir = MakeTestDir("cleanup");
    const QString listed = dir + "/~qzalbum1.tmp";
    const QString unlisted = dir + "/~qzalbum2.tmp";
    // The list matches names without regard to case, but deletion must use the exact path, since
    // this is a separate file where the file system distinguishes case.
    const QString differentCase = dir + "/~QZALBUM1.tmp";
    const QString target = dir + "/linked-target";
    const QString link = dir + "/link.tmp";
    const QString folder = dir + "/folder.tmp";
    for (const QString& f : {listed, unlisted, differentCase, target})
        ASSERT_TRUE(WriteTestFile(f, "x"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    // The inner folder makes folder.tmp non-empty, so a clean-up that removed listed folders with
    // their content would be noticed.
    ASSERT_TRUE(QDir().mkpath(folder + "/inside"));

    RegisterTempFile(listed);
    RegisterTempFile(link);
    RegisterTempFile(folder);
    // An entry whose file has already gone must not disturb the clean-up of the others.
    RegisterTempFile(dir + "/already-gone.tmp");
    const QStringList listBefore = TempFileList();

    DeleteRegisteredTempFiles();
    EXPECT_FALSE(QFile::exists(listed));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(target));          // a listed link goes, its target stays
    EXPECT_TRUE(QFile::exists(unlisted));
    EXPECT_TRUE(QFile::exists(differentCase));   // another file on Linux: not ours to delete
    EXPECT_TRUE(QFileInfo(folder + "/inside").isDir());
    EXPECT_EQ(TempFileList(), listBefore);       // the list stays
}

// Sizes are divided by 1024 until G, the largest unit, and zeros that carry no value are dropped.
// That also takes the 0 before the point, so 512 bytes are .5K and 0 bytes leave the bare unit.
TEST(Settings, FormatByteSizeTable)
{
    struct Case {
        std::int64_t size;
        const char* text;
    };
    // The unit is chosen before rounding: 1048575 / 1024 is 1023.999, which rounds to 1024K and
    // not 1M. As a float, 1073741823 becomes 1073741824 and so reaches G. K shows one decimal, as
    // 52 / 1024 = 0.0508 gives .1K, while G shows two: 10737418 is a hundredth of a GiB, hence
    // 5.01G.
    for (const Case& c : {Case{0, "K"},
                          Case{51, "K"},             // 0.0498 K
                          Case{52, ".1K"},           // 0.0508 K
                          Case{512, ".5K"},
                          Case{1000, "1K"},
                          Case{1024, "1K"},
                          Case{1536, "1.5K"},
                          Case{10240, "10K"},
                          Case{1048575, "1024K"},    // just below 1024 K stays in K
                          Case{1048576, "1M"},
                          Case{1572864, "1.5M"},
                          Case{1073741823, "1G"},    // single precision: the same number as 1 GiB
                          Case{1073741823 - 1024 * 1024, "1023M"},
                          Case{1073741824, "1G"},
                          Case{5905580032LL, "5.5G"},
                          Case{1288490189LL, "1.2G"},
                          Case{5368709120LL + 10737418, "5.01G"},
                          Case{1099511627776LL, "1024G"}})
        EXPECT_EQ(FormatByteSize(c.size).toStdString(), c.text) << c.size;
}

TEST(Settings, MakeRelativePathTable)
{
    // The base is the path of a file, so its last part is not counted as a folder.
    struct Case {
        const char* base;
        const char* target;
        const char* expected;
    };
    // One ../ is written for each folder of the base that the target does not share: home, u and
    // albums give three for /mnt/usb/x.jpg. If the first characters differ, as with c: and C:, no
    // relative path can be built and the target comes back unchanged. Backslash paths keep their
    // backslashes.
    for (const Case& c : {
             Case{"/home/u/albums/a.qzalbum", "/home/u/albums/x.jpg", "x.jpg"},
             Case{"/home/u/albums/a.qzalbum", "/home/u/albums/pics/x.jpg", "pics/x.jpg"},
             Case{"/home/u/albums/a.qzalbum", "/home/u/pics/x.jpg", "../pics/x.jpg"},
             Case{"/home/u/albums/a.qzalbum", "/mnt/usb/x.jpg", "../../../mnt/usb/x.jpg"},
             Case{"/home/U/a.qzalbum", "/home/u/x.jpg", "../u/x.jpg"},  // Linux names keep their case
             Case{"c:\\a\\b.qzalbum", "C:\\a\\x.jpg", "C:\\a\\x.jpg"},  // first characters differ
             Case{"c:\\a\\b.qzalbum", "c:\\a\\c\\x.jpg", "c\\x.jpg"},
             Case{"d:\\a\\b.qzalbum", "c:\\a\\x.jpg", "c:\\a\\x.jpg"},
             Case{"/a.qzalbum", "x", "x"},                              // too short
             Case{"/", "/x.jpg", "/x.jpg"},
             Case{"/home/a.qzalbum", "pics/x.jpg", "pics/x.jpg"},     // already relative
         })
        EXPECT_EQ(MakeRelativePath(c.base, c.target).toStdString(), c.expected) << c.base << " " << c.target;
}

TEST(Settings, ListingFiles)
{
    const QString dir = MakeTestDir("listing");
    for (const char* name : {"a.style", "B.STYLE", "c.txt", ".hidden.style"})
        ASSERT_TRUE(WriteTestFile(dir + "/" + name, "x"));
    // A folder whose name fits the mask shows that the attributes decide too, not the name alone.
    ASSERT_TRUE(QDir().mkpath(dir + "/folder.style"));

    // The stale entry must vanish, as ListFileNames replaces the content of the list.
    QStringList names = {"stale"};
    ListFileNames(dir + "/*.style", FaReadOnly | FaArchive, names);
    // Sorted because the order of a directory listing is not fixed; capitals come before small
    // letters.
    names.sort();
    EXPECT_EQ(names, QStringList({"B.STYLE", "a.style"}));

    ListFileNames(dir + "/*.style", FaReadOnly | FaHidden | FaSysFile | FaArchive, names);
    names.sort();
    EXPECT_EQ(names, QStringList({".hidden.style", "B.STYLE", "a.style"}));

    ListFileNames(dir + "/*.*", FaAnyFile, names);
    // Four files and the folder make five, so the entries "." and ".." are not among them.
    EXPECT_EQ(names.size(), 5);
    // An attribute mask of 0 still lists ordinary files; the question mark stands for one
    // character.
    ListFileNames(dir + "/?.txt", 0, names);
    EXPECT_EQ(names, QStringList({"c.txt"}));
    // A missing folder must clear the list too, not leave the names of the last search in it.
    ListFileNames(dir + "/missing/*.*", FaAnyFile, names);
    EXPECT_TRUE(names.isEmpty());

    // Paths are added to what the list holds; a Windows separator in the mask is accepted.
    QStringList paths = {"kept"};
    ListFilePaths(dir + "\\*.TXT", 0, paths);
    EXPECT_EQ(paths, QStringList({"kept", dir + "/c.txt"}));
}

TEST(Settings, FileSizesAndDates)
{
    const QString dir = MakeTestDir("sizes");
    const QString file = dir + "/f.bin";
    ASSERT_TRUE(WriteTestFile(file, QByteArray(1234, 'z')));
    EXPECT_EQ(GetFileSize64(file), 1234);
    EXPECT_EQ(GetFileSize32(file), 1234);
    EXPECT_EQ(GetFileSize64(dir + "/none"), 0);
    EXPECT_EQ(GetFileSize32(dir + "/none"), 0);
    // A folder has no file size here and gives 0, the same as a missing file.
    EXPECT_EQ(GetFileSize64(dir), 0);

    // 2009-06-15 13:45:31 local time: DOS date (29 << 9 | 6 << 5 | 15), time (13 << 11 | 45 << 5 | 15).
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so 109 and 5 mean June 2009. The DOS date counts
    // years from 1980, which gives the 29 below.
    when.tm_year = 109;
    when.tm_mon = 5;
    when.tm_mday = 15;
    when.tm_hour = 13;
    when.tm_min = 45;
    when.tm_sec = 31;
    // Lets mktime find out whether daylight saving applies, so the local time comes out as
    // 13:45:31 in any time zone.
    when.tm_isdst = -1;
    const std::time_t stamp = std::mktime(&when);
    struct utimbuf times{stamp, stamp};
    ASSERT_EQ(::utime(QFile::encodeName(file).constData(), &times), 0);
    // The date fills the upper 16 bits and the time the lower ones: 15055 * 65536 + 28079 =
    // 986672559. Seconds are stored in steps of two, so 31 becomes 15 and the odd second is lost.
    const std::int32_t expected = ((29 << 9 | 6 << 5 | 15) << 16) | (13 << 11 | 45 << 5 | 15);
    EXPECT_EQ(GetFileDosDate(file), expected);
    EXPECT_EQ(GetFileDosDate(dir + "/none"), 0);

    EXPECT_GT(GetPathDiskFree(dir), 0);
    // No part of this relative path exists, so there is no disk to ask; -1 keeps that apart from a
    // full disk, which has 0 bytes free.
    EXPECT_EQ(GetPathDiskFree("nothing-here/at/all"), -1);
}
