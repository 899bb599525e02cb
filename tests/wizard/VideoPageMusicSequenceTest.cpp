// The enhanced video page's music and lyrics over a user's steps in any
// order: a music browsed, typed key by key (with the box left on the way at
// its folder) or picked from the box's history brings its own lyrics or
// none; a refused lyric file is named once each time its music or it is
// taken, never at a keystroke; a folder is never taken for a music.
#include "album/AlbumModel.h"
#include "album/Settings.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/WizardSettings.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/media/LyricTestSupport.h"
#include "tests/media/UserSequence.h"
#include "tests/wizard/VideoPageAlbum.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageVideo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Three songs of two seconds: A with its LRC, B without lyrics, D with a
// picture under its lyrics name; and an LRC of lyrics alone.
struct VideoMusicMaterial {
    QString Dir;
    VideoMusicMaterial() : Dir(MakeTestDir(QStringLiteral("videomusicseq")))
    {
        for (const char* song : {"songA.wav", "songB.wav", "songD.wav"})
            EXPECT_TRUE(WriteTestFile(Dir + QLatin1Char('/') + QLatin1String(song), MakeTestWavBytes(2000)));
        EXPECT_TRUE(WriteTestFile(Dir + QStringLiteral("/songA.lrc"), "[00:00.30]Song A\r\n"));
        EXPECT_TRUE(WriteTestFile(Dir + QStringLiteral("/extra.lrc"), "[00:01.20]Extra\r\n"));
        EXPECT_TRUE(WriteTestFile(Dir + QStringLiteral("/songD.lrc"), PngBytes()));
    }
};

struct VideoMusicRun {
    TUserSequence& seq;
    ScriptedMessages messages;
    LyricRefusalMessages refusals;
    const VideoMusicMaterial& material;
    std::map<QString, QByteArray> usersFiles;
    TEnhancedDocument doc;
    TWizardSettings settings;
    std::optional<VideoPageAlbum> album;
    std::unique_ptr<TForm21> form;
    TWizardPageVideo* page = nullptr;
    QString chosen;  // what the next file dialog answers
    // The model: the music box's text, the lyrics box, its tick and the music's.
    QString music;
    QString lyrics;
    bool showLyrics = false;
    bool withMusic = false;

    static const VideoMusicMaterial& Material()
    {
        static const VideoMusicMaterial material;
        return material;
    }

    explicit VideoMusicRun(TUserSequence& sequence) : seq(sequence), material(Material())
    {
        for (const QString& name : QDir(material.Dir).entryList(QDir::Files))
            usersFiles[name] = ReadTestFile(material.Dir + QLatin1Char('/') + name);
        // The box's history holds only what this run browsed.
        WriteRegString(QStringLiteral("History"), QStringLiteral("ComboBox24_Count"), QStringLiteral("0"));
        // The album lasts about as long as the songs: choosing one asks nothing more.
        album.emplace(doc, settings, QStringLiteral("1 s"));
        form = std::make_unique<TForm21>();
        form->SetModel(&doc, &settings);
        page = form->VideoPage;
        page->ChooseMusicFile = [this](const QString&, const QString&) { return chosen; };
        page->ChooseLyricsFile = page->ChooseMusicFile;
        page->RunSoundSynthesisTool = nullptr;
        form->show();
        form->ShowPage(14);
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        music = page->ComboBox24->currentText();
        lyrics = page->Edit14->text();
        showLyrics = page->Ck30->isChecked();
        withMusic = page->CheckBox20->isChecked();
    }

    QString File(const QString& name) const { return material.Dir + QLatin1Char('/') + name; }

    // What the step said, from message from on: the picture under a lyrics
    // name once, or nothing.
    void Said(qsizetype from, const QString& picture)
    {
        const QString said = ShownTexts(messages).mid(from).join(QStringLiteral(" | "));
        if (picture.isEmpty()) {
            if (!said.isEmpty())
                seq.Broken("unexpected message: " + said);
        } else if (said.count(picture + QStringLiteral(" is not used")) != 1
                   || said.count(QStringLiteral(" | ")) != 0) {
            seq.Broken("the picture under a lyrics name was not named once, alone: " + said);
        }
    }

