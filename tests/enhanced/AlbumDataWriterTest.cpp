// The album data file: written from an album with every kind of media, put
// into a package, read back by the player stub and walked section by section,
// each piece checked by the program that reads it; and the failures that must
// leave the document as it was.
#include "enhanced/AlbumDataWriter.h"
#include "tests/enhanced/AlbumDataWalk.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"
#include "tests/media/VideoMusicTestSupport.h"

#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/Settings.h"
#include "enhanced/AlbumInfoHeader.h"
#include "enhanced/CaptionPicture.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedPackage.h"
#include "enhanced/MediaPreparation.h"
#include "enhanced/WizardSettings.h"
#include "media/QzvVideo.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/JpegInspection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <cstdio>
#include <jpeglib.h>

#include <gtest/gtest.h>

namespace {

TPhotoHeader1 EncodePhoto(int width, int height, const QString& name)
{
    return SolidAlbumPhoto(width, height, QColor(30, 120, 200), name);
}

// A layer of album photo (0-based) at half its size.
TSprinkleEntry HalfSizePhotoLayer(int photo)
{
    TSprinkleEntry layer;
    layer.Rcd = PlainSprinkleRcd(0);
    layer.Rcd.Ext.Set(QStringLiteral(".PHO"));
    layer.Rcd.PhotoID = photo;
    layer.Rcd.ZoomX = 0.5f;
    layer.Rcd.ZoomY = 0.5f;
    layer.Caption = QStringLiteral("Photo #%1").arg(photo + 1);
    return layer;
}

// ffmpeg decodes the whole picture.
bool Decodes(const QString& file)
{
    return RunProgram("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"}) == 0;
}

// Everything of the document a write may touch but must give back, as bytes
// (music rows whose file is gone stay removed after a successful write).
QByteArray DocumentState(const TEnhancedDocument& doc)
{
    QByteArray b;
    for (const TSprinkleEntry& layer : doc.Layers()) {
        b.append(reinterpret_cast<const char*>(&layer.Rcd), sizeof layer.Rcd);
        b.append((layer.Caption + '|' + layer.Memo + '|' + layer.ShowTimeText + '|' + layer.HideTimeText).toUtf8());
    }
    for (const TPlaybackRow& row : doc.LV1)
        for (int i = 0; i < 6; ++i)
            b.append(row.SubItem(i).toUtf8() + '|');
    for (const TMaskRow& row : doc.LV3)
        b.append(row.Mask.toUtf8() + '|');
    b.append(reinterpret_cast<const char*>(doc.PhotoInfos.data()),
             static_cast<qsizetype>(doc.PhotoInfos.size() * sizeof(TPhotoInfoRcd)));
    return b;
}

// A device in front of the data file that takes only so many bytes, as a full
// disk does.
class FullDisk : public QIODevice {
public:
    FullDisk(QIODevice& file, qint64 room) : file(file), room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 n = std::min(size, room);
        if (n <= 0)
            return -1;
        room -= n;
        return file.write(data, n);
    }

private:
    QIODevice& file;
    qint64 room;
};

class AlbumDataWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTestDir(QStringLiteral("albumdata"));
        program = dir + QStringLiteral("/program/");
        QDir().mkpath(program + QStringLiteral("Mask"));
        QDir().mkpath(program + QStringLiteral("Embellishment"));

        savedCount = PhotoCount;
        savedPhotos = Photos;
        if (Photos.size() < 3)
            Photos.resize(3);
        static const TPhotoHeader1 wide = EncodePhoto(4000, 3000, QString());
        static const TPhotoHeader1 tall = EncodePhoto(3000, 4000, QString());
        static const TPhotoHeader1 small = EncodePhoto(640, 480, QString());
        Photos[0] = wide;
        Photos[1] = tall;
        Photos[2] = small;
        const QStringList names = {QStringLiteral("Beach"), QStringLiteral("Tower"), QString()};
        for (int i = 0; i < 3; ++i)
            Photos[i].Name.Set(names[i]);
        PhotoCount = 3;
        doc.SetPhotos(names);

        // The page settings of an 800 x 600 window with a caption, photo
        // names, photo sounds and the 3D objects.
        settings.SpinEdit1 = 800;
        settings.SpinEdit2 = 600;
        settings.SpinEdit3 = 100;
        settings.Rb6 = false;
        settings.Ck12 = false;
        settings.Ck1 = true;
        settings.Edit1 = QStringLiteral("Summer 2026");
        settings.Ck13 = true;
        settings.CheckBox18 = true;
        settings.CheckBox8 = true;
    }
    void TearDown() override
    {
        PhotoCount = savedCount;
        Photos = savedPhotos;
    }

    QString Put(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir + '/' + name;
        EXPECT_TRUE(WriteTestFile(path, bytes));
        return path;
    }
    QString Picture(const QString& name, int w, int h, QColor color)
    {
        QImage image(w, h, QImage::Format_RGB888);
        image.fill(color);
        const QString path = dir + '/' + name;
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }
    TSprinkleEntry FileLayer(const QString& file)
    {
        TSprinkleEntry e;
        e.Rcd = PlainSprinkleRcd(0);
        e.Rcd.Ext.Set(LowerExtension(file));
        e.Rcd.Size = static_cast<std::int32_t>(QFileInfo(file).size());
        e.Caption = file;
        return e;
    }

    // The album of every media kind: a masked picture layer, a video layer,
    // the same picture again, a layer whose file is gone; a photo mask; music
    // with lyrics and a music row whose file is gone; a photo sound; a scene file.
    void FullAlbum()
    {
        mask = Picture(QStringLiteral("program/Mask/heart.bmp"), 100, 80, Qt::white);
        doc.LV3[1].Mask = QStringLiteral("heart");
        picture = Picture(QStringLiteral("star.bmp"), 120, 90, Qt::yellow);
        layerMask = Picture(QStringLiteral("star-mask.bmp"), 120, 90, Qt::gray);
        TSprinkleEntry masked = FileLayer(picture);
        masked.Rcd.UseMask = 1;
        masked.Rcd.MaskFile.Set(layerMask);
        ASSERT_TRUE(doc.AddLayer(masked));
        video = dir + QStringLiteral("/clip.avi");
        ASSERT_TRUE(MakeWithFFmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2", "-c:v", "mpeg4",
                                    "-q:v", "5"},
                                   video));
        TSprinkleEntry clip = FileLayer(video);
        clip.Rcd.isVideo = 1;
        clip.Rcd.VideoUrl.Set(video);
        ASSERT_TRUE(doc.AddLayer(clip));
        ASSERT_TRUE(doc.AddLayer(masked));
        ASSERT_TRUE(doc.AddLayer(FileLayer(dir + QStringLiteral("/gone.bmp"))));

        QByteArray song;
        for (int i = 0; i < 50000; ++i)
            song.append(static_cast<char>(i * 31));
        music = Put(QStringLiteral("song.mp3"), song);
        lyrics = Put(QStringLiteral("song.lrc"), "[00:01.00]La la la\r\n");
        doc.Lv2.push_back(MusicRowForFile(music, lyrics));
        doc.Lv2.push_back(MusicRowForFile(dir + QStringLiteral("/gone.mp3")));

        sound = Put(QStringLiteral("voice.wav"), QByteArray("0123456789RIFF....WAVEfmt sound bytes"));
        Photos[1].HasSound = true;
        Photos[1].SoundFile = sound;
        Photos[1].SoundOffset = 10;
        Photos[1].SoundSize = 27;

        scene = Put(QStringLiteral("scene.qz3d"), QByteArray(3000, 's'));
        ASSERT_TRUE(doc.AddSceneFile(scene, 0, 2, 0));
    }

    TAlbumDataWriter Writer()
    {
        TAlbumDataWriter writer(doc, settings);
        writer.ProgramFolder = program;
        writer.Screen = QSize(1920, 1080);
        return writer;
    }

    QString dir, program, mask, picture, layerMask, video, music, lyrics, sound, scene;
    TEnhancedDocument doc;
    TWizardSettings settings;
    int savedCount = 0;
    std::vector<TPhotoHeader1> savedPhotos;
};

