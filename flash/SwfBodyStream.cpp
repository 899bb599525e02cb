/*
 * Writes one zlib stream from two kinds of blocks: those zlib deflates, and stored blocks framed
 * by hand for bytes that are compressed already. The constructor writes the stream header, Deflate
 * and Store add data in the order of the calls and carry one running checksum, and Finish has to
 * come last. After a failure ok_ stays false, and these three calls return false without writing.
 */
#include "flash/SwfBodyStream.h"

#include <algorithm>
#include <cstdint>

namespace {

// The largest stored block.
constexpr qint64 MaxStored = 65535;

} // namespace

TSwfBodyStream::TSwfBodyStream(QIODevice& out, int level) : out_(out), packed_(std::size_t(1) << 16)
{
    // A raw deflate stream inside our own zlib header and check value, so that
    // stored blocks can be put between the deflated ones.
    if (deflateInit2(&z_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    started_ = true;
    ok_ = true;
    const unsigned char header[2] = {0x78, 0x9C};
    Write(header, 2);
}

TSwfBodyStream::~TSwfBodyStream()
{
    if (started_)
        deflateEnd(&z_);
}

bool TSwfBodyStream::Write(const void* data, qint64 size)
{
    if (out_.write(static_cast<const char*>(data), size) != size)
        ok_ = false;
    return ok_;
}

bool TSwfBodyStream::Run(const char* data, qint64 size, int flush)
{
    while (ok_) {
        // zlib counts its input in a uInt, so long input goes in parts of 1 GB, and the caller's
        // flush mode comes with the last part alone.
        const qint64 part = std::min<qint64>(size, qint64(1) << 30);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z_.avail_in = uInt(part);
        const bool last = part == size;
        const int now = last ? flush : Z_NO_FLUSH;
        // A completely filled output buffer may mean that more is waiting, so deflate runs again
        // until it leaves room.
        do {
            z_.next_out = reinterpret_cast<Bytef*>(packed_.data());
            z_.avail_out = uInt(packed_.size());
            if (deflate(&z_, now) == Z_STREAM_ERROR)
                return ok_ = false;
            const qint64 have = qint64(packed_.size()) - z_.avail_out;
            if (have > 0 && !Write(packed_.data(), have))
                return false;
        } while (z_.avail_out == 0);
        data += part;
        size -= part;
        if (last)
            break;
    }
    return ok_;
}

bool TSwfBodyStream::Deflate(const char* data, qint64 size)
{
    if (!ok_ || size <= 0)
        return ok_;
    adler_ = adler32_z(adler_, reinterpret_cast<const Bytef*>(data), std::size_t(size));
    pending_ = true;
    return Run(data, size, Z_NO_FLUSH);
}

bool TSwfBodyStream::Store(const char* data, qint64 size)
{
    if (!ok_ || size <= 0)
        return ok_;
    // A full flush ends the deflated blocks on a byte boundary and forgets
    // what came before, so nothing later refers back across the stored bytes.
    if (pending_ && !Run(nullptr, 0, Z_FULL_FLUSH))
        return false;
    pending_ = false;
    adler_ = adler32_z(adler_, reinterpret_cast<const Bytef*>(data), std::size_t(size));
    while (size > 0) {
        const qint64 n = std::min(size, MaxStored);
        // A zero byte for a stored block that is not the last, then the length and its complement,
        // low byte first: 1000 bytes give 00 E8 03 17 FC.
        const unsigned char head[5] = {0x00, std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(~n),
                                       std::uint8_t(~n >> 8)};
        if (!Write(head, 5) || !Write(data, n))
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool TSwfBodyStream::Finish()
{
    if (!ok_ || !Run(nullptr, 0, Z_FINISH))
        return false;
    // The checksum goes out high byte first, unlike the block lengths.
    const unsigned char check[4] = {std::uint8_t(adler_ >> 24), std::uint8_t(adler_ >> 16), std::uint8_t(adler_ >> 8),
                                    std::uint8_t(adler_)};
    return Write(check, 4);
}
