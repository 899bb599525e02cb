/*
 * Fills the album document with the layers of scenes 19, 20 and 32 to 37. A creator clips the run
 * to the photos that are left, adds its layers and claims the photos it uses, so that their own
 * slides stay hidden and their playback rows carry the scene's times. Only at the end is
 * photoIndex moved past them. False means a missing material or a refused mask; true is also
 * returned when no photo is left or the layer table is full, with photoIndex unchanged. Scenes 32
 * and 33 share CreateFrameScene, 34 to 37 CreateRoomScene, both driven by constant tables.
 */
#include "player/SceneBuilders19to37.h"

#include "enhanced/EnhancedTables.h"
#include "enhanced/WizardHelpers.h"
#include "player/SceneBuilderKit.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

// Fits a w x h photo into the window with its aspect kept: f is the width fraction wanted, t the
// tallest height fraction accepted, c the one used instead when t is passed. Scale is in fractions
// of the window, Zoom in factors of the photo's own pixels. box is left untouched when false is
// returned.
bool PhotoBox(int w, int h, int winW, int winH, double f, double t, double c, TPhotoBox& box)
{
    if (w <= 0 || h <= 0 || winW <= 0 || winH <= 0)
        return false;
    const double W = w, H = h, ww = winW, wh = winH;
    if (H / wh > W / ww) {
        // For a photo taller in proportion than the window, f is taken of the height-to-width
        // ratio. A 600 x 800 photo with f 0.7 gives 0.7 x 800 / 600 = 0.933, which a t of 0.96
        // lets stand; with t and c both 0.9 it becomes 0.9.
        double s = f * H / W;
        if (s > t)
            s = c;
        box.ScaleY = s;
        // The width follows from the height: in an 800 x 600 window 0.933 gives 0.75 x 0.933 /
        // 1.333 = 0.525, so 420 x 560 pixels, still 3:4.
        box.ScaleX = (W / H) * s / (ww / wh);
    } else {
        // Here the width limits, so the height fraction cannot exceed f and t and c play no part.
        // A 1600 x 900 photo with f 0.7 in an 800 x 600 window gets 0.7 and 0.525, that is 560 x
        // 315 pixels.
        box.ScaleX = f;
        box.ScaleY = (H / W) * f / (wh / ww);
    }
    box.ZoomX = ww * box.ScaleX / W;
    box.ZoomY = wh * box.ScaleY / H;
    return true;
}

// Chooses between the landscape and the portrait room file: 1 and 2 force one, any other choice
// goes by the majority of the run.
bool RoomSceneLandscape(int choice, int landscapePhotos, int runPhotos)
{
    if (choice == 1)
        return true;
    if (choice == 2)
        return false;
    // A tie goes to portrait: 2 landscape photos of 4 give 2 > 2, which is false.
    return landscapePhotos > runPhotos - landscapePhotos;
}

// Shares 66 seconds among n photos. The 2 seconds taken off per photo are the "1 s" duration and
// "1 s" hide time that CreateRoomScene writes beside the appear time, so those strings and this
// sum must change together.
TRoomDurations RoomSceneDurations(int n)
{
    if (n <= 0)
        return {};
    const int d = (66 - 2 * n) / n;
    // The last photo takes what the whole-number division left over. For n = 7, d = 52 / 7 = 7 and
    // the last gets 7 + 66 - 63 = 10: six photos of 9 seconds and one of 12 make 66.
    return {d, d + 66 - (d + 2) * n};
}

