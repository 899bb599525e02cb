// Layer timing and motion, scene events and the lyrics the renderer draws
// itself.
#include "player/AlbumRendererImpl.h"

#include "gl/SceneBackground.h"
#include "gl/SceneGL.h"
#include "gl/StageStyles.h"
#include "gl/qzSlideClass.h"
#include "enhanced/WizardPreviewRules.h"
#include "media/KaraokeDrawing.h"
#include "media/LyricFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using Impl = TAlbumRenderer::Impl;

struct TLayerSize {
    int W = 0;
    int H = 0;
};

// The layer's size on screen in output pixels.
TLayerSize LayerSize(const Impl& d, const TSprinkleRcd& r)
{
    double w = r.ImgW * d.Scale, h = r.ImgH * d.Scale;
    if (r.ScaleByWindow && r.ScaleX > 0 && r.ScaleY > 0) {
        w = d.AreaW * double(r.ScaleX);
        h = d.AreaH * double(r.ScaleY);
    } else if (r.AutoZoom && w > 0 && h > 0) {
        const double f = std::min(d.AreaW / w, d.AreaH / h);
        w *= f;
        h *= f;
    } else if (r.AutoZoomEx) {
        w = d.AreaW;
        h = d.AreaH;
    } else if (r.ZoomX > 0 && r.ZoomY > 0) {
        w *= r.ZoomX;
        h *= r.ZoomY;
    }
    return {std::max(1, int(w + 0.5)), std::max(1, int(h + 0.5))};
}

// The entry or exit of a layer of that size at pos in the photo area.
TLayerMotionInput MotionInput(const Impl& d, int kind, QPoint pos, TLayerSize size, std::int32_t customX,
                              std::int32_t customY, bool fade, bool rotate, bool far, bool near)
{
    TLayerMotionInput in;
    in.Kind = kind;
    in.Position = pos;
    in.W = d.AreaW;
    in.H = d.AreaH;
    in.w = in.FrameWidth = size.W;
    in.h = in.FrameHeight = size.H;
    in.CustomX = customX;
    in.CustomY = customY;
    in.Fade = fade;
    in.Rotate = rotate;
    in.Far = far;
    in.Near = near;
    return in;
}

// The album time a trigger stands for: 0 for the album's start, its own time
// for a set time (one already due stands for now), and the moment the
// renderer met the photo event for a photo trigger.
std::int32_t TriggerMoment(int mode, std::int32_t value, std::int32_t elapsed)
{
    if (mode == 0)
        return 0;
    if (mode == 1)
        return value >= 0 ? value : elapsed;
    return elapsed;
}

int Margin(const Impl& d, const TSprinkleRcd& r, const TAlbumInfoRcd& h)
{
    return int((std::max(0, r.EdgeMargin) + std::max(0, h.WindowMargin)) * d.Scale + 0.5);
}