QByteArray Bytes(const QByteArray& file, const albumdata::Span& span)
{
    return file.mid(static_cast<qsizetype>(span.Offset), static_cast<qsizetype>(span.Size));
}

// The album data file dat as the video export leaves it (trailer with offset
// 0), walked in the given mode.
::testing::AssertionResult WalkDataFile(const QString& dat, albumdata::WriteMode mode, QByteArray& file,
                                        albumdata::Sections& s)
{
    file = ReadTestFile(dat);
    const std::uint32_t trailer[2] = {0, static_cast<std::uint32_t>(file.size() + 8)};
    file.append(reinterpret_cast<const char*>(trailer), 8);
    return WalkAlbumBytes(file, mode, s);
}

TEST_F(AlbumDataWriterTest, PackageOfEveryMediaKindIsReadBackSectionBySection)
{
    REQUIRE_FFMPEG();
    FullAlbum();
    // A picture of an earlier write under the name of the first photo text:
    // the write makes its own and never stores this one.
    const QString stale = PhotoTextPictureName(5);
    ASSERT_TRUE(WriteTestFile(stale, QByteArray(5000, 'x')));
    const QByteArray before = DocumentState(doc);

    TAlbumDataWriter writer = Writer();
    const QString dat = dir + QStringLiteral("/~album.dat");
    ASSERT_TRUE(writer.SaveAlbumInfo(dat, 0)) << writer.ErrorText.toStdString();
    EXPECT_EQ(DocumentState(doc), before) << "the document comes back as the user left it";
    ASSERT_EQ(doc.Lv2.size(), 1u) << "the music row whose file is gone stays removed";
    EXPECT_TRUE(writer.Warnings.contains(MusicLeftOutText(dir + QStringLiteral("/gone.mp3"))))
        << "and the user is told: " << writer.Warnings.join(" | ").toStdString();
    EXPECT_EQ(AlbumHeader.Title.Get(), QStringLiteral("Summer 2026"));

    // Packaged, and the player reads its own file.
    TEnhancedExePackage package;
    const QString exe = dir + QStringLiteral("/album.exe");
    ASSERT_TRUE(package.MakeExe(exe, QString(), dat)) << package.ErrorText.toStdString();
    QByteArray out;
    ASSERT_EQ(RunProgram(exe, {QStringLiteral("--check")}, &out), 0) << out.toStdString();
    for (const char* line : {"Album: Summer 2026\n", "Photos: 3\n", "Masks: 1\n", "Music: 1\n", "Lyrics: 1\n",
                             "Layers: 8\n", "Layer media: 6\n", "Thumbnails: 3\n", "Scene files: 1\n",
                             "Package: good"})
        EXPECT_TRUE(out.contains(line)) << line << " in " << out.toStdString();

    // The walker over the package.
    const QByteArray file = ReadTestFile(exe);
    albumdata::Sections s;
    ASSERT_TRUE(WalkAlbumBytes(file, albumdata::WriteMode::Package, s));

    const auto probe = [&](const albumdata::Span& span, const QString& name) {
        const QString path = Put(name, Bytes(file, span));
        EXPECT_TRUE(Decodes(path)) << name.toStdString();
        return ProbedPicture(path);
    };
    // Photos at the fitted size, thumbnails 128 on the longer side.
    ASSERT_EQ(s.Photos.size(), 3u);
    const char* photoSizes[] = {"mjpeg,800,600", "mjpeg,450,600", "mjpeg,640,480"};
    const char* thumbSizes[] = {"mjpeg,128,96", "mjpeg,96,128", "mjpeg,128,96"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(probe(s.Photos[i], QString("photo%1.jpg").arg(i)), photoSizes[i]);
        EXPECT_EQ(probe(s.Thumbnails[i], QString("thumb%1.jpg").arg(i)), thumbSizes[i]);
    }
    TPhotoInfoRcd second{};
    std::memcpy(&second, file.constData() + s.PhotoTable.Offset + sizeof second, sizeof second);
    EXPECT_EQ(second.MaskIndex, 0);
    EXPECT_EQ(second.JpegSize, s.Photos[1].Size);
    EXPECT_EQ(second.Duration, 5000);
    EXPECT_EQ(second.ShowEnd, 6500);

    // The caption picture and the mask.
    EXPECT_TRUE(probe(s.Caption, QStringLiteral("caption.bmp")).startsWith(QLatin1String("bmp,")));
    ASSERT_EQ(s.Masks.size(), 1u);
    EXPECT_EQ(probe(s.Masks[0], QStringLiteral("mask.bmp")), "bmp,100,80");
    EXPECT_EQ(Bytes(file, s.Masks[0]), ReadTestFile(mask));

    // Music and lyrics byte for byte; the scene file too.
    ASSERT_EQ(s.Music.size(), 1u);
    EXPECT_EQ(Bytes(file, s.Music[0].Music), ReadTestFile(music));
    EXPECT_EQ(Bytes(file, s.Music[0].Lyrics), ReadTestFile(lyrics));
    ASSERT_EQ(s.SceneFiles.size(), 1u);
    EXPECT_EQ(Bytes(file, s.SceneFiles[0]), ReadTestFile(scene));

    // The layers: the list's four, the photo sound, three photo names.
    ASSERT_EQ(s.Layers.size(), 8u);
    EXPECT_EQ(Bytes(file, s.Layers[0].Media), ReadTestFile(picture));
    EXPECT_EQ(Bytes(file, s.Layers[0].Mask), ReadTestFile(layerMask));

    const TSprinkleRcd clip = LayerRecord(file, s, 1);
    EXPECT_EQ(clip.Ext.Get(), QStringLiteral(".qzv"));
    EXPECT_EQ(clip.PhotoID, -10);
    const QString qzvFile = Put(QStringLiteral("clip.qzv"), Bytes(file, s.Layers[1].Media));
    TqzZipVideo qzv;
    ASSERT_TRUE(qzv.OpenVideo(qzvFile));
    qzv.BuildIndex();
    EXPECT_EQ(qzv.Fps, LayerVideoFps);
    EXPECT_GT(qzv.FrameCount, 0);
    EXPECT_LE(qzv.FrameCount, LayerVideoMaxFrames);

    const TSprinkleRcd shared = LayerRecord(file, s, 2);
    EXPECT_EQ(shared.Size, 0);
    EXPECT_EQ(shared.PhotoID, 0) << "the same picture is stored once";
    const TSprinkleRcd gone = LayerRecord(file, s, 3);
    EXPECT_EQ(gone.Size, 0);
    EXPECT_EQ(gone.PhotoID, -1);

    const TSprinkleRcd voice = LayerRecord(file, s, 4);
    EXPECT_EQ(voice.Ext.Get(), QStringLiteral(".wav"));
    EXPECT_EQ(voice.ShowTime, 4);
    EXPECT_EQ(Bytes(file, s.Layers[4].Media), ReadTestFile(sound).mid(10, 27));

    for (int p = 0; p < 3; ++p) {
        const TSprinkleRcd name = LayerRecord(file, s, 5 + p);
        EXPECT_EQ(name.Ext.Get(), QStringLiteral(".bmp"));
        EXPECT_EQ(name.ShowTime, 2 + 2 * p);
        EXPECT_EQ(name.HideTime, 3 + 2 * p);
        EXPECT_EQ(name.UseMask, 0);
        EXPECT_EQ(name.Size, static_cast<std::int32_t>(s.Layers[5 + p].Media.Size));
        const QString probed = probe(s.Layers[5 + p].Media, QString("name%1.bmp").arg(p));
        EXPECT_EQ(probed, QString("bmp,%1,%2").arg(name.ImgW).arg(name.ImgH));
    }
    EXPECT_NE(Bytes(file, s.Layers[5].Media), QByteArray(5000, 'x'));
}

