/*
 * Builds scenes 6 to 18 out of photo, picture and particle layers. Each builder sets the row texts
 * and checks in a TRunSteps, and RunScene calls its body, which adds layers photo by photo and
 * sets their effects, places and keyframes. When the layer table is full the body returns true and
 * the context's overflow mark carries the failure; false means that a mask or material step
 * failed. Scenes 6 and 10 share the curve builder, 16 and 17 the cover photos and the negative
 * masks written to temporary files. Random draws come from the context's one source, so their
 * order is part of the result.
 */
#include "scenes/SceneBuilders6to18.h"

#include "enhanced/EnhancedTables.h"
#include "imaging/Resample.h"
#include "media/TempFiles.h"
#include "platform/BmpStream.h"
#include "platform/DelphiMath.h"
#include "scenes/ParticleBuilder.h"
#include "scenes/SceneBuilderKit.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace {

// Random(n) - Random(n), drawn in that order.
int RandomSpread(TSceneRandom& random, int n)
{
    // The first draw needs its own statement, because C++ does not fix which operand of a
    // subtraction is evaluated first. For n = 30 the result lies between -29 and 29, with small
    // values the likeliest.
    const int a = random.Random(n);
    return a - random.Random(n);
}

// A card that leaves five seconds before its photo's slide disappears.
void LeaveEarly(TSprinkleRcd& r)
{
    // The same value goes into HideTimeValue and HideDelay, as in the photos of scene 7;
    // HideRelative marks it as counted from the hide event.
    r.HideTimeValue = -5000;
    r.HideDelay = -5000;
    r.HideRelative = 1;
}

// A zoom that shows the photo's larger side at 128 pixels.
float CardZoom(QSize photo) { return static_cast<float>(128.0L / std::max(photo.width(), photo.height())); }

// Scenes 6 and 10: a curve border over the scene, each photo sliding through
// it, and small cards of the photos turning beside it.
struct TCurveScene {
    const char* Curve;      // the border's material
    int ShowEff, HideEff;   // the photo's way in and out
    // The cards of photo i; false when the layer table is full.
    std::function<bool(TSceneContext&, int i)> Cards;
};

// Lays the border over the whole run, then adds each photo followed by its cards. The border
// picture is checked in Prepare, before there are layers to add.
bool BuildCurveScene(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o,
                     const TCurveScene& scene)
{
    TRunSteps steps;
    steps.Prepare = [&](const TSceneRun&) { return CheckMaterials(context, {scene.Curve}); };
    steps.Layers = TRunSteps::TLayers::Background;
    steps.Each = {"3 s", "1 s", "1 s"};
    // The last photo's row differs in its third text, 3 s instead of 1 s.
    steps.Last = {"3 s", "1 s", "3 s"};
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        TSprinkleRcd* curve = AddFileLayer(context, context.Material(QString::fromLatin1(scene.Curve)), run.Show(),
                                           run.Hide(), QStringLiteral("Curve border"));
        if (!curve)
            return true;
        curve->AutoZoomEx = 1;
        curve->LayerID = 5;
        for (int i = run.First; i <= run.Last(); ++i) {
            TSprinkleRcd* r = AddPhotoLayer(context, i, PhotoAppearTiming(i), PhotoDisappearTiming(i));
            if (!r)
                return true;
            r->AutoZoom = 1;
            r->ShowEff = scene.ShowEff;
            r->HideEff = scene.HideEff;
            r->ShowEffTM = r->HideEffTM = 4000;
            r->LayerID = 3;
            r->ShowWithAlpha = 0;
            r->HideWithAlpha = 0;
            // Cards reports just a full layer table, so the body ends with true like the other
            // overflow cases.
            if (!scene.Cards(context, i))
                return true;
        }
        return true;
    });
}

// Patterns 1 to 8 as chosen; 0 (and anything outside the list) takes them in
// turn, photo by photo, from 1.
int CycledChoice(int chosen, int& turn, int choices)
{
    // A valid choice leaves turn alone. Otherwise turn, kept by the caller and started at 0, runs
    // 1, 2, up to choices and back to 1: with 8 choices, 8 % 8 + 1 = 1. Scenes 12 and 13 pass 8
    // choices, the cover photos 9.
    if (chosen >= 1 && chosen <= choices)
        return chosen;
    turn = turn % choices + 1;
    return turn;
}

// Scenes 16 and 17: a photo after the first is shown as the previous one
// leaves; the first of the album as it appears.
int CoverShowEvent(int i) { return i == 0 ? PhotoAppearTiming(i) : PhotoDisappearTiming(i - 1); }

// 8-bit grey with the grey palette: each byte is the grey level.
void MakeGrey(Bitmap& b)
{
    if (b.Format() == PixelFormat::pf8bit) {
        // The old palette is copied because the loop still needs it to translate the indexes; the
        // grey one is set after the last row.
        const QVector<QRgb> palette = b.Palette();
        if (IsGrayPalette(palette))
            return;
        // Replaces each index by the grey of its colour. An index past the end of the palette
        // becomes 0 instead of reading outside it.
        for (int y = 0; y < b.Height(); ++y) {
            std::uint8_t* row = b.ScanLine(y);
            for (int x = 0; x < b.Width(); ++x)
                row[x] = row[x] < palette.size() ? static_cast<std::uint8_t>(qGray(palette[row[x]])) : 0;
        }
        b.SetPalette(CreateGrayPalette());
        return;
    }
    // Colour pictures: the luminance of each pixel.
    const int bytes = b.BytesPerPixel();
    Bitmap grey(b.Width(), b.Height(), PixelFormat::pf8bit);
    grey.SetPalette(CreateGrayPalette());
    // Pixels are stored blue, green, red, while qGray takes red first, hence the offsets 2, 1, 0.
    // Pure red gives 255 * 11 / 32 = 87.
    for (int y = 0; y < b.Height(); ++y) {
        const std::uint8_t* from = b.ScanLine(y);
        std::uint8_t* to = grey.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x)
            to[x] = static_cast<std::uint8_t>(qGray(from[x * bytes + 2], from[x * bytes + 1], from[x * bytes]));
    }
    b = std::move(grey);
}

