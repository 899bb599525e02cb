#pragma once
// The presentation engine: one object per GL target. It binds to the target
// (InitRender), owns four scene layers at fixed depths (background, photo,
// middle, top) with the photo planes, and draws one complete frame each time
// its owner asks (RenderFrame), back to front, with the optional frame
// callback that reads the finished frame.
//
// Order every owner follows: create the engine and assign its events;
// InitRender on the target; configure by calls and by writing fields
// (photo area, clear colour, background, stereo); drive RenderFrame and the
// photo operations from one timer; FreeRender; destroy. The target must
// outlive the binding.
//
// Every operation that issues GL calls makes the target's context current for
// its own duration (GlCurrentGuard) and puts back whatever was current before,
// so an engine never leaves another target without its context. All of them
// run on the thread that owns the target; on any other thread they fail
// without touching GL.
//
// Positions and sizes from owners are output pixels (x to the right, y
// downwards, a position being a top-left corner); each layer is D scene units
// high (its depth) and D x RenderWidth / RenderHeight wide, y upwards from its
// centre. The pixel mappings below convert between the two.
#include "gl/AnimatedPrimitives.h"
#include "gl/EffectPose.h"
#include "gl/EffectTable.h"
#include "gl/GlContextSetup.h"
#include "gl/GlHelpers.h"
#include "gl/GlTarget.h"
#include "gl/HiddenPlaneParts.h"
#include "gl/PhotoDecodeJob.h"
#include "gl/PlayClock.h"
#include "gl/Sprinkles.h"
#include "gl/TextPlanes.h"
#include "gl/TextureCache.h"
#include "gl/kdOpenGLPlot.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class Bitmap;
class JpegImage;
class TqzBackgroundLayer;
class TqzGifFrames;
class TqzSceneState;
struct TqzFloatingState;
class TqzGL3DObjectList;
class TqzSlideClass;
class TqzVideoSprinkles;
struct TVideoSprinkleRcd;

// Depth of each layer; with the camera shift below, a layer shows exactly as
// many scene units high as its depth.
constexpr float BackgroundLayerDepth = -100.0f;
constexpr float PhotoLayerDepth = -50.0f;
constexpr float MiddleLayerDepth = -20.0f;
constexpr float TopLayerDepth = -6.0f;
// Translation along z before each layer is drawn under the 45-degree view.
constexpr float BackgroundCameraShift = -20.706078f;
constexpr float PhotoCameraShift = -10.353039f;
constexpr float MiddleCameraShift = -4.1412153f;
constexpr float TopCameraShift = -1.2423646f;
// Visible height in scene units of the layers that owners place things in.
constexpr float PhotoLayerUnits = 50.0f;
constexpr float MiddleLayerUnits = 20.0f;
constexpr float TopLayerUnits = 6.0f;

// Sub-layers of the middle layer (embellishments are stacked in them).
constexpr int MiddleSubLayerCount = 10;
// Piece planes of the piece effects: each display slot has its own half.
constexpr int EffectPartCount = 100;
constexpr int EffectPartsPerSlot = EffectPartCount / 2;
// Colour channels of the gradient background that drift: red, green and blue
// of each of the four corners.
constexpr int BackDriftChannelCount = 12;

using TFrameCallback = std::function<void()>;
using TPicLoadedEvent = std::function<void(TqzSlideClass* sender)>;
using TPicHidingEvent = std::function<void(Tqz3DRect* plane)>;
// A photo slot of a 3D scene file asks for a photo: fill dest with the owner's
// photo of photoIndex (which the handler may change); aspect and the three
// flags describe the slot.
using TMVGetPhotoEvent =
    std::function<void(TqzSlideClass* sender, int& photoIndex, Bitmap& dest, float aspect, bool fit, bool paren,
                       bool brace)>;

// One frame of the drifting gradient: colours[corner] are the four corners'
// RGBA (alpha untouched), rates the 12 steps (red, green, blue of corner 0,
// then corners 1, 2, 3). A channel at or above 1 gets a new step of
// -random(20)/1000, then a channel at or below 0 a new step of
// +random(20)/1000; every channel then moves by its step. random(n) gives
// 0..n-1; the process's generator when none is given.
void DriftCornerColors(std::array<TRgba, 4>& colors, std::array<float, BackDriftChannelCount>& rates,
                       const std::function<int(int)>& random = {});

// The integer part (toward zero) of x + 0.5; values beyond the 64-bit range
// are held at its ends, NaN gives 0.
std::int64_t AddHalfTrunc(long double x);

