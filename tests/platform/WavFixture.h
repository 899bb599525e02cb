/*
 * Builds complete WAVE files in memory, so that tests need no sound file on disk. A tone is worked
 * out as interleaved samples, and a 44-byte header is put before them, every number written low
 * byte first whatever the machine's own order. The caller must give the same channel count for the
 * samples and the header.
 */
#pragma once
// Small RIFF WAVE files written by the tests themselves.
#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <vector>

// A 440 Hz tone, interleaved 16-bit samples; each channel a little louder than the last.
inline std::vector<std::int16_t> ToneSamples(int sampleRate, int channels, int frames)
{
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(frames) * channels);
    // Channel c peaks at 3000 + 1000 * c, which fits 16 bits up to channel 29 (32000).
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<std::int16_t>(
                std::lround((3000 + 1000 * c) * std::sin(2 * M_PI * 440 * i / sampleRate))));
    return samples;
}

// A plain PCM wave file (format tag 1) holding the samples.
inline QByteArray MakeWav(int sampleRate, int channels, const std::vector<std::int16_t>& samples)
{
    auto put16 = [](QByteArray& b, std::uint16_t v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    };
    auto put32 = [](QByteArray& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    QByteArray b("RIFF");
    // The size leaves out "RIFF" and itself: 44 header bytes less 8 are 36.
    put32(b, 36 + dataBytes);
    b.append("WAVEfmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, static_cast<std::uint16_t>(channels));
    put32(b, static_cast<std::uint32_t>(sampleRate));
    // Bytes a second: 44100 Hz in 2 channels gives 176400.
    put32(b, static_cast<std::uint32_t>(sampleRate * channels * 2));
    put16(b, static_cast<std::uint16_t>(channels * 2));
    put16(b, 16);
    b.append("data");
    put32(b, dataBytes);
    for (std::int16_t s : samples)
        put16(b, static_cast<std::uint16_t>(s));
    return b;
}

inline QByteArray MakeToneWav(int sampleRate, int channels, int frames)
{
    return MakeWav(sampleRate, channels, ToneSamples(sampleRate, channels, frames));
}
