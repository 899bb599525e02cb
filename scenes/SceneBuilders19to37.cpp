/*
 * Builds scenes that either size photo layers by a calculated box or hand the photos to 3D scene
 * files. Each builder fills a TRunSteps with checks and row texts, then gives RunScene a body that
 * adds the layers for the run. A body returns false when a step has failed outright; a full layer
 * table is remembered in the context instead, so the body just stops and returns true. The frame
 * scenes add one 3D layer for each photo, the room scenes a single layer for the whole run.
 */
#include "scenes/SceneBuilders19to37.h"

#include "enhanced/EnhancedTables.h"
#include "scenes/SceneBuilderKit.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

// The photo is compared with the window's proportions, not with a square, so a square photo in a
// 1600 x 900 window takes the tall branch. In that window a 600 x 800 photo with f 0.7, t 0.96 and
// c 0.9 gives s = 0.7 * 800 / 600 = 0.933 and a box of 630 x 840 pixels.
bool PhotoBox(int w, int h, int winW, int winH, double f, double t, double c, TPhotoBox& box)
{
    // Keeps zero out of the divisions below. The default QSize, -1 by -1, is turned away here as
    // well.
    if (w <= 0 || h <= 0 || winW <= 0 || winH <= 0)
        return false;
    const double W = w, H = h, ww = winW, wh = winH;
    if (H / wh > W / ww) {
        // The cap is a step, not a limit: with t 0.96 and c 0.9 a height of 0.95 stays, while a
        // 600 x 900 photo reaches 1.05 and drops to 0.9.
        double s = f * H / W;
        if (s > t)
            s = c;
        box.ScaleY = s;
        box.ScaleX = (W / H) * s / (ww / wh);
    } else {
        // No cap is needed here: the photo is in proportion no taller than the window, so ScaleY
        // comes out at f or less.
        box.ScaleX = f;
        box.ScaleY = (H / W) * f / (wh / ww);
    }
    // Box pixels over photo pixels, the same on both axes because the aspect is kept: 630 / 600
    // and 840 / 800 are both 1.05.
    box.ZoomX = ww * box.ScaleX / W;
    box.ZoomY = wh * box.ScaleY / H;
    return true;
}

bool RoomSceneLandscape(int choice, int landscapePhotos, int runPhotos)
{
    if (choice == 1)
        return true;
    if (choice == 2)
        return false;
    // Compares landscape photos with the rest of the run: 3 of 5 gives 3 > 2 and the 4:3 frame, 2
    // of 4 gives 2 > 2 and the 3:4 frame.
    return landscapePhotos > runPhotos - landscapePhotos;
}

TRoomDurations RoomSceneDurations(int n)
{
    // An empty run gets zero durations, which also avoids dividing by zero.
    if (n <= 0)
        return {};
    // The division rounds down and the last photo takes up the remainder. For 7 photos d is 52 / 7
    // = 7 and the last gets 7 + 66 - 63 = 10, so six times 9 s plus 12 s makes 66 s.
    const int d = (66 - 2 * n) / n;
    return {d, d + 66 - (d + 2) * n};
}