bool LoadGreyMask(const QString& fileName, Bitmap& mask)
{
    // A file that loads but holds no pixels counts as a failure too.
    if (!LoadBmpFile(fileName, mask) || mask.IsEmpty())
        return false;
    MakeGrey(mask);
    // Callers go on to treat one byte as one pixel's level, which holds for this format.
    return mask.Format() == PixelFormat::pf8bit;
}

// An 8-bit grey copy of the mask at width x height.
bool ResampledGreyMask(const QString& fileName, int width, int height, Bitmap& out)
{
    Bitmap mask;
    // The mask is made grey before it is resized: bytes can be blended as levels, but not as
    // indexes into a colour palette.
    return LoadGreyMask(fileName, mask) && Resample8BitBitmap(mask, out, width, height) && !out.IsEmpty();
}

// The left width columns of source on a canvas of canvasW x height whose other
// columns are fill.
Bitmap GreyCanvas(const Bitmap& source, int keepW, int canvasW, std::uint8_t fill)
{
    Bitmap out(canvasW, source.Height(), PixelFormat::pf8bit);
    out.SetPalette(CreateGrayPalette());
    // The smallest of the three widths, so the copy neither reads past the source row nor writes
    // past the canvas.
    const int keep = std::min({keepW, canvasW, source.Width()});
    // Each row is filled first and the kept columns are laid over it. With 600 columns kept on a
    // canvas of 1000, columns 600 to 999 hold fill.
    for (int y = 0; y < source.Height(); ++y) {
        std::uint8_t* row = out.ScanLine(y);
        std::fill(row, row + canvasW, fill);
        std::copy(source.ScanLine(y), source.ScanLine(y) + keep, row);
    }
    return out;
}

// Used by scenes 9, 15 and 16; scene 16 also makes its background's negative from it.
const char* const Mask003 = "Mask\\MASK003.bmp";
const char* const Mask009 = "Mask\\MASK009_1.bmp";

} // namespace

// Leaves the source file alone and writes the negative to a new temporary bitmap. An empty result
// stands for a failure at any step: loading, naming or saving.
QString MakeInvertedMask(const QString& fileName)
{
    Bitmap mask;
    if (!LoadGreyMask(fileName, mask))
        return QString();
    // Relies on the bytes being grey levels: 0 becomes 255 and 200 becomes 55.
    for (int y = 0; y < mask.Height(); ++y) {
        std::uint8_t* row = mask.ScanLine(y);
        for (int x = 0; x < mask.Width(); ++x)
            row[x] = static_cast<std::uint8_t>(255 - row[x]);
    }
    QString name;
    if (!NewTempFileName(QStringLiteral(".bmp"), name))
        return QString();
    return SaveBmpFile(mask, name) ? name : QString();
}

// Scene 6: the photos slide through a horizontal curve border; cards of the
// photo and the next one turn beside it.
bool CreateScene6(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    auto cards = [](TSceneContext& c, int i) {
        // The card is scaled twice: CardZoom gives the natural-size zoom, 128 / 1024 = 0.125 for a
        // 1024 x 768 photo, and FitPhotoPixels then fits it with 118.
        const QSize size = PhotoPixelSize(c, i);
        TSprinkleRcd* card = AddPhotoLayer(c, i, PhotoAppearTiming(i), PhotoDisappearTiming(i));
        if (!card)
            return false;
        card->Type = 1;
        card->LayerID = 6;
        card->PosX = PosCustom;
        // Custom packs a point in thousandths of the window, here 17% across and 3% down.
        card->PosY = Custom(170, 30);
        LeaveEarly(*card);
        card->ZoomX = card->ZoomY = CardZoom(size);
        FitPhotoPixels(c, *card, size, 118);
        // Speeds from 10 to 39, kept in variables because the second card needs the same three
        // with the sign turned.
        const int xs = 10 + c.Random.Random(30);
        const int ys = 10 + c.Random.Random(30);
        const int zs = 10 + c.Random.Random(30);
        card->XRcSpeed = xs;
        card->YRcSpeed = ys;
        card->ZRcSpeed = zs;
        // The album's last photo has no next one and gets a single card. The test is on the album,
        // not the run, so the last photo of a run may show one that the run does not contain.
        if (i + 1 >= c.Document.PhotoCount())
            return true;
        const QSize next = PhotoPixelSize(c, i + 1);
        // Shows photo i + 1 but takes the events of photo i, so both cards come and go together.
        TSprinkleRcd* box = AddPhotoLayer(c, i + 1, PhotoAppearTiming(i), PhotoDisappearTiming(i),
                                          QStringLiteral("Photo %1").arg(i + 1));
        if (!box)
            return false;
        box->Type = 3;
        box->LayerID = 6;
        box->PosX = PosCustom;
        box->PosY = Custom(720, 830);
        LeaveEarly(*box);
        box->ZoomX = box->ZoomY = CardZoom(next);
        FitPhotoPixels(c, *box, next, 118);
        // Opposite speeds make the two cards turn against each other.
        box->XRcSpeed = -xs;
        box->YRcSpeed = -ys;
        box->ZRcSpeed = -zs;
        box->Alpha = 60;
        return true;
    };
    return BuildCurveScene(context, photoIndex, count, o, {"Embellishment\\Horizontalcurve.bmp", 7, 3, cards});
}

