// The wizard's save-template command: the dialog it offers, its messages,
// the files it keeps from the clean-up, and what a refused save leaves.
#include "wizard/TForm21.h"

#include "album/AppState.h"
#include "album/Settings.h"
#include "enhanced/EnhancedDocument.h"
#include "templates/TempletWriter.h"
#include "enhanced/WizardSettings.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/WriteFailure.h"
#include "tests/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

class TempletSaveCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("templet-command"));
        temp = dir + QStringLiteral("/~qzalbum3.png");
        ASSERT_TRUE(WriteTestFile(temp, "text picture"));
        RegisterTempFile(temp);
        TSprinkleEntry layer;
        layer.Rcd = PlainSprinkleRcd(1);
        layer.Caption = temp;
        doc.AddLayer(layer);
        doc.SetPhotos({QStringLiteral("a"), QStringLiteral("b")});
    }
    void TearDown() override { UnregisterTempFile(temp); }

    void Prepare(TForm21& form, const QString& answer)
    {
        form.SetModel(&doc, &settings);
        form.ChooseSaveFile = [this, answer](const QString& filter, const QString& ext, const QString& proposed) {
            askedFilter = filter;
            askedExt = ext;
            askedName = proposed;
            return answer;
        };
    }

    QString dir, temp;
    TEnhancedDocument doc;
    TWizardSettings settings;
    QString askedFilter, askedExt, askedName;
};

TEST_F(TempletSaveCommandTest, BothButtonsSaveAndKeepTheTemplatesFilesFromTheCleanUp)
{
    for (const char* button : {"BitBtn53", "BitBtn75"}) {
        const QString target = dir + QStringLiteral("/%1.albumtemplet").arg(QLatin1String(button));
        TForm21 form;
        Prepare(form, target);
        form.Pb1->setMaximum(42);
        RegisterTempFile(temp);
        doc.Layer(1).Caption = temp;
        ScriptedMessages messages;
        QPushButton* save = form.findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(save, nullptr) << button;
        save->click();

        EXPECT_EQ(ShownTexts(messages), QStringList{QStringLiteral("Template file has been saved.")}) << button;
        EXPECT_EQ(askedFilter, QStringLiteral("Album template (*.albumtemplet)|*.albumtemplet"));
        EXPECT_EQ(askedExt, QStringLiteral(".albumtemplet"));
        EXPECT_EQ(askedName, SettingsFolder + QStringLiteral("templet/"));
        EXPECT_TRUE(QFileInfo(SettingsFolder + QStringLiteral("templet")).isDir());
        IniFile ini(target, IniDuplicates::LastWins, IniWriteMode::Buffered);
        EXPECT_EQ(ini.ReadString(QStringLiteral("RadedoVIV"), QStringLiteral("SprinkleCount"), QString()),
                  QStringLiteral("1"));
        // The layer names its copy beside the template, which the clean-up leaves.
        const QString copy = dir + QStringLiteral("/%1.files/~qzalbum3.png").arg(QLatin1String(button));
        EXPECT_EQ(doc.Layer(1).Caption, copy);
        EXPECT_FALSE(TempFileList().contains(copy, Qt::CaseInsensitive));
        EXPECT_EQ(form.Pb1->maximum(), 42);
        EXPECT_EQ(form.Pb1->value(), 0);
        EXPECT_TRUE(form.SdlFileName.isEmpty());
    }
}

TEST_F(TempletSaveCommandTest, CancellingWritesNothingAndKeepsTheTemporaryFiles)
{
    TForm21 form;
    Prepare(form, QString());
    ScriptedMessages messages;
    form.BitBtn53Click();
    EXPECT_TRUE(ShownTexts(messages).isEmpty());
    EXPECT_TRUE(TempFileList().contains(temp, Qt::CaseInsensitive));
    EXPECT_EQ(doc.Layer(1).Caption, temp);
}

