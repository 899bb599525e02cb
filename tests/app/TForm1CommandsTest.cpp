/*
 * Runs the main window's menu and button commands against a small generated album and checks what
 * they leave behind: list selection, messages, clipboard, PDF output, player state, settings. The
 * fixture empties the global album and builds a fresh window for each test; AddPhotos then fills
 * the album with JPEGs whose size and stripes depend on their index, so a command that picks the
 * wrong photo shows up. Commands that open a dialog are answered by a callback, which has to be
 * registered with OnNextDialog before the command is called. A ScriptedMessages object in scope
 * collects the message boxes for counting and comparison. Album, printer and print settings are
 * shared global state, so tests set what they depend on first.
 */
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "platform/Bitmap.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "app/TForm1.h"
#include "album/TForm13.h"
#include "album/TForm6.h"
#include "app/TForm81.h"
#include "dialogs/TForm53.h"
#include "tests/PdfSupport.h"
#include "tests/TestSupport.h"
#include "imaging/kdPrint.h"
#include "album/qzPlayer.h"
#include "album/Settings.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileSystemModel>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QCheckBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QTreeView>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Gives a JPEG whose pattern differs by seed, or an empty array when encoding fails. Here x counts
// bytes, not pixels: 12 bytes are 4 pixels of 24 bits, so the value rises by 40 every 4 pixels
// across and by 25 every 9 rows down. The mask wraps it to a byte; with seed 3, byte 12 of row 0
// gives 40 + 210 = 250, and byte 24 gives 290, which wraps to 34.
QByteArray StripedJpeg(int w, int h, int seed)
{
    Bitmap bmp(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w * 3; ++x)
            row[x] = static_cast<std::uint8_t>((x / 12 * 40 + y / 9 * 25 + seed * 70) & 0xFF);
    }
    JpegImage jpeg;
    return jpeg.Encode(bmp, 90) ? jpeg.Bytes() : QByteArray();
}

// Decodes the stored bytes again instead of reusing the source bitmap, because JPEG is lossy and
// only a second decode of the same bytes can be compared pixel for pixel. A null image means the
// load or the decode failed; index must be a valid photo.
QImage DecodedPhoto(int index)
{
    JpegImage jpeg;
    Bitmap bmp;
    if (!jpeg.LoadFromBytes(Photos[index].Photo) || !jpeg.Decode(bmp))
        return QImage();
    return bmp.ToQImage();
}

// A complete 16-bit mono WAV image of a short tone.
QByteArray WaveBytes(int samples)
{
    QByteArray data;
    for (int i = 0; i < samples; ++i) {
        // A square wave with a period of 40 samples, which at 8000 samples per second is a 200 Hz
        // tone.
        const qint16 v = static_cast<qint16>((i % 40 < 20) ? 8000 : -8000);
        data.append(reinterpret_cast<const char*>(&v), 2);
    }
    // These copy the integer's bytes as they lie in memory, so the header comes out little-endian,
    // as WAV requires, on a little-endian machine.
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the samples. For
    // 4000 samples the data is 8000 bytes, the RIFF size 8036 and the whole file 8044 bytes.
    QByteArray wav = "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) +
                     le32(16000) + le16(2) + le16(16) + "data" + le32(data.size());
    return wav + data;
}

// Catches the URLs the program asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    // QDesktopServices finds this slot by the name given as a string, which is why the class needs
    // Q_OBJECT and the .moc file is included further down.
    void Open(const QUrl& url) { Opened << url; }
};

class MainWindowCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The album lives in globals that outlast a test, so it is emptied before the window is
        // built on it.
        NewAlbumModel();
        dir = MakeTestDir(QStringLiteral("commands"));
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
        // The parts built once the window's events run.
        QCoreApplication::processEvents();
        // Known starting values for the global print settings. The page setup test expects to find
        // exactly these in the dialog, and the placement test relies on 300 for its expected
        // sizes.
        PrintLeft = 20;
        PrintTop = 20;
        PrintDpi = 300;
    }
    void TearDown() override
    {
        // The window goes first, so that it never outlives the album contents it was showing.
        window.reset();
        NewAlbumModel();
    }
    // Photo i is named "p<i>" and measures (80 + 20 * i) x 60, so p1 is 100 x 60 and p2 is 120 x
    // 60. Call it once on an empty album, since the final check expects the list to hold exactly
    // count rows. A failed ASSERT here leaves only this helper, not the calling test.
    void AddPhotos(int count)
    {
        for (int i = 0; i < count; ++i) {
            TPhotoHeader1 photo;
            photo.Name.Set(QStringLiteral("p%1").arg(i));
            photo.Photo = StripedJpeg(80 + 20 * i, 60, i);
            photo.Width = 80 + 20 * i;
            photo.Height = 60;
            ASSERT_GE(AppendPhoto(std::move(photo)), 0);
        }
        // Appending only changes the model; the list is checked after UpdateZooms has brought it
        // up to date.
        ASSERT_TRUE(window->UpdateZooms());
        ASSERT_EQ(window->LV2->count(), count);
    }
    // Leaves exactly one row selected. The row must exist, because item() returns null outside the
    // list.
    void Select(int row)
    {
        window->LV2->clearSelection();
        window->LV2->item(row)->setSelected(true);
    }
    // Walks the rows in order instead of using selectedItems(), so the result is ascending and can
    // be compared directly with a literal list.
    QList<int> SelectedRows() const
    {
        QList<int> rows;
        for (int i = 0; i < window->LV2->count(); ++i)
            if (window->LV2->item(i)->isSelected())
                rows << i;
        return rows;
    }
    // Redirects the shared printer object to a file, so that print commands produce something the
    // test can read back.
    void UsePdfPrinter(const QString& file)
    {
        Printer().setOutputFormat(QPrinter::PdfFormat);
        Printer().setOutputFileName(file);
    }

    QString dir;
    std::unique_ptr<TForm1> window;
};

// One command with the exact refusal it must show. The handler is a pointer to a member function,
// so a single loop can call them all on the same window.
struct NeedsSelectionCase {
    const char* command;
    void (TForm1::*handler)();
    QString text;
};

TEST_F(MainWindowCommandsTest, CommandsOnAPhotoRefuseWithoutASelection)
{
    AddPhotos(2);
    window->LV2->clearSelection();
    for (const NeedsSelectionCase& c : {
             NeedsSelectionCase{"copy", &TForm1::Copy1Click, QStringLiteral("Please select a photo.")},
             NeedsSelectionCase{"view original", &TForm1::ViewOriginal1Click, QStringLiteral("Please select a photo.")},
             NeedsSelectionCase{"print", &TForm1::Print1Click, QStringLiteral("请首先选中要打印的相片。")},
             NeedsSelectionCase{"page setup", &TForm1::PageSetup1Click, QStringLiteral("请首先选中一张相片。")},
             NeedsSelectionCase{"send picture", &TForm1::SendPictureClick,
                                QStringLiteral("请首先选中要作为彩图发送的相片。")},
         }) {
        // A new collector for each command, so the count of one below belongs to that command
        // alone.
        ScriptedMessages messages;
        (window.get()->*c.handler)();
        // Has to stop the test on failure, since the next lines index the first message.
        ASSERT_EQ(messages.Shown.size(), 1) << c.command;
        EXPECT_EQ(messages.Shown[0].Text, c.text) << c.command;
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error) << c.command;
    }
}

TEST_F(MainWindowCommandsTest, WithoutAPrinterQueueThePdfFileIsOffered)
{
    // Qt's PDF writer counts as a printer: print and page setup open their
    // dialogs instead of refusing.
    ASSERT_TRUE(PrinterInstalled());
    AddPhotos(1);
    Select(0);
    // Stays in scope for both commands, so the final check covers print and page setup together.
    ScriptedMessages messages;
    bool printDialog = false;
    // The final false dismisses the dialog, so nothing is printed; the flag only proves that it
    // appeared.
    OnNextDialog<QPrintDialog>([&](QPrintDialog&) { printDialog = true; }, false);
    window->Print1Click();
    EXPECT_TRUE(printDialog);
    bool pageSetup = false;
    OnNextDialog<TForm13>([&](TForm13&) { pageSetup = true; }, false);
    window->PageSetup1Click();
    EXPECT_TRUE(pageSetup);
    EXPECT_TRUE(messages.Shown.isEmpty());
}

