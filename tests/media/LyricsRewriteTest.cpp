// A user's lyrics file written again by a tool keeps everything the tool did
// not change, byte for byte: word times, tags the program does not know,
// lines that are no lyrics, line breaks and the text's encoding.
#include "media/KaraokeLyrics.h"
#include "media/LrcFileText.h"
#include "media/LrcLyrics.h"
#include "media/LyricsPreview.h"
#include "media/TForm14.h"
#include "media/TForm57.h"
#include "media/TForm64.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/media/LyricTestSupport.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// ---- Changes made through TLrcFileText ------------------------------------

QString Text(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

TLRCRcd Entry(std::uint32_t ms, const char* text)
{
    return TLRCRcd{ms, QString::fromUtf8(text)};
}

} // namespace

// A change goes into the lines it concerns and nowhere else.
TEST(LrcFileText, ChangesGoIntoTheLinesTheyConcern)
{
    using Change = std::function<void(TLrcFileText&)>;
    struct Case {
        const char* name;
        QByteArray before;
        Change change;
        QByteArray after;
    };
    const Case cases[] = {
        {"one of two times changes its text: the other keeps the line",
         "[ti:T]\r\n[00:05.00][00:09.00]Refrain\r\n[00:20.00]end\r\n",
         [](TLrcFileText& f) { f.SetEntries({Entry(5000, "Refrain"), Entry(9000, "Refrain!"), Entry(20000, "end")}); },
         "[ti:T]\r\n[00:05.00]Refrain\r\n[00:09.000]Refrain!\r\n[00:20.00]end\r\n"},
        {"times with text between them", "[00:01.0]a[00:02.0]b\r\n",
         [](TLrcFileText& f) { f.SetEntries({Entry(1000, "ab"), Entry(2000, "c")}); },
         "[00:01.0]ab\r\n[00:02.000]c\r\n"},
        {"a line changed in its place; its tags stay", "[ti:T][00:01.00]a\r\n[00:02.00]b\r\n",
         [](TLrcFileText& f) { f.SetEntries({Entry(1000, "x"), Entry(2000, "y")}); },
         "[ti:T]\r\n[00:01.000]x\r\n[00:02.000]y\r\n"},
        {"new lines after the last line that began no later", "[00:01.00]a\r\n# note\r\n[00:05.00]c\r\n",
         [](TLrcFileText& f) { f.SetEntries({Entry(1000, "a"), Entry(5000, "c"), Entry(3000, "b"), Entry(0, "zero")}); },
         "[00:00.000]zero\r\n[00:01.00]a\r\n[00:03.000]b\r\n# note\r\n[00:05.00]c\r\n"},
        {"a line taken away with its break", "[00:01.00]a\r\n[00:02.00]b",
         [](TLrcFileText& f) { f.SetEntries({Entry(1000, "a")}); }, "[00:01.00]a"},
        {"a tag in its place, a new one after the tags", "[ti:Old]\r\n[xx:mine]\r\n[00:01.00]a\r\n",
         [](TLrcFileText& f) {
             f.SetTag(TLrcTag::Kind::Title, "New");
             f.SetTag(TLrcTag::Kind::Artist, "Me");
         },
         "[ti:New]\r\n[ar:Me]\r\n[xx:mine]\r\n[00:01.00]a\r\n"},
        {"a tag emptied goes wherever it stood", "[ar:A]\r\n[00:01.00]a [ar:B]\r\n",
         [](TLrcFileText& f) { f.SetTag(TLrcTag::Kind::Artist, ""); }, "[00:01.00]a \r\n"},
        {"the offset compared as the number read", "[offset:+20abc]\r\n[00:01.00]a\r\n",
         [](TLrcFileText& f) { f.SetOffset(20); }, "[offset:+20abc]\r\n[00:01.00]a\r\n"},
        {"the offset replaced", "[offset:+20abc]\r\n[00:01.00]a\r\n", [](TLrcFileText& f) { f.SetOffset(-500); },
         "[offset:-500]\r\n[00:01.00]a\r\n"},
        {"no break at the end stays so", "[00:01.00]a\n[00:02.00]b",
         [](TLrcFileText& f) {
             f.SetOffset(100);
             f.SetEntries({Entry(1000, "a"), Entry(2000, "b"), Entry(3000, "c")});
         },
         "[offset:100]\n[00:01.00]a\n[00:02.00]b\n[00:03.000]c"},
        {"what follows a NUL stays", QByteArray("[00:01.00]a\r\n\0junk\r\n", 19),
         [](TLrcFileText& f) { f.SetOffset(5); }, QByteArray("[offset:5]\r\n[00:01.00]a\r\n\0junk\r\n", 31)},
        {"nothing changed, nothing written otherwise", "\xEF\xBB\xBF[ti:x]\r\n\r\n[00:01.00]<00:01.00>a\n",
         [](TLrcFileText& f) {
             f.SetTag(TLrcTag::Kind::Title, "x");
             f.SetEntries({Entry(1000, "<00:01.00>a")});
             f.SetOffset(0);
         },
         "\xEF\xBB\xBF[ti:x]\r\n\r\n[00:01.00]<00:01.00>a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLrcFileText file;
        file.LoadFromBytes(c.before);
        c.change(file);
        EXPECT_EQ(Text(file.Bytes()), Text(c.after));
        EXPECT_EQ(file.Bytes(), c.after);
    }
}

namespace {

// ---- The user's enhanced LRC, in the forms a file may come in --------------

// Tags the program reads and one it does not, word times, two times on one
// line, a line that is no lyrics, an empty line.
const char* const UserLines[] = {
    "[ti:Song]",
    "[ar:Singer]",
    "[xx:custom]",
    "# my own note",
    "[00:01.00]<00:01.00> spark <00:01.50> light <00:02.00>",
    "[00:03.00]<00:03.00> second <00:03.60> line",
    "[00:05.00][00:09.00]Refrain 歌",
    "",
    "[la:zh]",
    "[00:07.00]plain line",
};

struct TextLine {
    QString Text;
    QString Break;
};
using TextLines = std::vector<TextLine>;

struct Form {
    const char* Name;
    QStringConverter::Encoding Encoding;  // System: GB18030
    QByteArray Mark;
    std::vector<const char*> Breaks;  // line i ends with Breaks[i % size]
    bool BreakAtEnd;
};

const Form Forms[] = {
    {"UTF-8, CR LF", QStringConverter::Utf8, "", {"\r\n"}, true},
    {"UTF-8 with its mark, LF, no break at the end", QStringConverter::Utf8, "\xEF\xBB\xBF", {"\n"}, false},
    {"GB18030, CR LF", QStringConverter::System, "", {"\r\n"}, true},
    {"UTF-16LE with its mark, CR LF", QStringConverter::Utf16LE, "\xFF\xFE", {"\r\n"}, true},
    {"UTF-8, LF and CR LF mixed", QStringConverter::Utf8, "", {"\n", "\r\n"}, true},
};

TextLines UserText(const Form& form)
{
    TextLines lines;
    const std::size_t count = std::size(UserLines);
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back({QString::fromUtf8(UserLines[i]),
                         i + 1 < count || form.BreakAtEnd ? QString::fromLatin1(form.Breaks[i % form.Breaks.size()])
                                                          : QString()});
    return lines;
}

// The file's bytes, encoded here without the program's encoders.
QByteArray Encode(const Form& form, const TextLines& lines)
{
    QString text;
    for (const TextLine& line : lines)
        text += line.Text + line.Break;
    QStringEncoder encoder = form.Encoding == QStringConverter::System ? QStringEncoder("GB18030")
                                                                       : QStringEncoder(form.Encoding);
    EXPECT_TRUE(encoder.isValid());
    return form.Mark + QByteArray(encoder(text));
}

// A line added by a change ends as the file's first line does.
void InsertLine(TextLines& lines, std::size_t at, const char* text)
{
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), TextLine{QString::fromUtf8(text), lines[0].Break});
}

