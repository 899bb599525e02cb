#pragma once
// Ready-made scenes rendered the way a user sees them: twelve solid-colour
// photos (even places 4:3, odd places 3:4), stand-in material drawn by the
// test, a scene built through BuildScene, written by the wizard's data file
// writer and drawn by the album renderer offscreen at 320 x 240 on a frozen
// clock. Probes compare colours per channel with a tolerance and allow a
// share of outliers (edges, blending, JPEG noise); nothing is hashed.
#include "tests/player/PlayerTestSupport.h"

#include "enhanced/SceneMaterial.h"
#include "enhanced/VideoLength.h"
#include "platform/BmpStream.h"
#include "scenes/SceneBuilders.h"

#include <QPainter>
#include <QRect>

#include <memory>
#include <optional>

// The photos' colours, in album order: far apart in every channel pair, and
// none of them near the stand-in material's colours below.
inline const QColor SceneColours[12] = {
    QColor(220, 40, 40),  QColor(40, 200, 60),  QColor(50, 70, 220),   QColor(230, 210, 30),
    QColor(200, 50, 200), QColor(40, 200, 210), QColor(240, 140, 30),  QColor(120, 40, 170),
    QColor(130, 210, 40), QColor(30, 120, 120), QColor(150, 90, 50),   QColor(240, 150, 190),
};
// Stand-in material colours.
inline const QColor CurveColour(255, 255, 255);      // curve borders and frames: white band
inline const QColor BackgroundColour(90, 90, 90);    // scene backgrounds: grey
inline const QColor EmbellishmentColour(250, 250, 120);

inline constexpr int SceneWindowW = 320;
inline constexpr int SceneWindowH = 240;

// Pixel size of album photo k of the fixture: 4:3 at even places, 3:4 at odd,
// each as high as the window so that the plain album shows it unscaled.
inline QSize ScenePhotoSize(int k) { return k % 2 == 0 ? QSize(320, 240) : QSize(180, 240); }

// --- Probes ---------------------------------------------------------------------

inline bool ChannelsNear(QRgb got, const QColor& want, int tolerance)
{
    return std::abs(qRed(got) - want.red()) <= tolerance && std::abs(qGreen(got) - want.green()) <= tolerance
        && std::abs(qBlue(got) - want.blue()) <= tolerance;
}

// Share (0..1) of the pixels of rect (clipped to the image) within tolerance
// of colour in every channel.
inline double ShareNear(const QImage& image, const QRect& rect, const QColor& colour, int tolerance = 24)
{
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty())
        return 0;
    long long hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            hits += ChannelsNear(image.pixel(x, y), colour, tolerance) ? 1 : 0;
    return static_cast<double>(hits) / (static_cast<double>(r.width()) * r.height());
}

