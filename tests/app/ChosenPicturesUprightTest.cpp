// A picture the user chooses from outside for any use stands as the album's
// photos stand: every place that reads such a picture, or stores it in a
// package whose player draws it as its file holds it, turns a photo a camera
// stored sideways (EXIF orientation 6 or 8) upright. Each place is given the
// same photos and the picture it shows or stores is checked: red, blue,
// green and yellow quarters from the top left, at the size the photo shows.
// The readers of picture files are checked against the sources in
// PictureReaderSourceTest.cpp.
#include "album/ChosenPicture.h"
#include "album/PictureRoutines.h"
#include "dialogmodels/ParticlePresets.h"
#include "dialogs/TForm37.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/PictureLoader.h"
#include "enhanced/ScrollingLayers.h"
#include "enhanced/WizardSettings.h"
#include "flash/BmpEx.h"
#include "flashwizard/TForm43.h"
#include "gl/SceneBackground.h"
#include "platform/Bitmap.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/TextCodec.h"
#include "scenes/ParticleBuilder.h"
#include "scenes/SceneBuilders.h"
#include "sceneforms/TForm74.h"
#include "sceneforms/TForm75.h"
#include "slideshow/SlideshowClips.h"
#include "slideshow/SlideshowPackage.h"
#include "slideshow/TForm24.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"
#include "tests/slideshow/SlideshowTestAlbum.h"
#include "wizard/TForm21.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

// What a place made of the picture: the picture as it shows or stores it
// (null when it only measures), and the size it takes the picture to have
// (invalid when it only draws).
struct Made {
    QImage Shown;
    QSize Size;
};

// One row of the table the test walks. Read takes the path of a picture, drives the real code with
// it and fills in whichever fields of Made that code can supply; a field left at its default is
// not compared afterwards.
struct Place {
    const char* Source;  // where it reads
    const char* What;
    // False means the place refused the picture or broke a check of its own, and the test then
    // skips its comparisons of made. Some readers check colours themselves, because Made carries
    // just one picture.
    std::function<bool(const QString& file, Made& made)> Read;
};

// A slideshow program holding the picture as its background, its closing
// picture and its one opening clip: the three stored pictures, as the
// player finds them.
bool StoredInSlideshowProgram(const QString& file, std::vector<QImage>& stored)
{
    const QString target = MakeTestDir(QStringLiteral("upright-program")) + QStringLiteral("/show.exe");
    MakeTestAlbum(QStringLiteral("Turned"), {QStringLiteral("One")});
    TAlbumExeSource source;
    source.IconFile = ProgramFolder() + DefaultIconName;
    // The same file goes into both slots here and into the opening clip below, so any difference
    // between the stored pictures comes from how the package treats them.
    source.UseBackgroundPicture = source.UseAdPicture = true;
    source.BackgroundPicture = source.AdPicture = file;
    source.StartClipsOn = true;
    // Count, FileNames and Seconds describe the same clips by index, so one clip needs a count of
    // 1 and one entry in both lists.
    source.StartClips.Count = 1;
    source.StartClips.FileNames = {file};
    source.StartClips.Seconds = {3};
    TAlbumExePackage package;
    if (!package.MakeExe(target, source)) {
        ADD_FAILURE() << package.ErrorText.toStdString();
        return false;
    }
    const QByteArray bytes = ReadTestFile(target);
    TAlbumExeContents c;
    QString error;
    // The size test also guards the StartClips[0] reads below: a package that parses but holds no
    // clip ends here as a failure.
    if (!ReadAlbumExePackage(bytes, c, error) || c.StartClips.size() != 1) {
        ADD_FAILURE() << error.toStdString();
        return false;
    }
    // The offsets count from the start of the whole program file, so the pictures are cut straight
    // out of its bytes. One that does not decode is still pushed, as a null image, and the caller
    // rejects it.
    for (const auto& [offset, size] : {std::pair{c.BackgroundOffset, c.BackgroundSize}, {c.AdOffset, c.AdSize},
                                       {c.StartClips[0].Offset, c.StartClips[0].Size}})
        stored.push_back(QImage::fromData(bytes.mid(offset, size)));
    return true;
}

