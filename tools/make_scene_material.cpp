// Draws the material the ready-made scenes and the enhanced wizard's defaults
// name, into a program folder, so that a fresh install builds and plays every
// scene with nothing missing: embellishment pictures (frames, flowers, stars,
// clouds, spots, hearts, curves), grey masks, background photos, the default
// start animation sheet, the 3D scene files with their photo slots, the icon
// and preview picture of every ready-made scene, and the pictures, mask and
// icon the book and game wizards start with.
//   make_scene_material <program folder> [<stamp file>]
// The short looping videos and GIF animations are made by ffmpeg beside this
// (data/CMakeLists.txt).
#include "tools/SceneFileWriter.h"
#include "tools/SceneTilePictures.h"

#include "album/PlayerPackage.h"
#include "platform/Bitmap.h"
#include "platform/BmpStream.h"
#include "platform/JpegImage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace {

// Set once by main, before anything is drawn, and read by Target for each path. While it is empty,
// Target's paths start at "/", so a save made before main sets it would aim at the root of the
// file system.
QString g_root;
// Raised by Fail and never lowered. main reads it once, after all the drawing, so one lost file
// makes the whole run fail while the remaining files are still written.
bool g_failed = false;

// Gives the full path and makes the folders above it, so savers can name new subfolders freely.
// The result of mkpath is not looked at: a folder that could not be made shows up as a failed
// write in the caller.
QString Target(const QString& relative)
{
    const QString path = g_root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

// Reports and carries on. It neither throws nor exits, so callers just return after it and the
// next picture gets its turn.
void Fail(const QString& path)
{
    std::fprintf(stderr, "make_scene_material: cannot write %s\n", qPrintable(path));
    g_failed = true;
}

// The fill is needed because a new QImage holds whatever was in memory. The drawing functions
// paint over parts of the canvas only and count on the rest being transparent.
QImage Canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A 32-bit picture with its alpha, as embellishments are stored.
void SaveColour(const QString& relative, const QImage& image)
{
    const QString path = Target(relative);
    if (!SaveBmpFile(Bitmap::FromQImage(image, PixelFormat::pf32bit), path))
        Fail(path);
}

// An 8-bit grey picture, as masks are stored (white shows, black hides).
void SaveGrey(const QString& relative, const QImage& image)
{
    const QString path = Target(relative);
    // GreyMask already delivers this format, so its masks pass through unchanged. A picture in
    // another format would be reduced to its brightness here.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (!SaveBmpFile(Bitmap::FromQImage(grey, PixelFormat::pf8bit), path))
        Fail(path);
}

// A 24-bit picture without alpha.
void SaveBmp24(const QString& relative, const QImage& image)
{
    const QString path = Target(relative);
    if (!SaveBmpFile(Bitmap::FromQImage(image, PixelFormat::pf24bit), path))
        Fail(path);
}

void SaveIcon(const QString& relative, const QImage& image)
{
    const QString path = Target(relative);
    QFile file(path);
    const QByteArray bytes = MakeIconFile32(image);
    // write returns the number of bytes taken, or -1 on an error, so the comparison with the full
    // size catches both a short write and a failed one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail(path);
}

void SaveJpeg(const QString& relative, const QImage& image)
{
    const QString path = Target(relative);
    JpegImage jpeg;
    QFile file(path);
    // The order matters: encoding comes first, and || stops at the first failure. If the encoding
    // fails, the file is never opened, and so an existing one is not emptied.
    if (!jpeg.Encode(Bitmap::FromQImage(image, PixelFormat::pf24bit), 90) || !file.open(QIODevice::WriteOnly)
        || file.write(jpeg.Bytes()) != jpeg.Bytes().size())
        Fail(path);
}

// The painter lives only for this call, so it has finished with the image before the caller
// returns or saves it. Each call starts with fresh pen, brush and transform. A second call on the
// same image adds to what is there, as Sparkle does on top of Glow.
void Paint(QImage& image, const std::function<void(QPainter&)>& draw)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
}

// ---- 2D pictures -----------------------------------------------------------

QImage Flower(int petals, QColor petal, QColor heart, int size = 64)
{
    QImage image = Canvas(size, size);
    Paint(image, [&](QPainter& p) {
        p.translate(size / 2.0, size / 2.0);
        p.setPen(Qt::NoPen);
        // A petal is centred r away from the middle and is r in half-length, so it runs from the
        // middle out to 2r. At size 64, r is 14.08 and the tips reach 28.16 of the 32 available. A
        // factor above 0.25 would cut the petals off at the edge.
        const double r = size * 0.22;
        for (int i = 0; i < petals; ++i) {
            // Each petal is turned from the upright position, so the rotation must be undone after
            // it. Without save and restore the angles would add up: with five petals the third
            // would stand at 0 + 72 + 144 = 216 degrees instead of 144.
            p.save();
            p.rotate(360.0 * i / petals);
            QRadialGradient g(QPointF(0, -r), r);
            g.setColorAt(0, petal.lighter(130));
            g.setColorAt(1, petal);
            p.setBrush(g);
            p.drawEllipse(QPointF(0, -r), r * 0.55, r);
            p.restore();
        }
        // Drawn last, to cover the spot in the middle where the petals' inner ends overlap.
        p.setBrush(heart);
        p.drawEllipse(QPointF(0, 0), r * 0.5, r * 0.5);
    });
    return image;
}