// Photo layers re-encoded for the file and a CMYK background converted for
// it are changes of one write: the document's layer and the page's file name
// come back, while the file holds the converted pictures.
TEST_F(AlbumDataWriterTest, ConvertedPhotoLayersAndBackgroundBelongToOneWrite)
{
    REQUIRE_FFMPEG();
    const QString cmyk = dir + QStringLiteral("/cmyk.jpg");
    if (RunProgram(QStringLiteral("convert"), {"-size", "64x48", "xc:red", "-colorspace", "CMYK", cmyk}) != 0)
        GTEST_SKIP() << "ImageMagick's convert is needed for a CMYK picture";
    settings.Ck12 = true;
    settings.Edit4 = cmyk;
    settings.BitBtn61Hint = Put(QStringLiteral("template.ini"), "[RadedoVIV]\r\nReWritePhotoData=1\r\n");
    TSprinkleEntry photoLayer = HalfSizePhotoLayer(0);
    photoLayer.Rcd.StateCount = 1;
    photoLayer.Rcd.State[0]._ScaleX = 2.0f;
    photoLayer.Rcd.State[0]._ScaleY = 2.0f;
    ASSERT_TRUE(doc.AddLayer(photoLayer));
    const QByteArray before = DocumentState(doc);

    TAlbumDataWriter writer = Writer();
    const QString dat = dir + QStringLiteral("/~converted.dat");
    ASSERT_TRUE(writer.SaveAlbumInfo(dat, 0)) << writer.ErrorText.toStdString();
    EXPECT_EQ(DocumentState(doc), before);
    EXPECT_EQ(doc.Layer(1).Rcd.Ext.Get(), QStringLiteral(".PHO"));
    EXPECT_EQ(settings.Edit4, cmyk);

    QByteArray file;
    albumdata::Sections s;
    ASSERT_TRUE(WalkDataFile(dat, albumdata::WriteMode::Package, file, s));
    EXPECT_EQ(ProbedPicture(Put(QStringLiteral("back.bmp"), Bytes(file, s.Background))).toStdString(), "bmp,64,48");
    const TSprinkleRcd layer = LayerRecord(file, s, 0);
    EXPECT_EQ(layer.Ext.Get(), QStringLiteral(".jpg"));
    EXPECT_EQ(ProbedPicture(Put(QStringLiteral("layer.jpg"), Bytes(file, s.Layers[0].Media))),
              QString("mjpeg,%1,%2").arg(layer.ImgW).arg(layer.ImgH));
}

// The size a BMP's header gives.
QSize BmpSize(const QByteArray& bmp)
{
    if (bmp.size() < 26 || !bmp.startsWith("BM"))
        return {};
    std::int32_t w = 0, h = 0;
    std::memcpy(&w, bmp.constData() + 18, 4);
    std::memcpy(&h, bmp.constData() + 22, 4);
    return QSize(w, std::abs(h));
}

