// The album's loading picture: drawn over its own colour while the layers are
// prepared, and gone once the album starts.
#include "tests/player/PlayerTestSupport.h"
#include "tests/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Grey BMPs as layers, so that loading has steps to show the picture between.
void AddPictureLayers(TEnhancedDocument& doc, const QString& bmp, int count)
{
    // Each layer names the same file, so the count alone decides how many loading steps there are.
    for (int i = 0; i < count; ++i) {
        TSprinkleEntry layer;
        layer.Rcd = PlainSprinkleRcd(0);
        layer.Rcd.Ext.Set(SprinkleExt(bmp));
        layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(bmp).size());
        layer.Rcd.ShowTime = TimingAtStart;
        layer.Caption = bmp;
        // A failed ASSERT here leaves only this helper; the calling test goes on with fewer
        // layers, and its count of loading frames then fails.
        ASSERT_TRUE(doc.AddLayer(layer));
    }
}

class AlbumLoadingPictureTest : public PlayerAlbumTest {
protected:
    // A 40 x 30 picture file of colour in the format, or a two-frame GIF
    // whose first frame has the colour.
    QString LoadingPicture(const QString& name, const QColor& colour)
    {
        // The ending of the name alone chooses the format: .gif goes to ffmpeg below, .jpg is
        // stored as JPG and any other name as BMP.
        if (!name.endsWith(QLatin1String(".gif")))
            return Picture(name, 40, 30, colour, name.endsWith(QLatin1String(".jpg")) ? "JPG" : "BMP");
        const QString path = dir + '/' + name;
        // A second of the colour is joined to a second of white, and the clip is split in two: one
        // copy yields the palette, the other is drawn with it. The mask drops the alpha byte, and
        // the padding keeps six digits when red is small: 240, 20, 200 becomes f014c8.
        const QString graph = QStringLiteral("color=c=0x%1:s=40x30:r=2:d=1,format=rgb24[a];"
                                             "color=c=white:s=40x30:r=2:d=1,format=rgb24[b];[a][b]concat=n=2:v=1,"
                                             "split[s][t];[s]palettegen[p];[t][p]paletteuse[v]")
                                  .arg(colour.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT; the path
        // is returned even when ffmpeg fails.
        EXPECT_EQ(RunProgram("ffmpeg", {"-v", "error", "-y", "-filter_complex", graph, "-map", "[v]", path}), 0);
        return path;
    }
};

}  // namespace

