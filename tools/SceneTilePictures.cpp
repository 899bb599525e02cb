/*
 * Paints a small illustration for a scene number: photos, cubes, arrows and ornaments on a
 * coloured backdrop. DrawSceneTile creates the image, opens a Tile on it and lets DrawScene pick
 * the motif by number. Tile turns fractions of the picture into pixels, so one layout serves
 * different sizes. Its methods share one painter, and later shapes cover earlier ones, so the
 * order of calls is the stacking order. Most shapes set their own pen and brush and leave them
 * set, so code that draws through the painter directly must choose both itself.
 */
#include "tools/SceneTilePictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

// Draws in a unit square stretched over the picture: x and y from 0 to 1.
class Tile {
public:
    // The painter works on the image for as long as the Tile lives, so the image must outlive it.
    // Width and height are kept as doubles to keep fractions out of integer arithmetic.
    Tile(QImage& image) : p(&image), w(image.width()), h(image.height())
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    }

    // On a 200 x 100 picture, At(0.5, 0.5) is (100, 50). Each axis has its own scale, so a ring
    // laid out in fractions becomes an ellipse when the picture is not square.
    QPointF At(double x, double y) const { return {x * w, y * h}; }
    // Takes the centre, not a corner. On 200 x 100, Box(0.5, 0.5, 0.6, 0.5) starts at (40, 25) and
    // measures 120 x 50.
    QRectF Box(double cx, double cy, double bw, double bh) const
    {
        return {(cx - bw / 2) * w, (cy - bh / 2) * h, bw * w, bh * h};
    }
    // Lengths go by the shorter side, so circles stay round and lines keep one thickness in both
    // directions. On 200 x 100, Px(0.05) is 5 pixels.
    double Px(double fraction) const { return fraction * std::min(w, h); }

    void Backdrop(QColor top, QColor bottom)
    {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.fillRect(QRectF(0, 0, w, h), g);
    }

    // A photo: a white border round a small landscape (sky, sun, hills).
    void Photo(double cx, double cy, double bw, double bh, double angle = 0, double opacity = 1, int tint = 0)
    {
        // Opacity, rotation and clipping below would otherwise carry over to the shapes drawn
        // next; the restore at the end undoes them together.
        p.save();
        p.setOpacity(opacity);
        // Moving the origin to the centre before rotating, and drawing the rectangle around (0,
        // 0), makes the photo turn about its own middle.
        p.translate(At(cx, cy));
        p.rotate(angle);
        const QRectF r(-bw * w / 2, -bh * h / 2, bw * w, bh * h);
        p.setPen(QPen(QColor(90, 90, 90), std::max(1.0, Px(0.006))));
        p.setBrush(Qt::white);
        p.drawRect(r);
        // The border is 7 percent of the shorter side but at least 1.5 pixels, so it survives on
        // tiny photos. A 100 x 62 photo gets about 4.3 pixels.
        const double m = std::max(1.5, std::min(r.width(), r.height()) * 0.07);
        const QRectF in = r.adjusted(m, m, -m, -m);
        QLinearGradient sky(in.topLeft(), in.bottomLeft());
        // The tint shifts the hue so that neighbouring photos can be told apart. The remainder
        // keeps it in range: a tint of 200 gives 405, which wraps to 45. Tints are expected to be
        // non-negative.
        sky.setColorAt(0, QColor::fromHsv((205 + tint) % 360, 150, 245));
        sky.setColorAt(1, QColor::fromHsv((195 + tint) % 360, 60, 255));
        p.setPen(Qt::NoPen);
        p.setBrush(sky);
        p.drawRect(in);
        // From here on the sun and hills are cut at the inner rectangle and cannot spill over the
        // white border. The clip turns with the photo because it is set under the rotation.
        p.setClipRect(in);
        p.setBrush(QColor(255, 210, 60));
        // Both radii come from the height, which keeps the sun round in a wide photo.
        p.drawEllipse(QPointF(in.left() + in.width() * 0.75, in.top() + in.height() * 0.3), in.height() * 0.13,
                      in.height() * 0.13);
        QPainterPath hills;
        hills.moveTo(in.bottomLeft());
        hills.lineTo(in.left(), in.top() + in.height() * 0.7);
        hills.quadTo(in.left() + in.width() * 0.3, in.top() + in.height() * 0.35, in.left() + in.width() * 0.55,
                     in.top() + in.height() * 0.68);
        hills.quadTo(in.left() + in.width() * 0.8, in.top() + in.height() * 0.5, in.right(),
                     in.top() + in.height() * 0.62);
        hills.lineTo(in.bottomRight());
        hills.closeSubpath();
        // The hills take half the tint, so they change colour less than the sky: a tint of 200
        // moves their hue from 110 to 210.
        p.setBrush(QColor::fromHsv((110 + tint / 2) % 360, 170, 170));
        p.drawPath(hills);
        p.restore();
    }

    void Frame(double cx, double cy, double bw, double bh, QColor colour)
    {
        p.save();
        // The pen is centred on the box edge, so half of its thickness lies inside and half
        // outside. The mitre join keeps the corners square.
        QPen pen(colour, Px(0.05));
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(Box(cx, cy, bw, bh));
        p.setPen(QPen(colour.darker(160), std::max(1.0, Px(0.008))));
        // The dark line runs just outside the frame. The two additions differ to give an even
        // margin on a 4:3 picture: at 400 x 300 they are 20 and 19.8 pixels, about 10 on each
        // side, while the frame itself reaches 7.5 outwards.
        p.drawRect(Box(cx, cy, bw + 0.05, bh + 0.066));
        p.restore();
    }

    void Bubble(double x, double y, double r)
    {
        // The bright spot sits up and to the left of the middle, and both colours are translucent,
        // so what was drawn before shows through.
        QRadialGradient g(At(x - r * 0.3, y - r * 0.3), Px(r));
        g.setColorAt(0, QColor(255, 255, 255, 200));
        g.setColorAt(1, QColor(180, 220, 255, 60));
        p.setPen(QPen(QColor(255, 255, 255), std::max(1.0, Px(0.008))));
        p.setBrush(g);
        p.drawEllipse(At(x, y), Px(r), Px(r));
    }

    void Droplet(double x, double y, double r)
    {
        QPainterPath drop;
        const QPointF c = At(x, y);
        // Offsets are added in pixels to one centre, so the drop keeps its shape in a wide
        // picture. A quadratic curve gets halfway to its control point: with Px(r) = 10 the drop
        // is 10 wide and 32 high.
        drop.moveTo(c + QPointF(0, -Px(r) * 2.2));
        drop.quadTo(c + QPointF(Px(r), -Px(r) * 0.2), c + QPointF(0, Px(r)));
        drop.quadTo(c + QPointF(-Px(r), -Px(r) * 0.2), c + QPointF(0, -Px(r) * 2.2));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 150, 255, 220));
        p.drawPath(drop);
    }

    void Sparkle(double x, double y, double r, QColor colour = QColor(255, 240, 120))
    {
        QPainterPath star;
        const QPointF c = At(x, y);
        const double R = Px(r);
        // Eight points at 45 degree steps alternate between the full radius and a quarter of it,
        // which gives a star with four rays.
        for (int i = 0; i < 8; ++i) {
            const double a = std::numbers::pi * i / 4;
            const double len = i % 2 == 0 ? R : R * 0.25;
            const QPointF pt = c + QPointF(len * std::cos(a), len * std::sin(a));
            if (i == 0)
                star.moveTo(pt);
            else
                star.lineTo(pt);
        }
        star.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(star);
    }

    void Flower(double x, double y, double r, QColor petal)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(petal);
        // Petals sit 0.6 r from the centre with radius 0.45 r, so neighbours overlap and the
        // flower reaches 1.05 r. They leave a gap of 0.15 r in the middle, which the yellow disc
        // of 0.3 r, drawn afterwards, covers.
        for (int i = 0; i < 5; ++i) {
            const double a = 2 * std::numbers::pi * i / 5;
            p.drawEllipse(At(x, y) + QPointF(Px(r) * 0.6 * std::cos(a), Px(r) * 0.6 * std::sin(a)), Px(r) * 0.45,
                          Px(r) * 0.45);
        }
        p.setBrush(QColor(255, 220, 60));
        p.drawEllipse(At(x, y), Px(r) * 0.3, Px(r) * 0.3);
    }

    void Cloud(double x, double y, double r)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 230));
        // Three overlapping puffs, the middle one larger and higher. Their distances scale with
        // each axis but their radii with the shorter side, so in a very wide picture they drift
        // apart.
        for (const auto& [dx, dy, k] : {std::tuple{-0.9, 0.1, 0.6}, {0.0, -0.2, 0.8}, {0.9, 0.1, 0.6}})
            p.drawEllipse(At(x + dx * r, y + dy * r), Px(r * k), Px(r * k));
    }

    void Heart(double x, double y, double r)
    {
        QPainterPath heart;
        const QPointF c = At(x, y);
        const double R = Px(r);
        // Starts and ends at the lower tip. The first curve makes the left half up to the notch,
        // and the second mirrors it back down.
        heart.moveTo(c + QPointF(0, R * 0.9));
        heart.cubicTo(c + QPointF(-R * 1.4, -R * 0.1), c + QPointF(-R * 0.6, -R * 1.2), c + QPointF(0, -R * 0.4));
        heart.cubicTo(c + QPointF(R * 0.6, -R * 1.2), c + QPointF(R * 1.4, -R * 0.1), c + QPointF(0, R * 0.9));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 50, 90));
        p.drawPath(heart);
    }

    // A wavy band across the tile (horizontal) or down it.
    void Curve(bool horizontal, double at, QColor colour)
    {
        QPainterPath path;
        // Forty short segments approximate one and a half sine waves with a swing of 0.05, so a
        // band at 0.2 stays between 0.15 and 0.25.
        for (int i = 0; i <= 40; ++i) {
            const double t = i / 40.0;
            const double wave = at + 0.05 * std::sin(t * 2 * std::numbers::pi * 1.5);
            const QPointF pt = horizontal ? At(t, wave) : At(wave, t);
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        p.setPen(QPen(colour, Px(0.06), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }

    void Arrow(double x1, double y1, double x2, double y2, QColor colour = QColor(255, 255, 255))
    {
        const QPointF a = At(x1, y1);
        const QPointF b = At(x2, y2);
        p.setPen(QPen(colour, Px(0.035), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a, b);
        // The angle is taken from pixel positions, not fractions; otherwise the head would sit
        // askew on slanted arrows in a picture that is not square.
        const double angle = std::atan2(b.y() - a.y(), b.x() - a.x());
        const double len = Px(0.08);
        // Two strokes lead back from the tip, each turned 0.5 radians, about 29 degrees, away from
        // the shaft.
        for (double side : {-0.5, 0.5})
            p.drawLine(b, b - QPointF(len * std::cos(angle + side), len * std::sin(angle + side)));
    }

    // A turning arc with an arrow head round (x, y).
    void Turn(double x, double y, double r, QColor colour = QColor(255, 255, 255))
    {
        const QRectF box(At(x, y) - QPointF(Px(r), Px(r)), QSizeF(2 * Px(r), 2 * Px(r)));
        p.setPen(QPen(colour, Px(0.03), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. The arc
        // runs from 30 to 310 degrees and leaves a gap of 80 on the right.
        p.drawArc(box, 30 * 16, 280 * 16);
        // The arrow head sits at the arc's start, 30 degrees. The sine is negated because y grows
        // downwards. The two strokes have fixed directions that suit this angle, so changing it
        // means changing them too.
        const QPointF end = At(x, y) + QPointF(Px(r) * std::cos(30 * std::numbers::pi / 180),
                                               -Px(r) * std::sin(30 * std::numbers::pi / 180));
        p.drawLine(end, end + QPointF(-Px(0.07), -Px(0.02)));
        p.drawLine(end, end + QPointF(Px(0.01), Px(0.07)));
    }

    // A face of a cube or wall given by four corners, a photo stretched on it.
    void Face(const QPolygonF& corners, int tint, double shade)
    {
        // The photo is first painted flat into a small image of its own and then warped, which
        // gives its border and landscape the same perspective. The corners must come as four
        // points in the order top left, top right, bottom right, bottom left.
        QImage photo(96, 72, QImage::Format_RGB32);
        {
            // The inner block ends the painter on the small image before that image is drawn. The
            // white backdrop is needed because a new QImage has undefined content.
            Tile inner(photo);
            inner.Backdrop(Qt::white, Qt::white);
            inner.Photo(0.5, 0.5, 1.0, 1.0, 0, 1, tint);
        }
        QTransform map;
        QPolygonF source(QRectF(0, 0, photo.width(), photo.height()));
        // A polygon made from a rectangle repeats its first point at the end, making five, while
        // quadToQuad requires exactly four.
        source.removeLast();
        QPolygonF target;
        for (const QPointF& c : corners)
            target << At(c.x(), c.y());
        // Fails when the corners do not form a usable quadrilateral; the photo is then left out,
        // but shade and outline are still drawn.
        if (QTransform::quadToQuad(source, target, map)) {
            p.save();
            p.setTransform(map);
            p.drawImage(0, 0, photo);
            p.restore();
        }
        p.setPen(QPen(QColor(40, 40, 40), std::max(1.0, Px(0.006))));
        // A black veil darkens the face: shade 1 gives alpha 0 and 0.7 gives 76. Shade has to lie
        // between 0 and 1.
        p.setBrush(QColor(0, 0, 0, static_cast<int>(255 * (1 - shade))));
        p.drawPolygon(target);
    }

    void Cube(double cx, double cy, double s, double tilt)
    {
        // The depth edge is 0.45 of the side, running right and up. The three faces repeat each
        // other's corner expressions, so a corner changed in one must be changed in the others or
        // the cube gaps.
        const double d = s * 0.45;
        // The tilt lowers the left edge. For Cube(0.45, 0.5, 0.38, 0.08) the front's top left is
        // (0.26, 0.39) and its top right (0.64, 0.31).
        const QPointF a(cx - s / 2, cy - s / 2 + tilt);
        Face(QPolygonF({QPointF(a.x(), a.y()), QPointF(a.x() + s, a.y() - tilt), QPointF(a.x() + s, a.y() + s - tilt),
                        QPointF(a.x(), a.y() + s)}),
             0, 1.0);
        Face(QPolygonF({QPointF(a.x() + s, a.y() - tilt), QPointF(a.x() + s + d, a.y() - d - tilt * 0.5),
                        QPointF(a.x() + s + d, a.y() + s - d - tilt * 0.5), QPointF(a.x() + s, a.y() + s - tilt)}),
             60, 0.7);
        Face(QPolygonF({QPointF(a.x() + d, a.y() - d), QPointF(a.x() + s + d, a.y() - d - tilt * 0.5),
                        QPointF(a.x() + s, a.y() - tilt), QPointF(a.x(), a.y())}),
             120, 0.85);
    }

    void Ground(double cy, QColor colour)
    {
        p.setPen(Qt::NoPen);
        // Fades to the same colour at alpha 0, so the patch melts into the backdrop without a
        // visible rim. It should be drawn before whatever stands on it.
        QRadialGradient g(At(0.5, cy), Px(0.5));
        g.setColorAt(0, colour);
        g.setColorAt(1, QColor(colour.red(), colour.green(), colour.blue(), 0));
        p.setBrush(g);
        p.drawEllipse(At(0.5, cy), 0.45 * w, 0.1 * h);
    }

    // Painter and size are open to DrawScene, which draws some paths and gradients directly.
    QPainter p;
    double w;
    double h;
};

// Successive scenes lie 47 degrees apart on the colour circle: scene 0 gets 200, scene 1 gets 247,
// and scene 4 wraps from 388 to 28. No hue repeats between scenes 0 and 37.
QColor Hue(int scene, int s, int v)
{
    return QColor::fromHsv((scene * 47 + 200) % 360, s, v);
}

void DrawScene(Tile& t, int scene)
{
    // Fills the whole picture, so it has to come before the motif. Both ends share one hue, the
    // lower one stronger and darker.
    t.Backdrop(Hue(scene, 90, 235), Hue(scene, 160, 150));
    const QColor gold(205, 160, 60);
    switch (scene) {
    case 0:
        t.Photo(0.5, 0.5, 0.7, 0.62);
        break;
    case 1:
        t.Photo(0.5, 0.46, 0.6, 0.52);
        // The frame has the photo's centre and is 0.04 larger each way, so the two have to be
        // moved or resized together.
        t.Frame(0.5, 0.46, 0.64, 0.56, gold);
        for (const auto& [x, y, r] : {std::tuple{0.15, 0.85, 0.05}, {0.3, 0.93, 0.03}, {0.72, 0.88, 0.06},
                                      {0.88, 0.7, 0.035}, {0.1, 0.6, 0.03}})
            t.Bubble(x, y, r);
        break;
    case 2:
        t.Photo(0.5, 0.55, 0.6, 0.52);
        t.Frame(0.5, 0.55, 0.64, 0.56, gold);
        for (const auto& [x, y] : {std::pair{0.15, 0.12}, {0.38, 0.2}, {0.62, 0.1}, {0.86, 0.18}, {0.1, 0.42}})
            t.Droplet(x, y, 0.03);
        break;
    case 3:
        t.Photo(0.5, 0.5, 0.6, 0.52);
        t.Frame(0.5, 0.5, 0.64, 0.56, gold);
        for (const auto& [x, y, r] : {std::tuple{0.15, 0.15, 0.07}, {0.85, 0.2, 0.05}, {0.8, 0.85, 0.08},
                                      {0.18, 0.82, 0.05}, {0.5, 0.1, 0.04}})
            t.Sparkle(x, y, r);
        break;
    case 4:
        t.Photo(0.5, 0.5, 0.5, 0.44);
        // Eight flowers at 45 degree steps on a ring of 0.38. With their size of 0.08 they reach
        // about 0.96 and stay inside the picture.
        for (int i = 0; i < 8; ++i) {
            const double a = 2 * std::numbers::pi * i / 8;
            t.Flower(0.5 + 0.38 * std::cos(a), 0.5 + 0.38 * std::sin(a), 0.08, QColor(240, 90, 140));
        }
        break;
    case 5:
        t.Photo(0.5, 0.55, 0.6, 0.5);
        for (const auto& [x, y] : {std::pair{0.2, 0.3}, {0.8, 0.3}, {0.2, 0.8}, {0.8, 0.8}})
            t.Flower(x, y, 0.1, QColor(250, 170, 200));
        t.Cloud(0.35, 0.14, 0.08);
        t.Cloud(0.75, 0.1, 0.06);
        break;
    case 6:
        t.Photo(0.55, 0.5, 0.46, 0.4);
        t.Curve(true, 0.2, gold);
        t.Curve(true, 0.8, gold);
        // The arrow ends at 0.78, which is the photo's right edge: 0.55 + 0.46 / 2.
        t.Arrow(0.95, 0.5, 0.78, 0.5);
        break;
    case 7:
        t.Photo(0.4, 0.45, 0.45, 0.4, -14, 1, 40);
        t.Photo(0.6, 0.5, 0.45, 0.4, 10, 1, 90);
        // Drawn last, so the upright-looking photo lies on top of the fan.
        t.Photo(0.5, 0.58, 0.45, 0.4, -3, 1, 0);
        break;
    case 8:
        t.Cube(0.28, 0.55, 0.3, 0.0);
        t.Photo(0.72, 0.45, 0.38, 0.34);
        t.Arrow(0.72, 0.95, 0.72, 0.7);
        break;
    case 9:
        // Both photos are translucent and overlap between x 0.35 and 0.75, where the two pictures
        // mix.
        t.Photo(0.45, 0.5, 0.6, 0.55, 0, 0.55);
        t.Photo(0.6, 0.5, 0.5, 0.45, 0, 0.6, 80);
        break;
    case 10:
        t.Photo(0.5, 0.55, 0.42, 0.4);
        t.Curve(false, 0.15, gold);
        t.Curve(false, 0.85, gold);
        t.Arrow(0.5, 0.98, 0.5, 0.8);
        break;
    case 11:
        t.Photo(0.5, 0.5, 0.4, 0.36);
        // The four arrows point inwards and stop 0.05 to 0.06 short of the photo, which spans 0.3
        // to 0.7 across and 0.32 to 0.68 down.
        t.Arrow(0.05, 0.5, 0.25, 0.5);
        t.Arrow(0.95, 0.5, 0.75, 0.5);
        t.Arrow(0.5, 0.04, 0.5, 0.26);
        t.Arrow(0.5, 0.96, 0.5, 0.74);
        break;
    case 12: {
        QPainterPath path;
        path.moveTo(t.At(0.08, 0.85));
        path.cubicTo(t.At(0.3, 0.1), t.At(0.7, 1.0), t.At(0.92, 0.15));
        t.p.setPen(QPen(Qt::white, t.Px(0.02), Qt::DashLine));
        // Without this the open curve would be filled with whatever brush was set. The path is
        // drawn before the photos so that they lie on it.
        t.p.setBrush(Qt::NoBrush);
        t.p.drawPath(path);
        t.Photo(0.3, 0.5, 0.28, 0.24, -10, 1, 30);
        t.Photo(0.7, 0.52, 0.34, 0.3, 8);
        break;
    }
    case 13:
        t.Photo(0.3, 0.35, 0.4, 0.36, 0, 0.45, 60);
        t.Photo(0.7, 0.65, 0.4, 0.36, 0, 0.45, 120);
        t.Photo(0.5, 0.5, 0.45, 0.4, 0, 0.9);
        break;
    case 14:
        // The first entry fixes the types for the rest, so its angle is written as -12.0 to make
        // it a double while the tint stays an int.
        for (const auto& [x, y, a, k] : {std::tuple{0.25, 0.28, -12.0, 0}, {0.7, 0.25, 8.0, 50}, {0.3, 0.72, 6.0, 100},
                                         {0.72, 0.7, -8.0, 150}, {0.5, 0.5, 3.0, 200}})
            t.Photo(x, y, 0.32, 0.28, a, 1, k);
        break;
    case 15:
        t.Photo(0.5, 0.5, 0.62, 0.56, 0, 0.7);
        for (const auto& [x, y, r] : {std::tuple{0.2, 0.2, 0.06}, {0.82, 0.3, 0.05}, {0.75, 0.8, 0.04}})
            t.Sparkle(x, y, r);
        t.Heart(0.14, 0.84, 0.07);
        break;
    case 16:
    case 17: {
        t.Photo(0.5, 0.5, 0.66, 0.6);
        QRadialGradient edge(t.At(0.5, 0.5), t.Px(0.5));
        const QColor dark = scene == 16 ? QColor(40, 20, 60) : QColor(20, 60, 50);
        // Clear out to 55 percent of the radius, then darkening to the rim. Past the radius the
        // last colour continues, so the corners are fully dark. The sparkle comes afterwards to
        // stay bright.
        edge.setColorAt(0.55, QColor(dark.red(), dark.green(), dark.blue(), 0));
        edge.setColorAt(1, dark);
        t.p.fillRect(QRectF(0, 0, t.w, t.h), edge);
        t.Sparkle(0.85, 0.15, 0.05);
        break;
    }
    case 18:
        // Centres at 0.14, 0.38, 0.62 and 0.86 with a width of 0.22 leave narrow gaps. Odd and
        // even photos alternate in height and lean.
        for (int i = 0; i < 4; ++i)
            t.Photo(0.14 + 0.24 * i, 0.5 + (i % 2 ? -0.06 : 0.06), 0.22, 0.2, i % 2 ? 8 : -8, 1, i * 45);
        t.Arrow(0.7, 0.85, 0.3, 0.85);
        break;
    case 19:
        t.Photo(0.6, 0.45, 0.62, 0.56);
        // Small photos at heights 0.16, 0.38, 0.60 and 0.82 form a column ending at x 0.22, clear
        // of the large photo, which starts at 0.29.
        for (int i = 0; i < 4; ++i)
            t.Photo(0.13, 0.16 + 0.22 * i, 0.18, 0.16, 0, 1, i * 60);
        break;
    case 20:
        t.Photo(0.5, 0.5, 0.5, 0.44, -25);
        t.Turn(0.5, 0.5, 0.4);
        break;
    case 21:
        t.Ground(0.8, QColor(250, 240, 120));
        t.Cube(0.45, 0.5, 0.36, 0.0);
        t.Turn(0.5, 0.5, 0.45);
        break;
    case 22:
        t.Cube(0.45, 0.5, 0.38, 0.08);
        t.Turn(0.5, 0.5, 0.45);
        break;
    case 23:
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col) {
                const double x0 = 0.1 + col * 0.2;
                // The wall recedes to the right: k shrinks the distance from the middle line by
                // 0.08 per column. In row 0 the top is at 0.1 in column 0 and at 0.5 - 0.4 * 0.76
                // = 0.196 in column 3.
                const double k = 1.0 - col * 0.08;
                const double y0 = 0.5 + (0.1 + row * 0.27 - 0.5) * k;
                const double y1 = 0.5 + (0.32 + row * 0.27 - 0.5) * k;
                // The shrink factor at the face's right edge. Since y0 and y1 already contain k,
                // the corners use k2 / k; in column 0 the top edge goes from 0.1 to about 0.129.
                const double k2 = 1.0 - (col + 0.9) * 0.08;
                t.Face(QPolygonF({QPointF(x0, y0), QPointF(x0 + 0.18, 0.5 + (y0 - 0.5) * k2 / k),
                                  QPointF(x0 + 0.18, 0.5 + (y1 - 0.5) * k2 / k), QPointF(x0, y1)}),
                       (row * 4 + col) * 30, 1.0);
            }
        break;
    case 24:
        for (int i = 0; i < 3; ++i)
            t.Photo(0.22 + 0.28 * i, 0.55, 0.26, 0.3, 0, 1, i * 70);
        t.Photo(0.5, 0.2, 0.22, 0.2, 35, 0.8, 200);
        t.Turn(0.5, 0.2, 0.16);
        break;
    case 25:
        // Size and opacity grow from photo to photo, and the largest is drawn last, so the row
        // seems to come nearer.
        t.Photo(0.25, 0.3, 0.16, 0.14, 0, 0.6, 90);
        t.Photo(0.4, 0.42, 0.28, 0.25, 0, 0.8, 40);
        t.Photo(0.62, 0.6, 0.46, 0.42);
        break;
    case 26:
        for (int i = 0; i < 3; ++i)
            t.Photo(0.2 + 0.3 * i, 0.5, 0.27, 0.36, (i - 1) * 10.0, 1, i * 80);
        break;
    case 27:
    case 28:
        // The two scenes are mirror images: each x of one is 1 minus the x of the other, as in
        // 0.25 and 0.75.
        t.Photo(scene == 27 ? 0.25 : 0.75, 0.3, 0.2, 0.18, 0, 0.7, 100);
        t.Photo(0.5, 0.6, 0.5, 0.45);
        t.Arrow(scene == 27 ? 0.3 : 0.7, 0.38, scene == 27 ? 0.42 : 0.58, 0.5);
        break;
    case 29:
    case 30:
        for (int i = 0; i < 5; ++i) {
            // k runs from 0 to 1 and drives position, size and opacity together. At the middle
            // photo k is 0.5, giving the centre of the picture, a size of 0.2 x 0.175 and opacity
            // 0.8.
            const double k = i / 4.0;
            const double x = scene == 29 ? 0.1 + 0.8 * k : 0.9 - 0.8 * k;
            t.Photo(x, 0.25 + 0.5 * k, 0.14 + 0.12 * k, 0.12 + 0.11 * k, 0, 0.6 + 0.4 * k, i * 50);
        }
        break;
    case 31:
        // The three faces share the edge from (0.5, 0.28) to (0.5, 0.85), like leaves on a spine.
        // The last one covers part of the second.
        t.Face(QPolygonF({QPointF(0.08, 0.2), QPointF(0.5, 0.28), QPointF(0.5, 0.85), QPointF(0.08, 0.78)}), 0, 0.9);
        t.Face(QPolygonF({QPointF(0.5, 0.28), QPointF(0.92, 0.2), QPointF(0.92, 0.78), QPointF(0.5, 0.85)}), 90, 1.0);
        t.Face(QPolygonF({QPointF(0.5, 0.28), QPointF(0.78, 0.08), QPointF(0.78, 0.66), QPointF(0.5, 0.85)}), 180,
               0.8);
        break;
    case 32:
    case 33: {
        // The lean makes one side taller, as if nearer. At 0.08 the left edge runs from 0.28 to
        // 0.72 and the right one from 0.12 to 0.88; the negative value swaps the sides.
        const double lean = scene == 32 ? 0.08 : -0.08;
        const QPolygonF face({QPointF(0.2, 0.2 + lean), QPointF(0.8, 0.2 - lean), QPointF(0.8, 0.8 + lean),
                              QPointF(0.2, 0.8 - lean)});
        t.Face(face, 0, 1.0);
        QPolygonF outline;
        // Face takes fractions, but the painter needs pixels, so the corners are converted again.
        // The gold outline comes second to cover the thin dark one.
        for (const QPointF& c : face)
            outline << t.At(c.x(), c.y());
        t.p.setPen(QPen(gold, t.Px(0.045)));
        t.p.setBrush(Qt::NoBrush);
        t.p.drawPolygon(outline);
        break;
    }
    case 34: {
        // Paints over the common backdrop with wall colours.
        t.Backdrop(QColor(230, 215, 190), QColor(170, 140, 110));
        t.p.setPen(QPen(QColor(120, 90, 60), t.Px(0.01)));
        // Lines from the picture's corners to those of an inner rectangle suggest the edges of a
        // room. They and the rectangle come before the faces, which leave a brush set that would
        // fill the rectangle.
        for (const auto& [a, b] : {std::pair{QPointF(0, 0), QPointF(0.25, 0.22)}, {QPointF(1, 0), QPointF(0.75, 0.22)},
                                   {QPointF(0, 1), QPointF(0.25, 0.78)}, {QPointF(1, 1), QPointF(0.75, 0.78)}})
            t.p.drawLine(t.At(a.x(), a.y()), t.At(b.x(), b.y()));
        t.p.drawRect(QRectF(t.At(0.25, 0.22), t.At(0.75, 0.78)));
        t.Photo(0.5, 0.45, 0.26, 0.22);
        t.Face(QPolygonF({QPointF(0.05, 0.25), QPointF(0.18, 0.32), QPointF(0.18, 0.58), QPointF(0.05, 0.62)}), 60, 0.85);
        t.Face(QPolygonF({QPointF(0.82, 0.32), QPointF(0.95, 0.25), QPointF(0.95, 0.62), QPointF(0.82, 0.58)}), 150,
               0.85);
        break;
    }
    default:   // 35 to 37: photos turning round the middle
        for (int i = 0; i < 6; ++i) {
            // Six photos stand 60 degrees apart, and each further scene turns the ring by 0.4
            // radians, about 23 degrees. Adding 90 to the angle points the top of each photo
            // outwards: the one on the right is turned by 90.
            const double a = 2 * std::numbers::pi * i / 6 + (scene - 35) * 0.4;
            t.Photo(0.5 + 0.32 * std::cos(a), 0.5 + 0.32 * std::sin(a), 0.22, 0.19, a * 180 / std::numbers::pi + 90,
                    1, i * 55);
        }
        t.Turn(0.5, 0.5, 0.12);
        break;
    }
}

} // namespace

// Numbers without a case of their own end in DrawScene's default branch, so they still give a
// picture.
QImage DrawSceneTile(int scene, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    Tile tile(image);
    DrawScene(tile, scene);
    return image;
}
