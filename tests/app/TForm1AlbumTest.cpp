#include "album/AlbumDialogs.h"
#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "platform/JpegImage.h"
#include "platform/HeapReuse.h"
#include "platform/MessageBox.h"
#include "album/PhotoImport.h"
#include "album/TForm6.h"
#include "app/TForm1.h"
#include "tests/BmpFixture.h"
#include "tests/JpegReference.h"
#include "tests/PhotoCompare.h"
#include "tests/TestSupport.h"
#include "tests/imaging/QzlFixture.h"
#include "tests/platform/PictureFixtures.h"
#include "album/kdStatusBar.h"
#include "imaging/Resample.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QThreadPool>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <future>
#include <random>
#include <sys/resource.h>
#include <memory>
#include <thread>

#include <jpeglib.h>

namespace {

QByteArray NoisyJpeg(int w, int h, int seed)
{
    Bitmap bmp(w, h, PixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w * 3; ++x)
            row[x] = static_cast<std::uint8_t>((x * 7 + y * 13 + seed * 31 + (x * y) % 11) & 0xFF);
    }
    JpegImage jpeg;
    return jpeg.Encode(bmp, 90) ? jpeg.Bytes() : QByteArray();
}

// Answers the next modal dialog that opens: types text into its Edit1 and accepts.
void AnswerNextDialog(const QString& text, bool accept = true)
{
    OnNextDialog<QDialog>(
        [text](QDialog& dialog) {
            if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1")))
                edit->setText(text);
        },
        accept, nullptr, 1);
}

// A camera-like picture of width x height samples of `components` bytes
// (3: B, G, R; 1: grey; 4: C, M, Y, K): gradients, hard-edged stripes and
// noise, different for each seed, row by row as the test JPEG writer asks.
std::function<void(int, unsigned char*)> PhotoRows(int width, int height, int components, int seed)
{
    return [=](int y, unsigned char* row) {
        std::minstd_rand random(static_cast<unsigned>(seed * 100003 + y));
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(random() % 25) - 12;
            const bool stripe = ((x / (89 + seed % 13)) + (y / 61)) % 5 == 0;
            const int base[4] = {x * 255 / width, y * 255 / height, (x + y) * 255 / (width + height),
                                 (width - x) * 128 / width};
            for (int c = 0; c < components; ++c) {
                const int v = stripe ? (c == 1 ? 240 : 15) : base[c] + noise;
                row[x * components + c] = static_cast<unsigned char>(std::clamp(v, 0, 255));
            }
        }
    };
}

// The picture of a JPEG as the album has always stored an oversized one:
// decoded at the largest power-of-two reduction that still covers the fitted
// size, shrunk bicubically to it and encoded at the album's quality.
Bitmap StoredAsBefore(const QByteArray& file, QSize fitted)
{
    JpegImage jpeg;
    Bitmap decoded, shrunk, stored;
    if (!jpeg.LoadFromBytes(file) ||
        !jpeg.Decode(decoded, JpegImage::ScaleToCover(jpeg.Width(), jpeg.Height(), fitted.width(), fitted.height())) ||
        !ShrinkBicubic24(decoded, shrunk, fitted.width(), fitted.height()) || !jpeg.Encode(shrunk, JpegQuality) ||
        !jpeg.Decode(stored))
        return {};
    return stored;
}

// Peak signal-to-noise ratio of two 24-bit pictures of one size, in dB.
double Psnr(const Bitmap& a, const Bitmap& b)
{
    double squares = 0;
    for (int y = 0; y < a.Height(); ++y) {
        const std::uint8_t* p = a.ScanLine(y);
        const std::uint8_t* q = b.ScanLine(y);
        for (int x = 0; x < a.Width() * 3; ++x)
            squares += double(p[x] - q[x]) * double(p[x] - q[x]);
    }
    const double mean = squares / (3.0 * a.Width() * a.Height());
    return mean == 0 ? 200.0 : 10 * std::log10(255.0 * 255.0 / mean);
}

class MainWindowAlbumTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        AutoScalePhoto = true;
        dir = MakeTestDir(QStringLiteral("mainalbum"));
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
    }
    void TearDown() override
    {
        window.reset();
        NewAlbumModel();
        AutoScalePhoto = true;
    }
    QStringList PhotoFiles(int count)
    {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString path = dir + QStringLiteral("/photo%1.jpg").arg(i);
            EXPECT_TRUE(WriteTestFile(path, NoisyJpeg(120 + 10 * i, 90, i)));
            files << path;
        }
        return files;
    }
    QString dir;
    std::unique_ptr<TForm1> window;
};

TEST_F(MainWindowAlbumTest, AddSaveCloseAndOpenAgainLosesNothing)
{
    ScriptedMessages messages;
    const QStringList files = PhotoFiles(3);
    window->AddFiles(files, true);
    ASSERT_EQ(PhotoCount, 3);
    ASSERT_EQ(window->LV2->count(), 3);
    EXPECT_FALSE(window->LV2->item(0)->icon().isNull());
    EXPECT_EQ(window->LV2->item(2)->text(), QStringLiteral("photo2"));
    EXPECT_EQ(window->kdStb->PanelText(1), QStringLiteral("A total of 3 photos"));
    Photos[1].Description.Set(QStringLiteral("middle"));

    const QString album = dir + QStringLiteral("/trip.qzalbum");
    ASSERT_TRUE(window->SaveAlbumTofile(album));
    EXPECT_FALSE(AlbumModified);
    ASSERT_TRUE(window->NewAlbum());
    EXPECT_EQ(window->LV2->count(), 0);

    ASSERT_TRUE(window->LoadAlbumFromfile(album));
    ASSERT_EQ(PhotoCount, 3);
    EXPECT_EQ(window->LV2->count(), 3);
    EXPECT_EQ(Photos[1].Description.Get(), QStringLiteral("middle"));
    EXPECT_EQ(Photos[0].Photo, ReadTestFile(files[0])) << "a small JPEG keeps its bytes through the album";
    EXPECT_TRUE(messages.Shown.isEmpty());
}

TEST_F(MainWindowAlbumTest, ADamagedAlbumOpensInPartAndIsNotSavedOverUnasked)
{
    window->AddFiles(PhotoFiles(3), true);
    const QString album = dir + QStringLiteral("/damaged.qzalbum");
    ASSERT_TRUE(window->SaveAlbumTofile(album));
    const QByteArray cut = ReadTestFile(album).chopped(10);
    ASSERT_TRUE(WriteTestFile(album, cut));
    ASSERT_TRUE(window->NewAlbum());

    {
        ScriptedMessages messages;
        ASSERT_TRUE(window->LoadAlbumFromfile(album));
        EXPECT_EQ(PhotoCount, 2);
        EXPECT_EQ(window->LV2->count(), 2);
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Warning);
        EXPECT_TRUE(messages.Shown[0].Text.contains(QStringLiteral("only 2 of its 3 photos"))) << messages.Shown[0].Text.toStdString();
        EXPECT_EQ(window->kdStb->PanelText(1), QStringLiteral("A total of 2 photos"));
    }
    {
        // No: the damaged file stays as it is.
        ScriptedMessages messages;
        messages.Queue(MsgResult::No);
        EXPECT_FALSE(window->SaveCommand());
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Buttons, MsgButtons::YesNo);
        EXPECT_TRUE(messages.Shown[0].Text.contains(QStringLiteral("damaged")));
        EXPECT_EQ(ReadTestFile(album), cut);
    }
    {
        // Another file is saved without asking; the damaged one is still guarded.
        ScriptedMessages messages;
        const QString other = dir + QStringLiteral("/rescued.qzalbum");
        ASSERT_TRUE(window->SaveAlbumTofile(other));
        EXPECT_TRUE(messages.Shown.isEmpty());
        messages.Queue(MsgResult::No);
        EXPECT_FALSE(window->SaveAlbumTofile(album));
        EXPECT_EQ(ReadTestFile(album), cut);
    }
    {
        // Yes: replaced by the album read, and from then on saved without asking.
        ScriptedMessages messages;
        messages.Queue(MsgResult::Yes);
        ASSERT_TRUE(window->SaveAlbumTofile(album));
        EXPECT_EQ(messages.Shown.size(), 1);
        ASSERT_TRUE(window->SaveAlbumTofile(album));
        EXPECT_EQ(messages.Shown.size(), 1);
        ASSERT_TRUE(window->LoadAlbumFromfile(album));
        EXPECT_EQ(PhotoCount, 2);
        EXPECT_EQ(messages.Shown.size(), 1) << "the album saved whole opens without a warning";
    }
}

