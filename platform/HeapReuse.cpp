#include "platform/HeapReuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool KeepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Fixed values also switch off glibc's own threshold tuning, which moves
    // them as blocks come and go and made the outcome depend on history.
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(HeapMappedBlockBytes)) == 1
           && mallopt(M_TRIM_THRESHOLD, static_cast<int>(HeapReuseBytes)) == 1;
#else
    return false;
#endif
}
