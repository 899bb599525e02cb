#pragma once
// The steps the scene builders share: the photo range, material checks, the
// background and frame layers, photo layers and their sizes, keyframes, masks
// and the claim of a photo's own slide.
#include "enhanced/EnhancedTables.h"
#include "scenes/SceneBuilders.h"

#include <QSize>
#include <QString>

#include <functional>
#include <initializer_list>

// The photos a scene claims: album photos First .. First + Count - 1.
struct TSceneRun {
    int First = 0;
    int Count = 0;
    int Background = 0;   // the layer number of the run's background; 0 without one
    int Last() const { return First + Count - 1; }
    int Show() const { return PhotoAppearTiming(First); }      // the first photo appears
    int Hide() const { return PhotoDisappearTiming(Last()); }  // the last photo disappears
};

// The texts a claimed photo's playback row gets: duration, appear and hide
// durations.
struct TPlaybackTexts {
    const char* Duration = nullptr;
    const char* Show = nullptr;
    const char* Hide = nullptr;
};

// How a builder's run opens and closes.
struct TRunSteps {
    // Run after the photo range is clipped and before any layer: material
    // checks, files made beforehand. False stops the scene.
    std::function<bool(const TSceneRun&)> Prepare;
    // The option's background and frame over the run, before the body.
    enum class TLayers { BackgroundAndFrame, Background, None } Layers = TLayers::BackgroundAndFrame;
    // Each photo of the run is claimed with Each (its slide hidden unless
    // KeepSlides), the run's last photo with Last where that is set. Without
    // Each the body claims its photos itself.
    TPlaybackTexts Each;
    TPlaybackTexts Last;
    bool KeepSlides = false;
    // Run last, after the claims: the rows a scene sets apart.
    std::function<void(const TSceneRun&)> Finish;
};

// Runs a builder over count photos from photoIndex. A run starting past the
// last photo adds nothing; otherwise count is clipped to the photos that are
// left, Prepare runs, the background and frame (as Layers says) are added, then body, then the
// photos are claimed, Finish runs and photoIndex moves past the run. False (from Prepare or
// body) stops the scene with its message shown; a full layer table stops it
// too, marked on the context (the body may then simply return true).
bool RunScene(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o, const TRunSteps& steps,
              const std::function<bool(TSceneRun&)>& body);

// RunScene for a scene of material layers only: the material is checked
// first; no background or frame is added and no photo is claimed.
bool RunMaterialScene(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o,
                      std::initializer_list<const char*> materials, const std::function<bool(TSceneRun&)>& body);
// A material layer of a scene over the whole run (AddSceneLayer).
TSprinkleRcd* AddRunLayer(TSceneContext& context, const TSceneRun& run, const char* material, const char* remark);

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

// The photo's own slide never shows: mask "Hidden" with the picture the
// wizard's mask chooser gives it, timing locked.
void HideSlide(TSceneContext& context, int photo);
// The playback row of the photo: duration, appear and hide durations.
void SetDurations(TSceneContext& context, int photo, const char* duration, const char* show, const char* hide);
void SetDurations(TSceneContext& context, int photo, const TPlaybackTexts& texts);
// Takes the photo over for the scene: its playback row, its slide hidden.
void ClaimPhoto(TSceneContext& context, int photo, const TPlaybackTexts& texts);
