/*
 * Checks the settings registry by letting one Registry object write and another read, so a value
 * kept only in the first object's memory would fail the test. All of them go through the one store
 * file that Registry::StoreFileName() names; some tests delete their keys or replace that file
 * first to get a known start. Value names refer to the key an object opened last, so the order of
 * the OpenKey calls matters throughout.
 */
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The leading backslash makes the path start at the root whatever key is open; CurrentPath() gives
// it back without that backslash.
const QString ProductKey = QStringLiteral("\\Software\\Quorvel Zeviz Udova Vavud\\Application");

} // namespace

TEST(Registry, ValuesSurviveANewObjectInTheConfigFolder)
{
    {
        // The block ends this object's life before the file is looked at, so the second object can
        // have its values only from the store.
        Registry reg;
        ASSERT_TRUE(reg.OpenKey(ProductKey, true));
        EXPECT_EQ(reg.CurrentPath(), "Software\\Quorvel Zeviz Udova Vavud\\Application");
        ASSERT_TRUE(reg.WriteString("TempPath", "/data/tmp"));
        ASSERT_TRUE(reg.WriteString("UseSoundTip", "1"));
    }
    EXPECT_EQ(Registry::StoreFileName(),
              QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/qzalbum/registry.ini");
    EXPECT_TRUE(QFile::exists(Registry::StoreFileName()));

    Registry again;
    ASSERT_TRUE(again.OpenKey(ProductKey, false));
    EXPECT_EQ(again.ReadString("TempPath"), "/data/tmp");
    // The list is compared in order, but here the order of writing and the alphabetical order are
    // the same, so neither is pinned down.
    EXPECT_EQ(again.GetValueNames(), QStringList({"TempPath", "UseSoundTip"}));
}

TEST(Registry, AnyTextRoundTripsInNamesValuesAndKeyPaths)
{
    // Brackets, semicolon and equals sign have a meaning in an ini file. "%41" is the percent code
    // of "A", so a store that escapes with percent signs must escape the sign itself or this key
    // would come back as "Path [x] A ;=".
    const QString key = QStringLiteral("\\Software\\Quorvel图像处理系统\\Path [x] %41 ;=");
    const QStringList texts = {
        "",
        "C:\\Program Files\\Editor\\editor.exe",
        "two\r\nlines\nand a\ttab",
        "  blanks at both ends  ",
        "100% = %41 %%",
        QStringLiteral("中文值"),
        "[not a section]",
        "; not a comment",
        "@",
        QString(QChar(0)) + "nul",
    };
    // The empty name and "@" get different texts, "name 0" and "name 1", so they may not share one
    // entry in the file.
    const QStringList names = {"", "@", "a=b", "[x]", ";c", " spaced ", "100%", QStringLiteral("名字"), "line\nbreak"};
    {
        Registry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        for (int i = 0; i < texts.size(); ++i)
            ASSERT_TRUE(reg.WriteString(QStringLiteral("Value%1").arg(i), texts[i]));
        for (int i = 0; i < names.size(); ++i)
            ASSERT_TRUE(reg.WriteString(names[i], QStringLiteral("name %1").arg(i)));
    }
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(key, false));
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(reg.ReadString(QStringLiteral("Value%1").arg(i)), texts[i]) << i;
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(reg.ReadString(names[i]), QStringLiteral("name %1").arg(i)) << names[i].toStdString();
    // Listing the parent shows that key names, too, come back decoded and not as the file spells
    // them.
    ASSERT_TRUE(reg.OpenKey("\\Software", false));
    EXPECT_TRUE(reg.GetKeyNames().contains(QStringLiteral("Quorvel图像处理系统")));
}

TEST(Registry, KeysAndValueNamesIgnoreLetterCase)
{
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Maker\\Product", true));
    ASSERT_TRUE(reg.WriteString("Path", "one"));
    ASSERT_TRUE(reg.WriteString("PATH", "two"));
    // The second write replaced the value, but the name keeps the spelling it was first written
    // with.
    EXPECT_EQ(reg.GetValueNames(), QStringList({"Path"}));

    Registry other;
    ASSERT_TRUE(other.OpenKey("\\SOFTWARE\\maker\\PRODUCT", false));
    EXPECT_EQ(other.ReadString("path"), "two");
    EXPECT_TRUE(other.ValueExists("pAtH"));
    EXPECT_TRUE(other.KeyExists("\\software\\MAKER"));
}

