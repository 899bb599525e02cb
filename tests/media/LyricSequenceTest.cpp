// The lyric and karaoke tools keep their promises through a user's
// sequences: back and forth, a second file chosen, keys before and after the
// music starts, stop, close. Each tool is driven through its buttons, keys
// and file dialogs in an order a seeded generator picks; after every step the
// tool's promises are checked.
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/TForm14.h"
#include "media/TForm57.h"
#include "media/TForm61.h"
#include "media/TForm64.h"
#include "media/LyricsPreview.h"
#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"
#include "tests/TestSupport.h"
#include "tests/media/LyricTestSupport.h"
#include "tests/media/UserSequence.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>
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

// What the user has put into a field of step 1, or the program from a file:
// one found for the music chosen, or one the user chose through the link.
struct FieldModel {
    QString Text;
    bool Typed = false;
    bool ForMusic = false;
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
    int saveOpenings = 0;  // how often the save dialog opened for one Save

    // The model: what the fields hold, the step, this pass of the timing.
    FieldModel artist, title, album, memo;
    int step = 0;
    bool musicChosen = false;
    QString lyricsRead;       // the lyrics file the lines came from
    bool heard = false;       // the music played in this pass
    bool untimedNamed = false;  // leaving the timing named lines without a time
    QStringList named;          // and which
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
        form.ChooseFile = [this](QWidget*, const QString&, const QString&, bool save, const QString&) {
            // After a refusal the save dialog opens again; the user cancels it.
            return save && ++saveOpenings > 1 ? QString() : chosen;
        };
    }

    FieldModel* ModelOf(QWidget* field)
    {
        return field == form.Edit2 ? &artist : field == form.Edit3 ? &title : field == form.Edit4 ? &album : &memo;
    }

    // Lyrics read into step 1: the names into the fields the user did not
    // type, the lines into the box likewise (or always, asked for by the
    // link). Without the link the file was found for the music chosen.
    void Read(const QString& name, bool byLink)
    {
        const LyricsIn& in = material.Lyrics.at(name);
        for (auto [field, value] : {std::pair{&artist, in.Artist}, {&title, in.Title}, {&album, in.Album}})
            if (!field->Typed)
                *field = FieldModel{value, false, !byLink};
        if (byLink || !memo.Typed)
            memo = FieldModel{in.Lines.join(QLatin1Char('\n')), false, !byLink};
        lyricsRead = material.Dir + QLatin1Char('/') + name;
    }
    // Music without lyrics: what the lookup for an earlier music put in goes;
    // what the user typed or loaded through the link stays.
    void NoLyrics()
    {
        for (FieldModel* field : {&artist, &title, &album, &memo})
            if (!field->Typed && field->ForMusic)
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
        // The picture under songD's lyrics name is named, with the reason,
        // each time the user chooses songD.
        const QString shown = NewMessages(messages, before);
        if (base == QLatin1String("songD")) {
            if (shown.count(material.Dir + QStringLiteral("/songD.lrc")) != 1 || !shown.contains(QStringLiteral("not text")))
                seq.Broken(QStringLiteral("the picture under songD's lyrics name was not named once: ") + shown);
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
            // Named every time it is chosen.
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
        saveOpenings = 0;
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
            if (saveOpenings != 2)
                seq.Broken(QStringLiteral("after the refusal the save dialog opened %1 time(s) in all").arg(saveOpenings));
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


// ---- The karaoke grid editor ----------------------------------------------------

QString LineText(const TqzKLOKLineRcd& line)
{
    QStringList words;
    for (int k = 0; k < std::min<int>(line.WordCount, static_cast<int>(line.Words.size())); ++k)
        words << QStringLiteral("%1/%2").arg(line.Words[static_cast<std::size_t>(k)].Text).arg(line.Words[static_cast<std::size_t>(k)].Duration);
    return QStringLiteral("[%1..%2] %3 singer %4: %5")
        .arg(line.BeginTime).arg(line.EndTime).arg(line.Text).arg(line.Singer).arg(words.join(QLatin1Char(' ')));
}

// A document as its lines read, in the order a karaoke file keeps them (by
// begin time), with its names, offset and mode.
QStringList DocText(const TqzKLOKRcd& doc)
{
    std::vector<const TqzKLOKLineRcd*> lines;
    for (int i = 0; i < std::min<int>(doc.LineCount, static_cast<int>(doc.Lines.size())); ++i)
        lines.push_back(&doc.Lines[static_cast<std::size_t>(i)]);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TqzKLOKLineRcd* a, const TqzKLOKLineRcd* b) { return a->BeginTime < b->BeginTime; });
    QStringList text{QStringLiteral("%1 | %2 | %3 offset %4 mode %5")
                         .arg(doc.Artist, doc.Title, doc.Album).arg(doc.Offset).arg(doc.Mode)};
    for (const TqzKLOKLineRcd* line : lines)
        text << LineText(*line);
    return text;
}

struct GridRun {
    TUserSequence& seq;
    ScriptedMessages messages;
    LyricRefusalMessages refusals;
    QString dir, out;
    std::map<QString, QByteArray> usersFiles;
    TForm57 form;
    FakeMusic* music = nullptr;
    QString chosen;
    int saveOpenings = 0;  // how often the save dialog opened for one Save
    // The model: the header fields, the file open, whether it was edited since.
    FieldModel artist, title, album;
    QString opened;
    bool openedKaraoke = false;
    bool editedSinceLoad = false;
    std::vector<QString> saved;
    int typedCount = 0;

