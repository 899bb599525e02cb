#pragma once
// The wave file mixer of the sound synthesis tool: up to 600 sounds on one time
// line, each with its start time, volume, fade-in and fade-out, and a
// background volume that lowers the sounds mixed before it while it plays.
//
// The mixer is a TACSInput: an output (TWaveOut, ReadInputToPcm) calls Init,
// pulls blocks of at most 16,384 bytes with GetData and ends with Flush. It
// takes no lock; entries and fields are changed only while no output runs.
// All inputs are expected in one common 16-bit PCM format (the tool converts
// every sound before adding it); the mixer itself neither converts nor resamples.
#include "media/WaveFile.h"

#include <array>
#include <cstdint>

// A wave-file input that tells the synthesis tool the length of its pass.
class TqzWaveIn : public TWaveIn {
public:
    // The length of the file's pass in ms; 0 for a file that cannot be read.
    int qzGetTimeLen();
};

// One sound on the time line. Byte values are in the mix format and are kept by
// the mixer's operations; Volume and BkVolume are set directly.
struct TqzMixEntry {
    TqzWaveIn* Input = nullptr; // owned by the caller
    int StartMs = 0;
    std::int64_t StartBytes = 0;
    std::int64_t DataSize = 0;  // bytes of sample data of the input
    int Volume = 100;           // percent applied to the sound
    int BkVolume = 100;         // percent applied to the earlier entries while it plays
    int FadeInMs = 0;
    int FadeOutMs = 0;
    std::int64_t FadeInBytes = 0;
    std::int64_t FadeOutBytes = 0;
};

class TqzWaveFileMix : public TACSInput {
public:
    static constexpr int MaxInputs = 600;
    static constexpr int BufferBytes = 16384;
    static constexpr int DefaultFadeMs = 5000;

    TqzWaveFileMix() = default;
    TqzWaveFileMix(const TqzWaveFileMix&) = delete;
    TqzWaveFileMix& operator=(const TqzWaveFileMix&) = delete;

    int GetBitsPerSample() override { return BitsPerSample; }
    int GetChannels() override { return Channels; }
    int GetSampleRate() override { return SampleRate; }

    // Adds an input at the end of the table with volume 100 %, background 100 %,
    // start 0 and fades of 5,000 ms; a readable input sets the mix format. False
    // (and nothing added) when the table already holds 600 inputs.
    bool AddInput(TqzWaveIn* Input);
    // The operations below ignore an index outside 0 … Count() - 1.
    void DeleteInput(int Index);
    void ExchangeInputs(int A, int B);
    void SetInputStart(int Index, int Ms);
    void SetFadeIn(int Index, int Ms);
    void SetFadeOut(int Index, int Ms);
    void SetInputFile(int Index, const QString& FileName);
    // The mix length becomes the latest end of an entry (its start plus its length).
    void UpdateTimeLen();

    // A time in the mix format's bytes, on a whole frame.
    std::int64_t MsToBytes(std::int64_t Ms) const;
    // The length of the mix in ms.
    int TimeLen() const;
    void SetTimeLen(int Ms);

    int Count() const { return InputCount; }

    // A pass over the whole mix. Init fails (and ErrorText names the file) when
    // an input cannot be read.
    bool Init() override;
    int GetData(void* buffer, int bufferSize) override;
    void Flush() override;

    // Fade the whole mix out over its last FadeOutAtEndBytes bytes.
    bool FadeOutAtEnd = false;
    std::int64_t FadeOutAtEndBytes = 0;

    // Entries 0 … Count() - 1; the last one is the spare of ExchangeInputs.
    std::array<TqzMixEntry, MaxInputs + 1> Inputs{};

private:
    std::int64_t BytesPerSecond() const;
    int BlockAlign() const;
    void MixBlock(const TqzMixEntry& entry, std::int64_t inPos, int destOff, int got);
    void FadeOutEnd(int n);

    int BitsPerSample = 0;
    int Channels = 0;
    int SampleRate = 0;
    // The block being mixed and the data just read from one input. Where no
    // entry has written yet the mix block holds 0, so mixing there with any
    // background volume gives the input sample alone: no mask is needed.
    std::array<std::int16_t, BufferBytes / 2> MixBuffer{};
    std::array<std::int16_t, BufferBytes / 2> InputBuffer{};
    int InputCount = 0;
    std::int64_t MixPos = 0;
};