// Walks round 2 * points corners, taking the outer and the inner radius in turn; inner is a
// fraction of the outer radius. With five points the corners are 36 degrees apart, and at size 64
// the radii are 30.72 and about 12.9.
QImage Star(QColor colour, int size = 64, int points = 5, double inner = 0.42)
{
    QImage image = Canvas(size, size);
    Paint(image, [&](QPainter& p) {
        QPainterPath path;
        for (int i = 0; i < points * 2; ++i) {
            // The quarter turn taken off puts the first corner straight up, since y grows
            // downwards in the image.
            const double a = std::numbers::pi * i / points - std::numbers::pi / 2;
            const double r = (i % 2 ? inner : 1.0) * size * 0.48;
            const QPointF pt(size / 2.0 + r * std::cos(a), size / 2.0 + r * std::sin(a));
            i == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        // A fill closes the outline by itself but the pen does not: without this the edge from the
        // last corner back to the top would have no dark line.
        path.closeSubpath();
        p.setPen(QPen(colour.darker(140), 1.5));
        p.setBrush(colour);
        p.drawPath(path);
    });
    return image;
}

// White in the middle, the full colour at core, then a fade to nothing at the inscribed circle.
// With size 32 and core 0.25 the colour is reached 4 pixels from the centre. core must lie
// strictly between 0 and 1, because a stop set at the same position as another replaces it.
QImage Glow(QColor colour, int size, double core = 0.15)
{
    QImage image = Canvas(size, size);
    Paint(image, [&](QPainter& p) {
        QRadialGradient g(QPointF(size / 2.0, size / 2.0), size / 2.0);
        g.setColorAt(0, Qt::white);
        g.setColorAt(core, colour);
        QColor edge = colour;
        edge.setAlpha(0);
        // Past its radius the gradient keeps its last colour. As that one has alpha 0, the corners
        // of the square drawn below stay transparent.
        g.setColorAt(1, edge);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRect(0, 0, size, size);
    });
    return image;
}

QImage Sparkle(QColor colour, int size = 64)
{
    QImage image = Glow(colour, size, 0.08);
    Paint(image, [&](QPainter& p) {
        p.translate(size / 2.0, size / 2.0);
        for (int i = 0; i < 4; ++i) {
            QLinearGradient g(0, 0, size / 2.0, 0);
            g.setColorAt(0, Qt::white);
            g.setColorAt(1, QColor(255, 255, 255, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawPolygon(QPolygonF({QPointF(0, -2), QPointF(size / 2.0, 0), QPointF(0, 2)}));
            // Here the rotation is meant to add up: the same ray, drawn along the x axis, lands at
            // 0, 90, 180 and 270 degrees. The rays are 4 pixels wide at the root whatever the
            // size, and only their length follows it.
            p.rotate(90);
        }
    });
    return image;
}

QImage Heart(QColor colour, int size = 64)
{
    QImage image = Canvas(size, size);
    Paint(image, [&](QPainter& p) {
        const double s = size;
        QPainterPath path(QPointF(s / 2, s * 0.9));
        // The path goes from the bottom tip up the left side to the notch and back down the right.
        // The control points mirror each other about the middle (-0.1 and 1.1, 0.15 and 0.85), so
        // one side can't be changed alone. Those outside the canvas only pull: the curve itself
        // stays about 0.14 of the size away from the edge.
        path.cubicTo(QPointF(-s * 0.1, s * 0.45), QPointF(s * 0.15, s * 0.02), QPointF(s / 2, s * 0.28));
        path.cubicTo(QPointF(s * 0.85, s * 0.02), QPointF(s * 1.1, s * 0.45), QPointF(s / 2, s * 0.9));
        QRadialGradient g(QPointF(s * 0.38, s * 0.35), s * 0.6);
        g.setColorAt(0, colour.lighter(150));
        g.setColorAt(1, colour);
        p.setPen(QPen(colour.darker(150), 1.5));
        p.setBrush(g);
        p.drawPath(path);
    });
    return image;
}

QImage Cloud(int w = 128, int h = 64)
{
    QImage image = Canvas(w, h);
    Paint(image, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        // The centres are fractions of the width and height, while the radii are fractions of the
        // width alone. At 128 x 64 the first puff sits at (38.4, 38.4), about 28 wide and 21 high
        // from its centre. Both arrays and the loop's 5 must be kept at the same length.
        const QPointF centres[] = {{0.3, 0.6}, {0.5, 0.45}, {0.7, 0.6}, {0.45, 0.68}, {0.62, 0.4}};
        const double radii[] = {0.22, 0.28, 0.2, 0.25, 0.2};
        for (int i = 0; i < 5; ++i) {
            const QPointF c(centres[i].x() * w, centres[i].y() * h);
            const double r = radii[i] * w;
            QRadialGradient g(c, r);
            g.setColorAt(0, QColor(255, 255, 255, 235));
            g.setColorAt(0.7, QColor(245, 248, 255, 200));
            g.setColorAt(1, QColor(240, 245, 255, 0));
            p.setBrush(g);
            p.drawEllipse(c, r, r * 0.75);
        }
    });
    return image;
}

QImage Claw(QColor colour, int size = 64)
{
    QImage image = Canvas(size, size);
    Paint(image, [&](QPainter& p) {
        const double s = size;
        for (int i = 0; i < 3; ++i) {
            QPainterPath path(QPointF(s * (0.2 + 0.25 * i), s * 0.95));
            // Each stroke is the same curve moved right by a quarter of the size. The path stays
            // open and no brush is set, so only the pen's line appears.
            path.quadTo(QPointF(s * (0.1 + 0.25 * i), s * 0.35), QPointF(s * (0.35 + 0.25 * i), s * 0.05));
            p.setPen(QPen(colour, s * 0.07, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(path);
        }
    });
    return image;
}

QImage Curve(bool horizontal, QColor colour)
{
    const int length = 512, breadth = 48;
    QImage image = horizontal ? Canvas(length, breadth) : Canvas(breadth, length);
    Paint(image, [&](QPainter& p) {
        QPainterPath path;
        for (int i = 0; i <= length; i += 4) {
            // One wave takes 128 pixels, so the 512 hold exactly four and the strip ends at the
            // height where it began; copies laid end to end join up. The swing is 16.8 either side
            // of 24, which with the 4 pixel pen stays inside the 48.
            const double across = breadth / 2.0 + breadth * 0.35 * std::sin(i * 2 * std::numbers::pi / 128);
            const QPointF pt = horizontal ? QPointF(i, across) : QPointF(across, i);
            i == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        p.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(path);
    });
    return image;
}

// A picture frame with a bevelled border, transparent inside.
QImage Frame(QColor colour, int w = 400, int h = 300, int border = 20)
{
    QImage image = Canvas(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distance to the nearest edge, 0 on the outermost pixels. Because it takes the
            // smallest of the four, the bevel meets at the corners in a mitre.
            const int d = std::min({x, y, w - 1 - x, h - 1 - y});
            if (d >= border)
                continue;
            // Darkest at both sides of the border and brightest along its middle: for a border of
            // 20 the shade is 0.55 at d = 0, 1.0 at d = 10 and about 0.62 at d = 19. The test
            // above also keeps a border of 0 from reaching this division.
            const double shade = 0.55 + 0.45 * std::sin(std::numbers::pi * d / border);
            image.setPixelColor(x, y, QColor::fromRgbF(colour.redF() * shade, colour.greenF() * shade,
                                                       colour.blueF() * shade));
        }
    return image;
}

// Asks level for each pixel, giving the pixel's centre as fractions of the width and height, so a
// mask's shape does not depend on its size. 0 gives black and 1 white; results outside that range
// are clamped, and 0.5 becomes 128.
QImage GreyMask(int w, int h, const std::function<double(double, double)>& level)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        // Rows must be fetched one at a time, since QImage pads them to a multiple of four bytes:
        // a row of the 6 x 6 mask takes 8 bytes, not 6.
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = static_cast<uchar>(std::clamp(std::lround(255 * level((x + 0.5) / w, (y + 0.5) / h)), 0L, 255L));
    }
    return image;
}

QImage Background(QColor top, QColor bottom, QColor spots, int seed)
{
    QImage image(800, 600, QImage::Format_RGB32);
    Paint(image, [&](QPainter& p) {
        QLinearGradient g(0, 0, 0, 600);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.fillRect(image.rect(), g);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 24; ++i) {
            // The spots look scattered but follow from i and seed alone, so each run draws the
            // same picture. Seed 2 puts its first spot at x = 2007.5 mod 800 = 407.5 and y =
            // 1137.08 mod 600 = 537.08, with radius 20 + 10 = 30. Radii stay from 20 up to just
            // under 80.
            const double x = std::fmod(137.5 * (i + seed) * 7.3, 800);
            const double y = std::fmod(91.7 * (i + 2 * seed) * 3.1, 600);
            const double r = 20 + std::fmod(i * 13.0 + seed * 5, 60);
            QRadialGradient spot(QPointF(x, y), r);
            QColor c = spots;
            c.setAlpha(90);
            spot.setColorAt(0, c);
            c.setAlpha(0);
            spot.setColorAt(1, c);
            p.setBrush(spot);
            p.drawEllipse(QPointF(x, y), r, r);
        }
    });
    return image;
}

// Eight frames of 128 x 128 in a 512 x 256 sheet: a ring of dots turning.
QImage StartSheet()
{
    QImage image(512, 256, QImage::Format_RGB32);
    image.fill(QColor(20, 24, 48));
    Paint(image, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        for (int f = 0; f < 8; ++f) {
            // Frames run left to right, then down: frame 5 is column 1 of row 1, centred on (192,
            // 192). The dots reach 40 + 8 = 48 pixels out, within the 64 of their own frame, so
            // none shows in a neighbour.
            const QPointF centre(64 + 128 * (f % 4), 64 + 128 * (f / 4));
            for (int d = 0; d < 8; ++d) {
                // Each frame moves the ring by an eighth of the 45 degrees between dots. After
                // frame 7 the next step would put each dot where its neighbour started, so going
                // back to frame 0 continues the motion. The hue moves 6 degrees a frame, 48 in
                // all, close to the 45 between neighbours, so the colours carry over too.
                const double a = 2 * std::numbers::pi * (d + f / 8.0) / 8;
                p.setBrush(QColor::fromHsv((d * 45 + f * 6) % 360, 180, 255));
                p.drawEllipse(centre + QPointF(40 * std::cos(a), 40 * std::sin(a)), 8, 8);
            }
        }
    });
    return image;
}

void Draw2D()
{
    SaveColour(QStringLiteral("Embellishment/Frame012.bmp"), Frame(QColor(176, 128, 64)));
    const struct {
        int number, petals;
        QColor petal, heart;
    } flowers[] = {{1, 5, QColor(240, 80, 120), QColor(250, 210, 60)},  {5, 6, QColor(255, 180, 200), QColor(250, 220, 90)},
                   {7, 8, QColor(250, 250, 250), QColor(240, 200, 40)}, {12, 5, QColor(180, 120, 230), QColor(255, 240, 120)},
                   {14, 6, QColor(255, 140, 60), QColor(120, 60, 20)},  {19, 7, QColor(250, 230, 80), QColor(200, 120, 30)},
                   {22, 5, QColor(120, 180, 255), QColor(255, 255, 200)}, {26, 10, QColor(255, 110, 160), QColor(255, 230, 120)},
                   {27, 6, QColor(230, 60, 60), QColor(40, 30, 20)},   {29, 8, QColor(200, 160, 255), QColor(255, 250, 210)},
                   {34, 5, QColor(255, 200, 120), QColor(250, 120, 60)}, {35, 12, QColor(255, 245, 160), QColor(230, 150, 40)}};
    // The number only forms the file name, padded to three digits: 1 becomes Flowers001.bmp. Gaps
    // in the numbering do no harm.
    for (const auto& f : flowers)
        SaveColour(QStringLiteral("Embellishment/Flowers%1.bmp").arg(f.number, 3, 10, QLatin1Char('0')),
                   Flower(f.petals, f.petal, f.heart));
    SaveColour(QStringLiteral("Embellishment/Star1.bmp"), Star(QColor(255, 215, 60)));
    SaveColour(QStringLiteral("Embellishment/Heart02.bmp"), Heart(QColor(220, 40, 80)));
    SaveColour(QStringLiteral("Embellishment/Cloud.bmp"), Cloud());
    SaveColour(QStringLiteral("Embellishment/Claw.bmp"), Claw(QColor(230, 200, 120)));
    SaveColour(QStringLiteral("Embellishment/Small bright spot.bmp"), Glow(QColor(255, 250, 220), 32));
    SaveColour(QStringLiteral("Embellishment/Points of light.bmp"), Glow(QColor(255, 230, 150), 32, 0.25));
    SaveColour(QStringLiteral("Embellishment/Flash points.bmp"), Sparkle(QColor(200, 220, 255)));
    SaveColour(QStringLiteral("Embellishment/Illuminant1.bmp"), Glow(QColor(255, 220, 120), 64));
    SaveColour(QStringLiteral("Embellishment/Illuminant2.bmp"), Glow(QColor(140, 200, 255), 64));
    SaveColour(QStringLiteral("Embellishment/Horizontalcurve.bmp"), Curve(true, QColor(255, 230, 150)));
    SaveColour(QStringLiteral("Embellishment/Verticalcurve.bmp"), Curve(false, QColor(255, 230, 150)));

    // An oval window with a soft edge, and a wavy left-to-right edge.
    SaveGrey(QStringLiteral("Mask/MASK003.bmp"), GreyMask(256, 192, [](double x, double y) {
                 // d is 0 in the middle and 1 on the oval's rim, which lies 5% inside the picture.
                 // The mask is white up to d = 0.88 and falls to black at 1.
                 const double d = std::hypot((x - 0.5) / 0.45, (y - 0.5) / 0.45);
                 return std::clamp((1.0 - d) / 0.12, 0.0, 1.0);
             }));
    SaveGrey(QStringLiteral("Mask/MASK009_1.bmp"), GreyMask(256, 256, [](double x, double y) {
                 // The edge swings three times down the height, between 0.47 and 0.63 of the
                 // width. The level is 0.5 on the edge itself and goes from black on the left to
                 // white on the right over 0.075 to each side of it.
                 const double edge = 0.55 + 0.08 * std::sin(y * 6 * std::numbers::pi);
                 return std::clamp((x - edge) / 0.15 + 0.5, 0.0, 1.0);
             }));
    // A photo a scene takes over hides its own slide under this one: the
    // engine shows a photo under a mask of exactly 6 x 6 as transparent
    // without decoding it.
    SaveGrey(QStringLiteral("Mask/Hidden.bmp"), GreyMask(6, 6, [](double, double) { return 0.0; }));
    SaveGrey(QStringLiteral("templet/FlowerMask.bmp"), GreyMask(256, 256, [](double x, double y) {
                 const double dx = x - 0.5, dy = y - 0.5;
                 const double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
                 // The outline's distance from the middle changes with the angle: 0.45 at the
                 // tips, 0.15 in the notches, five times round. The first tip points right, at
                 // angle 0. Just inside the outline the level climbs to white over 0.02 of the
                 // width, about 5 pixels.
                 const double petal = 0.3 + 0.15 * std::cos(5 * a);
                 return std::clamp((petal - r) / 0.02, 0.0, 1.0);
             }));

    // In these five calls the last argument, the seed for the spots, repeats the number in the
    // file name. Differing seeds give each picture its own pattern of spots.
    SaveJpeg(QStringLiteral("Background/pic002.jpg"), Background(QColor(90, 150, 230), QColor(210, 235, 255), Qt::white, 2));
    SaveJpeg(QStringLiteral("Background/pic007.jpg"), Background(QColor(250, 200, 120), QColor(200, 90, 60), QColor(255, 240, 200), 7));
    SaveJpeg(QStringLiteral("Background/pic008.jpg"), Background(QColor(40, 110, 60), QColor(160, 210, 120), QColor(240, 255, 200), 8));
    SaveJpeg(QStringLiteral("Background/pic012.jpg"), Background(QColor(60, 30, 100), QColor(200, 120, 200), QColor(255, 200, 255), 12));
    SaveJpeg(QStringLiteral("Background/pic015.jpg"), Background(QColor(250, 235, 240), QColor(200, 220, 250), QColor(255, 180, 200), 15));
    SaveJpeg(QStringLiteral("Start animation/JPEG animation1_128x128_1000.jpg"), StartSheet());
}

// ---- The book and game wizards' defaults ------------------------------------

// Wood grain for the desk the book lies on: bands of brown bent by slow waves.
QImage Desk()
{
    QImage image(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // An RGB32 row is one QRgb per pixel, so it can be written directly. The format wants the
        // top byte to be 255, which qRgb sets.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double bend = 18 * std::sin(x / 97.0) + 7 * std::sin(x / 23.0 + y / 41.0);
            // The bands repeat about every 41 rows (2 pi * 6.5), and bend shifts them up or down
            // by at most 25. The cube in the next step narrows the light bands: a grain of 0.5
            // counts as just 0.125.
            const double grain = 0.5 + 0.5 * std::sin((y + bend) / 6.5);
            const double ring = std::pow(grain, 3);
            row[x] = qRgb(int(120 + 40 * ring), int(72 + 26 * ring), int(38 + 12 * ring));
        }
    }
    return image;
}

