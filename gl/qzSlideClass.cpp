// The engine's binding to its target, its lifecycle, the texture quality, the
// pixel mappings and the small utilities.
#include "gl/qzSlideClass.h"

#include "gl/HiddenPlaneParts.h"

#include "gl/BackgroundLayer.h"
#include "gl/MergingEffects.h"
#include "gl/MotionEffects.h"
#include "gl/SceneGL.h"
#include "gl/ShapeEffects.h"
#include "gl/VideoSprinkles.h"

#include "platform/DelphiMath.h"
#include "platform/Folders.h"

#include <QFile>
#include <QMutex>
#include <QSet>

#include <cmath>
#include <limits>
#include <new>

namespace {

// Default eye offsets of the layers for stereo output, scene units.
constexpr float DefaultEyeOffsetBack = -0.5f;
constexpr float DefaultEyeOffsetPhoto = -1.3f;
constexpr float DefaultEyeOffsetTop = 0.1f;
constexpr float DefaultEyeOffsetMiddle = 1.5f;
constexpr float DefaultEyeOffsetStage = 0.13f;

// Field of view of the background shapes, degrees.
constexpr int DefaultBackStyleFov = 165;

// Names of the temporary media files.
constexpr int TempNameCount = 1001;
constexpr int TempNamesSwept = 601;

} // namespace

// Makes only the parts that need no bound target; layers, planes and Routines wait for InitRender.
// The helpers take a reference to this engine while it is still being constructed.
TqzSlideClass::TqzSlideClass(TqzPlayClock* clock)
    : clock_(clock ? clock : &PlayClock()), background_(std::make_unique<TqzBackgroundLayer>(*this))
{
    videoSprinkles_ = std::make_unique<TqzVideoSprinkles>(*this);
    // One store serves the engine's whole life: bindings clear it and do not replace it, because
    // the effect routines registered below were handed this store and keep working across
    // rebinding.
    EffectPoses = std::make_shared<TEffectPoseStore>();
    // Turns a display plane and a piece number into an entry of EffectParts. Piece 3 of the first
    // slot is entry 3, piece 3 of the second is 50 + 3 = 53; a plane that is neither slot gets
    // nullptr.
    EffectPoses->PieceSource = [this](Tqz3DRect& plane, int index, bool make) -> Tqz3DRect* {
        int base = 0;
        if (&plane == PhotoSlots[1])
            base = EffectPartsPerSlot;
        else if (&plane != PhotoSlots[0])
            return nullptr;
        // Without the upper bound, piece 50 of the first slot would be entry 50, which is the
        // second slot's first piece.
        if (index < 0 || index >= EffectPartsPerSlot)
            return nullptr;
        // A reference to the entry, so a piece made below is remembered and handed out again on
        // the next request. With make false an absent piece stays nullptr.
        Tqz3DRect*& piece = EffectParts[static_cast<std::size_t>(base + index)];
        if (!piece && make && PhotoLayer)
            piece = new Tqz3DRect(PhotoLayer.get());
        return piece;
    };
    RegisterMotionEffects(PicEffects, EffectPoses);
    RegisterShapeEffects(PicEffects, EffectPoses);
    RegisterMergingEffects(PicEffects, EffectPoses);
}

TqzSlideClass::~TqzSlideClass()
{
    // Unbound, there are no GL objects to give back and the members can go by themselves.
    if (!Target)
        return;
    if (!FreeRender()) {
        // Destroyed on a thread that does not own the target: GL objects
        // cannot be deleted here, and freeing graphics would issue GL calls
        // into whatever context this thread has. Leave them to the context.
        for (std::unique_ptr<Tkd3DScene>* layer : {&PhotoLayer, &BackgroundLayer, &MiddleLayer, &TopLayer})
            static_cast<void>(layer->release());
    }
}

// ---------------------------------------------------------------------------
// Binding