TEST_F(MainWindowCommandsTest, PrintedPhotoLandsWherePageSetupShowsIt)
{
    AddPhotos(2);  // photo 1 is 100 x 60
    const QString pdf = dir + QStringLiteral("/placed.pdf");
    UsePdfPrinter(pdf);
    // A 600-dpi printer of 8 x 10 inch pages with half-inch margins: a
    // printable area of 504 x 648 points from (36, 36).
    QPrinter& printer = Printer();
    // With full page off, the printer's origin is the corner of the printable area, not of the
    // sheet, which is why Margin is added to the expected positions below.
    printer.setFullPage(false);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QSizeF(8, 10), QPageSize::Inch));
    printer.setPageOrientation(QPageLayout::Portrait);
    ASSERT_TRUE(printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch));
    constexpr double Margin = 36, AreaWidth = 504, AreaHeight = 648;
    // Positions typed in the dialog are in screen pixels, so the cases are written as multiples of
    // this value to hold at any screen resolution.
    const int inch = GetScreenDPI();  // page pixels per inch in the dialog

    // One placement to set in the dialog and the spot where it must print. For a centred axis the
    // pixel value is 0 and the expected point comes from the free space: across, 36 + (504 - 37.5)
    // / 2 = 269.25 points. For "placed", one inch from the left gives 36 + 72 = 108 points.
    struct Case {
        const char* name;
        bool centreX, centreY;
        int left, top;        // page pixels, for the axes not centred
        double xPt, yPt;      // where the photo's corner must land, points from the page's corner
    };
    // 100 x 60 pixels at 300/96 print as 37.5 x 22.5 points.
    const Case cases[] = {
        {"centred", true, true, 0, 0, Margin + (AreaWidth - 37.5) / 2, Margin + (AreaHeight - 22.5) / 2},
        {"centred across", true, false, 0, 2 * inch, Margin + (AreaWidth - 37.5) / 2, Margin + 144},
        {"placed", false, false, inch, inch / 2, Margin + 72, Margin + 36},
    };
    for (const Case& c : cases) {
        // Filled inside the dialog callback, because the form's widgets are read while the dialog
        // is open.
        QRectF preview;  // the photo on the paper preview, as fractions of the paper
        OnNextDialog<TForm13>(
            [&](TForm13& form) {
                form.SpinEdit1->setValue(c.left);
                form.SpinEdit2->setValue(c.top);
                form.Ck1->setChecked(c.centreX);
                form.Ck2->setChecked(c.centreY);
                // Lays the preview out from the values just set, so the geometry read next belongs
                // to this case.
                form.PageLayout();
                const QRect photo = form.Image1->geometry();
                // PbColor2 represents the printable area and not the whole sheet; that is why the
                // checks below subtract the margin and divide by the area's size before comparing.
                const QSize paper = form.PbColor2->size();
                preview = QRectF(double(photo.x()) / paper.width(), double(photo.y()) / paper.height(),
                                 double(photo.width()) / paper.width(), double(photo.height()) / paper.height());
            },
            true);
        // Accepting the dialog stores the placement that PrintPhoto then uses, so setup has to run
        // before printing.
        ASSERT_TRUE(window->RunPageSetup(1)) << c.name;
        // Removes the previous case's output, so a print that writes nothing cannot pass on an old
        // file.
        QFile::remove(pdf);
        ASSERT_TRUE(window->PrintPhoto(1, 1)) << c.name;
        const PdfSummary printed = ReadPdf(pdf);
        ASSERT_EQ(printed.Placed.size(), 1u) << c.name;
        const QRectF placed = printed.Placed[0];
        // One printer pixel at 600 per inch is 0.12 points, so 0.3 allows for rounding by about
        // two of them.
        EXPECT_NEAR(placed.left(), c.xPt, 0.3) << c.name;
        EXPECT_NEAR(placed.top(), c.yPt, 0.3) << c.name;
        EXPECT_NEAR(placed.width(), 37.5, 0.2) << c.name;
        EXPECT_NEAR(placed.height(), 22.5, 0.2) << c.name;
        // The preview showed it there, to within a preview pixel.
        EXPECT_NEAR((placed.left() - Margin) / AreaWidth, preview.left(), 1.0 / 300) << c.name;
        // A tolerance of 1/300 is 2.16 points over the 648-point height and 1.68 over the
        // 504-point width.
        EXPECT_NEAR((placed.top() - Margin) / AreaHeight, preview.top(), 1.0 / 300) << c.name;
        EXPECT_NEAR(placed.width() / AreaWidth, preview.width(), 1.0 / 300) << c.name;
    }
}

