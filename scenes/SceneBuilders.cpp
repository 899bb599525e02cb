/*
 * Builds one scene by its index and either keeps the whole result or none of it. BuildScene resets
 * the error state, adds the optional particles and runs the builder that SceneBuilder picks, all
 * under a document guard that keeps the changes only on success. Scenes 1 to 5 are handled here, 3
 * to 5 of them as fixed sets of material layers run through RunMaterialScene; the later ones come
 * from the other scene headers. Builders may return true when a table fills up, because the
 * context's add methods have recorded the overflow, so BuildScene checks both before it keeps
 * anything.
 */
#include "scenes/SceneBuilders.h"

#include "enhanced/EnhancedTables.h"
#include "enhanced/SceneMaterial.h"
#include "platform/DelphiMath.h"
#include "scenes/ParticleBuilder.h"
#include "scenes/SceneBuilderKit.h"
#include "scenes/SceneBuilders19to37.h"
#include "scenes/SceneBuilders21to31.h"
#include "scenes/SceneBuilders6to18.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

QString TSceneContext::Material(const QString& relative) const
{
    return ResolveMaterialPath(MaterialRoot(), relative);
}

int TSceneContext::AddMediaLayer(const QString& fileName, int showAt, int showValueMs, int hideAt, int hideValueMs,
                                 const QString& caption)
{
    const int n = Document.AddMediaLayer(Media, fileName, showAt, showValueMs, hideAt, hideValueMs, caption);
    // Only the first overflow is recorded, so the final message names the table that filled up
    // first even if the builder goes on adding.
    if (n == 0 && overflow_ == Overflow::None)
        overflow_ = Overflow::Layers;
    return n;
}

bool TSceneContext::AddSceneFile(const QString& fileName, int firstPhoto, int lastPhoto, int sceneType)
{
    if (Document.AddSceneFile(fileName, firstPhoto, lastPhoto, sceneType))
        return true;
    // Follows the same rule as AddMediaLayer: an overflow recorded earlier is not replaced.
    if (overflow_ == Overflow::None)
        overflow_ = Overflow::SceneTables;
    return false;
}

void SetKey(TSprinkleStateRcd& s, const TKey& k)
{
    // The record is reset first, so fields that TKey does not carry fall back to their defaults
    // instead of keeping values from an earlier key.
    s = TSprinkleStateRcd{};
    s._Time = k.Time;
    s._Alpha = k.Alpha;
    s._XRc = k.XRc;
    s._YRc = k.YRc;
    s._ZRc = k.ZRc;
    s._ScaleX = k.ScaleX;
    s._ScaleY = k.ScaleY;
    s._ScaleXByWnd = k.ScaleXByWnd;
    s._ScaleYByWnd = k.ScaleYByWnd;
    s._PosX = k.PosX;
    s._PosY = k.PosY;
    s._Tween = static_cast<std::uint8_t>(k.Tween);
}

QString MissingMaterialText(const QString& name)
{
    return QStringLiteral("Did not find the materials you need:\"") + name
        + QStringLiteral("\",Your \"Quorvel Zeviz Udova Vavud\"  may be incomplete, please re-download and install "
                         "the complete \"Quorvel Zeviz Udova Vavud\".");
}

bool CheckMaterial(TSceneContext& context, const QString& relativeName)
{
    if (QFileInfo::exists(context.Material(relativeName)))
        return true;
    // Changing ErrorText also tells BuildScene, which compares it before and after the builder,
    // that this failure was already reported.
    context.ErrorText = MissingMaterialText(relativeName);
    if (context.Message)
        context.Message(context.ErrorText);
    return false;
}