// Scene 7: photos laid over each other, each tilted a little, all leaving
// together at the end.
bool CreateScene7(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    // With the first photo apart, the others leave one by one after it.
    const int apart = o.Set2Checked ? 1 : 0;
    TRunSteps steps;
    steps.Each = {"1 s", "1 s", "1 s"};
    // The last row's third text grows with the photos that leave in turn: 5 photos with the first
    // apart give 4 s. When the photo set apart is the whole run, its row stays as it is.
    steps.Finish = [&context, apart](const TSceneRun& run) {
        const int c = run.Count - apart;
        if (c > 0) {
            const QByteArray lastHide = QByteArray::number(c) + " s";
            SetDurations(context, run.Last(), "2 s", "1 s", lastHide.constData());
        }
    };
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        // Each photo leaves at a custom time counted back from the scene's end.
        auto photo = [&](int i, int hideValue) -> TSprinkleRcd* {
            // Event 1 is just a starting value; the lines below replace it with a time relative to
            // the scene's end.
            TSprinkleRcd* r = AddPhotoLayer(context, i, PhotoAppearTiming(i), 1);
            if (!r)
                return nullptr;
            r->HideTime = 1;
            r->HideTimeValue = hideValue;
            r->HideDelay = hideValue;
            r->HideRelative = 1;
            r->ShowEffTM = r->HideEffTM = 1000;
            r->LayerID = 3;
            FitPhoto(context, *r, PhotoPixelSize(context, i), 0.76L);
            if (!SetMaterialMask(context, *r, "Mask\\Antialiasing.bmp"))
                return nullptr;
            return r;
        };
        const int first = run.First + apart;
        const int c = run.Count - apart;
        if (apart) {
            // One 4 s step ahead of the others: with 5 photos 2000 - 20000 = -18000, while the
            // first of the other four leaves at -14000.
            TSprinkleRcd* r = photo(run.First, 2000 - run.Count * 4000);
            // A null layer has two causes. With ErrorText empty the table was full and true is
            // returned; otherwise the mask failed and false stops the scene. This relies on
            // ErrorText being empty when the scene starts.
            if (!r)
                return context.ErrorText.isEmpty();
            r->ShowEff = 1;
            r->HideEff = 3;
            r->ZRc = RandomSpread(context.Random, 30);
            r->ShowWithZ1 = 1;
        }
        for (int k = 0; k < c; ++k) {
            // Photos leave 4 s apart, the last 2 s before the end: for c = 4 the values are
            // -14000, -10000, -6000 and -2000.
            TSprinkleRcd* r = photo(first + k, k * 4000 - c * 4000 + 2000);
            if (!r)
                return context.ErrorText.isEmpty();
            r->ShowEff = 2;
            r->HideEff = 1;
            r->ZRc = RandomSpread(context.Random, 60);
            r->ShowWithZ2 = 1;
            r->HideWithZ2 = 1;
        }
        return true;
    });
}

// Scene 8: faint thumbnails of all photos turn over the scene while each
// photo turns at the right edge in its own time.
bool CreateScene8(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    TRunSteps steps;
    steps.Each = {"5 s", "0.8 s", "0.8 s"};
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        for (int i = run.First; i <= run.Last(); ++i) {
            const QSize size = PhotoPixelSize(context, i);
            // The thumbnail lasts from the start to the end of the run, while the larger layer
            // below follows its own photo's events.
            TSprinkleRcd* t = AddPhotoLayer(context, i, run.Show(), run.Hide(), QStringLiteral("Photo %1 Thumbnail").arg(i + 1));
            if (!t)
                return true;
            t->Type = 3;
            t->PosX = PosCustom;
            // Drawn in its own statement, because the order in which function arguments are
            // evaluated is not fixed. x falls in 0 to 359, y in 160 to 559.
            const int x = context.Random.Random(360);
            t->PosY = Custom(x, 160 + context.Random.Random(400));
            t->ShowEff = 12 + context.Random.Random(4);
            // Effects 12 to 15 go in pairs, 12 with 13 and 14 with 15; the thumbnail leaves by the
            // partner of the one it came in by.
            t->HideEff = t->ShowEff % 2 != 0 ? t->ShowEff - 1 : t->ShowEff + 1;
            t->LayerID = 3;
            t->Alpha = 30;
            t->ShowWithZ2 = t->ShowWithXRc = t->ShowWithZRc = 1;
            t->HideWithXRc = t->HideWithZRc = t->HideWithZ2 = 1;
            FitPhoto(context, *t, size, 0.2L);
            t->ZRc = RandomSpread(context.Random, 60);
            t->XRcSpeed = RandomSpread(context.Random, 45);
            t->YRcSpeed = RandomSpread(context.Random, 45);
            t->ZRcSpeed = RandomSpread(context.Random, 45);

            TSprinkleRcd* r = AddPhotoLayer(context, i, PhotoAppearTiming(i), PhotoDisappearTiming(i));
            if (!r)
                return true;
            r->Type = 1;
            r->PosX = PosRight;
            r->ShowEff = 13;
            r->HideEff = 12;
            // 800 ms agrees with the 0.8 s of the row texts, so the two should be changed
            // together.
            r->ShowEffTM = r->HideEffTM = 800;
            r->LayerID = 1;
            r->XRcSpeed = 0;
            r->YRcSpeed = 72;
            r->ZRcSpeed = 0;
            FitPhoto(context, *r, size, 0.45L);
            if (!SetMaterialMask(context, *r, "Mask\\Antialiasing.bmp"))
                return false;
        }
        return true;
    });
}

