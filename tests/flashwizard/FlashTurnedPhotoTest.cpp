// A photo a camera stored sideways with an EXIF orientation stands upright in
// the Flash movie, as it does in the web album: read back with our SWF reader.
#include "flashwizard/TForm43.h"

#include "album/AlbumModel.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"
#include "tests/TestSupport.h"
#include "tests/flash/FlashTestPictures.h"
#include "tests/flash/SwfReader.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// "red", "blue" or "other" at a point of a lossless bitmap (alpha, red, green, blue a pixel).
QString ColourAt(const SwfBitmap& b, double fx, double fy)
{
    const int x = int(fx * b.Width), y = int(fy * b.Height);
    const auto* p = reinterpret_cast<const unsigned char*>(b.Pixels.constData()) + 4 * (qsizetype(y) * b.Width + x);
    if (p[1] > 150 && p[3] < 80)
        return QStringLiteral("red");
    if (p[3] > 150 && p[1] < 80)
        return QStringLiteral("blue");
    return QStringLiteral("other");
}

// An album of two plain photos but for photo index, jpeg stored width x height.
void AlbumHolding(int index, const QByteArray& jpeg, int width, int height)
{
    MakeSolidAlbum({RgbColor(30, 60, 90), RgbColor(30, 60, 90)}, 64, 48);
    ASSERT_FALSE(jpeg.isEmpty());
    Photos[static_cast<std::size_t>(index)].Photo = jpeg;
    Photos[static_cast<std::size_t>(index)].Width = width;
    Photos[static_cast<std::size_t>(index)].Height = height;
}

// The wizard's movie, without loading or opening page, written to movie and
// read back.
void WriteMovie(TForm43& form, const QString& movie, SwfMovie& swf)
{
    form.Ck7->setChecked(false);
    form.CK8->setChecked(false);
    form.ChooseSaveFile = [&movie](const QString&, const QString&, const QString&) { return movie; };
    form.OpenPage = [](const QString&) { return true; };
    ScriptedMessages messages;
    form.BitBtn55Click();
    ASSERT_EQ(form.result(), QDialog::Accepted) << ShownTexts(messages).join("; ").toStdString();
    ASSERT_TRUE(ReadSwf(ReadTestFile(movie), swf)) << swf.Problems.join("; ").toStdString();
}

// A lossless bitmap of the movie as a picture (alpha left out).
QImage PictureOf(const SwfBitmap& b)
{
    QImage image(b.Width, b.Height, QImage::Format_RGB32);
    const auto* p = reinterpret_cast<const unsigned char*>(b.Pixels.constData());
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x, p += 4)
            image.setPixel(x, y, qRgb(p[1], p[2], p[3]));
    return image;
}

}  // namespace

TEST(FlashTurnedPhoto, APhotoTurnedByItsOrientationStandsUprightInTheMovie)
{
    ASSERT_NO_FATAL_FAILURE(AlbumHolding(0, MakeTurnedTestJpeg(800, 600, 6), 800, 600));

    const QString movie = MakeTestDir(QStringLiteral("flashturned")) + QStringLiteral("/turned.swf");
    TForm43 form(nullptr, {QStringLiteral("turned"), QStringLiteral("plain")});
    SwfMovie swf;
    ASSERT_NO_FATAL_FAILURE(WriteMovie(form, movie, swf));
    // The turned photo is the one picture of the movie three quarters as wide as high.
    const SwfBitmap* turned = nullptr;
    for (const SwfBitmap& b : swf.Bitmaps)
        if (b.Height > b.Width && std::abs(b.Width * 4 - b.Height * 3) <= 4)
            turned = &b;
    ASSERT_NE(turned, nullptr);
    ASSERT_EQ(turned->Pixels.size(), qsizetype(4) * turned->Width * turned->Height);
    EXPECT_GE(turned->Height, 400);
    // The left half of the stored picture, red, is the top of the shown one.
    EXPECT_EQ(ColourAt(*turned, 0.25, 0.1), QStringLiteral("red"));
    EXPECT_EQ(ColourAt(*turned, 0.75, 0.1), QStringLiteral("red"));
    EXPECT_EQ(ColourAt(*turned, 0.25, 0.9), QStringLiteral("blue"));
}

// The wizard's photo rows show such a photo upright, as the movie will.
TEST(FlashTurnedPhoto, ThePhotoRowsShowItUpright)
{
    ASSERT_NO_FATAL_FAILURE(AlbumHolding(0, MakeQuadrantTestJpeg(240, 320, 6), 320, 240));
    TForm43 form(nullptr, {QStringLiteral("turned"), QStringLiteral("plain")});
    form.RefreshLists();
    ASSERT_GE(form.LV1->topLevelItemCount(), 1);
    const QImage icon = form.LV1->topLevelItem(0)->icon(0).pixmap(QSize(32, 32)).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(QuadrantColours(icon, icon.rect()).toStdString(), "red, blue, green, yellow");
}

// An album photo a template places as an embellishment cut out by a mask
// stands upright in the movie, as the photo itself does.
TEST(FlashTurnedPhoto, AMaskedPhotoEmbellishmentStandsUprightInTheMovie)
{
    ASSERT_NO_FATAL_FAILURE(AlbumHolding(1, MakeQuadrantTestJpeg(480, 640, 6), 640, 480));
    const QString dir = MakeTestDir(QStringLiteral("flashturnedmask"));
    const QString mask = ProgramFolder() + QStringLiteral("蒙板/turnedtest.bmp");
    ASSERT_TRUE(QDir().mkpath(ProgramFolder() + QStringLiteral("蒙板")));
    ASSERT_TRUE(WriteTestFile(mask, WriteBmpStream(Bitmap::Filled(8, 8, PixelFormat::pf8bit, 255))));
    const QString settings = dir + QStringLiteral("/masked.albumtemplet");
    ASSERT_TRUE(WriteTestFile(settings, EncodeLocal(QStringLiteral("[RadedoVIV]\r\nSprinkleCount=1\r\n"
                                                                   "Sprinkle0Filename=相册中的相片 2|addmask:turnedtest\r\n"))));

    const QString movie = dir + QStringLiteral("/masked.swf");
    TForm43 form(nullptr, {QStringLiteral("plain"), QStringLiteral("turned")});
    form.ChooseOpenFiles = [&settings](const QString&, const QString&, bool, const QString&) {
        return QStringList{settings};
    };
    form.BitBtn5Click();
    ASSERT_EQ(form.Model.FlashSprinkleCount, 1);
    SwfMovie swf;
    WriteMovie(form, movie, swf);
    QFile::remove(mask);
    ASSERT_FALSE(HasFatalFailure());
    // The embellishment is the photo at its own size; the photo itself is
    // fitted into the photo area.
    const SwfBitmap* masked = nullptr;
    for (const SwfBitmap& b : swf.Bitmaps)
        if ((b.Width == 480 && b.Height == 640) || (b.Width == 640 && b.Height == 480))
            masked = &b;
    ASSERT_NE(masked, nullptr);
    ASSERT_EQ(masked->Pixels.size(), qsizetype(4) * masked->Width * masked->Height);
    const QImage picture = PictureOf(*masked);
    EXPECT_EQ(QuadrantColours(picture, picture.rect()).toStdString(), "red, blue, green, yellow");
}
