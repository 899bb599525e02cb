// MP3 join, WAV join and merge music files through a user's sequences:
// pieces added, moved up and down, removed, joined and joined again. After
// every step the list holds the pieces in the user's order; every join that
// the tool makes decodes (ffprobe) to the pieces' lengths added up, the MP3
// join's lyrics name the pieces in that order, and a join the tool does not
// make writes nothing.
#include "media/LrcLyrics.h"
#include "media/TForm15.h"
#include "media/TForm16.h"
#include "media/TForm42.h"
#include "media/FileListView.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/media/SaveDialogAnswer.h"
#include "tests/media/UserSequence.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace {

// One of the three tools as the user meets it: its list and buttons, and its
// join command up to the save dialog.
struct JoinTool {
    // One row of Tools(). The form is passed to every accessor as a plain QDialog, so one JoinRun
    // can drive three unrelated form classes; each lambda casts it back to the class that its own
    // Make builds, so the functions of different rows must not be mixed.
    const char* Name;
    QString Ext;           // of the pieces and the output
    int FewestRows;        // fewer rows join nothing
    bool SaysWhyNot;       // fewer rows are refused with a message (else nothing happens)
    std::function<std::unique_ptr<QDialog>()> Make;
    std::function<TFileListView*(QDialog&)> List;
    std::function<QPushButton*(QDialog&)> Up, Down, Remove;
    std::function<void(QDialog&)> Join;  // presses the join command
};

// The order of the rows is part of the contract: JoinRun<0>, <1> and <2> pick the MP3 join, the
// WAV join and the merge by position, so a new tool belongs at the end.
const std::vector<JoinTool>& Tools()
{
    static const std::vector<JoinTool> tools{
        {"MP3 join", ".mp3", 1, true, [] { return std::make_unique<TForm16>(); },
         [](QDialog& d) { return static_cast<TForm16&>(d).ListView1; },
         [](QDialog& d) { return static_cast<TForm16&>(d).Button2; },
         [](QDialog& d) { return static_cast<TForm16&>(d).Button3; },
         [](QDialog& d) { return static_cast<TForm16&>(d).Button4; },
         [](QDialog& d) { static_cast<TForm16&>(d).Button6->click(); }},
        {"WAV join", ".wav", 2, false, [] { return std::make_unique<TForm15>(); },
         [](QDialog& d) { return static_cast<TForm15&>(d).ListView1; },
         [](QDialog& d) { return static_cast<TForm15&>(d).Button4; },
         [](QDialog& d) { return static_cast<TForm15&>(d).Button5; },
         [](QDialog& d) { return static_cast<TForm15&>(d).Button6; },
         [](QDialog& d) { static_cast<TForm15&>(d).Button2->click(); }},
        {"merge music files", ".mp3", 2, true, [] { return std::make_unique<TForm42>(); },
         [](QDialog& d) { return static_cast<TForm42&>(d).ListView1; },
         [](QDialog& d) { return static_cast<TForm42&>(d).Button2; },
         [](QDialog& d) { return static_cast<TForm42&>(d).Button3; },
         [](QDialog& d) { return static_cast<TForm42&>(d).Button4; },
         [](QDialog& d) {
             // This tool joins from a menu entry and not from the button itself. The menu is
             // hidden first and its first action then triggered directly, so no mouse position is
             // involved.
             auto& merge = static_cast<TForm42&>(d);
             merge.Button6->click();
             // The menu under the button: "Mp3...".
             if (merge.PopupMenu1->isVisible()) {
                 merge.PopupMenu1->hide();
                 merge.PopupMenu1->actions().value(0)->trigger();
             } else if (merge.ListView1->Count() >= 2) {
                 // With fewer than two rows a missing menu is no failure here, since the tool may
                 // refuse before showing one; Join() checks that refusal.
                 ADD_FAILURE() << "the merge command showed no menu";
             }
         }},
    };
    return tools;
}