TEST_F(MainWindowCommandsTest, CopyPutsTheDecodedPhotoOnTheClipboard)
{
    AddPhotos(3);
    // Empties the clipboard first, so an image left by something else cannot pass for the copy.
    QApplication::clipboard()->clear();
    Select(1);
    ScriptedMessages messages;
    window->Copy1Click();
    const QImage copied = QApplication::clipboard()->image();
    const QImage expected = DecodedPhoto(1);
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(100, 60));
    // The two corners and the centre are compared exactly. This works because both images are
    // decoded from the same JPEG bytes.
    for (const QPoint p : {QPoint(0, 0), QPoint(50, 30), QPoint(99, 59)})
        EXPECT_EQ(copied.pixel(p), expected.pixel(p)) << p.x() << "," << p.y();
    EXPECT_TRUE(messages.Shown.isEmpty());
}

TEST_F(MainWindowCommandsTest, SelectAllAndInvertSelection)
{
    AddPhotos(4);
    Select(1);
    // Inversion is tried from a partial, a full and an empty selection; the last two must give
    // none and all.
    window->InvertSelection1Click();
    EXPECT_EQ(SelectedRows(), (QList<int>{0, 2, 3}));
    window->SelectAll1Click();
    EXPECT_EQ(SelectedRows(), (QList<int>{0, 1, 2, 3}));
    window->InvertSelection1Click();
    EXPECT_TRUE(SelectedRows().isEmpty());
    window->InvertSelection1Click();
    EXPECT_EQ(SelectedRows(), (QList<int>{0, 1, 2, 3}));
}

TEST_F(MainWindowCommandsTest, ViewOriginalOpensTheViewerOnTheSelectedPhoto)
{
    AddPhotos(3);
    Select(1);
    QString caption;
    QSize picture;
    bool maximized = false;
    // Copies what is needed out of the viewer while it is open, since the form is gone once the
    // command returns. It is shared by both ways of opening the viewer.
    auto look = [&](TForm6& viewer) {
        caption = viewer.windowTitle();
        picture = viewer.Image1->pixmap().size();
        maximized = viewer.windowState() & Qt::WindowMaximized;
    };
    OnNextDialog<TForm6>(look, false);
    window->ViewOriginal1Click();
    // The caption counts from 1, so the photo at index 1 of three reads 2/3.
    EXPECT_EQ(caption, QStringLiteral("View original image - p1 [2/3,100%]"));
    EXPECT_EQ(picture, QSize(100, 60));
    EXPECT_TRUE(maximized);
    EXPECT_EQ(window->findChildren<TForm6*>().size(), 0) << "the viewer is freed";

    // A double click on the list opens it on the selected photo as well.
    caption.clear();
    Select(2);
    OnNextDialog<TForm6>(look, false);
    // Emits the list's signal directly, which tests the connection without needing real mouse
    // events or a visible window.
    emit window->LV2->itemDoubleClicked(window->LV2->item(2));
    EXPECT_EQ(caption, QStringLiteral("View original image - p2 [3/3,100%]"));
}

TEST_F(MainWindowCommandsTest, PlayingASoundOpensItInThePlayer)
{
    AddPhotos(3);
    // 4000 samples at 8000 per second last half a second, which is the length of 500 milliseconds
    // expected below.
    const QByteArray wave = WaveBytes(4000);
    const QString waveFile = dir + QStringLiteral("/voice.wav");
    ASSERT_TRUE(WriteTestFile(waveFile, wave));
    // A sound kept inside another file, after 100 bytes of something else.
    const QString container = dir + QStringLiteral("/album.qzalbum");
    // The filler on both sides shows whether offset and size are both respected: a wrong offset
    // would bring in x bytes, a wrong size would bring in y bytes. The container is 100 + 8044 +
    // 50 = 8194 bytes long.
    ASSERT_TRUE(WriteTestFile(container, QByteArray(100, 'x') + wave + QByteArray(50, 'y')));
    // Three sources are set directly in the model: a whole file, a slice of a file, and a slice
    // starting far beyond the container's 8194 bytes.
    Photos[0].HasSound = true;
    Photos[0].SoundFile = waveFile;
    Photos[0].SoundSize = static_cast<int>(wave.size());
    Photos[1].HasSound = true;
    Photos[1].SoundFile = container;
    Photos[1].SoundOffset = 100;
    Photos[1].SoundSize = static_cast<int>(wave.size());
    Photos[2].HasSound = true;
    Photos[2].SoundFile = container;
    Photos[2].SoundOffset = 100000;  // beyond the file's end
    Photos[2].SoundSize = 10;

    ScriptedMessages messages;
    // Playing either starts or, with no sound device, says why in one message.
    const auto playedOrSaidWhy = [&](const char* what) {
        if (window->Player().Playing()) {
            EXPECT_TRUE(messages.Shown.isEmpty()) << what;
        } else {
            ASSERT_EQ(messages.Shown.size(), 1) << what;
            EXPECT_TRUE(messages.Shown[0].Text.startsWith(QStringLiteral("The music cannot be played: "))) << what;
        }
        messages.Shown.clear();
    };
    Select(0);
    // Goes through the button to cover its connection; the later sounds call the handler directly.
    window->SpeedButton4->click();
    EXPECT_TRUE(window->Player().Opened());
    // A sound in its own file is played from where it is, without an extracted copy.
    EXPECT_EQ(window->Player().FileName(), waveFile);
    playedOrSaidWhy("a sound file");

    Select(1);
    window->SpeedButton4Click();
    ASSERT_FALSE(window->WaveStreamFile().isEmpty());
    // A sound inside a container is first written out to a file of its own, and the player opens
    // that file.
    EXPECT_EQ(window->Player().FileName(), window->WaveStreamFile());
    EXPECT_EQ(ReadTestFile(window->WaveStreamFile()), wave) << "exactly the sound's bytes are played";
    EXPECT_EQ(window->Player().GetLength(), 500);
    playedOrSaidWhy("a sound inside the album");

    Select(2);
    window->SpeedButton4Click();
    // The failed read must happen without disturbing the earlier extraction: the player still
    // names that file, and its contents are still those of photo 1's sound.
    EXPECT_EQ(window->Player().FileName(), window->WaveStreamFile()) << "an unreadable sound plays nothing";
    EXPECT_EQ(ReadTestFile(window->WaveStreamFile()), wave);
    EXPECT_TRUE(messages.Shown.isEmpty()) << "a sound the album cannot give back is not offered";
}

