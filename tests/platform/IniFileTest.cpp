/*
 * Checks IniFile against real files on disk. A test picks a path with NewIniName, usually puts
 * known bytes there, reads and writes through one or more IniFile objects, and then compares
 * values, raw bytes or both. The raw bytes matter because line ends and comment lines do not show
 * in the values read back. Expected text in other encodings is built here or by the codec helpers,
 * not by IniFile, so a fault in its own encoding cannot cancel itself out. The tests that expect a
 * refusal also check what is left at the path afterwards.
 */
#include "platform/IniFile.h"
#include "tests/TestSupport.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Only builds the path and does not create the file, so a test can begin with a missing file,
// write its own bytes there or put a folder in its place.
QString NewIniName(const QString& name = QStringLiteral("settings.ini"))
{
    return MakeTestDir(QStringLiteral("ini")) + u'/' + name;
}

// Puts the byte order mark first, then two bytes for each UTF-16 unit: U+76F8 becomes F8 76 when
// little, 76 F8 when not. A character outside the basic plane is two units and comes out as its
// surrogate pair, in order.
QByteArray Utf16(const QString& text, bool little)
{
    // Neither mark holds a zero byte, so building the array from a C string takes both bytes.
    QByteArray out(little ? "\xFF\xFE" : "\xFE\xFF");
    for (QChar c : text) {
        const char lo = static_cast<char>(c.unicode() & 0xFF);
        const char hi = static_cast<char>(c.unicode() >> 8);
        out.append(little ? lo : hi);
        out.append(little ? hi : lo);
    }
    return out;
}

QString ExtractDir(const QString& fileName)
{
    return QFileInfo(fileName).absolutePath();
}

} // namespace

TEST(IniFile, ValuesSurviveANewObjectAndTheFileIsWindowsText)
{
    const QString name = NewIniName();
    {
        IniFile ini(name);
        EXPECT_TRUE(ini.WriteString("Application", "Title", "My album"));
        EXPECT_TRUE(ini.WriteInteger("Application", "AutoScalePhoto", 0));
        EXPECT_TRUE(ini.WriteString("Other", "Path", "C:\\Photos\\a.jpg"));
    }
    // The writing object is gone by now, so these values can only come from the file.
    const IniFile again(name);
    EXPECT_EQ(again.ReadString("Application", "Title", "x"), "My album");
    // The default differs from the stored 0, so a lost key would show as 1.
    EXPECT_EQ(again.ReadInteger("Application", "AutoScalePhoto", 1), 0);
    EXPECT_EQ(again.ReadString("Other", "Path", ""), "C:\\Photos\\a.jpg");
    // Pins the layout: keys in the order written, no blank line between sections, CR LF after the
    // last line too, and backslashes stored singly without escaping.
    EXPECT_EQ(ReadTestFile(name),
              QByteArray("[Application]\r\nTitle=My album\r\nAutoScalePhoto=0\r\n"
                         "[Other]\r\nPath=C:\\Photos\\a.jpg\r\n"));
    EXPECT_EQ(again.ReadSections(), QStringList({"Application", "Other"}));
    // The section is found whatever its case, while the key names come back in the case they were
    // written in.
    EXPECT_EQ(again.ReadSection("application"), QStringList({"Title", "AutoScalePhoto"}));
}

TEST(IniFile, MissingOrGarbageFileGivesDefaults)
{
    const QString missing = NewIniName();
    const IniFile none(missing);
    EXPECT_EQ(none.ReadString("Application", "Key", "def"), "def");
    EXPECT_EQ(none.ReadInteger("Application", "Key", 7), 7);
    EXPECT_TRUE(none.ReadSections().isEmpty());
    EXPECT_FALSE(QFile::exists(missing));  // reading never creates the file

    const QString garbage = NewIniName();
    QByteArray bytes;
    // 7919 is odd, so the low byte runs through all 256 values every 256 steps, zero bytes
    // included. The first byte is 13, so the data does not begin with a byte order mark.
    for (int i = 0; i < 4096; ++i)
        bytes.append(static_cast<char>((i * 7919 + 13) & 0xFF));
    // A well-formed section amid the noise: a reader that merely skipped bad lines would return 5.
    // The expected default of 3 shows that the file is disregarded as a whole.
    bytes.insert(100, "\n[Application]\nKey=5\n");
    ASSERT_TRUE(WriteTestFile(garbage, bytes));
    IniFile bad(garbage);
    EXPECT_EQ(bad.ReadInteger("Application", "Key", 3), 3);
    EXPECT_FALSE(bad.ValueExists("Application", "Key"));
    // A write starts the file afresh.
    EXPECT_TRUE(bad.WriteInteger("Application", "Key", 9));
    // Nothing of the old bytes is carried over into the new file.
    EXPECT_EQ(ReadTestFile(garbage), QByteArray("[Application]\r\nKey=9\r\n"));
}