// unseen: the layer leaves at once in the same step, with no exit motion, so
// no frame ever draws it; a flat layer's plane, texture and video are not made
// (a huge picture or video would cost its whole set-up for nothing), while its
// timing goes on as if it had been shown.
void ShowSprinkle(Impl& d, TqzSlideClass& e, const TAlbumInfoRcd& h, int i, std::int32_t elapsed, bool playSounds,
                  bool unseen)
{
    TqzAniTms& ani = d.Anis[static_cast<std::size_t>(i)];
    TSprinkleRcd& r = d.Layers[static_cast<std::size_t>(i)];
    if (ani.State != 0)
        return;
    const QString ext = r.Ext.Get().toLower();
    if (ext == QLatin1String(".wav")) {
        ani.State = 1;
        if (playSounds && d.PlaySound && !ani.TexFile.isEmpty())
            d.PlaySound(ani.TexFile);
        return;
    }
    if (ani.TexFile.isEmpty() || r.tmpfileid < 0)
        return;
    const bool scene = ext == QLatin1String(".qz3d");
    if (scene)
        for (int k = 0; k < 16; ++k) {
            e.ChosenPhotoFlags[static_cast<std::size_t>(k)] = r._3DPhotoSet[k] != 0;
            e.ChosenPhotoIndex[static_cast<std::size_t>(k)] = r._3DPhotoID[k];
        }
    const int subLayer = std::clamp(r.LayerID, 0, MiddleSubLayerCount - 1);
    const std::uint8_t alpha = OpacityAlpha(r.Alpha);
    const bool make = scene || !unseen;
    if (make
        && !e.CreateSprinkle(ani.TexFile, i, 1, ani.TexWidth, ani.TexHeight, ani.PicWidth, ani.PicHeight,
                             std::max(1, r.ImgW), std::max(1, r.ImgH), std::max(1, ani.FrameCount), ani.Bpp, r.Type,
                             r.SrcMode, r.DstMode, false, r.XRcSpeed, r.YRcSpeed, r.ZRcSpeed, subLayer, ani.Delays,
                             ani.VideoMask.IsEmpty() ? nullptr : &ani.VideoMask, r.isVideo != 0, ani.VideoFile, alpha)
        && !scene)
        return;
    // A new plane, at depth 0, drawn after every plane made before it.
    ani.DrawOrder = ++d.ShowSequence;
    ani.MovedBack = false;
    // A 3D scene's text lines as the layer dialog left them.
    if (scene)
        if (TqzGL3DObjectList* objects = e.FindSceneSprinkle(i))
            ApplySceneLayerTexts(*objects, r);
    const TLayerSize size = LayerSize(d, r);
    if (size.W != r.ImgW || size.H != r.ImgH)
        e.SetSprinkleSize(i, size.W, size.H);
    const QPoint pos = LayerAnchor(r.PosX, r.PosY, d.AreaW, d.AreaH, size.W, size.H, Margin(d, r, h));
    const TLayerMotionInput in = MotionInput(d, r.ShowEff, pos, size, r.ShowPosX, r.ShowPosY, r.ShowWithAlpha,
                                             r.ShowWithXRc || r.ShowWithYRc || r.ShowWithZRc || r.ShowXRc ||
                                                 r.ShowYRc || r.ShowZRc,
                                             r.ShowWithZ1, r.ShowWithZ2);
    const TLayerMotion entry = LayerMotion(in);
    if (r.StateCount > 0) {
        e.SetSprinkleBaseSize(i, size.W, size.H);
        for (int k = 0; k < r.StateCount; ++k) {
            const TSprinkleStateRcd& st = r.State[k];
            TSprinkleKeyPoint p;
            p.Duration = st._Time;
            p.Alpha = st._Alpha;
            p.RotX = st._XRc;
            p.RotY = st._YRc;
            p.RotZ = st._ZRc;
            p.ScaleX = r.ScaleByWindow && st._ScaleXByWnd > 0 && size.W > 0 ? d.AreaW * st._ScaleXByWnd / size.W
                                                                             : st._ScaleX;
            p.ScaleY = r.ScaleByWindow && st._ScaleYByWnd > 0 && size.H > 0 ? d.AreaH * st._ScaleYByWnd / size.H
                                                                             : st._ScaleY;
            const QPoint at = LayerAnchor(st._PosX, st._PosY, d.AreaW, d.AreaH, int(size.W * p.ScaleX),
                                          int(size.H * p.ScaleY), Margin(d, r, h));
            p.PosX = at.x();
            p.PosY = at.y();
            p.Tween = st._Tween;
            e.SetSprinkleKeyPoint(i, k, p);
        }
        e.SetSprinklePathCount(i, r.StateCount);
        e.SetSprinkleLoop(i, r.LoopStateS != 0);
    }
    ani.Shown = true;
    ani.Rect = QRect(pos, QSize(size.W, size.H));
    ani.ShowMoment = TriggerMoment(r.ShowTime, r.ShowTimeValue, elapsed);
    e.SetSprinkleReflection(i, r.UseDy != 0, r.DyBL);
    e.StartSprinkleShow(i, entry.At.x(), entry.At.y(), pos.x(), pos.y(), entry.Flags, std::max(0, r.ShowEffTM),
                        r.ShowWithXRc, r.ShowWithYRc, r.ShowWithZRc, entry.Far, entry.Near, r.XRc, r.YRc, r.ZRc,
                        r.ShowXRc, r.ShowYRc, r.ShowZRc, subLayer);
    // A scene stands in its own space where the layer's position choice puts
    // it, as the wizard's preview showed it.
    if (scene)
        ShowSceneLayer(e, i, r, subLayer);
    ani.State = 1;
    // A layer that leaves a while after it appears counts that while from now.
    if (r.HideRelative && r.HideDelay < 0)
        r.HideTimeValue = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(elapsed) - r.HideDelay, INT32_MAX));
    if (entry.Flags == 0)
        e.SetSprinklePhase(i, 2);
    if (r.AutoHide) {
        const int moving = entry.Flags != 0 ? std::max(0, r.ShowEffTM) : 0;
        std::int64_t until = elapsed;
        if (r.isVideo)
            until += ani.DurationMs + (r.ShowEff != 0 ? std::max(0, r.ShowEffTM) : 0);
        else if (scene)
            until += std::max(0, r.ShowEffTM) + ani.DurationMs;
        else {
            until += moving;
            for (std::uint16_t delay : ani.Delays)
                until += delay;
        }
        if (until > elapsed || r.isVideo || scene) {
            r.HideTime = 1;
            r.HideTimeValue = static_cast<std::int32_t>(std::min<std::int64_t>(until, INT32_MAX));
        }
    }
}