// A cloth-bound cover: deep red with a fine weave and a gold rule inside the edge.
QImage Cover()
{
    QImage image(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Halving the coordinates makes the checks 2 x 2 pixels, every other one slightly
            // lighter.
            const int weave = ((x / 2 + y / 2) % 2) ? 8 : 0;
            row[x] = qRgb(128 + weave, 24 + weave / 2, 36 + weave / 2);
        }
    }
    Paint(image, [](QPainter& p) {
        // The two rules must stay unfilled, or they would hide the weave painted just before.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(214, 176, 84), 6));
        p.drawRect(QRectF(30, 30, 740, 540));
        p.setPen(QPen(QColor(214, 176, 84), 2));
        p.drawRect(QRectF(44, 44, 712, 512));
    });
    return image;
}

// An inner page: warm paper with faint fibres and a soft shadow at the fold side.
QImage Paper()
{
    QImage image(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double fibre = 4 * std::sin(x * 0.37 + std::sin(y * 0.11) * 3) * std::sin(y * 0.29 + x * 0.013);
            // The fold is at the left edge: 18 levels darker at x = 0, about 6.6 at x = 60 and
            // less than 1 from x = 180 on. With fibre adding at most 4 either way, the channels
            // stay between 196 and 250, so the clamps below only come into play if the tints or
            // strengths are changed.
            const double fold = 18 * std::exp(-x / 60.0);
            const int v = int(std::lround(fibre - fold));
            row[x] = qRgb(std::clamp(246 + v, 0, 255), std::clamp(238 + v, 0, 255), std::clamp(218 + v, 0, 255));
        }
    }
    return image;
}

