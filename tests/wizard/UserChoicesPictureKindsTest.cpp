// Pictures of the kinds the choosers take reach the enhanced package as its
// player draws them: a WebP or TIFF scrolling picture added through the
// scroll dialog, a WebP picture layer added through the embellishment
// dialog and a WebP end picture are stored as BMPs, and the player's check
// names each stored picture with its size. A picture is stored as what its
// bytes are, whatever its name says.
#include "tests/enhanced/UserPathFixture.h"

#include "album/ChosenPicture.h"
#include "dialogs/TForm37.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/ScrollingLayers.h"
#include "platform/PictureFile.h"
#include "tests/enhanced/AlbumDataWalk.h"
#include "wizard/WizardPageSprinkles.h"

#include <QListWidget>
#include <QTreeWidget>
#include <QRegularExpression>

using S = TWizardSettings;

class UserChoicesPictureKinds : public UserPathTest {
protected:
    // The enhanced EXE wizard at 800 x 600, and card.png, a 120 x 80 picture
    // the tests turn into the kinds they choose.
    void OpenWizardWithCard()
    {
        OpenWizard(TWizardMode::Exe, 3, 64, 48);
        settings.SetValue(&S::SpinEdit1, 800);
        settings.SetValue(&S::SpinEdit2, 600);
        QImage source(120, 80, QImage::Format_RGB32);
        source.fill(Qt::darkCyan);
        ASSERT_TRUE(source.save(dir + QStringLiteral("/card.png"), "PNG"));
    }
};

namespace {

// Adds a scrolling picture through the scroll dialog.
void AddScrollingPicture(TWizardPageSprinkles& page, const QString& file)
{
    page.ChoosePictureFile = [file](const QString&) { return file; };
    page.RunScrollDialog = [](int, TScrollDialogResult& values) {
        values.Cb3 = ScrollRightToLeft;
        values.Cb4 = ScrollAtBottom;
        return true;
    };
    page.N32Click();
}

// Adds a picture layer through the embellishment dialog: "Load other
// pictures and videos..." and the file, then OK.
void AddPictureLayer(TWizardPageSprinkles& page, const QString& file)
{
    page.RunSprinkleDialog = [file](const TSprinkleDialogSetup& setup, TSprinkleDialogResult& result) {
        TSprinkleDialogSetup plain = setup;
        plain.StepByStep = false;
        TForm37 dialog(plain);
        dialog.Hooks.ChooseFile = [file](QWidget*, const QString&, const QString&, const QString&) { return file; };
        const QList<QListWidgetItem*> other =
            dialog.ListView1->findItems(QStringLiteral("Load other pictures and videos..."), Qt::MatchExactly);
        if (other.isEmpty())
            return false;
        dialog.ListView1->setCurrentItem(other.first());
        dialog.ListView1Click(true);
        result = dialog.Result();
        return true;
    };
    page.N12Click();
}

// The "Layer N: ..." lines of what `exe5.exe --check` printed, in order.
QStringList LayerLines(const QString& printed)
{
    QStringList lines;
    static const QRegularExpression layer(QStringLiteral(R"(^Layer \d+: (.*)$)"));
    for (const QString& line : printed.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = layer.match(line.trimmed());
        if (m.hasMatch())
            lines << m.captured(1);
    }
    return lines;
}

} // namespace

TEST_F(UserChoicesPictureKinds, WebpAndTiffPicturesAreStoredWithTheirSize)
{
    ASSERT_NO_FATAL_FAILURE(OpenWizardWithCard());
    for (const char* kind : {"webp", "tif"})
        ASSERT_EQ(RunProgram(QStringLiteral("convert"),
                             {dir + QStringLiteral("/card.png"), dir + QStringLiteral("/card.") + QLatin1String(kind)}),
                  0)
            << kind;

    form->show();
    form->ShowPage(11);
    TWizardPageSprinkles* page = form->SprinklePage;
    ASSERT_NE(page, nullptr);
    ScriptedMessages shown;
    // Two scrolling pictures through the scroll dialog.
    for (const char* kind : {"webp", "tif"})
        AddScrollingPicture(*page, dir + QStringLiteral("/card.") + QLatin1String(kind));
    // A picture layer through the embellishment dialog.
    AddPictureLayer(*page, dir + QStringLiteral("/card.webp"));
    EXPECT_TRUE(shown.Shown.isEmpty()) << ShownTexts(shown).join(" | ").toStdString();
    ASSERT_EQ(doc.SprinkleCount(), 3);
    // And the end picture.
    settings.SetChecked(&S::CheckBox42, true);
    settings.SetComboText(&S::ComboBox28, dir + QStringLiteral("/card.webp"));

    const QString package = GenerateProgram({MsgResult::Yes});
    ASSERT_FALSE(package.isEmpty()) << messages.join('|').toStdString();
    int code = -1;
    const QString printed = CheckPackage(package, &code);
    EXPECT_EQ(code, 0) << printed.toStdString();
    EXPECT_EQ(LayerLines(printed), QStringList(4, QStringLiteral(".bmp, 120x80"))) << printed.toStdString();
}

