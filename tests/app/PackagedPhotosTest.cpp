// Photos as a user adds them, through every package the program makes, read
// back by the player that package runs on.
#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "app/TForm1.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "slideshow/SlideshowPackage.h"
#include "slideshow/TForm17.h"
#include "slideshow/TForm24.h"
#include "slideshow/TForm25.h"
#include "slideshow/TForm8.h"
#include "tests/JpegReference.h"
#include "tests/PhotoCompare.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"
#include "wizard/TForm21.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// A plain photo of width x height with a marker the decoder passes over put
// right after its start-of-image marker: TEM (0x01) or a restart marker
// (0xD0..0xD7), neither of which carries a length.
QByteArray WithStandaloneMarker(int width, int height, unsigned char marker)
{
    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixelColor(x, y, QColor((x * 3) % 256, (y * 5) % 256, 120));
    JpegImage jpeg;
    if (!jpeg.Encode(Bitmap::FromQImage(picture, PixelFormat::pf24bit), 90))
        return QByteArray();
    QByteArray bytes = jpeg.Bytes();
    bytes.insert(2, QByteArray("\xFF", 1) + QByteArray(1, static_cast<char>(marker)));
    return bytes;
}

// One package the program makes: the command that opens its wizard, what is
// done in the wizard (which gets the target), the player and its arguments.
struct PackageCase {
    const char* What;
    const char* File;
    std::function<void(TForm1&)> Command;
    std::function<void(QWidget&, const QString& target)> Build;
    const char* Player;
    QStringList Arguments;
    QList<MsgResult> Answers;  // to the questions the command asks first
};

class PackagedPhotosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NewAlbumModel();
        dir = MakeTestDir(QStringLiteral("packaged-photos"));
        window = std::make_unique<TForm1>(QStringList{QStringLiteral("qzalbum")});
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        window.reset();
        NewAlbumModel();
    }

    // The files added through the main window's Add, as they are on disk.
    void Add(const QList<std::pair<QString, QByteArray>>& photos)
    {
        QStringList files;
        for (const auto& [name, bytes] : photos) {
            ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();
            files << dir + QLatin1Char('/') + name;
            ASSERT_TRUE(WriteTestFile(files.back(), bytes));
        }
        ScriptedMessages messages;
        ASSERT_TRUE(window->AddFiles(files, true)) << ShownTexts(messages).join('|').toStdString();
        ASSERT_EQ(PhotoCount, photos.size());
        window->WaitForThumbnails();
    }

    // The command, its wizard answered with target; the player's report of
    // the package written.
    QString Build(const PackageCase& c)
    {
        const QString target = dir + QLatin1Char('/') + QLatin1String(c.File);
        QFile::remove(target);
        ScriptedMessages messages;
        for (const MsgResult answer : c.Answers)
            messages.Queue(answer);
        bool built = false;
        OnNextModalWidget(
            [&](QWidget* wizard) {
                if (!wizard || qobject_cast<QDialog*>(wizard) == nullptr || built)
                    return false;
                built = true;
                c.Build(*wizard, target);
                qobject_cast<QDialog*>(wizard)->reject();
                return true;
            },
            ModalTries);
        c.Command(*window);
        EXPECT_TRUE(built) << c.What;
        EXPECT_TRUE(QFileInfo::exists(target)) << c.What << ": " << ShownTexts(messages).join('|').toStdString();
        QByteArray output;
        const int code = RunProgram(ProgramFolder() + QLatin1String(c.Player), c.Arguments + QStringList{target}, &output);
        EXPECT_EQ(code, 0) << c.What << ": " << output.toStdString();
        return QString::fromUtf8(output);
    }

    // The photos stored in the package c wrote, read from the album inside
    // it; the user's album stays as it was.
    void Packed(const PackageCase& c, std::vector<TPhotoHeader1>& packed)
    {
        const QByteArray package = ReadTestFile(dir + QLatin1Char('/') + QLatin1String(c.File));
        TAlbumExeContents contents;
        QString error;
        ASSERT_TRUE(ReadAlbumExePackage(package, contents, error)) << error.toStdString();
        const QString inner = dir + QStringLiteral("/inner.qzalbum");
        ASSERT_TRUE(WriteTestFile(inner, package.mid(contents.Trailer.AlbumOffset,
                                                       contents.Trailer.ExtrasOffset - contents.Trailer.AlbumOffset)));
        const std::vector<TPhotoHeader1> added(Photos.begin(), Photos.begin() + PhotoCount);
        AlbumLoadError loadError = AlbumLoadError::None;
        QString loadText;
        const bool loaded = LoadAlbumFromFile(inner, {}, loadError, loadText);
        packed.assign(Photos.begin(), Photos.begin() + PhotoCount);
        NewAlbumModel();
        for (const TPhotoHeader1& photo : added)
            AppendPhoto(TPhotoHeader1(photo));
        AlbumHeader.PhotoCount = PhotoCount;
        ASSERT_TRUE(loaded) << loadText.toStdString();
        ASSERT_EQ(loadError, AlbumLoadError::None) << loadText.toStdString();
    }

    QString dir;
    std::unique_ptr<TForm1> window;
};

