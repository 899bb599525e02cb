/*
 * Carries a scene through a fixed order of steps and gives its body the helpers that add, size,
 * mask and key layers. RunScene clips the photo range, adds the background and frame, calls the
 * body, claims the photos and moves photoIndex on last. Layers go in through
 * TSceneContext::AddMediaLayer, which marks the context when it fails, so a helper that returns
 * null has already recorded the overflow and its caller only has to stop. The slide helpers write
 * to the playback and mask rows of the document instead.
 */
#include "scenes/SceneBuilderKit.h"

#include "enhanced/EnhancedTables.h"
#include "enhanced/SceneMaterial.h"
#include "enhanced/WizardHelpers.h"
#include "platform/DelphiMath.h"

#include <QFileInfo>

#include <algorithm>
#include <tuple>

// A true result does not prove that the scene was built: it is also returned for an empty run and
// after a layer overflow, so the caller has to look at Overflowed() too. On those paths and on
// failure photoIndex is not moved here.
bool RunScene(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o, const TRunSteps& steps,
              const std::function<bool(TSceneRun&)>& body)
{
    if (!ClipPhotoRange(context, photoIndex, count))
        return true;
    TSceneRun run{photoIndex, count};
    if (steps.Prepare && !steps.Prepare(run))
        return false;
    // A false result here means a full layer table, which the context has already marked, so the
    // scene ends with true and no message of its own.
    if (steps.Layers != TRunSteps::TLayers::None
        && !AddBackgroundAndFrame(context, o.BkPic.Get(),
                                  steps.Layers == TRunSteps::TLayers::BackgroundAndFrame ? o.Frame.Get() : QString(),
                                  run.Show(), run.Hide(), &run.Background))
        return true;
    if (!body(run))
        return false;
    // The body may return true after a null layer. Stopping here keeps the photos of such a scene
    // from being claimed and Finish from running.
    if (context.Overflowed())
        return true;
    if (steps.Each.Duration) {
        // The body receives the run as non-const, so the bounds are read from run again here
        // rather than from count. First 4 and Count 3 claim photos 4, 5 and 6, and photoIndex ends
        // at 7.
        for (int i = run.First; i <= run.Last(); ++i) {
            const TPlaybackTexts& texts = i == run.Last() && steps.Last.Duration ? steps.Last : steps.Each;
            SetDurations(context, i, texts);
            if (!steps.KeepSlides)
                HideSlide(context, i);
        }
    }
    if (steps.Finish)
        steps.Finish(run);
    photoIndex = run.First + run.Count;
    return true;
}

bool RunMaterialScene(TSceneContext& context, int& photoIndex, int count, const TSceneOption& o,
                      std::initializer_list<const char*> materials, const std::function<bool(TSceneRun&)>& body)
{
    // Each stays unset, so RunScene skips its claim loop and the photos keep their own slides.
    TRunSteps steps;
    steps.Prepare = [&](const TSceneRun&) { return CheckMaterials(context, materials); };
    steps.Layers = TRunSteps::TLayers::None;
    return RunScene(context, photoIndex, count, o, steps, body);
}

TSprinkleRcd* AddRunLayer(TSceneContext& context, const TSceneRun& run, const char* material, const char* remark)
{
    return AddSceneLayer(context, material, run.Show(), run.Hide(), remark);
}

bool ClipPhotoRange(const TSceneContext& context, int photoIndex, int& count)
{
    const int photos = context.Document.PhotoCount();
    if (photoIndex < 0 || photoIndex >= photos || count <= 0)
        return false;
    // The sum is taken in long long because photoIndex + count could overflow an int. With 10
    // photos, index 8 and count 5, 13 >= 10 cuts count to 2.
    if (static_cast<long long>(photoIndex) + count >= photos)
        count = photos - photoIndex;
    return true;
}

bool CheckMaterials(TSceneContext& context, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!CheckMaterial(context, QString::fromLatin1(name)))
            return false;
    return true;
}