TEST_F(MainWindowAlbumTest, PasswordAlbumAsksAndRefusesAWrongOne)
{
    window->AddFiles(PhotoFiles(1), true);
    ApplyAlbumPassword(QStringLiteral("open sesame"));
    const QString album = dir + QStringLiteral("/locked.qzalbum");
    ASSERT_TRUE(window->SaveAlbumTofile(album));

    ScriptedMessages messages;
    AnswerNextDialog(QStringLiteral("wrong"));
    EXPECT_FALSE(window->LoadAlbumFromfile(album));
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Wrong password!"));
    EXPECT_EQ(PhotoCount, 0);

    AnswerNextDialog(QStringLiteral("open sesame"));
    EXPECT_TRUE(window->LoadAlbumFromfile(album));
    EXPECT_EQ(PhotoCount, 1);
    EXPECT_EQ(window->LV2->count(), 1);

    AnswerNextDialog(QString(), false);
    EXPECT_FALSE(window->LoadAlbumFromfile(album)) << "a cancelled prompt opens nothing";
    EXPECT_EQ(PhotoCount, 0);
}

TEST_F(MainWindowAlbumTest, UnreadablePhotosAreDroppedWhenThumbnailsAreBuilt)
{
    for (int i = 0; i < 4; ++i) {
        TPhotoHeader1 photo;
        photo.Name.Set(QStringLiteral("p%1").arg(i));
        photo.Photo = (i == 1 || i == 2) ? QByteArray(300, 'x') : NoisyJpeg(40, 30, i);
        photo.Width = 40;
        photo.Height = 30;
        AppendPhoto(std::move(photo));
    }
    ScriptedMessages messages;
    EXPECT_TRUE(window->UpdateZooms());
    window->WaitForThumbnails();
    EXPECT_EQ(PhotoCount, 2);
    ASSERT_EQ(window->LV2->count(), 2);
    EXPECT_EQ(window->LV2->item(0)->text(), QStringLiteral("p0"));
    EXPECT_EQ(window->LV2->item(1)->text(), QStringLiteral("p3"));
    ASSERT_EQ(messages.Shown.size(), 2);
    EXPECT_TRUE(messages.Shown[0].Text.startsWith(QStringLiteral("1th photo data read fail!")));
}

TEST_F(MainWindowAlbumTest, FailedFilesAreReportedAndTheRestAdded)
{
    QStringList files = PhotoFiles(2);
    const QString bad = dir + QStringLiteral("/bad.png");
    ASSERT_TRUE(WriteTestFile(bad, QByteArray(700, 'q')));
    files.insert(1, bad);
    ScriptedMessages messages;
    window->AddFiles(files, true);
    EXPECT_EQ(PhotoCount, 2);
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text,
              QStringLiteral("Failed to add photo ：") + bad + QStringLiteral("\nIt is not a picture the program can read."));

    // Dropped files fail silently.
    ScriptedMessages quiet;
    window->FinishDropped({bad, files[0]});
    EXPECT_EQ(PhotoCount, 3);
    EXPECT_TRUE(quiet.Shown.isEmpty());
    EXPECT_TRUE(AlbumModified);
}

TEST_F(MainWindowAlbumTest, PicturesAreTakenByTheirContent)
{
    const QString pngAsJpg = dir + QStringLiteral("/png.jpg");
    QImage png(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            png.setPixelColor(x, y, QColor(x * 2, y * 3, (x * y) % 256));
    ASSERT_TRUE(png.save(pngAsJpg, "PNG"));
    const QString text = dir + QStringLiteral("/text.jpg");
    ASSERT_TRUE(WriteTestFile(text, QByteArray(700, 'q')));
    ScriptedMessages messages;
    window->AddFiles({pngAsJpg, text}, true);
    EXPECT_EQ(PhotoCount, 1);
    // The file that is no picture gets one message, naming it and saying so.
    ASSERT_EQ(messages.Shown.size(), 1);
    EXPECT_EQ(messages.Shown[0].Text,
              QStringLiteral("Failed to add photo ：") + text + QStringLiteral("\nIt is not a picture the program can read."));
}

// The Add command's dialog as the user uses it: the folder listed, names
// typed in double quotes, Enter. Hands back what the dialog listed.
QStringList TypeIntoTheAddDialog(TForm1& window, const QString& folder, const QString& typed, int listed)
{
    QStringList seen;
    OnNextModalWidget(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return false;
            dialog->setDirectory(folder);
            WaitUntil([&] { return ListedFileNames(*dialog).size() == listed; });
            seen = ListedFileNames(*dialog);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_NE(edit, nullptr);
            if (!edit) {
                dialog->reject();
                return true;
            }
            QTest::keyClicks(edit, typed);
            // A box of the toolkit's own over the dialog would wait for an
            // answer: it is closed, and shows in the failure.
            QStringList boxes;
            QTimer closer;
            closer.setInterval(50);
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    boxes << box->text();
                    box->reject();
                }
            });
            closer.start();
            QTest::keyClick(edit, Qt::Key_Return);
            closer.stop();
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
            EXPECT_FALSE(dialog->isVisible()) << "Enter did not close the dialog";
            if (dialog->isVisible())
                dialog->reject();
            return true;
        },
        ModalTries);
    window.AddCommand();
    return seen;
}

// The Add command's dialog lists every kind the command reads, layered
// documents among the pictures; names typed together are each added or
// named: a layered document among photos is flattened into a photo, a file
// that is no picture and a name of no file each get the command's one
// message. Only a photo added marks the album changed.
TEST_F(MainWindowAlbumTest, NamesTypedTogetherInTheAddDialogAreEachAddedOrNamed)
{
    std::vector<qzlfixture::Layer> none;
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/layered.qzl"),
                              qzlfixture::Document(qzlfixture::Header(261, 64, 48, 0), none)));
    const QString notes = dir + QStringLiteral("/notes.txt");
    ASSERT_TRUE(WriteTestFile(notes, QByteArray(700, 'q')));
    PhotoFiles(1);
    AlbumModified = false;
    ScriptedMessages messages;
    const QStringList listed = TypeIntoTheAddDialog(
        *window, dir, QStringLiteral("\"photo0.jpg\" \"layered.qzl\" \"notes.txt\" \"missing.jpg\""), 2);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("layered.qzl"), QStringLiteral("photo0.jpg")}))
        << listed.join(" | ").toStdString();
    ASSERT_EQ(PhotoCount, 2) << ShownTexts(messages).join(" | ").toStdString();
    EXPECT_EQ(Photos[1].Name.Get(), QStringLiteral("layered"));
    EXPECT_EQ(QSize(Photos[1].Width, Photos[1].Height), QSize(64, 48));
    EXPECT_EQ(ShownTexts(messages),
              (QStringList{QStringLiteral("Failed to add photo ：") + notes +
                               QStringLiteral("\nIt is not a picture the program can read."),
                           QStringLiteral("Failed to add photo ：") + dir +
                               QStringLiteral("/missing.jpg\nThe file cannot be found.")}));
    EXPECT_TRUE(AlbumModified);

    // A file refused alone leaves the album as it was, unchanged.
    AlbumModified = false;
    messages.Shown.clear();
    TypeIntoTheAddDialog(*window, dir, QStringLiteral("\"notes.txt\""), 2);
    EXPECT_EQ(PhotoCount, 2);
    EXPECT_EQ(messages.Shown.size(), 1);
    EXPECT_FALSE(AlbumModified) << "a refused file marked the album changed";
}

