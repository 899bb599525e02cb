// Where a template's named files are found: embellishment names and album
// photos stay, macros expand (lower case only), the search order, and the
// question for a file that is nowhere.
#include "templates/TempletPaths.h"
#include "platform/Folders.h"
#include "tests/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class TempletPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("templetpaths"));
        context.ProgramFolder = dir + QStringLiteral("/program/");
        QDir().mkpath(context.ProgramFolder + QStringLiteral("Embellishment"));
        QDir().mkpath(dir + QStringLiteral("/tpl"));
        CurrentTemplateFile = dir + QStringLiteral("/tpl/a.albumtemplet");
        LastLocatedFile.clear();
        context.AskLocate = [this](const QString& q) {
            questions.append(q);
            return answerYes;
        };
        context.Locate = [this](const QString& filter, const QString& name) {
            filters.append(filter + QStringLiteral(" ") + name);
            return picked;
        };
    }
    void TearDown() override
    {
        CurrentTemplateFile.clear();
        LastLocatedFile.clear();
    }
    QString File(const QString& relative)
    {
        const QString path = dir + QLatin1Char('/') + relative;
        QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
        EXPECT_TRUE(WriteTestFile(path, "x"));
        return path;
    }

    QString dir;
    TTempletPathContext context;
    QStringList questions, filters;
    bool answerYes = false;
    QString picked;
};

TEST_F(TempletPathsTest, NamesThatAreNoPathStayAsTheyAre)
{
    File(QStringLiteral("program/Embellishment/star.png"));
    File(QStringLiteral("tpl/star.png"));   // the embellishment folder comes first
    struct Case {
        QString in;
    };
    for (const Case& c : {Case{QString()}, Case{QStringLiteral("   ")}, Case{QStringLiteral("star.png")},
                          Case{QStringLiteral("Photo #3")}, Case{QStringLiteral("C:\\Media\\")},
                          Case{QStringLiteral("<%apppath%>Media\\")}}) {
        EXPECT_EQ(ResolveTempletPath(c.in, context), c.in) << c.in.toStdString();
    }
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(TempletPathsTest, MacrosExpandOnlyInLowerCase)
{
    const QString program = ProgramFolder();
    // Lower case: the program folder; the file is missing, so after the
    // declined question the expanded path comes back.
    EXPECT_EQ(ResolveTempletPath(QStringLiteral("<%apppath%>Music\\a.mp3"), context), program + "Music\\a.mp3");
    // Another case is recognised but stays, and the search runs on it unchanged.
    EXPECT_EQ(ResolveTempletPath(QStringLiteral("<%AppPath%>Music\\a.mp3"), context),
              QStringLiteral("<%AppPath%>Music\\a.mp3"));
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[1], QStringLiteral("File: <%AppPath%>Music\\a.mp3 not found, Do you want manually locate the "
                                           "file?"));
}

TEST_F(TempletPathsTest, SearchOrderAsNamedBesideTemplateLastLocatedProgram)
{
    const QString asNamed = File(QStringLiteral("media/one.png"));
    const QString beside = File(QStringLiteral("tpl/sub/two.png"));
    const QString located = File(QStringLiteral("found/three.png"));
    const QString inProgram = File(QStringLiteral("program/pics/four.png"));
    LastLocatedFile = dir + QStringLiteral("/found/other.png");
    File(QStringLiteral("found/other.png"));
    struct Case {
        QString in, out;
    };
    for (const Case& c : {Case{asNamed, asNamed}, Case{QStringLiteral("sub\\two.png"), beside},
                          Case{QStringLiteral("X:\\gone\\three.png"), located},
                          Case{QStringLiteral("pics\\four.png"), inProgram}})
        EXPECT_EQ(QDir::cleanPath(ResolveTempletPath(c.in, context)), QDir::cleanPath(c.out)) << c.in.toStdString();
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(TempletPathsTest, MissingFileAsksAndRemembersTheLocatedOne)
{
    picked = File(QStringLiteral("elsewhere/clip.avi"));
    answerYes = true;
    EXPECT_EQ(ResolveTempletPath(QStringLiteral("D:\\old\\clip.avi"), context), picked);
    EXPECT_EQ(LastLocatedFile, picked);
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(filters[0], QStringLiteral("*.avi|*.avi D:\\old\\clip.avi"));
    // The located folder now serves other files of the same template.
    const QString sibling = File(QStringLiteral("elsewhere/song.mp3"));
    EXPECT_EQ(ResolveTempletPath(QStringLiteral("D:\\old\\song.mp3"), context), sibling);
    // Cancelling the dialog returns the path as named.
    picked.clear();
    EXPECT_EQ(ResolveTempletPath(QStringLiteral("D:\\old\\none.png"), context), QStringLiteral("D:\\old\\none.png"));
    EXPECT_EQ(questions.size(), 2);
}

}  // namespace