void HideSprinkle(Impl& d, TqzSlideClass& e, int i, std::int32_t elapsed)
{
    TqzAniTms& ani = d.Anis[static_cast<std::size_t>(i)];
    const TSprinkleRcd& r = d.Layers[static_cast<std::size_t>(i)];
    if (ani.State != 1 || r.Ext.Get().toLower() == QLatin1String(".wav"))
        return;
    const TLayerSize size = LayerSize(d, r);
    const QPoint pos = LayerAnchor(r.PosX, r.PosY, d.AreaW, d.AreaH, size.W, size.H, 0);
    const TLayerMotionInput in = MotionInput(d, r.HideEff, pos, size, r.HidePosX, r.HidePosY, r.HideWithAlpha,
                                             r.HideWithXRc || r.HideWithYRc || r.HideWithZRc || r.HideXRc ||
                                                 r.HideYRc || r.HideZRc,
                                             r.HideWithZ1, r.HideWithZ2);
    const TLayerMotion exit = LayerMotion(in);
    e.StartSprinkleHide(i, 0, 0, exit.At.x(), exit.At.y(), exit.Flags, std::max(0, r.HideEffTM), r.HideWithXRc,
                        r.HideWithYRc, r.HideWithZRc, exit.Far, exit.Near, r.HideXRc, r.HideYRc, r.HideZRc);
    if (r.Ext.Get().toLower() == QLatin1String(".qz3d"))
        e.HideSceneSprinkles(i, std::max(0, r.HideEffTM));
    ani.State = 2;
    ani.HideMoment = TriggerMoment(r.HideTime, r.HideTimeValue, elapsed);
    if (r.HideEff == 0)
        e.HideSprinkleNow(i);
    ani.Shown = false;
}

void FreeSprinkle(Impl& d, TqzSlideClass& e, int i, std::int32_t elapsed)
{
    TqzAniTms& ani = d.Anis[static_cast<std::size_t>(i)];
    TSprinkleRcd& r = d.Layers[static_cast<std::size_t>(i)];
    if (ani.State != 2 || r.Ext.Get().toLower() == QLatin1String(".wav"))
        return;
    e.RemoveSprinkle(i, false);
    if (!e.IsSprinkleKeyFree(i))
        return;
    if (r.LoopCnt > 0) {
        // The span between the triggers, not the time until the exit motion
        // ended: otherwise every round would last one exit longer.
        const std::int32_t span = std::max<std::int32_t>(0, ani.HideMoment - ani.ShowMoment);
        ani.State = 0;
        r.ShowTime = 1;
        r.ShowTimeValue = elapsed;
        r.HideTime = 1;
        r.HideTimeValue = elapsed + span;
        --r.LoopCnt;
        return;
    }
    if (r.ShowTime != 1)
        ani.State = 0;
}

bool PhotoTrigger(int mode, int photoIndex, bool hiding, bool shown)
{
    if (mode < 2)
        return false;
    const int p = (mode - 2) / 2;
    return p == photoIndex && (mode % 2 == 0 ? shown : hiding);
}

// Whether the layer's disappear trigger is due in this step.
bool HideDue(const TSprinkleRcd& r, std::int32_t elapsed, int photoIndex, bool photoHiding, bool photoShown)
{
    switch (r.HideTime) {
    case 0:
        return elapsed == 0;
    case 1:
        return r.HideTimeValue < 0 || elapsed >= r.HideTimeValue;
    default:
        return PhotoTrigger(r.HideTime, photoIndex, photoHiding, photoShown);
    }
}

