// The main window's book, web album and game commands.
#include "album/AlbumModel.h"
#include "app/TForm1.h"
#include "platform/MessageBox.h"
#include "slideshow/TForm17.h"
#include "slideshow/TForm19.h"
#include "slideshow/TForm25.h"
#include "tests/slideshow/SlideshowTestAlbum.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Drives the main window's commands for games, the web album and the book, and checks what each
// shows: an error message when there are too few photos, otherwise one wizard filled from the
// album. The album model and AlbumModified are global, so they are reset before the window is made
// and again after it is destroyed. AddPhotos fills the model and the window's list, and Run then
// carries out a command and closes the wizard it opens.
class AlbumProgramCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        AlbumModified = false;
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
    }
    void TearDown() override
    {
        // The popup menu belongs to the window, so it is closed before the window is destroyed.
        window->PopupMenu4->hide();
        window.reset();
        NewAlbumModel();
        AlbumModified = false;
    }
    void AddPhotos(const QStringList& names)
    {
        // The model and the list in the window are filled separately and must hold the same names,
        // as nothing here copies one to the other.
        MakeTestAlbum(QStringLiteral("Album"), names);
        AlbumHeader.Photographer.Set(QStringLiteral("Ann"));
        for (const QString& name : names)
            window->LV2->addItem(name);
    }
    // Runs a command; the wizard it opens is looked at, then closed.
    int Run(const std::function<void()>& command, const std::function<void(QDialog&)>& look = {})
    {
        int opened = 0;
        // A modal wizard keeps the command from returning, so the test reaches it through a timer
        // that fires in the wizard's own event loop. Rejecting the wizard ends that loop and lets
        // the command finish. A command that returns without opening one gives 0.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* wizard = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++opened;
                if (look)
                    look(*wizard);
                wizard->reject();
            }
        });
        poll.start();
        command();
        return opened;
    }

    std::unique_ptr<TForm1> window;
};

TEST_F(AlbumProgramCommandsTest, PreconditionsOfEachCommand)
{
    // The counts are the largest each command must refuse: none for the games, which accept a
    // single photo, and one for the web album and the book.
    struct Case { const char* what; int photos; std::function<void()> command; QString message; };
    const QString games = QStringLiteral("You must add at least two photos in the photo list.");
    const QString web = QStringLiteral("要生成网页相册，必须在相片列表中添加至少两幅相片。");
    const QString exe = QStringLiteral("To build the album, you must add at least two photos in the photo list.");
    for (const Case& c : {Case{"games button", 0, [&] { window->ToolButton22Click(); }, games},
                          Case{"jigsaw", 0, [&] { window->N44Click(window->N44); }, games},
                          Case{"web album", 1, [&] { window->ToolButton21Click(); }, web},
                          Case{"book", 1, [&] { window->EXE3Click(window->EXE3); }, exe}}) {
        // AddPhotos only appends to the list, so rows of the case before would otherwise count
        // towards this one.
        window->LV2->clear();
        AddPhotos(c.photos ? QStringList{QStringLiteral("One")} : QStringList{});
        ScriptedMessages messages;
        EXPECT_EQ(Run(c.command), 0) << c.what;
        ASSERT_EQ(messages.Shown.size(), 1) << c.what;
        EXPECT_EQ(messages.Shown[0].Text, c.message) << c.what;
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error) << c.what;
    }
}

TEST_F(AlbumProgramCommandsTest, OnePhotoMakesAGame)
{
    AddPhotos({QStringLiteral("Only")});
    ScriptedMessages messages;
    // The wizard is gone once Run returns, so the row count is carried out of the callback. It
    // would stay 0 if the callback never ran.
    int rows = 0;
    EXPECT_EQ(Run([&] { window->N44Click(window->N65); },
                  [&](QDialog& d) {
                      // The cast to a reference throws when another kind of dialog has opened, so
                      // the checks cannot read the wrong form.
                      auto& form = dynamic_cast<TForm25&>(d);
                      rows = form.LV1->topLevelItemCount();
                      EXPECT_EQ(form.LV1->topLevelItem(0)->text(1), QStringLiteral("3"));
                      EXPECT_EQ(form.LV1->topLevelItem(0)->text(2), QStringLiteral("3"));
                  }),
              1);
    EXPECT_EQ(rows, 1);
    EXPECT_TRUE(messages.Shown.isEmpty());
}

TEST_F(AlbumProgramCommandsTest, BookAndWebAlbumOpenWithTheAlbumsSettings)
{
    AddPhotos({QStringLiteral("A"), QStringLiteral("B")});
    ScriptedMessages messages;
    EXPECT_EQ(Run([&] { window->EXE3Click(window->EXE8); },
                  [&](QDialog& d) {
                      auto& form = dynamic_cast<TForm17&>(d);
                      // Both values come from AddPhotos, the title through the model and "Ann"
                      // through AlbumHeader.
                      EXPECT_EQ(form.Edit3->text(), QStringLiteral("Album"));
                      EXPECT_EQ(form.Edit6->text(), QStringLiteral("Ann"));
                  }),
              1);
    EXPECT_EQ(Run([&] { window->ToolButton21Click(); },
                  [&](QDialog& d) {
                      auto& form = dynamic_cast<TForm19&>(d);
                      // A failed ASSERT leaves only this callback. Run still rejects the wizard
                      // afterwards, so the command returns and the test does not hang.
                      ASSERT_EQ(form.LV2->topLevelItemCount(), 2);
                      EXPECT_EQ(form.LV2->topLevelItem(1)->text(1), QStringLiteral("随机选取一种特效"));
                      EXPECT_EQ(form.LV2->currentItem(), form.LV2->topLevelItem(0));
                  }),
              1);
}

} // namespace