// Pictures the package stores converted (a CMYK JPEG background or layer, a
// PNG layer) are read at the size the player draws a picture, no side above
// 4,096: a few hundred bytes announcing 16384 x 16383 pixels are stored so,
// at the cost of what is stored, and the layer stands as large as its zoom
// made it. A picture within that size is stored as it is.
TEST_F(AlbumDataWriterTest, ConvertedPicturesAreStoredAtTheSizeThePlayerDraws)
{
    // 16 x 16 CMYK pixels whose frame header announces 16384 x 16383.
    QByteArray cmyk = WriteTestJpeg(16, 16, 4, JCS_CMYK, JCS_YCCK, true, false, [](int, unsigned char* row) {
        for (int x = 0; x < 16; ++x) {
            row[x * 4] = 255;
            row[x * 4 + 1] = 0;
            row[x * 4 + 2] = 0;
            row[x * 4 + 3] = 255;
        }
    });
    const qsizetype frame = cmyk.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    cmyk[frame + 5] = char(16383 >> 8);
    cmyk[frame + 6] = char(16383 & 0xFF);
    cmyk[frame + 7] = char(16384 >> 8);
    cmyk[frame + 8] = char(16384 & 0xFF);
    const QString huge = Put(QStringLiteral("huge-cmyk.jpg"), cmyk);
    ASSERT_LT(cmyk.size(), 1000);
    QImage small(300, 200, QImage::Format_ARGB32);
    small.fill(QColor(0, 128, 255, 200));
    const QString png = dir + QStringLiteral("/small.png");
    ASSERT_TRUE(small.save(png, "PNG"));

    settings.Ck12 = true;
    settings.Edit4 = huge;
    TSprinkleEntry hugeLayer = FileLayer(huge);
    hugeLayer.Rcd.ImgW = 16384;
    hugeLayer.Rcd.ImgH = 16383;
    hugeLayer.Rcd.ZoomX = hugeLayer.Rcd.ZoomY = 0.5f;
    ASSERT_TRUE(doc.AddLayer(hugeLayer));
    TSprinkleEntry pngLayer = FileLayer(png);
    pngLayer.Rcd.ImgW = 300;
    pngLayer.Rcd.ImgH = 200;
    ASSERT_TRUE(doc.AddLayer(pngLayer));

    const bool measured = ResetPeakMemory();
    const double before = PeakMemoryMiB();
    TAlbumDataWriter writer = Writer();
    const QString dat = dir + QStringLiteral("/~drawn.dat");
    ASSERT_TRUE(writer.SaveAlbumInfo(dat, 0)) << writer.ErrorText.toStdString();
    if (measured) {
        EXPECT_LT(PeakMemoryMiB() - before, 200.0) << "the whole picture would take 768 MB";
    }

    QByteArray file;
    albumdata::Sections s;
    ASSERT_TRUE(WalkDataFile(dat, albumdata::WriteMode::Package, file, s));
    EXPECT_EQ(BmpSize(Bytes(file, s.Background)), QSize(4096, 4096));
    const TSprinkleRcd layer = LayerRecord(file, s, 0);
    EXPECT_EQ(layer.Ext.Get(), QStringLiteral(".bmp"));
    EXPECT_EQ(BmpSize(Bytes(file, s.Layers[0].Media)), QSize(4096, 4096));
    EXPECT_EQ(QSize(layer.ImgW, layer.ImgH), QSize(4096, 4096));
    EXPECT_FLOAT_EQ(layer.ImgW * layer.ZoomX, 16384 * 0.5f) << "as wide on screen as before";
    EXPECT_NEAR(layer.ImgH * layer.ZoomY, 16383 * 0.5f, 1.0f);
    const TSprinkleRcd asItIs = LayerRecord(file, s, 1);
    EXPECT_EQ(asItIs.Ext.Get(), QStringLiteral(".bmp"));
    EXPECT_EQ(BmpSize(Bytes(file, s.Layers[1].Media)), QSize(300, 200));
    EXPECT_EQ(QSize(asItIs.ImgW, asItIs.ImgH), QSize(300, 200));
}

// A background and a layer picture that a camera stored sideways (EXIF
// orientation 6 or 8) are stored as the program shows them: upright BMPs of
// their upright size, the layer's record sized so; the page keeps the user's
// file.
TEST_F(AlbumDataWriterTest, TurnedPicturesAreStoredUpright)
{
    struct Turned {
        int Orientation;
        QSize Shown;
        QString File;
    };
    std::vector<Turned> turned = {{6, QSize(120, 160), {}}, {8, QSize(160, 120), {}}};
    for (Turned& t : turned) {
        t.File = Put(QStringLiteral("turned%1.jpg").arg(t.Orientation),
                     MakeQuadrantTestJpeg(t.Shown.width(), t.Shown.height(), t.Orientation));
        TSprinkleEntry layer = FileLayer(t.File);
        layer.Rcd.ImgW = t.Shown.width();
        layer.Rcd.ImgH = t.Shown.height();
        ASSERT_TRUE(doc.AddLayer(layer));
    }
    const auto upright = [](const QByteArray& bmp, QSize shown) {
        const QImage picture = QImage::fromData(bmp, "BMP");
        EXPECT_EQ(picture.size(), shown);
        EXPECT_EQ(QuadrantColours(picture, picture.rect()).toStdString(), "red, blue, green, yellow");
    };
    for (const Turned& background : turned) {
        SCOPED_TRACE(background.Orientation);
        settings.Ck12 = true;
        settings.Edit4 = background.File;
        TAlbumDataWriter writer = Writer();
        const QString dat = dir + QStringLiteral("/~turned%1.dat").arg(background.Orientation);
        ASSERT_TRUE(writer.SaveAlbumInfo(dat, 0)) << writer.ErrorText.toStdString();
        EXPECT_EQ(settings.Edit4, background.File);

        QByteArray file;
        albumdata::Sections s;
        ASSERT_TRUE(WalkDataFile(dat, albumdata::WriteMode::Package, file, s));
        upright(Bytes(file, s.Background), background.Shown);
        for (int i = 0; i < 2; ++i) {
            const TSprinkleRcd stored = LayerRecord(file, s, i);
            EXPECT_EQ(stored.Ext.Get(), QStringLiteral(".bmp"));
            EXPECT_EQ(QSize(stored.ImgW, stored.ImgH), turned[size_t(i)].Shown);
            upright(Bytes(file, s.Layers[size_t(i)].Media), turned[size_t(i)].Shown);
        }
    }
}

// A loading, start or background picture is converted for the package only
// when its box is ticked, so that it is stored: a turned picture in a box
// left unticked is not read, and no temporary picture is made of it.
TEST_F(AlbumDataWriterTest, OnlyTheLoadingStartAndBackgroundPicturesStoredAreConverted)
{
    const QString turned = Put(QStringLiteral("turned6.jpg"), MakeQuadrantTestJpeg(120, 160, 6));
    QString temp;
    ASSERT_TRUE(GetTempFolder(temp));
    const auto tempPictures = [&temp] {
        return QDir(temp).entryList({QStringLiteral("~tmp*.bmp")}, QDir::Files, QDir::Name);
    };
    struct Case {
        const char* What;
        bool Loading, Start, Background;
        int Converted;
    };
    for (const Case& c : {Case{"no box ticked", false, false, false, 0},
                          Case{"the background's", false, false, true, 1}, Case{"all three", true, true, true, 3}}) {
        SCOPED_TRACE(c.What);
        settings.Ck7 = c.Loading;
        settings.Edit2 = turned;
        settings.CK8 = c.Start;
        settings.Edit3 = turned;
        settings.Ck12 = c.Background;
        settings.Edit4 = turned;
        const QStringList before = tempPictures();
        TAlbumDataWriter writer = Writer();
        const QString dat = dir + QStringLiteral("/~boxes.dat");
        ASSERT_TRUE(writer.SaveAlbumInfo(dat, 0)) << writer.ErrorText.toStdString();
        QStringList made = tempPictures();
        for (const QString& name : before)
            made.removeAll(name);
        EXPECT_EQ(made.size(), c.Converted) << made.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(settings.Edit2, turned);
        QByteArray file;
        albumdata::Sections s;
        ASSERT_TRUE(WalkDataFile(dat, albumdata::WriteMode::Package, file, s));
        EXPECT_EQ(s.Background.Size > 0, c.Background);
        if (c.Background) {
            const QImage stored = QImage::fromData(Bytes(file, s.Background), "BMP");
            EXPECT_EQ(QuadrantColours(stored, stored.rect()).toStdString(), "red, blue, green, yellow");
        }
    }
}