// A rounded button or board with its text, for the game's start and end.
QImage GameBoard(int w, int h, QColor top, QColor bottom, const QString& text, int pixelSize)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The format has no alpha, so whatever lies outside the rounded corners stays visible, as
    // white.
    image.fill(Qt::white);
    Paint(image, [&](QPainter& p) {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.setPen(QPen(bottom.darker(150), 3));
        p.setBrush(g);
        // A quarter of the shorter side: 14 for the 160 x 56 button and 50 for the 320 x 200
        // board.
        const double r = std::min(w, h) * 0.25;
        p.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), r, r);
        QFont font;
        font.setPixelSize(pixelSize);
        font.setBold(true);
        p.setFont(font);
        // Text is drawn in the pen's colour, so the pen is changed only after the outline is done.
        // The QFont above needs the QGuiApplication that main creates first.
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, text);
    });
    return image;
}

// The game icon: a magnifying glass over a pair of squares.
QImage GameIcon()
{
    QImage image = Canvas(32, 32);
    Paint(image, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 150, 230));
        p.drawRoundedRect(QRectF(2, 2, 14, 14), 3, 3);
        p.setBrush(QColor(250, 180, 60));
        p.drawRoundedRect(QRectF(16, 2, 14, 14), 3, 3);
        // Partly transparent, so that the two squares drawn before it show through the glass.
        p.setBrush(QColor(255, 255, 255, 160));
        p.setPen(QPen(QColor(40, 40, 48), 3));
        p.drawEllipse(QPointF(13, 17), 8, 8);
        p.setPen(QPen(QColor(40, 40, 48), 4, Qt::SolidLine, Qt::RoundCap));
        // The handle starts just where the ring's rim lies at 45 degrees, at about (18.7, 22.7).
        // Moving or resizing the ring means moving this point too.
        p.drawLine(QPointF(19, 23), QPointF(28, 30));
    });
    return image;
}

