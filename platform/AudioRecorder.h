#pragma once
// Recording from the default sound input through Qt Multimedia: signed 16-bit
// interleaved samples at the rate and channel count asked for, handed to a
// callback on the thread that owns the recorder (it needs that thread's event
// loop). Without an input device Start fails at once with a clear text.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

class QAudioSource;
class QIODevice;

class AudioRecorder {
public:
    AudioRecorder();
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // True when the system offers a sound input device.
    static bool HasInputDevice();

    // Starts recording; OnData gets the samples as they arrive. False with
    // ErrorText when there is no input or it cannot be opened.
    bool Start(int sampleRate, int channels);
    // Stops and hands the samples still buffered to OnData. A recording
    // never holds more than the time between Start and Stop: some inputs
    // deliver ahead of the clock in large blocks.
    void Stop();
    bool Recording() const { return Source != nullptr; }

    std::function<void(const QByteArray& samples)> OnData;
    QString ErrorText;

private:
    void ReadAvailable();

    std::unique_ptr<QAudioSource> Source;
    QIODevice* Device = nullptr;
    QElapsedTimer Clock;
    qint64 BytesPerSecond = 0;
    int FrameBytes = 0;
    qint64 Delivered = 0;
};
