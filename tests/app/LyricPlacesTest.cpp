// Every place that finds a music's lyrics or takes a lyric file the user
// chooses keeps one rule (TakeLyricFile): a file that is no lyrics the program
// reads - a picture under the music's own ".lrc" name, a ".qzklok" holding
// text - is refused there and neither taken as the music's lyrics nor written
// into. Where the user chose the file, or the music it belongs to, they are
// told which file and why, each time; where a kept list brings it back, in a
// tool where the user did not choose it, nothing is said.
#include "album/AlbumModel.h"
#include "album/Settings.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/WizardSettings.h"
#include "flashwizard/TForm43.h"
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/LyricLookup.h"
#include "media/LyricsPreview.h"
#include "media/MusicPreparation.h"
#include "media/TForm14.h"
#include "media/TForm16.h"
#include "media/TForm38.h"
#include "media/TForm42.h"
#include "media/TForm57.h"
#include "media/TForm64.h"
#include "media/TForm73.h"
#include "media/TqzWaveMix.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "slideshow/BookPackage.h"
#include "slideshow/TForm17.h"
#include "slideshow/TForm26.h"
#include "slideshow/TForm8.h"
#include "tests/TestSupport.h"
#include "tests/media/LyricTestSupport.h"
#include "tests/media/VideoMusicTestSupport.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPages.h"
#include "wizard/WizardPageVideo.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// A music file whose lyrics beside it are no lyrics: a PNG picture under its
// ".lrc" name (and its ".lrc1not" name), and text under its ".qzklok" name.
struct PlaceRun {
    QString Dir;
    QString Music, Picture, TextKaraoke, PictureNot;
    explicit PlaceRun(const QString& dir) : Dir(dir)
    {
        Music = dir + QStringLiteral("/song.mp3");
        Picture = dir + QStringLiteral("/song.lrc");
        TextKaraoke = dir + QStringLiteral("/song.qzklok");
        PictureNot = dir + QStringLiteral("/song.lrc1not");
        EXPECT_TRUE(WriteTestFile(Music, MakeTestMp3Bytes(40)));
        EXPECT_TRUE(WriteTestFile(Picture, PngBytes()));
        EXPECT_TRUE(WriteTestFile(PictureNot, PngBytes()));
        EXPECT_TRUE(WriteTestFile(TextKaraoke, "[00:01.00]words, not karaoke"));
        EXPECT_TRUE(WriteTestFile(dir + QStringLiteral("/sound.wav"), MakeTestWavBytes(500)));
    }
    // A new working copy of the sound, as the sound synthesis tool makes one
    // for each sound added (and removes it when it closes).
    QString WorkingCopy()
    {
        const QString copy = Dir + QStringLiteral("/work%1.wav").arg(++copies);
        EXPECT_TRUE(WriteTestFile(copy, MakeTestWavBytes(500)));
        return copy;
    }
    int copies = 0;
};

// One place: the sources it stands for, what the user does there with such a
// file (found beside the music, or chosen), and what the place then holds as
// the lyrics; the files the user must hear of, each once, every time (none
// where a kept list brings them back).
struct LyricPlace {
    const char* Name;
    std::vector<const char*> Sources;
    std::function<QString(PlaceRun&)> Take;
    std::vector<QString (*)(const PlaceRun&)> Named;
};

QString PictureOf(const PlaceRun& run) { return run.Picture; }
QString TextKaraokeOf(const PlaceRun& run) { return run.TextKaraoke; }
QString PictureNotOf(const PlaceRun& run) { return run.PictureNot; }

// The next open dialog shows the file's folder and takes its name, as the user types it.
void ChooseInTheDialog(const QString& file)
{
    TypeInNextFileDialog(QFileInfo(file).absolutePath(), {QFileInfo(file).fileName()});
}

// The music-joining tools' lists (MP3 join, music merge): the music added,
// and the lyrics of what its row then holds.
template <typename Tool>
QString MusicAdded(PlaceRun& run)
{
    Tool form;
    form.AddFiles({run.Music});
    return form.ListView1->Cell(0, 1);
}

// A sound in the list, the picture chosen as its lyrics.
template <typename Tool>
QString LyricsSet(PlaceRun& run)
{
    Tool form;
    form.AddFiles({run.Dir + QStringLiteral("/sound.wav")});
    form.ListView1->Select(0);
    ChooseInTheDialog(run.Picture);
    form.Button5Click();
    return form.ListView1->Cell(0, 1);
}

