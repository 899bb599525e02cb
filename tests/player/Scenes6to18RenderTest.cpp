// Scenes 6 to 18 as the renderer draws them over the fixture's photos: each
// photo where the test's own arithmetic puts it, the frames and backgrounds,
// and the photos' own slides hidden.
#include "tests/player/SceneRenderSupport.h"

#include "enhanced/EnhancedTables.h"

#include <algorithm>

namespace {

using SceneRender6to18Test = SceneRenderTest;

// Scene 0 only moves on: the frames are the plain album's, each photo filling
// the window at the middle of its hold.
TEST_F(SceneRender6to18Test, SceneZeroLeavesThePlainAlbum)
{
    ASSERT_TRUE(Build(0, 12));
    EXPECT_EQ(nextPhoto, 12);
    ASSERT_TRUE(OpenAlbum());
    for (int k = 0; k < 4; ++k) {
        QImage frame;
        ASSERT_TRUE(FrameAt(TimesOf(k).HoldMiddle(), frame));
        EXPECT_EQ(TimesOf(k).HoldMiddle(), album->Renderer.PhotoMiddleMs(k));
        // A 4:3 photo fills the 4:3 window; a 3:4 one stands in its middle.
        const QRect inside = k % 2 == 0 ? FractionRect(0, 0, 1, 1) : FractionRect(0.5 - 0.28125, 0, 0.5625, 1);
        EXPECT_TRUE(RegionIs(frame, inside, SceneColours[k])) << "photo " << k;
    }
}

// One probe of a frame: at Ms the rectangle has Colour (or, when Lacks, does
// not have it).
struct Probe {
    int Ms;
    QRect Rect;
    QColor Colour;
    bool Lacks = false;
    const char* What = "";
};

// A rectangle of window pixels from thousandths of the window and window
// fractions of its size, shrunk by inset on every side.
QRect LayerRect(double x, double y, double w, double h, int inset = 4)
{
    return FractionRect(x, y, w, h, inset);
}

// The part of rect round its centre: half its width and height.
QRect Core(const QRect& r) { return QRect(r.center() - QPoint(r.width() / 4, r.height() / 4), r.size() / 2); }

// Window fractions of a photo fitted so that its limiting side is s.
QSizeF Fit(QSize photo, double s)
{
    const double pw = photo.width(), ph = photo.height();
    if (ph / SceneWindowH > pw / SceneWindowW)
        return {s * (pw / ph) * (double(SceneWindowH) / SceneWindowW), s};
    return {s, s * (ph / pw) * (double(SceneWindowW) / SceneWindowH)};
}
// Window fractions of a photo by width fit w, cap c.
QSizeF WidthFit(QSize photo, double w, double cap)
{
    const double pw = photo.width(), ph = photo.height();
    if (ph / SceneWindowH > pw / SceneWindowW) {
        const double y = std::min(cap, w * ph / pw);
        return {y * (pw / ph) * (double(SceneWindowH) / SceneWindowW), y};
    }
    return {w, w * (ph / pw) * (double(SceneWindowW) / SceneWindowH)};
}
// The photo fitted whole into the window and centred, as AutoZoom shows it.
QRectF Whole(QSize photo)
{
    const QSizeF s = Fit(photo, 1.0);
    return {(1 - s.width()) / 2, (1 - s.height()) / 2, s.width(), s.height()};
}
QRect ToRect(const QRectF& f, int inset = 4) { return LayerRect(f.x(), f.y(), f.width(), f.height(), inset); }

// The white band the stand-in frames and curve borders draw along the top.
const QRect TopBand(200, 3, 90, 6);

struct SceneCase {
    int Scene;
    const char* Name;
    std::function<void(TSceneOption&)> Patch;
    // Probes of photo k of the scene (album photo k, the scene starting at 0).
    std::function<std::vector<Probe>(int k)> Probes;
};

QString Frame(const QString& program) { return ResolveMaterialPath(program, QStringLiteral("Embellishment\\Verticalcurve.bmp")); }

} // namespace