// The colour most pixels of rect have, for messages.
inline QString RegionText(const QImage& image, const QRect& rect)
{
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty())
        return QStringLiteral("(outside the frame)");
    const QRgb c = image.pixel(r.center());
    return QStringLiteral("centre pixel rgb(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Every pixel of rect, but at most outliers of them, has colour within
// tolerance per channel.
inline ::testing::AssertionResult RegionIs(const QImage& image, const QRect& rect, const QColor& colour,
                                           int tolerance = 24, double outliers = 0.05)
{
    const double share = ShareNear(image, rect, colour, tolerance);
    if (!rect.intersected(image.rect()).isEmpty() && share >= 1.0 - outliers)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "region (" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ") is "
        << share * 100 << "% rgb(" << colour.red() << ", " << colour.green() << ", " << colour.blue() << "), "
        << RegionText(image, rect).toStdString();
}

// At most share of rect's pixels have colour (a colour that must not show).
inline ::testing::AssertionResult RegionLacks(const QImage& image, const QRect& rect, const QColor& colour,
                                              int tolerance = 24, double share = 0.02)
{
    const double got = ShareNear(image, rect, colour, tolerance);
    if (got <= share)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "region (" << rect.x() << ", " << rect.y() << ", " << rect.width()
                                         << " x " << rect.height() << ") is " << got * 100 << "% rgb("
                                         << colour.red() << ", " << colour.green() << ", " << colour.blue()
                                         << "), at most " << share * 100 << "% allowed";
}

// The whole frame holds some of colour: at least share of its pixels.
inline ::testing::AssertionResult FrameShows(const QImage& image, const QColor& colour, double share,
                                             int tolerance = 24)
{
    const double got = ShareNear(image, image.rect(), colour, tolerance);
    if (got >= share)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the frame is " << got * 100 << "% rgb(" << colour.red() << ", "
                                         << colour.green() << ", " << colour.blue() << "), expected at least "
                                         << share * 100 << "%";
}

// Two frames of one size alike: at most outliers of the pixels differ by more
// than tolerance in a channel (a video frame against the offscreen render).
inline ::testing::AssertionResult FramesAlike(const QImage& a, const QImage& b, int tolerance = 40,
                                              double outliers = 0.05)
{
    if (a.size() != b.size() || a.isNull())
        return ::testing::AssertionFailure() << "frames of " << a.width() << " x " << a.height() << " and "
                                             << b.width() << " x " << b.height();
    long long off = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            off += ChannelsNear(a.pixel(x, y), QColor::fromRgb(b.pixel(x, y)), tolerance) ? 0 : 1;
    const double share = static_cast<double>(off) / (static_cast<double>(a.width()) * a.height());
    if (share <= outliers)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << share * 100 << "% of the pixels differ by more than " << tolerance;
}

// A rectangle given in window fractions (left, top, width, height), shrunk by
// inset pixels on every side so that edges and filtering stay out of a probe.
inline QRect FractionRect(double left, double top, double width, double height, int inset = 3,
                          int w = SceneWindowW, int h = SceneWindowH)
{
    const int x0 = static_cast<int>(std::ceil(left * w)) + inset;
    const int y0 = static_cast<int>(std::ceil(top * h)) + inset;
    const int x1 = static_cast<int>(std::floor((left + width) * w)) - inset;
    const int y1 = static_cast<int>(std::floor((top + height) * h)) - inset;
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

// --- Stand-in material --------------------------------------------------------------

// A 24-bit picture of one colour under the material root.
inline bool DrawSolidMaterial(const QString& root, const QString& relative, int w, int h, const QColor& colour)
{
    const QString path = ResolveMaterialPath(root, relative);
    QDir().mkpath(QFileInfo(path).path());
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return SaveBmpFile(Bitmap::FromQImage(image, PixelFormat::pf24bit), path);
}

// A 32-bit frame picture: an opaque band of band pixels round a transparent middle.
inline bool DrawFrameMaterial(const QString& root, const QString& relative, int w, int h, int band,
                              const QColor& colour)
{
    const QString path = ResolveMaterialPath(root, relative);
    QDir().mkpath(QFileInfo(path).path());
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(0, 0, w, band);
    p.drawRect(0, h - band, w, band);
    p.drawRect(0, 0, band, h);
    p.drawRect(w - band, 0, band, h);
    p.end();
    return SaveBmpFile(Bitmap::FromQImage(image, PixelFormat::pf32bit), path);
}

// An 8-bit grey mask; grey(x, y) gives the value (255 shows the picture).
inline bool DrawMaskMaterial(const QString& root, const QString& relative, int w, int h,
                             const std::function<int(int, int)>& grey)
{
    const QString path = ResolveMaterialPath(root, relative);
    QDir().mkpath(QFileInfo(path).path());
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = static_cast<uchar>(grey(x, y));
    }
    return SaveBmpFile(Bitmap::FromQImage(image, PixelFormat::pf8bit), path);
}

// The material the scenes name, drawn small: masks all white (the photo shows
// whole) except "Hidden" (all black, the slide never shows), curve borders and
// frames as a white band round a transparent middle, backgrounds grey, other
// embellishments a light yellow.
inline ::testing::AssertionResult DrawStandInMaterial(const QString& root)
{
    auto white = [](int, int) { return 255; };
    bool ok = DrawMaskMaterial(root, QStringLiteral("Mask\\Hidden.bmp"), 16, 16, [](int, int) { return 0; });
    for (const char* mask : {"Mask\\Antialiasing.bmp", "Mask\\MASK003.bmp", "Mask\\MASK009_1.bmp",
                             "templet\\FlowerMask.bmp"})
        ok = ok && DrawMaskMaterial(root, QLatin1String(mask), 64, 48, white);
    for (const char* curve : {"Embellishment\\Horizontalcurve.bmp", "Embellishment\\Verticalcurve.bmp"})
        ok = ok && DrawFrameMaterial(root, QLatin1String(curve), 320, 240, 12, CurveColour);
    for (const char* back : {"Background\\pic002.jpg", "Background\\pic007.jpg", "Background\\pic008.jpg",
                             "Background\\pic012.jpg", "Background\\pic015.jpg"}) {
        const QString path = ResolveMaterialPath(root, QLatin1String(back));
        QDir().mkpath(QFileInfo(path).path());
        QImage image(64, 48, QImage::Format_RGB888);
        image.fill(BackgroundColour);
        ok = ok && image.save(path, "JPG", 95);
    }
    for (const char* name : {"Embellishment\\Heart02.bmp", "Embellishment\\Points of light.bmp",
                             "Embellishment\\Flash points.bmp", "Embellishment\\Claw.bmp",
                             "Embellishment\\Small bright spot.bmp", "Embellishment\\Frame012.bmp",
                             "Embellishment\\Illuminant1.bmp", "Embellishment\\Illuminant2.bmp",
                             "Embellishment\\Star1.bmp", "Embellishment\\Cloud.bmp"})
        ok = ok && DrawSolidMaterial(root, QLatin1String(name), 16, 16, EmbellishmentColour);
    if (!ok)
        return ::testing::AssertionFailure() << "stand-in material could not be drawn under " << root.toStdString();
    return ::testing::AssertionSuccess();
}

// --- The fixture ----------------------------------------------------------------------

class SceneRenderTest : public PlayerAlbumTest {
protected:
    void SetUp() override
    {
        PlayerAlbumTest::SetUp();
        settings.SpinEdit1 = SceneWindowW;
        settings.SpinEdit2 = SceneWindowH;
        settings.CorBox4 = 0;   // black window behind everything
        SetPhotos(12, [](int i) {
            const QSize size = ScenePhotoSize(i);
            return SolidAlbumPhoto(size.width(), size.height(), SceneColours[i], QStringLiteral("Photo %1").arg(i + 1));
        });
        ASSERT_TRUE(DrawStandInMaterial(program));
    }

    // The context the builders lay out against: the 320 x 240 window, the
    // stand-in folder as material root, the fixture's photo sizes.
    TMediaLayerContext Media() const
    {
        TMediaLayerContext media;
        media.SceneWindowWidth = SceneWindowW;
        media.SceneWindowHeight = SceneWindowH;
        media.ProgramFolder = program;
        media.SettingsFolder = program;
        media.AutoScalePhoto = false;
        media.PhotoSize = [](int i) {
            return i >= 0 && i < PhotoCount ? QSize(Photos[static_cast<std::size_t>(i)].Width,
                                                    Photos[static_cast<std::size_t>(i)].Height)
                                            : QSize();
        };
        return media;
    }

    // The scene's default options (count = count photos, patch after that),
    // built from album photo first. The photo index after the build lands in
    // nextPhoto; messages shown are kept in messages.
    ::testing::AssertionResult Build(int scene, int count, const std::function<void(TSceneOption&)>& patch = {},
                                     int first = 0)
    {
        TSceneOption o{};
        InitSceneOptions(scene, o, program);
        o.PicCnt = count;
        if (patch)
            patch(o);
        TSceneContext context(doc, Media(), random);
        context.Settings = &settings;
        context.Message = [this](const QString& text) { messages << text; };
        nextPhoto = first;
        if (!BuildScene(context, nextPhoto, scene, o))
            return ::testing::AssertionFailure() << "scene " << scene << ": " << context.ErrorText.toStdString();
        return ::testing::AssertionSuccess();
    }

    // Playback times of album photo i from its row texts: the start of its
    // show, of its hold (fully shown), of its hide, and its end.
    struct PhotoTimes {
        int Show, Hold, Hide, End;
        int HoldMiddle() const { return (Hold + Hide) / 2; }
    };
    PhotoTimes TimesOf(int i) const
    {
        int t = 0;
        const bool together = settings.CheckBox30;
        PhotoTimes times{};
        for (int j = 0; j <= i && j < doc.PhotoCount(); ++j) {
            const TPlaybackRow& row = doc.LV1[static_cast<std::size_t>(j)];
            const int show = PlaybackEffectTimeMs(row.ShowTM);
            const int hold = PlaybackDurationMs(row.Duration);
            const int hide = PlaybackEffectTimeMs(row.HideTM);
            times = PhotoTimes{t, t + show, t + show + hold, t + show + hold + hide};
            t += show + hold + (together ? 0 : hide);
        }
        return times;
    }

    // The album written and opened in the renderer; frames then go forward in
    // time only (the clock is frozen at each asked time, frames in between are
    // drawn at rate frames a second so that events fire in order).
    ::testing::AssertionResult OpenAlbum()
    {
        album = std::make_unique<RenderedAlbum>();
        return album->Open(WriteAlbum());
    }
    ::testing::AssertionResult FrameAt(int ms, QImage& frame, int rate = 10)
    {
        if (!album)
            return ::testing::AssertionFailure() << "no album open";
        Bitmap b;
        ::testing::AssertionResult r = album->FrameAt(ms, b, rate);
        if (!r)
            return r;
        frame = b.ToQImage();
        if (frame.size() != QSize(SceneWindowW, SceneWindowH))
            return ::testing::AssertionFailure() << "frame of " << frame.width() << " x " << frame.height();
        return ::testing::AssertionSuccess();
    }

    TSceneRandom random{20260101};
    std::unique_ptr<RenderedAlbum> album;
    int nextPhoto = 0;
    QStringList messages;
};