// Each file the Add command refuses gets one message, naming it and saying
// why: a layered document too large to hold (more than 1 GB of canvas) or of
// a newer version, a JPEG that does not read (with the decoder's reason), a
// progressive JPEG of 528 bytes announcing 65500 x 4096 pixels, whose
// coefficients would take 768 MB (the decoder's reason), a BMP whose header
// is damaged (the BMP reader's reason), a file that is no picture, one under
// 500 bytes, a damaged PNG (libpng's reason), a TIFF of 600 bytes announcing
// 65536 x 65536 pixels (more than a picture may have), one announcing 16384 x
// 16384 (its strip lies past its end), an animated WebP whose canvas is more
// than Qt's reader may hold (its size and that bound). The photos among them
// are added, a fax TIFF without end-of-line codes among them.
TEST_F(MainWindowAlbumTest, EachRefusedFileGivesOneMessageNamingIt)
{
    std::vector<qzlfixture::Layer> none;
    bmpfixture::Layout planes;
    planes.Width = planes.Height = 16;
    planes.Planes = 4;
    planes.Data = QByteArray(16 * 16 * 3, '\x30');
    struct Refused {
        const char* name;
        QByteArray bytes;
        const char* reason;  // in the message besides the file's name
    };
    QByteArray small = picturefixture::PngBytes(picturefixture::Pattern(4, 4), {});
    small.append(QByteArray(499 - small.size(), '\0'));   // bytes after its end, as some writers leave
    QByteArray damaged = picturefixture::PngBytes(picturefixture::Pattern(200, 150), {});
    damaged[29] = char(damaged[29] ^ 0x55);                  // its header's check sum no longer holds
    // Two small frames on a canvas within the pixel limit, past what Qt's
    // reader, which holds the canvas whole, may hold.
    const QByteArray animation = picturefixture::AnimatedWebp(picturefixture::Pattern(90, 60, true),
                                                              picturefixture::Pattern(90, 60), QSize(8190, 8190));
    const Refused refused[] = {
        {"poster.qzl", qzlfixture::Document(qzlfixture::Header(261, 16384, 16384, 0), none), "16384 x 16384 pixels"},
        {"newer.qzl", qzlfixture::Document(qzlfixture::Header(300, 64, 64, 0), none), "图像文件版本太高"},
        {"broken.jpg", QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(800, 'j'), "Failed to load images"},
        {"cut.jpg", NoisyJpeg(300, 200, 7).left(520), "JPEG error: "},
        {"progressive.jpg", picturefixture::AnnouncingProgressiveJpeg(65500, 4096),
         "its 65500 x 4096 pixels would hold 768 MB at once"},
        {"planes.bmp", bmpfixture::Write(planes), "names 4 colour planes"},
        {"text.png", QByteArray(700, 'q'), "It is not a picture the program can read."},
        {"text-named-as.jpg", QByteArray(700, 'q'), "It is not a picture the program can read."},
        {"tiny.png", small, "It has 499 bytes; a photo file must have at least 500 bytes."},
        {"damaged.png", damaged, "IHDR: CRC error"},
        {"announcing-65536x65536.tif", picturefixture::TiffAnnouncing(65536, 65536, 600),
         "It announces 65536 x 65536 pixels, more than the 268,435,456 (16384 x 16384) a picture may have."},
        {"announcing-16384x16384.tif", picturefixture::TiffAnnouncing(16384, 16384, 600),
         "Strip 1 of its picture starts past the end of the file."},
        {"animation-8190x8190.webp", animation,
         "It announces 8190 x 8190 pixels, more than the 33,554,432 (128 MB at four bytes a pixel) an animated "
         "picture may have."},
    };
    ASSERT_GE(damaged.size(), 500);
    ASSERT_GE(animation.size(), 500);
    QStringList names;
    for (const Refused& r : refused) {
        ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/") + r.name, r.bytes));
        names << QString::fromLatin1(r.name);
    }
    for (const QString& photo : PhotoFiles(2))
        names << QFileInfo(photo).fileName();
    ASSERT_TRUE(picturefixture::WriteFaxTiffWithoutEol(dir + QStringLiteral("/fax.tif"), 600));
    ASSERT_GE(QFileInfo(dir + QStringLiteral("/fax.tif")).size(), 500);
    names << QStringLiteral("fax.tif");
    ScriptedMessages messages;
    // Chosen in the Add command's dialog as the user chooses them.
    bool chosen = false;
    TypeInNextFileDialog(dir, names, &chosen);
    window->AddCommand();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(PhotoCount, 3);
    ASSERT_EQ(messages.Shown.size(), std::size(refused)) << ShownTexts(messages).join(" | ").toStdString();
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        const QString& text = messages.Shown[i].Text;
        const QString file = dir + QStringLiteral("/") + QString::fromLatin1(refused[i].name);
        EXPECT_TRUE(text.contains(file) || text.contains(QDir::toNativeSeparators(file))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(refused[i].reason))) << text.toStdString();
        EXPECT_EQ(messages.Shown[i].Icon, MsgIcon::Error);
    }
}

// A file that carries only the signature of a picture kind - a text file
// beginning "BM", a GIF's, PNG's, TIFF's, WebP's or JPEG's signature with
// text after it - is refused through the Add command as no picture the
// program can read, not with the reason that kind's reader gives for the
// header it did not find. A bitmap cut short, whose header is there, keeps
// the BMP reader's reason.
TEST_F(MainWindowAlbumTest, ASignatureAloneIsNoPictureTheProgramCanRead)
{
    struct Refused {
        QString Name;
        const char* Reason;
    };
    std::vector<Refused> refused;
    for (const picturefixture::SignatureOnly& file : picturefixture::SignatureOnlyFiles(600)) {
        ASSERT_TRUE(WriteTestFile(dir + QLatin1Char('/') + QLatin1String(file.Name), file.Bytes));
        refused.push_back({QLatin1String(file.Name), "\nIt is not a picture the program can read."});
    }
    const QString repro = QStringLiteral("text-653-bytes-beginning-BM.txt");
    ASSERT_TRUE(QFile::copy(TestDataDir() + QLatin1Char('/') + repro, dir + QLatin1Char('/') + repro));
    refused.push_back({repro, "\nIt is not a picture the program can read."});
    bmpfixture::Layout layout;
    layout.Width = 40;
    layout.Height = 30;
    layout.Data = QByteArray(40 * 30 * 3, '\x60');
    const QByteArray bitmap = bmpfixture::Write(layout);
    ASSERT_TRUE(WriteTestFile(dir + QStringLiteral("/cut.bmp"), bitmap.left(2000)));
    refused.push_back({QStringLiteral("cut.bmp"),
                       "\nIts header says the file has 3654 bytes, but it has 2000: it was cut short or its header "
                       "is damaged."});
    ASSERT_EQ(bitmap.size(), 3654);
    QStringList names;
    for (const Refused& r : refused)
        names << r.Name;
    ScriptedMessages messages;
    bool chosen = false;
    TypeInNextFileDialog(dir, names, &chosen);
    window->AddCommand();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(PhotoCount, 0);
    ASSERT_EQ(messages.Shown.size(), int(refused.size())) << ShownTexts(messages).join(" | ").toStdString();
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i].Name.toStdString());
        const QString& text = messages.Shown[int(i)].Text;
        EXPECT_TRUE(text.contains(dir + QLatin1Char('/') + refused[i].Name)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString::fromUtf8(refused[i].Reason))) << text.toStdString();
    }
}

