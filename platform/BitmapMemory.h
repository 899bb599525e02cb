#pragma once
// Memory for the pixels of large bitmaps. A picture of a few megabytes gets a
// mapping of its own, aligned to the system's huge page and marked for huge
// pages, so that first writing its memory costs one page fault per huge page
// instead of one per 4 KiB page; the mapping goes back to the system when the
// last image holding it goes. Where huge pages are switched off it is a plain
// mapping and works the same. Smaller pictures take the image's own memory.
#include <QImage>

#include <cstddef>

// An image of width × height in the format, its rows padded to a multiple of
// 4 bytes, as QImage(width, height, format) makes it. Its pixels come from a
// mapping of their own when they take at least LargeBitmapBytes(); *zeroed
// (when given) then tells that every byte is known to be 0. Null when the
// size is not valid or the memory cannot be had.
QImage NewBitmapImage(int width, int height, QImage::Format format, bool* zeroed = nullptr);

// Marks the whole huge pages inside [data, data + bytes) of memory not yet
// written for huge pages, so that first writing it faults once per huge page;
// for any other buffer of at least LargeBitmapBytes() (a vector of pixels)
// that is about to be filled. Smaller buffers, or a system without huge
// pages, are left as they are.
void AdviseHugePages(void* data, std::size_t bytes);

// The huge page size the mappings are aligned to.
std::size_t BitmapHugePageBytes();
// The least number of pixel bytes that gets a mapping of its own: a little
// under one huge page, so that a 1920 × 1080 grey picture has one.
std::size_t LargeBitmapBytes();