// The pieces: tones of 1, 2 and 3 seconds, of each kind, without lyrics.
struct JoinPieces {
    QString Dir = MakeTestDir(QStringLiteral("joinseq"));
    std::map<QString, int> LengthMs;  // by path
    JoinPieces()
    {
        for (const char* ext : {".mp3", ".wav"})
            for (int seconds : {1, 2, 3}) {
                const QString path = Dir + QStringLiteral("/piece%1%2").arg(seconds).arg(QLatin1String(ext));
                EXPECT_TRUE(MakeTone(path, seconds));
                // The decoded length is measured instead of taking seconds x 1000, because an
                // encoded file need not decode to exactly its nominal length and the sums in
                // Join() would inherit the difference.
                LengthMs[path] = int(DecodedAudioMs(path));
            }
    }
};

// One user's run on one tool. The real form and the model in rows receive the same steps, and
// Check() compares the two. Members are initialised in the order declared: tool before form, form
// before list. The messages are set up before the form exists and are destroyed after it.
template <int ToolIndex>
struct JoinRun {
    TUserSequence& seq;
    const JoinTool& tool = Tools()[ToolIndex];
    ScriptedMessages messages;
    std::unique_ptr<QDialog> form = tool.Make();
    TFileListView* list = tool.List(*form);
    QString out = MakeTestDir(QStringLiteral("joinseqout"));
    QStringList rows;     // the pieces in the user's order
    QStringList written;  // the outputs, with what lies beside them
    int joins = 0;

    // Built on first use and then shared by every run of the same tool, so the tones are encoded
    // once. Each ToolIndex has its own copy, as the class is a template.
    static const JoinPieces& Pieces()
    {
        static const JoinPieces pieces;
        return pieces;
    }

    explicit JoinRun(TUserSequence& sequence) : seq(sequence) {}

    QStringList PiecesOfKind() const
    {
        QStringList files;
        for (const auto& [path, ms] : Pieces().LengthMs)
            if (path.endsWith(tool.Ext))
                files << path;
        return files;
    }

    // Needs at least one row, which the conditions of "up" and "down" ensure. At the ends the
    // button is still clicked but the model stays as it is: row 0 moved by -1 gives to = -1, so
    // the tool must leave its list alone too.
    void Move(int delta)
    {
        const int row = seq.Pick(int(rows.size()));
        list->Select(row);
        (delta < 0 ? tool.Up : tool.Down)(*form)->click();
        const int to = row + delta;
        if (to >= 0 && to < rows.size())
            rows.swapItemsAt(row, to);
    }

    // The lambdas hold this, so the run must stay in place for as long as its steps are used.
    std::vector<TUserStep> Steps()
    {
        return {
            {"add pieces", 3, [this] { return rows.size() < 5; },
             [this] {
                 // One or two files, each drawn separately, so the same piece may be chosen twice
                 // and stand in the list more than once. Adding is open below five rows, so the
                 // list can reach six: four rows and two more.
                 QStringList chosen;
                 const QStringList kind = PiecesOfKind();
                 const std::vector<QString> offered(kind.begin(), kind.end());
                 for (int n = 1 + seq.Pick(2); n > 0; --n)
                     chosen << seq.PickOf(offered);
                 // What the add dialog hands over.
                 if (auto* join = qobject_cast<TForm16*>(form.get()))
                     join->AddFiles(chosen);
                 else if (auto* wav = qobject_cast<TForm15*>(form.get()))
                     wav->AddFiles(chosen);
                 else
                     static_cast<TForm42&>(*form).AddFiles(chosen);
                 rows << chosen;
                 QStringList names;
                 for (const QString& c : chosen)
                     names << QFileInfo(c).fileName();
                 return names.join(", ");
             }},
            {"up", 2, [this] { return !rows.isEmpty(); }, [this] { Move(-1); return QString(); }},
            {"down", 2, [this] { return !rows.isEmpty(); }, [this] { Move(1); return QString(); }},
            {"remove", 1, [this] { return !rows.isEmpty(); },
             [this] {
                 const int row = seq.Pick(int(rows.size()));
                 list->Select(row);
                 tool.Remove(*form)->click();
                 rows.removeAt(row);
                 return QStringLiteral("row %1").arg(row + 1);
             }},
            {"join", 2, {}, [this] { return Join(); }},
        };
    }