// The slideshow wizard's Complete, in the mode the command opened it in.
void CompleteSlideshow(QWidget& wizard, const QString& target)
{
    auto& form = dynamic_cast<TForm8&>(wizard);
    form.ChooseSaveFile = [target](const QString&, const QString&) { return target; };
    form.ShowGeneratedFile = [](const QString&) {};
    form.BitBtn5Click();
}

const PackageCase Packages[] = {
    {"slideshow program", "show.exe", [](TForm1& w) { w.EXE2Click(w.EXE2); }, CompleteSlideshow, "exe1.exe", {}, {}},
    {"slideshow screensaver", "show.scr", [](TForm1& w) { w.ToolButton14Click(w.N73); }, CompleteSlideshow,
     "exe1.exe", {}, {}},
    {"book", "book.exe", [](TForm1& w) { w.EXE3Click(w.EXE3); },
     [](QWidget& wizard, const QString& target) {
         auto& form = dynamic_cast<TForm17&>(wizard);
         form.ChooseSaveFile = [target](const QString&, const QString&) { return target; };
         form.ShowGeneratedFile = [](const QString&) {};
         form.BitBtn5Click();
     },
     "exe2.exe", {}, {}},
    {"spot the difference", "spot.exe", [](TForm1& w) { w.N43Click(); },
     [](QWidget& wizard, const QString& target) {
         auto& form = dynamic_cast<TForm24&>(wizard);
         form.ChooseSaveFile = [target](const QString&, const QString&) { return target; };
         form.BitBtn21Click();
     },
     "exe3.exe", {}, {}},
    {"jigsaw", "jigsaw.exe", [](TForm1& w) { w.N44Click(w.N44); },
     [](QWidget& wizard, const QString& target) {
         auto& form = dynamic_cast<TForm25&>(wizard);
         form.ChooseSaveFile = [target](const QString&, const QString&) { return target; };
         form.BitBtn21Click();
     },
     "exe4.exe", {}, {}},
    // The enhanced program, whose player decodes every photo it checks.
    {"enhanced program", "enhanced.exe",
     [](TForm1& w) { w.findChild<QAction*>(QStringLiteral("EXE4"))->trigger(); },
     [](QWidget& wizard, const QString& target) {
         auto& form = dynamic_cast<TForm21&>(wizard);
         form.ChooseSaveFile = [target](const QString&, const QString&, const QString&) { return target; };
         form.ShowGeneratedFile = [](const QString&) {};
         form.OfferVideoConversion = [](const QString&, const QString&, const QString&) { return QString(); };
         form.BitBtn55Click();
     },
     "exe5.exe", {QStringLiteral("--check")}, {MsgResult::No /* no custom scenes */}},
};

} // namespace

// A photo whose header holds a marker without a length (TEM, a restart
// marker) is one the decoder takes; every package the program makes of it is
// one its player takes, and so are the photos a camera turned.
TEST_F(PackagedPhotosTest, EveryPlayerTakesEveryPhotoTheProgramPacks)
{
    const QByteArray tem = WithStandaloneMarker(320, 240, 0x01);
    ASSERT_NO_FATAL_FAILURE(Add({{QStringLiteral("tem.jpg"), tem},
                                 {QStringLiteral("restart.jpg"), WithStandaloneMarker(240, 320, 0xD0)},
                                 {QStringLiteral("turned6.jpg"), MakeQuadrantTestJpeg(600, 800, 6)},
                                 {QStringLiteral("turned8.jpg"), MakeQuadrantTestJpeg(600, 800, 8)}}));
    // The album keeps the photo as the user's file holds it.
    EXPECT_EQ(Photos[0].Photo, tem);
    for (const PackageCase& c : Packages) {
        SCOPED_TRACE(c.What);
        const QString report = Build(c);
        EXPECT_TRUE(report.contains(QStringLiteral("Package: good"))) << report.toStdString();
    }

}

