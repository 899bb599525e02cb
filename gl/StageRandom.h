#pragma once
// The random generator of the stage styles' motions and the floating objects:
// a linear congruential generator of 32 bits (seed x 134775813 + 1) whose
// value n maps a draw to 0 .. n - 1 by the high half of seed x n. The stages
// re-seed it from the clock; tests hold a seed of their own instead.
#include <cstdint>

class TStageRandom {
public:
    explicit TStageRandom(std::uint32_t seed = 0) : seed_(seed) {}
    void Seed(std::uint32_t seed) { seed_ = seed; }
    // A uniform integer 0 .. n - 1; 0 when n is not positive.
    int Next(int n);
    // Seeds from the clock, unless HoldSeed is set.
    void Reseed();
    bool HoldSeed = false;

private:
    std::uint32_t seed_;
};

// The one generator of the engine's stages and floating objects.
TStageRandom& StageRandom();