// Scene 9: each photo blends into the background through a soft mask.
bool CreateScene9(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    TRunSteps steps;
    steps.Each = {"2 s", "1 s", "1 s"};
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        for (int i = run.First; i <= run.Last(); ++i) {
            TSprinkleRcd* r = AddPhotoLayer(context, i, PhotoAppearTiming(i), PhotoDisappearTiming(i));
            if (!r)
                return true;
            r->PosX = PosCustom;
            r->PosY = Custom(80, 80);
            r->LayerID = 3;
            // The layer is known to exist here, so a false result can mean just the mask, and the
            // body can return false directly.
            if (!SetMaterialMask(context, *r, Mask003))
                return false;
            FitPhoto(context, *r, PhotoPixelSize(context, i), 0.7L);
        }
        return true;
    });
}

// Scene 10: the photos rise through a vertical curve border; a thumbnail
// turns at the left and a claw, when there is one, holds the photo.
bool CreateScene10(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    const QString claw = context.Material(QStringLiteral("Embellishment\\Claw.bmp"));
    // The claw is optional: a missing file shows no message and the scene is built without it.
    const bool hasClaw = QFileInfo(claw).isFile();
    // The path is captured by reference, which holds because BuildCurveScene uses the lambda while
    // this function is still running.
    auto cards = [&claw, hasClaw](TSceneContext& c, int i) {
        const QSize size = PhotoPixelSize(c, i);
        TSprinkleRcd* t = AddPhotoLayer(c, i, PhotoAppearTiming(i), PhotoDisappearTiming(i),
                                        QStringLiteral("Photo %1 thumbnail").arg(i + 1));
        if (!t)
            return false;
        t->Type = 1;
        t->LayerID = 6;
        t->PosX = PosCustom;
        t->PosY = Custom(0, 170);
        LeaveEarly(*t);
        t->ZoomX = t->ZoomY = CardZoom(size);
        FitPhotoPixels(c, *t, size, 80);
        t->XRcSpeed = 72;
        // Stops before the claw's random draws, so a scene without the claw draws no numbers at
        // all.
        if (!hasClaw)
            return true;
        TSprinkleRcd* r = AddFileLayer(c, claw, PhotoAppearTiming(i), PhotoDisappearTiming(i), QStringLiteral("Claw"));
        if (!r)
            return false;
        r->LayerID = 6;
        r->PosX = PosCustom;
        // x is drawn before y for a fixed order; the claw lands at 860 to 959 across and 631 to
        // 830 down.
        const int x = 860 + c.Random.Random(100);
        r->PosY = Custom(x, 830 - c.Random.Random(200));
        r->ZRc = RandomSpread(c.Random, 30);
        r->ShowEffTM = 1500;
        r->HideEffTM = 3000;
        return true;
    };
    return BuildCurveScene(context, photoIndex, count, o, {"Embellishment\\Verticalcurve.bmp", 5, 9, cards});
}

// Scene 11: each photo comes in from one side as the previous one leaves by
// another, the sides turning round.
bool CreateScene11(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    TRunSteps steps;
    steps.Each = {"3 s", "2 s", "2 s"};
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        // Pairs of show and hide effects in a ring: each hide effect is the show effect of the
        // next pair, 5 then 5, 3 then 3, and the last pair's 9 leads back to the first.
        static constexpr int effects[4][2] = {{9, 5}, {5, 3}, {3, 7}, {7, 9}};
        for (int k = 0; k < run.Count; ++k) {
            const int i = run.First + k;
            // Showing a photo at the previous one's disappear event makes the two overlap. The
            // test is on the album index, so a run that starts at photo 5 begins as photo 4
            // leaves, although photo 4 belongs to what came before.
            const int show = i == 0 ? PhotoAppearTiming(i) : PhotoDisappearTiming(i - 1);
            TSprinkleRcd* r = AddPhotoLayer(context, i, show, PhotoDisappearTiming(i));
            if (!r)
                return true;
            r->PosX = PosCentre;
            r->LayerID = 3;
            r->ShowEffTM = r->HideEffTM = 2000;
            r->ShowWithAlpha = r->HideWithAlpha = 1;
            r->AutoZoom = 1;
            r->ShowEff = effects[k % 4][0];
            r->HideEff = effects[k % 4][1];
        }
        return true;
    });
}

// Scene 12: five copies of each photo fly in from far away, turning about the
// axes of the chosen pattern.
bool CreateScene12(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    TRunSteps steps;
    steps.Each = {"3 s", "2 s", "2 s"};
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        // The axes of patterns 1 to 8: X, Y, Z as bits 1, 2, 4.
        static constexpr int axes[9] = {0, 0, 1, 2, 4, 3, 5, 6, 7};
        // Lives outside the photo loop, so that the patterns go on from photo to photo.
        int turn = 0;
        for (int i = run.First; i <= run.Last(); ++i) {
            const int pattern = CycledChoice(o.Set1Value, turn, 8);
            const QSize size = PhotoPixelSize(context, i);
            // Five layers a photo use up the layer table quickly: 20 photos take 100 layers.
            for (int j = 1; j <= 5; ++j) {
                TSprinkleRcd* r = AddPhotoLayer(context, i, PhotoAppearTiming(i), PhotoDisappearTiming(i));
                if (!r)
                    return true;
                r->ShowEff = r->HideEff = 11;
                r->ShowWithAlpha = r->HideWithAlpha = 1;
                // The copies differ by 100 ms, from 2000 to 2400, so they spread into a trail
                // instead of covering each other exactly.
                r->ShowEffTM = r->HideEffTM = 1900 + 100 * j;
                FitPhoto(context, *r, size, 0.78L);
                // Pattern 1 gives 0 and no turning, pattern 5 gives 3, that is X and Y, and
                // pattern 8 gives 7, all three axes.
                const int a = axes[pattern];
                r->ShowWithXRc = r->HideWithXRc = (a & 1) ? 1 : 0;
                r->ShowWithYRc = r->HideWithYRc = (a & 2) ? 1 : 0;
                r->ShowWithZRc = r->HideWithZRc = (a & 4) ? 1 : 0;
            }
        }
        return true;
    });
}

