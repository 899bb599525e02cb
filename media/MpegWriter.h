#pragma once
// MPEG writer: encodes a sequence of bitmaps into a VCD, SVCD or DVD program
// stream at the standard sizes, rates and bit rates, or into any container
// FFmpeg picks from the file name with a custom size, rate and bit rate. The
// first audio stream of a media file can be copied into the output as it goes
// (no re-encoding), interleaved with the frames by the caller.
//
// Use: construct (Init is called), SetPreset; for the custom presets SetWidth,
// SetHeight, SetFrameRate, SetBitRate; HasAudio, AudioFile, UseAspect,
// AspectX, AspectY; Open; AddBitmap for each frame and, after each batch,
// CopyAudioUntil with the batch's duration; Close. A false result leaves the
// reason in ErrorText. A writer destroyed without Close finishes its file
// first.
//
// With EncodeOnWorker, frames are encoded and written on a worker thread
// while the caller makes the next one: AddBitmap only converts the picture
// and queues it, and a failure of the encoder or the file shows at a later
// AddBitmap or at Close instead of the frame's own call. The audio copying
// waits for the queued frames, so packets reach the file as they would
// without the worker.
#include "platform/Bitmap.h"

#include <QString>

#include <cstdint>
#include <memory>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVOutputFormat;
struct AVPacket;
struct AVStream;
class EncodeQueue;
class TBgrConverter;

// A sample (pixel) aspect ratio.
struct TSampleAspect {
    int Num = 0;
    int Den = 0;
};

class TqzMpegWrite {
public:
    // Presets: 0 VCD PAL, 1 VCD NTSC, 2 SVCD PAL, 3 SVCD NTSC, 4 DVD PAL,
    // 5 DVD NTSC, 6 and 7 custom.
    std::uint8_t Preset = 0;
    int Width = 352;
    int Height = 288;
    // Frames per second = RateNum / RateDen.
    std::uint32_t RateNum = 25;
    std::uint32_t RateDen = 1;
    // Bits per second of the custom presets.
    float BitRate = 1150000;
    // -1 after Init; +1 for every frame passed to the encoder.
    int FrameCounter = -1;
    // The largest encoded frame accepted, in bytes.
    std::uint32_t OutBufferSize = 200000;
    // The media file whose first audio stream is copied (set before Open).
    QString AudioFile;
    // Index of that stream in AudioFile, -1 when none or when it is exhausted.
    int AudioInputStream = -1;
    // Text of the last failure.
    QString ErrorText;
    // The system's reason when that failure was the output file's: it could
    // not be opened, or it refused a write (a full disk); "" when the failure
    // was another one. The caller names its file with it.
    QString WriteReason;
    // Copy the audio of AudioFile (set by the caller; cleared by Open when the
    // file cannot serve).
    bool HasAudio = false;
    // Give the video a sample aspect for the display aspect AspectX:AspectY.
    bool UseAspect = false;
    std::uint8_t AspectX = 4;
    std::uint8_t AspectY = 3;
    // Set before Open: frames are encoded on a worker thread (see above).
    bool EncodeOnWorker = false;

    TqzMpegWrite();
    ~TqzMpegWrite();
    TqzMpegWrite(const TqzMpegWrite&) = delete;
    TqzMpegWrite& operator=(const TqzMpegWrite&) = delete;

    // Preset 0, 352 x 288, 25/1, 1,150,000 bit/s, no file.
    void Init();
    // Stores a different preset and applies its size and rate.
    void SetPreset(std::uint8_t preset);
    // Custom presets (6 and 7) only.
    void SetWidth(int value);
    void SetHeight(int value);
    // Custom presets only: a whole number gives fps/1, anything else
    // (fps x 1000 rounded)/1000.
    void SetFrameRate(double fps);
    // BitRate = kbps x 1000, whatever the preset.
    void SetBitRate(float kbps);

    bool Open(const QString& fileName);
    // Encodes one frame from the top-left Width x Height pixels of bmp (any
    // pixel format; converted to 24 bits on a copy when needed). A smaller
    // bitmap is refused.
    bool AddBitmap(const Bitmap& bmp);
    // Encodes one frame from Width x Height blue-green-red pixels, rows of
    // stride bytes, top row first.
    bool WriteRgbData(const std::uint8_t* bgr, int stride);
    // Copies about timeMs more of the audio into the output. False without
    // audio; true (and no more audio) at the end of the audio file.
    bool CopyAudioUntil(int timeMs);
    // Writes an already encoded packet whose stream index and time stamps
    // are those of this output; the packet is left blank. 0 when written,
    // else a negative FFmpeg error code.
    int WritePacket(AVPacket* packet);
    // Keeps the encoder as it is: frames it holds back are written when the
    // file is closed, never dropped.
    void FlushEncoder();
    // Writes the frames the encoder still holds, the trailer, and closes the
    // file and the audio source. Safe in any state. False when the end of the
    // file could not be written (ErrorText tells why).
    bool Close();

    // The sample aspect for the display aspect x:y at a picture of w x h.
    static TSampleAspect FindPixelAspect(int x, int y, int w, int h);

private:
    void ApplyPreset();
    bool AddVideoStream();
    bool OpenVideoCodec();
    void OpenAudioInput();
    void CloseAudioInput();
    // A failure's text goes to error, and to reason the system's reason when
    // the file refused a write.
    bool EncodeFrame(AVFrame* frame, QString& error, QString& reason);
    // Records a failed write of the output (an FFmpeg error code).
    void WriteFailed(int rc);
    // False, with the worker's reason in ErrorText, once the worker failed.
    bool WorkerFailure();
    // Waits until the worker has written every queued frame.
    void WaitForWorker();
    void ReleaseAll();

    const AVOutputFormat* OutputFormat = nullptr;
    AVFormatContext* FormatContext = nullptr;
    AVStream* VideoStream = nullptr;
    AVStream* AudioStreamOut = nullptr;
    const AVCodec* VideoEncoder = nullptr;
    AVCodecContext* VideoCodec = nullptr;
    AVFrame* YuvPicture = nullptr;
    AVPacket* OutPacket = nullptr;
    std::unique_ptr<TBgrConverter> Converter;
    std::unique_ptr<EncodeQueue> Queue;
    // The reason of the worker's failure; the worker writes it, the caller
    // reads it once the queue tells of the failure.
    QString WorkerErrorText;
    QString WorkerWriteReason;
    AVFormatContext* AudioInput = nullptr;
    // End of the audio copied so far, in the input stream's time base,
    // counted from the stream's start.
    std::int64_t AudioPosition = 0;
    // Where the copying aims: the sum of all times asked for, same base.
    std::int64_t AudioTarget = 0;
    std::int64_t AudioStart = 0;
    bool FileOpened = false;
    bool HeaderWritten = false;
    bool EncoderDrained = false;
};
