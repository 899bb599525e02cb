// Every generator of this folder aimed, through its own form, at a place that
// cannot be written: its message names the file the user chose and the
// system's reason, and nothing is left behind.
#include "album/AlbumModel.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "slideshow/BookPackage.h"
#include "slideshow/TForm17.h"
#include "slideshow/TForm24.h"
#include "slideshow/TForm25.h"
#include "slideshow/TForm26.h"
#include "slideshow/TForm8.h"
#include "tests/TestSupport.h"
#include "tests/slideshow/SlideshowTestAlbum.h"

#include <QComboBox>
#include <QCheckBox>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct WriterCase {
    const char* What;
    const char* Name;          // the file the user names
    const char* PartText;      // the generator's own text, kept at the start ("" when it has none)
    // Presses the generator's button with target as the chosen file.
    std::function<void(const QString& target)> Generate;
};

using SaveHook = std::function<QString(const QString&, const QString&)>;

SaveHook Answer(const QString& target)
{
    return [target](const QString&, const QString&) { return target; };
}

void MakeSlideshow(int tag, const QString& target)
{
    TForm8 form;
    form.Tag = tag;
    form.ShowGeneratedFile = [](const QString& file) { ADD_FAILURE() << "shown as made: " << file.toStdString(); };
    form.ChooseSaveFile = Answer(target);
    form.BitBtn5Click();
}

} // namespace

TEST(WriteFailure, EveryGeneratorNamesTheFileAndTheReason)
{
    const WriterCase cases[] = {
        {"book", "book.exe", "Open the destination file failed!",
         [](const QString& target) {
             TBookWizardSettings first;
             first.SetDefaultFiles(ProgramFolder());
             first.WriteRegistry();
             TForm17 form;
             form.ChooseSaveFile = Answer(target);
             form.ShowGeneratedFile = [](const QString&) { ADD_FAILURE() << "a book that failed was shown"; };
             form.BitBtn5Click();
         }},
        {"spot-the-difference game", "spot.exe", "",
         [](const QString& target) {
             TForm24 form;
             form.FillLevels({QStringLiteral("1"), QStringLiteral("2")}, {});
             form.ChooseSaveFile = Answer(target);
             form.BitBtn21Click();
         }},
        {"jigsaw game", "jigsaw.exe", "Generation game wrong!",
         [](const QString& target) {
             TForm25 form;
             form.FillLevels({QStringLiteral("1"), QStringLiteral("2")}, {});
             form.ChooseSaveFile = Answer(target);
             form.BitBtn21Click();
         }},
        {"slideshow program", "show.exe", "Open file", [](const QString& target) { MakeSlideshow(0, target); }},
        {"slideshow screensaver", "show.scr", "Open file", [](const QString& target) { MakeSlideshow(1, target); }},
        {"transition set", "effects.effset", "",
         [](const QString& target) {
             TForm8 form;
             form.ChooseSaveFile = Answer(target);
             form.Button11Click();
         }},
        {"pan-and-zoom video", "panzoom.avi", "创建视频文件：",
         [](const QString& target) {
             TForm26 form;
             form.Cb7->setCurrentText(QStringLiteral("200 X 150"));
             form.Cb7Click();
             form.CheckBox1->setChecked(false);
             form.ChooseSaveFile = Answer(target);
             form.BitBtn1Click();
         }},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.What);
        MakeSizedAlbum({QSize(160, 120), QSize(120, 160)});  // large enough for a spot level
        const QString dir = MakeTestDir(QStringLiteral("unwritable"));
        const QString target = UnwritableTarget(dir, QString::fromLatin1(c.Name));
        ScriptedMessages messages;
        messages.Queue(MsgResult::Ok);
        messages.Queue(MsgResult::No);  // the book's "try again?"
        c.Generate(target);
        // The error among what was said (a game may warn first, the book asks
        // whether to try again after it).
        const QStringList shown = ShownTexts(messages);
        QStringList errors;
        for (const ShownMessage& m : messages.Shown)
            if (m.Icon == MsgIcon::Error)
                errors << m.Text;
        ASSERT_EQ(errors.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(errors[0].startsWith(QString::fromUtf8(c.PartText))) << errors[0].toStdString();
        ExpectWriteFailureNamed(errors[0], dir, target);
        for (const QString& text : shown)
            EXPECT_FALSE(text.contains(QStringLiteral("generated")) || text.contains(QString::fromUtf8("已生成")))
                << text.toStdString();
        NewAlbumModel();
    }
}
