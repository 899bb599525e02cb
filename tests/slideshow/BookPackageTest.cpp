/*
 * Makes picture books from a small three-photo album and checks them from three sides: the bytes
 * in the file, what ReadBookPackage finds in them, and what the player program prints when it is
 * run on the book. The fixture fills the global album and a settings object whose files exist; a
 * test then changes one thing and either calls MakeExe with the settings or drives the TForm17
 * wizard. The wizard takes its starting values from the registry, so its tests call WriteRegistry
 * before they construct the form. Dialogs and message boxes are replaced by callbacks and queued
 * answers, so no window waits for a user.
 */
#include "slideshow/BookPackage.h"

#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "album/Settings.h"
#include "platform/AudioOutput.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/PictureFile.h"
#include "platform/ShowInFolder.h"
#include "platform/WizardControls.h"
#include "slideshow/MusicPreview.h"
#include "slideshow/TForm17.h"
#include "tests/TestSupport.h"
#include "tests/platform/AnnouncingPictures.h"
#include "tests/platform/PictureFixtures.h"
#include "tests/slideshow/FakeFolderOpener.h"
#include "tests/slideshow/SlideshowTestAlbum.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The player in the program folder. A book begins with a copy of this file, so a book can be
// opened in two ways: its path given to the player as the argument, or the book itself run with no
// argument.
QString Stub()
{
    return ProgramFolder() + BookStubLayout.StubName;
}

// Gtest constructs a new fixture object for each test, so settings changed in one test do not
// reach the next. The album is global and outlives the object, which is why both SetUp and
// TearDown put a new model in its place.
class BookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("book"));
        NewAlbumModel();
        SetStartupHeaderDefaults(AlbumHeader);
        AlbumHeader.Title.Set(QStringLiteral("Summer"));
        // One landscape, one portrait and one square photo, so that their thumbnails differ: 32 x
        // 24, 24 x 32 and 32 x 32. The first name is not ASCII, so names must keep their
        // characters through the package and the player's output.
        const std::vector<std::pair<QString, QSize>> photos = {{QStringLiteral("海滩"), QSize(640, 480)},
                                                               {QStringLiteral("Tower"), QSize(480, 640)},
                                                               {QStringLiteral("Square"), QSize(300, 300)}};
        for (const auto& [name, size] : photos) {
            TPhotoHeader1 photo;
            photo.Name.Set(name);
            photo.Photo = MakeTestJpeg(size.width(), size.height(), RgbColor(20, 120, 220));
            photo.Width = size.width();
            photo.Height = size.height();
            // A negative result means the photo was not added. The fatal check leaves SetUp at
            // once, and gtest then skips the test body instead of running it on a partial album.
            ASSERT_GE(AppendPhoto(std::move(photo)), 0);
        }
        // The header holds its own photo count apart from the global one. It is copied after the
        // last append so that both say 3 when a book is written.
        AlbumHeader.PhotoCount = PhotoCount;
        target = dir + QStringLiteral("/book.exe");
        // Every picture of the book present as a small file.
        for (QString* file : {&settings.Edit1, &settings.Edit2, &settings.Edit5, &settings.Edit7, &settings.Edit9,
                              &settings.Edit14}) {
            // Raised before use, so the names run from p1.jpg to p6.jpg, the widths from 9 to 14
            // and the red from 20 to 120. No two of the files have the same bytes, and a mix-up
            // between fields can show.
            ++files;
            *file = File(QStringLiteral("p%1.jpg").arg(files), MakeTestJpeg(8 + files, 8, RgbColor(files * 20, 0, 0)));
        }
        settings.Edit10 = ProgramFolder() + DefaultIconName;
        settings.Edit3 = QStringLiteral("My book");
        settings.Edit6 = QStringLiteral("作者");
        const QString music = File(QStringLiteral("song.MP3"), QByteArray(1000, 'm'));
        // The folder ends in a slash because the path is the folder and the file name joined as
        // they stand. The song is 1000 letters "m": making a book takes the bytes as they are and
        // does not need music that plays.
        settings.Music.push_back(TBookMusic{QStringLiteral("song.MP3"), dir + QStringLiteral("/"), QString()});
        (void)music;
    }
    void TearDown() override { NewAlbumModel(); }

    // Writes a file into the test's folder and returns its full path, ready for a settings field.
    // A failed write is recorded with EXPECT_TRUE and the test goes on, because gtest's fatal
    // checks cannot be used in a function that returns a value.
    QString File(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir + QStringLiteral("/") + name;
        EXPECT_TRUE(WriteTestFile(path, bytes));
        return path;
    }
    // Runs the player with the file as its argument and returns what it printed, read as UTF-8. A
    // wrong exit code is reported together with that output, which is where the player's reason
    // would be.
    QString Run(const QString& file, int expected = 0)
    {
        QByteArray output;
        EXPECT_EQ(RunProgram(Stub(), {file}, &output), expected) << output.toStdString();
        return QString::fromUtf8(output);
    }

    QString dir;
    // The book to be made. Its absence after a refused run is the tests' proof that nothing was
    // written, so a test that makes a good book first has to remove it before such a check.
    QString target;
    TBookWizardSettings settings;
    // How many of the six pictures SetUp has written so far; it numbers their names and varies
    // their contents.
    int files = 0;
};

