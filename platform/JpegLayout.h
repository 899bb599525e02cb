#pragma once
// How the players walk the header of a JPEG: marker by marker, as the decoder
// does, up to the frame header that gives the picture's size. One walk for the
// program, which stores only photos its players take, and for the player
// stubs, which travel without Qt: plain C++, every read checked against the
// bytes given.
//
// The walk takes what the decoder takes and nothing else:
// - fill bytes (0xFF) before a marker are passed over;
// - TEM and the restart markers carry no length and are passed over;
// - the table, restart-interval, line-count, application and comment
//   segments are passed over by their length;
// - a frame header ends the walk; any other marker (image data, a second
//   start of image, an end of image, a marker no decoder knows) or a byte
//   between segments that is no marker makes the picture one no player takes.
#include <cstddef>

namespace jpeglayout {

// A marker without a length: TEM and RST0..RST7.
inline bool IsStandalone(unsigned code)
{
    return code == 0x01 || (code >= 0xD0 && code <= 0xD7);
}

// A frame header: SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC).
inline bool IsFrame(unsigned code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// A segment the decoder reads or passes over ahead of the frame header:
// DHT, DAC, DQT, DNL, DRI, APP0..APP15, COM.
inline bool IsHeaderSegment(unsigned code)
{
    return code == 0xC4 || code == 0xCC || code == 0xDB || code == 0xDC || code == 0xDD ||
           (code >= 0xE0 && code <= 0xEF) || code == 0xFE;
}

// One marker as the walk meets it.
struct Marker {
    unsigned Code = 0;
    // The segment's content after its length field; none for a standalone marker.
    const unsigned char* Content = nullptr;
    std::size_t ContentSize = 0;
};

enum class Step {
    Found,     // a marker; pos is past it and its segment
    End,       // no marker left in the bytes
    PastEnd,   // a segment's length runs past the bytes
    NoMarker,  // a byte where a marker must start is not 0xFF
};

// The marker at pos, fill bytes before it passed over. Only standalone
// markers and the start and end of image are taken without a length.
inline Step NextMarker(const unsigned char* j, std::size_t n, std::size_t& pos, Marker& marker)
{
    while (pos + 1 < n && j[pos] == 0xFF && j[pos + 1] == 0xFF)
        ++pos;
    if (pos >= n || n - pos < 2)
        return Step::End;
    if (j[pos] != 0xFF)
        return Step::NoMarker;
    marker = Marker{};
    marker.Code = j[pos + 1];
    if (IsStandalone(marker.Code) || marker.Code == 0xD8 || marker.Code == 0xD9) {
        pos += 2;
        return Step::Found;
    }
    if (n - pos < 4)
        return Step::PastEnd;
    const std::size_t length = (std::size_t(j[pos + 2]) << 8) | j[pos + 3];
    if (length < 2 || length > n - pos - 2)
        return Step::PastEnd;
    marker.Content = j + pos + 4;
    marker.ContentSize = length - 2;
    pos += 2 + length;
    return Step::Found;
}

// The picture's size as its frame header gives it.
struct Frame {
    int Width = 0;
    int Height = 0;
};

// Null when the bytes are a JPEG a player takes: the start-of-image marker,
// segments the decoder knows up to a frame header that gives a size, and the
// end-of-image marker as the last two bytes. Otherwise why not, as words that
// follow the picture's name ("has a segment past its end").
inline const char* CheckWhole(const unsigned char* j, std::size_t n, Frame& frame)
{
    frame = Frame{};
    if (n < 4 || j[0] != 0xFF || j[1] != 0xD8)
        return "does not start as a JPEG";
    if (j[n - 2] != 0xFF || j[n - 1] != 0xD9)
        return "does not end as a JPEG";
    std::size_t pos = 2;
    for (;;) {
        Marker marker;
        switch (NextMarker(j, n, pos, marker)) {
        case Step::End:
            return "has no frame header";
        case Step::PastEnd:
            return "has a segment past its end";
        case Step::NoMarker:
            return "has a damaged segment";
        case Step::Found:
            break;
        }
        if (IsStandalone(marker.Code) || IsHeaderSegment(marker.Code))
            continue;
        if (IsFrame(marker.Code)) {
            if (marker.ContentSize < 5)
                return "has a short frame header";
            const unsigned char* f = marker.Content;
            frame.Height = (f[1] << 8) | f[2];
            frame.Width = (f[3] << 8) | f[4];
            if (frame.Width == 0 || frame.Height == 0)
                return "has no size";
            return nullptr;
        }
        if (marker.Code == 0xDA)
            return "has image data before its frame header";
        return "has a marker no decoder takes before its frame header";
    }
}

} // namespace jpeglayout
