// Every box that takes a file both by its Browse button and by typing: once
// the typed text names a file and the user leaves the box, the form is in
// the state Browse leaves it in for the same file, and says the same - a
// music brings its own lyrics or none, a refused lyric file or picture is
// named once with the reason and the box keeps what it held, a box's tick
// follows. Every Browse beside a box the user can type into is in the list.
#include "album/AlbumModel.h"
#include "album/Settings.h"
#include "dialogs/TForm76.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/WizardSettings.h"
#include "flashwizard/TForm43.h"
#include "media/TForm11.h"
#include "media/TForm38.h"
#include "media/TForm48.h"
#include "media/TForm64.h"
#include "media/TForm73.h"
#include "media/VideoConversionDialogs.h"
#include "platform/MessageBox.h"
#include "sceneforms/TForm75.h"
#include "slideshow/TForm17.h"
#include "slideshow/TForm26.h"
#include "slideshow/TForm8.h"
#include "tests/TestSupport.h"
#include "tests/media/LyricTestSupport.h"
#include "tests/platform/AnnouncingPictures.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPageVideo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The user's files, made once: musics with good lyrics, with a picture under
// their lyrics name and without lyrics; a text file named as a music;
// lyrics good and refused; pictures good and refused.
struct TypedMaterial {
    QString Dir;
    TypedMaterial() : Dir(MakeTestDir(QStringLiteral("typedpaths")))
    {
        for (const char* music : {"song.wav", "pic.wav", "plain.wav"})
            EXPECT_TRUE(WriteTestFile(File(music), MakeTestWavBytes(2000)));
        EXPECT_TRUE(WriteTestFile(File("song.lrc"), "[00:00.30]Song line\r\n"));
        EXPECT_TRUE(WriteTestFile(File("pic.lrc"), PngBytes()));
        EXPECT_TRUE(WriteTestFile(File("tone.mp3"), MakeTestMp3Bytes(40)));
        EXPECT_TRUE(WriteTestFile(File("text.mp3"), "not a music, only words\n"));
        EXPECT_TRUE(WriteTestFile(File("words.lrc"), "[00:01.00]Other words\r\n"));
        EXPECT_TRUE(WriteTestFile(File("picture.lrc"), PngBytes()));
        for (const auto& [name, colour] : {std::pair{"good.jpg", Qt::darkCyan}, {"other.jpg", Qt::darkRed}}) {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(colour);
            EXPECT_TRUE(picture.save(File(name), "JPG"));
        }
        EXPECT_TRUE(WriteTestFile(File("huge.png"), picturefixture::PngAnnouncing(20000, 20000)));
    }
    QString File(const char* name) const { return Dir + QLatin1Char('/') + QLatin1String(name); }
    static const TypedMaterial& Get()
    {
        static const TypedMaterial material;
        return material;
    }
};

// A form opened as the user opens it: what keeps it alive, the widget its
// boxes and buttons stand in, and how its next file dialog is answered.
struct TOpened {
    std::shared_ptr<void> Keep;
    QWidget* Root = nullptr;
    std::function<void(const QString& file)> Answer;
};

// One box: the source that makes it with its Browse button, their names,
// and the files tried in turn (the first chosen by Browse before each of the
// others is chosen or typed).
struct TypedBox {
    const char* Name;
    const char* Source;
    const char* Box;
    const char* Browse;
    std::vector<const char*> Files;
    std::function<TOpened()> Open;
};

// The next real file dialog takes the file's name, typed as the user types it.
void AnswerFileDialog(const QString& file)
{
    TypeInNextFileDialog(QFileInfo(file).absolutePath(), {QFileInfo(file).fileName()});
}

template <typename Form, typename... Args>
std::shared_ptr<Form> Shown(Args&&... args)
{
    auto form = std::make_shared<Form>(std::forward<Args>(args)...);
    form->show();
    QCoreApplication::processEvents();
    return form;
}

// A form whose Browse asks a hook of its own: the hook answers the file set last.
template <typename Form>
TOpened Hooked(std::shared_ptr<Form> form, const std::function<void(Form&, std::shared_ptr<QString>)>& hook,
               QWidget* root = nullptr)
{
    auto chosen = std::make_shared<QString>();
    hook(*form, chosen);
    return TOpened{form, root ? root : form.get(), [chosen](const QString& file) { *chosen = file; }};
}

// The enhanced wizard on its video page, over an album a few seconds long
// (a music of its length asks nothing more).
struct VideoWizard {
    TEnhancedDocument Document;
    TWizardSettings Settings;
    std::unique_ptr<TForm21> Form;
    VideoWizard()
    {
        Document.SetPhotos({QStringLiteral("a")});
        for (TPlaybackRow& row : Document.LV1) {
            row.Duration = QStringLiteral("1 s");
            row.ShowTM = row.HideTM = QStringLiteral("0.5 s");
        }
        Settings.ResetForMode(TWizardMode::Video);
        Form = std::make_unique<TForm21>();
        Form->SetModel(&Document, &Settings);
        Form->VideoPage->RunSoundSynthesisTool = nullptr;
        Form->show();
        Form->ShowPage(14);
        QCoreApplication::processEvents();
    }
};

TOpened OpenVideoWizard(bool lyrics)
{
    auto wizard = std::make_shared<VideoWizard>();
    auto chosen = std::make_shared<QString>();
    auto answer = [chosen](const QString&, const QString&) { return *chosen; };
    (lyrics ? wizard->Form->VideoPage->ChooseLyricsFile : wizard->Form->VideoPage->ChooseMusicFile) = answer;
    return TOpened{wizard, wizard->Form->VideoPage->ComboBox24->parentWidget(),
                   [chosen](const QString& file) { *chosen = file; }};
}

TOpened OpenPanZoom()
{
    return Hooked<TForm26>(Shown<TForm26>(), [](TForm26& f, std::shared_ptr<QString> chosen) {
        f.ChooseOpenFile = [chosen](const QString&) { return *chosen; };
    });
}

