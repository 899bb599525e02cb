// The classic add/change embellishment dialog as the user drives it from the
// wizard's layer list: videos placed and sized from their first frame, the
// album photo rows with the wizard's thumbnails, album photos written to a
// temporary file of their own, scene rows, the thumbnail cache of the
// embellishment folder and sound rows.
#include "album/AlbumModel.h"
#include "album/kdImageView.h"
#include "dialogs/TForm22.h"
#include "dialogs/TForm37.h"
#include "dialogs/TForm53.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "wizard/WizardPagePlayback.h"
#include "wizard/WizardPageSprinkles.h"
#include "enhanced/WizardSettings.h"
#include "gl/SceneFile.h"
#include "platform/AudioOutput.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/TestSupport.h"
#include "tests/dialogs/SceneFixtures.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

// Captions are matched whole, so "Photo #1" can't find "Photo #10", and the first row wins if two
// share a caption. No match gives -1. Since item(-1) is null and setCurrentRow(-1) clears the
// current row, tests that index with the result check it first where the row may be missing.
int RowOf(QListWidget* list, const QString& caption)
{
    const QList<QListWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
    return found.isEmpty() ? -1 : list->row(found.first());
}

// RGB32 drops the alpha channel and gives each icon the same pixel layout, so two icons can be
// compared with == or sampled by pixel. A null item yields a null image instead of being
// dereferenced here.
QImage IconImage(const QListWidgetItem* item)
{
    return item ? item->icon().pixmap(LayerIconSize, LayerIconSize).toImage().convertToFormat(QImage::Format_RGB32)
                : QImage();
}

// Each channel is compared on its own and alpha is ignored. With the default tolerance (20, 10,
// 240) counts as blue (0, 0, 255), being off by 20, 10 and 15; (30, 0, 255) doesn't, because red
// is off by 30. The slack is there for colours that have been through JPEG, video coding or
// scaling.
bool Near(QRgb a, QColor b, int tolerance = 24)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance
           && std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// The album's photos for one test: red, green and blue, put back afterwards.
class AlbumPhotos {
public:
    // Copies the global album before clearing it. Photos and PhotoCount are separate globals and
    // have to change together. Declare this object before any wizard or dialog in a test: locals
    // are destroyed in reverse order, so the wizard is then gone before the old album comes back.
    AlbumPhotos()
        : saved_(Photos), savedCount_(PhotoCount)
    {
        Photos.clear();
        for (const QColor c : Colours)
            Photos.push_back(SolidAlbumPhoto(64, 48, c, c.name()));
        PhotoCount = static_cast<int>(Photos.size());
    }
    // Being a destructor, this also runs when a failed ASSERT returns from the test early, so the
    // next test doesn't inherit these photos.
    ~AlbumPhotos()
    {
        Photos = saved_;
        PhotoCount = savedCount_;
    }
    // The order is relied on by the tests: "Photo #n" has Colours[n - 1], so photo 2 is green and
    // sits at Photos[1].
    static inline const QColor Colours[] = {Qt::red, Qt::green, Qt::blue};

private:
    std::vector<TPhotoHeader1> saved_;
    int savedCount_;
};

// The enhanced wizard on its layer page with one layer showing photo 1.
class WizardWithLayer {
public:
    // Fills the document by photo names alone; the pictures come from the global Photos, which is
    // why the tests set up AlbumPhotos first. The layer is added straight through the page, with
    // no dialog, and its 64 x 48 matches the AlbumPhotos pictures. Layers count from 1 in the
    // document and rows from 0 on the page, so layer 1 is row 0. The row stays selected for the
    // change command that follows.
    WizardWithLayer()
    {
        document.SetPhotos({"red", "green", "blue"});
        wizard = std::make_unique<TForm21>();
        wizard->SetModel(&document, &settings);
        wizard->show();
        wizard->ShowPage(11);
        page = wizard->SprinklePage;
        TSprinkleDialogResult photo;
        photo.MediaCaption = QStringLiteral("Photo #1");
        photo.PictureSize = QSize(64, 48);
        QString error;
        EXPECT_EQ(page->AddLayer(photo, error), 1) << qPrintable(error);
        page->SelectRow(0);
    }