TEST(IniFile, WindowsRulesForNamesValuesAndComments)
{
    const QString name = NewIniName();
    ASSERT_TRUE(WriteTestFile(name, "; settings\n"
                                    "  [ Application ]  \n"
                                    "  Title  =  a = b  \n"
                                    ";Hidden=1\n"
                                    "Empty=\n"
                                    "no equals sign here\n"
                                    "\n"
                                    "[Next]\n"
                                    "Key=1\n"));
    IniFile ini(name);
    // Only the first equals sign splits the line. Spaces around the name and at both ends of the
    // value go, those inside the value stay: "  Title  =  a = b  " gives "a = b".
    EXPECT_EQ(ini.ReadString("APPLICATION", "title", "x"), "a = b");
    EXPECT_EQ(ini.ReadString("application", "Empty", "x"), "");  // present but empty: not the default
    EXPECT_FALSE(ini.ValueExists("Application", "Hidden"));
    EXPECT_FALSE(ini.ValueExists("Application", "no equals sign here"));
    EXPECT_EQ(ini.ReadSection("Application"), QStringList({"Title", "Empty"}));

    // A new key goes to the end of its section, before the blank line; every
    // other line stays as it was.
    EXPECT_TRUE(ini.WriteString("application", "Added", "  new  "));
    // The changed line keeps the file's spelling "Title", not the caller's "TITLE", and loses its
    // padding; the padded section header above it is not touched.
    EXPECT_TRUE(ini.WriteString("APPLICATION", "TITLE", "changed"));
    EXPECT_EQ(ReadTestFile(name), QByteArray("; settings\r\n"
                                             "  [ Application ]  \r\n"
                                             "Title=changed\r\n"
                                             ";Hidden=1\r\n"
                                             "Empty=\r\n"
                                             "no equals sign here\r\n"
                                             "Added=new\r\n"
                                             "\r\n"
                                             "[Next]\r\n"
                                             "Key=1\r\n"));
}

TEST(IniFile, NamesThatCannotBeStoredAreRefusedAndLineBreaksCut)
{
    const QString name = NewIniName();
    IniFile ini(name);
    // Each of these names would read back as something else: a bracket ends the header early, an
    // equals sign cuts the key short, and a line break starts another line.
    EXPECT_FALSE(ini.WriteString("", "Key", "1"));
    EXPECT_FALSE(ini.WriteString("Sec]tion", "Key", "1"));
    EXPECT_FALSE(ini.WriteString("Section", "Ke=y", "1"));
    EXPECT_FALSE(ini.WriteString("Section", "Key\nInjected", "1"));
    EXPECT_FALSE(ini.ErrorText.isEmpty());
    // A refused write does not even create an empty file.
    EXPECT_FALSE(QFile::exists(name));

    // A value cannot carry a second line into the file.
    EXPECT_TRUE(ini.WriteString("Section", "Key", "first\r\n[Evil]\r\nKey=2"));
    EXPECT_EQ(ini.ReadString("Section", "Key", ""), "first");
    EXPECT_EQ(ini.ReadSections(), QStringList({"Section"}));
}

