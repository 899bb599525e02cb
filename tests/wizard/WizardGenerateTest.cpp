// The wizard's generate page: enhanced programs and screensavers of a small
// album, read back by the player stub; what a failed generation leaves.
#include "wizard/TForm21.h"

#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "enhanced/AlbumDataReader.h"
#include "enhanced/EnhancedPackage.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/WizardSettings.h"
#include "platform/Bitmap.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "tests/TestSupport.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"
#include "tests/platform/AnnouncingPictures.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

TPhotoHeader1 SmallPhoto(int width, int height, const QString& name)
{
    return SolidAlbumPhoto(width, height, QColor(200, 90, 40), name);
}

const QString GeneratedText =
    QStringLiteral("Enhanced album has been generated, Do you want to find the album file location?");

class WizardGenerateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("wizard-generate"));
        savedCount = PhotoCount;
        savedPhotos = Photos;
        if (Photos.size() < 3)
            Photos.resize(3);
        const QStringList names = {QStringLiteral("Lake"), QStringLiteral("Hill"), QStringLiteral("Road")};
        for (int i = 0; i < 3; ++i)
            Photos[static_cast<size_t>(i)] = SmallPhoto(320 + 40 * i, 240, names[i]);
        PhotoCount = 3;
        doc.SetPhotos(names);
    }
    void TearDown() override
    {
        PhotoCount = savedCount;
        Photos = savedPhotos;
    }

    // The wizard of a mode on the album, answering its save dialog with
    // target and recording the file it offers to show.
    void Prepare(TForm21& form, TWizardMode mode, const QString& target)
    {
        settings.ResetForMode(mode, ProgramFolder());
        settings.Edit1 = QStringLiteral("Autumn walk");
        settings.Ck12 = false;  // no background video to convert
        form.SetModel(&doc, &settings);
        form.ChooseSaveFile = [this, target](const QString& filter, const QString& ext, const QString& proposed) {
            askedFilter = filter;
            askedExt = ext;
            askedName = proposed;
            return target;
        };
        form.ShowGeneratedFile = [this](const QString& file) { shownFile = file; };
    }

    QString dir;
    int savedCount = 0;
    std::vector<TPhotoHeader1> savedPhotos;
    TEnhancedDocument doc;
    TWizardSettings settings;
    QString askedFilter, askedExt, askedName, shownFile;
};

TEST_F(WizardGenerateTest, ProgramAndScreensaverOfThreePhotosPlayInTheStub)
{
    struct ModeCase {
        TWizardMode Mode;
        const char* File;
        const char* Filter;
        bool FullScreen;  // Rb6 after the command
    };
    for (const ModeCase& c : {ModeCase{TWizardMode::Exe, "album.exe", "EXE file (*.exe)|*.exe", false},
                              {TWizardMode::Screensaver, "album.scr", "Windows Screensaver (*.scr)|*.scr", true}}) {
        const QString target = dir + '/' + QLatin1String(c.File);
        TForm21 form;
        Prepare(form, c.Mode, target);
        ScriptedMessages messages;
        messages.Queue(MsgResult::Yes);
        form.BitBtn55Click();

        ASSERT_FALSE(messages.Shown.isEmpty()) << c.File;
        EXPECT_EQ(messages.Shown.back().Text, GeneratedText) << c.File;
        EXPECT_EQ(messages.Shown.back().Buttons, MsgButtons::YesNo);
        EXPECT_EQ(shownFile, target);
        EXPECT_EQ(askedFilter, QLatin1String(c.Filter));
        EXPECT_EQ(askedExt, QStringLiteral(".") + QFileInfo(target).suffix());
        EXPECT_TRUE(askedName.endsWith(QStringLiteral("_Untitled") + askedExt)) << askedName.toStdString();
        EXPECT_EQ(settings.Rb6, c.FullScreen) << c.File;
        EXPECT_EQ(form.Label55->text(), QStringLiteral("Ready"));

        QByteArray out;
        EXPECT_EQ(RunProgram(ProgramFolder() + QStringLiteral("exe5.exe"), {QStringLiteral("--check"), target}, &out), 0) << out.constData();
        EXPECT_TRUE(out.contains("Autumn walk")) << out.constData();
        // The trailer ends with the file's length and points at the header.
        const QByteArray bytes = ReadTestFile(target);
        ASSERT_GT(bytes.size(), 8);
        std::uint32_t offset = 0, length = 0;
        std::memcpy(&offset, bytes.constData() + bytes.size() - 8, 4);
        std::memcpy(&length, bytes.constData() + bytes.size() - 4, 4);
        EXPECT_EQ(length, static_cast<std::uint32_t>(bytes.size()));
        ASSERT_LT(offset + 4, length);
        EXPECT_EQ(bytes.mid(offset, 4), QByteArray("MAZQ"));
    }
}

