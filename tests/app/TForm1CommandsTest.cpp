#include "app/AlbumModel.h"
#include "app/AppState.h"
#include "platform/Bitmap.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "app/TForm1.h"
#include "app/TForm13.h"
#include "app/TForm6.h"
#include "tests/TestSupport.h"
#include "imaging/kdPrint.h"
#include "app/qzPlayer.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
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
        const qint16 v = static_cast<qint16>((i % 40 < 20) ? 8000 : -8000);
        data.append(reinterpret_cast<const char*>(&v), 2);
    }
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    QByteArray wav = "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) +
                     le32(16000) + le16(2) + le16(16) + "data" + le32(data.size());
    return wav + data;
}

// Runs action on the next modal dialog of type T once it is open, then closes it.
template <typename T>
void OnNextDialog(std::function<void(T&)> action, bool accept)
{
    QTimer::singleShot(50, [action, accept] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        action(*dialog);
        accept ? dialog->accept() : dialog->reject();
    });
}

// Catches the URLs the program asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl& url) { Opened << url; }
};

class MainWindowCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        dir = MakeTestDir(QStringLiteral("commands"));
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
        // The parts built once the window's events run.
        QCoreApplication::processEvents();
        PrintLeft = 20;
        PrintTop = 20;
        PrintDpi = 300;
    }
    void TearDown() override
    {
        window.reset();
        NewAlbumModel();
    }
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
        ASSERT_TRUE(window->UpdateZooms());
        ASSERT_EQ(window->LV2->count(), count);
    }
    void Select(int row)
    {
        window->LV2->clearSelection();
        window->LV2->item(row)->setSelected(true);
    }
    QList<int> SelectedRows() const
    {
        QList<int> rows;
        for (int i = 0; i < window->LV2->count(); ++i)
            if (window->LV2->item(i)->isSelected())
                rows << i;
        return rows;
    }
    void UsePdfPrinter(const QString& file)
    {
        Printer().setOutputFormat(QPrinter::PdfFormat);
        Printer().setOutputFileName(file);
    }

    QString dir;
    std::unique_ptr<TForm1> window;
};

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
        ScriptedMessages messages;
        (window.get()->*c.handler)();
        ASSERT_EQ(messages.Shown.size(), 1) << c.command;
        EXPECT_EQ(messages.Shown[0].Text, c.text) << c.command;
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error) << c.command;
    }
}

TEST_F(MainWindowCommandsTest, PrintingWithoutAPrinterIsRefusedBeforeAnyDialog)
{
    if (PrinterInstalled())
        GTEST_SKIP() << "a printer is installed here";
    AddPhotos(1);
    Select(0);
    ScriptedMessages messages;
    window->Print1Click();
    window->PageSetup1Click();
    ASSERT_EQ(messages.Shown.size(), 2);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("您的Windows系统中没有安装打印机，所以无法进行打印设置。"));
    EXPECT_EQ(messages.Shown[1].Text, QStringLiteral("您的Windows系统中没有安装打印机，所以无法进行页面设置。"));
    EXPECT_EQ(messages.Shown[1].Icon, MsgIcon::Error);
}

TEST_F(MainWindowCommandsTest, CopyPutsTheDecodedPhotoOnTheClipboard)
{
    AddPhotos(3);
    QApplication::clipboard()->clear();
    Select(1);
    ScriptedMessages messages;
    window->Copy1Click();
    const QImage copied = QApplication::clipboard()->image();
    const QImage expected = DecodedPhoto(1);
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(100, 60));
    for (const QPoint p : {QPoint(0, 0), QPoint(50, 30), QPoint(99, 59)})
        EXPECT_EQ(copied.pixel(p), expected.pixel(p)) << p.x() << "," << p.y();
    EXPECT_TRUE(messages.Shown.isEmpty());
}

