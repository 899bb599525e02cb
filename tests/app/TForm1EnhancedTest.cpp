// The main window's enhanced program and screensaver commands.
#include "app/AlbumModel.h"
#include "app/TForm1.h"
#include "app/Settings.h"
#include "enhanced/AlbumInfoHeader.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/TForm21.h"
#include "enhanced/WizardSettings.h"
#include "platform/Bitmap.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/ScreenSize.h"
#include "tests/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

class EnhancedCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        dir = MakeTestDir(QStringLiteral("enhanced-commands"));
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
        QCoreApplication::processEvents();
        AlbumHeader.Title.Set(QStringLiteral("Harbour days"));
    }
    void TearDown() override
    {
        window.reset();
        NewAlbumModel();
    }
    void AddPhotos(int count)
    {
        for (int i = 0; i < count; ++i) {
            QImage picture(160 + 40 * i, 120, QImage::Format_RGB888);
            picture.fill(QColor(20 * i, 100, 180));
            JpegImage jpeg;
            ASSERT_TRUE(jpeg.Encode(Bitmap::FromQImage(picture, PixelFormat::pf24bit), 90));
            TPhotoHeader1 photo;
            photo.Name.Set(QStringLiteral("p%1").arg(i));
            photo.Photo = jpeg.Bytes();
            photo.Width = picture.width();
            photo.Height = picture.height();
            ASSERT_GE(AppendPhoto(std::move(photo)), 0);
        }
        ASSERT_TRUE(window->UpdateZooms());
        ASSERT_EQ(window->LV2->count(), count);
    }

    QString dir;
    std::unique_ptr<TForm1> window;
};

struct CommandCase {
    const char* Action;      // one of the menu items that start the command
    TWizardMode Mode;
    const char* File;
    const char* OnePhotoText;
};

const CommandCase Commands[] = {
    {"EXE4", TWizardMode::Exe, "harbour.exe", "To build the album, you must add at least two photos in the photo list."},
    {"EXE14", TWizardMode::Exe, "harbour2.exe", "To build the album, you must add at least two photos in the photo list."},
    {"N72", TWizardMode::Screensaver, "harbour.scr", "You must add at least two photos in the photo list."},
    {"N89", TWizardMode::Screensaver, "harbour2.scr", "You must add at least two photos in the photo list."},
};

TEST_F(EnhancedCommandsTest, OnePhotoIsRefusedBeforeAWizardOpens)
{
    AddPhotos(1);
    for (const CommandCase& c : Commands) {
        auto* action = window->findChild<QAction*>(QLatin1String(c.Action));
        ASSERT_NE(action, nullptr) << c.Action;
        ScriptedMessages messages;
        ScriptedDialogs dialogs;
        action->trigger();
        ASSERT_EQ(messages.Shown.size(), 1) << c.Action;
        EXPECT_EQ(messages.Shown[0].Text, QString::fromUtf8(c.OnePhotoText)) << c.Action;
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
        EXPECT_TRUE(dialogs.Shown.isEmpty()) << c.Action;
    }
}

TEST_F(EnhancedCommandsTest, CommandsGivePackagesThePlayerReadsBack)
{
    AddPhotos(3);
    for (const CommandCase& c : Commands) {
        const QString target = dir + '/' + QLatin1String(c.File);
        ScriptedMessages messages;
        const bool asksForScenes = c.Mode == TWizardMode::Exe;
        if (asksForScenes)
            messages.Queue(MsgResult::No);  // no custom scenes
        messages.Queue(MsgResult::No);  // not shown in the file manager
        ScriptedDialogs dialogs;
        TWizardMode mode = TWizardMode::Video;
        QString caption;
        dialogs.Queue([&](QDialog& dialog) {
            auto* wizard = qobject_cast<TForm21*>(&dialog);
            ASSERT_NE(wizard, nullptr);
            mode = wizard->Mode();
            caption = wizard->Settings->Edit1;
            wizard->ChooseSaveFile = [&target](const QString&, const QString&, const QString&) { return target; };
            wizard->ShowGeneratedFile = [](const QString&) { ADD_FAILURE() << "the answer was No"; };
            wizard->BitBtn55Click();
            wizard->reject();
        });
        // The wizard's default background is a video: its conversion is offered
        // and declined, so the package shows no background.
        dialogs.Queue([](QDialog& dialog) { dialog.reject(); });
        window->findChild<QAction*>(QLatin1String(c.Action))->trigger();

        ASSERT_EQ(dialogs.Shown.size(), 2) << c.Action;
        EXPECT_EQ(dialogs.Shown[1], QStringLiteral("Convert to QZV format video")) << c.Action;
        EXPECT_EQ(mode, c.Mode) << c.Action;
        EXPECT_EQ(caption, QStringLiteral("Harbour days"));
        ASSERT_FALSE(messages.Shown.isEmpty()) << c.Action;
        EXPECT_EQ(messages.Shown[0].Text == QStringLiteral("Do you want to use custom scenes?"), asksForScenes)
            << c.Action;
        EXPECT_EQ(messages.Shown.back().Text,
                  QStringLiteral("Enhanced album has been generated, Do you want to find the album file location?"))
            << c.Action;
        QByteArray out;
        EXPECT_EQ(RunProgram(ProgramFolder() + QStringLiteral("exe5.exe"), {QStringLiteral("--check"), target}, &out), 0) << out.constData();
        EXPECT_TRUE(out.contains("Harbour days")) << out.constData();
    }
}

