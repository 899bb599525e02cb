// The sound tools' lists take only files that hold sound: a text file named
// ".wav" or ".mp3" is named in one message and left out. Their Remove buttons
// take exactly the rows the user selected, and the join list shows which file
// each row is.
#include "media/TForm14.h"
#include "media/TForm15.h"
#include "media/TForm16.h"
#include "media/TForm42.h"
#include "media/TForm64.h"
#include "media/TqzWaveMix.h"
#include "media/FileListView.h"
#include "platform/MessageBox.h"
#include "tests/ListRemovalSupport.h"
#include "tests/TestSupport.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(SoundLists, TextNamedAsSoundIsNotListed)
{
    const QString dir = MakeTestDir(QStringLiteral("soundlists"));
    const QString wav = dir + "/tone.wav", mp3 = dir + "/tone.mp3";
    const QString textWav = dir + "/notes.wav", textMp3 = dir + "/notes.mp3";
    ASSERT_TRUE(WriteTestFile(wav, MakeTestWavBytes()));
    ASSERT_TRUE(WriteTestFile(mp3, MakeTestMp3Bytes()));
    for (const QString& text : {textWav, textMp3})
        ASSERT_TRUE(WriteTestFile(text, QByteArray("Shopping list: bread, milk.\r\n").repeated(10)));

    struct Case {
        const char* tool;
        QStringList files;
        std::function<int(const QStringList&)> add;  // gives the rows listed
        QString message;
    };
    const QString english = QStringLiteral("This file is not a sound file and was not added:\n");
    const QString chinese = QString::fromUtf8("这个文件不是声音文件，没有添加：\n");
    const QString notWave = QString::fromUtf8("这个文件不是Wav声音文件，没有添加：\n");
    const Case cases[] = {
        {"merge music files", {textWav, mp3, wav},
         [](const QStringList& files) { TForm42 form; form.AddFiles(files); return form.ListView1->Count(); },
         english + textWav},
        {"join WAV files", {wav, textWav, wav},
         [](const QStringList& files) { TForm15 form; form.AddFiles(files); return form.ListView1->Count(); },
         notWave + textWav},
        {"join WAV files, a sound of another kind among them", {wav, mp3, wav},
         [](const QStringList& files) { TForm15 form; form.AddFiles(files); return form.ListView1->Count(); },
         notWave + mp3},
        {"join MP3 files", {textMp3, mp3, mp3},
         [](const QStringList& files) { TForm16 form; form.AddFiles(files); return form.ListView1->Count(); },
         chinese + textMp3},
        {"mix sounds", {textWav},
         [](const QStringList& files) { TqzWaveMix form; return form.AddAudioFile(files[0]) ? 1 : 0; },
         english + textWav},
    };
    for (const Case& c : cases) {
        ScriptedMessages messages;
        EXPECT_EQ(c.add(c.files), c.files.size() - 1) << c.tool;
        EXPECT_EQ(ShownTexts(messages), QStringList{c.message}) << c.tool;
    }
}