std::size_t LineOf(const TextLines& lines, const char* text)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].Text == QString::fromUtf8(text))
            return i;
    ADD_FAILURE() << "no line " << text;
    return 0;
}

// ---- The user's karaoke file -------------------------------------------------

struct KlokWord {
    const char* Text;
    std::uint16_t Duration;
};
struct KlokLine {
    std::int32_t Begin, End;
    std::vector<KlokWord> Words;
};

void Put16(QByteArray& b, std::uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
void Put32(QByteArray& b, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.append(char((v >> (8 * k)) & 0xFF));
}

// A karaoke file by its byte layout, its reserved bytes not zero, its lines
// out of their order and bytes after the last line; durationAt[i][k] is
// where word k of line i keeps its duration.
QByteArray UserKlok(std::vector<std::vector<qsizetype>>* durationAt = nullptr)
{
    const std::vector<KlokLine> lines = {{5000, 6000, {{"c", 400}, {"d", 600}}}, {1000, 2500, {{"a", 700}, {"b", 800}}}};
    QByteArray b("KLOK");
    Put16(b, 0x0100);
    b.append(char(4)).append(char(6)).append(char(2)).append(char(5));  // title, artist lengths, mode 2, album length
    b.append("\x11\x22", 2);
    Put32(b, 0);  // offset
    Put16(b, static_cast<std::uint16_t>(lines.size()));
    b.append("\x33\x44", 2);
    b.append("SongSingerAlbum");
    for (const KlokLine& line : lines) {
        b.append(char(1)).append("\x55\x66\x77", 3);
        Put32(b, static_cast<std::uint32_t>(line.Begin));
        Put32(b, static_cast<std::uint32_t>(line.End));
        b.append(char(line.Words.size())).append('\x88');
        Put16(b, static_cast<std::uint16_t>(5 * line.Words.size()));
        if (durationAt)
            durationAt->emplace_back();
        for (const KlokWord& word : line.Words) {
            b.append(char(1)).append('\x99');
            if (durationAt)
                durationAt->back().push_back(b.size());
            Put16(b, word.Duration);
            b.append(word.Text);
        }
    }
    return b + QByteArray("TAIL", 4);
}

// ---- The paths -----------------------------------------------------------------

struct RewriteRun {
    QString Dir;
    QString File;  // the user's lyrics file
    ScriptedMessages& Messages;
};

// The lyrics sync correction the slideshow and the enhanced video wizards
// offer before a video: Yes, and the preview closes at 500 ms.
void CorrectSync(RewriteRun& run)
{
    RegisterLyricsPreview([](QWidget*, const QString&, const QString&, TLyricsPreviewAnswer& answer) {
        answer.StartOffsetMs = 0;
        answer.OffsetMs = 500;
        return true;
    });
    run.Messages.Queue(MsgResult::Yes);
    QString lyrics = run.File;
    OfferLyricsSync(nullptr, run.Dir + QStringLiteral("/song.wav"), lyrics);
    RegisterLyricsPreview({});
    EXPECT_EQ(lyrics, run.File) << "the video reads the user's file";
}

// The save dialog as the user answers it: the name typed once; a dialog
// that opens again after a refusal is cancelled.
template <typename Tool>
void SaveOnceAs(Tool& form, const QString& file)
{
    auto asked = std::make_shared<int>(0);
    form.ChooseFile = [file, asked](QWidget*, const QString&, const QString&, bool, const QString&) {
        return (*asked)++ == 0 ? file : QString();
    };
}

// A lyric tool on screen, whose file dialogs choose the user's file.
template <typename Tool>
void OnScreenWithTheFile(Tool& form, const RewriteRun& run)
{
    form.ChooseFile = [&run](QWidget*, const QString&, const QString&, bool, const QString&) { return run.File; };
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
}

// The lyric editor: the file opened, the title and one line's text typed,
// saved over the file.
void EditInLyricEditor(RewriteRun& run)
{
    TForm14 form;
    OnScreenWithTheFile(form, run);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    form.Edit2->setFocus();
    QTest::keyClick(form.Edit2, Qt::Key_End);
    QTest::keyClicks(form.Edit2, QStringLiteral(" 2"));
    const QList<QTreeWidgetItem*> rows = form.LRCLV->findItems(QStringLiteral("plain line"), Qt::MatchExactly, 1);
    ASSERT_EQ(rows.size(), 1);
    const QRect rect = form.LRCLV->visualItemRect(rows[0]);
    QTest::mouseClick(form.LRCLV->viewport(), Qt::LeftButton, {}, QPoint(form.LRCLV->columnWidth(0) + 20, rect.center().y()));
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == form.Edit6; }));
    QTest::keyClick(form.Edit6, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.Edit6, QStringLiteral("plain words"));
    QTest::keyClick(form.Edit6, Qt::Key_Return);
    QTest::mouseClick(form.Button3, Qt::LeftButton);
}