void DrawWizardDefaults()
{
    // The book wizard: the desk, the cover (front and back), the inner pages,
    // and the cover pictures' mask, an oval that fades out at its rim.
    SaveJpeg(QStringLiteral("Background/Design022.jpg"), Desk());
    SaveJpeg(QStringLiteral("Background/Design026.jpg"), Cover());
    SaveJpeg(QStringLiteral("Background/Design001.jpg"), Paper());
    // Like the oval in Draw2D but a little larger and with a firmer rim: white up to d = 0.92,
    // black at 1, where the rim lies 4% inside the picture.
    SaveGrey(QStringLiteral("Mask/MASK017.bmp"), GreyMask(256, 256, [](double x, double y) {
                 const double d = std::hypot((x - 0.5) / 0.46, (y - 0.5) / 0.46);
                 return std::clamp((1.0 - d) / 0.08, 0.0, 1.0);
             }));
    // The spot-the-difference game: its start button, its closing picture
    // and its icon; the jigsaw game takes the same icon.
    SaveBmp24(QString::fromUtf8("图片/开始游戏1.bmp"),
              GameBoard(160, 56, QColor(90, 200, 110), QColor(30, 130, 60), QString::fromUtf8("开始游戏"), 26));
    SaveBmp24(QString::fromUtf8("图片/游戏结束1.bmp"),
              GameBoard(320, 200, QColor(240, 120, 80), QColor(170, 50, 40), QString::fromUtf8("游戏结束"), 44));
    SaveIcon(QStringLiteral("Icon/Game.ico"), GameIcon());
}

// ---- 3D scene files --------------------------------------------------------

// The scenes are seen from (0, 20, 120) towards (0, 30, 0): things centred on
// (0, 30, 0) and about 60 units across fill the view.
constexpr float CentreY = 30;