// Whether a layer that appears in this step disappears in it too, at once:
// its disappear trigger is due already (showing it moves no trigger: no
// automatic end, no end counted from its appearance) and it leaves without a
// motion.
bool GoneInTheSameStep(const TSprinkleRcd& r, std::int32_t elapsed, int photoIndex, bool photoHiding,
                       bool photoShown)
{
    return r.HideEff == 0 && !r.AutoHide && !(r.HideRelative && r.HideDelay < 0)
           && HideDue(r, elapsed, photoIndex, photoHiding, photoShown);
}

void FireSceneEvents(Impl& d, TqzSlideClass& e, const TAlbumInfoRcd& h, std::int32_t elapsed, int photoIndex,
                     bool hiding, bool shown)
{
    for (TSceneEventRcd& ev : d.Events) {
        bool fire = false;
        if (ev.PhotoIndex == -1) {
            fire = ev.Kind > 0 && (ev.StartTime < 0 || elapsed >= ev.StartTime);
        } else if (ev.PhotoIndex == photoIndex) {
            fire = (shown && ev.FirstPhoto) || (hiding && ev.LastPhoto);
        }
        if (!fire)
            continue;
        const int kind = ev.Kind;
        if (ev.PhotoIndex == -1)
            ev.Kind = 0;
        try {
            if (kind == 1) {
                // A stage event changes the background's shape; it loads no
                // scene, so it never starts one.
                d.StageValue = UsableStageValue(ev.SceneType, d.StageValue);
                e.BackStyle = d.StageValue;
            } else if (kind == 2 && ev.SceneFile >= 0 && ev.SceneFile < static_cast<int>(d.Sections.SceneFiles.size())) {
                const qint64 offset = static_cast<qint64>(d.Sections.SceneFiles[static_cast<std::size_t>(ev.SceneFile)].Offset);
                bool loaded = false;
                if (ev.SceneType >= 1 && ev.SceneType <= 3)
                    loaded = LoadSceneBackground(e, d.File.fileName(), offset);
                else if (ev.SceneType >= 4 && ev.SceneType <= 11) {
                    loaded = LoadStageBackground(e, d.File.fileName(), offset);
                    ResetStageTimer(e);
                }
                if (loaded) {
                    TqzSceneState& st = SceneStateOf(e);
                    st.StageStartMs = PlayClock().GetPlayMs();
                    st.StageFading = false;
                    e.SceneType = ev.SceneType;
                } else if (ev.SceneType >= 1 && ev.SceneType <= 11 && d.ScenesLeftOut.insert(ev.SceneFile).second
                           && d.SceneLeftOut) {
                    d.SceneLeftOut(QStringLiteral("Scene %1 of the album is left out. %2")
                                       .arg(ev.SceneFile + 1)
                                       .arg(e.ErrorText));
                }
            } else if (kind == 3 && e.SceneType > 0) {
                TqzSceneState& st = SceneStateOf(e);
                st.StageFading = true;
                st.StageFadeStartMs = PlayClock().GetPlayMs();
            }
        } catch (...) {
        }
    }
    // The stage styles move on with the album: a photo shown or hiding while
    // a scene plays is the scene's next step (a card flies in, a page turns).
    if (e.SceneType > 0 && (hiding || shown)) {
        try {
            DrawScene(e, e.SceneType, static_cast<std::uint32_t>(e.Clock().GetPlayMs()), photoIndex, shown, hiding);
        } catch (...) {
        }
    }
    (void)h;
}

} // namespace

void ResetSoundLayers(Impl& d)
{
    for (std::size_t i = 0; i < d.Layers.size(); ++i)
        if (d.Layers[i].Ext.Get().toLower() == QLatin1String(".wav") && d.Layers[i].ShowTime != 1)
            d.Anis[i].State = 0;
}