    // The wizard holds pointers to document and settings, so both are declared before it: members
    // are destroyed in reverse order, and the wizard goes first.
    TEnhancedDocument document;
    TWizardSettings settings;
    std::unique_ptr<TForm21> wizard;
    TWizardPageSprinkles* page = nullptr;
};

// Runs the classic change command on the selected layer; action drives the
// dialog; the dialog is accepted through its OK button when ok is set.
void ChangeClassically(WizardWithLayer& w, std::function<void(TForm37&)> action, bool ok)
{
    bool opened = false;
    // The handler has to be registered before N17Click, because that call opens the dialog and
    // doesn't return until it has closed. It keeps its own copy of action and ok.
    OnNextDialog<TForm37>(
        [action, ok](TForm37& dialog) {
            action(dialog);
            if (ok)
                dialog.BitBtn1Click();
        },
        ok, &opened, 200);
    w.page->N17Click();
    // The checks inside action run only if the dialog appears. Without this line a command that
    // opened nothing would pass with those checks skipped.
    EXPECT_TRUE(opened);
}

} // namespace

TEST(ClassicSprinkleDialog, AVideoIsPlacedAndSizedFromItsFirstFrame)
{
    // What the user picks through "Load other", and what the picker and the
    // layer then get: a readable video its first frame, an unreadable one the
    // 180 x 100 notice.
    const QString dir = MakeTestDir(QStringLiteral("classicvideo")) + QStringLiteral("/");
    const QString good = dir + QStringLiteral("clip.mp4");
    // Makes a one-second clip of plain blue at 96 x 64, ten frames a second. Both sides are even,
    // as yuv420p needs for its halved colour planes. The width differs from the height so that
    // swapped sides would show.
    ASSERT_EQ(RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=96x64:r=10:d=1",
                                    "-pix_fmt", "yuv420p", good}),
              0);
    const QString bad = dir + QStringLiteral("broken.avi");
    // The explicit length is needed because the text holds zero bytes; without it the array would
    // end at the first one, after five bytes. The file starts like an AVI but has no stream to
    // decode.
    ASSERT_TRUE(WriteTestFile(bad, QByteArray("RIFF\x10\0\0\0AVI junk that is no video", 32)));

    struct VideoCase {
        QString file;
        bool readable;
        QSize picture;
    };
    for (const VideoCase& c : {VideoCase{good, true, {96, 64}}, {bad, false, {180, 100}}}) {
        SCOPED_TRACE(qPrintable(c.file));
        AlbumPhotos photos;
        WizardWithLayer w;
        // Catches message boxes for the whole case, so that the check after the dialog can show
        // that even the broken file raises none.
        ScriptedMessages messages;
        QSize pickerPicture;
        QRgb pickerCentre = 0, pickerCorner = 0;
        bool redText = false;
        bool isVideo = false;
        ChangeClassically(
            w,
            [&](TForm37& dialog) {
                // Lives inside the action because it scripts the picker opened from this dialog.
                // The picker's handler is queued before BitBtn3Click, which opens it.
                ScriptedDialogs dialogs;
                // Stands in for the file chooser and answers with this case's file. The filter is
                // checked on the way, since it decides which files a user could pick at all.
                dialog.Hooks.ChooseFile = [&](QWidget*, const QString&, const QString& filter, const QString&) {
                    EXPECT_TRUE(filter.contains(QLatin1String("*.mp4")));
                    return c.file;
                };
                // "Load other pictures and videos..." clicked by the user.
                dialog.ListView1->setCurrentRow(1);
                // Making the row current isn't enough; the click runs the command. Afterwards the
                // current row is captioned with the chosen path, and the ASSERT stops the rest
                // from working on some other row.
                dialog.ListView1Click(true);
                ASSERT_EQ(dialog.ListView1->currentItem()->text(), c.file);
                isVideo = dialog.IsVideo;
                // For the broken file the dialog leaves VideoFile empty and IsVideo false, as it
                // has no frame to show. The layer checks further down expect a video in both
                // cases.
                EXPECT_EQ(dialog.VideoFile, c.readable ? c.file : QString());
                // "调整点缀尺寸...": the picker shows the picture; a typed
                // size doubles its width.
                dialogs.Queue([&](QDialog& d) {
                    auto* picker = qobject_cast<TForm22*>(&d);
                    ASSERT_NE(picker, nullptr);
                    // Layers[1] is the picture being placed, so two layers must exist before it is
                    // read.
                    ASSERT_GE(picker->kdImg1->LayersCount, 2);
                    const Bitmap& layer = *picker->kdImg1->Layers[1].Bitmap;
                    pickerPicture = QSize(layer.Width(), layer.Height());
                    const QImage image = layer.Image().convertToFormat(QImage::Format_RGB32);
                    // For the 96 x 64 frame this reads pixel (48, 48). The corner sample below
                    // reads (2, 97) in the 180 x 100 notice, near its edge, where the background
                    // should be white.
                    pickerCentre = image.pixel(image.width() / 2, image.height() * 3 / 4);
                    pickerCorner = image.pixel(2, image.height() - 3);
                    // Looks for one reddish pixel anywhere from (10, 10) on, so the test doesn't
                    // depend on font or exact text position. The tolerance of 60 allows for
                    // smoothed letter edges, and both loops stop at the first hit.
                    for (int y = 10; y < image.height() && !redText; ++y)
                        for (int x = 10; x < image.width() && !redText; ++x)
                            redText = Near(image.pixel(x, y), Qt::red, 60);
                    // Replaces the nested size dialog; returning true means it was accepted. The
                    // height is left as it came, so 96 x 64 becomes 192 x 64 and the layer should
                    // get ZoomX 2 and ZoomY 1. Unequal factors also reveal a swapped axis.
                    picker->RunSizeDialog = [](int& width, int&) {
                        width *= 2;
                        return true;
                    };
                    picker->Button1Click();
                    picker->accept();
                });
                dialog.BitBtn3Click();
                // Makes sure the picker did open; otherwise the values it should have filled in
                // would still hold their defaults.
                EXPECT_EQ(dialogs.Shown.size(), 1);
            },
            true);
        EXPECT_TRUE(messages.Shown.isEmpty());
        EXPECT_EQ(isVideo, c.readable);
        EXPECT_EQ(pickerPicture, c.picture);
        if (c.readable) {
            EXPECT_TRUE(Near(pickerCentre, Qt::blue)) << std::hex << pickerCentre;
        } else {
            EXPECT_TRUE(Near(pickerCorner, Qt::white, 8)) << std::hex << pickerCorner;
            EXPECT_TRUE(redText);
        }
        // The layer takes the video, sized by the picker.
        ASSERT_EQ(w.document.SprinkleCount(), 1);
        EXPECT_EQ(w.document.Layer(1).Caption, c.file);
        // Expected for the broken file as well: the layer keeps the video mark and the path
        // although the dialog had no readable video.
        EXPECT_EQ(w.document.Sprinkles(1).isVideo, 1);
        EXPECT_EQ(w.document.Sprinkles(1).VideoUrl.Get(), c.file);
        EXPECT_NEAR(w.document.Sprinkles(1).ZoomX, 2.0, 0.05);
        EXPECT_NEAR(w.document.Sprinkles(1).ZoomY, 1.0, 0.05);

        // Changed back to a photo, the layer is no video any more.
        ChangeClassically(
            w,
            [](TForm37& dialog) {
                // Picking another row must clear IsVideo at once, before OK, because the layer is
                // later filled from what the dialog holds.
                dialog.ListView1->setCurrentRow(RowOf(dialog.ListView1, QStringLiteral("Photo #2")));
                EXPECT_FALSE(dialog.IsVideo);
            },
            true);
        EXPECT_EQ(w.document.Layer(1).Caption, QStringLiteral("Photo #2"));
        EXPECT_EQ(w.document.Sprinkles(1).isVideo, 0);
    }
}