// A fresh temporary file for media the engine unpacks: "~tmp" + n + ext in the
// program's private temporary folder, n the first of 0..1000 whose name is
// free; the file is created (empty, exclusively) so the name stays ours. When
// all 1001 names are taken, those of ~tmp0 .. ~tmp600 that this process made
// are deleted and the first free name is used: every running copy of the
// program shares the folder, and another copy's files are never deleted. ""
// when ext could leave the folder (a path separator) or no file can be made.
QString MakeSysTempFileName(const QString& ext);

class TqzSlideClass {
public:
    // clock: the play clock that times the frame and every animation of the
    // layers; the process's clock when nullptr.
    explicit TqzSlideClass(TqzPlayClock* clock = nullptr);
    // Releases the binding (FreeRender) when it is still held.
    ~TqzSlideClass();
    TqzSlideClass(const TqzSlideClass&) = delete;
    TqzSlideClass& operator=(const TqzSlideClass&) = delete;

    // --- Binding ---

    // Binds the engine to target, at the target's size: sets up the view,
    // reads the driver's limits, builds the four layers, the photo planes and
    // the GL routines' state. A binding still held is released first. False
    // with ErrorText, Disabled set and nothing left behind when the target is
    // not valid, belongs to another thread, cannot be made current or anything
    // cannot be built. fullScreen is kept for the owner; isBitmapDC marks a
    // bitmap-like target (the layers then draw their last graphic twice).
    bool InitRender(GlTarget& target, bool fullScreen = false, bool isBitmapDC = false);
    // Releases everything InitRender and the features built (layers with their
    // graphics and textures, the routines' textures) and drops the target.
    // Disabled from then on. Safe to call again, or without a binding. False
    // (with ErrorText, the binding kept) when called on another thread than
    // the one that bound the engine: nothing can be released safely there.
    bool FreeRender();
    // True between a successful InitRender and FreeRender.
    bool IsBound() const { return Target != nullptr; }

    // Texture quality of the whole process: level 0 fastest hint, nearest
    // filters; 1 nicest hint, nearest magnification, linear minification;
    // 2 nicest hint, linear filters. Other levels change nothing. Filters apply
    // to textures made afterwards; the hint at the next InitRender.
    static void SetTextureQuality(int level);

    TqzPlayClock& Clock() { return *clock_; }

    // --- Frame ---

    // Draws one frame: clear to ClearColor, the background (with the colour
    // drift and the background style), the photo planes' effects, the stage or
    // the photo layer, the middle and the top layer, the opening scene, the
    // afterimage and the stereo passes; then callback (when given; its
    // exceptions are ignored) while the finished frame can still be read from
    // the target, and the target presents it. Does nothing while Disabled or
    // unbound, or on another thread.
    void RenderFrame(const TFrameCallback& callback = {});
    // Drifts the gradient background's corner colours by one frame: only for
    // BackType 2 with the background layer visible and the gradient plane
    // (BackPlanes[0]) present.
    void DriftBackgroundColors();

    // --- Pixel mappings (output pixels to scene units) ---

    // Size: x / RenderWidth x (RenderWidth / RenderHeight x 20), y / RenderHeight x 20.
    void PixelSizeToMiddle(int x, int y, float& sx, float& sy) const;
    // A pixel to a position: with fx = x / RenderWidth, fy = y / RenderHeight,
    // SW x fx - SW / 2, SH x fy - SH / 2, SW x SH being the whole output's size
    // in units. y is not flipped.
    void PixelToMiddle(int x, int y, float& sx, float& sy) const;
    // The same for the top layer (6 units high).
    void PixelSizeToTop(int x, int y, float& sx, float& sy) const;
    void PixelToTop(int x, int y, float& sx, float& sy) const;
    // A photo's size in units of the photo layer (50 high), from the output
    // size captured when the photo was prepared (SnapRenderWidth/Height).
    void PhotoSizeToScene(int w, int h, float& sx, float& sy) const;
    // Every mapping gives 0 while the output size it reads is not positive.

    // --- Steps that feature units fill in ---
    // Called by the frame and by FreeRender; each does nothing until its
    // feature is built.

