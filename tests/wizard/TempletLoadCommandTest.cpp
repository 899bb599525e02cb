// The wizard's load-template command: the dialog's folder, title and filter,
// the load buttons kept for the next template, and the aspect
// question answered in the real dialog.
#include "wizard/TForm21.h"

#include "album/AppState.h"
#include "album/MainServices.h"
#include "dialogs/TForm85.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21_Templet.h"
#include "templates/TempletPaths.h"
#include "enhanced/WizardFlow.h"
#include "enhanced/WizardSettings.h"
#include "imaging/kdImageText.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/media/MediaTestPictures.h"
#include "tests/platform/AnnouncingPictures.h"
#include "media/GifFrames.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString WriteTemplet(const QString& path, const QString& body)
{
    EXPECT_TRUE(WriteTestFile(path, (QStringLiteral("[RadedoVIV]\r\n") + body).toUtf8()));
    return path;
}

// The wizard on a document of two photos; a file that cannot be found is
// not located.
struct TwoPhotoWizard {
    TEnhancedDocument document;
    TWizardSettings settings;
    TForm21 form;
    TwoPhotoWizard()
    {
        document.SetPhotos({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
        form.LocateFile = [](const QString&, const QString&) { return QString(); };   // cancelled
        form.SetModel(&document, &settings);
    }
};

// Whatever a template brought, the load buttons stay for the next one, which
// applies over what the first left.
TEST(TempletLoadCommand, BrowsesTheSavedTemplatesAndKeepsTheLoadButtonsForTheNextLoad)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-command"));
    const QString savedBefore = SettingsFolder;
    SettingsFolder = dir + QStringLiteral("/settings/");
    QDir().mkpath(SettingsFolder + QStringLiteral("templet"));
    ScriptedMessages messages;
    const QString photo = QStringLiteral("SprinkleCount=1\r\nSprinkle0Filename=Photo #1\r\n");
    for (const QString& body : {QStringLiteral("Edit1=Only a caption\r\n"), photo}) {
        TwoPhotoWizard wizard;
        TForm21& form = wizard.form;
        for (QPushButton* b : {form.BitBtn5, form.BitBtn9, form.BitBtn1}) {
            ASSERT_NE(b, nullptr);
            b->show();
        }
        QStringList asked;
        QString file = WriteTemplet(dir + QStringLiteral("/t.albumtemplet"), body);
        form.ChooseTemplet = [&](const QString& title, const QString& folder, const QString& filter) {
            asked << title << folder << filter;
            return file;
        };
        form.BitBtn5Click();
        EXPECT_EQ(asked, (QStringList{QStringLiteral("Browse Templates"), SettingsFolder + QStringLiteral("templet/"),
                                      QStringLiteral("Album templates (*.albumtemplet)|*.albumtemplet")}));
        for (QPushButton* b : {form.BitBtn5, form.BitBtn9, form.BitBtn1})
            EXPECT_FALSE(b->isHidden()) << body.toStdString();
        // The next template through the third page's button.
        file = WriteTemplet(dir + QStringLiteral("/u.albumtemplet"),
                            QStringLiteral("Edit1=Second\r\nSprinkleCount=2\r\nSprinkle0Filename=Photo #2\r\n"
                                           "Sprinkle1Filename=Photo #1\r\n"));
        form.BitBtn1->click();
        EXPECT_EQ(wizard.settings.Edit1, QStringLiteral("Second"));
        ASSERT_EQ(wizard.document.SprinkleCount(), 2);
        EXPECT_EQ(wizard.document.Layer(1).Caption, QStringLiteral("Photo #2"));
    }
    // Without a folder of saved templates the shipped ones are offered.
    QDir(SettingsFolder + QStringLiteral("templet")).removeRecursively();
    TForm21 form;
    QString offered;
    form.ChooseTemplet = [&](const QString&, const QString& folder, const QString&) {
        offered = folder;
        return QString();
    };
    TEnhancedDocument document;
    TWizardSettings settings;
    form.SetModel(&document, &settings);
    form.BitBtn5Click();
    EXPECT_EQ(offered, ProgramFolder() + QStringLiteral("templet/Enhanced/"));
    SettingsFolder = savedBefore;
}

TEST(TempletLoadCommand, AspectQuestionInTheDialogSetsTheWindowSize)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-aspect"));
    ScriptedMessages messages;
    struct Case {
        QString Body;
        bool Wide;
        bool Asked;
    };
    for (const Case& c : {Case{QStringLiteral("AskForBiLi=1\r\n"), true, true},
                          Case{QStringLiteral("AskForBiLi=1\r\n"), false, true},
                          Case{QStringLiteral("AskForBiLi=0\r\n"), true, false}}) {
        TEnhancedDocument document;
        TWizardSettings settings;
        settings.ResetForMode(TWizardMode::Video);
        TForm21 form;
        form.LocateFile = [](const QString&, const QString&) { return QString(); };   // cancelled
        form.SetModel(&document, &settings);
        bool opened = false;
        OnNextDialog<TForm85>(
            [&c](TForm85& dialog) {
                (c.Wide ? dialog.RadioButton2 : dialog.RadioButton1)->setChecked(true);
            },
            true, &opened);
        form.LoadSet(WriteTemplet(dir + QStringLiteral("/a.albumtemplet"), c.Body));
        EXPECT_EQ(opened, c.Asked);
        EXPECT_EQ(form.AspectRatioChosen, c.Asked);
        if (!c.Asked)
            continue;
        // Video mode: full HD whatever the screen.
        const QSize expected = c.Wide ? QSize(1920, 1080) : QSize(1440, 1080);
        EXPECT_EQ(QSize(form.SceneWindowWidth, form.SceneWindowHeight), expected);
        EXPECT_EQ(QSize(settings.SpinEdit1, settings.SpinEdit2), expected);
    }
}

