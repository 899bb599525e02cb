#pragma once
// The play clock that times every animation of the presentation engine, in
// milliseconds. It runs from the monotonic clock while albums are previewed
// live, and can be frozen at a time the owner sets, which is how video export
// renders frame by frame at exact times however long a frame takes to draw,
// and how tests see exact times. A frame key lets all planes of one scene drawn
// in one frame see the same time.
//
// All times are signed 32-bit values that wrap modulo 2^32; users take
// differences, which stay right across a wrap as long as they are shorter than
// 2^31 ms (PlayDiffMs).
//
// One clock serves the whole process (PlayClock()); its fields are read and
// written directly by their owners. Only the user-interface thread uses it.
#include <cstdint>
#include <functional>

// a - b for two clock values, right across a wrap of 2^32.
inline std::int32_t PlayDiffMs(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// a + b for clock values, wrapping modulo 2^32.
inline std::int32_t PlaySumMs(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

class TqzPlayClock {
public:
    // The counter behind the tick, in nanoseconds. The default reads the
    // monotonic clock; tests may pass their own.
    using CounterNs = std::function<std::int64_t()>;

    // A running clock whose play time 0 is the moment of construction.
    explicit TqzPlayClock(CounterNs counter = {});

    // The raw millisecond tick: FrozenMs while frozen, otherwise the counter
    // in milliseconds rounded to the nearest (ties to even), low 32 bits.
    std::int32_t GetTickMs();
    // The counter in whole milliseconds, not cut to 32 bits (running or not).
    std::int64_t CounterMs() const;
    // The play time. FrameKey <= 0 asks for the time now; a positive key asks
    // for the time of that frame: the first call with a new key measures it,
    // later calls with the same key return the same value (one key is kept).
    // While frozen: FrozenMs, and the frame cache is left alone.
    std::int32_t GetPlayMs(std::int32_t frameKey = 0);

    // Freezes both this clock and the 3D scene players' clock at ms.
    void Freeze(std::int32_t ms);
    // Moves both frozen times on by deltaMs (wrapping); nothing while running.
    void Step(std::int32_t deltaMs);
    // Freezes at the current play time (the scene players' clock with it).
    void Pause();
    // Lets a paused clock run on from the time it was paused at.
    void Resume();
    // Lets the clock run again from the raw tick (the export's end): the play
    // time jumps to the tick count less PlayStartMs.
    void Unfreeze();
    // The state an exporter sets up before its first frame: frozen at 0, play
    // start and offsets 0, the frame cache emptied.
    void FreezeForExport();

    // The time of export frame frameIndex (0-based): the integer part of
    // frameIndex x 1000 / rate + 0.5, or of frameIndex x 100000 / rate + 0.5 when
    // the rate is given in hundredths of a frame per second. 0 for a rate <= 0.
    static std::int32_t ExportFrameMs(std::int64_t frameIndex, std::int32_t rate, bool rateInHundredths = false);

    std::int32_t PlayStartMs = 0;   // the tick that is play time 0
    std::int32_t PlayOffsetMs = 0;  // play time at the end of the last completed frame
    std::int32_t FrameTimeMs = 0;   // play time cached for FrameTimeKey; 0 = not measured
    std::int32_t FrameTimeKey = 0;  // the last positive frame key seen
    bool ClockFrozen = false;       // while true the clock returns FrozenMs
    std::int32_t FrozenMs = 0;
    // The freeze switch of the 3D scene-file players' own clocks.
    bool SceneClockFrozen = false;
    std::int32_t SceneFrozenMs = 0;

private:
    std::int32_t CounterTick() const;

    CounterNs counter_;
};

// The process's play clock.
TqzPlayClock& PlayClock();
// PlayClock().GetTickMs() and PlayClock().GetPlayMs(frameKey).
std::int32_t GetTickMs();
std::int32_t GetPlayMs(std::int32_t frameKey = 0);
