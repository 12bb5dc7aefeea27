// Address tables kept several deep: a change of buffer or texture then seldom
// rebuilds one, and the one rebuilt is the least lately used, which queued
// drawing jobs have mostly finished with already (gsSwizzleFor waits for the
// rest, draw_workers.h).
#pragma once

#include <cstdint>

#include "platform/gs/local_memory.h"

template <uint32_t N>
struct GsSwizzlePool {
  GsSwizzle tables[N];
  uint64_t used[N] = {};
  uint64_t clock = 0;

  // The table for the buffer; psm must be modelled.
  const GsSwizzle& of(uint32_t base, uint32_t width, uint32_t psm) {
    uint32_t victim = 0;
    for (uint32_t i = 0; i < N; ++i) {
      const GsSwizzle& t = tables[i];
      if (t.valid && t.base == base && t.width == width && t.psm == psm) {
        used[i] = ++clock;
        return t;
      }
      if (used[i] < used[victim]) victim = i;
    }
    gsSwizzleFor(tables[victim], base, width, psm);
    used[victim] = ++clock;
    return tables[victim];
  }
};
