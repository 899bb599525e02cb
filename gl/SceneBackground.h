#pragma once
// Scene backgrounds: the record that describes a scene (a cube scene of types
// 1 to 3 or a stage of types 4 to 12) with its media and pictures, the loaders
// that turn it into the engine's scene state and textures, the backdrop drawn
// behind every scene, the reflected card and the picture masks of the stages,
// and the release of it all.
//
// The geometry (canvas sides, texture extents, card corners) is computed by
// plain functions without GL; the drawing routines issue what they return on
// the engine's current context.
#include "gl/GlApi.h"
#include "gl/GlHelpers.h"
#include "gl/RestPictures.h"
#include "platform/DelphiMath.h"
#include "platform/ShortStr.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class Bitmap;
class TqzSlideClass;
class TqzVideoReader;

// The most pictures a scene holds; a record announcing more is refused.
constexpr int MaxStagePictures = 300;
// Size in bytes of the record at the start of a scene.
constexpr int SceneBackRecordSize = 349;

#pragma pack(push, 1)
struct TSceneBackRecord {
    TColor ColorTop;                 // backdrop gradient, top edge
    TColor ColorBottom;              // bottom edge
    float ColorTopRGB[3];            // ColorTop's bytes / 255, filled by the loader
    float ColorBottomRGB[3];
    float FloorAlpha;                // floor front edge opacity (scene type 1)
    TColor FloorFront;
    TColor FloorBack;
    float FloorFrontRGB[3];
    float FloorBackRGB[3];
    std::uint8_t MediaStyle;         // 0 flat picture, 1..4 a moving background shape
    std::int32_t SpinSpeed;          // cube turn, degrees a second
    std::uint8_t HasMedia;
    std::uint8_t NoGradient;         // without media: no backdrop at all
    std::int32_t MediaWidth;
    std::int32_t MediaHeight;
    std::uint8_t Tile;
    std::uint8_t IsVideo;
    std::uint32_t MediaSize;         // media bytes after the record; 0: MediaName is an outside file
    ShortStr<255> MediaName;
    std::uint32_t ImageCount;
};

struct TStageImageHeader {
    std::uint32_t JpegSize;
    std::int32_t Width;
    std::int32_t Height;
    std::uint8_t HasMask;
    std::uint8_t Reserved[3];
    std::uint32_t MaskSize;          // bytes of the GIF mask after the JPEG
};
#pragma pack(pop)

static_assert(sizeof(TSceneBackRecord) == SceneBackRecordSize);
static_assert(std::is_trivially_copyable_v<TSceneBackRecord>);
static_assert(offsetof(TSceneBackRecord, ColorTop) == 0);
static_assert(offsetof(TSceneBackRecord, ColorBottom) == 4);
static_assert(offsetof(TSceneBackRecord, ColorTopRGB) == 8);
static_assert(offsetof(TSceneBackRecord, ColorBottomRGB) == 20);
static_assert(offsetof(TSceneBackRecord, FloorAlpha) == 32);
static_assert(offsetof(TSceneBackRecord, FloorFront) == 36);
static_assert(offsetof(TSceneBackRecord, FloorBack) == 40);
static_assert(offsetof(TSceneBackRecord, FloorFrontRGB) == 44);
static_assert(offsetof(TSceneBackRecord, FloorBackRGB) == 56);
static_assert(offsetof(TSceneBackRecord, MediaStyle) == 68);
static_assert(offsetof(TSceneBackRecord, SpinSpeed) == 69);
static_assert(offsetof(TSceneBackRecord, HasMedia) == 73);
static_assert(offsetof(TSceneBackRecord, NoGradient) == 74);
static_assert(offsetof(TSceneBackRecord, MediaWidth) == 75);
static_assert(offsetof(TSceneBackRecord, MediaHeight) == 79);
static_assert(offsetof(TSceneBackRecord, Tile) == 83);
static_assert(offsetof(TSceneBackRecord, IsVideo) == 84);
static_assert(offsetof(TSceneBackRecord, MediaSize) == 85);
static_assert(offsetof(TSceneBackRecord, MediaName) == 89);
static_assert(offsetof(TSceneBackRecord, ImageCount) == 345);

static_assert(sizeof(TStageImageHeader) == 20);
static_assert(std::is_trivially_copyable_v<TStageImageHeader>);
static_assert(offsetof(TStageImageHeader, JpegSize) == 0);
static_assert(offsetof(TStageImageHeader, Width) == 4);
static_assert(offsetof(TStageImageHeader, Height) == 8);
static_assert(offsetof(TStageImageHeader, HasMask) == 12);
static_assert(offsetof(TStageImageHeader, Reserved) == 13);
static_assert(offsetof(TStageImageHeader, MaskSize) == 16);

// Fills the four colour groups of Singles from their colours (each byte / 255).
void FillSceneColors(TSceneBackRecord& record);

