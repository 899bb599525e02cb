// The enhanced album document: layers with their list rows, the playback list
// texts, media layers as the scene builders add them, the clipboard block,
// scene tables and the undo of a failed operation.
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedTables.h"
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/Settings.h"
#include "tests/TestSupport.h"
#include "tests/platform/PictureFixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Copies the record's raw memory, so one comparison covers all its fields at once. The bytes are a
// deep copy and keep their value when the record changes later.
QByteArray RecordBytes(const TSprinkleRcd& r)
{
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

// A layer with its texts filled in and only ShowCount and Alpha set in the record; the other
// fields keep the defaults of TSprinkleEntry. The memo is not empty, so that a test can see
// whether an operation drops it.
TSprinkleEntry PlainEntry(const QString& caption)
{
    TSprinkleEntry e;
    e.Caption = caption;
    e.ShowTimeText = TimingText(0);
    e.HideTimeText = TimingText(1);
    e.Memo = QStringLiteral("memo");
    e.Rcd.ShowCount = 1;
    e.Rcd.Alpha = 100;
    return e;
}

// The encoding follows format, not the extension of path, so a test is free to choose odd
// spellings such as ".JPEG" or ".PNG". False when the image could not be saved.
bool WritePicture(const QString& path, int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(Qt::red);
    return image.save(path, format);
}

// Gives each test its own folders, a document of three photos and a context whose callbacks answer
// from fixed values, so that no album has to be loaded. Tests may change single context fields,
// since gtest builds a new fixture object for each test.
class MediaLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("medialayer"));
        // Both folders end in a slash because paths are made by plain concatenation, as in
        // settingsFolder + "errpic.bmp".
        programFolder = dir + QStringLiteral("/program/");
        settingsFolder = dir + QStringLiteral("/settings/");
        QDir().mkpath(programFolder + QStringLiteral("Embellishment/Sub"));
        QDir().mkpath(settingsFolder);
        context.ProgramFolder = programFolder;
        context.SettingsFolder = settingsFolder;
        context.SceneWindowWidth = 800;
        context.SceneWindowHeight = 600;
        // Against the 800 x 600 scene window, photo 0 is larger both ways, photo 1 fits inside and
        // photo 2 is too high only. Other numbers give an invalid size, as for a photo that does
        // not exist.
        context.PhotoSize = [](int photo) {
            switch (photo) {
            case 0: return QSize(1600, 800);
            case 1: return QSize(640, 480);
            case 2: return QSize(600, 1200);
            default: return QSize();
            }
        };
        // The colour tells photo 0 (blue) from the others; all other numbers give green, those
        // outside the album too.
        context.PhotoThumbnail = [](int photo) {
            QImage thumb(64, 48, QImage::Format_RGB888);
            thumb.fill(photo == 0 ? Qt::blue : Qt::green);
            return thumb;
        };
        // Three captions, to match the three photos PhotoSize knows.
        document.SetPhotos({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    }

    QString dir;
    QString programFolder;
    QString settingsFolder;
    // Handed to the document with each call, so a field changed between two calls takes effect at
    // the next one.
    TMediaLayerContext context;
    TEnhancedDocument document;
};

} // namespace

// Covers how the list texts turn into numbers: what is accepted, what falls back to a default, and
// which texts are written back corrected.
TEST(EnhancedDocument, PlaybackTextsReadAsTheirReadersExpect)
{
    struct DurationCase {
        const char* Text;
        int Ms;
    };
    // Whole seconds become milliseconds; a text without a number gives 0 and is no error.
    for (const DurationCase& c : {DurationCase{"5 s", 5000}, {"12 s", 12000}, {"1000 s", 1000000}, {"s", 0}, {"", 0}})
        EXPECT_EQ(PlaybackDurationMs(QString::fromLatin1(c.Text)), c.Ms) << c.Text;

    struct EffectCase {
        const char* Text;
        int Index;
    };
    // Only the exact spelling "Effect N" with N from 1 to 556 counts. A number past the end, a
    // leading zero or a small first letter all give 0, the index of "Random".
    for (const EffectCase& c : {EffectCase{"Random", 0}, {"Effect 1", 1}, {"Effect 556", 556}, {"Effect 557", 0},
                                {"Effect 01", 0}, {"effect 3", 0}, {"", 0}})
        EXPECT_EQ(PlaybackEffectIndex(QString::fromLatin1(c.Text)), c.Index) << c.Text;
    const QStringList effects = PlaybackEffectList();
    // "Random" at index 0 and 556 effects after it, so a text's position in the list is its effect
    // index.
    ASSERT_EQ(effects.size(), 557);
    EXPECT_EQ(effects.indexOf(QStringLiteral("Effect 42")), 42);

    struct TimeCase {
        const char* Text;
        int Ms;
        const char* TextAfter;
    };
    // A text that can't be read gives 1500 ms. Only " s", a unit whose number was left out, is
    // also rewritten, to "1.5 s"; "2" or "x s" keep their text although 1500 is used for them.
    for (const TimeCase& c : {TimeCase{"1.5 s", 1500, "1.5 s"}, {"3 s", 3000, "3 s"}, {"0.25 s", 250, "0.25 s"},
                              {" s", 1500, "1.5 s"}, {"2", 1500, "2"}, {"x s", 1500, "x s"},
                              {"1.2.3 s", 1500, "1.2.3 s"}}) {
        // Needs to be a variable of its own, since PlaybackEffectTimeMs may rewrite the text it is
        // given.
        QString text = QString::fromLatin1(c.Text);
        EXPECT_EQ(PlaybackEffectTimeMs(text), c.Ms) << c.Text;
        EXPECT_EQ(text, QString::fromLatin1(c.TextAfter));
    }
    // HideEffect is left alone, so it must read as 0, and HideTM holds the one text that gets
    // corrected.
    TPlaybackRow row;
    row.Duration = QStringLiteral("7 s");
    row.ShowEffect = QStringLiteral("Effect 12");
    row.HideTM = QStringLiteral(" s");
    row.ShowTM = QStringLiteral("2.25 s");
    row.Scaling = QStringLiteral("50%");
    const TPlaybackValues values = ReadPlaybackRow(row);
    EXPECT_EQ(values.DurationMs, 7000);
    EXPECT_EQ(values.ShowEffect, 12);
    EXPECT_EQ(values.HideEffect, 0);
    EXPECT_EQ(values.ShowTMMs, 2250);
    EXPECT_EQ(values.HideTMMs, 1500);
    // Reading a row is not free of side effects: the corrected time text goes back into the row
    // that was passed in.
    EXPECT_EQ(row.HideTM, QStringLiteral("1.5 s"));
    EXPECT_EQ(values.Scaling, 50);
    // The percentage is taken as it stands; neither 0 nor a value above 100 is pulled into a
    // range.
    EXPECT_EQ(PlaybackScaling(QStringLiteral("150%")), 150);
    EXPECT_EQ(PlaybackScaling(QStringLiteral("0%")), 0);

    struct SecondsCase {
        int Ms;
        const char* Text;
    };
    // Trailing zeros are dropped (3000 gives "3", not "3.0"), and a large value is written out in
    // full, without an exponent.
    for (const SecondsCase& c : {SecondsCase{1500, "1.5"}, {3000, "3"}, {250, "0.25"}, {100000000, "100000"}})
        EXPECT_EQ(SecondsText(c.Ms), QString::fromLatin1(c.Text)) << c.Ms;
}