// Paints a scene's small preview on a dark ground and returns it as the bytes of a BMP file, for
// the Preview of a scene spec. draw works in 128 x 128 pixels and runs before this returns, so the
// callers' lambdas may capture their locals by reference.
QByteArray PreviewBmp(const std::function<void(QPainter&)>& draw)
{
    QImage image(128, 128, QImage::Format_RGB32);
    image.fill(QColor(40, 44, 70));
    Paint(image, draw);
    QByteArray bytes;
    // The buffer writes straight into bytes, so bytes has to be declared first in order to outlive
    // it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A photo slot: a textured square asking the album for photo `slot`; the
// name's tag gives the aspect ("photo@4x3") and, with ">", the whole photo.
TSceneObjectSpec PhotoSlot(int slot, bool portrait, bool full, float cx, float cy, float w, float h, float z = 0)
{
    // portrait only picks the tag and does not shape the square, so the caller has to pass a w and
    // h of the same aspect, such as 64 x 48 for 4x3 or 42 x 56 for 3x4. A whole portrait photo is
    // named "photo>@3x4".
    const QByteArray name = QByteArray("photo") + (full ? ">" : "") + (portrait ? "@3x4" : "@4x3");
    TSceneObjectSpec obj = NewObjectSpec(name.constData());
    obj.Record.CullFace = 0;
    obj.Record.Textured = 1;
    // Slots count from 0. Within each scene here every photo gets its own number, starting at 0
    // with no gaps.
    obj.SourceKind = SourcePhotoFirst + slot;
    AddSquare(obj, cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, z);
    return obj;
}

// A flat frame of width `border` around a w x h opening, a little in front.
TSceneObjectSpec FrameRing(float cx, float cy, float w, float h, float border, std::array<float, 4> colour, float z = 0.3f)
{
    TSceneObjectSpec obj = NewObjectSpec("frame");
    obj.Record.CullFace = 0;
    std::copy(colour.begin(), colour.end(), obj.Record.Material.Diffuse);
    std::copy(colour.begin(), colour.end(), obj.Record.Material.Ambient);
    const float x0 = cx - w / 2, x1 = cx + w / 2, y0 = cy - h / 2, y1 = cy + h / 2;
    // The lower and upper strips take in the corners and the side strips fill only the height
    // between them, so no two overlap. A 64 x 48 opening at (0, 30) with border 4 spans -32 to 32
    // by 6 to 54, and the ring reaches -36 to 36 by 2 to 58.
    AddSquare(obj, x0 - border, y0 - border, x1 + border, y0, z);
    AddSquare(obj, x0 - border, y1, x1 + border, y1 + border, z);
    AddSquare(obj, x0 - border, y0, x0, y1, z);
    AddSquare(obj, x1, y0, x1 + border, y1, z);
    return obj;
}

// The same looping swing (or turn) for every object of the scene, so that
// they move as one.
void Animate(TSceneFileSpec& spec, const std::vector<std::pair<std::uint32_t, float>>& yaw)
{
    // Call this after the last object is added, since later ones would get no keys. It suits
    // objects whose place is in their vertices, as PhotoSlot and FrameRing make them. The keys
    // carry a rotation only, so TitleScene, whose texts are placed by their base transform, builds
    // its own. The callers pick durations that add up to the scene's length.
    for (TSceneObjectSpec& obj : spec.Objects) {
        obj.TransformKeys.clear();
        for (const auto& [duration, angle] : yaw) {
            TTransformRecord key = NewTransformKey(duration, true);
            key.Rotate[1] = angle;
            obj.TransformKeys.push_back(key);
        }
        obj.Record.TransformLoop = 1;
    }
}

// Callers here ignore the result, because Fail has already noted the error for main.
bool SaveScene(const QString& relative, const TSceneFileSpec& spec)
{
    const QString path = Target(relative);
    QFile file(path);
    const QByteArray bytes = WriteSceneFile(spec);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        Fail(path);
        return false;
    }
    return true;
}

// Red, green, blue and alpha from 0 to 1. The previews repeat the gold by hand as QColor(216, 166,
// 64), so a new colour has to be changed there as well.
const std::array<float, 4> Gold{0.85f, 0.65f, 0.25f, 1};
const std::array<float, 4> Walnut{0.45f, 0.28f, 0.15f, 1};

// Scene 32: one framed photo swinging gently; scene 33: three framed photos.
void FrameScenes()
{
    for (bool portrait : {false, true})
        for (bool full : {false, true}) {
            const float w = portrait ? 42 : 64, h = portrait ? 56 : 48;
            // The four variants end in "", "full", "34" and "34full", which gives f.qz3ds,
            // f34full.qz3ds and so on. Landscape cropped photos have no suffix.
            const QString suffix = QString(portrait ? QStringLiteral("34") : QString()) + (full ? QStringLiteral("full") : QString());

            TSceneFileSpec single = NewSceneSpec(10000);
            single.Preview = PreviewBmp([&](QPainter& p) {
                p.fillRect(QRectF(64 - w * 0.8, 64 - h * 0.8, w * 1.6, h * 1.6), QColor(216, 166, 64));
                p.fillRect(QRectF(64 - w * 0.7, 64 - h * 0.7, w * 1.4, h * 1.4), QColor(200, 200, 200));
            });
            single.Objects = {PhotoSlot(0, portrait, full, 0, CentreY, w, h), FrameRing(0, CentreY, w, h, 4, Gold)};
            Animate(single, {{5000, 15}, {5000, -15}});
            SaveScene(QStringLiteral("templet/files/f%1.qz3ds").arg(suffix), single);

            TSceneFileSpec triple = NewSceneSpec(10000);
            triple.Preview = PreviewBmp([&](QPainter& p) {
                for (int i = 0; i < 3; ++i)
                    p.fillRect(QRectF(8 + 40 * i, 64 - h * 0.4, 32, h * 0.8), QColor(120, 72, 38));
            });
            // Three photos at 0.55 of the single size, 8 apart. In landscape each is 35.2 wide and
            // they stand at x = -43.2, 0 and 43.2; the two 2.5 borders take 5 of each gap and
            // leave 3 between the frames.
            const float tw = w * 0.55f, th = h * 0.55f;
            for (int i = 0; i < 3; ++i) {
                const float cx = (i - 1) * (tw + 8);
                triple.Objects.push_back(PhotoSlot(i, portrait, full, cx, CentreY, tw, th));
                triple.Objects.push_back(FrameRing(cx, CentreY, tw, th, 2.5f, Walnut));
            }
            Animate(triple, {{6000, 20}, {6000, -20}});
            SaveScene(QStringLiteral("templet/files/fex%1.qz3ds").arg(suffix), triple);
        }
}

