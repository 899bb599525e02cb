#pragma once
// What the processor offers beyond the baseline the program is built for, for
// the few loops that have a faster form; each such form gives the same bytes.

// True when the processor has AVX2 (256-bit integer and double vectors).
inline bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
