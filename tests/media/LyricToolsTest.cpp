#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/TForm14.h"
#include "media/TForm38.h"
#include "media/TForm55.h"
#include "media/TForm57.h"
#include "media/TForm61.h"
#include "media/TForm64.h"
#include "media/TForm73.h"
#include "media/TextFiles.h"
#include "platform/AudioOutput.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/media/LyricTestSupport.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QtEndian>

#include <functional>
#include <numeric>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// A short tone the player opens (without a sound device it still opens and measures).
QString Tone(const QString& dir, double seconds = 4)
{
    const QString file = dir + QStringLiteral("/song.wav");
    if (!QFileInfo::exists(file)) {
        EXPECT_TRUE(MakeTone(file, seconds));
    }
    return file;
}

// A fake clock in place of the form's player; the form keeps the pointer's owner.
template <typename Form>
FakeMusic* UseFakeMusic(Form& form)
{
    auto music = std::make_unique<FakeMusic>();
    FakeMusic* raw = music.get();
    form.Music = std::move(music);
    return raw;
}

QStringList RowTimes(const QTreeWidget* list)
{
    QStringList times;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        times.append(list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1));
    return times;
}

QStringList FileLines(const QString& file)
{
    TqzStringList lines;
    EXPECT_TRUE(lines.LoadFromFile(file));
    return lines;
}

// Pixels of a 32-bit karaoke picture (or a 24-bit one) near a colour.
int CountColour(const Bitmap& bmp, int r, int g, int b, int x0 = 0, int x1 = -1)
{
    const QImage image = bmp.ToQImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = x0; x < (x1 < 0 ? image.width() : x1); ++x) {
            const QRgb p = image.pixel(x, y);
            if ((bmp.Format() != PixelFormat::pf32bit || qAlpha(p) > 200) && std::abs(qRed(p) - r) < 40
                && std::abs(qGreen(p) - g) < 40 && std::abs(qBlue(p) - b) < 40)
                ++count;
        }
    return count;
}

} // namespace

TEST(LyricsEditor, TheTimeEditRule)
{
    struct Case { const char* text; bool ok; };
    for (const Case c : {Case{"01:23", true}, {"01:23.4", true}, {"01:23.456", true}, {"1:23", false},
                         {"01:23.4567", false}, {"01-23", false}, {"01:2a.0", false}, {"0:123.45", false},
                         {"100:00.0", false}, {"01:234", false}})
        EXPECT_EQ(TForm14::IsValidTimeText(QString::fromLatin1(c.text)), c.ok) << c.text;

    ScriptedMessages messages;
    TForm14 form;
    form.Button5Click();
    QTreeWidgetItem* row = form.LRCLV->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(0), QStringLiteral("00:00.0"));
    EXPECT_FALSE(form.SetRowTime(row, QStringLiteral("1:23")));
    EXPECT_EQ(row->text(0), QStringLiteral("00:00.0"));
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Time value does not conform to [mm:SS.fff] or [mm:SS] format request!"));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    // An edit typed into the cell goes through the same rule.
    row->setText(0, QStringLiteral("01-23"));
    EXPECT_EQ(row->text(0), QStringLiteral("00:00.0"));
    row->setText(0, QStringLiteral("01:23.5"));
    EXPECT_EQ(row->text(0), QStringLiteral("01:23.5"));
    EXPECT_EQ(messages.Shown.size(), 2);
}

TEST(LyricsEditor, PositionsWithAnOffset)
{
    TForm14 form;
    form.TB->setMaximum(600000);
    form.SpinEdit1->setValue(500);
    form.TB->setValue(10500);
    EXPECT_EQ(form.GetPostionString(), QStringLiteral("00:10.0"));
    form.Button5Click();
    EXPECT_EQ(form.LRCLV->topLevelItem(0)->text(0), QStringLiteral("00:10.0"));
    EXPECT_EQ(form.GetPostion(), 10500);
    form.LRCLV->clearSelection();
    EXPECT_EQ(form.GetPostion(), 0);
}

TEST(LyricsEditor, SavedLinesKeepTheirTimesInFfmpeg)
{
    ScriptedMessages messages;
    const QString dir = MakeTestDir("lyricseditor");
    TForm14 form;
    form.Edit2->setText(QStringLiteral("歌"));
    form.TB->setMaximum(600000);
    for (auto [ms, text] : {std::pair{83005, "第一句"}, {95000, "second"}, {125050, "third"}}) {
        form.TB->setValue(ms);
        form.Button5Click();
        form.LRCLV->currentItem()->setText(1, QString::fromUtf8(text));
    }
    EXPECT_EQ(form.LRCLV->topLevelItem(0)->text(0), QStringLiteral("01:23.005"));
    ASSERT_TRUE(form.SaveLrcFile(dir + "/a.lrc"));
    // No artist, album, author or offset lines: only what is set.
    const QStringList lines = FileLines(dir + "/a.lrc");
    EXPECT_EQ(lines, (QStringList{"[ti:歌]", "[01:23.005]第一句", "[01:35.000]second", "[02:05.050]third"}));

    // Loaded again, the row shows 01:23.005 and is written back with the
    // same time.
    TForm14 again;
    again.LoadFromFile(dir + "/a.lrc");
    EXPECT_EQ(again.LRCLV->topLevelItem(0)->text(0), QStringLiteral("01:23.005"));
    again.LRCLV->setCurrentItem(again.LRCLV->topLevelItem(0));
    EXPECT_EQ(again.GetPostion(), 83005);
    ASSERT_TRUE(again.SaveLrcFile(dir + "/b.lrc"));
    EXPECT_EQ(FileLines(dir + "/b.lrc"), lines);

    QString error;
    const auto cues = FfmpegLrcCues(dir + "/b.lrc", &error);
    ASSERT_EQ(cues.size(), 3u) << error.toStdString();
    EXPECT_EQ(cues[0], (std::pair<std::int64_t, QString>{83005, QStringLiteral("第一句")}));
    EXPECT_EQ(cues[1].first, 95000);
    EXPECT_EQ(cues[2].first, 125050);
    EXPECT_TRUE(messages.Shown.isEmpty());
}

// The players show only the words of an enhanced line, but the editor edits
// the file: a line's word times are kept in its row and saved again, so
// opening and saving a file loses none of them.
TEST(LyricsEditor, WordTimesOfEnhancedLinesAreKeptThroughOpenAndSave)
{
    ScriptedMessages messages;
    const QString dir = MakeTestDir("lyricswordtimes");
    const QStringList lines{"[00:02.0]<00:02.000> spark <00:02.500> light", "[00:04.500]plain <b> text"};
    {
        QFile file(dir + "/in.lrc");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join("\r\n").toUtf8() + "\r\n");
    }
    TForm14 form;
    form.LoadFromFile(dir + "/in.lrc");
    ASSERT_EQ(form.LRCLV->topLevelItemCount(), 2);
    EXPECT_EQ(form.LRCLV->topLevelItem(0)->text(1), QStringLiteral("<00:02.000> spark <00:02.500> light"));
    ASSERT_TRUE(form.SaveLrcFile(dir + "/out.lrc"));
    EXPECT_EQ(FileLines(dir + "/out.lrc"),
              (QStringList{"[00:02.0]<00:02.000> spark <00:02.500> light", "[00:04.500]plain <b> text"}));

    // What a player reads of the same file is the words alone.
    TLRCList shown;
    ASSERT_TRUE(ReadLrcFile(dir + "/out.lrc", shown));
    ASSERT_EQ(shown.Count, 2);
    EXPECT_EQ(shown.Items[0].Text, QStringLiteral("spark light"));
    EXPECT_TRUE(messages.Shown.isEmpty());
}

