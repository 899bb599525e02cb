// The lyric and karaoke tools keep their promises through a user's
// sequences: back and forth, a second file chosen, keys before and after the
// music starts, stop, close. Each tool is driven through its buttons, keys
// and file dialogs in an order a seeded generator picks; after every step the
// tool's promises are checked.
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/TForm64.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/media/LyricTestSupport.h"
#include "tests/media/UserSequence.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <iostream>
#include <map>
#include <numeric>

#include <gtest/gtest.h>

namespace {

// The bytes of every file in dir (not in its folders), by name.
std::map<QString, QByteArray> FilesOf(const QString& dir)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files))
        files[name] = ReadTestFile(dir + QLatin1Char('/') + name);
    return files;
}

// "" when the user's files in dir hold what they held before.
QString UsersFilesChanged(const QString& dir, const std::map<QString, QByteArray>& before)
{
    const std::map<QString, QByteArray> now = FilesOf(dir);
    for (const auto& [name, bytes] : before) {
        const auto it = now.find(name);
        if (it == now.end())
            return name + QStringLiteral(" is gone");
        if (it->second != bytes)
            return name + QStringLiteral(" changed");
    }
    for (const auto& [name, bytes] : now)
        if (!before.count(name))
            return name + QStringLiteral(" appeared among the user's files");
    return QString();
}

// The lyric lines of a text as the timing takes them: trimmed, blank ones out.
QStringList LyricLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

QString NewMessages(const ScriptedMessages& messages, qsizetype from)
{
    QStringList texts;
    for (qsizetype i = from; i < messages.Shown.size(); ++i)
        texts << messages.Shown[i].Text;
    return texts.join(QStringLiteral(" | "));
}

// What a saved karaoke file promises: it reads back; its names and lines
// are those of the wizard; every line lies inside the song, after the line
// before it; its words add up to it. "" when it keeps all of them.
QString KaraokeFileProblem(const QString& file, int songMs, const QString& artist, const QString& title,
                           const QString& album, const QStringList& lines)
{
    TqzKLOKRcd saved;
    QString error;
    if (!LoadKLOKFile(saved, file, &error))
        return QStringLiteral("the saved file does not read back: ") + error;
    if (saved.Artist != artist || saved.Title != title || saved.Album != album)
        return QStringLiteral("saved names %1 | %2 | %3").arg(saved.Artist, saved.Title, saved.Album);
    if (saved.Offset != 0)
        return QStringLiteral("saved offset %1").arg(saved.Offset);
    if (saved.LineCount != lines.size())
        return QStringLiteral("%1 lines saved of %2").arg(saved.LineCount).arg(lines.size());
    std::int64_t previousEnd = 0;
    for (int i = 0; i < saved.LineCount; ++i) {
        const TqzKLOKLineRcd& line = saved.Lines[static_cast<std::size_t>(i)];
        const QString where = QStringLiteral("line %1 [%2..%3]: ").arg(i + 1).arg(line.BeginTime).arg(line.EndTime);
        if (line.Text != lines[i])
            return where + QStringLiteral("text \"%1\"").arg(line.Text);
        if (line.BeginTime < previousEnd || line.BeginTime > line.EndTime || line.EndTime > songMs)
            return where + QStringLiteral("not inside the song of %1 ms after the line before").arg(songMs);
        std::int64_t words = 0;
        for (const TqzKLOKWordRcd& word : line.Words)
            words += word.Duration;
        if (words != std::int64_t(line.EndTime) - line.BeginTime)
            return where + QStringLiteral("its words add up to %1 ms").arg(words);
        previousEnd = line.EndTime;
    }
    return QString();
}

// ---- The easy karaoke wizard ------------------------------------------------------

// The lyrics the wizard takes from a lyrics file: the names and the lines.
struct LyricsIn {
    QString Artist, Title, Album;
    QStringList Lines;
};