    // Video embellishments fetch their frames for the current play time.
    void UpdateVideoSprinkles();
    // Runs the show or hide effect of a photo slot plane for this frame.
    void UpdatePicEffect(Tqz3DRect* plane);
    // Scene types 1 to 3: the cube scene of that type.
    void DrawSceneBackground(int sceneType);
    // Scene types 4 to 12: the stage style of the type (7, 8, 9, 11, 12 on a
    // 5000 ms cycle; 10 with the routine of 9, its cycle and scene type 0).
    void DrawStageStyle(int sceneType);
    // The playing 3D-scene embellishments of middle sub-layers
    // fromLayer..toLayer, in array order, each over everything before it.
    void DrawSceneSprinkles(int fromLayer, int toLayer);
    // The middle layer's after-sub-layer handler.
    void SceneSprinkleLayerHook(Tkd3DScene* sender, int layer);
    // The opening scene over the frame (while the owner sets
    // OpeningScenePlaying).
    void DrawOpeningScene();
    // Packed stereo: copy each eye's frame and draw both into the frame.
    void GrabLeftView();
    void GrabRightView();
    void DrawSideBySide();
    void DrawOverUnder();
    // Released by FreeRender.
    void FreeVideoSprinkles();
    // Frees every scene embellishment and the opening scene with their GL
    // resources.
    void ReleaseSceneTextures();
    // The 3D-scene embellishments of a key: placed and started, faded out,
    // and freed (only those no longer playing unless force) with the key's
    // other graphics.
    void ShowSceneSprinkles(int key, int targetX, int targetY, int rotX, int rotY, int rotZ, int subLayer,
                            int duration);
    void HideSceneSprinkles(int key, int duration);
    void RemoveSceneSprinkles(int key, bool force);

    // --- 3D scene embellishments and the opening scene ---
    // Before a scene is created the owner writes the 16 photo choices of its
    // record into ChosenPhotoFlags and ChosenPhotoIndex.

    // A scene embellishment from a ".qz3ds" file in the first free slot of
    // SceneSprinkles (the array grows when none is free), under key, its
    // light's alpha scaled by alpha / 255. It stays not playing until the
    // owner shows it. A file that does not load leaves nothing behind.
    void CreateSceneSprinkle(const QString& fileName, int key, std::uint8_t alpha);
    // The first scene embellishment with the key; nullptr when none.
    TqzGL3DObjectList* FindSceneSprinkle(int key) const;
    // Replaces the opening scene by the file's (none when it does not load).
    void LoadOpeningScene(const QString& fileName);
    // Plays the opening scene from its start, without fading in.
    void RestartOpeningScene();
    void FreeOpeningScene();
    // The photo provider of every scene player the engine makes: the owner's
    // photo (OnMVGetPhoto) fitted to the slot's aspect, with a white border
    // for "{}" and a clear edge for "()"; a 128 x 128 picture without one.
    void ScenePhotoSlot(TqzGL3DObjectList* sender, int& photoIndex, Bitmap& bitmap, float aspect, bool fit,
                        bool paren, bool brace);

    std::vector<std::unique_ptr<TqzGL3DObjectList>> SceneSprinkles;  // nullptr = free slot
    std::unique_ptr<TqzGL3DObjectList> OpeningScene;
    std::array<bool, 16> ChosenPhotoFlags{};
    std::array<int, 16> ChosenPhotoIndex{};

    // --- Core fields ---