    explicit GridRun(TUserSequence& sequence)
        : seq(sequence), dir(MakeTestDir(QStringLiteral("gridseq"))), out(MakeTestDir(QStringLiteral("gridseqout")))
    {
        TqzKLOKRcd a;
        a.Artist = QStringLiteral("KA");
        a.Title = QStringLiteral("KT");
        a.Album = QStringLiteral("KAlb");
        a.Mode = 2;
        a.Offset = 250;
        for (const auto& [begin, end, text] : {std::tuple{1000, 2500, "one two"}, {3000, 4000, "three"}, {5000, 7000, "四五六"}}) {
            TqzKLOKLineRcd line = KaraokeLine(begin, end, QString::fromUtf8(text));
            a.Lines.push_back(line);
        }
        a.LineCount = static_cast<int>(a.Lines.size());
        EXPECT_TRUE(SaveKLOKFile(a, dir + "/a.qzklok"));
        TqzKLOKRcd b;
        b.Artist = QStringLiteral("KB");
        b.Lines = {KaraokeLine(500, 1500, QStringLiteral("bee")), KaraokeLine(2000, 2600, QStringLiteral("sea"))};
        b.LineCount = 2;
        EXPECT_TRUE(SaveKLOKFile(b, dir + "/b.qzklok"));
        EXPECT_TRUE(WriteTestFile(dir + "/c.lrc", "[ar:LA]\r\n[ti:LT]\r\n[00:01.00]lrc one\r\n[00:02.50]lrc two\r\n"
                                                  "[00:04.00]lrc three\r\n"));
        EXPECT_TRUE(WriteTestFile(dir + "/d.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello [there]\r\n\r\n"
                                                  "2\r\n00:00:03,000 --> 00:00:04,500\r\nla [00:02.50] la\r\n"));
        EXPECT_TRUE(WriteTestFile(dir + "/e.ksc", "karaoke.add('00:01.000', '00:02.000', 'abc', '300,300,400');\r\n"
                                                  "karaoke.add('00:03.000', '00:05.000', 'de', '1000,1000');\r\n"));
        EXPECT_TRUE(WriteTestFile(dir + "/p.lrc", PngBytes()));
        EXPECT_TRUE(WriteTestFile(dir + "/song.wav", MakeTestWavBytes(300)));
        usersFiles = FilesOf(dir);
        auto fake = std::make_unique<FakeMusic>();
        music = fake.get();
        music->Len = 10000;
        form.Music = std::move(fake);
        form.ChooseFile = [this](QWidget*, const QString&, const QString&, bool save, const QString&) {
            // After a refusal the save dialog opens again; the user cancels it.
            return save && ++saveOpenings > 1 ? QString() : chosen;
        };
    }

    QString Load(const QString& name)
    {
        const QString file = dir + QLatin1Char('/') + name;
        const QStringList before = DocText(form.Doc);
        const qsizetype shownBefore = messages.Shown.size();
        chosen = file;
        QTest::mouseClick(form.LoadButton, Qt::LeftButton);
        const QString shown = NewMessages(messages, shownBefore);
        if (name == QLatin1String("p.lrc")) {
            // Refused by name, with the reason; the document as it was.
            if (!shown.contains(file) || !shown.contains(QStringLiteral("not text")))
                seq.Broken(QStringLiteral("a picture loaded as lyrics was not refused by name: ") + shown);
            if (DocText(form.Doc) != before)
                seq.Broken(QStringLiteral("a refused file changed the document"));
            return name + QStringLiteral(": refused");
        }
        if (!shown.isEmpty())
            seq.Broken(QStringLiteral("unexpected message: ") + shown);
        opened = file;
        openedKaraoke = name.endsWith(QLatin1String(".qzklok"));
        editedSinceLoad = false;
        TqzKLOKRcd read;
        if (name.endsWith(QLatin1String(".qzklok")) || name.endsWith(QLatin1String(".ksc"))) {
            name.endsWith(QLatin1String(".ksc")) ? LoadKscFile(read, file) : LoadKLOKFile(read, file);
            // A karaoke document comes with its names.
            for (auto [field, value] : {std::pair{&artist, read.Artist}, {&title, read.Title}, {&album, read.Album}})
                *field = FieldModel{value, field->Typed && field->Text == value};
        } else {
            TLRCList lrc;
            ReadLrcFile(file, lrc);
            // LRC lyrics: the names they give; the user's own stay where they give none.
            for (auto [field, value] : {std::pair{&artist, lrc.ar}, {&title, lrc.ti}, {&album, QString()}})
                if (!value.isEmpty())
                    *field = FieldModel{value, field->Typed && field->Text == value};
                else if (!field->Typed)
                    *field = FieldModel{};
            // Each line's time shared among its characters: the words add up to the line.
            for (int i = 0; i < form.Doc.LineCount; ++i) {
                const TqzKLOKLineRcd& line = form.Doc.Lines[static_cast<std::size_t>(i)];
                std::int64_t words = 0;
                for (const TqzKLOKWordRcd& word : line.Words)
                    words += word.Duration;
                if (line.WordCount > 0 && line.EndTime > line.BeginTime && words != line.EndTime - line.BeginTime)
                    seq.Broken(QStringLiteral("loaded line %1 %2: its words add up to %3").arg(i + 1).arg(LineText(line)).arg(words));
            }
        }
        return name;
    }

    QString TypeHeader(QLineEdit* edit)
    {
        const QString words = QStringLiteral(" typed %1").arg(++typedCount);
        edit->end(false);
        QTest::keyClicks(edit, words);
        FieldModel& field = edit == form.Edit1 ? artist : edit == form.Edit2 ? title : album;
        field = FieldModel{edit->text(), true};
        editedSinceLoad = true;
        return edit->objectName() + QStringLiteral(" +=") + words;
    }

