// Every place where the user chooses a picture file from outside (a
// background, a start or end picture, a book's or a game's picture, an
// embellishment, a clip) keeps one rule (AcceptChosenPicture): a picture the
// Add command would refuse - here a PNG of a few bytes announcing 20000 x
// 20000 pixels - is refused at the moment it is chosen, with one message
// naming the file and the reason, and the place keeps what it held.
#include "album/AlbumModel.h"
#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "dialogs/TForm37.h"
#include "dialogs/TForm76.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/WizardFlow.h"
#include "enhanced/WizardSettings.h"
#include "flashwizard/TForm43.h"
#include "flashwizard/TForm44.h"
#include "platform/MessageBox.h"
#include "sceneforms/TForm75.h"
#include "slideshow/TForm17.h"
#include "slideshow/TForm24.h"
#include "slideshow/TForm34.h"
#include "slideshow/TForm8.h"
#include "tests/TestSupport.h"
#include "tests/platform/AnnouncingPictures.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageSprinkles.h"
#include "wizard/WizardPages.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <set>

#include <gtest/gtest.h>

namespace {

// Chooses file in the place's form as the user does and answers what the
// place then holds (the file it took last, "" before any).
using TChooser = std::function<QString(const QString& file)>;

struct PictureChooser {
    const char* Name;
    std::vector<const char*> Sources;  // where its choosing and its check stand
    std::function<TChooser()> Open;    // the form opened, ready to choose
    // The refused picture it is offered: a PNG, unless its filter takes no PNG.
    const char* Huge = "huge.png";
};

// A form kept alive between the choices of one place.
template <typename Form, typename... Args>
std::shared_ptr<Form> Keep(Args&&... args)
{
    return std::make_shared<Form>(std::forward<Args>(args)...);
}

// The enhanced wizard in a mode, on a page, ready to choose.
struct Wizard {
    TEnhancedDocument Document;
    TWizardSettings Settings;
    TForm21 Form;
    QString Chosen;
    Wizard(TWizardMode mode, int page)
    {
        Document.SetPhotos({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        Settings.ResetForMode(mode);
        Form.SetModel(&Document, &Settings);
        Form.Pages->ChooseFile = [this](const QString&, const QString&) { return Chosen; };
        Form.ShowPage(page);
    }
    void Tick(const char* name)
    {
        auto* box = Form.findChild<QCheckBox*>(QString::fromLatin1(name));
        if (box && !box->isChecked())
            box->click();
    }
    void Click(const char* button, const QString& file)
    {
        Chosen = file;
        Form.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }
};

TChooser WizardChooser(TWizardMode mode, int page, const char* tick, const char* button,
                       std::function<QString(const TWizardSettings&)> held)
{
    auto w = std::make_shared<Wizard>(mode, page);
    w->Tick(tick);
    return [w, button, held](const QString& file) {
        w->Click(button, file);
        return held(w->Settings);
    };
}

// A list that gains a row for a file taken: the file of its newest row.
template <typename Form>
TChooser ListChooser(std::shared_ptr<Form> form, std::function<int()> rows, std::function<void(const QString&)> choose)
{
    auto last = std::make_shared<QString>();
    return [form, rows, choose, last](const QString& file) {
        const int before = rows();
        choose(file);
        if (rows() > before)
            *last = file;
        return *last;
    };
}

const std::vector<PictureChooser>& PictureChoosers()
{
    static const std::vector<PictureChooser> choosers = {
        {"slideshow video: background picture", {"slideshow/TForm8_Output.cpp"},
         [] {
             auto form = Keep<TForm8>();
             form->Tag = 2;
             return TChooser([form](const QString& file) {
                 TypeInNextFileDialog(QFileInfo(file).absolutePath(), {QFileInfo(file).fileName()});
                 form->BitBtn1Click();
                 return form->Edit1->text();
             });
         }},
        {"slideshow program: closing picture", {"slideshow/TForm8_Output.cpp"},
         [] {
             auto form = Keep<TForm8>();
             return TChooser([form](const QString& file) {
                 TypeInNextFileDialog(QFileInfo(file).absolutePath(), {QFileInfo(file).fileName()});
                 form->BitBtn2Click();
                 return form->Edit2->text();
             });
         }},
        {"slideshow wizard: opening and closing clips",
         {"slideshow/TForm8.cpp", "slideshow/TForm34.cpp", "slideshow/SlideshowClips.cpp"},
         [] {
             auto form = Keep<TForm34>();
             return ListChooser(
                 form, [form] { return form->LV->topLevelItemCount(); },
                 [form](const QString& file) { form->AddFiles({file}); });
         },
         "huge.bmp"},
        {"book: its pictures", {"slideshow/TForm17.cpp"},
         [] {
             auto form = Keep<TForm17>();
             auto chosen = std::make_shared<QString>();
             form->ChooseOpenFile = [chosen](const QString&, const QString&) { return *chosen; };
             form->Edit1->clear();
             return TChooser([form, chosen](const QString& file) {
                 *chosen = file;
                 form->BitBtn1Click();
                 return form->Edit1->text();
             });
         }},
        {"spot the difference: its pictures", {"slideshow/TForm24.cpp"},
         [] {
             auto form = Keep<TForm24>();
             auto chosen = std::make_shared<QString>();
             form->ChooseOpenFile = [chosen](const QString&, const QString&) { return *chosen; };
             form->Edit2->clear();
             return TChooser([form, chosen](const QString& file) {
                 *chosen = file;
                 form->BitBtn1Click();
                 return form->Edit2->text();
             });
         }},
        {"enhanced screensaver: background picture or animation", {"wizard/WizardPageBackground.cpp"},
         [] {
             return WizardChooser(TWizardMode::Screensaver, 5, "Ck12", "BitBtn18",
                                  [](const TWizardSettings& s) { return s.Edit4; });
         }},
        {"enhanced album: start animation", {"wizard/WizardPageAnimation.cpp"},
         [] {
             return WizardChooser(TWizardMode::Exe, 4, "CK8", "BitBtn13",
                                  [](const TWizardSettings& s) { return s.Edit3; });
         }},
        {"enhanced album: end animation", {"wizard/WizardPageAnimation.cpp"},
         [] {
             return WizardChooser(TWizardMode::Exe, 12, "CheckBox42", "BitBtn77",
                                  [](const TWizardSettings& s) { return s.ComboBox28.Text; });
         }},
        {"enhanced album: loading animation", {"wizard/WizardPageWindow.cpp"},
         [] {
             return WizardChooser(TWizardMode::Exe, 2, "CK8", "BitBtn6",
                                  [](const TWizardSettings& s) { return s.Edit2; });
         }},
        {"enhanced album: scrolling picture", {"wizard/WizardPageSprinkles.cpp"},
         [] {
             auto w = std::make_shared<Wizard>(TWizardMode::Exe, 11);
             TWizardPageSprinkles* page = w->Form.SprinklePage;
             auto asked = std::make_shared<QString>();
             // Reaching the scroll dialog is taking the file; it is cancelled there.
             page->RunScrollDialog = [w, asked](int, TScrollDialogResult&) {
                 *asked = w->Chosen;
                 return false;
             };
             page->ChoosePictureFile = [w](const QString&) { return w->Chosen; };
             return TChooser([w, page, asked](const QString& file) {
                 w->Chosen = file;
                 page->N32Click();
                 return *asked;
             });
         }},
        {"embellishment dialog: another picture", {"dialogs/TForm37.cpp"},
         [] {
             TSprinkleDialogSetup setup;
             setup.ProgramFolder = MakeTestDir(QStringLiteral("form37")) + QLatin1Char('/');
             setup.StepByStep = false;
             setup.PhotoCount = 3;
             auto dialog = Keep<TForm37>(setup);
             auto chosen = std::make_shared<QString>();
             auto asked = std::make_shared<int>(0);
             dialog->Hooks.ChooseFile = [chosen, asked](QWidget*, const QString&, const QString&, const QString&) {
                 ++*asked;
                 return *chosen;
             };
             const QString section = QStringLiteral("History"), key = QStringLiteral("AddSprinkle");
             WriteRegString(section, key, QString());
             return TChooser([dialog, chosen, asked, section, key](const QString& file) {
                 *chosen = file;
                 const int before = *asked;
                 // After a refusal the list moves to the row beside, handled
                 // a moment later; the user clicks the row again after that.
                 EXPECT_TRUE(WaitUntil([&] { return dialog->LastClickedIndex != 1; }));
                 dialog->ListView1->setCurrentRow(0);
                 dialog->ListView1->setCurrentRow(1);
                 EXPECT_TRUE(WaitUntil([&] { return *asked > before; }));
                 return ReadRegString(section, key, QString());
             });
         }},
        {"particle dialog: particle picture", {"dialogs/TForm76.cpp"},
         [] {
             auto form = Keep<TForm76>(QStringList{"When start playing", "Specify a custom time"});
             auto chosen = std::make_shared<QString>();
             form->ChoosePicture = [chosen](const QString&, const QString&) { return *chosen; };
             form->Edit1->clear();
             return TChooser([form, chosen](const QString& file) {
                 *chosen = file;
                 form->Button1Click();
                 return form->Edit1->text();
             });
         }},
        {"scene dialog: background, frame and picture", {"sceneforms/TForm75.cpp"},
         [] {
             auto form = Keep<TForm75>();
             auto chosen = std::make_shared<QString>();
             form->ChooseOpenFile = [chosen](const QString&, const QString&, const QString&) { return *chosen; };
             form->Edit1->clear();
             return TChooser([form, chosen](const QString& file) {
                 *chosen = file;
                 form->Button1Click();
                 return form->Edit1->text();
             });
         }},
        {"Flash wizard: loading, background and opening pictures", {"flashwizard/TForm43_Preview.cpp"},
         [] {
             auto form = Keep<TForm43>(nullptr, QStringList{QStringLiteral("a")});
             auto chosen = std::make_shared<QString>();
             form->ChooseOpenFiles = [chosen](const QString&, const QString&, bool, const QString&) {
                 return QStringList{*chosen};
             };
             form->Edit4->clear();
             return TChooser([form, chosen](const QString& file) {
                 *chosen = file;
                 form->BitBtn18Click();
                 return form->Edit4->text();
             });
         }},
        {"Flash wizard: embellishment picture", {"flashwizard/TForm44.cpp"},
         [] {
             auto form = Keep<TForm44>(nullptr, 3);
             auto chosen = std::make_shared<QString>();
             form->ChooseFile = [chosen] { return *chosen; };
             return ListChooser(
                 form, [form] { return form->ListView1->count(); },
                 [form, chosen](const QString& file) {
                     *chosen = file;
                     form->ListView1->setCurrentRow(form->ListView1->count() - 1);
                     form->ListView1Click();
                 });
         }},
    };
    return choosers;
}

} // namespace

// Each place, used as the user uses it, takes a picture it reads and refuses
// by name, with the reason, what the Add command refuses - the huge picture,
// and a text file whatever its name (".txt", none, a picture's) - and a
// picture of a kind outside the program's list, which the places it feeds
// cannot use (a PPM, under its own name and a PNG's), keeping the picture it
// held.
TEST(PictureChoosers, EveryChooserRefusesAPictureTheProgramRefuses)
{
    const QString dir = MakeTestDir(QStringLiteral("choosers"));
    const QString good = dir + QStringLiteral("/good.jpg");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(good, "JPG"));
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/huge.png"), picturefixture::PngAnnouncing(20000, 20000)));
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/huge.bmp"), picturefixture::BmpAnnouncing(20000, 20000)));
    const QByteArray text = "Holiday notes\nDay one: the beach.\n";
    for (const char* name : {"notes.txt", "notes", "notes.jpg"})
        ASSERT_TRUE(WriteTestFile(dir + QLatin1Char('/') + QLatin1String(name), text));
    for (const char* name : {"still.ppm", "still.png"})
        ASSERT_TRUE(picture.save(dir + QLatin1Char('/') + QLatin1String(name), "PPM")) << name;
    struct Refused {
        const char* File;  // nullptr: the place's huge picture
        const char* Why;   // a part of the reason
        // Or of a place's own, where its list of kinds refuses it first.
        const char* Or = nullptr;
    };
    std::vector<Refused> refused = {
        {nullptr, "20000 x 20000"},
        {"notes.txt", ""},
        {"notes", ""},
        {"notes.jpg", ""},
        {"still.ppm", "Only JPEG, PNG, BMP, GIF, TIFF and WebP pictures", "a clip here can only be"},
        {"still.png", "Only JPEG, PNG, BMP, GIF, TIFF and WebP pictures", "a clip here can only be"},
    };
    // A signature alone, or with text after it, is no picture that reads,
    // whatever the reader of its kind says of the header it did not find; a
    // bitmap cut short keeps the BMP reader's reason.
    const char* const notAPicture = "It is not a picture the program can read.";
    std::vector<std::string> names;
    names.reserve(32);
    for (const int bytes : {0, 600})
        for (const picturefixture::SignatureOnly& file : picturefixture::SignatureOnlyFiles(bytes)) {
            names.push_back((bytes == 0 ? "bare-" : "") + std::string(file.Name));
            ASSERT_TRUE(WriteTestFile(dir + QLatin1Char('/') + QString::fromStdString(names.back()), file.Bytes));
            refused.push_back({names.back().c_str(), notAPicture});
        }
    ASSERT_TRUE(QFile::copy(TestDataDir() + QStringLiteral("/text-653-bytes-beginning-BM.txt"),
                            dir + QStringLiteral("/text-653-bytes-beginning-BM.txt")));
    refused.push_back({"text-653-bytes-beginning-BM.txt", notAPicture});
    bmpfixture::Layout bitmap;
    bitmap.Width = 40;
    bitmap.Height = 30;
    bitmap.Data = QByteArray(40 * 30 * 3, '\x60');
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/cut.bmp"), bmpfixture::Write(bitmap).left(600)));
    refused.push_back({"cut.bmp", "Its header says the file has"});
    NewAlbumModel();
    for (const PictureChooser& place : PictureChoosers()) {
        SCOPED_TRACE(place.Name);
        ScriptedMessages messages;
        const TChooser choose = place.Open();
        ASSERT_EQ(choose(good), good);
        for (const Refused& r : refused) {
            const char* name = r.File ? r.File : place.Huge;
            const QString file = dir + QLatin1Char('/') + QString::fromLatin1(name);
            SCOPED_TRACE(name);
            const int before = messages.Shown.size();
            EXPECT_EQ(choose(file), good);
            const QStringList shown = ShownTexts(messages).mid(before);
            ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
            EXPECT_TRUE(shown[0].contains(file)) << shown[0].toStdString();
            EXPECT_TRUE(shown[0].contains(QString::fromLatin1(r.Why))
                        || (r.Or && shown[0].contains(QString::fromLatin1(r.Or))))
                << shown[0].toStdString();
        }
    }
    HideBalloonTip();
}

// Every source that offers still pictures in an open dialog's filter is a
// place of the list above, and keeps the one rule. A source that starts
// offering pictures is named here until it is put in the list.
TEST(PictureChoosers, EveryPlaceThatChoosesAPictureIsInTheList)
{
    static const QRegularExpression rule(QStringLiteral("\\b(AcceptChosenPicture|AcceptChosenMedia|PictureFileRefusal)\\s*\\("));
    QSet<QString> listed;
    for (const PictureChooser& place : PictureChoosers()) {
        QString code;
        for (const char* source : place.Sources) {
            listed.insert(QString::fromLatin1(source));
            code += ProgramCode(QString::fromLatin1(source));
        }
        EXPECT_TRUE(code.contains(rule)) << place.Name << " keeps no rule";
    }
    // A filter naming a still picture kind: "*.bmp", "*.jpg", "*.png", ...
    static const QRegularExpression offers(QStringLiteral("\"[^\"\\n]*\\*\\.(bmp|jpe?g|png|gif|tiff?|webp)\\b[^\"\\n]*\""),
                                           QRegularExpression::CaseInsensitiveOption);
    QSet<QString> found;
    for (const QString& source : ProgramFilesMatching(offers))
        found.insert(source);
    // Pictures named by a filter that the user does not choose as a picture:
    // the Add command itself (the rule's own reader), a save dialog, the
    // program's own mask folders listed by name, and the GIF animation the
    // video conversion tool converts (a tool's source, checked as one).
    for (const char* other : {"album/PhotoImport.cpp", "app/TForm1_PhotoList.cpp", "dialogs/TForm52.cpp",
                              "enhanced/WizardHelpers.cpp", "flashwizard/TForm43.cpp",
                              "media/VideoConversionDialogs.cpp"})
        found.remove(QString::fromLatin1(other));
    for (const QString& file : found)
        EXPECT_TRUE(listed.contains(file)) << file.toStdString() << " offers pictures and is in no place of the list";
}
