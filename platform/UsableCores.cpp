/*
 * Counts the processors in the calling thread's affinity mask, doubling the mask from 1024 up to
 * 65536 bits while the call fails, then falls back on the standard library's figure.
 */
#include "platform/UsableCores.h"

#include <sched.h>

#include <thread>

int UsableCores()
{
    // The mask grows until it holds every processor the kernel knows of.
    for (int cpus = 1024; cpus <= 1 << 16; cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set)
            break;
        const size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int got = sched_getaffinity(0, size, set);
        const int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (got == 0)
            return count > 0 ? count : 1;
    }
    // The standard lets this answer 0 when the number is unknown.
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
}