void SetKeys(TSprinkleRcd& r, std::initializer_list<TKey> keys)
{
    // The keys fill State from index 0 and the number written becomes StateCount, so the list must
    // not be longer than State.
    int i = 0;
    for (const TKey& k : keys)
        SetKey(r.State[i++], k);
    r.StateCount = i;
    r.LoopStateS = 1;
}

std::int32_t Custom(int x, int y)
{
    // Both values must fit in a signed 16-bit number, as the casts drop the higher bits. Negative
    // values are allowed and lie left of or above the window.
    return PackPosThousandths(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

int Thousandths(long double value)
{
    // A tie goes to the even neighbour: 0.0625 gives 62.5 and so 62.
    return static_cast<int>(DelphiRound(value * 1000));
}

TSprinkleRcd* AddFileLayer(TSceneContext& context, const QString& fileName, int show, int hide, const QString& remark)
{
    // Layer numbers start at 1, which leaves 0 free to mean that nothing was added.
    const int n = context.AddMediaLayer(fileName, show, 1000, hide, 1000, remark);
    return n == 0 ? nullptr : &context.Document.Sprinkles(n);
}

TSprinkleRcd* AddSceneLayer(TSceneContext& context, const char* material, int show, int hide, const char* remark)
{
    TSprinkleRcd* r =
        AddFileLayer(context, context.Material(QString::fromLatin1(material)), show, hide, QString::fromLatin1(remark));
    if (r)
        r->LayerID = 3;
    return r;
}

TSprinkleRcd* AddPhotoLayer(TSceneContext& context, int photo, int show, int hide, const QString& remark)
{
    return AddFileLayer(context, QStringLiteral("pho%1").arg(photo), show, hide,
                        remark.isEmpty() ? QStringLiteral("Photo %1").arg(photo + 1) : remark);
}

bool AddBackgroundAndFrame(TSceneContext& context, const QString& bkPic, const QString& frame, int show, int hide,
                           int* background)
{
    // Cleared first, so the caller reads 0 on every path that adds no background.
    if (background)
        *background = 0;
    // An empty name or a missing file just skips the layer; it is not a failure.
    if (!bkPic.isEmpty() && QFileInfo(bkPic).isFile()) {
        TSprinkleRcd* r = AddFileLayer(context, bkPic, show, hide, QStringLiteral("Background"));
        if (!r)
            return false;
        r->AutoZoomEx = 1;
        // The new layer is the last one in the table, so the count is its number. This has to be
        // read before the frame is added.
        if (background)
            *background = context.Document.SprinkleCount();
    }
    if (!frame.isEmpty() && QFileInfo(frame).isFile()) {
        TSprinkleRcd* r = AddFileLayer(context, frame, show, hide, QStringLiteral("Frame"));
        if (!r)
            return false;
        r->AutoZoomEx = 1;
        r->LayerID = 5;
    }
    return true;
}

QSize PhotoPixelSize(const TSceneContext& context, int photo)
{
    // A default QSize is -1 x -1, so an unset PhotoSize callback ends in the square fallback as
    // well.
    const QSize size = context.Media.PhotoSize ? context.Media.PhotoSize(photo) : QSize();
    // A photo without a size is laid out as a square so that no ratio divides by 0.
    return size.width() > 0 && size.height() > 0 ? size : QSize(1, 1);
}

std::pair<float, float> FitScales(const TSceneContext& context, QSize photo, long double s)
{
    const long double pw = photo.width(), ph = photo.height();
    const long double sw = context.SceneWindowWidth(), sh = context.SceneWindowHeight();
    // The photo is relatively taller than the window, so its height takes s and its width follows.
    // In a 1000 x 500 window a 500 x 500 photo with s = 1 gets ScaleY 1 and ScaleX 0.5, which is
    // 500 x 500 pixels.
    if (ph / sh > pw / sw)
        return {static_cast<float>(s * (pw / ph) * (sh / sw)), static_cast<float>(s)};
    return {static_cast<float>(s), static_cast<float>(s * (ph / pw) * (sw / sh))};
}

void FitPhoto(TSceneContext& context, TSprinkleRcd& r, QSize photo, long double s)
{
    std::tie(r.ScaleX, r.ScaleY) = FitScales(context, photo, s);
    r.ScaleByWindow = 1;
}

void FitPhotoPixels(TSceneContext& context, TSprinkleRcd& r, QSize photo, int pixels)
{
    const long double pw = photo.width(), ph = photo.height();
    const long double sw = context.SceneWindowWidth(), sh = context.SceneWindowHeight();
    // Uses the same comparison as FitScales, so the pixel length is divided by the window side
    // that FitScales will then limit. For a tall photo in a window 500 high, 250 pixels become s =
    // 0.5.
    FitPhoto(context, r, photo, ph / sh > pw / sw ? pixels / sh : pixels / sw);
}

void WidthFitPhoto(TSceneContext& context, TSprinkleRcd& r, QSize photo, long double w, long double cap)
{
    const long double pw = photo.width(), ph = photo.height();
    const long double sw = context.SceneWindowWidth(), sh = context.SceneWindowHeight();
    // Only this branch needs the cap; in the other one the height fraction comes to at most w. In
    // a 1000 x 500 window a 500 x 1000 photo with w 0.4 and cap 0.6 has 0.8 cut to ScaleY 0.6, and
    // ScaleX 0.15 keeps the aspect at 150 x 300 pixels.
    if (ph / sh > pw / sw) {
        const long double y = std::min(cap, w * ph / pw);
        r.ScaleY = static_cast<float>(y);
        r.ScaleX = static_cast<float>(y * (pw / ph) * (sh / sw));
    } else {
        r.ScaleX = static_cast<float>(w);
        r.ScaleY = static_cast<float>(w * (ph / pw) * (sw / sh));
    }
    r.ScaleByWindow = 1;
}

bool SetLayerMask(TSceneContext& context, TSprinkleRcd& r, const QString& maskFile)
{
    // The path is tried in a local field first, so a refused one leaves the layer's record
    // unchanged.
    ShortStr<200> field{};
    if (!field.Set(maskFile)) {
        context.ErrorText = QStringLiteral("The path is too long: ") + maskFile;
        if (context.Message)
            context.Message(context.ErrorText);
        return false;
    }
    r.UseMask = 1;
    r.MaskFile = field;
    r.MaskSize = static_cast<std::int32_t>(QFileInfo(maskFile).size());
    return true;
}

bool SetMaterialMask(TSceneContext& context, TSprinkleRcd& r, const char* material)
{
    return SetLayerMask(context, r, context.Material(QString::fromLatin1(material)));
}

void HideSlide(TSceneContext& context, int photo)
{
    TEnhancedDocument& document = context.Document;
    if (photo < 0 || photo >= static_cast<int>(document.LV3.size()))
        return;
    TMaskRow& row = document.LV3[static_cast<std::size_t>(photo)];
    row.Mask = QStringLiteral("Hidden");
    // The picture index is looked up from the mask name, so row.Mask has to be set before this
    // call.
    row.MaskImage = GetMaskIndex(context.MaterialRoot(), document.PhotoCount(), row.Mask);
    document.SetPhotoLock(photo, true);
}

void SetDurations(TSceneContext& context, int photo, const char* duration, const char* show, const char* hide)
{
    TEnhancedDocument& document = context.Document;
    if (photo < 0 || photo >= document.PhotoCount())
        return;
    TPlaybackRow& row = document.LV1[static_cast<std::size_t>(photo)];
    // A null text becomes an empty string, so a partly filled TPlaybackTexts clears the remaining
    // cells of the row.
    row.Duration = QString::fromLatin1(duration);
    row.ShowTM = QString::fromLatin1(show);
    row.HideTM = QString::fromLatin1(hide);
}

void SetDurations(TSceneContext& context, int photo, const TPlaybackTexts& texts)
{
    SetDurations(context, photo, texts.Duration, texts.Show, texts.Hide);
}

void ClaimPhoto(TSceneContext& context, int photo, const TPlaybackTexts& texts)
{
    SetDurations(context, photo, texts);
    HideSlide(context, photo);
}