TOpened OpenSlideshow()
{
    auto form = Shown<TForm8>();
    form->Tag = 2;
    return TOpened{form, form.get(), AnswerFileDialog};
}

TOpened OpenBook()
{
    return Hooked<TForm17>(Shown<TForm17>(), [](TForm17& f, std::shared_ptr<QString> chosen) {
        f.ChooseOpenFile = [chosen](const QString&, const QString&) { return *chosen; };
    });
}

TOpened OpenScene()
{
    return Hooked<TForm75>(Shown<TForm75>(), [](TForm75& f, std::shared_ptr<QString> chosen) {
        f.ChooseOpenFile = [chosen](const QString&, const QString&, const QString&) { return *chosen; };
    });
}

TOpened OpenFlash()
{
    return Hooked<TForm43>(Shown<TForm43>(nullptr, QStringList{QStringLiteral("a")}),
                           [](TForm43& f, std::shared_ptr<QString> chosen) {
                               f.ChooseOpenFiles = [chosen](const QString&, const QString&, bool, const QString&) {
                                   return QStringList{*chosen};
                               };
                           });
}

template <typename Form>
TOpened OpenWithChooser()
{
    return Hooked<Form>(Shown<Form>(), [](Form& f, std::shared_ptr<QString> chosen) {
        f.ChooseFile = [chosen](QWidget*, const QString&, const QString&, bool, const QString&) { return *chosen; };
    });
}

const std::vector<const char*> Pictures = {"good.jpg", "huge.png", "other.jpg"};

// Every box of the program that takes a file both by Browse and by typing.
const std::vector<TypedBox>& TypedBoxes()
{
    static const std::vector<TypedBox> boxes = {
        {"pan-and-zoom: music", "slideshow/TForm26.cpp", "Edit13", "BitBtn10",
         {"song.wav", "pic.wav", "plain.wav", "text.mp3", "song.wav"}, OpenPanZoom},
        {"pan-and-zoom: lyrics", "slideshow/TForm26.cpp", "Edit14", "BitBtn11",
         {"words.lrc", "picture.lrc", "song.lrc"}, OpenPanZoom},
        {"slideshow video: music", "slideshow/TForm8.cpp", "Edit13", "BitBtn10", {"song.wav", "pic.wav", "plain.wav"},
         OpenSlideshow},
        {"slideshow video: lyrics", "slideshow/TForm8.cpp", "Edit14", "BitBtn11", {"words.lrc", "picture.lrc"},
         OpenSlideshow},
        {"slideshow: background picture", "slideshow/TForm8.cpp", "Edit1", "BitBtn1", Pictures, OpenSlideshow},
        {"slideshow program: closing picture", "slideshow/TForm8.cpp", "Edit2", "BitBtn2", Pictures, OpenSlideshow},
        {"slideshow program: icon", "slideshow/TForm8.cpp", "Edit10", "BitBtn7", {"good.jpg", "other.jpg"},
         OpenSlideshow},
        {"slideshow screensaver: icon", "slideshow/TForm8.cpp", "Edit11", "BitBtn8", {"good.jpg", "other.jpg"},
         OpenSlideshow},
        {"enhanced video: music", "wizard/WizardPageVideo.cpp", "ComboBox24", "BitBtn65",
         {"song.wav", "pic.wav", "plain.wav", "song.wav"}, [] { return OpenVideoWizard(false); }},
        {"enhanced video: lyrics", "wizard/WizardPageVideo.cpp", "Edit14", "BitBtn69", {"words.lrc", "picture.lrc"},
         [] { return OpenVideoWizard(true); }},
        {"enhanced album: icon", "wizard/TForm21_Generate.cpp", "Edit7", "BitBtn57", {"good.jpg", "other.jpg"},
         [] {
             auto wizard = std::make_shared<VideoWizard>();
             auto chosen = std::make_shared<QString>();
             wizard->Form->ChooseOpenFile = [chosen](const QString&, const QString&) { return *chosen; };
             return TOpened{wizard, wizard->Form->Edit7->parentWidget(),
                            [chosen](const QString& file) { *chosen = file; }};
         }},
        {"book: inner page picture", "slideshow/TForm17.cpp", "Edit4", "BitBtn3", Pictures, OpenBook},
        {"book: page background", "slideshow/TForm17.cpp", "Edit5", "BitBtn4", Pictures, OpenBook},
        {"book: page turning sound", "slideshow/TForm17.cpp", "Edit8", "BitBtn11", {"song.wav", "plain.wav"}, OpenBook},
        {"book: icon", "slideshow/TForm17.cpp", "Edit10", "BitBtn7", Pictures, OpenBook},
        {"book: back cover picture", "slideshow/TForm17.cpp", "Edit13", "BitBtn13", Pictures, OpenBook},
        {"book: back cover mask", "slideshow/TForm17.cpp", "Edit14", "BitBtn14", Pictures, OpenBook},
        {"MP3 to WAV: source", "media/TForm11.cpp", "Edit1", "Button1", {"tone.mp3", "text.mp3"},
         [] { return TOpened{Shown<TForm11>(), nullptr, AnswerFileDialog}; }},
        {"compress video: source", "media/VideoConversionDialogs.cpp", "Edit1", "Button1", {"tone.mp3", "text.mp3"},
         [] {
             auto chosen = std::make_shared<QString>();
             // The tool's dialogs are one hook for all its forms, given back when the form goes.
             auto kept = std::make_shared<TChooseFileProc>(VideoDialogChooseFile());
             VideoDialogChooseFile() = [chosen](bool, const QString&, const QString&) { return *chosen; };
             auto form = Shown<TForm96>();
             std::shared_ptr<void> keep(nullptr, [form, kept](void*) mutable {
                 form.reset();
                 VideoDialogChooseFile() = *kept;
             });
             return TOpened{keep, form.get(), [chosen](const QString& file) { *chosen = file; }};
         }},
        {"format conversion: source", "media/TForm48.cpp", "Edit1", "BitBtn1", {"song.wav", "text.mp3"},
         [] { return TOpened{Shown<TForm48>(), nullptr, AnswerFileDialog}; }},
        {"lyrics choice: file", "media/TForm38.cpp", "Edit1", "BitBtn1", {"words.lrc", "picture.lrc"},
         OpenWithChooser<TForm38>},
        {"easy karaoke: music", "media/TForm64.cpp", "Edit1", "BrowseButton",
         {"song.wav", "plain.wav", "pic.wav", "text.mp3"}, OpenWithChooser<TForm64>},
        {"karaoke to LRC: file", "media/TForm73.cpp", "Edit1", "BitBtn1", {"words.lrc", "song.lrc"},
         OpenWithChooser<TForm73>},
        {"particle dialog: picture", "dialogs/TForm76.cpp", "Edit1", "Button1", Pictures,
         [] {
             return Hooked<TForm76>(Shown<TForm76>(QStringList{"When start playing", "Specify a custom time"}),
                                    [](TForm76& f, std::shared_ptr<QString> chosen) {
                                        f.ChoosePicture = [chosen](const QString&, const QString&) { return *chosen; };
                                    });
         }},
        {"scene dialog: background", "sceneforms/TForm75.cpp", "Edit1", "Button1", Pictures, OpenScene},
        {"scene dialog: frame", "sceneforms/TForm75.cpp", "Edit2", "Button2", Pictures, OpenScene},
        {"scene dialog: particle picture", "sceneforms/TForm75.cpp", "Edit4", "Button4", Pictures, OpenScene},
        {"Flash wizard: loading picture", "flashwizard/TForm43.cpp", "Edit2", "BitBtn6", Pictures, OpenFlash},
        {"Flash wizard: opening picture", "flashwizard/TForm43.cpp", "Edit3", "BitBtn13", Pictures, OpenFlash},
        {"Flash wizard: background picture", "flashwizard/TForm43.cpp", "Edit4", "BitBtn18", Pictures, OpenFlash},
    };
    return boxes;
}