// A template that asks for photo layers to be written as pictures sizes them
// by its own key: the window's width with the photo's proportion, or the
// photo's size; the layer's keyframe flag has no say in it.
TEST_F(AlbumDataWriterTest, PhotoLayersAreSizedAsTheTemplateSays)
{
    const struct {
        const char* key;
        std::uint8_t scaleByWindow;
        int width, height;
    } cases[] = {
        {"PhotoZoomByWindow=1\r\n", 0, 400, 300},   // 800 x 0.5 wide, 640 x 480 in proportion
        {"", 1, 320, 240},                          // the photo's 640 x 480 x 0.5
        {"PhotoZoomByWindow=2\r\n", 0, 320, 240},
    };
    for (const auto& c : cases) {
        settings.BitBtn61Hint = Put(QStringLiteral("sized.albumtemplet"),
                                    QByteArray("[RadedoVIV]\r\nReWritePhotoData=1\r\n") + c.key);
        doc.ClearLayers();
        TSprinkleEntry photoLayer = HalfSizePhotoLayer(2);
        photoLayer.Rcd.ScaleByWindow = c.scaleByWindow;
        ASSERT_TRUE(doc.AddLayer(photoLayer));

        TAlbumDataWriter writer = Writer();
        const QString dat = dir + QStringLiteral("/~sized.dat");
        ASSERT_TRUE(writer.SaveAlbumInfo(dat, 0)) << writer.ErrorText.toStdString();
        QByteArray file;
        albumdata::Sections s;
        ASSERT_TRUE(WalkDataFile(dat, albumdata::WriteMode::Package, file, s));
        const TSprinkleRcd layer = LayerRecord(file, s, 0);
        EXPECT_EQ(layer.Ext.Get(), QStringLiteral(".jpg")) << c.key;
        EXPECT_EQ(QSize(layer.ImgW, layer.ImgH), QSize(c.width, c.height)) << c.key;
        EXPECT_EQ(ProbedPicture(Put(QStringLiteral("sized.jpg"), Bytes(file, s.Layers[0].Media))),
                  QString("mjpeg,%1,%2").arg(c.width).arg(c.height))
            << c.key;
    }
}

// The end animation and its additional scene travel as two layers of the
// file; the layer list and the last photo's disappear time are the user's
// again afterwards.
TEST_F(AlbumDataWriterTest, EndAnimationLayersLiveOnlyInTheFile)
{
    settings.Ck13 = false;
    settings.CheckBox42 = true;
    settings.ComboBox28.Text = Picture(QStringLiteral("end_64x48_100.bmp"), 64, 96, Qt::red);
    settings.ListBox2ItemIndex = 1;
    settings.ListBox2Hint = Picture(QStringLiteral("bubbles.bmp"), 32, 32, Qt::blue);
    const QByteArray before = DocumentState(doc);

    TAlbumDataWriter writer = Writer();
    const QString dat = dir + QStringLiteral("/~end.dat");
    ASSERT_TRUE(writer.SaveAlbumInfo(dat, 0)) << writer.ErrorText.toStdString();
    EXPECT_EQ(DocumentState(doc), before);
    EXPECT_EQ(doc.SprinkleCount(), 0);

    QByteArray file;
    albumdata::Sections s;
    ASSERT_TRUE(WalkDataFile(dat, albumdata::WriteMode::Package, file, s));
    ASSERT_EQ(s.Layers.size(), 2u);
    const TSprinkleRcd end = LayerRecord(file, s, 0);
    const TSprinkleRcd scene = LayerRecord(file, s, 1);
    EXPECT_EQ(end.Url.Get(), QString::fromLatin1(EndVideoUrl));
    EXPECT_EQ(end.LayerID, 7);
    EXPECT_EQ(end.ShowTime, 2 * 3 + 1) << "when the last photo disappears";
    EXPECT_EQ(end.HideTime, 2);
    EXPECT_EQ(scene.LayerID, 8);
    EXPECT_EQ(scene.ShowTime, end.ShowTime);
    EXPECT_EQ(Bytes(file, s.Layers[0].Media), ReadTestFile(settings.ComboBox28.Text));
    TPhotoInfoRcd last{};
    std::memcpy(&last, file.constData() + s.PhotoTable.Offset + 2 * sizeof last, sizeof last);
    EXPECT_EQ(last.HideTM, 200) << "the last photo fades out while the end animation's two frames play";
}

// In video mode with music the end animation ends with the music when the
// music lengthens ("Extend video by music") or shortens ("Remove excess video
// by music") the album: a custom start at music - end - start animation. The
// album here plays 3 x (1.5 + 5 + 1.5) s - 1.5 s + 0.2 s (the end animation's
// two frames) = 22.7 s.
TEST_F(AlbumDataWriterTest, EndAnimationIsPlacedByTheMusicInVideoMode)
{
    REQUIRE_FFMPEG();
    const QString longMusic = dir + QStringLiteral("/long.wav");
    const QString shortMusic = dir + QStringLiteral("/short.wav");
    ASSERT_TRUE(MakeTone(longMusic, 30));
    ASSERT_TRUE(MakeTone(shortMusic, 10));
    const QString start = Picture(QStringLiteral("start_32x32_250.bmp"), 64, 32, Qt::green);  // 2 frames, 0.5 s
    settings.Ck13 = false;
    settings.CheckBox42 = true;
    settings.ComboBox28.Text = Picture(QStringLiteral("end_64x48_100.bmp"), 64, 96, Qt::red);
    struct Case {
        const char* name;
        int tag;
        bool extend, cut, startAnimation;
        QString music;
        int showTime, showTimeValue, lastHideTM;
    };
    const Case cases[] = {
        {"extended", 100, true, false, false, longMusic, 1, 30000 - 200, 1500},
        {"extended after a start animation", 100, true, false, true, longMusic, 1, 30000 - 200 - 500, 1500},
        {"cut", 100, false, true, false, shortMusic, 1, 10000 - 200, 200},
        {"music longer, only cut", 100, false, true, false, longMusic, 7, 1000, 200},
        {"music shorter, only extended", 100, true, false, false, shortMusic, 7, 1000, 200},
        {"package", 0, true, true, false, longMusic, 7, 1000, 200},
    };
    for (const Case& c : cases) {
        settings.Tag = c.tag;
        settings.CheckBox20 = true;
        settings.Edit13 = c.music;
        settings.CheckBox22 = c.extend;
        settings.CheckBox44 = c.cut;
        settings.CK8 = c.startAnimation;
        settings.Edit3 = start;
        TAlbumDataWriter writer = Writer();
        const QString dat = dir + QStringLiteral("/~music.dat");
        ASSERT_TRUE(writer.SaveAlbumInfo(dat, c.tag == 100 ? 1 : 0)) << writer.ErrorText.toStdString();
        QByteArray file;
        albumdata::Sections s;
        ASSERT_TRUE(WalkDataFile(dat, c.tag == 100 ? albumdata::WriteMode::Video : albumdata::WriteMode::Package,
                                 file, s))
            << c.name;
        ASSERT_EQ(s.Layers.size(), 1u) << c.name;
        const TSprinkleRcd end = LayerRecord(file, s, 0);
        EXPECT_EQ(end.ShowTime, c.showTime) << c.name;
        EXPECT_NEAR(end.ShowTimeValue, c.showTimeValue, 30) << c.name;
        TPhotoInfoRcd last{};
        std::memcpy(&last, file.constData() + s.PhotoTable.Offset + 2 * sizeof last, sizeof last);
        EXPECT_EQ(last.HideTM, c.lastHideTM) << c.name;
    }
}