TEST(ClassicSprinkleDialog, PhotoRowsShowTheWizardsThumbnails)
{
    AlbumPhotos photos;
    WizardWithLayer w;
    // The rows carry the very icons of the wizard's photo list.
    QList<QImage> shown;
    // The icons are copied out while the dialog is open, since its list goes away with it. It is
    // then cancelled, which leaves the layer as it was.
    ChangeClassically(
        w,
        [&](TForm37& dialog) {
            for (int n = 1; n <= 3; ++n)
                shown << IconImage(dialog.ListView1->item(RowOf(dialog.ListView1, QStringLiteral("Photo #%1").arg(n))));
        },
        false);
    ASSERT_EQ(shown.size(), 3);
    for (int n = 0; n < 3; ++n) {
        // PhotoThumbnail counts from 0 and the captions from 1, so shown[0], taken from "Photo
        // #1", is compared with thumbnail 0.
        const QImage wizardIcon = w.wizard->PlaybackPage->PhotoThumbnail(n)
                                      .pixmap(LayerIconSize, LayerIconSize)
                                      .toImage()
                                      .convertToFormat(QImage::Format_RGB32);
        // Compared for exact equality, since an icon drawn a second time could differ slightly.
        // The colour check after it rules out two icons that are equal only because both are
        // blank.
        EXPECT_EQ(shown[n], wizardIcon) << n;
        EXPECT_TRUE(Near(shown[n].pixel(16, 16), AlbumPhotos::Colours[n])) << n;
    }

    // A dialog opened without the wizard's thumbnails draws them once it is
    // up, and may close before they are all drawn.
    TSprinkleDialogSetup setup;
    // The setup is given a photo count but no thumbnails, and a new folder without embellishments,
    // so the dialog has to draw the photo icons itself.
    setup.ProgramFolder = MakeTestDir(QStringLiteral("classicicons"));
    setup.PhotoCount = 3;
    setup.StepByStep = false;
    {
        // Built and destroyed at once. Drawing that is still pending must not reach the dialog
        // after this scope ends.
        TForm37 early(setup);
    }
    TForm37 dialog(setup);
    const int last = RowOf(dialog.ListView1, QStringLiteral("Photo #3"));
    ASSERT_GE(last, 0);
    // Waits for the last photo row only, which relies on the icons being drawn in row order. The
    // loop below reaches the others as last - 2 + n, so the three photo rows must also be
    // neighbours.
    ASSERT_TRUE(WaitUntil([&] { return Near(IconImage(dialog.ListView1->item(last)).pixel(16, 16), Qt::blue); }));
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(Near(IconImage(dialog.ListView1->item(last - 2 + n)).pixel(16, 16), AlbumPhotos::Colours[n])) << n;
}

