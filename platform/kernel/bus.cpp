/*
 * Converts between host pointers and 32-bit addresses by value, with no table or offset. busAddr()
 * and busPtr() abort on anything at or above the limit, while busReachable() lets a caller test
 * first.
 */
#include "platform/kernel/bus.h"

#include <cstdio>
#include <cstdlib>

namespace {
// 0x7FFFFFFF is the last address accepted; 0x80000000 is refused.
constexpr uintptr_t kBusLimit = uintptr_t{1} << 31;

[[noreturn]] void outOfRange(const char* what, uintptr_t value) {
  std::fprintf(stderr, "%s: 0x%llx is outside the console address space (below 2^31)\n", what,
               static_cast<unsigned long long>(value));
  std::fflush(stderr);
  std::abort();
}
}  // namespace

uint32_t busAddr(const void* p) {
  const auto v = reinterpret_cast<uintptr_t>(p);
  if (v >= kBusLimit) outOfRange("busAddr", v);
  return static_cast<uint32_t>(v);
}

void* busPtr(uint32_t addr) {
  if (addr >= kBusLimit) outOfRange("busPtr", addr);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(addr));
}

bool busReachable(const void* p) { return reinterpret_cast<uintptr_t>(p) < kBusLimit; }

void* busMarker(uint32_t value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }
