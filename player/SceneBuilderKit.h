#pragma once
// The steps the scene builders share: the photo range, material checks, the
// background and frame layers, photo layers and their sizes, keyframes, masks
// and the claim of a photo's own slide.
#include "player/SceneBuilders.h"

#include <QSize>
#include <QString>

#include <initializer_list>

// The photo range of a builder: false when the scene starts past the last
// photo; otherwise count is clipped to the photos that are left.
bool ClipPhotoRange(const TSceneContext& context, int photoIndex, int& count);
// CheckMaterial on each name in order, stopping at the first missing one.
bool CheckMaterials(TSceneContext& context, std::initializer_list<const char*> names);

// Writes the keyframes of a layer; they loop.
void SetKeys(TSprinkleRcd& r, std::initializer_list<TKey> keys);
// A packed custom position in thousandths of the window.
std::int32_t Custom(int x, int y);
// value x 1000, rounded half to even.
int Thousandths(long double value);

// A material layer of a scene (layer ID 3), shown over the whole run; null
// when the layer table is full (the scene is then rolled back).
TSprinkleRcd* AddSceneLayer(TSceneContext& context, const char* material, int show, int hide, const char* remark);
// A layer of a file given by its full path, time values 1000; null when the
// layer table is full.
TSprinkleRcd* AddFileLayer(TSceneContext& context, const QString& fileName, int show, int hide,
                           const QString& remark);
// A layer of album photo index ("pho" + index), time values 1000, remark
// "Photo " + (index + 1) unless one is given; null when the table is full.
TSprinkleRcd* AddPhotoLayer(TSceneContext& context, int photo, int show, int hide, const QString& remark = {});

// The background (remark "Background", AutoZoomEx 1) and the frame (remark
// "Frame", AutoZoomEx 1, layer ID 5) over the scene when their files exist;
// background, when given, receives the background's layer number (0 without
// one). False when the layer table is full.
bool AddBackgroundAndFrame(TSceneContext& context, const QString& bkPic, const QString& frame, int show, int hide,
                           int* background = nullptr);

// AddBackgroundAndFrame with the option's background and frame over the run of
// count photos from first: from the first photo's entry to the last one's
// leaving.
bool AddRunBackgroundAndFrame(TSceneContext& context, const TSceneOption& o, int first, int count,
                              int* background = nullptr);

// The pixel size of album photo index.
QSize PhotoPixelSize(const TSceneContext& context, int photo);
// The window fractions (ScaleX, ScaleY) that keep the photo's aspect with its
// limiting side s of the window.
std::pair<float, float> FitScales(const TSceneContext& context, QSize photo, long double s);
// Sizes a photo layer by fit s (ScaleByWindow 1).
void FitPhoto(TSceneContext& context, TSprinkleRcd& r, QSize photo, long double s);
// Sizes a photo layer so that its limiting side is pixels long.
void FitPhotoPixels(TSceneContext& context, TSprinkleRcd& r, QSize photo, int pixels);
// Sizes a photo layer by width fit w with the height capped at cap.
void WidthFitPhoto(TSceneContext& context, TSprinkleRcd& r, QSize photo, long double w, long double cap);

// Gives the layer the mask file (a full path): UseMask 1, MaskFile, MaskSize.
// A path longer than the field is refused (false, ErrorText, message).
bool SetLayerMask(TSceneContext& context, TSprinkleRcd& r, const QString& maskFile);
// SetLayerMask with the mask material named material ("Mask\\Antialiasing.bmp").
bool SetMaterialMask(TSceneContext& context, TSprinkleRcd& r, const char* material);

// The list picture index of the mask named name in the program's mask
// catalogue (after the photos' own pictures and the "No mask" row), compared
// without case; 0 when there is none.
int MaskImageIndex(const TEnhancedDocument& document, const QString& programFolder, const QString& name);
// The photo's own slide never shows: mask "Hidden", timing locked.
void HideSlide(TSceneContext& context, int photo);
// The playback row of the photo: duration, appear and hide durations.
void SetDurations(TSceneContext& context, int photo, const char* duration, const char* show, const char* hide);
