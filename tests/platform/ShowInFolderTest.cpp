#include "platform/ShowInFolder.h"
#include "tests/TestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

// Run only as the child of the test below: it asks for a folder to be shown
// and ends at once, while the desktop's opener is still at work.
TEST(ShowInFolderChild, QuitsWhileTheOpenerRuns)
{
    if (qEnvironmentVariableIsEmpty("QZ_SHOW_FOLDER_CHILD"))
        GTEST_SKIP() << "run by ShowInFolder.AnOpenerStillRunningWhenTheProgramQuitsEndsWithIt";
    ShowFileInFolder(nullptr, qEnvironmentVariable("QZ_SHOW_FOLDER_CHILD"));
}

// A program that quits right after writing a file, while the opener it asked
// to show the folder still runs, ends normally: it says nothing about the
// opener then, as no window can be made any more.
TEST(ShowInFolder, AnOpenerStillRunningWhenTheProgramQuitsEndsWithIt)
{
    const QString dir = MakeTestDir(QStringLiteral("showfolder"));
    const QString opener = dir + QStringLiteral("/xdg-open");
    // An opener that fails only after a while, as one trying browser after
    // browser does.
    ASSERT_TRUE(WriteTestFile(opener, "#!/bin/sh\nsleep 5\nexit 3\n"));
    ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.toLocal8Bit() + ':' + path);
    qputenv("QZ_SHOW_FOLDER_CHILD", (dir + QStringLiteral("/made.exe")).toLocal8Bit());
    QByteArray output;
    const int rc = RunProgram(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--gtest_filter=ShowInFolderChild.*")}, &output);
    qputenv("PATH", path);
    qunsetenv("QZ_SHOW_FOLDER_CHILD");
    EXPECT_EQ(rc, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