bool TqzSlideClass::InitRender(GlTarget& target, bool fullScreen, bool isBitmapDC)
{
    // FreeRender refuses only on a foreign thread. Its ErrorText is then left for the caller,
    // since the clearing comes after this return.
    if (Target && !FreeRender())
        return false;
    ErrorText.clear();
    // Stays set until the last step, so RenderFrame does nothing on a half-built engine.
    Disabled = true;

    MultisampleOn = false;
    EyeOffsetBack = DefaultEyeOffsetBack;
    EyeOffsetPhoto = DefaultEyeOffsetPhoto;
    EyeOffsetTop = DefaultEyeOffsetTop;
    EyeOffsetMiddle = DefaultEyeOffsetMiddle;
    EyeOffsetStage = DefaultEyeOffsetStage;
    IsBitmapDC = isBitmapDC;
    FullScreen = fullScreen;
    RenderWidth = target.Width();
    RenderHeight = target.Height();
    if (RenderWidth > 0 && RenderHeight > 0) {
        // The vertical margin is 100 pixels scaled by height / width. For 1920 x 1080 the area is
        // 1820 wide and 1080 - 56.25 = 1023.75, rounded to 1024, high.
        PhotoAreaWidth = RenderWidth - 100;
        PhotoAreaHeight = static_cast<int>(
            DelphiRound(RenderHeight - static_cast<long double>(RenderHeight) / RenderWidth * 100));
    }

    // Records the reason, with the target's own message appended when it has a different one. It
    // releases nothing: once Target is set, ReleaseBinding must be called before it.
    auto fail = [this, &target](const QString& why) {
        ErrorText = why;
        if (!target.ErrorText.isEmpty() && why != target.ErrorText)
            ErrorText += QLatin1Char(' ') + target.ErrorText;
        Disabled = true;
        return false;
    };

    if (!target.IsValid())
        return fail(QStringLiteral("The GL target is not ready for rendering."));
    if (RenderWidth <= 0 || RenderHeight <= 0)
        return fail(QStringLiteral("The GL target has no size."));
    // Held until the function returns, so the releases in the error paths below also run with the
    // context current.
    GlCurrentGuard guard(target);
    if (!guard)
        return fail(QStringLiteral("The GL context of the target cannot be made current."));

    // Set before anything is built. From here on a failure has to go through ReleaseBinding, which
    // resets it to nullptr; the checks above could simply return.
    Target = &target;
    ownerThread_ = std::this_thread::get_id();
    try {
        // GL keeps error flags until they are read, so ones raised before this call are dropped
        // before the setup starts.
        ClearGlErrors();
        target.BindFramebuffer();
        SetupViewport(RenderWidth, RenderHeight);
        InitGLState();

        GLint maxTex = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
        // The query leaves the variable untouched when it fails, so the initial 0 also lands here.
        if (maxTex <= 0) {
            ReleaseBinding(true);
            return fail(QStringLiteral("The GL driver reports no texture size."));
        }
        MaxTexSize = maxTex;
        MaxTextureSize = maxTex;

        const GlCapabilities& caps = target.Capabilities();
        MultisampleSupported = caps.MaxSamples > 1;
        if (target.FrameSamples() > 0) {
            glEnable(GL_MULTISAMPLE);
            MultisampleOn = true;
        } else {
            MultisampleRequested = false;
        }

        // Lets a fragment at equal depth pass, so a later graphic in the same plane paints over an
        // earlier one; GL's default, GL_LESS, would reject it.
        glDepthFunc(GL_LEQUAL);

        PhotoLayer = std::make_unique<Tkd3DScene>(&target, clock_);
        PhotoLayer->Z = PhotoLayerDepth;
        PhotoLayer->X = 0;
        PhotoLayer->Y = 0;
        PhotoLayer->SetBlending(true);
        PhotoLayer->SetLights(true);
        BackgroundLayer = std::make_unique<Tkd3DScene>(&target, clock_);
        BackgroundLayer->Z = BackgroundLayerDepth;
        MiddleLayer = std::make_unique<Tkd3DScene>(&target, clock_);
        MiddleLayer->Z = MiddleLayerDepth;
        MiddleLayer->LayerCount = MiddleSubLayerCount;
        MiddleLayer->OnLayerDrawn = [this](Tkd3DScene* sender, int layer) { SceneSprinkleLayerHook(sender, layer); };
        // Plans one sub-layer in two steps: hidden parts are cut first, then planes at rest get
        // copies within that same plan. The order matters because the second step works on what
        // the first one left. Both counters are added to, so they sum over the sub-layers.
        MiddleLayer->OnPlanLayer = [this](const Tkd3DScene& sender, int layer, TLayerPlan& plan) {
            if (CutHiddenPlanes) {
                try {
                    PlanesCut += PlanHiddenPlaneParts(sender, layer, OpaqueBoxLookup(), plan);
                } catch (const std::bad_alloc&) {
                    plan.clear();   // drawn whole
                }
            }
            if (CopyPlanesAtRest && Target) {
                try {
                    PlanesCopied += restPlaneCopies_.Plan(*Target, sender, layer, plan);
                } catch (const std::bad_alloc&) {
                    // Drops the copies alone; the cuts already made in the plan stay in force.
                    for (TGraphicParts& parts : plan)
                        parts.CopyTexture = 0;   // drawn from their own pictures
                }
            }
        };
        TopLayer = std::make_unique<Tkd3DScene>(&target, clock_);
        TopLayer->Z = TopLayerDepth;

        BackTextures.clear();
        BackPlanes.clear();
        for (Tqz3DRect*& slot : PhotoSlots) {
            slot = new Tqz3DRect(PhotoLayer.get());
            slot->DepthTest = false;
            slot->Visible = false;
        }
        StagingPlane = new Tqz3DRect(PhotoLayer.get());
        StagingPlane->Visible = false;
        // Piece planes start out absent; the store's PieceSource makes each one when an effect
        // first asks for it.
        EffectParts.fill(nullptr);
        EffectPoses->Clear();

        Routines = std::make_unique<TqzGLRoutines>(target, *clock_);
        Routines->BuildTunnelGrid();
        Routines->BackStyleFov = DefaultBackStyleFov;
        FrameCounter = 0;
        // A failure here is kept from the outer handlers, which would give up the whole binding.
        try {
            Routines->CreateQuadric();
        } catch (...) {
            // The shapes that need the quadric draw nothing without it.
        }
        // Comes after the sizes, eye offsets and frame counter are set, because Routines works
        // from its own copies of them.
        SyncRoutines();

        const GLubyte* renderer = glGetString(GL_RENDERER);
        RendererName = renderer ? QString::fromLatin1(reinterpret_cast<const char*>(renderer)) : QString();
    } catch (const std::bad_alloc&) {
        // Works on a partial setup too: whatever was not reached is still null or empty and is
        // passed over.
        ReleaseBinding(true);
        return fail(QStringLiteral("Not enough memory to set up the presentation engine."));
    } catch (...) {
        ReleaseBinding(true);
        return fail(QStringLiteral("The presentation engine could not be set up."));
    }
    InFrame = false;
    Disabled = false;
    return true;
}