namespace {

// Must stay UTF-8 in the compiled program, because BuildScene reads it with QString::fromUtf8.
constexpr char ParticleRemark[] = "粒子效果";

QString SceneTablesFullText(const TEnhancedDocument& document)
{
    return QStringLiteral("Too many scene data files or scene events (now %1 files, %2 events).")
        .arg(document.SceneFileCount())
        .arg(document.SceneEventCount());
}

// Scenes 1 and 2: the wizard's own frame scenes.
bool BuildFrameScene(TSceneContext& context, int& photoIndex, int count, int variant)
{
    QString error;
    // Taken before the build so that the check below marks an overflow only when this scene added
    // layers itself.
    const int before = context.Document.SprinkleCount();
    const bool built = CreateScene1(context.Document, context.MaterialRoot(), photoIndex, count, variant,
                                    context.Random, error);
    // Only a failure that comes with an error text counts as one here; a false result with an
    // empty text goes on to the table check and returns true.
    if (!built && !error.isEmpty()) {
        context.ErrorText = error;
        if (context.Message)
            context.Message(error);
        return false;
    }
    // The frame scene stops quietly when the layer table fills up.
    if (context.Document.SprinkleCount() >= SprinkleMax && context.Document.SprinkleCount() > before)
        context.MarkLayersFull();
    return true;
}

// Scene 3: a frame, two moving lights and three twinkling stars over the run.
bool CreateScene3(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    // Every file the body adds needs an entry here, because the names are checked before the
    // scene's first layer goes in.
    const std::initializer_list<const char*> material = {"Embellishment\\Frame012.bmp", "Embellishment\\Illuminant1.bmp",
                                                         "Embellishment\\Illuminant2.bmp", "Embellishment\\Star1.bmp"};
    return RunMaterialScene(context, photoIndex, count, o, material, [&](TSceneRun& run) {
        auto add = [&](const char* file, const char* remark) { return AddRunLayer(context, run, file, remark); };
        TSprinkleRcd* frame = add("Embellishment\\Frame012.bmp", "Frame");
        // A null layer means that the overflow is already marked. Returning true is enough, as
        // RunScene stops on the mark and BuildScene then drops the layers added so far.
        if (!frame)
            return true;
        frame->AutoZoomEx = 1;

        TSprinkleRcd* light1 = add("Embellishment\\Illuminant1.bmp", "Illuminant");
        if (!light1)
            return true;
        light1->PosX = PosCustom;
        light1->PosY = Custom(1000, -static_cast<int>(DelphiRound(light1->ImgH * 0.8L / context.SceneWindowWidth() * 1000)));
        light1->ZoomX = light1->ZoomY = 0.8f;
        // The first key repeats the layer's own position, so the loop starts where the light is
        // placed, at the right edge above the window. The second key takes it to the lower left
        // while its alpha rises from 70 to 100.
        SetKeys(*light1, {{1000, 70, 0, 0, 0, 0.8f, 0.8f, light1->PosX, light1->PosY, 0},
                          {9000, 100, 0, 0, 0, 0.8f, 0.8f, PosCustom, Custom(-1000, 1000), 1}});

        TSprinkleRcd* light2 = add("Embellishment\\Illuminant2.bmp", "Illuminant");
        if (!light2)
            return true;
        light2->PosX = PosCentre;
        light2->ZoomX = light2->ZoomY = 0.6f;
        // The two keys differ only in alpha, 0 and 100, so this light fades in on the spot at the
        // centre.
        SetKeys(*light2, {{1000, 0, 0, 0, 0, 0.6f, 0.6f, PosCentre, 0, 1}, {1000, 100, 0, 0, 0, 0.6f, 0.6f, PosCentre, 0, 1}});

        struct Star { int EffTM, X0, Y0; };
        for (const Star& star : {Star{500, 60, 60}, Star{1300, 660, 180}, Star{1600, 450, 660}}) {
            TSprinkleRcd* r = add("Embellishment\\Star1.bmp", "Star");
            if (!r)
                return true;
            r->ShowEffTM = star.EffTM;
            r->PosX = PosCustom;
            // Drawn in a statement of its own because C++ does not fix the order in which call
            // arguments are evaluated. This way x always uses the earlier random number, and the
            // same sequence gives the same layout. The first star's x lies in 60 .. 159.
            const int x = star.X0 + context.Random.Random(100);
            r->PosY = Custom(x, star.Y0 + context.Random.Random(100));
            // The first draw is again kept apart, as the operands of a subtraction have no fixed
            // order either. The tilt lies in -59 .. 59: draws of 10 and 45 give -35.
            const int a = context.Random.Random(60);
            r->ZRc = a - context.Random.Random(60);
            // Both keys carry the tilt and the position of the layer, so the star changes only in
            // alpha and does not turn or move as it twinkles.
            SetKeys(*r, {{1000, 0, 0, 0, r->ZRc, 1, 1, r->PosX, r->PosY, 1},
                         {1000, 100, 0, 0, r->ZRc, 1, 1, r->PosX, r->PosY, 1}});
        }
        return true;
    });
}

// Scene 4: eight flowers turning round the edges, three thrown across.
bool CreateScene4(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    const std::initializer_list<const char*> material = {"Embellishment\\Flowers001.bmp", "Embellishment\\Flowers005.bmp",
                                                         "Embellishment\\Flowers007.bmp", "Embellishment\\Flowers012.bmp",
                                                         "Embellishment\\Flowers014.bmp", "Embellishment\\Flowers019.bmp",
                                                         "Embellishment\\Flowers022.bmp", "Embellishment\\Flowers026.bmp",
                                                         "Embellishment\\Flowers029.bmp", "Embellishment\\Flowers034.bmp",
                                                         "Embellishment\\Flowers035.bmp"};
    return RunMaterialScene(context, photoIndex, count, o, material, [&](TSceneRun& run) {
        const long double sw = context.SceneWindowWidth();
        const long double sh = context.SceneWindowHeight();
        auto add = [&](const char* name) {
            // Held in a named variable because constData() points into it and has to stay valid
            // until AddRunLayer has made its QString.
            const QByteArray file = "Embellishment\\" + QByteArray(name);
            return AddRunLayer(context, run, file.constData(), "Flowers");
        };
        struct Turning { const char* Name; int EffTM, Place, Speed, Alpha; };
        // The corner flowers are opaque and turn at speed 30, while the ones at the middle of the
        // edges have alpha 35 and turn at 60. The sign of the speed alternates, so neighbouring
        // corners turn opposite ways, and so do neighbouring edges. EffTM differs in each row,
        // which staggers their entrances.
        static constexpr Turning turning[] = {
            {"Flowers005.bmp", 1000, PosBottomLeft, 30, 100}, {"Flowers012.bmp", 300, PosBottomRight, -30, 100},
            {"Flowers014.bmp", 600, PosTopRight, 30, 100},    {"Flowers019.bmp", 900, PosTopLeft, -30, 100},
            {"Flowers001.bmp", 1200, PosLeft, 60, 35},        {"Flowers022.bmp", 1500, PosBottom, -60, 35},
            {"Flowers026.bmp", 1800, PosRight, 60, 35},       {"Flowers007.bmp", 2100, PosTop, -60, 35},
        };
        for (const Turning& t : turning) {
            TSprinkleRcd* r = add(t.Name);
            if (!r)
                return true;
            r->Type = 1;
            r->ShowEffTM = t.EffTM;
            // A named place needs PosX alone. Only with PosCustom does PosY hold a packed
            // position.
            r->PosX = t.Place;
            r->ZRcSpeed = t.Speed;
            r->Alpha = t.Alpha;
        }
        // Sets PosX to PosCustom but leaves PosY to the caller, who needs the layer's image size
        // to work it out. The result can be null and has to be checked before use.
        auto thrown = [&](const char* name) -> TSprinkleRcd* {
            TSprinkleRcd* r = add(name);
            if (r) {
                r->Type = 0;
                r->ShowEffTM = 100;
                r->ZRcSpeed = 0;
                r->Alpha = 100;
                r->PosX = PosCustom;
            }
            return r;
        };
        TSprinkleRcd* r = thrown("Flowers034.bmp");
        if (!r)
            return true;
        r->PosY = Custom(static_cast<int>(DelphiRound((sw - r->ImgW) / 1.6L)), 1000);
        // The flower starts small at the top and reaches full size at y 1000, the bottom edge,
        // after half a turn.
        SetKeys(*r, {{3000, 100, 0, 0, 0, 0.3f, 0.3f, PosTop, 0, 0}, {2600, 100, 0, 0, 180, 1, 1, r->PosX, r->PosY, 1}});
        r = thrown("Flowers029.bmp");
        if (!r)
            return true;
        // A negative x of the image's own width puts the resting place just outside the left edge:
        // an image 200 wide in a window 800 wide gives -250.
        r->PosY = Custom(-Thousandths(r->ImgW / sw), 1000);
        // The path starts beyond the top right corner, one image height above the window, and ends
        // at the resting place at the lower left, shrinking from 1.8 to 0.8 on the way.
        SetKeys(*r, {{4000, 100, 0, 0, 0, 1.8f, 1.8f, PosCustom, Custom(1000, -Thousandths(r->ImgH / sh)), 0},
                     {3000, 100, 0, 0, 180, 0.8f, 0.8f, r->PosX, r->PosY, 1}});
        r = thrown("Flowers035.bmp");
        if (!r)
            return true;
        r->PosY = Custom(-Thousandths(r->ImgW / sw), 1000);
        // This one crosses the other way, from 100 pixels right of the left edge, which is x 125
        // in a window 800 wide, to beyond the bottom right corner. It also turns in the opposite
        // direction.
        SetKeys(*r, {{5000, 100, 0, 0, 0, 1.8f, 1.8f, PosCustom, Custom(Thousandths(100 / sw), -Thousandths(r->ImgH / sh)), 0},
                     {3300, 100, 0, 0, -180, 0.8f, 0.8f, PosCustom, Custom(1000, 1000), 1}});
        return true;
    });
}

// Scene 5: a masked flower frame, a pulsing flower and two drifting clouds.
bool CreateScene5(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    const std::initializer_list<const char*> material = {"Background\\pic012.jpg", "Embellishment\\Flowers027.bmp",
                                                         "Embellishment\\Cloud.bmp", "templet\\FlowerMask.bmp"};
    return RunMaterialScene(context, photoIndex, count, o, material, [&](TSceneRun& run) {
        const long double sw = context.SceneWindowWidth();
        const long double sh = context.SceneWindowHeight();
        auto add = [&](const char* file, const char* remark) { return AddRunLayer(context, run, file, remark); };
        TSprinkleRcd* r = add("Background\\pic012.jpg", "Flower frame");
        if (!r)
            return true;
        r->AutoZoomEx = 1;
        // Unlike a null layer, this is a real failure whose message has already been shown, so the
        // body returns false.
        if (!SetLayerMask(context, *r, context.Material(QStringLiteral("templet\\FlowerMask.bmp"))))
            return false;
        r->Alpha = 50;

        r = add("Embellishment\\Flowers027.bmp", "Flower");
        if (!r)
            return true;
        r->Alpha = 68;
        r->ShowEffTM = 100;
        r->PosX = PosCustom;
        r->PosY = Custom(1000, 1000);
        // The flower grows from 0.1 to 1 while it fades in to 68, the layer's own alpha, then
        // swells to 3 while it fades out. The last key returns it to 0.1 at alpha 0, so the jump
        // back to the start of the loop is not seen.
        SetKeys(*r, {{2000, 0, 0, 0, 0, 0.1f, 0.1f, PosCentre, 0, 0}, {2000, 68, 0, 0, 0, 1, 1, PosCentre, 0, 1},
                     {2000, 0, 0, 0, 0, 3, 3, PosCentre, 0, 1}, {2000, 0, 0, 0, 0, 0.1f, 0.1f, PosCentre, 0, 0}});

        // Row is the cloud's distance from the top in pixels. The first cloud fades out completely
        // on its way, while the second, larger one is faster, keeps alpha 60 and has its ShowEff
        // cleared.
        struct Cloud { int Row, Alpha1, Time1, Appear; float Scale; };
        for (const Cloud& c : {Cloud{30, 0, 10000, 1, 0.5f}, Cloud{60, 60, 8600, 0, 0.76f}}) {
            r = add("Embellishment\\Cloud.bmp", "Cloud");
            if (!r)
                return true;
            if (!c.Appear)
                r->ShowEff = 0;
            r->PosX = PosCustom;
            // Both keys share this y, so the cloud drifts level from the right edge until it is
            // its own width past the left one. Row 30 in a window 600 high gives 50.
            const int y = Thousandths(c.Row / sh);
            r->PosY = Custom(1000, y);
            SetKeys(*r, {{2000, 80, 0, 0, 0, c.Scale, c.Scale, r->PosX, r->PosY, 0},
                         {c.Time1, c.Alpha1, 0, 0, 0, c.Scale, c.Scale, PosCustom, Custom(-Thousandths(r->ImgW / sw), y), 1}});
        }
        return true;
    });
}

} // namespace