// Lines end at CR LF, LF or a lone CR, however they are mixed; a value
// written with a line break in it keeps its first line, which is what the
// next read sees, and a file rewritten in place ends every line in CR LF.
TEST(IniFile, EveryLineEndReadsAliveAndWrittenValuesHoldNoBreak)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Every case holds the same section and values, so one set of expectations serves them all.
    // The mixed one has no line end after its last line, which must still be read.
    const Case cases[] = {
        {"crlf", "[S]\r\nA=1\r\nB=two\r\n"},
        {"lf", "[S]\nA=1\nB=two\n"},
        {"cr", "[S]\rA=1\rB=two\r"},
        {"mixed", "[S]\r\nA=1\rB=two"},
        {"blank lines", "\r\r[S]\n\r\nA=1\r\rB=two\n\n"},
    };
    for (const Case& c : cases) {
        const QString name = NewIniName();
        ASSERT_TRUE(WriteTestFile(name, c.bytes));
        // Both modes only read here, so they see the same untouched bytes; the write comes after
        // the loop.
        for (IniWriteMode mode : {IniWriteMode::WriteThrough, IniWriteMode::Buffered}) {
            const IniFile ini(name, IniDuplicates::FirstWins, mode);
            EXPECT_EQ(ini.ReadSection("S"), QStringList({"A", "B"})) << c.name;
            EXPECT_EQ(ini.ReadString("S", "A", ""), "1") << c.name;
            EXPECT_EQ(ini.ReadString("S", "B", ""), "two") << c.name;
        }
        IniFile ini(name);
        ASSERT_TRUE(ini.WriteString("S", "A", "x\ry")) << c.name;
        EXPECT_EQ(ini.ReadString("S", "A", ""), "x") << c.name;
        EXPECT_EQ(ini.ReadString("S", "B", ""), "two") << c.name;
        const QByteArray written = ReadTestFile(name);
        // With every CR LF pair taken out, a CR or LF still present must have stood alone. The
        // copy is needed because replace changes the array it is called on.
        EXPECT_FALSE(QByteArray(written).replace("\r\n", "").contains('\r')) << c.name;
        EXPECT_FALSE(QByteArray(written).replace("\r\n", "").contains('\n')) << c.name;
    }

    // A key after a lone CR in a value line is a key of its own, and the
    // value before it ends there.
    const QString name = NewIniName();
    ASSERT_TRUE(WriteTestFile(name, "[S]\r\nTip=hello\rHidden=1\r\n"));
    IniFile ini(name);
    EXPECT_EQ(ini.ReadString("S", "Tip", ""), "hello");
    EXPECT_EQ(ini.ReadInteger("S", "Hidden", 0), 1);
}

TEST(IniFile, DuplicateKeysAndSections)
{
    // The third section has the same name as the first but for case. FirstWins sees only the first
    // of them, so More is unknown to it; LastWins sees the keys of both, with Key listed once.
    const QByteArray text = "[A]\nKey=first\nKey=second\n[B]\nOther=1\n[a]\nKey=third\nMore=x\n";
    struct Case {
        IniDuplicates policy;
        const char* read;
        QStringList keys;
    };
    for (const Case& c : {Case{IniDuplicates::FirstWins, "first", {"Key"}},
                          Case{IniDuplicates::LastWins, "third", {"Key", "More"}}}) {
        const QString name = NewIniName();
        ASSERT_TRUE(WriteTestFile(name, text));
        IniFile ini(name, c.policy);
        EXPECT_EQ(ini.ReadString("a", "KEY", ""), c.read);
        EXPECT_EQ(ini.ReadSection("A"), c.keys);
        // A write changes the occurrence a read sees.
        EXPECT_TRUE(ini.WriteString("A", "Key", "new"));
        EXPECT_EQ(ini.ReadString("A", "Key", ""), "new");
        // The write changed one line in place: the other two occurrences remain and no fourth was
        // added.
        EXPECT_EQ(ReadTestFile(name).count("Key="), 3);
        // Deleting removes every occurrence.
        EXPECT_TRUE(ini.DeleteKey("A", "key"));
        // Had only the occurrence in use been removed, an older duplicate would now show through,
        // such as "second" under FirstWins.
        EXPECT_FALSE(ini.ValueExists("A", "Key"));
        // Counts in the raw file because FirstWins does not read the later section, yet its Key
        // must be gone as well.
        EXPECT_EQ(ReadTestFile(name).count("Key="), 0);
        EXPECT_EQ(ini.ReadString("B", "Other", ""), "1");
    }
}