// A scrolling picture of every kind of the list is listed by its own
// picture, as every picture is, decided by its bytes: a WebP, a PNG or a
// TIFF too, and a WebP under a video's name; only a video shows "Video".
TEST_F(UserChoicesPictureKinds, EveryScrollingPictureIsListedByItsPicture)
{
    ASSERT_NO_FATAL_FAILURE(OpenWizardWithCard());
    QStringList files;
    for (const PictureKind& kind : PictureKinds()) {
        const QString file = dir + QStringLiteral("/card-kind.") + QLatin1String(kind.Suffix);
        if (!QFileInfo::exists(file))
            ASSERT_EQ(RunProgram(QStringLiteral("convert"), {dir + QStringLiteral("/card.png"), file}), 0) << kind.Suffix;
        files << file;
    }
    const QString webpAsVideo = dir + QStringLiteral("/card-webp.dat");
    ASSERT_TRUE(QFile::copy(dir + QStringLiteral("/card-kind.webp"), webpAsVideo));
    files << webpAsVideo;
    form->show();
    form->ShowPage(11);
    TWizardPageSprinkles* page = form->SprinklePage;
    ASSERT_NE(page, nullptr);
    ScriptedMessages shown;
    for (const QString& file : files)
        AddScrollingPicture(*page, file);
    EXPECT_TRUE(shown.Shown.isEmpty()) << ShownTexts(shown).join(" | ").toStdString();
    ASSERT_EQ(page->ListView3->topLevelItemCount(), files.size());
    for (int row = 0; row < files.size(); ++row) {
        SCOPED_TRACE(files[row].toStdString());
        const QTreeWidgetItem* item = page->ListView3->topLevelItem(row);
        EXPECT_EQ(item->text(0), files[row]);
        const QImage icon = item->icon(0).pixmap(LayerIconSize, LayerIconSize).toImage();
        ASSERT_FALSE(icon.isNull());
        const QColor centre = icon.pixelColor(icon.width() / 2, icon.height() / 2);
        EXPECT_LE(std::abs(centre.red() - 0), 12) << centre.name().toStdString();
        EXPECT_LE(std::abs(centre.green() - 128), 12) << centre.name().toStdString();
        EXPECT_LE(std::abs(centre.blue() - 128), 12) << centre.name().toStdString();
    }
}

// Pictures named otherwise than their bytes are - a PNG named ".jpg", a
// JPEG named ".png", a GIF named ".pic", a BMP without a name ending, a WebP
// named as a video (".dat") - chosen where the user chooses them: each is
// stored as the player draws it, under the kind its bytes are, at its size.
TEST_F(UserChoicesPictureKinds, PicturesAreStoredAsWhatTheirBytesAreWhateverTheirName)
{
    ASSERT_NO_FATAL_FAILURE(OpenWizardWithCard());
    struct Named {
        const char* Kind;  // what its bytes are
        const char* Name;  // what it is called
    };
    const Named named[] = {{"png", "card.jpg"}, {"jpg", "card-jpeg.png"}, {"gif", "card.pic"},
                           {"bmp", "card-bmp"}, {"webp", "card.dat"}};
    for (const Named& n : named) {
        const QString made = dir + QStringLiteral("/made.") + QLatin1String(n.Kind);
        ASSERT_EQ(RunProgram(QStringLiteral("convert"), {dir + QStringLiteral("/card.png"), made}), 0) << n.Kind;
        ASSERT_TRUE(QFile::rename(made, dir + QLatin1Char('/') + QLatin1String(n.Name))) << n.Name;
    }
    const auto file = [this](const char* name) { return dir + QLatin1Char('/') + QLatin1String(name); };

    form->show();
    form->ShowPage(11);
    TWizardPageSprinkles* page = form->SprinklePage;
    ASSERT_NE(page, nullptr);
    ScriptedMessages shown;
    AddScrollingPicture(*page, file("card.jpg"));
    AddPictureLayer(*page, file("card-jpeg.png"));
    AddPictureLayer(*page, file("card.pic"));
    AddScrollingPicture(*page, file("card-bmp"));
    EXPECT_TRUE(shown.Shown.isEmpty()) << ShownTexts(shown).join(" | ").toStdString();
    ASSERT_EQ(doc.SprinkleCount(), 4);
    settings.SetChecked(&S::CheckBox42, true);
    settings.SetComboText(&S::ComboBox28, file("card.dat"));

    const QString package = GenerateProgram({MsgResult::Yes});
    ASSERT_FALSE(package.isEmpty()) << messages.join('|').toStdString();
    int code = -1;
    const QString printed = CheckPackage(package, &code);
    EXPECT_EQ(code, 0) << printed.toStdString();
    EXPECT_EQ(LayerLines(printed),
              QStringList({QStringLiteral(".bmp, 120x80"), QStringLiteral(".jpg, 120x80"),
                           QStringLiteral(".gif, 120x80"), QStringLiteral(".bmp, 120x80"),
                           QStringLiteral(".bmp, 120x80")}))
        << printed.toStdString();
    // Each stored picture's bytes are the kind its record names.
    const QByteArray bytes = ReadTestFile(package);
    albumdata::Sections s;
    ASSERT_TRUE(WalkAlbumBytes(bytes, albumdata::WriteMode::Package, s));
    ASSERT_EQ(s.Layers.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const QString ext = LayerRecord(bytes, s, i).Ext.Get();
        const QByteArray head = bytes.mid(static_cast<qsizetype>(s.Layers[i].Media.Offset), 16);
        const PictureFileKind kind = ext == QLatin1String(".jpg")   ? PictureFileKind::Jpeg
                                     : ext == QLatin1String(".gif") ? PictureFileKind::Gif
                                                                    : PictureFileKind::Bmp;
        EXPECT_EQ(PictureDataKind(head), kind) << "layer " << i + 1 << " " << ext.toStdString();
    }
}