// Scene 13: copies of each photo come in and leave by opposite sides, by the
// sides of the chosen mode.
bool CreateScene13(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    TRunSteps steps;
    steps.Each = {"3 s", "2 s", "2 s"};
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        struct Pair { int Show, Hide; };
        // Each list holds a pair of effects and its reverse, so two copies of the photo cross each
        // other.
        static const std::vector<Pair> sides = {{3, 7}, {7, 3}}, upDown = {{9, 5}, {5, 9}}, diag1 = {{2, 6}, {6, 2}},
                                       diag2 = {{4, 8}, {8, 4}}, distance = {{10, 11}, {11, 10}};
        auto join = [](std::initializer_list<const std::vector<Pair>*> parts) {
            std::vector<Pair> all;
            for (const auto* p : parts)
                all.insert(all.end(), p->begin(), p->end());
            return all;
        };
        // Built once, on first use. Entry 0 is empty and unused, since CycledChoice returns 1 to
        // 8. Modes 1 to 5 make 2 layers a photo, modes 6 and 7 make 4 and mode 8 makes 10.
        static const std::vector<Pair> modes[9] = {{},
                                                   sides,
                                                   upDown,
                                                   diag1,
                                                   diag2,
                                                   distance,
                                                   join({&sides, &upDown}),
                                                   join({&diag1, &diag2}),
                                                   join({&sides, &upDown, &diag1, &diag2, &distance})};
        int turn = 0;
        for (int i = run.First; i <= run.Last(); ++i) {
            const int mode = CycledChoice(o.Set1Value, turn, 8);
            for (const Pair& p : modes[mode]) {
                TSprinkleRcd* r = AddPhotoLayer(context, i, PhotoAppearTiming(i), PhotoDisappearTiming(i));
                if (!r)
                    return true;
                r->LayerID = 3;
                r->AutoZoom = 1;
                r->ShowEff = p.Show;
                r->HideEff = p.Hide;
            }
        }
        return true;
    });
}

// Scene 14: each photo lands at a random place with a random tilt and stays
// until the scene's last photo has appeared; all fade out together.
bool CreateScene14(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    TRunSteps steps;
    // Each row adds up to 3 s, the last one too, which is the 3000 ms step used in the hold time
    // below.
    steps.Each = {"1 s", "1 s", "1 s"};
    steps.Last = {"1 s", "2 s", "0 s"};
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        for (int k = 0; k < run.Count; ++k) {
            const int i = run.First + k;
            TSprinkleRcd* r = AddPhotoLayer(context, i, PhotoAppearTiming(i), run.Hide());
            if (!r)
                return true;
            r->LayerID = 3;
            r->PosX = PosCentre;
            r->AutoZoom = 1;
            // No hide effect, because the last keyframe fades the photo to opacity 0.
            r->HideEff = 0;
            const int z = RandomSpread(context.Random, 180);
            const auto [wx, wy] = FitScales(context, PhotoPixelSize(context, i), 0.5L);
            // Drawn ahead of the call that draws y, so that a fixed random source gives the same
            // places.
            const int x = context.Random.Random(600);
            const std::int32_t at = Custom(x, context.Random.Random(600));
            // Three keys: one second to arrive, a hold, one second to fade. The hold is 3 s for
            // each photo still to come: in a run of 5 the second photo holds 9000 ms and the last
            // 0, so all start fading together.
            SetKeys(*r, {{1000, 100, 0, 0, z, 0.6f, 0.6f, PosCustom, at, 1, wx, wy},
                         {(run.Count - k - 1) * 3000, 100, 0, 0, z, 0.6f, 0.6f, PosCustom, at, 0, wx, wy},
                         {1000, 0, 0, 0, z, 0.6f, 0.6f, PosCustom, at, 1, wx, wy}});
            r->LoopStateS = 0;
            r->ScaleByWindow = 1;
            if (!SetMaterialMask(context, *r, "Mask\\Antialiasing.bmp"))
                return false;
        }
        return true;
    });
}