// The user types the lines as they come: "Add line" at the moment a line is
// sung gives a row at that moment whose text box has the keys, so what is
// typed next and ended with Enter is that row's text (before, it replaced the
// row's time, Enter refused it as a time and the keys went on to the artist).
// A click on the selected row's time edits the time. Enter ends each edit and
// presses no button (once it pressed "&Browse...", whose dialog took the keys
// and changed the music). The saved file holds the lines typed, with the
// artist and the music as they were.
TEST(LyricsEditor, TypedLinesStayInTheirRows)
{
    std::optional<ScriptedMessages> messages(std::in_place);
    const QString dir = MakeTestDir("lyricstyping");
    const QString music = Tone(dir);
    const QString saved = dir + QStringLiteral("/typed.lrc");
    TForm14 form;
    ASSERT_TRUE(form.OpenMusic(music));
    QStringList dialogs;  // the file dialogs opened, by filter
    form.ChooseFile = [&](QWidget*, const QString& filter, const QString&, bool save, const QString&) {
        dialogs << filter;
        return save ? saved : dir + QStringLiteral("/other.mp3");
    };
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // Types into whatever has the keyboard, as the user does, and ends with Enter.
    auto typeLine = [](const QString& text) {
        QWidget* keys = QApplication::focusWidget();
        ASSERT_NE(keys, nullptr);
        QTest::keyClicks(keys, text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    QTest::mouseClick(form.Edit1, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(typeLine(QStringLiteral("Walker")));
    for (const auto& [ms, text] : {std::pair{3500, QStringLiteral("First line")}, {2250, QStringLiteral("Second & <b>")}}) {
        form.TB->setValue(ms);  // where the music stands when the line comes
        QTest::mouseClick(form.Button5, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), form.Edit6);
        ASSERT_NO_FATAL_FAILURE(typeLine(text));
        EXPECT_NE(QApplication::focusWidget(), form.Edit1);
    }
    ASSERT_EQ(form.LRCLV->topLevelItemCount(), 2);
    const auto rowTexts = [&form](int row) {
        const QTreeWidgetItem* item = form.LRCLV->topLevelItem(row);
        return QStringList{item->text(0), item->text(1)};
    };
    EXPECT_EQ(rowTexts(0), (QStringList{"00:03.500", "First line"}));
    EXPECT_EQ(rowTexts(1), (QStringList{"00:02.250", "Second & <b>"}));

    // The second row is still selected: a click on its time opens the time's editor.
    ASSERT_TRUE(form.LRCLV->topLevelItem(1)->isSelected());
    const auto clickTime = [&form] {
        const QRect rect = form.LRCLV->visualItemRect(form.LRCLV->topLevelItem(1));
        QTest::mouseClick(form.LRCLV->viewport(), Qt::LeftButton, {},
                          QPoint(form.LRCLV->columnWidth(0) / 2, rect.center().y()));
    };
    clickTime();
    const auto timeEditor = [&form] {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor && editor != form.Edit6 && form.LRCLV->isAncestorOf(editor) ? editor : nullptr;
    };
    ASSERT_TRUE(WaitUntil([&] { return timeEditor() != nullptr; }));
    QPointer<QLineEdit> editor = timeEditor();
    editor->selectAll();
    ASSERT_NO_FATAL_FAILURE(typeLine(QStringLiteral("00:03.750")));
    // The view commits an item editor's text and closes it once Enter's
    // event has passed.
    ASSERT_TRUE(WaitUntil([&] { return editor.isNull(); }));
    EXPECT_EQ(rowTexts(1), (QStringList{"00:03.750", "Second & <b>"}));

    // A time that is no time is refused; the row keeps its time and the keys
    // go back to the list, so what is typed next lands in no field. The view
    // takes a click on a cell within a double-click interval of its editor
    // closing as part of that edit, so the user's next click comes later.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    clickTime();
    ASSERT_TRUE(WaitUntil([&] { return timeEditor() != nullptr; }));
    timeEditor()->selectAll();
    // The message is a real one here, closed with Enter as the user does:
    // where the keys go after it is what is tested.
    messages.reset();
    QString refusal;
    OnNextModalWidget([&refusal](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return false;
        refusal = box->text();
        QTest::keyClick(box, Qt::Key_Return);
        return true;
    }, ModalTries);
    ASSERT_NO_FATAL_FAILURE(typeLine(QStringLiteral("later")));
    ASSERT_TRUE(WaitUntil([&] { return !refusal.isEmpty() && !QApplication::activeModalWidget(); }));
    messages.emplace();
    EXPECT_EQ(refusal, QStringLiteral("Time value does not conform to [mm:SS.fff] or [mm:SS] format request!"));
    form.activateWindow();  // the window manager's part once the message is gone
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.LRCLV);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zz"));
    EXPECT_EQ(rowTexts(0), (QStringList{"00:03.500", "First line"}));
    EXPECT_EQ(rowTexts(1), (QStringList{"00:03.750", "Second & <b>"}));

    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(" | ").toStdString();
    EXPECT_EQ(form.Edit1->text().toStdString(), "Walker");
    EXPECT_EQ(form.Edit5->text().toStdString(), music.toStdString());

    QTest::mouseClick(form.Button3, Qt::LeftButton);
    ASSERT_EQ(dialogs, QStringList{QStringLiteral("LRC歌词文件|*.lrc")});
    EXPECT_EQ(FileLines(saved),
              (QStringList{"[ar:Walker]", "[00:03.500]First line", "[00:03.750]Second & <b>"}));
    EXPECT_TRUE(messages->Shown.isEmpty());
}

// A time loaded from a file or typed into a row means what an LRC file means
// by it: the digits after the point are a fraction of a second, ".5" half a
// second, ".05" 50 ms, ".005" 5 ms. Loaded rows show three digits; typed
// rows are saved with three.
TEST(LyricsEditor, TimesLoadedOrTypedMeanWhatTheFileMeans)
{
    ScriptedMessages messages;
    const QString dir = MakeTestDir("lyrictimes");
    const QString loaded = dir + QStringLiteral("/loaded.lrc");
    const QString saved = dir + QStringLiteral("/saved.lrc");
    ASSERT_TRUE(WriteTestFile(loaded, "[00:04.05]one\r\n[00:04.5]two\r\n[00:04.005]three\r\n"));
    TForm14 form;
    form.ChooseFile = [&](QWidget*, const QString&, const QString&, bool save, const QString&) {
        return save ? saved : loaded;
    };
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    QTest::mouseClick(form.Button2, Qt::LeftButton);
    // The file's lines in time order.
    EXPECT_EQ(RowTimes(form.LRCLV), (QStringList{"00:04.005|three", "00:04.050|one", "00:04.500|two"}));

    struct Typed {
        const char* text;
        int ms;
        const char* line;
    };
    const Typed typed[] = {{"00:10.5", 10500, "[00:10.500]three"},
                           {"00:10.05", 10050, "[00:10.050]one"},
                           {"00:10.005", 10005, "[00:10.005]two"}};
    const auto timeEditor = [&form] {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor && editor != form.Edit6 && form.LRCLV->isAncestorOf(editor) ? editor : nullptr;
    };
    form.LRCLV->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.LRCLV, Qt::Key_Home);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(typed[row].text);
        if (row > 0)
            QTest::keyClick(form.LRCLV, Qt::Key_Down);
        ASSERT_EQ(form.LRCLV->currentItem(), form.LRCLV->topLevelItem(row));
        // F2 edits the time of the current row, as a click on it does.
        QTest::keyClick(form.LRCLV, Qt::Key_F2);
        ASSERT_TRUE(WaitUntil([&] { return timeEditor() != nullptr; }));
        QPointer<QLineEdit> editor = timeEditor();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QString::fromLatin1(typed[row].text));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return editor.isNull(); }));
        EXPECT_EQ(form.LRCLV->topLevelItem(row)->text(0), QString::fromLatin1(typed[row].text));
        form.LRCLV->setFocus(Qt::TabFocusReason);
    }
    // A row clicked puts the music where its line comes.
    for (int row = 0; row < 3; ++row) {
        const QRect rect = form.LRCLV->visualItemRect(form.LRCLV->topLevelItem(row));
        QTest::mouseClick(form.LRCLV->viewport(), Qt::LeftButton, {},
                          QPoint(form.LRCLV->columnWidth(0) + 20, rect.center().y()));
        EXPECT_EQ(form.GetPostion(), typed[row].ms) << typed[row].text;
    }
    QTest::mouseClick(form.Button3, Qt::LeftButton);
    EXPECT_EQ(FileLines(saved), (QStringList{typed[0].line, typed[1].line, typed[2].line}));
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
}

TEST(LyricsEditor, PreviewSortsInMemoryAndFollowsTheMusicWithTheOffset)
{
    ScriptedMessages messages;
    const QString dir = MakeTestDir("lyricspreview");
    TForm14 form;
    // Without music the preview is refused.
    form.Button8Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("To preview synchronized lyrics, music files must be set location!"));

    ASSERT_TRUE(form.OpenMusic(Tone(dir)));
    form.TB->setMaximum(600000);
    for (auto [ms, text] : {std::pair{20000, "two"}, {10000, "one"}, {30000, "three"}}) {
        form.TB->setValue(ms);
        form.Button5Click();
        form.LRCLV->currentItem()->setText(1, QString::fromLatin1(text));
    }
    form.SpinEdit1->setValue(2000);
    // A file of the old shared temporary name is neither read nor removed.
    const QString shared = QDir::tempPath() + QStringLiteral("/~templrc.lrc");
    const bool hadShared = QFileInfo::exists(shared);

    FakeMusic* music = UseFakeMusic(form);
    form.Button8Click();
    EXPECT_TRUE(form.Previewing());
    EXPECT_TRUE(music->IsPlaying);
    EXPECT_EQ(RowTimes(form.LRCLV), (QStringList{"00:10.0|one", "00:20.0|two", "00:30.0|three"}));
    EXPECT_EQ(QFileInfo::exists(shared), hadShared);

    // Each line is current from its time plus the offset of 2,000 ms.
    struct Tick { int position; int row; };
    for (const Tick t : {Tick{11999, -1}, {12000, 0}, {21999, 0}, {22000, 1}, {40000, 2}, {12500, 0}}) {
        music->Pos = t.position;
        form.Timer1Timer();
        QTreeWidgetItem* current = form.LRCLV->currentItem();
        const int row = current && current->isSelected() ? form.LRCLV->indexOfTopLevelItem(current) : -1;
        if (t.row >= 0) {
            EXPECT_EQ(row, t.row) << t.position;
        }
        EXPECT_EQ(form.TB->value(), t.position);
    }
    form.Button8Click();
    EXPECT_FALSE(form.Previewing());
    EXPECT_FALSE(music->IsPlaying);
    EXPECT_EQ(messages.Shown.size(), 1);
}

TEST(LyricsPreview, AnLrcLineAppearsLaterByTheOffset)
{
    const QString dir = MakeTestDir("preview61");
    const QString lrc = dir + QStringLiteral("/song.lrc");
    ASSERT_TRUE(WriteTestFile(lrc, "[ti:T]\r\n[00:03.000]Hello\r\n[00:08.000]World\r\n"));
    TForm61 form;
    form.Edit1->setText(Tone(dir));
    form.Edit2->setText(lrc);
    form.FormShow();
    EXPECT_EQ(form.Tb2->value(), 0);
    EXPECT_EQ(form.Tb2->property("Tag").toInt(), 0);
    FakeMusic* music = UseFakeMusic(form);
    form.BitBtn1Click();
    EXPECT_TRUE(music->IsPlaying);
    // Music that runs on 92 s past its last line cannot be dragged.
    EXPECT_EQ(form.TB->property("Tag").toInt(), 1);
    form.Tb2->setValue(2000);
    EXPECT_EQ(form.SpinEdit1->value(), 2000);

    // Red text appears only once 3 s + 2 s have passed.
    struct Probe { int position; bool text; };
    for (const Probe p : {Probe{3500, false}, {4999, false}, {5000, true}, {9000, true}}) {
        music->Pos = p.position;
        form.Timer1Timer();
        EXPECT_EQ(CountColour(form.Bmp, 255, 0, 0) > 20, p.text) << p.position;
    }
    // The offset is bounded.
    form.Tb2->setValue(45000);
    EXPECT_EQ(form.Tb2->value(), 30000);
}

