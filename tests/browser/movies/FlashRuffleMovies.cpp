// Writes the movies of the Ruffle check with our SWF writer, and what the
// browser must see in them (expect.json): frame numbers and stage pixels.
//   flash_ruffle_movies <folder>
#include "album/AlbumModel.h"
#include "flash/FlashBuild.h"
#include "flash/SwfFlashWriter.h"
#include "flash/SwfFormat.h"
#include "flashwizard/TForm43.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"
#include "tests/flash/FlashTestMovie.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Four frames a second make one frame 250 ms, and the probe times for main.swf are multiples of
// that. The JPEG movie and the page's movie keep swf::FrameRate instead.
constexpr int Fps = 4;

// The red, green, blue order in which each rgb entry of expect.json is written.
QJsonArray Rgb(TColor c) { return {ColorRed(c), ColorGreen(c), ColorBlue(c)}; }

// Colour seen when a covers b with the share wa, rounded per channel: 1 gives a, 0 gives b. A
// channel of 100 over 255 at 128/255 gives 177.
TColor Mix(TColor a, TColor b, double wa)
{
    return RgbColor(int(std::lround(ColorRed(a) * wa + ColorRed(b) * (1 - wa))),
                    int(std::lround(ColorGreen(a) * wa + ColorGreen(b) * (1 - wa))),
                    int(std::lround(ColorBlue(a) * wa + ColorBlue(b) * (1 - wa))));
}

// Returns the exit code, so main can report and leave in one statement.
int Fail(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

// An album of solid photos, as the main window holds it.
void SolidAlbum(const std::vector<TColor>& colors, int w = 64, int h = 48)
{
    // Drops the album of an earlier call; main fills the model three times, once for each movie
    // made from an album.
    NewAlbumModel();
    for (TColor c : colors) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // JPEG is lossy even at quality 95, so a photo's colour may come back slightly changed;
        // the comparison with tolerance 24 leaves room for that.
        image.save(&buffer, "JPG", 95);
        TPhotoHeader1 p;
        p.Photo = jpeg;
        p.Width = w;
        p.Height = h;
        AppendPhoto(std::move(p));
    }
}

// Our writer at a frame rate the browser's clock can step through, keeping
// what the check needs to know of the movie it wrote.
class KeepingWriter : public TSwfFlashWriter {
public:
    // The writer is handed over as a unique_ptr, so the caller has no hold on it later. The two
    // numbers go out through references, and the integers behind them must outlive the writer.
    KeepingWriter(int fps, int& firstPhoto, int& frames) : firstPhoto_(firstPhoto), frames_(frames) { SetFrameRate(fps); }
    bool FlashToFile(const QString& fileName) override
    {
        // The frame numbers are read after the base class has written the movie, and they are
        // copied out even when it failed; ok tells the two cases apart.
        const bool ok = TSwfFlashWriter::FlashToFile(fileName);
        firstPhoto_ = FirstPhotoFrame();
        frames_ = FrameCount();
        return ok;
    }

private:
    int& firstPhoto_;
    int& frames_;
};

// The wizard's generate button writing movie at the check's frame rate;
// first and frames: its first photo frame and frame count. The reason when no
// movie was written.
QString Generate(TForm43& wizard, const QString& movie, const ScriptedMessages& messages, int& first, int& frames)
{
    // The three hooks replace what would need a user or a desktop: the writer made, the name
    // chosen for saving, and the page opened afterwards. They must be in place before the button's
    // handler runs.
    wizard.NewWriter = [&]() -> std::unique_ptr<TFlashWriter> { return std::make_unique<KeepingWriter>(Fps, first, frames); };
    wizard.ChooseSaveFile = [&](const QString&, const QString&, const QString&) { return movie; };
    wizard.OpenPage = [](const QString&) { return true; };
    wizard.BitBtn55Click();
    // Both are required: the dialog closed as accepted and a file on disk under the chosen name.
    if (wizard.result() == QDialog::Accepted && QFileInfo(movie).isFile())
        return QString();
    // The last message box usually carries the wizard's own reason, so it is added when there was
    // one.
    return QStringLiteral("the wizard did not write %1: ").arg(movie) +
           (messages.Shown.isEmpty() ? QString() : messages.Shown.last().Text);
}

