#pragma once
// The frames of an MP3 file, found from their headers alone, as a movie's
// sound needs them: where the sound lies, its rate, channels and samples.
// The scan is bounded by the bytes and stops at the first byte that does not
// continue the stream (a different rate, layer or channel count included).
#include <cstddef>
#include <cstdint>
#include <span>

struct TMp3Frames {
    int SampleRate = 0;          // Hz
    int Channels = 0;            // 1 or 2
    int SamplesPerFrame = 0;     // 1152 (MPEG 1) or 576 (MPEG 2 and 2.5)
    std::int64_t FrameCount = 0; // frames of sound (a leading Xing/Info/VBRI frame left out)
    std::size_t Start = 0;       // first byte of the first frame of sound
    std::size_t End = 0;         // one past the last frame
    std::int64_t SampleCount() const { return FrameCount * SamplesPerFrame; }
    std::int64_t DurationMs() const
    {
        return SampleRate > 0 ? SampleCount() * 1000 / SampleRate : 0;
    }
};

// Layer III frames only. False when no frame of sound is found.
bool ScanMp3Frames(std::span<const std::uint8_t> bytes, TMp3Frames& frames);