// The user's files: four songs (A with its LRC, B with its subtitles, C
// without lyrics, D with a picture under its lyrics name) and an LRC file of
// lyrics alone.
struct SongMaterial {
    QString Dir;
    std::map<QString, LyricsIn> Lyrics;  // by file name
    explicit SongMaterial(const QString& dir) : Dir(dir)
    {
        for (const char* song : {"songA.wav", "songB.wav", "songC.wav", "songD.wav"})
            EXPECT_TRUE(WriteTestFile(dir + QLatin1Char('/') + QLatin1String(song), MakeTestWavBytes(300)));
        EXPECT_TRUE(WriteTestFile(dir + "/songA.lrc", "[ar:Artist A]\r\n[ti:Title A]\r\n[al:Album A]\r\n"
                                                      "[00:01.00]A one\r\n[00:03.00]A two\r\n[00:05.00]A three\r\n"
                                                      "[00:07.00]A four\r\n"));
        Lyrics["songA.lrc"] = {"Artist A", "Title A", "Album A", {"A one", "A two", "A three", "A four"}};
        EXPECT_TRUE(WriteTestFile(dir + "/songB.srt", "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello [there]\r\n\r\n"
                                                      "2\r\n00:00:03,000 --> 00:00:04,000\r\nla [00:02.50] la\r\n"));
        Lyrics["songB.srt"] = {"", "", "", {QStringLiteral("Hello ［there］"), QStringLiteral("la ［00:02.50］ la")}};
        EXPECT_TRUE(WriteTestFile(dir + "/songD.lrc", PngBytes()));
        EXPECT_TRUE(WriteTestFile(dir + "/extra.lrc", "[ar:Extra]\r\n[ti:Words]\r\n"
                                                      "[00:02.00]e one\r\n[00:04.00]e two\r\n[00:06.00]e three\r\n"));
        Lyrics["extra.lrc"] = {"Extra", "Words", "", {"e one", "e two", "e three"}};
    }
};

// What the user has put into a field of step 1, or the program from a file.
struct FieldModel {
    QString Text;
    bool Typed = false;
};

struct EasyKaraokeRun {
    static constexpr int SongMs = 30000;
    TUserSequence& seq;
    ScriptedMessages messages;
    LyricRefusalMessages refusals;
    SongMaterial material;
    QString out;
    std::map<QString, QByteArray> usersFiles;
    TForm64 form;
    FakeMusic* music = nullptr;
    std::uint32_t tick = 10000;
    QString chosen;  // what the next file dialog answers

    // The model: what the fields hold, the step, this pass of the timing.
    FieldModel artist, title, album, memo;
    int step = 0;
    bool musicChosen = false;
    QString lyricsRead;       // the lyrics file the lines came from
    bool heard = false;       // the music played in this pass
    bool untimedNamed = false;  // leaving the timing named lines without a time
    QStringList named;          // and which
    bool toldOfPicture = false;
    std::vector<QString> saved;  // files the wizard saved
    int typedCount = 0;

    EasyKaraokeRun(TUserSequence& sequence)
        : seq(sequence), material(MakeTestDir(QStringLiteral("easyseq"))), out(MakeTestDir(QStringLiteral("easyseqout")))
    {
        usersFiles = FilesOf(material.Dir);
        auto fake = std::make_unique<FakeMusic>();
        music = fake.get();
        music->Len = SongMs;
        form.SetMusic(std::move(fake));
        form.Ticks = [this] { return tick; };
        form.ChooseFile = [this](QWidget*, const QString&, const QString&, bool, const QString&) { return chosen; };
    }

    FieldModel* ModelOf(QWidget* field)
    {
        return field == form.Edit2 ? &artist : field == form.Edit3 ? &title : field == form.Edit4 ? &album : &memo;
    }

    // Lyrics read into step 1: the names into the fields the user did not
    // type, the lines into the box likewise (or always, asked for by the link).
    void Read(const QString& name, bool replaceLines)
    {
        const LyricsIn& in = material.Lyrics.at(name);
        for (auto [field, value] : {std::pair{&artist, in.Artist}, {&title, in.Title}, {&album, in.Album}})
            if (!field->Typed)
                *field = FieldModel{value, false};
        if (replaceLines || !memo.Typed)
            memo = FieldModel{in.Lines.join(QLatin1Char('\n')), false};
        lyricsRead = material.Dir + QLatin1Char('/') + name;
    }
    // Music without lyrics: what the program put in goes.
    void NoLyrics()
    {
        for (FieldModel* field : {&artist, &title, &album, &memo})
            if (!field->Typed)
                *field = FieldModel{};
        if (memo.Text.isEmpty())
            lyricsRead.clear();
    }