TEST(ClassicSprinkleDialog, AnAlbumPhotoGoesIntoATempFileOfItsOwn)
{
    AlbumPhotos photos;
    TSprinkleDialogSetup setup;
    setup.ProgramFolder = MakeTestDir(QStringLiteral("classictemp"));
    setup.PhotoCount = 3;
    setup.StepByStep = false;
    const QString folder = PrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString usual = IncludeTrailingSlash(folder) + QStringLiteral("~tmpphoto.jpg");
    struct TempCase {
        const char* what;
        bool nameTaken;  // another instance holds "~tmpphoto.jpg"
    };
    for (const TempCase c : {TempCase{"free name", false}, {"name held by another instance", true}}) {
        SCOPED_TRACE(c.what);
        // Removes what an earlier run or the previous case may have left, so that the name really
        // is free in the first case.
        QFile::remove(usual);
        if (c.nameTaken) {
            // The text is a marker: reading it back at the end shows that the dialog neither
            // overwrote nor deleted the file.
            ASSERT_TRUE(WriteTestFile(usual, QByteArray("not ours")));
        }
        // Declared outside the dialog's scope because the path is still needed after the dialog
        // has been destroyed, to see that the file went with it.
        QString used;
        {
            TForm37 dialog(setup);
            // Two photos are picked one after the other in the same dialog, so the second has to
            // replace the first. Pixel (32, 24) is the centre of the 64 x 48 picture and should be
            // green, then blue.
            for (int n : {2, 3}) {
                dialog.ListView1->setCurrentRow(RowOf(dialog.ListView1, QStringLiteral("Photo #%1").arg(n)));
                ASSERT_EQ(dialog.PictureBmp.Width(), 64) << n;
                const QImage picture = dialog.PictureBmp.Image().convertToFormat(QImage::Format_RGB32);
                EXPECT_TRUE(Near(picture.pixel(32, 24), AlbumPhotos::Colours[n - 1])) << n;
            }
            used = dialog.TempPhotoFile;
            EXPECT_EQ(QFileInfo(used).absolutePath(), QFileInfo(usual).absolutePath());
            // Checks both directions: a free name must be used, and a taken one must lead to
            // another name in the same folder.
            EXPECT_EQ(used == usual, !c.nameTaken);
            EXPECT_TRUE(QFileInfo(used).isFile());
        }
        // Closed: its own file is gone, the other instance's is untouched.
        EXPECT_FALSE(QFileInfo::exists(used));
        if (c.nameTaken) {
            QFile other(usual);
            ASSERT_TRUE(other.open(QIODevice::ReadOnly));
            EXPECT_EQ(other.readAll(), QByteArray("not ours"));
        }
    }
    // The second case leaves the marker file behind on purpose, so it is removed here.
    QFile::remove(usual);
}

