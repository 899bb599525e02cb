#include "platform/BitmapMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <new>

namespace {

constexpr std::size_t DefaultHugePage = std::size_t(2) << 20;

std::size_t SmallPageBytes()
{
    static const std::size_t bytes = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::size_t>(page) : std::size_t(4096);
    }();
    return bytes;
}

bool IsPowerOfTwo(std::size_t v) { return v != 0 && (v & (v - 1)) == 0; }

std::size_t RoundUp(std::size_t v, std::size_t step) { return (v + step - 1) / step * step; }

// One mapping: where it starts and how long it is, for munmap.
struct Mapping {
    void* Base;
    std::size_t Length;
};

void ReleaseMapping(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->Base, mapping->Length);
    delete mapping;
}

// length bytes of zeroed memory starting on a multiple of align (a power of
// two, at least a page; length a multiple of the page): a larger mapping is
// made and its ends cut off. nullptr when the system has none.
void* MapAligned(std::size_t length, std::size_t align)
{
    const std::size_t span = length + align;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + align - 1) & ~(std::uintptr_t(align) - 1);
    const std::size_t head = aligned - start;
    const std::size_t tail = span - head - length;
    if (head > 0)
        munmap(raw, head);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    return reinterpret_cast<void*>(aligned);
}

} // namespace

std::size_t BitmapHugePageBytes()
{
    static const std::size_t bytes = [] {
        std::size_t size = 0;
        std::ifstream in("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
        if (!(in >> size) || !IsPowerOfTwo(size) || size < SmallPageBytes() || size > (std::size_t(32) << 20))
            size = DefaultHugePage;
        return size;
    }();
    return bytes;
}

std::size_t LargeBitmapBytes()
{
    return BitmapHugePageBytes() - BitmapHugePageBytes() / 16;
}

void AdviseHugePages(void* data, std::size_t bytes)
{
    if (!data || bytes < LargeBitmapBytes())
        return;
    const std::size_t huge = BitmapHugePageBytes();
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + huge - 1) & ~(std::uintptr_t(huge) - 1);
    const std::uintptr_t end = (start + bytes) & ~(std::uintptr_t(huge) - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

QImage NewBitmapImage(int width, int height, QImage::Format format, bool* zeroed)
{
    if (zeroed)
        *zeroed = false;
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Sizes QImage itself refuses, or small pictures: as QImage makes them.
    if (width <= 0 || height <= 0 || depth <= 0 || width > (INT_MAX - 31) / depth)
        return QImage(width, height, format);
    const std::size_t bytesPerLine = ((static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 31) >> 5)
                                     << 2;
    const std::size_t total = bytesPerLine * static_cast<std::size_t>(height);
    if (total < LargeBitmapBytes() || total / bytesPerLine != static_cast<std::size_t>(height))
        return QImage(width, height, format);

    // Whole huge pages where that adds at most a sixteenth; else the last
    // part stays in small pages.
    const std::size_t huge = BitmapHugePageBytes();
    std::size_t length = RoundUp(total, huge);
    if (length - total > total / 16)
        length = RoundUp(total, SmallPageBytes());
    void* memory = MapAligned(length, huge);
    if (!memory)
        return QImage(width, height, format);
    // Without huge pages on this system the advice is refused or ignored,
    // and the mapping serves in small pages.
    madvise(memory, length, MADV_HUGEPAGE);
    auto* mapping = new (std::nothrow) Mapping{memory, length};
    if (!mapping) {
        munmap(memory, length);
        return QImage(width, height, format);
    }
    QImage image(static_cast<uchar*>(memory), width, height, static_cast<qsizetype>(bytesPerLine), format,
                 ReleaseMapping, mapping);
    if (image.isNull()) {
        ReleaseMapping(mapping);
        return QImage(width, height, format);
    }
    if (zeroed)
        *zeroed = true;
    return image;
}
