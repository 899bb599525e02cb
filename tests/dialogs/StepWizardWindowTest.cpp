// The step wizard in a real window (a virtual X server): its preview binds a
// window target and shows the chosen embellishment over the background.
#include "album/AlbumModel.h"
#include "dialogs/TForm37.h"
#include "dialogs/TForm53.h"
#include "gl/GlTarget.h"
#include "gl/qzSlideClass.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The dialog's setup over an album window of 400 x 300.
TSprinkleDialogSetup WindowSetup(const QString& program)
{
    TSprinkleDialogSetup setup;
    setup.ProgramFolder = program;
    setup.StepByStep = false;
    setup.WindowWidth = 400;
    setup.WindowHeight = 300;
    return setup;
}

// The step wizard shown with its preview bound, and the row of caption chosen
// in its list.
void ShowAndChoose(TForm53& wizard, const QString& caption)
{
    wizard.show();
    ASSERT_NE(wizard.Preview, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return wizard.Preview->IsBound(); })) << wizard.Preview->ErrorText.toStdString();
    const QList<QListWidgetItem*> found = wizard.ListView1->findItems(caption, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    wizard.ListView1->setCurrentItem(found.first());
    ASSERT_EQ(wizard.Preview->PreviewState, 1);
}

}  // namespace

TEST(StepWizardWindow, ThePreviewShowsTheChosenPicture)
{
    const QString program = MakeTestDir(QStringLiteral("stepwindow")) + QStringLiteral("/");
    QDir().mkpath(program + QStringLiteral("Embellishment"));
    QImage white(200, 150, QImage::Format_RGB888);
    white.fill(QColor(255, 255, 255));
    ASSERT_TRUE(white.save(program + QStringLiteral("Embellishment/white.bmp"), "BMP"));
    TForm37 dialog(WindowSetup(program));
    TForm53 wizard(&dialog);
    dialog.Form53 = &wizard;
    ASSERT_NO_FATAL_FAILURE(ShowAndChoose(wizard, QStringLiteral("white.bmp")));

    // The picture sits in the middle of the view at its zoomed size.
    TqzSlideClass& engine = wizard.Preview->Engine();
    ASSERT_NE(engine.Target, nullptr);
    const QRect rect = wizard.Preview->PreviewRect;
    ASSERT_TRUE(rect.isValid());
    Bitmap frame;
    auto whiteInTheMiddle = [&] {
        bool read = false;
        engine.RenderFrame([&] { read = engine.Target->ReadFrameBGR(frame); });
        if (!read || rect.center().y() >= frame.Height() || rect.center().x() >= frame.Width())
            return false;
        const std::uint8_t* centre = frame.ScanLine(rect.center().y()) + 3 * rect.center().x();
        return centre[0] >= 245 && centre[1] >= 245 && centre[2] >= 245;
    };
    ASSERT_TRUE(WaitUntil(whiteInTheMiddle));
    EXPECT_EQ(rect.center().x(), frame.Width() / 2);
    // Around it the gradient background (red at the top-left corner).
    const std::uint8_t* corner = frame.ScanLine(2) + 3 * 2;
    EXPECT_LE(corner[0], 60);
    EXPECT_GE(corner[2], 180);
    wizard.reject();
    EXPECT_EQ(wizard.Preview, nullptr);
    dialog.Form53 = nullptr;
}

// A photo a camera stored sideways stands upright in the preview when its row
// is chosen, and the picture the layer is sized by is the upright one.
TEST(StepWizardWindow, APhotoStoredSidewaysIsPreviewedUpright)
{
    const QString program = MakeTestDir(QStringLiteral("stepturned")) + QStringLiteral("/");
    QDir().mkpath(program + QStringLiteral("Embellishment"));
    // The album's photos are put back however the test ends.
    struct Restore {
        std::vector<TPhotoHeader1> photos = Photos;
        int count = PhotoCount;
        ~Restore()
        {
            Photos = photos;
            PhotoCount = count;
        }
    } restore;
    Photos.assign(1, TPhotoHeader1{});
    Photos[0].Photo = MakeQuadrantTestJpeg(120, 160, 6);
    ASSERT_FALSE(Photos[0].Photo.isEmpty());
    Photos[0].Width = 160;
    Photos[0].Height = 120;
    PhotoCount = 1;
    TSprinkleDialogSetup setup = WindowSetup(program);
    setup.PhotoCount = 1;
    {
        TForm37 dialog(setup);
        TForm53 wizard(&dialog);
        dialog.Form53 = &wizard;
        ASSERT_NO_FATAL_FAILURE(ShowAndChoose(wizard, QStringLiteral("Photo #1")));
        EXPECT_EQ(QuadrantColours(dialog.PictureBmp.Image(), dialog.PictureBmp.Image().rect()).toStdString(),
                  "red, blue, green, yellow");
        EXPECT_EQ(dialog.Model.PictureSize, QSize(120, 160));

        TqzSlideClass& engine = wizard.Preview->Engine();
        ASSERT_NE(engine.Target, nullptr);
        const QRect rect = wizard.Preview->PreviewRect;
        ASSERT_TRUE(rect.isValid());
        QString shown;
        // Drawn once the photo's texture is up: every quarter one of its colours.
        const auto drawn = [&] {
            Bitmap frame;
            bool read = false;
            engine.RenderFrame([&] { read = engine.Target->ReadFrameBGR(frame); });
            if (!read)
                return false;
            shown = QuadrantColours(frame.Image(), rect);
            return !shown.contains(QStringLiteral("other")) && !shown.contains(QStringLiteral("white"));
        };
        EXPECT_TRUE(WaitUntil(drawn)) << shown.toStdString();
        EXPECT_EQ(shown.toStdString(), "red, blue, green, yellow");
        EXPECT_GT(rect.height(), rect.width());
        wizard.reject();
        dialog.Form53 = nullptr;
    }
}