// Pictures of every format are added as their files hold them, transparent
// parts on white: a 16-bit PNG with a colour key, grey and alpha in separate
// TIFF planes, a fax without end-of-line codes; WebP and GIF pictures larger
// than the limit are stored at their fitted size. Each stored photo is the
// library's own whole decode (a WebP's: at its fitted size), on white, fitted
// and encoded as the album encodes.
TEST_F(MainWindowAlbumTest, EveryPictureFormatIsAddedAsItsFileHoldsIt)
{
    using namespace picturefixture;
    const QSize limit = PhotoSizeLimit();
    const QImage keyedSource = [] {
        QImage image = Pattern(200, 150);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 50; ++x)
                image.setPixel(x, y, qRgb(10, 20, 30));
        return image;
    }();
    const PngLayout keyed{PNG_COLOR_TYPE_RGB, 16, false, true, qRgb(10, 20, 30)};
    const QSize large(limit.width() + 700, limit.height() + 300);
    const QByteArray webp = WebpBytes(Pattern(large.width(), large.height()), false);
    const QByteArray gif = GifBytes(Pattern(large.width(), large.height() / 2, true), true);
    struct Case {
        const char* name;
        std::function<bool(const QString&)> write;
        std::function<QImage(const QString&)> whole;   // the library's own decode
    };
    const std::vector<Case> cases = {
        {"keyed16.png", [&](const QString& f) { return WriteTestFile(f, PngBytes(keyedSource, keyed)); },
         [&](const QString& f) {
             QImage image = keyedSource.convertToFormat(QImage::Format_ARGB32);
             for (int y = 0; y < image.height(); ++y)
                 for (int x = 0; x < 50; ++x)
                     image.setPixel(x, y, 0);
             (void)f;
             return image;
         }},
        {"grey-alpha.tif",
         [](const QString& f) { return WriteTiff(f, Pattern(200, 150, true), {COMPRESSION_LZW, false, 7, true, true, true}); },
         [](const QString& f) { return LibtiffPicture(f); }},
        {"fax.tif", [](const QString& f) { return WriteFaxTiffWithoutEol(f, 600); },
         [](const QString& f) { return LibtiffPicture(f); }},
        // A WebP larger than the limit is decoded by libwebp at its fitted size.
        {"large.webp", [&](const QString& f) { return WriteTestFile(f, webp); },
         [&](const QString&) { return WebpPicture(webp, FitToLimit(large.width(), large.height(), limit)); }},
        {"large.gif", [&](const QString& f) { return WriteTestFile(f, gif); },
         [](const QString& f) { return GiflibPicture(f); }},
    };
    QStringList files;
    for (const Case& c : cases) {
        files << dir + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(c.write(files.back())) << c.name;
    }
    ScriptedMessages messages;
    window->AddFiles(files, true);
    EXPECT_TRUE(messages.Shown.isEmpty()) << ShownTexts(messages).join(" | ").toStdString();
    ASSERT_EQ(PhotoCount, int(cases.size()));
    for (int i = 0; i < PhotoCount; ++i) {
        SCOPED_TRACE(cases[std::size_t(i)].name);
        const QImage whole = cases[std::size_t(i)].whole(files[i]);
        ASSERT_FALSE(whole.isNull());
        QImage onWhite(whole.size(), QImage::Format_RGB32);
        onWhite.fill(Qt::white);
        QPainter(&onWhite).drawImage(0, 0, whole);
        QSize fitted = whole.size();
        if (fitted.width() > limit.width() || fitted.height() > limit.height())
            fitted = FitToLimit(fitted.width(), fitted.height(), limit);
        EXPECT_EQ(QSize(Photos[i].Width, Photos[i].Height), fitted);
        JpegImage expected, stored;
        Bitmap expectedPicture, storedPicture;
        const Bitmap scaled = Bitmap::FromQImage(
            onWhite.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), PixelFormat::pf24bit);
        ASSERT_TRUE(expected.Encode(scaled, JpegQuality) && expected.Decode(expectedPicture));
        ASSERT_TRUE(stored.LoadFromBytes(Photos[i].Photo) && stored.Decode(storedPicture));
        ASSERT_EQ(QSize(storedPicture.Width(), storedPicture.Height()), fitted);
        EXPECT_GE(Psnr(storedPicture, expectedPicture), 40.0);
    }
    // The transparent parts stand on white; the fax keeps its black bar.
    Bitmap picture;
    JpegImage jpeg;
    ASSERT_TRUE(jpeg.LoadFromBytes(Photos[0].Photo) && jpeg.Decode(picture));
    EXPECT_GE(picture.ScanLine(75)[20 * 3 + 1], 245) << "the colour key is white";
    ASSERT_TRUE(jpeg.LoadFromBytes(Photos[1].Photo) && jpeg.Decode(picture));
    EXPECT_GE(picture.ScanLine(75)[0], 245) << "transparent grey is white";
    ASSERT_TRUE(jpeg.LoadFromBytes(Photos[2].Photo) && jpeg.Decode(picture));
    EXPECT_LE(picture.ScanLine(5)[8 * 3], 20) << "the fax's bar is black";
    EXPECT_GE(picture.ScanLine(20)[8 * 3], 235);
}

TEST_F(MainWindowAlbumTest, LargePhotosAreStoredAtTheirFittedSizeWithTheirPicture)
{
    // Photos larger than the limit, added as the user adds them: each is
    // stored at its fitted size, its picture as the album has always kept it,
    // and its shooting date still comes from its EXIF block.
    struct Case {
        const char* name;
        int width, height, components, inputSpace, storedSpace;
        bool adobe, progressive;
    };
    const Case cases[] = {
        {"camera.jpg", 4000, 3000, 3, JCS_EXT_BGR, JCS_YCbCr, false, false},
        {"panorama.jpg", 2600, 1300, 3, JCS_EXT_BGR, JCS_YCbCr, false, false},
        {"small.jpg", 640, 480, 3, JCS_EXT_BGR, JCS_YCbCr, false, false},
        {"upright.jpg", 1200, 2600, 3, JCS_EXT_BGR, JCS_YCbCr, false, true},
        {"grey.jpg", 3000, 2000, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false, false},
        {"print.jpg", 2400, 1800, 4, JCS_CMYK, JCS_YCCK, true, false},
    };
    const bool exifTool = !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty();
    QStringList files;
    int seed = 0;
    for (const Case& c : cases) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(WriteTestFile(path, WriteTestJpeg(c.width, c.height, c.components, c.inputSpace, c.storedSpace,
                                                      c.adobe, c.progressive,
                                                      PhotoRows(c.width, c.height, c.components, ++seed))));
        if (exifTool) {
            ASSERT_EQ(RunProgram(QStringLiteral("exiftool"),
                                 {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                  QStringLiteral("-DateTimeOriginal=2019:12:%1 18:30:00").arg(20 + seed), path}),
                      0);
        }
        files << path;
    }
    ScriptedMessages messages;
    window->AddFiles(files, true);
    ASSERT_EQ(PhotoCount, files.size());
    EXPECT_TRUE(messages.Shown.isEmpty());
    for (int i = 0; i < PhotoCount; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        if (exifTool) {
            EXPECT_EQ(DateTimeToQt(Photos[i].ShootTime), QDateTime(QDate(2019, 12, 21 + i), QTime(18, 30)));
        }
        const QSize limit = PhotoSizeLimit();
        if (c.width <= limit.width() && c.height <= limit.height()) {
            EXPECT_EQ(Photos[i].Photo, ReadTestFile(files[i])) << "a JPEG within the limit keeps its bytes";
            continue;
        }
        const QSize fitted = FitToLimit(c.width, c.height, limit);
        EXPECT_EQ(QSize(Photos[i].Width, Photos[i].Height), fitted);
        JpegImage stored;
        Bitmap picture;
        ASSERT_TRUE(stored.LoadFromBytes(Photos[i].Photo) && stored.Decode(picture));
        ASSERT_EQ(QSize(picture.Width(), picture.Height()), fitted);
        const Bitmap before = StoredAsBefore(ReadTestFile(files[i]), fitted);
        ASSERT_FALSE(before.IsEmpty());
        EXPECT_GE(Psnr(picture, before), 45.0);
    }
}

