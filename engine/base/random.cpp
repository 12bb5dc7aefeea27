#include "engine/base/random.h"

#include <cstdint>

namespace {
constexpr uint64_t kRandStart = 1;
constexpr uint64_t kRandMultiplier = 214013;
constexpr uint64_t kRandIncrement = 2531011;

// Unsigned so that the multiply wraps by definition.
uint64_t LastRand = kRandStart;
}  // namespace

int x_rand() {
  LastRand = LastRand * kRandMultiplier + kRandIncrement;
  return static_cast<int>((LastRand >> 16) & 0x7FFF);
}

int x_rand_int(int lo, int hi) {
  if (hi < lo) return lo;
  // 64-bit span: hi - lo + 1 overflows an int for ranges wider than half of it.
  const int64_t span = static_cast<int64_t>(hi) - lo + 1;
  return static_cast<int>(lo + x_rand() % span);
}

void x_srand_reset() { LastRand = kRandStart; }
