// Every place of the program that reads a picture file through Qt's image
// readers (QImageReader, QImage or QPixmap from a file or from data), on a
// progressive JPEG of a few hundred bytes announcing 65500 x 4096 pixels,
// whose coefficients libjpeg would hold at once (768 MB), and a grey one
// announcing 16384 x 16383 (512 MB of them), whatever limit Qt keeps the
// pixels of a picture within: each place refuses
// it (or measures it from its header) quickly, holding next to nothing, and
// reads an ordinary progressive photo. The list is checked against the
// sources: a file that reads through Qt and is not on it fails the test.
#include "album/PlayerPackage.h"
#include "dialogmodels/ParticlePresets.h"
#include "dialogs/TForm37.h"
#include "enhanced/ScrollingLayers.h"
#include "gl/ScenePictureSize.h"
#include "platform/MessageBox.h"
#include "platform/PictureFile.h"
#include "player/LayerTexture.h"
#include "scenes/ParticleBuilder.h"
#include "scenes/SceneBuilders.h"
#include "slideshow/SlideshowClips.h"
#include "slideshow/TForm24.h"
#include "tests/JpegReference.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// What a place does with the picture.
enum class Does {
    Reads,     // decodes it: refuses the huge one
    Measures,  // reads its size from the header: 65500 x 4096, nothing decoded
    Never,     // reads only what Why says, never a JPEG from outside
};

struct Place {
    const char* Source;  // the file of the program that reads through Qt
    const char* What;
    Does Kind;
    // Whether it read the file (its bytes given too); the size it measured.
    std::function<bool(const QString& file, const QByteArray& bytes, QSize& size)> Read;
    const char* Why = "";
};

const Place Places[] = {
    {"album/PlayerPackage.cpp", "the player package's icon (NormalizeIcon)", Does::Reads,
     [](const QString& file, const QByteArray&, QSize&) {
         QByteArray ico;
         return NormalizeIcon(file, ico);
     }},
    {"gl/ScenePictureSize.cpp", "a scene picture's announced size (AnnouncedPictureSize)", Does::Measures,
     [](const QString&, const QByteArray& bytes, QSize& size) {
         size = AnnouncedPictureSize(bytes);
         return size.isValid();
     }},
    {"platform/PictureFile.cpp", "a picture file read reduced (ReadPictureFileReduced)", Does::Reads,
     [](const QString& file, const QByteArray&, QSize&) {
         QImage picture;
         QString why;
         return ReadPictureFileReduced(file, [](QSize) { return 1; }, picture, why);
     }},
    {"platform/PictureFile.cpp", "a picture file's size (ReadPictureFileSize)", Does::Measures,
     [](const QString& file, const QByteArray&, QSize& size) {
         QString why;
         return ReadPictureFileSize(file, size, why);
     }},
    {"album/PhotoPreview.cpp", "an icon file's preview", Does::Never, {}, "asks Qt for ICO data only"},
    {"enhanced/WizardPreviewRules.cpp", "a package's preview pictures", Does::Never, {},
     "asks Qt for BMP data only"},
    {"imaging/kdImageText.cpp", "the text effects' sphere map", Does::Never, {},
     "reads the program's own SPHERE_MAP.bmp"},
    {"enhanced/EnhancedDocument.cpp", "the user's error picture (errpic.jpg) a layer shows that cannot be read",
     Does::Reads,
     [](const QString& file, const QByteArray& bytes, QSize&) {
         const QString settings = MakeTestDir(QStringLiteral("qtpicturereaders-errpic")) + QStringLiteral("/");
         QFile::remove(settings + QStringLiteral("errpic.jpg"));
         if (!WriteTestFile(settings + QStringLiteral("errpic.jpg"), bytes)
             || !WriteTestFile(settings + QStringLiteral("broken.jpg"), QByteArray("not a picture")))
             return false;
         TEnhancedDocument document;
         TMediaLayerContext media;
         media.SceneWindowWidth = 800;
         media.SceneWindowHeight = 600;
         media.ProgramFolder = media.SettingsFolder = settings;
         media.AutoScalePhoto = false;
         TSceneRandom random{42};
         TSceneContext context(document, media, random);
         const int layer = context.AddMediaLayer(settings + QStringLiteral("broken.jpg"), 2, 0, 3, 0, {});
         // The picture made in its place when the user's cannot be read is 400 x 300.
         Q_UNUSED(file);
         return layer > 0 && document.Layer(layer).Rcd.ImgW != 400;
     }},
    {"enhanced/PresetScenes.cpp", "the preset scenes' frame and particle", Does::Never, {},
     "reads the program's own material"},
    {"flashwizard/TForm43.cpp", "the Flash wizard's masks", Does::Never, {}, "reads the program's own mask folder"},
    {"wizard/WizardPagePlayback.cpp", "the playback page's masks", Does::Never, {},
     "reads the program's own mask folder"},
    {"dialogs/TForm37.cpp", "the embellishment dialog's picture (TForm37::LoadBkimage)", Does::Reads,
     [](const QString& file, const QByteArray&, QSize&) {
         TSprinkleDialogSetup setup;
         setup.ProgramFolder = QFileInfo(file).absolutePath() + QStringLiteral("/");
         setup.StepByStep = false;
         setup.WindowWidth = 640;
         setup.WindowHeight = 480;
         ScriptedMessages messages;
         TForm37 dialog(setup);
         return dialog.LoadBkimage(file);
     }},
    {"player/LayerTexture.cpp", "the players' layer pictures (DecodeLayerPicture)", Does::Reads,
     [](const QString&, const QByteArray& bytes, QSize&) {
         QSize stored;
         return !DecodeLayerPicture(bytes, QStringLiteral(".jpg"), QSize(), 4096, 16384, stored).IsEmpty();
     }},
};