TEST_F(MainWindowAlbumTest, LargePhotosAreScaledWhenTheUserAgrees)
{
    AutoScalePhoto = false;
    const QString big = dir + QStringLiteral("/big.jpg");
    ASSERT_TRUE(WriteTestFile(big, NoisyJpeg(2600, 1300, 3)));
    window->AddFiles({big}, true);
    ASSERT_EQ(Photos[0].Width, 2600);
    {
        ScriptedMessages messages;
        messages.Queue(MsgResult::No);
        window->CheckPhotoSize();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(Photos[0].Width, 2600);
    }
    ScriptedMessages messages;
    messages.Queue(MsgResult::Yes);
    window->CheckPhotoSize();
    const QSize fitted = FitToLimit(2600, 1300, PhotoSizeLimit());
    EXPECT_EQ(QSize(Photos[0].Width, Photos[0].Height), fitted);
    JpegImage stored;
    ASSERT_TRUE(stored.LoadFromBytes(Photos[0].Photo));
    EXPECT_EQ(stored.Width(), fitted.width());
    // Small photos only: nothing is asked.
    ScriptedMessages none;
    window->CheckPhotoSize();
    EXPECT_TRUE(none.Shown.isEmpty());
}

// Every command that puts a modified album away asks first: closing the
// window, New, Open and the import of an old slideshow program. The box is
// a real one, answered as a user steps back from it: Escape, or the box's
// close button. Either keeps the album open as it is, unsaved and unchanged
// on disk, and nothing else opens.
TEST_F(MainWindowAlbumTest, EscapeOrClosingTheSaveQuestionKeepsTheAlbumOpen)
{
    const QString album = dir + QStringLiteral("/walk.qzalbum");
    {
        ScriptedMessages messages;
        window->AddFiles(PhotoFiles(2), true);
        ASSERT_TRUE(window->SaveAlbumTofile(album));
    }
    const QByteArray onDisk = ReadTestFile(album);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QString renamed = QStringLiteral("Renamed by the user");
    // What the list's in-place editor does when a rename is confirmed.
    window->LV2->item(0)->setText(renamed);
    ASSERT_TRUE(AlbumModified);

    const QString question = QStringLiteral("Do you want to save the changes to the album?");
    struct Command {
        const char* Name;
        std::function<void()> Run;
        QString Question;
    };
    const Command commands[] = {
        {"closing the main window", [&] { window->close(); }, question},
        {"New", [&] { window->ToolButton1->click(); }, question},
        {"Open", [&] { window->ToolButton2->click(); }, question},
        {"import of an old slideshow program", [&] { window->EXE1->trigger(); },
         QStringLiteral("是否保存对相册的修改？")},
    };
    struct Way {
        const char* Name;
        std::function<void(QMessageBox&)> StepBack;
    };
    const Way ways[] = {
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
        // The close request the title bar's button sends.
        {"the close button", [](QMessageBox& box) { box.close(); }},
    };
    for (const Command& command : commands) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(command.Name) + ", answered with " + way.Name);
            QStringList asked, opened;
            bool hadCancel = false;
            QTimer answer;
            answer.setInterval(20);
            QObject::connect(&answer, &QTimer::timeout, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (!modal || !modal->isVisible())
                    return;
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (box && box->text() == command.Question) {
                    asked << box->text();
                    hadCancel = box->button(QMessageBox::Cancel) != nullptr;
                    way.StepBack(*box);
                } else if (box && box->button(QMessageBox::Yes)) {
                    // The import explains itself first; the user goes on.
                    box->button(QMessageBox::Yes)->click();
                } else {
                    opened << modal->metaObject()->className() + QStringLiteral(" ") + modal->windowTitle();
                    static_cast<QDialog*>(modal)->reject();
                }
            });
            answer.start();
            command.Run();
            ASSERT_TRUE(WaitUntil([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); }));
            answer.stop();
            EXPECT_EQ(asked, QStringList{command.Question});
            EXPECT_TRUE(hadCancel) << "the question needs a way back";
            EXPECT_TRUE(opened.isEmpty()) << opened.join(" | ").toStdString();
            EXPECT_TRUE(window->isVisible());
            ASSERT_EQ(PhotoCount, 2);
            EXPECT_EQ(window->LV2->count(), 2);
            EXPECT_EQ(Photos[0].Name.Get(), renamed);
            EXPECT_TRUE(AlbumModified);
            EXPECT_EQ(ReadTestFile(album), onDisk) << "the album file changed";
        }
    }
}

TEST_F(MainWindowAlbumTest, CommandLineAlbumOpensShortlyAfterTheWindowShows)
{
    window->AddFiles(PhotoFiles(2), true);
    const QString album = dir + QStringLiteral("/cmd.qzalbum");
    ASSERT_TRUE(window->SaveAlbumTofile(album));
    window.reset();
    NewAlbumModel();
    window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum"), album});
    window->show();
    EXPECT_EQ(PhotoCount, 0);
    EXPECT_TRUE(WaitUntil([] { return PhotoCount == 2; }));
    EXPECT_EQ(window->LV2->count(), 2);
    EXPECT_EQ(window->kdStb->PanelText(0), QStringLiteral("Ready"));
}

} // namespace

namespace {

// Keeps every thumbnail worker busy until released, so that a test knows which
// thumbnails are not drawn yet.
class WorkersHeld {
public:
    WorkersHeld()
    {
        QThreadPool& pool = ThumbnailPool();
        for (int i = 0; i < pool.maxThreadCount(); ++i)
            pool.start([gate = gate] { gate.wait(); });
    }
    ~WorkersHeld() { Release(); }
    void Release()
    {
        if (!released)
            open.set_value();
        released = true;
    }

private:
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    bool released = false;
};

// Albums big enough that their thumbnails are still being drawn when the
// window is given back.
// A photo a camera stored sideways stands upright in the photo list and in
// the viewer, whether the album keeps its bytes or the import scales it down.
TEST_F(MainWindowAlbumTest, ATurnedPhotoStandsUprightInTheListAndTheViewer)
{
    struct Case {
        const char* what;
        int width, height;  // as shown
        bool kept;
    };
    const Case cases[] = {{"kept as it is", 240, 320, true}, {"scaled down on import", 1200, 2400, false}};
    QStringList files;
    for (const Case& c : cases) {
        files << dir + QStringLiteral("/turned%1.jpg").arg(files.size());
        ASSERT_TRUE(WriteTestFile(files.back(), MakeQuadrantTestJpeg(c.width, c.height, 6)));
    }
    ScriptedMessages messages;
    window->AddFiles(files, true);
    ASSERT_EQ(PhotoCount, 2);
    window->WaitForThumbnails();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(Photos[i].Photo == ReadTestFile(files[i]), cases[i].kept);
        const QImage thumbnail = window->LV2->item(i)->icon().pixmap(QSize(ThumbnailSize, ThumbnailSize)).toImage();
        const QRect shown = ColourfulBox(thumbnail);
        EXPECT_GT(shown.height(), shown.width());
        EXPECT_EQ(QuadrantColours(thumbnail, shown).toStdString(), "red, blue, green, yellow");

        window->LV2->clearSelection();
        window->LV2->item(i)->setSelected(true);
        window->LV2->setCurrentRow(i);
        QImage viewed;
        bool opened = false;
        OnNextDialog<TForm6>([&](TForm6& viewer) { viewed = viewer.Image1->pixmap().toImage(); }, false, &opened);
        window->ViewOriginal1Click();
        ASSERT_TRUE(opened);
        EXPECT_GT(viewed.height(), viewed.width());
        EXPECT_EQ(QuadrantColours(viewed, viewed.rect()).toStdString(), "red, blue, green, yellow");
    }
}