template <typename T>
T* Named(const TOpened& opened, const char* name)
{
    QWidget* root = opened.Root;
    const QList<T*> found = root->findChildren<T*>(QString::fromLatin1(name));
    EXPECT_EQ(found.size(), 1) << name;
    return found.value(0);
}

// What the user sees of the form: every box's text and every tick.
QStringList FormState(QWidget* root)
{
    QStringList state;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (auto* combo = qobject_cast<QComboBox*>(w))
            state << name + QStringLiteral(" shows ") + combo->currentText();
        else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !qobject_cast<QComboBox*>(w->parentWidget()))
            state << name + QStringLiteral(" holds ") + edit->text();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
            state << name + QStringLiteral(" holds ") + text->toPlainText();
        else if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable())
            state << name + (button->isChecked() ? QStringLiteral(" ticked") : QStringLiteral(" unticked"));
    }
    return state;
}

// The form's state as lines, for a comparison that reads.
std::string StateLines(const QStringList& state)
{
    return state.join(QLatin1Char('\n')).toStdString();
}

// The box's line: the box itself, or an editable combo's.
QLineEdit* LineOf(QWidget* box)
{
    auto* combo = qobject_cast<QComboBox*>(box);
    return combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(box);
}

// Types text into the box over what it holds, key by key.
void TypeInto(QWidget* box, const QString& text)
{
    QLineEdit* line = LineOf(box);
    line->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    // What a box with a history would complete the name to is put aside.
    if (line->hasSelectedText())
        QTest::keyClick(box, Qt::Key_Delete);
}

// Types text into the box over what it holds, key by key, and leaves it.
void TypeAndLeave(QWidget* box, const QString& text)
{
    TypeInto(box, text);
    // Leaving the box: the focus goes on to the next control.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(LineOf(box), &out);
    QCoreApplication::processEvents();
}

void Browse(const TOpened& opened, QAbstractButton* button, const QString& file)
{
    opened.Answer(file);
    button->click();
    QCoreApplication::processEvents();
}

struct Outcome {
    QStringList State;
    QStringList Said;
};

// A form of a row opened, its box and Browse found, the first file browsed.
struct Browsed {
    TOpened Opened;
    QWidget* Box = nullptr;
    QAbstractButton* Button = nullptr;
};

Browsed OpenAndBrowse(const TypedBox& entry, const QString& first)
{
    Browsed b;
    b.Opened = entry.Open();
    if (!b.Opened.Root)
        b.Opened.Root = static_cast<QWidget*>(b.Opened.Keep.get());
    b.Box = Named<QWidget>(b.Opened, entry.Box);
    b.Button = Named<QAbstractButton>(b.Opened, entry.Browse);
    if (b.Box && b.Button)
        Browse(b.Opened, b.Button, first);
    return b;
}

Browsed OpenAndBrowseFirst(const TypedBox& entry)
{
    return OpenAndBrowse(entry, TypedMaterial::Get().File(entry.Files[0]));
}

// The box's form after the first file by Browse, then file by Browse or typed.
Outcome Choose(const TypedBox& entry, const QString& first, const QString& file, bool typed)
{
    ScriptedMessages messages;
    LyricRefusalMessages refusals;
    const Browsed b = OpenAndBrowse(entry, first);
    if (!b.Box || !b.Button)
        return {};
    const qsizetype from = messages.Shown.size();
    if (typed)
        TypeAndLeave(b.Box, file);
    else
        Browse(b.Opened, b.Button, file);
    return {FormState(b.Opened.Root), ShownTexts(messages).mid(from)};
}

} // namespace

