// Address tables kept several deep: a change of buffer or texture then seldom
// rebuilds one, and the one rebuilt is the least lately used of those that
// no queued drawing job reads any more (gsSwizzleFor waits for the jobs
// only when every table is still read, draw_workers.h).
//
// Asked for every drawing context and transfer: each table is 16 KB, so the
// keys are searched in an array of their own (a walk over the tables' own
// fields touched a page per table), starting with the last one found. Keys
// are unique among the tables: a table is built only for a key none holds.
#pragma once

#include <cstdint>

#include "platform/gs/draw_workers.h"
#include "platform/gs/local_memory.h"

template <uint32_t N>
struct GsSwizzlePool {
  struct Key {
    uint32_t base = 0, width = 0, psm = 0;
    bool valid = false;
    bool is(uint32_t b, uint32_t w, uint32_t p) const { return valid && base == b && width == w && psm == p; }
  };
  GsSwizzle tables[N];
  Key keys[N];
  uint64_t used[N] = {};
  uint64_t clock = 0;
  uint32_t last = 0;

  // The table for the buffer; psm must be modelled.
  const GsSwizzle& of(uint32_t base, uint32_t width, uint32_t psm) {
    if (keys[last].is(base, width, psm)) {
      used[last] = ++clock;
      return tables[last];
    }
    uint32_t victim = 0;
    for (uint32_t i = 0; i < N; ++i) {
      if (keys[i].is(base, width, psm)) {
        used[i] = ++clock;
        last = i;
        return tables[i];
      }
      if (used[i] < used[victim]) victim = i;
    }
    if (!gsDrawDone(tables[victim].jobs)) {
      // The least lately used table that no queued job reads any more: its
      // rebuild waits for nothing (a transfer's table is held by its job
      // until the workers come to it, which may be half a picture later).
      uint32_t free = N;
      for (uint32_t i = 0; i < N; ++i)
        if (gsDrawDone(tables[i].jobs) && (free == N || used[i] < used[free])) free = i;
      if (free != N) victim = free;
    }
    gsSwizzleFor(tables[victim], base, width, psm);
    keys[victim] = Key{base, width, psm, true};
    used[victim] = ++clock;
    last = victim;
    return tables[victim];
  }
};
