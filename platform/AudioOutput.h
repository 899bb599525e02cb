#pragma once
// Playback of decoded PCM through Qt Multimedia on the default output device.
// The samples are fed to the sink from memory on the thread that owns the
// output (the UI thread). Without an output device every start fails at once
// with "No audio output device"; nothing blocks and nothing is retried.
#include "platform/AudioDecoder.h"

#include <QString>

#include <cstdint>
#include <memory>

class QAudioSink;
class PcmFeeder;

class AudioOutput {
public:
    enum class State { Stopped, Playing, Paused };

    // Lowest and highest playback sample rate accepted.
    static constexpr int MinSampleRate = 100;
    static constexpr int MaxSampleRate = 384000;

    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // True when the system offers an audio output device.
    static bool HasOutputDevice();

    // The audio to play (shared, not copied); stops playback, moves to the
    // start and plays at the audio's own sample rate. Null releases the audio.
    void SetSource(std::shared_ptr<const PcmAudio> pcm);
    const PcmAudio* Source() const { return Pcm.get(); }

    // Starts playing from the current position, or from a position in
    // milliseconds (clamped to the length). On failure nothing changes.
    bool Play();
    bool Play(std::int64_t fromMs);
    // Holds playback; Resume carries on from the same place.
    bool Pause();
    bool Resume();
    // Ends playback; the position stays where playback was.
    void Stop();

    // The position in milliseconds: where playback started plus what the
    // device has processed since, at the playback rate, at most the length.
    std::int64_t PositionMs() const;
    // Moves the position; while playing, playback carries on from there.
    bool SetPositionMs(std::int64_t ms);

    // The playback sample rate: the audio's own rate plays at normal speed,
    // a higher one faster and higher. Takes effect at once while playing.
    bool SetSampleRate(int hz);
    int SampleRate() const { return PlayRate; }

    State GetState() const { return CurrentState; }

    // The reason of the last failure.
    QString ErrorText;

private:
    bool StartSink(std::int64_t fromFrame);
    void ReleaseSink();
    std::int64_t CurrentFrame() const;

    std::shared_ptr<const PcmAudio> Pcm;
    // The feeder outlives the sink that reads from it.
    std::unique_ptr<PcmFeeder> Feeder;
    std::unique_ptr<QAudioSink> Sink;
    State CurrentState = State::Stopped;
    int PlayRate = 0;
    // The playback rate of the running sink, and the frame it started from.
    int SinkRate = 0;
    std::int64_t StartFrame = 0;
};