// Each box, after a file chosen by Browse, takes each other file typed into
// it as its Browse takes it: the same boxes, ticks and words, said once.
TEST(TypedPaths, ATypedFileDoesWhatBrowseDoes)
{
    NewAlbumModel();
    const TypedMaterial& material = TypedMaterial::Get();
    for (const TypedBox& entry : TypedBoxes()) {
        SCOPED_TRACE(entry.Name);
        for (std::size_t i = 1; i < entry.Files.size(); ++i) {
            SCOPED_TRACE(entry.Files[i]);
            const QString first = material.File(entry.Files[0]), file = material.File(entry.Files[i]);
            const Outcome browsed = Choose(entry, first, file, false);
            const Outcome typed = Choose(entry, first, file, true);
            EXPECT_EQ(typed.Said.join(" | ").toStdString(), browsed.Said.join(" | ").toStdString());
            EXPECT_EQ(typed.State.size(), browsed.State.size());
            for (qsizetype n = 0; n < std::min(typed.State.size(), browsed.State.size()); ++n)
                EXPECT_EQ(typed.State[n].toStdString(), browsed.State[n].toStdString()) << "typed, then browsed";
        }
    }
}

// A music whose lyrics file is refused, chosen after one with lyrics: while
// the refusal is on the screen, the lyrics box no longer shows the earlier
// music's lyrics, nor is it ticked, whether the music was browsed or typed.
TEST(TypedPaths, ARefusedLyricFileIsNamedOverAnEmptyLyricsBox)
{
    NewAlbumModel();
    const TypedMaterial& material = TypedMaterial::Get();
    for (const char* name : {"pan-and-zoom: music", "slideshow video: music", "enhanced video: music"}) {
        const auto entry = std::find_if(TypedBoxes().begin(), TypedBoxes().end(),
                                        [name](const TypedBox& box) {
                                            return QLatin1String(box.Name) == QLatin1String(name);
                                        });
        ASSERT_NE(entry, TypedBoxes().end()) << name;
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(std::string(name) + (typed ? ", typed" : ", browsed"));
            ScriptedMessages messages;
            LyricRefusalMessages refusals;
            TOpened opened = entry->Open();
            auto* box = Named<QWidget>(opened, entry->Box);
            auto* button = Named<QAbstractButton>(opened, entry->Browse);
            auto* lyrics = Named<QLineEdit>(opened, "Edit14");
            auto* tick = Named<QCheckBox>(opened, "Ck30");
            ASSERT_TRUE(box && button && lyrics && tick);
            Browse(opened, button, material.File("song.wav"));
            ASSERT_EQ(lyrics->text(), material.File("song.lrc"));
            QStringList under;
            messages.OnShown = [&](const ShownMessage&) {
                under << lyrics->text() + (tick->isChecked() ? QStringLiteral(" ticked") : QStringLiteral(" unticked"));
            };
            if (typed)
                TypeAndLeave(box, material.File("pic.wav"));
            else
                Browse(opened, button, material.File("pic.wav"));
            // The lookup names each refused file it meets, the music's own first.
            ASSERT_FALSE(messages.Shown.isEmpty());
            EXPECT_TRUE(messages.Shown[0].Text.contains(material.File("pic.lrc")));
            for (const QString& text : ShownTexts(messages))
                EXPECT_TRUE(text.contains(QStringLiteral(" is not used: "))) << text.toStdString();
            for (const QString& state : under)
                EXPECT_EQ(state.toStdString(), " unticked") << "under the refusal";
            EXPECT_EQ(lyrics->text(), "");
            EXPECT_FALSE(tick->isChecked());
        }
    }
}

namespace {

// The boxes whose typed name is taken as it stands, as their Browse sets it:
// the step that uses the name judges it.
const QSet<QString> TakenAsTheyStand = {QStringLiteral("slideshow program: icon"),
                                        QStringLiteral("slideshow screensaver: icon"),
                                        QStringLiteral("enhanced album: icon"), QStringLiteral("book: icon"),
                                        QStringLiteral("lyrics choice: file")};

} // namespace

// A folder is no file of any box's kind, whatever its name says: typed and
// left, it goes to the box's own check, which refuses it once, naming it with
// the reason, and the box keeps what it held, as a refused Browse leaves it.
// A box whose name is taken as it stands keeps the folder for its use to
// judge, and says nothing.
TEST(TypedPaths, AFolderTypedIsRefusedWhereItIsTyped)
{
    NewAlbumModel();
    const TypedMaterial& material = TypedMaterial::Get();
    for (const TypedBox& entry : TypedBoxes()) {
        SCOPED_TRACE(entry.Name);
        const QString folder =
            material.Dir + QStringLiteral("/folder.") + QFileInfo(QString::fromLatin1(entry.Files[0])).suffix();
        ASSERT_TRUE(QDir().mkpath(folder));
        ScriptedMessages messages;
        LyricRefusalMessages refusals;
        const Browsed b = OpenAndBrowseFirst(entry);
        ASSERT_TRUE(b.Box && b.Button);
        const QString before = LineOf(b.Box)->text();
        const qsizetype from = messages.Shown.size();
        TypeAndLeave(b.Box, folder);
        const QStringList said = ShownTexts(messages).mid(from);
        if (TakenAsTheyStand.contains(QString::fromLatin1(entry.Name))) {
            EXPECT_EQ(said, QStringList());
            EXPECT_EQ(LineOf(b.Box)->text(), folder);
            continue;
        }
        EXPECT_EQ(said.size(), 1) << said.join(" | ").toStdString();
        if (said.isEmpty())
            continue;
        EXPECT_TRUE(said[0].contains(QDir::toNativeSeparators(folder))) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("folder, not a file"), Qt::CaseInsensitive)
                    || said[0].contains(QStringLiteral("is a directory")))
            << said[0].toStdString();
        EXPECT_EQ(LineOf(b.Box)->text(), before);
    }
}