// Pins the record's layout byte by byte. The record takes exactly sizeof(TBookSettingsRcd) bytes
// in a book, with the cover background straight after it, so a moved field or changed packing
// would make books that existing players misread.
TEST(BookRecord, GoldenBytesOfAFilledRecord)
{
    TBookWizardSettings s;
    s.CorBox2 = 0x00112233;
    s.Ck3 = false;
    s.SpinEdit1 = 4;
    s.Edit3 = QStringLiteral("Cap");
    s.Cck1 = false;
    s.CheckBox8 = false;
    s.CheckBox3 = true;
    s.CheckBox9 = false;
    s.CheckBox11 = false;
    s.CorBox4 = 0x00010203;
    // Zeroed first, because FillBookSettings leaves some fields untouched when their box is
    // unchecked. Without this, the expected bytes below would depend on what was in memory.
    TBookSettingsRcd rec{};
    FillBookSettings(s, rec);
    const QByteArray b(reinterpret_cast<const char*>(&rec), sizeof(rec));
    // Numbers are stored with the low byte first: CorBox2 is 0x00112233 and appears as 33 22 11 00
    // at the start. In the same way CorBox4, 0x00010203, appears further down as 03 02 01 00 at
    // offset 180.
    EXPECT_EQ(b.left(12).toHex(), QByteArray("332211000000000000000000"));
    EXPECT_EQ(b.mid(17, 12).toHex(), QByteArray("01000004000000ff00000006"));
    EXPECT_EQ(b.mid(80, 13).toHex(), QByteArray("12000000ffff00000000000000"));
    EXPECT_EQ(b.mid(180, 4).toHex(), QByteArray("03020100"));
    // A text is stored as a length byte followed by its characters, here 3 and "Cap". The literal
    // is split in two because "C" is a hex digit and would otherwise be taken into the \x03
    // escape.
    EXPECT_EQ(b.mid(196, 4), QByteArray("\x03" "Cap"));
    EXPECT_EQ(b.mid(248, 9).toHex(), QByteArray("0a0000000000000000"));
    EXPECT_EQ(b.mid(300, 8).toHex(), QByteArray("0001000001000000"));
    TBookSettingsRcd back{};
    // Copied rather than cast, since the byte array need not be aligned for the record. This also
    // relies on the record staying trivially copyable.
    std::memcpy(&back, b.constData(), sizeof(back));
    EXPECT_EQ(std::memcmp(&back, &rec, sizeof(rec)), 0);
}

// The cover text is tried as a file first. If it is none, what follows its first eight characters
// is read as a built-in picture's number: "builtin:12" gives 12 and "12345678 7" gives 7, while
// "abcdefgh" has nothing after the eighth character and gives no picture.
TEST_F(BookTest, ShownPicturesNameAFileABuiltInPictureOrNothing)
{
    const QString jpeg = File(QStringLiteral("cover.JPEG"), QByteArray(77, 'j'));
    struct Case { QString text; bool box; bool flag; const char* ext; int size; bool boxAfter; };
    for (const Case& c : {Case{jpeg, true, true, ".jpg", 77, true}, Case{QStringLiteral("abcdefgh"), true, false, "", 0, false},
                          Case{QStringLiteral("builtin:12"), true, true, ".bk", 12, true},
                          Case{QStringLiteral("12345678 7"), true, true, ".bk", 7, true}}) {
        // Each case gets its own copy because FillBookSettings also writes to the settings: it
        // unchecks Cck1 when the text yields no picture, as the second case expects.
        TBookWizardSettings s = settings;
        s.Cck1 = c.box;
        s.Edit4 = c.text;
        TBookSettingsRcd rec{};
        FillBookSettings(s, rec);
        EXPECT_EQ(rec.ShowCoverPicture, c.flag) << c.text.toStdString();
        EXPECT_EQ(s.Cck1, c.boxAfter) << c.text.toStdString();
        if (c.flag) {
            EXPECT_EQ(rec.CoverPictureExt.Get(), QString::fromUtf8(c.ext));
            EXPECT_EQ(rec.CoverPictureSize, c.size);
        }
    }
    // An unchecked box keeps what an earlier generation left.
    TBookSettingsRcd rec{};
    rec.CoverPictureExt.Set(QStringLiteral(".gif"));
    rec.CoverPictureSize = 99;
    settings.Cck1 = false;
    // FillBookSettings does not clear the record it is given, so leftovers of an earlier run stay
    // beside a flag of 0. A reader has to go by the flag and not by the ending or the size.
    FillBookSettings(settings, rec);
    EXPECT_EQ(rec.ShowCoverPicture, 0);
    EXPECT_EQ(rec.CoverPictureExt.Get(), QStringLiteral(".gif"));
    EXPECT_EQ(rec.CoverPictureSize, 99);
    // Endings are put in lower case and brought to one spelling: ".TIFF" becomes ".tif" here, as
    // ".JPEG" became ".jpg" in the first case above.
    EXPECT_EQ(BookPictureExt(QStringLiteral("a.TIFF")), QStringLiteral(".tif"));
}