bool TqzSlideClass::FreeRender()
{
    // Set before the thread check, so even a refused release stops further frames.
    Disabled = true;
    if (!Target)
        return true;
    if (std::this_thread::get_id() != ownerThread_) {
        ErrorText = QStringLiteral("The presentation engine can only be released on the thread that bound it.");
        return false;
    }
    // The context is current just for the release; the previous one returns when the guard goes.
    GlCurrentGuard guard(*Target);
    // Without the context (the target lost it) there is nothing left to
    // delete in GL; the objects still go.
    ReleaseBinding(guard.IsCurrent());
    return true;
}

void TqzSlideClass::ReleaseBinding(bool glCurrent)
{
    // Textures shown by graphics of a layer (photos, pictures, text planes)
    // go with the layer, whoever made them.
    auto deleteGraphicTextures = [glCurrent](Tkd3DScene* layer) {
        if (!layer || !glCurrent)
            return;
        for (Tkd3DGraphic* graphic : layer->Graphics()) {
            try {
                // Several graphics may show one texture. After the first deletion glIsTexture is
                // false for that id, so the next graphic skips it.
                if (graphic && graphic->TextureId != 0 && glIsTexture(graphic->TextureId))
                    glDeleteTextures(1, &graphic->TextureId);
            } catch (...) {
            }
        }
    };

    // Must precede the layer's reset, since the ids are read from the layer's graphics.
    deleteGraphicTextures(PhotoLayer.get());
    if (glCurrent) {
        // The background's graphics are not walked as the other layers' are; its pictures are
        // deleted from this list instead.
        for (GLuint& id : BackTextures) {
            if (id != 0 && glIsTexture(id))
                glDeleteTextures(1, &id);
        }
    }
    ReleasePhotoPipeline();
    // These point to graphics that PhotoLayer frees, so they are cleared before the layer goes and
    // nothing is left dangling.
    PhotoSlots.fill(nullptr);
    StagingPlane = nullptr;
    EffectParts.fill(nullptr);
    EffectPoses->Clear();
    PhotoLayer.reset();

    BackPlanes.clear();
    BackTextures.clear();
    BackgroundLayer.reset();

    try {
        // Comes before the middle layer is freed, as the embellishment lists point into it. An
        // exception here must not stop the rest of the release.
        ReleaseSprinkles();
    } catch (...) {
    }
    deleteGraphicTextures(MiddleLayer.get());
    deleteGraphicTextures(TopLayer.get());
    MiddleLayer.reset();
    TopLayer.reset();
    // The text planes were graphics of TopLayer, which has just been freed.
    TextPlanes.Forget();

    try {
        FreeVideoSprinkles();
    } catch (...) {
    }
    try {
        ReleaseSceneTextures();
    } catch (...) {
    }

    if (glCurrent) {
        restPlaneCopies_.Release();
        for (GLuint* id : {&StereoTexLeft, &StereoTexRight}) {
            if (*id != 0 && glIsTexture(*id))
                glDeleteTextures(1, id);
        }
    }
    restPlaneCopies_ = TRestPlaneCopies{};   // given back above, or gone with the context
    StereoTexLeft = 0;
    StereoTexRight = 0;
    StereoTexWidth = 0;
    StereoTexHeight = 0;

    if (Routines) {
        Routines->FreeGLRoutines();
        Routines.reset();
    }
    // Dropped last, so the steps above still find the target set.
    Target = nullptr;
    InFrame = false;
}