namespace {

// The boxes a Browse button stands beside in its row that the user can type into.
QList<QWidget*> TypedBoxesBeside(QAbstractButton* button)
{
    QList<QWidget*> beside;
    std::function<QLayout*(QLayout*)> holding = [&](QLayout* layout) -> QLayout* {
        if (!layout)
            return nullptr;
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (item->widget() == button)
                return layout;
            if (QLayout* found = holding(item->layout()))
                return found;
        }
        return nullptr;
    };
    QLayout* layout = holding(button->parentWidget() ? button->parentWidget()->layout() : nullptr);
    if (!layout)
        return beside;
    int row = -1, column = 0, rowSpan = 0, columnSpan = 0;
    auto* grid = qobject_cast<QGridLayout*>(layout);
    if (grid)
        grid->getItemPosition(grid->indexOf(button), &row, &column, &rowSpan, &columnSpan);
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* w = layout->itemAt(i)->widget();
        if (!w || w->isHidden())
            continue;
        if (grid) {
            int r = 0;
            grid->getItemPosition(i, &r, &column, &rowSpan, &columnSpan);
            if (r != row)
                continue;
        }
        QLineEdit* line = LineOf(w);
        if (line && !line->isReadOnly())
            beside << w;
    }
    return beside;
}

bool IsBrowseButton(const QAbstractButton* button)
{
    const QString caption = QString(button->text()).remove(QLatin1Char('&'));
    return caption.startsWith(QLatin1String("Browse")) || caption.startsWith(QStringLiteral("浏览"))
           || caption == QLatin1String("...");
}

} // namespace

// Enter in a path box takes the path typed as leaving the box does, the form
// then as Browse leaves it for that file, and goes no further: no button of
// the form is pressed by it (not the Browse beside it, not a default button),
// and the form stays open.
TEST(TypedPaths, EnterTakesThePathAndPressesNoButton)
{
    NewAlbumModel();
    const TypedMaterial& material = TypedMaterial::Get();
    for (const TypedBox& entry : TypedBoxes()) {
        SCOPED_TRACE(entry.Name);
        const QString file = material.File(entry.Files[1]);
        const Outcome browsed = Choose(entry, material.File(entry.Files[0]), file, false);
        ScriptedMessages messages;
        LyricRefusalMessages refusals;
        const Browsed b = OpenAndBrowseFirst(entry);
        ASSERT_TRUE(b.Box && b.Button);
        QStringList pressed;
        for (QAbstractButton* button : b.Opened.Root->findChildren<QAbstractButton*>())
            QObject::connect(button, &QAbstractButton::clicked, button,
                             [&pressed, button] { pressed << button->objectName(); });
        QWidget* window = b.Box->window();
        const qsizetype from = messages.Shown.size();
        TypeInto(b.Box, file);
        // A dialog the key would open (the Browse beside the box) is closed
        // again and named.
        QStringList opened;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, &closer, [&opened] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened << QString::fromLatin1(modal->metaObject()->className());
                modal->reject();
            }
        });
        closer.start(20);
        QTest::keyClick(b.Box, Qt::Key_Return);
        QCoreApplication::processEvents();
        closer.stop();
        EXPECT_EQ(opened, QStringList());
        EXPECT_EQ(pressed, QStringList());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(ShownTexts(messages).mid(from).join(" | ").toStdString(), browsed.Said.join(" | ").toStdString());
        EXPECT_EQ(FormState(b.Opened.Root), browsed.State);
    }
}

// Every Browse button of the listed forms that stands beside a box the user
// can type into has that box in the list; every source that makes a Browse
// button is a source of the list or has no such box.
TEST(TypedPaths, EveryBoxBesideABrowseIsInTheList)
{
    NewAlbumModel();
    QSet<QString> listed, sources;
    for (const TypedBox& entry : TypedBoxes()) {
        listed << QString::fromLatin1(entry.Source) + QLatin1Char(':') + QLatin1String(entry.Box);
        sources << QString::fromLatin1(entry.Source);
    }
    // Boxes that name a file to write: typing a name there runs nothing,
    // as a name to write is taken when the work starts.
    for (const char* writes : {"media/TForm11.cpp:Edit2"})
        listed << QString::fromLatin1(writes);
    QSet<QString> opened;
    for (const TypedBox& entry : TypedBoxes()) {
        if (opened.contains(QString::fromLatin1(entry.Source)))
            continue;
        opened << QString::fromLatin1(entry.Source);
        TOpened form = entry.Open();
        if (!form.Root)
            form.Root = static_cast<QWidget*>(form.Keep.get());
        for (QAbstractButton* button : form.Root->findChildren<QAbstractButton*>()) {
            if (!IsBrowseButton(button))
                continue;
            for (QWidget* box : TypedBoxesBeside(button))
                EXPECT_TRUE(listed.contains(QString::fromLatin1(entry.Source) + QLatin1Char(':') + box->objectName()))
                    << entry.Source << ": " << box->objectName().toStdString() << " beside "
                    << button->objectName().toStdString() << " is in no row of the list";
        }
    }
    // Sources whose Browse buttons fill no box the user can type into.
    const QSet<QString> without = {
        QStringLiteral("wizard/WizardPageWindow.cpp"),     // its history box takes picks only
        QStringLiteral("wizard/WizardPageBackground.cpp"), // the same
        QStringLiteral("wizard/WizardPageAnimation.cpp"),  // the same
        QStringLiteral("app/TForm81.cpp"),                 // a read-only source box
        QStringLiteral("media/TForm14.cpp"),               // the same
        QStringLiteral("media/TForm55.cpp"),               // the same
        QStringLiteral("media/TForm57.cpp"),               // the same
        QStringLiteral("slideshow/TForm24.cpp"),           // the same
        QStringLiteral("slideshow/TForm25.cpp"),           // the same
        QStringLiteral("album/TForm83.cpp"),               // a folder, not a file
        QStringLiteral("app/TForm1_PhotoList.cpp"),        // "..." sets texts of several photos
        QStringLiteral("wizard/TForm21_TempletLoad.cpp"),  // a file dialog's title
        QStringLiteral("flashwizard/TForm43_Pages.cpp"),   // the same
        QStringLiteral("flashwizard/TForm56.cpp"),         // the same
        QStringLiteral("enhanced/AlbumDataWriter.cpp"),    // progress texts
    };
    static const QRegularExpression browse(QStringLiteral("\"(&?B&?rowse[^\"]*|[^\"]*浏览[^\"]*|\\.\\.\\.)\""));
    QSet<QString> found;
    for (const QString& source : ProgramFilesMatching(browse)) {
        found << source;
        EXPECT_TRUE(sources.contains(source) || without.contains(source))
            << source.toStdString() << " makes a Browse button and is in no row of the list";
    }
    for (const QString& source : sources)
        EXPECT_TRUE(found.contains(source)) << source.toStdString() << " is in the list and makes no Browse button";
}