// Scene 34: a gallery wall of 16 framed photos the camera walks along in 66 s.
void RoomScenes()
{
    for (bool portrait : {false, true})
        for (bool full : {false, true}) {
            const float w = portrait ? 42 : 64, h = portrait ? 56 : 48, step = 90;
            TSceneFileSpec spec = NewSceneSpec(66000);
            spec.Preview = PreviewBmp([&](QPainter& p) {
                p.fillRect(QRectF(0, 90, 128, 38), QColor(110, 80, 60));
                for (int i = 0; i < 3; ++i)
                    p.fillRect(QRectF(6 + 42 * i, 40, 34, 30), QColor(200, 190, 170));
            });
            TSceneObjectSpec wall = NewObjectSpec("wall");
            wall.Record.CullFace = 0;
            const std::array<float, 4> plaster{0.82f, 0.78f, 0.70f, 1};
            std::copy(plaster.begin(), plaster.end(), wall.Record.Material.Diffuse);
            // The wall reaches 60 beyond the centres of the first and last photos, from -60 to
            // 1410. It lies at z = -2, behind the photos at 0 and the frames at 0.3.
            AddSquare(wall, -60, -30, 15 * step + 60, 100, -2);
            spec.Objects.push_back(wall);
            for (int i = 0; i < 16; ++i) {
                spec.Objects.push_back(PhotoSlot(i, portrait, full, i * step, CentreY, w, h));
                spec.Objects.push_back(FrameRing(i * step, CentreY, w, h, 3, Walnut));
            }
            // The camera stops before each photo: a move of 1 s, then a rest.
            const std::uint32_t stay = 66000 / 16;
            // Each photo has 4125 ms: 1000 to get there and 3125 at rest. The camera starts at the
            // first one, so that move takes 1 ms and its rest 4124. The sixteen shares add up to
            // exactly the 66000 of the scene, so a new length or photo count must keep the
            // division even.
            for (int i = 0; i < 16; ++i) {
                TTransformRecord move = NewTransformKey(i == 0 ? 1 : 1000, true);
                // The sign is reversed: the photo at x = 270 gets a translation of -270.
                move.Translate[0] = -i * step;
                spec.CameraKeys.push_back(move);
                // The rest is a copy of the move, so it holds the same place; only its duration
                // differs.
                TTransformRecord rest = move;
                rest.Duration = stay - (i == 0 ? 1 : 1000);
                spec.CameraKeys.push_back(rest);
            }
            // Unlike the other families, this one marks landscape too: room43.qz3ds, not
            // room.qz3ds.
            const QString name = QStringLiteral("templet/files/room%1%2.qz3ds")
                                     .arg(portrait ? QStringLiteral("34") : QStringLiteral("43"),
                                          full ? QStringLiteral("full") : QString());
            SaveScene(name, spec);
        }
}

// Scenes 35 and 36: photo walls (4 x 4 and 2 x 4) turning slowly; scene 37: a
// carousel of 16 photos turning about the vertical axis.
void WallScenes()
{
    for (bool portrait : {false, true})
        for (bool full : {false, true}) {
            const QString tail = QString(portrait ? QStringLiteral("34") : QString()) + (full ? QStringLiteral("full") : QString());
            for (const int rows : {4, 2}) {
                const int columns = 4;
                const float w = portrait ? 18 : 24, h = portrait ? 24 : 18, gap = 3;
                TSceneFileSpec spec = NewSceneSpec(rows == 4 ? 20000 : 40000);
                spec.Preview = PreviewBmp([&](QPainter& p) {
                    for (int r = 0; r < rows; ++r)
                        for (int c = 0; c < columns; ++c)
                            p.fillRect(QRectF(14 + 26 * c, 64 - rows * 12 + 24 * r, 22, 20), QColor(190, 200, 220));
                });
                // Counted on across the rows, not restarted in each, so the slots run left to
                // right and then down, from 0 to 15 or 0 to 7.
                int slot = 0;
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < columns; ++c) {
                        // Centres the grid on x = 0: landscape photos, 24 wide with a gap of 3,
                        // stand at -40.5, -13.5, 13.5 and 40.5.
                        const float cx = (c - (columns - 1) / 2.0f) * (w + gap);
                        // y grows upwards here, so r is subtracted to put row 0 at the top. Four
                        // landscape rows stand at 61.5, 40.5, 19.5 and -1.5, around CentreY.
                        const float cy = CentreY + ((rows - 1) / 2.0f - r) * (h + gap);
                        spec.Objects.push_back(PhotoSlot(slot++, portrait, full, cx, cy, w, h));
                    }
                Animate(spec, {{spec.Header.PlayLengthMs / 2, 25}, {spec.Header.PlayLengthMs / 2, -25}});
                // The smaller wall is marked by its number of photos, ahead of the tail:
                // wall8.qz3ds, wall834full.qz3ds.
                SaveScene(QStringLiteral("Embellishment/wall%1%2.qz3ds").arg(rows == 4 ? QString() : QStringLiteral("8"), tail),
                          spec);
            }

            TSceneFileSpec carousel = NewSceneSpec(40000);
            carousel.Preview = PreviewBmp([&](QPainter& p) {
                p.setPen(QPen(QColor(190, 200, 220), 6));
                p.drawEllipse(QRectF(14, 44, 100, 40));
            });
            // Seen a little from above, so that the ring shows as a ring.
            carousel.CameraBase.Rotate[0] = 15;
            const float w = portrait ? 21 : 28, h = portrait ? 28 : 21, radius = 50;
            for (int i = 0; i < 16; ++i) {
                // Every photo is built at the front of the ring, radius away from the axis, and
                // its base rotation then carries it round to its place, 22.5 degrees after the one
                // before.
                TSceneObjectSpec photo = PhotoSlot(i, portrait, full, 0, CentreY, w, h, radius);
                photo.Record.BaseTransform.Rotate[1] = 360.0f * i / 16;
                carousel.Objects.push_back(photo);
            }
            for (TSceneObjectSpec& obj : carousel.Objects) {
                for (int quarter = 1; quarter <= 4; ++quarter) {
                    TTransformRecord key = NewTransformKey(10000, true);
                    // The keys hold full angles, so each must include the photo's own place: the
                    // one at 90 goes to 180, 270, 360 and 450. Animate would give all of them the
                    // same angle and pile up the ring. The last key is a whole turn past the
                    // start, so the loop closes without a jump, and four times 10000 fills the
                    // 40000 of the scene.
                    key.Rotate[1] = obj.Record.BaseTransform.Rotate[1] + 90.0f * quarter;
                    obj.TransformKeys.push_back(key);
                }
                obj.Record.TransformLoop = 1;
            }
            SaveScene(QStringLiteral("Embellishment/Rotate%1.qz3ds").arg(tail), carousel);
        }
}