namespace {

QSize PhotoSize(const TSceneContext& context, int photo)
{
    // PhotoSize may be an unset function; the photo then has no valid size, PhotoBox refuses it
    // and Landscape counts it as portrait.
    return context.Media.PhotoSize ? context.Media.PhotoSize(photo) : QSize();
}

bool Landscape(const TSceneContext& context, int photo)
{
    // Square photos count as portrait, since the width must be strictly greater.
    const QSize size = PhotoSize(context, photo);
    return size.height() < size.width();
}

QString PhotoCaption(int photo)
{
    // Photo indexes start at 0, the numbers shown to the user at 1.
    return QStringLiteral("Photo %1").arg(photo + 1);
}

void SetAppearDuration(TSceneContext& context, int photo, int seconds)
{
    // Changes ShowTM alone and ignores an index outside the album. Callers use it after claiming
    // the photos, so that the last photo's own time replaces the one given to the whole run.
    if (photo >= 0 && photo < context.Document.PhotoCount())
        context.Document.LV1[static_cast<std::size_t>(photo)].ShowTM = QStringLiteral("%1 s").arg(seconds);
}

// A photo layer sized by its photo box (left at its natural size when the
// photo has no size).
void ApplyPhotoBox(TSceneContext& context, TSprinkleRcd& r, int photo, double f, double t, double c)
{
    const QSize size = PhotoSize(context, photo);
    TPhotoBox box;
    // Returning here leaves ScaleByWindow and both pairs of factors as AddPhotoLayer set them.
    if (!PhotoBox(size.width(), size.height(), context.SceneWindowWidth(), context.SceneWindowHeight(), f, t, c, box))
        return;
    // Window fractions and zooms describe the same box and are written together; scene 20 copies
    // both pairs into its keyframe.
    r.ScaleX = static_cast<float>(box.ScaleX);
    r.ScaleY = static_cast<float>(box.ScaleY);
    r.ScaleByWindow = 1;
    r.ZoomX = static_cast<float>(box.ZoomX);
    r.ZoomY = static_cast<float>(box.ZoomY);
}

// A layer of a 3D scene file showing the album photos given by slot.
void SetScenePhotos(TSprinkleRcd& r, int firstSlotPhoto, int slotCount, bool samePhoto)
{
    r.LayerID = 3;
    r.PosZ = 0;
    // All flags are cleared first, so a slot beyond the photos given stays off. The ids of such
    // slots are not reset; the flag decides.
    std::fill(std::begin(r._3DPhotoSet), std::end(r._3DPhotoSet), std::uint8_t{0});
    std::fill(std::begin(r.TextReSet), std::end(r.TextReSet), std::uint8_t{0});
    // The second bound keeps the writes inside the record's arrays whatever count the caller
    // passes.
    for (int i = 0; i < slotCount && i < Scene3DPhotoSlots; ++i) {
        // With first photo 4 and three slots this stores 4, 4, 4 for the same photo or 4, 5, 6 for
        // a run.
        r._3DPhotoID[i] = samePhoto ? firstSlotPhoto : firstSlotPhoto + i;
        r._3DPhotoSet[i] = 1;
    }
}

// Scenes 32 and 33: every photo in a 3D frame of its own orientation.
struct TFrameScene {
    const char* Landscape;
    const char* Portrait;
    const char* LandscapeFull;
    const char* Portrait34Full;
    bool CheckFull;     // the full variants are checked even when not chosen
    int Slots;          // photo slots of the frame file
    int HideEffTM;
    TPlaybackTexts Rows;
};

bool CreateFrameScene(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o,
                      const TFrameScene& scene)
{
    // Set2Checked chooses the full variant for the whole scene; the orientation is decided photo
    // by photo.
    const bool full = o.Set2Checked != 0;
    TRunSteps steps;
    // The files the photos will use must all be there: a layer of a missing
    // scene file would play as nothing.
    steps.Prepare = [&](const TSceneRun&) {
        // Both orientations are required even if the run has just one of them, and the plain pair
        // even when the full pair will be shown.
        return CheckMaterials(context, {scene.Landscape, scene.Portrait})
               && (!(full || scene.CheckFull) || CheckMaterials(context, {scene.LandscapeFull, scene.Portrait34Full}));
    };
    steps.Each = scene.Rows;
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        for (int k = run.First; k <= run.Last(); ++k) {
            const bool landscape = Landscape(context, k);
            const char* file = landscape ? (full ? scene.LandscapeFull : scene.Landscape)
                                         : (full ? scene.Portrait34Full : scene.Portrait);
            const int layer = context.AddMediaLayer(context.Material(QString::fromLatin1(file)), PhotoAppearTiming(k),
                                                    1, PhotoDisappearTiming(k), 10, PhotoCaption(k));
            // A true result here does not mean success: AddMediaLayer has marked the context as
            // overflowing, and that mark makes the scene fail.
            if (layer == 0)
                return true;
            TSprinkleRcd& r = context.Document.Sprinkles(layer);
            // Each slot of the frame file shows this one photo.
            SetScenePhotos(r, k, scene.Slots, true);
            r.ShowEffTM = 100;
            r.HideEffTM = scene.HideEffTM;
        }
        return true;
    });
}

// Scenes 34 to 37: one 3D file shows the whole run, one photo a slot.
struct TRoomScene {
    int Scene;
    std::array<const char*, 4> Files;   // 4:3, 4:3 full, 3:4, 3:4 full
    int LastAppearSeconds;              // 0: the small room's 66-second plan
    bool LandscapeChecksFirst;          // the order the missing-material message follows
};