namespace {

// A place that takes one music file: its box (a row of the typed paths'
// list), the program files that judge that music and the names the music's
// path goes by there, and the command that uses the music: true when it got
// as far as its work (a format's menu, a save dialog, the next step).
struct TMusicPlace {
    const char* Row;
    QStringList Sources;
    const char* Names;
    std::function<bool(QWidget* root)> Use;
    // The box a music brings its lyrics into, and that box's tick.
    const char* Lyrics = nullptr;
    const char* LyricsTick = nullptr;
    // Browse opens the toolkit's own file dialog, which goes into a folder
    // chosen in it rather than handing the folder back.
    bool DialogEntersFolders = false;
};

// Whether a save dialog (or another modal one) opened while work ran; it is
// closed again.
bool OpensADialog(const std::function<void()>& work)
{
    bool opened = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &closer, [&opened] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            modal->reject();
        }
    });
    closer.start(20);
    work();
    QCoreApplication::processEvents();
    return opened;
}

const std::vector<TMusicPlace>& MusicPlaces()
{
    static const std::vector<TMusicPlace> places = {
        {"enhanced video: music", {QStringLiteral("wizard/WizardPageVideo.cpp")}, "\\b(?:s\\.)?Edit13\\b|ComboBox24",
         [](QWidget* root) {
             TWizardPageVideo& page = *qobject_cast<TForm21*>(root->window())->VideoPage;
             bool reached = false;
             page.ChooseVideoFormat = [&reached](QMenu*, const QPoint&) {
                 reached = true;
                 return nullptr;
             };
             page.BitBtn67Click();
             return reached;
         },
         "Edit14", "Ck30"},
        {"slideshow video: music",
         {QStringLiteral("slideshow/TForm8.cpp"), QStringLiteral("slideshow/TForm8_Music.cpp"),
          QStringLiteral("slideshow/TForm8_Output.cpp"), QStringLiteral("slideshow/TForm8_Video.cpp")},
         "\\bEdit13\\b|\\bmusicFile\\b",
         [](QWidget* root) {
             auto& form = *qobject_cast<TForm8*>(root);
             bool reached = false;
             form.ChooseVideoFormat = [&reached](QMenu*, const QPoint&) {
                 reached = true;
                 return nullptr;
             };
             form.BitBtn9Click();
             return reached;
         },
         "Edit14", "Ck30", true},
        {"pan-and-zoom: music", {QStringLiteral("slideshow/TForm26.cpp")}, "\\bEdit13\\b|\\bmp3File\\b",
         [](QWidget* root) {
             auto& form = *qobject_cast<TForm26*>(root);
             bool reached = false;
             form.ChooseSaveFile = [&reached](const QString&, const QString&) {
                 reached = true;
                 return QString();
             };
             form.BitBtn1Click();
             return reached;
         },
         "Edit14", "Ck30"},
        {"easy karaoke: music", {QStringLiteral("media/TForm64.cpp")}, "\\bEdit1\\b",
         [](QWidget* root) {
             auto& form = *qobject_cast<TForm64*>(root);
             form.Memo1->setPlainText(QStringLiteral("one line\nanother line"));
             form.NextClick();
             return form.Step() != 0;
         },
         "Memo1"},
        {"format conversion: source", {QStringLiteral("media/TForm48.cpp")}, "\\bEdit1\\b|\\bsource\\b",
         [](QWidget* root) { return OpensADialog([root] { qobject_cast<TForm48*>(root)->Button1Click(); }); },
         nullptr, nullptr, true},
        // The book's page turning sound is stored by the package when it is a
        // file; the box alone judges what is chosen.
        {"book: page turning sound", {QStringLiteral("slideshow/TForm17.cpp")}, "\\bEdit8\\b", {}},
    };
    return places;
}

const TypedBox& RowNamed(const char* name)
{
    const auto row = std::find_if(TypedBoxes().begin(), TypedBoxes().end(),
                                  [name](const TypedBox& box) { return QLatin1String(box.Name) == QLatin1String(name); });
    EXPECT_NE(row, TypedBoxes().end()) << name;
    return row == TypedBoxes().end() ? TypedBoxes().front() : *row;
}

// The tests of a path in code whose argument is a music by one of names.
QStringList MusicPathTests(const QString& code, const QString& names)
{
    static const QRegularExpression tests(
        QStringLiteral("QFileInfo::exists\\s*\\(([^;]*?)\\)|QFileInfo\\s*\\(([^;]*?)\\)\\s*\\.\\s*(?:isFile|exists)\\s*\\(\\)"));
    const QRegularExpression music(names);
    QStringList found;
    for (auto it = tests.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if ((m.captured(1) + m.captured(2)).contains(music))
            found << m.captured(0);
    }
    return found;
}

} // namespace