    void Key(Qt::Key key)
    {
        tick += 200;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(form.PB, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(form.PB, &release);
        form.Timer1Timer();
    }

    QString Space()
    {
        Key(Qt::Key_Space);
        heard = heard || music->IsPlaying;
        return QString::fromLatin1(music->IsPlaying ? "plays" : "paused");
    }

    void PassBegins()
    {
        heard = false;
        untimedNamed = false;
        named.clear();
    }

    QString Browse(const char* song)
    {
        const qsizetype before = messages.Shown.size();
        chosen = material.Dir + QLatin1Char('/') + QLatin1String(song);
        QTest::mouseClick(form.BrowseButton, Qt::LeftButton);
        musicChosen = true;
        const QString base = QFileInfo(chosen).completeBaseName();
        if (base == QLatin1String("songA"))
            Read(QStringLiteral("songA.lrc"), false);
        else if (base == QLatin1String("songB"))
            Read(QStringLiteral("songB.srt"), false);
        else
            NoLyrics();
        // The picture under songD's lyrics name is named once, with the reason.
        const QString shown = NewMessages(messages, before);
        if (base == QLatin1String("songD") && !toldOfPicture) {
            toldOfPicture = true;
            if (!shown.contains(material.Dir + QStringLiteral("/songD.lrc")) || !shown.contains(QStringLiteral("not text")))
                seq.Broken(QStringLiteral("the picture under songD's lyrics name was not named: ") + shown);
        } else if (!shown.isEmpty()) {
            seq.Broken(QStringLiteral("unexpected message: ") + shown);
        }
        return QString::fromLatin1(song);
    }

    QString Link(const char* name)
    {
        const qsizetype before = messages.Shown.size();
        chosen = material.Dir + QLatin1Char('/') + QLatin1String(name);
        QTest::mouseClick(form.ReadLrcLink, Qt::LeftButton);
        const QString shown = NewMessages(messages, before);
        if (QLatin1String(name) == QLatin1String("songD.lrc")) {
            // Named every time it is chosen; a lookup then passes it over quietly.
            toldOfPicture = true;
            if (!shown.contains(chosen) || !shown.contains(QStringLiteral("not text")))
                seq.Broken(QStringLiteral("the picture chosen as lyrics was not refused by name: ") + shown);
        } else {
            Read(QString::fromLatin1(name), true);
            if (!shown.isEmpty())
                seq.Broken(QStringLiteral("unexpected message: ") + shown);
        }
        return QString::fromLatin1(name);
    }

    QString Type(QWidget* field)
    {
        const QString words = QStringLiteral("typed %1").arg(++typedCount);
        if (field == form.Memo1) {
            form.Memo1->moveCursor(QTextCursor::End);
            if (!form.Memo1->toPlainText().isEmpty())
                QTest::keyClick(form.Memo1, Qt::Key_Return);
            QTest::keyClicks(form.Memo1, words);
            memo = FieldModel{LyricLines(form.Memo1->toPlainText()).join(QLatin1Char('\n')), true};
        } else {
            auto* edit = static_cast<QLineEdit*>(field);
            edit->end(false);
            QTest::keyClicks(edit, QLatin1Char(' ') + words);
            *ModelOf(field) = FieldModel{edit->text(), true};
        }
        return field->objectName() + QStringLiteral(" += ") + words;
    }

    QString Clear(QWidget* field)
    {
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        *ModelOf(field) = FieldModel{};
        return field->objectName();
    }

    QString NextFromOne()
    {
        const qsizetype before = messages.Shown.size();
        QTest::mouseClick(form.NextButton, Qt::LeftButton);
        const QString shown = NewMessages(messages, before);
        if (!musicChosen) {
            if (shown != QStringLiteral("Please first select the music files!"))
                seq.Broken(QStringLiteral("no music, and: ") + shown);
            return QStringLiteral("no music");
        }
        if (LyricLines(memo.Text).size() < 2) {
            if (shown != QStringLiteral("Please enter the lyrics!"))
                seq.Broken(QStringLiteral("one line of lyrics, and: ") + shown);
            return QStringLiteral("too few lines");
        }
        if (!shown.isEmpty())
            seq.Broken(QStringLiteral("unexpected message: ") + shown);
        step = 1;
        PassBegins();
        return QString();
    }

    QString NextFromTwo()
    {
        const bool yes = seq.Pick(2) == 0;
        messages.Answers.clear();
        messages.Queue(yes ? MsgResult::Yes : MsgResult::No);
        const qsizetype before = messages.Shown.size();
        QTest::mouseClick(form.NextButton, Qt::LeftButton);
        messages.Answers.clear();
        const QString shown = NewMessages(messages, before);
        if (shown.isEmpty()) {
            // Nothing was named: every line has its time in the song. Keys
            // before the music played time nothing.
            if (!heard)
                seq.Broken(QStringLiteral("the timing was left without naming a line, though the music never played"));
            step = 2;
            untimedNamed = false;
            return QStringLiteral("all lines timed");
        }
        if (!shown.contains(QStringLiteral("Line ")))
            seq.Broken(QStringLiteral("leaving the timing: ") + shown);
        named = shown.split(QLatin1Char('\n')).filter(QStringLiteral("Line "));
        if (yes) {
            step = 2;
            untimedNamed = true;
        }
        return QStringLiteral("%1 lines named, answered %2").arg(named.size()).arg(yes ? "Yes" : "No");
    }

    QString Save(QPushButton* button)
    {
        // A new name, an earlier save, or the lyrics file the lines came from.
        const int kind = seq.Pick(lyricsRead.isEmpty() ? 2 : 3);
        QString target = out + QStringLiteral("/saved%1.qzklok").arg(saved.size() + 1);
        if (kind == 1 && !saved.empty())
            target = seq.PickOf(saved);
        else if (kind == 2)
            target = lyricsRead;
        chosen = target;
        const QByteArray before = ReadTestFile(target);
        const bool existed = QFileInfo::exists(target);
        const qsizetype shownBefore = messages.Shown.size();
        QTest::mouseClick(button, Qt::LeftButton);
        const QString shown = NewMessages(messages, shownBefore);
        const bool written = QFileInfo::exists(target) && (!existed || ReadTestFile(target) != before);
        if (untimedNamed) {
            // The lines named on leaving the timing are named again, and nothing is saved.
            if (written || !shown.startsWith(QStringLiteral("The lyrics were not saved.")))
                seq.Broken(QStringLiteral("lines without a time, and the save: ") + shown);
            for (const QString& line : named)
                if (!shown.contains(line))
                    seq.Broken(QStringLiteral("the save did not name ") + line);
            return target + QStringLiteral(": lines named");
        }
        if (target == lyricsRead) {
            if (written || !shown.startsWith(QStringLiteral("The karaoke lyrics were not saved")) || !shown.contains(target))
                seq.Broken(QStringLiteral("karaoke over the lyrics read: ") + shown);
            return target + QStringLiteral(": refused");
        }
        if (!shown.isEmpty() || !QFileInfo::exists(target)) {
            seq.Broken(QStringLiteral("every line was timed, yet the save: ") + shown);
            return target;
        }
        if (std::find(saved.begin(), saved.end(), target) == saved.end())
            saved.push_back(target);
        const QString problem = KaraokeFileProblem(target, SongMs, artist.Text, title.Text, album.Text,
                                                   LyricLines(memo.Text));
        if (!problem.isEmpty())
            seq.Broken(QFileInfo(target).fileName() + QStringLiteral(": ") + problem);
        return target + QStringLiteral(": saved");
    }

    // The promises that hold after every step.
    QString Check()
    {
        if (seq.Ended)
            return UsersFilesChanged(material.Dir, usersFiles);
        if (form.Step() != step)
            return QStringLiteral("the wizard is on step %1, not %2").arg(form.Step() + 1).arg(step + 1);
        for (auto [edit, model] : {std::pair{form.Edit2, &artist}, {form.Edit3, &title}, {form.Edit4, &album}})
            if (edit->text() != model->Text)
                return QStringLiteral("%1 holds \"%2\", not \"%3\"").arg(edit->objectName(), edit->text(), model->Text);
        const QString lines = LyricLines(form.Memo1->toPlainText()).join(QLatin1Char('\n'));
        if (lines != LyricLines(memo.Text).join(QLatin1Char('\n')))
            return QStringLiteral("the lyrics box holds \"%1\", not \"%2\"").arg(lines, memo.Text);
        return UsersFilesChanged(material.Dir, usersFiles);
    }

    std::vector<TUserStep> Steps()
    {
        auto onStep = [this](int s) { return [this, s] { return step == s; }; };
        std::vector<TUserStep> steps{
            {"browse the music", 4, onStep(0), [this] { return Browse(seq.PickOf(std::vector<const char*>{
                                                                   "songA.wav", "songB.wav", "songC.wav", "songD.wav"})); }},
            {"read lyrics from the LRC file", 2, onStep(0), [this] { return Link(seq.PickOf(std::vector<const char*>{
                                                                        "songA.lrc", "songB.srt", "extra.lrc", "songD.lrc"})); }},
            {"type", 3, onStep(0), [this] {
                 return Type(seq.PickOf(std::vector<QWidget*>{form.Edit2, form.Edit3, form.Edit4, form.Memo1}));
             }},
            {"clear", 1, onStep(0), [this] {
                 return Clear(seq.PickOf(std::vector<QWidget*>{form.Edit2, form.Edit3, form.Edit4, form.Memo1}));
             }},
            {"Next ->", 3, onStep(0), [this] { return NextFromOne(); }},
            {"Space", 4, [this] { return step == 1 && !music->IsPlaying; }, [this] { return Space(); }},
            {"Space", 1, [this] { return step == 1 && music->IsPlaying; }, [this] { return Space(); }},
            {"the music plays on", 8, [this] { return step > 0 && music->IsPlaying; }, [this] {
                 music->Pos = std::min(music->Pos + 100 + seq.Pick(2500), SongMs);
                 // The song ends where it ends.
                 if (music->Pos == SongMs)
                     music->IsPlaying = false;
                 form.Timer1Timer();
                 return QString::number(music->Pos);
             }},
            {"→", 4, onStep(1), [this] { Key(Qt::Key_Right); return QString::number(music->Pos); }},
            {"↓", 7, onStep(1), [this] { Key(Qt::Key_Down); return QString::number(music->Pos); }},
            {"←", 1, onStep(1), [this] { Key(Qt::Key_Left); return QString::number(music->Pos); }},
            {"↑", 1, onStep(1), [this] { Key(Qt::Key_Up); return QString::number(music->Pos); }},
            {"<- Previous", 1, [this] { return step > 0; }, [this] {
                 QTest::mouseClick(form.PreviousButton, Qt::LeftButton);
                 if (step == 2)
                     PassBegins();
                 --step;
                 return QString();
             }},
            {"Next ->", 2, onStep(1), [this] { return NextFromTwo(); }},
            {"Preview", 2, onStep(2), [this] {
                 QTest::mouseClick(form.PreviewButton, Qt::LeftButton);
                 return QString();
             }},
            {"Save lyrics", 2, onStep(2), [this] { return Save(form.SaveButton); }},
            {"Save lyrics...", 1, onStep(2), [this] { return Save(form.SaveAsButton); }},
            {"Exit", 1, [this] { return step == 2 && seq.Log.size() > 40; }, [this] {
                 QTest::mouseClick(form.ExitButton, Qt::LeftButton);
                 seq.Ended = true;
                 return QString();
             }},
            // Closing ends the sequence: late in it.
            {"close", 1, [this] { return seq.Log.size() > 40; }, [this] {
                 form.close();
                 seq.Ended = true;
                 return QString();
             }},
        };
        return steps;
    }
};

} // namespace

// The easy karaoke wizard, step by step in any order: the fields hold what
// the user typed, or what the last lyrics read put there (a second music
// replaces the first one's); the timing starts clean on every pass, and keys
// before the music plays time nothing; lines without a time are named on
// leaving the timing and again at saving, which then writes nothing; every
// saved line lies inside the song after the one before, its words adding up
// to it; the lyrics read are never written over, nor any other file of the
// user's.
TEST(EasyKaraokeSequences, KeepTheirPromisesAfterEveryStep)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        TUserSequence seq(seed);
        EasyKaraokeRun run(seq);
        if (!seq.Run(run.Steps(), 90, [&run] { return run.Check(); }))
            break;
        if (qEnvironmentVariableIsSet("QZ_SEQ_LOG"))
            std::cerr << "seed " << seed << "\n" << seq.Log.join("\n").toStdString() << "\n";
    }
}