// A framed photo over two lines of 3D text, swinging gently: the one shipped
// embellishment scene whose texts the user can change.
TSceneObjectSpec TextLine(const char* name, const QByteArray& text, float y, float size, std::array<float, 4> colour)
{
    TSceneObjectSpec obj = NewObjectSpec(name);
    obj.Record.IsText = 1;
    obj.Record.Lit = 1;   // a lit text takes its material's colour
    obj.Record.CullFace = 0;
    SetField(obj.Record.Text, sizeof obj.Record.Text, text);
    // Counted in bytes, 14 for "Sweet Memories". In an encoding such as UTF-8 a text with accents
    // or Chinese characters counts more than its letters.
    obj.Record.TextLength = static_cast<std::int32_t>(text.size());
    obj.Record.Extrusion = 0.2f;
    SetField(obj.Record.FontName, sizeof obj.Record.FontName, QByteArray("Sans"));
    obj.Record.FontStyle = 1;   // bold
    std::copy(colour.begin(), colour.end(), obj.Record.Material.Diffuse);
    std::copy(colour.begin(), colour.end(), obj.Record.Material.Ambient);
    // A text has no vertices to hold its place, so both its height and its size are in the base
    // transform. Anything that animates it has to carry them along.
    obj.Record.BaseTransform.Translate[1] = y;
    for (float& axis : obj.Record.BaseTransform.Scale)
        axis = size;   // glyphs are one unit high
    return obj;
}

void TitleScene()
{
    TSceneFileSpec spec = NewSceneSpec(12000);
    spec.Preview = PreviewBmp([](QPainter& p) {
        p.fillRect(QRectF(30, 18, 68, 52), QColor(216, 166, 64));
        p.fillRect(QRectF(34, 22, 60, 44), QColor(200, 200, 200));
        p.fillRect(QRectF(22, 84, 84, 12), QColor(216, 166, 64));
        p.fillRect(QRectF(38, 102, 52, 8), QColor(230, 230, 230));
    });
    // The photo is raised by 8 to make room below: it spans y = 26 to 50 and its frame goes down
    // to 23, with the title set at 17 and the subtitle at 10.5.
    const float w = 32, h = 24, cy = CentreY + 8;
    spec.Objects = {PhotoSlot(0, false, false, 0, cy, w, h), FrameRing(0, cy, w, h, 3, Gold),
                    TextLine("title", QByteArrayLiteral("Sweet Memories"), CentreY - 13, 5, Gold),
                    TextLine("subtitle", QByteArrayLiteral("Our Album"), CentreY - 19.5f, 3, {0.95f, 0.95f, 0.95f, 1})};
    // Every object swings as one; the keys keep each one's place and size.
    for (TSceneObjectSpec& obj : spec.Objects) {
        // Two keys of 6000 fill the scene's 12000. All four objects get the same angles at the
        // same times, which keeps the texts under the photo as it swings.
        for (const float angle : {15.0f, -15.0f}) {
            TTransformRecord key = NewTransformKey(6000, true);
            std::copy(std::begin(obj.Record.BaseTransform.Translate), std::end(obj.Record.BaseTransform.Translate),
                      key.Translate);
            std::copy(std::begin(obj.Record.BaseTransform.Scale), std::end(obj.Record.BaseTransform.Scale), key.Scale);
            key.Rotate[1] = angle;
            obj.TransformKeys.push_back(key);
        }
        obj.Record.TransformLoop = 1;
    }
    SaveScene(QStringLiteral("Embellishment/Photo with title.qz3ds"), spec);
}

// The scene dialogs' pictures: each scene's 128 x 128 icon and its preview
// picture at the add-scene dialog's preview size (scene 0 has no preview).
void SceneTiles()
{
    // 0 to 37 is the whole range DrawSceneTile takes. Each picture is drawn afresh at both sizes,
    // not scaled from one to the other.
    for (int scene = 0; scene <= 37; ++scene) {
        SaveJpeg(QStringLiteral("scene/icon/%1.jpg").arg(scene), DrawSceneTile(scene, QSize(128, 128)));
        if (scene > 0)
            SaveJpeg(QStringLiteral("scene/preview/%1.jpg").arg(scene), DrawSceneTile(scene, QSize(249, 185)));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_scene_material <program folder> [<stamp file>]\n");
        return 2;
    }
    // Has to come before the application object, which picks its platform plugin when it is
    // constructed. With "offscreen" the tool runs without a display, as in a build on a server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // fonts and painting
    g_root = QString::fromLocal8Bit(argv[1]);
    // The steps share no files and may run in any order, but all need g_root set and the
    // application alive. None stops at a failure; that is looked at once, after the last.
    Draw2D();
    DrawWizardDefaults();
    FrameScenes();
    RoomScenes();
    WallScenes();
    TitleScene();
    SceneTiles();
    if (g_failed)
        return 1;
    // The stamp is an empty file, written only when every file before it succeeded. After a
    // failure it is left as it was, so a build that goes by it will not take the material for
    // finished.
    if (argc == 3) {
        QFile stamp(QString::fromLocal8Bit(argv[2]));
        if (!stamp.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
    }
    return 0;
}