TEST_F(SceneRender6to18Test, EachPhotoStandsWhereItsSceneLaysItOut)
{
    const QString frame = Frame(program);
    auto withFrame = [frame](TSceneOption& o) {
        o.UseFrParticle = 0;
        o.UseFrame = 1;
        ASSERT_TRUE(SetScenePath(o.Frame, frame));
    };
    const SceneCase cases[] = {
        {6, "curve border, photo in from the right", [](TSceneOption& o) { o.UseFrParticle = 0; },
         [&](int k) {
             // The slide in takes 4 s: the photo is whole as its slide starts to hide.
             const int at = TimesOf(k).Hide;
             return std::vector<Probe>{{at, QRect(110, 60, 90, 100), SceneColours[k], false, "photo"},
                                       {at, TopBand, CurveColour, false, "curve border"}};
         }},
        {7, "stacked photos", withFrame,
         [&](int k) {
             const int at = TimesOf(k).HoldMiddle();
             return std::vector<Probe>{{at, QRect(150, 110, 20, 20), SceneColours[k], false, "top of the stack"},
                                       {at, TopBand, CurveColour, false, "frame"}};
         }},
        {8, "turning photo at the right edge", withFrame,
         [&](int k) {
             const QSizeF s = Fit(ScenePhotoSize(k), 0.45);
             const int cx = static_cast<int>((1 - s.width() / 2) * SceneWindowW);
             return std::vector<Probe>{{TimesOf(k).HoldMiddle(), QRect(cx - 3, 105, 6, 30), SceneColours[k], false,
                                        "centre column"}};
         }},
        {9, "photo over the background", withFrame,
         [&](int k) {
             const QSizeF s = Fit(ScenePhotoSize(k), 0.7);
             const int at = TimesOf(k).HoldMiddle();
             return std::vector<Probe>{
                 {at, ToRect({0.08, 0.08, s.width(), s.height()}), SceneColours[k], false, "photo"},
                 {at, QRect(270, 200, 40, 24), BackgroundColour, false, "background"},
                 // A 4:3 slide would fill the window; its right strip stays background.
                 {at, QRect(285, 20, 25, 170), SceneColours[k], true, "own slide"},
                 {at, TopBand, CurveColour, false, "frame"}};
         }},
        {10, "vertical curve border, photo up from below", [](TSceneOption& o) { o.UseFrParticle = 0; },
         [&](int k) {
             return std::vector<Probe>{{TimesOf(k).Hide, QRect(110, 60, 90, 100), SceneColours[k], false, "photo"}};
         }},
        {11, "photos in and out by turns", withFrame,
         [&](int k) {
             return std::vector<Probe>{{TimesOf(k).HoldMiddle(), Core(ToRect(Whole(ScenePhotoSize(k)))),
                                        SceneColours[k], false, "photo"}};
         }},
        {12, "five copies from far", withFrame,
         [&](int k) {
             const QSizeF s = Fit(ScenePhotoSize(k), 0.78);
             const QRectF r((1 - s.width()) / 2, (1 - s.height()) / 2, s.width(), s.height());
             return std::vector<Probe>{{TimesOf(k).HoldMiddle(), Core(ToRect(r)), SceneColours[k], false, "photo"}};
         }},
        {13, "copies from the sides", withFrame,
         [&](int k) {
             return std::vector<Probe>{{TimesOf(k).HoldMiddle(), Core(ToRect(Whole(ScenePhotoSize(k)))),
                                        SceneColours[k], false, "photo"}};
         }},
        {14, "photos placed at random", withFrame,
         [&](int k) {
             // The photo's keyframe puts its corner; its window size keeps the aspect.
             const TSprinkleRcd* r = nullptr;
             for (const TSprinkleEntry& e : doc.Layers())
                 if (e.Caption == QStringLiteral("Photo #%1").arg(k + 1))
                     r = &e.Rcd;
             if (!r)
                 return std::vector<Probe>{};
             const TPackedPos at = UnpackPos(r->State[0]._PosY);
             const QPointF centre((at.X / 1000.0 + r->State[0]._ScaleXByWnd / 2) * SceneWindowW,
                                  (at.Y / 1000.0 + r->State[0]._ScaleYByWnd / 2) * SceneWindowH);
             // All photos fade out together a second after the last one has
             // appeared: the last is probed as it arrives.
             const int when = k < 3 ? TimesOf(k).HoldMiddle() : TimesOf(k).Show + 1000;
             return std::vector<Probe>{
                 {when, QRect(centre.toPoint() - QPoint(4, 4), QSize(8, 8)), SceneColours[k], false, "photo centre"}};
         }},
        {15, "two photos side by side",
         [frame](TSceneOption& o) {
             o.Set1Value = 0;
             o.Set2Checked = 0;
             o.UseFrame = 1;
             ASSERT_TRUE(SetScenePath(o.Frame, frame));
         },
         [&](int k) {
             const QSizeF s = WidthFit(ScenePhotoSize(k), 0.5, 1.0);
             const double x = (0.5 - s.width()) / 2 + (k % 2 ? 0.5 : 0), y = (1 - s.height()) / 2;
             const int at = TimesOf(k).HoldMiddle();
             return std::vector<Probe>{{at, ToRect({x, y, s.width(), s.height()}), SceneColours[k], false, "photo"},
                                       {at, QRect(20, 205, 50, 18), BackgroundColour, false, "background"},
                                       {at, TopBand, CurveColour, false, "frame"}};
         }},
        {16, "photos covering each other's edges", withFrame,
         [&](int k) {
             const QRectF whole = Whole(ScenePhotoSize(k));
             const int at = TimesOf(k).HoldMiddle();
             std::vector<Probe> probes{{at, Core(ToRect(whole)), SceneColours[k], false, "photo"}};
             // The background takes the negative of the photos' mask: with a
             // white mask it never shows beside a 3:4 photo.
             if (k % 2)
                 probes.push_back({at, QRect(5, 40, 50, 160), BackgroundColour, true, "masked background"});
             return probes;
         }},
        {17, "photo at the left, the next one small at the top right", withFrame,
         [&](int k) {
             const QSizeF a = WidthFit(ScenePhotoSize(k), 0.6, 1.0);
             const QSizeF b = WidthFit(ScenePhotoSize(k + 1), 0.4, 0.7);
             const int at = TimesOf(k).HoldMiddle();
             return std::vector<Probe>{
                 {at, ToRect({(0.6 - a.width()) / 2, (1 - a.height()) / 2, a.width(), a.height()}), SceneColours[k],
                  false, "photo"},
                 {at, Core(ToRect({1 - b.width(), 0, b.width(), b.height()})), SceneColours[k + 1], false,
                  "next photo"},
                 {at, QRect(270, 180, 40, 40), BackgroundColour, false, "background at the right"}};
         }},
        {18, "photos crossing in a row",
         [](TSceneOption& o) {
             o.UseFrParticle = 0;
             o.Set1Value = 0;
             o.Set2Checked = 0;
         },
         [&](int k) {
             // Four seconds into its crossing the photo's left edge is at 200 thousandths.
             const QSizeF s = WidthFit(ScenePhotoSize(k), 0.6, 0.8);
             const int at = TimesOf(0).Show + 3100 * k + 300 + 4000;
             return std::vector<Probe>{
                 {at, ToRect({0.2, (1 - s.height()) / 2, s.width(), s.height()}, 8), SceneColours[k], false, "photo"},
                 // Below the row no slide of the album shows.
                 {at, QRect(5, 222, 300, 14), SceneColours[k], true, "own slide"}};
         }},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.Name);
        doc.ClearLayers();
        doc.SetPhotos(QStringList(12, QStringLiteral("p")));
        SetPhotos(12, [](int i) {
            const QSize size = ScenePhotoSize(i);
            return SolidAlbumPhoto(size.width(), size.height(), SceneColours[i], QStringLiteral("Photo %1").arg(i + 1));
        });
        ASSERT_TRUE(Build(c.Scene, 4, c.Patch));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
        std::vector<std::pair<int, Probe>> probes;
        for (int k = 0; k < 4; ++k)
            for (const Probe& p : c.Probes(k))
                probes.push_back({k, p});
        ASSERT_FALSE(probes.empty());
        std::stable_sort(probes.begin(), probes.end(), [](const auto& a, const auto& b) { return a.second.Ms < b.second.Ms; });
        ASSERT_TRUE(OpenAlbum());
        QImage image;
        int shown = -1;
        for (const auto& [k, p] : probes) {
            if (p.Ms != shown) {
                ASSERT_TRUE(FrameAt(p.Ms, image));
                shown = p.Ms;
            }
            if (p.Lacks)
                EXPECT_TRUE(RegionLacks(image, p.Rect, p.Colour)) << "scene " << c.Scene << " photo " << k << ": "
                                                                  << p.What << " at " << p.Ms << " ms";
            else
                EXPECT_TRUE(RegionIs(image, p.Rect, p.Colour)) << "scene " << c.Scene << " photo " << k << ": "
                                                               << p.What << " at " << p.Ms << " ms";
        }
    }
}