// The wizard rebuilds a loaded template's layer list under the main window's
// progress bar and hides the bar afterwards.
TEST(TempletLoadCommand, TheMainWindowShowsTheLayerRebuild)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-progress"));
    ScriptedMessages messages;
    TwoPhotoWizard wizard;
    const TEnhancedDocument& document = wizard.document;
    QStringList steps;
    const TMainWindowProgress saved = MainWindowProgress();
    MainWindowProgress().Show = [&](int done, int total) {
        steps.append(QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(document.SprinkleCount()));
    };
    MainWindowProgress().Hide = [&] { steps.append(QStringLiteral("hidden")); };
    wizard.form.LoadSet(WriteTemplet(dir + QStringLiteral("/t.albumtemplet"),
                              QStringLiteral("SprinkleCount=2\r\nSprinkle0Filename=Photo #1\r\n"
                                             "Sprinkle1Filename=Photo #2\r\n")));
    MainWindowProgress() = saved;
    EXPECT_EQ(steps, (QStringList{"0/2 2", "1/2 2", "2/2 2", "hidden"}));
    EXPECT_EQ(document.SprinkleCount(), 2);
}

TEST(TempletLoadCommand, RecipeLayersBecomeTheWizardsGeneratedPictures)
{
    // The reader numbers layers from 1 and the wizard's makers from 0: a
    // masked picture must land on its own layer, also when it is the last.
    const QString dir = MakeTestDir(QStringLiteral("templet-recipes"));
    ScriptedMessages messages;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString pictureFile = dir + QStringLiteral("/pic.bmp");
    ASSERT_TRUE(picture.save(pictureFile));
    TEnhancedDocument document;
    TWizardSettings settings;
    document.SetPhotos({QStringLiteral("a.jpg")});
    TForm21 form;
    form.resize(640, 480);
    form.LocateFile = [](const QString&, const QString&) { return QString(); };
    form.SetModel(&document, &settings);
    const QString body = QStringLiteral("SprinkleCount=2\r\n"
                                        "Sprinkle0Filename=autotext:Hello$size:24#\r\n"
                                        "Sprinkle1Filename=%1|addmask:Round\r\n"
                                        "Sprinkle1ZoomX=0.5\r\nSprinkle1ZoomY=0.5\r\n")
                             .arg(pictureFile);
    form.LoadSet(WriteTemplet(dir + QStringLiteral("/r.albumtemplet"), body));
    ASSERT_EQ(document.SprinkleCount(), 2);
    const QString text = document.Layer(1).Caption;
    const QString masked = document.Layer(2).Caption;
    EXPECT_TRUE(text.endsWith(QStringLiteral(".bmp")) && QFileInfo::exists(text)) << text.toStdString();
    ASSERT_TRUE(masked.endsWith(QStringLiteral(".bmp")) && masked != pictureFile) << masked.toStdString();
    const QImage made(masked);
    EXPECT_TRUE(made.hasAlphaChannel());
    EXPECT_EQ(made.size(), QSize(32, 24));   // shrunk by the layer's own zoom
    EXPECT_EQ(document.Sprinkles(2).ZoomX, 1.0f);
    EXPECT_EQ(document.Sprinkles(1).ZoomX, 1.0f);
}