// A TIFF stored turned or mirrored (Orientation 1 to 8: in strips, in tiles,
// in separate planes of strips and of tiles, and of floating-point samples,
// which the program reads sample by sample; one larger than the album keeps,
// read reduced), chosen in the Add command's dialog, is kept and shown as the
// JPEG of the same stored picture with the same EXIF orientation: its photo
// of the same upright size, the same picture within a JPEG's loss, and its
// row's thumbnail likewise.
TEST_F(MainWindowAlbumTest, ATiffOfEveryOrientationStandsAsTheJpegOfTheSamePicture)
{
    using namespace picturefixture;
    struct Arrangement {
        const char* What;
        TiffLayout Layout;
        bool Float;   // floating-point samples (WriteTiffSamples), else 8-bit
    };
    TiffLayout strips;
    strips.Compression = COMPRESSION_LZW;
    strips.RowsPerStrip = 7;
    TiffLayout tiles = strips;
    tiles.Tiled = true;
    TiffLayout planes = strips;
    planes.SeparatePlanes = true;
    TiffLayout tiledPlanes = tiles;
    tiledPlanes.SeparatePlanes = true;
    const Arrangement arrangements[] = {{"strips", strips, false},
                                        {"tiles", tiles, false},
                                        {"separate planes", planes, false},
                                        {"separate planes of tiles", tiledPlanes, false},
                                        {"floating-point samples in planes", planes, true}};
    struct Case {
        std::string What;
        QSize Shown;
    };
    std::vector<Case> cases;
    QStringList names;
    const auto add = [&](const Arrangement& a, int orientation, QSize shownSize) {
        const QImage shown = QuadrantPicture(shownSize.width(), shownSize.height());
        const QImage stored = StoredToShowAs(shown, orientation);
        const QString tiff = QStringLiteral("turned%1.tif").arg(names.size()), jpeg = tiff + QStringLiteral(".jpg");
        TiffLayout layout = a.Layout;
        layout.Orientation = orientation;
        if (a.Float) {
            TiffSampleLayout samples{PHOTOMETRIC_RGB, 32, true};
            samples.Compression = layout.Compression;
            samples.SeparatePlanes = layout.SeparatePlanes;
            samples.RowsPerStrip = layout.RowsPerStrip;
            samples.Orientation = orientation;
            ASSERT_TRUE(WriteTiffSamples(dir + QLatin1Char('/') + tiff, stored.width(), stored.height(), samples,
                                         [&](int x, int y, int c) {
                                             const QRgb p = stored.pixel(x, y);
                                             return (c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p)) / 255.0;
                                         }));
        } else {
            ASSERT_TRUE(WriteTiff(dir + QLatin1Char('/') + tiff, stored, layout));
        }
        JpegImage encoded;
        ASSERT_TRUE(encoded.Encode(Bitmap::FromQImage(stored, PixelFormat::pf24bit), 95));
        ASSERT_TRUE(WriteTestFile(dir + QLatin1Char('/') + jpeg, WithExifOrientation(encoded.Bytes(), orientation)));
        names << tiff << jpeg;
        cases.push_back({std::string(a.What) + ", orientation " + std::to_string(orientation), shownSize});
    };
    for (const Arrangement& a : arrangements)
        for (int orientation = 1; orientation <= 8; ++orientation)
            ASSERT_NO_FATAL_FAILURE(add(a, orientation, QSize(97, 61)));
    const QSize limit = PhotoSizeLimit();
    for (int orientation : {6, 7})
        ASSERT_NO_FATAL_FAILURE(add(arrangements[0], orientation, QSize(limit.width() + 80, limit.height() + 120)));

    ScriptedMessages messages;
    bool chosen = false;
    TypeInNextFileDialog(dir, names, &chosen);
    window->AddCommand();
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(messages.Shown.isEmpty()) << ShownTexts(messages).join(" | ").toStdString();
    ASSERT_EQ(PhotoCount, names.size());
    window->WaitForThumbnails();
    const auto thumbnailOf = [&](int i) {
        return window->LV2->item(i)->icon().pixmap(QSize(ThumbnailSize, ThumbnailSize)).toImage();
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].What);
        const int tiff = int(2 * c), jpeg = tiff + 1;
        JpegImage fromTiff, fromJpeg;
        Bitmap tiffShown, jpegShown;
        ASSERT_TRUE(fromTiff.LoadFromBytes(Photos[tiff].Photo) && fromTiff.DecodeUpright(tiffShown));
        ASSERT_TRUE(fromJpeg.LoadFromBytes(Photos[jpeg].Photo) && fromJpeg.DecodeUpright(jpegShown));
        const QImage tiffPicture = tiffShown.ToQImage(), jpegPicture = jpegShown.ToQImage();
        const QSize kept = cases[c].Shown.width() > limit.width() || cases[c].Shown.height() > limit.height()
                               ? FitToLimit(cases[c].Shown.width(), cases[c].Shown.height(), limit)
                               : cases[c].Shown;
        EXPECT_EQ(tiffPicture.size(), kept);
        EXPECT_EQ(tiffPicture.size(), jpegPicture.size());
        EXPECT_EQ(QSize(Photos[tiff].Width, Photos[tiff].Height), kept);
        EXPECT_EQ(QuadrantColours(tiffPicture, tiffPicture.rect()).toStdString(), "red, blue, green, yellow");
        EXPECT_GE(PsnrDb(jpegPicture, tiffPicture), 30.0);
        const QImage tiffThumbnail = thumbnailOf(tiff), jpegThumbnail = thumbnailOf(jpeg);
        EXPECT_EQ(tiffThumbnail.size(), jpegThumbnail.size());
        const QRect box = ColourfulBox(tiffThumbnail);
        EXPECT_EQ(box, ColourfulBox(jpegThumbnail));
        EXPECT_EQ(QuadrantColours(tiffThumbnail, box).toStdString(), "red, blue, green, yellow");
        EXPECT_GE(PsnrDb(jpegThumbnail, tiffThumbnail), 30.0);
    }
}

class ThumbnailListTest : public MainWindowAlbumTest {
protected:
    static constexpr int Count = 48;

    // Saves an album of Count photos (seeded differently for each album) and
    // returns its file; the album in memory is emptied again.
    QString MakeAlbum(const QString& name, int seed)
    {
        NewAlbumModel();
        for (int i = 0; i < Count; ++i) {
            TPhotoHeader1 photo;
            photo.Name.Set(QStringLiteral("%1-%2").arg(name).arg(i));
            photo.Width = 640 + (i % 3) * 40;
            photo.Height = 480;
            photo.Photo = NoisyJpeg(photo.Width, photo.Height, seed * 100 + i);
            AppendPhoto(std::move(photo));
        }
        const QString path = dir + QStringLiteral("/%1.qzalbum").arg(name);
        QString error;
        EXPECT_TRUE(SaveAlbumToFile(path, nullptr, error));
        NewAlbumModel();
        return path;
    }
    static QImage Pixels(const QIcon& icon)
    {
        return icon.pixmap(QSize(ThumbnailSize, ThumbnailSize)).toImage().convertToFormat(QImage::Format_RGB32);
    }
    static QImage Expected(int index)
    {
        QImage thumb;
        EXPECT_TRUE(DrawThumbnail(Photos[index].Photo, ThumbnailSize, OptimizeThumbnails, thumb));
        return thumb.convertToFormat(QImage::Format_RGB32);
    }
    // Every row shows its own photo's thumbnail, pixel for pixel.
    void ExpectEveryThumbnail()
    {
        ASSERT_EQ(window->LV2->count(), PhotoCount);
        ASSERT_EQ(window->ImageList2.size(), PhotoCount);
        for (int i = 0; i < PhotoCount; ++i) {
            EXPECT_TRUE(Pixels(window->ImageList2[i]) == Expected(i)) << "photo " << i;
            EXPECT_EQ(window->LV2->item(i)->icon().cacheKey(), window->ImageList2[i].cacheKey()) << "row " << i;
        }
    }
    void ShowWindow()
    {
        window->resize(900, 640);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), WaitLimitMs));
    }
};

