#pragma once
// Builders of the photo-box scenes (19, 20), the 3D frame scenes (32, 33) and
// the room and rotating-wall scenes (34 to 37). Each has the shape of a
// TSceneBuilder: it takes the next run of photos from photoIndex, writes its
// layers and claims its photos, and moves photoIndex past the run. A false
// result means the scene stopped (a missing material, a path too long for its
// field); BuildScene then puts the document back.
#include "scenes/SceneBuilders.h"

bool CreateScene19(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene20(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene32(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene33(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene34(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene35(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene36(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);
bool CreateScene37(TSceneContext& context, int& photoIndex, int count, const TSceneOption& option);

// The size of a photo layer in window fractions and its zoom factors, for a
// photo of w x h pixels in a window of winW x winH: the photo keeps its
// aspect; a landscape photo is f of the window wide; a portrait photo is f x
// h / w of the window high, or c when that passes t.
struct TPhotoBox {
    double ScaleX = 0, ScaleY = 0;
    double ZoomX = 0, ZoomY = 0;
};
// False (box untouched) for a photo or window without a size.
bool PhotoBox(int w, int h, int winW, int winH, double f, double t, double c, TPhotoBox& box);

// The frame orientation of the room and rotating scenes: choice 1 "4:3", 2
// "3:4"; any other ("Auto") takes 4:3 when more photos of the run are
// landscape than not, 3:4 otherwise (ties included).
bool RoomSceneLandscape(int choice, int landscapePhotos, int runPhotos);

// The appear durations, in whole seconds, of a run of n photos in the small
// room: every photo d = (66 - 2n) div n, the last one what makes the run last
// 66 s with a second to appear and one to hide each.
struct TRoomDurations {
    int Each = 0;
    int Last = 0;
};
TRoomDurations RoomSceneDurations(int n);

// The 3D scene record has this many photo slots.
inline constexpr int Scene3DPhotoSlots = 16;