namespace {

QSize PhotoSize(const TSceneContext& context, int photo)
{
    // Without a size callback the result is an invalid QSize of -1 x -1, which PhotoBox refuses
    // and Landscape counts as portrait.
    return context.Media.PhotoSize ? context.Media.PhotoSize(photo) : QSize();
}

bool Landscape(const TSceneContext& context, int photo)
{
    const QSize size = PhotoSize(context, photo);
    // Strictly wider than high: a square photo counts as portrait.
    return size.height() < size.width();
}

QString PhotoCaption(int photo)
{
    return QStringLiteral("Photo %1").arg(photo + 1);
}

// The layer name uses the index from 0 while the caption counts from 1, so "pho0" is captioned
// "Photo 1".
QString PhotoLayerName(int photo)
{
    return QStringLiteral("pho%1").arg(photo);
}

// Takes photo over for the scene: its playback row gets the scene's times,
// its own slide the mask "Hidden", and its timing is locked.
void ClaimPhoto(TSceneContext& context, int photo, const char* duration, const char* appear, const char* hide)
{
    TEnhancedDocument& doc = context.Document;
    if (photo < 0 || photo >= doc.PhotoCount())
        return;
    TPlaybackRow& row = doc.LV1[static_cast<std::size_t>(photo)];
    row.Duration = QString::fromLatin1(duration);
    row.ShowTM = QString::fromLatin1(appear);
    row.HideTM = QString::fromLatin1(hide);
    // The mask table may be shorter than the photo list; the row's times and the lock are set even
    // then.
    if (static_cast<std::size_t>(photo) < doc.LV3.size()) {
        TMaskRow& mask = doc.LV3[static_cast<std::size_t>(photo)];
        mask.Mask = QStringLiteral("Hidden");
        // MaskImage has to be looked up anew whenever Mask changes, since the two fields name the
        // same mask.
        mask.MaskImage = GetMaskIndex(context.MaterialRoot(), doc.PhotoCount(), mask.Mask);
    }
    doc.SetPhotoLock(photo, true);
}

// Replaces only the appear time of a row. It must run after ClaimPhoto for the same photo, which
// would overwrite it.
void SetAppearDuration(TSceneContext& context, int photo, int seconds)
{
    if (photo >= 0 && photo < context.Document.PhotoCount())
        context.Document.LV1[static_cast<std::size_t>(photo)].ShowTM = QStringLiteral("%1 s").arg(seconds);
}

// A photo layer sized by its photo box (left at its natural size when the
// photo has no size).
void ApplyPhotoBox(TSceneContext& context, TSprinkleRcd& r, int photo, double f, double t, double c)
{
    const QSize size = PhotoSize(context, photo);
    TPhotoBox box;
    if (!PhotoBox(size.width(), size.height(), context.SceneWindowWidth(), context.SceneWindowHeight(), f, t, c, box))
        return;
    r.ScaleX = static_cast<float>(box.ScaleX);
    r.ScaleY = static_cast<float>(box.ScaleY);
    // Set only together with the box, so a photo without a size keeps its earlier scaling mode
    // too.
    r.ScaleByWindow = 1;
    r.ZoomX = static_cast<float>(box.ZoomX);
    r.ZoomY = static_cast<float>(box.ZoomY);
}

// A layer of a 3D scene file showing the album photos given by slot.
void SetScenePhotos(TSprinkleRcd& r, int firstSlotPhoto, int slotCount, bool samePhoto)
{
    r.LayerID = 3;
    r.PosZ = 0;
    // The flags of all slots are cleared first, so that slots past slotCount do not keep an
    // earlier photo; their IDs are left as they are.
    std::fill(std::begin(r._3DPhotoSet), std::end(r._3DPhotoSet), std::uint8_t{0});
    std::fill(std::begin(r.TextReSet), std::end(r.TextReSet), std::uint8_t{0});
    for (int i = 0; i < slotCount && i < Scene3DPhotoSlots; ++i) {
        // With samePhoto every used slot shows the one photo; otherwise slot i shows
        // firstSlotPhoto + i, and the caller must have clipped the run to existing photos.
        r._3DPhotoID[i] = samePhoto ? firstSlotPhoto : firstSlotPhoto + i;
        r._3DPhotoSet[i] = 1;
    }
}

// Stops at the first missing name, so the order of names decides which one is reported.
bool CheckAll(TSceneContext& context, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!CheckMaterial(context, QString::fromLatin1(name)))
            return false;
    return true;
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
    // Duration, appear and hide time, in the order ClaimPhoto takes them.
    const char* Rows[3];
};

