// The book wizard's music list through a user's steps: music added (the same
// again too), removed, moved up and down, with lyrics beside it or a picture
// under its lyrics name; after every step the list and each row's lyrics are
// checked, and at the end the book the player reads, the list kept for the
// other wizards and the slideshow wizard that brings it back.
#include "album/Settings.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ShowInFolder.h"
#include "slideshow/BookPackage.h"
#include "slideshow/TForm17.h"
#include "slideshow/TForm8.h"
#include "tests/TestSupport.h"
#include "tests/media/LyricTestSupport.h"
#include "tests/media/UserSequence.h"
#include "tests/slideshow/SlideshowTestAlbum.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The user's music: m1 and m4 with their lyrics, m2 without, m3 with a
// picture under its lyrics name; each of another size, to know them in the book.
struct BookMusicMaterial {
    QString Dir;
    std::map<QString, QString> Lyrics;  // the lyrics each music's row carries, by file name
    BookMusicMaterial() : Dir(MakeTestDir(QStringLiteral("bookmusic")))
    {
        EXPECT_TRUE(WriteTestFile(Dir + "/m1.wav", MakeTestWavBytes(200)));
        EXPECT_TRUE(WriteTestFile(Dir + "/m2.wav", MakeTestWavBytes(300)));
        EXPECT_TRUE(WriteTestFile(Dir + "/m3.wav", MakeTestWavBytes(400)));
        EXPECT_TRUE(WriteTestFile(Dir + "/m4.mp3", MakeTestMp3Bytes(6)));
        EXPECT_TRUE(WriteTestFile(Dir + "/m1.lrc", "[00:01.00]one\r\n"));
        EXPECT_TRUE(WriteTestFile(Dir + "/m3.lrc", PngBytes()));
        EXPECT_TRUE(WriteTestFile(Dir + "/m4.lrc", "[ti:Four]\r\n[00:00.50]four\r\n"));
        Lyrics = {{"m1.wav", Dir + "/m1.lrc"}, {"m2.wav", QString()}, {"m3.wav", QString()}, {"m4.mp3", Dir + "/m4.lrc"}};
        // Every picture of the book present as a small file.
        for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p6.jpg"})
            EXPECT_TRUE(WriteTestFile(Dir + "/" + name, MakeTestJpeg(12, 8, RgbColor(90, 20, 20))));
    }
};

struct Row {
    QString Name, Lyrics;
};

struct BookMusicRun {
    TUserSequence& seq;
    ScriptedMessages messages;
    LyricRefusalMessages refusals;
    const BookMusicMaterial& material;
    std::map<QString, QByteArray> usersFiles;
    std::unique_ptr<TForm17> form;
    std::vector<Row> rows;  // the model: the list as the user made it

    static const BookMusicMaterial& Material()
    {
        static const BookMusicMaterial material;
        return material;
    }

    explicit BookMusicRun(TUserSequence& sequence) : seq(sequence), material(Material())
    {
        for (const QString& name : QDir(material.Dir).entryList(QDir::Files))
            usersFiles[name] = ReadTestFile(material.Dir + "/" + name);
        MakeTestAlbum(QStringLiteral("Book"), {QStringLiteral("a"), QStringLiteral("b")});
        // The wizard starts from settings of an empty music list.
        TBookWizardSettings settings;
        int n = 0;
        for (QString* file : {&settings.Edit1, &settings.Edit2, &settings.Edit5, &settings.Edit7, &settings.Edit9,
                              &settings.Edit14})
            *file = material.Dir + QStringLiteral("/p%1.jpg").arg(++n);
        settings.Edit10 = ProgramFolder() + DefaultIconName;
        settings.WriteRegistry();
        form = std::make_unique<TForm17>();
        form->ShowGeneratedFile = [](const QString&) {};
        form->show();
        // Next to the music page.
        for (int page = 0; page < 4; ++page)
            QTest::mouseClick(form->BitBtn6, Qt::LeftButton);
    }
    // The wizard keeps its settings as it closes; the next test starts
    // without this one's music.
    ~BookMusicRun()
    {
        form.reset();
        WriteRegInt(ApplicationTitle(), QStringLiteral("MusicCnt"), 0);
    }

