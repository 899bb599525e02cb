/*
 * Follows an album template from its .templet text file to the generator it opens. ReadTempletFile
 * takes title, kinds and paths from the file, DecideTemplet chooses between opening at once and
 * asking, TForm58 asks for the kind, and TForm56 lists the templates and hands the result to
 * callbacks, which ChooserRun records instead of starting a generator. Kinds are counted from 0
 * (program, video, Flash, screensaver) while the panels and answers of TForm58 count from 1, with
 * 0 for no answer. Scripted dialogs are queued before the call that opens them, since that call
 * blocks until they close.
 */
#include "flash/FlashSettingsFile.h"
#include "album/AppState.h"
#include "album/PathMacros.h"
#include "album/Settings.h"
#include "flashwizard/TForm56.h"
#include "flashwizard/TForm58.h"
#include "flash/Templet.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/TestSupport.h"
#include "tests/flash/FlashTestPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QApplication>

#include <gtest/gtest.h>

namespace {

using Kinds = std::array<bool, TempletKindCount>;

TEST(Templet, PathsExpandMacrosAndStayInsideTheTemplateFolder)
{
    // The templet folder and the files below are not created, so the paths are worked out as text
    // and need not exist.
    const QString root = MakeTestDir(QStringLiteral("templet")) + QStringLiteral("/templet/");
    const QString app = ProgramFolder();
    struct Case {
        QString path, expected;
    };
    // A relative path is joined to the root with its backslashes turned round, and an absolute
    // one, with slash or drive letter, stays where it points. Climbing is judged on the whole
    // path: in "a/../../secret" the first step up cancels "a" and the second leaves the root,
    // which gives an empty result. An empty path gives the same.
    const Case cases[] = {
        {QStringLiteral("增强型/a.albumtemplet"), root + QStringLiteral("增强型/a.albumtemplet")},
        {QStringLiteral("增强型\\b.albumtemplet"), root + QStringLiteral("增强型/b.albumtemplet")},
        {QStringLiteral("<%apppath%>x.albumtemplet"), app + QStringLiteral("x.albumtemplet")},
        // A macro in capitals is found but not replaced: it stays a relative name.
        {QStringLiteral("<%APPPATH%>x.albumtemplet"), root + QStringLiteral("<%APPPATH%>x.albumtemplet")},
        {QStringLiteral("<%docpath%>x"), root + QStringLiteral("<%docpath%>x")},
        {QStringLiteral("/abs/x.albumtemplet"), QStringLiteral("/abs/x.albumtemplet")},
        {QStringLiteral("C:\\x.albumtemplet"), QStringLiteral("C:/x.albumtemplet")},
        {QStringLiteral("../secret.albumtemplet"), QString()},
        {QStringLiteral("a/../../secret"), QString()},
        {QStringLiteral(""), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveTempletPath(c.path, root), c.expected) << c.path;
}

TEST(Templet, ReadsTitleFlagsAndFiles)
{
    const QString root = MakeTestDir(QStringLiteral("templetread")) + QStringLiteral("/");
    // Section and key names are found whatever their letter case: [templet], FLASH and [FILE]
    // here, [Templet] in the second file. The flash path climbs out of the root, so reading
    // succeeds but that entry stays empty.
    ASSERT_TRUE(WriteTestFile(root + QStringLiteral("a.templet"),
                              QStringLiteral("[templet]\r\ntit=春天\r\nvideo=1\r\nFLASH=0\r\nZoom=z.jpg\r\n"
                                             "[FILE]\r\nVideo=增强型\\v.albumtemplet\r\nflash=../f.albumtemplet\r\n")
                                  .toUtf8()));
    ASSERT_TRUE(WriteTestFile(root + QStringLiteral("b.templet"), QByteArray("[Templet]\r\nEXE=1\r\n")));
    TTempletFile a, b;
    ASSERT_TRUE(ReadTempletFile(root + QStringLiteral("a.templet"), root, a));
    EXPECT_EQ(a.Title, QStringLiteral("春天"));
    EXPECT_EQ(a.Zoom, root + QStringLiteral("z.jpg"));
    // The order is program, video, Flash, screensaver. FLASH=0 counts as off although the key is
    // there.
    EXPECT_EQ(a.Serves, (Kinds{false, true, false, false}));
    EXPECT_EQ(a.Files[TempletVideo], root + QStringLiteral("增强型/v.albumtemplet"));
    EXPECT_EQ(a.Files[TempletFlash], QString());
    ASSERT_TRUE(ReadTempletFile(root + QStringLiteral("b.templet"), root, b));
    EXPECT_EQ(b.Title, QStringLiteral("Unnamed template"));
    EXPECT_EQ(b.Serves, (Kinds{true, false, false, false}));
    EXPECT_FALSE(ReadTempletFile(root + QStringLiteral("missing.templet"), root, b));
}

TEST(Templet, WhichGeneratorATemplateOpens)
{
    using D = TTempletDecision;
    struct Case {
        const char* name;
        Kinds available, wanted;
        D::Action what;
        int kind;
        Kinds choices;
    };
    // An empty wanted set means that nothing has been chosen yet. A lone video or screensaver
    // opens at once, but a lone Flash still asks. A wanted kind opens straight away when it is
    // available, even among four; if it is not, the available ones are offered. Kind is -1 unless
    // something opens.
    const Case cases[] = {
        {"nothing available", {}, {}, D::Nothing, -1, {}},
        {"video only opens at once", {false, true, false, false}, {}, D::Open, TempletVideo, {}},
        {"screensaver only opens at once", {false, false, false, true}, {}, D::Open, TempletScr, {}},
        {"program and video ask", {true, true, false, false}, {}, D::Ask, -1, {true, true, false, false}},
        {"Flash alone asks", {false, false, true, false}, {}, D::Ask, -1, {false, false, true, false}},
        {"the chosen Flash opens", {false, false, true, false}, {false, false, true, false}, D::Open, TempletFlash, {}},
        {"a wanted kind not available asks", {true, true, false, false}, {false, false, true, false}, D::Ask, -1,
         {true, true, false, false}},
        {"all four, video wanted", {true, true, true, true}, {false, true, false, false}, D::Open, TempletVideo, {}},
    };
    for (const Case& c : cases) {
        const D d = DecideTemplet(c.available, c.wanted);
        EXPECT_EQ(d.What, c.what) << c.name;
        EXPECT_EQ(d.Kind, c.kind) << c.name;
        // Choices mean something for Ask alone; the {} in the other cases is a filler and is not
        // compared.
        if (c.what == D::Ask) {
            EXPECT_EQ(d.Choices, c.choices) << c.name;
        }
    }
}

// ---- The album-type chooser -----------------------------------------------------

void Click(QWidget* w)
{
    // The events go straight to the widget, so it need not be under the mouse or in front.
    // QApplication passes a mouse event the widget ignores on to its parent, which lets a click on
    // a label reach the panel around it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

TEST(TForm58, VideoComesFirstAndAClickAnywhereOnAChoiceAnswers)
{
    TForm58 form;
    form.show();
    // Order gives the panel numbers from top to bottom and fills up with 0. Panel 3, the Flash
    // one, is not offered unless asked for.
    EXPECT_EQ(form.Order(), (std::array<int, 4>{2, 1, 4, 0}));
    EXPECT_EQ(form.Panel2->y(), 40);
    EXPECT_EQ(form.Panel1->y(), 177);
    Click(form.findChild<QLabel*>(QStringLiteral("Label10")));  // "Advantages:" on the video panel
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The answer is the panel's number, so a click on a label inside panel 2 leaves 2 in Tag.
    EXPECT_EQ(form.Tag, 2);
}

TEST(TForm58, OfferedKindsAreStackedWithoutGaps)
{
    struct Case {
        std::array<bool, 4> offered;
        std::array<int, 4> order;
    };
    // offered[i] stands for panel i + 1, and video comes ahead of the program: {true, true, false,
    // true} becomes 2, 1, 4 and a 0 for the empty place.
    const Case cases[] = {
        {{true, true, false, true}, {2, 1, 4, 0}},
        {{false, false, true, false}, {3, 0, 0, 0}},
        {{true, true, true, true}, {2, 1, 3, 4}},
        {{false, true, false, true}, {2, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        TForm58 form;
        form.OfferOnly(c.offered);
        form.show();
        EXPECT_EQ(form.Order(), c.order);
        // Becomes the lower edge of the last visible panel. QRect::bottom is the last row inside
        // the rectangle, hence the + 1. The form must end 18 pixels below that edge for one panel
        // as for four, so hidden panels take no room.
        int lowest = 0;
        for (QFrame* p : {form.Panel1, form.Panel2, form.Panel3, form.Panel4})
            if (p->isVisibleTo(&form))
                lowest = std::max(lowest, p->geometry().bottom() + 1);
        EXPECT_EQ(form.height() - lowest, 18);
    }
}

TEST(TForm58, ClosingWithoutAChoiceAnswersNothing)
{
    ScriptedDialogs dialogs;
    // A stale Tag must not pass for an answer: after reject the function has to give 0, not the 3
    // left here. The cast holds because ChooseAlbumType shows a TForm58.
    dialogs.Queue([](QDialog& d) {
        static_cast<TForm58&>(d).Tag = 3;  // whatever the creator left there
        d.reject();
    });
    EXPECT_EQ(ChooseAlbumType(nullptr, {true, true, false, true}), 0);
}

// ---- The template chooser ----------------------------------------------------------

struct ChooserRun {
    QStringList Ran;
    QList<std::pair<int, QString>> Opened;
    // The callbacks keep a pointer to this object, so it must stay in place and outlive the
    // chooser; the tests declare it before the form, which is then destroyed first.
    TTempletCommands Commands()
    {
        TTempletCommands c;
        c.Run = [this](const QString& command) { Ran << command; };
        c.Open = [this](int kind, const QString& file) { Opened.append({kind, file}); };
        return c;
    }
};

QStringList Captions(const QListWidget* list)
{
    QStringList captions;
    for (int i = 0; i < list->count(); ++i)
        captions << list->item(i)->text();
    return captions;
}

// The chooser tests list a template folder of their own: the program's holds
// the shipped templates, and tests running side by side must not meet there.
QString OwnTempletFolder(const char* name)
{
    const QString folder = MakeTestDir(QString::fromLatin1(name)) + QStringLiteral("/templet/");
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one. The slash at the end of the folder matters: callers append file
    // names directly.
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder;
}

TEST(TForm56, ListsBuiltInsThenTemplatesByTitleThenBrowse)
{
    const QString folder = OwnTempletFolder("chooserlist");
    {
        ChooserRun run;
        TForm56 form(run.Commands(), nullptr, folder);
        EXPECT_EQ(Captions(form.Lv1),
                  (QStringList{"Custom scene combinations (recommended)", "Enhanced album default template",
                               "Ordinary Album", "Bookstyle album", "Jigsaw Puzzle", "Other album templates"}));
        EXPECT_TRUE(form.Lv1->item(0)->font().bold());
        EXPECT_FALSE(form.Lv1->item(1)->font().bold());
    }
    // The titles run against the file names: 1, 2 and 3 are zebra, Apple and a file without a
    // title, so the expected order Apple, Unnamed template, zebra has to come from sorting by the
    // title shown.
    ASSERT_TRUE(WriteTestFile(folder + "1.templet", "[Templet]\r\nTit=zebra\r\nZoom=missing.jpg\r\n"));
    ASSERT_TRUE(WriteTestFile(folder + "2.templet", "[Templet]\r\nTit=Apple\r\nZoom=broken.jpg\r\n"));
    ASSERT_TRUE(WriteTestFile(folder + "broken.jpg", "not a picture"));
    ASSERT_TRUE(WriteTestFile(folder + "3.templet", "[Templet]\r\nZoom=shown.png\r\n"));
    QImage shown(8, 8, QImage::Format_RGB32);
    shown.fill(Qt::red);
    ASSERT_TRUE(shown.save(folder + "shown.png"));
    ChooserRun run;
    TForm56 form(run.Commands(), nullptr, folder);
    const QStringList captions = Captions(form.Lv1);
    EXPECT_EQ(captions.mid(5), (QStringList{"Apple", "Unnamed template", "zebra", "Other album templates"}));
    // A template whose preview is missing or unreadable shows the picture of
    // "Other album templates"; one that loads shows itself, stretched.
    const auto picture = [&](int row) { return form.Lv1->item(row)->icon().pixmap(128, 128).toImage(); };
    // Row 8 is the browsing row, after five built-in ones and three templates. Its picture serves
    // as the measure for the two previews that cannot be shown.
    const QImage other = picture(8);
    ASSERT_FALSE(other.isNull());
    EXPECT_EQ(picture(5), other);  // Apple: unreadable
    EXPECT_EQ(picture(7), other);  // zebra: missing
    EXPECT_EQ(picture(6).pixelColor(64, 64), QColor(Qt::red));
    for (int row = 0; row < 5; ++row)
        EXPECT_FALSE(form.Lv1->item(row)->icon().isNull()) << row;
}

TEST(TForm56, ATemplateOpensItsGeneratorOnlyForKindsWithASettingsFile)
{
    const QString folder = OwnTempletFolder("chooseropen");
    // This file is really written, so the template that points to it can fail only because its
    // path leaves the folder, not because the file is missing.
    const QString outside = QDir::cleanPath(folder + "..") + "/outside.albumtemplet";
    ASSERT_TRUE(QDir().mkpath(folder + "增强型"));
    ASSERT_TRUE(WriteTestFile(folder + "增强型/v.albumtemplet", "[RadedoVIV]\r\n"));
    ASSERT_TRUE(WriteTestFile(folder + "a.templet",
                              "[Templet]\r\nTit=Video only\r\nVideo=1\r\n[File]\r\nVideo=增强型\\v.albumtemplet\r\n"));
    ASSERT_TRUE(WriteTestFile(folder + "b.templet", "[Templet]\r\nTit=Missing\r\nEXE=1\r\n[File]\r\nEXE=none.x\r\n"));
    ASSERT_TRUE(WriteTestFile(folder + "c.templet", "[Templet]\r\nTit=Two\r\nEXE=1\r\nVideo=1\r\n[File]\r\n"
                                                    "EXE=增强型/v.albumtemplet\r\nVideo=增强型/v.albumtemplet\r\n"));
    ASSERT_TRUE(WriteTestFile(outside, "[RadedoVIV]\r\n"));
    ASSERT_TRUE(WriteTestFile(folder + "d.templet",
                              "[Templet]\r\nTit=Escape\r\nVideo=1\r\n[File]\r\nVideo=../outside.albumtemplet\r\n"));
    ChooserRun run;
    TForm56 form(run.Commands(), nullptr, folder);
    ASSERT_EQ(form.TempletFiles.size(), 4);
    auto index = [&form](const char* name) { return static_cast<int>(form.TempletFiles.indexOf(QString::fromLatin1(name))); };
    // No kind is wanted beforehand. With video as the one kind that has a settings file, the
    // generator opens without a dialog, and no scripted one is queued.
    form.ApplyTemplet(index("a.templet"), {}, QString());
    ASSERT_EQ(run.Opened.size(), 1);
    EXPECT_EQ(run.Opened[0].first, TempletVideo);
    EXPECT_EQ(run.Opened[0].second, folder + "增强型/v.albumtemplet");
    form.ApplyTemplet(index("b.templet"), {}, QString());  // its file is missing: nothing at all
    form.ApplyTemplet(index("d.templet"), {}, QString());  // a path that leaves the folder is not followed
    EXPECT_EQ(run.Opened.size(), 1);

    // Two kinds: the chooser offers just those, and the choice opens it.
    std::array<int, 4> offered{};
    ScriptedDialogs dialogs;
    dialogs.Queue([&offered](QDialog& d) {
        auto& chooser = static_cast<TForm58&>(d);
        offered = chooser.Order();
        Click(chooser.Panel1);
    });
    form.ApplyTemplet(index("c.templet"), {}, QString());
    // Panels 2 and 1 stand for video and program; the click on panel 1 comes back as TempletExe.
    EXPECT_EQ(offered, (std::array<int, 4>{2, 1, 0, 0}));
    ASSERT_EQ(run.Opened.size(), 2);
    EXPECT_EQ(run.Opened[1].first, TempletExe);
}

// The templates the program ships are listed with their previews, and each
// opens the Flash wizard (after the kind chooser) with a settings file that
// sets the look of the photos and leaves the album's own title, size and
// media alone.
TEST(TForm56, ShippedTemplatesAreListedAndOpenTheFlashWizardWithTheirSettings)
{
    struct Case {
        const char* file;
        const char* title;
        const char* time;
        int showEffect;  // of the first photo
        int hideEffect;  // of the second photo
    };
    const Case cases[] = {
        {"Flash-GentleFades.templet", "Flash: gentle fades", "6 秒", 1, 1},
        {"Flash-SlideShow.templet", "Flash: photos slide in", "4 秒", 2, 7},
        {"Flash-ZoomAndFade.templet", "Flash: zoom and fade", "5 秒", 27, 27},
    };
    const QString folder = TempletFolder();
    ChooserRun run;
    TForm56 form(run.Commands());
    const QStringList captions = Captions(form.Lv1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int index = static_cast<int>(form.TempletFiles.indexOf(QString::fromLatin1(c.file)));
        ASSERT_GE(index, 0);
        // Item finds a row by its number: templates have 10000 plus their index in TempletFiles,
        // and 100 is the row for browsing.
        QListWidgetItem* item = form.Item(10000 + index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QString::fromUtf8(c.title));
        // The preview picture loaded, not the picture of a template without one.
        EXPECT_NE(item->icon().pixmap(128, 128).toImage(),
                  form.Item(100)->icon().pixmap(128, 128).toImage());
        EXPECT_LT(captions.indexOf(item->text()), captions.indexOf(QStringLiteral("Other album templates")));

        TTempletFile t;
        ASSERT_TRUE(ReadTempletFile(folder + QString::fromLatin1(c.file), folder, t));
        EXPECT_EQ(t.Serves, (Kinds{false, false, true, false}));
        // The preview, the tip and the settings file must lie inside the template folder and
        // exist; a path that leaves the folder is read as empty and would fail here.
        for (const QString& path : {t.Zoom, t.Tip, t.Files[TempletFlash]}) {
            EXPECT_TRUE(path.startsWith(folder)) << path;
            EXPECT_TRUE(QFileInfo(path).isFile()) << path;
        }

        // Flash alone: the chooser offers just Flash, and choosing it opens
        // the wizard with the template's settings file.
        std::array<int, 4> offered{};
        ScriptedDialogs dialogs;
        dialogs.Queue([&offered](QDialog& d) {
            auto& chooser = static_cast<TForm58&>(d);
            offered = chooser.Order();
            Click(chooser.Panel3);
        });
        run.Opened.clear();
        form.ApplyTemplet(index, {}, QString());
        EXPECT_EQ(offered, (std::array<int, 4>{3, 0, 0, 0}));
        ASSERT_EQ(run.Opened.size(), 1);
        EXPECT_EQ(run.Opened[0].first, TempletFlash);
        EXPECT_EQ(run.Opened[0].second, t.Files[TempletFlash]);

        TFlashWizardModel model;
        InitFlashPhotoRows(model, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // Own values planted before the settings are loaded; they are compared afterwards to show
        // that the file does not overwrite them.
        model.Edit2 = QStringLiteral("/own/loading.gif");
        model.SpinEdit1 = 640;
        ScriptedMessages messages;
        ASSERT_TRUE(LoadFlashSettings(model, run.Opened[0].second));
        EXPECT_TRUE(messages.Shown.isEmpty());
        EXPECT_EQ(model.LV1[0].SubItem(0), QString::fromUtf8(c.time));
        // The show effect is read from the first photo and the hide effect from the second, so
        // both rows have to be filled. Effects are stored by name, which value() looks up from the
        // number.
        EXPECT_EQ(model.LV1[0].SubItem(1), model.Cb5.value(c.showEffect));
        EXPECT_EQ(model.LV1[1].SubItem(2), model.Cb6.value(c.hideEffect));
        EXPECT_EQ(model.Edit2, QStringLiteral("/own/loading.gif"));
        EXPECT_EQ(model.SpinEdit1, 640);
    }
}

// "Other album templates" opens its dialog in a folder that exists, and the
// file picked there opens the generators it serves.
TEST(TForm56, BrowsingForATemplateStartsInAFolderThatExists)
{
    struct Case {
        const char* name;
        QStringList folders;  // made inside the template folder
        bool userTemplates;   // the enhanced wizard has saved a template of the user's
        QString start;        // expected, relative to the template folder; "~" the user's folder
    };
    // The first folder that exists wins: the user's own templates, then Enhanced, then 增强型, then
    // the template folder itself. The first case has the first three side by side to prove the
    // order.
    const Case cases[] = {
        {"browse-user", {"Enhanced", "增强型"}, true, "~"},
        {"browse-enhanced", {"Enhanced", "增强型"}, false, "Enhanced/"},
        {"browse-shipped", {"增强型"}, false, "增强型/"},
        {"browse-none", {}, false, ""},
    };
    // SettingsFolder is global and changes in each case; it is put back after the loop and before
    // the shipped chooser is made, so that one uses the value from before the test.
    const QString keptSettings = SettingsFolder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = OwnTempletFolder(c.name);
        for (const QString& sub : c.folders)
            ASSERT_TRUE(QDir().mkpath(folder + sub));
        // The user's settings folder; its "templet" folder is where the
        // enhanced wizard puts the templates it saves.
        SettingsFolder = MakeTestDir(QStringLiteral("%1-settings").arg(QLatin1String(c.name))) + QLatin1Char('/');
        const QString userTemplets = SettingsFolder + QStringLiteral("templet/");
        if (c.userTemplates) {
            ASSERT_TRUE(QDir().mkpath(userTemplets));
            ASSERT_TRUE(WriteTestFile(userTemplets + "mine.albumtemplet", "[RadedoVIV]\r\n"));
        }
        const QString picked = folder + "picked.albumtemplet";
        ASSERT_TRUE(WriteTestFile(picked, "[RadedoVIV]\r\n"));
        ChooserRun run;
        TForm56 form(run.Commands(), nullptr, folder);
        QString offered;
        form.ChooseSettingsFile = [&](const QString& start) {
            offered = start;
            return picked;
        };
        ScriptedDialogs dialogs;
        // The kind chooser comes up for the file picked, and a click on panel 3 answers Flash,
        // which is the kind expected in Opened.
        dialogs.Queue([](QDialog& d) { Click(static_cast<TForm58&>(d).Panel3); });
        form.Lv1->setCurrentItem(form.Item(100));
        form.BitBtn1Click();
        EXPECT_EQ(offered, c.start == QStringLiteral("~") ? userTemplets : folder + c.start);
        EXPECT_TRUE(QFileInfo(offered).isDir());
        ASSERT_EQ(run.Opened.size(), 1);
        EXPECT_EQ(run.Opened[0].first, TempletFlash);
        EXPECT_EQ(run.Opened[0].second, picked);
    }
    SettingsFolder = keptSettings;
    // The program's own chooser starts among the settings files it ships.
    ChooserRun run;
    TForm56 shipped(run.Commands());
    QStringList files;
    ListFileNames(shipped.BrowseFolder() + "*.albumtemplet", FaAnyFile & ~FaDirectory, files);
    EXPECT_FALSE(files.isEmpty()) << shipped.BrowseFolder().toStdString();
}

TEST(TForm56, BuiltInItemsRunTheMainWindowsCommands)
{
    ChooserRun run;
    TForm56 form(run.Commands());
    ScriptedMessages messages;
    form.Lv1->clearSelection();
    form.Lv1->setCurrentItem(nullptr);
    form.BitBtn1Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Please select a template."));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Warning);

    struct Case {
        int state;
        int choice;  // panel clicked in the chooser, 0 none shown
        const char* command;
    };
    // States 3 and 6 have a single command and run it without asking. States 1 and 2 ask for a
    // kind first, and the panel decides: state 1 runs Flash4Click for panel 3 but N77Click for
    // panel 2.
    const Case cases[] = {{3, 0, "EXE3Click"}, {6, 0, "N44Click"}, {1, 3, "Flash4Click"},
                          {1, 2, "N77Click"},  {2, 4, "ToolButton14Click"}, {2, 1, "EXE2Click"}};
    for (const Case& c : cases) {
        run.Ran.clear();
        ScriptedDialogs dialogs;
        if (c.choice > 0)
            dialogs.Queue([&c](QDialog& d) {
                auto& chooser = static_cast<TForm58&>(d);
                if (c.choice == 3)
                    Click(chooser.Panel3);
                else if (c.choice == 2)
                    Click(chooser.Panel2);
                else if (c.choice == 4)
                    Click(chooser.Panel4);
                else
                    Click(chooser.Panel1);
            });
        form.Lv1->setCurrentItem(form.Item(c.state));
        form.BitBtn1Click();
        EXPECT_EQ(run.Ran, QStringList{QString::fromLatin1(c.command)}) << c.state << " " << c.choice;
    }
}

// Shows the dialog and waits, with a generous limit, until it is active.
void ShowActive(QWidget& form)
{
    // Activation comes from the window system through the event loop, so show alone is not enough.
    // The last processEvents handles what the activation has put in the queue before the test
    // looks.
    form.show();
    form.activateWindow();
    EXPECT_TRUE(WaitUntil([&form] { return form.isActiveWindow(); }));
    QApplication::processEvents();
}

TEST(TForm56, ALowTemporaryFolderIsReported)
{
    struct Case {
        qint64 free;
        bool asked, extra;
    };
    // Of the free sizes, 300000000 brings the warning, 800000000 brings it with the extra
    // sentence, and 2000000000 is enough for silence.
    for (const Case c : {Case{800000000, true, true}, Case{300000000, true, false}, Case{2000000000, false, false}}) {
        ChooserRun run;
        TTempletCommands commands = run.Commands();
        bool reset = false;
        commands.TempFolderFree = [&c] { return c.free; };
        commands.SetTempFolder = [&reset] { reset = true; };
        ScriptedMessages messages;
        // Yes is the answer that calls SetTempFolder, so reset follows asked; with enough room the
        // answer stays unused.
        messages.Queue(MsgResult::Yes);
        TForm56 form(commands);
        ShowActive(form);
        ASSERT_EQ(messages.Shown.size(), c.asked ? 1 : 0) << c.free;
        EXPECT_EQ(reset, c.asked);
        if (c.asked) {
            EXPECT_EQ(messages.Shown[0].Text.contains(QStringLiteral("Of course")), c.extra) << c.free;
        }
    }
}

// The warning comes again each time the chooser is active again, as when a
// generator it opened has closed.
TEST(TForm56, TheTemporaryFolderIsCheckedOnEveryActivation)
{
    ChooserRun run;
    TTempletCommands commands = run.Commands();
    commands.TempFolderFree = [] { return qint64(300000000); };
    ScriptedMessages messages;
    messages.Queue(MsgResult::No);
    messages.Queue(MsgResult::No);
    TForm56 form(commands);
    ShowActive(form);
    ASSERT_EQ(messages.Shown.size(), 1);
    QWidget other;
    // Another window has to take the activation first: a chooser that is active already would get
    // no new one from being shown again.
    ShowActive(other);
    ShowActive(form);
    EXPECT_EQ(messages.Shown.size(), 2);
}

}  // namespace
