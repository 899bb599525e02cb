#pragma once
// The sound recorder's file: a RIFF WAVE header chosen by the quality, written
// before anything is recorded, then the recorded data, with the sizes and the
// sample count filled in when the recording stops. The recording arrives as
// 16-bit samples at the quality's rate and channel count; the 8-bit qualities
// and the MPEG Layer-3 quality are converted here.
#include "media/Mp3Encoder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#pragma pack(push, 1)
// The header of the PCM qualities (58 bytes).
struct TRecorderPcmHeader {
    char Riff[4];                  // 0  "RIFF"
    std::uint32_t RiffSize;        // 4  file size - 8 (50 before recording)
    char Wave[4];                  // 8  "WAVE"
    char Fmt[4];                   // 12 "fmt "
    std::uint32_t FmtSize;         // 16 18
    std::uint16_t FormatTag;       // 20
    std::uint16_t Channels;        // 22
    std::uint32_t SamplesPerSec;   // 24
    std::uint32_t AvgBytesPerSec;  // 28
    std::uint16_t BlockAlign;      // 32
    std::uint16_t BitsPerSample;   // 34
    std::uint16_t ExtraSize;       // 36 0
    char Fact[4];                  // 38 "fact"
    std::uint32_t FactSize;        // 42 4
    std::uint32_t SampleCount;     // 46
    char Data[4];                  // 50 "data"
    std::uint32_t DataSize;        // 54
};
// The header of the MPEG Layer-3 quality (70 bytes).
struct TRecorderMp3Header {
    char Riff[4];                  // 0
    std::uint32_t RiffSize;        // 4  62 before recording
    char Wave[4];                  // 8
    char Fmt[4];                   // 12
    std::uint32_t FmtSize;         // 16 30
    std::uint16_t FormatTag;       // 20 0x55
    std::uint16_t Channels;        // 22
    std::uint32_t SamplesPerSec;   // 24
    std::uint32_t AvgBytesPerSec;  // 28
    std::uint16_t BlockAlign;      // 32
    std::uint16_t BitsPerSample;   // 34
    std::uint16_t ExtraSize;       // 36 12
    std::uint16_t Mp3Id;           // 38 1
    std::uint32_t Flags;           // 40 2 (padding off)
    std::uint16_t BlockSize;       // 44 168
    std::uint16_t FramesPerBlock;  // 46 1
    std::uint16_t CodecDelay;      // 48 1393
    char Fact[4];                  // 50 "fact"
    std::uint32_t FactSize;        // 54 4
    std::uint32_t SampleCount;     // 58
    char Data[4];                  // 62 "data"
    std::uint32_t DataSize;        // 66
};
#pragma pack(pop)
static_assert(sizeof(TRecorderPcmHeader) == 58);
static_assert(offsetof(TRecorderPcmHeader, FormatTag) == 20);
static_assert(offsetof(TRecorderPcmHeader, SamplesPerSec) == 24);
static_assert(offsetof(TRecorderPcmHeader, BlockAlign) == 32);
static_assert(offsetof(TRecorderPcmHeader, ExtraSize) == 36);
static_assert(offsetof(TRecorderPcmHeader, Fact) == 38);
static_assert(offsetof(TRecorderPcmHeader, SampleCount) == 46);
static_assert(offsetof(TRecorderPcmHeader, DataSize) == 54);
static_assert(std::is_trivially_copyable_v<TRecorderPcmHeader>);
static_assert(sizeof(TRecorderMp3Header) == 70);
static_assert(offsetof(TRecorderMp3Header, ExtraSize) == 36);
static_assert(offsetof(TRecorderMp3Header, Flags) == 40);
static_assert(offsetof(TRecorderMp3Header, BlockSize) == 44);
static_assert(offsetof(TRecorderMp3Header, CodecDelay) == 48);
static_assert(offsetof(TRecorderMp3Header, Fact) == 50);
static_assert(offsetof(TRecorderMp3Header, SampleCount) == 58);
static_assert(offsetof(TRecorderMp3Header, DataSize) == 66);
static_assert(std::is_trivially_copyable_v<TRecorderMp3Header>);

// The recorder's qualities, in the order of its list.
enum TRecorderQuality { RecordCd = 0, RecordPhone = 1, RecordRadio = 2, RecordMp3 = 3 };

struct TRecorderFormat {
    int FormatTag;
    int Channels;
    int SampleRate;
    int BytesPerSec;
    int BlockAlign;
    int BitsPerSample;
    int HeaderSize;
};
// The format of a quality (a quality outside the list is taken as the MP3 one).
const TRecorderFormat& RecorderFormat(int quality);

// The header of a quality before anything is recorded.
QByteArray MakeRecorderHeader(int quality);

// One recording file.
class TSoundRecording {
public:
    ~TSoundRecording();

    // Takes the first free name "~tmprwav" + N + ".wav" (N = 0 to 10,000) in
    // folder, created exclusively, and writes the quality's header. False with
    // ErrorText when no name is free or the file cannot be written.
    bool Create(const QString& folder, int quality);
    QString FileName() const { return Name; }
    // Adds 16-bit interleaved samples at the quality's rate and channel count.
    bool AddSamples(const QByteArray& samples);
    // Writes what is still encoded and fills the sizes and the sample count.
    // False when that, or any earlier write of sound, failed.
    bool Finish();
    // A write of sound has failed (Finish will say so).
    bool Failed() const { return WriteFailed; }
    QString ErrorText;

private:
    bool WriteData(const QByteArray& bytes);

    QString Name;
    int Quality = RecordMp3;
    std::unique_ptr<QFile> File;
    std::unique_ptr<TMp3Encoder> Encoder;
    QByteArray Pending;   // a split frame waiting for its other bytes
    bool WriteFailed = false;
    std::int64_t Frames = 0;
    std::int64_t DataBytes = 0;
};