void TqzSlideClass::SetTextureQuality(int level)
{
    // Makes no GL call and just sets shared values, so it needs no current context.
    switch (level) {
    case 0:
        GLHintMode = GL_FASTEST;
        TexMagFilter = GL_NEAREST;
        TexMinFilter = GL_NEAREST;
        break;
    case 1:
        GLHintMode = GL_NICEST;
        TexMagFilter = GL_NEAREST;
        TexMinFilter = GL_LINEAR;
        break;
    case 2:
        GLHintMode = GL_NICEST;
        TexMagFilter = GL_LINEAR;
        TexMinFilter = GL_LINEAR;
        break;
    default:
        break;
    }
}

// Copies one way, from the engine to Routines. A field changed afterwards is not seen there until
// the next call.
void TqzSlideClass::SyncRoutines()
{
    if (!Routines)
        return;
    Routines->RenderWidth = RenderWidth;
    Routines->RenderHeight = RenderHeight;
    Routines->FrameCounter = FrameCounter;
    Routines->RightEyePass = RightEyePass;
    Routines->EyeOffsetBack = EyeOffsetBack;
    Routines->AfterimageWidth = AfterimageWidth;
    Routines->AfterimageHeight = AfterimageHeight;
}

// ---------------------------------------------------------------------------
// Pixel mappings

namespace {

// x, y pixels of a w x h output to units of a layer `units` high.
void PixelSizeToLayer(int x, int y, int w, int h, float units, float& sx, float& sy)
{
    // Callers get 0 instead of a division by zero while the output has no size.
    if (w <= 0 || h <= 0) {
        sx = 0;
        sy = 0;
        return;
    }
    // The width cancels out, so both axes share the scale units / h and square pixels stay square.
    // With 1920 x 1080 and 20 units, 192 pixels across give 0.1 x 35.56 = 3.56 and 108 down give
    // 0.1 x 20 = 2.
    sx = static_cast<float>(static_cast<double>(x) / w * (static_cast<double>(w) / h * units));
    sy = static_cast<float>(static_cast<double>(y) / h * units);
}

void NormToLayer(double fx, double fy, int w, int h, float units, float& sx, float& sy)
{
    float sw = 0, sh = 0;
    // Passing the full output as the size gives the layer's whole extent, about 35.56 x 20 units
    // for 1920 x 1080 at 20 units. Fraction 0 then maps to -17.78 and -10, and 0.5 to the centre,
    // 0.
    PixelSizeToLayer(w, h, w, h, units, sw, sh);
    sx = static_cast<float>(sw * fx - sw / 2.0);
    sy = static_cast<float>(sh * fy - sh / 2.0);
}

void PixelToLayer(int x, int y, int w, int h, float units, float& sx, float& sy)
{
    // Needed here as well, because the divisions below happen before the check in PixelSizeToLayer
    // is reached.
    if (w <= 0 || h <= 0) {
        sx = 0;
        sy = 0;
        return;
    }
    NormToLayer(static_cast<double>(x) / w, static_cast<double>(y) / h, w, h, units, sx, sy);
}

} // namespace

