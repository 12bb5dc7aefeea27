// Low memory: host mappings whose every byte has a console address (below 2 GB).
//
// The engine heap takes its region from here once at start-up; tests and
// benchmarks take private regions for heaps of their own. Mappings are
// zero-filled, readable and writable, and released only by lowUnmap.
#pragma once

#include <cstddef>

// Maps `bytes` of low memory; null when no low range of that size is free.
void* lowMap(size_t bytes);

// Releases a mapping made by lowMap (same pointer and size).
void lowUnmap(void* p, size_t bytes);

// Whether [p, p + bytes) lies inside one live low mapping or inside the
// program's own image (code and static data): memory that a console address
// may safely name. The DMA controller checks its addresses with it.
bool lowAddressable(const void* p, size_t bytes);
