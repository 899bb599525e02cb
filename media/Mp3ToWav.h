#pragma once
// MP3 to WAV through libmad, and the re-formatting of WAV files (sample size,
// channel count, sample rate) through libswresample.
//
// Both are TACSInput sources for TWaveOut (WaveFile.h):
//  - TMp3In decodes an MP3 file to interleaved signed 16-bit PCM at the file's
//    own rate and channel count. An ID3v2 header and an ID3v1 tail are skipped;
//    the Xing/Info frame that encoders put first is not audio and is skipped
//    too, and when it carries the encoder delay and padding they are trimmed,
//    so that the WAV file is as long as the sound that was encoded.
//  - TWaveConverter takes the 16-bit PCM of another source and delivers it
//    with another channel count (mono and stereo, mixed or doubled), another
//    sample rate and 8 or 16 bits.
// Everything runs on the calling thread.
#include "media/WaveFile.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct SwrContext;

class TMp3In : public TACSInput {
public:
    // The largest MP3 file read.
    static constexpr std::int64_t MaxFileBytes = std::int64_t(1) << 30;

    TMp3In();
    ~TMp3In() override;
    TMp3In(const TMp3In&) = delete;
    TMp3In& operator=(const TMp3In&) = delete;

    QString FileName;

    // Reads the file's frame headers (without decoding) for the format and the
    // length; false with ErrorText when the file holds no MP3 frame.
    bool Valid();

    int GetBitsPerSample() override { return 16; }
    int GetChannels() override;
    int GetSampleRate() override;
    // Bytes of the whole pass (exact after Valid or Init).
    std::int64_t Size() override;
    // Frames (a sample of every channel) of the whole pass.
    std::int64_t TotalSamples();

    bool Init() override;
    int GetData(void* buffer, int bufferSize) override;
    void Flush() override;

private:
    struct Decoder;
    bool Scan();

    bool Scanned = false;
    bool ScanOk = false;
    int Channels = 0;
    int SampleRate = 0;
    std::int64_t OutputFrames = 0;
    std::unique_ptr<Decoder> State;
};

// Re-formats the 16-bit PCM of Source (which the caller owns and which must
// outlive the pass). Channels 1 or 2, BitsPerSample 8 or 16, SampleRate 1,000
// to 384,000 Hz; 0 keeps the source's value.
class TWaveConverter : public TACSInput {
public:
    TWaveConverter() = default;
    ~TWaveConverter() override;
    TWaveConverter(const TWaveConverter&) = delete;
    TWaveConverter& operator=(const TWaveConverter&) = delete;

    TACSInput* Source = nullptr;
    int Channels = 0;
    int SampleRate = 0;
    int BitsPerSample = 16;

    int GetBitsPerSample() override;
    int GetChannels() override;
    int GetSampleRate() override;
    std::int64_t Size() override;

    bool Init() override;
    int GetData(void* buffer, int bufferSize) override;
    void Flush() override;

private:
    bool FillPending();

    SwrContext* Swr = nullptr;
    int InChannels = 0;
    int InRate = 0;
    int OutChannels = 0;
    int OutRate = 0;
    int OutBits = 16;
    bool SourceDone = false;
    std::vector<std::uint8_t> Pending;
    std::size_t PendingPos = 0;
    std::vector<std::uint8_t> InBlock;
};

// Where the sound lies in the bytes of an MP3 file (found from the frame
// headers, without decoding). Offsets are from the start of the bytes.
struct TMp3Layout {
    qint64 FirstFrame = -1;      // the first frame, after an ID3v2 tag
    qint64 AudioStart = -1;      // the first frame of sound (after a Xing/Info frame)
    qint64 AudioEnd = 0;         // the end of the last frame
    qint64 FrameCount = 0;       // frames of sound
    bool HasXing = false;        // the first frame is a Xing/Info frame
    qint64 XingFramesField = -1; // its frame and byte counts (big-endian 32 bits), -1 when absent
    qint64 XingBytesField = -1;
    bool HasId3v1 = false;       // the last 128 bytes are an ID3v1 tag
    int SampleRate = 0;          // of the first frame of sound
    int Channels = 0;            // 1 or 2, of the first frame of sound
    int Layer = 0;               // 1, 2 or 3, of the first frame of sound
    int SamplesPerFrame = 0;     // of the first frame of sound (384, 576 or 1,152)
    std::uint32_t AudioHeader = 0; // the four header bytes of the first frame of sound, big-endian
    bool OneBitRate = true;      // every frame of sound has the bit rate of the first
};

// Locates the frames. With firstFrameOnly the scan stops after the first frame
// of sound (for reading the head of a long file). False when no frame is found,
// or when stop (asked every few hundred frames) was set.
bool ScanMp3Layout(const QByteArray& bytes, TMp3Layout& layout, bool firstFrameOnly = false,
                   const std::atomic<bool>* stop = nullptr);

using TConvertProgress = std::function<void(int percent)>;

// Decodes an MP3 file into a 16-bit PCM WAV file. The target is replaced only
// when the whole file was written. False with errorText on any failure; stop
// (when given) is asked before every block, and a stopped conversion leaves
// the target as it was.
bool ConvertMp3ToWav(const QString& mp3File, const QString& wavFile, const TConvertProgress& progress,
                     QString& errorText, const std::atomic<bool>* stop = nullptr);

// Writes a WAV file with the sound of src in another format: channels 1 or 2,
// sampleRate in Hz, bits 8 or 16. Stops as ConvertMp3ToWav does.
bool ConvertWaveFormat(const QString& src, const QString& dst, int channels, int sampleRate, int bits,
                       const TConvertProgress& progress, QString& errorText,
                       const std::atomic<bool>* stop = nullptr);