// The karaoke grid editor: the file opened, one word's duration typed (the
// word "b" of the line at 1 s), saved over the file.
void EditInGridEditor(RewriteRun& run)
{
    TForm57 form;
    OnScreenWithTheFile(form, run);
    QTest::mouseClick(form.LoadButton, Qt::LeftButton);
    if (run.File.endsWith(QStringLiteral(".qzklok"))) {
        form.SG->setFocus();
        form.SG->setCurrentCell(2, 2);
        form.Sg1->setFocus();
        form.Sg1->setCurrentCell(2, 1);
        QTest::keyClick(form.Sg1, Qt::Key_F2);
        QPointer<QLineEdit> editor;
        ASSERT_TRUE(WaitUntil([&] {
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor && form.Sg1->isAncestorOf(editor);
        }));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("1234"));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return editor.isNull() || !editor->isVisible(); }));
    }
    SaveOnceAs(form, run.File);
    QTest::mouseClick(form.SaveButton, Qt::LeftButton);
}

// The easy karaoke wizard: the music chosen (its lyrics come along), each
// line timed with ↓, saved under the lyrics file's own name.
void TimeInEasyWizard(RewriteRun& run)
{
    ASSERT_TRUE(MakeTone(run.Dir + QStringLiteral("/song.wav"), 4));
    TForm64 form;
    auto fake = std::make_unique<FakeMusic>();
    FakeMusic* music = fake.get();
    music->Len = 30000;
    form.SetMusic(std::move(fake));
    std::uint32_t tick = 1000;
    form.Ticks = [&tick] { return tick; };
    QString chosen = run.Dir + QStringLiteral("/song.wav");
    form.ChooseFile = [&chosen](QWidget*, const QString&, const QString&, bool, const QString&) { return chosen; };
    QTest::mouseClick(form.BrowseButton, Qt::LeftButton);
    ASSERT_FALSE(form.Memo1->toPlainText().isEmpty());
    form.NextClick();
    ASSERT_EQ(form.Step(), 1);
    for (const auto& [key, position] : {std::pair{Qt::Key_Space, 0}, {Qt::Key_Down, 2000}, {Qt::Key_Down, 4000},
                                       {Qt::Key_Down, 6000}, {Qt::Key_Down, 8000}, {Qt::Key_Down, 10000}}) {
        music->Pos = position;
        tick += 200;
        QTest::keyClick(form.PB, key);
        form.Timer1Timer();
    }
    form.NextClick();
    ASSERT_EQ(form.Step(), 2);
    SaveOnceAs(form, run.File);
    QTest::mouseClick(form.SaveButton, Qt::LeftButton);
}

