// A fresh install: the book and game wizards make their programs from the
// pictures, masks and icons they start with, all of them shipped beside the
// program; and their music lists take only files that hold sound.
#include "album/AlbumModel.h"
#include "album/Settings.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "platform/ShowInFolder.h"
#include "slideshow/BookPackage.h"
#include "slideshow/TForm17.h"
#include "slideshow/TForm24.h"
#include "slideshow/TForm25.h"
#include "slideshow/TForm26.h"
#include "slideshow/TForm8.h"
#include "tests/TestSupport.h"
#include "tests/slideshow/SlideshowTestAlbum.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Makes real book and game programs by calling the wizard forms' own click handlers, then runs the
// matching viewer program on each result and searches what it prints. Each build test sets the
// form's save hook before the click, because the handler asks it for the target path, and has a
// ScriptedMessages in place to collect what the handler says. The fixture shares a scratch folder
// and an album of three pictures. Two further tests check the shipped videos frame by frame and
// the music lists' refusal of a file without sound.
class WizardDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("defaults"));
        MakeSizedAlbum({QSize(400, 300), QSize(300, 400), QSize(320, 240)});
    }
    // The album is not a member of the fixture, so it is replaced here rather than going away with
    // it.
    void TearDown() override { NewAlbumModel(); }

    QString Check(const QString& stub, const QString& package)
    {
        QByteArray output;
        // EXPECT, not ASSERT, because a function that returns a value cannot use ASSERT; after a
        // bad exit code the caller still gets the output to search. The stub's name is joined
        // straight on, so ProgramFolder() has to end with a separator.
        EXPECT_EQ(RunProgram(ProgramFolder() + stub, {package}, &output), 0) << output.toStdString();
        return QString::fromUtf8(output);
    }

    QString dir;
};

TEST_F(WizardDefaultsTest, TheBookIsMadeWithEveryDefaultPicture)
{
    // The settings a first run starts from.
    TBookWizardSettings first;
    // These settings are never handed to the form; they reach it only through what is written
    // here, so this comes before the form is made.
    first.SetDefaultFiles(ProgramFolder());
    first.WriteRegistry();
    TForm17 form;
    // canRead looks into the file itself, so an empty path or a missing picture fails here under
    // its own name, before the build.
    for (QLineEdit* edit : {form.Edit1, form.Edit2, form.Edit5, form.Edit7, form.Edit9, form.Edit14})
        EXPECT_TRUE(QImageReader(edit->text()).canRead()) << edit->text().toStdString();
    const QString target = dir + QStringLiteral("/book.exe");
    form.ChooseSaveFile = [&](const QString&, const QString&) { return target; };
    form.ShowGeneratedFile = [](const QString&) {};
    ScriptedMessages messages;
    form.BitBtn5Click();
    // Exactly one message means no complaint came before the success text; stopping here also
    // guards the Shown[0] below.
    ASSERT_EQ(messages.Shown.size(), 1) << ShownTexts(messages).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages.Shown[0].Text, GeneratedDoneText(QString::fromUtf8(BookDoneText), target));
    // Nothing was dropped on the way: every default picture is in the book.
    for (QCheckBox* box : {form.Ck1, form.Ck3, form.Ck4, form.CcK3, form.CheckBox4, form.CheckBox7})
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    const QString shown = Check(BookStubLayout.StubName, target);
    // The desk background and the package verdict are held to a value; the other entries match on
    // their label alone.
    for (const char* part : {"Desk background: yes", "cover background: ", "cover mask: ", "inner page background: ",
                             "back cover background: ", "back cover mask: ", "Package: good"})
        EXPECT_TRUE(shown.contains(QString::fromLatin1(part))) << part << "\n" << shown.toStdString();
}