TEST_F(ThumbnailListTest, TheRowsOnScreenAreThereAtOnceAndEveryOtherArrives)
{
    const QString album = MakeAlbum(QStringLiteral("a"), 1);
    ShowWindow();
    ScriptedMessages messages;
    WorkersHeld held;
    ASSERT_TRUE(window->LoadAlbumFromfile(album));
    ASSERT_EQ(PhotoCount, Count);
    EXPECT_EQ(window->LV2->count(), Count) << "every photo has its row at once";
    // The rows on screen have their thumbnails when the album is there.
    EXPECT_TRUE(Pixels(window->ImageList2[0]) == Expected(0));
    EXPECT_TRUE(Pixels(window->ImageList2[1]) == Expected(1));
    const int pending = window->PendingThumbnails();
    EXPECT_GT(pending, 0);
    EXPECT_LT(pending, Count - 2);
    EXPECT_TRUE(Pixels(window->ImageList2[Count - 1]) == ThumbnailFrame(ThumbnailSize)) << "an empty frame meanwhile";
    held.Release();
    EXPECT_TRUE(WaitUntil([&] { return window->PendingThumbnails() == 0; }));
    ExpectEveryThumbnail();
    EXPECT_TRUE(messages.Shown.isEmpty());
}

TEST_F(ThumbnailListTest, AThumbnailNotDrawnYetIsWaitedFor)
{
    const QString album = MakeAlbum(QStringLiteral("b"), 2);
    WorkersHeld held;
    ASSERT_TRUE(window->LoadAlbumFromfile(album));
    EXPECT_EQ(window->PendingThumbnails(), Count) << "the window is hidden: nothing is on screen";
    // Reordered while drawn: the thumbnails follow their photos.
    Photos[Count - 1].Name.Set(QStringLiteral("last"));
    window->LV2->setCurrentRow(Count - 1);
    window->ToolButton7Click();
    const QImage last = Expected(Count - 2);
    EXPECT_TRUE(Pixels(window->Thumbnail(Count - 2)) == last);
    EXPECT_TRUE(Pixels(window->Thumbnail(Count - 1)) == Expected(Count - 1));
    EXPECT_EQ(window->PendingThumbnails(), Count - 2);
    held.Release();
    // One being drawn by a worker is waited for too.
    QTest::qWait(5);
    EXPECT_TRUE(Pixels(window->Thumbnail(Count / 2)) == Expected(Count / 2));
    window->WaitForThumbnails();
    EXPECT_EQ(window->PendingThumbnails(), 0);
    ExpectEveryThumbnail();
    QCoreApplication::processEvents();
    ExpectEveryThumbnail();
}

TEST_F(ThumbnailListTest, ClosingWhileThumbnailsAreDrawnLeavesNothingStale)
{
    const QString first = MakeAlbum(QStringLiteral("first"), 3);
    const QString second = MakeAlbum(QStringLiteral("second"), 4);
    ShowWindow();
    ScriptedMessages messages;
    for (int round = 0; round < 3; ++round) {
        // First with the workers held (nothing of the first album drawn when it
        // closes), then with them drawing while it closes.
        auto held = round == 0 ? std::make_unique<WorkersHeld>() : nullptr;
        ASSERT_TRUE(window->LoadAlbumFromfile(first));
        ASSERT_TRUE(window->NewAlbum());
        EXPECT_EQ(window->LV2->count(), 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->LV2->count(), 0);
        // Straight into the next album: nothing of the first may show in it.
        ASSERT_TRUE(window->LoadAlbumFromfile(first));
        ASSERT_TRUE(window->LoadAlbumFromfile(second));
        held.reset();
        EXPECT_TRUE(WaitUntil([&] { return window->PendingThumbnails() == 0; }));
        QTest::qWait(50);
        ExpectEveryThumbnail();
        EXPECT_TRUE(window->LV2->item(0)->text().startsWith(QStringLiteral("second")));
    }
    // The window goes while its thumbnails are drawn.
    ASSERT_TRUE(window->LoadAlbumFromfile(first));
    window.reset();
    QTest::qWait(100);
    EXPECT_TRUE(messages.Shown.isEmpty());
}

// The memory of a closed album serves the next one: opening an album again
// writes few fresh pages (where first writing a page is costly, that decided
// whether an open took 50 ms or 2 s). Counted in page faults, not time.
TEST_F(ThumbnailListTest, AnAlbumOpenedAgainReusesTheMemoryOfTheLastOne)
{
    ASSERT_TRUE(KeepFreedMemoryForReuse());
    const QByteArray photoBytes = NoisyJpeg(1200, 900, 7);
    ASSERT_GT(photoBytes.size(), 256 * 1024) << "large enough for a block of its own";
    NewAlbumModel();
    constexpr int photos = 24;
    for (int i = 0; i < photos; ++i) {
        TPhotoHeader1 photo;
        photo.Name.Set(QStringLiteral("p%1").arg(i));
        photo.Width = 1200;
        photo.Height = 900;
        photo.Photo = QByteArray(photoBytes.constData(), photoBytes.size());
        AppendPhoto(std::move(photo));
    }
    const QString album = dir + QStringLiteral("/again.qzalbum");
    QString error;
    ASSERT_TRUE(SaveAlbumToFile(album, nullptr, error)) << error.toStdString();
    NewAlbumModel();
    const long albumPages = static_cast<long>(photos) * photoBytes.size() / 4096;

    ShowWindow();
    const auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const long before = faults();
        ASSERT_TRUE(window->LoadAlbumFromfile(album));
        window->WaitForThumbnails();
        const long written = faults() - before;
        ASSERT_EQ(PhotoCount, photos);
        if (round > 0) {
            EXPECT_LT(written, albumPages / 4) << "fresh pages written for an album of " << albumPages << " pages";
        }
        ASSERT_TRUE(window->NewAlbum());
        QCoreApplication::processEvents();
    }
}

// While an album is read, the thumbnail workers leave a processor to the read
// and to the list: drawing on every processor meanwhile made a large album's
// read more than twice as slow. The rest is drawn once the window is given back.
TEST_F(ThumbnailListTest, WhileAnAlbumIsReadAProcessorIsLeftToTheRead)
{
    QThreadPool& pool = ThumbnailPool();
    const int workers = pool.maxThreadCount();
    if (workers < 2)
        GTEST_SKIP() << "one processor: no thumbnail is drawn while the album is read";
    const QString album = MakeAlbum(QStringLiteral("spare"), 5);
    ShowWindow();
    ScriptedMessages messages;
    const int side = ThumbnailSize;
    for (const int rowSide : {side, 64}) {
        SCOPED_TRACE(rowSide);
        window->findChild<QAction*>(QStringLiteral("ThumbSize%1").arg(rowSide))->trigger();
        EXPECT_TRUE(WaitUntil([&] { return window->PendingThumbnails() == 0; }));
        ASSERT_TRUE(pool.waitForDone(WaitLimitMs));
        // The most workers drawing at once, watched from another thread. The
        // queue's own count: the pool's count of busy threads also holds, for
        // a while, threads that have finished drawing.
        std::atomic<bool> watching{true};
        std::atomic<int> most{0};
        std::thread watcher([&] {
            while (watching)
                most = std::max(most.load(), window->ThumbnailWorkers());
        });
        const bool opened = window->LoadAlbumFromfile(album);
        watching = false;
        watcher.join();
        ASSERT_TRUE(opened);
        EXPECT_LT(most.load(), workers);
        EXPECT_TRUE(WaitUntil([&] { return window->PendingThumbnails() == 0; }));
        ExpectEveryThumbnail();
    }
    window->findChild<QAction*>(QStringLiteral("ThumbSize%1").arg(side))->trigger();
    EXPECT_EQ(ThumbnailSize, side);
    EXPECT_TRUE(messages.Shown.isEmpty());
}

