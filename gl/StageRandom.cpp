/*
 * Steps a 32-bit generator on each draw, even one that returns 0 for a non-positive n, and
 * re-seeds it from the steady clock unless HoldSeed is set.
 */
#include "gl/StageRandom.h"

#include <chrono>

int TStageRandom::Next(int n)
{
    seed_ = seed_ * 134775813u + 1u;
    if (n <= 0)
        return 0;
    return static_cast<int>((std::uint64_t(seed_) * std::uint64_t(n)) >> 32);
}

void TStageRandom::Reseed()
{
    if (HoldSeed)
        return;
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch();
    seed_ = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(ticks).count());
}

TStageRandom& StageRandom()
{
    static TStageRandom generator;
    return generator;
}
