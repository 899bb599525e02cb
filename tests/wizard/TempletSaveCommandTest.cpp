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
#include "tests/TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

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
    EXPECT_EQ(ShownTexts(messages),
              (QStringList{TempletReadOnlyText(target), QStringLiteral("Save Template Error!")}));
    EXPECT_EQ(ReadTestFile(target), QByteArray("[RadedoVIV]\r\nEdit1=old\r\n"));
    EXPECT_TRUE(TempFileList().contains(temp, Qt::CaseInsensitive));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A template aimed at a place that cannot be written is named with the
// system's reason before the wizard's own error; nothing is left there.
TEST_F(TempletSaveCommandTest, AnUnwritableTemplateIsNamedWithTheReason)
{
    const QString folder = MakeTestDir(QStringLiteral("templet-unwritable"));
    const QString target = UnwritableTarget(folder, QStringLiteral("trip.albumtemplet"));
    TForm21 form;
    Prepare(form, target);
    ScriptedMessages messages;
    form.BitBtn53Click();
    const QStringList shown = ShownTexts(messages);
    ASSERT_EQ(shown.size(), 2) << shown.join(QStringLiteral(" | ")).toStdString();
    ExpectWriteFailureNamed(shown[0], folder, target);
    EXPECT_EQ(shown[1], QStringLiteral("Save Template Error!"));
    EXPECT_TRUE(TempFileList().contains(temp, Qt::CaseInsensitive));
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
