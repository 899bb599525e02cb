// The scene combination dialog's list: its Remove button takes exactly the
// row the user selected, the last row as any other.
#include "sceneforms/TForm74.h"
#include "album/AlbumModel.h"
#include "platform/MessageBox.h"
#include "scenes/SceneCombination.h"
#include "tests/ListRemovalSupport.h"
#include "tests/TestSupport.h"

#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

TEST(SceneList, RemoveTakesExactlyTheSelectedRow)
{
    NewAlbumModel();
    const QString file = MakeTestDir(QStringLiteral("scenelist")) + QStringLiteral("/four.qzalbumScenes");
    std::vector<TSceneItem> items(4);
    for (int i = 0; i < 4; ++i) {
        items[std::size_t(i)].SceneIndex = 2 * i;
        items[std::size_t(i)].Option.PicCnt = 1;
    }
    QString error;
    ASSERT_TRUE(SaveSceneCombination(file, items, 4, error)) << error.toStdString();
    ScriptedMessages messages;
    CheckRemoveButton("scenes", [&] {
        auto form = std::make_unique<TForm74>();
        TForm74* dialog = form.get();
        dialog->ChooseOpenFile = [&file] { return file; };
        dialog->Label2Click();  // "Load setting"
        // The scene loaded i-th is scene 2i and has the i-th row's caption.
        const QStringList captions = ListCaptions(dialog->LV1);
        return Removable(std::move(form), dialog->LV1, dialog->Button2, [dialog, captions] {
            QStringList kept;
            for (const TSceneItem& item : dialog->ChosenScenes())
                kept << captions.value(item.SceneIndex / 2);
            return kept;
        });
    }, false);
    EXPECT_EQ(ShownTexts(messages), QStringList{});
}