TEST(LyricsPreview, KaraokeSungPartInItsColour)
{
    const QString dir = MakeTestDir("preview61k");
    TqzKLOKRcd rcd;
    rcd.Offset = 500;
    rcd.Lines.push_back(KaraokeLine(1000, 3000, QStringLiteral("WWWW")));
    rcd.LineCount = 1;
    ASSERT_TRUE(SaveKLOKFile(rcd, dir + "/song.qzklok"));
    TForm61 form;
    form.Edit1->setText(Tone(dir));
    form.Edit2->setText(dir + "/song.qzklok");
    form.FormShow();
    EXPECT_TRUE(form.KaraokeMode);
    EXPECT_EQ(form.Tb2->value(), 500);
    EXPECT_EQ(form.Tb2->property("Tag").toInt(), 500);
    FakeMusic* music = UseFakeMusic(form);
    music->Len = 33000;  // ends 30 s after the line: the bar can still be dragged
    form.BitBtn1Click();
    EXPECT_EQ(form.TB->property("Tag").toInt(), 0);

    // Halfway through the line (2,000 ms on its clock, 2,500 with the offset)
    // the left half is sung (yellow letters outlined red) and the right half
    // still unsung (red letters outlined yellow).
    // Large letters, so that their fill outweighs their one-pixel outline.
    form.DrawStyle.FontHeight = -64;
    auto yellow = [&](int x0, int x1) { return CountColour(form.Bmp, 255, 255, 0, x0, x1); };
    auto red = [&](int x0, int x1) { return CountColour(form.Bmp, 255, 0, 0, x0, x1); };
    music->Pos = 2500;
    form.Timer1Timer();
    const int w = form.Bmp.Width();
    ASSERT_GT(w, 20);
    EXPECT_GT(yellow(0, w / 2 - 4), 2 * red(0, w / 2 - 4));
    EXPECT_GT(red(w / 2 + 4, w), 2 * yellow(w / 2 + 4, w));
    // Before the line begins (with the offset) everything is unsung.
    music->Pos = 1200;
    form.Timer1Timer();
    EXPECT_GT(red(0, form.Bmp.Width()), 2 * yellow(0, form.Bmp.Width()));
}

TEST(LyricsFileChooser, OkNeedsAnExistingFile)
{
    ScriptedMessages messages;
    const QString dir = MakeTestDir("chooser38");
    TForm38 form;
    form.BitBtn2Click();
    EXPECT_EQ(form.result(), 0);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Please specify the location of the synchronization LRC lyrics file."));
    ASSERT_TRUE(WriteTestFile(dir + "/a.lrc", "[00:01.0]x"));
    form.ChooseFile = [&](QWidget*, const QString&, const QString&, bool save, const QString&) {
        EXPECT_FALSE(save);
        return dir + "/a.lrc";
    };
    form.BitBtn1Click();
    form.BitBtn2Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(KaraokeToLrc, ConvertsWithAndWithoutBlankingLines)
{
    ScriptedMessages messages;
    const QString dir = MakeTestDir("convert73");
    TqzKLOKRcd rcd;
    rcd.Artist = QStringLiteral("A");
    rcd.Offset = 0;
    rcd.Lines.push_back(KaraokeLine(83005, 85000, QStringLiteral("我爱你")));
    rcd.Lines.push_back(KaraokeLine(90000, 93500, QStringLiteral("ok")));
    rcd.LineCount = 2;
    ASSERT_TRUE(SaveKLOKFile(rcd, dir + "/song.qzklok"));

    TForm73 form;
    // No file: the first message.
    form.BitBtn2Click();
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("请首先设置正确的卡拉OK歌词文件位置！"));

    form.Edit1->setText(dir + "/song.qzklok");
    QString proposed;
    form.ChooseFile = [&](QWidget*, const QString&, const QString& name, bool save, const QString&) {
        EXPECT_TRUE(save);
        proposed = name;
        return dir + "/blank.lrc";
    };
    form.BitBtn2Click();
    EXPECT_EQ(proposed, dir + "/song.lrc");
    EXPECT_EQ(messages.Shown.last().Text, QStringLiteral("卡拉OK歌词文件已成功转换为同步歌词文件。"));
    EXPECT_EQ(FileLines(dir + "/blank.lrc"),
              (QStringList{"[ti:]", "[ar:A]", "[al:]", "[offset:0]", "[01:23.005]我爱你", "[01:25.000] ",
                           "[01:30.000]ok", "[01:33.500] "}));
    form.Ck1->setChecked(false);
    ASSERT_TRUE(form.ConvertTo(dir + "/plain.lrc"));
    EXPECT_EQ(FileLines(dir + "/plain.lrc").size(), 4 + 2);

    // ffmpeg reads the same times; the blanking lines end each line's cue.
    QString error;
    const auto cues = FfmpegLrcCues(dir + "/blank.lrc", &error);
    ASSERT_FALSE(cues.empty()) << error.toStdString();
    std::vector<std::int64_t> starts;
    for (const auto& cue : cues)
        if (!cue.second.trimmed().isEmpty())
            starts.push_back(cue.first);
    EXPECT_EQ(starts, (std::vector<std::int64_t>{83005, 90000}));
    const QString srt = QString::fromUtf8(ReadTestFile(dir + "/blank.lrc.srt"));
    EXPECT_TRUE(srt.contains(QStringLiteral("00:01:23,005 --> 00:01:25,000"))) << srt.toStdString();
    EXPECT_TRUE(srt.contains(QStringLiteral("00:01:30,000 --> 00:01:33,500"))) << srt.toStdString();
}

// "Blank when sung" blanks the display between a line and the next: a line
// that runs up to the next one (as ↓ times them) or into it gets no blank of
// its own, which would share the next line's time or blank it while sung.
TEST(KaraokeToLrc, ABlankOnlyWhereALineEndsBeforeTheNext)
{
    REQUIRE_FFMPEG();
    ScriptedMessages messages;
    const QString dir = MakeTestDir("convert73gap");
    TqzKLOKRcd rcd;
    rcd.Lines = {KaraokeLine(1000, 3000, QStringLiteral("first")), KaraokeLine(3000, 5930, QStringLiteral("second")),
                 KaraokeLine(5930, 9000, QStringLiteral("third")), KaraokeLine(8500, 10000, QStringLiteral("fourth")),
                 KaraokeLine(12000, 13000, QStringLiteral("last"))};
    rcd.LineCount = 5;
    ASSERT_TRUE(SaveKLOKFile(rcd, dir + "/song.qzklok"));
    TForm73 form;
    form.Edit1->setText(dir + "/song.qzklok");
    form.ChooseFile = [&](QWidget*, const QString&, const QString&, bool, const QString&) { return dir + "/song.lrc"; };
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    ASSERT_EQ(ShownTexts(messages), QStringList{QStringLiteral("卡拉OK歌词文件已成功转换为同步歌词文件。")});
    EXPECT_EQ(FileLines(dir + "/song.lrc"),
              (QStringList{"[ti:]", "[ar:]", "[al:]", "[offset:0]", "[00:01.000]first", "[00:03.000]second",
                           "[00:05.930]third", "[00:08.500]fourth", "[00:10.000] ", "[00:12.000]last", "[00:13.000] "}));
    // Every line shows until the next begins, or until it ends before a gap.
    QString error;
    const auto cues = FfmpegLrcCues(dir + "/song.lrc", &error);
    ASSERT_FALSE(cues.empty()) << error.toStdString();
    QStringList shown;
    for (const auto& [ms, text] : cues)
        shown << QStringLiteral("%1 %2").arg(ms).arg(text.trimmed());
    EXPECT_EQ(shown, (QStringList{"1000 first", "3000 second", "5930 third", "8500 fourth", "10000 ", "12000 last",
                                  "13000 "}));
}

TEST(KaraokeToLrc, BadKaraokeFilesGiveTheMessage)
{
    ScriptedMessages messages;
    const QString dir = MakeTestDir("convert73bad");
    // A file that is no karaoke file at all is refused with the reason too.
    struct Case { const char* name; QByteArray bytes; const char* reason = nullptr; };
    const Case cases[] = {
        {"magic.qzklok", QByteArray("KLOX\x00\x01", 6) + QByteArray(20, '\0'), "it is no karaoke lyrics file"},
        {"short.qzklok", QByteArray("KLOK\x00\x01\x05", 7), "it is no karaoke lyrics file"},
        {"lines.ksc", "karaoke.add('00:01.000', '00:02.000', 'abc', '100,200\r\nkaraoke.add('xx');\r\n"},
        {"empty.ksc", ""},
        {"other.txt", "[00:01.0]x"},
    };
    for (const Case& c : cases) {
        const QString file = dir + "/" + c.name;
        ASSERT_TRUE(WriteTestFile(file, c.bytes));
        TForm73 form;
        form.Edit1->setText(file);
        messages.Shown.clear();
        EXPECT_FALSE(form.ConvertTo(dir + "/out.lrc")) << c.name;
        ASSERT_EQ(messages.Shown.size(), 1) << c.name;
        const QString named = QStringLiteral("指定的文件内没有找到任何合法的卡拉OK歌词内容！\n") + file;
        if (c.reason)
            EXPECT_TRUE(messages.Shown[0].Text.startsWith(named + QStringLiteral(": ") + QString::fromLatin1(c.reason)))
                << c.name << ": " << messages.Shown[0].Text.toStdString();
        else
            EXPECT_EQ(messages.Shown[0].Text, named) << c.name;
        EXPECT_FALSE(QFileInfo::exists(dir + "/out.lrc"));
    }
}

namespace {

// The wizard on a fake clock, past step 1 with the given lyrics.
struct WizardRun {
    ScriptedMessages messages;
    QString dir;
    TForm64 form;
    FakeMusic* music = nullptr;
    std::uint32_t tick = 10000;

    explicit WizardRun(const char* name)
    {
        dir = MakeTestDir(QString::fromLatin1(name));
        auto fake = std::make_unique<FakeMusic>();
        music = fake.get();
        music->Len = 60000;
        form.SetMusic(std::move(fake));
        form.Ticks = [this] { return tick; };
    }
    void Press(TKaraokeKey key, int position)
    {
        music->Pos = position;
        tick += 200;
        form.TimingKey(key);
        form.Timing.KeyUp();
    }
};

std::vector<int> WordDurations(const TqzKLOKLineRcd& line)
{
    std::vector<int> durations;
    for (const TqzKLOKWordRcd& word : line.Words)
        durations.push_back(word.Duration);
    return durations;
}

// The LRC that the converter writes for a karaoke file, as ffmpeg reads it:
// the start of every line that has text. The caller answers the messages.
std::vector<std::int64_t> FfmpegLineStarts(const QString& klokFile)
{
    TForm73 convert;
    convert.Edit1->setText(klokFile);
    const QString lrc = klokFile + QStringLiteral(".lrc");
    EXPECT_TRUE(convert.ConvertTo(lrc));
    QString error;
    std::vector<std::int64_t> starts;
    for (const auto& cue : FfmpegLrcCues(lrc, &error))
        if (!cue.second.trimmed().isEmpty())
            starts.push_back(cue.first);
    EXPECT_FALSE(starts.empty()) << error.toStdString();
    return starts;
}

} // namespace