// Opening an album in the window, whatever is drawn while it is read, gives
// what reading the file and drawing each photo's thumbnail plainly gives: the
// same photos with the same bytes and fields, the same thumbnails, the same
// messages. Whole, cut short and damaged files, on screen at several sizes and
// hidden.
TEST_F(ThumbnailListTest, AnOpenedAlbumIsWhatThePlainReadGives)
{
    // An album of photos of several sizes, some with a sound.
    const QString wav = dir + QStringLiteral("/voice.wav");
    ASSERT_TRUE(WriteTestFile(wav, MakeTestWavBytes(60)));
    const qint64 wavSize = QFileInfo(wav).size();
    NewAlbumModel();
    constexpr int photos = 40;
    std::vector<qint64> blockStart;  // where each photo's record starts in the file
    std::vector<qint64> photoBytes;
    qint64 at = AlbumHeaderSize;
    for (int i = 0; i < photos; ++i) {
        TPhotoHeader1 photo;
        photo.Name.Set(QStringLiteral("photo-%1").arg(i));
        photo.Description.Set(QStringLiteral("about %1").arg(i));
        photo.Width = 160 + (i % 5) * 40;
        photo.Height = 120 + (i % 3) * 30;
        photo.Photo = NoisyJpeg(photo.Width, photo.Height, 40 + i);
        photo.Effect = i % 7;
        if (i % 6 == 2) {
            photo.HasSound = true;
            photo.SoundFile = wav;
            photo.SoundSize = static_cast<std::int32_t>(wavSize);
        }
        blockStart.push_back(at);
        photoBytes.push_back(photo.Photo.size());
        at += static_cast<qint64>(sizeof(TPhotoFileRecord)) + photo.Photo.size() + (photo.HasSound ? wavSize : 0);
        AppendPhoto(std::move(photo));
    }
    blockStart.push_back(at);
    const QString wholeFile = dir + QStringLiteral("/whole.qzalbum");
    QString saveError;
    ASSERT_TRUE(SaveAlbumToFile(wholeFile, nullptr, saveError)) << saveError.toStdString();
    NewAlbumModel();
    const QByteArray whole = ReadTestFile(wholeFile);
    ASSERT_EQ(whole.size(), at);

    // The files: whole, cut at every kind of place, and damaged.
    const auto photoAt = [&](int i) { return blockStart[i] + static_cast<qint64>(sizeof(TPhotoFileRecord)); };
    const auto withSize = [&](int i, std::int32_t size) {
        QByteArray bytes = whole;
        std::memcpy(bytes.data() + blockStart[i] + offsetof(TPhotoFileRecord, PhotoSize), &size, sizeof(size));
        return bytes;
    };
    const auto garbled = [&](const std::vector<int>& which) {
        QByteArray bytes = whole;
        for (int i : which)
            std::memset(bytes.data() + photoAt(i), 'x', static_cast<size_t>(photoBytes[static_cast<size_t>(i)]));
        return bytes;
    };
    struct Variant {
        std::string what;
        QByteArray bytes;
    };
    std::vector<Variant> variants = {
        {"whole", whole},
        {"cut inside the header", whole.left(AlbumHeaderSize / 2)},
        {"cut after the header", whole.left(AlbumHeaderSize)},
        {"cut inside a record", whole.left(blockStart[7] + 100)},
        {"cut inside a photo", whole.left(photoAt(3) + 500)},
        {"cut inside a sound", whole.left(blockStart[3] - 10)},
        {"cut between blocks", whole.left(blockStart[25])},
        {"one byte short", whole.chopped(1)},
        {"a photo size past the end", withSize(12, std::numeric_limits<std::int32_t>::max())},
        {"a negative photo size", withSize(30, -5)},
        {"photos that are not pictures, on screen and beyond", garbled({1, 2, 33})},
    };
    // Bytes changed at places a seeded generator picks.
    std::mt19937 random(92);
    for (int n = 0; n < 4; ++n) {
        QByteArray bytes = whole;
        for (int k = 0; k < 6; ++k)
            bytes[static_cast<qsizetype>(random() % static_cast<unsigned>(bytes.size()))] =
                static_cast<char>(random() & 0xFF);
        variants.push_back({"bytes changed, seed 92 draw " + std::to_string(n), bytes});
    }

    struct Screen {
        const char* what;
        QSize size;  // empty: hidden
        int thumbnailSide;
    };
    const int side = ThumbnailSize;
    const Screen screens[] = {{"hidden", QSize(), side},
                              {"on screen", QSize(900, 640), side},
                              {"a small window", QSize(420, 360), side},
                              {"small thumbnails", QSize(900, 640), 64}};
    const auto setThumbnailSide = [&](int size) {
        QAction* item = window->findChild<QAction*>(QStringLiteral("ThumbSize%1").arg(size));
        ASSERT_NE(item, nullptr);
        item->trigger();
        ASSERT_EQ(ThumbnailSize, size);
    };
    const QString file = dir + QStringLiteral("/opened.qzalbum");
    // The files cover an album refused, one opened in part and one with photos
    // that cannot be drawn.
    bool refused = false, inPart = false, undrawable = false;
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.what);
        if (screen.size.isEmpty()) {
            window->hide();
        } else {
            window->resize(screen.size);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), WaitLimitMs));
        }
        setThumbnailSide(screen.thumbnailSide);
        for (const Variant& variant : variants) {
            SCOPED_TRACE(variant.what);
            ASSERT_TRUE(WriteTestFile(file, variant.bytes));
            // The plain way: the file read, then each photo's thumbnail drawn.
            NewAlbumModel();
            AlbumLoadError plainError;
            QString plainText;
            const bool plainOk = LoadAlbumFromFile(file, {}, plainError, plainText);
            std::vector<TPhotoHeader1> kept;
            std::vector<QImage> thumbnails;
            int unreadable = 0;
            for (int i = 0; i < PhotoCount; ++i) {
                QImage thumbnail;
                if (!DrawThumbnail(Photos[i].Photo, ThumbnailSize, OptimizeThumbnails, thumbnail)) {
                    ++unreadable;
                    continue;
                }
                kept.push_back(Photos[i]);
                thumbnails.push_back(thumbnail.convertToFormat(QImage::Format_RGB32));
            }
            NewAlbumModel();
            refused |= !plainOk;
            inPart |= plainOk && plainError == AlbumLoadError::Damaged;
            undrawable |= unreadable > 0;

            ScriptedMessages messages;
            EXPECT_EQ(window->LoadAlbumFromfile(file), plainOk);
            window->WaitForThumbnails();
            QCoreApplication::processEvents();
            ASSERT_EQ(PhotoCount, static_cast<int>(kept.size()));
            ASSERT_EQ(window->LV2->count(), PhotoCount);
            for (int i = 0; i < PhotoCount; ++i) {
                SCOPED_TRACE(i);
                const TPhotoHeader1& photo = Photos[i];
                EXPECT_TRUE(photo.Photo == kept[i].Photo) << "the photo's bytes";
                EXPECT_EQ(photo.Name.Get(), kept[i].Name.Get());
                EXPECT_EQ(photo.Description.Get(), kept[i].Description.Get());
                EXPECT_EQ(photo.Width, kept[i].Width);
                EXPECT_EQ(photo.Height, kept[i].Height);
                EXPECT_EQ(photo.Effect, kept[i].Effect);
                EXPECT_EQ(photo.HasSound, kept[i].HasSound);
                EXPECT_EQ(photo.SoundFile, kept[i].SoundFile);
                EXPECT_EQ(photo.SoundOffset, kept[i].SoundOffset);
                EXPECT_EQ(photo.SoundSize, kept[i].SoundSize);
                EXPECT_EQ(window->LV2->item(i)->text(), kept[i].Name.Get());
                EXPECT_TRUE(Pixels(window->ImageList2[i]) == thumbnails[static_cast<size_t>(i)]) << "its thumbnail";
            }
            // The file's own message as the plain read words it, and one for
            // each photo that cannot be drawn.
            QStringList fileMessages;
            int unreadableMessages = 0;
            for (const auto& shown : messages.Shown) {
                if (shown.Text.contains(QStringLiteral("th photo data read fail!"))) {
                    ++unreadableMessages;
                    continue;
                }
                fileMessages << shown.Text;
                EXPECT_EQ(shown.Icon, plainOk ? MsgIcon::Warning : MsgIcon::Error);
            }
            EXPECT_EQ(fileMessages, plainText.isEmpty() ? QStringList() : QStringList{plainText});
            EXPECT_EQ(unreadableMessages, unreadable);
        }
    }
    EXPECT_TRUE(refused && inPart && undrawable);
    setThumbnailSide(side);
}

} // namespace
