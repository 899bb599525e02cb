// The web album as a browser shows it: pages written from the shipped template
// and from a GB18030 copy of it are opened in Chromium by check-webalbum.mjs.
#include "album/AlbumModel.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"
#include "slideshow/TForm19.h"
#include "slideshow/WebAlbum.h"
#include "tests/TestSupport.h"
#include "tests/slideshow/SlideshowTestAlbum.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Compile-time path of the folder that holds check-webalbum.mjs and its node_modules; SetUp and
// Check both build their paths from it.
const QString BrowserDir = QStringLiteral(QZ_BROWSER_DIR);

// Width and Height are the pixels of the generated JPEG. R, G, B (0 to 255) fill it, and Check
// hands the same three numbers to the browser as the colour to find.
struct Photo {
    QString Name;
    int Width, Height;
    int R, G, B;
};

// One landscape and one portrait photo larger than the 800 x 600 box used in Check, and one of 400
// x 300 that fits inside it, so the size rules meet each shape.
const std::vector<Photo> AlbumPhotos = {
    {QStringLiteral("海边日落"), 1600, 1200, 220, 80, 40},
    {QStringLiteral("山间小路"), 1200, 1600, 40, 160, 70},
    {QStringLiteral("古城夜色·二"), 400, 300, 50, 70, 200},
};

// SetUp fills the global album from photos, a test writes the web album by one of two ways (the
// wizard or TWebAlbumMaker directly), and Check compares the written pages with photos in the
// browser. Album and photos must therefore agree on names, sizes and order when Check runs.
class WebAlbumBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body does not run, but TearDown still does.
        if (!QFileInfo::exists(BrowserDir + QStringLiteral("/node_modules/playwright-core/package.json")))
            GTEST_SKIP() << "playwright-core is not installed in " << BrowserDir.toStdString()
                         << " (npm ci could not reach the registry)";
        dir = MakeTestDir(QStringLiteral("webalbum"));
        // The model is global, so it is reset before the photos go in. Entry i of Photos then
        // matches entry i of photos, which the markup test relies on when it renames by index.
        NewAlbumModel();
        SetStartupHeaderDefaults(AlbumHeader);
        for (const Photo& p : photos) {
            TPhotoHeader1 photo;
            photo.Name.Set(p.Name);
            photo.Photo = MakeTestJpeg(p.Width, p.Height, RgbColor(p.R, p.G, p.B));
            photo.Width = p.Width;
            photo.Height = p.Height;
            ASSERT_GE(AppendPhoto(std::move(photo)), 0);
        }
        // Set after the appends, because the header's count has to equal the number of photos by
        // then.
        AlbumHeader.PhotoCount = PhotoCount;
    }
    void TearDown() override { NewAlbumModel(); }

    // Runs the browser check on a written album; the verdict's failures are reported.
    void Check(const QString& album, const QString& title)
    {
        // The arrays run in parallel: entry i of names, photoSizes, zoomSizes and colors all
        // describe photo i.
        QJsonObject expect;
        QJsonArray names, photoSizes, zoomSizes, colors;
        for (const Photo& p : photos) {
            names.append(p.Name);
            // The expected sizes come from the size functions themselves, so the browser proves
            // that the pages agree with them, not that their arithmetic is right.
            const QSize photo = WebPhotoSize(p.Width, p.Height, 800, 600);
            const QSize zoom = WebZoomSize(p.Width, p.Height);
            photoSizes.append(QJsonArray{photo.width(), photo.height()});
            zoomSizes.append(QJsonArray{zoom.width(), zoom.height()});
            colors.append(QJsonArray{p.R, p.G, p.B});
        }
        expect[QStringLiteral("names")] = names;
        expect[QStringLiteral("photoSizes")] = photoSizes;
        expect[QStringLiteral("zoomSizes")] = zoomSizes;
        expect[QStringLiteral("colors")] = colors;
        expect[QStringLiteral("title")] = title;
        const QString expectFile = dir + QStringLiteral("/expect.json");
        // A failed ASSERT leaves this method but not its caller. Callers therefore run Check as
        // their last step.
        ASSERT_TRUE(WriteTestFile(expectFile, QJsonDocument(expect).toJson()));

        QProcess node;
        node.start(QStringLiteral("node"), {BrowserDir + QStringLiteral("/check-webalbum.mjs"), album, expectFile});
        // Four minutes, where Qt's default is 30 seconds. The wait also returns false when node
        // cannot be started.
        ASSERT_TRUE(node.waitForFinished(240000)) << "the browser check did not finish";
        const QByteArray out = node.readAllStandardOutput();
        const QByteArray err = node.readAllStandardError();
        ASSERT_EQ(node.exitCode(), 0) << err.toStdString();
        // The verdict is the last line of standard output, so the script may print other lines
        // before it. Trimming first keeps a final newline from making that last line empty. Text
        // that is not JSON gives an empty object, which the next assertion catches.
        const QJsonObject verdict = QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
        ASSERT_FALSE(verdict.isEmpty()) << out.toStdString() << err.toStdString();
        // SetUp has already found playwright-core, so a skip reported at this point counts as a
        // failure.
        ASSERT_FALSE(verdict.contains(QStringLiteral("skip"))) << out.toStdString();
        for (const QJsonValue& f : verdict[QStringLiteral("failures")].toArray())
            ADD_FAILURE() << f.toString().toStdString();
        EXPECT_TRUE(verdict[QStringLiteral("ok")].toBool());
        EXPECT_EQ(verdict[QStringLiteral("outside")].toInt(), 0);
        // The index page and one page per photo: four for three photos.
        EXPECT_EQ(verdict[QStringLiteral("pages")].toInt(), 1 + int(photos.size()));
        // A lower bound, so that a run that loaded next to nothing cannot pass for lack of
        // failures.
        EXPECT_GT(verdict[QStringLiteral("requests")].toInt(), 10);
    }

    // The wizard's command with the shipped template, scaled photos and the
    // title typed; the album it wrote and opened.
    void MakeThroughTheWizard(const QString& title)
    {
        TForm19 form;
        // Fills LV with the templates found; the count is asserted before the command needs one.
        form.uploadtempletlist();
        ASSERT_GE(form.LV->count(), 1) << "no template in " << form.TemplateFolder.toStdString();
        for (const Photo& p : photos)
            form.AddPhotoRow(p.Name, QImage());
        form.Rb2->setChecked(true);
        form.Edit1->setText(title);
        // Both hooks stand in for the desktop: the folder choice is answered with the test folder,
        // and the index path is recorded instead of opened.
        form.ChooseFolder = [this] { return dir; };
        QString opened;
        form.OpenIndex = [&](const QString& file) { opened = file; };
        ScriptedMessages messages;
        // One Yes for the one question expected. An error box would either raise the count of
        // shown messages or change the icon, and its text is printed.
        messages.Queue(MsgResult::Yes);
        form.BitBtn1Click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Question) << messages.Shown[0].Text.toStdString();
        const QString album = dir + QStringLiteral("/网页相册");
        EXPECT_EQ(opened, album + QStringLiteral("/index.htm"));
        Check(album, title);
    }

    QString dir;
    // A copy per test, since googletest builds a new fixture each time; a test may rename its
    // photos without touching AlbumPhotos.
    std::vector<Photo> photos = AlbumPhotos;
};