// Every path that writes a user's lyrics file again: what it runs, the file
// it runs on, the sources it stands for, and what the file holds afterwards.
struct RewritePath {
    const char* Name;
    std::vector<const char*> Sources;
    bool Karaoke;  // runs on the user's karaoke file, else on the LRC file
    std::function<void(RewriteRun&)> Act;
    // The lines of the LRC file afterwards, from its lines before.
    std::function<void(TextLines&)> LrcAfter;
    // The bytes of the karaoke file afterwards, from the file before.
    std::function<void(QByteArray&, const std::vector<std::vector<qsizetype>>&)> KlokAfter;
    bool KeepsBackup = false;  // the file before is kept as NAME.bak
    const char* Message = nullptr;  // a message shown, naming the file
};

const std::vector<RewritePath>& RewritePaths()
{
    static const std::vector<RewritePath> paths = {
        {"lyrics sync correction",
         {"media/MusicPreparation.cpp", "media/LyricsPreview.cpp", "slideshow/TForm8_Music.cpp",
          "wizard/WizardPageVideo.cpp"},
         false,
         CorrectSync,
         [](TextLines& lines) { InsertLine(lines, LineOf(lines, "[ar:Singer]") + 1, "[offset:500]"); },
         {},
         true,
         nullptr},
        {"lyrics sync correction of karaoke lyrics",
         {"media/MusicPreparation.cpp", "media/LyricsPreview.cpp", "slideshow/TForm8_Music.cpp",
          "wizard/WizardPageVideo.cpp"},
         true,
         CorrectSync,
         {},
         [](QByteArray& bytes, const auto&) { qToLittleEndian<std::int32_t>(500, bytes.data() + 12); },
         true,
         nullptr},
        {"lyric editor",
         {"media/TForm14.cpp"},
         false,
         EditInLyricEditor,
         [](TextLines& lines) {
             lines[LineOf(lines, "[ti:Song]")].Text = QStringLiteral("[ti:Song 2]");
             lines[LineOf(lines, "[00:07.00]plain line")].Text = QStringLiteral("[00:07.000]plain words");
         },
         {},
         false,
         nullptr},
        {"karaoke grid editor",
         {"media/TForm57.cpp"},
         true,
         EditInGridEditor,
         {},
         [](QByteArray& bytes, const std::vector<std::vector<qsizetype>>& durationAt) {
             qToLittleEndian<std::uint16_t>(1234, bytes.data() + durationAt[1][1]);
         },
         false,
         nullptr},
        {"karaoke grid editor over the LRC it read",
         {"media/TForm57.cpp"},
         false,
         EditInGridEditor,
         [](TextLines&) {},
         {},
         false,
         "The karaoke lyrics were not saved"},
        {"easy karaoke wizard over the LRC it read",
         {"media/TForm64.cpp"},
         false,
         TimeInEasyWizard,
         [](TextLines&) {},
         {},
         false,
         "The karaoke lyrics were not saved"},
    };
    return paths;
}

} // namespace

