#pragma once
// WAV files in and out, and the pull model that joins audio sources to outputs.
//
// A source (`TACSInput`) delivers interleaved PCM block by block: the output
// calls Init once, then GetData until it returns 0, then Flush. `TWaveIn`
// reads a RIFF WAVE file as such a source; `TWaveOut` pulls a source into a
// WAV file; `ReadInputToPcm` pulls it into memory for `AudioOutput`. Nothing
// here starts a thread: whoever wants the work in the background runs the
// pull loop on a thread of its own.
#include "platform/AudioDecoder.h"
#include "platform/WriteFailure.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct SwrContext;

// A source of PCM audio that an output pulls from.
class TACSInput {
public:
    virtual ~TACSInput() = default;

    // The format of the delivered data.
    virtual int GetBitsPerSample() = 0;
    virtual int GetChannels() = 0;
    virtual int GetSampleRate() = 0;

    // Starts a pass from the beginning; false (and ErrorText) when the source
    // cannot deliver anything.
    virtual bool Init() = 0;
    // Copies up to bufferSize bytes of the next data into buffer; returns the
    // number copied, 0 at the end of the data or when not busy.
    virtual int GetData(void* buffer, int bufferSize) = 0;
    // Ends the pass and releases what Init took.
    virtual void Flush() = 0;

    // Bytes of the whole pass (0 when unknown) and bytes delivered so far.
    virtual std::int64_t Size() { return ByteSize; }
    std::int64_t Position() const { return BytePosition; }
    bool Busy() const { return IsBusy; }

    // The reason of the last failure.
    QString ErrorText;

protected:
    std::int64_t ByteSize = 0;
    std::int64_t BytePosition = 0;
    bool IsBusy = false;
};

// What the header of a RIFF WAVE file says, checked against the file.
struct WaveFileInfo {
    int FormatTag = 0;        // 1 integer PCM, 3 IEEE float (extensible files give their subtype)
    int Channels = 0;
    int SampleRate = 0;
    int BitsPerSample = 0;    // 8, 16, 24 or 32 for integers; 32 or 64 for floats
    int BlockAlign = 0;       // bytes of one frame (a sample of every channel)
    std::int64_t DataOffset = 0;
    std::int64_t DataSize = 0; // whole frames present in the file

    std::int64_t FrameCount() const { return BlockAlign > 0 ? DataSize / BlockAlign : 0; }
};

// Reads and checks the header of an open WAV file. The data chunk's size is cut
// to the whole frames the file really holds (files written to a pipe or cut
// short declare more). False with a reason for anything that is not a RIFF WAVE
// file of integer or float PCM.
bool ReadWaveFileInfo(QFile& file, WaveFileInfo& info, QString& errorText);

// Wave-file input: reads the PCM of a WAV file between StartSample and EndSample
// and delivers it as interleaved signed 16-bit little-endian samples at the
// file's own rate and channel count. Other sample formats (8, 24 and 32 bits,
// float) are converted through libswresample.
class TWaveIn : public TACSInput {
public:
    TWaveIn();
    ~TWaveIn() override;
    TWaveIn(const TWaveIn&) = delete;
    TWaveIn& operator=(const TWaveIn&) = delete;

    // The file to read; a change ends a running pass and resets the start and
    // end samples.
    QString FileName() const { return WaveFileName; }
    void SetFileName(const QString& fileName);

    // True when the file opens and its header is a supported WAV header.
    bool Valid();

    int GetBitsPerSample() override;   // 16 for a valid file, else 0
    int GetChannels() override;
    int GetSampleRate() override;
    // Bytes delivered by a pass: the frames from StartSample to EndSample.
    std::int64_t Size() override;
    // Frames in the file.
    std::int64_t TotalSamples();
    // The header and the bytes a pass delivers, from one reading of the
    // header; false when the file is not valid.
    bool ReadPassFormat(WaveFileInfo& info, std::int64_t& passBytes);

    // The first frame a pass delivers, and the frame it stops before
    // (-1 for the end of the file). Both are clamped to the file.
    std::int64_t StartSample = 0;
    std::int64_t EndSample = -1;

    bool Init() override;
    int GetData(void* buffer, int bufferSize) override;
    void Flush() override;

private:
    bool ReadHeader();
    // Frames [first, last) of the pass.
    void PassRange(std::int64_t& first, std::int64_t& last) const;
    bool FillPending(std::int64_t frames);

    QString WaveFileName;
    WaveFileInfo Info;
    bool HeaderRead = false;
    bool HeaderOk = false;
    std::unique_ptr<QFile> File;
    // Frames of the file still to read in this pass.
    std::int64_t FramesLeft = 0;
    // Converted bytes not yet delivered, and the raw block they came from.
    std::vector<std::uint8_t> Pending;
    std::size_t PendingPos = 0;
    std::vector<std::uint8_t> RawBlock;
    SwrContext* Swr = nullptr;
};

// Writes an integer PCM WAV file (8, 16, 24 or 32 bits). The data goes to a temporary
// file beside the target, which replaces the target only when Close succeeds; a
// writer destroyed or abandoned before that leaves the target as it was.
class WaveFileWriter {
public:
    // The largest data chunk a RIFF file can describe.
    static constexpr std::int64_t MaxDataBytes = 0xFFFFFFFFLL - 36;

    bool Open(const QString& fileName, int sampleRate, int channels, int bitsPerSample);
    bool Write(const void* data, std::int64_t bytes);
    // Completes the file and puts it in the target's place, unless stop,
    // asked just before, says the work was stopped (false, ErrorText
    // "Stopped.", the target as it was).
    bool Close(const TOutputStop& stop);
    void Abandon();
    bool IsOpen() const { return File != nullptr; }
    std::int64_t DataBytes() const { return Written; }

    QString ErrorText;

private:
    std::unique_ptr<TOutputFile> File;
    std::int64_t Written = 0;
};

// Wave-file output: pulls a whole pass of Input into the file FileName. Runs on
// the calling thread; OnProgress gets the percent done whenever it changes, and
// setting Stop from any thread ends the pass early (the target stays untouched).
class TWaveOut {
public:
    // The bytes asked of the input at a time.
    static constexpr int BlockBytes = 16384;

    TACSInput* Input = nullptr;
    QString FileName;
    std::function<void(int percent)> OnProgress;
    // The caller's stop flag, asked before every block: a stopped pass fails
    // and leaves no file.
    const std::atomic<bool>* Stop = nullptr;

    bool Run();

    QString ErrorText;
};

// Starts a pass of an output's input; false with the reason (and the input
// flushed) when there is none or it cannot start.
bool StartInput(TACSInput* input, QString& errorText);

// Pulls the rest of a pass of input (after Init) block by block into write,
// then Flushes it. onProgress gets the percent of input.Size() pulled whenever
// it changes (100 at a complete end); stop (when given) ends the pass early.
// False with errorText when write or stop ended it.
bool PumpInput(TACSInput& input, const std::function<bool(const char* data, int bytes, QString& errorText)>& write,
               const std::function<void(int percent)>& onProgress, const std::atomic<bool>* stop,
               QString& errorText);

// Pulls a whole pass of a 16-bit source into memory, for playback through
// AudioOutput. At most AudioDecoder::MaxPcmBytes are taken.
bool ReadInputToPcm(TACSInput& input, PcmAudio& pcm, QString& errorText);

// Writes decoded audio as a 16-bit PCM WAV file (replacing the file only when
// the whole of it was written).
bool WritePcmToWave(const PcmAudio& pcm, const QString& fileName, QString& errorText);