// For video the renderer opens the video layer's file itself: the data holds
// only its mask, and the walker in video mode finds every section.
TEST_F(AlbumDataWriterTest, VideoModeStoresNoVideoLayerBytes)
{
    REQUIRE_FFMPEG();
    FullAlbum();
    settings.Tag = 100;   // the wizard runs for video
    TAlbumDataWriter writer = Writer();
    const QString dat = dir + QStringLiteral("/~video.dat");
    ASSERT_TRUE(writer.SaveAlbumInfo(dat, 1)) << writer.ErrorText.toStdString();
    QByteArray file;
    albumdata::Sections s;
    ASSERT_TRUE(WalkDataFile(dat, albumdata::WriteMode::Video, file, s));
    // The same data walked as a package's would take the video's bytes that
    // are not there.
    albumdata::Sections asPackage;
    EXPECT_FALSE(WalkDataFile(dat, albumdata::WriteMode::Package, file, asPackage));
    ASSERT_EQ(s.Layers.size(), 7u) << "no photo sounds in video";
    EXPECT_EQ(s.Layers[1].Media.Size, 0u);
    EXPECT_EQ(LayerRecord(file, s, 1).Ext.Get(), QStringLiteral(".avi"));
    EXPECT_TRUE(s.Music.empty()) << "the video export brings its own music";
    EXPECT_FALSE(doc.Lv2.empty()) << "the album keeps its music list for templates and programs";
}

// The password check value the player compares with: seed XOR every code,
// the sum of the codes, the length.
TEST(AlbumDataPassword, CheckValueFromTheCharacterCodes)
{
    const struct {
        QByteArray password;
        std::uint32_t code;
    } cases[] = {
        {"", 0x5A000000u},
        {"A", ((0x5Au ^ 0x41u) << 24) | (0x41u << 8) | 1u},
        {"ab", ((0x5Au ^ 0x61u ^ 0x62u) << 24) | ((0x61u + 0x62u) << 8) | 2u},
        {QByteArray(300, '\xFF'), ((0x5Au ^ 0x00u) << 24) | (((300u * 0xFFu) & 0xFFFFu) << 8) | (300u & 0xFFu)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(albumdata::PasswordCodeOf(
                      reinterpret_cast<const unsigned char*>(c.password.constData()),
                      static_cast<std::size_t>(c.password.size()))),
                  c.code)
            << c.password.size();
}

// Damaged album data: every section is checked against the end of the data.
TEST_F(AlbumDataWriterTest, WalkerRefusesSectionsPastTheEnd)
{
    TAlbumDataWriter writer = Writer();
    const QString dat = dir + QStringLiteral("/~small.dat");
    ASSERT_TRUE(writer.SaveAlbumInfo(dat, 0)) << writer.ErrorText.toStdString();
    QByteArray good = ReadTestFile(dat);
    const std::uint32_t trailer[2] = {0, static_cast<std::uint32_t>(good.size() + 8)};
    good.append(reinterpret_cast<const char*>(trailer), 8);

    albumdata::Sections intact;
    {
        albumdata::MemorySource source(good.constData(), static_cast<std::uint64_t>(good.size()));
        albumdata::BoundedReader reader(source);
        albumdata::Location where;
        ASSERT_TRUE(albumdata::LocateAlbumData(reader, where)) << reader.Why();
        ASSERT_TRUE(albumdata::WalkAlbumData(reader, where, albumdata::WriteMode::Package, intact)) << reader.Why();
    }
    const qsizetype firstPhotoSize = static_cast<qsizetype>(intact.PhotoTable.Offset) + 4;
    const struct {
        const char* name;
        std::function<void(QByteArray&)> damage;
        bool ok;
        const char* why;
    } cases[] = {
        {"intact", [](QByteArray&) {}, true, ""},
        {"a photo more than written", [](QByteArray& b) { b[128] = 4; }, false, ""},
        {"negative layer count", [](QByteArray& b) { std::memset(b.data() + 384, 0xFF, 4); }, false, "negative"},
        {"huge mask count", [](QByteArray& b) { std::memset(b.data() + 132, 0x7F, 4); }, false, "mask count"},
        {"photo size past the end", [&](QByteArray& b) { b[firstPhotoSize + 3] = 0x7F; }, false, "a photo runs past"},
        {"one photo fewer announced", [](QByteArray& b) { b[128] = 2; }, false, ""},
        {"no thumbnails announced", [](QByteArray& b) { b[365] = 0; }, false, "follow the last section"},
    };
    for (const auto& c : cases) {
        QByteArray bytes = good;
        c.damage(bytes);
        albumdata::MemorySource source(bytes.constData(), static_cast<std::uint64_t>(bytes.size()));
        albumdata::BoundedReader reader(source);
        albumdata::Location where;
        ASSERT_TRUE(albumdata::LocateAlbumData(reader, where)) << c.name;
        albumdata::Sections s;
        EXPECT_EQ(albumdata::WalkAlbumData(reader, where, albumdata::WriteMode::Package, s), c.ok) << c.name;
        EXPECT_TRUE(reader.Why().find(c.why) != std::string::npos) << c.name << ": " << reader.Why();
    }
}

// Every failure leaves the document as it was (with the end animation's rows
// and the photo texts the write had added) and no data file behind.
TEST_F(AlbumDataWriterTest, FailuresLeaveTheDocumentAndNoDataFile)
{
    REQUIRE_FFMPEG();
    FullAlbum();
    settings.CheckBox42 = true;
    settings.ComboBox28.Text = Picture(QStringLiteral("end.bmp"), 64, 48, Qt::red);
    // No loading animation, whether or not the program's material is there:
    // the caption follows the header.
    settings.Ck7 = false;
    const QString huge = dir + QStringLiteral("/huge.bmp");

    const struct {
        const char* name;
        std::function<QString(TAlbumDataWriter&)> prepare;   // the target
        std::function<QString()> expected;
    } cases[] = {
        {"a folder that cannot be written",
         [&](TAlbumDataWriter&) {
             const QString notAFolder = Put(QStringLiteral("plain.txt"), "x");
             return notAFolder + QStringLiteral("/album.dat");
         },
         [] { return QString::fromLatin1(CreateFileFailedText); }},
        {"a full disk after the header",
         [&](TAlbumDataWriter& w) {
             w.TargetDevice = [](QIODevice& file) { return new FullDisk(file, 31000); };
             return dir + QStringLiteral("/~full1.dat");
         },
         [] { return QString::fromLatin1(WriteCaptionFailedText); }},
        {"a full disk in the layer media",
         [&](TAlbumDataWriter& w) {
             w.TargetDevice = [](QIODevice& file) { return new FullDisk(file, 260000); };
             return dir + QStringLiteral("/~full2.dat");
         },
         [] { return QString(); }},
        {"a layer picture of 4 GiB",
         [&](TAlbumDataWriter&) {
             QFile f(huge);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(1) << 32));
             f.close();
             doc.Layer(1).Caption = huge;
             return dir + QStringLiteral("/~huge.dat");
         },
         [&] { return MediaTooLargeText(huge); }},
    };
    for (const auto& c : cases) {
        const QByteArray before = DocumentState(doc);
        const QString edit1 = settings.Edit1;
        std::unique_ptr<QIODevice> device;
        TAlbumDataWriter writer = Writer();
        const QString target = c.prepare(writer);
        if (writer.TargetDevice) {
            auto make = writer.TargetDevice;
            writer.TargetDevice = [&device, make](QIODevice& file) {
                device.reset(make(file));
                return device.get();
            };
        }
        const QByteArray layerBefore = DocumentState(doc);
        EXPECT_FALSE(writer.SaveAlbumInfo(target, 0)) << c.name;
        const QString expected = c.expected();
        if (expected.isEmpty())
            EXPECT_FALSE(writer.ErrorText.isEmpty()) << c.name;
        else
            EXPECT_EQ(writer.ErrorText, expected) << c.name;
        EXPECT_EQ(DocumentState(doc), layerBefore) << c.name;
        EXPECT_EQ(doc.SprinkleCount(), 4) << c.name;
        EXPECT_EQ(settings.Edit1, edit1) << c.name;
        EXPECT_FALSE(QFileInfo::exists(target)) << c.name;
        Q_UNUSED(before);
        doc.Layer(1).Caption = picture;
    }
    QFile::remove(huge);
}

} // namespace