// Scene 15: two photos side by side, each staying over two slides, with
// points of light, flash points and two rocking hearts.
bool CreateScene15(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    const bool heart = o.Set2Checked != 0;
    // Runs before RunScene, and the first missing file ends the scene. The heart is required just
    // when it is chosen, the two light pictures even if no particles are.
    if (!CheckMaterial(context, QString::fromLatin1(Mask003))
        || (heart && !CheckMaterial(context, QStringLiteral("Embellishment\\Heart02.bmp")))
        || !CheckMaterials(context, {"Embellishment\\Points of light.bmp", "Embellishment\\Flash points.bmp"}))
        return false;
    TRunSteps steps;
    steps.Each = {"1 s", "2 s", "1 s"};
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        // Floating point on purpose: as integers, 50 / sw would be 0 in any window wider than 50
        // pixels.
        const long double sw = context.SceneWindowWidth(), sh = context.SceneWindowHeight();
        if (heart) {
            struct Heart { int X, ZRc, Z0, Z1; };
            // The two hearts mirror each other: one rocks from -39 to 11 degrees, the other from
            // 39 to -11.
            for (const Heart& h : {Heart{60, 11, -39, 11}, Heart{90, -11, 39, -11}}) {
                TSprinkleRcd* r = AddSceneLayer(context, "Embellishment\\Heart02.bmp", run.Show(), run.Hide(), "Heart");
                if (!r)
                    return true;
                r->LayerID = 2;
                r->Alpha = 60;
                r->ScaleByWindow = 1;
                // Keeps the heart's box square, at 0.16 of the window's shorter side. In 1600 x
                // 900 ScaleY is 0.16 and ScaleX 0.16 * 900 / 1600 = 0.09, both 144 pixels.
                if (sh < sw) {
                    r->ScaleY = 0.16f;
                    r->ScaleX = static_cast<float>(0.16L * sh / sw);
                } else {
                    r->ScaleX = 0.16f;
                    r->ScaleY = static_cast<float>(0.16L * sw / sh);
                }
                r->PosX = PosCustom;
                r->PosY = Custom(h.X, 800);
                r->ZRc = h.ZRc;
                SetKeys(*r, {{1000, 60, 0, 0, h.Z0, 0.5f, 0.5f, r->PosX, r->PosY, 1, r->ScaleX, r->ScaleY},
                             {1000, 60, 0, 0, h.Z1, 0.5f, 0.5f, r->PosX, r->PosY, 1, r->ScaleX, r->ScaleY}});
            }
        }
        // Choices 1 to 8 are directions for the points of light, and 9 to 16 the same directions
        // with flash points added: 11 means direction 3 with flashes. Other values add no
        // particles.
        int f = o.Set1Value;
        const bool flash = f > 8;
        if (flash)
            f -= 8;
        if (f >= 1 && f <= 8) {
            TParticleOption p;
            p.filename = context.Material(QStringLiteral("Embellishment\\Points of light.bmp"));
            p.LayerID = 1;
            p.StartZoomX = p.EndZoomX = static_cast<float>(50 / sw);
            p.StartZoomY = p.EndZoomY = static_cast<float>(50 / sh);
            p.Cnt = 50;
            p.StartAlpha = p.EndAlpha = 70;
            p.TimeLen = 7500;
            p.RndTimeLen = 15000;
            p.RndZoom = 1;
            p.RndPosLen = 980;
            p.Set = f - 1;
            // The particles travel between the far edge (1000) and one and a
            // half particle sizes from the near one.
            const bool vertical = f == 1 || f == 2 || f == 5 || f == 6;
            // Positions are in thousandths, so 1500 times the zoom is one and a half sizes: with a
            // window 1000 wide the zoom is 0.05 and the result 75. The zoom is taken along the
            // axis of travel.
            const int beyond = static_cast<int>(DelphiRound(1500 * (vertical ? p.EndZoomY : p.EndZoomX)));
            const bool fromFar = f % 2 == 1;   // 1, 3, 5, 7 start at 1000
            // Odd directions run from 1000 to the near side, even ones the opposite way, so each
            // pair of directions shares one path.
            p.StartPos = fromFar ? 1000 : beyond;
            p.EndPos = fromFar ? beyond : 1000;
            const bool diagonal = f >= 5;
            p.StartPosRndLen = diagonal ? 3000 : 6000;
            p.EndPosRndLen = diagonal ? 3000 : 0;
            if (diagonal) {
                p.Cnt = 75;
                p.RndPosLen = 880;
            }
            const QString remark = QStringLiteral("Particles");
            AddParticleLayer(context, p, run.Show(), 1000, run.Hide(), 1000, remark);
            if (flash) {
                // The same option record is used again: fields not set here, StartPos and EndPos
                // among them, keep the values of the points of light. The first layer must
                // therefore be added before these changes.
                p.filename = context.Material(QStringLiteral("Embellishment\\Flash points.bmp"));
                p.LayerID = 4;
                p.StartZoomX = static_cast<float>(60 / sw);
                p.StartZoomY = static_cast<float>(75 / sh);
                p.EndZoomX = 3 * p.StartZoomX;
                p.EndZoomY = 3 * p.StartZoomY;
                p.Cnt = 10;
                p.Set = 8;
                p.ZRc2 = 720;
                p.RndZRc = 1;
                p.TimeLen = 500;
                p.RndTimeLen = 1500;
                p.RndZoom = 1;
                p.StartAlpha = 180;
                p.EndAlpha = 0;
                p.RndPosLen = 800;
                AddParticleLayer(context, p, run.Show(), 1000, run.Hide(), 1000, remark);
            }
            // One test covers both particle layers, whose results are not looked at one by one.
            if (context.Overflowed())
                return true;
        }
        for (int k = 0; k < run.Count; ++k) {
            const int i = run.First + k;
            // A photo enters as the previous one leaves and stays until the next one leaves, so
            // two are in view at a time. Of three photos the second lasts from the leaving of the
            // first to the leaving of the third; the first and last use their own events.
            const int show = k == 0 ? PhotoAppearTiming(i) : PhotoDisappearTiming(i - 1);
            const int hide = i == run.Last() ? PhotoDisappearTiming(i) : PhotoDisappearTiming(i + 1);
            TSprinkleRcd* r = AddPhotoLayer(context, i, show, hide);
            if (!r)
                return true;
            r->LayerID = 3;
            WidthFitPhoto(context, *r, PhotoPixelSize(context, i), 0.5L, 1.0L);
            // Centres the photo in its half of the window, even places left and odd ones right, so
            // neighbours in time never share a half. A ScaleX of 0.4 gives 50 or 550.
            // WidthFitPhoto must have set the scales before.
            const int x = Thousandths((0.5L - r->ScaleX) / 2) + (k % 2 == 1 ? 500 : 0);
            r->PosX = PosCustom;
            r->PosY = Custom(x, Thousandths((1 - static_cast<long double>(r->ScaleY)) / 2));
            if (!SetMaterialMask(context, *r, Mask003))
                return false;
        }
        return true;
    });
}

