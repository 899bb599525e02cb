#pragma once
// A millisecond tick counter in place of the system's uptime ticks: it starts
// near 0 when first asked and wraps around after 2^32 ms, so that differences
// of two ticks taken as unsigned 32-bit numbers stay right across the wrap.
#include <cstdint>

std::uint32_t GetTickCount();
