// The save dialog a generator opens for the game, book or movie it writes,
// driven as the user drives it: where it opens, what a typed name becomes and
// what replacing a file asks, with the game read back by its player.
#include "slideshow/TForm17.h"
#include "slideshow/TForm24.h"
#include "slideshow/TForm25.h"

#include "album/Settings.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"
#include "slideshow/JigsawGame.h"
#include "slideshow/TForm19.h"
#include "tests/TestSupport.h"
#include "tests/slideshow/SlideshowTestAlbum.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

QString Clean(const QString& folder)
{
    return QDir::cleanPath(folder);
}

// Builds the jigsaw game through the wizard's real save dialog: type is run
// inside the open dialog (which is then accepted); opened gets the folder the
// dialog showed.
void BuildThroughTheDialog(const std::function<void(QFileDialog&)>& type, QString& opened)
{
    TForm25 form;
    form.FillLevels({QStringLiteral("Photo 1")}, {});
    bool shown = false;
    OnNextModalWidget(
        [&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog)
                return false;
            shown = true;
            opened = Clean(dialog->directory().absolutePath());
            type(*dialog);
            static_cast<QDialog*>(dialog)->accept();  // as the Save button does
            return true;
        },
        ModalTries);
    form.BitBtn21Click();
    EXPECT_TRUE(shown);
}

void Type(QFileDialog& dialog, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
}

QString PlayerOutput(const QString& file)
{
    QByteArray output;
    EXPECT_EQ(RunProgram(ProgramFolder() + JigsawStubLayout.StubName, {file}, &output), 0) << output.toStdString();
    return QString::fromUtf8(output);
}

} // namespace

TEST(GeneratorSaveDialog, OpensWhereTheUserSavesAndTakesAQuotedNameWhole)
{
    MakeSizedAlbum({QSize(64, 48)});
    ForgetSaveFolders();
    const QString dir = MakeTestDir(QStringLiteral("save dialog"));
    const QString documents = Clean(DocumentsFolder());
    const QString quoted = dir + QStringLiteral("/Tom's \"best\" <x> & y");

    // First the documents folder; the quoted name is the file's whole name.
    QString opened;
    {
        ScriptedMessages messages;
        BuildThroughTheDialog([&](QFileDialog& d) { Type(d, quoted); }, opened);
        EXPECT_EQ(opened, documents);
        EXPECT_EQ(ShownTexts(messages), QStringList{QStringLiteral("Game has been generated.")});
    }
    ASSERT_TRUE(QFileInfo(quoted + QStringLiteral(".exe")).isFile());
    EXPECT_TRUE(PlayerOutput(quoted + QStringLiteral(".exe")).contains(QStringLiteral("Levels: 1")));
    for (const QString& folder : {dir, documents, Clean(QDir::currentPath())})
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/best.exe"))) << folder.toStdString();

    // Then the folder of that save; a plain name lands there.
    {
        ScriptedMessages messages;
        BuildThroughTheDialog([&](QFileDialog& d) { Type(d, QStringLiteral("plain")); }, opened);
        EXPECT_EQ(opened, Clean(dir));
    }
    ASSERT_TRUE(QFileInfo(dir + QStringLiteral("/plain.exe")).isFile());

    // A quoted name in a folder that does not exist is refused, naming it, and
    // the dialog stays for another name; a name taken asks before replacing.
    const QString missing = dir + QStringLiteral("/none/\"x\"");
    const qint64 before = QFileInfo(dir + QStringLiteral("/plain.exe")).size();
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/plain.exe"), "old"));
    {
        ScriptedMessages messages;
        messages.Queue(MsgResult::Ok);
        messages.Queue(MsgResult::Yes);
        BuildThroughTheDialog(
            [&](QFileDialog& d) {
                Type(d, missing);
                static_cast<QDialog&>(d).accept();
                EXPECT_TRUE(d.isVisible());
                Type(d, QStringLiteral("plain"));
            },
            opened);
        const QStringList texts = ShownTexts(messages);
        ASSERT_EQ(texts.size(), 3) << texts.join("; ").toStdString();
        EXPECT_TRUE(texts[0].contains(missing + QStringLiteral(".exe"))) << texts[0].toStdString();
        EXPECT_EQ(texts[1], dir + QStringLiteral("/plain.exe already exists.\nDo you want to replace it?"));
        EXPECT_EQ(texts[2], QStringLiteral("Game has been generated."));
    }
    EXPECT_EQ(QFileInfo(dir + QStringLiteral("/plain.exe")).size(), before);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/none")));
}

// Work proposed in the program's folder (the Flash wizard's templates) or by
// a bare name (the enhanced wizard's "<date>_Untitled.exe") starts in the
// folder of the last save; a folder of the user's proposed whole stays.
TEST(GeneratorSaveDialog, WorkProposedInTheProgramsFolderStartsWhereTheUserSaves)
{
    const QString last = MakeTestDir(QStringLiteral("last save"));
    const QString other = MakeTestDir(QStringLiteral("other"));
    ForgetSaveFolders();
    WriteRegString(QStringLiteral("History"), QStringLiteral("LastSaveFolder"), last);
    struct Case {
        QString proposed;
        QString folder, name;
    };
    const Case cases[] = {
        {ProgramFolder() + QStringLiteral("templet/增强型/"), last, QString()},
        {ProgramFolder() + QStringLiteral("x.swf"), last, QStringLiteral("x.swf")},
        {QStringLiteral("20240101_Untitled.exe"), last, QStringLiteral("20240101_Untitled.exe")},
        {other + QStringLiteral("/mine.albumtemplet"), other, QStringLiteral("mine.albumtemplet")},
    };
    for (const Case& c : cases) {
        QString folder, name;
        OnNextModalWidget(
            [&](QWidget* widget) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (!dialog)
                    return false;
                folder = Clean(dialog->directory().absolutePath());
                name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                dialog->reject();
                return true;
            },
            ModalTries);
        EXPECT_TRUE(ChooseSaveFileDialog(nullptr, QStringLiteral("Any (*.x)|*.x"), QStringLiteral(".x"), c.proposed)
                        .isEmpty());
        EXPECT_EQ(folder, Clean(c.folder)) << c.proposed.toStdString();
        EXPECT_EQ(name, c.name) << c.proposed.toStdString();
    }
}