// The music list the slideshow and book wizards keep in the settings from
// the last time, the picture as the music's lyrics; what read gives of it,
// the settings cleared again.
QString KeptInTheSettings(PlaceRun& run, const std::function<QString()>& read)
{
    const QString section = ApplicationTitle();
    WriteRegInt(section, QStringLiteral("MusicCnt"), 1);
    WriteRegString(section, QStringLiteral("Music0"), run.Music);
    WriteRegString(section, QStringLiteral("MusicLrc0"), run.Picture);
    const QString lyrics = read();
    WriteRegInt(section, QStringLiteral("MusicCnt"), 0);
    return lyrics;
}

const std::vector<LyricPlace>& LyricPlaces()
{
    static const std::vector<LyricPlace> places = {
        {"the lyrics lookup", {"media/LyricLookup.cpp"},
         [](PlaceRun& run) { return FindLyricsFile(run.Music, QString(), TLyricLookup::Slideshow); },
         {TextKaraokeOf, PictureOf}},
        {"sound synthesis tool: a sound added", {"media/WaveMix.cpp"},
         [](PlaceRun& run) {
             TqzWaveMix form;
             QString error;
             TWaveMixPlacement placement;
             placement.StartText = QStringLiteral("0");
             EXPECT_TRUE(form.Session.AddSound(run.Music, run.WorkingCopy(), {}, placement, error))
                 << error.toStdString();
             return form.Session.LyricFiles.value(0);
         },
         {TextKaraokeOf, PictureOf}},
        {"sound synthesis tool: lyrics set", {"media/TqzWaveMix.cpp"},
         [](PlaceRun& run) {
             TqzWaveMix form;
             QString error;
             TWaveMixPlacement placement;
             placement.StartText = QStringLiteral("0");
             EXPECT_TRUE(form.Session.AddSound(run.Dir + QStringLiteral("/sound.wav"), run.WorkingCopy(), {}, placement, error));
             form.ListView1->addTopLevelItem(new QTreeWidgetItem(form.Session.Row(0)));
             form.ListView1->topLevelItem(0)->setSelected(true);
             ChooseInTheDialog(run.Picture);
             form.LyricsMenu->actions().first()->trigger();
             return form.Session.LyricFiles.value(0);
         },
         {PictureOf}},
        {"slideshow music page: music added", {"slideshow/TForm8_Music.cpp"},
         [](PlaceRun& run) {
             TForm8 form;
             form.AddMusicFiles({run.Music});
             return form.Lv2->topLevelItem(0)->text(2);
         },
         {TextKaraokeOf, PictureOf}},
        {"slideshow music page: lyrics set", {"slideshow/TForm8_Music.cpp"},
         [](PlaceRun& run) {
             TForm8 form;
             auto* row = new QTreeWidgetItem(form.Lv2, {QStringLiteral("sound.wav"), run.Dir + QLatin1Char('/'), QString()});
             form.Lv2->setCurrentItem(row);
             row->setSelected(true);
             ChooseInTheDialog(run.Picture);
             form.N2Click();
             return row->text(2);
         },
         {PictureOf}},
        {"slideshow video page: music chosen", {"slideshow/TForm8_Output.cpp"},
         [](PlaceRun& run) {
             TForm8 form;
             form.SetVideoMusic(run.Music);
             return form.Edit14->text();
         },
         {TextKaraokeOf, PictureOf}},
        {"slideshow video page: lyrics chosen", {"slideshow/TForm8_Output.cpp"},
         [](PlaceRun& run) {
             TForm8 form;
             ChooseInTheDialog(run.Picture);
             form.BitBtn11Click();
             return form.Edit14->text();
         },
         {PictureOf}},
        {"pan-and-zoom video: music chosen", {"slideshow/TForm26.cpp"},
         [](PlaceRun& run) {
             TForm26 form;
             form.ChooseOpenFile = [&run](const QString&) { return run.Music; };
             form.BitBtn10Click();
             return form.Edit14->text();
         },
         {PictureOf}},
        {"pan-and-zoom video: lyrics chosen", {"slideshow/TForm26.cpp"},
         [](PlaceRun& run) {
             TForm26 form;
             form.ChooseOpenFile = [&run](const QString&) { return run.Picture; };
             form.BitBtn11Click();
             return form.Edit14->text();
         },
         {PictureOf}},
        {"enhanced wizard music page: music added", {"wizard/WizardPageMusic.cpp"},
         [](PlaceRun& run) {
             TEnhancedDocument document;
             TWizardSettings settings;
             TForm21 form;
             form.SetModel(&document, &settings);
             form.Pages->ChooseFiles = [&run](const QString&, const QString&) { return QStringList{run.Music}; };
             form.Pages->Button6Click();
             return document.Lv2.empty() ? QStringLiteral("no row") : document.Lv2[0].Lyrics;
         },
         {PictureNotOf, TextKaraokeOf, PictureOf}},
        {"enhanced wizard music page: lyrics set", {"wizard/WizardPageMusic.cpp"},
         [](PlaceRun& run) {
             TEnhancedDocument document;
             document.Lv2 = {TMusicRow{QStringLiteral("sound.wav"), run.Dir + QLatin1Char('/'), QString()}};
             TWizardSettings settings;
             TForm21 form;
             form.SetModel(&document, &settings);
             form.Pages->ShowMusicList(0);
             form.Pages->ChooseFile = [&run](const QString&, const QString&) { return run.Picture; };
             form.Pages->N2Click();
             return document.Lv2[0].Lyrics;
         },
         {PictureOf}},
        {"enhanced wizard video page: music chosen", {"wizard/WizardPageVideo.cpp"},
         [](PlaceRun& run) {
             TEnhancedDocument document;
             TWizardSettings settings;
             TForm21 form;
             form.SetModel(&document, &settings);
             form.VideoPage->ChooseMusicFile = [&run](const QString&, const QString&) { return run.Music; };
             form.VideoPage->RunSoundSynthesisTool = nullptr;
             form.VideoPage->BitBtn65Click();
             return form.VideoPage->Edit14->text();
         },
         {TextKaraokeOf, PictureOf}},
        {"enhanced wizard video page: lyrics chosen", {"wizard/WizardPageVideo.cpp"},
         [](PlaceRun& run) {
             TEnhancedDocument document;
             TWizardSettings settings;
             TForm21 form;
             form.SetModel(&document, &settings);
             form.VideoPage->ChooseLyricsFile = [&run](const QString&, const QString&) { return run.Picture; };
             form.VideoPage->BitBtn69->click();
             return form.VideoPage->Edit14->text();
         },
         {PictureOf}},
        {"book wizard: music added", {"slideshow/TForm17.cpp", "slideshow/BookPackage.cpp"},
         [](PlaceRun& run) {
             TForm17 form;
             TypeInNextFileDialog(run.Dir, {QFileInfo(run.Music).fileName()});
             form.Button6Click();
             return form.Lv2->topLevelItemCount() ? form.Lv2->topLevelItem(0)->text(2) : QStringLiteral("no row");
         },
         {PictureOf}},
        {"slideshow wizard: the music list kept from the last time", {"slideshow/TForm8.cpp"},
         [](PlaceRun& run) {
             return KeptInTheSettings(run, [] {
                 TForm8 form;
                 return form.Lv2->topLevelItemCount() ? form.Lv2->topLevelItem(0)->text(2) : QString();
             });
         },
         {}},
        {"book wizard: the music list kept from the last time", {"slideshow/BookPackage.cpp"},
         [](PlaceRun& run) {
             return KeptInTheSettings(run, [] {
                 TBookWizardSettings settings;
                 settings.ReadRegistry(ProgramFolder());
                 return settings.Music.empty() ? QString() : settings.Music.front().Lyrics;
             });
         },
         {}},
        {"enhanced wizard: a template's music list", {"wizard/TForm21_TempletLoad.cpp"},
         [](PlaceRun& run) {
             const QString templet = run.Dir + QStringLiteral("/music.albumtemplet");
             EXPECT_TRUE(WriteTestFile(templet, QStringLiteral("[RadedoVIV]\r\nMusicCount=1\r\nMusic0File=song.mp3\r\n"
                                                               "Music0Path=%1/\r\nMusic0LRC=%2\r\n")
                                                    .arg(run.Dir, run.Picture)
                                                    .toUtf8()));
             TEnhancedDocument document;
             document.SetPhotos({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
             TWizardSettings settings;
             TForm21 form;
             form.LocateFile = [](const QString&, const QString&) { return QString(); };
             form.SetModel(&document, &settings);
             form.LoadSet(templet);
             return document.Lv2.empty() ? QString() : document.Lv2.front().Lyrics;
         },
         {}},
        {"enhanced wizard: the list's music taken for the video", {"wizard/TForm21_TempletLoad.cpp"},
         [](PlaceRun& run) {
             TEnhancedDocument document;
             document.Lv2 = {TMusicRow{QStringLiteral("song.mp3"), run.Dir + QLatin1Char('/'), run.Picture}};
             TWizardSettings settings;
             TForm21 form;
             form.SetModel(&document, &settings);
             form.TakeListMusicForVideo();
             return settings.Edit14;
         },
         {}},
        {"Flash wizard music page: music added", {"flashwizard/TForm43_Pages.cpp", "flashwizard/TForm43.cpp"},
         [](PlaceRun& run) {
             TForm43 form(nullptr, {QStringLiteral("a")});
             form.AddMusicFiles({run.Music});
             return form.Model.Lv2.empty() ? QStringLiteral("no row") : form.Model.Lv2[0].SubItem(1);
         },
         {PictureOf}},
        {"Flash wizard music page: lyrics set", {"flashwizard/TForm43_Pages.cpp"},
         [](PlaceRun& run) {
             TForm43 form(nullptr, {QStringLiteral("a")});
             form.AddMusicFiles({run.Dir + QStringLiteral("/sound.wav")});
             form.Lv2->topLevelItem(0)->setSelected(true);
             form.Lv2->setCurrentItem(form.Lv2->topLevelItem(0));
             form.ChooseOpenFiles = [&run](const QString&, const QString&, bool, const QString&) {
                 return QStringList{run.Picture};
             };
             form.N2Click();
             return form.Model.Lv2[0].SubItem(1);
         },
         {PictureOf}},
        {"MP3 join: music added", {"media/TForm16.cpp"}, MusicAdded<TForm16>, {PictureOf}},
        {"MP3 join: lyrics set", {"media/TForm16.cpp"}, LyricsSet<TForm16>, {PictureOf}},
        {"music merge: music added", {"media/TForm42.cpp"}, MusicAdded<TForm42>, {TextKaraokeOf, PictureOf}},
        {"music merge: lyrics set", {"media/TForm42.cpp"}, LyricsSet<TForm42>, {PictureOf}},
        {"lyrics file dialog", {"media/TForm38.cpp"},
         [](PlaceRun& run) {
             TForm38 form;
             form.Edit1->setText(run.Picture);
             form.BitBtn2Click();
             return form.result() == QDialog::Accepted ? form.Edit1->text() : QString();
         },
         {PictureOf}},
        {"lyric editor", {"media/TForm14.cpp"},
         [](PlaceRun& run) {
             TForm14 form;
             form.ChooseFile = [&run](QWidget*, const QString&, const QString&, bool, const QString&) { return run.Picture; };
             form.Button2Click();
             return form.LRCLV->topLevelItemCount() > 0 ? run.Picture : QString();
         },
         {PictureOf}},
        {"karaoke grid editor", {"media/TForm57.cpp"},
         [](PlaceRun& run) {
             TForm57 form;
             form.ChooseFile = [&run](QWidget*, const QString&, const QString&, bool, const QString&) {
                 return run.TextKaraoke;
             };
             form.LoadClick();
             return form.OpenedFile;
         },
         {TextKaraokeOf}},
        {"easy karaoke wizard: music chosen", {"media/TForm64.cpp"},
         [](PlaceRun& run) {
             TForm64 form;
             form.ChooseFile = [&run](QWidget*, const QString&, const QString&, bool, const QString&) { return run.Music; };
             form.BrowseClick();
             return form.LyricsReadFrom;
         },
         {PictureOf}},
        {"easy karaoke wizard: lyrics read", {"media/TForm64.cpp"},
         [](PlaceRun& run) {
             TForm64 form;
             form.ChooseFile = [&run](QWidget*, const QString&, const QString&, bool, const QString&) { return run.Picture; };
             form.ReadLrcClick();
             return form.LyricsReadFrom;
         },
         {PictureOf}},
        {"karaoke to LRC", {"media/TForm73.cpp"},
         [](PlaceRun& run) {
             TForm73 form;
             form.Edit1->setText(run.TextKaraoke);
             form.ChooseFile = [&run](QWidget*, const QString&, const QString&, bool, const QString&) {
                 return run.Dir + QStringLiteral("/out.lrc");
             };
             form.BitBtn2Click();
             return QFileInfo::exists(run.Dir + QStringLiteral("/out.lrc")) ? run.TextKaraoke : QString();
         },
         {TextKaraokeOf}},
        {"lyrics sync before a video", {"media/LyricsPreview.cpp", "media/MusicPreparation.cpp"},
         [](PlaceRun& run) {
             bool previewed = false;
             RegisterLyricsPreview([&previewed](QWidget*, const QString&, const QString&, TLyricsPreviewAnswer& answer) {
                 previewed = true;
                 answer.StartOffsetMs = 0;
                 answer.OffsetMs = 500;
                 return true;
             });
             QString lyrics = run.Picture;
             OfferLyricsSync(nullptr, run.Music, lyrics);
             RegisterLyricsPreview({});
             // Nothing offered, nothing saved: what is taken is the offset written.
             TLyricsOffsetSave saved;
             QString again = run.Picture;
             saved = SaveLyricsOffset(again, 500);
             return previewed || saved.Saved ? run.Picture : QString();
         },
         {PictureOf}},
    };
    return places;
}

} // namespace

// Each place, used as the user uses it, twice over, takes nothing and leaves
// the file as it was; each time, it names the file once with the reason
// where the user chose it or its music, and says nothing where a kept list
// brings it back.
TEST(LyricPlaces, EveryPlaceRefusesAFileThatIsNoLyrics)
{
    for (const LyricPlace& place : LyricPlaces()) {
        SCOPED_TRACE(place.Name);
        ScriptedMessages messages;
        LyricRefusalMessages refusals;
        NewAlbumModel();
        PlaceRun run(MakeTestDir(QStringLiteral("lyricplace")));
        const std::map<QString, QByteArray> before{{run.Picture, ReadTestFile(run.Picture)},
                                                   {run.TextKaraoke, ReadTestFile(run.TextKaraoke)}};
        for (const char* time : {"the first time", "again"}) {
            SCOPED_TRACE(time);
            const qsizetype from = messages.Shown.size();
            const QString taken = place.Take(run);
            for (const QString& refused : {run.Picture, run.TextKaraoke, run.PictureNot})
                EXPECT_NE(QFileInfo(taken).absoluteFilePath().toStdString(),
                          QFileInfo(refused).absoluteFilePath().toStdString())
                    << "taken as the lyrics";
            const QString shown = ShownTexts(messages).mid(from).join(QStringLiteral(" | "));
            for (auto named : place.Named) {
                const QString file = named(run);
                // The file's whole name, not the start of a longer one.
                const QRegularExpression name(QRegularExpression::escape(file) + QStringLiteral("(?![\\w.])"));
                EXPECT_EQ(shown.count(name), 1)
                    << file.toStdString() << " not named once in: " << shown.toStdString();
            }
            if (place.Named.empty()) {
                EXPECT_EQ(shown.toStdString(), "") << "named in a tool where the user did not choose it";
            } else {
                EXPECT_TRUE(shown.contains(QStringLiteral("not text")) ||
                            shown.contains(QStringLiteral("no karaoke lyrics file")))
                    << shown.toStdString();
            }
        }
        for (const auto& [file, bytes] : before)
            EXPECT_EQ(ReadTestFile(file), bytes) << file.toStdString();
        EXPECT_TRUE(QDir(run.Dir).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty());
    }
}

// Every source that finds a music's lyrics or lets the user choose a lyric
// file is a place of the list above, and keeps the one rule. A source that
// starts finding or taking lyrics is named here until it is put in the list.
TEST(LyricPlaces, EveryPlaceThatFindsOrTakesLyricsIsInTheList)
{
    QSet<QString> listed;
    for (const LyricPlace& place : LyricPlaces())
        for (const char* source : place.Sources)
            listed.insert(QString::fromLatin1(source));
    static const QRegularExpression finds(
        QStringLiteral("\\b(FindLyricsFile|FindLyricsFileAfter|FindLyricFile|FindLrcFile|LocateLyricsFile)\\s*\\("
                       "|\\bTLyricTaking::|\\*\\.(lrc|qzklok|ksc|srt)\\b"
                       "|ChangeFileExt\\([^;]*\\.(lrc|qzklok)\"\\)"));
    static const QRegularExpression rule(QStringLiteral(
        "\\b(TakeLyricFile|FindLyricsFile|FindLyricsFileAfter|FindLyricFile|LyricFileProblem|KeptLyricFile)\\s*\\("
        "|\\bTLyricTaking::"));
    QSet<QString> found;
    for (const QString& source : ProgramFilesMatching(finds))
        found.insert(source);
    // The writers of lyrics the program makes itself (a merge's, a video's
    // copies): they take no lyric file from the user.
    for (const char* writer : {"media/MusicMerge.cpp", "media/SoundTools.cpp", "slideshow/BookPackage.cpp",
                               "slideshow/TForm8_Video.cpp", "slideshow/AviSoundtrack.cpp", "enhanced/VideoExportDriver.cpp",
                               "player/AlbumRendererLayers.cpp", "media/KaraokeLyrics.cpp"})
        found.remove(QString::fromLatin1(writer));
    for (const QString& file : found)
        EXPECT_TRUE(listed.contains(file)) << file.toStdString() << " finds or takes lyrics and is in no place of the list";
    for (const QString& file : listed) {
        EXPECT_TRUE(ProgramCode(file).contains(rule))
            << file.toStdString() << " is a place of the list but keeps no rule";
    }
}
