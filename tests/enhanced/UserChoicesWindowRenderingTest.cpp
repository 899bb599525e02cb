// Window rendering of the video switched off, by the page's box or by a
// template the user loads: the question, and the box as each answer leaves it.
#include "tests/enhanced/UserPathFixture.h"

#include <QCheckBox>
#include <QPushButton>

using UserChoicesReachTheOutput = UserPathTest;

TEST_F(UserChoicesReachTheOutput, WindowRenderingQuestion)
{
    const QString question = QStringLiteral(
        "如果不使用Windows窗口渲染，会比较耗内存，而且速度极慢，所以建议您使用Windows窗口渲染。\r\n\r\n"
        "您确定不使用Windows窗口渲染吗？");
    enum class Way { Box, Templet };
    struct Case {
        const char* Name;
        Way How;
        bool TempletValue;  // what the template holds (Templet only)
        MsgResult Answer;
        bool Asked;
        bool WindowRendering;  // the box afterwards
    };
    const Case cases[] = {
        {"unticking the box, Yes: it stays off", Way::Box, false, MsgResult::Yes, true, false},
        {"unticking the box, No: it is on again", Way::Box, false, MsgResult::No, true, true},
        {"a template that switches it off, Yes: it stays off", Way::Templet, false, MsgResult::Yes, true, false},
        {"a template that switches it off, No: it is on again", Way::Templet, false, MsgResult::No, true, true},
        {"a template that keeps it on asks nothing", Way::Templet, true, MsgResult::No, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenWizard(TWizardMode::Video, 1, 160, 120, 1);
        QString templet;
        if (c.How == Way::Templet) {
            settings.SetChecked(&TWizardSettings::CheckBox24, c.TempletValue);
            // Animations this build does not ship would be asked for first.
            for (QString TWizardSettings::* path : {&TWizardSettings::Edit2, &TWizardSettings::Edit3, &TWizardSettings::Edit4})
                settings.SetText(path, QString());
            {
                ScriptedMessages quiet;
                form->BitBtn75->click();  // "&Save Template"
            }
            ASSERT_FALSE(savedTo.isEmpty());
            templet = savedTo;
            ASSERT_TRUE(QFileInfo::exists(templet));
            OpenWizard(TWizardMode::Video, 1, 160, 120, 1);
            form->LocateFile = [](const QString&, const QString&) { return QString(); };
            form->ChooseTemplet = [templet](const QString&, const QString&, const QString&) { return templet; };
        }
        TWizardPageVideo& page = *form->VideoPage;
        ASSERT_TRUE(settings.CheckBox24) << "window rendering is on in a new album";
        ScriptedMessages scripted;
        scripted.Queue(c.Answer);
        if (c.How == Way::Box)
            page.CheckBox24->click();
        else
            form->BitBtn5Click();  // "&Load a template..."
        const QStringList shown = ShownTexts(scripted);
        EXPECT_EQ(shown.contains(question), c.Asked) << shown.join(" | ").toStdString();
        // The answer that keeps the recommended rendering is the one Enter gives.
        for (const ShownMessage& m : scripted.Shown)
            if (m.Text == question)
                EXPECT_EQ(m.Default, MsgDefault::No);
        EXPECT_EQ(settings.CheckBox24, c.WindowRendering) << shown.join(" | ").toStdString();
        EXPECT_EQ(page.CheckBox24->isChecked(), c.WindowRendering);
    }
}