// A template's masked entry over a GIF: an animated GIF (red, then blue)
// keeps its own file, both frames and no mask, even under a still picture's
// name; a GIF of one frame is cut by the mask as every still picture is.
TEST(TempletLoadCommand, AnAnimatedGifGivenAMaskKeepsItsOwnFileAndFrames)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-masked-gif"));
    ScriptedMessages messages;
    const QString animated = dir + QStringLiteral("/animated.gif"), named = dir + QStringLiteral("/animated-named.png");
    const QString still = dir + QStringLiteral("/still.gif");
    ASSERT_TRUE(WriteTestGif(animated, 40, 30, {GifFrame(0, 0, 40, 30, 0), GifFrame(0, 0, 40, 30, 2)}));
    ASSERT_TRUE(QFile::copy(animated, named));
    ASSERT_TRUE(WriteTestGif(still, 40, 30, {GifFrame(0, 0, 40, 30, 1)}));
    const QByteArray animatedBytes = ReadTestFile(animated);
    TwoPhotoWizard w;
    w.form.resize(640, 480);
    const QString body = QStringLiteral("SprinkleCount=3\r\n"
                                        "Sprinkle0Filename=%1|addmask:Round\r\n"
                                        "Sprinkle1Filename=%2|addmask:Round\r\n"
                                        "Sprinkle2Filename=%3|addmask:Round\r\n")
                             .arg(animated, named, still);
    w.form.LoadSet(WriteTemplet(dir + QStringLiteral("/g.albumtemplet"), body));
    ASSERT_EQ(w.document.SprinkleCount(), 3) << ShownTexts(messages).join(" | ").toStdString();
    for (const auto& [layer, file] : {std::pair{1, animated}, std::pair{2, named}}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(w.document.Layer(layer).Caption, file);
        EXPECT_EQ(ReadTestFile(file), animatedBytes);
        TqzGifFrames frames;
        ASSERT_TRUE(frames.LoadFromFile(w.document.Layer(layer).Caption)) << frames.ErrorText.toStdString();
        ASSERT_EQ(frames.FrameCount, 2);
        for (const auto& [frame, red, blue] : {std::tuple{0, 255, 0}, std::tuple{1, 0, 255}}) {
            Bitmap picture;
            ASSERT_TRUE(frames.CopyFrame(frame, picture));
            const QColor centre = picture.Image().pixelColor(20, 15);
            EXPECT_EQ(centre.red(), red) << frame;
            EXPECT_EQ(centre.blue(), blue) << frame;
        }
    }
    const QString masked = w.document.Layer(3).Caption;
    EXPECT_TRUE(masked.endsWith(QStringLiteral(".bmp")) && masked != still) << masked.toStdString();
    EXPECT_TRUE(QImage(masked).hasAlphaChannel());
}

}  // namespace

