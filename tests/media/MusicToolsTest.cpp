// The conversion and cutting dialogs: what ffprobe reads in their outputs,
// the names they propose, and the refusals that leave every file as it was.
#include "media/SoundTools.h"
#include "media/TForm48.h"
#include "media/TForm55.h"
#include "platform/AudioOutput.h"
#include "platform/MessageBox.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

QStringList SideFiles(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden);
}

// Seconds from the start to the loudest sample of the file's sound.
double LoudestAt(const QString& file, const QString& dir)
{
    const QString raw = dir + QStringLiteral("/loud.raw");
    if (RunProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", file, "-ac", "1", "-ar", "44100", "-f", "s16le", raw}) != 0)
        return -1;
    const QByteArray pcm = ReadTestFile(raw);
    const auto* s = reinterpret_cast<const std::int16_t*>(pcm.constData());
    qsizetype best = 0;
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        if (std::abs(int(s[i])) > std::abs(int(s[best])))
            best = i;
    return best / 44100.0;
}

} // namespace

TEST(MusicConversion, ShowsTheChosenValuesAndProposesFreeNames)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("convert"));
    const QString song = dir + "/song.wav";
    ASSERT_TRUE(MakeTone(song, 3.0));
    TForm48 form;
    form.Edit1->setText(song);
    EXPECT_EQ(form.ProposedTarget(0), dir + "/song_1.wav");
    EXPECT_EQ(form.ProposedTarget(1), dir + "/song.mp3");
    form.ComboBox4->setCurrentText("32");
    form.ComboBox5->setCurrentText("22050");
    form.ComboBox6->setCurrentIndex(0);
    const QString mp3 = dir + "/small.mp3";
    ASSERT_TRUE(form.ConvertTo(1, mp3));
    EXPECT_EQ(messages.Shown.back().Text, QStringLiteral("Music file format conversion is complete."));
    EXPECT_EQ(ProbeValue(mp3, "stream=codec_name"), "mp3");
    EXPECT_EQ(ProbeValue(mp3, "stream=sample_rate"), "22050");
    EXPECT_EQ(ProbeValue(mp3, "stream=channels"), "1");
    EXPECT_EQ(ProbeValue(mp3, "stream=bit_rate"), "32000");
    EXPECT_NEAR(DecodedAudioMs(mp3), 3000, 80);

    form.Edit1->setText(mp3);
    EXPECT_EQ(form.ProposedTarget(0), dir + "/small.wav");
    form.ComboBox2->setCurrentText("16000");
    form.ComboBox3->setCurrentIndex(0);
    ASSERT_TRUE(form.ConvertTo(0, dir + "/small.wav"));
    EXPECT_EQ(ProbeValue(dir + "/small.wav", "stream=sample_rate"), "16000");
    EXPECT_EQ(ProbeValue(dir + "/small.wav", "stream=channels"), "1");
    EXPECT_GT(TForm48::MeasureSoundLength(mp3), 2900);
    EXPECT_TRUE(SideFiles(dir).isEmpty());
}

TEST(MusicConversion, RefusalsAndFailuresLeaveFilesWhole)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("convertbad"));
    const QString song = dir + "/song.mp3";
    ASSERT_TRUE(MakeTone(song, 1.0));
    ASSERT_TRUE(WriteTestFile(dir + "/text.mp3", QByteArray(3000, 'x')));
    ASSERT_TRUE(WriteTestFile(dir + "/old.wav", "earlier output"));
    const QByteArray songBytes = ReadTestFile(song);
    struct BadCase {
        const char* name;
        QString source, target;
        const char* message;
    };
    for (const BadCase& c :
         {BadCase{"missing source", dir + "/missing.mp3", dir + "/x.wav", "Please first set the music file location!"},
          BadCase{"target is the source", song, dir + "/../" + QFileInfo(dir).fileName() + "/song.mp3",
                  "Location to save the converted file and the original file is not the same!"},
          BadCase{"not music", dir + "/text.mp3", dir + "/old.wav", ""}}) {
        messages.Shown.clear();
        TForm48 form;
        form.Edit1->setText(c.source);
        EXPECT_FALSE(form.ConvertTo(c.source.endsWith("song.mp3") ? 1 : 0, c.target)) << c.name;
        // One clear message; a file that is no sound is named in it.
        ASSERT_EQ(messages.Shown.size(), 1) << c.name;
        // A source that is not there is named with the system's reason.
        const QString expected = *c.message ? QString::fromUtf8(c.message)
                                            : "This file is not a sound file and cannot be converted:\n" + c.source
                                                  + ": it is not a sound file";
        EXPECT_EQ(messages.Shown.back().Text,
                  QFileInfo::exists(c.source) ? expected : expected + "\n" + c.source + ": No such file or directory")
            << c.name;
        EXPECT_TRUE(form.Button1->isEnabled());
    }
    EXPECT_EQ(ReadTestFile(song), songBytes);
    EXPECT_EQ(ReadTestFile(dir + "/old.wav"), QByteArray("earlier output"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/x.wav"));
    EXPECT_TRUE(SideFiles(dir).isEmpty());
}

// Converting into the source itself is refused before any question about
// replacing it, and the bar of the last conversion goes back to rest; another
// file already there is asked about, and No leaves it as it was.
TEST(MusicConversion, TheSourceIsRefusedBeforeAnyQuestionAboutReplacingIt)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir(QStringLiteral("convertself"));
    const QString song = dir + "/song.mp3";
    ASSERT_TRUE(MakeTone(song, 1.0));
    ASSERT_TRUE(WriteTestFile(dir + "/old.mp3", "earlier"));
    const QByteArray songBytes = ReadTestFile(song);
    ScriptedMessages messages;
    TForm48 form;
    form.Edit1->setText(song);
    // "Convert to MP3 ...", the name typed into its save dialog; false when
    // the dialog would ask about replacing a file itself (then it is cancelled).
    const auto convertTo = [&form](const QString& name) {
        bool ownQuestion = true;
        OnNextModalWidget(
            [&ownQuestion, name](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                if (!dialog)
                    return false;
                ownQuestion = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (ownQuestion || !edit) {
                    dialog->reject();
                    return true;
                }
                edit->setText(name);
                static_cast<QDialog*>(dialog)->accept();
                // "No" to replacing a file leaves the dialog open for another
                // name; the user then cancels it.
                if (dialog->isVisible())
                    dialog->reject();
                return true;
            },
            ModalTries);
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        return !ownQuestion;
    };

    ASSERT_TRUE(convertTo(dir + "/fresh.mp3"));
    EXPECT_EQ(ShownTexts(messages), QStringList{"Music file format conversion is complete."});
    EXPECT_GT(form.PB1->value(), 0);

    messages.Shown.clear();
    ASSERT_TRUE(convertTo(song));
    EXPECT_EQ(ShownTexts(messages),
              QStringList{"Location to save the converted file and the original file is not the same!"});
    EXPECT_EQ(form.PB1->value(), 0);
    EXPECT_EQ(ReadTestFile(song), songBytes);

    messages.Shown.clear();
    messages.Queue(MsgResult::No);
    ASSERT_TRUE(convertTo(dir + "/old.mp3"));
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, dir + "/old.mp3 already exists.\nDo you want to replace it?");
    EXPECT_EQ(ReadTestFile(dir + "/old.mp3"), QByteArray("earlier"));
    EXPECT_TRUE(SideFiles(dir).isEmpty());
}