TEST(BookThumbnails, LongerSideIs32AndBadPhotosAreCrossed)
{
    struct Case { int w, h, tw, th; };
    // The longer side becomes 32 and the other keeps the proportion: 480 * 32 / 640 = 24. For 1000
    // x 10 the short side would be 0.32, and it is held at 1 because a picture of height 0 could
    // not be shown.
    for (auto c : {Case{640, 480, 32, 24}, {480, 640, 24, 32}, {300, 300, 32, 32}, {1000, 10, 32, 1}}) {
        const QImage thumb = QImage::fromData(BookThumbnail(MakeTestJpeg(c.w, c.h, RgbColor(200, 10, 10))), "BMP");
        EXPECT_EQ(thumb.size(), QSize(c.tw, c.th)) << c.w << "x" << c.h;
        EXPECT_EQ(BookThumbnailSize(c.w, c.h), QSize(c.tw, c.th));
    }
    const QByteArray bmp = BookThumbnail(QByteArray("not a photo"));
    // Bytes 28 and 29 of a BMP file give its bits per pixel, low byte first, so 0x18 0x00 is 24.
    // The length 2 is passed because the literal holds a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(bmp.mid(28, 2), QByteArray("\x18\x00", 2));
    const QImage crossed = QImage::fromData(bmp, "BMP");
    ASSERT_EQ(crossed.size(), QSize(32, 32));
    // The strokes meet in the middle, so that pixel is red. White also has a red value of 255,
    // hence the check of green; the pixel near the middle of the top edge lies between the strokes
    // and stays white.
    EXPECT_EQ(crossed.pixelColor(16, 16).red(), 255);
    EXPECT_LT(crossed.pixelColor(16, 16).green(), 40);
    EXPECT_EQ(crossed.pixelColor(16, 2), QColor(Qt::white));
}