// A file loaded with a click on "Load other pictures and videos..." is the
// row the list shows chosen, although loading it scrolls the list under the
// mouse.
TEST(StepWizardWindow, AClickedLoadHighlightsTheLoadedFile)
{
    const QString program = MakeTestDir(QStringLiteral("steploadclick")) + QStringLiteral("/");
    QDir().mkpath(program + QStringLiteral("Embellishment"));
    QImage white(40, 30, QImage::Format_RGB888);
    white.fill(QColor(255, 255, 255));
    ASSERT_TRUE(white.save(program + QStringLiteral("Embellishment/white.bmp"), "BMP"));
    const QString loaded = program + QStringLiteral("elsewhere.bmp");
    ASSERT_TRUE(white.save(loaded, "BMP"));
    TSprinkleDialogSetup setup;
    setup.ProgramFolder = program;
    setup.StepByStep = false;
    // Enough photo rows that the list scrolls to the loaded file at its end.
    setup.PhotoCount = 40;
    TForm37 dialog(setup);
    int asked = 0;
    dialog.Hooks.ChooseFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        ++asked;
        return loaded;
    };
    TForm53 wizard(&dialog);
    dialog.Form53 = &wizard;
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    QListWidget* list = wizard.ListView1;
    const QList<QListWidgetItem*> load =
        list->findItems(QStringLiteral("Load other pictures and videos..."), Qt::MatchExactly);
    ASSERT_EQ(load.size(), 2);
    for (QListWidgetItem* item : load) {
        SCOPED_TRACE(list->row(item));
        const int before = asked;
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        ASSERT_TRUE(WaitUntil([&] { return asked > before && wizard.Preview && wizard.Preview->Panel7Hint == loaded; }));
        EXPECT_EQ(asked, before + 1);
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->text().toStdString(), loaded.toStdString());
        const QList<QListWidgetItem*> chosen = list->selectedItems();
        ASSERT_EQ(chosen.size(), 1);
        EXPECT_EQ(chosen.first()->text().toStdString(), loaded.toStdString());
        EXPECT_EQ(dialog.ListView1->currentItem()->text().toStdString(), loaded.toStdString());
    }
    wizard.reject();
    dialog.Form53 = nullptr;
}

// With no embellishment files beside the program, the dialog and the step
// wizard open with nothing chosen, on the first step: the list taking the
// keyboard does not choose "Add text..." and open the text dialog.
TEST(StepWizardWindow, WithoutFilesNothingIsChosenAndNoTextDialogOpens)
{
    const QString program = MakeTestDir(QStringLiteral("stepempty")) + QStringLiteral("/");
    QDir().mkpath(program + QStringLiteral("Embellishment"));
    TSprinkleDialogSetup setup;
    setup.ProgramFolder = program;
    setup.StepByStep = false;
    setup.PhotoCount = 2;
    TForm37 dialog(setup);
    int texts = 0;
    dialog.Hooks.AddText = [&](QWidget*) {
        ++texts;
        return QString();
    };
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();   // there is no window manager to do it
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.ListView1->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return dialog.ListView1->hasFocus(); }));
    EXPECT_EQ(dialog.ListView1->currentItem(), nullptr);

    TForm53 wizard(&dialog);
    dialog.Form53 = &wizard;
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    // The wizard is the window the user works in.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &wizard; }));
    wizard.ListView1->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return wizard.ListView1->hasFocus(); }));
    EXPECT_EQ(wizard.ListView1->currentItem(), nullptr);
    EXPECT_EQ(dialog.ListView1->currentItem(), nullptr);
    EXPECT_TRUE(wizard.Panel1->isVisible());
    EXPECT_EQ(texts, 0);
    wizard.reject();
    dialog.Form53 = nullptr;
}
