// How a file that cannot be written is worded: a tool's own text, then what
// it lacks of the file and the system's reason, never either twice.
#include "platform/WriteFailure.h"

#include "tests/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

TEST(WriteFailure, TheToolsTextGetsWhatItLacksOfTheFileAndTheReason)
{
    const QString file = QStringLiteral("/out/game.exe");
    const QString reason = QStringLiteral("Not a directory");
    struct Case {
        QString Text, Reason, Expected;
    };
    const Case cases[] = {
        {"Generation game wrong!", reason, "Generation game wrong!\nCannot write the file /out/game.exe: Not a directory"},
        {"Open file/out/game.exeFailed!", reason, "Open file/out/game.exeFailed!\nNot a directory"},
        {"无法写入文件：/out/game.exe：Not a directory", reason, "无法写入文件：/out/game.exe：Not a directory"},
        {"Write QZV file failed!", "Cannot write the QZV file /out/game.exe: Disk full",
         "Write QZV file failed!\nCannot write the QZV file /out/game.exe: Disk full"},
        {"Generation game wrong! ", "", "Generation game wrong!\nCannot write the file /out/game.exe"},
        {"", reason, "Cannot write the file /out/game.exe: Not a directory"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteFailureText(c.Text, file, c.Reason), c.Expected) << c.Text.toStdString();
}

// The reason is the system's: a write into a place that takes no file says
// why, from the error number and from a file that failed to open alike.
TEST(WriteFailure, TheReasonIsTheSystemsAndTheFileIsWrittenWholeOrNotAtAll)
{
    EXPECT_EQ(SystemReason(ENOTDIR), UnwritableReason);
    EXPECT_EQ(SystemReason(0), QString());
    const QString dir = MakeTestDir(QStringLiteral("writefailure"));
    const QString target = UnwritableTarget(dir, QStringLiteral("settings.ini"));
    QFile file(target);
    EXPECT_FALSE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(DeviceReason(file), UnwritableReason);
    QString error;
    EXPECT_FALSE(SaveWholeFile(target, "bytes", error));
    EXPECT_EQ(error, CannotWriteText(target, UnwritableReason));
    ExpectWriteFailureNamed(error, dir, target);

    const QString good = dir + QStringLiteral("/good.ini");
    ASSERT_TRUE(WriteTestFile(good, "old"));
    EXPECT_TRUE(SaveWholeFile(good, "new", error));
    EXPECT_EQ(ReadTestFile(good), QByteArray("new"));
}
