// Physics objects in memory that AddressSanitizer watches.
//
// The engine heap is one big mapping, so AddressSanitizer cannot see a use of
// a heap block after it was freed. These helpers build objects in C-library
// memory instead: the program's operator delete hands any block outside the
// engine heap back to the C library, so `delete` (by the code under test, a
// cleanup registry say) frees it there and a later touch of the object is a
// reported heap-use-after-free.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace phys_test {

// A 16-byte aligned C-library block large enough for any of the test's objects.
inline void* watchedBlock(std::size_t size) {
  const std::size_t rounded = (size + 15u) & ~std::size_t{15u};
  void* p = std::aligned_alloc(16, rounded);
  if (p == nullptr) std::abort();
  return p;
}

template <typename T, typename... Args>
T* newWatchedIn(void* block, Args&&... args) {
  static_assert(alignof(T) <= 16, "watched blocks are 16-byte aligned");
  return ::new (block) T(std::forward<Args>(args)...);
}

template <typename T, typename... Args>
T* newWatched(Args&&... args) {
  return newWatchedIn<T>(watchedBlock(sizeof(T)), std::forward<Args>(args)...);
}

}  // namespace phys_test
