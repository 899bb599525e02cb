// An MP3 join that fails on its way: the listed file that went is named, and
// the bar, which had moved, goes back to rest.
#include "media/TForm16.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <algorithm>

TEST(FailedJoin, TheGoneFileIsNamedAndTheBarIsBackAtRest)
{
    const QString dir = MakeTestDir(QStringLiteral("failedjoin"));
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files << dir + QStringLiteral("/piece%1.mp3").arg(i);
        ASSERT_TRUE(WriteTestFile(files.back(), MakeTestMp3Bytes(400)));
    }
    const QString target = dir + QStringLiteral("/joined.mp3");
    ScriptedMessages messages;
    TForm16 form;
    int peak = 0;
    QObject::connect(form.Pb1, &QProgressBar::valueChanged, form.Pb1,
                     [&peak](int value) { peak = std::max(peak, value); });
    form.AddFiles(files);
    QFile::remove(files.back());
    form.MergeTo(target);
    ASSERT_TRUE(form.Worker->Wait());
    const QStringList shown = ShownTexts(messages);
    ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown[0].contains(files.back())) << shown[0].toStdString();
    EXPECT_GT(peak, 0) << "the bar moved before the join failed";
    EXPECT_EQ(form.Pb1->value(), 0);
    EXPECT_FALSE(QFile::exists(target));
}