TEST(IniFile, ReadIntegerRules)
{
    const QString name = NewIniName();
    ASSERT_TRUE(WriteTestFile(name, "[S]\nDec=-12\nHex=0x1F\nDollar=$10\nBad=12ab\nEmpty=\nBig=99999999999\n"));
    const IniFile ini(name);
    struct Case {
        const char* key;
        int expected;
    };
    // The default 5 is no prefix or part of a stored number, so it marks a refusal: "12ab" is not
    // read as 12, and 99999999999, beyond the 32-bit range, is not wrapped or capped. An empty
    // value also gives the default here, unlike ReadString.
    for (const Case& c : {Case{"Dec", -12}, {"Hex", 31}, {"Dollar", 16}, {"Bad", 5}, {"Empty", 5}, {"Big", 5}, {"None", 5}})
        EXPECT_EQ(ini.ReadInteger("S", c.key, 5), c.expected) << c.key;
}

TEST(IniFile, EncodingsAreKeptAndNewFilesAreGb18030)
{
    const QString old = QStringLiteral("相册标题");
    const QString added = QStringLiteral("新的值 ü");
    const QString body = QStringLiteral("[相册]\r\n标题=") + old + QStringLiteral("\r\n");
    struct Case {
        const char* label;
        QByteArray bytes;
        IniEncoding encoding;
    };
    // The first two cases carry no mark, so they can be told apart only by their bytes; the other
    // three begin with a byte order mark.
    const Case cases[] = {
        {"gb18030", EncodeLocal(body), IniEncoding::Local},
        {"utf-8", body.toUtf8(), IniEncoding::Utf8},
        {"utf-8 bom", "\xEF\xBB\xBF" + body.toUtf8(), IniEncoding::Utf8Bom},
        {"utf-16le", Utf16(body, true), IniEncoding::Utf16Le},
        {"utf-16be", Utf16(body, false), IniEncoding::Utf16Be},
    };
    for (const Case& c : cases) {
        const QString name = NewIniName();
        ASSERT_TRUE(WriteTestFile(name, c.bytes));
        IniFile ini(name);
        EXPECT_EQ(ini.ReadString(QStringLiteral("相册"), QStringLiteral("标题"), ""), old) << c.label;
        ASSERT_TRUE(ini.WriteString(QStringLiteral("相册"), QStringLiteral("新"), added)) << c.label;
        EXPECT_EQ(ini.Encoding(), c.encoding) << c.label;
        // The old text must survive unchanged with the new line after it, all in the encoding the
        // file already had and with its mark, if it has one, written just once.
        const QString expected = body + QStringLiteral("新=") + added + QStringLiteral("\r\n");
        const QByteArray written = ReadTestFile(name);
        switch (c.encoding) {
        case IniEncoding::Local: EXPECT_EQ(written, EncodeLocal(expected)) << c.label; break;
        case IniEncoding::Utf8: EXPECT_EQ(written, expected.toUtf8()) << c.label; break;
        case IniEncoding::Utf8Bom: EXPECT_EQ(written, "\xEF\xBB\xBF" + expected.toUtf8()) << c.label; break;
        case IniEncoding::Utf16Le: EXPECT_EQ(written, Utf16(expected, true)) << c.label; break;
        case IniEncoding::Utf16Be: EXPECT_EQ(written, Utf16(expected, false)) << c.label; break;
        }
        EXPECT_EQ(IniFile(name).ReadString(QStringLiteral("相册"), QStringLiteral("新"), ""), added) << c.label;
    }

    // A new file, and a plain ASCII one, take Chinese text in the album code page.
    for (const QByteArray& start : {QByteArray(), QByteArray("[A]\r\nB=1\r\n")}) {
        const QString name = NewIniName();
        if (!start.isEmpty()) {
            // ASCII bytes are the same in UTF-8 and GB18030, so this file gives no hint of its
            // encoding. For the empty start no file is written at all.
            ASSERT_TRUE(WriteTestFile(name, start));
        }
        IniFile ini(name);
        ASSERT_TRUE(ini.WriteString("A", "Title", QStringLiteral("中文")));
        EXPECT_TRUE(ReadTestFile(name).contains(EncodeLocal(QStringLiteral("Title=中文\r\n"))));
        EXPECT_EQ(IniFile(name).ReadString("a", "title", ""), QStringLiteral("中文"));
    }
}