TEST_F(WizardGenerateTest, DamagedPackageIsNotKeptAndTheOlderStays)
{
    const QString target = dir + QStringLiteral("/album.exe");
    ASSERT_TRUE(WriteTestFile(target, "older package"));
    TForm21 form;
    Prepare(form, TWizardMode::Exe, target);
    // A data file without its header's mark: the check of the written package fails.
    form.SaveAlbumInfo = [](const QString& datFile, QString&) {
        return WriteTestFile(datFile, QByteArray(static_cast<int>(albumdata::HeaderSize), 'x'));
    };
    ScriptedMessages messages;
    form.BitBtn55Click();

    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("An error occurred generating album files!\n\n"
                                                     "You can wait a few seconds later,try again."));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    EXPECT_EQ(ReadTestFile(target), QByteArray("older package"));
    EXPECT_TRUE(shownFile.isEmpty());
}

TEST_F(WizardGenerateTest, FailuresBeforeThePackageShowTheirMessage)
{
    struct FailCase {
        const char* Name;
        std::function<void(TForm21&)> Set;
        QString Message;
    };
    const QString nowhere = dir + QStringLiteral("/no stub here");
    const std::vector<FailCase> cases = {
        {"writer fails",
         [](TForm21& f) {
             f.SaveAlbumInfo = [](const QString&, QString& why) {
                 why = QStringLiteral("Create file failed!");
                 return false;
             };
         },
         QStringLiteral("Saving album data error:Create file failed!")},
        {"no stub", [nowhere](TForm21& f) { f.StubFolder = nowhere; }, QStringLiteral("Required file not found!")},
        {"passwords differ",
         [](TForm21& f) {
             f.CheckBox28->setChecked(true);
             f.Edit10->setText(QStringLiteral("secret"));
             f.Edit11->setText(QStringLiteral("secrets"));
         },
         QStringLiteral("Enter twice the password is different, please re-enter your password!")},
    };
    for (const FailCase& c : cases) {
        const QString target = dir + QStringLiteral("/failed.exe");
        TForm21 form;
        Prepare(form, TWizardMode::Exe, target);
        c.Set(form);
        ScriptedMessages messages;
        form.BitBtn55Click();
        ASSERT_FALSE(messages.Shown.isEmpty()) << c.Name;
        EXPECT_EQ(messages.Shown[0].Text, c.Message) << c.Name;
        EXPECT_FALSE(QFileInfo::exists(target)) << c.Name;
    }
    // The passwords were emptied; an empty password switches the password off.
    EXPECT_TRUE(settings.Edit10.isEmpty());
    EXPECT_TRUE(settings.Edit11.isEmpty());
    TForm21 form;
    Prepare(form, TWizardMode::Exe, QString());
    form.CheckBox28->setChecked(true);
    form.BitBtn55Click();
    EXPECT_FALSE(settings.CheckBox28);
}

// A package into a folder that takes no file is refused before the
// background video is converted for it: nothing long runs only to end in
// that message. Into a folder that takes it, the conversion is offered.
TEST_F(WizardGenerateTest, AFolderThatTakesNoFileIsNamedBeforeTheBackgroundVideoIsConverted)
{
    const QString video = dir + QStringLiteral("/background.avi");
    ASSERT_TRUE(WriteTestFile(video, "a video the package would convert"));
    struct Case {
        const char* Name;
        QString Target;
        int Offers;  // conversions offered
    };
    const QString unwritable = MakeTestDir(QStringLiteral("no-folder"));
    for (const Case& c : {Case{"a folder that takes no file", UnwritableTarget(unwritable, QStringLiteral("album.exe")), 0},
                          Case{"a folder with room", dir + QStringLiteral("/album.exe"), 1}}) {
        SCOPED_TRACE(c.Name);
        TForm21 form;
        Prepare(form, TWizardMode::Exe, c.Target);
        settings.Ck12 = true;
        settings.Edit4 = video;
        int offers = 0;
        form.OfferVideoConversion = [&offers](const QString&, const QString&, const QString&) {
            ++offers;
            return QString();  // not converted: the package goes without it
        };
        ScriptedMessages messages;
        messages.Queue(MsgResult::No);
        form.BitBtn55Click();
        EXPECT_EQ(offers, c.Offers);
        if (c.Offers == 0) {
            ASSERT_EQ(messages.Shown.size(), 1) << ShownTexts(messages).join(" | ").toStdString();
            EXPECT_EQ(messages.Shown[0].Writer, static_cast<int>(TWriter::EnhancedExe));
            ExpectWriteFailureNamed(messages.Shown[0].Text, unwritable, c.Target);
            EXPECT_EQ(form.Label55->text(), QString());
        } else {
            EXPECT_TRUE(QFileInfo::exists(c.Target));
        }
    }
}

