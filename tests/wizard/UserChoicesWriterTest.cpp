// The caption page's text effect and the album's photos, as the user leaves
// them, reach what the player and the video export read: the package's
// check and frames, the album data handed to the video renderer, the video.
#include "tests/enhanced/UserPathFixture.h"
#include "tests/media/VideoMusicTestSupport.h"

#include "album/AlbumModel.h"
#include "enhanced/AlbumVideoExport.h"
#include "enhanced/EnhancedRecords.h"
#include "enhanced/VideoExportDriver.h"
#include "wizard/WizardPages.h"

#include <QComboBox>
#include <QRegularExpression>

#include <map>

using UserChoicesReachTheOutput = UserPathTest;

namespace {

struct CheckedPhoto {
    int Width = 0, Height = 0, Quality = 0, FillScale = 0;
};

// The photo lines of `exe5.exe --check`, by photo number.
std::map<int, CheckedPhoto> CheckedPhotos(const QString& out)
{
    std::map<int, CheckedPhoto> photos;
    static const QRegularExpression line(
        QStringLiteral("^Photo (\\d+): (\\d+)x(\\d+), \\d+ bytes, JPEG quality (\\d+), fill scale (-?\\d+)$"),
        QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        photos[m.captured(1).toInt()] = {m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                                         m.captured(5).toInt()};
    }
    return photos;
}

// The zoom `exe5.exe --check` prints for the album-photo layer `layer`.
QString CheckedLayer(const QString& out, int layer)
{
    static const QRegularExpression line(QStringLiteral("^Layer (\\d+): (.*)$"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).toInt() == layer)
            return m.captured(2);
    }
    return QString();
}

} // namespace

// The caption's effect chosen on the caption page, a large photo, a photo
// whose JPEG was cut short and a layer showing the large photo: the package
// and the video carry the effect, the photos whole at the program's quality
// (kept as they are for the best video quality, which fills the frame
// against 2,048 pixels), the layer at its size on screen.
TEST_F(UserChoicesReachTheOutput, PackageKeepsCaptionAndPhotos)
{
    REQUIRE_FFMPEG();
    struct Case {
        const char* what;
        TWizardMode mode;
        // A small video is drawn at twice its size and reduced, its caption
        // put on afterwards at full sharpness.
        bool supersampled;
        const char* effect;
        bool gold;
        CheckedPhoto large, cut;
        const char* layer;
    };
    const Case cases[] = {
        {"package, gold caption", TWizardMode::Exe, false, "Gold", true, {800, 533, 96, 100}, {320, 240, 96, 100},
         "photo 1, zoom 0.9375 x 0.9381"},
        {"package, plain caption", TWizardMode::Exe, false, "Do not add any text effects", false,
         {800, 533, 96, 100}, {320, 240, 96, 100}, "photo 1, zoom 0.9375 x 0.9381"},
        {"video of the best quality filling the frame", TWizardMode::Video, false, "Gold", true,
         {3000, 2000, 90, 150}, {320, 240, 96, 100}, "photo 1, zoom 0.2500 x 0.2500"},
        {"supersampled video", TWizardMode::Video, true, "Gold", true, {3000, 2000, 90, 150}, {320, 240, 96, 100},
         "photo 1, zoom 0.2500 x 0.2500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWizard(c.mode, 3);
        Photos[0] = SolidAlbumPhoto(3000, 2000, PhotoColour(0), QStringLiteral("Photo 1"));
        Photos[1].Photo.truncate(Photos[1].Photo.size() / 2);
        // The caption page: shown, with the effect picked from its list.
        settings.SetChecked(&TWizardSettings::Ck1, true, true);
        QComboBox* effects = form->Pages->Cb3;
        const int effect = effects->findText(QString::fromLatin1(c.effect));
        ASSERT_GE(effect, 0) << "the shipped effects are listed";
        effects->setCurrentIndex(effect);
        ASSERT_EQ(settings.Cb3.Text, QString::fromLatin1(c.effect));
        settings.SetValue(&TWizardSettings::SpinEdit3, 100);
        // A layer showing the large photo at a quarter of its size.
        TSprinkleEntry layer;
        layer.Rcd = PlainSprinkleRcd(0);
        layer.Rcd.Ext.Set(QStringLiteral(".PHO"));
        layer.Rcd.PhotoID = 0;
        layer.Rcd.ZoomX = layer.Rcd.ZoomY = 0.25f;
        layer.Caption = QStringLiteral("Photo #1");
        ASSERT_TRUE(doc.AddLayer(layer));

        QString checked;
        int code = -1;
        Bitmap frame;
        if (c.mode == TWizardMode::Exe) {
            const QString package = GenerateProgram();
            ASSERT_FALSE(package.isEmpty()) << messages.join('\n').toStdString();
            checked = CheckPackage(package, &code);
            frame = RenderPackageFrame(package, 25);
        } else {
            settings.SetChecked(&TWizardSettings::CheckBox37, true, true);
            settings.SetChecked(&TWizardSettings::CheckBox23, c.supersampled, true);
            ASSERT_EQ(settings.ComboBox29.Text, QStringLiteral("Smooth and clear (best quality)"));
            // The album data the video renderer is given, kept for the check.
            const QString handed = dir + QStringLiteral("/handed.dat");
            TWizardPageVideo& page = *form->VideoPage;
            const auto render = page.RunFrameLoop;
            ASSERT_TRUE(render);
            page.RunFrameLoop = [&](const TFrameSourceRequest& request, TAlbumVideoExport& loop) {
                QFile::remove(handed);
                QFile::copy(request.DataFile, handed);
                return render(request, loop);
            };
            // The MP4 options dialog answered with the frame's size.
            const QSize size = c.supersampled ? QSize(320, 240) : QSize(800, 600);
            const QString video = ExportVideo([](TWizardPageVideo& p) { return p.MP41; },
                                              [size](TVideoFileOptions& o) {
                                                  o.Width = size.width();
                                                  o.Height = size.height();
                                              });
            ASSERT_EQ(ProbedPicture(video), QString("h264,%1,%2").arg(size.width()).arg(size.height()));
            ASSERT_FALSE(video.isEmpty()) << messages.join('\n').toStdString();
            checked = CheckPackage(handed, &code);
            frame = DecodeVideoFrame(video, size.width(), size.height(), dir, 25);
        }
        EXPECT_EQ(code, 0) << checked.toStdString();
        const std::map<int, CheckedPhoto> photos = CheckedPhotos(checked);
        ASSERT_EQ(photos.size(), 3u) << checked.toStdString();
        const auto same = [](const CheckedPhoto& a, const CheckedPhoto& b) {
            return a.Width == b.Width && a.Height == b.Height && a.Quality == b.Quality && a.FillScale == b.FillScale;
        };
        const auto show = [](const CheckedPhoto& p) {
            return QString("%1x%2 q%3 fill %4").arg(p.Width).arg(p.Height).arg(p.Quality).arg(p.FillScale).toStdString();
        };
        EXPECT_TRUE(same(photos.at(1), c.large)) << show(photos.at(1));
        EXPECT_TRUE(same(photos.at(2), c.cut)) << show(photos.at(2));
        EXPECT_EQ(photos.at(3).Quality, 90) << "a whole photo that fits is stored as it is";
        EXPECT_EQ(CheckedLayer(checked, 1), QString::fromLatin1(c.layer)) << checked.toStdString();

        ASSERT_FALSE(frame.IsEmpty());
        if (c.gold)
            EXPECT_GT(GoldenPixels(frame), 150);
        else
            EXPECT_LT(GoldenPixels(frame), 10);
    }
}
