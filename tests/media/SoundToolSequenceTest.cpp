// The music cutter and the sound mixer's cutter through a user's sequences:
// a music chosen, marks set, a second shorter music chosen, a file that is no
// music, cuts, a row cut again, a row removed. After every step the tools
// keep their promises: marks never stand past the chosen music's end, a cut
// is either a clip ffprobe decodes to the marked length or refused with a
// message and no file, the mixer's rows name the user's lyrics, and its
// temporary copies are those its rows hold.
#include "media/TForm55.h"
#include "media/TForm82.h"
#include "media/TqzWaveMix.h"
#include "media/WaveMix.h"
#include "album/Settings.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/TestSupport.h"
#include "tests/media/SaveDialogAnswer.h"
#include "tests/media/CutSequenceSupport.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTreeWidget>

#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The user's music: a long and a short song, and text under a music name.
struct CutMaterial {
    QString Dir;
    std::map<QString, int> LengthMs;  // by file name; the text has none
    CutMaterial()
        : Dir(MakeTestDir(QStringLiteral("cutseq")))
    {
        EXPECT_TRUE(MakeTone(Dir + "/long.mp3", 8.0));
        EXPECT_TRUE(MakeTone(Dir + "/short.mp3", 3.0));
        EXPECT_TRUE(WriteTestFile(Dir + "/text.mp3", QByteArray("these are words, no music\n").repeated(100)));
        LengthMs["long.mp3"] = 8000;
        LengthMs["short.mp3"] = 3000;
    }
};

const std::vector<int> MarkChoices{0, 1, 2, 3, 4, 6, 8, 9, 12};

// The music cutter as the user drives it: Browse, the two marks, Cut.
struct MusicCutRun {
    TUserSequence& seq;
    const CutMaterial& material;
    ScriptedMessages messages;
    TForm55 form;
    QString out;
    QByteArray sources;
    QString chosen;  // the music the model says is being cut
    bool justChosen = false;  // the last step chose it
    int cuts = 0;
    QStringList written;

    static const CutMaterial& Material()
    {
        static const CutMaterial material;
        return material;
    }

    explicit MusicCutRun(TUserSequence& sequence)
        : seq(sequence), material(Material()), out(MakeTestDir(QStringLiteral("cutseqout"))), sources(SourceBytes())
    {
    }

    QByteArray SourceBytes() const
    {
        QByteArray all;
        for (const char* name : {"long.mp3", "short.mp3", "text.mp3"})
            all += ReadTestFile(material.Dir + "/" + name);
        return all;
    }

    int ChosenLength() const { return material.LengthMs.at(QFileInfo(chosen).fileName()); }

    std::vector<TUserStep> Steps()
    {
        return {
            {"Browse", 2, {},
             [this] {
                 const QString name = seq.PickOf(std::vector<QString>{"long.mp3", "short.mp3", "text.mp3"});
                 const qsizetype before = messages.Shown.size();
                 justChosen = name != "text.mp3";
                 TypeInNextFileDialog(material.Dir, {name});
                 form.Button1->click();
                 if (name == "text.mp3") {
                     if (messages.Shown.size() != before + 1
                         || !messages.Shown.back().Text.startsWith("Music file format is not valid and cannot be cut!\n"
                                                                    + material.Dir + "/text.mp3: "))
                         seq.Broken("the file that is no music was not refused by name");
                 } else {
                     chosen = material.Dir + "/" + name;
                 }
                 return name;
             }},
            SetMarkStep("set the start", seq, form.SpinEdit1, MarkChoices, justChosen),
            SetMarkStep("set the end", seq, form.SpinEdit2, MarkChoices, justChosen),
            {"Cut the clips", 3, {},
             [this] {
                 justChosen = false;
                 const int start = form.SpinEdit1->value(), end = form.SpinEdit2->value();
                 const bool fits = !chosen.isEmpty() && MarksFit(start, end, ChosenLength());
                 const QString name = QStringLiteral("cut%1.mp3").arg(++cuts);
                 const qsizetype before = messages.Shown.size();
                 std::unique_ptr<UnexpectedSaveDialog> unexpected;
                 if (fits)
                     SaveAsInNextDialog(out + "/" + name);
                 else
                     unexpected = std::make_unique<UnexpectedSaveDialog>();
                 form.Button6->click();
                 if (unexpected && unexpected->Opened())
                     seq.Broken("marks outside the music asked for the clip's name");
                 const QString said = messages.Shown.size() > before ? messages.Shown.back().Text : QString();
                 const QString file = out + "/" + name;
                 if (fits) {
                     if (said != "Complete.")
                         seq.Broken("a cut of marks inside the music said: " + said);
                     const double ms = DecodedAudioMs(file);
                     const double want = std::min(end * 1000, ChosenLength()) - start * 1000;
                     if (std::abs(ms - want) > 150)
                         seq.Broken(QStringLiteral("%1 decodes to %2 ms, not %3").arg(name).arg(ms).arg(want));
                     written << name;
                 } else if (QFileInfo::exists(file) || said.isEmpty()) {
                     seq.Broken("marks outside the music were not refused with a message: " + said);
                 } else if (!chosen.isEmpty() && start < end
                            && said != QStringLiteral("Start and end points can not be greater than the length of "
                                                      "the music (%1)!")
                                           .arg(TForm55::GetPostionString(form.Player.GetLength()))) {
                     seq.Broken("marks past the end were refused with: " + said);
                 }
                 return QStringLiteral("%1-%2 into %3").arg(start).arg(end).arg(name);
             }},
        };
    }

