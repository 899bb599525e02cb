// The wizard's load-template command: the dialog's folder, title and filter,
// the load buttons hidden once a template added layers, and the aspect
// question answered in the real dialog.
#include "enhanced/TForm21.h"

#include "app/AppState.h"
#include "app/MainServices.h"
#include "dialogs/TForm85.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/TForm21_Templet.h"
#include "enhanced/WizardSettings.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// The body's own lines must end in \r\n, since only the section header is added here. Returning
// the path lets a test nest the call inside LoadSet. The check is an EXPECT because an ASSERT
// cannot be used in a function that returns a value.
QString WriteTemplet(const QString& path, const QString& body)
{
    EXPECT_TRUE(WriteTestFile(path, (QStringLiteral("[RadedoVIV]\r\n") + body).toUtf8()));
    return path;
}

// The wizard on a document of two photos; a file that cannot be found is
// not located.
struct TwoPhotoWizard {
    // The document and settings are declared before the form, so they are destroyed after it;
    // SetModel hands the form pointers to both.
    TEnhancedDocument document;
    TWizardSettings settings;
    TForm21 form;
    TwoPhotoWizard()
    {
        document.SetPhotos({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
        form.LocateFile = [](const QString&, const QString&) { return QString(); };   // cancelled
        form.SetModel(&document, &settings);
    }
};

// One template body, without its section header, and the state expected of all three load buttons
// after loading it.
struct LoadCase {
    QString Body;
    bool ButtonsHidden;
};

TEST(TempletLoadCommand, BrowsesTheSavedTemplatesAndHidesTheLoadButtonsOnceLayersCame)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-command"));
    const QString savedBefore = SettingsFolder;
    // The trailing slash matters: subfolder names are appended to this global directly.
    SettingsFolder = dir + QStringLiteral("/settings/");
    QDir().mkpath(SettingsFolder + QStringLiteral("templet"));
    ScriptedMessages messages;
    const QString photo = QStringLiteral("SprinkleCount=1\r\nSprinkle0Filename=Photo #1\r\n");
    // A fresh wizard per case keeps buttons hidden by one load from affecting the next. The
    // caption-only body adds no layer, the other adds one.
    for (const LoadCase& c : {LoadCase{QStringLiteral("Edit1=Only a caption\r\n"), false}, LoadCase{photo, true}}) {
        TwoPhotoWizard wizard;
        TForm21& form = wizard.form;
        for (QPushButton* b : {form.BitBtn5, form.BitBtn9, form.BitBtn1}) {
            ASSERT_NE(b, nullptr);
            b->show();
        }
        QStringList asked;
        const QString file = WriteTemplet(dir + QStringLiteral("/t.albumtemplet"), c.Body);
        // The lambda stands in for the file dialog: it records what it was asked and answers at
        // once with the written template.
        form.ChooseTemplet = [&](const QString& title, const QString& folder, const QString& filter) {
            asked << title << folder << filter;
            return file;
        };
        form.BitBtn5Click();
        // Each call appends three strings, so equality with three also proves that the click asked
        // exactly once.
        EXPECT_EQ(asked, (QStringList{QStringLiteral("Browse Templates"), SettingsFolder + QStringLiteral("templet/"),
                                      QStringLiteral("Album templates (*.albumtemplet)|*.albumtemplet")}));
        // isHidden reports the button's own flag, which show() cleared above. isVisible would be
        // false in both cases, because the form itself is never shown.
        for (QPushButton* b : {form.BitBtn5, form.BitBtn9, form.BitBtn1})
            EXPECT_EQ(b->isHidden(), c.ButtonsHidden) << c.Body.toStdString();
    }
    // Without a folder of saved templates the shipped ones are offered.
    QDir(SettingsFolder + QStringLiteral("templet")).removeRecursively();
    TForm21 form;
    QString offered;
    form.ChooseTemplet = [&](const QString&, const QString& folder, const QString&) {
        offered = folder;
        // An empty name is a cancelled choice; only the offered folder is of interest here.
        return QString();
    };
    TEnhancedDocument document;
    TWizardSettings settings;
    form.SetModel(&document, &settings);
    form.BitBtn5Click();
    EXPECT_EQ(offered, ProgramFolder() + QStringLiteral("templet/Enhanced/"));
    // The global goes back to its earlier value so that later tests do not see this test's folder.
    SettingsFolder = savedBefore;
}

TEST(TempletLoadCommand, AspectQuestionInTheDialogSetsTheWindowSize)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-aspect"));
    ScriptedMessages messages;
    struct Case {
        QString Body;
        bool Wide;
        bool Asked;
    };
    // Wide has no effect in the last case: no dialog opens, so nothing reads it.
    for (const Case& c : {Case{QStringLiteral("AskForBiLi=1\r\n"), true, true},
                          Case{QStringLiteral("AskForBiLi=1\r\n"), false, true},
                          Case{QStringLiteral("AskForBiLi=0\r\n"), true, false}}) {
        TEnhancedDocument document;
        TWizardSettings settings;
        settings.ResetForMode(TWizardMode::Video);
        TForm21 form;
        form.LocateFile = [](const QString&, const QString&) { return QString(); };   // cancelled
        form.SetModel(&document, &settings);
        bool opened = false;
        // The answer is registered before LoadSet, because the question comes up during that call.
        // The flag stays false when no dialog appears.
        OnNextDialog<TForm85>(
            [&c](TForm85& dialog) {
                (c.Wide ? dialog.RadioButton2 : dialog.RadioButton1)->setChecked(true);
            },
            true, &opened);
        form.LoadSet(WriteTemplet(dir + QStringLiteral("/a.albumtemplet"), c.Body));
        EXPECT_EQ(opened, c.Asked);
        EXPECT_EQ(form.AspectRatioChosen, c.Asked);
        // Without the question there is no chosen ratio, so no size to compare.
        if (!c.Asked)
            continue;
        // Video mode: full HD whatever the screen.
        const QSize expected = c.Wide ? QSize(1920, 1080) : QSize(1440, 1080);
        // At a height of 1080, 16:9 gives 1920 and 4:3 gives 1440. The form and the settings must
        // both hold the same result.
        EXPECT_EQ(QSize(form.SceneWindowWidth, form.SceneWindowHeight), expected);
        EXPECT_EQ(QSize(settings.SpinEdit1, settings.SpinEdit2), expected);
    }
}