// Adds one 3D layer per photo, its file chosen by the photo's orientation and by the option for
// full photos.
bool CreateFrameScene(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o,
                      const TFrameScene& scene)
{
    if (!ClipPhotoRange(context, photoIndex, count))
        return true;
    // The files the photos will use must all be there: a layer of a missing
    // scene file would play as nothing.
    if (!CheckAll(context, {scene.Landscape, scene.Portrait}))
        return false;
    const bool full = o.Set2Checked != 0;
    if ((full || scene.CheckFull) && !CheckAll(context, {scene.LandscapeFull, scene.Portrait34Full}))
        return false;
    if (!AddRunBackgroundAndFrame(context, o, photoIndex, count))
        return true;
    for (int k = photoIndex; k < photoIndex + count; ++k) {
        const bool landscape = Landscape(context, k);
        const char* file = landscape ? (full ? scene.LandscapeFull : scene.Landscape)
                                     : (full ? scene.Portrait34Full : scene.Portrait);
        const int layer = context.AddMediaLayer(context.Material(QString::fromLatin1(file)), PhotoAppearTiming(k), 1,
                                                PhotoDisappearTiming(k), 10, PhotoCaption(k));
        // The table is full: the photos already handled stay claimed here, but photoIndex is not
        // advanced.
        if (layer == 0)
            return true;
        TSprinkleRcd& r = context.Document.Sprinkles(layer);
        // A frame file may have several slots, 3 in scene 33; all of them show the same photo.
        SetScenePhotos(r, k, scene.Slots, true);
        r.ShowEffTM = 100;
        r.HideEffTM = scene.HideEffTM;
        ClaimPhoto(context, k, scene.Rows[0], scene.Rows[1], scene.Rows[2]);
    }
    photoIndex += count;
    return true;
}

// Scenes 34 to 37: one 3D file shows the whole run, one photo a slot.
struct TRoomScene {
    int Scene;
    std::array<const char*, 4> Files;   // 4:3, 4:3 full, 3:4, 3:4 full
    int LastAppearSeconds;              // 0: the small room's 66-second plan
    bool LandscapeChecksFirst;          // the order the missing-material message follows
};

// Adds a single 3D layer that lasts from the first photo's appearing to the last one's leaving,
// and spreads the playing time over the rows of the photos it shows.
bool CreateRoomScene(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o,
                     const TRoomScene& scene)
{
    if (!ClipPhotoRange(context, photoIndex, count))
        return true;
    // One file has a fixed number of slots. The clipped count also decides how far photoIndex
    // moves, so photos that did not fit stay unused for a later scene.
    count = std::min(count, Scene3DPhotoSlots);
    const auto& f = scene.Files;
    bool full = o.Set2Checked != 0;
    if (scene.Scene == 34) {
        // Scene 34 needs all four files, even when the full variants are not chosen. The other
        // room scenes need only the two plain ones.
        if (!CheckAll(context, {f[2], f[0], f[3], f[1]}))
            return false;
    } else {
        if (!(scene.LandscapeChecksFirst ? CheckAll(context, {f[0], f[2]}) : CheckAll(context, {f[2], f[0]})))
            return false;
        // Without the full variants the scene still plays, with cut photos.
        for (const char* name : {f[3], f[1]})
            if (!QFileInfo::exists(context.Material(QString::fromLatin1(name))))
                full = false;
    }
    int landscape = 0;
    for (int k = photoIndex; k < photoIndex + count; ++k)
        landscape += Landscape(context, k) ? 1 : 0;
    const bool wide = RoomSceneLandscape(o.Set1Value, landscape, count);
    // The index follows the order of Files: landscape full is 0 + 1, plain portrait 2 + 0.
    const char* file = f[(wide ? 0 : 2) + (full ? 1 : 0)];

    const int last = photoIndex + count - 1;
    const int layer = context.AddMediaLayer(context.Material(QString::fromLatin1(file)), PhotoAppearTiming(photoIndex),
                                            1000, PhotoDisappearTiming(last), 1000,
                                            QStringLiteral("Photo %1-%2").arg(photoIndex + 1).arg(last + 1));
    if (layer == 0)
        return true;
    TSprinkleRcd& r = context.Document.Sprinkles(layer);
    SetScenePhotos(r, photoIndex, count, false);
    r.ShowEffTM = 1000;
    r.HideEffTM = 1000;

    if (scene.LastAppearSeconds == 0) {
        const TRoomDurations d = RoomSceneDurations(count);
        // Kept in a named variable because ClaimPhoto gets a bare pointer into it, which must stay
        // valid through the loop.
        const QByteArray each = QByteArray::number(d.Each) + " s";
        for (int k = photoIndex; k <= last; ++k)
            ClaimPhoto(context, k, "1 s", each.constData(), "1 s");
        SetAppearDuration(context, last, d.Last);
    } else {
        // A row adds up to 5 seconds and the last one has a longer appear time: four photos in
        // scene 35 make 3 x 5 + 3 + 20 + 1 = 39 seconds.
        for (int k = photoIndex; k <= last; ++k)
            ClaimPhoto(context, k, "3 s", "1 s", "1 s");
        SetAppearDuration(context, last, scene.LastAppearSeconds);
    }
    photoIndex += count;
    return true;
}