    QString Check()
    {
        if (form.Edit1->text() != chosen)
            return "the field names " + form.Edit1->text() + ", not the chosen music " + chosen;
        // Marks never stand past the end of the music chosen last, unless the
        // user typed them there since.
        if (justChosen && form.SpinEdit2->value() > (ChosenLength() + 500) / 1000)
            return QStringLiteral("the end mark %1 stands past the music's end").arg(form.SpinEdit2->value());
        if (SourceBytes() != sources)
            return "a source changed";
        return OutputFolderProblem(out, written);
    }
};

// ---- The mixer and its cutter -----------------------------------------------------------

// The working copies of ours in the temporary folder.
QString TempFolder()
{
    QString folder;
    EXPECT_TRUE(GetTempFolder(folder));
    return folder;
}

QSet<QString> TempCopies()
{
    QSet<QString> files;
    for (const QFileInfo& f : QDir(TempFolder()).entryInfoList({"~tmp*"}, QDir::Files))
        files << f.absoluteFilePath();
    return files;
}

struct MixerCutRun {
    TUserSequence& seq;
    CutMaterial material;
    ScriptedMessages messages;
    QSet<QString> before;
    std::unique_ptr<TqzWaveMix> form;
    std::vector<int> rows;  // each row's length in ms, by the model
    std::vector<QString> lyricNames;  // the user's lyrics each row came with

    explicit MixerCutRun(TUserSequence& sequence) : seq(sequence), before(TempCopies())
    {
        // Lyrics beside the long song, so that cuts make cut lyrics too.
        EXPECT_TRUE(WriteTestFile(material.Dir + "/long.lrc", "[00:01.00]one\r\n[00:05.00]five\r\n"));
        form = std::make_unique<TqzWaveMix>();
    }

    // Answers the cut dialog with All use or two marks; true when the model
    // expects the cut to be made.
    bool AnswerCut(ScriptedDialogs& dialogs, int lengthMs, QString& did)
    {
        if (seq.Pick(4) == 0) {
            dialogs.Queue([](QDialog& dialog) { static_cast<TForm55&>(dialog).Button7->click(); });
            did = "All use";
            return true;
        }
        const int start = seq.PickOf(MarkChoices), end = seq.PickOf(MarkChoices);
        dialogs.Queue([start, end](QDialog& dialog) {
            auto& cut = static_cast<TForm55&>(dialog);
            cut.SpinEdit1->setValue(start);
            cut.SpinEdit2->setValue(end);
            cut.Button6->click();
        });
        did = QStringLiteral("%1-%2").arg(start).arg(end);
        return MarksFit(start, end, lengthMs);
    }

    static int ClipMs(const QString& did, int lengthMs)
    {
        if (did == "All use")
            return lengthMs;
        const int start = did.section('-', 0, 0).toInt(), end = did.section('-', 1, 1).toInt();
        return std::min(end * 1000, lengthMs) - start * 1000;
    }

