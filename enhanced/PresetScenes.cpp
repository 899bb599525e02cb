/*
 * Builds a ready-made scene out of ordinary layers: one frame layer that spans a run of photos,
 * then a handful of randomly placed particle layers for each photo in the run. CreateScene1 takes
 * its material from FrameSceneMaterial, resolves both files and only then starts adding, so a
 * missing file leaves the document untouched. SceneLayerBase fills in what frame and particles
 * have in common. TSceneRandom supplies the numbers, and the order in which they are drawn decides
 * the scene for a given seed.
 */
#include "enhanced/PresetScenes.h"

#include "album/Settings.h"
#include "enhanced/EnhancedTables.h"
#include "enhanced/SceneMaterial.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>

#include <chrono>

TSceneRandom::TSceneRandom()
{
    Randomize();
}

void TSceneRandom::Randomize()
{
    engine_.seed(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

int TSceneRandom::Random(int n)
{
    // The distribution requires a lower bound not above its upper one, so an n of zero or less
    // must not reach it.
    if (n <= 0)
        return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(engine_);
}

const TFrameSceneMaterial& FrameSceneMaterial(int variant)
{
    static const TFrameSceneMaterial materials[2] = {
        {"Embellishment\\Frame008.bmp", "Embellishment\\Bubble.bmp", 5, -190},
        {"Embellishment\\Frame011.bmp", "Embellishment\\Water droplets.bmp", 12, 1000},
    };
    // A variant other than 1 gets the first row, which keeps the index inside the table.
    return materials[variant == 1 ? 1 : 0];
}

namespace {

QString MaterialPath(const QString& programFolder, const char* relative)
{
    return ResolveMaterialPath(programFolder, QString::fromLatin1(relative));
}

QImage Icon32(const QImage& picture)
{
    if (picture.isNull())
        return QImage();
    // Both sides are forced to LayerIconSize, so a picture that is not square is stretched.
    return picture.scaled(LayerIconSize, LayerIconSize).convertToFormat(QImage::Format_RGB888);
}

TSprinkleRcd SceneLayerBase(const QString& file, const QImage& picture, int layerId)
{
    TSprinkleRcd r = PlainSprinkleRcd(layerId);
    r.Size = GetFileSize32(file);
    r.Ext.Set(QStringLiteral(".bmp"));
    r.Type = ShapePlane;
    r.ImgType = ImgTypeBmp;
    r.ImgW = picture.width();
    r.ImgH = picture.height();
    r.ImgTM = 1000;
    r.FromScene = 1;
    return r;
}

} // namespace

bool CreateScene1(TEnhancedDocument& document, const QString& programFolder, int& photoIndex, int photoCount,
                  int variant, TSceneRandom& random, QString& errorText)
{
    errorText.clear();
    const int n = document.PhotoCount();
    if (photoIndex < 0 || photoIndex >= n)
        return false;
    if (photoCount <= 0)
        return false;
    // The sum is taken in 64 bits because a very large photoCount would overflow an int. With 10
    // photos, photoIndex 8 and photoCount 5, 13 >= 10 cuts the run to 2.
    if (static_cast<long long>(photoIndex) + photoCount >= n)
        photoCount = n - photoIndex;
    const TFrameSceneMaterial& material = FrameSceneMaterial(variant);
    const QString framePath = MaterialPath(programFolder, material.Frame);
    const QString particlePath = MaterialPath(programFolder, material.Particle);
    for (const auto& [path, relative] : {std::pair{framePath, material.Frame}, std::pair{particlePath, material.Particle}})
        if (!QFileInfo(path).isFile()) {
            errorText = QStringLiteral("Did not find the file:\"") + QString::fromLatin1(relative) + QStringLiteral("\"");
            return false;
        }

    // The run is fixed here because the particle loop moves photoIndex on.
    const int first = photoIndex;
    const int last = photoIndex + photoCount - 1;
    const QImage frame(framePath);
    TSprinkleEntry frameLayer;
    TSprinkleRcd& f = frameLayer.Rcd;
    f = SceneLayerBase(framePath, frame, 3);
    f.PosX = PosCentre;
    f.AutoZoomEx = 1;
    // One layer covers the whole run, timed from the first photo's appearing to the last photo's
    // disappearing.
    f.ShowTime = PhotoAppearTiming(first);
    f.ShowTimeValue = 1000;
    f.HideTime = PhotoDisappearTiming(last);
    f.HideTimeValue = 1000;
    f.ShowEff = 1;
    f.HideEff = 1;
    f.ShowEffTM = 1000;
    f.HideEffTM = 1000;
    f.ShowWithAlpha = 1;
    f.HideWithAlpha = 1;
    frameLayer.Caption = ExtractFileName(framePath);
    frameLayer.ShowTimeText = TimingText(f.ShowTime);
    frameLayer.HideTimeText = TimingText(f.HideTime);
    frameLayer.Memo = QStringLiteral("Frame");
    frameLayer.Icon = Icon32(frame);
    document.AddLayer(frameLayer);

    const QImage particle(particlePath);
    const QImage particleIcon = Icon32(particle);
    for (int p = first; p <= last; ++p) {
        const int count = 3 + random.Random(4);
        for (int k = 0; k < count; ++k) {
            TSprinkleEntry layer;
            TSprinkleRcd& r = layer.Rcd;
            r = SceneLayerBase(particlePath, particle, 4);
            // The draws give x from 0 to 999 thousandths, a delay of 0 to 5999 ms, a life of 2000
            // to 3999 ms and a zoom of 0.5 to 1.199.
            const int x = random.Random(1000);
            const int delay = random.Random(6000);
            const int life = 2000 + random.Random(2000);
            const float zoom = static_cast<float>((500 + random.Random(700)) / 1000.0);
            r.PosX = PosCustom;
            r.PosY = PackPosThousandths(x, material.StartRow);
            r.ShowTime = PhotoAppearTiming(p);
            r.ShowTimeValue = -delay;
            r.ShowRelative = 1;
            r.ShowEvent = r.ShowTime;
            r.ShowDelay = -delay;
            r.HideTime = TimingCustom;
            r.HideTimeValue = -life;
            r.HideRelative = 1;
            r.HideDelay = -life;
            r.ShowEff = material.ParticleEffect;
            // The appear effect is given the particle's whole life as its length, and the hide
            // effect is left at 0.
            r.ShowEffTM = life;
            r.HideEff = 0;
            r.HideEffTM = 1000;
            r.ShowWithAlpha = 1;
            r.ZoomX = zoom;
            r.ZoomY = zoom;
            layer.Caption = ExtractFileName(particlePath);
            layer.ShowTimeText = TimingText(r.ShowTime);
            layer.HideTimeText = TimingText(r.HideTime);
            layer.Memo = QStringLiteral("Bubble");
            layer.Icon = particleIcon;
            document.AddLayer(layer);
        }
        ++photoIndex;
        // Other event handlers can run here while the scene is half built, so the document and
        // photoIndex must outlive this call.
        QCoreApplication::processEvents();
    }
    return true;
}