// The program's source files that read a picture through Qt: a QImageReader,
// a QImage or QPixmap made from one name or path, or loaded from data.
std::set<std::string> SourcesReadingThroughQt()
{
    const QRegularExpression reading(QStringLiteral(
        R"(QImageReader(\s+\w+)?\(|\b(QImage|QPixmap)\s+\w+\(\s*[\w.]*(\(\))?\s*(\+[^,;]*)?\)\s*;|)"
        R"(\b(QImage|QPixmap)::fromData\(|\.loadFromData\(|\b(QImage|QPixmap)\s+\w+\s*=\s*(QImage|QPixmap)\(\w)"));
    const QDir root(TestDataDir() + QStringLiteral("/../.."));
    std::set<std::string> sources;
    QDirIterator it(root.absolutePath(), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        if (path.startsWith(QLatin1String("tests/")) || path.startsWith(QLatin1String("bench/"))
            || path.startsWith(QLatin1String("fuzz/")) || path.startsWith(QLatin1String("tools/"))
            || path.startsWith(QLatin1String("build")) || !path.contains(QLatin1Char('/')))
            continue;
        QFile file(it.filePath());
        if (file.open(QIODevice::ReadOnly)
            && QString::fromUtf8(file.readAll()).contains(reading))
            sources.insert(path.toStdString());
    }
    return sources;
}

} // namespace

TEST(QtPictureReaders, EveryPlaceReadingThroughQtIsOnTheList)
{
    std::set<std::string> listed;
    for (const Place& place : Places)
        listed.insert(place.Source);
    const std::set<std::string> found = SourcesReadingThroughQt();
    ASSERT_FALSE(found.empty());
    for (const std::string& source : found)
        EXPECT_TRUE(listed.count(source)) << source << " reads pictures through Qt and is not on the list";
    for (const std::string& source : listed)
        EXPECT_TRUE(found.count(source)) << source << " is on the list but no longer reads through Qt";
}

TEST(QtPictureReaders, EveryPlaceRefusesAPictureWhoseCoefficientsPassTheBudget)
{
    const QString dir = MakeTestDir(QStringLiteral("qtpicturereaders"));
    const QString photo = dir + QStringLiteral("/progressive-800x600.jpg");
    const QByteArray photoBytes =
        WriteStoredJpeg({3, 2, 2, StoredJpegLayout::Progressive, 0, 0}, 800, 600, JpegContent::Noisy);
    ASSERT_TRUE(WriteTestFile(photo, photoBytes));
    // The grey one's pixels fit the limit Qt keeps a picture within (256 MB
    // at a byte a pixel), its coefficients (512 MB) do not.
    struct Huge {
        QString File;
        QByteArray Bytes;
        QSize Announced;
    };
    const Huge huges[] = {
        {dir + QStringLiteral("/progressive-65500x4096.jpg"), picturefixture::AnnouncingProgressiveJpeg(65500, 4096),
         QSize(65500, 4096)},
        {dir + QStringLiteral("/progressive-grey-16384x16383.jpg"),
         picturefixture::AnnouncingProgressiveGreyJpeg(16384, 16383), QSize(16384, 16383)},
    };
    for (const Huge& huge : huges)
        ASSERT_TRUE(WriteTestFile(huge.File, huge.Bytes));

    for (const Place& place : Places) {
        SCOPED_TRACE(std::string(place.Source) + ": " + place.What);
        if (place.Kind == Does::Never) {
            EXPECT_STRNE(place.Why, "");
            continue;
        }
        // Qt keeps the pixels of a picture it reads within a limit (128 MB
        // by default), which a program may lift: the coefficients are held
        // within their budget either way.
        const int qtsLimit = QImageReader::allocationLimit();
        for (const int limit : {qtsLimit, 0})
        for (const Huge& huge : huges) {
            SCOPED_TRACE(QFileInfo(huge.File).fileName().toStdString() + ", Qt's allocation limit "
                         + std::to_string(limit) + " MB");
            QImageReader::setAllocationLimit(limit);
            QSize size;
            const bool measured = ResetPeakMemory();
            const double before = PeakMemoryMiB();
            QElapsedTimer time;
            time.start();
            const bool read = place.Read(huge.File, huge.Bytes, size);
            EXPECT_LT(time.elapsed(), 5000);
            if (measured) {
                EXPECT_LT(PeakMemoryMiB() - before, 32.0);
            }
            QImageReader::setAllocationLimit(qtsLimit);
            if (place.Kind == Does::Reads) {
                EXPECT_FALSE(read);
            } else {
                EXPECT_EQ(size, huge.Announced);
            }
        }
        QSize size;
        EXPECT_TRUE(place.Read(photo, photoBytes, size));
        if (place.Kind == Does::Measures) {
            EXPECT_EQ(size, QSize(800, 600));
        }
    }
}
