/*
 * Turns particle settings into layers of an enhanced document, one media layer per particle, each
 * with a start and an end keyframe or a longer path between them. Presets 1 to 19 become a
 * TParticleOption in PresetParticleOption, preset 0 is a mix of four petal pictures, and prepared
 * layer calls bring their own option; all of them end in AddParticleLayer. Positions are
 * thousandths of the scene window and sizes are fractions of it. The random values come from the
 * context's generator, so the order of the draws is part of the result.
 */
#include "scenes/ParticleBuilder.h"

#include "album/PictureRoutines.h"

#include "enhanced/EnhancedTables.h"
#include "enhanced/MediaPreparation.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"

#include <QFileInfo>

#include <array>
#include <memory>

namespace {

int Round(long double v)
{
    return static_cast<int>(DelphiRound(v));
}

// One coordinate of a packed point is a signed 16-bit value.
std::int32_t Pack(int x, int y)
{
    // The casts wrap and do not clamp: 40000 would be packed as -25536, so coordinates have to
    // stay within -32768 to 32767.
    return PackPosThousandths(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

struct TPoint {
    int X = 0;
    int Y = 0;
};

// Keeps the draws of one particle that later steps read again. They must be filled in the order
// start size, start point, end size, end point: StartPoint reads W0 and H0, and EndPoint can read
// the start point and both sizes.
struct TParticleDraw {
    float W0 = 0, H0 = 0, W1 = 0, H1 = 0;
    TPoint Start, End;
    int Place = PosCustom;   // keyframe 0's position choice
};

float RandomSize(TSceneRandom& random, float zoom, int part, int scale)
{
    // The pairs in use, 5 with 4000 and 3 with 2000, reach from a fifth or a third of zoom up to
    // about zoom itself. For zoom 0.1, part 5 and scale 4000 this is 0.02 plus Random(80)
    // thousandths.
    return static_cast<float>(zoom / part + random.Random(Round(zoom / part * scale)) / 1000.0);
}

TPoint StartPoint(TSceneRandom& random, const TParticleOption& o, int c, int s, const TParticleDraw& d, int& place)
{
    // Sets 0 to 3 use this distance on one axis and the band position c + s on the other; sets 4
    // to 7 use it on both axes, with x drawn before y.
    auto sp = [&] { return o.StartPos + random.Random(o.StartPosRndLen); };
    place = PosCustom;
    switch (o.Set) {
    case 0: return {c + s, sp()};
    case 1: return {c + s, -sp()};
    case 2: return {sp(), c + s};
    case 3: return {-sp(), c + s};
    case 4: { const int x = sp(); return {x, sp()}; }
    case 5: { const int x = -sp(); return {x, -sp()}; }
    case 6: { const int x = -sp(); return {x, sp()}; }
    case 7: { const int x = sp(); return {x, -sp()}; }
    case 17: {
        // The range shrinks as the picture grows: with W0 at 0.2 x is drawn by Random(800).
        const int x = random.Random(1000 - Round(1000.0L * d.W0));
        return {x, random.Random(1000 - Round(1000.0L * d.H0))};
    }
    default:
        if (o.Set >= 8 && o.Set <= 16) {
            // Sets 8 to 16 start from a position choice, 0 to 8, instead of a drawn point; set 12
            // gives choice 4. The point returned still matters, as it becomes the layer's own
            // position and the base of the keyframes in between.
            place = o.Set - 8;
            return o.Set == 8 ? TPoint{2000, 2000} : TPoint{};
        }
        return {};
    }
}

TPoint EndPoint(TSceneRandom& random, const TParticleOption& o, int c, int s, const TParticleDraw& d)
{
    const int b = o.RndPosLen;
    auto ep = [&] { return o.EndPos + random.Random(o.EndPosRndLen); };
    auto rb = [&] { return random.Random(b); };
    switch (o.Set) {
    // Sets 0 and 2 end on a fixed line at -EndPos; sets 1 and 3 to 7 add a random length to
    // EndPos.
    case 0: return {c + s, -o.EndPos};
    case 1: return {c + s, ep()};
    case 2: return {-o.EndPos, c + s};
    case 3: return {ep(), c + s};
    case 4: { const int x = -ep(); return {x, -ep()}; }
    case 5: { const int x = ep(); return {x, ep()}; }
    case 6: { const int x = ep(); return {x, -ep()}; }
    case 7: { const int x = -ep(); return {x, ep()}; }
    case 8: {
        // Half of what the spread and the end width leave of 1000 is put in front, which may be
        // negative. With b 900 and EndZoomX 0.3 that is (1000 - 900 - 300) / 2 = -100, so x is
        // -100 plus the draw.
        const int x = rb() + Round(1000.0L - b - 1000.0L * o.EndZoomX) / 2;
        return {x, c + rb() - Round(1000.0L * o.EndZoomX)};
    }
    case 9: { const int x = rb(); return {x, rb()}; }
    case 10: { const int x = rb(); return {x, c + rb()}; }
    case 11: { const int x = rb(); return {x, 1000 - rb()}; }
    case 12: { const int x = c + rb(); return {x, 1000 - rb()}; }
    case 13: { const int x = 1000 - rb(); return {x, 1000 - rb()}; }
    case 14: { const int x = 1000 - rb(); return {x, c + rb()}; }
    case 15: { const int x = 1000 - rb(); return {x, rb()}; }
    case 16: { const int x = c + rb(); return {x, rb()}; }
    case 17:
        // The point moves by half the growth in size: from width 0.1 to 0.3 x rises by 100.
        return {d.Start.X + Round(500.0L * (d.W1 - d.W0)), d.Start.Y + Round(500.0L * (d.H1 - d.H0))};
    default:
        return {s, -Round(3000.0L * d.H1)};
    }
}

int RandomAngle(TSceneRandom& random, int angle, std::uint8_t randomFlag)
{
    // A cleared flag takes no draw at all, so switching one on changes the values of the draws
    // after it. With the flag set, the angle is only the upper bound.
    return randomFlag ? random.Random(angle) : angle;
}

} // namespace

void AddParticleLayer(TSceneContext& context, const TParticleOption& o, int showAt, int showValueMs, int hideAt,
                      int hideValueMs, const QString& caption)
{
    if (!QFileInfo(o.filename).isFile())
        return;
    TSceneRandom& random = context.Random;
    // Narrowed to 16 bits; a count of zero or below adds no layers.
    const int count = static_cast<std::int16_t>(o.Cnt);
    const int b = o.RndPosLen;
    // Margin that centres a band of length b in 0 to 1000: b 980 gives 10, and the offset s drawn
    // for each particle is added to it.
    const int c = (1000 - b) / 2;
    for (int i = 0; i < count; ++i) {
        const int n = context.AddMediaLayer(o.filename, showAt, showValueMs, hideAt, hideValueMs, caption);
        // Layer number 0 means none was added. The loop stops there, and the particles added
        // before it stay in the document.
        if (n == 0)
            return;
        TSprinkleRcd& r = context.Document.Sprinkles(n);
        TParticleDraw d;
        if (o.RndZoom) {
            d.W0 = RandomSize(random, o.StartZoomX, 5, 4000);
            // Height follows the drawn width to keep the proportions: zoom 0.1 by 0.2 with W0 at
            // 0.05 gives H0 0.1. A zero StartZoomX would mean a division by zero, so the height is
            // then taken as it stands.
            d.H0 = o.StartZoomX != 0 ? d.W0 / o.StartZoomX * o.StartZoomY : o.StartZoomY;
        } else {
            d.W0 = o.StartZoomX;
            d.H0 = o.StartZoomY;
        }
        const int s = random.Random(b);
        d.Start = StartPoint(random, o, c, s, d, d.Place);
        r.ScaleX = d.W0;
        r.ScaleY = d.H0;
        r.ScaleByWindow = 1;
        r.LayerID = o.LayerID;
        r.PosX = PosCustom;
        r.PosY = Pack(d.Start.X, d.Start.Y);
        r.ShowEffTM = random.Random(1000);

        const int time0 = random.Random(300);
        const int alpha0 = o.RndAlpha ? random.Random(100) : o.StartAlpha;
        const int x0 = RandomAngle(random, o.XRc1, o.RndXRc);
        const int y0 = RandomAngle(random, o.YRc1, o.RndYRc);
        const int z0 = RandomAngle(random, o.ZRc1, o.RndZRc);
        SetKey(r.State[0], {time0, alpha0, x0, y0, z0, 1.0f, 1.0f, d.Place, r.PosY, 0, d.W0, d.H0});

        // RndZoom affects only the start size. Without ZoomChange the particle ends at exactly the
        // end zoom, whatever size it started with.
        if (o.ZoomChange) {
            d.W1 = RandomSize(random, o.EndZoomX, 3, 2000);
            d.H1 = o.EndZoomX != 0 ? d.W1 / o.EndZoomX * o.EndZoomY : o.EndZoomY;
        } else {
            d.W1 = o.EndZoomX;
            d.H1 = o.EndZoomY;
        }
        d.End = EndPoint(random, o, c, s, d);

        const int time1 = o.TimeLen + random.Random(o.RndTimeLen);
        const int alpha1 = o.RndAlpha ? random.Random(100) : o.EndAlpha;
        const int x1 = RandomAngle(random, o.XRc2, o.RndXRc);
        const int y1 = RandomAngle(random, o.YRc2, o.RndYRc);
        const int z1 = RandomAngle(random, o.ZRc2, o.RndZRc);
        SetKey(r.State[1], {time1, alpha1, x1, y1, z1, 1.0f, 1.0f, PosCustom, Pack(d.End.X, d.End.Y), 1, d.W1, d.H1});
        r.StateCount = 2;
        r.LoopStateS = 1;

        const int k = o.PartCnt;
        // Other counts, such as 0 or -1, keep the two keyframes set above.
        if (k >= 3 && k <= 29) {
            const TSprinkleStateRcd first = r.State[0];
            // Copies are needed because slot 1, which holds the end keyframe so far, is
            // overwritten in the loop while its values are still being read.
            const TSprinkleStateRcd last = r.State[1];
            r.State[k - 1] = last;
            r.StateCount = k;
            const int steps = k - 1;
            // The end time is shared out over the steps: 10 keyframes make 9 steps, so 9000
            // becomes 1000 for each keyframe after the first. Integer division drops any
            // remainder.
            const int stepTime = last._Time / steps;
            // Every intermediate keyframe takes one step from the start: the
            // particle wanders around that point while the loop runs.
            for (int slot = 1; slot <= k - 2; ++slot) {
                TSprinkleStateRcd& m = r.State[slot];
                m = TSprinkleStateRcd{};
                m._Time = stepTime;
                // Without AlphaChange the intermediate keyframes share one value: 180 to 0 in 9
                // steps gives 160 in each.
                m._Alpha = o.AlphaChange ? random.Random(100) : first._Alpha + (last._Alpha - first._Alpha) / steps;
                if (o.ZoomChange) {
                    m._ScaleXByWnd = RandomSize(random, o.EndZoomX, 3, 2000);
                    m._ScaleYByWnd = o.EndZoomX != 0 ? m._ScaleXByWnd / o.EndZoomX * o.EndZoomY : o.EndZoomY;
                } else {
                    m._ScaleXByWnd = d.W0 + (d.W1 - d.W0) / steps;
                    m._ScaleYByWnd = d.H0 + (d.H1 - d.H0) / steps;
                }
                m._ScaleX = m._ScaleY = 1.0f;
                m._Tween = 1;
                m._PosX = PosCustom;
                int x = d.Start.X + (d.End.X - d.Start.X) / steps;
                int y = d.Start.Y + (d.End.Y - d.Start.Y) / steps;
                // The shift is centred on the point: MoveLen 200 adds Random(200) - 100 to each
                // coordinate, with a separate draw for x and y.
                if (o.RndMove) {
                    x += random.Random(o.MoveLen) - o.MoveLen / 2;
                    y += random.Random(o.MoveLen) - o.MoveLen / 2;
                }
                m._PosY = Pack(x, y);
                m._XRc = first._XRc + (last._XRc - first._XRc) / steps;
                m._YRc = first._YRc + (last._YRc - first._YRc) / steps;
                m._ZRc = first._ZRc + (last._ZRc - first._ZRc) / steps;
            }
            r.State[k - 1]._Time = stepTime;
        }
        // Presets 18 and 19 arrive with this pair of values. Only the layer's own position moves
        // out of the 0 to 1000 range; keyframe 0 was given the start point earlier, so this has to
        // come after SetKey.
        if (o.PartCnt == -1 && o.Set == 1)
            r.PosY = Pack(2000, 2000);
    }
}

// One item can expand into several calls, and each call adds up to its option's Cnt layers.
void AddParticleItemLayers(TSceneContext& context, const TParticleItem& item)
{
    for (const TParticleLayerCall& call :
         ParticleLayerCalls(item, context.MaterialRoot(), context.SceneWindowWidth(), context.SceneWindowHeight()))
        AddParticleLayer(context, call.Option, call.ShowAt, call.ShowDelayMs, call.HideAt, call.HideDelayMs,
                         call.Caption);
}

void GetEmbellishmentFileInfo(const QString& fileName, int& kind, int& width, int& height, int& delay)
{
    GetActImageInfo(fileName, kind, width, height, delay);
}

bool PresetParticleOption(int preset, int w, int h, int sceneWindowWidth, int sceneWindowHeight, int count,
                          bool rotX, bool rotY, bool rotZ, int maxAngle, bool randomAngle, bool notInLine,
                          TParticleOption& o)
{
    // On false the caller's option is left as it was. On success it is rewritten from scratch, so
    // filename and LayerID have to be set after the call, not before. Preset 0 is not known here;
    // AddPresetParticles handles it.
    if (preset < 1 || preset > 19 || sceneWindowWidth <= 0 || sceneWindowHeight <= 0)
        return false;
    o = TParticleOption{};
    o.XRc1 = o.YRc1 = o.ZRc1 = 0;
    o.XRc2 = rotX ? maxAngle : 0;
    o.YRc2 = rotY ? maxAngle : 0;
    o.ZRc2 = rotZ ? maxAngle : 0;
    o.RndXRc = o.RndYRc = o.RndZRc = randomAngle ? 1 : 0;
    o.MoveLen = 0;
    o.RndMove = 0;
    o.ZoomChange = 0;
    o.RndAlpha = 0;
    o.AlphaChange = 0;
    o.PartCnt = 0;
    o.StartPos = o.StartPosRndLen = o.EndPos = o.EndPosRndLen = 0;
    // Picture size as a fraction of the window: 128 pixels in a window 1024 wide give 0.125.
    const float sx = static_cast<float>(w) / sceneWindowWidth;
    const float sy = static_cast<float>(h) / sceneWindowHeight;
    o.Cnt = count;
    o.RndZoom = 1;
    if (preset <= 8) {
        o.StartZoomX = o.EndZoomX = sx;
        o.StartZoomY = o.EndZoomY = sy;
        o.StartAlpha = o.EndAlpha = 70;
        o.TimeLen = 1000;
        o.RndTimeLen = 20000;
        o.RndPosLen = 980;
        o.Set = preset - 1;
        if (preset <= 4) {
            o.StartPosRndLen = 6000;
        } else {
            o.StartPosRndLen = 3000;
            o.EndPosRndLen = 3000;
            // Presets 5 to 8 use 75 particles whatever count says.
            o.Cnt = 75;
            o.RndPosLen = 880;
        }
        // The side lying before 0 is set one and a half picture sizes out, so that the picture is
        // clear of the window there. With a height of 0.2, preset 1 starts at y 1000 or more and
        // ends at -300, while preset 2 starts at -300 or less and ends at 1000.
        switch ((preset - 1) % 4) {
        case 0: o.StartPos = 1000; o.EndPos = Round(1500.0L * o.EndZoomY); break;
        case 1: o.StartPos = Round(1500.0L * o.StartZoomY); o.EndPos = 1000; break;
        case 2: o.StartPos = 1000; o.EndPos = Round(1500.0L * o.EndZoomX); break;
        default: o.StartPos = Round(1500.0L * o.StartZoomX); o.EndPos = 1000; break;
        }
    } else if (preset <= 17) {
        o.StartZoomX = sx;
        o.StartZoomY = sy;
        // Presets 9 to 17 grow to three times the picture's size while alpha runs from 180 to 0;
        // their sets 8 to 16 choose the starting place.
        o.EndZoomX = 3 * sx;
        o.EndZoomY = 3 * sy;
        o.Set = preset - 1;
        o.TimeLen = 500;
        o.RndTimeLen = 1500;
        o.StartAlpha = 180;
        o.EndAlpha = 0;
        o.RndPosLen = 900;
    } else {
        // Preset 18 runs from a tenth of the size to twice the size and preset 19 runs the other
        // way, with the alpha values swapped to match.
        const bool farToNear = preset == 18;
        o.StartZoomX = farToNear ? sx / 10 : 2 * sx;
        o.StartZoomY = farToNear ? sy / 10 : 2 * sy;
        o.EndZoomX = farToNear ? 2 * sx : sx / 10;
        o.EndZoomY = farToNear ? 2 * sy : sy / 10;
        o.Set = 1;
        o.StartAlpha = farToNear ? 200 : 1;
        o.EndAlpha = farToNear ? 1 : 200;
        o.TimeLen = 1000;
        o.RndTimeLen = 10000;
        o.RndPosLen = 980;
        // Set 1 negates the start distance, so the negative value puts the start inside the
        // window: -1000 plus a draw of 300 gives y 700.
        o.StartPos = -1000;
        o.StartPosRndLen = 1000;
        o.EndPos = 0;
        o.EndPosRndLen = 1000 - Round(1000.0L * o.EndZoomY);
        // Makes AddParticleLayer move the layer's own position away. Returning here keeps
        // notInLine from replacing the mark with a keyframe count.
        o.PartCnt = -1;
        return true;
    }
    if (notInLine) {
        // Ten keyframes make AddParticleLayer split the path into nine steps.
        o.PartCnt = 10;
        o.MoveLen = 200;
    }
    return true;
}

void AddPresetParticles(TSceneContext& context, int layerId, int preset, const QString& fileName, int count,
                        bool rotX, bool rotY, bool rotZ, int maxAngle, bool randomAngle, bool notInLine,
                        int showAt, int showValueMs, int hideAt, int hideValueMs, const QString& caption)
{
    const int sw = context.SceneWindowWidth();
    const int sh = context.SceneWindowHeight();
    if (preset == 0) {
        struct Petal { const char* Name; int W; int H; };
        static constexpr std::array<Petal, 4> petals{{{"Embellishment\\Petal01.bmp", 45, 46},
                                                      {"Embellishment\\Petal03.bmp", 43, 41},
                                                      {"Embellishment\\Petal04.bmp", 35, 48},
                                                      {"Embellishment\\Petal06.bmp", 85, 44}}};
        // The window size is divided by below, so it must be positive. For presets 1 to 19
        // PresetParticleOption makes the same check.
        if (sw <= 0 || sh <= 0)
            return;
        for (std::size_t i = 0; i < petals.size(); ++i) {
            TParticleOption o{};
            o.filename = context.Material(QString::fromLatin1(petals[i].Name));
            if (!QFileInfo(o.filename).isFile()) {
                if (i + 1 == petals.size())
                    return;
                // A missing petal picture is passed over, and its share of the count is not given
                // to the others.
                continue;
            }
            o.LayerID = layerId;
            o.StartZoomX = o.EndZoomX = static_cast<float>(petals[i].W) / sw;
            o.StartZoomY = o.EndZoomY = static_cast<float>(petals[i].H) / sh;
            // The last petal takes the remainder: a count of 50 gives 12, 12, 12 and 14.
            o.Cnt = i + 1 == petals.size() ? count / 4 + count % 4 : count / 4;
            o.Set = 1;
            o.XRc1 = 90; o.YRc1 = 0; o.ZRc1 = 30;
            o.XRc2 = 720; o.YRc2 = 0; o.ZRc2 = 360;
            // With these flags the x and z angles are upper bounds for a draw, while y stays at 0.
            o.RndXRc = 1; o.RndYRc = 0; o.RndZRc = 1;
            o.TimeLen = 1000;
            o.RndTimeLen = 8000;
            o.MoveLen = 0;
            o.RndZoom = 1;
            o.ZoomChange = 0;
            o.RndAlpha = 0;
            o.StartAlpha = 80;
            o.EndAlpha = 100;
            o.RndMove = 0;
            o.RndPosLen = 980;
            // Set 1 negates this, so a petal starts at least its own height before y 0 and ends at
            // 1000 or beyond.
            o.StartPos = Round(1000.0L * o.StartZoomY);
            o.StartPosRndLen = 1000;
            o.EndPos = 1000;
            o.EndPosRndLen = 1000;
            o.PartCnt = 0;
            o.AlphaChange = 0;
            AddParticleLayer(context, o, showAt, showValueMs, hideAt, hideValueMs, caption);
        }
        return;
    }
    if (preset < 1 || preset > 19 || !QFileInfo(fileName).isFile())
        return;
    int w = 0, h = 0;
    // An underscore in the name selects the size reported by GetActImageInfo. If that gives no
    // usable size, the picture's own size is read below.
    if (ExtractFileName(fileName).contains(QLatin1Char('_'))) {
        int kind = 0, delay = 0;
        GetEmbellishmentFileInfo(fileName, kind, w, h, delay);
    }
    if (w <= 0 || h <= 0) {
        // As the picture stands once read: upright (ReadChosenPicture).
        if (!GetImageSizeGdiPlus(fileName, w, h) || w <= 0 || h <= 0)
            return;
    }
    TParticleOption o;
    if (!PresetParticleOption(preset, w, h, sw, sh, count, rotX, rotY, rotZ, maxAngle, randomAngle, notInLine, o))
        return;
    o.filename = fileName;
    o.LayerID = layerId;
    AddParticleLayer(context, o, showAt, showValueMs, hideAt, hideValueMs, caption);
}

TParticleLayerAdder SceneParticleLayerAdder(std::function<TMediaLayerContext()> makeContext)
{
    // Made once and held by the returned function and its copies, so the generator outlives this
    // call, while a new context is built for each layer call.
    auto random = std::make_shared<TSceneRandom>();
    return [makeContext = std::move(makeContext), random](TEnhancedDocument& document, const TParticleLayerCall& call) {
        TSceneContext context(document, makeContext ? makeContext() : TMediaLayerContext{}, *random);
        AddParticleLayer(context, call.Option, call.ShowAt, call.ShowDelayMs, call.HideAt, call.HideDelayMs,
                         call.Caption);
    };
}