// The full path of a good book: made, checked, read back by the shared reader, compared with its
// sources byte for byte and at last printed by the player. Built-in cover, GIF back cover and flip
// sound are all used at once, so an error in one part's size would shift the parts after it.
TEST_F(BookTest, PackageReadsBackAndThePlayerPrintsIt)
{
    settings.Edit4 = QStringLiteral("picture:5");
    settings.CheckBox8 = true;
    QImage back(4, 3, QImage::Format_RGB32);
    back.fill(Qt::green);
    const QByteArray backGif = picturefixture::GifBytes(back, false);
    settings.Edit13 = File(QStringLiteral("back.gif"), backGif);
    settings.CheckBox2 = true;
    settings.Edit8 = File(QStringLiteral("flip.wav"), QByteArray(44, 'w'));
    TBookExePackage package;
    ASSERT_TRUE(package.MakeExe(target, settings)) << package.ErrorText.toStdString();
    ASSERT_TRUE(package.CheckExe(target)) << package.ErrorText.toStdString();
    // The book is also started by itself further down, so it must carry the right to be executed
    // and not only the right bytes.
    EXPECT_TRUE(QFileInfo(target).isExecutable());

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TBookContents c;
    QString error;
    ASSERT_TRUE(ReadBookPackage(file, c, error)) << error.toStdString();
    EXPECT_EQ(c.PhotoNames, QStringList({QStringLiteral("海滩"), QStringLiteral("Tower"), QStringLiteral("Square")}));
    EXPECT_EQ(c.MusicCount, 1);
    EXPECT_EQ(c.Record.CoverPictureExt.Get(), QStringLiteral(".bk"));
    EXPECT_EQ(c.Record.FlipSoundSize, 44);
    ASSERT_EQ(c.Thumbnails.size(), 3u);
    EXPECT_EQ(QImage::fromData(c.Thumbnails[1], "BMP").size(), QSize(24, 32));
    // The album between A and E is the album file itself.
    const QByteArray bytes = ReadTestFile(target);
    const QString albumFile = dir + QStringLiteral("/album.qzalbum");
    QString saveError;
    ASSERT_TRUE(SaveAlbumToFile(albumFile, {}, saveError));
    // A and E are offsets from the start of the whole file, stub included, and bound the album.
    // The comparison holds only while saving the same album twice gives the same bytes; a time or
    // a random value in the album format would break it.
    EXPECT_EQ(bytes.mid(c.A, c.E - c.A), ReadTestFile(albumFile));
    EXPECT_EQ(bytes.left(static_cast<int>(QFileInfo(Stub()).size())), ReadTestFile(Stub()));

    // Both ways of opening a book must print the same facts. The first run names the book as the
    // player's argument; the second starts the book with no argument, so it has to find the
    // package in its own file.
    for (const QString& out : {Run(target), [&] {
             QByteArray o;
             EXPECT_EQ(RunProgram(target, {}, &o), 0) << o.toStdString();
             return QString::fromUtf8(o);
         }()}) {
        EXPECT_TRUE(out.contains(QStringLiteral("Book: My book"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("Author: 作者")));
        EXPECT_TRUE(out.contains(QStringLiteral("Photo: 海滩")));
        EXPECT_TRUE(out.contains(QStringLiteral("Music: 1")));
        EXPECT_TRUE(out.contains(QStringLiteral("cover picture: built-in 5")));
        EXPECT_TRUE(out.contains(QStringLiteral("back cover picture: %1 bytes .gif").arg(backGif.size())));
        EXPECT_TRUE(out.contains(QStringLiteral("flip sound: 44 bytes")));
        EXPECT_TRUE(out.contains(QStringLiteral("Thumbnail 1: 32 x 24")));
        EXPECT_TRUE(out.contains(QStringLiteral("Thumbnail 2: 24 x 32")));
        EXPECT_TRUE(out.contains(QStringLiteral("Thumbnail 3: 32 x 32")));
    }
}

// A picture is named in the book by what its bytes are, whatever its file's
// name says: a GIF back cover named ".png", a JPEG one without a name ending.
TEST_F(BookTest, PicturesAreNamedByWhatTheirBytesAre)
{
    QImage back(4, 3, QImage::Format_RGB32);
    back.fill(Qt::green);
    struct Case {
        QString File;
        const char* Printed;
    };
    // Going by the names, the first would be printed as ".png" and the second with no ending at
    // all, so the expected endings can come only from looking at the bytes.
    const Case cases[] = {{File(QStringLiteral("back.png"), picturefixture::GifBytes(back, false)), ".gif"},
                          {File(QStringLiteral("back"), MakeTestJpeg(40, 30, RgbColor(1, 2, 3))), ".jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        settings.Edit13 = c.File;
        settings.CheckBox8 = true;
        TBookExePackage package;
        ASSERT_TRUE(package.MakeExe(target, settings)) << package.ErrorText.toStdString();
        const QString out = Run(target);
        EXPECT_TRUE(out.contains(QStringLiteral("back cover picture: %1 bytes %2")
                                     .arg(QFileInfo(c.File).size())
                                     .arg(QLatin1String(c.Printed))))
            << out.toStdString();
    }

    // The desk background's kind in the album header the package carries
    // (at offset 549 of the header) is what the bytes stored for it are: a
    // JPEG named ".png", a PNG named ".jpg", a WebP named ".jpg", and a JPEG
    // named ".png" that a camera stored sideways, stored upright as a JPEG.
    QImage desk(40, 30, QImage::Format_RGB32);
    desk.fill(Qt::darkYellow);
    QByteArray png, webp = picturefixture::WebpBytes(desk, true);
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && desk.save(&buffer, "PNG"));
    // A desk background file, the ending expected in the album header and the kind expected of the
    // stored data. Both are checked, since a header that disagrees with the data behind it would
    // mislead a reader.
    struct Desk {
        QString File;
        const char* Ext;
        PictureFileKind Bytes;
    };
    const Desk desks[] = {
        {File(QStringLiteral("desk.png"), MakeTestJpeg(40, 30, RgbColor(1, 2, 3))), ".jpg", PictureFileKind::Jpeg},
        {File(QStringLiteral("desk-png.jpg"), png), ".png", PictureFileKind::Png},
        {File(QStringLiteral("desk-webp.jpg"), webp), ".webp", PictureFileKind::Webp},
        {File(QStringLiteral("desk-turned.png"), MakeQuadrantTestJpeg(40, 30, 6)), ".jpg", PictureFileKind::Jpeg},
    };
    for (const Desk& d : desks) {
        SCOPED_TRACE(d.File.toStdString());
        settings.Ck1 = true;
        settings.Edit1 = d.File;
        TBookExePackage package;
        ASSERT_TRUE(package.MakeExe(target, settings)) << package.ErrorText.toStdString();
        const QByteArray bytes = ReadTestFile(target);
        // ReadBookPackage reads from a device, so the bytes already in memory serve as well as a
        // file. A QBuffer takes new data only while it is closed, hence setData before open.
        QBuffer made;
        made.setData(bytes);
        ASSERT_TRUE(made.open(QIODevice::ReadOnly));
        TBookContents c;
        QString error;
        ASSERT_TRUE(ReadBookPackage(made, c, error)) << error.toStdString();
        const QByteArray field = bytes.mid(qsizetype(c.A) + 549, 6);
        ASSERT_EQ(field.size(), 6);
        // The field is a length byte and room for five characters, which ".webp" fills exactly.
        // The byte is read as unsigned because a negative length would make mid return everything
        // that is left, and it is capped at 5 to stay within the field.
        EXPECT_EQ(field.mid(1, std::min<int>(std::uint8_t(field[0]), 5)).toStdString(), d.Ext);
        // The desk background begins at E, right where the album ends. Its first 16 bytes are
        // enough to tell the kind.
        EXPECT_EQ(PictureDataKind(bytes.mid(qsizetype(c.E), 16)), d.Bytes);
    }
}

// A cover background a camera stored sideways is stored upright, as the
// program shows it; the wizard keeps the user's file.
TEST_F(BookTest, ATurnedPictureIsStoredUpright)
{
    // In EXIF, 6 and 8 are quarter turns in opposite directions. Trying both catches code that
    // turns every sideways picture the same way.
    for (const int orientation : {6, 8}) {
        SCOPED_TRACE(orientation);
        const QSize shown = orientation == 6 ? QSize(120, 160) : QSize(160, 120);
        const QString turned = File(QStringLiteral("turned%1.jpg").arg(orientation),
                                    MakeQuadrantTestJpeg(shown.width(), shown.height(), orientation));
        settings.Ck3 = true;
        settings.Edit2 = turned;
        TBookExePackage package;
        ASSERT_TRUE(package.MakeExe(target, settings)) << package.ErrorText.toStdString();
        EXPECT_EQ(settings.Edit2, turned);
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TBookContents c;
        QString error;
        ASSERT_TRUE(ReadBookPackage(file, c, error)) << error.toStdString();
        // The cover background follows the record.
        const QByteArray bytes = ReadTestFile(target);
        // The size in the record must be that of the stored, upright picture and not of the user's
        // file, or this cut would end in the wrong place.
        const QImage cover = QImage::fromData(bytes.mid(c.R + sizeof(TBookSettingsRcd), c.Record.CoverBkSize));
        ASSERT_EQ(cover.size(), shown);
        // The size alone cannot tell a turn to the right from one to the left, since both swap the
        // sides. The colours of the four corners can.
        EXPECT_EQ(QuadrantColours(cover, cover.rect()).toStdString(), "red, blue, green, yellow");
        EXPECT_EQ(c.Record.CoverBkExt.Get(), QStringLiteral(".jpg"));
    }
}

TEST_F(BookTest, DamagedPackagesAreRefusedByThePlayerAndTheCheck)
{
    TBookExePackage package;
    ASSERT_TRUE(package.MakeExe(target, settings));
    const QByteArray good = ReadTestFile(target);
    std::uint32_t a = 0;
    // The last 16 bytes of a book are its trailer, and the album's offset is the second group of
    // four in it, 12 bytes before the end. It is read here to find the first byte of the album for
    // the damage below.
    std::memcpy(&a, good.constData() + good.size() - 12, 4);
    const QString damaged = dir + QStringLiteral("/damaged.exe");
    // Writes the damaged bytes and expects both readers to refuse them: the player by its exit
    // code, CheckExe with its one general message. The fatal check inside leaves only this lambda
    // and not the test.
    auto refused = [&](const QByteArray& bytes, const std::string& what) {
        ASSERT_TRUE(WriteTestFile(damaged, bytes));
        QByteArray output;
        EXPECT_NE(RunProgram(Stub(), {damaged}, &output), 0) << what;
        EXPECT_FALSE(package.CheckExe(damaged)) << what;
        EXPECT_EQ(package.ErrorText, QString::fromUtf8(BookCheckFailedText)) << what;
    };
    // One bit is flipped in each trailer byte in turn, so a trailer byte that no reader looks at
    // would be found here.
    for (int i = 0; i < 16; ++i) {
        QByteArray bytes = good;
        bytes[bytes.size() - 16 + i] = static_cast<char>(bytes[bytes.size() - 16 + i] ^ 0x01);
        refused(bytes, "trailer byte " + std::to_string(i));
    }
    QByteArray magic = good;
    magic[a] = 'X';
    refused(magic, "album magic");
    refused(good.left(good.size() - 1), "truncated");
    // Byte 100 lies in the stub, before the album. Only CheckExe is asked about it: the package
    // behind the stub is whole, and the check covers the stub's bytes as well.
    QByteArray stub = good;
    stub[100] = static_cast<char>(stub[100] ^ 0x20);
    ASSERT_TRUE(WriteTestFile(damaged, stub));
    EXPECT_FALSE(package.CheckExe(damaged));
}

// A picture of the book that its player could not show (a few bytes
// announcing 20000 x 20000 pixels, or no picture at all) is not stored: the
// book is refused naming the picture and why, and nothing is written.
TEST_F(BookTest, APictureThePlayerCannotShowIsNotStored)
{
    const QString huge = File(QStringLiteral("huge.png"), picturefixture::PngAnnouncing(20000, 20000));
    const QString text = File(QStringLiteral("text.jpg"), QByteArray(600, 't'));
    struct Case {
        const char* What;
        // A pointer to the member lets the table say which settings field takes the bad picture,
        // so one loop serves both fields.
        QString TBookWizardSettings::*Field;
        QString Picture;
        const char* Reason;
    };
    for (const Case& c : {Case{"inner page", &TBookWizardSettings::Edit7, huge, "20000 x 20000"},
                          Case{"cover background", &TBookWizardSettings::Edit2, text, "not a picture"}}) {
        SCOPED_TRACE(c.What);
        // A fresh copy for each case. With a shared one, the oversized inner page of the first
        // case would still be there in the second and could be the reason for its refusal.
        TBookWizardSettings s = settings;
        s.*c.Field = c.Picture;
        TBookExePackage package;
        EXPECT_FALSE(package.MakeExe(target, s));
        EXPECT_TRUE(package.ErrorText.contains(c.Picture)) << package.ErrorText.toStdString();
        EXPECT_TRUE(package.ErrorText.contains(QLatin1String(c.Reason))) << package.ErrorText.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

TEST_F(BookTest, MissingFilesNameThemAndWriteNothing)
{
    // Each case spoils one thing in a copy of the good settings. An empty message means that the
    // text is not compared; the refusal and the missing target are still checked.
    struct Case { const char* what; std::function<void(TBookWizardSettings&)> change; QString message; };
    const QString missing = dir + QStringLiteral("/gone.jpg");
    for (const Case& c : {
             Case{"inner page", [&](TBookWizardSettings& s) { s.Edit7 = missing; },
                  QStringLiteral("Open internal page background document: ") + missing + QStringLiteral(" Failed!")},
             Case{"music", [&](TBookWizardSettings& s) { s.Music[0].FileName = QStringLiteral("gone.mp3"); },
                  QStringLiteral("Open the file: ") + dir + QStringLiteral("/gone.mp3 Failed!")},
             Case{"icon", [&](TBookWizardSettings& s) { s.Edit10 = missing; }, QString()},
         }) {
        TBookWizardSettings s = settings;
        c.change(s);
        TBookExePackage package;
        if (QString(c.what) == QStringLiteral("icon"))
            package.StubFolder = MakeTestDir(QStringLiteral("noicon"));
        EXPECT_FALSE(package.MakeExe(target, s)) << c.what;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(package.ErrorText, c.message) << c.what;
        }
        EXPECT_FALSE(QFileInfo::exists(target)) << c.what;
    }
    // The settings are left good here, so the refusal can come only from the folder, which holds
    // no stub to start the book from.
    TBookExePackage noStub;
    noStub.StubFolder = MakeTestDir(QStringLiteral("nostub"));
    EXPECT_FALSE(noStub.MakeExe(target, settings));
    EXPECT_EQ(noStub.ErrorText, QStringLiteral("EXE files generated need not be found."));
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(BookTest, RegistryTableRoundTripsAndKeepsTheOutlineWidth)
{
    settings.SpinEdit1 = 7;
    settings.Cck2 = false;
    // The top bit is set, so as a signed 32-bit number this colour is negative. It must still come
    // back as the same unsigned value.
    settings.CorBox4 = 0xFF000005;
    settings.CaptionFont.Size = 30;
    settings.WriteRegistry();
    TBookWizardSettings back;
    back.ReadRegistry(ProgramFolder());
    EXPECT_EQ(back.SpinEdit1, 7);
    EXPECT_FALSE(back.Cck2);
    EXPECT_EQ(back.CorBox4, 0xFF000005u);
    EXPECT_EQ(back.CaptionFont.Size, 30);
    EXPECT_EQ(back.Edit2, settings.Edit2);
    ASSERT_EQ(back.Music.size(), 1u);
    EXPECT_EQ(back.Music[0].Path(), settings.Music[0].Path());
    // Read by its stored name and not through ReadRegistry. If the name changed in both writing
    // and reading, the round trip above would still pass, and this line would fail.
    EXPECT_EQ(ReadRegString(ApplicationTitle(), QStringLiteral("BkImg"), QString()), settings.Edit1);
}

TEST_F(BookTest, WizardReportsSuccessOnlyForACheckedPackage)
{
    settings.WriteRegistry();
    TForm17 form;
    form.Edit3->setText(QStringLiteral("From the form"));
    form.ChooseSaveFile = [this](const QString&, const QString&) { return target; };
    QString shown;
    form.ShowGeneratedFile = [&](const QString& f) { shown = f; };
    {
        // The block ends this set of messages before the second attempt, so each attempt counts
        // its own from zero.
        ScriptedMessages messages;
        form.BitBtn5Click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, GeneratedDoneText(QString::fromUtf8(BookDoneText), target));
        EXPECT_EQ(shown, target);
        EXPECT_TRUE(Run(target).contains(QStringLiteral("Book: From the form")));
    }
    // A missing inner page picture: the writer's message, the retry question
    // (No), and no success.
    form.CcK3->setChecked(true);
    form.Edit7->setText(dir + QStringLiteral("/gone.jpg"));
    // The first attempt left a good book here. It has to go, or the last check could not tell
    // whether the failed attempt wrote one.
    QFile::remove(target);
    shown.clear();
    ScriptedMessages messages;
    // Answers are used in the order in which the boxes appear: Ok closes the writer's message,
    // then No declines the retry.
    messages.Queue(MsgResult::Ok);
    messages.Queue(MsgResult::No);
    form.BitBtn5Click();
    ASSERT_EQ(messages.Shown.size(), 2);
    EXPECT_TRUE(messages.Shown[0].Text.startsWith(QStringLiteral("Open internal page background document: ")));
    EXPECT_EQ(messages.Shown[1].Text, QString::fromUtf8(BookRetryText));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
}

// One message says the book was made and names it; the desktop is then
// asked to open its folder, and where that opens nothing, nothing more is said.
TEST_F(BookTest, OneMessageNamesTheBookWhereItsFolderCannotOpen)
{
    settings.WriteRegistry();
    // This test leaves ShowGeneratedFile as the form sets it, unlike its neighbours, so the real
    // request to the desktop is made and reaches this opener. The opener must exist before the
    // click and live until Asked is read.
    const FakeFolderOpener opener(MakeTestDir(QStringLiteral("opener")), 1);
    TForm17 form;
    form.ChooseSaveFile = [this](const QString&, const QString&) { return target; };
    ScriptedMessages messages;
    form.BitBtn5Click();
    EXPECT_EQ(opener.Asked(), QUrl::fromLocalFile(dir).toString());
    EXPECT_EQ(ShownTexts(messages), QStringList{GeneratedDoneText(QString::fromUtf8(BookDoneText), target)});
}

// A photo a camera stored sideways, tagged with its EXIF orientation, gets
// its thumbnail upright, as every viewer shows the photo.
TEST_F(BookTest, ATurnedPhotoGetsAnUprightThumbnail)
{
    Photos[0].Photo = MakeTurnedTestJpeg(800, 600, 6);
    ASSERT_FALSE(Photos[0].Photo.isEmpty());
    // The sizes are those of the stored, sideways data. Used as they stand they would give 32 x
    // 24; the expected 24 x 32 shows that the orientation tag decides, since the upright photo is
    // 600 x 800.
    Photos[0].Width = 800;
    Photos[0].Height = 600;
    settings.WriteRegistry();
    TForm17 form;
    form.ChooseSaveFile = [this](const QString&, const QString&) { return target; };
    form.ShowGeneratedFile = [](const QString&) {};
    ScriptedMessages messages;
    form.BitBtn5Click();
    ASSERT_EQ(ShownTexts(messages), QStringList{GeneratedDoneText(QString::fromUtf8(BookDoneText), target)});
    const QString out = Run(target);
    EXPECT_TRUE(out.contains(QStringLiteral("Thumbnail 1: 24 x 32"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Thumbnail 2: 24 x 32"))) << out.toStdString();

    // The thumbnail's top, the stored picture's left half, is red.
    Bitmap thumb;
    const QByteArray bmp = BookThumbnail(Photos[0].Photo);
    ASSERT_TRUE(ReadBmpStream(bmp, thumb));
    ASSERT_EQ(thumb.Width(), 24);
    // Pixels are three bytes each in the order blue, green, red, so [2] is red and [0] is blue.
    // Column 12 is the middle of the 24 columns, and rows 3 and 28 lie well inside the upper and
    // lower halves of the 32 rows.
    const std::uint8_t* top = thumb.ScanLine(3) + 3 * 12;
    const std::uint8_t* bottom = thumb.ScanLine(28) + 3 * 12;
    EXPECT_GT(top[2], 150);
    EXPECT_LT(top[0], 80);
    EXPECT_GT(bottom[0], 150);
    EXPECT_LT(bottom[2], 80);
}

// Each font button edits its own font through the font dialog; a cancelled
// dialog changes nothing. The fonts reach the book the player reads, and the
// caption and author fonts are remembered for the next wizard.
TEST_F(BookTest, FontButtonsSetTheFontsThePlayerReads)
{
    settings.WriteRegistry();
    TForm17 form;
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Set Font..."));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("Set the caption font"));
    EXPECT_EQ(form.Button3->text(), QStringLiteral("Sets the author font"));
    struct FontCase {
        QPushButton* button;
        const char* name;
        int size;
        TColor color;
        bool bold, italic, underline, strikeOut;
    };
    // Every row has its own face, size, colour and styles, so a button that changed another
    // button's font, or two swapped style flags, would show in the printed lines.
    const FontCase cases[] = {
        {form.Button1, "Serif Photo", 14, 0x00336699, false, true, false, false},
        {form.Button2, "Caption Face", 30, 0x000000FF, true, false, true, false},
        {form.Button3, "Author Face", 9, 0x00FF0000, false, false, false, true},
    };
    // A cancelled dialog first: the caption font stays as it was.
    TFontSettings offered;
    // Changes the font it was handed and then reports a cancel. The caption font can stay Tahoma
    // only if the button gives the dialog a copy and takes it over on true alone. What was offered
    // is kept to show that the dialog starts from the current font.
    form.FDL = [&](TFontSettings& font) {
        offered = font;
        font.Name = QStringLiteral("Never");
        return false;
    };
    form.Button2->click();
    EXPECT_EQ(offered.Name, QStringLiteral("Tahoma"));
    EXPECT_EQ(offered.Size, 18);
    EXPECT_EQ(offered.Color, TColor(65535));
    EXPECT_EQ(form.CaptionFont.Name, QStringLiteral("Tahoma"));
    for (const FontCase& c : cases) {
        form.FDL = [&c](TFontSettings& font) {
            font.Name = QString::fromLatin1(c.name);
            font.Size = c.size;
            font.Color = c.color;
            font.Bold = c.bold;
            font.Italic = c.italic;
            font.Underline = c.underline;
            font.StrikeOut = c.strikeOut;
            return true;
        };
        c.button->click();
    }
    form.ChooseSaveFile = [this](const QString&, const QString&) { return target; };
    form.ShowGeneratedFile = [](const QString&) {};
    {
        ScriptedMessages messages;
        form.BitBtn5Click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, GeneratedDoneText(QString::fromUtf8(BookDoneText), target));
    }
    const QString printed = Run(target);
    // The colour is printed as a decimal number: 0x00336699 is 3368601. The style has a letter for
    // each flag that is set, and the line break in the expected text makes sure that no further
    // letter follows.
    EXPECT_TRUE(printed.contains(QStringLiteral("Photo-text font: Serif Photo 14, colour 3368601, style I\n")))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Caption font: Caption Face 30, colour 255, style BU\n")))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Author font: Author Face 9, colour 16711680, style S\n")))
        << printed.toStdString();

    // The first form is still open at this point, so the fonts must have been stored before it
    // closes.
    TForm17 again;
    EXPECT_EQ(again.CaptionFont.Name, QStringLiteral("Caption Face"));
    EXPECT_EQ(again.CaptionFont.Size, 30);
    EXPECT_EQ(again.AuthorFont.Color, TColor(0x00FF0000));
}

TEST_F(BookTest, BrowseButtonsFillTheirEditAndCheckTheirBox)
{
    TForm17 form;
    const QString picture = File(QStringLiteral("chosen.jpg"), MakeTestJpeg(8, 8, RgbColor(1, 2, 3)));
    // The page turning sound takes a sound the sound reader opens.
    const QString sound = File(QStringLiteral("chosen.wav"), MakeTestWavBytes(500));
    const QString pictures = QStringLiteral("All supported formats|*.bmp;*.gif;*.jpg;*.jpeg");
    struct Case {
        const char* name;
        // The handler is called directly through this pointer. That a button of the given name
        // exists on the form is checked separately with findChild.
        void (TForm17::*click)();
        QLineEdit* edit;
        QCheckBox* check;  // null: the button checks nothing
        QString filter;
    };
    const Case cases[] = {
        {"BitBtn1", &TForm17::BitBtn1Click, form.Edit1, form.Ck1, pictures},
        {"BitBtn2", &TForm17::BitBtn2Click, form.Edit2, form.Ck3, pictures},
        {"BitBtn3", &TForm17::BitBtn3Click, form.Edit4, nullptr, pictures},
        {"BitBtn4", &TForm17::BitBtn4Click, form.Edit5, form.Ck4, pictures},
        {"BitBtn7", &TForm17::BitBtn7Click, form.Edit10, nullptr, QStringLiteral("Icons (*.ico)|*.ico")},
        {"BitBtn10", &TForm17::BitBtn10Click, form.Edit7, form.CcK3, pictures},
        {"BitBtn11", &TForm17::BitBtn11Click, form.Edit8, form.CheckBox2, QStringLiteral("Wav (*.wav)|*.wav")},
        {"BitBtn12", &TForm17::BitBtn12Click, form.Edit9, form.CheckBox4, pictures},
        {"BitBtn13", &TForm17::BitBtn13Click, form.Edit13, nullptr, pictures},
        {"BitBtn14", &TForm17::BitBtn14Click, form.Edit14, form.CheckBox7, pictures},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(form.findChild<QPushButton*>(QString::fromLatin1(c.name)));
        QString askedFilter, askedStart;
        QString answer;
        // Stands in for the open dialog and notes what it was asked. The answer is captured by
        // reference, so the same callback first acts as a cancelled dialog with an empty text and
        // later returns the chosen file.
        form.ChooseOpenFile = [&](const QString& filter, const QString& start) {
            askedFilter = filter;
            askedStart = start;
            return answer;
        };
        // Cancelled: nothing changes. The edit names no file: no start file.
        c.edit->setText(dir + QStringLiteral("/missing.jpg"));
        if (c.check)
            c.check->setChecked(false);
        (form.*c.click)();
        EXPECT_EQ(askedFilter, c.filter);
        EXPECT_TRUE(askedStart.isEmpty());
        EXPECT_EQ(c.edit->text(), dir + QStringLiteral("/missing.jpg"));
        if (c.check) {
            EXPECT_FALSE(c.check->isChecked());
        }
        // Chosen: the edit takes the file and the box is checked; the next
        // browse starts at it.
        const QString chosen = c.edit == form.Edit8 ? sound : picture;
        answer = chosen;
        (form.*c.click)();
        EXPECT_EQ(c.edit->text(), chosen);
        if (c.check) {
            EXPECT_TRUE(c.check->isChecked());
        }
        (form.*c.click)();
        EXPECT_EQ(askedStart, chosen);
    }
}

TEST_F(BookTest, ListeningWithoutASoundDeviceIsAClearErrorAndStaysStopped)
{
    const QString wav = dir + QStringLiteral("/tone.wav");
    // A tone of two seconds made by ffmpeg, which must be installed for this test. The length is
    // known, so the track bar's range can be checked further down.
    ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                    QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-y"),
                                                    wav}),
              0);
    // A piece that was music when it was listed and was damaged since.
    const QString notMusic = File(QStringLiteral("notmusic.wav"), MakeTestWavBytes());
    TForm17 form;
    // A new form can bring back music kept in the registry. With the list emptied, row 0 is surely
    // the damaged file and row 1 the tone.
    form.Lv2->clear();
    form.AddMusicFiles({notMusic, wav});
    ASSERT_TRUE(WriteTestFile(notMusic, QByteArray(300, 'x')));

    // No row selected: nothing happens.
    ScriptedMessages none;
    form.Button10Click();
    EXPECT_TRUE(none.Shown.isEmpty());
    EXPECT_FALSE(form.Preview().Listening());

    // A file that is no music: the open error.
    form.Lv2->setCurrentItem(form.Lv2->topLevelItem(0));
    {
        ScriptedMessages messages;
        form.Button10Click();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("Open the music file failed!"));
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    }
    EXPECT_FALSE(form.Preview().Listening());
    EXPECT_EQ(form.Button10->text(), QStringLiteral("&Listen"));

    form.Lv2->setCurrentItem(form.Lv2->topLevelItem(1));
    ScriptedMessages messages;
    form.Button10Click();
    // The result depends on the machine, so both are accepted: with a sound device the tone plays
    // until the second click, without one the error is shown. Either way the form must end up
    // stopped, which the checks after the branches share.
    if (AudioOutput::HasOutputDevice()) {
        // Where a device exists the music plays and the button stops it.
        EXPECT_TRUE(messages.Shown.isEmpty());
        EXPECT_EQ(form.Button10->text(), QStringLiteral("&Stop"));
        EXPECT_TRUE(form.Timer1->isActive());
        // The track bar counts in milliseconds, so two seconds give about 2000; the margin of 50
        // allows for a length that is not read exactly.
        EXPECT_NEAR(form.Tb1->maximum(), 2000, 50);
        form.Button10Click();
    } else {
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Text, QStringLiteral("The music cannot be played: No audio output device."));
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
    }
    EXPECT_FALSE(form.Preview().Listening());
    EXPECT_EQ(form.Button10->text(), QStringLiteral("&Listen"));
    EXPECT_FALSE(form.Timer1->isActive());
    // Moving the track bar while stopped does nothing.
    form.Tb1->setValue(form.Tb1->maximum());
    EXPECT_FALSE(form.Preview().Listening());
}

} // namespace