// Canvas width and height, picture width and height of an uploaded scene picture.
struct TSceneMediaInfo {
    int CanvasWidth = 0;
    int CanvasHeight = 0;
    int PictureWidth = 0;
    int PictureHeight = 0;
    // How far in from the canvas's sides the texture is opaque all over
    // (OpaqueKnown false: nowhere for sure).
    bool OpaqueKnown = false;
    int OpaqueInsetX = 0;
    int OpaqueInsetY = 0;
};

// The backdrop fields the stages draw from.
struct TStageBackdrop {
    bool HasMedia = false;
    TColor ColorTop = 0;
    TColor ColorBottom = 0;
    std::array<float, 3> ColorTopRGB{};
    std::array<float, 3> ColorBottomRGB{};
    std::uint8_t MediaStyle = 0;
    bool NoGradient = false;
    int MediaWidth = 0;
    int MediaHeight = 0;
    bool Tile = false;
    bool IsVideo = false;
};
// The backdrop fields of a record.
TStageBackdrop BackdropOf(const TSceneBackRecord& record);

// Per-picture animation state of the stage styles.
struct TStageSlot {
    std::int32_t StartMs = 0;
    std::int32_t Phase = 0;
    std::int32_t Motion = 0;
};

// The engine's scene state: what the loaders fill and the scenes draw from.
// Entry i (1-based in the descriptions) of the picture lists is element i - 1.
class TqzSceneState {
public:
    TqzSceneState();
    ~TqzSceneState();
    TqzSceneState(const TqzSceneState&) = delete;
    TqzSceneState& operator=(const TqzSceneState&) = delete;

    std::int32_t StageStartMs = 0;
    std::vector<GLuint> StageTextures;
    std::vector<TSceneMediaInfo> StageTextureInfo;   // each picture's own size record
    std::vector<TRestPicture> StageRestPictures;      // flat pictures at rest, by picture, filtered once
    // The bytes those copies may take (some 17 views of 1280 x 720); past it
    // the pictures drawn first give theirs back and are filtered at every
    // draw again.
    std::size_t RestPictureBudget = std::size_t(64) << 20;
    GLuint SceneMediaTexture = 0;
    TSceneMediaInfo SceneMediaInfo;
    int StageImageCount = 0;
    std::unique_ptr<TqzVideoReader> SceneVideo;
    int SceneCycleIndex = 0;
    int StageLastKey = -1;
    bool StageFading = false;
    std::int32_t StageFadeStartMs = -1;
    QString SceneVideoFile;                           // our temporary copy of an embedded video
    int StageCount = -1;
    int StageState = 0;
    std::int32_t StageStateMs = 0;
    int StageSliding = 0;
    TSceneBackRecord SceneRecord{};
    TStageBackdrop StageBackdrop;
    std::vector<TStageImageHeader> StageImages;
    std::array<TStageSlot, MaxStagePictures> StageSlots{};
};

// The opacity of a scene at now: while fading, 1 - (now - fade start) / fadeMs
// (Over when that is 0 or less: the scene must be freed); otherwise the
// fade-in (now - start) / 1000, at most 1 and at least 0.
struct TSceneOpacity {
    float Alpha = 0;
    bool Over = false;
};
TSceneOpacity SceneOpacity(const TqzSceneState& state, std::uint32_t now, int fadeMs);

// The scene's opacity at now into opacity; when the fade-out is over, the
// scene is freed and true returned (nothing more is drawn).
bool SceneFadedOut(TqzSlideClass& engine, std::uint32_t now, int fadeMs, TSceneOpacity& opacity);

// The engine's scene state, made on first use.
TqzSceneState& SceneStateOf(TqzSlideClass& engine);

// A scene picture side enlarged to the canvas: the smallest of 32, 64, ...,
// 2048 that is not smaller; sides above 2048 stay as they are.
int SceneCanvasSide(int side);

// Texture extents (u across, v down from the top) of the media backdrop on an
// areaWidth x areaHeight view: tiled, the view over one repeat (the record's
// media size when both sides are given, else the picture's); otherwise the
// picture's part of its canvas. 0 where a divisor is not positive.
struct TTexExtents {
    double U = 0;
    double V = 0;
};
TTexExtents BackdropTexExtents(const TStageBackdrop& backdrop, const TSceneMediaInfo& info, int areaWidth,
                               int areaHeight);

// Horizontal pixel shift of a backdrop pass: pass 1 of an anaglyph frame, 0;
// pass 2, EyeOffsetBack x 20 (x -20 for yellow/blue); a right-eye pass,
// EyeOffsetBack x -20.
enum class TAnaglyphMode { None, RedCyan, MagentaGreen, YellowBlue };
TAnaglyphMode AnaglyphModeOf(const TqzSlideClass& engine);
float BackdropPassShift(TAnaglyphMode mode, int pass, bool rightEyePass, float eyeOffsetBack);
// The colour mask of anaglyph pass 1 or 2 (every channel with no mode).
void SetAnaglyphPassMask(TAnaglyphMode mode, int pass);