void CheckSprinkles(Impl& d, TqzSlideClass& e, const TAlbumInfoRcd& h, std::int32_t elapsed, int photoIndex,
                    bool photoHiding, bool photoShown, bool playSounds)
{
    if (d.Phase != 2)
        return;
    FireSceneEvents(d, e, h, elapsed, photoIndex, photoHiding, photoShown);
    for (int i = 0; i < static_cast<int>(d.Layers.size()); ++i) {
        TSprinkleRcd& r = d.Layers[static_cast<std::size_t>(i)];
        const bool unseen = GoneInTheSameStep(r, elapsed, photoIndex, photoHiding, photoShown);
        switch (r.ShowTime) {
        case 0:
            if (elapsed == 0)
                ShowSprinkle(d, e, h, i, elapsed, playSounds, unseen);
            break;
        case 1:
            if (r.ShowTimeValue < 0 || elapsed >= r.ShowTimeValue) {
                ShowSprinkle(d, e, h, i, elapsed, playSounds, unseen);
                if (r.ShowRelative && r.ShowDelay < 0)
                    r.ShowTime = r.ShowEvent;
            }
            break;
        default:
            if (PhotoTrigger(r.ShowTime, photoIndex, photoHiding, photoShown)) {
                if (r.ShowTime % 2 == 0 && r.ShowRelative && r.ShowDelay < 0) {
                    r.ShowTime = 1;
                    r.ShowTimeValue = elapsed - r.ShowDelay;
                } else {
                    ShowSprinkle(d, e, h, i, elapsed, playSounds, unseen);
                }
            }
            break;
        }
        if (HideDue(r, elapsed, photoIndex, photoHiding, photoShown))
            HideSprinkle(d, e, i, elapsed);
        if (d.Anis[static_cast<std::size_t>(i)].State == 2)
            FreeSprinkle(d, e, i, elapsed);
    }
}

namespace {

// A picture, animation or video on a plane: not a sound, a 3D scene, a box
// or a sphere.
bool IsFlatLayer(const TSprinkleRcd& r, const TqzAniTms& ani)
{
    const QString ext = r.Ext.Get().toLower();
    return !ani.TexFile.isEmpty() && ext != QLatin1String(".wav") && ext != QLatin1String(".qz3d") &&
           (r.Type < 2 || r.Type > 5);
}

// Where layer i stands in MiddleLayer's drawing: its sub-layer, then when its
// plane was made.
std::pair<int, int> DrawPlace(const Impl& d, int i)
{
    const std::size_t k = static_cast<std::size_t>(i);
    return {std::clamp(d.Layers[k].LayerID, 0, MiddleSubLayerCount - 1), d.Anis[k].DrawOrder};
}

constexpr float BackDepth = -0.02f;

} // namespace

void SeparateOverlappingLayers(Impl& d, TqzSlideClass& e)
{
    // The planes of flat layers draw without depth testing, so what is seen
    // is the order they are drawn in: sub-layer by sub-layer (the layer
    // number the album gives each), and within one sub-layer in the order
    // they were shown, since each show appends its plane. Of two shown flat
    // layers whose screen rectangles (where each stands once it has entered)
    // overlap, the one drawn earlier is the one covered: it stands a little
    // behind, so that the depths agree with what is seen, and comes forward
    // again once no shown layer drawn later overlaps it. It is set again on
    // every step because a motion or a key point sets the depth of its own.
    struct TFlat {
        int Index;
        std::pair<int, int> Place;
        QRect Rect;
    };
    std::vector<TFlat> flats;
    const int count = static_cast<int>(d.Layers.size());
    for (int i = 0; i < count; ++i) {
        const TqzAniTms& ani = d.Anis[static_cast<std::size_t>(i)];
        if (ani.Shown && IsFlatLayer(d.Layers[static_cast<std::size_t>(i)], ani))
            flats.push_back({i, DrawPlace(d, i), ani.Rect});
    }
    std::sort(flats.begin(), flats.end(), [](const TFlat& a, const TFlat& b) { return a.Place < b.Place; });
    std::vector<bool> covered(static_cast<std::size_t>(count), false);
    for (std::size_t a = 0; a < flats.size(); ++a)
        for (std::size_t b = a + 1; b < flats.size(); ++b)
            if (flats[a].Rect.intersects(flats[b].Rect)) {
                covered[static_cast<std::size_t>(flats[a].Index)] = true;
                break;
            }
    for (int i = 0; i < count; ++i) {
        TqzAniTms& ani = d.Anis[static_cast<std::size_t>(i)];
        if (covered[static_cast<std::size_t>(i)]) {
            e.SetSprinkleZ(static_cast<float>(i), BackDepth);
            ani.MovedBack = true;
        } else if (ani.MovedBack) {
            e.SetSprinkleZ(static_cast<float>(i), 0.0f);
            ani.MovedBack = false;
        }
    }
}