TEST_F(MainWindowCommandsTest, PrintingWritesTheSelectedPhotoToThePrinter)
{
    AddPhotos(2);
    const QString pdf = dir + QStringLiteral("/print.pdf");
    UsePdfPrinter(pdf);
    EXPECT_TRUE(window->PrintPhoto(1, 0)) << "a copy count of 0 prints once";
    const QByteArray bytes = ReadTestFile(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    // Page objects are counted with the character after the name, because a bare "/Type /Page"
    // would also match the "/Type /Pages" tree node.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1);
    EXPECT_TRUE(bytes.contains("/Subtype /Image"));

    // Deleting the file between prints ensures that the next check sees new output.
    ASSERT_TRUE(QFile::remove(pdf));
    EXPECT_TRUE(window->PrintPhoto(0, 2));
    EXPECT_TRUE(ReadTestFile(pdf).startsWith("%PDF"));

    // A photo that cannot be decoded prints nothing.
    ASSERT_TRUE(QFile::remove(pdf));
    // Bytes that are no JPEG make the decode fail. No file may appear afterwards, so a print job
    // must not have been started for this photo.
    Photos[0].Photo = QByteArray(200, 'z');
    EXPECT_FALSE(window->PrintPhoto(0, 1));
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(MainWindowCommandsTest, PageSetupKeepsTheDialogsValuesOnlyWhenConfirmed)
{
    AddPhotos(2);
    UsePdfPrinter(dir + QStringLiteral("/setup.pdf"));
    QList<int> shown;
    QSize photo;
    OnNextDialog<TForm13>(
        [&](TForm13& form) {
            // Records the dialog's starting values before changing them, proving that the globals
            // set by the fixture reach the controls.
            shown = {form.TB1->value(), form.SpinEdit1->value(), form.SpinEdit2->value()};
            photo = QSize(form.PagePhoto.Width(), form.PagePhoto.Height());
            form.SpinEdit1->setValue(150);
            form.SpinEdit2->setValue(250);
            form.TB1->setValue(450);
        },
        true);
    EXPECT_TRUE(window->RunPageSetup(1));
    EXPECT_EQ(shown, (QList<int>{300, 20, 20}));
    EXPECT_EQ(photo, QSize(100, 60));
    EXPECT_EQ(PrintLeft, 150);
    EXPECT_EQ(PrintTop, 250);
    EXPECT_EQ(PrintDpi, 450);

    // Changes the controls again but dismisses the dialog; the globals must still hold 150 and 450
    // from the confirmed round.
    OnNextDialog<TForm13>(
        [](TForm13& form) {
            form.SpinEdit1->setValue(1);
            form.TB1->setValue(60);
        },
        false);
    EXPECT_FALSE(window->RunPageSetup(1));
    EXPECT_EQ(PrintLeft, 150);
    EXPECT_EQ(PrintDpi, 450);
}

TEST_F(MainWindowCommandsTest, HelpReportsAMissingFileAndOpensItAnyway)
{
    UrlCatcher catcher;
    // Takes over file URLs so that the help file is recorded instead of being opened by a desktop
    // program.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    const QString help = ProgramFolder() + QStringLiteral("qzalbum.chm");
    // The test runs with or without a real help file in the program folder. When there is none,
    // both the missing and the present case are covered, and the placeholder is removed again.
    const bool shipped = QFile::exists(help);
    if (!shipped) {
        ScriptedMessages messages;
        window->HelpTopics1Click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Help file not found!"));
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
        ASSERT_TRUE(WriteTestFile(help, "ITSF"));
    }
    {
        ScriptedMessages messages;
        window->HelpTopics1Click();
        EXPECT_TRUE(messages.Shown.isEmpty());
    }
    if (!shipped)
        QFile::remove(help);
    // The catcher is a local object, so the handler is taken back before it is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Without a shipped file the command ran twice, and the URL was opened both times, even after
    // the error message; with one it ran once.
    const QList<QUrl> expected(shipped ? 1 : 2, QUrl::fromLocalFile(help));
    EXPECT_EQ(catcher.Opened, expected);

    // The command sits at the top of the Help menu.
    EXPECT_EQ(window->H1->actions().value(0), window->HelpTopics1);
}

TEST_F(MainWindowCommandsTest, PictureMessagesNeedThePlugin)
{
    AddPhotos(1);
    Select(0);
    const QString plugin = ProgramFolder() + QStringLiteral("Xuncai.dll");
    // The test creates and later deletes a file of this name, so it must not start with one
    // already there.
    ASSERT_FALSE(QFile::exists(plugin));
    {
        ScriptedMessages messages;
        window->SendPictureButton->click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text,
                  QStringLiteral("未找到彩信发送插件！\n\n请重新完整的安装《Quorvel Zeviz Udova Vavud》。"));
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    }
    // A plug-in file is there but cannot be loaded.
    ASSERT_TRUE(WriteTestFile(plugin, "MZ"));
    ScriptedMessages messages;
    window->SendPictureClick();
    // Deleted before the checks, so a failing ASSERT cannot leave the dummy file behind and spoil
    // the next run.
    QFile::remove(plugin);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("调用彩信发送插件失败！"));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
}

