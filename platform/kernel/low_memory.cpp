#include "platform/kernel/low_memory.h"

#include <sys/mman.h>

#include <cstdint>

// AddressSanitizer as GCC names it, or as clang does.
#if defined(__SANITIZE_ADDRESS__)
#define QM_LOW_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_LOW_ASAN 1
#endif
#endif
#if defined(QM_LOW_ASAN)
#include <sanitizer/asan_interface.h>
#endif

// The linker's bounds of the program image.
extern "C" char __executable_start[];
extern "C" char _end[];

namespace {
constexpr uintptr_t kLowLimit = uintptr_t{1} << 31;

struct Mapping {
  uintptr_t start;
  size_t bytes;
};
constexpr int kMaxMappings = 64;
Mapping g_mappings[kMaxMappings];

void remember(void* p, size_t bytes) {
#if defined(QM_LOW_ASAN)
  // A fresh mapping may reuse addresses that an earlier one's user (a heap)
  // left poisoned; unmapping does not clear the sanitizer's shadow.
  ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
  for (Mapping& m : g_mappings) {
    if (m.bytes == 0) {
      m = {reinterpret_cast<uintptr_t>(p), bytes};
      return;
    }
  }
}

void forget(void* p) {
  for (Mapping& m : g_mappings) {
    if (m.start == reinterpret_cast<uintptr_t>(p)) m = {0, 0};
  }
}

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
    if (isLow(p, bytes)) {
      remember(p, bytes);
      return p;
    }
    munmap(p, bytes);
  }
  const uintptr_t step = uintptr_t{64} << 20;
  for (uintptr_t hint = kLowLimit - ((bytes + step - 1) / step) * step; hint >= step && hint < kLowLimit;
       hint -= step) {
    p = mmap(reinterpret_cast<void*>(hint), bytes, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) continue;
    if (isLow(p, bytes)) {
      remember(p, bytes);
      return p;
    }
    munmap(p, bytes);
  }
  return nullptr;
}

void lowUnmap(void* p, size_t bytes) {
  if (p == nullptr || bytes == 0) return;
  forget(p);
  munmap(p, bytes);
}

bool lowAddressable(const void* p, size_t bytes) {
  const auto v = reinterpret_cast<uintptr_t>(p);
  if (v == 0 || v + bytes < v) return false;
  const auto imageStart = reinterpret_cast<uintptr_t>(__executable_start);
  const auto imageEnd = reinterpret_cast<uintptr_t>(_end);
  if (v >= imageStart && v + bytes <= imageEnd) return true;
  for (const Mapping& m : g_mappings) {
    if (m.bytes != 0 && v >= m.start && v + bytes <= m.start + m.bytes) return true;
  }
  return false;
}
