// The photo names of a package as the photo text page leaves them: drawn in
// the name's own font, or in the look of the single-text settings that a
// template set, until the page builds its preview again.
#include "tests/enhanced/UserPathFixture.h"

#include "wizard/WizardPages.h"
#include "platform/ModalDialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSize>

namespace {

using S = TWizardSettings;

// The picture sizes `exe5.exe --check` prints for the package's ".bmp"
// layers, in layer order.
QList<QSize> PictureLayers(const QString& out)
{
    static const QRegularExpression line(QStringLiteral("^Layer \\d+: \\.bmp, (\\d+)x(\\d+)$"),
                                         QRegularExpression::MultilineOption);
    QList<QSize> sizes;
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sizes << QSize(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return sizes;
}

} // namespace

using UserChoicesReachTheOutput = UserPathTest;

TEST_F(UserChoicesReachTheOutput, PhotoNamesTakeTheSingleTextLookATemplateSets)
{
    OpenWizard(TWizardMode::Exe, 2);
    settings.SetChecked(&S::Ck13, true);  // "Show name", placed "Left": vertical text
    // The template below names no bold key for the name, and a template
    // clears what it does not set: the name starts unbolded, so that its own
    // look is the same before the template and after it.
    doc.PhotoTitFont.Bold = false;
    form->LocateFile = [](const QString&, const QString&) { return QString(); };

    // The name layer of photo 1 in a package generated now.
    auto nameLayer = [this](const char* when) {
        const QString package = GenerateProgram();
        EXPECT_FALSE(package.isEmpty()) << when << ": " << messages.join(" | ").toStdString();
        int code = -1;
        const QString out = CheckPackage(package, &code);
        EXPECT_EQ(code, 0) << when << ": " << out.toStdString();
        const QList<QSize> pictures = PictureLayers(out);
        EXPECT_EQ(pictures.size(), 2) << when << ": " << out.toStdString();  // one name a photo
        return pictures.value(0);
    };
    const QSize own = nameLayer("own font");
    ASSERT_GT(own.height(), own.width()) << "the name placed at the left stands upright";

    // A template sets the single-text settings: 40 points, bold, green.
    const QString templet = dir + QStringLiteral("/single.albumtemplet");
    ASSERT_TRUE(WriteTestFile(templet, "[RadedoVIV]\r\nCb7=Tahoma\r\nCb8=40\r\nCorBox9=65280\r\nCk18=1\r\n"));
    form->ChooseTemplet = [&](const QString&, const QString&, const QString&) { return templet; };
    {
        // The aspect question, should the template ask it, is cancelled.
        ScriptedDialogs dialogs;
        ScriptedMessages said;
        form->BitBtn5Click();
    }
    EXPECT_EQ(settings.Cb8.Text, QStringLiteral("40"));
    const QSize single = nameLayer("single-text look");
    EXPECT_GT(single.width(), single.height()) << "the single-text look is horizontal";
    EXPECT_GT(single.height(), 40) << "40 points";
    // A line of 40 points is taller than a line of the name's own 18 is wide.
    EXPECT_GT(single.height(), own.width());

    // Walking through the photo text page gives the name its own font again.
    form->ShowPage(11);
    form->NextButton(11)->click();
    ASSERT_EQ(form->CurrentPage(), 9);
    EXPECT_EQ(nameLayer("after the page"), own);
}