TEST_F(WizardDefaultsTest, TheSpotGameIsMadeWithItsDefaultPicturesAndIcon)
{
    TForm24 form;
    form.FillLevels({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, {});
    const QString target = dir + QStringLiteral("/spot.exe");
    form.ChooseSaveFile = [&](const QString&, const QString&) { return target; };
    const QString icon = ProgramFolder() + QString::fromUtf8("图标/游戏.ico");
    EXPECT_EQ(form.Edit5->text(), icon);
    ScriptedMessages messages;
    form.BitBtn21Click();
    ASSERT_FALSE(messages.Shown.isEmpty());
    // Only the last message has to be the success text, so others may come before it, unlike in
    // the book and jigsaw tests.
    EXPECT_EQ(messages.Shown.back().Text, QString::fromUtf8("游戏已生成。")) << ShownTexts(messages).join('|').toStdString();
    EXPECT_EQ(form.Edit5->text(), icon) << "the default icon itself, not a stand-in";
    EXPECT_TRUE(Check(QStringLiteral("exe3.exe"), target).contains(QStringLiteral("Package: good")));
}

TEST_F(WizardDefaultsTest, TheJigsawGameKeepsItsOwnIcon)
{
    TForm25 form;
    form.FillLevels({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, {});
    const QString target = dir + QStringLiteral("/jigsaw.exe");
    form.ChooseSaveFile = [&](const QString&, const QString&) { return target; };
    ScriptedMessages messages;
    form.BitBtn21Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Game has been generated."));
    // Read after the build, so a path replaced on the way would show.
    EXPECT_EQ(form.Edit8->text(), ProgramFolder() + QStringLiteral("Icon/Game.ico"));
    EXPECT_TRUE(Check(QStringLiteral("exe4.exe"), target).contains(QStringLiteral("Package: good")));
}

// The shipped Motion JPEG videos (the wizards' default background and end
// animation among them): every frame is a whole JPEG, from its start marker
// to its end marker, that decodes without a warning.
TEST_F(WizardDefaultsTest, ShippedVideosHoldWholeJpegFrames)
{
    int videos = 0;
    QDirIterator it(ProgramFolder(), {QStringLiteral("*.avi")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString video = it.next();
        SCOPED_TRACE(video.toStdString());
        // The listing below takes every file in this folder, so it counts on an empty one for each
        // video.
        const QString frames = MakeTestDir(QStringLiteral("frames"));
        // Stream copy writes the stored frames out without encoding them again, so the bytes
        // checked are those in the video, one file per frame.
        ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                        video, QStringLiteral("-c"), QStringLiteral("copy"),
                                                        QStringLiteral("-f"), QStringLiteral("image2"),
                                                        frames + QStringLiteral("/%04d.jpg")}),
                  0);
        const QStringList names = QDir(frames).entryList(QDir::Files, QDir::Name);
        // With no frames the loop below would check nothing and pass.
        ASSERT_GT(names.size(), 10);
        for (const QString& name : names) {
            const QByteArray bytes = ReadTestFile(frames + QLatin1Char('/') + name);
            // Nothing may follow the end marker: one padding byte after FF D9 fails the frame.
            ASSERT_TRUE(bytes.startsWith("\xFF\xD8") && bytes.endsWith("\xFF\xD9")) << name.toStdString();
            JpegImage jpeg;
            Bitmap picture;
            ASSERT_TRUE(jpeg.LoadFromBytes(bytes) && jpeg.Decode(picture)) << name.toStdString();
            EXPECT_FALSE(jpeg.Incomplete()) << name.toStdString() << ": " << jpeg.ErrorText.toStdString();
        }
        ++videos;
    }
    // Keeps the test from passing when the search finds no videos at all.
    EXPECT_GE(videos, 6);
}

// A text file named ".wav" beside a real sound: the music lists of the
// slideshow and book wizards and the pan-and-zoom video's music take the
// sound and name the text file in one message.
TEST_F(WizardDefaultsTest, MusicListsTakeOnlySound)
{
    const QString text = dir + QStringLiteral("/notes.wav");
    const QString sound = dir + QStringLiteral("/song.mp3");
    ASSERT_TRUE(WriteTestFile(text, "These are my notes, not music.\r\n"));
    ASSERT_TRUE(WriteTestFile(sound, MakeTestMp3Bytes()));
    const QString refused = QStringLiteral("This file is not a sound file and was not added:\n") + text;
    // The slideshow and book wizards' music lists.
    const auto listsOnlyTheSound = [&](auto& form) {
        // Emptied first, so the count of one below holds whatever the form started with.
        form.Lv2->clear();
        ScriptedMessages messages;
        form.AddMusicFiles({text, sound});
        EXPECT_EQ(ShownTexts(messages), QStringList{refused});
        ASSERT_EQ(form.Lv2->topLevelItemCount(), 1);
        EXPECT_EQ(form.Lv2->topLevelItem(0)->text(0), QStringLiteral("song.mp3"));
    };
    {
        TForm8 form;
        listsOnlyTheSound(form);
    }
    {
        TForm17 form;
        listsOnlyTheSound(form);
    }
    {
        TForm26 form;
        // The text file goes first, while the field is still empty: refused, it gives one message
        // and leaves the field empty; the sound then gives none and fills it. The message
        // collector is new each turn, so the counts do not add up.
        for (const QString& chosen : {text, sound}) {
            form.ChooseOpenFile = [&](const QString&) { return chosen; };
            ScriptedMessages messages;
            form.BitBtn10Click();
            EXPECT_EQ(messages.Shown.size(), chosen == text ? 1 : 0);
            EXPECT_EQ(form.Edit13->text(), chosen == text ? QString() : sound);
        }
    }
}

} // namespace