TEST_F(MainWindowCommandsTest, LayoutItemsAndTheSidePanelsCollapseButton)
{
    auto* splitter = window->findChild<QSplitter*>(QStringLiteral("Splitter1"));
    ASSERT_NE(splitter, nullptr);
    // The two layout items exclude each other, and the handle width shows the effect: 0 leaves
    // nothing to drag, 3 brings the handle back.
    window->AlbumOnly1->trigger();
    EXPECT_EQ(splitter->handleWidth(), 0);
    EXPECT_TRUE(window->AlbumOnly1->isChecked());
    EXPECT_FALSE(window->AlbumAndFolders1->isChecked());
    window->AlbumAndFolders1->trigger();
    EXPECT_EQ(splitter->handleWidth(), 3);
    EXPECT_TRUE(window->AlbumAndFolders1->isChecked());
    EXPECT_FALSE(window->AlbumOnly1->isChecked());

    ASSERT_NE(window->PanelButton1, nullptr);
    window->resize(900, 700);
    // isVisible() is true only when the parents are shown too, so the window really has to be on
    // screen. Processing events then lets the layout settle before heights are measured.
    window->show();
    QCoreApplication::processEvents();
    const int listHeight = window->LV2->height();
    EXPECT_TRUE(window->Panel1->isVisible());
    window->PanelButton1->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->PanelButton1->toolTip(), QStringLiteral("Expansion"));
    EXPECT_FALSE(window->Panel1->isVisible());
    EXPECT_TRUE(window->PanelButton1->isVisible()) << "the caption row stays in view";
    EXPECT_EQ(window->LV2->height(), listHeight) << "the photo list keeps its room";
    window->PanelButton1->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->PanelButton1->toolTip(), QStringLiteral("Shrink"));
    EXPECT_TRUE(window->Panel1->isVisible());
    // isHidden() reports the button's own hidden flag, not the effect of a hidden parent, so
    // expanding the panel must not have shown a button that was hidden for itself.
    EXPECT_TRUE(window->SpeedButton4->isHidden()) << "the panel's own controls keep their state";

    // The second panel holds the disk's folders, below the first.
    ASSERT_NE(window->Splitter2, nullptr);
    ASSERT_NE(window->PanelButton2, nullptr);
    EXPECT_EQ(window->Splitter2->indexOf(window->PanelColumn1), 0);
    EXPECT_EQ(window->Splitter2->indexOf(window->PanelColumn2), 1);
    auto* disk = qobject_cast<QFileSystemModel*>(window->DirTree1->model());
    ASSERT_NE(disk, nullptr);
    // The folder tree starts out on the user's home folder.
    EXPECT_EQ(disk->filePath(window->DirTree1->currentIndex()), QDir::homePath());
    EXPECT_TRUE(window->DirTree1->dragEnabled()) << "pictures are dragged from it onto the list";
    // Both heights are taken before collapsing, to check who gains the room and whether expanding
    // restores the split.
    const int fullHeight = window->PanelColumn2->height();
    const int firstHeight = window->PanelColumn1->height();
    window->PanelButton2->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->PanelButton2->toolTip(), QStringLiteral("Expansion"));
    EXPECT_FALSE(window->Panel2->isVisible());
    EXPECT_TRUE(window->PanelCaption2->isVisible());
    // Once collapsed, the column may be no taller than its caption row needs.
    EXPECT_LE(window->PanelColumn2->height(), window->PanelCaption2->parentWidget()->sizeHint().height());
    EXPECT_GT(window->PanelColumn1->height(), firstHeight) << "the first panel takes the room";
    EXPECT_TRUE(window->PanelButton1->toolTip() == QStringLiteral("Shrink")) << "the other panel is left alone";
    window->PanelButton2->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->PanelButton2->toolTip(), QStringLiteral("Shrink"));
    EXPECT_TRUE(window->Panel2->isVisible());
    // Two pixels of slack allow for rounding when the splitter shares out the height again.
    EXPECT_NEAR(window->PanelColumn2->height(), fullHeight, 2) << "back to its remembered height";
    EXPECT_NEAR(window->PanelColumn1->height(), firstHeight, 2);

    // Album only: no splitters and no disk folders; both come back.
    window->AlbumOnly1->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Splitter2->handleWidth(), 0);
    EXPECT_FALSE(window->PanelColumn2->isVisible());
    EXPECT_TRUE(window->PanelColumn1->isVisible());
    window->AlbumAndFolders1->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Splitter2->handleWidth(), 3);
    EXPECT_TRUE(window->PanelColumn2->isVisible());
    window->hide();
}

TEST_F(MainWindowCommandsTest, RefreshRedrawsAndKeepsTheSelection)
{
    AddPhotos(4);
    window->LV2->clearSelection();
    window->LV2->item(1)->setSelected(true);
    window->LV2->item(3)->setSelected(true);
    // The cache key identifies an image's contents and changes when they are replaced, so it shows
    // a redraw even if the new thumbnail looks the same.
    const qint64 before = window->ImageList2[1].cacheKey();
    window->Refresh1Click();
    EXPECT_NE(window->ImageList2[1].cacheKey(), before) << "the thumbnails were drawn again";
    EXPECT_EQ(SelectedRows(), (QList<int>{1, 3}));
    // With rows 1 and 3 selected, the name field shows the one from row 1.
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("p1"));
}

