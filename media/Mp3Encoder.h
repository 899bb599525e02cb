#pragma once
// MP3 encoding on LAME: constant bit rate, 16-bit interleaved input, no Xing
// frame, so the output is plain MP3 frames that can be appended or stored in
// a WAV file.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

struct lame_global_struct;

class TMp3Encoder {
public:
    TMp3Encoder() = default;
    ~TMp3Encoder();
    TMp3Encoder(const TMp3Encoder&) = delete;
    TMp3Encoder& operator=(const TMp3Encoder&) = delete;

    // Bitrate in kbit/s. False with ErrorText when LAME refuses the settings.
    bool Open(int sampleRate, int channels, int bitrateKbps);
    // Encodes frames (a sample of every channel) and appends the MP3 bytes made.
    bool Encode(const std::int16_t* samples, int frames, QByteArray& out);
    // Ends the stream and appends the last bytes.
    bool Finish(QByteArray& out);
    QString ErrorText;

private:
    lame_global_struct* Lame = nullptr;
    int Channels = 0;
};

class TACSInput;

// MP3 output: pulls a whole pass of a 16-bit Input into the MP3 file
// FileName at BitRate kbit/s, on the calling thread. OnProgress gets the
// percent done whenever it changes; Stop ends the pass early. The file is
// written beside and replaces an earlier one only when complete.
class TMP3Out {
public:
    TACSInput* Input = nullptr;
    QString FileName;
    int BitRate = 192;
    std::function<void(int percent)> OnProgress;
    std::atomic<bool> Stop{false};

    bool Run();

    QString ErrorText;
};