namespace {

// The photos of scenes 16 and 17: each covers the previous one's edges as it
// comes in by the chosen way. The layer ends one event earlier (as its slide
// disappears) when it is the scene's last.
TSprinkleRcd* AddCoverPhoto(TSceneContext& context, int i, int appearWay, int& turn)
{
    // The hide event belongs to the next photo even for the last one of the run; the builders
    // correct that with EndWithSlide.
    TSprinkleRcd* r = AddPhotoLayer(context, i, CoverShowEvent(i), PhotoAppearTiming(i + 1));
    if (!r)
        return nullptr;
    r->LayerID = 1;
    // Null covers both a full table and a failed mask; callers tell them apart by ErrorText.
    if (!SetMaterialMask(context, *r, Mask009))
        return nullptr;
    r->ShowEff = CycledChoice(appearWay, turn, 9);
    r->ShowWithAlpha = 1;
    r->ShowWithZ2 = 1;
    r->ShowEffTM = r->HideEffTM = 2000;
    return r;
}

// The last layer of a scene leaves with its slide, in a second.
void EndWithSlide(TSprinkleRcd& r)
{
    r.HideEffTM = 1000;
    // Works because a slide's disappear event is numbered just before the next slide's appear
    // event. It must be applied once, and to the last layer of the run.
    r.HideTime -= 1;
}

} // namespace

// Scene 16: photos covering each other's edges, over a background masked
// with the negative of their mask.
bool CreateScene16(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    if (!CheckMaterials(context, {Mask003, Mask009}))
        return false;
    TRunSteps steps;
    steps.Each = {"2 s", "2 s", "2 s"};
    steps.Last = {"2 s", "2 s", "1 s"};
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        // 0 means that the run has no background layer, so there is nothing to mask.
        if (run.Background) {
            TSprinkleRcd& back = context.Document.Sprinkles(run.Background);
            back.LayerID = 3;
            const QString inverted = MakeInvertedMask(context.Material(QString::fromLatin1(Mask003)));
            // Without the negative the background shows whole.
            if (!inverted.isEmpty() && !SetLayerMask(context, back, inverted))
                return false;
        }
        int turn = 0;
        for (int i = run.First; i <= run.Last(); ++i) {
            TSprinkleRcd* r = AddCoverPhoto(context, i, o.Set1Value, turn);
            // An empty ErrorText means a full table and returns true; a text left by the mask step
            // returns false.
            if (!r)
                return context.ErrorText.isEmpty();
            r->AutoZoom = 1;
            if (i == run.Last())
                EndWithSlide(*r);
        }
        return true;
    });
}

// Scene 17: photos covering each other's edges at the left, the next photo
// waiting small at the top right.
bool CreateScene17(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    if (!CheckMaterials(context, {Mask009}))
        return false;
    const int sw = context.SceneWindowWidth(), sh = context.SceneWindowHeight();
    const QString mask = context.Material(QString::fromLatin1(Mask009));
    // Both names are filled in Prepare and read in the body, so they have to outlive each of the
    // two lambdas.
    QString backMask;
    QString smallMask;
    TRunSteps steps;
    steps.Each = {"2 s", "2 s", "2 s"};
    steps.Last = {"2 s", "2 s", "1 s"};
    // Both masks first, so that a failure leaves the album as it was.
    steps.Prepare = [&](const TSceneRun&) {
        // Gives all mask failures the same message and returns false, so Prepare can end with its
        // result.
        auto masksFailed = [&context] {
            context.ErrorText = QStringLiteral("The masks of the scene could not be made.");
            if (context.Message)
                context.Message(context.ErrorText);
            return false;
        };
        const QString bkPic = o.BkPic.Get();
        if (!bkPic.isEmpty() && QFileInfo(bkPic).isFile()) {
            // The negative is stretched over the left 60% of the window, where the large photos
            // stand, and the rest is filled with 255. For sw = 1000 that is 600 columns of mask
            // and 400 of fill, saved over the same temporary file.
            backMask = MakeInvertedMask(mask);
            Bitmap inverted;
            if (backMask.isEmpty()
                || !ResampledGreyMask(backMask, static_cast<int>(DelphiRound(0.6L * sw)), sh, inverted)
                || !SaveBmpFile(GreyCanvas(inverted, inverted.Width(), sw, 255), backMask))
                return masksFailed();
        }
        // The mask is made 0.8 of the window wide and cut to its left half, so the file is 0.4
        // wide, the width given to the small photo: 800 columns become 400.
        const int w = static_cast<int>(DelphiRound(0.8L * sw));
        Bitmap sized;
        if (!NewTempFileName(QStringLiteral(".bmp"), smallMask)
            || !ResampledGreyMask(mask, w, static_cast<int>(DelphiRound(0.6L * sh)), sized)
            || !SaveBmpFile(GreyCanvas(sized, w / 2, w / 2, 255), smallMask))
            return masksFailed();
        return true;
    };
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        if (run.Background) {
            TSprinkleRcd& back = context.Document.Sprinkles(run.Background);
            back.LayerID = 3;
            if (!SetLayerMask(context, back, backMask))
                return false;
        }
        int turn = 0;
        // The number of photos in the album, not in the run: a run's last photo can still show the
        // album's next one in the corner.
        const int photos = context.Document.PhotoCount();
        for (int i = run.First; i <= run.Last(); ++i) {
            TSprinkleRcd* a = AddCoverPhoto(context, i, o.Set1Value, turn);
            if (!a)
                return context.ErrorText.isEmpty();
            // The size comes from WidthFitPhoto, so the automatic zoom is turned off.
            a->AutoZoom = 0;
            WidthFitPhoto(context, *a, PhotoPixelSize(context, i), 0.6L, 1.0L);
            a->PosX = PosCustom;
            // Centres the photo within the left 60%: a ScaleX of 0.5 gives (0.6 - 0.5) / 2, or 50
            // thousandths.
            a->PosY = Custom(Thousandths((0.6L - a->ScaleX) / 2),
                             Thousandths((1 - static_cast<long double>(a->ScaleY)) / 2));
            if (i == run.Last())
                EndWithSlide(*a);
            if (i < photos - 1) {
                // Read after EndWithSlide, so that on the last photo the small one takes over the
                // shortened hide event as well.
                const int show = a->ShowTime, hide = a->HideTime;
                TSprinkleRcd* b = AddPhotoLayer(context, i + 1, show, hide);
                if (!b)
                    return true;
                b->LayerID = 4;
                if (!SetLayerMask(context, *b, smallMask))
                    return false;
                WidthFitPhoto(context, *b, PhotoPixelSize(context, i + 1), 0.4L, 0.7L);
                b->PosX = PosTopRight;
                b->ShowEff = 1;
                b->ShowWithAlpha = 1;
                b->ShowWithZ2 = 0;
                b->ShowEffTM = 1000;
                b->HideEffTM = 1000;
            }
        }
        return true;
    });
}