// A background picture kept in the settings that the player could not show
// (a few bytes announcing 20000 x 20000 pixels) is never stored: the
// screensaver is refused naming the picture and why, and an older one
// stays. The same page with a picture the player reads stores it.
TEST_F(WizardGenerateTest, ABackgroundPictureThePlayerCannotShowIsNeverStored)
{
    const QString huge = dir + QStringLiteral("/huge.png");
    ASSERT_TRUE(WriteTestFile(huge, picturefixture::PngAnnouncing(20000, 20000)));
    const QString good = dir + QStringLiteral("/grey.png");
    QImage grey(64, 48, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    ASSERT_TRUE(grey.save(good, "PNG"));
    const QString target = dir + QStringLiteral("/album.scr");
    ASSERT_TRUE(WriteTestFile(target, "older screensaver"));
    struct Case {
        QString Picture;
        bool Stored;
    };
    for (const Case& c : {Case{huge, false}, Case{good, true}}) {
        SCOPED_TRACE(c.Picture.toStdString());
        TForm21 form;
        Prepare(form, TWizardMode::Screensaver, target);
        settings.Ck12 = true;
        settings.Edit4 = c.Picture;
        ScriptedMessages messages;
        messages.Queue(MsgResult::No);
        form.BitBtn55Click();
        const QString shown = ShownTexts(messages).join(QStringLiteral(" | "));
        QByteArray out;
        if (!c.Stored) {
            EXPECT_TRUE(shown.contains(huge)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral("20000 x 20000"))) << shown.toStdString();
            EXPECT_FALSE(shown.contains(GeneratedText)) << shown.toStdString();
            EXPECT_EQ(ReadTestFile(target), QByteArray("older screensaver"));
            continue;
        }
        EXPECT_EQ(messages.Shown.back().Text, GeneratedText) << shown.toStdString();
        EXPECT_EQ(RunProgram(ProgramFolder() + QStringLiteral("exe5.exe"), {QStringLiteral("--check"), target}, &out), 0)
            << out.constData();
        EXPECT_TRUE(out.contains("Background: stored")) << out.constData();
    }
}

// Cancelling the conversion of the background video builds the package
// without it and says so in the completion message. A conversion written
// into the temporary folder for the package goes when the wizard closes; one
// the user put into a folder of theirs stays.
TEST_F(WizardGenerateTest, AConversionLeftOutIsNamedAndTheWizardTakesItsTemporaryConversionsAway)
{
    const QString video = dir + QStringLiteral("/Video001.avi");
    ASSERT_TRUE(WriteTestFile(video, "a video the package would convert"));
    QString temp;
    ASSERT_TRUE(GetTempFolder(temp));
    struct Case {
        const char* Name;
        QString Converted;  // "" when the conversion is cancelled
        bool StaysAfterClose;
    };
    for (const Case& c : {Case{"cancelled", QString(), false},
                          Case{"into the temporary folder", IncludeTrailingSlash(temp) + QStringLiteral("Video001.qzv"), false},
                          Case{"into the user's folder", dir + QStringLiteral("/Video001.qzv"), true}}) {
        SCOPED_TRACE(c.Name);
        ScriptedMessages messages;
        {
            TForm21 form;
            Prepare(form, TWizardMode::Exe, dir + QStringLiteral("/album.exe"));
            settings.Ck12 = true;
            settings.Edit4 = video;
            form.OfferVideoConversion = [&c, &temp](const QString&, const QString&, const QString&) {
                if (!c.Converted.isEmpty()) {
                    EXPECT_TRUE(WriteTestFile(c.Converted, QByteArray(64, 'q')));
                    if (c.Converted.startsWith(temp))
                        RegisterTempFile(c.Converted);
                }
                return c.Converted;
            };
            messages.Queue(MsgResult::No);
            form.BitBtn55Click();
            if (c.Converted.isEmpty()) {
                ASSERT_FALSE(messages.Shown.isEmpty());
                EXPECT_EQ(messages.Shown.back().Text,
                          QStringLiteral("Left out, as its conversion was cancelled: the background (") + video +
                              QStringLiteral(").\n") + GeneratedText);
                continue;
            }
            EXPECT_TRUE(QFileInfo::exists(c.Converted));
            form.reject();
        }
        EXPECT_EQ(QFileInfo::exists(c.Converted), c.StaysAfterClose);
        QFile::remove(c.Converted);
    }
}