TEST(ClassicSprinkleDialog, SceneRowsAndTheThumbnailCache)
{
    const QString program = MakeTestDir(QStringLiteral("classiccache")) + QStringLiteral("/");
    const QString folder = program + QStringLiteral("Embellishment/");
    QDir().mkpath(folder);
    QImage star(40, 30, QImage::Format_RGB888);
    star.fill(Qt::green);
    // The star is stored without loss and the leaf as JPEG, so both kinds of cached thumbnail are
    // covered. Both are 40 x 30, which lets the width of 40 identify the picture held by the
    // dialog later on.
    ASSERT_TRUE(star.save(folder + QStringLiteral("star.bmp"), "BMP"));
    ASSERT_TRUE(star.save(folder + QStringLiteral("leaf.jpg"), "JPEG", 95));
    ASSERT_FALSE(SlotAndTextsScene(folder + QStringLiteral("slot.qz3ds")).isEmpty());
    TSprinkleDialogSetup setup;
    setup.ProgramFolder = program;
    setup.StepByStep = false;

    // The scene row shows the scene's thumbnail; picking it shows that in
    // the preview and keeps the picture the sizes are taken from.
    Bitmap sceneThumb;
    GetSceneThumbnail(folder + QStringLiteral("slot.qz3ds"), sceneThumb);
    ASSERT_FALSE(sceneThumb.IsEmpty());
    // The aspect ratio is ignored because the icon fills the whole square; keeping it would move
    // the sample points below to other parts of the scene.
    const QImage expected = sceneThumb.Image()
                                .scaled(LayerIconSize, LayerIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    {
        TForm37 dialog(setup);
        const int scene = RowOf(dialog.ListView1, QStringLiteral("slot.qz3ds"));
        ASSERT_GE(scene, 0);
        const QImage icon = IconImage(dialog.ListView1->item(scene));
        // Samples three spread points with a tolerance of 4, so a flat or shifted icon is noticed
        // while small rounding differences in scaling pass.
        for (QPoint p : {QPoint(4, 4), QPoint(16, 16), QPoint(27, 20)})
            EXPECT_TRUE(Near(icon.pixel(p), QColor(expected.pixel(p)), 4)) << p.x() << "," << p.y();
        // The star is picked first to give PictureBmp a known width of 40. Only then does finding
        // 40 after the scene row show that the scene left the picture alone.
        dialog.ListView1->setCurrentRow(RowOf(dialog.ListView1, QStringLiteral("star.bmp")));
        ASSERT_EQ(dialog.PictureBmp.Width(), 40);
        dialog.ListView1->setCurrentRow(scene);
        EXPECT_EQ(dialog.PictureBmp.Width(), 40);
        EXPECT_FALSE(dialog.ScrollBox1->pixmap().isNull());
    }

    // BMP and JPEG thumbnails were kept in "zoom" as 32 x 32 pictures of their kind.
    for (const char* name : {"star.bmp", "leaf.jpg"}) {
        // Size and format are asked of the file through the reader, so no pixels have to be
        // decoded.
        QImageReader cached(folder + QStringLiteral("zoom/") + QLatin1String(name));
        EXPECT_EQ(cached.size(), QSize(LayerIconSize, LayerIconSize)) << name;
        EXPECT_EQ(cached.format(), QString::fromLatin1(name).endsWith(".bmp") ? QByteArray("bmp") : QByteArray("jpeg"))
            << name;
    }
    // Scene thumbnails are not kept here; only the two picture files get an entry.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("zoom/slot.qz3ds")));

    // The next dialog reads the cache; a picture changed since is drawn again.
    QImage marked(LayerIconSize, LayerIconSize, QImage::Format_RGB888);
    // Magenta occurs in neither source picture, so it tells where an icon came from: magenta means
    // the cached file was read, green means the source was drawn again.
    marked.fill(Qt::magenta);
    ASSERT_TRUE(marked.save(folder + QStringLiteral("zoom/star.bmp"), "BMP"));
    ASSERT_TRUE(marked.save(folder + QStringLiteral("zoom/leaf.jpg"), "JPEG", 95));
    {
        QFile touched(folder + QStringLiteral("leaf.jpg"));
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        // The file must be open for setFileTime to work, and ReadWrite leaves its contents in
        // place. A full minute ahead makes the leaf clearly newer than its cached thumbnail, even
        // where file times are coarse or both were written within the same second.
        ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }
    TForm37 dialog(setup);
    EXPECT_TRUE(Near(IconImage(dialog.ListView1->item(RowOf(dialog.ListView1, QStringLiteral("star.bmp")))).pixel(16, 16),
                     Qt::magenta));
    EXPECT_TRUE(Near(IconImage(dialog.ListView1->item(RowOf(dialog.ListView1, QStringLiteral("leaf.jpg")))).pixel(16, 16),
                     Qt::green));
}

// An installed program's material folder takes no files: the thumbnails are
// kept in the user's cache instead, and the next dialog reads them there.
TEST(ClassicSprinkleDialog, AFolderThatTakesNoFilesKeepsItsThumbnailsInTheUsersCache)
{
    const QString program = MakeTestDir(QStringLiteral("classicreadonly")) + QStringLiteral("/");
    const QString folder = program + QStringLiteral("Embellishment/");
    QDir().mkpath(folder);
    QImage star(40, 30, QImage::Format_RGB888);
    star.fill(Qt::green);
    ASSERT_TRUE(star.save(folder + QStringLiteral("star.bmp"), "BMP"));
    // A file where the cache folder would go: no folder can be made there,
    // whoever runs the test.
    ASSERT_TRUE(WriteTestFile(folder + QStringLiteral("zoom"), "taken"));
    // Hidden entries are listed too, so that any file the dialog leaves in the folder shows up
    // when the list is compared after it closes.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    TSprinkleDialogSetup setup;
    setup.ProgramFolder = program;
    setup.StepByStep = false;
    {
        TForm37 dialog(setup);
        EXPECT_TRUE(Near(IconImage(dialog.ListView1->item(RowOf(dialog.ListView1, QStringLiteral("star.bmp")))).pixel(16, 16),
                         Qt::green));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    // With the usual place blocked, the folder must resolve to a path below the user's cache. File
    // names are appended to it directly, so it has to end in a slash.
    const QString cache = ThumbnailCacheFolder(folder);
    ASSERT_TRUE(cache.startsWith(UserCacheFolder())) << cache.toStdString();
    QImageReader cached(cache + QStringLiteral("star.bmp"));
    EXPECT_EQ(cached.size(), QSize(LayerIconSize, LayerIconSize));

    QImage marked(LayerIconSize, LayerIconSize, QImage::Format_RGB888);
    marked.fill(Qt::magenta);
    // Overwrites the cached star with magenta. The source is still green, so a magenta icon in the
    // next dialog can only have come from this file.
    ASSERT_TRUE(marked.save(cache + QStringLiteral("star.bmp"), "BMP"));
    TForm37 dialog(setup);
    EXPECT_TRUE(Near(IconImage(dialog.ListView1->item(RowOf(dialog.ListView1, QStringLiteral("star.bmp")))).pixel(16, 16),
                     Qt::magenta));
}

TEST(ClassicSprinkleDialog, ASoundRowPlaysOrSaysWhyNot)
{
    const QString program = MakeTestDir(QStringLiteral("classicsound")) + QStringLiteral("/");
    QDir().mkpath(program + QStringLiteral("Embellishment"));
    // A one-second 440 Hz tone, so the sound row has a real file to open.
    ASSERT_EQ(RunProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                                    program + QStringLiteral("Embellishment/ding.wav")}),
              0);
    QImage star(40, 30, QImage::Format_RGB888);
    star.fill(Qt::white);
    ASSERT_TRUE(star.save(program + QStringLiteral("Embellishment/star.bmp"), "BMP"));
    TSprinkleDialogSetup setup;
    setup.ProgramFolder = program;
    setup.StepByStep = false;
    for (const bool video : {false, true}) {
        SCOPED_TRACE(video ? "video album" : "album");
        // The same setup serves both passes, so VideoMode is set anew each time, before the dialog
        // is built from it.
        setup.VideoMode = video;
        ScriptedMessages messages;
        TForm37 dialog(setup);
        const int sound = RowOf(dialog.ListView1, QStringLiteral("ding.wav"));
        // A video album lists sounds too; only its open dialog offers none.
        ASSERT_GE(sound, 0);
        // Gives the dialog a picture 40 wide before the sound is picked, so that the later width
        // check can tell whether the sound row replaced it.
        dialog.ListView1->setCurrentRow(RowOf(dialog.ListView1, QStringLiteral("star.bmp")));
        ASSERT_EQ(dialog.PictureBmp.Width(), 40);
        dialog.ListView1->setCurrentRow(sound);
        dialog.ListView1Click(true);
        // Played, or the preview says why not; no box, and the picture stays.
        if (!AudioOutput::HasOutputDevice()) {
            EXPECT_TRUE(dialog.ScrollBox1->text().startsWith(QStringLiteral("Cannot play the sound: ")))
                << qPrintable(dialog.ScrollBox1->text());
        }
        EXPECT_TRUE(messages.Shown.isEmpty());
        EXPECT_EQ(dialog.PictureBmp.Width(), 40);
        // Another row ends the sound and shows its picture.
        dialog.ListView1->setCurrentRow(RowOf(dialog.ListView1, QStringLiteral("star.bmp")));
        // A sound row may leave text in the preview; picking the star again must put a picture
        // back in its place.
        EXPECT_FALSE(dialog.ScrollBox1->pixmap().isNull());
    }
}