TEST(Registry, KeyTree)
{
    Registry reg;
    // With false as its second argument OpenKey creates nothing: it fails, sets ErrorText, and the
    // key is still missing afterwards.
    EXPECT_FALSE(reg.OpenKey("\\Software\\Missing", false));
    EXPECT_FALSE(reg.ErrorText.isEmpty());
    EXPECT_FALSE(reg.KeyExists("\\Software\\Missing"));

    // Creating a key creates every key above it; relative paths start at the open key.
    ASSERT_TRUE(reg.OpenKey("\\Software\\A\\B", true));
    ASSERT_TRUE(reg.OpenKey("C1", true));
    EXPECT_EQ(reg.CurrentPath(), "Software\\A\\B\\C1");
    // The empty name is the key's default value.
    ASSERT_TRUE(reg.WriteString("", "default value"));
    ASSERT_TRUE(reg.OpenKey("\\Software\\A\\B\\C2\\", true));
    ASSERT_TRUE(reg.WriteString("V", "x"));
    // Doubled backslashes count as one, and the trailing one above adds no empty key, so both
    // paths lead into the same tree.
    ASSERT_TRUE(reg.OpenKey("\\\\Software\\\\A\\B", false));
    EXPECT_EQ(reg.GetKeyNames(), QStringList({"C1", "C2"}));
    EXPECT_TRUE(reg.KeyExists("C1"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\A"));

    // Deleting a key deletes its subtree and nothing beside it.
    ASSERT_TRUE(reg.OpenKey("\\Software\\A\\B2", true));
    // "B2" starts with the same text as "B": a delete that matched paths by bare prefix, without
    // the separator, would take it along.
    ASSERT_TRUE(reg.DeleteKey("\\Software\\A\\B"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\A\\B\\C2"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\A\\B"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\A\\B2"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\A"));
    EXPECT_FALSE(reg.DeleteKey("\\"));
}

TEST(Registry, ValuesAndRootsAreSeparate)
{
    Registry user;
    Registry machine(RegRoot::HKEY_LOCAL_MACHINE);
    // The results are ignored because the keys need not exist; this only clears what an earlier
    // run may have left in either root.
    user.DeleteKey("\\Software\\Same");
    machine.DeleteKey("\\Software\\Same");
    ASSERT_TRUE(user.OpenKey("\\Software\\Same", true));
    ASSERT_TRUE(user.WriteString("Dll", "user"));
    EXPECT_FALSE(machine.KeyExists("\\Software\\Same"));
    ASSERT_TRUE(machine.OpenKey("\\Software\\Same", true));
    ASSERT_TRUE(machine.WriteString("Dll", "machine"));
    EXPECT_EQ(user.ReadString("Dll"), "user");
    EXPECT_EQ(machine.ReadString("Dll"), "machine");

    ASSERT_TRUE(user.OpenKey("Child", true));
    ASSERT_TRUE(user.OpenKey("\\Software\\Same", false));
    ASSERT_TRUE(user.WriteString("Other", "1"));
    EXPECT_TRUE(user.DeleteValue("DLL"));
    EXPECT_FALSE(user.ValueExists("Dll"));
    // A missing value reads as an empty string, the same as a stored empty one; only ValueExists
    // tells them apart.
    EXPECT_EQ(user.ReadString("Dll"), "");
    EXPECT_TRUE(user.DeleteValue("Dll"));  // already gone

    // Deleting every value of a key keeps its subkeys.
    ASSERT_TRUE(user.DeleteAllValues());
    EXPECT_TRUE(user.GetValueNames().isEmpty());
    EXPECT_EQ(user.GetKeyNames(), QStringList({"Child"}));
    EXPECT_EQ(machine.ReadString("Dll"), "machine");
}

TEST(Registry, CorruptStoreReadsAsEmptyAndRecovers)
{
    QDir().mkpath(SettingsStoreFolder());
    QByteArray garbage;
    // 31 is odd, so each run of 256 steps gives every byte value once, zero bytes and line ends
    // included; 2048 bytes hold eight such runs.
    for (int i = 0; i < 2048; ++i)
        garbage.append(static_cast<char>((i * 31 + 7) & 0xFF));
    // A well-formed section amid the garbage: it must not be read either, as a corrupt store
    // counts as empty as a whole.
    garbage.insert(50, "\n[HKEY_CURRENT_USER\\Software\\X]\nA=1\n");
    ASSERT_TRUE(WriteTestFile(Registry::StoreFileName(), garbage));

    Registry reg;
    EXPECT_FALSE(reg.KeyExists("\\Software\\X"));
    EXPECT_EQ(reg.ReadString("A"), "");
    ASSERT_TRUE(reg.OpenKey("\\Software\\X", true));
    ASSERT_TRUE(reg.WriteString("A", "2"));
    Registry again;
    ASSERT_TRUE(again.OpenKey("\\Software\\X", false));
    EXPECT_EQ(again.ReadString("A"), "2");

    // Hand-edited lines that make no sense are skipped, the rest is read.
    ASSERT_TRUE(WriteTestFile(Registry::StoreFileName(),
                              "A=outside any key\n[NOT_A_ROOT\\Key]\nB=1\n[HKEY_CURRENT_USER\\Software\\X\n"
                              "[hkey_current_user\\Software\\X]\n =no name\nA = 3 \n"));
    // The object opened its key before the file was replaced, yet sees the new content. "A"
    // outside a section, the unknown root, the unclosed header and the line without a name are
    // dropped; the lower-case root is accepted, and "A = 3 " loses its blanks to give "3".
    EXPECT_EQ(again.ReadString("A"), "3");
    EXPECT_EQ(again.GetValueNames(), QStringList({"A"}));
}

TEST(Registry, AStoreBeyondTheLimitIsRefusedAndKept)
{
    QDir().mkpath(SettingsStoreFolder());
    QFile file(Registry::StoreFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit of 67,108,864.
    ASSERT_TRUE(file.resize(64 * 1024 * 1024 + 1)); // sparse: costs no disk
    file.close();
    Registry reg;
    EXPECT_FALSE(reg.OpenKey("\\Software\\X", true));
    EXPECT_FALSE(reg.WriteString("A", "1"));
    EXPECT_EQ(reg.ErrorText,
              "The settings store \"" + Registry::StoreFileName() + "\" is larger than 64 MiB and is not read.");
    // The refused write must leave the file as it was, not put a new small store in its place.
    EXPECT_EQ(QFileInfo(Registry::StoreFileName()).size(), 64 * 1024 * 1024 + 1);
    // Left behind, the file would make later tests on this store fail to open their keys.
    QFile::remove(Registry::StoreFileName());
}

TEST(Registry, ConcurrentWritersLoseNothing)
{
    // Several running instances write at once: every change is kept.
    constexpr int Writers = 4;
    constexpr int ValuesEach = 20;
    pid_t children[Writers];
    for (int w = 0; w < Writers; ++w) {
        // Real processes, not threads, each with a Registry of its own made after the fork. A
        // child reports only through its exit status, and _exit keeps it from running the parent's
        // exit handlers or going on with the remaining tests.
        children[w] = ::fork();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            Registry reg;
            bool ok = reg.OpenKey("\\Software\\Concurrent", true);
            // The names run from W0_0 to W3_19 and no two writers share one, so a change lost to
            // another writer shows as a count below 80.
            for (int i = 0; i < ValuesEach && ok; ++i)
                ok = reg.WriteString(QStringLiteral("W%1_%2").arg(w).arg(i), QString::number(i));
            ::_exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Concurrent", false));
    EXPECT_EQ(reg.GetValueNames().size(), Writers * ValuesEach);
}