TEST(EasyKaraokeWizard, StepOneRefusesWhatCannotBeTimed)
{
    WizardRun run("wizard64refuse");
    run.form.NextClick();
    ASSERT_EQ(run.messages.Shown.size(), 1);
    EXPECT_EQ(run.messages.Shown[0].Text, QStringLiteral("Please first select the music files!"));
    run.form.Edit1->setText(Tone(run.dir));
    run.form.Memo1->setPlainText(QStringLiteral("only one line\n\n   \n"));
    run.form.NextClick();
    EXPECT_EQ(run.messages.Shown.last().Text, QStringLiteral("Please enter the lyrics!"));
    EXPECT_EQ(run.form.Step(), 0);

    // A line longer than a karaoke line can hold is named, and the step stays.
    run.form.Memo1->setPlainText(QStringLiteral("short\n") + QString(300, QLatin1Char('x')));
    run.form.NextClick();
    EXPECT_TRUE(run.messages.Shown.last().Text.startsWith(QStringLiteral("Line 2 has more than 255 characters")))
        << run.messages.Shown.last().Text.toStdString();
    EXPECT_EQ(run.form.Step(), 0);
    EXPECT_FALSE(run.form.Panel1->isHidden());
}

TEST(EasyKaraokeWizard, TimesTheLyricsAndSavesAKlokThatConverts)
{
    WizardRun run("wizard64");
    TForm64& form = run.form;
    form.Edit1->setText(Tone(run.dir));
    form.Edit2->setText(QStringLiteral("A/B"));
    form.Edit3->setText(QStringLiteral("C?"));
    form.Memo1->setPlainText(QStringLiteral("我爱\n\n  \nyou\n"));
    form.NextClick();
    ASSERT_EQ(form.Step(), 1) << (run.messages.Shown.isEmpty() ? "" : run.messages.Shown.last().Text.toStdString());
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("我爱\nyou"));
    EXPECT_TRUE(form.Panel1->isHidden());
    ASSERT_EQ(form.LineRects.size(), 2u);
    EXPECT_GT(form.LyricsBmp.height(), 10);
    EXPECT_EQ(form.LineRects[1].top(), form.LineRects[0].bottom() + 1);

    // Before the music plays → times nothing.
    run.Press(TKaraokeKey::Right, 0);
    EXPECT_EQ(form.Timing.Doc.Offset, TKaraokeTiming::UnsetBase);
    run.Press(TKaraokeKey::Space, 0);
    // A real key event reaches the timing: the first → sets the base.
    run.music->Pos = 1000;
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(form.PB, &right);
    EXPECT_EQ(form.Timing.Doc.Offset, 1000);
    form.Timing.KeyUp();

    run.Press(TKaraokeKey::Right, 1400);  // 我 400
    run.Press(TKaraokeKey::Right, 1900);  // 爱 500: the line ends
    run.Press(TKaraokeKey::Right, 2500);  // "you" starts
    run.Press(TKaraokeKey::Female, 2500);
    run.Press(TKaraokeKey::Right, 2800);  // y 300
    run.Press(TKaraokeKey::Right, 3000);  // o 200
    run.Press(TKaraokeKey::Right, 3600);  // u 600: the line ends
    form.Timer1Timer();

    form.NextClick();
    ASSERT_EQ(form.Step(), 2);
    EXPECT_FALSE(form.PreviewButton->isHidden());
    EXPECT_TRUE(form.NextButton->isHidden());
    // The arrows do nothing while previewing.
    const TqzKLOKRcd timed = form.Timing.Doc;
    run.Press(TKaraokeKey::Right, 5000);
    EXPECT_EQ(form.Timing.Doc.Lines[1].EndTime, timed.Lines[1].EndTime);

    QString proposed;
    form.ChooseFile = [&](QWidget*, const QString&, const QString& name, bool save, const QString&) {
        EXPECT_TRUE(save);
        proposed = name;
        return run.dir + QStringLiteral("/song.qzklok");
    };
    form.SaveClick();
    EXPECT_EQ(proposed, QStringLiteral("A_B - C_.qzklok"));
    const QByteArray first = ReadTestFile(run.dir + "/song.qzklok");
    // A second save writes the same times.
    ASSERT_TRUE(form.SaveTo(run.dir + "/again.qzklok"));
    EXPECT_EQ(ReadTestFile(run.dir + "/again.qzklok"), first);

    TqzKLOKRcd back;
    ASSERT_TRUE(LoadKLOKFile(back, run.dir + "/song.qzklok"));
    ASSERT_EQ(back.LineCount, 2);
    EXPECT_EQ(back.Offset, 0);
    EXPECT_EQ(back.Artist, QStringLiteral("A/B"));
    EXPECT_EQ(back.Lines[0].BeginTime, 1000);
    EXPECT_EQ(back.Lines[0].EndTime, 1900);
    EXPECT_EQ(WordDurations(back.Lines[0]), (std::vector<int>{400, 500}));
    EXPECT_EQ(back.Lines[1].BeginTime, 2500);
    EXPECT_EQ(back.Lines[1].EndTime, 3600);
    EXPECT_EQ(back.Lines[1].Singer, 1);
    EXPECT_EQ(WordDurations(back.Lines[1]), (std::vector<int>{300, 200, 600}));
    EXPECT_EQ(FfmpegLineStarts(run.dir + "/song.qzklok"), (std::vector<std::int64_t>{1000, 2500}));

    // Back from step 3 discards the timing.
    form.PreviousClick();
    EXPECT_EQ(form.Step(), 1);
    EXPECT_EQ(form.Timing.Doc.Offset, TKaraokeTiming::UnsetBase);
    EXPECT_EQ(form.Timing.Doc.Lines[1].BeginTime, 60000 + 300000 * 7);
    EXPECT_FALSE(form.NextButton->isHidden());

    // With nothing timed nothing is saved: the lines are named instead.
    form.NextClick();
    ASSERT_EQ(form.Step(), 2);
    run.messages.Shown.clear();
    EXPECT_FALSE(form.SaveTo(run.dir + "/untimed.qzklok"));
    EXPECT_FALSE(QFileInfo::exists(run.dir + "/untimed.qzklok"));
    ASSERT_EQ(run.messages.Shown.size(), 1);
    EXPECT_TRUE(run.messages.Shown[0].Text.contains(QStringLiteral("Line 1: 我爱\nLine 2: you\n")))
        << run.messages.Shown[0].Text.toStdString();
}

namespace {

// The lines of a ".qzklok" file read by its byte layout: a 20-byte header
// ("KLOK", version, the three name lengths and the mode, the offset and the
// line count), the names, then each line's 16-byte header and its words.
struct SavedLine {
    std::int32_t Begin = 0;
    std::int32_t End = 0;
    int Words = 0;
};

std::vector<SavedLine> KlokLinesByLayout(const QByteArray& bytes, std::int32_t* offset = nullptr)
{
    std::vector<SavedLine> lines;
    const auto u8 = [&](qsizetype at) { return static_cast<std::uint8_t>(bytes.at(at)); };
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<std::uint16_t>(bytes.constData() + at); };
    const auto i32 = [&](qsizetype at) { return qFromLittleEndian<std::int32_t>(bytes.constData() + at); };
    EXPECT_TRUE(bytes.size() >= 20 && bytes.startsWith("KLOK"));
    if (bytes.size() < 20)
        return lines;
    if (offset)
        *offset = i32(12);
    const int count = u16(16);
    qsizetype at = 20 + u8(6) + u8(7) + u8(9);
    for (int i = 0; i < count && at + 16 <= bytes.size(); ++i) {
        SavedLine line;
        line.Begin = i32(at + 4);
        line.End = i32(at + 8);
        line.Words = u8(at + 12);
        at += 16 + u16(at + 14);
        lines.push_back(line);
    }
    EXPECT_EQ(static_cast<int>(lines.size()), count);
    EXPECT_EQ(at, bytes.size());
    return lines;
}

// A key as the user presses it on the wizard, at a music position.
void PressKey(WizardRun& run, Qt::Key key, int position)
{
    run.music->Pos = position;
    run.tick += 200;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(run.form.PB, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(run.form.PB, &release);
    run.form.Timer1Timer();
}

} // namespace

// Timed with the keys the step's hints name, the saved lines lie inside the
// 30 s song, one after the other: ↓ ends a line and goes on to the next,
// pressed first or after → has ended a line. Lines left untimed are named
// when the timing step is left (No stays to time them) and again at saving,
// which then writes nothing.
TEST(EasyKaraokeWizard, SavedTimesLieInsideTheSongAndUntimedLinesAreNamed)
{
    struct Key { Qt::Key key; int position; };
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::vector<Key> moreKeys;  // pressed after No to the question on leaving the timing
        std::vector<std::pair<int, int>> lines;  // saved begin and end; empty: nothing saved
        const char* named;         // lines the messages name
    };
    const Qt::Key R = Qt::Key_Right, D = Qt::Key_Down, Space = Qt::Key_Space;
    const Case cases[] = {
        {"a down at each line's end",
         {{Space, 0}, {D, 1500}, {D, 3000}, {D, 4500}, {D, 6000}, {Space, 6000}},
         {},
         {{0, 1500}, {1500, 3000}, {3000, 4500}, {4500, 6000}},
         nullptr},
        {"the first line by characters, then downs",
         {{Space, 0}, {R, 1000}, {R, 1250}, {R, 1500}, {R, 1750}, {R, 2000}, {R, 2250}, {R, 2500}, {R, 2750},
          {R, 3000}, {D, 4000}, {D, 5000}, {D, 6500}},
         {},
         {{1000, 3000}, {3000, 4000}, {4000, 5000}, {5000, 6500}},
         nullptr},
        {"two lines left, timed after the question",
         {{Space, 0}, {D, 1500}, {D, 3000}},
         {{D, 4500}, {D, 29990}},
         {{0, 1500}, {1500, 3000}, {3000, 4500}, {4500, 29990}},
         "Line 3: line three\nLine 4: line four"},
        {"two lines left, saved anyway",
         {{Space, 0}, {D, 1500}, {D, 3000}},
         {},
         {},
         "Line 3: line three\nLine 4: line four"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardRun run("wizard64inside");
        run.music->Len = 30000;
        TForm64& form = run.form;
        form.Edit1->setText(Tone(run.dir));
        form.Memo1->setPlainText(QStringLiteral("line one\nline two\nline three\nline four"));
        form.NextClick();
        ASSERT_EQ(form.Step(), 1);
        for (const Key& k : c.keys)
            PressKey(run, k.key, k.position);
        run.messages.Shown.clear();
        if (!c.moreKeys.empty())
            run.messages.Queue(MsgResult::No);
        form.NextClick();
        if (!c.moreKeys.empty()) {
            ASSERT_EQ(form.Step(), 1) << "No keeps the timing step";
            for (const Key& k : c.moreKeys)
                PressKey(run, k.key, k.position);
            form.NextClick();
        }
        ASSERT_EQ(form.Step(), 2);
        const QString file = run.dir + QStringLiteral("/song.qzklok");
        bool asked = false;
        form.ChooseFile = [&](QWidget*, const QString&, const QString&, bool, const QString&) {
            asked = true;
            return file;
        };
        QTest::mouseClick(form.SaveButton, Qt::LeftButton);
        if (c.named) {
            ASSERT_FALSE(run.messages.Shown.isEmpty());
            EXPECT_EQ(run.messages.Shown[0].Icon, MsgIcon::Question);
            for (const ShownMessage& m : run.messages.Shown)
                EXPECT_TRUE(m.Text.contains(QString::fromUtf8(c.named))) << m.Text.toStdString();
        }
        if (c.lines.empty()) {
            EXPECT_FALSE(asked);
            EXPECT_FALSE(QFileInfo::exists(file));
            ASSERT_EQ(run.messages.Shown.size(), 2);
            EXPECT_TRUE(run.messages.Shown[1].Text.startsWith(QStringLiteral("The lyrics were not saved.")));
            continue;
        }
        ASSERT_TRUE(asked) << ShownTexts(run.messages).join("; ").toStdString();
        std::int32_t offset = -1;
        const std::vector<SavedLine> saved = KlokLinesByLayout(ReadTestFile(file), &offset);
        EXPECT_EQ(offset, 0);
        ASSERT_EQ(saved.size(), c.lines.size());
        std::int32_t previousEnd = 0;
        for (std::size_t i = 0; i < saved.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(saved[i].Begin, c.lines[i].first);
            EXPECT_EQ(saved[i].End, c.lines[i].second);
            EXPECT_GE(saved[i].Begin, previousEnd);
            EXPECT_LE(saved[i].Begin, saved[i].End);
            EXPECT_LE(saved[i].End, 30000);
            EXPECT_GT(saved[i].Words, 0);
            previousEnd = saved[i].End;
        }
    }
}

