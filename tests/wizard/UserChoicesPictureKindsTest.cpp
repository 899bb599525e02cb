// Pictures of the kinds the choosers take reach the enhanced package as its
// player draws them: a WebP or TIFF scrolling picture added through the
// scroll dialog, a WebP picture layer added through the embellishment
// dialog and a WebP end picture are stored as BMPs, and the player's check
// names each stored picture with its size.
#include "tests/enhanced/UserPathFixture.h"

#include "dialogs/TForm37.h"
#include "enhanced/ScrollingLayers.h"
#include "wizard/WizardPageSprinkles.h"

#include <QListWidget>
#include <QRegularExpression>

using UserChoicesPictureKinds = UserPathTest;

namespace {

using S = TWizardSettings;

// The "Layer N: ..." lines of what `exe5.exe --check` printed, in order.
QStringList LayerLines(const QString& printed)
{
    QStringList lines;
    static const QRegularExpression layer(QStringLiteral(R"(^Layer \d+: (.*)$)"));
    for (const QString& line : printed.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = layer.match(line.trimmed());
        if (m.hasMatch())
            lines << m.captured(1);
    }
    return lines;
}

} // namespace

TEST_F(UserChoicesPictureKinds, WebpAndTiffPicturesAreStoredWithTheirSize)
{
    OpenWizard(TWizardMode::Exe, 3, 64, 48);
    settings.SetValue(&S::SpinEdit1, 800);
    settings.SetValue(&S::SpinEdit2, 600);
    QImage source(120, 80, QImage::Format_RGB32);
    source.fill(Qt::darkCyan);
    ASSERT_TRUE(source.save(dir + QStringLiteral("/card.png"), "PNG"));
    for (const char* kind : {"webp", "tif"})
        ASSERT_EQ(RunProgram(QStringLiteral("convert"),
                             {dir + QStringLiteral("/card.png"), dir + QStringLiteral("/card.") + QLatin1String(kind)}),
                  0)
            << kind;

    form->show();
    form->ShowPage(11);
    TWizardPageSprinkles* page = form->SprinklePage;
    ASSERT_NE(page, nullptr);
    ScriptedMessages shown;
    // Two scrolling pictures through the scroll dialog.
    for (const char* kind : {"webp", "tif"}) {
        const QString file = dir + QStringLiteral("/card.") + QLatin1String(kind);
        page->ChoosePictureFile = [file](const QString&) { return file; };
        page->RunScrollDialog = [](int, TScrollDialogResult& values) {
            values.Cb3 = ScrollRightToLeft;
            values.Cb4 = ScrollAtBottom;
            return true;
        };
        page->N32Click();
    }
    // A picture layer through the embellishment dialog: "Load other pictures
    // and videos..." and the file, then OK.
    page->RunSprinkleDialog = [this](const TSprinkleDialogSetup& setup, TSprinkleDialogResult& result) {
        TSprinkleDialogSetup plain = setup;
        plain.StepByStep = false;
        TForm37 dialog(plain);
        dialog.Hooks.ChooseFile = [this](QWidget*, const QString&, const QString&, const QString&) {
            return dir + QStringLiteral("/card.webp");
        };
        const QList<QListWidgetItem*> other =
            dialog.ListView1->findItems(QStringLiteral("Load other pictures and videos..."), Qt::MatchExactly);
        if (other.isEmpty())
            return false;
        dialog.ListView1->setCurrentItem(other.first());
        dialog.ListView1Click(true);
        result = dialog.Result();
        return true;
    };
    page->N12Click();
    EXPECT_TRUE(shown.Shown.isEmpty()) << ShownTexts(shown).join(" | ").toStdString();
    ASSERT_EQ(doc.SprinkleCount(), 3);
    // And the end picture.
    settings.SetChecked(&S::CheckBox42, true);
    settings.SetComboText(&S::ComboBox28, dir + QStringLiteral("/card.webp"));

    const QString package = GenerateProgram({MsgResult::Yes});
    ASSERT_FALSE(package.isEmpty()) << messages.join('|').toStdString();
    int code = -1;
    const QString printed = CheckPackage(package, &code);
    EXPECT_EQ(code, 0) << printed.toStdString();
    EXPECT_EQ(LayerLines(printed), QStringList(4, QStringLiteral(".bmp, 120x80"))) << printed.toStdString();
}