void TqzSlideClass::PixelSizeToMiddle(int x, int y, float& sx, float& sy) const
{
    PixelSizeToLayer(x, y, RenderWidth, RenderHeight, MiddleLayerUnits, sx, sy);
}

void TqzSlideClass::PixelToMiddle(int x, int y, float& sx, float& sy) const
{
    PixelToLayer(x, y, RenderWidth, RenderHeight, MiddleLayerUnits, sx, sy);
}

void TqzSlideClass::PixelSizeToTop(int x, int y, float& sx, float& sy) const
{
    PixelSizeToLayer(x, y, RenderWidth, RenderHeight, TopLayerUnits, sx, sy);
}

void TqzSlideClass::PixelToTop(int x, int y, float& sx, float& sy) const
{
    PixelToLayer(x, y, RenderWidth, RenderHeight, TopLayerUnits, sx, sy);
}

void TqzSlideClass::PhotoSizeToScene(int w, int h, float& sx, float& sy) const
{
    // Uses the captured size rather than RenderWidth and RenderHeight, so the result matches the
    // output the photo was prepared for. Before a photo has been prepared the size is 0 and so is
    // the result.
    PixelSizeToLayer(w, h, SnapRenderWidth, SnapRenderHeight, PhotoLayerUnits, sx, sy);
}

// ---------------------------------------------------------------------------
// Utilities

std::int64_t AddHalfTrunc(long double x)
{
    // Rounds to nearest for positive values only: 2.5 becomes 3.0 and gives 3, but -2.7 becomes
    // -2.2 and gives -2.
    const long double v = x + 0.5L;
    // Comparisons with NaN are false, so it would slip past both limits below into an undefined
    // conversion.
    if (std::isnan(v))
        return 0;
    constexpr long double top = static_cast<long double>(std::numeric_limits<std::int64_t>::max());
    constexpr long double bottom = static_cast<long double>(std::numeric_limits<std::int64_t>::min());
    // Where long double is no wider than double, the largest 64-bit integer rounds up to 2^63,
    // which does not fit; >= catches that value too.
    if (v >= top)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= bottom)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);  // truncates toward zero
}

QString MakeSysTempFileName(const QString& ext)
{
    // A zero character is refused as well, since file functions taking C strings would end the
    // name there.
    if (ext.contains(QLatin1Char('/')) || ext.contains(QLatin1Char('\\')) || ext.contains(QChar(0)))
        return QString();
    const QString folder = PrivateTempFolder();
    if (folder.isEmpty())
        return QString();
    auto nameOf = [&](int n) { return folder + QStringLiteral("~tmp") + QString::number(n) + ext; };
    // The names this process made, the only ones a sweep may delete. The preview's engine and an
    // export's engine load scenes on their own threads, so the set is shared under a lock.
    static QSet<QString> made;
    static QMutex madeLock;
    // Held for the whole search and sweep, so another thread cannot change the set between a
    // file's creation and its entry.
    const QMutexLocker locker(&madeLock);
    for (int n = 0; n < TempNameCount; ++n) {
        const QString name = nameOf(n);
        // Creating exclusively tests and claims the name in one step; checking first would let
        // another process take it in between.
        switch (CreateFileExclusive(name)) {
        case ExclusiveCreate::Created:
            made.insert(name);
            return name;
        case ExclusiveCreate::Exists:
            break;
        case ExclusiveCreate::Failed:
            // A failure other than a taken name ends the search at once instead of being repeated
            // for the remaining numbers.
            return QString();
        }
    }
    // Reached only when all 1001 names exist. remove() is true just for names in the set, so files
    // of other processes are passed over.
    for (int n = 0; n < TempNamesSwept; ++n)
        if (made.remove(nameOf(n)))
            QFile::remove(nameOf(n));
    // Tries the whole swept range, so a name another process has freed meanwhile can be taken too.
    // Here a failed creation moves on to the next number.
    for (int n = 0; n < TempNamesSwept; ++n)
        if (CreateFileExclusive(nameOf(n)) == ExclusiveCreate::Created) {
            made.insert(nameOf(n));
            return nameOf(n);
        }
    return QString();
}
