/*
 * Records from the default sound input, passing blocks to OnData as Qt signals them. Start sets
 * the format figures and clock from which ReadAvailable works out how many bytes may pass. Stop
 * drains through that same path before closing the source.
 */
#include "platform/AudioRecorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>

namespace {

const QString NoInputText = QStringLiteral("No sound input device was found, so nothing can be recorded.");

} // namespace

AudioRecorder::AudioRecorder() = default;

AudioRecorder::~AudioRecorder()
{
    Stop();
}

bool AudioRecorder::HasInputDevice()
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

bool AudioRecorder::Start(int sampleRate, int channels)
{
    Stop();
    ErrorText.clear();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        ErrorText = NoInputText;
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    Source = std::make_unique<QAudioSource>(device, format);
    // A short buffer keeps the input's latency low, so that what arrives
    // between start and stop is what was recorded in that time.
    Source->setBufferSize(format.bytesForDuration(50000));
    Device = Source->start();
    if (!Device || Source->error() != QAudio::NoError) {
        Source.reset();
        Device = nullptr;
        ErrorText = QStringLiteral("The sound input device cannot be opened.");
        return false;
    }
    BytesPerSecond = qint64(sampleRate) * channels * 2;
    FrameBytes = channels * 2;
    Delivered = 0;
    Clock.start();
    // The device is also the connection's context, so the lambda holding this goes when the source
    // deletes it.
    QObject::connect(Device, &QIODevice::readyRead, Device, [this] { ReadAvailable(); });
    return true;
}

void AudioRecorder::ReadAvailable()
{
    if (!Device)
        return;
    QByteArray samples = Device->readAll();
    // Whole frames only: 33 ms of 44100 Hz stereo gives 5821 bytes, cut to 5820, less those
    // already delivered. Anything beyond is dropped, not kept for later.
    const qint64 allowed = Clock.elapsed() * BytesPerSecond / 1000 / FrameBytes * FrameBytes - Delivered;
    if (samples.size() > allowed)
        samples.truncate(std::max<qint64>(0, allowed));
    Delivered += samples.size();
    if (!samples.isEmpty() && OnData)
        OnData(samples);
}

void AudioRecorder::Stop()
{
    if (!Source)
        return;
    // Read while the source still exists, since its device goes with it.
    ReadAvailable();
    Source->stop();
    Source.reset();
    Device = nullptr;
}