namespace {

// The pixels of the picture file that are not wholly transparent.
int VisiblePixels(const QString& file)
{
    const QImage picture(file);
    int visible = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            visible += qAlpha(picture.pixel(x, y)) > 0;
    return visible;
}

// The body run once with text cropped to its ink, as the running program
// crops it, and once without; the setting is put back afterwards.
void WithAndWithoutCropping(const std::function<void(bool crop)>& body)
{
    const bool saved = CropTextLayers;
    for (const bool crop : {true, false}) {
        SCOPED_TRACE(crop ? "cropped to the ink" : "not cropped");
        CropTextLayers = crop;
        body(crop);
    }
    CropTextLayers = saved;
}

}  // namespace

// The automatic texts of a template, as the wizard (client area 800 x 600)
// makes them when it loads the template, keep their pictures byte for byte:
// plain, with each shipped text effect, on two lines, vertical, and texts
// larger than the area they are laid out in; with text cropped to its ink as
// the running program crops it, and without.
TEST(TempletLoadCommand, AutomaticTextsKeepTheirPictures)
{
    if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
        GTEST_SKIP() << "the pictures were recorded with DejaVu Sans";
    struct Case {
        const char* entry;
        const char* cropped;   // sha1 of the picture's file, text cropped to its ink
        const char* whole;     // and not cropped
    };
    const Case cases[] = {
        {"autotext:Album 2008$size:28#font:DejaVu Sans@color:16711680%",
         "fec36565fa7f4a51958217cea0ed25044c57cc4b", "fec36565fa7f4a51958217cea0ed25044c57cc4b"},
        {"autotext:Gold letters$size:40#font:DejaVu Sans@style:Gold|",
         "db352b7efc2d40f365d3ed63b802430ae06573aa", "0b63589574759a9bcef1058adf81917582206bb3"},
        {"autotext:Shadowed<br>lines$size:24#font:DejaVu Sans@fontitalic style:Shadow|",
         "719beee49ef2f6f7864faee85ab8b50d1e66a91e", "719beee49ef2f6f7864faee85ab8b50d1e66a91e"},
        {"autotext:Glow$size:36#font:DejaVu Sans@fontbold style:Glow|",
         "e0fdbc3ede5e194210f20b202e3c5c3ef4a7b553", "e0fdbc3ede5e194210f20b202e3c5c3ef4a7b553"},
        {"autotext:Down$size:20#font:DejaVu Sans@vertical style:Gold|",
         "f2412428eeca4f902475a92011522dd98d529839", "5cc6ce6f3b91f60dc1af60ea81c3a7a24ddb34e4"},
        {"autotext:WWWWWWWW$size:200#font:DejaVu Sans@style:Gold|",
         "be512a616252daae27707ab56f81b8f18f66e668", "0d0548edf02d50dc142b0c0e66773b0296078bea"},
        {"autotext:WWWW$size:400#font:DejaVu Sans@style:Shadow|",
         "5b8d626913529cd84c04e5dca097b99d1f52428f", "63996bf7dfe142f34cf98c38d2a12702913a04e5"},
        {"autotext:Wide glow WWWW$size:150#font:DejaVu Sans@style:Glow|",
         "48ff2e3513d953d692fec18af0a8a5c0c3da12a4", "48ff2e3513d953d692fec18af0a8a5c0c3da12a4"},
    };
    const QString dir = MakeTestDir(QStringLiteral("templet-autotext"));
    ScriptedMessages messages;
    QString body = QStringLiteral("SprinkleCount=%1\r\n").arg(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        body += QStringLiteral("Sprinkle%1Filename=%2\r\n").arg(i).arg(QString::fromUtf8(cases[i].entry));
    const QString templet = WriteTemplet(dir + QStringLiteral("/texts.albumtemplet"), body);
    WithAndWithoutCropping([&](bool crop) {
        TwoPhotoWizard wizard;
        wizard.form.resize(800, 600);
        ASSERT_EQ(wizard.form.size(), QSize(800, 600));
        wizard.form.LoadSet(templet);
        ASSERT_EQ(wizard.document.SprinkleCount(), static_cast<int>(std::size(cases)));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const QString file = wizard.document.Layer(static_cast<int>(i) + 1).Caption;
            const QByteArray sha1 =
                QCryptographicHash::hash(ReadTestFile(file), QCryptographicHash::Sha1).toHex();
            EXPECT_EQ(sha1.toStdString(), std::string(crop ? cases[i].cropped : cases[i].whole))
                << cases[i].entry << " " << file.toStdString();
            EXPECT_GT(VisiblePixels(file), 200) << cases[i].entry;
        }
    });
}

