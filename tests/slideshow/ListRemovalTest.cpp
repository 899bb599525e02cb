// The slideshow wizards' music lists and the clip picker: their Remove
// buttons take exactly the rows the user selected, the last row as any other.
#include "slideshow/TForm17.h"
#include "slideshow/TForm34.h"
#include "slideshow/TForm8.h"
#include "album/AlbumModel.h"
#include "platform/MessageBox.h"
#include "tests/ListRemovalSupport.h"
#include "tests/slideshow/SlideshowTestAlbum.h"
#include "tests/TestSupport.h"

#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

// Runs one shared removal check over three forms that hold a file list with a remove button. Each
// case passes a factory that builds a new form, fills it through the form's own add method with
// four files, and hands over the form, its list and its button; the two wizards add a step that
// brings the music page into view. The test album is made before the forms. One message script
// spans the three cases, so a message box shown in one of them fails the check at the end.
TEST(SlideshowLists, RemoveTakesExactlyTheSelectedRows)
{
    MakeTestAlbum(QStringLiteral("Lists"), {QStringLiteral("one"), QStringLiteral("two")});
    const QString dir = MakeTestDir(QStringLiteral("slideshowlists"));
    QStringList music, clips;
    for (const char* name : {"alpha", "bravo", "charlie", "delta"}) {
        music << dir + "/" + name + ".mp3";
        ASSERT_TRUE(WriteTestFile(music.back(), MakeTestMp3Bytes()));
        clips << dir + "/" + name + ".jpg";
        ASSERT_TRUE(WriteTestFile(clips.back(), MakeTestJpeg(16, 12, RgbColor(200, 10, 10))));
    }
    ScriptedMessages messages;
    CheckRemoveButton("slideshow wizard music", [&] {
        auto form = std::make_unique<TForm8>();
        // Taken before the move: the form stays in place on the heap while its owner changes.
        TForm8* wizard = form.get();
        wizard->AddMusicFiles(music);
        return Removable(std::move(form), wizard->Lv2, wizard->Button7, {}, [wizard] { wizard->Panel7->show(); });
    }, true);
    CheckRemoveButton("book wizard music", [&] {
        auto form = std::make_unique<TForm17>();
        TForm17* wizard = form.get();
        wizard->AddMusicFiles(music);
        return Removable(std::move(form), wizard->Lv2, wizard->Button7, {}, [wizard] {
            for (int page = 0; page < 4; ++page)  // Next, to the music page
                wizard->BitBtn6->click();
        });
    }, true);
    CheckRemoveButton("clip picker", [&] {
        auto form = std::make_unique<TForm34>();
        TForm34* picker = form.get();
        picker->AddFiles(clips);
        return Removable(std::move(form), picker->LV, picker->Button7);
    }, true);
    EXPECT_EQ(ShownTexts(messages), QStringList{});
    NewAlbumModel();
}