namespace {

// Past step 1 of the wizard with the given lines on the 30 s song; the keys
// pressed; the lines saved with "&Save lyrics" and read back by the
// program's reader.
TqzKLOKRcd TimeOnTheWizard(const char* name, const QString& lyrics, const std::vector<std::pair<Qt::Key, int>>& keys)
{
    WizardRun run(name);
    run.music->Len = 30000;
    TForm64& form = run.form;
    form.Edit1->setText(Tone(run.dir));
    form.Memo1->setPlainText(lyrics);
    form.NextClick();
    EXPECT_EQ(form.Step(), 1);
    for (const auto& [key, position] : keys)
        PressKey(run, key, position);
    form.NextClick();
    EXPECT_EQ(form.Step(), 2) << ShownTexts(run.messages).join("; ").toStdString();
    const QString file = run.dir + QStringLiteral("/timed.qzklok");
    form.ChooseFile = [&](QWidget*, const QString&, const QString&, bool, const QString&) { return file; };
    QTest::mouseClick(form.SaveButton, Qt::LeftButton);
    TqzKLOKRcd saved;
    EXPECT_TRUE(LoadKLOKFile(saved, file)) << ShownTexts(run.messages).join("; ").toStdString();
    return saved;
}

} // namespace

// ↓ ends a line: its words from the one being sung share what is left of the
// line equally, to the millisecond, so that no word is cut short to fit and
// the last character is coloured as long as the others.
TEST(EasyKaraokeWizard, DownSharesTheLineEquallyAmongItsWords)
{
    const Qt::Key R = Qt::Key_Right, D = Qt::Key_Down, Space = Qt::Key_Space;
    struct Case {
        const char* name;
        const char* lyrics;
        std::vector<std::pair<Qt::Key, int>> keys;
        // Per line, the words that → timed before ↓ and their durations.
        std::vector<std::vector<int>> timedFirst;
    };
    const Case cases[] = {
        {"↓ alone at each line's end",
         "One line at two\nSecond line here\nThird line now\nFourth line last",
         {{Space, 0}, {D, 2899}, {D, 5502}, {D, 8175}, {D, 10749}},
         {{}, {}, {}, {}}},
        {"a line of one character and one of three",
         "x\nabc", {{Space, 0}, {D, 1000}, {D, 1001}}, {{}, {}}},
        {"→ for a character, then ↓",
         "abcd\nef", {{Space, 0}, {R, 1000}, {R, 1300}, {D, 2900}, {D, 4000}}, {{300}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TqzKLOKRcd saved = TimeOnTheWizard("wizard64shares", QString::fromUtf8(c.lyrics), c.keys);
        ASSERT_EQ(saved.LineCount, static_cast<int>(c.timedFirst.size()));
        for (int i = 0; i < saved.LineCount; ++i) {
            SCOPED_TRACE(i);
            const TqzKLOKLineRcd& line = saved.Lines[static_cast<size_t>(i)];
            const std::vector<int> durations = WordDurations(line);
            const std::vector<int>& timed = c.timedFirst[static_cast<size_t>(i)];
            ASSERT_EQ(static_cast<int>(durations.size()), line.Text.size());
            ASSERT_LT(timed.size(), durations.size());
            EXPECT_EQ(std::vector<int>(durations.begin(), durations.begin() + timed.size()), timed);
            // The words add up to the line, and each shared word has the
            // line's time left divided by their number, within 1 ms.
            EXPECT_EQ(std::accumulate(durations.begin(), durations.end(), 0), line.EndTime - line.BeginTime);
            const int left = line.EndTime - line.BeginTime - std::accumulate(timed.begin(), timed.end(), 0);
            const int sharing = static_cast<int>(durations.size() - timed.size());
            for (std::size_t k = timed.size(); k < durations.size(); ++k) {
                EXPECT_GE(durations[k], left / sharing) << k;
                EXPECT_LE(durations[k], (left + sharing - 1) / sharing) << k;
            }
        }
    }
}

// ↓ pressed while the music stands still ends the line there and goes on:
// the display showing the same moment does not take the ended line back, so
// the next → (the music playing again) starts the next line.
TEST(EasyKaraokeWizard, DownWhilePausedLeavesTheNextLineToTheNextKey)
{
    const Qt::Key R = Qt::Key_Right, D = Qt::Key_Down, Space = Qt::Key_Space;
    struct Case {
        const char* name;
        std::vector<std::pair<Qt::Key, int>> keys;
        std::vector<std::pair<int, int>> lines;  // saved begin and end
    };
    const Case cases[] = {
        {"↓ paused, → after playing on",
         {{Space, 0}, {D, 2500}, {Space, 3000}, {D, 3000}, {Space, 3000}, {R, 4500}, {D, 6000}, {D, 7500}},
         {{0, 2500}, {2500, 3000}, {4500, 6000}, {6000, 7500}}},
        {"three ↓ paused at one moment",
         {{Space, 0}, {D, 3000}, {Space, 5000}, {D, 5000}, {D, 5000}, {D, 5000}},
         {{0, 3000}, {3000, 5000}, {5000, 5000}, {5000, 5000}}},
        {"↓ paused, ↓ after playing on",
         {{Space, 0}, {D, 2000}, {Space, 2500}, {D, 2500}, {Space, 2500}, {D, 4000}, {D, 6000}},
         {{0, 2000}, {2000, 2500}, {2500, 4000}, {4000, 6000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TqzKLOKRcd saved =
            TimeOnTheWizard("wizard64paused", QStringLiteral("line one\nline two\nline three\nline four"), c.keys);
        ASSERT_EQ(saved.LineCount, static_cast<int>(c.lines.size()));
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(saved.Lines[i].BeginTime, c.lines[i].first);
            EXPECT_EQ(saved.Lines[i].EndTime, c.lines[i].second);
        }
    }
}

// Step 3 starts from the beginning: its clock reads 00:00.0, not where the
// timing left the music. "&Preview" and "<- &Previous" share Alt+P there: the
// key presses the first of them, the preview, as often as it is pressed; on
// the timing step, where the preview is hidden, it goes back.
TEST(EasyKaraokeWizard, StepThreeStartsAtZeroAndAltPPreviews)
{
    WizardRun run("wizard64altp");
    TForm64& form = run.form;
    form.Edit1->setText(Tone(run.dir));
    form.Memo1->setPlainText(QStringLiteral("line one\nline two"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.NextClick();
    ASSERT_EQ(form.Step(), 1);
    PressKey(run, Qt::Key_Space, 0);
    PressKey(run, Qt::Key_Down, 4000);
    PressKey(run, Qt::Key_Down, 10975);
    EXPECT_EQ(form.StaticText3->text(), QStringLiteral("00:10.975"));
    QTest::mouseClick(form.NextButton, Qt::LeftButton);
    ASSERT_EQ(form.Step(), 2);
    form.Timer1Timer();
    EXPECT_EQ(form.StaticText3->text(), QStringLiteral("00:00.0"));
    EXPECT_EQ(form.Tb->value(), 0);

    for (int press = 0; press < 2; ++press) {
        run.music->Pos = 5000;
        run.music->IsPlaying = false;
        QTest::keyClick(&form, Qt::Key_P, Qt::AltModifier);
        // A key that presses a button shows it pressed for a moment first.
        EXPECT_TRUE(WaitUntil([&] { return run.music->IsPlaying; })) << "Alt+P did not start the preview";
        EXPECT_EQ(form.Step(), 2) << "Alt+P went back and discarded the timing";
        EXPECT_EQ(run.music->Seeks.back(), 0);
    }
    // Back on the timing step, Alt+P is "<- &Previous"'s alone.
    QTest::mouseClick(form.PreviousButton, Qt::LeftButton);
    ASSERT_EQ(form.Step(), 1);
    QTest::keyClick(&form, Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([&] { return form.Step() == 0; }));
}

// The lyrics found beside the music fill what the user left empty; what the
// user typed stays, and is saved. "Read lyrics from the LRC file" is asked
// for the lyrics: they replace the box, the names again only fill gaps.
TEST(EasyKaraokeWizard, ChoosingTheMusicFillsOnlyTheFieldsLeftEmpty)
{
    struct Case {
        const char* name;
        bool link;  // the lyrics read by the link rather than found for the music
        const char* typed[4];     // artist, title, album, lyrics
        const char* expected[4];
    };
    const Case cases[] = {
        {"all empty", false, {"", "", "", ""}, {"LrcArtist", "LrcTitle", "LrcAlbum", "first line\nsecond line"}},
        {"the artist typed", false, {"Ann", "", "", ""}, {"Ann", "LrcTitle", "LrcAlbum", "first line\nsecond line"}},
        {"everything typed", false, {"Ann", "Song", "Disc", "mine\nours"}, {"Ann", "Song", "Disc", "mine\nours"}},
        {"the link", true, {"", "Song", "", "mine\nours"}, {"LrcArtist", "Song", "LrcAlbum", "first line\nsecond line"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardRun run("wizard64names");
        TForm64& form = run.form;
        const QString music = Tone(run.dir);
        const QString lrc = run.dir + QStringLiteral("/song.lrc");
        ASSERT_TRUE(WriteTestFile(lrc, "[ar:LrcArtist]\r\n[ti:LrcTitle]\r\n[al:LrcAlbum]\r\n"
                                       "[00:01.00]first line\r\n[00:03.00]second line\r\n"));
        QLineEdit* const fields[] = {form.Edit2, form.Edit3, form.Edit4};
        for (int k = 0; k < 3; ++k)
            QTest::keyClicks(fields[k], QString::fromUtf8(c.typed[k]));
        form.Memo1->setPlainText(QString::fromUtf8(c.typed[3]));
        if (c.link) {
            form.Edit1->setText(music);
            form.ChooseFile = [&](QWidget*, const QString&, const QString&, bool, const QString&) { return lrc; };
            QTest::mouseClick(form.ReadLrcLink, Qt::LeftButton);
        } else {
            form.ChooseFile = [&](QWidget*, const QString&, const QString&, bool, const QString&) { return music; };
            QTest::mouseClick(form.BrowseButton, Qt::LeftButton);
        }
        EXPECT_EQ(form.Edit1->text(), music);
        EXPECT_EQ(form.Memo1->toPlainText(), QString::fromUtf8(c.expected[3]));

        // What the fields hold is what the saved lyrics carry.
        form.NextClick();
        ASSERT_EQ(form.Step(), 1);
        PressKey(run, Qt::Key_Space, 0);
        PressKey(run, Qt::Key_Down, 2000);
        PressKey(run, Qt::Key_Down, 4000);
        form.NextClick();
        ASSERT_EQ(form.Step(), 2);
        const QString file = run.dir + QStringLiteral("/named.qzklok");
        form.ChooseFile = [&](QWidget*, const QString&, const QString&, bool, const QString&) { return file; };
        QTest::mouseClick(form.SaveButton, Qt::LeftButton);
        TqzKLOKRcd saved;
        ASSERT_TRUE(LoadKLOKFile(saved, file));
        EXPECT_EQ(saved.Artist, QString::fromUtf8(c.expected[0]));
        EXPECT_EQ(saved.Title, QString::fromUtf8(c.expected[1]));
        EXPECT_EQ(saved.Album, QString::fromUtf8(c.expected[2]));
        ASSERT_EQ(saved.LineCount, 2);
        EXPECT_EQ(saved.Lines[0].Text + "\n" + saved.Lines[1].Text, QString::fromUtf8(c.expected[3]));
    }
}

TEST(KaraokeGridEditor, WordsFollowTheLyricsCell)
{
    TForm57 form;
    ASSERT_EQ(form.SG->rowCount(), 2);
    EXPECT_EQ(form.SG->item(1, 0)->text(), QStringLiteral("00:00.0"));
    EXPECT_EQ(form.SG->item(1, 3)->text(), QStringLiteral("Male"));
    form.SG->setCurrentCell(1, 2);
    EXPECT_EQ(form.CurCell, QPoint(2, 1));
    form.SG->item(1, 2)->setText(QStringLiteral("我爱you"));
    const TqzKLOKLineRcd& line = form.Doc.Lines[0];
    ASSERT_EQ(line.WordCount, 5);
    ASSERT_EQ(form.Sg1->rowCount(), 6);
    EXPECT_EQ(form.Sg1->item(1, 0)->text(), QStringLiteral("我"));
    EXPECT_EQ(form.Sg1->item(5, 0)->text(), QStringLiteral("u"));

    // Durations as typed: a number beyond 16 bits is held at 65,535, an empty
    // cell is 0, text that is not a number changes nothing.
    struct Typed { int row; const char* text; int duration; };
    for (const Typed t : {Typed{1, "300", 300}, {2, "70000", 65535}, {3, "400", 400}, {3, "", 0}, {3, "abc", 0},
                          {4, "500", 500}, {5, "600", 600}})
    {
        form.Sg1->item(t.row, 1)->setText(QString::fromLatin1(t.text));
        EXPECT_EQ(line.Words[static_cast<size_t>(t.row) - 1].Duration, t.duration) << t.row << " " << t.text;
    }
    form.SG->item(1, 2)->setText(QStringLiteral("我爱yo"));
    EXPECT_EQ(WordDurations(form.Doc.Lines[0]), (std::vector<int>{300, 65535, 0, 500}));
    // A word's text typed in the word grid becomes part of the line.
    form.Sg1->item(4, 0)->setText(QStringLiteral("u"));
    EXPECT_EQ(form.Doc.Lines[0].Text, QStringLiteral("我爱yu"));
    EXPECT_EQ(form.SG->item(1, 2)->text(), QStringLiteral("我爱yu"));
}

TEST(KaraokeGridEditor, TimeAndSingerCells)
{
    TForm57 form;
    struct Cell { int column; const char* text; int begin, end, singer; };
    for (const Cell c : {Cell{0, "01:02.345", 62345, 0, 0}, {1, "01:05.000", 62345, 65000, 0},
                         {3, "Female", 62345, 65000, 1}, {3, "male", 62345, 65000, 1}, {3, "Chorus", 62345, 65000, 2},
                         {3, "Male", 62345, 65000, 0}})
    {
        form.SG->setCurrentCell(1, c.column);
        form.SG->item(1, c.column)->setText(QString::fromLatin1(c.text));
        const TqzKLOKLineRcd& line = form.Doc.Lines[0];
        EXPECT_EQ(line.BeginTime, c.begin) << c.text;
        EXPECT_EQ(line.EndTime, c.end) << c.text;
        EXPECT_EQ(line.Singer, c.singer) << c.text;
    }
}

TEST(KaraokeGridEditor, LinesAreAddedAndDeleted)
{
    TForm57 form;
    form.SG->setCurrentCell(1, 2);
    form.SG->item(1, 2)->setText(QStringLiteral("one"));
    form.AddLineClick();
    form.AddLineClick();
    ASSERT_EQ(form.Doc.LineCount, 3);
    ASSERT_EQ(form.SG->rowCount(), 4);
    EXPECT_EQ(form.SG->item(3, 0)->text(), QStringLiteral("00:00.000"));
    form.SG->setCurrentCell(2, 2);
    form.SG->item(2, 2)->setText(QStringLiteral("two"));
    form.SG->setCurrentCell(1, 2);
    form.DeleteLineClick();
    EXPECT_EQ(form.Doc.LineCount, 2);
    EXPECT_EQ(form.SG->rowCount(), 3);
    EXPECT_EQ(form.Doc.Lines[0].Text, QStringLiteral("two"));
    EXPECT_EQ(form.SG->item(1, 2)->text(), QStringLiteral("two"));
    form.DeleteLineClick();
    form.DeleteLineClick();
    // The only line left is cleared but keeps its row.
    EXPECT_EQ(form.Doc.LineCount, 1);
    EXPECT_EQ(form.SG->rowCount(), 2);
    EXPECT_EQ(form.SG->item(1, 2)->text(), QString());
    EXPECT_EQ(form.Doc.Lines[0].WordCount, 0);
}

TEST(KaraokeGridEditor, LoadsSavesAndReopens)
{
    ScriptedMessages messages;
    LyricRefusalMessages refusals;
    const QString dir = MakeTestDir("grid57");
    ASSERT_TRUE(WriteTestFile(dir + "/a.lrc", "[ti:T]\r\n[ar:R]\r\n[00:01.000]ab\r\n[00:04.500]cd\r\n"));
    TForm57 form;
    QTest::keyClicks(form.Edit3, QStringLiteral("kept"));
    form.LoadFile(dir + "/a.lrc");
    // An LRC file carries no album: the one the user typed stays.
    EXPECT_EQ(form.Edit3->text(), QStringLiteral("kept"));
    EXPECT_EQ(form.Edit2->text(), QStringLiteral("T"));
    ASSERT_EQ(form.SG->rowCount(), 3);
    EXPECT_EQ(form.SG->item(2, 0)->text(), QStringLiteral("00:04.500"));
    EXPECT_EQ(form.SG->item(2, 1)->text(), QStringLiteral("00:14.500"));
    ASSERT_EQ(form.Sg1->rowCount(), 3);

    for (int row : {1, 2})
        form.Sg1->item(row, 1)->setText(QStringLiteral("1500"));
    form.SG->setCurrentCell(2, 3);
    form.SG->item(2, 3)->setText(QStringLiteral("Chorus"));
    ASSERT_TRUE(form.SaveTo(dir + "/a.qzklok"));

    TqzKLOKRcd back;
    ASSERT_TRUE(LoadKLOKFile(back, dir + "/a.qzklok"));
    ASSERT_EQ(back.LineCount, 2);
    EXPECT_EQ(back.Album, QStringLiteral("kept"));
    EXPECT_EQ(WordDurations(back.Lines[0]), (std::vector<int>{1500, 1500}));
    EXPECT_EQ(back.Lines[1].Singer, 2);
    EXPECT_EQ(FfmpegLineStarts(dir + "/a.qzklok"), (std::vector<std::int64_t>{1000, 4500}));

    // Opened again in the editor, the same lines.
    TForm57 again;
    again.LoadFile(dir + "/a.qzklok");
    EXPECT_EQ(again.SG->item(2, 3)->text(), QStringLiteral("Chorus"));
    EXPECT_EQ(again.Sg1->item(1, 1)->text(), QStringLiteral("1500"));
    messages.Shown.clear();

    // A damaged file fails cleanly: a message, and the document as it was.
    ASSERT_TRUE(WriteTestFile(dir + "/bad.qzklok", QByteArray("KLOK\x00\x01\x05\x00", 8)));
    again.LoadFile(dir + "/bad.qzklok");
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(again.Doc.LineCount, 2);
    EXPECT_EQ(again.SG->rowCount(), 3);
}

// A begin time typed into the grid, as the user types it, means what the same
// time means in a lyrics file: "00:10.5" is 10.5 s, not 10.005 s.
TEST(KaraokeGridEditor, ATypedTimeMeansWhatTheFileMeans)
{
    ScriptedMessages messages;
    const QString dir = MakeTestDir("grid57-typed");
    ASSERT_TRUE(WriteTestFile(dir + "/a.lrc", "[00:01.000]ab\r\n[00:20.000]cd\r\n"));
    TForm57 form;
    form.LoadFile(dir + "/a.lrc");
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.SG->setFocus(Qt::TabFocusReason);
    form.SG->setCurrentCell(1, 0);
    QTest::keyClick(form.SG, Qt::Key_F2);
    const auto editor = [&form] {
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return edit && form.SG->isAncestorOf(edit) ? edit : nullptr;
    };
    ASSERT_TRUE(WaitUntil([&] { return editor() != nullptr; }));
    QPointer<QLineEdit> edit = editor();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("00:10.5"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return edit.isNull(); }));
    ASSERT_TRUE(form.SaveTo(dir + "/a.qzklok"));
    TqzKLOKRcd back;
    ASSERT_TRUE(LoadKLOKFile(back, dir + "/a.qzklok"));
    ASSERT_EQ(back.LineCount, 2);
    EXPECT_EQ(back.Lines[0].BeginTime, 10500);
    EXPECT_EQ(back.Lines[1].BeginTime, 20000);
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
}

// An LRC loaded with "Load lyrics file ..." gives every character its share of
// its line's time, so that the saved karaoke colours it; the grids number
// their rows from 1 and show the word grid's headers in full.
TEST(KaraokeGridEditor, AnLrcLoadsWithTimedCharactersInNumberedRows)
{
    ScriptedMessages messages;
    const QString dir = MakeTestDir("grid57-lrc");
    // Lines of 3,000 ms for 3 characters, 4,000 ms for 3 (one more than an
    // even share), and 10,000 ms for the last.
    ASSERT_TRUE(WriteTestFile(dir + "/walk.lrc", "[00:01.000]abc\r\n[00:04.000]d\xe4\xbd\xa0" "e\r\n[00:08.001]xy\r\n"));
    TForm57 form;
    QString filter;
    form.ChooseFile = [&](QWidget*, const QString& f, const QString&, bool, const QString&) {
        filter = f;
        return dir + "/walk.lrc";
    };
    form.LoadButton->click();
    EXPECT_TRUE(filter.contains("*.lrc"));
    ASSERT_EQ(form.SG->rowCount(), 4);

    // The word grid shows the selected line: row 1 at first.
    const auto durations = [&] {
        QStringList cells;
        for (int r = 1; r < form.Sg1->rowCount(); ++r)
            cells << form.Sg1->item(r, 1)->text();
        return cells.join(' ').toStdString();
    };
    EXPECT_EQ(durations(), "1000 1000 1000");
    form.SG->setCurrentCell(2, 2);
    EXPECT_EQ(durations(), "1334 1334 1333");
    form.SG->setCurrentCell(3, 2);
    EXPECT_EQ(durations(), "5000 5000");

    // Saved, each line's characters fill the line.
    ASSERT_TRUE(form.SaveTo(dir + "/walk.qzklok"));
    TqzKLOKRcd back;
    ASSERT_TRUE(LoadKLOKFile(back, dir + "/walk.qzklok"));
    ASSERT_EQ(back.LineCount, 3);
    for (const TqzKLOKLineRcd& line : back.Lines) {
        const std::vector<int> words = WordDurations(line);
        EXPECT_EQ(std::accumulate(words.begin(), words.end(), 0), line.EndTime - line.BeginTime) << line.Text.toStdString();
    }

    // The rows the user sees are numbered 1, 2, 3 in both grids.
    const auto numbers = [](QTableWidget* grid) {
        QStringList shown;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (!grid->isRowHidden(r))
                shown << grid->model()->headerData(r, Qt::Vertical).toString();
        return shown.join(' ').toStdString();
    };
    EXPECT_EQ(numbers(form.SG), "1 2 3");
    EXPECT_EQ(numbers(form.Sg1), "1 2");
    form.AddLineClick();
    EXPECT_EQ(numbers(form.SG), "1 2 3 4");

    // Shown at its size, the word grid's headers read in full.
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return form.isVisible() && form.Sg1->viewport()->width() > 0; }));
    QCoreApplication::processEvents();
    QHeaderView* header = form.Sg1->horizontalHeader();
    for (int c = 0; c < form.Sg1->columnCount(); ++c) {
        const QString text = form.Sg1->horizontalHeaderItem(c)->text();
        SCOPED_TRACE(text.toStdString());
        EXPECT_GT(header->sectionSize(c), header->fontMetrics().horizontalAdvance(text));
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), header->viewport()->width());
    }
    EXPECT_TRUE(messages.Shown.isEmpty());
}

// LRC times with one, two or three digits after the point, as LRC files are
// written: the grid shows and saves them as the fractions of a second they are.
TEST(KaraokeGridEditor, LrcFractionsAreTenthsHundredthsOrMilliseconds)
{
    ScriptedMessages messages;
    const QString dir = MakeTestDir("grid57-fraction");
    ASSERT_TRUE(WriteTestFile(dir + "/song.lrc",
                              "[00:05.00]a\r\n[00:09.50]b\r\n[00:18.5]c\r\n[00:20.005]d\r\n[00:27.05]e\r\n"));
    TForm57 form;
    form.ChooseFile = [&](QWidget*, const QString&, const QString&, bool, const QString&) { return dir + "/song.lrc"; };
    form.LoadButton->click();
    ASSERT_EQ(form.SG->rowCount(), 6);
    QStringList begins;
    for (int r = 1; r < form.SG->rowCount(); ++r)
        begins << form.SG->item(r, 0)->text();
    EXPECT_EQ(begins.join(' ').toStdString(), "00:05.0 00:09.500 00:18.500 00:20.005 00:27.050");

    ASSERT_TRUE(form.SaveTo(dir + "/song.qzklok"));
    TqzKLOKRcd back;
    ASSERT_TRUE(LoadKLOKFile(back, dir + "/song.qzklok"));
    ASSERT_EQ(back.LineCount, 5);
    const std::pair<int, int> expected[] = {{5000, 9500}, {9500, 18500}, {18500, 20005}, {20005, 27050}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(back.Lines[i].BeginTime, expected[i].first) << i;
        EXPECT_EQ(back.Lines[i].EndTime, expected[i].second) << i;
    }
}

TEST(LyricTools, MalformedLyricsFilesLoadCleanly)
{
    ScriptedMessages messages;
    const QString dir = MakeTestDir("malformed");
    struct Case { const char* name; QByteArray bytes; int lrcRows; };
    const Case cases[] = {
        {"binary.lrc", QByteArray("\xff\xfe\x00\xd8[\x00", 6) + QByteArray(300, '\x01'), 0},
        {"brackets.lrc", "[[[]]][00:0\r\n[ar:]\r\n[99:99.99999999999999]x\r\n]][", 1},
        {"cut.srt", "1\r\n00:00:01,000 --> \r\n", 1},  // the start, with no text
        {"arrows.srt", "-->\r\n-->\r\n", 0},
        {"cut.ksc", "karaoke.add('00:01.000', '00:02.000', '[ab", 0},
        {"garbage.qzklok", QByteArray(7, '\xff'), 0},
    };
    for (const Case& c : cases) {
        const QString file = dir + "/" + c.name;
        ASSERT_TRUE(WriteTestFile(file, c.bytes));
        const QString ext = QFileInfo(file).suffix();
        if (ext == QLatin1String("lrc") || ext == QLatin1String("srt")) {
            TForm14 editor;
            editor.LoadFromFile(file);
            EXPECT_EQ(editor.LRCLV->topLevelItemCount(), c.lrcRows) << c.name;
        }
        TForm57 grid;
        grid.LoadFile(file);
        EXPECT_GE(grid.Doc.LineCount, 1) << c.name;
        EXPECT_EQ(grid.SG->rowCount(), grid.Doc.LineCount + 1) << c.name;
        TForm61 preview;
        preview.Edit2->setText(file);
        preview.FormShow();
        preview.RefDrawLrc(5000);
        preview.RefDrawKLOK(5000);
    }
}

// Without a sound device every Play and preview button of the lyric tools says
// so in the words of the wizards' Listen button and stays stopped, rather than
// reading "Stop" over a clock that never moves.
TEST(LyricTools, PlayWithoutASoundDeviceSaysWhyAndStaysStopped)
{
    if (AudioOutput::HasOutputDevice())
        GTEST_SKIP() << "this machine has a sound device";
    const QString dir = MakeTestDir("nosounddevice");
    const QString music = Tone(dir);
    const QString noDevice = QStringLiteral("The music cannot be played: No audio output device.");
    TForm14 editor;
    ASSERT_TRUE(editor.OpenMusic(music));
    editor.Edit5->setText(music);
    TForm14 previewer;
    previewer.Edit5->setText(music);
    TForm57 grid;
    grid.ChooseFile = [&](QWidget*, const QString&, const QString&, bool, const QString&) { return music; };
    grid.BrowseClick();
    TForm64 wizard;
    wizard.Edit1->setText(music);
    TForm61 preview;
    preview.Edit1->setText(music);
    struct PlayCase {
        const char* name;
        QPushButton* button;
    };
    for (const PlayCase& c : {PlayCase{"lyrics editor Play", editor.Button7}, {"lyrics editor Preview", previewer.Button8},
                              {"karaoke grid Play", grid.PlayButton}, {"karaoke wizard Play", wizard.PlayButton},
                              {"lyrics preview", preview.BitBtn1}}) {
        ScriptedMessages messages;
        const QString caption = c.button->text();
        c.button->click();
        EXPECT_EQ(c.button->text(), caption) << c.name;
        ASSERT_EQ(messages.Shown.size(), 1) << c.name;
        EXPECT_EQ(messages.Shown[0].Text, noDevice) << c.name;
    }
    EXPECT_FALSE(editor.Timer1->isActive());
    EXPECT_FALSE(previewer.Previewing());
    EXPECT_FALSE(previewer.Timer1->isActive());
    EXPECT_FALSE(grid.Timer1->isActive());
    EXPECT_FALSE(wizard.Timer1->isActive());
    EXPECT_FALSE(preview.Timer1->isActive());

    // The space bar that starts the music while timing says so too.
    ScriptedMessages messages;
    wizard.Memo1->setPlainText(QStringLiteral("one line\nanother line"));
    wizard.NextClick();
    ASSERT_TRUE(wizard.Timing.Active);
    wizard.TimingKey(TKaraokeKey::Space);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, noDevice);
}

