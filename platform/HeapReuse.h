#pragma once
// Memory the program frees stays with it for its next use, up to
// HeapReuseBytes, instead of going back to the system at once.
//
// Opening an album reads every photo into memory of its own. On machines
// where first writing a page costs microseconds (virtual machines that hand
// freed memory back to their host), reading a 100 MB album into fresh memory
// takes ten times as long as reading it into memory already written, and
// whether the allocator kept the previous album's memory was a matter of
// chance: the same open took 50 ms or 2 s. Photo buffers are now always taken
// from the heap (never a mapping of their own, which is returned when freed),
// and freed heap memory is kept up to the limit.
#include <cstddef>

// The most freed memory kept at the top of the heap.
constexpr std::size_t HeapReuseBytes = std::size_t(256) << 20;
// Blocks of at least this many bytes get a mapping of their own; below it
// they come from the heap (larger than any photo the program stores).
constexpr std::size_t HeapMappedBlockBytes = std::size_t(32) << 20;

// Sets the allocator's rules once, at the start of the program (before other
// threads run). Returns false where the allocator has no such settings.
bool KeepFreedMemoryForReuse();