TEST_F(WebAlbumBrowserTest, AlbumFromTheShippedTemplateShowsInChromium)
{
    MakeThroughTheWizard(QStringLiteral("我们的相册"));
}

// Names and a title that look like markup are shown as typed; none of them
// runs as script (a dialog opened by one fails the check).
TEST_F(WebAlbumBrowserTest, MarkupInNamesAndTitleIsShownAsText)
{
    // Three ways to break out of a page: an element of its own, a quote that closes an attribute,
    // and an ampersand, apostrophes and a closing title tag.
    const QStringList names = {QStringLiteral("<script>alert(1)</script>"),
                               QStringLiteral("\"><img src=x onerror=alert(2)>"), QStringLiteral("A & 'B' </title>")};
    for (int i = 0; i < 3; ++i) {
        photos[static_cast<size_t>(i)].Name = names[i];
        // SetUp has already copied the old names into the album, so each new name goes into both
        // lists: Photos for the album, photos for the wizard's rows and the expectation.
        Photos[static_cast<size_t>(i)].Name.Set(names[i]);
    }
    MakeThroughTheWizard(QStringLiteral("</title><script>alert(3)</script>"));
}

// Unpacks the shipped template, re-encodes its texts, packs it again and makes the album with
// TWebAlbumMaker, without the wizard.
TEST_F(WebAlbumBrowserTest, Gb18030TemplateKeepsItsCharsetAndNames)
{
    // The shipped template, its texts re-encoded as GB18030 with the declared charset to match.
    TWebTemplateReader reader;
    TWebTemplateHeader header{};
    ASSERT_TRUE(reader.Open(ProgramFolder() + QStringLiteral("templet/web/classic.webtpt")));
    ASSERT_TRUE(reader.ReadHeader(header));
    QByteArray preview;
    ASSERT_TRUE(reader.ReadPreview(preview));
    std::vector<TWebTemplateFile> files;
    // The reader is sequential: header, preview, then files until Done.
    while (!reader.Done()) {
        TWebTemplateFile file;
        ASSERT_TRUE(reader.NextFile(file)) << reader.ErrorText.toStdString();
        // Files written per photo count as text whatever their name; the others are packed again
        // byte for byte.
        if (IsTemplateTextFile(file.FileName) || file.PerPhoto) {
            TextEncoding encoding;
            QString text = DecodeTemplateText(file.Contents, encoding);
            // Replaced while the text is decoded, so the declaration and the bytes encoded next
            // agree.
            text.replace(QStringLiteral("charset=\"utf-8\""), QStringLiteral("charset=\"gb18030\""));
            file.Contents = EncodeTemplateText(text, TextEncoding::Gb18030);
        }
        files.push_back(file);
    }
    header.Title.Set(QStringLiteral("国标相册"));
    // With the title locked, the template's own title must win over settings.Title, and Check
    // expects it.
    header.TitleEditable = 0;
    const QString templateFile = dir + QStringLiteral("/gb.webtpt");
    ASSERT_TRUE(WriteTestFile(templateFile, WriteWebTemplate(header, preview, files)));

    TWebAlbumMaker maker;
    TWebAlbumSettings settings;
    settings.Title = QStringLiteral("not used");
    settings.KeepOriginalSize = false;
    settings.Effects = {3, 7, 24};
    const QString album = WebAlbumFolder(dir);
    ASSERT_TRUE(maker.MakeWebAlbum(album, templateFile, settings)) << maker.ErrorText.toStdString();
    const QByteArray index = ReadTestFile(album + QStringLiteral("/index.htm"));
    // A UTF-8 byte order mark would make a browser ignore the declared charset.
    EXPECT_FALSE(index.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(index.contains(EncodeLocal(QStringLiteral("古城夜色·二"))));
    Check(album, QStringLiteral("国标相册"));
}

} // namespace