namespace {

// Answers the save dialogs that come, one after another, as the user does:
// each name typed into its name box and confirmed; a dialog after the last
// name is cancelled. ownQuestions counts the dialogs that would ask about
// replacing a file themselves (before the tool could refuse it). Once the
// answers go, a dialog that comes later is left alone.
struct SaveDialogAnswers {
    struct State {
        QStringList names;
        int dialogs = 0;
        int ownQuestions = 0;
        bool gone = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    ~SaveDialogAnswers() { state->gone = true; }
    void Arm() { Arm(state); }
    static void Arm(const std::shared_ptr<State>& state)
    {
        OnNextModalWidget(
            [state](QWidget* modal) {
                if (state->gone)
                    return true;
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                if (!dialog)
                    return false;
                ++state->dialogs;
                if (!dialog->testOption(QFileDialog::DontConfirmOverwrite))
                    ++state->ownQuestions;
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (state->names.isEmpty() || !edit) {
                    dialog->reject();
                    return true;
                }
                edit->setText(state->names.takeFirst());
                static_cast<QDialog*>(dialog)->accept();
                // The next dialog, when one comes (a refused name asks again).
                if (dialog->isVisible())
                    dialog->reject();
                Arm(state);
                return true;
            },
            ModalTries);
    }
};

} // namespace

// An input's name given as the output never writes over the input. The
// music being cut, an output of its own kind, is refused in the save dialog
// before any question about replacing it, the refusal the only message. The
// LRC or SubRip text karaoke lyrics were read from, and the subtitles the
// lyric editor opened, are named as the tool's own kind of file: the name
// gets that kind's extension in place of its own, and the output goes beside
// the input.
TEST(LyricTools, AnInputNamedAsTheOutputStaysAsItWas)
{
    REQUIRE_FFMPEG();
    const QString dir = MakeTestDir("inputasoutput");
    const QString song = dir + "/song.mp3";
    ASSERT_TRUE(MakeTone(song, 3));
    const QString lrc = dir + "/song.lrc";
    ASSERT_TRUE(WriteTestFile(lrc, "[ar:A]\r\n[00:00.50]one line\r\n[00:01.50]two lines\r\n"));
    const QString srt = dir + "/subs.srt";
    ASSERT_TRUE(WriteTestFile(srt, "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello [there]\r\n"));
    struct Case {
        const char* name;
        QString input;
        // The refusal's words, or the extension the output is given.
        const char* refusal;
        // Opens the tool on the input and presses its save; the dialogs are answered.
        std::function<void(SaveDialogAnswers&)> run;
    };
    const Case cases[] = {
        {"music cutter", song, "Target file can not be the same as the source file.",
         [&](SaveDialogAnswers& answers) {
             TForm55 form;
             ASSERT_TRUE(form.OpenSource(song));
             form.SpinEdit1->setValue(0);
             form.SpinEdit2->setValue(2);
             answers.Arm();
             QTest::mouseClick(form.Button6, Qt::LeftButton);
         }},
        {"karaoke grid editor", lrc, ".qzklok",
         [&](SaveDialogAnswers& answers) {
             TForm57 form;
             form.LoadFile(lrc);
             answers.Arm();
             QTest::mouseClick(form.SaveButton, Qt::LeftButton);
         }},
        {"easy karaoke wizard", lrc, ".qzklok",
         [&](SaveDialogAnswers& answers) {
             TForm64 form;
             auto fake = std::make_unique<FakeMusic>();
             FakeMusic* music = fake.get();
             music->Len = 3000;
             form.SetMusic(std::move(fake));
             std::uint32_t tick = 1000;
             form.Ticks = [&tick] { return tick; };
             form.ChooseFile = [&](QWidget*, const QString&, const QString&, bool, const QString&) { return song; };
             QTest::mouseClick(form.BrowseButton, Qt::LeftButton);
             form.NextClick();
             for (const auto& [key, ms] : {std::pair{TKaraokeKey::Space, 0}, {TKaraokeKey::Down, 900}, {TKaraokeKey::Down, 1800}}) {
                 music->Pos = ms;
                 tick += 200;
                 form.TimingKey(key);
                 form.Timing.KeyUp();
             }
             form.NextClick();
             ASSERT_EQ(form.Step(), 2);
             form.ChooseFile = ChooseFileWithDialog;
             answers.Arm();
             QTest::mouseClick(form.SaveButton, Qt::LeftButton);
         }},
        {"lyric editor", srt, ".lrc",
         [&](SaveDialogAnswers& answers) {
             TForm14 form;
             ASSERT_TRUE(form.LoadFromFile(srt));
             answers.Arm();
             QTest::mouseClick(form.Button3, Qt::LeftButton);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        const QByteArray before = ReadTestFile(c.input);
        SaveDialogAnswers answers;
        answers.state->names = QStringList{c.input};
        ASSERT_NO_FATAL_FAILURE(c.run(answers));
        EXPECT_EQ(answers.state->ownQuestions, 0);
        EXPECT_EQ(ReadTestFile(c.input), before);
        if (c.refusal[0] == '.') {
            EXPECT_EQ(answers.state->dialogs, 1);
            const QString written = c.input.left(c.input.lastIndexOf(QLatin1Char('.'))) + QString::fromLatin1(c.refusal);
            EXPECT_GT(QFileInfo(written).size(), 0) << written.toStdString();
            // Beside the music, it would be the next tool's lyrics.
            QFile::remove(written);
            for (const ShownMessage& m : messages.Shown)
                EXPECT_NE(m.Icon, MsgIcon::Error) << m.Text.toStdString();
            continue;
        }
        // The refused name is not the end: the dialog opens again for another.
        EXPECT_EQ(answers.state->dialogs, 2);
        ASSERT_EQ(messages.Shown.size(), 1) << ShownTexts(messages).join(" | ").toStdString();
        EXPECT_TRUE(messages.Shown[0].Text.startsWith(QString::fromUtf8(c.refusal))) << messages.Shown[0].Text.toStdString();
    }
}

namespace {

// The lyric editor with one line, "one" at 00:01, saved through its button.
void SaveOneLineInTheLyricEditor()
{
    TForm14 form;
    form.TB->setMaximum(600000);
    form.TB->setValue(1000);
    form.Button5Click();
    form.LRCLV->currentItem()->setText(1, QStringLiteral("one"));
    QTest::mouseClick(form.Button3, Qt::LeftButton);
}

} // namespace

// The LRC writers write the name typed in their save dialog. Lyrics are
// plain text, so a text file's name stays as typed; a name without an
// extension, or ending in a dot, gets ".lrc". A folder's name is refused in
// the dialog, naming it and why, and nothing is written. The file written
// reads back as the lyrics it holds.
TEST(LyricWriters, TheNameTypedInTheSaveDialogIsTheFileWritten)
{
    const QString dir = MakeTestDir("lyricnames");
    TqzKLOKRcd rcd;
    rcd.Lines.push_back(KaraokeLine(1000, 2000, QStringLiteral("one")));
    rcd.LineCount = 1;
    ASSERT_TRUE(SaveKLOKFile(rcd, dir + "/song.qzklok"));
    const std::pair<const char*, std::function<void()>> writers[] = {
        {"lyric editor",
         SaveOneLineInTheLyricEditor},
        {"karaoke to LRC",
         [&] {
             TForm73 form;
             form.Ck1->setChecked(false);
             form.Edit1->setText(dir + "/song.qzklok");
             QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
         }},
    };
    struct Case {
        const char* typed;
        const char* written;  // nullptr: refused
    };
    const Case cases[] = {
        {"lyrics.txt", "lyrics.txt"}, {"Lyrics.TXT", "Lyrics.TXT"}, {"lyrics", "lyrics.lrc"},
        {"party.", "party.lrc"},      {"lyrics.lrc", "lyrics.lrc"}, {"gone/", nullptr},
    };
    for (const auto& [writer, save] : writers)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer) + ", typed " + c.typed);
            ScriptedMessages messages;
            SaveDialogAnswers answers;
            answers.state->names = QStringList{dir + QLatin1Char('/') + QString::fromUtf8(c.typed)};
            answers.Arm();
            save();
            EXPECT_EQ(answers.state->dialogs, 1);
            if (!c.written) {
                EXPECT_EQ(ShownTexts(messages),
                          QStringList{QStringLiteral("Cannot save as %1/gone/: it names a folder, not a file.").arg(dir)});
                continue;
            }
            for (const ShownMessage& m : messages.Shown)
                EXPECT_NE(m.Icon, MsgIcon::Error) << m.Text.toStdString();
            const QString file = dir + QLatin1Char('/') + QString::fromUtf8(c.written);
            TLRCList list;
            ASSERT_TRUE(ReadLrcFile(file, list)) << file.toStdString();
            ASSERT_EQ(list.Count, 1);
            EXPECT_EQ(list.Items[0].Time, 1000u);
            EXPECT_EQ(list.Items[0].Text, QStringLiteral("one"));
            QFile::remove(file);
        }
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("song.qzklok")});
}