// Cutting 10-25 s of a song with a pip at 12 s gives 15 s with the pip at 2 s.
TEST(MusicCut, CutsTheMarkedSpan)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("cut"));
    const QString song = dir + "/song.mp3";
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i",
                                "aevalsrc='if(between(t,12,12.05),0.9,0.1)*sin(2*PI*440*t)':s=44100:d=30", "-ac", "2"},
                               song));
    TForm55 form;
    ASSERT_TRUE(form.OpenSource(song));
    EXPECT_NEAR(form.PB->maximum(), 30000, 100);
    // Play without a sound device says why and does not start the clock.
    if (!AudioOutput::HasOutputDevice()) {
        form.Button2->click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("The music cannot be played: No audio output device."));
        EXPECT_FALSE(form.Timer1->isActive());
    }
    form.SpinEdit1->setValue(10);
    form.SpinEdit2->setValue(25);
    EXPECT_EQ(form.ProposedTarget(), dir + "/song_10_25.mp3");
    ASSERT_TRUE(form.CutTo(form.ProposedTarget()));
    EXPECT_EQ(messages.Shown.back().Text, QStringLiteral("Complete."));
    // The bar stands full once the clip is complete.
    EXPECT_EQ(form.PB->value(), form.PB->maximum());
    EXPECT_NEAR(form.PB->maximum(), 15000, 100);
    const QString clip = dir + "/song_10_25.mp3";
    EXPECT_EQ(ProbeValue(clip, "stream=codec_name"), "mp3");
    EXPECT_NEAR(DecodedAudioMs(clip), 15000, 100);
    EXPECT_NEAR(LoudestAt(clip, dir), 2.0, 0.1);
    // The clip is as readable as any new file of the user, not private.
    QFile plain(dir + "/plain.txt");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(QFileInfo(clip).permissions(), QFileInfo(plain.fileName()).permissions());

    struct CutCase {
        const char* name;
        int start, end;
        QString target;
        const char* message;
    };
    ASSERT_TRUE(WriteTestFile(dir + "/keep.mp3", "earlier"));
    for (const CutCase& c : {CutCase{"start after end", 25, 10, dir + "/x.mp3", "End point cannot be less than the starting point!"},
                             CutCase{"start equals end", 5, 5, dir + "/x.mp3", "End point cannot be less than the starting point!"},
                             CutCase{"target is the source", 1, 2, dir + "/./song.mp3", "Target file can not be the same as the source file."}}) {
        form.SpinEdit1->setValue(c.start);
        form.SpinEdit2->setValue(c.end);
        EXPECT_FALSE(form.CutTo(c.target)) << c.name;
        EXPECT_EQ(messages.Shown.back().Text, QString::fromUtf8(c.message)) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(dir + "/x.mp3"));
    EXPECT_EQ(TForm55::GetPostionString(100), "00:00.100");
    EXPECT_EQ(TForm55::GetPostionString(1010), "00:01.010");

    TForm55 empty;
    EXPECT_FALSE(empty.CutTo(dir + "/y.mp3"));
    EXPECT_EQ(messages.Shown.back().Text, QStringLiteral("First select the music file you want to cut."));
    ASSERT_TRUE(WriteTestFile(dir + "/text.mp3", QByteArray(3000, 'x')));
    EXPECT_FALSE(empty.OpenSource(dir + "/text.mp3"));
    // The text first, then the file and the player's reason.
    EXPECT_TRUE(messages.Shown.back().Text.startsWith(QStringLiteral("Music file format is not valid and cannot be cut!\n")
                                                      + dir + "/text.mp3: "))
        << messages.Shown.back().Text.toStdString();
    EXPECT_TRUE(SideFiles(dir).isEmpty());
}
