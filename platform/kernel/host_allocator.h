// An allocator for the platform stand-ins' own bookkeeping.
//
// The stand-ins model hardware that sits outside the program's memory (the
// disc drive, the I/O processor), so their tables must not show up in the
// engine heap's report or in its block counts. Containers that a stand-in
// keeps for the whole run use this allocator, which takes memory from the C
// library directly instead of the global operator new (the engine heap once
// it exists). Temporary objects may use the ordinary allocator.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

template <typename T>
struct HostAllocator {
  using value_type = T;

  HostAllocator() noexcept = default;
  template <typename U>
  HostAllocator(const HostAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    if (void* p = std::malloc(n * sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }

  template <typename U>
  bool operator==(const HostAllocator<U>&) const noexcept {
    return true;
  }
};

using HostString = std::basic_string<char, std::char_traits<char>, HostAllocator<char>>;