// Every place that takes one music file judges it by the one test of a music
// (a file the sound reader opens): a folder typed into its box, even one
// named as a music, is refused where it is typed, named with the reason, and
// the form keeps its music with the lyrics it brought; a folder kept in the
// box from elsewhere, or a
// name that names nothing, is named with the reason by the command that uses
// the music, which goes no further.
TEST(MusicPlaces, AFolderOrANameOfNothingNeverReachesTheWork)
{
    NewAlbumModel();
    const TypedMaterial& material = TypedMaterial::Get();
    const QString folder = material.Dir + QStringLiteral("/album.mp3");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WriteTestFile(folder + QStringLiteral("/inside.mp3"), MakeTestMp3Bytes(40)));
    const QString gone = material.Dir + QStringLiteral("/gone.mp3");
    for (const TMusicPlace& place : MusicPlaces()) {
        SCOPED_TRACE(place.Row);
        const TypedBox& entry = RowNamed(place.Row);
        ScriptedMessages messages;
        LyricRefusalMessages refusals;
        const Browsed b = OpenAndBrowseFirst(entry);
        ASSERT_TRUE(b.Box && b.Button);
        const QString music = LineOf(b.Box)->text();
        ASSERT_EQ(music, material.File(entry.Files[0]));
        const QStringList state = FormState(b.Opened.Root);

        qsizetype from = messages.Shown.size();
        TypeAndLeave(b.Box, folder);
        QStringList said = ShownTexts(messages).mid(from);
        ASSERT_EQ(said.size(), 1) << said.join(" | ").toStdString();
        EXPECT_TRUE(said[0].contains(QDir::toNativeSeparators(folder) + QStringLiteral(": it is a folder, not a file")))
            << said[0].toStdString();
        EXPECT_EQ(LineOf(b.Box)->text(), music);
        EXPECT_EQ(StateLines(FormState(b.Opened.Root)), StateLines(state));
        if (!place.Use)
            continue;

        // Kept from elsewhere (the settings, a template), then used.
        LineOf(b.Box)->setText(folder);
        from = messages.Shown.size();
        EXPECT_FALSE(place.Use(b.Opened.Root)) << "the work began with a folder for its music";
        said = ShownTexts(messages).mid(from);
        ASSERT_EQ(said.size(), 1) << said.join(" | ").toStdString();
        EXPECT_TRUE(said[0].contains(QDir::toNativeSeparators(folder) + QStringLiteral(": it is a folder, not a file")))
            << said[0].toStdString();

        // A name that names nothing is left as typed, for the command to name.
        from = messages.Shown.size();
        TypeAndLeave(b.Box, gone);
        EXPECT_EQ(ShownTexts(messages).mid(from), QStringList());
        EXPECT_EQ(LineOf(b.Box)->text(), gone);
        EXPECT_FALSE(place.Use(b.Opened.Root)) << "the work began with no music";
        said = ShownTexts(messages).mid(from);
        ASSERT_EQ(said.size(), 1) << said.join(" | ").toStdString();
        EXPECT_TRUE(said[0].contains(QDir::toNativeSeparators(gone) + QStringLiteral(": No such file or directory")))
            << said[0].toStdString();
    }
}

namespace {

// How the user gives a box a file: by its Browse, or typed and then Enter,
// or typed and the box left.
enum class TGiven { Browsed, TypedAndEnter, TypedAndLeft };

const char* GivenName(TGiven given)
{
    switch (given) {
    case TGiven::Browsed: return "browsed";
    case TGiven::TypedAndEnter: return "typed, Enter";
    case TGiven::TypedAndLeft: return "typed, left";
    }
    return "";
}

void Give(const Browsed& b, TGiven given, const QString& file)
{
    switch (given) {
    case TGiven::Browsed:
        Browse(b.Opened, b.Button, file);
        break;
    case TGiven::TypedAndEnter:
        TypeInto(b.Box, file);
        QTest::keyClick(b.Box, Qt::Key_Return);
        QCoreApplication::processEvents();
        break;
    case TGiven::TypedAndLeft:
        TypeAndLeave(b.Box, file);
        break;
    }
}

// Whether a lyrics box holds the lyrics of lrc: a path box its path, a box of
// words its line.
bool HoldsLyrics(QWidget* box, const QString& lrc, const QString& line)
{
    if (auto* words = qobject_cast<QPlainTextEdit*>(box))
        return words->toPlainText().contains(line);
    const QLineEdit* path = LineOf(box);
    return path && path->text() == lrc;
}

} // namespace

// A music refused in any music box - a folder named as a music, a file of
// nothing, a file that holds no sound; browsed, or typed and then Enter or
// the box left - leaves the form as it was: the music before, its lyrics and
// their tick. One message names the file refused with the reason. A music
// taken after it brings its own lyrics.
TEST(MusicPlaces, ARefusedMusicLeavesTheMusicBeforeWithItsLyrics)
{
    NewAlbumModel();
    const TypedMaterial& material = TypedMaterial::Get();
    const QString folder = material.File("x.mp3");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString nothing = material.File("nothing.mp3");
    ASSERT_TRUE(WriteTestFile(nothing, QByteArray()));
    const QString next = material.File("next.wav"), nextLyrics = material.File("next.lrc");
    ASSERT_TRUE(WriteTestFile(next, MakeTestWavBytes(2000)));
    ASSERT_TRUE(WriteTestFile(nextLyrics, "[00:00.50]Next song line\r\n"));
    const std::pair<QString, QString> refused[] = {
        {folder, QStringLiteral("it is a folder, not a file")}, {nothing, QString()}, {material.File("text.mp3"), QString()}};
    for (const TMusicPlace& place : MusicPlaces()) {
        const TypedBox& entry = RowNamed(place.Row);
        for (const TGiven given : {TGiven::Browsed, TGiven::TypedAndEnter, TGiven::TypedAndLeft}) {
            SCOPED_TRACE(std::string(place.Row) + ", " + GivenName(given));
            ScriptedMessages messages;
            LyricRefusalMessages refusals;
            const Browsed b = OpenAndBrowseFirst(entry);
            ASSERT_TRUE(b.Box && b.Button);
            ASSERT_EQ(LineOf(b.Box)->text(), material.File("song.wav"));
            QWidget* lyrics = place.Lyrics ? Named<QWidget>(b.Opened, place.Lyrics) : nullptr;
            auto* tick = place.LyricsTick ? Named<QAbstractButton>(b.Opened, place.LyricsTick) : nullptr;
            if (lyrics) {
                ASSERT_TRUE(HoldsLyrics(lyrics, material.File("song.lrc"), QStringLiteral("Song line")));
            }
            if (tick) {
                ASSERT_TRUE(tick->isChecked());
            }
            const QStringList state = FormState(b.Opened.Root);

            for (const auto& [file, reason] : refused) {
                if (given == TGiven::Browsed && file == folder && place.DialogEntersFolders)
                    continue;
                SCOPED_TRACE(file.toStdString());
                const qsizetype from = messages.Shown.size();
                Give(b, given, file);
                const QStringList said = ShownTexts(messages).mid(from);
                ASSERT_EQ(said.size(), 1) << said.join(" | ").toStdString();
                const QString named = QDir::toNativeSeparators(file) + QStringLiteral(": ");
                const qsizetype at = said[0].indexOf(named);
                ASSERT_GE(at, 0) << said[0].toStdString();
                const QString why = said[0].mid(at + named.size()).trimmed();
                EXPECT_FALSE(why.isEmpty()) << said[0].toStdString();
                if (!reason.isEmpty()) {
                    EXPECT_TRUE(why.startsWith(reason)) << said[0].toStdString();
                }
                EXPECT_EQ(StateLines(FormState(b.Opened.Root)), StateLines(state));
            }

            const qsizetype from = messages.Shown.size();
            Give(b, given, next);
            EXPECT_EQ(ShownTexts(messages).mid(from), QStringList());
            EXPECT_EQ(LineOf(b.Box)->text(), next);
            if (lyrics) {
                EXPECT_TRUE(HoldsLyrics(lyrics, nextLyrics, QStringLiteral("Next song line")));
            }
            if (tick) {
                EXPECT_TRUE(tick->isChecked());
            }
        }
    }
}

