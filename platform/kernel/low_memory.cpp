#include "platform/kernel/low_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace {
constexpr uintptr_t kLowLimit = uintptr_t{1} << 31;

bool isLow(void* p, size_t bytes) {
  const auto v = reinterpret_cast<uintptr_t>(p);
  return v != 0 && v + bytes <= kLowLimit;
}
}  // namespace

void* lowMap(size_t bytes) {
  if (bytes == 0) return nullptr;
  // MAP_32BIT places the mapping in the first 2 GB on x86-64. Where it is not
  // honoured (or that window is full), walk hint addresses downward from 2 GB.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (p != MAP_FAILED) {
    if (isLow(p, bytes)) return p;
    munmap(p, bytes);
  }
  const uintptr_t step = uintptr_t{64} << 20;
  for (uintptr_t hint = kLowLimit - ((bytes + step - 1) / step) * step; hint >= step && hint < kLowLimit;
       hint -= step) {
    p = mmap(reinterpret_cast<void*>(hint), bytes, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) continue;
    if (isLow(p, bytes)) return p;
    munmap(p, bytes);
  }
  return nullptr;
}

void lowUnmap(void* p, size_t bytes) {
  if (p != nullptr && bytes != 0) munmap(p, bytes);
}
