/*
 * Builds small pictures and layered documents in memory, writes them to a test folder and follows
 * them through the preview code, from the inside outwards. First the preview stored in a document
 * is read, then whole files are fitted to a pane, then the open dialog draws and clears its pane,
 * and last the window's Add command runs that dialog for real. The dialog's switch and the last
 * added photo outlive a dialog, so the dialog test turns the switch back on, and the Add test
 * empties the album before and after itself.
 */
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "album/PhotoImport.h"
#include "album/PhotoOpenDialog.h"
#include "album/PhotoPreview.h"
#include "album/Settings.h"
#include "app/TForm1.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The result of the save is not looked at: a format Qt has no writer for shows up as an empty
// array, which a caller has to check where the writer may be absent.
QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage Filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray JpegBytes(int w, int h, TColor colour)
{
    Bitmap bmp(w, h, PixelFormat::pf24bit);
    bmp.Fill(colour);
    JpegImage jpeg;
    return jpeg.Encode(bmp, 90) ? jpeg.Bytes() : QByteArray();
}

// Copies the value in the machine's own byte order, which matches the low-byte-first fields on a
// little-endian machine. The four bytes from offset must already exist, as nothing here grows the
// array.
void Put32(QByteArray& bytes, int offset, std::uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

// A layered document: the 1,044-byte header, some layer bytes, then the preview.
QByteArray Qzl(int kind, const QByteArray& preview, const char* magic = "QZL")
{
    QByteArray bytes(QzlFileHeaderSize, '\0');
    std::memcpy(bytes.data(), magic, 3);
    // Low byte first: 0x05 + 0x01 * 256 = 261.
    bytes[4] = 0x05;
    bytes[5] = 0x01;  // version 261
    bytes[26] = static_cast<char>(kind);
    const int layers = QzlFileHeaderSize;
    // With the 1,044-byte header the preview starts at 1044 + 64 = 1108. The 64 must equal the
    // length of the filler appended below, or the stored offset would miss the preview.
    const int previewAt = layers + 64;
    Put32(bytes, 28, static_cast<std::uint32_t>(previewAt));
    Put32(bytes, 32, static_cast<std::uint32_t>(preview.size()));
    Put32(bytes, 36, static_cast<std::uint32_t>(layers));
    bytes += QByteArray(64, '\x5A');
    bytes += preview;
    return bytes;
}

// A 1 x 1 red GIF (Qt reads GIF but does not write it).
QByteArray OnePixelGif()
{
    static const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                          0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x2C, 0x00, 0x00,
                                          0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01,
                                          0x00, 0x3B};
    // The length is passed because the data holds zero bytes, at which a plain C string would end.
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

class PhotoPreviewTest : public ::testing::Test {
protected:
    void SetUp() override { dir = MakeTestDir(QStringLiteral("preview")); }
    // Writes the bytes under the test folder and returns the full path. EXPECT is used because
    // ASSERT cannot return from a function with a value, so a failed write is recorded and the
    // path still comes back.
    QString File(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir + QLatin1Char('/') + name;
        EXPECT_TRUE(WriteTestFile(path, bytes));
        return path;
    }
    QString dir;
};

// The size is compared for accepted files alone, so refused cases leave it empty.
struct QzlCase {
    const char* name;
    QByteArray file;
    bool ok;
    QSize size;
};

TEST_F(PhotoPreviewTest, StoredPreviewOfLayeredDocuments)
{
    const QByteArray bmp = Encoded(Filled(30, 20, Qt::red), "BMP");
    const QByteArray jpeg = JpegBytes(40, 10, RgbColor(0, 0, 255));
    // The alpha channel matters: the check for white further down needs pixels that are really
    // transparent.
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    const QByteArray ico = Encoded(icon, "ICO");
    ASSERT_FALSE(ico.isEmpty());

    // The offset equals the file's length, so the preview would begin just after the last byte.
    QByteArray offsetPastEnd = Qzl(2, jpeg);
    Put32(offsetPastEnd, 28, static_cast<std::uint32_t>(offsetPastEnd.size()));
    // The offset is right but the size is one byte too large, the smallest overrun there can be.
    QByteArray sizePastEnd = Qzl(2, jpeg);
    Put32(sizePastEnd, 32, static_cast<std::uint32_t>(jpeg.size() + 1));
    // Taken as signed 32-bit numbers both fields are -16 and their sum is -32, which a plain
    // comparison with the file's length would let through.
    QByteArray hugeSize = Qzl(2, jpeg);
    Put32(hugeSize, 32, 0xFFFFFFF0u);
    Put32(hugeSize, 28, 0xFFFFFFF0u);

    // The stored kind picks the reader, not the content: a sound bitmap marked as kind 2 is
    // refused. Cutting 30 bytes removes less than one row of 30 pixels at three bytes each, and
    // that is enough for a refusal.
    const QzlCase cases[] = {
        {"bitmap", Qzl(1, bmp), true, QSize(30, 20)},
        {"jpeg", Qzl(2, jpeg), true, QSize(40, 10)},
        {"icon", Qzl(5, ico), true, QSize(16, 16)},
        {"older magic", Qzl(2, jpeg, "KDL"), true, QSize(40, 10)},
        {"no preview", Qzl(0, jpeg), false, {}},
        {"metafile", Qzl(3, jpeg), false, {}},
        {"unknown kind", Qzl(9, jpeg), false, {}},
        {"other magic", Qzl(2, jpeg, "QZA"), false, {}},
        {"empty preview", Qzl(2, QByteArray()), false, {}},
        {"preview is not what its kind says", Qzl(2, bmp), false, {}},
        {"bitmap without its rows", Qzl(1, bmp.left(bmp.size() - 30)), false, {}},
        {"offset past the end", offsetPastEnd, false, {}},
        {"size past the end", sizePastEnd, false, {}},
        {"offset and size overflow", hugeSize, false, {}},
        {"header cut short", Qzl(2, jpeg).left(QzlFileHeaderSize - 1), false, {}},
    };
    for (const QzlCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap;
        // Each case overwrites the same doc.qzl. ASSERT ends the test at the first wrong answer,
        // so the bitmap is not examined after an unexpected failure.
        ASSERT_EQ(ReadkdlZoom(File(QStringLiteral("doc.qzl"), c.file), bitmap), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(bitmap.Format(), PixelFormat::pf24bit);
        EXPECT_EQ(QSize(bitmap.Width(), bitmap.Height()), c.size);
    }
    // The pixels come through: a red bitmap stays red, a transparent icon shows white.
    Bitmap bitmap;
    ASSERT_TRUE(ReadkdlZoom(File(QStringLiteral("red.qzl"), Qzl(1, bmp)), bitmap));
    EXPECT_EQ(bitmap.Image().pixelColor(5, 5), QColor(Qt::red));
    ASSERT_TRUE(ReadkdlZoom(File(QStringLiteral("icon.qzl"), Qzl(5, ico)), bitmap));
    EXPECT_EQ(bitmap.Image().pixelColor(5, 5), QColor(Qt::white));
    EXPECT_FALSE(ReadkdlZoom(dir + QStringLiteral("/missing.qzl"), bitmap));
}

// Holds a path, unlike the case above, which holds the contents. The files are written while the
// table is built, so small.bmp is still there for the checks after the loop.
struct PreviewCase {
    const char* name;
    QString file;
    bool ok;
    QSize size;
};

TEST_F(PhotoPreviewTest, FilesAreFittedIntoThePaneKeepingTheirShape)
{
    // A BMP whose image-size field is 0 is repaired in memory as the import does.
    QByteArray zeroSizeBmp = Encoded(Filled(20, 10, Qt::green), "BMP");
    // The BMP file header takes 14 bytes and the field lies 20 bytes into the info header: 14 + 20
    // = 34.
    Put32(zeroSizeBmp, 34, 0);
    const QSize pane(180, 180);
    // The smaller of 180 / width and 180 / height scales both sides. For 400 x 200 that is 0.45,
    // giving 180 x 90; for 20 x 10 it is 9, giving 180 x 90 again. For 1000 x 2 the height would
    // be 0.36, and it is held at 1.
    const PreviewCase cases[] = {
        {"wide jpeg", File("wide.jpg", JpegBytes(400, 200, RgbColor(10, 20, 30))), true, QSize(180, 90)},
        {"large jpeg read reduced", File("large.jpeg", JpegBytes(3000, 1000, RgbColor(10, 20, 30))), true,
         QSize(180, 60)},
        {"tall png", File("tall.png", Encoded(Filled(200, 400, Qt::blue), "PNG")), true, QSize(90, 180)},
        {"small bmp is enlarged", File("small.bmp", zeroSizeBmp), true, QSize(180, 90)},
        {"gif", File("dot.gif", OnePixelGif()), true, QSize(180, 180)},
        {"layered document", File("doc.qzl", Qzl(2, JpegBytes(90, 30, RgbColor(1, 2, 3)))), true,
         QSize(180, 60)},
        {"thin picture keeps a row", File("thin.png", Encoded(Filled(1000, 2, Qt::red), "PNG")), true,
         QSize(180, 1)},
        {"text named like a picture", File("text.jpg", QByteArray(800, 'a')), false, {}},
        {"layered document without preview", File("none.qzl", Qzl(0, QByteArray())), false, {}},
        {"missing file", dir + QStringLiteral("/missing.png"), false, {}},
        {"a folder", dir, false, {}},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap preview;
        ASSERT_EQ(MakeFilePreview(c.file, pane, preview), c.ok);
        if (c.ok) {
            EXPECT_EQ(preview.Format(), PixelFormat::pf24bit);
            EXPECT_EQ(QSize(preview.Width(), preview.Height()), c.size);
        }
    }
    Bitmap preview;
    ASSERT_TRUE(MakeFilePreview(dir + QStringLiteral("/small.bmp"), pane, preview));
    EXPECT_EQ(preview.Image().pixelColor(90, 45), QColor(Qt::green));
    EXPECT_EQ(QFileInfo(dir + QStringLiteral("/small.bmp")).size(), zeroSizeBmp.size());
    EXPECT_EQ(ReadTestFile(dir + QStringLiteral("/small.bmp")), zeroSizeBmp) << "the file itself is not changed";
}

// Emits the dialog's own signal by hand, so the preview can be driven without showing the dialog
// or selecting a row.
TEST_F(PhotoPreviewTest, DialogPreviewFollowsTheFileAndItsSwitch)
{
    const QString wide = File(QStringLiteral("wide.jpg"), JpegBytes(400, 200, RgbColor(200, 0, 0)));
    const QString text = File(QStringLiteral("notes.txt"), QByteArray("hello"));
    auto dialog = std::make_unique<TPhotoOpenDialog>(nullptr, QStringLiteral("Title"), dir, QStringLiteral("*"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    // Qt's own dialog is required: a native one has no Qt layout to put the pane in.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    ASSERT_TRUE(dialog->CheckBox1->isChecked());
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_GE(grid->indexOf(dialog->Image1->parentWidget()), 0) << "the pane sits in the dialog's own layout";
    const QSize pane = dialog->Image1->contentsRect().size();
    // The expected size comes from the pane's real size, so a change of the pane's dimensions does
    // not break the test.
    const QSize fitted = FitToLimit(400, 200, pane);

    emit dialog->currentChanged(wide);
    ASSERT_FALSE(dialog->Image1->pixmap().isNull());
    EXPECT_EQ(dialog->Image1->pixmap().size(), fitted);
    EXPECT_EQ(dialog->Image1->pixmap().toImage().pixelColor(fitted.width() / 2, fitted.height() / 2).red(), 200);

    // Off clears the pane and keeps it clear while files change; on draws the current file.
    dialog->CheckBox1->setChecked(false);
    EXPECT_TRUE(dialog->Image1->pixmap().isNull());
    EXPECT_TRUE(dialog->Image1->text().isEmpty());
    emit dialog->currentChanged(wide);
    EXPECT_TRUE(dialog->Image1->pixmap().isNull());
    // No signal is sent here: the dialog has to remember the file announced while the switch was
    // off.
    dialog->CheckBox1->setChecked(true);
    EXPECT_EQ(dialog->Image1->pixmap().size(), fitted);

    // A file that is no picture leaves the pane empty.
    emit dialog->currentChanged(text);
    EXPECT_TRUE(dialog->Image1->pixmap().isNull());

    // The switch keeps its state for the next dialog.
    dialog->CheckBox1->setChecked(false);
    // The first dialog is destroyed before the next is built, so the state must have been kept
    // outside it.
    dialog.reset();
    TPhotoOpenDialog next(nullptr, QString(), dir, QStringLiteral("*"));
    EXPECT_FALSE(next.CheckBox1->isChecked());
    // Puts the switch back on, since the check at the start of this test expects it so.
    next.CheckBox1->setChecked(true);
}

TEST_F(PhotoPreviewTest, AddCommandChoosesThroughThePreviewDialog)
{
    NewAlbumModel();
    ScriptedMessages messages;
    const QString photo = File(QStringLiteral("photo.jpg"), JpegBytes(64, 48, RgbColor(9, 9, 9)));
    auto window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
    QString title;
    QString folder;
    // Whatever dialog comes, none is left open to block the test.
    auto closeOther = [](QWidget* modal) {
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        return modal != nullptr;
    };
    // Set up before AddCommand, which does not return until its dialog closes. The captured locals
    // outlive that call, so holding them by reference works.
    OnNextModalWidget([&](QWidget* modal) {
        auto* d = qobject_cast<TPhotoOpenDialog*>(modal);
        if (!d)
            return closeOther(modal);
        title = d->windowTitle();
        folder = d->directory().absolutePath();
        // The visible dialog's file name box has the focus, so it is typed into.
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(photo);
        // QFileDialog makes accept protected while QDialog has it public; the call is virtual, so
        // the file dialog's own version still runs.
        static_cast<QDialog*>(d)->accept();
        // If accepting leaves the dialog open, this rejects it after two seconds, so the test
        // fails instead of hanging.
        QTimer::singleShot(2000, d, [d] { d->reject(); });  // gone with the dialog once it closed
        return true;
    }, ModalTries);
    window->AddCommand();
    EXPECT_EQ(title, QStringLiteral("Hold down the Ctrl or Shift key to select multiple files at once"));
    EXPECT_EQ(PhotoCount, 1);
    EXPECT_EQ(ReadRegString(QStringLiteral("History"), QStringLiteral("AddPicture"), QString()), photo);

    // The next time it starts in the folder of the last photo added.
    OnNextModalWidget([&](QWidget* modal) {
        auto* d = qobject_cast<TPhotoOpenDialog*>(modal);
        if (!d)
            return closeOther(modal);
        folder = d->directory().absolutePath();
        // Cancelling must add nothing, which the count, still 1, confirms below.
        d->reject();
        return true;
    }, ModalTries);
    window->AddCommand();
    EXPECT_EQ(folder, QFileInfo(dir).absoluteFilePath());
    EXPECT_EQ(PhotoCount, 1);
    // The window goes before the album is replaced, so it does not outlive the album it worked on.
    window.reset();
    NewAlbumModel();
}

} // namespace