// An automatic text far larger than the wizard's client area is drawn only
// where the area shows it, with its effects as far as they reach: ten
// letters at text size 2,000 under the gold effect took a gigabyte and
// seconds for a picture of the area; now a template of such texts loads in
// the memory of a small one, and what shows of a large text still shows.
TEST(TempletLoadCommand, AutomaticTextsLargerThanTheAreaCostWhatShows)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-autotext-large"));
    ScriptedMessages messages;
    const QString templet = WriteTemplet(
        dir + QStringLiteral("/large.albumtemplet"),
        QStringLiteral("SprinkleCount=2\r\n"
                       "Sprinkle0Filename=autotext:WWWWWWWWWW$|size:2000#|style:Gold|\r\n"
                       "Sprinkle1Filename=autotext:WWW$size:1500#font:DejaVu Sans@style:Shadow|\r\n"));
    WithAndWithoutCropping([&](bool) {
        TwoPhotoWizard wizard;
        wizard.form.resize(800, 600);
        const bool measured = ResetPeakMemory();
        wizard.form.LoadSet(templet);
        if (measured) {
            EXPECT_LT(PeakMemoryMiB(), 300.0);
        }
        ASSERT_EQ(wizard.document.SprinkleCount(), 2);
        EXPECT_GT(VisiblePixels(wizard.document.Layer(2).Caption), 1000);
    });
}

// A file that holds no template settings (random bytes, an empty file, some
// other text, a file gone since it was chosen) is refused with a message; the
// wizard keeps what an earlier template gave it.
TEST(TempletLoadCommand, ADamagedTemplateIsRefusedAndTheWizardKeepsItsSettings)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-damaged"));
    ScriptedMessages messages;
    TwoPhotoWizard wizard;
    TForm21& form = wizard.form;
    QString chosen = WriteTemplet(dir + QStringLiteral("/good.albumtemplet"),
                                  QStringLiteral("Edit1=Holiday\r\nSprinkleCount=1\r\nSprinkle0Filename=Photo #1\r\n"));
    form.ChooseTemplet = [&](const QString&, const QString&, const QString&) { return chosen; };
    form.BitBtn5Click();
    ASSERT_EQ(wizard.document.SprinkleCount(), 1);
    ASSERT_EQ(wizard.settings.Edit1, QStringLiteral("Holiday"));

    QByteArray noise(5000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {{"noise.albumtemplet", noise},
                 {"empty.albumtemplet", QByteArray()},
                 {"section-only.albumtemplet", QByteArray("[RadedoVIV]\r\n")},
                 {"other.albumtemplet", QByteArray("[Other]\r\nEdit1=Not ours\r\nSprinkleCount=0\r\n")},
                 {"gone.albumtemplet", QByteArray()}};
    for (const auto& c : cases) {
        chosen = dir + QLatin1Char('/') + QString::fromLatin1(c.Name);
        if (QString::fromLatin1(c.Name) != QStringLiteral("gone.albumtemplet")) {
            ASSERT_TRUE(WriteTestFile(chosen, c.Bytes));
        }
        messages.Shown.clear();
        form.BitBtn5Click();
        ASSERT_EQ(messages.Shown.size(), 1) << c.Name;
        EXPECT_EQ(messages.Shown[0].Text,
                  QStringLiteral("Loading template failed! The file is damaged or is not an album template:\r\n\r\n") +
                      QDir::toNativeSeparators(chosen));
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
        EXPECT_EQ(wizard.document.SprinkleCount(), 1) << c.Name;
        EXPECT_EQ(wizard.settings.Edit1, QStringLiteral("Holiday")) << c.Name;
    }
}