// Photos a camera turned (EXIF orientation 6 and 8, stored 800 x 600) are
// stored upright in the slideshow program and screensaver: the player reports
// them 600 x 800 with no turn of their own, and their pixels stand upright.
TEST_F(PackagedPhotosTest, TurnedPhotosAreStoredUprightInTheSlideshowProgram)
{
    ASSERT_NO_FATAL_FAILURE(Add({{QStringLiteral("turned6.jpg"), MakeQuadrantTestJpeg(600, 800, 6)},
                                 {QStringLiteral("turned8.jpg"), MakeQuadrantTestJpeg(600, 800, 8)}}));
    for (const PackageCase& c : {Packages[0], Packages[1]}) {
        SCOPED_TRACE(c.What);
        const QString report = Build(c);
        EXPECT_TRUE(report.contains(QStringLiteral("Photo 1: 600 x 800\nPhoto 2: 600 x 800\n"))) << report.toStdString();

        std::vector<TPhotoHeader1> packed;
        ASSERT_NO_FATAL_FAILURE(Packed(c, packed));
        ASSERT_EQ(packed.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            JpegImage stored;
            Bitmap pixels;
            ASSERT_TRUE(stored.LoadFromBytes(packed[i].Photo) && stored.Decode(pixels));
            EXPECT_EQ(stored.ExifTurn(), QImageIOHandler::TransformationNone) << i;
            EXPECT_EQ(QSize(packed[i].Width, packed[i].Height), QSize(600, 800)) << i;
            const QImage image = pixels.ToQImage();
            EXPECT_EQ(QuadrantColours(image, image.rect()).toStdString(), "red, blue, green, yellow") << i;
        }
    }
}

// Photos a camera turned (EXIF orientations 5 and 6) in every format, added
// as the user adds them, stand upright in the slideshow program: the player
// reports them at their upright size and their pixels, marker and all, stand
// upright with no turn of their own.
TEST_F(PackagedPhotosTest, TurnedPhotosOfEveryFormatStandUprightInTheSlideshowProgram)
{
    QList<std::pair<QString, QByteArray>> photos;
    for (const int orientation : {5, 6}) {
        const std::vector<QByteArray> made = MakeQuadrantTestFiles(160, 100, orientation);
        ASSERT_EQ(made.size(), PhotoFileFormats().size());
        for (std::size_t i = 0; i < made.size(); ++i)
            photos.append({QStringLiteral("turned%1-%2.%3")
                               .arg(orientation)
                               .arg(i)
                               .arg(QLatin1String(PhotoFileFormats()[i].Suffix)),
                           made[i]});
    }
    ASSERT_NO_FATAL_FAILURE(Add(photos));
    const QString report = Build(Packages[0]);
    std::vector<TPhotoHeader1> packed;
    ASSERT_NO_FATAL_FAILURE(Packed(Packages[0], packed));
    ASSERT_EQ(packed.size(), std::size_t(photos.size()));
    for (std::size_t i = 0; i < packed.size(); ++i) {
        SCOPED_TRACE(photos[qsizetype(i)].first.toStdString());
        EXPECT_TRUE(report.contains(QStringLiteral("Photo %1: 160 x 100\n").arg(i + 1))) << report.toStdString();
        JpegImage stored;
        Bitmap pixels;
        ASSERT_TRUE(stored.LoadFromBytes(packed[i].Photo) && stored.Decode(pixels));
        EXPECT_EQ(stored.ExifTurn(), QImageIOHandler::TransformationNone);
        const QImage image = pixels.ToQImage();
        EXPECT_EQ(image.size(), QSize(160, 100));
        EXPECT_EQ(QuadrantColours(image, image.rect()).toStdString(), "red, blue, green, yellow");
        EXPECT_EQ(QuadrantMarkerColour(image, image.rect()).toStdString(), "white");
    }
}