    QString Said(qsizetype from) const { return ShownTexts(messages).mid(from).join(QStringLiteral(" | ")); }

    QString Add()
    {
        QStringList names;
        const std::vector<const char*> all{"m1.wav", "m2.wav", "m3.wav", "m4.mp3"};
        for (int n = 1 + seq.Pick(2); n > 0; --n) {
            const QString name = QString::fromLatin1(seq.PickOf(all));
            if (!names.contains(name))
                names << name;
        }
        const qsizetype from = messages.Shown.size();
        TypeInNextFileDialog(material.Dir, names);
        QTest::mouseClick(form->Button6, Qt::LeftButton);
        for (const QString& name : names)
            rows.push_back({name, material.Lyrics.at(name)});
        // The picture under m3's lyrics name is named, with the reason, each
        // time m3 is added; nothing else is said.
        const QString said = Said(from);
        const QString picture = material.Dir + QStringLiteral("/m3.lrc is not used");
        if (said.count(picture) != (names.contains(QStringLiteral("m3.wav")) ? 1 : 0) ||
            (!said.isEmpty() && !said.contains(QStringLiteral("not text"))) ||
            ShownTexts(messages).mid(from).size() != said.count(picture))
            seq.Broken(QStringLiteral("adding %1, and: %2").arg(names.join(QLatin1Char(',')), said));
        return names.join(QLatin1Char(','));
    }

    int SelectAny()
    {
        const int row = seq.Pick(static_cast<int>(rows.size()));
        form->Lv2->clearSelection();
        form->Lv2->setCurrentItem(form->Lv2->topLevelItem(row));
        form->Lv2->topLevelItem(row)->setSelected(true);
        return row;
    }

    QString Move(QPushButton* button, int by)
    {
        const int row = SelectAny();
        QTest::mouseClick(button, Qt::LeftButton);
        const int to = row + by;
        if (to >= 0 && to < static_cast<int>(rows.size())) {
            std::swap(rows[static_cast<std::size_t>(row)], rows[static_cast<std::size_t>(to)]);
            if (form->Lv2->currentItem() != form->Lv2->topLevelItem(to))
                seq.Broken(QStringLiteral("the row moved is not the one selected"));
        }
        return QString::number(row + 1);
    }