// The background texture of the scene a user adds through the wizard's
// custom scene combinations: the Add scene dialog, scene row, its
// background chosen by Browse, as the scene data file the engine reads
// holds it, and the size its record gives.
bool SceneBackgroundTexture(int scene, const QString& file, QImage& texture, QSize& size)
{
    MakeTestAlbum(QStringLiteral("Scenes"), {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    TEnhancedDocument document;
    document.SetPhotos({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    TWizardSettings settings;
    settings.ResetForMode(TWizardMode::Exe, QString());
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    // Set inside the second dialog's handler and read after the wizard returns. It stays false if
    // that dialog did not open, was of another type or did not take the file, since a failed
    // ASSERT in a handler leaves just the handler.
    bool chosen = false;
    // Handlers are queued in the order the dialogs open: the combination dialog first, then the
    // Add scene dialog that its Button1Click brings up. That click has to finish before accept, so
    // that the scene is in the combination when it is accepted.
    dialogs.Queue([](QDialog& d) {
        auto* combination = qobject_cast<TForm74*>(&d);
        ASSERT_NE(combination, nullptr);
        combination->Button1Click();
        combination->accept();
    });
    dialogs.Queue([&](QDialog& d) {
        auto* add = qobject_cast<TForm75*>(&d);
        ASSERT_NE(add, nullptr);
        add->LV->setCurrentRow(scene);
        add->SpinEdit1->setValue(2);
        // Stands in for the file chooser, so Button1Click gets the picture's path without a real
        // dialog. The click then has to tick the box and show the path, which is what chosen
        // records.
        add->ChooseOpenFile = [&file](const QString&, const QString&, const QString&) { return file; };
        add->Button1Click();
        chosen = add->CheckBox1->isChecked() && add->Edit1->text() == file;
        add->BitBtn1Click();
    });
    // The wizard is given pointers to the document and the settings. Both are declared before it,
    // so they are destroyed after it.
    TForm21 wizard;
    wizard.SetModel(&document, &settings);
    wizard.CreateTemplet0();
    // Exactly one scene file is expected, which makes SceneFiles[0] below valid. The messages
    // shown on the way are added to the failure, as they may tell why the scene was not made.
    if (!chosen || document.SceneFileCount() != 1) {
        ADD_FAILURE() << "scene " << scene << ": " << ShownTexts(messages).join(" | ").toStdString();
        return false;
    }
    const QByteArray bytes = ReadTestFile(document.SceneFiles[0]);
    TSceneBackRecord record{};
    // The length is checked before the copy, so a short file cannot make memcpy read past the end
    // of the bytes. The casts keep the comparison signed, as QByteArray sizes are.
    if (bytes.size() < qsizetype(sizeof record))
        return false;
    std::memcpy(&record, bytes.constData(), sizeof record);
    // The picture's bytes follow the record directly, so the file must hold at least the record's
    // size plus MediaSize. A scene stored without media fails here too.
    if (!record.HasMedia || bytes.size() < qsizetype(sizeof record) + qsizetype(record.MediaSize))
        return false;
    texture = QImage::fromData(bytes.mid(sizeof record, record.MediaSize));
    // This is the size the record states, not that of the decoded texture; the two can differ, and
    // the caller needs both to undo the stretching.
    size = QSize(record.MediaWidth, record.MediaHeight);
    return !texture.isNull();
}

// A template layer "picture|addmask:mask" as the enhanced wizard's template
// command (Browse Templates) and the Flash wizard's settings command make it:
// the two pictures they cut out.
bool MaskedTemplatePictures(const QString& file, std::vector<QImage>& made)
{
    const QString dir = MakeTestDir(QStringLiteral("upright-masked"));
    MakeTestAlbum(QStringLiteral("Masked"), {QStringLiteral("One"), QStringLiteral("Two")});
    ScriptedMessages messages;
    {
        // The template is written as UTF-8, while the Flash settings further down go through
        // EncodeLocal. Both carry the same layer entry, a picture path followed by the mask's
        // name.
        const QString templet = dir + QStringLiteral("/masked.albumtemplet");
        EXPECT_TRUE(WriteTestFile(templet, (QStringLiteral("[RadedoVIV]\r\nSprinkleCount=1\r\nSprinkle0Filename=")
                                            + file + QStringLiteral("|addmask:Round\r\n"))
                                               .toUtf8()));
        TEnhancedDocument document;
        document.SetPhotos({QStringLiteral("One"), QStringLiteral("Two")});
        TWizardSettings settings;
        TForm21 wizard;
        wizard.resize(640, 480);
        // Answers any request to locate a file with an empty path, so the run does not wait for a
        // user.
        wizard.LocateFile = [](const QString&, const QString&) { return QString(); };
        wizard.SetModel(&document, &settings);
        wizard.ChooseTemplet = [&templet](const QString&, const QString&, const QString&) { return templet; };
        wizard.BitBtn5Click();
        if (document.SprinkleCount() != 1)
            return false;
        // Sprinkle layers are read from index 1, so with a count of 1 the only one is Layer(1).
        // Its caption is used as the path of the cut-out picture; a caption that is no readable
        // picture gives a null image, which the loop at the end rejects.
        made.push_back(QImage(document.Layer(1).Caption));
    }
    {
        // The settings name the mask without folder or extension, so a bitmap of that name has to
        // lie in the program's mask folder before the command runs.
        const QString mask = ProgramFolder() + QStringLiteral("蒙板/uprighttest.bmp");
        EXPECT_TRUE(QDir().mkpath(ProgramFolder() + QStringLiteral("蒙板")));
        // A uniform 8 by 8 mask has no shape of its own, so differences between the quarters of
        // the result come from the picture.
        EXPECT_TRUE(WriteTestFile(mask, WriteBmpStream(Bitmap::Filled(8, 8, PixelFormat::pf8bit, 255))));
        const QString settings = dir + QStringLiteral("/masked.flashsettings");
        EXPECT_TRUE(WriteTestFile(settings, EncodeLocal(QStringLiteral("[RadedoVIV]\r\nSprinkleCount=1\r\n"
                                                                       "Sprinkle0Filename=")
                                                        + file + QStringLiteral("|addmask:uprighttest\r\n"))));
        TForm43 form(nullptr, {QStringLiteral("One"), QStringLiteral("Two")});
        form.ChooseOpenFiles = [&settings](const QString&, const QString&, bool, const QString&) {
            return QStringList{settings};
        };
        form.BitBtn5Click();
        // The mask goes as soon as the command has used it and before the checks below, so an
        // early return does not leave it in the program folder for other tests.
        QFile::remove(mask);
        if (form.Model.FlashSprinkleCount != 1 || form.Model.ListView3.empty())
            return false;
        made.push_back(QImage(form.Model.ListView3[0].Caption));
    }
    for (const QImage& picture : made)
        if (picture.isNull())
            return false;
    return true;
}

// The table of places under test. Adding a row is enough to have it run with all the turned
// photos. Rows that produce several pictures compare them with the first and hand on that one,
// leaving its colours and proportions to the test; rows that can only measure leave Shown null.
const Place Places[] = {
    {"slideshow/SlideshowClips.cpp", "a slideshow video's background and opening picture (LoadClipPicture)",
     [](const QString& file, Made& made) {
         // The picture is loaded twice, once at its own size and once fitted to 80 by 60, as the
         // two calls could turn it differently. Shown carries the first; the fitted one is checked
         // in the return statement.
         Bitmap picture;
         Bitmap fitted;
         if (!LoadClipPicture(file, picture) || !LoadClipPicture(file, fitted, QSize(80, 60)))
             return false;
         made.Shown = picture.ToQImage();
         made.Size = made.Shown.size();
         return QuadrantColours(fitted.ToQImage(), fitted.ToQImage().rect())
                == QStringLiteral("red, blue, green, yellow");
     }},
    {"slideshow/SlideshowPackage.cpp", "a slideshow program's background, closing picture and opening clip",
     [](const QString& file, Made& made) {
         std::vector<QImage> stored;
         if (!StoredInSlideshowProgram(file, stored))
             return false;
         // Matching the first picture is enough here: the test checks the first for the right
         // colours, and equality carries that result to the others.
         for (const QImage& picture : stored)
             if (picture.isNull() || picture.size() != stored.front().size()
                 || QuadrantColours(picture, picture.rect()) != QuadrantColours(stored.front(), stored.front().rect()))
                 return false;
         made.Shown = stored.front();
         made.Size = made.Shown.size();
         return true;
     }},
    {"slideshow/TForm24.cpp", "the spot-the-difference game's pictures (LoadSpotPicture)",
     [](const QString& file, Made& made) {
         made.Shown = LoadSpotPicture(file).ToQImage();
         made.Size = made.Shown.size();
         return !made.Shown.isNull();
     }},
    {"dialogmodels/ParticlePresets.cpp", "the particle dialog's picture and sizes (ReadParticlePictureSize)",
     [](const QString& file, Made& made) {
         TParticleDialogResult d;
         ReadParticlePictureSize(file, 800, 600, d, &made.Shown);
         // The zooms are fractions of the 800 by 600 window passed in, so multiplying by its sides
         // gives pixels again: a StartZoomX of 0.15 is 120 pixels. Rounding removes the small
         // error of the division.
         made.Size = QSize(qRound(d.StartZoomX * 800), qRound(d.StartZoomY * 600));
         return !made.Shown.isNull();
     }},
    {"enhanced/ScrollingLayers.cpp", "a scrolling or particle picture's size (GetFileWidthHeight)",
     [](const QString& file, Made& made) {
         // Only a size comes back from this call, so Shown stays null and the test compares
         // proportions alone. The width starts at 0, which makes an unchanged value count as a
         // failure.
         int w = 0, h = 0;
         GetFileWidthHeight(file, w, h);
         made.Size = QSize(w, h);
         return w > 0;
     }},
    {"scenes/ParticleBuilder.cpp", "a scene's particle picture size (AddPresetParticles)",
     [](const QString& file, Made& made) {
         TEnhancedDocument document;
         document.SetPhotos(QStringList(2, QStringLiteral("p")));
         TMediaLayerContext media;
         media.SceneWindowWidth = 800;
         media.SceneWindowHeight = 600;
         media.ProgramFolder = media.SettingsFolder = QFileInfo(file).absolutePath() + QStringLiteral("/");
         // A fixed seed gives the same random sequence in each run, so a failure can be repeated.
         TSceneRandom random{42};
         TSceneContext context(document, media, random);
         // Preset 1 sizes each particle by the picture over the window.
         AddPresetParticles(context, 6, 1, file, 1, false, false, false, 720, false, false, 2, 0, 3, 0, {});
         if (document.SprinkleCount() < 1)
             return false;
         const TSprinkleRcd& r = document.Sprinkles(1);
         // The scales are relative to the scene window, so they are multiplied by the same 800 and
         // 600 that were set in media above. Changing one pair without the other would distort the
         // proportions that the test compares.
         made.Size = QSize(qRound(r.State[1]._ScaleXByWnd * 800), qRound(r.State[1]._ScaleYByWnd * 600));
         return true;
     }},
    {"enhanced/EnhancedDocument.cpp", "an embellishment layer's picture size (AddMediaLayer)",
     [](const QString& file, Made& made) {
         TEnhancedDocument document;
         TMediaLayerContext media;
         media.SceneWindowWidth = 800;
         media.SceneWindowHeight = 600;
         media.ProgramFolder = media.SettingsFolder = QFileInfo(file).absolutePath() + QStringLiteral("/");
         media.AutoScalePhoto = false;
         TSceneRandom random{42};
         TSceneContext context(document, media, random);
         // The return value is the index of the new layer and is used below to find its record;
         // zero or less means that no layer was added.
         const int layer = context.AddMediaLayer(file, 2, 0, 3, 0, {});
         if (layer <= 0)
             return false;
         made.Size = QSize(document.Layer(layer).Rcd.ImgW, document.Layer(layer).Rcd.ImgH);
         return true;
     }},
    {"dialogs/TForm37.cpp", "the embellishment dialog's picture and size, read whole or reduced (LoadBkimage)",
     [](const QString& file, Made& made) {
         // The first window is larger than the test photos and the second smaller, which covers
         // reading the picture whole and reduced. The size reported must be the same for both, so
         // reducing the picture may not change what the dialog takes its size to be.
         for (const QSize window : {QSize(640, 480), QSize(32, 24)}) {
             TSprinkleDialogSetup setup;
             setup.ProgramFolder = QFileInfo(file).absolutePath() + QStringLiteral("/");
             setup.StepByStep = false;
             setup.WindowWidth = window.width();
             setup.WindowHeight = window.height();
             TForm37 dialog(setup);
             if (!dialog.LoadBkimage(file))
                 return false;
             const QImage shown = dialog.PictureBmp.ToQImage();
             const QSize size = dialog.Model.PictureSize;
             // Made.Size is still invalid in the first round, so there is nothing to compare with
             // yet; from the second round on it holds the size found before.
             if (QuadrantColours(shown, shown.rect()) != QStringLiteral("red, blue, green, yellow")
                 || (made.Size.isValid() && size != made.Size))
                 return false;
             made.Shown = shown;
             made.Size = size;
         }
         return true;
     }},
    {"enhanced/PictureLoader.cpp", "the enhanced album's pictures from outside (LoadPicture)",
     [](const QString& file, Made& made) {
         Bitmap picture;
         QSize stored;
         if (!LoadPicture(file, picture, DrawnWithin(0), nullptr, &stored))
             return false;
         made.Shown = picture.ToQImage();
         // The size comes from the loader's last argument and not from the bitmap, so a wrong size
         // is caught even when the drawn picture is right.
         made.Size = stored;
         return true;
     }},
    {"album/PictureRoutines.cpp", "a package's converted picture and its size (LoadImageGdiPlus, GetImageSizeGdiPlus)",
     [](const QString& file, Made& made) {
         Bitmap picture;
         int w = 0, h = 0;
         // Loading and measuring are separate routines, and both must turn the photo. If just one
         // did, a 120 by 160 picture would be measured as 160 by 120 and fail here.
         if (!LoadImageGdiPlus(file, picture, false) || !GetImageSizeGdiPlus(file, w, h) || picture.Width() != w
             || picture.Height() != h)
             return false;
         made.Shown = picture.ToQImage();
         made.Size = QSize(w, h);
         return true;
     }},
    {"scenes/SceneDataFiles.cpp", "a 3D scene's background texture, chosen in the Add scene dialog (MakeTextureFile)",
     [](const QString& file, Made& made) {
         // Each scene number is a row in the Add scene dialog and goes through the whole wizard
         // anew. Since all are given the same file, they must agree on its size.
         for (int scene : {21, 22, 24, 25, 26, 27, 28, 29, 30, 31}) {
             QImage texture;
             QSize size;
             if (!SceneBackgroundTexture(scene, file, texture, size))
                 return false;
             // The texture is stretched to its power-of-two sides; the
             // record keeps the picture's own size.
             const QImage shown = texture.scaled(size);
             if (QuadrantColours(shown, shown.rect()) != QStringLiteral("red, blue, green, yellow")
                 || (made.Size.isValid() && size != made.Size)) {
                 // The failure is reported here with the scene number, because the test's own
                 // trace names the place but not which of the ten scenes went wrong.
                 ADD_FAILURE() << "scene " << scene << ": " << QuadrantColours(shown, shown.rect()).toStdString()
                               << ", " << size.width() << " x " << size.height();
                 return false;
             }
             made.Shown = shown;
             made.Size = size;
         }
         return true;
     }},
    {"media/GeneratedPictures.cpp",
     "a template's picture cut by a mask, by the enhanced and Flash wizards (MakeMaskedPicture)",
     [](const QString& file, Made& made) {
         std::vector<QImage> pictures;
         if (!MaskedTemplatePictures(file, pictures))
             return false;
         // The enhanced wizard's picture comes first and the Flash wizard's second. They are made
         // with different masks, yet must agree in size and in the colours of their quarters.
         for (const QImage& picture : pictures)
             if (picture.size() != pictures.front().size()
                 || QuadrantColours(picture, picture.rect())
                        != QuadrantColours(pictures.front(), pictures.front().rect()))
                 return false;
         made.Shown = pictures.front();
         made.Size = made.Shown.size();
         return true;
     }},
    {"flash/BmpEx.cpp", "the Flash movie's pictures (MakeBmpEx)",
     [](const QString& file, Made& made) {
         QByteArray stream;
         if (!MakeBmpEx(file, stream) || !IsValidBmpEx(stream))
             return false;
         // The stream's sheet is a BMP after its header and delays.
         const qsizetype bmp = stream.indexOf("BM");
         // Without a BMP signature indexOf gives -1, and the null image then makes the row fail
         // instead of decoding from a wrong place. Naming the format stops Qt from trying other
         // decoders on these bytes.
         made.Shown = bmp < 0 ? QImage() : QImage::fromData(stream.mid(bmp), "BMP");
         made.Size = made.Shown.size();
         return !made.Shown.isNull();
     }},
};

} // namespace

// Each place, given photos stored sideways either way, shows or stores them
// upright at their upright size: JPEGs turned by their EXIF orientation, and
// TIFFs by their own (in strips, tiles and separate planes; 7 the transverse).
TEST(ChosenPicturesUpright, EveryPlaceReadingAChosenPictureTurnsItAsThePhotosAre)
{
    const QString dir = MakeTestDir(QStringLiteral("chosen-upright"));
    struct Turned {
        const char* Kind;  // the file's: "jpg" or "tif"
        int Orientation;
        // The size once upright, not the size in the file. Orientations 5 to 8 swap the sides, so
        // a photo shown at 120 by 160 is stored as 160 by 120; a place that ignores the tag
        // therefore fails on proportions as well as on colours.
        QSize Shown;
        picturefixture::TiffLayout Tiff;
    };
    picturefixture::TiffLayout tiles, planes;
    tiles.Tiled = true;
    planes.SeparatePlanes = true;
    // Both portrait and landscape results occur, so a place that merely forces one shape cannot
    // pass. The layouts are spread over the TIFF cases: strips for 6, tiles for 8, separate planes
    // for 7.
    for (const Turned& t : {Turned{"jpg", 6, QSize(120, 160), {}}, Turned{"jpg", 8, QSize(160, 120), {}},
                            Turned{"tif", 6, QSize(120, 160), {}}, Turned{"tif", 8, QSize(160, 120), tiles},
                            Turned{"tif", 7, QSize(120, 160), planes}}) {
        const QString kind = QString::fromLatin1(t.Kind);
        // Orientation and extension together keep the names apart: turned6.jpg and turned6.tif lie
        // side by side in the same folder.
        const QString file = dir + QStringLiteral("/turned%1.").arg(t.Orientation) + kind;
        if (kind == QLatin1String("tif")) {
            // The case is const and its layout holds no orientation yet, so a copy gets the tag.
            // It must be the same number that StoredToShowAs receives, or the stored pixels and
            // the tag would not cancel out to the upright picture.
            picturefixture::TiffLayout layout = t.Tiff;
            layout.Orientation = t.Orientation;
            ASSERT_TRUE(picturefixture::WriteTiff(
                file, StoredToShowAs(QuadrantPicture(t.Shown.width(), t.Shown.height()), t.Orientation), layout));
        } else {
            ASSERT_TRUE(WriteTestFile(file, MakeQuadrantTestJpeg(t.Shown.width(), t.Shown.height(), t.Orientation)));
        }
        for (const Place& place : Places) {
            SCOPED_TRACE(std::string(place.What) + ", " + t.Kind + ", orientation " + std::to_string(t.Orientation));
            Made made;
            const bool read = place.Read(file, made);
            // EXPECT and continue are used instead of ASSERT, so one failing place does not keep
            // the remaining places and photos from being checked.
            EXPECT_TRUE(read);
            if (!read)
                continue;
            if (!made.Shown.isNull()) {
                EXPECT_EQ(QuadrantColours(made.Shown, made.Shown.rect()).toStdString(), "red, blue, green, yellow");
            }
            if (made.Size.isValid()) {
                // Cross-multiplying compares proportions without division, as places may scale the
                // picture. For a photo shown at 120 by 160, a result of 60 by 80 passes with 9600
                // on both sides, while a sideways 160 by 120 gives 25600 against 14400.
                EXPECT_EQ(made.Size.width() * t.Shown.height(), made.Size.height() * t.Shown.width())
                    << made.Size.width() << " x " << made.Size.height();
            }
        }
    }
    // Several readers above set up test albums of their own; starting a new album model at the end
    // keeps the last of them from being the current one in later tests.
    NewAlbumModel();
}