// Every program file with a dialog that chooses one music (a sound file,
// by its filter) is a music place of the list, or named here with the
// reason it stands apart.
TEST(MusicPlaces, EveryPlaceThatChoosesOneMusicIsInTheList)
{
    QSet<QString> listed;
    for (const TMusicPlace& place : MusicPlaces())
        for (const QString& source : place.Sources)
            listed << source;
    const QMap<QString, const char*> apart = {
        {QStringLiteral("app/TForm1_PhotoList.cpp"), "a photo's sound: a file dialog's choice, stored with the photo"},
        {QStringLiteral("media/TForm11.cpp"), "MP3 to WAV: its source is read by its own MP3 reader"},
        {QStringLiteral("media/TForm14.cpp"), "the lyrics editor: a music played while timing, from a file dialog"},
        {QStringLiteral("media/TForm55.cpp"), "the music cutter: a read-only box, its source held to the tools' test"},
        {QStringLiteral("media/TForm57.cpp"), "the karaoke editor: a music played while timing, from a file dialog"},
        {QStringLiteral("media/TqzWaveMix.cpp"), "the mixer: each sound added is held to the tools' test"},
    };
    static const QRegularExpression oneMusic(
        QStringLiteral("\\b(?:ChooseOpenFileDialog|ChooseOpenFile|ChooseMusicFile|ChooseFile|Browse)\\s*\\("
                       "(?:(?!\\)\\s*;).){0,300}?\\.(?:mp3|wav)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QStringList choosing = ProgramFilesMatching(oneMusic);
    for (const QString& source : choosing)
        EXPECT_TRUE(listed.contains(source) || apart.contains(source))
            << source.toStdString() << " chooses one music and is in no place of the list";
    // Each place of the list chooses its music in one of its files.
    for (const TMusicPlace& place : MusicPlaces())
        EXPECT_TRUE(std::any_of(place.Sources.begin(), place.Sources.end(),
                                [&choosing](const QString& source) { return choosing.contains(source); }))
            << place.Row;
}

// A music place tests its music only through the one test: no path test of
// its own (a folder is "there", a text file is a "file") stands in any of its
// files; one planted is found.
TEST(MusicPlaces, NoPlaceJudgesAMusicByItsPathAlone)
{
    for (const TMusicPlace& place : MusicPlaces())
        for (const QString& source : place.Sources)
            EXPECT_EQ(MusicPathTests(ProgramCode(source), QString::fromLatin1(place.Names)), QStringList())
                << source.toStdString();
    const QString names = QString::fromLatin1(MusicPlaces().front().Names);
    EXPECT_EQ(MusicPathTests(QStringLiteral("if (CheckBox20->isChecked() && !QFileInfo::exists(Edit13->text()))"), names)
                  .size(),
              1);
    EXPECT_EQ(MusicPathTests(QStringLiteral("if (s.CheckBox20 && QFileInfo(s.Edit13).isFile())"), names).size(), 1);
    EXPECT_EQ(MusicPathTests(QStringLiteral("if (s.CheckBox20 && IsMusicFile(s.Edit13))"), names).size(), 0);
}

// The enhanced video page's music typed (or picked from its history) asks
// about the sound synthesis tool as a browsed one does, when the music and
// the album differ by more than 16 seconds.
TEST(TypedPaths, ATypedMusicAsksAboutTheSoundSynthesisToolAsBrowseDoes)
{
    NewAlbumModel();
    const TypedMaterial& material = TypedMaterial::Get();
    const QString longSong = material.Dir + QStringLiteral("/long.wav");
    ASSERT_TRUE(WriteTestFile(longSong, MakeTestWavBytes(20000)));
    const TypedBox& entry = RowNamed("enhanced video: music");
    const Outcome browsed = Choose(entry, material.File("song.wav"), longSong, false);
    const Outcome typed = Choose(entry, material.File("song.wav"), longSong, true);
    ASSERT_EQ(browsed.Said.size(), 1) << browsed.Said.join(" | ").toStdString();
    EXPECT_TRUE(browsed.Said[0].startsWith(QStringLiteral("Do you want to use the \"Sound synthesis tool\"")))
        << browsed.Said[0].toStdString();
    EXPECT_EQ(typed.Said, browsed.Said);
    EXPECT_EQ(typed.State, browsed.State);
}