TEST(EnhancedDocument, PhotoRowsStartWithTheirDefaultTexts)
{
    TEnhancedDocument document;
    // Starts with six photos and a lock on the last one, so that the shorter list set next would
    // show a lock left over from the longer one.
    document.SetPhotos(QStringList(6, QStringLiteral("x")));
    document.SetPhotoLock(5, true);
    document.SetPhotos({QStringLiteral("one"), QStringLiteral("two")});
    ASSERT_EQ(document.PhotoCount(), 2);
    const TPlaybackRow& row = document.LV1[1];
    EXPECT_EQ(row.Caption, QStringLiteral("two"));
    const QStringList expected = {"5 s", "Random", "Random", "1.5 s", "1.5 s", "100%"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(row.SubItem(i), expected[i]) << i;
    EXPECT_EQ(document.LV3[0].Mask, QStringLiteral("No mask"));
    // The per-photo tables follow the number of photos, so they are two long after the second
    // SetPhotos.
    EXPECT_EQ(document.PhotoUsedByScene.size(), 2u);
    // Photo 5 is now past the end of the list; asking about it is allowed and gives false.
    EXPECT_FALSE(document.PhotoLocked(5));
    // Fits two general entries followed by an appear and a disappear entry for each photo: 2 + 2 *
    // 2 = 6.
    EXPECT_EQ(document.TimingList().size(), 6);

    // The file is split into a caption with the name and a path that keeps its trailing slash;
    // MusicFile gives the whole again.
    TMusicRow music = MusicRowForFile(QStringLiteral("/music/dir/song.mp3"), QStringLiteral("/l/song.lrc"));
    EXPECT_EQ(music.Caption, QStringLiteral("song.mp3"));
    EXPECT_EQ(music.Path, QStringLiteral("/music/dir/"));
    EXPECT_EQ(music.MusicFile(), QStringLiteral("/music/dir/song.mp3"));
}

// Deletes from the end, from the middle and out of range, checking each time that captions and
// records still belong together.
TEST(EnhancedDocument, LayersAndRowsMoveTogether)
{
    TEnhancedDocument document;
    for (const char* caption : {"a.png", "b.png", "c.png"}) {
        TSprinkleEntry e = PlainEntry(QString::fromLatin1(caption));
        // Marks the record with the first letter of its caption, so a record that lands beside the
        // wrong row is noticed.
        e.Rcd.Size = static_cast<int>(caption[0]);
        ASSERT_TRUE(document.AddLayer(e));
    }
    for (const char* caption : {"d.png", "e.png"})
        ASSERT_TRUE(document.AddLayer(PlainEntry(QString::fromLatin1(caption))));
    // The higher number goes first: deleting 4 before 5 would move the last layer down and leave
    // no layer 5 to delete.
    document.DeleteLayer(5);
    document.DeleteLayer(4);
    EXPECT_EQ(document.Sprinkles(3).Size, 'c');
    // Takes out "b.png", so "c.png" moves from layer 3 to layer 2 with its record.
    document.DeleteLayer(2);
    ASSERT_EQ(document.SprinkleCount(), 2);
    // Layers() counts from 0 while Sprinkles(n) and Layer(n) count from 1, so Layers()[1] and
    // Sprinkles(2) are the same layer.
    EXPECT_EQ(document.Layers()[1].Caption, QStringLiteral("c.png"));
    EXPECT_EQ(document.Sprinkles(2).Size, 'c');
    // With two layers left, 0 and 3 lie just outside the valid numbers 1 to 2, and deleting them
    // changes nothing.
    document.DeleteLayer(0);
    document.DeleteLayer(3);
    EXPECT_EQ(document.SprinkleCount(), 2);
    document.ClearLayers();
    EXPECT_EQ(document.SprinkleCount(), 0);
}

// Two kinds of limit are at work: CanAddLayer refuses from the count it is given, while AddLayer
// itself goes on until SprinkleMax.
TEST(EnhancedDocument, LayerLimitsRefuseWithTheCount)
{
    TEnhancedDocument document;
    for (int i = 0; i < 3600; ++i)
        ASSERT_TRUE(document.AddLayer(TSprinkleEntry{}));
    QString warning;
    // The same 3600 layers are still few enough for an embellishment but already too many for a
    // particle; one more layer and the embellishment is refused as well.
    EXPECT_TRUE(document.CanAddLayer(SprinkleAddRefuseFrom, &warning));
    EXPECT_FALSE(document.CanAddLayer(ParticleAddRefuseFrom, &warning));
    EXPECT_EQ(warning, QStringLiteral("Number of excessive embellishment (now 3600)."));
    ASSERT_TRUE(document.AddLayer(TSprinkleEntry{}));
    EXPECT_FALSE(document.CanAddLayer(SprinkleAddRefuseFrom, &warning));
    EXPECT_EQ(warning, QStringLiteral("Number of excessive embellishment (now 3601)."));

    // Scenes may fill every slot, and no further.
    while (document.SprinkleCount() < SprinkleMax)
        ASSERT_TRUE(document.AddLayer(TSprinkleEntry{}));
    EXPECT_FALSE(document.AddLayer(TSprinkleEntry{}));
    TMediaLayerContext context;
    // 0 stands for "not added". It can't be mistaken for a layer, because layer numbers start at
    // 1.
    EXPECT_EQ(document.AddMediaLayer(context, QStringLiteral("pho0"), 0, 0, 1, 0, QString()), 0);
    EXPECT_EQ(document.SprinkleCount(), SprinkleMax);
}

// An album photo is named by "pho" and its index from 0. Its size comes from the context's
// PhotoSize, and the layer is added even when there is no such photo.
TEST_F(MediaLayerTest, AlbumPhotoLayersLargerThanTheSceneWindowCoverIt)
{
    struct PhotoCase {
        int Photo;
        int W;
        int H;
    };
    // A photo exceeding the window in either direction is scaled by the larger of the two ratios,
    // so that it covers it. Photo 0: max(800/1600, 600/800) = 0.75 gives 1200 x 600. Photo 2:
    // max(800/600, 600/1200) = 4/3 gives 800 x 1600, so it is even enlarged. Photo 1 fits and
    // stays as it is; photo 7 has no size and gives 0 x 0.
    for (const PhotoCase& c : {PhotoCase{0, 1200, 600}, {1, 640, 480}, {2, 800, 1600}, {7, 0, 0}}) {
        const int n = document.AddMediaLayer(context, QStringLiteral("pho") + QString::number(c.Photo), 2, 1000, 7,
                                             1000, QStringLiteral("scene"));
        ASSERT_EQ(n, document.SprinkleCount());
        const TSprinkleEntry& e = document.Layer(n);
        EXPECT_EQ(e.Rcd.ImgW, c.W) << c.Photo;
        EXPECT_EQ(e.Rcd.ImgH, c.H) << c.Photo;
        EXPECT_EQ(e.Rcd.Ext.Get(), QStringLiteral(".PHO"));
        // The picture lies in the album and not in a file, so there is no file size to record.
        EXPECT_EQ(e.Rcd.Size, 0);
        EXPECT_EQ(e.Rcd.PhotoID, c.Photo);
        // Captions count photos from 1, PhotoID from 0.
        EXPECT_EQ(e.Caption, QStringLiteral("Photo #") + QString::number(c.Photo + 1));
        // Timings of photos fit 2 + 2 * photo for appearing and one more for disappearing: 2 is
        // the first photo appearing, and 7 = 2 + 2 * 2 + 1 the third one disappearing.
        EXPECT_EQ(e.ShowTimeText, QStringLiteral("When the 1th photo appear"));
        EXPECT_EQ(e.HideTimeText, QStringLiteral("When the 3th photo disappear"));
        EXPECT_EQ(e.Memo, QStringLiteral("scene"));
        EXPECT_EQ(e.Icon.size(), QSize(LayerIconSize, LayerIconSize));
    }
    // The 64 x 48 thumbnail keeps its shape in the square icon, so the picture is blue near the
    // top while the rows near the bottom stay white.
    EXPECT_EQ(document.Layer(1).Icon.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(document.Layer(1).Icon.pixelColor(5, 30), QColor(Qt::white));
}

// Compares the whole record with one built by hand, so a default that changes, or a field newly
// set, fails here.
TEST_F(MediaLayerTest, FileLayersTakeTheSceneDefaults)
{
    const QString picture = programFolder + QStringLiteral("Embellishment/Sub/star_m2.PNG");
    ASSERT_TRUE(WritePicture(picture, 40, 30, "PNG"));
    // A show time of -1 asks for a custom time, taken from the 2500 ms after it; the hide time of
    // 0 means the start of playing.
    const int n = document.AddMediaLayer(context, picture, -1, 2500, 0, 0, QStringLiteral("Frame"));
    ASSERT_EQ(n, 1);
    const TSprinkleRcd& r = document.Sprinkles(1);
    // Value-initialised, so a field not named below is expected to keep its default.
    TSprinkleRcd expected{};
    expected.Size = static_cast<int>(QFile(picture).size());
    // The record holds the extension in small letters, though the file is named ".PNG"; the
    // caption checked below keeps the capitals.
    expected.Ext.Set(QStringLiteral(".png"));
    expected.ShowCount = 1;
    expected.ShowTime = TimingCustom;
    expected.ShowTimeValue = 2500;
    expected.HideTime = TimingAtStart;
    expected.ShowEff = 1;
    expected.HideEff = 1;
    expected.ShowEffTM = 1000;
    expected.HideEffTM = 1000;
    expected.ShowWithAlpha = 1;
    expected.HideWithAlpha = 1;
    expected.ImgW = 40;
    expected.ImgH = 30;
    expected.ImgTM = 1000;
    expected.SrcMode = GlSrcAlpha;
    expected.DstMode = GlOne;       // "_m2." draws additively
    expected.Alpha = 100;
    expected.ZoomX = 1.0f;
    expected.ZoomY = 1.0f;
    expected.FromScene = 1;
    // Compared as hex, so that a failure prints digits in which the differing offset can be found.
    EXPECT_EQ(RecordBytes(r).toHex(), RecordBytes(expected).toHex());

    const TSprinkleEntry& e = document.Layer(1);
    // A file below the Embellishment folder is listed by its path from there; one elsewhere is
    // listed by its full path.
    EXPECT_EQ(e.Caption, QStringLiteral("Sub/star_m2.PNG"));
    EXPECT_EQ(e.ShowTimeText, QStringLiteral("Specify a custom time"));
    EXPECT_EQ(e.HideTimeText, QStringLiteral("When start playing"));
    // Listed by its own picture, as every picture is, not as a video.
    EXPECT_EQ(e.Icon.size(), QSize(LayerIconSize, LayerIconSize));
    EXPECT_NE(e.Icon, VideoLayerIcon());
}

// A layer's list picture is read at its size: a few hundred bytes announcing
// 16384 x 16383 pixels cost what the icon holds, whether photos are scaled
// automatically or not, and the layer keeps the picture's own size. An
// ordinary picture gives the icon of its whole decode, smoothly scaled.
TEST_F(MediaLayerTest, ALayersIconIsReadAtItsSize)
{
    const QString huge = dir + QStringLiteral("/huge.jpg");
    ASSERT_TRUE(WriteTestFile(huge, picturefixture::AnnouncingJpeg(16384, 16383)));
    const QString photo = dir + QStringLiteral("/photo.jpg");
    const QImage pattern = picturefixture::Pattern(640, 480);
    ASSERT_TRUE(pattern.save(photo, "JPEG", 95));
    // The reference icon: the picture decoded whole, then stretched to the square without keeping
    // its shape. It is brought to RGB888 so that both sides are compared in one format.
    const QImage before = QImage(photo)
                              .scaled(LayerIconSize, LayerIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB888);
    for (bool autoScale : {true, false}) {
        SCOPED_TRACE(autoScale ? "photos scaled automatically" : "photos kept whole");
        context.AutoScalePhoto = autoScale;
        // Layer numbers start at 1 again in each round, which the checks below rely on.
        document.ClearLayers();
        // When the peak can't be reset, it may stem from earlier work, so the difference would say
        // nothing and the memory check is left out.
        const bool measured = ResetPeakMemory();
        const double start = PeakMemoryMiB();
        ASSERT_EQ(document.AddMediaLayer(context, huge, 0, 0, 1, 0, QString()), 1);
        if (measured) {
            // Decoded at 3 bytes a pixel, 16384 x 16383 pixels take 805,257,216 bytes, just under
            // 768 MiB. The limit of 200 leaves room for the decoder yet is far below that.
            EXPECT_LT(PeakMemoryMiB() - start, 200.0) << "the whole picture would take 768 MB";
        }
        EXPECT_EQ(QSize(document.Sprinkles(1).ImgW, document.Sprinkles(1).ImgH), QSize(16384, 16383));
        EXPECT_EQ(document.Layer(1).Icon.size(), QSize(LayerIconSize, LayerIconSize));

        ASSERT_EQ(document.AddMediaLayer(context, photo, 0, 0, 1, 0, QString()), 2);
        EXPECT_EQ(QSize(document.Sprinkles(2).ImgW, document.Sprinkles(2).ImgH), QSize(640, 480));
        const QImage shown = document.Layer(2).Icon.convertToFormat(QImage::Format_RGB888);
        double squares = 0;
        for (int y = 0; y < LayerIconSize; ++y)
            for (int x = 0; x < LayerIconSize; ++x) {
                const QColor a = shown.pixelColor(x, y), b = before.pixelColor(x, y);
                for (int d : {a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue()})
                    squares += double(d) * d;
            }
        // The mean squared difference over all pixels and their three colour channels.
        const double mse = squares / (3.0 * LayerIconSize * LayerIconSize);
        // The peak signal-to-noise ratio in dB. At least 40 means a mean square of at most 255 *
        // 255 / 10000, about 6.5, or some 2.5 levels of 255. Equal pictures have no error to
        // divide by and count as 99.
        EXPECT_GE(mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse), 40.0);
    }
}

// One layer for each kind of file, in order, so the layer numbers 1 to 5 in the checks depend on
// the calls before them.
TEST_F(MediaLayerTest, MediaKindsSetTheirFields)
{
    const QString jpeg = dir + QStringLiteral("/Photo.JPEG");
    ASSERT_TRUE(WritePicture(jpeg, 50, 20, "JPEG"));
    const QString video = dir + QStringLiteral("/clip.mp4");
    // A hundred letters are no real video: the extension alone makes this a video layer, and
    // nothing has to decode it.
    ASSERT_TRUE(WriteTestFile(video, QByteArray(100, 'v')));
    const QString missing = dir + QStringLiteral("/gone.bmp");

    int infoCalls = 0;
    // Holds infoCalls by reference, so the callback may be called only while this test body runs.
    context.ActImageInfo = [&](const QString&, int& kind, int& w, int& h, int& delay) {
        ++infoCalls;
        kind = ImgTypeBmp;
        w = 10;
        h = 20;
        delay = 150;
    };
    // At 60 x 20 the file is wider than the 10 x 20 the callback reports, so a width of 10 in the
    // record shows that the callback's answer was used and not the file's own size.
    const QString strip = dir + QStringLiteral("/flower_10x20_150.bmp");
    ASSERT_TRUE(WritePicture(strip, 60, 20, "BMP"));

    ASSERT_EQ(document.AddMediaLayer(context, jpeg, 0, 0, 1, 0, QString()), 1);
    EXPECT_EQ(document.Sprinkles(1).Ext.Get(), QStringLiteral(".jpg"));
    EXPECT_EQ(document.Sprinkles(1).Size, static_cast<int>(QFile(jpeg).size()));
    EXPECT_EQ(QSize(document.Sprinkles(1).ImgW, document.Sprinkles(1).ImgH), QSize(50, 20));
    EXPECT_EQ(document.Layer(1).Caption, jpeg);
    // Not exactly 255, because JPEG is lossy.
    EXPECT_GE(document.Layer(1).Icon.pixelColor(16, 16).red(), 250);
    // The callback is not asked about a JPEG; the BMP below is the first file to reach it.
    EXPECT_EQ(infoCalls, 0);

    ASSERT_EQ(document.AddMediaLayer(context, strip, 0, 0, 1, 0, QString()), 2);
    EXPECT_EQ(infoCalls, 1);
    EXPECT_EQ(document.Sprinkles(2).ImgW, 10);
    EXPECT_EQ(document.Sprinkles(2).ImgTM, 150);

    ASSERT_EQ(document.AddMediaLayer(context, video, 0, 0, 1, 0, QString()), 3);
    EXPECT_EQ(document.Sprinkles(3).isVideo, 1);
    EXPECT_EQ(document.Sprinkles(3).VideoUrl.Get(), video);
    EXPECT_EQ(document.Sprinkles(3).Size, 100);
    EXPECT_EQ(document.Layer(3).Icon, VideoLayerIcon());

    // A missing file still gets its layer, with a size of 0, and later layers keep their numbers.
    ASSERT_EQ(document.AddMediaLayer(context, missing, 0, 0, 1, 0, QString()), 4);
    EXPECT_EQ(document.Sprinkles(4).Size, 0);
    EXPECT_EQ(document.Sprinkles(4).isVideo, 0);

    // A 3D scene file keeps the cut extension and shows its scene picture.
    const QString scene = dir + QStringLiteral("/cube.qz3ds");
    ASSERT_TRUE(WriteTestFile(scene, QByteArray(64, 's')));
    ASSERT_EQ(document.AddMediaLayer(context, scene, 0, 0, 1, 0, QString()), 5);
    EXPECT_EQ(document.Sprinkles(5).Ext.Get(), QStringLiteral(".qz3d"));
    EXPECT_EQ(document.Layer(5).Icon.size(), QSize(LayerIconSize, LayerIconSize));
    EXPECT_NE(document.Layer(5).Icon, VideoLayerIcon());
}

// A picture that can't be decoded still makes a layer; it takes its size from an error picture in
// the settings folder.
TEST_F(MediaLayerTest, UnreadablePicturesShowTheErrorPicture)
{
    context.AutoScalePhoto = false;
    const QString broken = dir + QStringLiteral("/broken.jpg");
    ASSERT_TRUE(WriteTestFile(broken, QByteArray("not a picture")));
    ASSERT_EQ(document.AddMediaLayer(context, broken, 0, 0, 1, 0, QString()), 1);
    EXPECT_EQ(QSize(document.Sprinkles(1).ImgW, document.Sprinkles(1).ImgH), QSize(400, 300));
    // The error picture is written as a file on first need, here 400 x 300 pixels.
    EXPECT_EQ(QImage(settingsFolder + QStringLiteral("errpic.bmp")).size(), QSize(400, 300));

    // A picture the user put there is taken as it is.
    ASSERT_TRUE(WritePicture(settingsFolder + QStringLiteral("errpic.jpg"), 64, 32, "JPEG"));
    // errpic.bmp from the first call is still there, so 64 x 32 shows that errpic.jpg is preferred
    // to it.
    ASSERT_EQ(document.AddMediaLayer(context, broken, 0, 0, 1, 0, QString()), 2);
    EXPECT_EQ(QSize(document.Sprinkles(2).ImgW, document.Sprinkles(2).ImgH), QSize(64, 32));
}

TEST_F(MediaLayerTest, RowsOfOneCaptionShareTheirPicture)
{
    const QString picture = programFolder + QStringLiteral("Embellishment/a.bmp");
    ASSERT_TRUE(WritePicture(picture, 8, 8, "BMP"));
    ASSERT_EQ(document.AddMediaLayer(context, picture, 0, 0, 1, 0, QString()), 1);
    ASSERT_EQ(document.AddMediaLayer(context, picture, 2, 0, 3, 0, QString()), 2);
    EXPECT_EQ(document.Layer(2).Caption, QStringLiteral("a.bmp"));
    // Equal cache keys mean that both icons share one set of pixels: the second row took over the
    // first one's picture instead of making its own.
    EXPECT_EQ(document.Layer(1).Icon.cacheKey(), document.Layer(2).Icon.cacheKey());
}

TEST(EnhancedDocument, TheAlbumContextReadsOnlyPhotosInUse)
{
    // Photos and PhotoCount are globals shared with other tests, so both are saved here and put
    // back at the end.
    const int savedCount = PhotoCount;
    // Must stay ahead of the first change: a failing ASSERT leaves the test at once, skipping the
    // lines that restore the globals.
    ASSERT_FALSE(Photos.empty());
    const TPhotoHeader1 saved = Photos[0];
    Photos[0].Width = 1024;
    Photos[0].Height = 768;
    PhotoCount = 1;
    const TMediaLayerContext context = AlbumMediaLayerContext(640, 480);
    EXPECT_EQ(context.PhotoSize(0), QSize(1024, 768));
    // PhotoCount decides which photos exist, not the length of Photos; 1 is the first index past
    // it.
    EXPECT_EQ(context.PhotoSize(1), QSize());
    EXPECT_EQ(context.PhotoSize(-1), QSize());
    EXPECT_TRUE(context.PhotoThumbnail(0).isNull());   // no JPEG bytes
    EXPECT_EQ(context.SceneWindowWidth, 640);
    Photos[0] = saved;
    PhotoCount = savedCount;
}

// Pins the layout of the block byte by byte, then reads it back.
TEST(SprinkleClipboard, BlockCarriesTheRowAndTheRecord)
{
    TSprinkleEntry entry = PlainEntry(QStringLiteral("stars/blue.png"));
    entry.ShowTimeText = QStringLiteral("When the 2th photo appear");
    entry.Rcd.StateCount = 12;
    // Twelve states with a mark in the last of them, index 11, so a record cut short would show.
    entry.Rcd.State[11]._Time = 700;
    entry.Rcd.MaskFile.Set(QStringLiteral("/m/mask.bmp"));
    const QByteArray block = SprinkleClipBytes(entry);
    // 640 bytes of head and texts, then the record, which therefore takes 4348 - 640 = 3708 bytes.
    // A change to the record's size changes the block and fails here.
    ASSERT_EQ(block.size(), 4348);
    EXPECT_EQ(block.left(4), QByteArray("TSZQ"));
    // A text is stored with its length in front: 0x0e is 14, the length of "stars/blue.png".
    EXPECT_EQ(block.mid(4, 15), QByteArray("\x0estars/blue.png"));
    // The caption takes 1 + 255 bytes from 4, and the two time texts 1 + 60 each from 260 and 321,
    // which ends at 382. From there to the record all is zero, although the entry has a memo.
    EXPECT_EQ(block.mid(382, 258), QByteArray(258, '\0'));
    EXPECT_EQ(block.mid(640), RecordBytes(entry.Rcd));

    TSprinkleEntry back;
    ASSERT_TRUE(SprinkleFromClipBytes(block, back));
    EXPECT_EQ(back.Caption, entry.Caption);
    EXPECT_EQ(back.ShowTimeText, entry.ShowTimeText);
    EXPECT_EQ(back.HideTimeText, entry.HideTimeText);
    // The memo does not travel with the block.
    EXPECT_TRUE(back.Memo.isEmpty());
    EXPECT_EQ(RecordBytes(back.Rcd), RecordBytes(entry.Rcd));
}

// Texts too long for their fields are shortened without an error.
TEST(SprinkleClipboard, LongTextsAreCutToTheirFields)
{
    TSprinkleEntry entry = PlainEntry(QString(300, QLatin1Char('c')));
    entry.ShowTimeText = QString(70, QLatin1Char('t'));
    // The limit counts bytes, not characters: 40 characters make 80 bytes, of which 60 fit, and so
    // 30 whole characters remain.
    entry.HideTimeText = QString(40, QChar(0x4E2D));   // two bytes each in the album code page
    TSprinkleEntry back;
    ASSERT_TRUE(SprinkleFromClipBytes(SprinkleClipBytes(entry), back));
    EXPECT_EQ(back.Caption, QString(255, QLatin1Char('c')));
    EXPECT_EQ(back.ShowTimeText, QString(60, QLatin1Char('t')));
    EXPECT_EQ(back.HideTimeText, QString(30, QChar(0x4E2D)));
}

TEST(SprinkleClipboard, BadBlocksAreRefusedAndCountsKeptToTheRecord)
{
    const QByteArray good = SprinkleClipBytes(PlainEntry(QStringLiteral("a.png")));
    QByteArray otherMagic = good;
    otherMagic[0] = 'X';
    TSprinkleEntry back;
    // An empty block, one a single byte short, one with a wrong first letter, and one of full
    // length holding only 0xff.
    for (const QByteArray& bad : {QByteArray(), good.left(4347), otherMagic, QByteArray(4348, '\xff')}) {
        QString error;
        EXPECT_FALSE(SprinkleFromClipBytes(bad, back, &error)) << bad.size();
        EXPECT_FALSE(error.isEmpty());
    }
    // A clipboard may hand back a block rounded up: the bytes past it are ignored.
    ASSERT_TRUE(SprinkleFromClipBytes(good + QByteArray(1, '\0'), back));
    EXPECT_EQ(back.Caption, QStringLiteral("a.png"));

    struct CountCase {
        std::int32_t Stored;
        std::int32_t Kept;
    };
    // The count is held to 0 to 30, so that reading the states never runs past the record's table;
    // the block itself is still accepted.
    for (const CountCase& c : {CountCase{30, 30}, {31, 30}, {1000000, 30}, {-5, 0}}) {
        TSprinkleEntry entry = PlainEntry(QStringLiteral("a.png"));
        entry.Rcd.StateCount = c.Stored;
        ASSERT_TRUE(SprinkleFromClipBytes(SprinkleClipBytes(entry), back));
        EXPECT_EQ(back.Rcd.StateCount, c.Kept) << c.Stored;
    }

    // Garbled caption length bytes are clamped to the field.
    QByteArray garbled = good;
    garbled[4] = '\xff';
    // Byte 260 follows the 256 bytes of the caption field and is the length of the show time text:
    // it claims 255 bytes where the field has 60.
    garbled[260] = '\xff';
    ASSERT_TRUE(SprinkleFromClipBytes(garbled, back));
    EXPECT_LE(back.Caption.size(), 255);
}

// Copies three kinds of layer, an embellishment file, an album photo and an animation that does
// not exist on disk, and then tries the two ways a paste is refused.
TEST_F(MediaLayerTest, PasteAppendsTheLayerWithAFreshSizeAndNoMemo)
{
    const QString picture = programFolder + QStringLiteral("Embellishment/p.png");
    ASSERT_TRUE(WritePicture(picture, 16, 16, "PNG"));
    TSprinkleEntry file = PlainEntry(QStringLiteral("p.png"));
    // Deliberately wrong, so that the pasted layer shows whether the size was read from the file
    // again or copied along.
    file.Rcd.Size = 1;
    file.Rcd.FromScene = 1;
    ASSERT_TRUE(document.AddLayer(file));
    TSprinkleEntry photo = PlainEntry(QStringLiteral("Photo #5"));
    photo.Rcd.PhotoID = 4;
    photo.Rcd.Ext.Set(QStringLiteral(".PHO"));
    ASSERT_TRUE(document.AddLayer(photo));
    TSprinkleEntry anim = PlainEntry(dir + QStringLiteral("/a.bmpex"));
    ASSERT_TRUE(document.AddLayer(anim));

    for (int i = 1; i <= 3; ++i) {
        const int n = document.PasteLayerBlock(document.CopyLayerBlock(i), context);
        // Pasted layers go to the end: copies of 1, 2 and 3 become 4, 5 and 6.
        ASSERT_EQ(n, 3 + i);
        const TSprinkleEntry& copy = document.Layer(n);
        EXPECT_EQ(copy.Caption, document.Layer(i).Caption);
        EXPECT_EQ(copy.ShowTimeText, document.Layer(i).ShowTimeText);
        EXPECT_TRUE(copy.Memo.isEmpty());
        EXPECT_FALSE(copy.Icon.isNull()) << i;
    }
    EXPECT_EQ(document.Sprinkles(4).Size, static_cast<int>(QFile(picture).size()));
    EXPECT_EQ(document.Sprinkles(4).FromScene, 1);
    // The fifth photo of a three-photo album shows the second photo's picture.
    EXPECT_EQ(document.Sprinkles(5).PhotoID, 4);
    // Photo index 4 wraps round the three photos, 4 mod 3 = 1, while the PhotoID in the record
    // stays 4.
    EXPECT_EQ(document.Layer(5).Icon.pixelColor(5, 5), QColor(Qt::green));
    // There is no such file, so the fresh size is 0; the paste succeeds all the same.
    EXPECT_EQ(document.Sprinkles(6).Size, 0);

    // With the size made equal the two records must match byte for byte, so a paste changes
    // nothing else in the record.
    TSprinkleRcd sizeAside = document.Sprinkles(4);
    sizeAside.Size = document.Sprinkles(1).Size;
    EXPECT_EQ(RecordBytes(sizeAside), RecordBytes(document.Sprinkles(1)));

    QString error;
    EXPECT_EQ(document.PasteLayerBlock(QByteArray(100, 'x'), context, &error), 0);
    // A refused block leaves the document as it was.
    EXPECT_EQ(document.SprinkleCount(), 6);
    while (document.SprinkleCount() < SprinkleAddRefuseFrom)
        ASSERT_TRUE(document.AddLayer(TSprinkleEntry{}));
    // Pasting asks for the same limit as adding an embellishment does, and gives the same message.
    EXPECT_EQ(document.PasteLayerBlock(document.CopyLayerBlock(1), context, &error), 0);
    EXPECT_EQ(error, QStringLiteral("Number of excessive embellishment (now 3601)."));
}

// A scene adds one file and two events, its start at the first photo and its end at the last, and
// is refused whole when there is no room.
TEST(EnhancedDocument, ScenesRecordTheirFileAndTwoEventsUntilTheTablesAreFull)
{
    TEnhancedDocument document;
    document.SetPhotos({"a", "b", "c", "d"});
    ASSERT_TRUE(document.AddSceneFile(QStringLiteral("/tmp/s1.dat"), 1, 3, 21));
    ASSERT_EQ(document.SceneFileCount(), 1);
    ASSERT_EQ(document.SceneEventCount(), 2);
    const TSceneEventRcd& start = document.SceneEvents[0];
    const TSceneEventRcd& end = document.SceneEvents[1];
    EXPECT_EQ(start.Kind, SceneEventStart);
    EXPECT_EQ(start.PhotoIndex, 1);
    // Checks two flags at once: 1 means FirstPhoto is set and LastPhoto is not, and the 2 expected
    // of the end event means the reverse.
    EXPECT_EQ(start.FirstPhoto + start.LastPhoto * 2, 1);
    EXPECT_EQ(end.Kind, SceneEventEnd);
    EXPECT_EQ(end.PhotoIndex, 3);
    EXPECT_EQ(end.FirstPhoto + end.LastPhoto * 2, 2);
    // Events name their file by its index from 0.
    EXPECT_EQ(end.SceneFile, 0);
    EXPECT_EQ(end.SceneType, 21);

    // Goes on only while two more events fit, since a scene always needs both.
    while (document.SceneEventCount() + 2 <= SceneEventMax)
        ASSERT_TRUE(document.AddSceneFile(QStringLiteral("f"), 0, 0, 0) || document.SceneFileCount() == SceneFileMax);
    EXPECT_FALSE(document.AddSceneFile(QStringLiteral("g"), 0, 0, 0));
    EXPECT_LE(document.SceneEventCount(), SceneEventMax);
    EXPECT_LE(document.SceneFileCount(), SceneFileMax);
    // The refused file must not stay behind in the list without its events.
    EXPECT_FALSE(document.SceneFiles.contains(QStringLiteral("g")));

    document.MarkPhotosUsedByScene(2, 10);
    // The range 2 to 10 is cut to the four photos there are, which marks only photos 2 and 3.
    EXPECT_EQ(document.PhotoUsedByScene, (std::vector<std::uint8_t>{0, 0, 1, 1}));
}

// Each depth is a fixed value times its percentage.
TEST(EnhancedDocument, DepthsFollowTheirPercentages)
{
    TEnhancedDocument document;
    document.SetDepthPercents(100, 100, 100, 100, 100);
    EXPECT_FLOAT_EQ(document.Back3DValue, -0.5f);
    EXPECT_FLOAT_EQ(document.Scene3DValue, 0.13f);
    // 200% doubles the background's -0.5 to -1, 50% gives a photo -0.65, so -1.3 at 100%, and 0%
    // puts the embellishments at depth 0.
    document.SetDepthPercents(200, 50, 0, 100, 100);
    EXPECT_FLOAT_EQ(document.Back3DValue, -1.0f);
    EXPECT_FLOAT_EQ(document.Photo3DValue, -0.65f);
    EXPECT_FLOAT_EQ(document.Sprinkle3DValue, 0.0f);

    WriteRegInt(QString::fromLatin1(AppSection), QStringLiteral("Lrc3DValue"), 300);
    // Replaces all the depths, not just the stored one: the background returns from -1 to -0.5,
    // while 300% makes the lyrics' depth 0.3.
    document.LoadDepthPercents();
    EXPECT_FLOAT_EQ(document.Back3DValue, -0.5f);
    EXPECT_FLOAT_EQ(document.Lrc3DValue, 0.3f);
    // The setting outlives this document, so it is put back to 100 for whatever reads it next. The
    // checks above are EXPECTs, which let the test get here even when they fail.
    WriteRegInt(QString::fromLatin1(AppSection), QStringLiteral("Lrc3DValue"), 100);
}

// The guard holds the document's state from its construction and puts it back when it is
// destroyed, unless Keep was called before.
TEST_F(MediaLayerTest, AGuardPutsLayersRowsAndCaptionsBackUnlessKept)
{
    TSprinkleEntry first = PlainEntry(QStringLiteral("a.png"));
    first.Rcd.ZoomX = 1.0f;
    ASSERT_TRUE(document.AddLayer(first));
    document.Lv2.push_back(MusicRowForFile(QStringLiteral("/m/a.mp3")));
    // A copy of the bytes, not a reference, since the record itself is changed inside the guarded
    // scope.
    const QByteArray recordBefore = RecordBytes(document.Sprinkles(1));

    {
        // From here on each kind of content is changed once: layers, records, captions, photo
        // rows, masks, music, photo infos, scenes and locks.
        TEnhancedDocumentGuard guard(document);
        ASSERT_EQ(document.AddMediaLayer(context, QStringLiteral("pho1"), 0, 0, 1, 0, QStringLiteral("Trailer")), 2);
        document.Layer(1).Caption = QStringLiteral("~qzNewtmp.jpg");
        document.Sprinkles(1).ZoomX = 0.25f;
        document.Sprinkles(1).Ext.Set(QStringLiteral(".jpg"));
        document.LV1[0].Duration = QStringLiteral("9 s");
        document.LV3[2].Mask = QStringLiteral("Hidden");
        document.Lv2.clear();
        document.PhotoInfos.resize(3);
        ASSERT_TRUE(document.AddSceneFile(QStringLiteral("s.dat"), 0, 1, 0));
        document.PhotoSceneLock[1] = 1;
        // leaving the scope without Keep(), as a failed write does
    }
    EXPECT_EQ(document.SprinkleCount(), 1);
    EXPECT_EQ(document.Layer(1).Caption, QStringLiteral("a.png"));
    EXPECT_EQ(RecordBytes(document.Sprinkles(1)), recordBefore);
    EXPECT_EQ(document.LV1[0].Duration, QStringLiteral("5 s"));
    EXPECT_EQ(document.LV3[2].Mask, QStringLiteral("No mask"));
    ASSERT_EQ(document.Lv2.size(), 1u);
    EXPECT_TRUE(document.PhotoInfos.empty());
    EXPECT_EQ(document.SceneFileCount(), 0);
    EXPECT_FALSE(document.PhotoLocked(1));

    {
        TEnhancedDocumentGuard guard(document);
        document.Layer(1).Caption = QStringLiteral("kept.png");
        // After Keep the destructor leaves the changes in place.
        guard.Keep();
    }
    EXPECT_EQ(document.Layer(1).Caption, QStringLiteral("kept.png"));

    // The guard's work done by hand: a snapshot is independent of the document, so clearing the
    // layers does not empty it.
    const TEnhancedDocument::Snapshot snapshot = document.TakeSnapshot();
    document.ClearLayers();
    document.Restore(snapshot);
    EXPECT_EQ(document.SprinkleCount(), 1);
}
