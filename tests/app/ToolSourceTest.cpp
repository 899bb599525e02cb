// The tools that read one source file chosen with their Browse button, as a
// user drives them: a source browsed, a file that is no source browsed after
// it, a name typed into the field, the command that reads the source. After
// every step the field holds the source the user chose last, a file the tool
// will not read is refused where it is chosen with its name and the reason,
// and the command reads the field as it stands. The two cutters bring marks
// set on a longer source inside a shorter one, and name its length when the
// user sets them past it again.
#include "app/TForm81.h"

#include "media/KaraokeLyrics.h"
#include "media/TForm11.h"
#include "media/TForm48.h"
#include "media/TForm55.h"
#include "media/TForm73.h"
#include "media/VideoConversionDialogs.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/media/SaveDialogAnswer.h"
#include "tests/media/UserSequence.h"
#include "tests/media/VideoMusicTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The user's files: two good sources of each kind and a text file under each
// kind's name.
struct SourceMaterial {
    QString Dir = MakeTestDir(QStringLiteral("toolsources"));
    bool Made = true;
    SourceMaterial()
    {
        const QString text = QStringLiteral("these are words, not what the tool reads\n").repeated(60);
        Made = MakeTone(Dir + "/song.mp3", 2.0) && MakeTone(Dir + "/other.mp3", 1.0)
               && MakeTone(Dir + "/tune.wav", 1.0)
               && MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=3", "-c:v", "mpeg4"}, Dir + "/clip.avi")
               && MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=1", "-c:v", "mpeg4"}, Dir + "/other.avi")
               && MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=s=32x24:r=10:d=0.5"}, Dir + "/anim.gif")
               && MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=s=24x16:r=5:d=0.6"}, Dir + "/small.gif");
        for (const char* name : {"song.qzklok", "other.qzklok"}) {
            TqzKLOKRcd rcd;
            rcd.Lines.push_back(KaraokeLine(1000, 2000, QStringLiteral("one")));
            rcd.Lines.push_back(KaraokeLine(3000, 4000, QString::fromUtf8(name)));
            rcd.LineCount = 2;
            Made = SaveKLOKFile(rcd, Dir + "/" + name) && Made;
        }
        for (const char* name : {"text.mp3", "text-as.wav", "text-as.avi", "text-as.gif"})
            Made = WriteTestFile(Dir + "/" + name, text.toUtf8()) && Made;
        // KSC lyrics are text themselves: what is refused there is no text.
        Made = WriteTestFile(Dir + "/binary.ksc", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16).repeated(40)) && Made;
    }
};

const SourceMaterial& Material()
{
    static const SourceMaterial material;
    return material;
}

// What the file chooser of the tools that take one (the video tools and the
// karaoke converter) answers: Open for a file to read, and a save is counted
// and cancelled.
struct ToolChooser {
    QString Open;
    int SavesAsked = 0;
    TChooseFileProc Saved = VideoDialogChooseFile();
    ToolChooser()
    {
        VideoDialogChooseFile() = [this](bool save, const QString&, const QString&) { return Answer(save); };
    }
    QString Answer(bool save)
    {
        if (!save)
            return Open;
        ++SavesAsked;
        return QString();
    }
    ~ToolChooser() { VideoDialogChooseFile() = Saved; }
    ToolChooser(const ToolChooser&) = delete;
    ToolChooser& operator=(const ToolChooser&) = delete;
};

// Presses a button whose click opens a file dialog, answered with file.
void BrowseInFileDialog(QPushButton* button, const QString& file)
{
    const QFileInfo info(file);
    TypeInNextFileDialog(info.path(), {info.fileName()});
    button->click();
}

// Presses a command that asks for an output's name in a file dialog, which
// is cancelled; true when it was asked.
bool AskedInFileDialog(const std::function<void()>& press)
{
    UnexpectedSaveDialog saves;
    press();
    return saves.Opened();
}

// Presses a Browse that asks the chooser, answered with file.
void BrowseWithChooser(QPushButton* button, ToolChooser& chooser, const QString& file)
{
    chooser.Open = file;
    button->click();
}

// Presses a command that asks for an output's name through the chooser,
// which cancels; true when it was asked.
bool AskedInChooser(ToolChooser& chooser, const std::function<void()>& press)
{
    const int before = chooser.SavesAsked;
    press();
    return chooser.SavesAsked > before;
}

// One tool as the user meets it.
struct SourceTool {
    const char* Name;
    const char* File;     // the source file of the program that holds it
    QStringList Good;     // sources it reads
    QString Refused;      // a text file under its sources' name
    QString RefusalText;  // its own words for a source it refuses
    bool Typed;           // the field takes a typed name too
    std::function<std::unique_ptr<QDialog>(ToolChooser&)> Make;
    std::function<QLineEdit*(QDialog&)> Field;
    // Browse, its open dialog answered with file.
    std::function<void(QDialog&, ToolChooser&, const QString& file)> Browse;
    // The command that reads the source and then asks for the output's name,
    // which is cancelled; true when it asked.
    std::function<bool(QDialog&, ToolChooser&)> Start;
};

