// Merging music files: MP3 and WAV outputs at the preset's quality, their
// length, the lyric headings where each piece begins, and the refusals.
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/MusicMerge.h"
#include "media/TForm42.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

TEST(MusicMerge, MergesPiecesOfAnyKindWithTheirLyrics)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("merge"));
    const QStringList pieces{dir + "/one.mp3", dir + "/two.wav", dir + "/three.mp3"};
    ASSERT_TRUE(MakeTone(pieces[0], 60));
    ASSERT_TRUE(MakeTone(pieces[1], 90, 22050, 1));
    ASSERT_TRUE(MakeTone(pieces[2], 30));
    ASSERT_TRUE(WriteTestFile(dir + "/two.lrc", "[ti:Two]\r\n[ar:Band]\r\n[00:02.0]second piece\r\n"));
    struct OutputCase {
        bool mp3;
        int preset;
        const char* codec;
        const char* rate;
        double toleranceMs;
    };
    for (const OutputCase& c : {OutputCase{true, 1, "mp3", "44100", 50}, {false, 3, "pcm_s16le", "24000", 5}}) {
        TForm42 form;
        form.AddFiles(pieces);
        EXPECT_EQ(form.ListView1->Cell(1, 1), dir + "/two.lrc");
        form.RadioButton[c.preset]->setChecked(true);
        const QString output = dir + (c.mp3 ? "/all.mp3" : "/all.wav");
        // What the status line and the bar show while the window's thread runs on.
        QStringList statuses;
        QObject::connect(form.Worker, &TToolWorker::Step, &form, [&] { statuses << form.Label1->text(); });
        QList<int> bar;
        QObject::connect(form.PB1, &QProgressBar::valueChanged, &form, [&](int value) { bar << value; });
        ASSERT_TRUE(form.MergeTo(output, c.mp3));
        EXPECT_TRUE(form.Worker->Running());
        // Every button stays usable while merging (Close stops the merge); a
        // second start, by the button or straight on, is refused with its
        // reason and runs nothing.
        for (const QPushButton* b : {form.Button1, form.Button2, form.Button3, form.Button4, form.Button5,
                                     form.Button6, form.Button7})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        messages.Shown.clear();
        form.Button6->click();
        EXPECT_FALSE(form.PopupMenu1->isVisible());
        EXPECT_FALSE(form.MergeTo(dir + "/second.mp3", true));
        const QString refusal = QStringLiteral(
            "The music files are still being merged. Wait for the merge to end, or Close to stop it.");
        EXPECT_EQ(ShownTexts(messages), (QStringList{refusal, refusal}));
        EXPECT_TRUE(form.Worker->Running());
        EXPECT_EQ(form.Label1->text(), QStringLiteral("Processing the #1 music ... "));
        ASSERT_TRUE(form.Worker->Wait());
        ASSERT_FALSE(messages.Shown.isEmpty());
        EXPECT_EQ(messages.Shown.back().Text, QStringLiteral("Files have been merged."));
        EXPECT_TRUE(form.Button6->isEnabled());
        EXPECT_EQ(form.Label1->text(), QStringLiteral("Ready"));
        const QStringList expectedStatuses =
            c.mp3 ? QStringList{"Processing the #1 music ... ", "Processing the #2 music ... ", "Processing the #3 music ... "}
                  : QStringList{"Processing the #1 music ... ", "Merging the #2 music ...", "Merging the #3 music ..."};
        EXPECT_EQ(statuses, expectedStatuses) << c.codec;
        // The bar runs up over each piece and starts again at the next one;
        // when the merge is done it stands at 0 again.
        ASSERT_FALSE(bar.isEmpty());
        EXPECT_EQ(bar.takeLast(), 0);
        int restarts = 0, highest = 0;
        for (qsizetype i = 1; i < bar.size(); ++i) {
            restarts += bar[i - 1] >= 90 && bar[i] < 10 ? 1 : 0;
            highest = std::max(highest, bar[i - 1]);
        }
        EXPECT_EQ(restarts, 2) << c.codec;
        EXPECT_GE(highest, 90) << c.codec;
        EXPECT_EQ(ProbeValue(output, "stream=codec_name"), c.codec);
        EXPECT_EQ(ProbeValue(output, "stream=channels"), "2");
        EXPECT_EQ(ProbeValue(output, "stream=sample_rate"), c.rate);
        EXPECT_NEAR(DecodedAudioMs(output), 180000, c.toleranceMs) << c.codec;

        TLRCList lrc;
        ASSERT_TRUE(ReadLrcFile(ChangeFileExt(output, ".lrc"), lrc));
        ASSERT_EQ(lrc.Count, 4);
        const struct {
            int ms;
            const char* text;
        } expected[] = {{0, "one"}, {60000, "Band - Two"}, {62000, "second piece"}, {150000, "three"}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(lrc.Items[i].Time, expected[i].ms, 60) << i;
            EXPECT_EQ(lrc.Items[i].Text, QString::fromUtf8(expected[i].text)) << i;
        }
        TqzKLOKRcd klok;
        ASSERT_TRUE(LoadKLOKFile(klok, ChangeFileExt(output, ".qzklok")));
        ASSERT_EQ(klok.LineCount, 1);
        EXPECT_NEAR(klok.Lines[0].BeginTime, 62000, 60);
    }
    EXPECT_TRUE(QDir(dir).entryList({".~*"}, QDir::Files | QDir::Hidden).isEmpty());

    // With tag 10 the output goes back through Hint.
    TForm42 called;
    called.Tag = 10;
    called.AddFiles({pieces[2], pieces[2]});
    ASSERT_TRUE(called.MergeTo(dir + "/twice.wav", false));
    ASSERT_TRUE(called.Worker->Wait());
    EXPECT_EQ(called.Hint, dir + "/twice.wav");
    EXPECT_EQ(called.result(), QDialog::Accepted);

    // A piece of another kind is decoded by the FFmpeg libraries on the merge's
    // own thread.
    const QString flac = dir + "/four.flac";
    ASSERT_TRUE(MakeTone(flac, 2.0, 48000, 1));
    TForm42 mixed;
    mixed.AddFiles({pieces[2], flac});
    messages.Shown.clear();
    ASSERT_TRUE(mixed.MergeTo(dir + "/mixed.wav", false));
    ASSERT_TRUE(mixed.Worker->Wait());
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Files have been merged."));
    EXPECT_NEAR(DecodedAudioMs(dir + "/mixed.wav"), 32000, 5);

    // Closing while merging stops the merge, then closes; the earlier output stays.
    ASSERT_TRUE(WriteTestFile(dir + "/kept.mp3", "earlier"));
    TForm42 closed;
    closed.AddFiles(pieces);
    messages.Shown.clear();
    ASSERT_TRUE(closed.MergeTo(dir + "/kept.mp3", true));
    closed.reject();
    ASSERT_TRUE(closed.Worker->Wait());
    EXPECT_EQ(closed.result(), QDialog::Rejected);
    EXPECT_TRUE(messages.Shown.isEmpty());
    EXPECT_EQ(ReadTestFile(dir + "/kept.mp3"), QByteArray("earlier"));
    EXPECT_TRUE(QDir(dir).entryList({".~*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(MusicMerge, RefusalsAndFailedPiecesLeaveTheOutputWhole)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("mergebad"));
    const QString a = dir + "/a.mp3";
    ASSERT_TRUE(MakeTone(a, 1.0));
    ASSERT_TRUE(WriteTestFile(dir + "/out.mp3", "earlier"));
    ASSERT_TRUE(WriteTestFile(dir + "/out.wav", "earlier"));
    struct BadCase {
        const char* name;
        QStringList files;
        QString output;
        bool mp3;
        QString message;
    };
    const BadCase cases[] = {
        {"one piece", {a}, dir + "/out.mp3", true, "Please first add two or more music in the list."},
        {"output is a piece", {a, a}, dir + "/./a.mp3", true, "The merged file cannot be one of the music files: " + dir + "/./a.mp3"},
        {"MP3 piece fails", {a, dir + "/text.mp3"}, dir + "/out.mp3", true, "Merge music file: " + dir + "/text.mp3 Failed! "},
        {"WAV piece fails", {a, dir + "/text.mp3"}, dir + "/out.wav", false, "Merge music file: " + dir + "/text.mp3 Failed! "},
    };
    for (const BadCase& c : cases) {
        // The piece was music when it was listed and is damaged by the merge.
        ASSERT_TRUE(WriteTestFile(dir + "/text.mp3", ReadTestFile(a)));
        TForm42 form;
        form.AddFiles(c.files);
        ASSERT_TRUE(WriteTestFile(dir + "/text.mp3", QByteArray(3000, 'x')));
        messages.Shown.clear();
        if (form.MergeTo(c.output, c.mp3)) {
            ASSERT_TRUE(form.Worker->Wait()) << c.name;
        }
        ASSERT_EQ(messages.Shown.size(), 1) << c.name;
        EXPECT_EQ(messages.Shown.back().Text, c.message) << c.name;
        EXPECT_TRUE(form.Button6->isEnabled()) << c.name;
    }
    EXPECT_EQ(ReadTestFile(dir + "/out.mp3"), QByteArray("earlier"));
    EXPECT_EQ(ReadTestFile(dir + "/out.wav"), QByteArray("earlier"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/out.lrc"));
    EXPECT_TRUE(QDir(dir).entryList({".~*"}, QDir::Files | QDir::Hidden).isEmpty());

    // The list stops at 2,001 rows.
    TForm42 form;
    form.AddFiles(QStringList(2005, a));
    EXPECT_EQ(form.ListView1->Count(), 2001);
    EXPECT_TRUE(messages.Shown.back().Text.startsWith("At most 2001"));
    form.ListView1->clearSelection();
    form.SetLyrics(dir + "/x.lrc");
    EXPECT_EQ(messages.Shown.back().Text, QStringLiteral("Please first select the music."));
}

// The rows may be moved and removed while the merge works on the list as it
// stood when it began: the row selected and named is the one that holds the
// piece at work, wherever it went, and none when it is gone.
TEST(MusicMerge, TheRowShownIsThePieceAtWork)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir(QStringLiteral("mergerows"));
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        ASSERT_TRUE(MakeTone(dir + "/" + name, 2.0));
    TForm42 form;
    form.AddFiles({dir + "/a.wav", dir + "/b.wav", dir + "/c.wav"});
    form.show();
    QStringList shown;
    QObject::connect(form.Worker, &TToolWorker::Step, &form, [&](int piece) {
        const int row = form.ListView1->Selected();
        shown << QStringLiteral("piece %1: %2, %3")
                     .arg(piece)
                     .arg(row < 0 ? QStringLiteral("no row") : QFileInfo(form.ListView1->Cell(row, 0)).fileName())
                     .arg(form.Label1->text().trimmed());
    });
    ASSERT_TRUE(form.MergeTo(dir + "/merged.wav", false));
    // Before the merge has told of its second piece: "a" moved down below
    // "b", and "c" removed.
    form.ListView1->Select(0);
    form.Button3->click();
    form.ListView1->Select(2);
    form.Button4->click();
    ASSERT_EQ(form.ListView1->Column(0), (QStringList{dir + "/b.wav", dir + "/a.wav"}));
    ASSERT_TRUE(form.Worker->Wait());
    EXPECT_EQ(shown.join(" | ").toStdString(), "piece 0: a.wav, Processing the #2 music ... | "
                                               "piece 1: b.wav, Merging the #1 music ... | "
                                               "piece 2: no row, Merging the #3 music ...");
}