TEST(ClassicSprinkleDialog, NewLayersScaleWithTheWindowOnceARatioWasChosen)
{
    AlbumPhotos photos;
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "ratio chosen" : "no ratio chosen");
        WizardWithLayer w;
        w.wizard->AspectRatioChosen = chosen;
        // Starts as the opposite of the expected value, so the comparison fails if the handler
        // never ran.
        bool checked = !chosen;
        bool opened = false;
        // The add command opens the step wizard over the dialog.
        OnNextDialog<TForm53>(
            [&](TForm53& steps) {
                checked = steps.CheckBox7->isChecked();
                steps.ListView1->setCurrentRow(RowOf(steps.ListView1, QStringLiteral("Photo #2")));
                steps.BitBtn12Click();
            },
            true, &opened, 80);
        w.page->N12Click();
        EXPECT_TRUE(opened);
        EXPECT_EQ(checked, chosen);
        // One layer comes from WizardWithLayer and one from the add command, so the new layer is
        // number 2.
        ASSERT_EQ(w.document.SprinkleCount(), 2);
        EXPECT_EQ(w.document.Sprinkles(2).ScaleByWindow != 0, chosen);
        // A change keeps what the layer holds.
        w.page->SelectRow(0);
        // Layer 1 was added without scaling by the window, so its box must be clear even when a
        // ratio was chosen. In that pass checked is still true from the step wizard, so only the
        // dialog itself can turn it false.
        ChangeClassically(w, [&](TForm37& dialog) { checked = dialog.CheckBox7->isChecked(); }, false);
        EXPECT_FALSE(checked);
    }
}

