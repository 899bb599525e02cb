// Writes the movies of the Ruffle check with our SWF writer, and what the
// browser must see in them (expect.json): frame numbers and stage pixels.
//   flash_ruffle_movies <folder>
#include "app/AlbumModel.h"
#include "flash/FlashBuild.h"
#include "flash/SwfFlashWriter.h"
#include "flash/SwfFormat.h"
#include "tests/flash/FlashTestMovie.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

constexpr int Fps = 4;

QJsonArray Rgb(TColor c) { return {ColorRed(c), ColorGreen(c), ColorBlue(c)}; }

TColor Mix(TColor a, TColor b, double wa)
{
    return RgbColor(int(std::lround(ColorRed(a) * wa + ColorRed(b) * (1 - wa))),
                    int(std::lround(ColorGreen(a) * wa + ColorGreen(b) * (1 - wa))),
                    int(std::lround(ColorBlue(a) * wa + ColorBlue(b) * (1 - wa))));
}

int Fail(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

// An album of solid photos, as the main window holds it.
void SolidAlbum(const std::vector<TColor>& colors)
{
    NewAlbumModel();
    for (TColor c : colors) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 95);
        TPhotoHeader1 p;
        p.Photo = jpeg;
        p.Width = 64;
        p.Height = 48;
        AppendPhoto(std::move(p));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // fonts for the lyric pictures
    if (argc != 2)
        return Fail(QStringLiteral("usage: flash_ruffle_movies <folder>"));
    const QString dir = QString::fromLocal8Bit(argv[1]);
    FlashTestMovie t;

    // The main movie: photos, background, title, embellishment, music with a lyric line.
    const QString music = MakeTestMp3(dir, QStringLiteral("song.mp3"), 44100, 2, 12);
    const QString lyrics = WriteFlashTestLyrics(dir, t);
    if (music.isEmpty() || lyrics.isEmpty())
        return Fail(QStringLiteral("the test music could not be made in %1").arg(dir));
    TSwfFlashWriter writer;
    writer.SetFrameRate(Fps);
    if (!WriteFlashTestMovie(writer, t, dir + QStringLiteral("/main.swf"), music, lyrics))
        return Fail(QStringLiteral("main.swf: ") + writer.ErrorText);
    const int p0 = writer.FirstPhotoFrame();
    const auto frameOf = [&](int ms) { return p0 + ms * Fps / 1000; };

    QJsonArray probes;
    const auto probe = [&](const QString& what, int ms, int x, int y, TColor c) {
        probes.append(QJsonObject{{QStringLiteral("what"), what}, {QStringLiteral("frame"), frameOf(ms)},
                                  {QStringLiteral("x"), x}, {QStringLiteral("y"), y}, {QStringLiteral("rgb"), Rgb(c)}});
    };
    const int cx = t.Width / 2, cy = t.Height / 2;
    probe(QStringLiteral("photo 1 mid-hold"), 3000, cx, cy, t.Photos[0].Color);
    probe(QStringLiteral("photo 2 mid-hold"), 7000, cx, cy, t.Photos[1].Color);
    probe(QStringLiteral("photo 3 mid-hold"), 9500, cx, cy, t.Photos[2].Color);
    // The photo area is 240 × 180 in the middle: the background shows around it.
    for (const auto& [x, y] : {std::pair{20, cy}, std::pair{t.Width - 20, cy}, std::pair{cx, t.Height - 15}})
        probe(QStringLiteral("background around the photo area"), 3000, x, y, t.Back);
    probe(QStringLiteral("photo 1 half way into its fade"), 1000, cx, cy, Mix(t.Photos[0].Color, t.Back, 0.5));
    // Half way into its move from the left photo 2 spans x -100 .. 140.
    probe(QStringLiteral("photo 2 moving in: its right part"), 5000, 100, cy, t.Photos[1].Color);
    probe(QStringLiteral("photo 2 moving in: not yet there"), 5000, 200, cy, t.Back);
    const int s = t.SprinkleSide / 2;
    probe(QStringLiteral("embellishment before photo 2"), 3000, s, s, t.Back);
    probe(QStringLiteral("embellishment during photo 2"), 7000, s, s, t.Sprinkle);
    probe(QStringLiteral("embellishment after photo 2"), 9500, s, s, t.Back);
    const TColor added = RgbColor(std::min(255, ColorRed(t.Back) + ColorRed(t.Glow)),
                                  std::min(255, ColorGreen(t.Back) + ColorGreen(t.Glow)),
                                  std::min(255, ColorBlue(t.Back) + ColorBlue(t.Glow)));
    probe(QStringLiteral("additive embellishment over the background"), 3000, t.Width - s, s, added);
    probe(QStringLiteral("title"), 3000, t.TitleLeft + t.TitleW / 2, t.TitleTop + t.TitleH / 2, t.Title);
    probe(QStringLiteral("title over photo 3"), 9500, t.TitleLeft + 4, t.TitleTop + 4, t.Title);

    // The lyric line stands in the bottom band while it is sung, and only then.
    QJsonArray regions;
    const auto region = [&](const QString& what, int ms, bool present) {
        regions.append(QJsonObject{{QStringLiteral("what"), what}, {QStringLiteral("frame"), frameOf(ms)},
                                   {QStringLiteral("x0"), 2}, {QStringLiteral("y0"), t.Height * 5 / 8},
                                   {QStringLiteral("x1"), t.Width - 2}, {QStringLiteral("y1"), t.Height - 2},
                                   {QStringLiteral("rgb"), Rgb(t.Lyric)}, {QStringLiteral("present"), present},
                                   {QStringLiteral("minPixels"), 40}});
    };
    region(QStringLiteral("lyric before its line"), 3000, false);
    region(QStringLiteral("lyric during its line"), 7000, true);
    region(QStringLiteral("lyric after its line"), 9500, false);

    // A movie of music: two pieces of other rates (48 kHz converted), played through.
    TSwfFlashWriter musicWriter;
    musicWriter.SetFrameRate(Fps);
    const QString pieceA = MakeTestMp3(dir, QStringLiteral("a.mp3"), 22050, 1, 1.5);
    const QString pieceB = MakeTestMp3(dir, QStringLiteral("b.mp3"), 48000, 2, 1.5); // converted to 44.1 kHz
    if (pieceA.isEmpty() || pieceB.isEmpty())
        return Fail(QStringLiteral("the test music could not be made in %1").arg(dir));
    const QByteArray photo = SolidBmpEx(160, 120, {t.Photos[2].Color}, {1});
    if (!musicWriter.CreateFlash(t.Width, t.Height, t.Width, t.Height, false, nullptr)
        || !musicWriter.CreateBackGround(RgbColor(255, 0, 0), RgbColor(0, 0, 255), 0, nullptr, 0, 0)
        || !musicWriter.AddSound(pieceA, {}, {}, 12, 0, false, false, false, false, false, 1, 0)
        || !musicWriter.AddSound(pieceB, {}, {}, 12, 0, false, false, false, false, false, 1, 0)
        || !musicWriter.CreateSound(2)
        || !musicWriter.AddPhoto(Bytes(photo), Size(photo), 4000, 1, 0, 1, 0, false, false, {}, {}, 12, 0, false,
                                 false, false, false, false, 1, 0)
        || !musicWriter.FlashToFile(dir + QStringLiteral("/music.swf")))
        return Fail(QStringLiteral("music.swf: ") + musicWriter.ErrorText);
    QJsonArray musicProbes;
    musicProbes.append(QJsonObject{{QStringLiteral("what"), QStringLiteral("photo while the music plays")},
                                   {QStringLiteral("frame"), musicWriter.FirstPhotoFrame() + 3 * Fps},
                                   {QStringLiteral("x"), cx}, {QStringLiteral("y"), cy},
                                   {QStringLiteral("rgb"), Rgb(t.Photos[2].Color)}});
    for (const auto& [x, c] : {std::pair{4, RgbColor(255, 0, 0)}, std::pair{t.Width - 4, RgbColor(0, 0, 255)}})
        musicProbes.append(QJsonObject{{QStringLiteral("what"), QStringLiteral("horizontal gradient behind the photo")},
                                       {QStringLiteral("frame"), musicWriter.FirstPhotoFrame() + 3 * Fps},
                                       {QStringLiteral("x"), x}, {QStringLiteral("y"), cy},
                                       {QStringLiteral("rgb"), Rgb(c)}});

    // JPEG compression with a translucent photo over white: the colours must not come out lighter.
    // This movie keeps the writer's own frame rate: its probe lies in the middle of a 4 s hold.
    TSwfFlashWriter jpegWriter;
    const TColor glass = RgbColor(100, 200, 50);
    const QByteArray glassPhoto = SolidBmpEx(160, 120, {glass}, {1}, 0, {128});
    if (!jpegWriter.CreateFlash(t.Width, t.Height, t.Width, t.Height, true, nullptr)
        || !jpegWriter.CreateBackGround(RgbColor(255, 255, 255), RgbColor(255, 255, 255), 0, nullptr, 0, 0)
        || !jpegWriter.AddPhoto(Bytes(glassPhoto), Size(glassPhoto), 4000, 1, 0, 1, 0, false, false, {}, {}, 12, 0,
                                false, false, false, false, false, 1, 0)
        || !jpegWriter.FlashToFile(dir + QStringLiteral("/jpeg.swf")))
        return Fail(QStringLiteral("jpeg.swf: ") + jpegWriter.ErrorText);
    const QJsonArray jpegProbes{QJsonObject{{QStringLiteral("what"), QStringLiteral("half-transparent JPEG photo over white")},
                                            {QStringLiteral("frame"), jpegWriter.FirstPhotoFrame() + 2 * swf::FrameRate},
                                            {QStringLiteral("x"), cx}, {QStringLiteral("y"), cy},
                                            {QStringLiteral("rgb"), Rgb(Mix(glass, RgbColor(255, 255, 255), 128 / 255.0))}}};

    // The movie and page the wizard's build writes: photo 1 (red, enlarged to
    // the whole stage) holds 8 s from the first photo frame; the page, with
    // Ruffle added by the check, must show it.
    const TColor pagePhoto = RgbColor(220, 30, 30);
    SolidAlbum({pagePhoto, RgbColor(30, 30, 220)});
    TFlashWizardModel model;
    model.SpinEdit1 = t.Width;
    model.SpinEdit2 = t.Height;
    model.Ck7 = model.Ck1 = model.CK8 = model.Ck12 = model.Ck11 = false;
    model.CheckBox19 = true;
    model.Cb5 = model.Cb6 = QStringList{QStringLiteral("1.透明渐变")};
    for (int i = 0; i < 2; ++i)
        model.LV1.push_back({QStringLiteral("p"),
                             {QStringLiteral("8 秒"), model.Cb5[0], model.Cb6[0], QStringLiteral("0 秒"), QStringLiteral("0 秒")}});
    TSwfFlashWriter pageWriter;
    TFlashBuild build(model, pageWriter);
    build.OpenPage = [](const QString&) { return true; };
    if (!build.MakeFlash(dir + QStringLiteral("/相册 page.swf")) || build.WebPageFile.isEmpty())
        return Fail(QStringLiteral("the wizard's movie and page could not be written"));
    const int pageFrame = pageWriter.FirstPhotoFrame() + 4 * swf::FrameRate;
    QJsonArray pageProbes;
    for (const auto& [x, y] : {std::pair{cx, cy}, std::pair{20, 20}, std::pair{t.Width - 20, t.Height - 20}})
        pageProbes.append(QJsonObject{{QStringLiteral("what"), QStringLiteral("photo 1 on the generated page")},
                                      {QStringLiteral("frame"), pageFrame},
                                      {QStringLiteral("x"), x}, {QStringLiteral("y"), y},
                                      {QStringLiteral("rgb"), Rgb(pagePhoto)}});

    // Frames: the preloader, the photo phase at the movie's rate, the frame that goes round.
    const auto frames = [](int photoMs, int fps) { return swf::PreloaderFrames + photoMs * fps / 1000 + 1; };
    const auto movie = [&](const QString& file, const TSwfFlashWriter& w, int frameCount, const QJsonArray& p,
                           const QJsonArray& r) {
        return QJsonObject{{QStringLiteral("file"), file},
                           {QStringLiteral("width"), t.Width},
                           {QStringLiteral("height"), t.Height},
                           {QStringLiteral("frameRate"), w.FrameRate()},
                           {QStringLiteral("frames"), frameCount},
                           {QStringLiteral("version"), swf::Version},
                           {QStringLiteral("probes"), p},
                           {QStringLiteral("regions"), r}};
    };
    const QJsonObject expect{
        {QStringLiteral("tolerance"), 24},
        {QStringLiteral("movies"), QJsonArray{movie(QStringLiteral("main.swf"), writer, frames(t.PhotoMs(), Fps), probes, regions),
                                              movie(QStringLiteral("music.swf"), musicWriter, frames(4000, Fps), musicProbes, {}),
                                              movie(QStringLiteral("jpeg.swf"), jpegWriter, frames(4000, swf::FrameRate), jpegProbes, {})}},
        // Pages written beside a movie, with Ruffle added by the check.
        {QStringLiteral("pages"), QJsonArray{QJsonObject{{QStringLiteral("page"), QFileInfo(build.WebPageFile).fileName()},
                                                         {QStringLiteral("width"), t.Width},
                                                         {QStringLiteral("height"), t.Height},
                                                         {QStringLiteral("frameRate"), swf::FrameRate},
                                                         {QStringLiteral("probes"), pageProbes}}}}};
    if (!WriteTestFile(dir + QStringLiteral("/expect.json"), QJsonDocument(expect).toJson()))
        return Fail(QStringLiteral("expect.json cannot be written in %1").arg(dir));
    return 0;
}