template <typename Form>
Form& As(QDialog& dialog)
{
    return static_cast<Form&>(dialog);
}

// Every tool whose Browse chooses its one source.
const std::vector<SourceTool>& Tools()
{
    static const std::vector<SourceTool> tools{
        {"music cutter", "media/TForm55.cpp", {"song.mp3", "tune.wav"}, "text.mp3",
         "Music file format is not valid and cannot be cut!", false,
         [](ToolChooser&) { return std::make_unique<TForm55>(); }, [](QDialog& d) { return As<TForm55>(d).Edit1; },
         [](QDialog& d, ToolChooser&, const QString& file) { BrowseInFileDialog(As<TForm55>(d).Button1, file); },
         [](QDialog& d, ToolChooser&) {
             auto& form = As<TForm55>(d);
             form.SpinEdit1->setValue(0);
             form.SpinEdit2->setValue(1);
             return AskedInFileDialog([&form] { form.Button6->click(); });
         }},
        {"video clip cutter", "app/TForm81.cpp", {"clip.avi", "other.avi"}, "text-as.avi", "Unsupported video file!",
         false, [](ToolChooser&) { return std::make_unique<TForm81>(); }, [](QDialog& d) { return As<TForm81>(d).Edit1; },
         [](QDialog& d, ToolChooser& chooser, const QString& file) { BrowseWithChooser(As<TForm81>(d).Button1, chooser, file); },
         [](QDialog& d, ToolChooser& chooser) {
             auto& form = As<TForm81>(d);
             form.SpinEdit1->setValue(0);
             form.SpinEdit2->setValue(1);
             return AskedInChooser(chooser, [&form] { form.CutAvi(); });
         }},
        {"GIF to QZV", "media/VideoConversionDialogs.cpp", {"anim.gif", "small.gif"}, "text-as.gif",
         QString::fromUtf8("打开源GIF文件失败！无法转换及使用源GIF文件。"), false,
         [](ToolChooser&) { return std::make_unique<TForm87>(); }, [](QDialog& d) { return As<TForm87>(d).Edit1; },
         [](QDialog& d, ToolChooser& chooser, const QString& file) { BrowseWithChooser(As<TForm87>(d).BitBtn11, chooser, file); },
         [](QDialog& d, ToolChooser& chooser) {
             return AskedInChooser(chooser, [&d] { As<TForm87>(d).BitBtn1->click(); });
         }},
        {"compress video", "media/VideoConversionDialogs.cpp", {"clip.avi", "other.avi"}, "text-as.avi",
         "Failed to open the video file!", true, [](ToolChooser&) { return std::make_unique<TForm96>(); },
         [](QDialog& d) { return As<TForm96>(d).Edit1; },
         [](QDialog& d, ToolChooser& chooser, const QString& file) { BrowseWithChooser(As<TForm96>(d).Button1, chooser, file); },
         [](QDialog& d, ToolChooser& chooser) {
             return AskedInChooser(chooser, [&d] { As<TForm96>(d).BitBtn1->click(); });
         }},
        {"music format conversion", "media/TForm48.cpp", {"tune.wav", "song.mp3"}, "text-as.wav",
         "This file is not a sound file and cannot be converted:", true, [](ToolChooser&) { return std::make_unique<TForm48>(); },
         [](QDialog& d) { return As<TForm48>(d).Edit1; },
         [](QDialog& d, ToolChooser&, const QString& file) { BrowseInFileDialog(As<TForm48>(d).BitBtn1, file); },
         [](QDialog& d, ToolChooser&) { return AskedInFileDialog([&d] { As<TForm48>(d).Button2->click(); }); }},
        {"MP3 to WAV", "media/TForm11.cpp", {"song.mp3", "other.mp3"}, "text.mp3", QString::fromUtf8("转换失败！"),
         true, [](ToolChooser&) { return std::make_unique<TForm11>(); }, [](QDialog& d) { return As<TForm11>(d).Edit1; },
         [](QDialog& d, ToolChooser&, const QString& file) { BrowseInFileDialog(As<TForm11>(d).Button1, file); },
         // The output's Browse reads the source before it asks.
         [](QDialog& d, ToolChooser&) { return AskedInFileDialog([&d] { As<TForm11>(d).Button2->click(); }); }},
        {"karaoke to LRC", "media/TForm73.cpp", {"song.qzklok", "other.qzklok"}, "binary.ksc",
         QString::fromUtf8("指定的文件内没有找到任何合法的卡拉OK歌词内容！"), true,
         [](ToolChooser& chooser) {
             auto form = std::make_unique<TForm73>();
             form->ChooseFile = [&chooser](QWidget*, const QString&, const QString&, bool save, const QString&) {
                 return chooser.Answer(save);
             };
             return form;
         }, [](QDialog& d) { return As<TForm73>(d).Edit1; },
         [](QDialog& d, ToolChooser& chooser, const QString& file) { BrowseWithChooser(As<TForm73>(d).BitBtn1, chooser, file); },
         [](QDialog& d, ToolChooser& chooser) {
             return AskedInChooser(chooser, [&d] { As<TForm73>(d).BitBtn2->click(); });
         }},
    };
    return tools;
}