TEST(ClassicSprinkleDialog, ALargePhotoIsSizedInItsOwnPixels)
{
    // A camera-sized photo is held reduced for the preview and the picker;
    // the picker and the layer still count in the photo's own pixels.
    AlbumPhotos photos;
    // Index 1 is "Photo #2". AlbumPhotos puts back the whole list, so this replacement needs no
    // clean-up of its own.
    Photos[1] = SolidAlbumPhoto(3200, 2400, Qt::green, QStringLiteral("large"));
    WizardWithLayer w;
    QSize held, own, pickerLayer;
    QRgb pickerCentre = 0;
    ChangeClassically(
        w,
        [&](TForm37& dialog) {
            ScriptedDialogs dialogs;
            dialog.ListView1->setCurrentRow(RowOf(dialog.ListView1, QStringLiteral("Photo #2")));
            // Two sizes are taken: the bitmap the dialog works with, which may be reduced, and the
            // size the photo really has.
            held = QSize(dialog.PictureBmp.Width(), dialog.PictureBmp.Height());
            own = dialog.Model.PictureSize;
            dialogs.Queue([&](QDialog& d) {
                auto* picker = qobject_cast<TForm22*>(&d);
                ASSERT_NE(picker, nullptr);
                // LayerRect is expected in the photo's own pixels even though the bitmap on
                // Layers[1] may be smaller. Zoom factors worked out from the bitmap's size would
                // be too large.
                const TPickerRect r = picker->LayerRect();
                pickerLayer = QSize(r.W, r.H);
                const QImage shown = picker->kdImg1->Layers[1].Bitmap->Image().convertToFormat(QImage::Format_RGB32);
                pickerCentre = shown.pixel(shown.width() / 2, shown.height() / 2);
                picker->RunSizeDialog = [](int& width, int& height) {
                    // Against 3200 x 2400 these give 800 / 3200 = 0.25 and 1200 / 2400 = 0.5. Had
                    // the size been measured against a bitmap reduced to 1600 x 1200, they would
                    // come out as 0.5 and 1.
                    width = 800;
                    height = 1200;
                    return true;
                };
                picker->Button1Click();
                picker->accept();
            });
            dialog.BitBtn3Click();
        },
        true);
    EXPECT_EQ(own, QSize(3200, 2400));
    EXPECT_LE(held.width(), 1600);
    // Checks the 4:3 shape in whole numbers, without division: 1600 x 1200, for instance, gives
    // 4800 on both sides.
    EXPECT_EQ(held.width() * 3, held.height() * 4);
    EXPECT_EQ(pickerLayer, QSize(3200, 2400));
    EXPECT_TRUE(Near(pickerCentre, Qt::green)) << std::hex << pickerCentre;
    EXPECT_EQ(w.document.Layer(1).Caption, QStringLiteral("Photo #2"));
    EXPECT_NEAR(w.document.Sprinkles(1).ZoomX, 0.25, 0.001);
    EXPECT_NEAR(w.document.Sprinkles(1).ZoomY, 0.5, 0.001);
}