namespace {

TPhotoInfoRcd PhotoRecord(const QByteArray& file, const albumdata::Sections& s, int index)
{
    TPhotoInfoRcd r{};
    std::memcpy(&r, file.constData() + s.PhotoTable.Offset + index * sizeof r, sizeof r);
    return r;
}

// The first bytes of a photo's JPEG: the decoder meets the end of the data
// part-way through the picture.
TPhotoHeader1 CutShort(TPhotoHeader1 photo, double share)
{
    photo.Photo.truncate(static_cast<qsizetype>(photo.Photo.size() * share));
    return photo;
}

} // namespace

// What the photo table and the photos hold by the kind of write: a video of
// the best quality keeps the photos as they are and fills the frame against
// a 2,048 square; everything else stores the photos at the display size.
// Album-photo layers follow the photo's stored size.
TEST_F(AlbumDataWriterTest, PhotosFollowTheVideoQualityAndFillTheFrame)
{
    struct Case {
        const char* what;
        int tag;
        const char* quality;
        bool fill;
        int w, h;
        int storedW, storedH;
        int fillScale;
    };
    const char* const best = "Smooth and clear (best quality)";
    const Case cases[] = {
        {"best video keeps the photo", 100, best, true, 3000, 2000, 3000, 2000, 150},
        {"best video, a tall photo", 100, best, true, 1000, 3000, 1000, 3000, 300},
        // Only larger photos are taken at 2,048: a small one fills by its own size.
        {"best video, a small photo", 100, best, true, 400, 200, 400, 200, 1024},
        {"best video without filling", 100, best, false, 3000, 2000, 3000, 2000, 100},
        {"clear video scales", 100, "Clear", true, 3000, 2000, 800, 533, 113},
        {"a package scales", 0, best, true, 3000, 2000, 800, 533, 113},
        {"a package, a photo of the frame's shape", 0, best, true, 1600, 1200, 800, 600, 100},
    };
    settings.Ck13 = false;
    settings.CheckBox18 = false;
    settings.CheckBox8 = false;
    settings.SpinEdit9 = 800;
    settings.SpinEdit10 = 600;
    settings.CheckBox23 = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.Tag = c.tag;
        settings.ComboBox29.Text = QString::fromLatin1(c.quality);
        settings.CheckBox37 = c.fill;
        Photos[0] = EncodePhoto(c.w, c.h, QStringLiteral("Beach"));
        doc.ClearLayers();
        TSprinkleEntry quarter = HalfSizePhotoLayer(0);
        quarter.Rcd.ZoomX = quarter.Rcd.ZoomY = 0.25f;
        ASSERT_TRUE(doc.AddLayer(quarter));
        // A photo number past the album's shows photo number modulo the count.
        ASSERT_TRUE(doc.AddLayer(HalfSizePhotoLayer(3)));

        TAlbumDataWriter writer = Writer();
        const QString dat = dir + QStringLiteral("/~photos.dat");
        ASSERT_TRUE(writer.SaveAlbumInfo(dat, c.tag == 100 ? 1 : 0)) << writer.ErrorText.toStdString();
        ASSERT_EQ(QSize(writer.Header.ViewWidth, writer.Header.ViewHeight), QSize(800, 600));
        EXPECT_FLOAT_EQ(doc.Layer(1).Rcd.ZoomX, 0.25f) << "the document keeps the user's zoom";
        QByteArray file;
        albumdata::Sections s;
        ASSERT_TRUE(WalkDataFile(dat, c.tag == 100 ? albumdata::WriteMode::Video : albumdata::WriteMode::Package,
                                 file, s));
        EXPECT_EQ(PhotoRecord(file, s, 0).FillScale, c.fillScale);
        const QByteArray stored = Bytes(file, s.Photos[0]);
        JpegImage jpeg;
        ASSERT_TRUE(jpeg.LoadFromBytes(stored));
        EXPECT_EQ(QSize(jpeg.Width(), jpeg.Height()), QSize(c.storedW, c.storedH));
        if (c.storedW == c.w) {
            EXPECT_EQ(stored, Photos[0].Photo) << "kept byte for byte";
        }
        // The layers keep their size on screen: zoom x stored size is the
        // zoom the user gave x the album's size.
        const TSprinkleRcd layer = LayerRecord(file, s, 0);
        EXPECT_NEAR(layer.ZoomX * c.storedW, 0.25 * c.w, 0.01 * c.w);
        EXPECT_NEAR(layer.ZoomY * c.storedH, 0.25 * c.h, 0.01 * c.h);
        EXPECT_NEAR(LayerRecord(file, s, 1).ZoomX * c.storedW, 0.5 * c.w, 0.01 * c.w);
    }
}