bool CreateRoomScene(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o,
                     const TRoomScene& scene)
{
    const auto& f = scene.Files;
    // Not const, because Prepare may turn it off. The body below reads the same variable, so it
    // depends on Prepare having run before it.
    bool full = o.Set2Checked != 0;
    TRunSteps steps;
    steps.Prepare = [&](const TSceneRun&) {
        // Scene 34 needs all four files, with no fallback. The order of the names decides which
        // missing file is reported first.
        if (scene.Scene == 34)
            return CheckMaterials(context, {f[2], f[0], f[3], f[1]});
        if (!(scene.LandscapeChecksFirst ? CheckMaterials(context, {f[0], f[2]})
                                         : CheckMaterials(context, {f[2], f[0]})))
            return false;
        // Without the full variants the scene still plays, with cut photos.
        for (const char* name : {f[3], f[1]})
            if (!QFileInfo::exists(context.Material(QString::fromLatin1(name))))
                full = false;
        return true;
    };
    steps.Layers = TRunSteps::TLayers::None;
    // One 3D record holds 16 photos, so a request for 20 becomes a run of at most 16 and the rest
    // are not claimed here.
    return RunScene(context, photoIndex, std::min(count, Scene3DPhotoSlots), o, steps, [&](TSceneRun& run) {
        int landscape = 0;
        // The whole run shares one file, so the orientations are counted before it is chosen.
        for (int k = run.First; k <= run.Last(); ++k)
            landscape += Landscape(context, k) ? 1 : 0;
        const bool wide = RoomSceneLandscape(o.Set1Value, landscape, run.Count);
        // Index 0 or 2 picks the orientation and 1 more the full variant: a portrait room in full
        // is f[2 + 1].
        const char* file = f[(wide ? 0 : 2) + (full ? 1 : 0)];
        const int layer = context.AddMediaLayer(context.Material(QString::fromLatin1(file)), run.Show(), 1000,
                                                run.Hide(), 1000,
                                                QStringLiteral("Photo %1-%2").arg(run.First + 1).arg(run.Last() + 1));
        if (layer == 0)
            return true;
        TSprinkleRcd& r = context.Document.Sprinkles(layer);
        SetScenePhotos(r, run.First, run.Count, false);
        r.ShowEffTM = 1000;
        r.HideEffTM = 1000;

        // The room's own plan: every photo's appear duration, the last one's apart.
        if (scene.LastAppearSeconds == 0) {
            const TRoomDurations d = RoomSceneDurations(run.Count);
            // The text needs a named variable, since the loop passes on a pointer into it.
            const QByteArray each = QByteArray::number(d.Each) + " s";
            for (int k = run.First; k <= run.Last(); ++k)
                ClaimPhoto(context, k, {"1 s", each.constData(), "1 s"});
            SetAppearDuration(context, run.Last(), d.Last);
        } else {
            for (int k = run.First; k <= run.Last(); ++k)
                ClaimPhoto(context, k, {"3 s", "1 s", "1 s"});
            SetAppearDuration(context, run.Last(), scene.LastAppearSeconds);
        }
        return true;
    });
}

bool CreateRoomScene(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o, int scene)
{
    // Indexed by scene number less 34, with no range check: the entries must stay in scene order
    // without gaps, and callers may pass 34 to 37.
    static const TRoomScene scenes[] = {
        {34,
         {"templet\\files\\room43.qz3ds", "templet\\files\\room43full.qz3ds", "templet\\files\\room34.qz3ds",
          "templet\\files\\room34full.qz3ds"},
         0, false},
        {35,
         {"Embellishment\\wall.qz3ds", "Embellishment\\wallfull.qz3ds", "Embellishment\\wall34.qz3ds",
          "Embellishment\\wall34full.qz3ds"},
         20, false},
        {36,
         {"Embellishment\\wall8.qz3ds", "Embellishment\\wall8full.qz3ds", "Embellishment\\wall834.qz3ds",
          "Embellishment\\wall834full.qz3ds"},
         40, false},
        {37,
         {"Embellishment\\Rotate.qz3ds", "Embellishment\\Rotatefull.qz3ds", "Embellishment\\Rotate34.qz3ds",
          "Embellishment\\Rotate34full.qz3ds"},
         40, true},
    };
    return CreateRoomScene(context, photoIndex, count, o, scenes[scene - 34]);
}

} // namespace