// The wizard's own save dialogs: a template saved into the templates folder
// leaves the program's dialog where the last program went, and a program the
// user puts into one of the program's own folders is not offered again.
TEST_F(WizardGenerateTest, ProgramsAreOfferedWhereTheLastProgramWentNeverInTheTemplatesFolder)
{
    ForgetSaveFolders();
    const QString programs = dir + QStringLiteral("/programs");
    ASSERT_TRUE(QDir().mkpath(programs));
    // The settings folder where the program keeps it, the data folder's.
    const QString savedSettings = SettingsFolder;
    SettingsFolder = IncludeTrailingSlash(LocalAppDataFolder()) + QStringLiteral("qzalbum/");
    const QString templets = QDir::cleanPath(SettingsFolder + QStringLiteral("templet"));
    settings.ResetForMode(TWizardMode::Exe, ProgramFolder());
    settings.Edit1 = QStringLiteral("Autumn walk");
    settings.Ck12 = false;
    TForm21 form;
    form.SetModel(&doc, &settings);
    form.ShowGeneratedFile = [](const QString&) {};
    // Runs command, answering its save dialog with typed (cancelling when
    // empty); the folder the dialog opened in.
    auto save = [](const std::function<void()>& command, const QString& typed) {
        QString opened;
        OnNextModalWidget(
            [&](QWidget* widget) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (!dialog)
                    return false;
                opened = QDir::cleanPath(dialog->directory().absolutePath());
                if (typed.isEmpty()) {
                    dialog->reject();
                    return true;
                }
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
                static_cast<QDialog*>(dialog)->accept();  // as the Save button does
                return true;
            },
            ModalTries);
        ScriptedMessages messages;
        messages.Queue(MsgResult::No);  // not to the folder of a generated program
        command();
        return opened;
    };
    auto generate = [&form] { form.BitBtn55Click(); };
    auto saveTemplet = [&form] { form.BitBtn53Click(); };

    auto text = [](const QString& folder) { return folder.toStdString(); };
    EXPECT_EQ(text(save(generate, programs + QStringLiteral("/first.exe"))), text(QDir::cleanPath(DocumentsFolder())));
    EXPECT_TRUE(QFileInfo(programs + QStringLiteral("/first.exe")).isFile());
    EXPECT_EQ(text(save(saveTemplet, QStringLiteral("mine"))), text(templets));
    EXPECT_TRUE(QFileInfo(templets + QStringLiteral("/mine.albumtemplet")).isFile());
    // The program is offered where the last one went; the user puts it among
    // the templates all the same.
    EXPECT_EQ(text(save(generate, templets + QStringLiteral("/second.exe"))), text(programs));
    EXPECT_TRUE(QFileInfo(templets + QStringLiteral("/second.exe")).isFile());
    EXPECT_EQ(text(save(generate, QString())), text(programs));
    EXPECT_EQ(text(save(saveTemplet, QString())), text(templets));
    SettingsFolder = savedSettings;
}

TEST_F(WizardGenerateTest, APressOnThePageOutsideItsControlsHidesTheTip)
{
    TForm21 form;
    Prepare(form, TWizardMode::Exe, dir + QStringLiteral("/tip.exe"));
    form.show();
    form.ShowPage(13);
    ASSERT_EQ(form.CurrentPage(), 13);
    struct Case { const char* What; QWidget* Target; bool Hides; };
    const Case cases[] = {
        {"page body", form.PageBody(13), true},
        {"page title", form.PageTitle(13), true},
        {"page", form.BkPanel13, true},
        {"icon field", form.Edit7, false},   // the field takes the press itself
    };
    const QString tip = QStringLiteral("Choose the program's icon here");
    for (const Case& c : cases) {
        ForgetLastBalloonControl();
        ShowBalloonTip(form.Edit7, QStringLiteral("Tips"), tip);
        ASSERT_EQ(CurrentBalloonTipText(), tip) << c.What;
        QTest::mouseClick(c.Target, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        EXPECT_EQ(CurrentBalloonTipText().isEmpty(), c.Hides) << c.What;
    }
    HideBalloonTip();
}

} // namespace
