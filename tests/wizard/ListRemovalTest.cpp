// The enhanced album wizard's music list: its Remove button takes exactly the
// rows the user selected, the last row as any other, and the album forgets
// those pieces with them.
#include "wizard/TForm21.h"
#include "wizard/WizardPages.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/WizardSettings.h"
#include "platform/MessageBox.h"
#include "tests/ListRemovalSupport.h"
#include "tests/TestSupport.h"

#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <list>

TEST(WizardLists, RemoveTakesExactlyTheSelectedMusic)
{
    const QString dir = MakeTestDir(QStringLiteral("wizardlists"));
    QStringList music;
    for (const char* name : {"alpha", "bravo", "charlie", "delta"}) {
        music << dir + "/" + name + ".mp3";
        ASSERT_TRUE(WriteTestFile(music.back(), MakeTestMp3Bytes()));
    }
    // Each wizard edits an album and settings of its own, which outlive it.
    std::list<std::pair<TEnhancedDocument, TWizardSettings>> albums;
    ScriptedMessages messages;
    CheckRemoveButton("album music", [&] {
        auto& album = albums.emplace_back();
        TEnhancedDocument* document = &album.first;
        auto form = std::make_unique<TForm21>();
        TForm21* wizard = form.get();
        wizard->SetModel(document, &album.second);
        TWizardPages* pages = wizard->Pages;
        pages->ChooseFiles = [&music](const QString&, const QString&) { return music; };
        wizard->ShowPage(6);
        pages->Button6Click();
        return Removable(
            std::move(form), pages->Lv2, pages->Button7,
            [document] {
                QStringList kept;
                for (const TMusicRow& row : document->Lv2)
                    kept << row.Caption;
                return kept;
            },
            [wizard] { wizard->ShowPage(6); });
    }, true);
    EXPECT_EQ(ShownTexts(messages), QStringList{});
}
