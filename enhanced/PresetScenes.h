#pragma once
// The two ready-made scenes the wizard builds itself: a picture frame over a
// run of photos, with bubbles rising (variant 0) or water droplets falling
// (variant 1) at random places and moments while each photo is on screen.
#include "enhanced/EnhancedDocument.h"

#include <QString>

#include <cstdint>
#include <random>

// A uniform integer source; seeded from the clock by default, by a test with
// a seed of its own.
class TSceneRandom {
public:
    TSceneRandom();
    explicit TSceneRandom(std::uint32_t seed) : engine_(seed) {}
    void Randomize();
    // 0 .. n - 1; 0 for n <= 0.
    int Random(int n);

private:
    std::mt19937 engine_;
};

// The material of a variant, relative to the program folder.
struct TFrameSceneMaterial {
    const char* Frame;         // "Embellishment\Frame008.bmp" as the messages name it
    const char* Particle;
    int ParticleEffect;        // appear effect of a particle
    int StartRow;              // y of a particle's packed position, thousandths
};
const TFrameSceneMaterial& FrameSceneMaterial(int variant);

// Lays the frame over photos photoIndex .. photoIndex + photoCount - 1 (clipped
// to the album) and 3 to 6 particles per photo, and advances photoIndex past
// them. Nothing is added, photoIndex is kept and false returned when no photo
// is left (errorText empty) or a material file is missing (errorText names
// it). Stops adding when the layer table is full.
bool CreateScene1(TEnhancedDocument& document, const QString& programFolder, int& photoIndex, int photoCount,
                  int variant, TSceneRandom& random, QString& errorText);
