#pragma once
// The EXIF orientation of a photo: how a viewer turns the stored picture to
// show it, 1 (as stored) to 8. One reading for the program and for the
// player stubs, which travel without Qt, so plain C++ with every read
// checked against the bytes given.
//
// The orientation is the primary image's, which EXIF keeps in IFD0 of the
// "Exif\0\0" APP1 segment ahead of the frame header:
// - other APP1 segments (XMP, a vendor's block) are passed over;
// - the first orientation entry that is one integer of 1..8 counts, of any
//   integer type (BYTE, SHORT, LONG and their signed kinds, as cameras and
//   the image libraries write it), read in the block's byte order; entries
//   of another type or count or out of range are passed over, and so is an
//   EXIF block that holds none when another follows;
// - IFD1 describes the embedded thumbnail and plays no part;
// - segments after the frame header belong to no header and play no part.
// PNG and WebP files hold the same block in a chunk of their own; which
// chunk counts is platform/PictureOrientation's. A TIFF file is that layout
// itself: its first directory's entry is read by the same rule.
#include "platform/JpegLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace exif {

// The bytes one value of an EXIF entry's integer type takes: BYTE (1),
// SHORT (3), LONG (4), SBYTE (6), SSHORT (8), SLONG (9). 0 for a type that
// holds no integer (text, fractions, floating point, undefined bytes).
inline std::size_t IntegerSize(unsigned type)
{
    switch (type) {
    case 1: case 6: return 1;
    case 3: case 8: return 2;
    case 4: case 9: return 4;
    default: return 0;
    }
}

// One value of an integer type at at, in the block's byte order (little:
// "II"); at must hold IntegerSize(type) bytes. False for a type that holds
// no integer. Every reader of an EXIF block reads its integers here.
inline bool IntegerValue(const unsigned char* at, unsigned type, bool little, std::int64_t& value)
{
    const std::size_t size = IntegerSize(type);
    if (size == 0)
        return false;
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < size; ++i)
        bits |= std::uint32_t(at[little ? i : size - 1 - i]) << (8 * i);
    const bool isSigned = type == 6 || type == 8 || type == 9;
    const std::uint32_t sign = std::uint32_t(1) << (8 * size - 1);
    value = isSigned && (bits & sign) ? std::int64_t(bits) - 2 * std::int64_t(sign) : std::int64_t(bits);
    return true;
}

// The orientation among count entries of a directory, from its first entry
// at e: a TIFF's (and an EXIF block's) of 12 bytes, a BigTIFF's of 20 (its
// counts and values take 8 bytes), in byte order little or big. 0 when none
// counts.
inline int EntriesOrientation(const unsigned char* e, std::size_t count, bool little, bool bigTiff)
{
    const std::size_t size = bigTiff ? 20 : 12, countBytes = bigTiff ? 8 : 4;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* entry = e + size * i;
        const auto at = [&](std::size_t offset, std::size_t bytes) {
            std::uint64_t value = 0;
            for (std::size_t b = 0; b < bytes; ++b)
                value |= std::uint64_t(entry[offset + (little ? b : bytes - 1 - b)]) << (8 * b);
            return value;
        };
        // One integer, held in the entry's value bytes.
        std::int64_t value = 0;
        if (at(0, 2) == 0x0112 && at(4, countBytes) == 1 &&
            IntegerValue(entry + 4 + countBytes, unsigned(at(2, 2)), little, value) && value >= 1 && value <= 8)
            return int(value);
    }
    return 0;
}

// The orientation an EXIF block holds: the bytes after "Exif\0\0", from the
// TIFF header on. 0 when it holds none.
inline int TiffOrientation(const unsigned char* t, std::size_t n)
{
    if (n < 8)
        return 0;
    const bool little = t[0] == 'I' && t[1] == 'I';
    if (!little && !(t[0] == 'M' && t[1] == 'M'))
        return 0;
    const auto u16 = [&](std::size_t at) {
        return little ? unsigned(t[at] | (t[at + 1] << 8)) : unsigned((t[at] << 8) | t[at + 1]);
    };
    const auto u32 = [&](std::size_t at) {
        return little ? std::uint32_t(u16(at)) | (std::uint32_t(u16(at + 2)) << 16)
                      : (std::uint32_t(u16(at)) << 16) | std::uint32_t(u16(at + 2));
    };
    if (u16(2) != 42)
        return 0;
    const std::uint32_t ifd = u32(4);
    if (ifd > n || n - ifd < 2)
        return 0;
    // The entries the block holds whole.
    const std::size_t count = std::min<std::size_t>(u16(ifd), (n - ifd - 2) / 12);
    return EntriesOrientation(t + ifd + 2, count, little, false);
}

// The orientation of an EXIF block as a PNG eXIf chunk or a WebP EXIF chunk
// holds it: the TIFF layout, after "Exif\0\0" where a writer put that ahead
// of it. 0 when it holds none.
inline int ExifBlockOrientation(const unsigned char* b, std::size_t n)
{
    if (n >= 6 && std::memcmp(b, "Exif\0\0", 6) == 0) {
        b += 6;
        n -= 6;
    }
    return TiffOrientation(b, n);
}

// The orientation of an APP1 segment's content (the bytes after its length):
// 0 when it is no EXIF block or one that holds none.
inline int App1Orientation(const unsigned char* seg, std::size_t len)
{
    if (len < 6 || std::memcmp(seg, "Exif\0\0", 6) != 0)
        return 0;
    return TiffOrientation(seg + 6, len - 6);
}

// The orientation of a JPEG's bytes, 1 when they carry none. The header is
// walked as the players walk it; where that walk stops, the search does.
inline int JpegOrientation(const unsigned char* j, std::size_t n)
{
    if (n < 4 || j[0] != 0xFF || j[1] != 0xD8)
        return 1;
    std::size_t pos = 2;
    jpeglayout::Marker marker;
    while (jpeglayout::NextMarker(j, n, pos, marker) == jpeglayout::Step::Found) {
        if (jpeglayout::IsStandalone(marker.Code))
            continue;
        if (!jpeglayout::IsHeaderSegment(marker.Code))
            return 1;
        if (marker.Code == 0xE1) {
            const int orientation = App1Orientation(marker.Content, marker.ContentSize);
            if (orientation != 0)
                return orientation;
        }
    }
    return 1;
}

// Orientations 5 to 8 turn the picture a quarter: its shown width is its
// stored height.
inline bool TurnsAQuarter(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

} // namespace exif