// Scenes 21 to 23, 27 and 28, and 29 and 30 share a builder, and the index is not passed on to it.
// An index without a case gives an empty function, which the caller has to test before calling.
TSceneBuilder SceneBuilder(int sceneIndex)
{
    switch (sceneIndex) {
    case 0:
        // Adds nothing and only steps over the photos. The count is not clipped, so photoIndex can
        // end past the last photo; ClipPhotoRange turns such a start into an empty run for a later
        // scene.
        return [](TSceneContext&, int& photoIndex, int count, const TSceneOption&) {
            photoIndex += count;
            return true;
        };
    case 1:
    case 2:
        // The index is captured by value because the returned function outlives this call. Scenes
        // 1 and 2 become variants 0 and 1.
        return [sceneIndex](TSceneContext& context, int& photoIndex, int count, const TSceneOption&) {
            return BuildFrameScene(context, photoIndex, count, sceneIndex - 1);
        };
    case 3:
        return CreateScene3;
    case 4:
        return CreateScene4;
    case 5:
        return CreateScene5;
    case 6:
        return CreateScene6;
    case 7:
        return CreateScene7;
    case 8:
        return CreateScene8;
    case 9:
        return CreateScene9;
    case 10:
        return CreateScene10;
    case 11:
        return CreateScene11;
    case 12:
        return CreateScene12;
    case 13:
        return CreateScene13;
    case 14:
        return CreateScene14;
    case 15:
        return CreateScene15;
    case 16:
        return CreateScene16;
    case 17:
        return CreateScene17;
    case 18:
        return CreateScene18;
    case 19:
        return CreateScene19;
    case 20:
        return CreateScene20;
    case 21:
    case 22:
    case 23:
        return CreateScene21;
    case 24:
        return CreateScene24;
    case 25:
        return CreateScene25;
    case 26:
        return CreateScene26;
    case 27:
    case 28:
        return CreateScene27;
    case 29:
    case 30:
        return CreateScene29;
    case 31:
        return CreateScene31;
    case 32:
        return CreateScene32;
    case 33:
        return CreateScene33;
    case 34:
        return CreateScene34;
    case 35:
        return CreateScene35;
    case 36:
        return CreateScene36;
    case 37:
        return CreateScene37;
    default:
        return {};
    }
}