    // A cell of the line grid edited as the user edits it: selected, then typed.
    QString EditLineCell()
    {
        const int row = 1 + seq.Pick(form.SG->rowCount() - 1);
        const int column = seq.Pick(4);
        QString text;
        if (column < 2) {
            const int ms = seq.Pick(12000);
            text = QStringLiteral("%1:%2.%3").arg(ms / 60000, 2, 10, QLatin1Char('0')).arg(ms % 60000 / 1000, 2, 10, QLatin1Char('0'))
                       .arg(ms % 1000, 3, 10, QLatin1Char('0'));
        } else if (column == 2) {
            text = seq.PickOf(std::vector<QString>{QStringLiteral("new words"), QStringLiteral("我爱you"), QString(),
                                                   QStringLiteral("x")});
        } else {
            text = seq.PickOf(std::vector<QString>{QStringLiteral("Male"), QStringLiteral("Female"), QStringLiteral("Chorus")});
        }
        form.SG->setCurrentCell(row, column);
        if (!form.SG->item(row, column))
            form.SG->setItem(row, column, new QTableWidgetItem);
        form.SG->item(row, column)->setText(text);
        editedSinceLoad = true;
        return QStringLiteral("row %1 column %2 = \"%3\"").arg(row).arg(column).arg(text);
    }

    QString EditDuration()
    {
        const int row = 1 + seq.Pick(form.SG->rowCount() - 1);
        form.SG->setCurrentCell(row, 2);
        const int word = 1 + seq.Pick(form.Sg1->rowCount() - 1);
        const QString ms = QString::number(seq.Pick(3000));
        form.Sg1->setCurrentCell(word, 1);
        if (!form.Sg1->item(word, 1))
            form.Sg1->setItem(word, 1, new QTableWidgetItem);
        form.Sg1->item(word, 1)->setText(ms);
        editedSinceLoad = true;
        return QStringLiteral("line row %1, word row %2 = %3").arg(row).arg(word).arg(ms);
    }

    QString Click(QPushButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        editedSinceLoad = true;
        return QString();
    }

    QString Save()
    {
        // A new name, an earlier save, the file open, or the lyrics text read.
        QString target = out + QStringLiteral("/grid%1.qzklok").arg(saved.size() + 1);
        switch (seq.Pick(4)) {
        case 1:
            if (!saved.empty())
                target = seq.PickOf(saved);
            break;
        case 2:
        case 3:
            if (!opened.isEmpty())
                target = opened;
            break;
        }
        chosen = target;
        const QByteArray before = ReadTestFile(target);
        const qsizetype shownBefore = messages.Shown.size();
        saveOpenings = 0;
        QTest::mouseClick(form.SaveButton, Qt::LeftButton);
        const QString shown = NewMessages(messages, shownBefore);
        if (target == opened && !openedKaraoke) {
            // Karaoke lyrics never go over the LRC, SubRip or KSC text they were read from.
            if (ReadTestFile(target) != before || !shown.startsWith(QStringLiteral("The karaoke lyrics were not saved"))
                || !shown.contains(target))
                seq.Broken(QStringLiteral("karaoke over the lyrics text read: ") + shown);
            if (saveOpenings != 2)
                seq.Broken(QStringLiteral("after the refusal the save dialog opened %1 time(s) in all").arg(saveOpenings));
            return target + QStringLiteral(": refused");
        }
        if (!shown.isEmpty())
            seq.Broken(QStringLiteral("the save said: ") + shown);
        TqzKLOKRcd back;
        QString error;
        if (!LoadKLOKFile(back, target, &error))
            seq.Broken(QStringLiteral("the saved file does not read back: ") + error);
        else if (DocText(back) != DocText(form.Doc))
            seq.Broken(QStringLiteral("saved:\n%1\nheld:\n%2").arg(DocText(back).join('\n'), DocText(form.Doc).join('\n')));
        if (target == opened) {
            // The user's karaoke file, saved over: nothing but the edits changes.
            if (!editedSinceLoad && ReadTestFile(target) != before)
                seq.Broken(QStringLiteral("the karaoke file open, saved unchanged, changed its bytes"));
            usersFiles[QFileInfo(target).fileName()] = ReadTestFile(target);
        } else if (std::find(saved.begin(), saved.end(), target) == saved.end()) {
            saved.push_back(target);
        }
        return target + QStringLiteral(": saved");
    }

    QString Check()
    {
        if (seq.Ended)
            return UsersFilesChanged(dir, usersFiles);
        for (auto [edit, model] : {std::pair{form.Edit1, &artist}, {form.Edit2, &title}, {form.Edit3, &album}})
            if (edit->text() != model->Text)
                return QStringLiteral("%1 holds \"%2\", not \"%3\"").arg(edit->objectName(), edit->text(), model->Text);
        // The grid shows the document the editor saves.
        const TqzKLOKRcd& doc = form.Doc;
        if (form.SG->rowCount() != doc.LineCount + 1)
            return QStringLiteral("%1 line rows for %2 lines").arg(form.SG->rowCount() - 1).arg(doc.LineCount);
        if (doc.Artist != artist.Text || doc.Title != title.Text || doc.Album != album.Text)
            return QStringLiteral("the document's names %1 | %2 | %3").arg(doc.Artist, doc.Title, doc.Album);
        return UsersFilesChanged(dir, usersFiles);
    }