// A photo with two damaged bytes in the plain upper half of its data, which
// has a restart marker every row of blocks, is stored in the package as
// libjpeg decodes it: whole but for the row of blocks the damage takes, its
// detailed lower half kept.
TEST_F(PackagedPhotosTest, ADamagedPhotoIsStoredAsTheDecoderLibraryGivesIt)
{
    const QByteArray damaged = KeptDamagedJpegs().front().Bytes;
    ASSERT_FALSE(damaged.isEmpty());
    // The album needs a second photo to be built.
    QImage plain(40, 30, QImage::Format_RGB888);
    plain.fill(QColor(30, 90, 150));
    JpegImage second;
    ASSERT_TRUE(second.Encode(Bitmap::FromQImage(plain, PixelFormat::pf24bit), 90));
    ASSERT_NO_FATAL_FAILURE(Add({{QStringLiteral("damaged.jpg"), damaged}, {QStringLiteral("plain.jpg"), second.Bytes()}}));
    const QString report = Build(Packages[0]);
    EXPECT_TRUE(report.contains(QStringLiteral("Photo 1: 200 x 300\n"))) << report.toStdString();
    std::vector<TPhotoHeader1> packed;
    ASSERT_NO_FATAL_FAILURE(Packed(Packages[0], packed));
    ASSERT_EQ(packed.size(), 2u);

    const LibjpegDecode decoded = DecodeWithLibjpeg(damaged, 8, false);
    ASSERT_TRUE(decoded.Ok);
    JpegImage expected;
    ASSERT_TRUE(expected.Encode(ToBitmap(decoded), JpegQuality));
    EXPECT_TRUE(packed[0].Photo == expected.Bytes())
        << "stored " << packed[0].Photo.size() << " bytes, libjpeg's decode encoded " << expected.Bytes().size();
    // The lower half shows its detail: no two of its rows of blocks alike.
    JpegImage stored;
    Bitmap pixels;
    ASSERT_TRUE(stored.LoadFromBytes(packed[0].Photo) && stored.Decode(pixels));
    ASSERT_EQ(pixels.Height(), 300);
    int plainRows = 0;
    for (int y = 150; y < 300; ++y) {
        const std::uint8_t* row = pixels.ScanLine(y);
        bool plain = true;
        for (int x = 1; x < pixels.Width() && plain; ++x)
            plain = std::memcmp(row, row + x * 3, 3) == 0;
        plainRows += plain;
    }
    EXPECT_EQ(plainRows, 0);
}

// An album from outside may hold a photo of a few hundred bytes announcing
// 16384 x 16383 pixels whose data ends early, which no player takes as it is:
// the slideshow program stores it as large as any player draws a photo, 4,096
// pixels a side, and building costs what is stored; an ordinary photo beside
// it keeps its own bytes.
TEST_F(PackagedPhotosTest, APhotoAnnouncingAHugeSizeIsStoredAsLargeAsAPlayerDrawsIt)
{
    const QByteArray huge = picturefixture::AnnouncingJpeg(16384, 16383);
    const QByteArray ordinary = SmoothPhotoJpeg(320, 240);
    NewAlbumModel();
    for (const auto& [bytes, size] : {std::pair{huge, QSize(16384, 16383)}, std::pair{ordinary, QSize(320, 240)}}) {
        TPhotoHeader1 photo;
        photo.Name.Set(QStringLiteral("photo %1").arg(PhotoCount + 1));
        photo.Width = size.width();
        photo.Height = size.height();
        photo.Photo = bytes;
        ASSERT_GE(AppendPhoto(std::move(photo)), 0);
    }
    const QString album = dir + QStringLiteral("/outside.qzalbum");
    QString error;
    ASSERT_TRUE(SaveAlbumToFile(album, nullptr, error)) << error.toStdString();
    NewAlbumModel();
    ASSERT_TRUE(window->LoadAlbumFromfile(album));
    window->WaitForThumbnails();
    ASSERT_EQ(PhotoCount, 2);

    const bool measured = ResetPeakMemory();
    const double before = PeakMemoryMiB();
    const QString report = Build(Packages[0]);
    if (measured) {
        EXPECT_LT(PeakMemoryMiB() - before, 300.0);
    }
    EXPECT_TRUE(report.contains(QStringLiteral("Photo 1: 4096 x 4096\nPhoto 2: 320 x 240\n"))) << report.toStdString();
    std::vector<TPhotoHeader1> packed;
    ASSERT_NO_FATAL_FAILURE(Packed(Packages[0], packed));
    ASSERT_EQ(packed.size(), 2u);
    EXPECT_TRUE(packed[1].Photo == ordinary);
    JpegImage stored;
    ASSERT_TRUE(stored.LoadFromBytes(packed[0].Photo));
    EXPECT_EQ(QSize(stored.Width(), stored.Height()), QSize(4096, 4096));
}