// Each path runs as the user runs it on the user's file, in each form the
// file may come in; everything but the change stays byte for byte.
TEST(UsersLyricsRewritten, EveryPathKeepsWhatItDoesNotChange)
{
    REQUIRE_FFMPEG();
    for (const RewritePath& path : RewritePaths()) {
        SCOPED_TRACE(path.Name);
        std::vector<const Form*> forms;
        for (const Form& form : Forms)
            forms.push_back(path.Karaoke ? nullptr : &form);
        if (path.Karaoke)
            forms.resize(1);
        for (const Form* form : forms) {
            SCOPED_TRACE(form ? form->Name : "karaoke file");
            ScriptedMessages messages;
            RewriteRun run{MakeTestDir(QStringLiteral("rewrite")), QString(), messages};
            run.File = run.Dir + (path.Karaoke ? QStringLiteral("/song.qzklok") : QStringLiteral("/song.lrc"));
            std::vector<std::vector<qsizetype>> durationAt;
            QByteArray before;
            QByteArray expected;
            if (path.Karaoke) {
                before = UserKlok(&durationAt);
                expected = before;
                path.KlokAfter(expected, durationAt);
            } else {
                const TextLines lines = UserText(*form);
                before = Encode(*form, lines);
                TextLines after = lines;
                path.LrcAfter(after);
                expected = Encode(*form, after);
            }
            ASSERT_TRUE(WriteTestFile(run.File, before));
            path.Act(run);
            EXPECT_EQ(ReadTestFile(run.File), expected);
            if (path.KeepsBackup) {
                EXPECT_EQ(ReadTestFile(run.File + QStringLiteral(".bak")), before);
            } else {
                EXPECT_FALSE(QFileInfo::exists(run.File + QStringLiteral(".bak")));
            }
            if (path.Message) {
                ASSERT_FALSE(messages.Shown.isEmpty());
                EXPECT_TRUE(messages.Shown.last().Text.startsWith(QString::fromUtf8(path.Message)))
                    << messages.Shown.last().Text.toStdString();
                EXPECT_TRUE(messages.Shown.last().Text.contains(run.File)) << messages.Shown.last().Text.toStdString();
            } else {
                EXPECT_TRUE(messages.Shown.size() <= 1) << ShownTexts(messages).join("; ").toStdString();
            }
            // What the program reads of the file is what the change made.
            if (path.Karaoke) {
                TqzKLOKRcd read;
                ASSERT_TRUE(LoadKLOKFile(read, run.File));
                EXPECT_EQ(read.LineCount, 2);
            } else {
                TLRCList read;
                ASSERT_TRUE(ReadLrcFile(run.File, read));
                EXPECT_EQ(read.Count, 5);
                EXPECT_EQ(read.Items[0].Text, QStringLiteral("spark light"));
                EXPECT_EQ(read.la, QStringLiteral("zh"));
            }
        }
    }
}

