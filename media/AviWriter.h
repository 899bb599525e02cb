#pragma once
// AVI writer: creates an AVI file with one video stream compressed by an
// encoder the user picks, taking bitmaps as frames; and merges a video file
// with a sound file into a new AVI (both streams copied as they are),
// reporting progress to the caller, who may stop it.
//
// Writing: CreateAvi -> ChooseCompressor (cancelled: CloseAvi) or set
// CompressOptions -> SetCompressor -> AddFrame x n -> CloseAvi.
// Merging: OpenMergeSources -> SaveAs, with IsRiffFile as the callers'
// fallback test. After a failure ErrorText tells why.
//
// Files are written through libavformat's AVI muxer with encoders from
// libavcodec.
#include "platform/Bitmap.h"
#include "platform/OutputStop.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class EncodeQueue;
class QWidget;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// The encoders offered for AVI files.
enum class TAviCodec {
    Mjpeg,       // Motion JPEG, "MJPG"
    Mpeg4Xvid,   // MPEG-4 part 2 with the "XVID" tag
    RawBgr24,    // uncompressed 24-bit frames
};

// The choice of the compressor dialog.
struct TAviCompressorOptions {
    TAviCodec Codec = TAviCodec::Mjpeg;
    // 0 (smallest) to 100 (best); ignored by the uncompressed format.
    int Quality = 75;
    // A key frame at least every so many frames; 0 leaves it to the encoder.
    // Ignored by the formats that store every frame whole.
    int KeyFrameEvery = 0;
};

struct TAviCompressorInfo {
    TAviCodec Codec;
    QString Name;          // shown in the dialog
    bool UsesQuality;      // the quality setting means something
    bool UsesKeyFrames;    // the key-frame setting means something
};

// The compressors whose encoders this build of libavcodec has, in the
// order the dialog lists them.
std::vector<TAviCompressorInfo> AviCompressorList();

// An exact frame rate as rate / scale: whole numbers give n/1, the NTSC rates
// 23.976, 29.97 and 59.94 give 24000/1001, 30000/1001 and 60000/1001, other
// rates (fps x 1000 rounded)/1000.
struct TAviFrameRate {
    int Rate = 25;
    int Scale = 1;
};
TAviFrameRate AviFrameRate(double fps);

class TqzAviClass {
public:
    // Called while SaveAs writes, with the share done in percent; setting
    // cont to false stops the save.
    using TSaveProgressEvent = std::function<void(TqzAviClass* sender, int percent, bool& cont)>;

    TqzAviClass();
    ~TqzAviClass();
    TqzAviClass(const TqzAviClass&) = delete;
    TqzAviClass& operator=(const TqzAviClass&) = delete;

    // Deletes an existing file of that name and creates the AVI with one video
    // stream of rate / scale frames per second (an exact fraction).
    // pixelFormat is that of the frames the caller will hand in.
    bool CreateAvi(const QString& fileName, int width, int height, int scale, PixelFormat pixelFormat, int rate);
    // Shows the compressor dialog; false when the user cancels it. The choice
    // lands in CompressOptions.
    bool ChooseCompressor(QWidget* parentWindow);
    // Opens the encoder chosen in CompressOptions and writes the file's header.
    bool SetCompressor();
    // Writes bmp as the next frame. A bitmap of another size is cut or padded
    // to the AVI's size (white), not scaled; the caller's bitmap is not changed.
    bool AddFrame(const Bitmap& bmp);
    // Fills row y (0 at the top) of a frame: Width pixels of 24-bit BGR into
    // bgr. Rows are asked for once each, several at once on different
    // threads, so a row may depend only on inputs that stay as they are.
    using FrameRows = std::function<void(int y, std::uint8_t* bgr)>;
    // Writes the next frame from rows made on demand, straight into the
    // encoder's picture with no whole-frame bitmap in between: the same file
    // as AddFrame of a bitmap holding those rows.
    bool AddFrameRows(const FrameRows& rows);
    // Writes the frames the encoder still holds and the index, and closes the
    // file. False when the end of the file could not be written.
    bool CloseAvi();

    // Opens the first audio stream of audioFile, then the first video stream
    // of videoFile, for SaveAs.
    bool OpenMergeSources(const QString& videoFile, const QString& audioFile);
    // Writes both opened streams into a new AVI file, beside the target
    // first, replacing the target only when complete and stop, asked last,
    // has not stopped the work (then ErrorText is "Stopped."); releases the
    // sources.
    bool SaveAs(const QString& fileName, const TOutputStop& stop);
    // True when the file starts as a RIFF AVI file ("RIFF" at 0, "AVI " at 8).
    static bool IsRiffFile(const QString& fileName);

    TAviCompressorOptions CompressOptions;
    // Set before SetCompressor: frames are encoded and written on a worker
    // thread while the caller draws the next one. AddFrame then only converts
    // the frame and queues it; a failure of the encoder or the file shows at a
    // later AddFrame or at CloseAvi instead of the frame's own call.
    bool EncodeOnWorker = false;
    // 1 for a created AVI, 2 for a merge.
    int StreamCount = 0;
    // The next frame number written.
    int FrameNumber = 0;
    QString FileName;
    int Width = 0;
    int Height = 0;
    TSaveProgressEvent OnSaveProgress;
    QString ErrorText;
    // After a failed SaveAs: the new file could not be made, written or put
    // in the target's place (ErrorText is the system's reason), as against a
    // source that could not be read. After a failed CreateAvi, AddFrame or
    // CloseAvi: the file could not be made or refused a write (a full disk),
    // as against a frame the encoder could not take.
    bool OutputFailed = false;

private:
    // Row y of a frame: either bytes that stay valid during the frame, or
    // `room` (Width × 3 bytes) filled and returned.
    using RowSource = std::function<const std::uint8_t*(int y, std::uint8_t* room)>;
    // Converts the rows into the picture and hands it to the encoder.
    bool WriteFrame(const RowSource& rows);
    bool ConvertFrame(const RowSource& rows, AVFrame* picture) const;
    // Sends the frame (nullptr: the end) to the encoder and writes the packets
    // it gives back: 0 or an FFmpeg error code.
    int EncodeFrame(AVFrame* frame);
    void ReleaseWriter();
    void ReleaseSources();

    // Writing.
    AVFormatContext* Output = nullptr;
    AVStream* VideoStream = nullptr;
    AVCodecContext* Encoder = nullptr;
    AVFrame* Picture = nullptr;
    AVPacket* Packet = nullptr;
    std::unique_ptr<EncodeQueue> Queue;
    PixelFormat SourceFormat = PixelFormat::pf24bit;
    int RateNum = 25;
    int RateDen = 1;
    bool FileOpened = false;
    bool HeaderWritten = false;
    // A write of the file failed (the worker sets it before it tells of the
    // failure; the caller reads it once told).
    bool WriteRefused = false;

    // Merging.
    AVFormatContext* AudioSource = nullptr;
    AVFormatContext* VideoSource = nullptr;
    int AudioSourceStream = -1;
    int VideoSourceStream = -1;
};