// Scene 18: the photos cross the window in a row, one after another,
// jumping or turning over as chosen.
bool CreateScene18(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    TRunSteps steps;
    steps.Each = {"1.1 s", "1 s", "1 s"};
    steps.Last = {"7 s", "1 s", "1 s"};
    // With BackgroundPlay the album's own slides keep playing behind the photos.
    steps.KeepSlides = o.Set2Checked != 0;
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        // The value works as three switches: odd values jump, 2, 3, 6 and 7 turn over, and 4 and
        // above move to the right. So 5 jumps to the right without turning; values outside 0 to 7
        // are pulled to the nearest end.
        const int way = std::clamp(o.Set1Value, 0, 7);
        const bool jump = way % 2 == 1;
        const bool turnOver = way == 2 || way == 3 || way == 6 || way == 7;
        const bool leftward = way <= 3;
        for (int k = 0; k < run.Count; ++k) {
            const int i = run.First + k;
            const QSize size = PhotoPixelSize(context, i);
            // All layers share the run's events; the delay in the first keyframe is what sets the
            // photos apart.
            TSprinkleRcd* r = AddPhotoLayer(context, i, run.Show(), run.Hide());
            if (!r)
                return true;
            r->LayerID = 3;
            r->ShowEff = 0;
            WidthFitPhoto(context, *r, size, 0.6L, 0.8L);
            // Turns the window fraction into a zoom of the photo's own pixels: 0.6 of a window
            // 1000 wide is 600 pixels, a zoom of 0.3 for a photo 2000 wide.
            r->ZoomX = static_cast<float>(static_cast<long double>(context.SceneWindowWidth()) * r->ScaleX / size.width());
            r->ZoomY = static_cast<float>(static_cast<long double>(context.SceneWindowHeight()) * r->ScaleY / size.height());
            // The top that centres the photo in height, in thousandths: a ScaleY of 0.5 gives 250.
            const int y0 = Thousandths((1 - static_cast<long double>(r->ScaleY)) / 2);
            const int x0 = leftward ? 1000 : -800;
            r->PosX = PosCustom;
            r->PosY = Custom(x0, y0);
            // Photo k waits off screen for 3100 * k + 300 ms, so the third starts at 6500. 3100 ms
            // is the length of one row, 1.1 + 1 + 1 s, and must change with it.
            SetKey(r->State[0], {3100 * k + 300, 100, 0, 0, 0, r->ZoomX, r->ZoomY, PosCustom, r->PosY, 1, r->ScaleX,
                                 r->ScaleY});
            // Nine steps of 200 thousandths, a second each, lead from 1000 to -800, or back from
            // -800 to 1000. The last row's 7 + 1 + 1 s gives the last photo these nine seconds.
            for (int n = 1; n <= 9; ++n) {
                const int x = leftward ? 1000 - 200 * n : 200 * n - 800;
                // A jumping photo swings 100 above its middle line on odd steps and 100 below it
                // on even ones.
                const int y = jump ? (n % 2 == 1 ? y0 - 100 : y0 + 100) : y0;
                // The turn adds up, 180 degrees on the first key and 1620 on the ninth, so the
                // photo keeps turning the same way.
                SetKey(r->State[n], {1000, 100, 0, turnOver ? 180 * n : 0, 0, r->ZoomX, r->ZoomY, PosCustom, Custom(x, y),
                                     1, r->ScaleX, r->ScaleY});
            }
            // The waiting key and the nine steps, State[0] to State[9].
            r->StateCount = 10;
            r->LoopStateS = 0;
            context.Document.SetPhotoLock(i, true);
        }
        return true;
    });
}