// A refusal as the tools give it: their words, then the file and a reason.
bool NamesFileAndReason(const QString& shown, const QString& text, const QString& file)
{
    const QString head = text + QLatin1Char('\n') + QDir::toNativeSeparators(file) + QStringLiteral(": ");
    return shown.startsWith(head) && shown.size() > head.size();
}

struct SourceRun {
    TUserSequence& seq;
    const SourceTool& tool;
    ScriptedMessages messages;
    ToolChooser chooser;
    std::unique_ptr<QDialog> form = tool.Make(chooser);
    QString chosen;  // what the field holds by the model
    bool typedRefused = false;  // the field holds a typed name of a file the tool refuses

    SourceRun(TUserSequence& sequence, const SourceTool& sourceTool) : seq(sequence), tool(sourceTool) {}

    QString Path(const QString& name) const { return Material().Dir + "/" + name; }

    std::vector<TUserStep> Steps()
    {
        std::vector<TUserStep> steps{
            {"Browse a source", 3, {},
             [this] {
                 const QString file = Path(seq.PickOf(std::vector<QString>(tool.Good.begin(), tool.Good.end())));
                 const qsizetype before = messages.Shown.size();
                 tool.Browse(*form, chooser, file);
                 if (messages.Shown.size() != before)
                     seq.Broken("a good source was answered with: " + messages.Shown.back().Text);
                 chosen = file;
                 typedRefused = false;
                 return QFileInfo(file).fileName();
             }},
            {"Browse a file that is no source", 2, {},
             [this] {
                 const qsizetype before = messages.Shown.size();
                 tool.Browse(*form, chooser, Path(tool.Refused));
                 if (messages.Shown.size() != before + 1
                     || !NamesFileAndReason(messages.Shown.back().Text, tool.RefusalText, Path(tool.Refused)))
                     seq.Broken("a file that is no source was not refused with its name and the reason: "
                                + ShownTexts(messages).mid(before).join(" | "));
                 return tool.Refused;
             }},
            {"Start", 2, [this] { return !chosen.isEmpty(); },
             [this] {
                 const qsizetype before = messages.Shown.size();
                 const bool asked = tool.Start(*form, chooser);
                 const QStringList said = ShownTexts(messages).mid(before);
                 if (typedRefused) {
                     // A typed name is read where the command reads it.
                     if (asked || said.size() != 1 || !NamesFileAndReason(said[0], tool.RefusalText, chosen))
                         seq.Broken("a typed file that is no source was not refused at the command: "
                                    + said.join(" | "));
                 } else if (!asked || !said.isEmpty()) {
                     seq.Broken("the chosen source was not read: " + said.join(" | "));
                 }
                 return QString();
             }},
        };
        if (tool.Typed)
            steps.push_back({"type a name", 1, {}, [this] {
                                 const bool refused = seq.Pick(2) == 0;
                                 chosen = Path(refused ? tool.Refused : tool.Good.value(seq.Pick(2)));
                                 typedRefused = refused;
                                 tool.Field(*form)->setText(chosen);
                                 return QFileInfo(chosen).fileName();
                             }});
        return steps;
    }

    QString Check()
    {
        const QString shown = tool.Field(*form)->text();
        if (shown != chosen)
            return QStringLiteral("the field holds \"%1\", not the source chosen last \"%2\"").arg(shown, chosen);
        return QString();
    }
};

} // namespace

TEST(ToolSourceSequence, AFileThatIsNoSourceNeverReplacesTheChosenOne)
{
    REQUIRE_FFMPEG();
    if (!QFileInfo::exists(ProgramFolder() + "libqzVR.so"))
        GTEST_SKIP() << "the video reader libraries are not beside the test program";
    ASSERT_TRUE(Material().Made);
    for (const SourceTool& tool : Tools()) {
        SCOPED_TRACE(tool.Name);
        RunSequences<SourceRun>(4, 10, tool);
    }
}