TEST_F(MainWindowCommandsTest, PhotoListMenuPastesAndSwitches2160p)
{
    // Under the ActionsContextMenu policy checked below, Qt builds the context menu from the
    // widget's own action list, so being in this list is what puts a command in the menu.
    const QList<QAction*> rows = window->LV2->actions();
    for (QAction* row : {window->Paste2, window->ViewOriginal2, window->Generate2->menuAction(), window->Scale2160P2})
        EXPECT_TRUE(rows.contains(row)) << row->objectName().toStdString();
    EXPECT_EQ(window->LV2->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(window->Paste2->text(), QStringLiteral("&Paste"));
    // Compares the actions themselves and their order, so an added, missing or moved entry fails.
    EXPECT_EQ(window->Generate2->actions(),
              (QList<QAction*>{window->EXE10, window->EXE12, window->N80, window->EXE11, window->N62, window->N65,
                               window->EXE14, window->N89, window->N81, window->Flash7, window->N66, window->Flash6}));

    // Paste adds the clipboard's picture as a photo; without one nothing happens.
    QImage picture(50, 40, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 40));
    QApplication::clipboard()->setImage(picture);
    // Cleared beforehand so that the flag found set later can only come from the paste.
    AlbumModified = false;
    window->Paste2->trigger();
    ASSERT_EQ(PhotoCount, 1);
    EXPECT_EQ(window->LV2->count(), 1);
    EXPECT_EQ(Photos[0].Name.Get(), QStringLiteral("Unnamed"));
    EXPECT_EQ(QSize(Photos[0].Width, Photos[0].Height), QSize(50, 40));
    EXPECT_EQ(AlbumHeader.PhotoCount, 1);
    EXPECT_TRUE(AlbumModified);
    // The pasted picture is stored as a lossy JPEG, so the colour at its centre is compared with a
    // tolerance of 8 instead of exactly.
    const QRgb pasted = DecodedPhoto(0).pixel(25, 20);
    EXPECT_NEAR(qRed(pasted), 200, 8);
    EXPECT_NEAR(qBlue(pasted), 40, 8);
    QApplication::clipboard()->clear();
    window->Paste2->trigger();
    EXPECT_EQ(PhotoCount, 1);

    // The 2160p twins switch one option and show it alike.
    const QString ini = SettingsFolder + QStringLiteral("qzalbum.ini");
    // Remembers the option because it is global. Each of the two items flips it once, so it ends
    // where it began: from off, the first writes 1 to the settings file and the second writes 0.
    const bool start = ScaleFor2160P;
    EXPECT_EQ(window->Scale2160P2->isChecked(), start);
    for (QAction* item : {window->Scale2160P2, window->Scale2160P1}) {
        const bool was = ScaleFor2160P;
        item->trigger();
        EXPECT_EQ(ScaleFor2160P, !was) << item->objectName().toStdString();
        EXPECT_EQ(window->Scale2160P1->isChecked(), ScaleFor2160P);
        EXPECT_EQ(window->Scale2160P2->isChecked(), ScaleFor2160P);
        // The default of -1 matches neither state, so a key that was never written fails the
        // check.
        EXPECT_EQ(ReadIniInt(AppSection, QStringLiteral("ScaleFor2160P"), -1, ini), ScaleFor2160P ? 1 : 0);
    }
    EXPECT_EQ(ScaleFor2160P, start);
}

} // namespace

#include "TForm1CommandsTest.moc"

TEST_F(MainWindowCommandsTest, TheStepWizardsClipLinkOpensTheCutterToCapture)
{
    // The embellishment step wizard's "Captures video clip" runs through the
    // main window's clip cutter, which closes itself once a clip is cut.
    ASSERT_TRUE(StepWizardHooks().CaptureClip);
    const QString clip = dir + QStringLiteral("/cut.mp4");
    // Only the file's existence matters here; sixteen bytes stand for a finished clip.
    ASSERT_TRUE(WriteTestFile(clip, QByteArray(16, '\1')));
    struct CaptureCase {
        const char* what;
        bool accept;
        QString output;
        QString expected;
    };
    // The path comes back only when the dialog is accepted and the file exists. "cancelled" has
    // the file but no acceptance, "no file" has acceptance but names a file that was never
    // written, and both must return an empty string.
    for (const CaptureCase& c : {CaptureCase{"cut", true, clip, clip},
                                 CaptureCase{"cancelled", false, clip, QString()},
                                 CaptureCase{"no file", true, dir + QStringLiteral("/none.mp4"), QString()}}) {
        SCOPED_TRACE(c.what);
        bool opened = false, closeWhenDone = false;
        // The callback plays the part of the cutter by setting its output path, so no video is
        // processed. The opened flag separates a real empty result from a dialog that never
        // appeared.
        OnNextDialog<TForm81>(
            [&](TForm81& cutter) {
                closeWhenDone = cutter.CloseWhenDone;
                cutter.OutputFile = c.output;
            },
            c.accept, &opened);
        EXPECT_EQ(StepWizardHooks().CaptureClip(window.get()), c.expected);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(closeWhenDone);
    }
}
