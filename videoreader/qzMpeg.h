#pragma once
// One open video file of the video reader library: opens it through FFmpeg,
// finds the first video and audio stream, measures length and frame count,
// decodes pictures in order into a slot bitmap and positions the decoder on a
// frame number, seeking for far jumps.
#include "videoreader/FrameConverter.h"
#include "videoreader/qzVRApi.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>

class TqzMpegRead {
public:
    TqzMpegRead() = default;
    ~TqzMpegRead();
    TqzMpegRead(const TqzMpegRead&) = delete;
    TqzMpegRead& operator=(const TqzMpegRead&) = delete;

    // Opens the file and measures it; false with ErrorText on failure.
    bool Open(const std::string& fileName);
    void Close();
    // Number of packets of the video stream; leaves the file reopened at frame
    // 0. -1 on failure.
    int CountVideoPackets();
    // Decodes the next picture into bmp. True when bmp now holds a new picture
    // (Position has moved past it); false at the end of the stream, on a decode
    // error or when the picture cannot be converted (bmp is then left as it was).
    bool DecodeFrameToBitmap(QzVRBitmap& bmp);
    // Decodes the next picture without converting it; returns the new Position.
    int DecodeNextFrame();
    // Positions the decoder so that the next decoded picture is frame frameNo.
    // False when that frame cannot be reached.
    bool SeekFrame(int frameNo);

    AVFormatContext* FormatContext = nullptr;
    AVCodecContext* CodecContext = nullptr;
    const AVCodec* Codec = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    int VideoStream = -1;
    int AudioStream = -1;
    std::string FileName;
    std::string ErrorText;
    int Width = 0;
    int Height = 0;
    double Duration = 0;        // seconds
    double AudioDuration = 0;   // seconds
    bool HasAudio = false;
    int FrameCount = 0;
    int RateDen = 1;            // frames per second = RateNum / RateDen; RateNum 0 when unknown
    int RateNum = 0;
    int Position = 0;           // index of the next frame the decoder gives
    int LastStep = 0;           // 1 when the last DecodeFrameToBitmap put frame Position - 1 into the bitmap
    bool Hold = false;          // a frame number past the end gives the last frame
    bool Opened = false;
    bool Busy = false;

private:
    enum class TReceive { Picture, End, Error };
    enum class TFarSeek { Landed, Failed, NotDone };

    // The next picture, in Frame (a picture kept back by a seek comes first).
    TReceive ReceivePicture();
    TFarSeek FarSeek(int frameNo);
    // Back to frame 0 by reopening the file, keeping what was measured.
    bool Reopen();
    // Decodes forward from Position until the next picture is frame frameNo,
    // with at most maxCalls pictures asked for.
    bool DecodeForwardTo(int frameNo, int maxCalls);
    // Reopens the file and decodes forward to frameNo.
    bool DecodeFromStart(int frameNo);

    bool PendingPicture = false;  // Frame holds frame Position, not yet handed out
    bool Draining = false;        // the demuxer is exhausted; the decoder is being emptied
    TFrameConverter Converter;
};