// ---- Lyrics ------------------------------------------------------------------

bool LoadLyricFile(Impl& d, const QString& fileName)
{
    d.LyricsOn = true;
    d.Karaoke = false;
    d.Lrc = TLRCList{};
    d.Klok = TqzKLOKRcd{};
    d.Slots = TKaraokeSlots{};
    d.Cached[0] = d.Cached[1] = -1000;
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    TLyricsRead lyrics;
    if (!ReadLyrics(fileName, lyrics))
        return false;
    d.Karaoke = lyrics.Karaoke();
    if (d.Karaoke)
        d.Klok = std::move(lyrics.Klok);
    else
        d.Lrc = std::move(lyrics.Lrc);
    return true;
}

// A lyric file is text or a small karaoke record: stored lyrics larger than
// this are not lyrics, and are not read into memory.
constexpr std::uint64_t MaxStoredLyricBytes = 4u << 20;

QString WriteStoredLyrics(Impl& d, const TAlbumRenderer::TMusicSpan& music)
{
    if (music.LyricSize == 0 || music.LyricSize > MaxStoredLyricBytes)
        return QString();
    QByteArray bytes;
    if (!d.ReadAt(music.LyricOffset, music.LyricSize, bytes))
        return QString();
    // The stored extension only picks the reader: one of no lyric format is
    // read as LRC text, and never names a file of ours.
    static const QStringList known = {QStringLiteral(".qzklok"), QStringLiteral(".ksc"), QStringLiteral(".srt")};
    return d.WriteTempCopy(QStringLiteral("~tmp"), KnownExtension(music.LyricExt, known, QStringLiteral(".lrc")), bytes,
                           1000);
}