    GlTarget* Target = nullptr;      // the bound target (not owned); nullptr while unbound
    bool FullScreen = false;
    int RenderWidth = 0;             // output size, pixels
    int RenderHeight = 0;
    // The area photos are fitted into; InitRender sets a 50-pixel side margin
    // and a vertical margin of the same proportion, owners overwrite it.
    int PhotoAreaWidth = 0;
    int PhotoAreaHeight = 0;
    std::unique_ptr<Tkd3DScene> PhotoLayer;
    std::unique_ptr<Tkd3DScene> BackgroundLayer;
    std::unique_ptr<Tkd3DScene> MiddleLayer;
    std::unique_ptr<Tkd3DScene> TopLayer;
    bool IsBitmapDC = false;
    // The background layer is played but not drawn while a scene's opaque
    // backdrop or a first middle-layer picture over the whole view hides it
    // (off only to compare frames); BackgroundSkipped tells whether the last
    // frame did so.
    bool SkipHiddenBackground = true;
    bool BackgroundSkipped = false;
    // Middle-layer planes at rest are drawn only where later opaque planes at
    // rest leave them in view (off only to compare frames); PlanesCut counts
    // the planes the last frame drew so.
    bool CutHiddenPlanes = true;
    int PlanesCut = 0;
    // Middle-layer planes lying still are drawn from copies of the view
    // filtered once (off only to compare frames); PlanesCopied counts the
    // planes the last frame drew so.
    bool CopyPlanesAtRest = true;
    int PlanesCopied = 0;
    // With SkipHiddenBackground, background planes at rest make their colour
    // only where the middle layer's opaque planes at rest leave the view (their
    // depth all over); BackgroundPlanesCut counts the planes the last frame
    // drew so.
    int BackgroundPlanesCut = 0;
    bool Disabled = false;           // RenderFrame returns at once while set
    bool InFrame = false;            // true while RenderFrame runs
    std::array<float, 3> ClearColor{0, 0, 0};  // red, green, blue 0..1
    int FrameCounter = 0;            // completed frames since InitRender
    QString RendererName;            // GL_RENDERER
    int MaxTexSize = 0;              // GL_MAX_TEXTURE_SIZE
    // Set by the owner before InitRender when it made a multisampled target;
    // cleared by InitRender when the frame has no samples.
    bool MultisampleRequested = false;
    bool MultisampleSupported = false;  // the driver offers multisample framebuffers
    bool AfterimageOn = false;
    int AfterimageWidth = 0;
    int AfterimageHeight = 0;
    bool OpeningScenePlaying = false;

    TPicLoadedEvent OnPicLoaded;
    TPicHidingEvent OnPicHiding;
    TMVGetPhotoEvent OnMVGetPhoto;

    // Why the last operation failed.
    QString ErrorText;

    // --- Photo planes ---

    // The two display slots (drawn without depth test) and the staging plane,
    // graphics of PhotoLayer; nullptr while unbound.
    std::array<Tqz3DRect*, 2> PhotoSlots{};
    Tqz3DRect* StagingPlane = nullptr;
    // Piece planes of the piece effects (graphics of PhotoLayer when made):
    // the first display slot's pieces from 0, the second's from
    // EffectPartsPerSlot, so two photos running piece effects at once never
    // take each other's pieces.
    std::array<Tqz3DRect*, EffectPartCount> EffectParts{};
    // The poses and piece pools of the display planes, shared by every
    // effect family; it hands out EffectParts as the planes' piece planes.
    std::shared_ptr<TEffectPoseStore> EffectPoses;
    // The output size captured when the last photo was prepared.
    int SnapRenderWidth = 0;
    int SnapRenderHeight = 0;

    // --- Background read by the frame ---

    int BackType = 0;                         // 2: gradient with colour drift
    std::vector<Tqz3DRect*> BackPlanes;       // graphics of BackgroundLayer; [0] the gradient plane
    std::array<TRgba, 4> BackCorners{};       // bottom-left, bottom-right, top-right, top-left
    std::array<float, BackDriftChannelCount> BackDriftRates{};
    std::vector<GLuint> BackTextures;         // [0] holds the background picture's frames
    int SheetWidth = 0;                       // canvas of the background picture, pixels
    int SheetHeight = 0;
    int BackFrameWidth = 0;                   // one frame of it
    int BackFrameHeight = 0;
    int BackStyle = 0;                        // 1..4: the picture drawn as a moving shape

    // --- Background picture and planes (BackgroundLayer.h) ---
    // Owners store a picture through one setter (BackType then reads 5 and
    // nothing on screen changes), set BackType, BackCorners and BackStyle and
    // call SetupBackground, which rebuilds the planes of BackgroundLayer.

    void SetupBackground();
    bool SetBackgroundBitmap(const Bitmap& picture);
    bool SetBackgroundFrames(const Bitmap& sheet, int frameWidth, int frameHeight,
                             const std::vector<std::uint16_t>& delays);
    bool SetBackgroundJPEG(JpegImage& jpeg);
    bool SetBackgroundGIF(const TqzGifFrames& gif, TColor backColor);
    void ReleaseBackgroundTextures();
    // The stored frames, their delays and the tile size.
    TqzBackgroundLayer& Background() { return *background_; }

    // --- Scene and stage ---

    int SceneType = 0;                        // 1..3 cube scenes, 4..12 stage styles
    // The loaded scene or stage (SceneBackground.h); made on first use.
    std::shared_ptr<TqzSceneState> SceneState;
    // The picture atlas of the floating objects (FloatingObjects.h).
    std::shared_ptr<TqzFloatingState> FloatingState;

    // --- Stereo ---

