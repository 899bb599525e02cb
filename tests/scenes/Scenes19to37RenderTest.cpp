// Scenes 19, 20 and 32 to 37, and stored particle effects, as the renderer
// draws them over the fixture's twelve photos.
#include "tests/player/SceneRenderSupport.h"

#include "scenes/ParticleBuilder.h"
#include "scenes/SceneBuilders19to37.h"
#include "tools/SceneFileWriter.h"

namespace {

using SceneRender19to37Test = SceneRenderTest;

// A colour at opacity percent over the black window.
QColor Over(const QColor& c, int percent)
{
    return QColor(c.red() * percent / 100, c.green() * percent / 100, c.blue() * percent / 100);
}

// Share of the pixels of rect brighter than black in some channel.
double LitShare(const QImage& image, const QRect& rect, int threshold = 40)
{
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty())
        return 0;
    long long lit = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            lit += std::max({qRed(p), qGreen(p), qBlue(p)}) > threshold ? 1 : 0;
        }
    return static_cast<double>(lit) / (static_cast<double>(r.width()) * r.height());
}

// Where the photo box of photo k puts a layer (window fractions), centred.
QRectF CentredBox(int k, double f, double t, double c)
{
    const QSize size = ScenePhotoSize(k);
    TPhotoBox box;
    EXPECT_TRUE(PhotoBox(size.width(), size.height(), SceneWindowW, SceneWindowH, f, t, c, box));
    return QRectF((1 - box.ScaleX) / 2, (1 - box.ScaleY) / 2, box.ScaleX, box.ScaleY);
}

QRect Inside(const QRectF& r, double shrink, int inset = 3)
{
    return FractionRect(r.x() + r.width() * shrink, r.y() + r.height() * shrink, r.width() * (1 - 2 * shrink),
                        r.height() * (1 - 2 * shrink), inset);
}

// Each photo stands large in the middle at the middle of its hold, its small
// copy in the lower corner the option names, and its own slide never shows.
TEST_F(SceneRender19to37Test, ThumbnailAndLargeImage)
{
    struct Case { int Set1Value; bool Right; };
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        doc.ClearLayers();
        SetPhotos(12, [](int i) {
            const QSize size = ScenePhotoSize(i);
            return SolidAlbumPhoto(size.width(), size.height(), SceneColours[i], QStringLiteral("Photo %1").arg(i + 1));
        });
        ASSERT_TRUE(Build(19, 4, [&](TSceneOption& o) {
            o.Set1Value = c.Set1Value;
            o.UseFrParticle = 0;
        }));
        EXPECT_EQ(nextPhoto, 4);
        ASSERT_TRUE(OpenAlbum());
        for (int k = 0; k < 4; ++k) {
            const std::string where = "photo " + std::to_string(k) + (c.Right ? " right" : " left");
            QImage frame;
            ASSERT_TRUE(FrameAt(TimesOf(k).HoldMiddle(), frame));
            const QRectF large = CentredBox(k, 0.7, 0.96, 0.9);
            EXPECT_TRUE(RegionIs(frame, Inside(large, 0.15), SceneColours[k])) << where;
            // The thumbnail: a corner box of f 0.2 at 80 % opacity, probed
            // where the large photo does not reach.
            const QSize size = ScenePhotoSize(k);
            TPhotoBox thumb;
            ASSERT_TRUE(PhotoBox(size.width(), size.height(), SceneWindowW, SceneWindowH, 0.2, 0.36, 0.36, thumb));
            const double left = c.Right ? std::max(1 - thumb.ScaleX, large.right()) : 0;
            const double right = c.Right ? 1 : std::min(thumb.ScaleX, large.left());
            EXPECT_TRUE(RegionIs(frame, FractionRect(left, 1 - thumb.ScaleY, right - left, thumb.ScaleY, 2),
                                 Over(SceneColours[k], 80)))
                << where;
            // The other lower corner and the top strip are the black window:
            // the photo's own slide is hidden.
            EXPECT_TRUE(RegionIs(frame, FractionRect(c.Right ? 0 : 0.9, 0.88, 0.1, 0.12, 1), Qt::black)) << where;
            EXPECT_TRUE(RegionLacks(frame, FractionRect(0, 0, 1, 0.03, 0), SceneColours[k])) << where;
        }
    }
}

