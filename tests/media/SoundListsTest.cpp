// The sound tools' lists take only files that hold sound: a text file named
// ".wav" or ".mp3" is named in one message and left out.
#include "media/TForm15.h"
#include "media/TForm16.h"
#include "media/TForm42.h"
#include "media/TqzWaveMix.h"
#include "media/FileListView.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"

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
    const Case cases[] = {
        {"merge music files", {textWav, mp3, wav},
         [](const QStringList& files) { TForm42 form; form.AddFiles(files); return form.ListView1->Count(); },
         english + textWav},
        {"join WAV files", {wav, textWav, wav},
         [](const QStringList& files) { TForm15 form; form.AddFiles(files); return form.ListView1->Count(); },
         chinese + textWav},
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

} // namespace