// Every source that writes lyrics files is in one of two lists: the paths
// above, which write a user's file again, or the writers of new files (an
// output the user names, a copy of ours). A source that starts writing
// lyrics is named here until it is put in one of them.
TEST(UsersLyricsRewritten, EveryWriterOfLyricsIsInTheList)
{
    QSet<QString> listed;
    for (const RewritePath& path : RewritePaths())
        for (const char* source : path.Sources)
            listed.insert(QString::fromLatin1(source));
    // New files: joined or mixed music's lyrics beside the output, the
    // wizard's and the converter's karaoke and LRC files, the copies a
    // video or a package makes in the temporary folder.
    for (const char* source : {"media/SoundTools.cpp", "media/WaveMix.cpp", "media/TForm64.cpp", "media/TForm73.cpp",
                               "media/MusicPreparation.cpp", "slideshow/SlideshowPackage.cpp"})
        listed.insert(QString::fromLatin1(source));
    // The writers themselves.
    for (const char* source : {"media/LrcLyrics.cpp", "media/KaraokeLyrics.cpp"})
        listed.insert(QString::fromLatin1(source));

    static const QRegularExpression writer(
        QStringLiteral("\\b(WriteLrcFile|SaveKLOKFile|SaveKLOKFileOver|SaveKLOKAsLrc|SaveKLOKToStream|"
                       "SaveKLOKToStreamOver|SaveLyricsOffset|OfferLyricsSync)\\s*\\("));
    static const QRegularExpression textList(QStringLiteral("\\b(TqzStringList|TLrcFileText)\\b"));
    static const QRegularExpression saveText(QStringLiteral("\\.SaveToFile\\s*\\("));
    QSet<QString> found;
    for (const QString& source : ProgramFilesWhere([](const QString& code) {
             return code.contains(writer) || (code.contains(textList) && code.contains(saveText));
         }))
        found.insert(source);
    for (const QString& file : found)
        EXPECT_TRUE(listed.contains(file)) << file.toStdString() << " writes lyrics files and is in no list";
    for (const QString& file : listed)
        EXPECT_TRUE(found.contains(file)) << file.toStdString() << " is listed but writes no lyrics file";
}