    std::vector<TUserStep> Steps()
    {
        return {
            {"Load lyrics file ...", 3, {}, [this] {
                 return Load(seq.PickOf(std::vector<QString>{"a.qzklok", "b.qzklok", "c.lrc", "d.srt", "e.ksc", "p.lrc"}));
             }},
            {"type a name", 2, {}, [this] {
                 return TypeHeader(seq.PickOf(std::vector<QLineEdit*>{form.Edit1, form.Edit2, form.Edit3}));
             }},
            {"edit a line's cell", 4, {}, [this] { return EditLineCell(); }},
            {"edit a word's length", 3, {}, [this] { return EditDuration(); }},
            {"Add lyrics", 1, {}, [this] { return Click(form.AddLineButton); }},
            {"Delete lyrics", 1, {}, [this] { return Click(form.DeleteLineButton); }},
            {"Add text", 1, {}, [this] { return Click(form.AddWordButton); }},
            {"Delete Text", 1, {}, [this] { return Click(form.DeleteWordButton); }},
            {"Browse", 1, {}, [this] {
                 chosen = dir + QStringLiteral("/song.wav");
                 QTest::mouseClick(form.BrowseButton, Qt::LeftButton);
                 return QString();
             }},
            {"Play", 1, {}, [this] {
                 QTest::mouseClick(form.PlayButton, Qt::LeftButton);
                 return QString();
             }},
            {"the music plays on", 2, {}, [this] {
                 if (music->IsPlaying)
                     music->Pos = std::min(music->Pos + seq.Pick(3000), music->Len);
                 form.Timer1Timer();
                 return QString::number(music->Pos);
             }},
            {"Save lyrics file...", 3, {}, [this] { return Save(); }},
            {"close", 1, [this] { return seq.Log.size() > 40; }, [this] {
                 QTest::mouseClick(form.CloseButton, Qt::LeftButton);
                 seq.Ended = true;
                 return QString();
             }},
        };
    }
};

// ---- The lyric editor ---------------------------------------------------------------

// Entries as text, in time order: "ms text".
QStringList EntriesText(std::vector<std::pair<std::int64_t, QString>> entries)
{
    std::stable_sort(entries.begin(), entries.end());
    QStringList text;
    for (const auto& [ms, words] : entries)
        text << QStringLiteral("%1 %2").arg(ms).arg(words);
    return text;
}

struct EditorRun {
    TUserSequence& seq;
    ScriptedMessages messages;
    LyricRefusalMessages refusals;
    QString dir, out;
    std::map<QString, QByteArray> usersFiles;
    TForm14 form;
    FakeMusic* music = nullptr;
    QString chosen;
    QString proposed;  // what the last save dialog proposed
    QString opened;    // the LRC file open, whose lines are kept
    bool editedSinceLoad = false;
    std::vector<QString> saved;
    int typedCount = 0;

    explicit EditorRun(TUserSequence& sequence)
        : seq(sequence), dir(MakeTestDir(QStringLiteral("editorseq"))), out(MakeTestDir(QStringLiteral("editorseqout")))
    {
        EXPECT_TRUE(WriteTestFile(dir + "/w.lrc", "\xEF\xBB\xBF[ar:Singer]\r\n[ti:Song]\r\n[re:maker]\r\n# a comment\r\n"
                                                  "[00:01.00]<00:01.00>spark <00:01.50>light\r\n[00:03.00]plain line\r\n"
                                                  "[00:10.00][00:40.00]Refrain\r\n"));
        EXPECT_TRUE(WriteTestFile(dir + "/g.lrc", EncodeLocal(QStringLiteral("[ti:歌]\n[offset:120]\n[00:02.5]第一行\n[00:05.25]第二行\n"))));
        EXPECT_TRUE(WriteTestFile(dir + "/s.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello [there]\r\nsecond line\r\n\r\n"
                                                  "2\r\n00:00:03,000 --> 00:00:04,500\r\nla [00:02.50] la\r\n"));
        EXPECT_TRUE(WriteTestFile(dir + "/n.lrc", "1\r\n00:00:05,000 --> 00:00:06,000\r\nsubtitles [named] as lyrics\r\n"));
        EXPECT_TRUE(WriteTestFile(dir + "/p.lrc", PngBytes()));
        EXPECT_TRUE(WriteTestFile(dir + "/song.wav", MakeTestWavBytes(300)));
        usersFiles = FilesOf(dir);
        auto fake = std::make_unique<FakeMusic>();
        music = fake.get();
        music->Len = 60000;
        form.Music = std::move(fake);
        form.ChooseFile = [this](QWidget*, const QString&, const QString& name, bool save, const QString&) {
            if (!save)
                return chosen;
            // After a refusal the dialog opens again; the user cancels it.
            if (++saveOpenings > 1)
                return QString();
            proposed = name;
            // A proposal without a name (a folder) gets one typed.
            return chosen = !takeProposed ? saveTarget
                            : name.isEmpty() ? out + QStringLiteral("/unnamed.lrc")
                            : name.endsWith(QLatin1Char('/')) ? name + QStringLiteral("typed.lrc")
                                                              : name;
        };
    }
    // What the next save dialog answers: its proposal, or saveTarget.
    bool takeProposed = false;
    int saveOpenings = 0;  // how often the save dialog opened for one Save
    QString saveTarget;

    QStringList Rows() const
    {
        std::vector<std::pair<std::int64_t, QString>> rows;
        for (int i = 0; i < form.LRCLV->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = form.LRCLV->topLevelItem(i);
            int ms = 0;
            TForm14::RowTimeMs(row->text(0), ms);
            rows.emplace_back(ms, row->text(1));
        }
        return EntriesText(rows);
    }

    QTreeWidgetItem* AnyRow()
    {
        const int count = form.LRCLV->topLevelItemCount();
        return count > 0 ? form.LRCLV->topLevelItem(seq.Pick(count)) : nullptr;
    }