// The corners of a reflected card of a width x height picture: half sizes
// (the longer side spans 2 units), the mirror strip 0.01 below the card and
// half its height long. All 0 when a side is not positive.
struct TReflectedCard {
    float HalfWidth = 0;
    float HalfHeight = 0;
    float MirrorTop = 0;      // -HalfHeight - 0.01
    float MirrorBottom = 0;   // -2 x HalfHeight - 0.01
};
TReflectedCard ReflectedCardGeometry(int width, int height);

// The picture becomes 32-bit and takes the mask's grey level as each pixel's
// alpha. A mask of another size is cut or extended (with black) to the
// picture's size first, not scaled. False when either picture is empty.
bool CopyMaskToAlpha(Bitmap& picture, const Bitmap& mask);

// Enlarges the bitmap's canvas in place to SceneCanvasSide of each side
// (the picture at the top-left), records the sizes in info and makes texId
// from it through the background layer's upload buffer. The engine's target
// must be current. False (texId 0) when it cannot be uploaded.
bool FitAndUploadSceneImage(TqzSlideClass& engine, Bitmap& bitmap, TSceneMediaInfo& info, GLuint& texId);

// The texture memory the pictures of one scene (its medium included) may
// hold together: each picture is drawn no larger than an equal share of what
// the medium leaves, so many large pictures are drawn smaller instead of
// taking gigabytes.
constexpr std::size_t SceneTextureBudget = std::size_t(512) << 20;
// The bytes a picture of width x height takes as a scene texture: its canvas
// (SceneCanvasSide of each side) at four bytes a pixel, a third more when the
// canvas is uploaded with mipmaps.
std::size_t SceneTextureBytes(int width, int height);
// The longest side a picture of the given stored size is drawn at so that its
// texture takes at most bytes: maxSide (or its own longest side when shorter),
// halved until it fits (at least 1).
int SceneSideWithin(QSize stored, int maxSide, std::size_t bytes);

// Pictures of a scene decoded at once, by every scene loader: one on every
// processor the process may use (the loading thread only reads the file and
// uploads); none on workers with a single processor.
std::size_t SceneDecodeJobLimit();
// The most pixels decoded to read a stage picture's GIF mask: only the rows
// up to the last one its picture shows are decoded, and a mask asking for more
// than this on the way (8192 x 8192) is refused.
constexpr qint64 MaxMaskDecodedPixels = qint64(8192) * 8192;

// Load a scene record of types 1 to 3 (pictures as size + JPEG) or a stage
// (pictures with their headers and GIF masks) at offset in fileName. A record
// announcing more than MaxStagePictures pictures, counts or sizes beyond the
// file's end, or a picture that does not decode end the load: what it had
// loaded is released and false is returned with the engine's ErrorText set:
// it names the file (and the scene's offset in it when not 0) and the reason.
// The medium is held no larger than the photo area draws it (a photo's
// texture cap for the area, or one repeat of its tiles), each picture no
// larger than ScenePictureSideLimit and its share of SceneTextureBudget; a stage picture's mask is read at the size its picture
// is drawn (its part over the picture, rows and columns skipped as the picture
// is drawn smaller), and a mask that would cost more than
// MaxMaskDecodedPixels to read ends the load.
// A media file that is missing or does not open turns HasMedia off (the
// gradient shows) without failing the load.
bool LoadSceneBackground(TqzSlideClass& engine, const QString& fileName, qint64 offset);
bool LoadStageBackground(TqzSlideClass& engine, const QString& fileName, qint64 offset);
// Ends the scene: SceneType 0, the video closed and its temporary file
// deleted, the textures released. Never throws.
void FreeSceneBackground(TqzSlideClass& engine);
// Deletes the scene's media and picture textures (those GL still knows).
void ReleaseSceneTextures(TqzSlideClass& engine);
// Clears every stage slot.
void ResetStageTimer(TqzSlideClass& engine);

// Draws the stage backdrop at the given opacity over the whole view, advancing
// a video medium to now - StageStartMs.
void DrawStageBackdrop(TqzSlideClass& engine, std::uint32_t now, float alpha);
// The same from the given backdrop fields; colourPasses false draws a media
// backdrop in one pass without colour masks (shifted only for the right eye).
void DrawSceneBackdrop(TqzSlideClass& engine, const TStageBackdrop& backdrop, std::uint32_t now, float alpha,
                       bool colourPasses);
// Draws the bound texture as an upright card with its mirror strip below, in
// the current colour.
void DrawReflectedCard(int width, int height, float alpha);

// Runs a scene's drawing with the GL state saved (colour, matrices, enables,
// blending, depth) and blending on, and restores it all afterwards with every
// colour channel and the depth test on. An exception ends the drawing there;
// it is not passed on.
void DrawWithSceneState(const std::function<void()>& draw);