    std::vector<TUserStep> Steps()
    {
        return {
            {"Add sound", 3, [this] { return rows.size() < 4; },
             [this] {
                 const QString name = seq.PickOf(std::vector<QString>{"long.mp3", "short.mp3"});
                 ScriptedDialogs dialogs;
                 QString did;
                 const int length = int(DecodedAudioMs(material.Dir + "/" + name));
                 const bool made = AnswerCut(dialogs, length, did);
                 if (made)
                     dialogs.Queue([](QDialog& dialog) { static_cast<TForm82&>(dialog).BitBtn1->click(); });
                 const qsizetype said = messages.Shown.size();
                 const bool added = form->AddAudioFile(material.Dir + "/" + name);
                 if (added != made)
                     seq.Broken(added ? "a sound was added from marks outside it" : "a sound was not added");
                 if (!made && messages.Shown.size() == said)
                     seq.Broken("marks outside the music were refused without a word");
                 if (added) {
                     rows.push_back(ClipMs(did, length));
                     lyricNames.push_back(name == "long.mp3" ? "long.lrc" : "");
                 }
                 return name + " " + did;
             }},
            {"cut a row again", 2, [this] { return !rows.empty(); },
             [this] {
                 const int row = seq.Pick(int(rows.size()));
                 form->SelectRow(row);
                 ScriptedDialogs dialogs;
                 QString did;
                 // The row's sound is cut again: the marks count in its clip.
                 const int length = int(DecodedAudioMs(form->Session.SoundFiles[row]));
                 const bool made = AnswerCut(dialogs, length, did);
                 const qsizetype said = messages.Shown.size();
                 form->Button6->click();
                 if (made)
                     rows[std::size_t(row)] = ClipMs(did, length);
                 else if (messages.Shown.size() == said)
                     seq.Broken("marks outside the row's sound were refused without a word");
                 return QStringLiteral("row %1 %2").arg(row + 1).arg(did);
             }},
            {"remove a row", 1, [this] { return !rows.empty(); },
             [this] {
                 const int row = seq.Pick(int(rows.size()));
                 form->SelectRow(row);
                 form->Button5->click();
                 rows.erase(rows.begin() + row);
                 lyricNames.erase(lyricNames.begin() + row);
                 return QStringLiteral("row %1").arg(row + 1);
             }},
            {"close and open the mixer", 1, {},
             [this] {
                 form.reset();
                 rows.clear();
                 lyricNames.clear();
                 form = std::make_unique<TqzWaveMix>();
                 return QString();
             }},
        };
    }

    QString Check()
    {
        if (form->ListView1->topLevelItemCount() != int(rows.size()))
            return QStringLiteral("%1 rows, not %2").arg(form->ListView1->topLevelItemCount()).arg(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QString shown = form->ListView1->topLevelItem(int(i))->text(TWaveMixSession::ColLength);
            const double seconds = shown.section(' ', 0, 0).toDouble();
            if (seconds <= 0 || std::abs(seconds * 1000 - rows[i]) > 150)
                return QStringLiteral("row %1 lasts %2, not %3 ms").arg(i + 1).arg(shown).arg(rows[i]);
            // The row names the lyrics the user has beside the song, also
            // when the mix reads a cut copy of them.
            const QString lyrics = form->ListView1->topLevelItem(int(i))->text(TWaveMixSession::ColLyrics);
            if (lyrics != lyricNames[i])
                return QStringLiteral("row %1 shows the lyrics \"%2\", not \"%3\"").arg(i + 1).arg(lyrics, lyricNames[i]);
        }
        // The mixer's copies are those its rows hold, nothing more.
        QSet<QString> held;
        for (const QString& file : form->Session.SoundFiles + form->Session.LyricFiles)
            if (!file.isEmpty() && file.startsWith(TempFolder()))
                held << QFileInfo(file).absoluteFilePath();
        const QSet<QString> left = TempCopies() - before;
        if (left != held)
            return "temporary copies " + QStringList(left.values()).join(", ") + " where the rows hold "
                   + QStringList(held.values()).join(", ");
        return QString();
    }
};

}  // namespace

TEST(MusicCutSequence, MarksStayInsideTheMusicAndEveryCutPlaysOrIsRefused)
{
    REQUIRE_FFMPEG();
    RunSequences<MusicCutRun>(6, 14);
}

TEST(MixerCutSequence, EverySoundLastsAndNoCopyOutlivesItsRow)
{
    REQUIRE_FFMPEG();
    RunSequences<MixerCutRun>(6, 12);
}