    QString Load(const QString& name)
    {
        const QString file = dir + QLatin1Char('/') + name;
        const QStringList before = Rows();
        const qsizetype shownBefore = messages.Shown.size();
        chosen = file;
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        const QString shown = NewMessages(messages, shownBefore);
        if (name == QLatin1String("p.lrc")) {
            if (!shown.contains(file) || !shown.contains(QStringLiteral("not text")))
                seq.Broken(QStringLiteral("a picture opened as lyrics was not refused by name: ") + shown);
            if (Rows() != before)
                seq.Broken(QStringLiteral("a refused file changed the rows"));
            return name + QStringLiteral(": refused");
        }
        if (!shown.isEmpty())
            seq.Broken(QStringLiteral("unexpected message: ") + shown);
        // The rows are the file's entries, as the program reads them.
        TLRCList read;
        ReadLrcFile(file, read, LrcWordTimes::Keep);
        std::vector<std::pair<std::int64_t, QString>> entries;
        for (int i = 0; i < read.Count; ++i)
            entries.emplace_back(read.Items[static_cast<std::size_t>(i)].Time, read.Items[static_cast<std::size_t>(i)].Text);
        if (Rows() != EntriesText(entries))
            seq.Broken(QStringLiteral("rows %1 for entries %2").arg(Rows().join(" / "), EntriesText(entries).join(" / ")));
        opened = name.endsWith(QLatin1String(".srt")) || name == QLatin1String("n.lrc") ? QString() : file;
        editedSinceLoad = false;
        return name;
    }

    QString TypeText()
    {
        QTreeWidgetItem* row = AnyRow();
        if (!row)
            return QStringLiteral("no row");
        form.LRCLV->setCurrentItem(row);
        const QString words = QStringLiteral(" typed %1").arg(++typedCount);
        form.Edit6->end(false);
        QTest::keyClicks(form.Edit6, words);
        editedSinceLoad = true;
        return row->text(0) + QStringLiteral(" +=") + words;
    }

    QString TypeTime()
    {
        QTreeWidgetItem* row = AnyRow();
        if (!row)
            return QStringLiteral("no row");
        const int ms = seq.Pick(60000);
        const bool wellFormed = seq.Pick(5) != 0;
        const QString time = wellFormed ? QStringLiteral("%1:%2.%3")
                                              .arg(ms / 60000, 2, 10, QLatin1Char('0'))
                                              .arg(ms % 60000 / 1000, 2, 10, QLatin1Char('0'))
                                              .arg(ms % 1000, 3, 10, QLatin1Char('0'))
                                        : QStringLiteral("1:23");
        const qsizetype shownBefore = messages.Shown.size();
        const QString old = row->text(0);
        row->setText(0, time);
        const QString shown = NewMessages(messages, shownBefore);
        if (wellFormed && !shown.isEmpty())
            seq.Broken(QStringLiteral("a time typed as the form asks: ") + shown);
        if (!wellFormed && (shown.isEmpty() || row->text(0) != old))
            seq.Broken(QStringLiteral("a time of the wrong form was taken: ") + row->text(0));
        editedSinceLoad = editedSinceLoad || wellFormed;
        return old + QStringLiteral(" -> ") + time;
    }

    QString TypeName()
    {
        QLineEdit* edit = seq.PickOf(std::vector<QLineEdit*>{form.Edit1, form.Edit2, form.Edit3, form.Edit4});
        const QString words = QStringLiteral(" typed %1").arg(++typedCount);
        edit->end(false);
        QTest::keyClicks(edit, words);
        editedSinceLoad = true;
        return edit->objectName() + QStringLiteral(" +=") + words;
    }

    QString Save()
    {
        // What the dialog proposes, the file open, the subtitles, a new name, an earlier save.
        chosen = QString();
        proposed.clear();
        QString target;
        switch (seq.Pick(6)) {
        case 0: target = QStringLiteral("proposed"); break;
        case 1: target = opened; break;
        case 2: target = dir + QStringLiteral("/s.srt"); break;
        case 3: target = dir + QStringLiteral("/n.lrc"); break;
        case 4: if (!saved.empty()) target = seq.PickOf(saved); break;
        default: break;
        }
        if (target.isEmpty())
            target = out + QStringLiteral("/edited%1.lrc").arg(saved.size() + 1);
        takeProposed = target == QLatin1String("proposed");
        saveTarget = target;
        const std::map<QString, QByteArray> before = FilesOf(dir);
        const qsizetype shownBefore = messages.Shown.size();
        saveOpenings = 0;
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        const QString shown = NewMessages(messages, shownBefore);
        target = chosen;
        // Never an SRT's name, nor subtitles, proposed for LRC lyrics.
        if (proposed.endsWith(QLatin1String(".srt"), Qt::CaseInsensitive) || proposed == dir + QStringLiteral("/n.lrc"))
            seq.Broken(QStringLiteral("the save proposed the subtitles' own name ") + proposed);
        if (target == dir + QStringLiteral("/s.srt") || target == dir + QStringLiteral("/n.lrc")) {
            if (!shown.startsWith(QStringLiteral("The lyrics were not saved")) || !shown.contains(target))
                seq.Broken(QStringLiteral("LRC lyrics over subtitles: ") + shown);
            if (saveOpenings != 2)
                seq.Broken(QStringLiteral("after the refusal the save dialog opened %1 time(s) in all").arg(saveOpenings));
            return target + QStringLiteral(": refused");
        }
        if (!shown.isEmpty())
            seq.Broken(QStringLiteral("the save said: ") + shown);
        // Read back, the file holds what the editor shows.
        TLRCList back;
        if (!ReadLrcFile(target, back, LrcWordTimes::Keep)) {
            seq.Broken(QStringLiteral("the saved file does not read back"));
            return target;
        }
        std::vector<std::pair<std::int64_t, QString>> entries;
        for (int i = 0; i < back.Count; ++i)
            entries.emplace_back(back.Items[static_cast<std::size_t>(i)].Time, back.Items[static_cast<std::size_t>(i)].Text);
        if (EntriesText(entries) != Rows())
            seq.Broken(QStringLiteral("saved %1, shown %2").arg(EntriesText(entries).join(" / "), Rows().join(" / ")));
        if (back.ar != form.Edit1->text() || back.ti != form.Edit2->text() || back.al != form.Edit3->text()
            || back.by != form.Edit4->text() || back.Offset != form.SpinEdit1->value())
            seq.Broken(QStringLiteral("saved names %1 | %2 | %3 | %4 offset %5").arg(back.ar, back.ti, back.al, back.by).arg(back.Offset));
        if (target == opened) {
            // The file open, saved over: unchanged when nothing was edited,
            // and what the editor does not show stays.
            const QByteArray now = ReadTestFile(target);
            if (!editedSinceLoad && now != before.at(QFileInfo(target).fileName()))
                seq.Broken(QStringLiteral("the file open, saved unedited, changed"));
            if (target.endsWith(QLatin1String("w.lrc")) && (!now.contains("[re:maker]\r\n# a comment\r\n") || !now.startsWith("\xEF\xBB\xBF")))
                seq.Broken(QStringLiteral("the file open lost what the editor does not show"));
        }
        if (QFileInfo(target).absolutePath() == QFileInfo(dir).absoluteFilePath())
            usersFiles[QFileInfo(target).fileName()] = ReadTestFile(target);
        else if (std::find(saved.begin(), saved.end(), target) == saved.end())
            saved.push_back(target);
        return target + QStringLiteral(": saved");
    }