    bool AnaglyphRedCyan = false;
    bool AnaglyphMagentaGreen = false;
    bool AnaglyphYellowBlue = false;
    bool StereoSideBySide = false;
    bool StereoOverUnder = false;
    bool RightEyePass = false;                // only while the right view of a packed frame is drawn
    float EyeOffsetBack = 0;
    float EyeOffsetPhoto = 0;
    float EyeOffsetTop = 0;
    float EyeOffsetMiddle = 0;
    float EyeOffsetStage = 0;
    GLuint StereoTexLeft = 0;
    GLuint StereoTexRight = 0;
    int StereoTexWidth = 0;
    int StereoTexHeight = 0;

    // --- GL routines (afterimage, background shapes, tunnel grid, quadric) ---

    std::unique_ptr<TqzGLRoutines> Routines;

    // --- Photo pipeline ---
    // Owners feed photos in this order: PreparePic with the next photo's JPEG
    // bytes; PicPrepared from their timer until it is true; UploadPic; then
    // ShowNextPic with the photo's effects and times. RenderFrame then plays
    // each display slot through its show, hold and hide phases
    // (UpdatePicEffect). The first photo goes to slot 0, the second to slot 1;
    // from then on each new photo goes to slot 1 while slot 0 takes over the
    // photo that is hiding. All of this runs on the owner's thread; only the
    // decoding and fitting of a photo may run on a worker (async), which
    // shares nothing with the engine until the owner collects its result.

    // Takes a copy of the photo (and of its mask when useMask: 8-bit, one
    // alpha byte a pixel, resampled to the photo's size; a 6 x 6 mask makes
    // the photo fully transparent) with the photo area, output size and the
    // process's photo settings as they are now, and prepares it: at once, or
    // with async on a worker thread. A preparation still running is stopped
    // first. False, with ErrorText, when the engine is not bound.
    bool PreparePic(const QByteArray& photo, const Bitmap* mask = nullptr, bool useMask = false,
                    bool async = false);
    // False from PreparePic until the photo is prepared; collects a finished
    // worker's result (staging it in the photo layer) without waiting.
    bool PicPrepared();
    // Makes the texture of the prepared photo (PreparedTexId), waiting for a
    // worker that is still preparing it. A previous prepared texture that no
    // slot shows is released first. False, with ErrorText, when no texture
    // could be made; nothing is left behind then.
    bool UploadPic();
    // Puts the uploaded photo into a display slot (uploading it first, or
    // preparing it again from the bytes PreparePic kept, when there is no
    // texture yet) with its show and hide effect ids, the four phase times and
    // its zoom (from zoomFrom to zoomTo over zoomTime ms from zoomStart), then
    // fires OnPicLoaded. The piece effects of both slots lay their pieces
    // out anew for the photos the slots show from then on. The last argument
    // has no effect. False, with ErrorText and no slot changed, when there is
    // no photo texture; false as well when both slots are still showing
    // photos (the photo is then not placed, but OnPicLoaded still fires so
    // that the owner goes on).
    bool ShowNextPic(int showEffect, int hideEffect, std::int32_t showStart, std::int32_t showEnd,
                     std::int32_t hideStart, std::int32_t hideEnd, float zoomFrom, std::int32_t zoomStart,
                     std::int32_t zoomTime, float zoomTo, bool flag = true);
    // Copies a photo plane's whole display state to another: frames with their
    // textures and rectangles, rectangles, colours, pose, sizes, visibility and
    // display flags, texture, effect ids, phase times, and the zoom, so that a
    // photo moved to the other slot goes on zooming as it did. The plane's own
    // depth test and layer stay.
    static void CopyPlaneState(const Tqz3DRect& source, Tqz3DRect& dest);

    // Where a photo plane stands at a play time: before ShowStart waiting;
    // until ShowEnd showing; until HideStart holding; up to and including
    // HideEnd hiding; after it gone. Progress is that of the running phase
    // (PhaseProgress: a phase of no length is complete), 0 while waiting and 1
    // while holding or gone. Times compare by their wrapping differences.
    enum class TPicPhase { Waiting, Showing, Holding, Hiding, Gone };
    struct TPicPhaseState {
        TPicPhase Phase = TPicPhase::Waiting;
        float Progress = 0;
    };
    static TPicPhaseState PicPhaseAt(const Tqz3DRect& plane, std::int32_t now);
    // Runs the show or hide effect of a photo plane for one frame
    // (RunPicEffect). An id without a routine (or outside 0..555) shows the plane
    // at rest instead (ShowPlaneAtRest); the slot's phase then decides when it
    // is hidden.
    void RunPhotoEffect(int effectId, std::int32_t start, std::int32_t now, std::int32_t end, Tqz3DRect* plane,
                        bool hide);
    // The rest pose the photo was prepared with: position and angles 0, its
    // base size and texture rectangle, opaque and visible. A plane without a
    // texture stays hidden.
    static void ShowPlaneAtRest(Tqz3DRect* plane);