// Scaled photos are encoded at the program's JPEG quality, whatever the
// automatic photo scaling setting; the file's copies report their progress.
TEST_F(AlbumDataWriterTest, ScaledPhotosUseTheProgramsQuality)
{
    settings.Ck13 = false;
    settings.CheckBox18 = false;
    settings.CheckBox8 = false;
    struct Restore {
        int quality = JpegQuality;
        bool scaling = AutoScalePhoto;
        ~Restore()
        {
            JpegQuality = quality;
            AutoScalePhoto = scaling;
        }
    } restore;
    struct Case {
        int quality;
        bool smooth;
    };
    for (const Case c : {Case{96, true}, Case{60, true}, Case{75, false}}) {
        SCOPED_TRACE(QString("quality %1 smooth %2").arg(c.quality).arg(c.smooth).toStdString());
        JpegQuality = c.quality;
        AutoScalePhoto = c.smooth;
        TAlbumDataWriter writer = Writer();
        QStringList copying;
        writer.OnProgress = [&](const QString& status, int position, int max) {
            if (status == QLatin1String("Copying the file data..."))
                copying << QString("%1/%2").arg(position).arg(max);
        };
        const QString dat = dir + QStringLiteral("/~quality.dat");
        ASSERT_TRUE(writer.SaveAlbumInfo(dat, 0)) << writer.ErrorText.toStdString();
        EXPECT_TRUE(copying.contains(QStringLiteral("100/100"))) << copying.join(' ').toStdString();
        QByteArray file;
        albumdata::Sections s;
        ASSERT_TRUE(WalkDataFile(dat, albumdata::WriteMode::Package, file, s));
        EXPECT_EQ(JpegQualityOf(Bytes(file, s.Photos[0])), c.quality) << "scaled";
        EXPECT_EQ(JpegQualityOf(Bytes(file, s.Photos[1])), c.quality) << "scaled";
        EXPECT_EQ(JpegQualityOf(Bytes(file, s.Photos[2])), 90) << "fits: kept as it is";
    }
}

// A photo whose JPEG is cut short never reaches the file as it is: it is
// stored as what of it decodes, whole, at its own size or scaled. One whose
// picture does not decode at all ends the write, naming the photo.
TEST_F(AlbumDataWriterTest, DamagedPhotosAreStoredWholeOrRefused)
{
    settings.Ck13 = false;
    settings.CheckBox18 = false;
    settings.CheckBox8 = false;
    Photos[0] = CutShort(Photos[0], 0.5);   // 4000 x 3000, scaled
    Photos[2] = CutShort(Photos[2], 0.6);   // 640 x 480, fits
    Photos[1].Photo.append("trailing bytes");
    ASSERT_FALSE(IsWholeJpeg(Photos[0].Photo));
    ASSERT_FALSE(IsWholeJpeg(Photos[1].Photo));
    ASSERT_FALSE(IsWholeJpeg(Photos[2].Photo));
    for (int mode : {0, 1}) {
        settings.Tag = mode == 1 ? 100 : 0;
        TAlbumDataWriter writer = Writer();
        const QString dat = dir + QStringLiteral("/~damaged.dat");
        ASSERT_TRUE(writer.SaveAlbumInfo(dat, mode)) << writer.ErrorText.toStdString();
        QByteArray file;
        albumdata::Sections s;
        ASSERT_TRUE(WalkDataFile(dat, mode == 1 ? albumdata::WriteMode::Video : albumdata::WriteMode::Package, file,
                                 s));
        for (int i = 0; i < 3; ++i) {
            const QByteArray stored = Bytes(file, s.Photos[i]);
            QString why;
            EXPECT_TRUE(IsWholeJpeg(stored, &why)) << "photo " << i << " mode " << mode << ": " << why.toStdString();
        }
        JpegImage small;
        ASSERT_TRUE(small.LoadFromBytes(Bytes(file, s.Photos[2])));
        EXPECT_EQ(QSize(small.Width(), small.Height()), QSize(640, 480));
    }

    Photos[1].Photo = Photos[1].Photo.left(30);   // the header is cut off
    TAlbumDataWriter writer = Writer();
    const QString dat = dir + QStringLiteral("/~refused.dat");
    EXPECT_FALSE(writer.SaveAlbumInfo(dat, 0));
    EXPECT_TRUE(writer.ErrorText.startsWith(WritePhotoFailedText(QStringLiteral("Tower"))))
        << writer.ErrorText.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dat));
}

// The caption picture of the file is the caption page's, text effect
// included: the picture a supersampled video draws is the same one.
TEST_F(AlbumDataWriterTest, CaptionCarriesTheChosenTextEffect)
{
    const QString shipped = ProgramFolder() + QStringLiteral("Text effects/Gold.style");
    ASSERT_TRUE(QFileInfo::exists(shipped)) << "the build writes the shipped effects";
    QDir().mkpath(program + QStringLiteral("Text effects"));
    ASSERT_TRUE(QFile::copy(shipped, program + QStringLiteral("Text effects/Gold.style")));
    settings.Ck13 = false;
    settings.CheckBox18 = false;
    settings.CheckBox8 = false;
    const auto golden = [](const Bitmap& picture) {
        int n = 0;
        for (int y = 0; y < picture.Height(); ++y) {
            const std::uint8_t* p = picture.ScanLine(y);
            for (int x = 0; x < picture.Width(); ++x, p += 4)
                n += p[3] > 200 && p[2] > 200 && p[1] > 130 && p[0] < 160 ? 1 : 0;
        }
        return n;
    };
    struct Case {
        const char* effect;
        int index;
        bool gold;
    };
    for (const Case c : {Case{"Gold", 1, true}, Case{"Do not add any text effects", 0, false}}) {
        SCOPED_TRACE(c.effect);
        settings.Cb3 = TComboState{QString::fromLatin1(c.effect), c.index};
        TAlbumDataWriter writer = Writer();
        writer.EditorFolder.clear();
        const QString dat = dir + QStringLiteral("/~caption.dat");
        ASSERT_TRUE(writer.SaveAlbumInfo(dat, 0)) << writer.ErrorText.toStdString();
        QByteArray file;
        albumdata::Sections s;
        ASSERT_TRUE(WalkDataFile(dat, albumdata::WriteMode::Package, file, s));
        Bitmap stored;
        ASSERT_TRUE(ReadBmpStream(Bytes(file, s.Caption), stored));
        ASSERT_EQ(stored.Format(), PixelFormat::pf32bit);
        EXPECT_EQ(golden(stored) > 100, c.gold) << golden(stored);
        const Bitmap page = CaptionPicture(settings, program, QString());
        EXPECT_EQ(WriteBmpStream(page), Bytes(file, s.Caption));
    }
}