TEST(ClassicSprinkleDialog, APhotoStoredSidewaysIsPreviewedUpright)
{
    // A portrait photo of 240 x 320 as cameras held each way store it; picked
    // as the layer, the preview, the picker and the layer's size show it as
    // the album does.
    for (const int orientation : {1, 6, 8}) {
        SCOPED_TRACE(orientation);
        AlbumPhotos photos;
        Photos[1].Photo = MakeQuadrantTestJpeg(240, 320, orientation);
        ASSERT_FALSE(Photos[1].Photo.isEmpty());
        // Width and Height describe the picture as stored. Orientations 6 and 8 are quarter turns,
        // so the upright 240 x 320 photo lies in the file as 320 x 240; orientation 1 is stored as
        // seen.
        Photos[1].Width = orientation == 1 ? 240 : 320;
        Photos[1].Height = orientation == 1 ? 320 : 240;
        WizardWithLayer w;
        QString held, previewed, picked;
        QSize size;
        ChangeClassically(
            w,
            [&](TForm37& dialog) {
                ScriptedDialogs dialogs;
                dialog.ListView1->setCurrentRow(RowOf(dialog.ListView1, QStringLiteral("Photo #2")));
                const QImage picture = dialog.PictureBmp.Image();
                // The four quadrants have different colours, so a turned picture lists them in
                // another order, which a check of the size alone could miss.
                held = QuadrantColours(picture, picture.rect());
                const QImage shown = dialog.ScrollBox1->pixmap().toImage();
                // The preview may have a border around the picture, so the quadrants are taken
                // within the coloured part only.
                previewed = QuadrantColours(shown, ColourfulBox(shown));
                size = dialog.Model.PictureSize;
                dialogs.Queue([&](QDialog& d) {
                    auto* picker = qobject_cast<TForm22*>(&d);
                    ASSERT_NE(picker, nullptr);
                    ASSERT_GE(picker->kdImg1->LayersCount, 2);
                    const QImage layer = picker->kdImg1->Layers[1].Bitmap->Image();
                    picked = QuadrantColours(layer, layer.rect());
                    // The picker is only looked at, so it is rejected, and the dialog is cancelled
                    // as well; no size is changed on the way.
                    picker->reject();
                });
                dialog.BitBtn3Click();
            },
            false);
        EXPECT_EQ(held.toStdString(), "red, blue, green, yellow");
        EXPECT_EQ(previewed.toStdString(), "red, blue, green, yellow");
        EXPECT_EQ(picked.toStdString(), "red, blue, green, yellow");
        EXPECT_EQ(size, QSize(240, 320));
    }
}