    // The texture of the last uploaded photo (0 for none) and the photo's part
    // of it (v counted from the bottom).
    GLuint PreparedTexId = 0;
    TTexRect PreparedTexRect;
    // The plane being filled: the staging plane after PreparePic, the slot
    // the photo went to after ShowNextPic.
    Tqz3DRect* TargetPlane = nullptr;
    // The texture and its photo rectangle of each display slot, read by the
    // piece effects.
    std::array<GLuint, 2> PhotoSlotTextures{};
    std::array<TTexRect, 2> PhotoSlotRects{};
    // The photo area captured by the last PreparePic.
    int SnapAreaWidth = 0;
    int SnapAreaHeight = 0;
    // What the last prepared photo turned into (sizes, text, decoding error).
    TPreparedPhotoInfo PreparedPhoto;

    // --- Title, lyric, karaoke and hover-icon planes; photo effect dispatch ---
    // (qzSlideClass_Planes.cpp)

    // The planes of TopLayer (TitlePlane, LyricPlane1, LyricPlane2,
    // CornerIconPlane) with LastLyricText and TextBusy; forgotten when the
    // binding is released.
    TqzTextPlanes TextPlanes;
    // The show and hide effect routines by effect id; the effect units
    // register their routines here.
    TPicEffectDispatcher PicEffects;

    // TopLayer, the output size, PhotoAreaHeight and the top-layer mappings
    // as the planes take them (no layer while unbound).
    TTopLayerView TopLayerView();
    // The plane operations (TextPlanes.h) on this engine's top layer.
    bool ShowTitleBitmap(Bitmap& bitmap, int x, int y);
    void CreateLyricPlanes();
    bool ShowLyricText(const QString& text, const TTextFont& font, int margin, TColor color, int outlineWidth,
                       bool outline);
    bool ShowKLOKLine1(const Bitmap& bitmap, int x, int y);
    bool ShowKLOKLine2(const Bitmap& bitmap, int x, int y);
    void HideKLOKLine1();
    void HideKLOKLine2();
    bool SetCornerIcon(Bitmap& bitmap);
    void MoveCornerIcon(int x, int y);
    // Runs the routine of the effect id for one frame of a photo plane's
    // phase; an id outside 0..555 or a routine not built yet changes nothing.
    TPicEffectResult RunPicEffect(int effectId, std::uint32_t start, std::uint32_t now, std::uint32_t end,
                                  Tqz3DRect* plane, bool hide);

    // --- Embellishments (Sprinkles.cpp, VideoSprinkles.cpp) ---
    // Graphics of MiddleLayer found by the owner's key. Positions and sizes
    // are output pixels, a position the top-left corner of the graphic's box.
    // Operations on a key no graphic carries change nothing. The
    // embellishments go with the binding.