    QString Join()
    {
        // The counter rises for refused joins as well, so no two attempts share a name: if the
        // first is refused, the next one writes joined2.
        const QString name = QStringLiteral("joined%1").arg(++joins) + tool.Ext;
        const QString file = out + "/" + name;
        const qsizetype before = messages.Shown.size();
        const bool makes = rows.size() >= tool.FewestRows;
        std::unique_ptr<UnexpectedSaveDialog> unexpected;
        // The answer to the save dialog has to be in place before the command is pressed, because
        // the dialog opens during the press.
        if (makes)
            SaveAsInNextDialog(file);
        else
            unexpected = std::make_unique<UnexpectedSaveDialog>();
        tool.Join(*form);
        if (unexpected && unexpected->Opened())
            seq.Broken("too few pieces asked for the joined file's name");
        if (!makes) {
            // Wrong in both directions: a silent refusal by a tool that should explain itself, and
            // a message from one that should do nothing.
            if (tool.SaysWhyNot != (messages.Shown.size() > before))
                seq.Broken(QStringLiteral("too few pieces: %1").arg(ShownTexts(messages).join(" | ")));
            return QStringLiteral("%1 row(s): not joined").arg(rows.size());
        }
        // The join may still be running when the click returns; the first message after it marks
        // the end, and only then is the file read.
        if (!WaitUntil([&] { return messages.Shown.size() > before; })) {
            seq.Broken("the join never ended");
            return name;
        }
        const QString said = messages.Shown.back().Text;
        if (messages.Shown.back().Icon == MsgIcon::Error)
            seq.Broken("the join failed: " + said);
        double want = 0;
        // A piece listed twice counts twice.
        for (const QString& row : rows)
            want += Pieces().LengthMs.at(row);
        const double got = DecodedAudioMs(file);
        // The tolerance grows with the number of pieces, as each may add its own rounding or
        // padding: three pieces may be off by 240 ms.
        if (std::abs(got - want) > 80.0 * rows.size())
            seq.Broken(QStringLiteral("%1 decodes to %2 ms, the pieces to %3").arg(name).arg(got).arg(want));
        // The MP3 join names each piece without lyrics where it starts.
        if (qobject_cast<TForm16*>(form.get())) {
            // If the lyrics file cannot be read, named stays empty and differs from pieces, which
            // holds at least one name here, so a missing file is reported too.
            TLRCList lyrics;
            QStringList named;
            if (ReadLrcFile(QFileInfo(file).path() + "/" + QFileInfo(file).completeBaseName() + ".lrc", lyrics))
                for (int i = 0; i < lyrics.Count; ++i)
                    named << lyrics.Items[std::size_t(i)].Text;
            QStringList pieces;
            for (const QString& row : rows)
                pieces << QFileInfo(row).completeBaseName();
            if (named != pieces)
                seq.Broken("the joined lyrics name " + named.join(", ") + ", not " + pieces.join(", "));
        }
        // The dot in the pattern keeps joined1 from matching joined10. Whatever lies beside the
        // output now, such as the lyrics, is accepted; Check() then notices files that appear or
        // vanish later.
        for (const QString& beside : QDir(out).entryList({QFileInfo(file).completeBaseName() + ".*"}, QDir::Files))
            written << beside;
        return name;
    }

    // Returns an empty string when all is well, otherwise what differs.
    QString Check()
    {
        if (list->Column(0) != rows)
            return "the list holds " + list->Column(0).join(", ");
        // Hidden files are listed too, so a leftover whose name starts with a dot is also found.
        QStringList files = QDir(out).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        QStringList want = written;
        want.removeDuplicates();
        want.sort();
        if (files != want)
            return "the output folder holds " + files.join(", ");
        return QString();
    }
};

}  // namespace

TEST(JoinSequence, Mp3JoinKeepsTheUsersOrderInSoundAndLyrics)
{
    // Stands before the runs because the pieces are made with the first of them.
    REQUIRE_FFMPEG();
    RunSequences<JoinRun<0>>(5, 12);
}

TEST(JoinSequence, WavJoinKeepsTheUsersOrder)
{
    REQUIRE_FFMPEG();
    RunSequences<JoinRun<1>>(5, 12);
}

TEST(JoinSequence, MergeKeepsTheUsersOrder)
{
    REQUIRE_FFMPEG();
    RunSequences<JoinRun<2>>(5, 12);
}