    // The model after the music file was taken: its own lyrics, or none.
    void MusicTaken(const QString& file, qsizetype from)
    {
        music = file;
        withMusic = true;
        const bool own = QFileInfo(file).completeBaseName() == QLatin1String("songA");
        lyrics = own ? File(QStringLiteral("songA.lrc")) : QString();
        showLyrics = own;
        Said(from, QFileInfo(file).completeBaseName() == QLatin1String("songD") ? File(QStringLiteral("songD.lrc"))
                                                                               : QString());
    }

    // The user clicks into the box before typing.
    static void Enter(QWidget* box)
    {
        box->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }

    // The user leaves the box with Tab; where the window has no keys
    // (offscreen) the box is told it lost them, as Tab would.
    static void Leave(QWidget* box)
    {
        if (box->hasFocus()) {
            QTest::keyClick(box, Qt::Key_Tab);
        } else {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            auto* combo = qobject_cast<QComboBox*>(box);
            QCoreApplication::sendEvent(combo ? combo->lineEdit() : box, &out);
        }
        QCoreApplication::processEvents();
    }

    QString BrowseMusic(const QString& song)
    {
        const qsizetype from = messages.Shown.size();
        chosen = File(song);
        QTest::mouseClick(page->BitBtn65, Qt::LeftButton);
        MusicTaken(chosen, from);
        return song;
    }

    // Key by key over what the box holds.
    void TypeOver(const QString& text)
    {
        QLineEdit* line = page->ComboBox24->lineEdit();
        Enter(page->ComboBox24);
        line->selectAll();
        QTest::keyClick(page->ComboBox24, Qt::Key_Delete);
        QTest::keyClicks(page->ComboBox24, text);
        // A file of the history the box completes the name to is put aside, as the user would.
        if (line->hasSelectedText())
            QTest::keyClick(page->ComboBox24, Qt::Key_Delete);
    }

    // Typed and left once at the folder on the way, which is no music: it is
    // refused there, named with the reason, and the page keeps its music with
    // its lyrics and their tick; then typed whole and left again.
    QString TypeMusic(const QString& song)
    {
        const qsizetype from = messages.Shown.size();
        TypeOver(material.Dir);
        Leave(page->ComboBox24);
        const QStringList said = ShownTexts(messages).mid(from);
        if (said.size() != 1
            || !said[0].contains(QDir::toNativeSeparators(material.Dir) + QStringLiteral(": it is a folder, not a file")))
            seq.Broken("the folder typed on the way was not refused once, by name: " + said.join(QStringLiteral(" | ")));
        if (page->ComboBox24->currentText() != music || page->Edit14->text() != lyrics
            || page->Ck30->isChecked() != showLyrics || page->CheckBox20->isChecked() != withMusic)
            seq.Broken("the folder typed on the way was taken, or changed the lyrics");
        TypeOver(File(song));
        const qsizetype whole = messages.Shown.size();
        Leave(page->ComboBox24);
        if (page->ComboBox24->currentText() != File(song))
            seq.Broken("the box shows " + page->ComboBox24->currentText());
        MusicTaken(File(song), whole);
        return song;
    }

    // An arrow key on the box picks the next or the previous file of its history.
    QString PickFromHistory()
    {
        const qsizetype from = messages.Shown.size();
        const QString before = page->ComboBox24->currentText();
        const bool down = seq.Pick(2) == 0;
        QTest::keyClick(page->ComboBox24, down ? Qt::Key_Down : Qt::Key_Up);
        QCoreApplication::processEvents();
        const QString picked = page->ComboBox24->currentText();
        if (picked == before) {
            Said(from, QString());
            return QStringLiteral("%1: nothing to pick").arg(down ? "down" : "up");
        }
        if (QFileInfo(picked).absolutePath() != QFileInfo(material.Dir).absoluteFilePath())
            seq.Broken("the history holds " + picked);
        MusicTaken(picked, from);
        return QFileInfo(picked).fileName();
    }

    QString BrowseLyrics(const QString& name)
    {
        const qsizetype from = messages.Shown.size();
        chosen = File(name);
        QTest::mouseClick(page->BitBtn69, Qt::LeftButton);
        const bool picture = name == QLatin1String("songD.lrc");
        if (!picture) {
            lyrics = chosen;
            showLyrics = true;
        }
        Said(from, picture ? chosen : QString());
        return name;
    }