    // Makes count graphics under key from the raw picture fileName
    // (texWidth x texHeight at bytesPerPixel 3 or 4, rows bottom first; a
    // missing or short file gives zeros), a sheet of sheetWidth x sheetHeight
    // at its top left cut into frameCount frames of frameWidth x frameHeight,
    // frame i shown delays[i] ms. kind: 0 plane, 1 spinning plane (spinX, spinY,
    // spinZ degrees a second), 2 box, 3 spinning box, 4 sphere, 5 spinning
    // sphere, any other a plane. A file whose extension is ".qz3ds" in any
    // case makes a 3D-scene embellishment instead. cover sizes the frame to
    // cover the whole output. With hasVideo and an existing videoFile the
    // video plays on the texture (its alpha from mask when given, else
    // alpha). The graphics of the kind's list that carried the key before are
    // set up again the same way. They stay hidden until StartSprinkleShow.
    // False with ErrorText, nothing made, when unbound, for a count outside
    // 1..MaxSprinkleGraphics, a picture size the raw reader refuses, frame
    // sizes or a frame count below 1, fewer delays than frames, or when no
    // texture can be made.
    bool CreateSprinkle(const QString& fileName, int key, int count, int texWidth, int texHeight, int sheetWidth,
                        int sheetHeight, int frameWidth, int frameHeight, int frameCount, int bytesPerPixel,
                        int kind, int blendSrc, int blendDst, bool cover, int spinX, int spinY, int spinZ,
                        int subLayer, const std::vector<std::uint16_t>& delays, const Bitmap* mask, bool hasVideo,
                        const QString& videoFile, std::uint8_t alpha);
    // Shows the key's graphics, moving from (startX, startY) to
    // (targetX, targetY) over duration ms with the appear flags (1 opacity,
    // 8 rotation, 16 position, 32 size; 0 shows them at the target at once),
    // turning into (rotX, rotY, rotZ) degrees from the flipped or given start
    // angles, from far away or close by, in middle sub-layer subLayer.
    void StartSprinkleShow(int key, int startX, int startY, int targetX, int targetY, int flags, int duration,
                           bool flipX, bool flipY, bool flipZ, bool fromFar, bool fromNear, int rotX, int rotY,
                           int rotZ, int startRotX, int startRotY, int startRotZ, int subLayer);
    // Hides them from the next frame on, moving towards (endX, endY) over
    // duration ms with the disappear flags. x0 and y0 have no effect.
    void StartSprinkleHide(int key, int x0, int y0, int endX, int endY, int flags, int duration, bool flipX,
                           bool flipY, bool flipZ, bool toFar, bool toNear, int endRotX, int endRotY, int endRotZ);
    void SetSprinkleSize(int key, int width, int height);
    // The size the key points' scale factors refer to; set it before them.
    void SetSprinkleBaseSize(int key, int width, int height);
    // Point index (0..MaxKeyPoints - 1) of the key's path; false (nothing
    // changed) for an index outside it.
    bool SetSprinkleKeyPoint(int key, int index, const TSprinkleKeyPoint& point);
    // Points of the path in use; false for a count outside 0..MaxKeyPoints.
    bool SetSprinklePathCount(int key, int count);
    void SetSprinkleLoop(int key, bool loop);
    // 0 none, 1 appear, 2 show, 3 disappear.
    void SetSprinklePhase(int key, int phase);
    // The key as a floating-point number, compared with each graphic's key.
    void SetSprinkleZ(float key, float z);
    void SetSprinkleReflection(int key, bool reflect, int heightPercent);
    void HideSprinkleNow(int key);
    // True when no plane, box or sphere carries the key.
    bool IsSprinkleKeyFree(int key) const;
    // Removes the key's hidden graphics (all with force), their video and
    // their use of the cached picture, and its 3D scenes that no longer play.
    void RemoveSprinkle(int key, bool force);

    // The embellishment texture cache: restores a graphic's picture from its
    // raw file when its texture has gone (bound to every graphic's OnShowed
    // and OnShowing); drops pictures unused for a second (at each photo).
    void ReloadSprinkleTexture(Tkd3DGraphic* graphic);
    void ReleaseUnusedTextures();
    // The binding's cache; nullptr while unbound.
    TqzTextureCache* TextureCache() { return texCache_.get(); }
    // Never share a picture between embellishments; copied into the cache
    // before each use.
    bool AlwaysNewTex = false;
    // The bytes of a raw picture file, lent by whoever writes that file: the
    // next texture made from fileName is made from them instead of the file
    // (which may still be being written), and they are given back unchanged.
    // Any other file forgets them. The owner keeps them alive until then.
    void LendRawPicture(const QString& fileName, std::vector<std::uint8_t>* pixels);
    // The same with the picture the raw file is made of (laid at the top left
    // of the texture, as the file lays it): the texture is made from its rows,
    // with no bytes of the file made at all. Only for textures whose size
    // TakesPictureRows; the picture is never changed.
    void LendRawPictureRows(const QString& fileName, const Bitmap* picture);
    bool TakesPictureRows(int texWidth, int texHeight) const;

    void AddVideoSprinkle(const QString& videoFile, GLuint texId, const TVideoSprinkleRcd& settings,
                          std::uint8_t alpha, const Bitmap* mask);
    void RemoveVideoSprinkle(GLuint texId);
    TqzVideoSprinkles& VideoSprinkles() { return *videoSprinkles_; }

