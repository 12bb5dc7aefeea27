// Damaged copies of a good file, for the readers' robustness sweeps.
//
// damagedCopies gives every short truncation (the first 96 lengths), then
// truncations at a coarse step up to the last byte, then seeded corruptions:
// single bytes set to a random value and 32-bit words set to values that
// break readers (0, -1, 0x7FFFFFFF, 0x80000000, the file's length, small
// offsets, the old value plus or minus one). Two in three land in the first
// `headerBytes`, where the counts and offsets live. The same seed gives the
// same copies. forEachDamagedCopy hands them over one at a time, for files
// too large to hold every copy at once.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace damage {

struct Copy {
  std::string name;  // what was done, for the failure message
  std::vector<uint8_t> bytes;
};

inline void forEachDamagedCopy(const std::vector<uint8_t>& good, uint32_t seed, size_t headerBytes, int corruptions,
                               const std::function<void(const Copy&)>& use) {
  const size_t size = good.size();
  const size_t step = size / 48 > 1 ? size / 48 : 1;
  for (size_t keep = 0; keep < size; keep = keep < 96 ? keep + 1 : keep + step)
    use({"cut to " + std::to_string(keep), std::vector<uint8_t>(good.begin(), good.begin() + long(keep))});
  if (size > 0) use({"cut to " + std::to_string(size - 1), {good.begin(), good.end() - 1}});
  if (size < 4) return;

  std::mt19937 rng(seed);
  const size_t header = headerBytes < size ? headerBytes : size;
  auto position = [&](size_t span) {
    const size_t limit = rng() % 3 != 0 ? header : size;
    return static_cast<size_t>(rng() % (limit < span ? span : limit - span + 1));
  };
  for (int i = 0; i < corruptions; ++i) {
    std::vector<uint8_t> bytes = good;
    if (rng() % 4 == 0) {
      const size_t at = position(1);
      const uint8_t v = static_cast<uint8_t>(rng());
      bytes[at] = v;
      use({"byte " + std::to_string(at) + " = " + std::to_string(v), std::move(bytes)});
      continue;
    }
    const size_t at = position(4) & ~size_t{3};
    uint32_t old;
    std::memcpy(&old, &good[at], 4);
    const uint32_t values[] = {0u,
                               0xFFFFFFFFu,
                               0x7FFFFFFFu,
                               0x80000000u,
                               static_cast<uint32_t>(size),
                               static_cast<uint32_t>(size + 4),
                               4u,
                               8u,
                               16u,
                               64u,
                               old + 1,
                               old - 1,
                               old ^ 0x10000u,
                               static_cast<uint32_t>(rng())};
    const uint32_t v = values[rng() % (sizeof values / sizeof values[0])];
    std::memcpy(&bytes[at], &v, 4);
    use({"word " + std::to_string(at) + " = " + std::to_string(v), std::move(bytes)});
  }
}

inline std::vector<Copy> damagedCopies(const std::vector<uint8_t>& good, uint32_t seed, size_t headerBytes = 64,
                                       int corruptions = 300) {
  std::vector<Copy> out;
  forEachDamagedCopy(good, seed, headerBytes, corruptions, [&out](const Copy& c) { out.push_back(c); });
  return out;
}

}  // namespace damage
