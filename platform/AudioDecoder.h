#pragma once
// Decoding of audio files (WAV, MP3, WMA and whatever else FFmpeg reads) to
// interleaved signed 16-bit PCM in memory. The source sample rate is kept; more
// than two channels are mixed down to stereo. The length of the result is the
// length of the decoded samples, so it is exact: MP3 encoder delay and padding
// are already trimmed by FFmpeg when the file carries the gapless information.
// MIDI music, which FFmpeg cannot decode, is recognised by its content and
// synthesised (MidiSynth).
#include <QString>

#include <cstdint>
#include <vector>

// Decoded audio: frames of Channels samples each, one after the other.
struct PcmAudio {
    int SampleRate = 0;
    int Channels = 0;
    std::vector<std::int16_t> Samples;

    std::int64_t FrameCount() const
    {
        return Channels > 0 ? static_cast<std::int64_t>(Samples.size()) / Channels : 0;
    }
    int BytesPerFrame() const { return Channels * static_cast<int>(sizeof(std::int16_t)); }
    // Length in milliseconds, rounded halves to even.
    std::int64_t LengthMs() const;
    // The frame at a position in milliseconds (rounded down), clamped to [0, FrameCount].
    std::int64_t MsToFrame(std::int64_t ms) const;
    // The position of a frame in milliseconds, rounded halves to even.
    std::int64_t FrameToMs(std::int64_t frame) const;
};

class AudioDecoder {
public:
    // The most decoded audio kept in memory; longer files are refused.
    static constexpr std::int64_t MaxPcmBytes = std::int64_t(1) << 31;

    // True when the file starts as a RIFF WAVE file ("RIFF", size, "WAVE").
    static bool IsRiffWave(const QString& fileName);

    // Quick check without decoding: FFmpeg opens the file, finds an audio
    // stream in it and has a decoder for that stream; MIDI music is read
    // through and a sound font must be installed.
    bool Probe(const QString& fileName);

    // Decodes the whole file. A file that breaks off or is damaged part way
    // gives what could be decoded; no decoded sample at all is a failure.
    bool Decode(const QString& fileName, PcmAudio& pcm);

    // The reason of the last failure.
    QString ErrorText;
};
