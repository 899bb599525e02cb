#pragma once
// How many threads work in parallel pays for: the processors this process may
// run on (its affinity, as taskset, a container or a batch system limits it),
// not every processor the machine has. Every pool and band split asks here.

// At least 1.
int UsableCores();