    QString TypeLyrics(const QString& name)
    {
        const qsizetype from = messages.Shown.size();
        Enter(page->Edit14);
        page->Edit14->selectAll();
        QTest::keyClick(page->Edit14, Qt::Key_Delete);
        QTest::keyClicks(page->Edit14, File(name));
        Leave(page->Edit14);
        const bool picture = name == QLatin1String("songD.lrc");
        if (!picture) {
            lyrics = File(name);
            showLyrics = true;
        }
        // A refused file typed leaves the box as it was.
        Said(from, picture ? File(name) : QString());
        return name;
    }

    // Previous, then Next until the video page is back; without a music the
    // page offers the sound synthesis tool as it comes, which is declined.
    QString BackAndAgain()
    {
        messages.Queue(MsgResult::No);
        QTest::mouseClick(form->BitBtn66, Qt::LeftButton);
        const qsizetype from = messages.Shown.size();
        QCoreApplication::processEvents();
        for (int n = 0; n < 6 && !form->BkPanel14->isVisible(); ++n) {
            for (QPushButton* next : form->findChildren<QPushButton*>()) {
                if (next->isVisible() && next->text() == QLatin1String("&Next")) {
                    QTest::mouseClick(next, Qt::LeftButton);
                    QCoreApplication::processEvents();
                    break;
                }
            }
        }
        if (!form->BkPanel14->isVisible())
            seq.Broken("the video page did not come back");
        QStringList said = ShownTexts(messages).mid(from);
        said.removeIf([](const QString& text) { return text.contains(QStringLiteral("\"Sound synthesis tool\"")); });
        if (!said.isEmpty())
            seq.Broken("unexpected message: " + said.join(QStringLiteral(" | ")));
        const bool offered = messages.Answers.isEmpty();
        messages.Answers.clear();
        return offered ? QStringLiteral("the sound synthesis tool offered, declined") : QString();
    }

    QString Check()
    {
        for (const QString& name : QDir(material.Dir).entryList(QDir::Files))
            if (!usersFiles.count(name) || ReadTestFile(File(name)) != usersFiles.at(name))
                return name + QStringLiteral(" is not as the user left it");
        if (page->ComboBox24->currentText() != music || page->Edit13->text() != music)
            return QStringLiteral("the music box shows %1 (%2), not %3")
                .arg(page->ComboBox24->currentText(), page->Edit13->text(), music);
        if (page->CheckBox20->isChecked() != withMusic)
            return QStringLiteral("the music is %1").arg(withMusic ? "unticked" : "ticked");
        if (page->Edit14->text() != lyrics)
            return QStringLiteral("the lyrics box holds \"%1\", not \"%2\"").arg(page->Edit14->text(), lyrics);
        if (page->Ck30->isChecked() != showLyrics)
            return QStringLiteral("the lyrics are %1").arg(page->Ck30->isChecked() ? "ticked" : "unticked");
        if (settings.Edit13 != music || settings.Edit14 != lyrics)
            return QStringLiteral("the settings hold %1 and %2").arg(settings.Edit13, settings.Edit14);
        return QString();
    }

    std::vector<TUserStep> Steps()
    {
        const std::vector<QString> songs = {QStringLiteral("songA.wav"), QStringLiteral("songB.wav"),
                                            QStringLiteral("songD.wav")};
        const std::vector<QString> lyricFiles = {QStringLiteral("extra.lrc"), QStringLiteral("songA.lrc"),
                                                 QStringLiteral("songD.lrc")};
        return {
            {"browse the music", 3, {}, [this, songs] { return BrowseMusic(seq.PickOf(songs)); }},
            {"type the music's path", 4, {}, [this, songs] { return TypeMusic(seq.PickOf(songs)); }},
            {"pick a music from the history", 2, [this] { return page->ComboBox24->count() > 0; },
             [this] { return PickFromHistory(); }},
            {"browse the lyrics", 2, {}, [this, lyricFiles] { return BrowseLyrics(seq.PickOf(lyricFiles)); }},
            {"type the lyrics' path", 2, {}, [this, lyricFiles] { return TypeLyrics(seq.PickOf(lyricFiles)); }},
            {"back a page and again", 1, {}, [this] { return BackAndAgain(); }},
        };
    }
};

} // namespace

TEST(VideoPageMusicSequences, KeepTheirPromisesAfterEveryStep)
{
    RunSequences<VideoMusicRun>(12, 14);
}