namespace {

TTextFont LyricFont(const Impl& d, const TAlbumInfoRcd& h)
{
    TTextFont f;
    const QString name = h.LyricFontName.Get();
    if (!name.isEmpty())
        f.Font.setFamily(name);
    const int size = h.LyricFontSize == 0 ? -24 : h.LyricFontSize;
    if (size < 0)
        f.Font.setPixelSize(std::max(1, int(-size * d.Scale + 0.5)));
    else
        f.Font.setPointSizeF(size * d.Scale);
    f.Font.setBold(h.LyricStyle & 1);
    f.Font.setItalic(h.LyricStyle & 2);
    f.Font.setUnderline(h.LyricStyle & 4);
    f.Font.setStrikeOut(h.LyricStyle & 8);
    f.Color = h.LyricColor;
    return f;
}

TKLOKDrawStyle KaraokeStyle(const Impl& d, const TAlbumInfoRcd& h, int singer, bool singerColours)
{
    TKLOKDrawStyle s{};
    s.FontName = h.KaraokeFontName;
    s.FontHeight = static_cast<std::int32_t>((h.KaraokeFontHeight == 0 ? -32 : h.KaraokeFontHeight) * d.Scale);
    s.TextColor = h.KaraokeColor;
    s.FontStyle = h.KaraokeStyle;
    s.SungColor = h.SungColor;
    s.TextBorder = TKLOKBorder{h.KaraokeOutline != 0, h.KaraokeOutlineWidth, {0, 0}, h.KaraokeOutlineColor};
    s.SungBorder = TKLOKBorder{h.KaraokeOutline != 0, h.KaraokeOutlineWidth, {0, 0}, h.SungOutlineColor};
    if (singerColours && singer == 1) {
        s.SungColor = h.FemaleSungColor;
        s.SungBorder.Color = h.FemaleSungOutlineColor;
    } else if (singerColours && singer == 2) {
        s.SungColor = h.ChorusSungColor;
        s.SungBorder.Color = h.ChorusSungOutlineColor;
    }
    return s;
}

int AlignedX(int align, int indent, int areaW, int w)
{
    if (align == 1)
        return (areaW - w) / 2 + indent;
    if (align == 2)
        return areaW - w - indent;
    return indent;
}

void ShowKaraoke(Impl& d, TqzSlideClass& e, const TAlbumInfoRcd& h, std::int32_t time)
{
    const int t = time - d.Klok.Offset;
    const int margin = int(h.KaraokeMargin * d.Scale + 0.5);
    const int gap = int(h.KaraokeLineSpacing * d.Scale + 0.5);
    auto styleOf = [&](int line) {
        const int singer = d.Klok.Lines[static_cast<std::size_t>(line)].Singer;
        return KaraokeStyle(d, h, singer, d.Klok.Mode == 2);
    };
    if (h.KaraokeRows == 2) {
        Bitmap img[2];
        const int lines[2] = {d.Slots.Slot1, d.Slots.Slot2};
        for (int k = 0; k < 2; ++k) {
            if (lines[k] < 0)
                continue;
            const TKLOKDrawStyle style = styleOf(lines[k]);
            if (d.Cached[k] != lines[k]) {
                DrawKLOKLineEx(d.Klok, lines[k], -10000, style, d.Unsung[k]);
                DrawKLOKLineEx(d.Klok, lines[k], 99999999, style, d.Sung[k]);
                d.Cached[k] = lines[k];
            }
            ComposeKLOKLine(d.Klok, lines[k], t, style, d.Unsung[k], d.Sung[k], img[k]);
        }
        const int h2 = lines[1] >= 0 ? img[1].Height() : 0;
        if (lines[0] >= 0) {
            const int h1 = img[0].Height();
            const int y = lines[1] >= 0 ? d.AreaH - margin - gap - h2 - h1 : d.AreaH - margin - gap - 2 * h1;
            e.ShowKLOKLine1(img[0], AlignedX(h.KaraokeAlign1, int(h.KaraokeIndent1 * d.Scale), d.AreaW, img[0].Width()),
                            y);
        } else {
            e.HideKLOKLine1();
        }
        if (lines[1] >= 0)
            e.ShowKLOKLine2(img[1], AlignedX(h.KaraokeAlign2, int(h.KaraokeIndent2 * d.Scale), d.AreaW, img[1].Width()),
                            d.AreaH - margin - h2);
        else
            e.HideKLOKLine2();
        return;
    }
    e.HideKLOKLine2();
    if (d.Slots.Slot1 < 0) {
        e.HideKLOKLine1();
        return;
    }
    Bitmap img;
    DrawKLOKLineEx(d.Klok, d.Slots.Slot1, t, styleOf(d.Slots.Slot1), img);
    e.ShowKLOKLine1(img, AlignedX(h.KaraokeAlign1, int(h.KaraokeIndent1 * d.Scale), d.AreaW, img.Width()),
                    d.AreaH - margin - img.Height());
}

} // namespace

void StepLyrics(Impl& d, TqzSlideClass& e, const TAlbumInfoRcd& h, std::int32_t time)
{
    if (!d.LyricsOn)
        return;
    if (d.Karaoke) {
        d.Slots = KaraokeSlotsAt(d.Klok, time, h.KaraokeRows == 2 ? 2 : 1, d.Slots);
        if (d.Slots.Slot1 < 0 && d.Slots.Slot2 < 0) {
            e.HideKLOKLine1();
            e.HideKLOKLine2();
            return;
        }
        ShowKaraoke(d, e, h, time);
        return;
    }
    TLRCList& l = d.Lrc;
    const int count = std::min<int>(l.Count, static_cast<int>(l.Items.size()));
    if (count > 0 && l.Cursor >= count)
        return;
    if (count > 0 && std::int64_t(l.Items[static_cast<std::size_t>(l.Cursor)].Time) + l.Offset <= time)
        ++l.Cursor;
    e.HideKLOKLine2();
    const int margin = int(16 * d.Scale + 0.5);
    if (count > 0 && l.Cursor > 0)
        e.ShowLyricText(l.Items[static_cast<std::size_t>(l.Cursor - 1)].Text, LyricFont(d, h), margin,
                        h.LyricOutlineColor, h.LyricOutlineWidth, h.LyricOutline != 0);
    else if (count > 0)
        e.ShowLyricText(LrcHeading(l, QStringLiteral("-")), LyricFont(d, h), margin, h.LyricOutlineColor,
                        h.LyricOutlineWidth, h.LyricOutline != 0);
    else
        e.ShowLyricText(QString(), LyricFont(d, h), margin, 255, 1, false);
}