TEST_F(TempletSaveCommandTest, AReadOnlyTemplateShowsBothMessagesAndStaysUntouched)
{
    const QString target = dir + QStringLiteral("/ro.albumtemplet");
    ASSERT_TRUE(WriteTestFile(target, "[RadedoVIV]\r\nEdit1=old\r\n"));
    QFile::setPermissions(target, QFileDevice::ReadOwner);
    TForm21 form;
    Prepare(form, target);
    ScriptedMessages messages;
    form.BitBtn53Click();
    // One box: the command's words, then why.
    EXPECT_EQ(ShownTexts(messages),
              QStringList{QStringLiteral("Save Template Error!\n") + TempletReadOnlyText(target)});
    EXPECT_EQ(ReadTestFile(target), QByteArray("[RadedoVIV]\r\nEdit1=old\r\n"));
    EXPECT_TRUE(TempFileList().contains(temp, Qt::CaseInsensitive));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A template aimed at a place that cannot be written, or on a disk that
// fills while it is written, is named with the system's reason in the
// wizard's own error, one box, and no bare error follows; an older template
// stays whole and nothing is left beside it.
TEST_F(TempletSaveCommandTest, AnUnwritableTemplateIsNamedWithTheReason)
{
    const QString folder = MakeTestDir(QStringLiteral("templet-unwritable"));
    const QString unwritable = UnwritableTarget(folder, QStringLiteral("trip.albumtemplet"));
    const QString fullFolder = MakeTestDir(QStringLiteral("templet-full"));
    const QString full = fullFolder + QStringLiteral("/full.albumtemplet");
    const QByteArray older = QByteArray("[RadedoVIV]\r\nEdit1=older\r\n").repeated(8);
    ASSERT_TRUE(WriteTestFile(full, older));
    struct Case {
        QString Target;
        unsigned long long Limit;  // the bytes a file may reach, 0 for none
    };
    for (const Case& c : {Case{unwritable, 0}, Case{full, 100}}) {
        SCOPED_TRACE(c.Target.toStdString());
        TForm21 form;
        Prepare(form, c.Target);
        ScriptedMessages messages;
        if (c.Limit > 0) {
            const FileSizeLimit limit(c.Limit);
            form.BitBtn53Click();
        } else {
            form.BitBtn53Click();
        }
        const QStringList shown = ShownTexts(messages);
        ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Save Template Error!\n"))) << shown[0].toStdString();
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
        if (c.Limit > 0)
            EXPECT_TRUE(shown[0].contains(c.Target) && shown[0].contains(SystemReason(EFBIG)))
                << shown[0].toStdString();
        else
            ExpectWriteFailureNamed(shown[0], folder, c.Target);
        EXPECT_TRUE(TempFileList().contains(temp, Qt::CaseInsensitive));
    }
    EXPECT_EQ(ReadTestFile(full), older);
    EXPECT_EQ(QDir(fullFolder).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(',')),
              QStringLiteral("full.albumtemplet"));
}

}  // namespace

namespace {

// The font boxes of a fresh wizard name the font their previews draw, an
// installed one, and a saved template keeps that name: the default font
// itself where it is installed, else the font drawn in its place.
TEST_F(TempletSaveCommandTest, FontBoxesShowAndSaveTheFontDrawn)
{
    const QString drawn = QFontInfo(QFont(QStringLiteral("Tahoma"))).family();
    ASSERT_TRUE(QFontDatabase::families().contains(drawn)) << drawn.toStdString();
    const QString target = dir + QStringLiteral("/fonts.albumtemplet");
    settings.ResetForMode(TWizardMode::Exe, ProgramFolder());
    TForm21 form;
    Prepare(form, target);
    struct Case {
        const char* Box;    // the page's box the user sees
        const char* Key;    // its template key
    };
    for (const Case& c : {Case{"Cb1", "Cb1"}, Case{"Cb10", "Cb10"}, Case{"Cb7", "Cb7"}}) {
        auto* box = form.findChild<QComboBox*>(QLatin1String(c.Box));
        ASSERT_NE(box, nullptr) << c.Box;
        EXPECT_EQ(box->currentText(), drawn) << c.Box;
    }
    ScriptedMessages messages;
    form.findChild<QPushButton*>(QStringLiteral("BitBtn53"))->click();
    IniFile ini(target, IniDuplicates::LastWins, IniWriteMode::Buffered);
    for (const char* key : {"Cb1", "Cb10", "Cb7"})
        EXPECT_EQ(ini.ReadString(QStringLiteral("RadedoVIV"), QLatin1String(key), QString()), drawn) << key;
    EXPECT_EQ(doc.LyricFont.Name, drawn);
}

} // namespace
