#pragma once
// MP3 encoding on LAME: constant bit rate, 16-bit interleaved input, no Xing
// frame, so the output is plain MP3 frames that can be appended or stored in
// a WAV file.
#include "platform/WriteFailure.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

struct lame_global_struct;

class TMp3Encoder {
public:
    TMp3Encoder() = default;
    ~TMp3Encoder();
    TMp3Encoder(const TMp3Encoder&) = delete;
    TMp3Encoder& operator=(const TMp3Encoder&) = delete;

    // Bitrate in kbit/s. False with ErrorText when LAME refuses the settings.
    // With infoTag the stream starts with a placeholder frame for InfoFrame.
    bool Open(int sampleRate, int channels, int bitrateKbps, bool infoTag = false);
    // Encodes frames (a sample of every channel) and appends the MP3 bytes made.
    bool Encode(const std::int16_t* samples, int frames, QByteArray& out);
    // Ends the stream and appends the last bytes.
    bool Finish(QByteArray& out);
    // After Finish, for a stream opened with infoTag: the "Info" frame that
    // replaces the placeholder at the stream's start. It tells decoders the
    // encoder's delay and padding, so that the sound decodes to its own length.
    QByteArray InfoFrame() const;
    QString ErrorText;

private:
    lame_global_struct* Lame = nullptr;
    int Channels = 0;
};

class TACSInput;

// MP3 output: pulls a whole pass of a 16-bit Input into the MP3 file
// FileName at BitRate kbit/s, on the calling thread. OnProgress gets the
// percent done whenever it changes; the caller's Stop flag, asked before
// every block, ends the pass early. The file is written beside and replaces
// an earlier one only when complete.
class TMP3Out {
public:
    TACSInput* Input = nullptr;
    QString FileName;
    int BitRate = 192;
    std::function<void(int percent)> OnProgress;
    const std::atomic<bool>* Stop = nullptr;

    bool Run();

    QString ErrorText;
};

// An MP3 file written from 16-bit interleaved sound handed in as blocks. LAME
// runs on a worker thread of its own, so that whoever makes the sound (a
// decoder) works meanwhile; a few blocks wait at most, so memory stays flat.
// The file starts with the encoder's "Info" frame.
class TMp3FileWriter {
public:
    TMp3FileWriter() = default;
    ~TMp3FileWriter();
    TMp3FileWriter(const TMp3FileWriter&) = delete;
    TMp3FileWriter& operator=(const TMp3FileWriter&) = delete;

    // Creates or empties fileName. Bitrate in kbit/s.
    bool Open(const QString& fileName, int sampleRate, int channels, int bitrateKbps);
    // Hands a block over; false (with ErrorText) once the worker has failed.
    bool Write(const char* data, int bytes);
    // Encodes what is left, writes the Info frame and closes the file.
    bool Close();
    // Stops the worker and closes the file as it stands: the sound still
    // waiting is dropped, and the block at work is left within a few hundred
    // milliseconds of sound, so that a stop is not held up by encoding that
    // nobody will hear.
    void Abandon();

    QString ErrorText;

private:
    void Work();
    // Lets the worker finish what waits (Close), or drops it (Abandon).
    void StopWorker(bool drop);

    TMp3Encoder Encoder;
    TWholeWritesFile<QFile> File;
    int FrameBytes = 4;
    std::thread Worker;
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<QByteArray> Blocks;
    bool Ending = false;
    bool Failed = false;
    std::atomic<bool> Dropping{false};
    QString WorkerError;
};