// The wizard rebuilds a loaded template's layer list under the main window's
// progress bar and hides the bar afterwards.
TEST(TempletLoadCommand, TheMainWindowShowsTheLayerRebuild)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-progress"));
    ScriptedMessages messages;
    TwoPhotoWizard wizard;
    const TEnhancedDocument& document = wizard.document;
    QStringList steps;
    // A copy of the shared hooks, put back below before the locals captured by the replacement
    // lambdas go out of scope.
    const TMainWindowProgress saved = MainWindowProgress();
    // Each step also notes the layer count at that moment, which shows whether the layers exist
    // before the progress starts.
    MainWindowProgress().Show = [&](int done, int total) {
        steps.append(QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(document.SprinkleCount()));
    };
    MainWindowProgress().Hide = [&] { steps.append(QStringLiteral("hidden")); };
    wizard.form.LoadSet(WriteTemplet(dir + QStringLiteral("/t.albumtemplet"),
                              QStringLiteral("SprinkleCount=2\r\nSprinkle0Filename=Photo #1\r\n"
                                             "Sprinkle1Filename=Photo #2\r\n")));
    MainWindowProgress() = saved;
    // Both layers are already in the document at step 0. Two layers give three steps, 0 to 2, and
    // the bar is hidden once, last.
    EXPECT_EQ(steps, (QStringList{"0/2 2", "1/2 2", "2/2 2", "hidden"}));
    EXPECT_EQ(document.SprinkleCount(), 2);
}

TEST(TempletLoadCommand, RecipeLayersBecomeTheWizardsGeneratedPictures)
{
    // The reader numbers layers from 1 and the wizard's makers from 0: a
    // masked picture must land on its own layer, also when it is the last.
    const QString dir = MakeTestDir(QStringLiteral("templet-recipes"));
    ScriptedMessages messages;
    // RGB32 has no alpha channel, so alpha found in the result can only come from the masking.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString pictureFile = dir + QStringLiteral("/pic.bmp");
    ASSERT_TRUE(picture.save(pictureFile));
    TEnhancedDocument document;
    TWizardSettings settings;
    document.SetPhotos({QStringLiteral("a.jpg")});
    TForm21 form;
    form.resize(640, 480);
    form.LocateFile = [](const QString&, const QString&) { return QString(); };
    form.SetModel(&document, &settings);
    const QString body = QStringLiteral("SprinkleCount=2\r\n"
                                        "Sprinkle0Filename=autotext:Hello$size:24#\r\n"
                                        "Sprinkle1Filename=%1|addmask:Round\r\n"
                                        "Sprinkle1ZoomX=0.5\r\nSprinkle1ZoomY=0.5\r\n")
                             .arg(pictureFile);
    form.LoadSet(WriteTemplet(dir + QStringLiteral("/r.albumtemplet"), body));
    ASSERT_EQ(document.SprinkleCount(), 2);
    // Sprinkle0 in the file is Layer(1) here and Sprinkle1 is Layer(2). After loading, the caption
    // holds the path of the generated picture instead of the recipe.
    const QString text = document.Layer(1).Caption;
    const QString masked = document.Layer(2).Caption;
    EXPECT_TRUE(text.endsWith(QStringLiteral(".bmp")) && QFileInfo::exists(text)) << text.toStdString();
    // The source is a .bmp as well, so the extension alone would not tell a new picture from the
    // original.
    ASSERT_TRUE(masked.endsWith(QStringLiteral(".bmp")) && masked != pictureFile) << masked.toStdString();
    const QImage made(masked);
    EXPECT_TRUE(made.hasAlphaChannel());
    // 64 x 48 at zoom 0.5 gives 32 x 24.
    EXPECT_EQ(made.size(), QSize(32, 24));   // shrunk by the layer's own zoom
    // The zoom is now part of the pixels, so it returns to 1; applying 0.5 again would give 16 x
    // 12.
    EXPECT_EQ(document.Sprinkles(2).ZoomX, 1.0f);
    EXPECT_EQ(document.Sprinkles(1).ZoomX, 1.0f);
}

}  // namespace