    // The graphics by kind; nullptr is a free slot. MiddleLayer owns them.
    std::vector<Tqz3DRect*> SprinklePlanes;
    std::vector<Tqz3DBox*> SprinkleBoxes;
    std::vector<Tqz3DSphere*> SprinkleSpheres;

private:
    // The key's planes, boxes and spheres.
    std::vector<Tkd3DGraphic*> SprinkleGraphicsOf(int key) const;
    // The picture of a raw file as a texture with one more user in the cache
    // (read, scaled to the texture limit and made when the cache has none).
    bool AcquireSprinkleTexture(const QString& fileName, int width, int height, int bytesPerPixel, GLuint& texId);
    // Enters a texture just made for fileName into the cache with one user.
    bool CacheSprinkleTexture(const QString& fileName, GLuint made, GLuint& texId, const TTexOpaqueBox& opaque);
    // One more user of a cached texture.
    void AddSprinkleTextureUser(GLuint texId);
    // Forgets the embellishments of the binding (its layer frees them).
    void ReleaseSprinkles();
    int SprinkleMaxSide() const;

    std::unique_ptr<TqzTextureCache> texCache_;
    TRestPlaneCopies restPlaneCopies_;
    std::unique_ptr<TqzVideoSprinkles> videoSprinkles_;
    // LendRawPicture's file and bytes.
    QString lentFile_;
    std::vector<std::uint8_t>* lentPixels_ = nullptr;
    const Bitmap* lentPicture_ = nullptr;
    // The texture last made from lent rows, written again in place for the
    // next lent picture of the same texture size once no graphic shows it.
    GLuint rowsTexture_ = 0;
    int rowsTexWidth_ = 0, rowsTexHeight_ = 0, rowsTexBytes_ = 0;
    // A texture from the lent picture's rows: rowsTexture_ again, or a new one.
    bool MakeTextureFromLentRows(const Bitmap& picture, int width, int height, int bytesPerPixel, GLuint& made);

    // Draws one layer with its eye offset by the stereo mode in force.
    void DrawLayer(Tkd3DScene& layer, float eyeOffset, bool isBackground = false);
    void DrawBackgroundStep();
    // True when this frame's scene backdrop will paint over all the
    // background layer draws, in a state the layer cannot change.
    bool BackgroundHiddenByStage();
    // True when the middle layer's first graphic will paint the whole view
    // opaquely this frame, over everything drawn before it.
    bool BackgroundHiddenByCover();
    // The window boxes the middle layer's planes will paint opaquely for
    // certain this frame, over everything drawn before them; none when that
    // cannot be known.
    std::vector<TPixelBox> MiddleLayerCover();
    // The known opaque part of a texture of the engine.
    TOpaqueBoxLookup OpaqueBoxLookup();
    void DrawStage();
    // The frame between the guard and the callback; false when a packed
    // frame's inner pass ended it.
    bool DrawFrameLayers(const TFrameCallback& callback);
    // Drops everything InitRender builds; GL deletions only when glCurrent.
    void ReleaseBinding(bool glCurrent);
    void SyncRoutines();

    TqzPlayClock* clock_ = nullptr;
    std::thread::id ownerThread_;
    std::unique_ptr<TqzBackgroundLayer> background_;

    // --- Photo pipeline ---
    // Stops a running preparation and forgets the binding's photo textures
    // and planes (their layer frees them); called when the binding goes.
    void ReleasePhotoPipeline();
    // Takes a worker's result when it is finished, or waits for it; false
    // when no worker result was taken.
    bool CollectPhotoJob(bool wait);
    // Stages a prepared photo in the photo layer and sets up the staging plane.
    void StagePreparedPhoto(TPhotoJobResult& result);
    // The plane TargetPlane names when it is one of this binding's photo
    // planes; otherwise the staging plane.
    Tqz3DRect* CurrentTargetPlane() const;
    // True when a photo plane, a piece plane or PreparedTexId uses the texture.
    bool PhotoTextureInUse(GLuint texId) const;
    // Deletes each of the textures that nothing uses any more (the target is
    // current).
    void ReleaseUnusedPhotoTextures(const std::vector<GLuint>& candidates);
    // MakeTexture of the staged photo, tried twice.
    GLuint MakePhotoTexture();

    std::unique_ptr<TPhotoDecodeJob> photoJob_;
    // The prepared photo's texture is transparent everywhere (a hidden slide):
    // the planes showing it are not drawn.
    bool preparedClear_ = false;
    TPhotoJobInput photoInput_;     // the last photo given to PreparePic
    bool photoInputKept_ = false;
    bool picPrepared_ = false;
};