    QString Check()
    {
        return UsersFilesChanged(dir, usersFiles);
    }

    std::vector<TUserStep> Steps()
    {
        return {
            {"Load lyrics file ...", 3, {}, [this] {
                 return Load(seq.PickOf(std::vector<QString>{"w.lrc", "g.lrc", "s.srt", "n.lrc", "p.lrc"}));
             }},
            {"Browse...", 1, {}, [this] {
                 chosen = dir + QStringLiteral("/song.wav");
                 QTest::mouseClick(form.Button1, Qt::LeftButton);
                 return QString();
             }},
            {"type a row's text", 3, {}, [this] { return TypeText(); }},
            {"type a row's time", 2, {}, [this] { return TypeTime(); }},
            {"type a name", 2, {}, [this] { return TypeName(); }},
            {"type the offset", 1, {}, [this] {
                 const QString ms = QString::number(seq.Pick(2001) - 1000);
                 QTest::keyClick(form.SpinEdit1, Qt::Key_A, Qt::ControlModifier);
                 QTest::keyClicks(form.SpinEdit1, ms);
                 editedSinceLoad = true;
                 return ms;
             }},
            {"Add line", 2, {}, [this] {
                 QTest::mouseClick(form.Button5, Qt::LeftButton);
                 editedSinceLoad = true;
                 return form.TB->value() ? QString::number(form.TB->value()) : QString();
             }},
            {"Del line", 1, {}, [this] {
                 if (QTreeWidgetItem* row = AnyRow())
                     form.LRCLV->setCurrentItem(row);
                 QTest::mouseClick(form.Button6, Qt::LeftButton);
                 editedSinceLoad = true;
                 return QString();
             }},
            {"Play", 1, {}, [this] {
                 QTest::mouseClick(form.Button7, Qt::LeftButton);
                 return QString();
             }},
            {"Preview", 1, {}, [this] {
                 QTest::mouseClick(form.Button8, Qt::LeftButton);
                 return QString();
             }},
            {"the music plays on", 3, {}, [this] {
                 if (music->IsPlaying)
                     music->Pos = std::min(music->Pos + seq.Pick(5000), music->Len);
                 form.Timer1Timer();
                 return QString::number(music->Pos);
             }},
            {"Save lyrics file...", 3, {}, [this] { return Save(); }},
            {"Close", 1, [this] { return seq.Log.size() > 40; }, [this] {
                 QTest::mouseClick(form.Button4, Qt::LeftButton);
                 seq.Ended = true;
                 return QString();
             }},
        };
    }
};

// ---- The lyrics sync before a video -----------------------------------------------------

// An LRC file's bytes without its offset lines, as text lines.
QByteArray WithoutOffsetLines(const QByteArray& bytes)
{
    QByteArray kept;
    for (const QByteArray& line : bytes.split('\n'))
        if (!line.contains("[offset:") && !line.contains(QStringLiteral("[offset:").toUtf8()))
            kept += line + '\n';
    return kept;
}

struct SyncRun {
    TUserSequence& seq;
    ScriptedMessages messages;
    LyricRefusalMessages refusals;
    QString dir;
    std::map<QString, QByteArray> known;  // the user's files as they should be
    QString music;
    QString lyrics;  // what the video page names now
    bool toldOfPicture = false;

