// The Flash wizard's music and embellishment lists: their Remove buttons take
// exactly the rows the user selected, the last row as any other, and the
// wizard forgets those rows' music and embellishments with them.
#include "flashwizard/TForm43.h"
#include "platform/MessageBox.h"
#include "tests/ListRemovalSupport.h"
#include "tests/TestSupport.h"

#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Brings forward the wizard's page that holds list.
void ShowPageOf(TForm43* wizard, const QWidget* list)
{
    for (int page = 1; page <= 20 && !list->isVisible(); ++page)
        wizard->ShowPage(page);
}

} // namespace

TEST(FlashWizardLists, RemoveTakesExactlyTheSelectedRows)
{
    const QString dir = MakeTestDir(QStringLiteral("flashlists"));
    QStringList music;
    for (const char* name : {"alpha", "bravo", "charlie", "delta"}) {
        music << dir + "/" + name + ".mp3";
        ASSERT_TRUE(WriteTestFile(music.back(), MakeTestMp3Bytes()));
    }
    ScriptedMessages messages;
    CheckRemoveButton("Flash music", [&] {
        auto form = std::make_unique<TForm43>(nullptr, QStringList{QStringLiteral("a"), QStringLiteral("b")});
        TForm43* wizard = form.get();
        wizard->AddMusicFiles(music);
        return Removable(
            std::move(form), wizard->Lv2, wizard->Button7,
            [wizard] {
                QStringList kept;
                for (const TFlashListRow& row : wizard->Model.Lv2)
                    kept << row.Caption;
                return kept;
            },
            [wizard] { ShowPageOf(wizard, wizard->Lv2); });
    }, true);
    CheckRemoveButton("Flash embellishments", [&] {
        auto form = std::make_unique<TForm43>(nullptr, QStringList{QStringLiteral("a"), QStringLiteral("b")});
        TForm43* wizard = form.get();
        wizard->EditSprinkle = [next = 0](int, TFlashSprinkleDialogValues& v) mutable {
            v.ItemCaption = QStringLiteral("/m/s%1_64x64_100.bmp").arg(next);
            v.ShowTime = next;
            v.ShowTimeText = QStringLiteral("show %1").arg(next);
            ++next;
            return true;
        };
        for (int i = 0; i < 4; ++i)
            wizard->BitBtn58->click();
        // The embellishment added i-th shows at time i and has the i-th row's caption.
        const QStringList captions = ListCaptions(wizard->ListView3);
        return Removable(
            std::move(form), wizard->ListView3, wizard->BitBtn60,
            [wizard, captions] {
                QStringList kept;
                for (int i = 0; i < wizard->Model.FlashSprinkleCount; ++i)
                    kept << captions.value(wizard->Model.FlashSprinkles[std::size_t(i)].ShowTime);
                return kept;
            },
            [wizard] { ShowPageOf(wizard, wizard->ListView3); });
    }, false);
    EXPECT_EQ(ShownTexts(messages), QStringList{});
}
