// A photo a camera stored sideways with an EXIF orientation stands upright in
// the Flash movie, as it does in the web album: read back with our SWF reader.
#include "flashwizard/TForm43.h"

#include "album/AlbumModel.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/flash/FlashTestPictures.h"
#include "tests/flash/SwfReader.h"

#include <QCheckBox>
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

}  // namespace

TEST(FlashTurnedPhoto, APhotoTurnedByItsOrientationStandsUprightInTheMovie)
{
    MakeSolidAlbum({RgbColor(30, 60, 90), RgbColor(30, 60, 90)}, 64, 48);
    Photos[0].Photo = MakeTurnedTestJpeg(800, 600, 6);
    ASSERT_FALSE(Photos[0].Photo.isEmpty());
    Photos[0].Width = 800;
    Photos[0].Height = 600;

    const QString movie = MakeTestDir(QStringLiteral("flashturned")) + QStringLiteral("/turned.swf");
    TForm43 form(nullptr, {QStringLiteral("turned"), QStringLiteral("plain")});
    form.Ck7->setChecked(false);
    form.CK8->setChecked(false);
    form.ChooseSaveFile = [&movie](const QString&, const QString&, const QString&) { return movie; };
    form.OpenPage = [](const QString&) { return true; };
    ScriptedMessages messages;
    form.BitBtn55Click();
    ASSERT_EQ(form.result(), QDialog::Accepted) << ShownTexts(messages).join("; ").toStdString();

    SwfMovie swf;
    ASSERT_TRUE(ReadSwf(ReadTestFile(movie), swf)) << swf.Problems.join("; ").toStdString();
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
    MakeSolidAlbum({RgbColor(30, 60, 90), RgbColor(30, 60, 90)}, 64, 48);
    Photos[0].Photo = MakeQuadrantTestJpeg(240, 320, 6);
    ASSERT_FALSE(Photos[0].Photo.isEmpty());
    Photos[0].Width = 320;
    Photos[0].Height = 240;
    TForm43 form(nullptr, {QStringLiteral("turned"), QStringLiteral("plain")});
    form.RefreshLists();
    ASSERT_GE(form.LV1->topLevelItemCount(), 1);
    const QImage icon = form.LV1->topLevelItem(0)->icon(0).pixmap(QSize(32, 32)).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(QuadrantColours(icon, icon.rect()).toStdString(), "red, blue, green, yellow");
}