TEST(IniFile, WriteThroughObjectsSeeEachOtherAndBufferedWaitsForUpdateFile)
{
    const QString name = NewIniName();
    IniFile one(name);
    // Both objects exist before the file does. The second write must keep the first one's key, and
    // each object must notice what the other wrote after it was made.
    IniFile two(name);
    ASSERT_TRUE(one.WriteString("S", "A", "1"));
    ASSERT_TRUE(two.WriteString("S", "B", "2"));
    EXPECT_EQ(one.ReadString("S", "B", ""), "2");
    EXPECT_EQ(two.ReadString("S", "A", ""), "1");

    IniFile buffered(name, IniDuplicates::LastWins, IniWriteMode::Buffered);
    ASSERT_TRUE(buffered.WriteString("S", "C", "3"));
    EXPECT_EQ(buffered.ReadString("S", "C", ""), "3");
    // The buffered object already sees its own value, but the file does not hold it until
    // UpdateFile.
    EXPECT_FALSE(one.ValueExists("S", "C"));
    ASSERT_TRUE(buffered.UpdateFile());
    EXPECT_EQ(one.ReadString("S", "C", ""), "3");
    // Saving the buffer keeps the keys that were in the file before it.
    EXPECT_EQ(one.ReadString("S", "A", ""), "1");
}

TEST(IniFile, AFileThatCannotBeReadIsNeverOverwritten)
{
    // A folder in place of the file: nothing can be read, so nothing is written.
    const QString name = NewIniName();
    ASSERT_TRUE(QDir().mkpath(name));
    IniFile ini(name);
    EXPECT_EQ(ini.ReadString("S", "A", "def"), "def");
    EXPECT_FALSE(ini.WriteString("S", "A", "1"));
    EXPECT_FALSE(ini.ErrorText.isEmpty());
    EXPECT_TRUE(QFileInfo(name).isDir());
}

// A file beyond 64 MiB is no settings file: it is refused with a clear error
// (without being read) and left as it is.
TEST(IniFile, AFileBeyondTheLimitIsRefusedAndKept)
{
    const QString name = NewIniName();
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The start is a valid section, so getting the default back shows that the size alone rules
    // the file out.
    ASSERT_TRUE(file.write("[S]\r\nA=1\r\n") > 0);
    // 67,108,865 bytes, one more than the limit.
    ASSERT_TRUE(file.resize(64 * 1024 * 1024 + 1)); // sparse: costs no disk
    file.close();
    IniFile ini(name);
    EXPECT_EQ(ini.ReadString("S", "A", "def"), "def");
    EXPECT_FALSE(ini.WriteString("S", "A", "2"));
    EXPECT_EQ(ini.ErrorText, "The file \"" + name + "\" is larger than 64 MiB and is not read as settings.");
    EXPECT_EQ(QFileInfo(name).size(), 64 * 1024 * 1024 + 1);
}

TEST(IniFile, AWriteReplacesTheFileInsteadOfRewritingItInPlace)
{
    // The new text goes into a new file that is renamed over the old one, so the
    // old file is complete until the new one is: a second link to the old file
    // still holds the old text afterwards.
    const QString name = NewIniName();
    ASSERT_TRUE(WriteTestFile(name, "[S]\r\nA=1\r\n"));
    const QString link = name + QStringLiteral(".old");
    // A hard link makes both names refer to the same file data, so writing in place would change
    // the text under both. A rename moves only the name and leaves the link on the old data.
    ASSERT_EQ(::link(QFile::encodeName(name).constData(), QFile::encodeName(link).constData()), 0);
    IniFile ini(name);
    ASSERT_TRUE(ini.WriteString("S", "A", "2"));
    EXPECT_EQ(ReadTestFile(link), QByteArray("[S]\r\nA=1\r\n"));
    EXPECT_EQ(ReadTestFile(name), QByteArray("[S]\r\nA=2\r\n"));
    // The two are the settings file and its link; a temporary file left behind would make a third.
    EXPECT_EQ(QDir(ExtractDir(name)).entryList(QDir::Files).size(), 2);  // no leftovers beside it
}
