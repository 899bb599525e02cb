#pragma once
// Building ready-made scenes into the enhanced album document. Every builder
// writes only through the document and takes one context: the document, the
// media context (album window, program folder = material root, photo sizes),
// one random source and the message function.
#include "enhanced/EnhancedDocument.h"
#include "enhanced/ParticleLayers.h"
#include "enhanced/PresetScenes.h"
#include "enhanced/WizardSettings.h"
#include "scenes/SceneCatalogue.h"

#include <QString>

#include <functional>
#include <utility>

struct TSceneContext {
    TSceneContext(TEnhancedDocument& document, TMediaLayerContext media, TSceneRandom& random)
        : Document(document), Media(std::move(media)), Random(random)
    {
    }
    TEnhancedDocument& Document;
    TMediaLayerContext Media;      // SceneWindowWidth/Height, ProgramFolder (the material root)
    TSceneRandom& Random;          // clock-seeded in the program, fixed in tests
    // The wizard's settings: a scene from 6 on turns "Hide, display
    // simultaneously" off (CheckBox30, CheckBox30Tag). May be null.
    TWizardSettings* Settings = nullptr;
    // Shows one error message; none is shown when it is empty.
    std::function<void(const QString&)> Message;
    // The text of the last failure of BuildScene.
    QString ErrorText;

    int SceneWindowWidth() const { return Media.SceneWindowWidth; }
    int SceneWindowHeight() const { return Media.SceneWindowHeight; }
    const QString& MaterialRoot() const { return Media.ProgramFolder; }
    // The full path of material named as the tables name it.
    QString Material(const QString& relative) const;

    // AddMediaLayer on the document; 0 (and the scene marked as overflowing)
    // when every layer slot is taken.
    int AddMediaLayer(const QString& fileName, int showAt, int showValueMs, int hideAt, int hideValueMs,
                      const QString& caption);
    // The document's scene file and its events; false (scene overflowing)
    // when either table is full.
    bool AddSceneFile(const QString& fileName, int firstPhoto, int lastPhoto, int sceneType);
    bool Overflowed() const { return overflow_ != Overflow::None; }
    // For a builder that found the layer table full by itself.
    void MarkLayersFull()
    {
        if (overflow_ == Overflow::None)
            overflow_ = Overflow::Layers;
    }

private:
    friend bool BuildScene(TSceneContext&, int&, int, const TSceneOption&);
    enum class Overflow { None, Layers, SceneTables };
    Overflow overflow_ = Overflow::None;
};

// The missing-material message of name.
QString MissingMaterialText(const QString& name);
// True when the material exists under the material root; otherwise shows the
// missing-material message and returns false.
bool CheckMaterial(TSceneContext& context, const QString& relativeName);

// Writes scene sceneIndex over option.PicCnt photos from photoIndex and moves
// photoIndex past them. The scene lands whole or not at all: when a builder
// stops (missing material, a layer or scene table full, an exception), the
// document is put back as it was, photoIndex is kept, ErrorText says why
// (shown through Message unless the builder showed its own) and the result is
// false. A scene past the last photo adds nothing and returns true.
bool BuildScene(TSceneContext& context, int& photoIndex, int sceneIndex, const TSceneOption& option);

// One keyframe as the builders write it: (time ms, opacity %, rotations in
// degrees, scale factors, position choice and packed point, tween), and the
// size in window fractions where the keyframe sets one.
struct TKey {
    int Time;
    int Alpha;
    int XRc, YRc, ZRc;
    float ScaleX, ScaleY;
    int PosX;
    std::int32_t PosY;
    int Tween;
    float ScaleXByWnd = 0;
    float ScaleYByWnd = 0;
};
void SetKey(TSprinkleStateRcd& state, const TKey& key);

// The builders of the scenes that have one, by scene number; others get none.
using TSceneBuilder = std::function<bool(TSceneContext&, int& photoIndex, int count, const TSceneOption&)>;
TSceneBuilder SceneBuilder(int sceneIndex);