TEST_F(AlbumLoadingPictureTest, ThePictureStandsOverItsColourWhileLoadingThenTheAlbumPlays)
{
    struct LoadingCase {
        const char* file;
        QColor colour;
    };
    const LoadingCase cases[] = {
        {"loading.bmp", QColor(250, 220, 0)},
        {"loading.jpg", QColor(0, 200, 220)},
        {"loading.gif", QColor(240, 20, 200)},
    };
    settings.SpinEdit3 = 50;   // the photo leaves the corners to the album's background
    settings.CorBox4 = RgbColor(0, 0, 0);
    // Added once, before the loop, so every case loads the same two layers.
    AddPictureLayers(doc, Picture("grey.bmp", 8, 8, QColor(128, 128, 128)), 2);
    for (const LoadingCase& c : cases) {
        SCOPED_TRACE(c.file);
        settings.Ck7 = true;
        settings.Edit2 = LoadingPicture(QString::fromLatin1(c.file), c.colour);
        settings.CorBox2 = RgbColor(30, 60, 240);
        const QString file = WriteAlbum({}, 0);
        // Declared before the renderer, so that it is destroyed after it.
        EglOffscreenTarget target;
        TAlbumRenderer renderer;
        ASSERT_TRUE(renderer.Load(file, albumdata::WriteMode::Package)) << renderer.Reason.toStdString();
        ASSERT_TRUE(renderer.Header().ShowLoading);
        ASSERT_TRUE(target.Create(renderer.WindowWidth(), renderer.WindowHeight()));
        std::vector<Bitmap> loadingFrames;
        // Set before SetUp, which does the loading and calls this at each step. The pixels are
        // read back at once, because the next step draws into the same target.
        renderer.OnLoadingFrame = [&] {
            Bitmap frame;
            ASSERT_TRUE(target.ReadFrameBGR(frame));
            loadingFrames.push_back(frame);
        };
        ASSERT_TRUE(renderer.SetUp(target)) << renderer.ErrorText.toStdString();
        // Before the first layer and after each one.
        ASSERT_EQ(loadingFrames.size(), 3u);
        // The 40 x 30 picture around 80, 60 covers about x 60 to 100 and y 45 to 75, so the points
        // near the corners can only show the loading colour. That was set as red 30, green 60,
        // blue 240 and is compared in the order B, G, R.
        const Bitmap& first = loadingFrames.front();
        EXPECT_TRUE(PixelNear(first, 80, 60, BgrOf(c.colour), 16)) << "the picture, centred at its own size";
        EXPECT_TRUE(PixelNear(first, 3, 3, Bgr{240, 60, 30}, 3)) << "its colour around it";
        EXPECT_TRUE(PixelNear(first, 156, 116, Bgr{240, 60, 30}, 3));

        // The corner must now be black, the album's background, and no longer the loading blue:
        // this tells that nothing of the loading picture is left.
        ASSERT_TRUE(renderer.RenderFrameAt(renderer.PhotoMiddleMs(0)));
        Bitmap frame;
        ASSERT_TRUE(renderer.ReadFrame(frame));
        EXPECT_TRUE(PixelNear(frame, 80, 60, BgrOf(PhotoColours[0]), 12)) << "the album";
        EXPECT_TRUE(PixelNear(frame, 3, 3, Black, 3)) << "the album's own background";
        renderer.Close();
    }
}

TEST_F(AlbumLoadingPictureTest, WithoutOneOrWithAnUnreadableOneNothingIsDrawnWhileLoading)
{
    struct NoLoadingCase {
        const char* name;
        bool checked;
        bool damaged;   // the stored picture's bytes past "BM" cleared
    };
    const NoLoadingCase cases[] = {
        {"not asked for", false, false},
        {"not a picture", true, true},
    };
    for (const NoLoadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        settings.Ck7 = c.checked;
        // Both cases name a readable picture, so the first differs only in the switch being off,
        // and the second only in the damage done after writing.
        settings.Edit2 = Picture("loading.bmp", 40, 30, QColor(250, 220, 0));
        const QString file = WriteAlbum({}, 0);
        if (c.damaged) {
            // The writer stores only pictures it reads: a package whose
            // stored picture was damaged afterwards.
            const QByteArray picture = ReadTestFile(settings.Edit2);
            QByteArray bytes = ReadTestFile(file);
            // Works only while the package holds the picture's bytes unchanged; if they are not
            // found, the test stops here and does not pass on an undamaged file.
            const qsizetype at = bytes.indexOf(picture);
            ASSERT_GE(at, 0);
            // As many bytes go in as come out, so whatever follows the picture in the package
            // keeps its place.
            bytes.replace(at + 2, picture.size() - 2, QByteArray(picture.size() - 2, '\0'));
            ASSERT_TRUE(WriteTestFile(file, bytes));
        }
        RenderedAlbum album;
        int drawn = 0;
        // Hooked up before the album is opened, so that a loading frame drawn during opening would
        // be counted.
        album.Renderer.OnLoadingFrame = [&] { ++drawn; };
        ASSERT_TRUE(album.Open(file));
        EXPECT_EQ(drawn, 0);
        Bitmap frame;
        // A loading picture that cannot be read must not stop the album: photo 0 still shows.
        ASSERT_TRUE(album.FrameAt(album.Renderer.PhotoMiddleMs(0), frame));
        EXPECT_TRUE(PixelNear(frame, 80, 60, BgrOf(PhotoColours[0]), 12));
    }
}
