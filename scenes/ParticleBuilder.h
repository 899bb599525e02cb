#pragma once
// Particle effects written as layers: one small picture layer per particle,
// each with a looping start and end keyframe (and wandering ones between).
#include "enhanced/ParticleLayers.h"
#include "enhanced/ParticleRecords.h"
#include "scenes/SceneBuilders.h"

#include <QString>

// Adds option.Cnt particle layers (none when the picture does not exist).
void AddParticleLayer(TSceneContext& context, const TParticleOption& option, int showAt, int showValueMs, int hideAt,
                      int hideValueMs, const QString& caption);

// Builds again the layers of a stored particle effect (a template being
// loaded): its motion comes from its preset, petals (preset 0) from their own
// pictures; a preset outside 0 .. 19 adds nothing.
void AddParticleItemLayers(TSceneContext& context, const TParticleItem& item);

// The option of preset 0 .. 19 for a particle of w x h pixels in the album
// window; presets outside 0 .. 19 give false. Preset 0's own pictures are
// added by AddPresetParticles.
bool PresetParticleOption(int preset, int w, int h, int sceneWindowWidth, int sceneWindowHeight, int count,
                          bool rotX, bool rotY, bool rotZ, int maxAngle, bool randomAngle, bool notInLine,
                          TParticleOption& option);

// Builds the option of a preset and adds its layers (preset 0: one call per
// petal picture). Quietly nothing for a preset above 19, a missing picture or
// one that cannot be measured.
void AddPresetParticles(TSceneContext& context, int layerId, int preset, const QString& fileName, int count,
                        bool rotX, bool rotY, bool rotZ, int maxAngle, bool randomAngle, bool notInLine,
                        int showAt, int showValueMs, int hideAt, int hideValueMs, const QString& caption);

// Media kind and frame layout of an embellishment picture by its name.
void GetEmbellishmentFileInfo(const QString& fileName, int& kind, int& width, int& height, int& delay);

// The particle layer builder for the wizard's particle command: each call
// builds its layers against the media context makeContext gives.
TParticleLayerAdder SceneParticleLayerAdder(std::function<TMediaLayerContext()> makeContext);