    // The book is made; the player reads its music in the list's order, the
    // settings keep the list with each row's lyrics, and the slideshow wizard
    // brings it back without a word.
    QString MakeBook()
    {
        while (form->BitBtn6->isVisible())
            QTest::mouseClick(form->BitBtn6, Qt::LeftButton);
        const QString target = MakeTestDir(QStringLiteral("bookmusicout")) + QStringLiteral("/book.exe");
        form->ChooseSaveFile = [target](const QString&, const QString&) { return target; };
        const qsizetype from = messages.Shown.size();
        QTest::mouseClick(form->BitBtn5, Qt::LeftButton);
        seq.Ended = true;
        if (ShownTexts(messages).mid(from) != QStringList{GeneratedDoneText(QString::fromUtf8(BookDoneText), target)}) {
            seq.Broken(QStringLiteral("making the book: ") + Said(from));
            return target;
        }
        QByteArray output;
        if (RunProgram(ProgramFolder() + BookStubLayout.StubName, {target}, &output) != 0)
            seq.Broken(QStringLiteral("the player refused the book: ") + QString::fromUtf8(output));
        QStringList music{QStringLiteral("Music: %1").arg(rows.size())};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QFileInfo file(material.Dir + QLatin1Char('/') + rows[i].Name);
            music << QStringLiteral("Music %1: .%2, %3 bytes").arg(i + 1).arg(file.suffix()).arg(file.size());
        }
        const QString printed = QString::fromUtf8(output);
        if (!printed.contains(music.join(QLatin1Char('\n')) + QLatin1Char('\n')))
            seq.Broken(QStringLiteral("the player reads:\n%1\nnot:\n%2").arg(printed, music.join(QLatin1Char('\n'))));
        const QString section = ApplicationTitle();
        if (ReadRegInt(section, QStringLiteral("MusicCnt"), -1) != static_cast<int>(rows.size()))
            seq.Broken(QStringLiteral("the settings keep %1 music").arg(ReadRegInt(section, QStringLiteral("MusicCnt"), -1)));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QString kept = ReadRegString(section, QStringLiteral("MusicLrc%1").arg(i), QString());
            if (ReadRegString(section, QStringLiteral("Music%1").arg(i), QString()) != material.Dir + "/" + rows[i].Name ||
                kept != rows[i].Lyrics)
                seq.Broken(QStringLiteral("the settings keep row %1 with the lyrics \"%2\"").arg(i + 1).arg(kept));
        }
        const qsizetype before = messages.Shown.size();
        TForm8 slideshow;
        if (!Said(before).isEmpty())
            seq.Broken(QStringLiteral("the slideshow wizard said: ") + Said(before));
        QStringList brought, expected;
        for (int i = 0; i < slideshow.Lv2->topLevelItemCount(); ++i)
            brought << slideshow.Lv2->topLevelItem(i)->text(0) + QLatin1Char('|') + slideshow.Lv2->topLevelItem(i)->text(2);
        for (const Row& row : rows)
            expected << row.Name + QLatin1Char('|') + row.Lyrics;
        if (brought != expected)
            seq.Broken(QStringLiteral("the slideshow wizard brings back %1").arg(brought.join(QStringLiteral(", "))));
        return target;
    }

    QString Check()
    {
        for (const auto& [name, bytes] : usersFiles)
            if (ReadTestFile(material.Dir + "/" + name) != bytes)
                return name + QStringLiteral(" changed");
        if (seq.Ended)
            return QString();
        QStringList shown, expected;
        for (int i = 0; i < form->Lv2->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = form->Lv2->topLevelItem(i);
            shown << item->text(1) + item->text(0) + QLatin1Char('|') + item->text(2);
        }
        for (const Row& row : rows)
            expected << material.Dir + QLatin1Char('/') + row.Name + QLatin1Char('|') + row.Lyrics;
        if (shown != expected)
            return QStringLiteral("the list holds %1").arg(shown.join(QStringLiteral(", ")));
        return QString();
    }

    std::vector<TUserStep> Steps()
    {
        auto some = [this] { return !rows.empty(); };
        return {
            {"Add...", 4, {}, [this] { return Add(); }},
            {"Remove", 2, some, [this] {
                 const int row = SelectAny();
                 QTest::mouseClick(form->Button7, Qt::LeftButton);
                 rows.erase(rows.begin() + row);
                 return QString::number(row + 1);
             }},
            {"Up", 2, some, [this] { return Move(form->Button8, -1); }},
            {"Down", 2, some, [this] { return Move(form->Button9, 1); }},
            {"Next, then Previous", 1, {}, [this] {
                 QTest::mouseClick(form->BitBtn6, Qt::LeftButton);
                 QTest::mouseClick(form->BitBtn8, Qt::LeftButton);
                 return QString();
             }},
            {"make the book", 2, [this] { return seq.Log.size() >= 6; }, [this] { return MakeBook(); }},
        };
    }
};

} // namespace

// The book's music list, step by step in any order: it holds the music the
// user added (again and again), in the order the user moved it; each row
// carries the lyrics beside its music, none where the file under the lyrics
// name is no lyrics, which is named each time that music is added; the book
// the player reads holds the music in that order, and the list the other
// wizards bring back holds no file that is no lyrics, without a word there.
TEST(BookMusicSequences, KeepTheirPromisesAfterEveryStep)
{
    RunSequences<BookMusicRun>(12, 16);
}