// An index outside 0 .. SceneCount - 1 is accepted and does nothing. After a false result the
// document and photoIndex are as they were before the call, and ErrorText keeps the reason where
// one was given.
bool BuildScene(TSceneContext& context, int& photoIndex, int sceneIndex, const TSceneOption& option)
{
    context.ErrorText.clear();
    // The context may be used for several scenes, and a mark left by an earlier one would make
    // this one fail.
    context.overflow_ = TSceneContext::Overflow::None;
    if (sceneIndex < 0 || sceneIndex >= SceneCount)
        return true;
    const TSceneBuilder builder = SceneBuilder(sceneIndex);
    if (!builder) {
        context.ErrorText = QStringLiteral("The scene \"%1\" is not available.").arg(GetSceneName(sceneIndex));
        if (context.Message)
            context.Message(context.ErrorText);
        return false;
    }

    // Works on a copy so that the caller's option stays as it is. Clearing a name is enough to
    // switch its layer off, since AddBackgroundAndFrame skips empty names.
    TSceneOption o = option;
    if (!o.UseBkPic)
        o.BkPic.Clear();
    if (!o.UseFrame)
        o.Frame.Clear();

    TEnhancedDocument& document = context.Document;
    // Has to stand before the first change to the document, as the particles and the photo marks
    // below must be undone together with the scene's layers.
    TEnhancedDocumentGuard guard(document);
    // The builder moves photoIndex, so the start is kept for the particle times, the photo marks
    // and the reset after a failure.
    const int start = photoIndex;
    const int count = o.PicCnt;
    bool built = false;
    bool messageShown = false;
    try {
        // The particles go in before the scene's own layers and last from the first photo's
        // appearance to the last one's disappearance: start 4 and count 3 cover photos 4 to 6.
        if (o.FrParticleVisible && o.UseFrParticle)
            AddPresetParticles(context, 6, o.FrParticleType, o.FrParticleFilename.Get(), o.FrParticleCnt,
                               o.FrParticleXRc != 0, o.FrParticleYRc != 0, o.FrParticleZRc != 0,
                               o.FrParticelMaxRcValue, o.FrParticleRndRc != 0, o.FrParticleMoveChange != 0,
                               PhotoAppearTiming(start), 1000, PhotoDisappearTiming(start + count - 1), 1000,
                               QString::fromUtf8(ParticleRemark));
        if (sceneIndex >= 6) {
            document.MarkPhotosUsedByScene(start, count);
        } else if (o.ShowStyle >= 0 && o.ShowStyle <= 3) {
            static const char* const scaling[] = {"100%", "150%", "50%", "0%"};
            // The end is computed in long long so that start + count cannot overflow, and both
            // ends are held inside the album. ShowStyle 2, for example, writes "50%" to each photo
            // of the run.
            for (long long p = std::max(0, start);
                 p < std::min<long long>(static_cast<long long>(start) + count, document.PhotoCount()); ++p)
                document.LV1[static_cast<std::size_t>(p)].Scaling = QString::fromLatin1(scaling[o.ShowStyle]);
        }
        // If the builder fails and has changed the text, it has reported the error itself, and the
        // message must not appear a second time below.
        const QString before = context.ErrorText;
        built = builder(context, photoIndex, count, o);
        messageShown = !built && context.ErrorText != before;
    } catch (const std::exception& e) {
        // A throw skips the assignments above, so built and messageShown are still false: the
        // scene is rolled back and this text is shown.
        context.ErrorText = QStringLiteral("Building the scene failed: ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        context.ErrorText = QStringLiteral("Building the scene failed.");
    }

    // Both tests are needed, because a builder that ran out of layers usually still returns true.
    if (built && !context.Overflowed()) {
        guard.Keep();
        // Done only once the scene is kept, so one that fails leaves the settings alone.
        if (sceneIndex >= 6 && context.Settings) {
            context.Settings->CheckBox30Tag = 1;
            context.Settings->CheckBox30 = false;
        }
        return true;
    }
    // The guard undoes the changes only when the function returns, so the counts in these texts
    // are still those of the full tables.
    if (context.overflow_ == TSceneContext::Overflow::Layers)
        context.ErrorText = TooManySprinklesText(document.SprinkleCount());
    else if (context.overflow_ == TSceneContext::Overflow::SceneTables)
        context.ErrorText = SceneTablesFullText(document);
    // Lets the caller try again from the same photo, whether the builder had moved the index or
    // not.
    photoIndex = start;
    if (!messageShown && context.Message && !context.ErrorText.isEmpty())
        context.Message(context.ErrorText);
    return false;
}