// The tilted photos keep their middle where the photo box puts it; the
// window's corners stay black.
TEST_F(SceneRender19to37Test, RotatedPhotosShowTheirMiddle)
{
    ASSERT_TRUE(Build(20, 4, [](TSceneOption& o) { o.UseFrParticle = 0; }));
    ASSERT_TRUE(OpenAlbum());
    for (int k = 0; k < 4; ++k) {
        QImage frame;
        ASSERT_TRUE(FrameAt(TimesOf(k).HoldMiddle(), frame));
        EXPECT_TRUE(RegionIs(frame, Inside(CentredBox(k, 0.7, 0.9, 0.9), 0.3), SceneColours[k])) << "photo " << k;
        for (const QRect& corner : {FractionRect(0, 0, 0.06, 0.06, 0), FractionRect(0.94, 0.94, 0.06, 0.06, 0)})
            EXPECT_TRUE(RegionIs(frame, corner, Qt::black)) << "photo " << k;
    }
}

// A stored rising particle effect, built again: every particle stays in the
// band of columns its option spreads them over, from bottom to top.
TEST_F(SceneRender19to37Test, RebuiltParticlesStayInTheirBand)
{
    for (TMaskRow& row : doc.LV3)
        row.Mask = QStringLiteral("Hidden");   // the photos stay out of the probes
    TParticleItem item;
    item.Option.filename = ResolveMaterialPath(program, QStringLiteral("Embellishment\\Small bright spot.bmp"));
    item.Option.LayerID = 6;
    item.Option.StartZoomX = item.Option.EndZoomX = 0.05f;
    item.Option.StartZoomY = item.Option.EndZoomY = 0.0667f;
    item.Option.Cnt = 24;
    item.Option.StartAlpha = item.Option.EndAlpha = 100;
    item.Option.TimeLen = 3000;
    item.Option.RndTimeLen = 0;
    item.Option.RndPosLen = 400;   // columns 300 .. 699 thousandths
    item.Option.StartPos = 1000;
    item.Option.StartPosRndLen = 0;
    item.Option.EndPos = 0;
    item.Option.EndPosRndLen = 0;
    item.Type = 1;                 // rising
    item.showtimeID = TimingAtStart;
    item.hidetimeID = TimingCustom;
    item.hidetimeValue = 60000;
    item.Memo = ParticlePresetNames().at(1);
    TSceneContext context(doc, Media(), random);
    AddParticleItemLayers(context, item);
    ASSERT_EQ(doc.SprinkleCount(), 24);
    ASSERT_TRUE(OpenAlbum());
    double seen = 0;
    for (int ms : {800, 1600, 2400}) {
        QImage frame;
        ASSERT_TRUE(FrameAt(ms, frame));
        // The band: from 0.3 to 0.7 of the width plus a particle's width.
        EXPECT_LE(LitShare(frame, FractionRect(0, 0, 0.28, 1, 0)), 0.0) << ms << " ms, left of the band";
        EXPECT_LE(LitShare(frame, FractionRect(0.77, 0, 0.23, 1, 0)), 0.0) << ms << " ms, right of the band";
        seen += LitShare(frame, FractionRect(0.3, 0, 0.45, 1, 0));
    }
    EXPECT_GT(seen, 0.01) << "no particle showed";
}

} // namespace

