#include "platform/FileBytes.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(FileBytes, ReadsWholeFilesUpToTheLimitAndRefusesLarger)
{
    const QString dir = MakeTestDir(QStringLiteral("filebytes"));
    ASSERT_TRUE(WriteTestFile(dir + "/ten", "0123456789"));
    ASSERT_TRUE(WriteTestFile(dir + "/empty", QByteArray()));
    ASSERT_TRUE(QDir().mkpath(dir + "/folder"));
    struct Case {
        const char* name;
        qint64 limit;
        FileBytesResult result;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"ten", 10, FileBytesResult::Read, "0123456789"},
        {"ten", 1000000, FileBytesResult::Read, "0123456789"},
        {"ten", 9, FileBytesResult::TooLarge, {}},
        {"empty", 0, FileBytesResult::Read, {}},
        {"missing", 10, FileBytesResult::Missing, {}},
        {"folder", 10, FileBytesResult::Unreadable, {}},
    };
    for (const Case& c : cases) {
        QByteArray bytes("left over");
        EXPECT_EQ(ReadFileBytes(dir + "/" + c.name, c.limit, bytes), c.result) << c.name << " " << c.limit;
        EXPECT_EQ(bytes, c.bytes) << c.name << " " << c.limit;
    }
    // A file that tells no size (as those of /proc) is read to its end all the same.
    QByteArray status;
    ASSERT_EQ(ReadFileBytes(QStringLiteral("/proc/self/status"), 1 << 20, status), FileBytesResult::Read);
    EXPECT_TRUE(status.contains("VmRSS"));

    EXPECT_EQ(FileSizeLimitText(64 * 1024 * 1024), "64 MiB");
    EXPECT_EQ(FileSizeLimitText(2048), "2 KiB");
    EXPECT_EQ(FileSizeLimitText(1000), "1000 bytes");
}
