#include "platform/gs/swizzle_pool.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/gs/draw_workers.h"
#include "tests/platform/gs/gs_test_support.h"

namespace {

// The pool as a plain walk over its tables' own fields: the first table
// that describes the buffer, else the least lately used one rebuilt.
template <uint32_t N>
struct PlainPool {
  struct Entry {
    bool valid = false;
    uint32_t base = 0, width = 0, psm = 0;
  };
  Entry tables[N];
  uint64_t used[N] = {};
  uint64_t clock = 0;
  uint32_t of(uint32_t base, uint32_t width, uint32_t psm) {
    uint32_t victim = 0;
    for (uint32_t i = 0; i < N; ++i) {
      const Entry& t = tables[i];
      if (t.valid && t.base == base && t.width == width && t.psm == psm) {
        used[i] = ++clock;
        return i;
      }
      if (used[i] < used[victim]) victim = i;
    }
    tables[victim] = Entry{true, base, width, psm};
    used[victim] = ++clock;
    return victim;
  }
};

// Seeded runs of buffers, a few more than the pool holds, some asked for
// again and again: the same table as the plain walk each time, holding the
// buffer's addresses.
TEST(GsSwizzlePool, ChoosesTheTablesOfThePlainWalk) {
  static GsSwizzlePool<8> pool;
  PlainPool<8> plain;
  std::mt19937 rng(8);
  const uint32_t psms[] = {PSMCT32, PSMCT16, PSMT8, PSMT4, PSMZ24};
  for (int i = 0; i < 3000; ++i) {
    const uint32_t key = rng() % (i % 500 < 250 ? 6 : 13);  // within the pool's depth, then past it
    const uint32_t base = 32 * key, width = 1 + key % 5, psm = psms[key % 5];
    const uint32_t repeat = rng() % 3 == 0 ? 1 + rng() % 4 : 1;
    for (uint32_t r = 0; r < repeat; ++r) {
      const GsSwizzle& t = pool.of(base, width, psm);
      const uint32_t want = plain.of(base, width, psm);
      ASSERT_EQ(&t, &pool.tables[want]) << "request " << i;
      ASSERT_TRUE(t.valid && t.base == base && t.width == width && t.psm == psm) << "request " << i;
      ASSERT_EQ(t.at(13, 7), gsPixelAddress(base, width, psm, 13, 7)) << "request " << i;
    }
  }
}

// A table that queued drawing jobs still read is passed over for the least
// lately used one they are done with, so that no rebuild waits for them;
// when every table is still read, the least lately used one is rebuilt.
TEST(GsSwizzlePool, PassesOverATableQueuedJobsStillRead) {
  static GsSwizzlePool<4> pool;
  for (uint32_t key = 0; key < 4; ++key) pool.of(32 * key, 1, PSMCT32);  // table `key` holds buffer `key`
  const uint64_t pending = gsDrawQueuedJobs() + 1000;  // jobs no one has drawn
  pool.tables[0].jobs = pending;
  const GsSwizzle& next = pool.of(32 * 4, 1, PSMCT32);
  EXPECT_EQ(&next, &pool.tables[1]) << "the least lately used table that no job reads";
  EXPECT_TRUE(pool.tables[0].base == 0 && pool.tables[0].valid) << "the table still read stands";
  for (GsSwizzle& t : pool.tables) t.jobs = pending;
  const GsSwizzle& last = pool.of(32 * 5, 1, PSMCT32);
  EXPECT_EQ(&last, &pool.tables[0]) << "every table read: the least lately used one";
  EXPECT_EQ(last.at(13, 7), gsPixelAddress(32 * 5, 1, PSMCT32, 13, 7));
  for (GsSwizzle& t : pool.tables) t.jobs = 0;
}

}  // namespace