// A file the template names but the computer lacks is asked about once in a
// load, however many steps of the load look for it; whatever the answer.
TEST(TempletLoadCommand, AMissingFileIsAskedAboutOnceALoad)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-missing"));
    const QString located = dir + QStringLiteral("/found.bmp");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(located, "BMP"));
    const QString file = WriteTemplet(dir + QStringLiteral("/missing.albumtemplet"),
                                      QStringLiteral("SprinkleCount=1\r\nSprinkle0Filename=/nonexistent/x.bmp\r\n"));
    const QString question = MissingTempletFileQuestion(QStringLiteral("/nonexistent/x.bmp"));
    // A picture the program refuses, picked in its place, is named and not
    // taken: one past the pixel limit, or a text file whatever its name.
    const QString huge = dir + QStringLiteral("/huge.bmp");
    ASSERT_TRUE(WriteTestFile(huge, picturefixture::PngAnnouncing(20000, 20000)));
    const QString notes = dir + QStringLiteral("/notes");
    ASSERT_TRUE(WriteTestFile(notes, "a note, not a picture\n"));
    struct Case {
        MsgResult Answer;
        QString Picked;
        int Located;   // times the open dialog came
        int Layers;    // a layer whose file stays missing goes
    };
    for (const Case& c : {Case{MsgResult::No, QString(), 0, 0}, Case{MsgResult::Yes, QString(), 1, 0},
                          Case{MsgResult::Yes, located, 1, 1}, Case{MsgResult::Yes, huge, 1, 0},
                          Case{MsgResult::Yes, notes, 1, 0}}) {
        ScriptedMessages messages;
        for (int i = 0; i < 5; ++i)
            messages.Queue(c.Answer);
        TwoPhotoWizard wizard;
        int dialogs = 0;
        wizard.form.LocateFile = [&](const QString&, const QString&) {
            ++dialogs;
            return c.Picked;
        };
        wizard.form.ChooseTemplet = [&](const QString&, const QString&, const QString&) { return file; };
        wizard.form.BitBtn5Click();
        EXPECT_EQ(ShownTexts(messages).count(question), 1) << ShownTexts(messages).join(" | ").toStdString();
        const QString shown = ShownTexts(messages).join(QStringLiteral(" | "));
        EXPECT_EQ(shown.contains(huge), c.Picked == huge) << shown.toStdString();
        EXPECT_EQ(shown.contains(QStringLiteral("The picture cannot be used: ") + notes), c.Picked == notes)
            << shown.toStdString();
        EXPECT_EQ(shown.contains(QStringLiteral("20000 x 20000")), c.Picked == huge) << shown.toStdString();
        EXPECT_EQ(dialogs, c.Located);
        ASSERT_EQ(wizard.document.SprinkleCount(), c.Layers);
        if (c.Layers == 1) {
            EXPECT_EQ(QFileInfo(wizard.document.Layer(1).Caption).fileName(), QStringLiteral("found.bmp"));
        }
    }
    LastLocatedFile.clear();
}