// Scene 19: each photo large in the middle, a small copy in a lower corner.
bool CreateScene19(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    // Set1Value 0 puts the small copy at the lower left, any other value at the lower right. The
    // large photo's ShowEff follows the same choice.
    const bool lowerLeft = o.Set1Value == 0;
    TRunSteps steps;
    steps.Each = {"3 s", "1.5 s", "1.5 s"};
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        for (int k = run.First; k <= run.Last(); ++k) {
            TSprinkleRcd* thumb = AddPhotoLayer(context, k, PhotoAppearTiming(k), PhotoDisappearTiming(k),
                                                PhotoCaption(k) + QStringLiteral(" Thumbnail"));
            if (!thumb)
                return true;
            TSprinkleRcd& t = *thumb;
            t.LayerID = 4;
            // With t and c equal this is a plain limit: a photo twice as high as wide asks for 0.4
            // of the window height and gets 0.36.
            ApplyPhotoBox(context, t, k, 0.2, 0.36, 0.36);
            t.PosX = lowerLeft ? PosBottomLeft : PosBottomRight;
            t.ShowEffTM = 1500;
            t.HideEffTM = 1500;
            t.Alpha = 80;

            TSprinkleRcd* large = AddPhotoLayer(context, k, PhotoAppearTiming(k), PhotoDisappearTiming(k));
            if (!large)
                return true;
            TSprinkleRcd& r = *large;
            r.LayerID = 3;
            ApplyPhotoBox(context, r, k, 0.7, 0.96, 0.9);
            r.ShowEffTM = 1500;
            r.HideEffTM = 1500;
            r.PosX = PosCentre;
            r.ShowEff = lowerLeft ? 4 : 6;
            r.ShowWithAlpha = 1;
            r.ShowWithZ1 = 1;
            r.HideEff = 1;
            r.HideWithAlpha = 1;
            r.HideWithZ1 = 1;
        }
        return true;
    });
}

// Scene 20: photos come in from near, tilted left and right in turn, and turn
// back by twice their tilt while they stay.
bool CreateScene20(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    TRunSteps steps;
    steps.Each = {"3 s", "1 s", "1 s"};
    return RunScene(context, photoIndex, count, o, steps, [&](TSceneRun& run) {
        TSceneRandom& random = context.Random;
        for (int c = 0; c < run.Count; ++c) {
            const int k = run.First + c;
            TSprinkleRcd* layer = AddPhotoLayer(context, k, PhotoAppearTiming(k), PhotoDisappearTiming(k));
            if (!layer)
                return true;
            TSprinkleRcd& r = *layer;
            r.LayerID = 3;
            r.PosX = PosCentre;
            ApplyPhotoBox(context, r, k, 0.7, 0.9, 0.9);
            // Keeps the tilt at 3 or more, so that the turn can be seen: a draw below 3 is
            // repeated once, and a second one below 3 becomes 6.
            int tilt = random.Random(15);
            if (tilt < 3) {
                tilt = random.Random(16);
                if (tilt < 3)
                    tilt = 6;
            }
            // The sign follows the place in the run, not in the album, so each run begins with a
            // positive tilt.
            r.ZRc = c % 2 == 1 ? -tilt : tilt;
            r.ShowWithZ2 = 1;
            r.ShowEff = random.Random(9) + 1;
            r.ShowWithZRc = 1;
            r.HideWithZRc = 1;
            r.HideEff = random.Random(9) + 1;
            r.HideWithZ1 = 1;
            // Reads the tilt, zooms and fractions set above and so must follow them. A tilt of 5
            // puts -10 in the key, a tilt of -5 puts 10.
            SetKey(r.State[0], {3000, 100, 0, 0, -2 * r.ZRc, r.ZoomX, r.ZoomY, PosCentre, 0, 1, r.ScaleX, r.ScaleY});
            r.StateCount = 1;
            if (!SetMaterialMask(context, r, "Mask\\Antialiasing.bmp"))
                return false;
        }
        return true;
    });
}

bool CreateScene32(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    static const TFrameScene scene{"templet\\files\\f.qz3ds", "templet\\files\\f34.qz3ds",
                                   "templet\\files\\ffull.qz3ds", "templet\\files\\f34full.qz3ds",
                                   false, 1, 100, {"1.5 s", "7 s", "0.5 s"}};
    return CreateFrameScene(context, photoIndex, count, o, scene);
}

bool CreateScene33(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    // Three slots repeat the photo, and the full files are required even when the plain ones are
    // shown.
    static const TFrameScene scene{"templet\\files\\fex.qz3ds", "templet\\files\\fex34.qz3ds",
                                   "templet\\files\\fexfull.qz3ds", "templet\\files\\fex34full.qz3ds",
                                   true, 3, 1000, {"1.5 s", "5 s", "1 s"}};
    return CreateFrameScene(context, photoIndex, count, o, scene);
}

bool CreateScene34(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    return CreateRoomScene(context, photoIndex, count, o, 34);
}

bool CreateScene35(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    return CreateRoomScene(context, photoIndex, count, o, 35);
}

bool CreateScene36(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    return CreateRoomScene(context, photoIndex, count, o, 36);
}

bool CreateScene37(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    return CreateRoomScene(context, photoIndex, count, o, 37);
}