// Depth percentages stored by an earlier album, put back as they were when the test ends.
class StoredDepths {
public:
    explicit StoredDepths(const std::array<int, 5>& percents)
    {
        for (int i = 0; i < 5; ++i)
            WriteRegInt(QStringLiteral("Application"), QString::fromLatin1(DepthRegistryNames[i]),
                        percents[static_cast<size_t>(i)]);
    }
    ~StoredDepths()
    {
        for (const char* name : DepthRegistryNames)
            WriteRegInt(QStringLiteral("Application"), QString::fromLatin1(name), 100);
    }
};

TEST_F(EnhancedCommandsTest, TheWizardOpensWithTheStoredDepthsAndAWindowThatSuitsTheScreen)
{
    AddPhotos(3);
    const StoredDepths depths({200, 50, 100, 300, 100});
    struct Case { QSize Screen; MsgResult CustomScenes; QSize Window; };
    const Case cases[] = {
        {{1600, 1200}, MsgResult::No, {1280, 960}},
        {{1600, 1200}, MsgResult::Yes, {1280, 960}},   // the scene dialog cancelled
        {{1920, 1080}, MsgResult::No, {1600, 900}},
        {{1280, 1024}, MsgResult::No, {960, 720}},
        {{800, 600}, MsgResult::No, {800, 600}},
    };
    for (const Case& c : cases) {
        const ScriptedScreen screen(c.Screen);
        ScriptedMessages messages;
        messages.Queue(c.CustomScenes);
        ScriptedDialogs dialogs;
        float back = 0, photo = 0, lyrics = 0;
        QSize settingsSize, shownSize;
        dialogs.Queue([&](QDialog& dialog) {
            auto* wizard = qobject_cast<TForm21*>(&dialog);
            ASSERT_NE(wizard, nullptr);
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
            back = wizard->Document->Back3DValue;
            photo = wizard->Document->Photo3DValue;
            lyrics = wizard->Document->Lrc3DValue;
            settingsSize = QSize(wizard->Settings->SpinEdit1, wizard->Settings->SpinEdit2);
            auto* width = wizard->findChild<QSpinBox*>(QStringLiteral("SpinEdit1"));
            auto* height = wizard->findChild<QSpinBox*>(QStringLiteral("SpinEdit2"));
            ASSERT_TRUE(width && height);
            shownSize = QSize(width->value(), height->value());
            wizard->reject();
        });
        dialogs.Queue([](QDialog& dialog) { dialog.reject(); });   // the scene combination dialog
        window->findChild<QAction*>(QStringLiteral("EXE4"))->trigger();
        const QString screenText = QStringLiteral("%1x%2").arg(c.Screen.width()).arg(c.Screen.height());
        EXPECT_EQ(settingsSize, c.Window) << screenText.toStdString();
        EXPECT_EQ(shownSize, c.Window) << screenText.toStdString();
        EXPECT_FLOAT_EQ(back, -1.0f);
        EXPECT_FLOAT_EQ(photo, -0.65f);
        EXPECT_FLOAT_EQ(lyrics, 0.3f);
    }
}