TEST_F(MainWindowCommandsTest, SelectAllAndInvertSelection)
{
    AddPhotos(4);
    Select(1);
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
    auto look = [&](TForm6& viewer) {
        caption = viewer.windowTitle();
        picture = viewer.Image1->pixmap().size();
        maximized = viewer.windowState() & Qt::WindowMaximized;
    };
    OnNextDialog<TForm6>(look, false);
    window->ViewOriginal1Click();
    EXPECT_EQ(caption, QStringLiteral("View original image - p1 [2/3,100%]"));
    EXPECT_EQ(picture, QSize(100, 60));
    EXPECT_TRUE(maximized);
    EXPECT_EQ(window->findChildren<TForm6*>().size(), 0) << "the viewer is freed";

    // A double click on the list opens it on the selected photo as well.
    caption.clear();
    Select(2);
    OnNextDialog<TForm6>(look, false);
    emit window->LV2->itemDoubleClicked(window->LV2->item(2));
    EXPECT_EQ(caption, QStringLiteral("View original image - p2 [3/3,100%]"));
}

TEST_F(MainWindowCommandsTest, PlayingASoundOpensItInThePlayer)
{
    AddPhotos(3);
    const QByteArray wave = WaveBytes(4000);
    const QString waveFile = dir + QStringLiteral("/voice.wav");
    ASSERT_TRUE(WriteTestFile(waveFile, wave));
    // A sound kept inside another file, after 100 bytes of something else.
    const QString container = dir + QStringLiteral("/album.qzalbum");
    ASSERT_TRUE(WriteTestFile(container, QByteArray(100, 'x') + wave + QByteArray(50, 'y')));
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
    Select(0);
    window->SpeedButton4->click();
    EXPECT_TRUE(window->Player().Opened());
    EXPECT_EQ(window->Player().FileName(), waveFile);

    Select(1);
    window->SpeedButton4Click();
    ASSERT_FALSE(window->WaveStreamFile().isEmpty());
    EXPECT_EQ(window->Player().FileName(), window->WaveStreamFile());
    EXPECT_EQ(ReadTestFile(window->WaveStreamFile()), wave) << "exactly the sound's bytes are played";
    EXPECT_EQ(window->Player().GetLength(), 500);

    Select(2);
    window->SpeedButton4Click();
    EXPECT_EQ(window->Player().FileName(), window->WaveStreamFile()) << "an unreadable sound plays nothing";
    EXPECT_EQ(ReadTestFile(window->WaveStreamFile()), wave);
    EXPECT_TRUE(messages.Shown.isEmpty()) << "playback failures stay silent";
}

TEST_F(MainWindowCommandsTest, PrintingWritesTheSelectedPhotoToThePrinter)
{
    AddPhotos(2);
    const QString pdf = dir + QStringLiteral("/print.pdf");
    UsePdfPrinter(pdf);
    EXPECT_TRUE(window->PrintPhoto(1, 0)) << "a copy count of 0 prints once";
    const QByteArray bytes = ReadTestFile(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1);
    EXPECT_TRUE(bytes.contains("/Subtype /Image"));

    ASSERT_TRUE(QFile::remove(pdf));
    EXPECT_TRUE(window->PrintPhoto(0, 2));
    EXPECT_TRUE(ReadTestFile(pdf).startsWith("%PDF"));

    // A photo that cannot be decoded prints nothing.
    ASSERT_TRUE(QFile::remove(pdf));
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
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    const QString help = ProgramFolder() + QStringLiteral("qzalbum.chm");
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
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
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
    QFile::remove(plugin);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("调用彩信发送插件失败！"));
    EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
}

TEST_F(MainWindowCommandsTest, LayoutItemsAndTheSidePanelsCollapseButton)
{
    auto* splitter = window->findChild<QSplitter*>(QStringLiteral("Splitter1"));
    ASSERT_NE(splitter, nullptr);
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
    EXPECT_TRUE(window->SpeedButton4->isHidden()) << "the panel's own controls keep their state";
    window->hide();
}

} // namespace

#include "TForm1CommandsTest.moc"
