#pragma once
// The program's own MPEG packet reader, used beside the MPEG writer to remux
// an existing video packet by packet: it opens a file as the video reader
// library does (the first video and audio streams, a decoder for the video,
// the lengths and the frame rate) and then hands out the file's packets, of
// every stream, in file order, undecoded.
//
// Use: Open; ReadPacket until it gives false; Close (the destructor closes
// too). A false Open leaves the reason in ErrorText.
#include <QString>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;

class TqzMpegRead {
public:
    TqzMpegRead() = default;
    ~TqzMpegRead();
    TqzMpegRead(const TqzMpegRead&) = delete;
    TqzMpegRead& operator=(const TqzMpegRead&) = delete;

    // Opens and measures the file; false with ErrorText when it cannot be
    // read, holds no video, or its video has no decoder here (H.264 is left
    // to the reader library's other build).
    bool Open(const QString& fileName);
    void Close();
    // Reads the next packet of the file into packet (whatever it held is
    // released first). False at the end of the file, on a read error, or when
    // no file is open; the packet is then blank.
    bool ReadPacket(AVPacket* packet);

    AVFormatContext* FormatContext = nullptr;
    AVCodecContext* CodecContext = nullptr;
    const AVCodec* Codec = nullptr;
    int VideoStream = -1;
    int AudioStream = -1;
    QString FileName;
    QString ErrorText;
    int Width = 0;
    int Height = 0;
    double Duration = 0;       // seconds
    double AudioDuration = 0;  // seconds
    bool HasAudio = false;
    int FrameCount = 0;
    int RateDen = 1;           // frames per second = RateNum / RateDen; RateNum 0 when unknown
    int RateNum = 0;
    int Position = 0;
};