// The games and the book save with a filter that lists programs: the save
// dialog shows the packages already in its folder, and nothing else.
TEST(GeneratorSaveDialog, ListsThePackagesAlreadyInItsFolder)
{
    MakeSizedAlbum({QSize(160, 120)});  // large enough for a spot level
    const QString folder = MakeTestDir(QStringLiteral("packages"));
    for (const char* name : {"book.exe", "spot.exe", "notes.txt"})
        ASSERT_TRUE(WriteTestFile(folder + QLatin1Char('/') + QLatin1String(name), "x"));
    ForgetSaveFolders();
    WriteRegString(QStringLiteral("History"), QStringLiteral("LastSaveFolder"), folder);
    const QString picture = folder + QStringLiteral("/start.bmp");
    QImage(40, 30, QImage::Format_RGB32).save(picture);

    struct Case {
        const char* What;
        std::function<void()> Build;
    };
    const Case cases[] = {
        {"book", [] {
             TForm17 form;
             form.BitBtn5Click();
         }},
        {"spot", [&picture] {
             TForm24 form;
             form.FillLevels({QStringLiteral("Photo 1")}, {});
             form.Edit2->setText(picture);
             form.Edit4->setText(picture);
             form.BitBtn21Click();
         }},
        {"jigsaw", [] {
             TForm25 form;
             form.FillLevels({QStringLiteral("Photo 1")}, {});
             form.BitBtn21Click();
         }},
    };
    for (const Case& c : cases) {
        QStringList listed;
        bool shown = false;
        // The dialog is closed as its Cancel button does.
        OnNextDialog<QDialog>(
            [&](QDialog& shownDialog) {
                auto* dialog = qobject_cast<QFileDialog*>(&shownDialog);
                ASSERT_NE(dialog, nullptr) << c.What;
                EXPECT_EQ(Clean(dialog->directory().absolutePath()), Clean(folder)) << c.What;
                WaitUntil([&] { return ListedFileNames(*dialog).size() >= 2; });
                listed = ListedFileNames(*dialog);
            },
            false, &shown);
        ScriptedMessages messages;
        c.Build();
        EXPECT_TRUE(shown) << c.What << ": " << ShownTexts(messages).join("; ").toStdString();
        listed.sort();
        EXPECT_EQ(listed.join(' ').toStdString(), "book.exe spot.exe") << c.What;
    }
}

// Only a save that was written moves the folder dialogs open in: after the
// jigsaw game was refused by a folder that takes no file, the next save
// dialog, the web album's folder chooser and an open dialog given no place
// of their own open where the last game was written, never in that folder;
// a save written elsewhere moves them there.
TEST(GeneratorSaveDialog, OnlyASaveThatWasWrittenIsRemembered)
{
    MakeSizedAlbum({QSize(64, 48)});
    ForgetSaveFolders();
    const QString written = Clean(MakeTestDir(QStringLiteral("written")));
    const QString refused = QStringLiteral("/proc");  // exists, takes no new file
    const QString later = Clean(MakeTestDir(QStringLiteral("written later")));
    QString opened;
    const auto build = [&](const QString& folder, const QString& name) {
        ScriptedMessages messages;
        BuildThroughTheDialog([&](QFileDialog& d) { Type(d, folder + QLatin1Char('/') + name); }, opened);
        return ShownTexts(messages);
    };
    EXPECT_EQ(build(written, QStringLiteral("first")), QStringList{QStringLiteral("Game has been generated.")});
    const QStringList refusal = build(refused, QStringLiteral("refused"));
    ASSERT_EQ(refusal.size(), 1);
    EXPECT_TRUE(refusal[0].contains(refused + QStringLiteral("/refused.exe: No such file or directory")))
        << refusal[0].toStdString();

    // Where each kind of dialog opens now (each is cancelled).
    const auto folderOf = [](const std::function<void()>& open) {
        QString folder;
        OnNextModalWidget(
            [&folder](QWidget* widget) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (!dialog)
                    return false;
                folder = Clean(dialog->directory().absolutePath());
                dialog->reject();
                return true;
            },
            ModalTries);
        open();
        return folder;
    };
    const auto saveDialogFolder = [&] {
        return folderOf([] {
            TForm25 form;
            form.FillLevels({QStringLiteral("Photo 1")}, {});
            form.BitBtn21Click();
        });
    };
    const auto webAlbumChooser = [&] {
        return folderOf([] {
            TForm19 form;
            form.ChooseFolder();
        });
    };
    const auto openDialog = [&] { return folderOf([] { ChooseOpenFileDialog(nullptr, QStringLiteral("Any (*.*)")); }); };

    EXPECT_EQ(saveDialogFolder(), written);
    EXPECT_EQ(webAlbumChooser(), written);
    EXPECT_EQ(openDialog(), written);

    EXPECT_EQ(build(later, QStringLiteral("second")), QStringList{QStringLiteral("Game has been generated.")});
    EXPECT_EQ(saveDialogFolder(), later);
    EXPECT_EQ(webAlbumChooser(), later);
}