// A music the karaoke maker or the mixer cannot read is named with the
// reason, after the tool's own words, where the user chose it: by Browse, by
// a path typed into the karaoke maker's field (at Next), by the mixer's Add
// dialog. The karaoke maker keeps the music chosen before.
TEST(SoundLists, AMusicThatCannotBeReadIsNamedWithTheReason)
{
    const QString dir = MakeTestDir(QStringLiteral("musicrefused"));
    const QString good = dir + "/good.mp3";
    ASSERT_TRUE(WriteTestFile(good, MakeTestMp3Bytes()));
    const QString shortText = dir + "/text-as.mp3", longText = dir + "/notes.mp3", empty = dir + "/empty.wav";
    ASSERT_TRUE(WriteTestFile(shortText, "Not a song, a note.\n"));
    ASSERT_TRUE(WriteTestFile(longText, QByteArray("Shopping list: bread, milk.\r\n").repeated(10)));
    ASSERT_TRUE(WriteTestFile(empty, QByteArray()));
    const QString karaoke = QStringLiteral("Failed to open the music file.\n");
    const QString mixer = QStringLiteral("Please re-select a valid sound file.\n");
    const QString noSound = QStringLiteral(": it is not a sound file");

    struct Case {
        const char* how;
        QString file;
        std::function<void(const QString&)> choose;
        QString message;
    };
    TForm64 wizard;
    wizard.ChooseFile = [&good](QWidget*, const QString&, const QString&, bool, const QString&) { return good; };
    wizard.BrowseClick();
    ASSERT_EQ(wizard.Edit1->text(), good);
    auto browse = [&wizard](const QString& file) {
        wizard.ChooseFile = [file](QWidget*, const QString&, const QString&, bool, const QString&) { return file; };
        wizard.BrowseClick();
    };
    auto typed = [&wizard, &good](const QString& file) {
        wizard.Edit1->setText(file);
        wizard.Memo1->setPlainText(QStringLiteral("first line\nsecond line"));
        wizard.NextClick();
        EXPECT_EQ(wizard.Step(), 0);
        wizard.Edit1->setText(good);
    };
    auto add = [](const QString& file) {
        TqzWaveMix form;
        TypeInNextFileDialog(QFileInfo(file).absolutePath(), {QFileInfo(file).fileName()});
        form.AddMenu->actions().at(0)->trigger();
        EXPECT_EQ(form.Session.Count(), 0);
    };
    const Case cases[] = {
        {"karaoke Browse, a short text", shortText, browse, karaoke + shortText + noSound},
        {"karaoke Browse, a text", longText, browse, karaoke + longText + noSound},
        {"karaoke Browse, an empty file", empty, browse, karaoke + empty + noSound},
        {"karaoke typed, a short text", shortText, typed, karaoke + shortText + noSound},
        {"karaoke typed, a text", longText, typed, karaoke + longText + noSound},
        {"mixer Add, a short text", shortText, add, mixer + shortText + noSound},
        {"mixer Add, an empty file", empty, add, mixer + empty + noSound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ScriptedMessages messages;
        c.choose(c.file);
        EXPECT_EQ(ShownTexts(messages), QStringList{c.message});
        EXPECT_EQ(wizard.Edit1->text(), good);
    }
}

// The WAV join reads WAV files alone: an MP3 typed into its add dialog (which
// lists only ".wav" files) is named as it is added, not once the output name
// has been chosen; the WAV file typed with it is listed.
TEST(SoundLists, WavJoinRefusesAnotherKindOfSoundWhenItIsAdded)
{
    const QString dir = MakeTestDir(QStringLiteral("wavjoinadd"));
    ASSERT_TRUE(WriteTestFile(dir + "/tone.wav", MakeTestWavBytes()));
    ASSERT_TRUE(WriteTestFile(dir + "/song.mp3", MakeTestMp3Bytes()));
    TForm15 form;
    ScriptedMessages messages;
    bool opened = false;
    TypeInNextFileDialog(dir, {QStringLiteral("tone.wav"), QStringLiteral("song.mp3")}, &opened);
    form.Button1Click();
    ASSERT_TRUE(opened);
    EXPECT_EQ(form.ListView1->Column(0), QStringList{dir + "/tone.wav"});
    EXPECT_EQ(ShownTexts(messages), QStringList{QString::fromUtf8("这个文件不是Wav声音文件，没有添加：\n") + dir + "/song.mp3"});
}

// Every sound tool's list loses the rows selected when its Remove button is
// pressed, first, middle or last, one or several, and nothing else (the
// mixer's list, whose rows come through its dialogs, is tried with them).
TEST(SoundLists, RemoveTakesExactlyTheSelectedRows)
{
    const QString dir = MakeTestDir(QStringLiteral("soundlistremove"));
    QStringList wavs, mp3s;
    for (const char* name : {"alpha", "bravo", "charlie", "delta"}) {
        wavs << dir + "/" + name + ".wav";
        mp3s << dir + "/" + name + ".mp3";
        ASSERT_TRUE(WriteTestFile(wavs.back(), MakeTestWavBytes()));
        ASSERT_TRUE(WriteTestFile(mp3s.back(), MakeTestMp3Bytes()));
    }
    const QString lyrics = dir + "/lines.lrc";
    ASSERT_TRUE(WriteTestFile(lyrics, "[00:01.000]one\r\n[00:02.000]two\r\n[00:03.000]three\r\n[00:04.000]four\r\n"));
    ScriptedMessages messages;
    CheckRemoveButton("join MP3 files", [&] {
        auto form = std::make_unique<TForm16>();
        TForm16* join = form.get();
        join->AddFiles(mp3s);
        return Removable(std::move(form), join->ListView1, join->Button4);
    }, false);
    CheckRemoveButton("join WAV files", [&] {
        auto form = std::make_unique<TForm15>();
        TForm15* join = form.get();
        join->AddFiles(wavs);
        return Removable(std::move(form), join->ListView1, join->Button6);
    }, true);
    CheckRemoveButton("merge music files", [&] {
        auto form = std::make_unique<TForm42>();
        TForm42* merge = form.get();
        merge->AddFiles({mp3s[0], wavs[1], mp3s[2], wavs[3]});
        return Removable(std::move(form), merge->ListView1, merge->Button4);
    }, false);
    CheckRemoveButton("lyric lines", [&] {
        auto form = std::make_unique<TForm14>();
        TForm14* editor = form.get();
        editor->LoadFromFile(lyrics);
        return Removable(std::move(form), editor->LRCLV, editor->Button6);
    }, false);
    EXPECT_EQ(ShownTexts(messages), QStringList{});
}

// The join list shows each row's file: the path gives way in its middle, so
// rows of one folder still differ where their file names stand, the whole
// path is the row's tip, and the lyrics column leaves the paths the room.
TEST(SoundLists, JoinListRowsShowTheirFileNames)
{
    const QString dir = MakeTestDir(QStringLiteral("soundlistnames/a rather long folder name/and another one"));
    QStringList mp3s;
    for (const char* name : {"first song.mp3", "second song.mp3"}) {
        mp3s << dir + "/" + name;
        ASSERT_TRUE(WriteTestFile(mp3s.back(), MakeTestMp3Bytes()));
    }
    TForm16 form;
    form.AddFiles(mp3s);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, WaitLimitMs));
    QTreeWidget* list = form.ListView1;
    EXPECT_GT(list->columnWidth(0), list->columnWidth(1));
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    const QFontMetrics metrics(list->font());
    QStringList shown;
    for (int row = 0; row < 2; ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        EXPECT_EQ(item->text(0), mp3s[row]) << "the row is still the file's full path";
        EXPECT_EQ(item->toolTip(0), mp3s[row]);
        // What the cell has room for, less the view's margins.
        shown << metrics.elidedText(item->text(0), Qt::ElideMiddle, list->columnWidth(0) - 12);
        EXPECT_TRUE(shown.back().endsWith(QFileInfo(mp3s[row]).fileName())) << shown.back().toStdString();
    }
    EXPECT_NE(shown[0], shown[1]);
    // Rows moved up keep their tips with their paths.
    form.ListView1->Select(1);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    EXPECT_EQ(list->topLevelItem(0)->toolTip(0), mp3s[1]);
    EXPECT_EQ(list->topLevelItem(1)->toolTip(0), mp3s[0]);
}

} // namespace