// Music the template names but the computer lacks: answered No, the load
// says, naming the file, that the album goes without that music and its
// lyrics, and the music list holds neither; located, the music is the file
// the user picked and nothing more is said.
TEST(TempletLoadCommand, MusicNotLocatedIsNamedAsLeftOut)
{
    const QString dir = MakeTestDir(QStringLiteral("templet-music"));
    const QString located = dir + QStringLiteral("/found.mp3");
    ASSERT_TRUE(WriteTestFile(located, QByteArray(64, '\0')));
    const QString file = WriteTemplet(dir + QStringLiteral("/music.albumtemplet"),
                                      QStringLiteral("MusicCount=1\r\nMusic0File=walk.mp3\r\nMusic0Path=/nonexistent/\r\n"
                                                     "Music0LRC=/nonexistent/walk.lrc\r\n"));
    const QString leftOut =
        QStringLiteral("File: /nonexistent/walk.mp3 not found, the music and its lyrics are left out of the album.");
    struct Case {
        MsgResult Answer;
        QString Picked;
        bool Told;
        QString Music;   // the music list's file after the load; none when empty
    };
    for (const Case& c : {Case{MsgResult::No, QString(), true, QString()}, Case{MsgResult::Yes, QString(), true, QString()},
                          Case{MsgResult::Yes, located, false, located}}) {
        ScriptedMessages messages;
        for (int i = 0; i < 5; ++i)
            messages.Queue(c.Answer);
        TwoPhotoWizard wizard;
        wizard.form.LocateFile = [&](const QString&, const QString&) { return c.Picked; };
        wizard.form.ChooseTemplet = [&](const QString&, const QString&, const QString&) { return file; };
        wizard.form.BitBtn5Click();
        const QStringList shown = ShownTexts(messages);
        EXPECT_EQ(shown.count(leftOut), c.Told ? 1 : 0) << shown.join(" | ").toStdString();
        ASSERT_EQ(wizard.document.Lv2.size(), c.Music.isEmpty() ? 0u : 1u);
        if (!c.Music.isEmpty()) {
            EXPECT_EQ(wizard.document.Lv2[0].MusicFile(), c.Music);
        }
        LastLocatedFile.clear();
    }
}

// With no template given at the start, the first page's "Load a template..."
// shows in full beside the page's other controls, and a click anywhere on it
// opens the template dialog, in the EXE and in the video wizard alike.
TEST(TempletLoadCommand, TheFirstPagesLoadButtonOverlapsNothingAndTakesClicksEverywhere)
{
    for (const TWizardMode mode : {TWizardMode::Exe, TWizardMode::Video}) {
        TwoPhotoWizard wizard;
        TForm21& form = wizard.form;
        form.ApplyMode(mode);
        wizard.settings.BitBtn61Hint.clear();
        form.LoadStartTemplet();
        form.ShowPage(1);
        form.show();
        QCoreApplication::processEvents();
        QPushButton* load = form.BitBtn5;
        ASSERT_TRUE(load->isVisible());
        EXPECT_GE(load->width(), load->sizeHint().width()) << "the caption shows in full";
        const QRect button(load->mapTo(&form, QPoint(0, 0)), load->size());
        for (QWidget* other : form.Panel(1)->findChildren<QWidget*>()) {
            if (other == load || !other->isVisible() || other->isAncestorOf(load) || load->isAncestorOf(other))
                continue;
            const QRect r(other->mapTo(&form, QPoint(0, 0)), other->size());
            EXPECT_FALSE(r.intersects(button)) << other->objectName().toStdString() << " mode "
                                               << static_cast<int>(mode);
        }
        int opened = 0;
        form.ChooseTemplet = [&](const QString&, const QString&, const QString&) {
            ++opened;
            return QString();
        };
        const QPoint points[] = {{3, 3}, {load->width() / 2, load->height() / 2},
                                 {load->width() / 2, load->height() - 3}, {load->width() - 3, load->height() - 3}};
        for (const QPoint& at : points) {
            EXPECT_EQ(form.childAt(load->mapTo(&form, at)), load) << at.x() << "," << at.y();
            QTest::mouseClick(load, Qt::LeftButton, {}, at);
        }
        EXPECT_EQ(opened, 4) << static_cast<int>(mode);
    }
}