TEST_F(EnhancedCommandsTest, AProgramCarriesTheDepthsTheWizardOpenedWith)
{
    AddPhotos(3);
    struct Case { std::array<int, 5> Percents; const char* Line; };
    const Case cases[] = {
        {{200, 50, 100, 300, 100}, "Stereo depths: -10000 -6500 15000 3000 1300\n"},
        {{100, 100, 100, 100, 100}, "Stereo depths: base\n"},
    };
    for (const Case& c : cases) {
        const StoredDepths depths(c.Percents);
        const QString target = dir + QStringLiteral("/deep.exe");
        QFile::remove(target);
        ScriptedMessages messages;
        messages.Queue(MsgResult::No);   // no custom scenes
        messages.Queue(MsgResult::No);   // not shown in the file manager
        ScriptedDialogs dialogs;
        dialogs.Queue([&](QDialog& dialog) {
            auto* wizard = qobject_cast<TForm21*>(&dialog);
            ASSERT_NE(wizard, nullptr);
            wizard->ChooseSaveFile = [&target](const QString&, const QString&, const QString&) { return target; };
            wizard->ShowGeneratedFile = [](const QString&) {};
            wizard->OfferVideoConversion = [](const QString&, const QString&, const QString&) { return QString(); };
            wizard->BitBtn55Click();
            wizard->reject();
        });
        window->findChild<QAction*>(QStringLiteral("EXE4"))->trigger();
        QByteArray out;
        ASSERT_EQ(RunProgram(ProgramFolder() + QStringLiteral("exe5.exe"), {QStringLiteral("--check"), target}, &out), 0)
            << out.constData();
        EXPECT_TRUE(out.contains(c.Line)) << out.constData();
    }
}

const char* const EnhancedVideoItems[] = {"N77", "N79", "N81"};

TEST_F(EnhancedCommandsTest, EnhancedVideoRefusesOnePhoto)
{
    AddPhotos(1);
    for (const char* item : EnhancedVideoItems) {
        auto* action = window->findChild<QAction*>(QLatin1String(item));
        ASSERT_NE(action, nullptr) << item;
        ScriptedMessages messages;
        ScriptedDialogs dialogs;
        action->trigger();
        ASSERT_EQ(messages.Shown.size(), 1) << item;
        EXPECT_EQ(messages.Shown[0].Text,
                  QStringLiteral("To build the album, you must add at least two photos in the photo list."));
        EXPECT_TRUE(dialogs.Shown.isEmpty()) << item;
    }
}

TEST_F(EnhancedCommandsTest, EnhancedVideoOpensTheWizardInVideoModeWithItsVideoPage)
{
    AddPhotos(3);
    for (const char* item : EnhancedVideoItems) {
        ScriptedMessages messages;
        messages.Queue(MsgResult::No);  // no custom scenes
        ScriptedDialogs dialogs;
        TWizardMode mode = TWizardMode::Exe;
        bool hasVideoPage = false;
        dialogs.Queue([&](QDialog& dialog) {
            auto* wizard = qobject_cast<TForm21*>(&dialog);
            ASSERT_NE(wizard, nullptr);
            mode = wizard->Mode();
            hasVideoPage = wizard->VideoPage != nullptr;
            wizard->reject();
        });
        window->findChild<QAction*>(QLatin1String(item))->trigger();
        ASSERT_EQ(dialogs.Shown.size(), 1) << item;
        EXPECT_EQ(mode, TWizardMode::Video) << item;
        EXPECT_TRUE(hasVideoPage) << item;
        ASSERT_EQ(messages.Shown.size(), 1) << item;
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Do you want to use custom scenes?"));
        EXPECT_EQ(messages.Shown[0].Buttons, MsgButtons::YesNo);
    }
}

TEST_F(EnhancedCommandsTest, CustomScenesOpenTheCombinationDialogOnceTheWizardShows)
{
    AddPhotos(3);
    struct Case { const char* Action; MsgResult Answer; bool Combination; };
    for (const Case& c : {Case{"EXE4", MsgResult::Yes, true}, Case{"N77", MsgResult::Yes, true},
                          Case{"EXE13", MsgResult::No, false}}) {
        ScriptedMessages messages;
        messages.Queue(c.Answer);
        ScriptedDialogs dialogs;
        int useTemplet = -1;
        dialogs.Queue([&](QDialog& dialog) {
            auto* wizard = qobject_cast<TForm21*>(&dialog);
            ASSERT_NE(wizard, nullptr);
            useTemplet = wizard->Document->UseTemplet;
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
            wizard->reject();
        });
        dialogs.Queue([](QDialog& dialog) { dialog.reject(); });   // the combination dialog
        window->findChild<QAction*>(QLatin1String(c.Action))->trigger();
        EXPECT_EQ(useTemplet, c.Combination ? 1 : 0) << c.Action;
        const QStringList expected = c.Combination
            ? QStringList{dialogs.Shown.value(0), QStringLiteral("Custom scene combinations")}
            : QStringList{dialogs.Shown.value(0)};
        EXPECT_EQ(dialogs.Shown, expected) << c.Action;
    }
}

} // namespace