// Every program file that refuses a tool's source is a tool of the list
// (but the tools that take their files into a list, each refused as it is
// added), and every tool of the list refuses at Browse through the one rule.
TEST(ToolSourceSequence, TheListHoldsEveryToolThatReadsOneSource)
{
    static const QRegularExpression refuses(QStringLiteral("\\b(ChooseOutputAfterSource|RefuseSource)\\s*\\("));
    QSet<QString> listed;
    for (const SourceTool& tool : Tools())
        listed.insert(QString::fromLatin1(tool.File));
    QSet<QString> found;
    for (const QString& source : ProgramFilesMatching(refuses))
        found.insert(source);
    // The rule itself; the joins, the merge and the mixer, whose pieces are
    // checked one by one as they are added to their lists; and easy karaoke
    // and the pages and wizards whose music box refuses a music that is none,
    // which ask for no output's name after their music (their refusals are
    // walked with the other music places, MusicPlaces).
    for (const char* other : {"platform/ToolSource.cpp", "media/TForm15.cpp", "media/TForm16.cpp",
                              "media/TForm42.cpp", "media/TqzWaveMix.cpp", "media/TForm64.cpp",
                              "wizard/WizardPageVideo.cpp", "slideshow/TForm8_Output.cpp", "slideshow/TForm26.cpp",
                              "slideshow/TForm17.cpp"})
        found.remove(QString::fromLatin1(other));
    for (const QString& file : found)
        EXPECT_TRUE(listed.contains(file)) << file.toStdString() << " refuses a source and is no tool of the list";
    for (const QString& file : listed)
        EXPECT_TRUE(ProgramCode(file).contains(QLatin1String("TakeChosenSource(")))
            << file.toStdString() << " is a tool of the list but its Browse keeps no rule";
}

// Marks set on a longer source (5 to 12 s) come inside a shorter one that is
// chosen next, in both cutters; set past its end again, they are refused at
// Cut with the source's length named, and nothing is asked or written.
TEST(ClipCutters, MarksFromALongerSourceComeInsideAShorterOne)
{
    REQUIRE_FFMPEG();
    if (!QFileInfo::exists(ProgramFolder() + "libqzVR.so"))
        GTEST_SKIP() << "the video reader libraries are not beside the test program";
    const QString dir = MakeTestDir(QStringLiteral("cuttermarks"));
    ASSERT_TRUE(MakeTone(dir + "/long.mp3", 14.0));
    ASSERT_TRUE(MakeTone(dir + "/short.mp3", 2.0));
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=14", "-c:v", "mpeg4"}, dir + "/long.avi"));
    ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=2", "-c:v", "mpeg4"}, dir + "/short.avi"));
    struct Cutter {
        int tool;  // in Tools()
        QString longSource, shortSource, pastEnd;
    };
    for (const Cutter& c :
         {Cutter{0, dir + "/long.mp3", dir + "/short.mp3",
                 "Start and end points can not be greater than the length of the music (00:02.0)!"},
          Cutter{1, dir + "/long.avi", dir + "/short.avi",
                 "Start and end points can not be greater than the length of the original video (00:02.0)!"}}) {
        const SourceTool& tool = Tools()[std::size_t(c.tool)];
        SCOPED_TRACE(tool.Name);
        ScriptedMessages messages;
        ToolChooser chooser;
        const std::unique_ptr<QDialog> form = tool.Make(chooser);
        auto* start = form->findChild<QSpinBox*>(QStringLiteral("SpinEdit1"));
        auto* end = form->findChild<QSpinBox*>(QStringLiteral("SpinEdit2"));
        ASSERT_TRUE(start && end);
        tool.Browse(*form, chooser, c.longSource);
        start->setValue(5);
        end->setValue(12);
        tool.Browse(*form, chooser, c.shortSource);
        EXPECT_EQ(tool.Field(*form)->text(), c.shortSource);
        EXPECT_EQ(start->value(), 0);
        EXPECT_EQ(end->value(), 2);
        EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.value(0).Text.toStdString();
        // Start sets its own marks (0 to 1): the cut is asked for.
        EXPECT_TRUE(tool.Start(*form, chooser));

        // Past the end again, typed into the marks.
        for (const auto& [from, to] : {std::pair{1, 5}, std::pair{2, 3}}) {
            start->setValue(from);
            end->setValue(to);
            messages.Shown.clear();
            const int saves = chooser.SavesAsked;
            bool asked = false;
            {
                UnexpectedSaveDialog dialog;
                if (c.tool == 0)
                    static_cast<TForm55&>(*form).Button6->click();
                else
                    static_cast<TForm81&>(*form).CutAvi();
                asked = dialog.Opened() || chooser.SavesAsked > saves;
            }
            EXPECT_FALSE(asked) << from << "-" << to;
            EXPECT_EQ(ShownTexts(messages), QStringList{c.pastEnd}) << from << "-" << to;
        }
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 4);
}