namespace {

// A stand-in 3D scene file: one square photo slot (named as slotName says) per
// rectangle, in scene units; (-20, 10)-(20, 50) stands in the middle of the
// window.
bool DrawSlotScene(const QString& root, const QString& relative, const std::vector<QRectF>& squares,
                   const char* slotName = "photo@4x3")
{
    TSceneFileSpec spec = NewSceneSpec();
    for (const QRectF& square : squares) {
        TSceneObjectSpec obj = NewObjectSpec(slotName);
        obj.Record.CullFace = 0;
        AddSquare(obj, float(square.left()), float(square.top()), float(square.right()), float(square.bottom()));
        obj.Record.Textured = 1;
        obj.SourceKind = SourcePhotoFirst;
        spec.Objects.push_back(obj);
    }
    TMaterialRecord lightKey = spec.LightBase;
    lightKey.Duration = 100;
    spec.LightKeys = {lightKey};
    const QString path = ResolveMaterialPath(root, relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    const QByteArray bytes = WriteSceneFile(spec);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const QRectF LeftSquare(-45, 10, 40, 40);
const QRectF RightSquare(5, 10, 40, 40);

} // namespace

// Where the stand-in scene files put their squares in the frame.
const QRect LeftProbe = FractionRect(0.17, 0.31, 0.28, 0.38);
const QRect RightProbe = FractionRect(0.55, 0.31, 0.28, 0.38);

// Every photo in the 3D frame of its orientation (a 4:3 photo the left square,
// a 3:4 photo the right one), showing that photo at the middle of its hold.
TEST_F(SceneRender19to37Test, ThreeDFramesShowEachPhotoInTheFrameOfItsOrientation)
{
    struct Case {
        int Scene;
        bool Full;
        const char* Landscape;
        const char* Portrait;
    };
    const Case cases[] = {
        {32, false, "templet\\files\\f.qz3ds", "templet\\files\\f34.qz3ds"},
        {33, true, "templet\\files\\fexfull.qz3ds", "templet\\files\\fex34full.qz3ds"},
    };
    for (const char* name : {"templet\\files\\f.qz3ds", "templet\\files\\f34.qz3ds", "templet\\files\\ffull.qz3ds",
                             "templet\\files\\f34full.qz3ds", "templet\\files\\fex.qz3ds",
                             "templet\\files\\fex34.qz3ds", "templet\\files\\fexfull.qz3ds",
                             "templet\\files\\fex34full.qz3ds"})
        ASSERT_TRUE(DrawSlotScene(program, QLatin1String(name), {}));   // present, shows nothing
    for (const Case& c : cases) {
        ASSERT_TRUE(DrawSlotScene(program, QLatin1String(c.Landscape), {LeftSquare}));
        ASSERT_TRUE(DrawSlotScene(program, QLatin1String(c.Portrait), {RightSquare}, "photo@3x4"));
        doc.ClearLayers();
        ASSERT_TRUE(Build(c.Scene, 3, [&](TSceneOption& o) {
            o.UseFrParticle = 0;
            o.Set2Checked = c.Full ? 1 : 0;
        }, 4));
        EXPECT_EQ(nextPhoto, 7);
        ASSERT_TRUE(OpenAlbum());
        for (int k = 4; k < 7; ++k) {
            const std::string where = "scene " + std::to_string(c.Scene) + " photo " + std::to_string(k);
            QImage frame;
            ASSERT_TRUE(FrameAt(TimesOf(k).HoldMiddle(), frame));
            const bool landscape = k % 2 == 0;
            EXPECT_TRUE(RegionIs(frame, landscape ? LeftProbe : RightProbe, SceneColours[k])) << where;
            EXPECT_TRUE(RegionIs(frame, landscape ? RightProbe : LeftProbe, Qt::black)) << where;
        }
    }
}

// One room or wall shows the whole run, photo P + i in slot i, from the first
// photo's show to the last one's hide; the file follows the orientation.
TEST_F(SceneRender19to37Test, RoomsShowTheRunInTheirSlots)
{
    // 4:3 files: slot 0 left, slot 1 right; 3:4 files the other way round.
    for (const char* name : {"templet\\files\\room43.qz3ds", "templet\\files\\room43full.qz3ds",
                             "Embellishment\\Rotate.qz3ds"})
        ASSERT_TRUE(DrawSlotScene(program, QLatin1String(name), {LeftSquare, RightSquare}));
    for (const char* name : {"templet\\files\\room34.qz3ds", "templet\\files\\room34full.qz3ds",
                             "Embellishment\\Rotate34.qz3ds"})
        ASSERT_TRUE(DrawSlotScene(program, QLatin1String(name), {RightSquare, LeftSquare}));
    struct Case {
        int Scene;
        int Set1Value;
        bool Wide;
    };
    for (const Case c : {Case{34, 0, false}, Case{34, 1, true}, Case{37, 2, false}}) {
        const std::string where = "scene " + std::to_string(c.Scene) + " choice " + std::to_string(c.Set1Value);
        doc.ClearLayers();
        SetPhotos(12, [](int i) {
            const QSize size = ScenePhotoSize(i);
            return SolidAlbumPhoto(size.width(), size.height(), SceneColours[i], QStringLiteral("Photo %1").arg(i + 1));
        });
        ASSERT_TRUE(Build(c.Scene, 2, [&](TSceneOption& o) {
            o.UseFrParticle = 0;
            o.Set1Value = c.Set1Value;
            o.Set2Checked = 0;
        }, 2)) << where;
        EXPECT_EQ(nextPhoto, 4) << where;
        ASSERT_TRUE(OpenAlbum());
        for (int k = 2; k < 4; ++k) {
            QImage frame;
            ASSERT_TRUE(FrameAt(TimesOf(k).HoldMiddle(), frame));
            EXPECT_TRUE(RegionIs(frame, c.Wide ? LeftProbe : RightProbe, SceneColours[2])) << where << " photo " << k;
            EXPECT_TRUE(RegionIs(frame, c.Wide ? RightProbe : LeftProbe, SceneColours[3])) << where << " photo " << k;
        }
        // After the run the room is gone and the next photo plays as usual.
        QImage after;
        ASSERT_TRUE(FrameAt(TimesOf(4).HoldMiddle(), after));
        EXPECT_TRUE(RegionIs(after, FractionRect(0.05, 0.05, 0.9, 0.9), SceneColours[4])) << where;
    }
}
