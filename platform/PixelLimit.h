#pragma once
// The one limit on the pixels of a picture the program reads, whatever its
// format and whichever reader takes it. A codec can make millions of pixels
// of a few bytes (blank fax rows, a run of one colour, a header and no data),
// so what a file's bytes could hold bounds nothing: a picture whose header
// announces more pixels than this is refused before any of its rows is read,
// and any picture within it costs what its pixels cost.
//
// 16384 x 16384 pixels: above the largest camera photos (about 150
// megapixels) and the 16384 x 16383 pictures the program's packages still
// draw. A side may be longer while the pixels stay within (a panorama), up to
// libpng's own limit of a million pixels, so that the rows every reader holds
// stay small.
//
// Plain C++: the player stubs, which travel without Qt, hold the same limit.
#include <cstdint>
#include <string>

inline constexpr std::int64_t MaxPicturePixels = std::int64_t(16384) * 16384;
inline constexpr std::int64_t MaxPictureSide = 1000000;

// True when a picture of width x height pixels lies within the limit. A size
// of no pixels is left to the reader, which says the file holds no picture.
inline bool WithinPixelLimit(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0)
        return true;
    return width <= MaxPictureSide && height <= MaxPictureSide && width * height <= MaxPicturePixels;
}

// Why a picture of that size is refused, a sentence for the user; empty
// within the limit.
inline std::string PixelLimitFault(std::int64_t width, std::int64_t height)
{
    if (WithinPixelLimit(width, height))
        return {};
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width > MaxPictureSide || height > MaxPictureSide)
        return "It announces " + size + " pixels; a picture may be at most 1,000,000 pixels wide or high.";
    return "It announces " + size + " pixels, more than the 268,435,456 (16384 x 16384) a picture may have.";
}