// Looks up the scene's table entry. The entries must stay in scene order without gaps, since scene
// - 34 is the index, and scene must be 34 to 37.
bool CreateRoomScene(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o, int scene)
{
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
    if (!ClipPhotoRange(context, photoIndex, count))
        return true;
    if (!AddRunBackgroundAndFrame(context, o, photoIndex, count))
        return true;
    // One option steers both the thumbnail's corner and the effect number by which the large photo
    // appears.
    const bool lowerLeft = o.Set1Value == 0;
    for (int k = photoIndex; k < photoIndex + count; ++k) {
        const int thumb = context.AddMediaLayer(PhotoLayerName(k), PhotoAppearTiming(k), 1000, PhotoDisappearTiming(k),
                                                1000, PhotoCaption(k) + QStringLiteral(" Thumbnail"));
        if (thumb == 0)
            return true;
        TSprinkleRcd& t = context.Document.Sprinkles(thumb);
        t.LayerID = 4;
        // A 3:4 photo in a 4:3 window gets height 0.2 x 4 / 3 = 0.267; a 1:2 photo would get 0.4
        // and is held at 0.36.
        ApplyPhotoBox(context, t, k, 0.2, 0.36, 0.36);
        t.PosX = lowerLeft ? PosBottomLeft : PosBottomRight;
        t.ShowEffTM = 1500;
        t.HideEffTM = 1500;
        t.Alpha = 80;

        const int large = context.AddMediaLayer(PhotoLayerName(k), PhotoAppearTiming(k), 1000, PhotoDisappearTiming(k),
                                                1000, PhotoCaption(k));
        if (large == 0)
            return true;
        TSprinkleRcd& r = context.Document.Sprinkles(large);
        r.LayerID = 3;
        // The limit 0.96 and its replacement 0.9 differ on purpose of the rule in PhotoBox: a
        // height of 0.95 stays, one of 0.97 drops to 0.9.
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
        ClaimPhoto(context, k, "3 s", "1.5 s", "1.5 s");
    }
    photoIndex += count;
    return true;
}

// Scene 20: photos come in from near, tilted left and right in turn, and turn
// back by twice their tilt while they stay.
bool CreateScene20(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o)
{
    if (!ClipPhotoRange(context, photoIndex, count))
        return true;
    if (!AddRunBackgroundAndFrame(context, o, photoIndex, count))
        return true;
    TSceneRandom& random = context.Random;
    for (int c = 0; c < count; ++c) {
        const int k = photoIndex + c;
        const int layer = context.AddMediaLayer(PhotoLayerName(k), PhotoAppearTiming(k), 1000, PhotoDisappearTiming(k),
                                                1000, PhotoCaption(k));
        if (layer == 0)
            return true;
        TSprinkleRcd& r = context.Document.Sprinkles(layer);
        r.LayerID = 3;
        r.PosX = PosCentre;
        ApplyPhotoBox(context, r, k, 0.7, 0.9, 0.9);
        // The tilt never ends up below 3, so that it stays visible. A first draw of 2 is drawn
        // again: a second draw of 9 is used as it is, a second draw of 1 becomes 6.
        int tilt = random.Random(15);
        if (tilt < 3) {
            tilt = random.Random(16);
            if (tilt < 3)
                tilt = 6;
        }
        // The sign goes by the place in the run, not by the album index, so the first photo of a
        // run always has the positive tilt.
        r.ZRc = c % 2 == 1 ? -tilt : tilt;
        r.ShowWithZ2 = 1;
        r.ShowEff = random.Random(9) + 1;
        r.ShowWithZRc = 1;
        r.HideWithZRc = 1;
        r.HideEff = random.Random(9) + 1;
        r.HideWithZ1 = 1;
        // The key copies the layer's tilt, zoom and scale, so it has to come after ApplyPhotoBox
        // and the line that sets ZRc. A tilt of 9 gives a key value of -18.
        SetKey(r.State[0], {3000, 100, 0, 0, -2 * r.ZRc, r.ZoomX, r.ZoomY, PosCentre, 0, 1, r.ScaleX, r.ScaleY});
        r.StateCount = 1;
        // Unlike a full layer table, a mask that cannot be set makes the scene fail, and this
        // photo is not claimed.
        if (!SetMaterialMask(context, r, "Mask\\Antialiasing.bmp"))
            return false;
        ClaimPhoto(context, k, "3 s", "1 s", "1 s");
    }
    photoIndex += count;
    return true;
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
