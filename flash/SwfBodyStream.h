#pragma once
// The body of a compressed movie as one zlib stream written to a device:
// tags are deflated, while data that is compressed already (pictures, music)
// goes in as stored blocks, so nothing is compressed twice. Readers inflate
// it as any zlib stream.
#include <QIODevice>

#include <zlib.h>

#include <vector>

class TSwfBodyStream {
public:
    TSwfBodyStream(QIODevice& out, int level);
    ~TSwfBodyStream();
    TSwfBodyStream(const TSwfBodyStream&) = delete;
    TSwfBodyStream& operator=(const TSwfBodyStream&) = delete;

    // False when the stream could not be started or a write failed.
    bool Ok() const { return ok_; }
    // Bytes to compress.
    bool Deflate(const char* data, qint64 size);
    // Bytes to carry as they are.
    bool Store(const char* data, qint64 size);
    // Ends the stream and writes its check value.
    bool Finish();

private:
    bool Run(const char* data, qint64 size, int flush);
    bool Write(const void* data, qint64 size);

    QIODevice& out_;
    z_stream z_{};
    bool started_ = false;
    bool ok_ = false;
    // Bytes were deflated since the stream last stood on a byte boundary
    // with nothing to refer back to.
    bool pending_ = false;
    uLong adler_ = 1;
    std::vector<char> packed_;
};