// Makes the row both current and selected, so a handler that reads either one finds it. The row
// must exist, as topLevelItem gives null outside the list.
void SelectRow(QTreeWidget* list, int row)
{
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(row));
    list->topLevelItem(row)->setSelected(true);
}

} // namespace

// Six movies are written in turn: main.swf, music.swf, jpeg.swf, the page's movie, wizard.swf and
// defaults.swf. Each section builds its movie, then collects the pixels or regions a browser must
// show at given frames, counted from a writer's own numbers. Any failure ends the program with 1
// before expect.json is written, so a new expect.json stands for a complete set of movies.
int main(int argc, char** argv)
{
    QApplication app(argc, argv); // fonts for the lyric pictures, and the wizard
    if (argc != 2)
        return Fail(QStringLiteral("usage: flash_ruffle_movies <folder>"));
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // Supplies the stage size, colours and positions. The later movies take their stage size from
    // it too, except defaults.swf.
    FlashTestMovie t;

    // The main movie: photos, background, title, embellishment, music with a lyric line.
    const QString music = MakeTestMp3(dir, QStringLiteral("song.mp3"), 44100, 2, 12);
    const QString lyrics = WriteFlashTestLyrics(dir, t);
    // An empty name is how either helper reports failure.
    if (music.isEmpty() || lyrics.isEmpty())
        return Fail(QStringLiteral("the test music could not be made in %1").arg(dir));
    TSwfFlashWriter writer;
    writer.SetFrameRate(Fps);
    if (!WriteFlashTestMovie(writer, t, dir + QStringLiteral("/main.swf"), music, lyrics))
        return Fail(QStringLiteral("main.swf: ") + writer.ErrorText);
    // Asked after the movie is written, when the writer knows where its photos begin.
    const int p0 = writer.FirstPhotoFrame();
    // Milliseconds since the first photo frame, turned into a frame number. With Fps 4, 3000 ms is
    // p0 + 12 and 9500 ms is p0 + 38. The division cuts off, so a time between two frames would
    // fall back to the earlier one.
    const auto frameOf = [&](int ms) { return p0 + ms * Fps / 1000; };

    QJsonArray probes;
    // Records one pixel: at the frame for ms, the stage at x, y must have colour c. The text in
    // what names the probe.
    const auto probe = [&](const QString& what, int ms, int x, int y, TColor c) {
        probes.append(QJsonObject{{QStringLiteral("what"), what}, {QStringLiteral("frame"), frameOf(ms)},
                                  {QStringLiteral("x"), x}, {QStringLiteral("y"), y}, {QStringLiteral("rgb"), Rgb(c)}});
    };
    const int cx = t.Width / 2, cy = t.Height / 2;
    // Frames p0 + 12, p0 + 28 and p0 + 38, each taken while a photo stands still, so the stage's
    // centre shows its pure colour.
    probe(QStringLiteral("photo 1 mid-hold"), 3000, cx, cy, t.Photos[0].Color);
    probe(QStringLiteral("photo 2 mid-hold"), 7000, cx, cy, t.Photos[1].Color);
    probe(QStringLiteral("photo 3 mid-hold"), 9500, cx, cy, t.Photos[2].Color);
    // The photo area is 240 × 180 in the middle: the background shows around it.
    for (const auto& [x, y] : {std::pair{20, cy}, std::pair{t.Width - 20, cy}, std::pair{cx, t.Height - 15}})
        probe(QStringLiteral("background around the photo area"), 3000, x, y, t.Back);
    // Half way through the fade the photo covers the background with a share of 0.5, which Mix
    // works out.
    probe(QStringLiteral("photo 1 half way into its fade"), 1000, cx, cy, Mix(t.Photos[0].Color, t.Back, 0.5));
    // Half way into its move from the left photo 2 spans x -100 .. 140.
    probe(QStringLiteral("photo 2 moving in: its right part"), 5000, 100, cy, t.Photos[1].Color);
    // The photo's right edge is at 140 at this moment, so x = 100 lies on it and x = 200 still
    // shows the background. A photo that jumped into place would fail here.
    probe(QStringLiteral("photo 2 moving in: not yet there"), 5000, 200, cy, t.Back);
    // Half the side is the middle of a square set in a corner, so (s, s) reads the upper left
    // embellishment and (Width - s, s) the upper right one.
    const int s = t.SprinkleSide / 2;
    // Three times around photo 2 prove that the embellishment both appears and goes away again.
    probe(QStringLiteral("embellishment before photo 2"), 3000, s, s, t.Back);
    probe(QStringLiteral("embellishment during photo 2"), 7000, s, s, t.Sprinkle);
    probe(QStringLiteral("embellishment after photo 2"), 9500, s, s, t.Back);
    // Additive blending sums the channels and stops at 255: 200 and 100 give 255, not 300.
    const TColor added = RgbColor(std::min(255, ColorRed(t.Back) + ColorRed(t.Glow)),
                                  std::min(255, ColorGreen(t.Back) + ColorGreen(t.Glow)),
                                  std::min(255, ColorBlue(t.Back) + ColorBlue(t.Glow)));
    probe(QStringLiteral("additive embellishment over the background"), 3000, t.Width - s, s, added);
    probe(QStringLiteral("title"), 3000, t.TitleLeft + t.TitleW / 2, t.TitleTop + t.TitleH / 2, t.Title);
    // Read 4 pixels inside the title's corner while photo 3 is shown, so a title that ended with
    // an earlier photo would be noticed.
    probe(QStringLiteral("title over photo 3"), 9500, t.TitleLeft + 4, t.TitleTop + 4, t.Title);

    // The lyric line stands in the bottom band while it is sung, and only then.
    QJsonArray regions;
    // Letters have no pixel that is sure to be inked, since their shapes depend on the font. The
    // expectation is therefore given for a rectangle: the lyric colour, a minimum of 40 pixels,
    // and whether it should be present. The band starts at 5/8 of the height; on a stage 240 high
    // it runs from 150 to 238.
    const auto region = [&](const QString& what, int ms, bool present) {
        regions.append(QJsonObject{{QStringLiteral("what"), what}, {QStringLiteral("frame"), frameOf(ms)},
                                   {QStringLiteral("x0"), 2}, {QStringLiteral("y0"), t.Height * 5 / 8},
                                   {QStringLiteral("x1"), t.Width - 2}, {QStringLiteral("y1"), t.Height - 2},
                                   {QStringLiteral("rgb"), Rgb(t.Lyric)}, {QStringLiteral("present"), present},
                                   {QStringLiteral("minPixels"), 40}});
    };
    // The same three moments as for the embellishment: before, during and after the time the line
    // is sung.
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
    // The chain stops at the first call that returns false, and ErrorText then explains it. The
    // order matters: stage, background, both pieces of music, CreateSound, the photo, and the file
    // last. CreateSound's 2 equals the number of pieces added.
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
    // Twelve frames after the first photo frame is 3 s into a photo of 4000 ms.
    musicProbes.append(QJsonObject{{QStringLiteral("what"), QStringLiteral("photo while the music plays")},
                                   {QStringLiteral("frame"), musicWriter.FirstPhotoFrame() + 3 * Fps},
                                   {QStringLiteral("x"), cx}, {QStringLiteral("y"), cy},
                                   {QStringLiteral("rgb"), Rgb(t.Photos[2].Color)}});
    // The gradient runs from red at the left to blue at the right. Four pixels in from either edge
    // it has hardly changed: on a stage 320 wide, by about 3 of 255 per channel, well inside the
    // tolerance of 24.
    for (const auto& [x, c] : {std::pair{4, RgbColor(255, 0, 0)}, std::pair{t.Width - 4, RgbColor(0, 0, 255)}})
        musicProbes.append(QJsonObject{{QStringLiteral("what"), QStringLiteral("horizontal gradient behind the photo")},
                                       {QStringLiteral("frame"), musicWriter.FirstPhotoFrame() + 3 * Fps},
                                       {QStringLiteral("x"), x}, {QStringLiteral("y"), cy},
                                       {QStringLiteral("rgb"), Rgb(c)}});

    // JPEG compression with a translucent photo over white: the colours must not come out lighter.
    // This movie keeps the writer's own frame rate: its probe lies in the middle of a 4 s hold.
    TSwfFlashWriter jpegWriter;
    const TColor glass = RgbColor(100, 200, 50);
    // The 128 is the photo's opacity out of 255, the same share the probe below passes to Mix.
    const QByteArray glassPhoto = SolidBmpEx(160, 120, {glass}, {1}, 0, {128});
    // The fifth argument is true here and false for music.swf; it is what turns the JPEG
    // compression on. Background and photo otherwise go in as before, with both gradient colours
    // white so that the ground is even.
    if (!jpegWriter.CreateFlash(t.Width, t.Height, t.Width, t.Height, true, nullptr)
        || !jpegWriter.CreateBackGround(RgbColor(255, 255, 255), RgbColor(255, 255, 255), 0, nullptr, 0, 0)
        || !jpegWriter.AddPhoto(Bytes(glassPhoto), Size(glassPhoto), 4000, 1, 0, 1, 0, false, false, {}, {}, 12, 0,
                                false, false, false, false, false, 1, 0)
        || !jpegWriter.FlashToFile(dir + QStringLiteral("/jpeg.swf")))
        return Fail(QStringLiteral("jpeg.swf: ") + jpegWriter.ErrorText);
    // Two seconds into the 4 s hold, counted at swf::FrameRate. Glass (100, 200, 50) at 128/255
    // over white gives (177, 227, 152).
    const QJsonArray jpegProbes{QJsonObject{{QStringLiteral("what"), QStringLiteral("half-transparent JPEG photo over white")},
                                            {QStringLiteral("frame"), jpegWriter.FirstPhotoFrame() + 2 * swf::FrameRate},
                                            {QStringLiteral("x"), cx}, {QStringLiteral("y"), cy},
                                            {QStringLiteral("rgb"), Rgb(Mix(glass, RgbColor(255, 255, 255), 128 / 255.0))}}};

    // The movie and page the wizard's build writes: photo 1 (red, enlarged to
    // the whole stage) holds 8 s from the first photo frame; the page, with
    // Ruffle added by the check, must show it.
    const TColor pagePhoto = RgbColor(220, 30, 30);
    // The second photo is blue, so a page that stood at the wrong photo would not pass for the red
    // one.
    SolidAlbum({pagePhoto, RgbColor(30, 30, 220)});
    TFlashWizardModel model;
    model.SpinEdit1 = t.Width;
    model.SpinEdit2 = t.Height;
    // Ck7 and CK8 are the switches for the loading animation and the opening, as the test of the
    // wizard's defaults further down shows; both are off, and the probes meet photos alone.
    model.Ck7 = model.Ck1 = model.CK8 = model.Ck12 = model.Ck11 = false;
    model.CheckBox19 = true;
    // Each list holds a single effect, and the rows below quote it by index 0, so the text in a
    // row is one that its list contains.
    model.Cb5 = model.Cb6 = QStringList{QStringLiteral("1.透明渐变")};
    // One row for each of the two album photos, with its cells as the text a user would see: 8
    // seconds, the two effects and two times of 0 seconds.
    for (int i = 0; i < 2; ++i)
        model.LV1.push_back({QStringLiteral("p"),
                             {QStringLiteral("8 秒"), model.Cb5[0], model.Cb6[0], QStringLiteral("0 秒"), QStringLiteral("0 秒")}});
    TSwfFlashWriter pageWriter;
    TFlashBuild build(model, pageWriter);
    // Set before MakeFlash, so that the finished page is not opened on the desktop.
    build.OpenPage = [](const QString&) { return true; };
    // The name has a space and Chinese letters, so the page must refer to its movie correctly even
    // then. MakeFlash can succeed without a page; the empty WebPageFile covers that case.
    if (!build.MakeFlash(dir + QStringLiteral("/相册 page.swf")) || build.WebPageFile.isEmpty())
        return Fail(QStringLiteral("the wizard's movie and page could not be written"));
    // Four seconds into the 8 s hold, at the writer's own rate because SetFrameRate was not called
    // on it.
    const int pageFrame = pageWriter.FirstPhotoFrame() + 4 * swf::FrameRate;
    QJsonArray pageProbes;
    // The centre and two opposite corners, since the photo should reach across the whole stage and
    // not just its middle.
    for (const auto& [x, y] : {std::pair{cx, cy}, std::pair{20, 20}, std::pair{t.Width - 20, t.Height - 20}})
        pageProbes.append(QJsonObject{{QStringLiteral("what"), QStringLiteral("photo 1 on the generated page")},
                                      {QStringLiteral("frame"), pageFrame},
                                      {QStringLiteral("x"), x}, {QStringLiteral("y"), y},
                                      {QStringLiteral("rgb"), Rgb(pagePhoto)}});

    // The movie the wizard writes when a user sets it up with a shipped mask,
    // the default lyric size, a shipped title effect, a background picture
    // and one shipped embellishment, all through its controls.
    const TColor wizardPhoto = RgbColor(220, 30, 30);
    // Green, to stand apart from the red and blue photos wherever the mask lets it through.
    const TColor wizardBack = RgbColor(40, 180, 60);
    const TColor lyricColour = RgbColor(255, 255, 0);  // the wizard's default
    // The photos are made as large as the stage, so background at a corner must come from the mask
    // and not from a photo too small to cover it.
    SolidAlbum({wizardPhoto, RgbColor(30, 30, 220)}, t.Width, t.Height);
    const QString backPicture = dir + QStringLiteral("/back.bmp");
    const QString song = MakeTestMp3(dir, QStringLiteral("wizard.mp3"), 44100, 2, 4);
    // One solid colour looks the same however the small picture is scaled or repeated over the
    // stage.
    Bitmap back(32, 32, PixelFormat::pf24bit);
    back.Fill(wizardBack);
    // The wizard is never given the path of wizard.lrc. The file shares folder and base name with
    // wizard.mp3, and the wizard has to find it from there. Its single line starts 0.2 s into the
    // song.
    if (song.isEmpty() || !SaveBmpFile(back, backPicture)
        || !WriteTestFile(dir + QStringLiteral("/wizard.lrc"), QStringLiteral("[00:00.20]海边的风景\r\n").toUtf8()))
        return Fail(QStringLiteral("the wizard's media could not be made in %1").arg(dir));
    // Declared outside the block because the writer fills them through references and the frame
    // numbers are needed after the wizard is gone.
    int wizardFirst = 0, wizardFrames = 0;
    {
        // Declared before the wizard, so it is destroyed after it and can take any box the wizard
        // shows during its life.
        ScriptedMessages messages;
        TForm43 wizard;
        wizard.SpinEdit1->setValue(t.Width);
        wizard.SpinEdit2->setValue(t.Height);
        // Loading animation and opening are left out here; the defaults movie further down tests
        // them.
        wizard.Ck7->setChecked(false);
        wizard.CK8->setChecked(false);
        wizard.Edit1->setText(QStringLiteral("相册"));
        wizard.Ck1->setChecked(true);
        // findText gives -1 for a missing entry. Checking it here names the missing effect instead
        // of failing later on a pixel's colour.
        const int gold = wizard.Cb3->findText(QStringLiteral("Gold"));
        if (gold < 0)
            return Fail(QStringLiteral("the shipped title effect Gold is not offered"));
        wizard.Cb3->setCurrentIndex(gold);
        // One hook serves the two file choices that follow. The filter tells them apart: one that
        // mentions mp3 gets the song, any other the background picture.
        wizard.ChooseOpenFiles = [&](const QString& filter, const QString&, bool, const QString&) {
            return QStringList{filter.contains(QLatin1String("mp3")) ? song : backPicture};
        };
        wizard.BitBtn18Click();
        wizard.Button6Click();
        // Photo 1: 8 s, appearing at once.
        SelectRow(wizard.LV1, 0);
        // Eight seconds keep photo 1 on the stage well past the frame at 2 s where it is probed.
        wizard.SpinEdit4->setValue(8);
        wizard.Cb5->setCurrentIndex(1);
        // The handlers are called by hand after the values are set, because a value set from code
        // is not a user's click or typing. They act on the row selected just before.
        wizard.Cb5Click();
        wizard.Edit5->setText(QStringLiteral("0"));
        wizard.Edit5Change();
        // Photo 1 seen through the shipped oval mask.
        SelectRow(wizard.LV3, 0);
        // An exact match is asked for, and an empty result ends the run with the mask's name in
        // the message.
        const auto masks = wizard.LV4->findItems(QStringLiteral("MASK003"), Qt::MatchExactly);
        if (masks.isEmpty())
            return Fail(QStringLiteral("the shipped mask MASK003 is not offered"));
        wizard.LV4->setCurrentItem(masks.first());
        // Gives the mask to the photo selected in LV3, so that row has to be chosen first.
        wizard.LV4Click();
        // One shipped embellishment in the upper right corner for the first 20 s.
        wizard.EditSprinkle = [](int, TFlashSprinkleDialogValues& v) {
            v.ItemCaption = QStringLiteral("Heart02.bmp");
            v.PosX = 7;
            v.ShowTime = 0;
            v.HideTime = 1;
            v.HideSeconds = 20;
            return true;
        };
        wizard.BitBtn58Click();
        // Generating comes last, when every control has its value.
        const QString failure = Generate(wizard, dir + QStringLiteral("/wizard.swf"), messages, wizardFirst, wizardFrames);
        if (!failure.isEmpty())
            return Fail(failure);
    }
    // Two seconds after the first photo frame: photo 1 appears at once and holds 8 s, so it stands
    // still by then.
    const int wizardFrame = wizardFirst + 2 * Fps;
    QJsonArray wizardProbes;
    const auto wizardProbe = [&](const QString& what, int x, int y, TColor c) {
        wizardProbes.append(QJsonObject{{QStringLiteral("what"), what}, {QStringLiteral("frame"), wizardFrame},
                                        {QStringLiteral("x"), x}, {QStringLiteral("y"), y}, {QStringLiteral("rgb"), Rgb(c)}});
    };
    // The centre lies inside the oval, so the photo's own colour must show there.
    wizardProbe(QStringLiteral("photo 1 inside its mask"), cx, cy, wizardPhoto);
    // Both corner probes are on the left side. The upper right corner holds the embellishment,
    // which would hide the background.
    wizardProbe(QStringLiteral("the mask cuts photo 1: background picture at its corner"), 8, 8, wizardBack);
    wizardProbe(QStringLiteral("the mask cuts photo 1: background picture at its corner"), 8, t.Height - 8, wizardBack);
    QJsonArray wizardRegions;
    // The title in the effect's gold (the middle of its gradient), not in its own red.
    wizardRegions.append(QJsonObject{{QStringLiteral("what"), QStringLiteral("title in the gold effect")},
                                     {QStringLiteral("frame"), wizardFrame}, {QStringLiteral("x0"), t.Width / 4},
                                     {QStringLiteral("y0"), 2}, {QStringLiteral("x1"), t.Width * 3 / 4},
                                     {QStringLiteral("y1"), t.Height / 2}, {QStringLiteral("rgb"), Rgb(RgbColor(235, 193, 82))},
                                     {QStringLiteral("present"), true}, {QStringLiteral("minPixels"), 20}});
    // "四号" is 19 pixels: the lyric's letters stand within 20 % of that.
    wizardRegions.append(QJsonObject{{QStringLiteral("what"), QStringLiteral("lyric line at the default size")},
                                     {QStringLiteral("frame"), wizardFirst + Fps * 3 / 2}, {QStringLiteral("x0"), 2},
                                     {QStringLiteral("y0"), t.Height / 2}, {QStringLiteral("x1"), t.Width - 2},
                                     {QStringLiteral("y1"), t.Height - 2}, {QStringLiteral("rgb"), Rgb(lyricColour)},
                                     {QStringLiteral("present"), true}, {QStringLiteral("minPixels"), 40},
                                     {QStringLiteral("heightMin"), 15}, {QStringLiteral("heightMax"), 23}});

    // The movie of a wizard left at its defaults, whose loading animation gives
    // way to the opening: the opening's own dark ground must show at the stage's
    // middle and beside it, where the smaller loading animation never reaches.
    SolidAlbum({wizardPhoto, RgbColor(30, 30, 220)});
    int defaultsFirst = 0, defaultsFrames = 0;
    QJsonArray defaultsProbes;
    // This movie has the size the wizard proposes, which need not be the test movie's, so it is
    // read from the controls and kept for expect.json.
    int defaultsW = 0, defaultsH = 0;
    {
        ScriptedMessages messages;
        TForm43 wizard;
        wizard.Edit1->setText(QStringLiteral("相册"));
        // The probes need both parts switched on. If the defaults ever change, the run ends here
        // with the reason.
        if (!wizard.Ck7->isChecked() || !wizard.CK8->isChecked())
            return Fail(QStringLiteral("the wizard's defaults do not show a loading animation and an opening"));
        // Edit3 holds the path of the opening's picture. A file that cannot be read gives an image
        // of width 0, so the same test covers it and keeps pixelColor below inside the picture.
        const QImage opening(wizard.Edit3->text());
        if (opening.width() < 128 || opening.height() < 128)
            return Fail(QStringLiteral("the shipped opening %1 cannot be read").arg(wizard.Edit3->text()));
        defaultsW = wizard.SpinEdit1->value();
        defaultsH = wizard.SpinEdit2->value();
        const QString failure = Generate(wizard, dir + QStringLiteral("/defaults.swf"), messages, defaultsFirst, defaultsFrames);
        if (!failure.isEmpty())
            return Fail(failure);
        // The opening fills the frames between the preloader and the first photo. It is probed 3 s
        // in, and asking for 4 s (16 frames) leaves a second to spare.
        if (defaultsFirst < swf::PreloaderFrames + 4 * Fps)
            return Fail(QStringLiteral("the default opening lasts %1 frames, too short to be probed")
                            .arg(defaultsFirst - swf::PreloaderFrames));
        // The opening's 128 x 128 frames: the ground at the middle and 56 pixels right of it.
        const int ox = (defaultsW - 128) / 2, oy = (defaultsH - 128) / 2;
        // The expected colours are read from the shipped picture itself, in its upper left 128 x
        // 128 pixels, so the check follows the picture if it is replaced.
        for (const int dx : {64, 120}) {
            const QColor c = opening.pixelColor(dx, 64);
            defaultsProbes.append(QJsonObject{{QStringLiteral("what"), QStringLiteral("the opening after the loading animation")},
                                              {QStringLiteral("frame"), swf::PreloaderFrames + 3 * Fps},
                                              {QStringLiteral("x"), ox + dx}, {QStringLiteral("y"), oy + 64},
                                              {QStringLiteral("rgb"), QJsonArray{c.red(), c.green(), c.blue()}}});
        }
    }

    // Frames: the preloader, the photo phase at the movie's rate, the frame that goes round.
    const auto frames = [](int photoMs, int fps) { return swf::PreloaderFrames + photoMs * fps / 1000 + 1; };
    // For movies whose writer still exists here and whose stage is the test movie's. The two from
    // the wizard are spelled out below, as their writers belonged to the wizard and defaults.swf
    // has a size of its own.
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
    // A photo of 4000 ms gives 17 frames beyond the preloader at Fps: 16 for the photo and the one
    // that goes round. The wizard's movies instead give the count their own writer reported.
    // Colours are compared with a tolerance of 24.
    const QJsonObject expect{
        {QStringLiteral("tolerance"), 24},
        {QStringLiteral("movies"), QJsonArray{movie(QStringLiteral("main.swf"), writer, frames(t.PhotoMs(), Fps), probes, regions),
                                              movie(QStringLiteral("music.swf"), musicWriter, frames(4000, Fps), musicProbes, {}),
                                              movie(QStringLiteral("jpeg.swf"), jpegWriter, frames(4000, swf::FrameRate), jpegProbes, {}),
                                              QJsonObject{{QStringLiteral("file"), QStringLiteral("wizard.swf")},
                                                          {QStringLiteral("width"), t.Width},
                                                          {QStringLiteral("height"), t.Height},
                                                          {QStringLiteral("frameRate"), Fps},
                                                          {QStringLiteral("frames"), wizardFrames},
                                                          {QStringLiteral("version"), swf::Version},
                                                          {QStringLiteral("probes"), wizardProbes},
                                                          {QStringLiteral("regions"), wizardRegions}},
                                              QJsonObject{{QStringLiteral("file"), QStringLiteral("defaults.swf")},
                                                          {QStringLiteral("width"), defaultsW},
                                                          {QStringLiteral("height"), defaultsH},
                                                          {QStringLiteral("frameRate"), Fps},
                                                          {QStringLiteral("frames"), defaultsFrames},
                                                          {QStringLiteral("version"), swf::Version},
                                                          {QStringLiteral("probes"), defaultsProbes},
                                                          {QStringLiteral("regions"), QJsonArray{}}}}},
        // Pages written beside a movie, with Ruffle added by the check.
        {QStringLiteral("pages"), QJsonArray{QJsonObject{{QStringLiteral("page"), QFileInfo(build.WebPageFile).fileName()},
                                                         {QStringLiteral("width"), t.Width},
                                                         {QStringLiteral("height"), t.Height},
                                                         {QStringLiteral("frameRate"), swf::FrameRate},
                                                         {QStringLiteral("probes"), pageProbes}}}}};
    // Written last, after every movie and page it describes.
    if (!WriteTestFile(dir + QStringLiteral("/expect.json"), QJsonDocument(expect).toJson()))
        return Fail(QStringLiteral("expect.json cannot be written in %1").arg(dir));
    return 0;
}
