/*
 * Turns a nanosecond counter into wrapping 32-bit milliseconds and measures play time as the tick
 * less PlayStartMs. While ClockFrozen is set, tick and play time both come from FrozenMs and the
 * counter is not read for them. Pause stores the current play time there, and Resume moves
 * PlayStartMs so that play time goes on without a jump. The free functions at the end forward to
 * one shared clock.
 */
#include "gl/PlayClock.h"

#include <chrono>
#include <cmath>

namespace {

std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TqzPlayClock::TqzPlayClock(CounterNs counter)
    : counter_(counter ? std::move(counter) : CounterNs(SteadyNs))
{
    PlayStartMs = CounterTick();
}

std::int32_t TqzPlayClock::CounterTick() const
{
    const std::int64_t ns = counter_();
    std::int64_t ms = ns / 1000000;
    std::int64_t rest = ns % 1000000;
    if (rest < 0) {  // floor for a counter below zero
        rest += 1000000;
        --ms;
    }
    // A tie goes to the even millisecond: 1500000 ns gives 2, and so does 2500000 ns.
    if (rest > 500000 || (rest == 500000 && (ms & 1) != 0))
        ++ms;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)));
}

std::int64_t TqzPlayClock::CounterMs() const
{
    const std::int64_t ns = counter_();
    // Division truncates towards zero, so a negative remainder takes one off: -1 ns gives -1, not
    // 0.
    return ns / 1000000 - (ns % 1000000 < 0 ? 1 : 0);
}

std::int32_t TqzPlayClock::GetTickMs()
{
    if (ClockFrozen)
        return FrozenMs;
    return CounterTick();
}

std::int32_t TqzPlayClock::GetPlayMs(std::int32_t frameKey)
{
    if (ClockFrozen)
        return FrozenMs;
    if (frameKey <= 0)
        return PlayDiffMs(GetTickMs(), PlayStartMs);
    // A zero FrameTimeMs forces a new measurement even under an unchanged key, which is how Resume
    // discards a time cached before the pause.
    if (frameKey != FrameTimeKey || FrameTimeMs == 0) {
        FrameTimeKey = frameKey;
        FrameTimeMs = PlayDiffMs(GetTickMs(), PlayStartMs);
    }
    return FrameTimeMs;
}

void TqzPlayClock::Freeze(std::int32_t ms)
{
    ClockFrozen = true;
    FrozenMs = ms;
    SceneClockFrozen = true;
    SceneFrozenMs = ms;
}

void TqzPlayClock::Step(std::int32_t deltaMs)
{
    if (ClockFrozen)
        FrozenMs = PlaySumMs(FrozenMs, deltaMs);
    if (SceneClockFrozen)
        SceneFrozenMs = PlaySumMs(SceneFrozenMs, deltaMs);
}

void TqzPlayClock::Pause()
{
    if (ClockFrozen)
        return;
    // Key 0 bypasses the frame cache, so the clock stops at the present moment and not at the
    // frame's earlier time.
    Freeze(GetPlayMs(0));
}

void TqzPlayClock::Resume()
{
    // On a running clock FrozenMs is out of date, and moving PlayStartMs by it would make play
    // time jump.
    if (!ClockFrozen)
        return;
    // Play time continues from FrozenMs: now - PlayStartMs = FrozenMs.
    PlayStartMs = PlayDiffMs(CounterTick(), FrozenMs);
    FrameTimeMs = 0;
    ClockFrozen = false;
    SceneClockFrozen = false;
}

void TqzPlayClock::Unfreeze()
{
    ClockFrozen = false;
    SceneClockFrozen = false;
}

void TqzPlayClock::FreezeForExport()
{
    ClockFrozen = true;
    SceneClockFrozen = true;
    PlayStartMs = 0;
    PlayOffsetMs = 0;
    FrameTimeMs = 0;
    FrameTimeKey = -1;
    FrozenMs = 0;
    SceneFrozenMs = 0;
}

std::int32_t TqzPlayClock::ExportFrameMs(std::int64_t frameIndex, std::int32_t rate, bool rateInHundredths)
{
    if (rate <= 0)
        return 0;
    // Frame 2 at rate 30 gives 66.67 + 0.5, cut to 67 ms.
    const long double scale = rateInHundredths ? 100000.0L : 1000.0L;
    const long double value = std::floor(static_cast<long double>(frameIndex) * scale / rate + 0.5L);
    // Far beyond any album; kept within the 32-bit range rather than overflowing.
    if (value >= 2147483647.0L)
        return 2147483647;
    if (value <= -2147483648.0L)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

TqzPlayClock& PlayClock()
{
    // Built on the first call, so play time 0 is the first use of the clock.
    static TqzPlayClock clock;
    return clock;
}

std::int32_t GetTickMs()
{
    return PlayClock().GetTickMs();
}

std::int32_t GetPlayMs(std::int32_t frameKey)
{
    return PlayClock().GetPlayMs(frameKey);
}