// The save dialog's question before replacing a file has No as its default
// button: Enter, pressed by mistake, keeps the user's file and the dialog
// stays for another name; Yes, pressed, replaces it.
TEST(LyricWriters, EnterOnTheReplaceQuestionKeepsTheFile)
{
    const QString dir = MakeTestDir("replacedefault");
    const QString file = dir + "/mine.lrc";
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes pressed" : "Enter pressed");
        ASSERT_TRUE(WriteTestFile(file, "[ti:mine]\r\n"));
        QString asked;
        bool noByDefault = false;
        // The real box, as the user meets it: no scripted answers.
        OnNextModalWidget(
            [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!box)
                    return false;
                asked = box->text();
                noByDefault = box->defaultButton() == box->button(QMessageBox::No);
                if (yes)
                    box->button(QMessageBox::Yes)->click();
                else
                    QTest::keyClick(box, Qt::Key_Return);
                return true;
            },
            ModalTries);
        SaveDialogAnswers answers;
        answers.state->names = QStringList{file};
        answers.Arm();
        SaveOneLineInTheLyricEditor();
        EXPECT_EQ(asked, file + QStringLiteral(" already exists.\nDo you want to replace it?"));
        EXPECT_TRUE(noByDefault);
        EXPECT_EQ(ReadTestFile(file) == "[ti:mine]\r\n", !yes);
    }
}