    explicit SyncRun(TUserSequence& sequence) : seq(sequence), dir(MakeTestDir(QStringLiteral("syncseq")))
    {
        music = dir + QStringLiteral("/song.wav");
        EXPECT_TRUE(WriteTestFile(music, MakeTestWavBytes(300)));
        EXPECT_TRUE(WriteTestFile(dir + "/e.lrc", "\xEF\xBB\xBF[ar:Singer]\r\n[re:maker]\r\n# a comment\r\n"
                                                  "[00:01.00]<00:01.00>spark <00:01.50>light\r\n[00:10.00][00:40.00]Refrain\r\n"));
        EXPECT_TRUE(WriteTestFile(dir + "/g.lrc", EncodeLocal(QStringLiteral("[ti:歌]\n[offset:120]\n[00:02.5]第一行\n[00:05.25]第二行"))));
        TqzKLOKRcd k;
        k.Title = QStringLiteral("K");
        k.Lines = {KaraokeLine(1000, 2000, QStringLiteral("kk"))};
        k.LineCount = 1;
        EXPECT_TRUE(SaveKLOKFile(k, dir + "/k.qzklok"));
        EXPECT_TRUE(WriteTestFile(dir + "/s.ksc", "karaoke.add('00:01.000', '00:02.000', 'abc', '300,300,400');\r\n"));
        EXPECT_TRUE(WriteTestFile(dir + "/n.lrc", "1\r\n00:00:05,000 --> 00:00:06,000\r\nsubtitles [named] as lyrics\r\n"));
        EXPECT_TRUE(WriteTestFile(dir + "/r.lrc", "[00:01.00]read only\r\n"));
        QFile(dir + "/r.lrc").setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        EXPECT_TRUE(WriteTestFile(dir + "/p.lrc", PngBytes()));
        known = FilesOf(dir);
        InstallLyricsPreviewDialog();
    }
    ~SyncRun()
    {
        RegisterLyricsPreview({});
        QFile(dir + "/r.lrc").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    QString Choose(const QString& name)
    {
        lyrics = dir + QLatin1Char('/') + name;
        return name;
    }

    // The offset the lyrics hold now, as the preview reads it.
    static int OffsetOf(const QString& file)
    {
        if (file.endsWith(QLatin1String(".qzklok"))) {
            TqzKLOKRcd rcd;
            LoadKLOKFile(rcd, file);
            return rcd.Offset;
        }
        TLRCList list;
        ReadLrcFile(file, list);
        return list.Offset;
    }

    QString Video()
    {
        if (lyrics.isEmpty())
            return QStringLiteral("no lyrics chosen");
        const bool yes = seq.Pick(3) != 0;
        // In the preview: begin and stop it, move the offset, then close it one way or another.
        const int moves = seq.Pick(3);
        const int start = QFileInfo::exists(lyrics) ? OffsetOf(lyrics) : 0;
        const int offset = seq.Pick(4) == 0 ? start : std::clamp(start + (seq.Pick(2001) - 1000), -30000, 30000);
        const int close = std::max(0, seq.Pick(6) - 2);  // OK (half the time), Cancel, the close box, Escape
        auto cancelled = std::make_shared<bool>(false);
        auto shownTip = std::make_shared<bool>(false);
        auto previewed = std::make_shared<bool>(false);
        const bool picture = lyrics.endsWith(QLatin1String("/p.lrc"));
        messages.Answers.clear();
        messages.Queue(yes ? MsgResult::Yes : MsgResult::No);
        // A new user's first previews show the tip.
        WriteRegInt(QStringLiteral("ToolTip"), QStringLiteral("PriviewLrc"), 0);
        if (yes && !picture) {
            OnNextModalWidget(
                [=, this](QWidget* modal) {
                    if (*cancelled)
                        return true;
                    auto* form = qobject_cast<TForm61*>(modal);
                    if (!form)
                        return false;
                    *previewed = true;
                    *shownTip = !CurrentBalloonTipText().isEmpty();
                    auto fake = std::make_unique<FakeMusic>();
                    fake->Len = 10000;
                    form->Music = std::move(fake);
                    for (int m = 0; m < moves; ++m) {
                        QTest::mouseClick(m % 2 ? form->BitBtn2 : form->BitBtn1, Qt::LeftButton);
                        form->Timer1Timer();
                    }
                    form->Tb2->setValue(offset);  // dragged there
                    switch (close) {
                    case 0: QTest::mouseClick(form->BitBtn3, Qt::LeftButton); break;
                    case 1: QTest::mouseClick(form->BitBtn4, Qt::LeftButton); break;
                    case 2: form->close(); break;
                    default: QTest::keyClick(form, Qt::Key_Escape); break;
                    }
                    return true;
                },
                ModalTries);
        }
        const QString before = lyrics;
        const std::map<QString, QByteArray> filesBefore = FilesOf(dir);
        const qsizetype shownBefore = messages.Shown.size();
        QString lyricFile = lyrics;
        OfferLyricsSync(nullptr, music, lyricFile);
        *cancelled = true;
        messages.Answers.clear();
        // What was said besides the question.
        QStringList said;
        bool asked = false;
        for (qsizetype i = shownBefore; i < messages.Shown.size(); ++i) {
            if (messages.Shown[i].Icon == MsgIcon::Question)
                asked = true;
            else
                said << messages.Shown[i].Text;
        }
        const QString shown = said.join(QStringLiteral(" | "));
        const QString what = QStringLiteral("%1, %2, offset %3 -> %4, closed by %5")
                                 .arg(QFileInfo(before).fileName(), yes ? "Yes" : "No")
                                 .arg(start).arg(offset)
                                 .arg(QStringList{"OK", "Cancel", "the close box", "Escape"}[close]);
        if (picture) {
            // Refused by name and reason before anything is asked; nothing written.
            if (!shown.contains(before) || !shown.contains(QStringLiteral("not text")) || asked)
                seq.Broken(QStringLiteral("a picture as lyrics before a video: ") + shown);
            return what;
        }
        if (!CurrentBalloonTipText().isEmpty())
            seq.Broken(QStringLiteral("the preview's tip stays after it closed: ") + CurrentBalloonTipText());
        if (yes && !*previewed)
            seq.Broken(QStringLiteral("Yes showed no preview"));
        if (yes && *previewed && !*shownTip)
            seq.Broken(QStringLiteral("the preview showed no tip to a new user"));
        const bool changed = yes && close == 0 && offset != start;
        const std::map<QString, QByteArray> now = FilesOf(dir);
        const QString name = QFileInfo(before).fileName();
        if (!changed) {
            if (lyricFile != before)
                seq.Broken(QStringLiteral("the lyrics moved to ") + lyricFile);
            return what + QStringLiteral(": nothing to write");
        }
        if (name == QLatin1String("n.lrc") || name == QLatin1String("r.lrc")) {
            // The user's file stays; the video uses a corrected copy, and the user is told.
            if (!shown.contains(before + QStringLiteral(" could not be changed")))
                seq.Broken(QStringLiteral("no word that the file stays as it is: ") + shown);
            TLRCList copy, original;
            ReadLrcFile(lyricFile, copy);
            ReadLrcFile(before, original);
            if (lyricFile == before || copy.Offset != offset || copy.Count != original.Count)
                seq.Broken(QStringLiteral("the video's copy %1 holds offset %2 and %3 entries").arg(lyricFile).arg(copy.Offset).arg(copy.Count));
            for (int i = 0; i < std::min(copy.Count, original.Count); ++i)
                if (copy.Items[static_cast<std::size_t>(i)].Text != original.Items[static_cast<std::size_t>(i)].Text)
                    seq.Broken(QStringLiteral("the copy reads \"%1\" for \"%2\"").arg(copy.Items[static_cast<std::size_t>(i)].Text,
                                                                                     original.Items[static_cast<std::size_t>(i)].Text));
            return what + QStringLiteral(": a copy");
        }
        if (!shown.isEmpty())
            seq.Broken(QStringLiteral("the sync said: ") + shown);
        const QString target = name == QLatin1String("s.ksc") ? dir + QStringLiteral("/s.qzklok") : before;
        if (lyricFile != target)
            seq.Broken(QStringLiteral("the video's lyrics are %1, not %2").arg(lyricFile, target));
        if (OffsetOf(target) != offset)
            seq.Broken(QStringLiteral("%1 holds offset %2").arg(target).arg(OffsetOf(target)));
        // The file replaced is kept beside it; nothing but the offset changed.
        const QString targetName = QFileInfo(target).fileName();
        const auto old = filesBefore.find(targetName);
        if (old != filesBefore.end()) {
            bool backedUp = false;
            for (const auto& [file, bytes] : now)
                if (!filesBefore.count(file) && file.startsWith(targetName) && file.endsWith(QLatin1String(".bak")))
                    backedUp = bytes == old->second;
            if (!backedUp)
                seq.Broken(QStringLiteral("no copy of the old %1 kept beside it").arg(targetName));
            const QByteArray& was = old->second;
            const QByteArray& is = now.at(targetName);
            const bool sameBut = targetName.endsWith(QLatin1String(".qzklok"))
                                     ? was.size() == is.size() && was.left(12) == is.left(12) && was.mid(16) == is.mid(16)
                                     : WithoutOffsetLines(was) == WithoutOffsetLines(is);
            if (!sameBut)
                seq.Broken(targetName + QStringLiteral(" changed beyond its offset"));
        }
        known = now;
        // The video page names the lyrics written (a KSC script's karaoke file).
        lyrics = lyricFile;
        return what + QStringLiteral(": written");
    }

    QString Check()
    {
        const QString changed = UsersFilesChanged(dir, known);
        return changed;
    }

    std::vector<TUserStep> Steps()
    {
        return {
            {"choose the lyrics", 2, {}, [this] {
                 return Choose(seq.PickOf(std::vector<QString>{"e.lrc", "g.lrc", "k.qzklok", "s.ksc", "n.lrc", "r.lrc", "p.lrc"}));
             }},
            {"make a video", 3, {}, [this] { return Video(); }},
        };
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
    RunSequences<EasyKaraokeRun>(60, 90);
}

// The karaoke grid editor, step by step in any order: what it saves is what
// it holds, read back the same; a karaoke file opened and saved over keeps
// its bytes when nothing was edited; the LRC, SubRip or KSC text read is never
// written over; a picture under a lyrics name is refused by name and the
// document stays; an LRC's lines come with their time shared among their
// characters; the names a file put in give way to the next file's, the
// user's own stay where the next file has none.
TEST(KaraokeGridSequences, KeepTheirPromisesAfterEveryStep)
{
    RunSequences<GridRun>(40, 70);
}

// The lyric editor, step by step in any order: what it saves reads back as
// the rows, names and offset it shows; the LRC file open, saved over, keeps
// what the editor does not show (unchanged when nothing was edited); it never
// proposes a subtitles' name for LRC lyrics, nor writes LRC over subtitles; a
// picture under a lyrics name is refused by name and the rows stay; no other
// file of the user's changes.
TEST(LyricEditorSequences, KeepTheirPromisesAfterEveryStep)
{
    RunSequences<EditorRun>(40, 60);
}

// The lyrics sync before a video, again and again on the user's lyric files:
// a corrected offset goes into the user's LRC or karaoke file and nowhere
// else in it (the old file kept beside it), a KSC script's into a karaoke
// file beside it; subtitles under an LRC name and a read-only file stay as
// they are and the video uses a corrected copy, with the words intact; No,
// Cancel, Escape, the close box or an unmoved offset write nothing; the
// preview's tip goes with it however it closes; a picture under a lyrics
// name is refused before anything is asked, and never written into.
TEST(LyricsSyncSequences, KeepTheirPromisesAfterEveryStep)
{
    RunSequences<SyncRun>(20, 16);
}
