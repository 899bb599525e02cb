#pragma once
// Particle effects: the particle dialog's values as a stored definition, the
// preset rules that turn a definition into calls of the layer builder, and the
// command's own checks (layer count, a full particle list).
#include "enhanced/EnhancedDocument.h"
#include "enhanced/ParticleRecords.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

// The presets of the particle dialog, in list order.
const QStringList& ParticlePresetNames();
inline constexpr int ParticlePresetPetals = 0;

// The particle dialog's values on OK, under its control names.
struct TParticleDialogResult {
    int ComboBox1 = 0;                     // preset
    std::array<int, 16> SpinEdit{};        // SpinEdit1..SpinEdit15 at [1]..[15]
    QString Edit1;                         // particle picture
    QString Edit2 = QStringLiteral("1.5"), Edit3 = QStringLiteral("6.5"); // life, random life (s)
    QString Edit4 = QStringLiteral("0"), Edit5 = QStringLiteral("0");     // appear, disappear delay (s)
    std::array<bool, 6> CheckBox{};        // CheckBox1..CheckBox5 at [1]..[5]
    int ComboBox2 = 0, ComboBox3 = 0;      // appear and disappear events
    float StartZoomX = 0.05f, StartZoomY = 0.05f, EndZoomX = 0.05f, EndZoomY = 0.05f;
    TParticleDialogResult();
};

// The stored definition of the dialog's values; false with errorText when a
// time box holds no number.
bool ParticleItemFromDialog(const TParticleDialogResult& d, TParticleItem& item, QString& errorText);

// One call of the layer builder.
struct TParticleLayerCall {
    TParticleOption Option;
    int ShowAt = 0, ShowDelayMs = 0, HideAt = 0, HideDelayMs = 0;
    QString Caption;
};
// The calls a definition stands for: presets 1..17 one call with Set = preset
// - 1; 18 and 19 one call with Set 1 and PartCnt -1; preset 0 one call per
// petal picture that exists (the last one takes the count's remainder).
std::vector<TParticleLayerCall> ParticleLayerCalls(const TParticleItem& item, const QString& programFolder,
                                                   int sceneWindowWidth, int sceneWindowHeight);

// The layer builder: appends the layers of one call.
using TParticleLayerAdder = std::function<void(TEnhancedDocument&, const TParticleLayerCall&)>;
// The message of a full particle list.
QString ParticleListFullText();
// Stores the definition and builds its layers. Refused, with errorText and
// nothing changed, when the particle list is full.
bool AddParticleEffect(TEnhancedDocument& document, const TParticleItem& item, const QString& programFolder,
                       int sceneWindowWidth, int sceneWindowHeight, const TParticleLayerAdder& adder,
                       QString& errorText);
