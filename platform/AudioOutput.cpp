/*
 * Plays PCM from memory by letting an audio sink pull bytes from a read-only device that walks
 * through the samples. The position is not stored while playing: it is the frame the sink started
 * from plus the time the sink has processed. Any jump or change of rate during playback therefore
 * starts a new sink at the computed frame. The new sink replaces the old one only once it runs, so
 * a failed start leaves playback, position and state as they were. With no sink, the stored start
 * frame alone is the position.
 */
#include "platform/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>

// Hands the sink the samples from a frame on, straight from memory.
class PcmFeeder : public QIODevice {
public:
    // The shared pointer keeps the samples alive while the sink reads, even if the output lets go
    // of them. Offset counts bytes: frame 1000 of stereo sound starts at byte 4000.
    PcmFeeder(std::shared_ptr<const PcmAudio> pcm, std::int64_t fromFrame) : Pcm(std::move(pcm))
    {
        const std::int64_t total = static_cast<std::int64_t>(Pcm->Samples.size() * sizeof(std::int16_t));
        Offset = std::clamp<std::int64_t>(fromFrame * Pcm->BytesPerFrame(), 0, total);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return Remaining() + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return Remaining() == 0 && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Never copies past the last sample; at the end the count is 0.
        const qint64 count = std::min<qint64>(std::max<qint64>(maxSize, 0), Remaining());
        if (count > 0) {
            std::memcpy(data, reinterpret_cast<const char*>(Pcm->Samples.data()) + Offset,
                        static_cast<std::size_t>(count));
            Offset += count;
        }
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 Remaining() const
    {
        return static_cast<qint64>(Pcm->Samples.size() * sizeof(std::int16_t)) - Offset;
    }

    std::shared_ptr<const PcmAudio> Pcm;
    qint64 Offset = 0;
};

// Constructor and destructor are defined here because the unique_ptr members need the complete
// feeder and sink types, which the header only declares.
AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput()
{
    ReleaseSink();
}

bool AudioOutput::HasOutputDevice()
{
    // Qt Multimedia needs the application object; without one there is no device to use.
    return QCoreApplication::instance() && !QMediaDevices::defaultAudioOutput().isNull();
}

void AudioOutput::SetSource(std::shared_ptr<const PcmAudio> pcm)
{
    ReleaseSink();
    Pcm = std::move(pcm);
    // Audio without a rate or channels counts as no source, so later code may rely on both being
    // positive.
    if (Pcm && (Pcm->SampleRate <= 0 || Pcm->Channels <= 0))
        Pcm.reset();
    PlayRate = Pcm ? Pcm->SampleRate : 0;
    SinkRate = 0;
    StartFrame = 0;
    CurrentState = State::Stopped;
}

bool AudioOutput::StartSink(std::int64_t fromFrame)
{
    if (!Pcm) {
        ErrorText = QStringLiteral("No audio to play");
        return false;
    }
    if (!HasOutputDevice()) {
        ErrorText = QStringLiteral("No audio output device");
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(PlayRate);
    format.setChannelCount(Pcm->Channels);
    format.setSampleFormat(QAudioFormat::Int16);

    fromFrame = std::clamp<std::int64_t>(fromFrame, 0, Pcm->FrameCount());
    // Declared before the sink, so that on an early return the sink is destroyed first and never
    // reads from a dead feeder.
    auto feeder = std::make_unique<PcmFeeder>(Pcm, fromFrame);
    feeder->open(QIODevice::ReadOnly);
    auto sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
    sink->start(feeder.get());
    // A device that is listed but cannot be opened (no sound server, a busy
    // card) leaves the sink stopped with an error.
    if (sink->state() == QAudio::StoppedState || sink->error() == QAudio::OpenError
        || sink->error() == QAudio::FatalError) {
        sink->stop();
        ErrorText = QStringLiteral("The audio output could not be started");
        return false;
    }
    // The old sink is let go only now that the new one has started; the failure returns above
    // leave it untouched.
    ReleaseSink();
    Feeder = std::move(feeder);
    Sink = std::move(sink);
    SinkRate = PlayRate;
    StartFrame = fromFrame;
    return true;
}

void AudioOutput::ReleaseSink()
{
    if (Sink) {
        // The sink stops and goes before its feeder, from which it reads.
        Sink->stop();
        Sink.reset();
    }
    Feeder.reset();
}

std::int64_t AudioOutput::CurrentFrame() const
{
    if (!Pcm)
        return 0;
    std::int64_t frame = StartFrame;
    // Uses the rate the sink was started with, not PlayRate, which may have changed since. Started
    // at frame 44100 with 22050 Hz, after 2 seconds processed it gives 44100 + 44100 = 88200.
    if (Sink && SinkRate > 0)
        frame += static_cast<std::int64_t>(static_cast<long double>(Sink->processedUSecs()) * SinkRate / 1000000);
    return std::clamp<std::int64_t>(frame, 0, Pcm->FrameCount());
}

bool AudioOutput::Play()
{
    ErrorText.clear();
    if (!StartSink(CurrentFrame()))
        return false;
    CurrentState = State::Playing;
    return true;
}

bool AudioOutput::Play(std::int64_t fromMs)
{
    ErrorText.clear();
    // Without audio the 0 is only a placeholder; StartSink then refuses and sets the error.
    if (!StartSink(Pcm ? Pcm->MsToFrame(fromMs) : 0))
        return false;
    CurrentState = State::Playing;
    return true;
}

bool AudioOutput::Pause()
{
    ErrorText.clear();
    if (CurrentState == State::Paused)
        return true;
    if (CurrentState != State::Playing) {
        ErrorText = QStringLiteral("Nothing is playing");
        return false;
    }
    if (Sink)
        Sink->suspend();
    CurrentState = State::Paused;
    return true;
}

bool AudioOutput::Resume()
{
    ErrorText.clear();
    if (CurrentState == State::Playing)
        return true;
    if (CurrentState != State::Paused) {
        ErrorText = QStringLiteral("Nothing is paused");
        return false;
    }
    // Fails after SetPositionMs dropped the sink or SetSampleRate chose another rate during the
    // pause; a new sink is then started below.
    if (Sink && SinkRate == PlayRate) {
        Sink->resume();
        if (Sink->error() != QAudio::OpenError && Sink->error() != QAudio::FatalError) {
            CurrentState = State::Playing;
            return true;
        }
    }
    // The rate changed (or the position moved) while paused: start again from
    // where playback stands.
    const std::int64_t from = CurrentFrame();
    if (!StartSink(from))
        return false;
    CurrentState = State::Playing;
    return true;
}

void AudioOutput::Stop()
{
    // Must come before the release, because the processed time is lost with the sink.
    StartFrame = CurrentFrame();
    ReleaseSink();
    CurrentState = State::Stopped;
}

std::int64_t AudioOutput::PositionMs() const
{
    return Pcm ? Pcm->FrameToMs(CurrentFrame()) : 0;
}

bool AudioOutput::SetPositionMs(std::int64_t ms)
{
    ErrorText.clear();
    if (!Pcm) {
        ErrorText = QStringLiteral("No audio to play");
        return false;
    }
    const std::int64_t frame = Pcm->MsToFrame(ms);
    if (CurrentState == State::Playing)
        return StartSink(frame);
    // Stopped or paused, the old sink would count from the wrong place. The state stays as it is,
    // and without a sink Resume starts a new one at this frame.
    ReleaseSink();
    StartFrame = frame;
    return true;
}

bool AudioOutput::SetSampleRate(int hz)
{
    ErrorText.clear();
    if (!Pcm) {
        ErrorText = QStringLiteral("No audio to play");
        return false;
    }
    if (hz < MinSampleRate || hz > MaxSampleRate) {
        ErrorText = QStringLiteral("Invalid playback sample rate");
        return false;
    }
    if (hz == PlayRate)
        return true;
    const int oldRate = PlayRate;
    PlayRate = hz;
    // The position is still worked out with the old sink's rate, so playback goes on from the same
    // frame at the new speed. If the start fails, the old sink plays on and PlayRate returns to
    // match it. When not playing, the rate is just kept for the next start.
    if (CurrentState == State::Playing && !StartSink(CurrentFrame())) {
        PlayRate = oldRate;
        return false;
    }
    return true;
}
