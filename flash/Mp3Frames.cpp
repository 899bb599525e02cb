/*
 * Walks the bytes of an MP3 from header to header, without decoding any sound, to learn where the
 * sound lies and how long it plays. ScanMp3Frames steps over an ID3v2 tag in front and leaves out
 * a 128-byte tag at the back, then looks for a header whose length leads to a matching second one.
 * From there it counts frames until one disagrees with the first, while IsInfoFrame keeps a
 * leading descriptive frame out of the count.
 */
#include "flash/Mp3Frames.h"

#include <cstring>

namespace {

struct FrameHeader {
    int Version = 0; // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    int SampleRate = 0;
    int Channels = 0;
    int Length = 0;
    int SamplesPerFrame = 0;
};

// Reads the 4-byte header at p (at least 4 bytes there). False for anything
// that is not a layer III header of a known bit rate and sample rate.
bool ReadHeader(const std::uint8_t* p, FrameHeader& h)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3;
    const int layer = (p[1] >> 1) & 3;
    const int bitrateIndex = (p[2] >> 4) & 15;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    static constexpr int Mpeg1Rates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr int Mpeg2Rates[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static constexpr int SampleRates[3] = {44100, 48000, 32000};
    const int kbps = version == 3 ? Mpeg1Rates[bitrateIndex] : Mpeg2Rates[bitrateIndex];
    h.Version = version;
    // The table holds the MPEG 1 rates; MPEG 2 halves them and MPEG 2.5 quarters them, so 44100
    // becomes 22050 or 11025.
    h.SampleRate = SampleRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    h.Channels = ((p[3] >> 6) & 3) == 3 ? 1 : 2;
    h.SamplesPerFrame = version == 3 ? 1152 : 576;
    // MPEG 1 at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, or 418 with the
    // padding bit set.
    h.Length = (version == 3 ? 144 : 72) * kbps * 1000 / h.SampleRate + padding;
    return true;
}

// A frame that describes the stream rather than carrying sound.
bool IsInfoFrame(const std::uint8_t* p, const FrameHeader& h)
{
    const int sideInfo = h.Version == 3 ? (h.Channels == 1 ? 17 : 32) : (h.Channels == 1 ? 9 : 17);
    const int at = 4 + sideInfo;
    if (at + 4 <= h.Length
        && (std::memcmp(p + at, "Xing", 4) == 0 || std::memcmp(p + at, "Info", 4) == 0))
        return true;
    return 36 + 4 <= h.Length && std::memcmp(p + 36, "VBRI", 4) == 0;
}

std::size_t Id3v2Length(std::span<const std::uint8_t> b)
{
    if (b.size() < 10 || std::memcmp(b.data(), "ID3", 3) != 0)
        return 0;
    for (int i = 6; i < 10; ++i)
        if (b[std::size_t(i)] & 0x80)
            return 0;
    // The size bytes carry seven bits each, which is why a set top bit was refused above: 00 00 02
    // 01 means 2 * 128 + 1 = 257 bytes, and 10 more for the tag's own header.
    std::size_t length = 10 + ((std::size_t(b[6]) << 21) | (std::size_t(b[7]) << 14) | (std::size_t(b[8]) << 7) | b[9]);
    if (b[5] & 0x10)
        length += 10; // footer
    return length <= b.size() ? length : 0;
}

} // namespace

bool ScanMp3Frames(std::span<const std::uint8_t> bytes, TMp3Frames& frames)
{
    frames = TMp3Frames{};
    std::size_t end = bytes.size();
    if (end >= 128 && std::memcmp(bytes.data() + end - 128, "TAG", 3) == 0)
        end -= 128;
    std::size_t pos = Id3v2Length(bytes);
    // Find the first frame whose successor (or the end) follows where its length says.
    FrameHeader first;
    while (pos + 4 <= end) {
        if (ReadHeader(bytes.data() + pos, first) && pos + std::size_t(first.Length) <= end) {
            const std::size_t next = pos + std::size_t(first.Length);
            FrameHeader second;
            if (next == end || (next + 4 <= end && ReadHeader(bytes.data() + next, second)
                                && second.SampleRate == first.SampleRate && second.Channels == first.Channels))
                break;
        }
        ++pos;
    }
    if (pos + 4 > end)
        return false;
    frames.SampleRate = first.SampleRate;
    frames.Channels = first.Channels;
    frames.SamplesPerFrame = first.SamplesPerFrame;
    bool leading = true;
    while (pos + 4 <= end) {
        FrameHeader h;
        if (!ReadHeader(bytes.data() + pos, h) || h.SampleRate != first.SampleRate || h.Channels != first.Channels
            || h.Version != first.Version || pos + std::size_t(h.Length) > end)
            break;
        // A descriptive frame is passed over in first place alone; a later one with the same marks
        // counts as sound.
        if (leading && IsInfoFrame(bytes.data() + pos, h)) {
            pos += std::size_t(h.Length);
            leading = false;
            continue;
        }
        if (frames.FrameCount == 0)
            frames.Start = pos;
        leading = false;
        ++frames.FrameCount;
        pos += std::size_t(h.Length);
        frames.End = pos;
    }
    return frames.FrameCount > 0;
}
