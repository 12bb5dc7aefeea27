// The program's global allocation operators, on the engine heap.
//
// Before the heap exists (static constructors of the runtime, the test
// framework) they use the C library; afterwards every allocation comes from
// the heap, so its report stays truthful. delete tells the two apart by
// address. An exhausted heap writes the heap report and ends the program with
// status 1: returning null from new would run the constructor at address 0.
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <new>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"

namespace {

int alignShiftFor(std::size_t align) {
  int shift = 4;
  while ((std::size_t{1} << shift) < align) ++shift;
  return shift;
}

void* allocate(std::size_t size, std::size_t align, bool nothrow) {
  if (size == 0) size = 1;  // distinct objects need distinct addresses
  void* p = nullptr;
  if (!x_MemoryReady()) {
    if (align <= alignof(std::max_align_t)) {
      p = std::malloc(size);
    } else if (posix_memalign(&p, align, size) != 0) {
      p = nullptr;
    }
  } else if (size <= 0x7FFFFF00u) {
    p = heapAlloc(x_HeapState(), 0, static_cast<int>(size), alignShiftFor(align));
  } else {
    x_DumpHeapInfo("memfail.txt");
  }
  if (p == nullptr && !nothrow) {
    x_printf("operator new: out of memory for %zu bytes (Used Mem= %uk   Free Mem = %uk   Largest Free = %uk)\n",
             size, x_TotalMemory() / 1024, x_TotalMemoryFree() / 1024, x_LargestBlockFree() / 1024);
    std::fflush(stdout);
    std::exit(1);
  }
  return p;
}

void release(void* p) {
  if (p == nullptr) return;
  if (heapContains(x_HeapState(), p))
    x_free(p);
  else
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size, 16, false); }
void* operator new[](std::size_t size) { return allocate(size, 16, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 16, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 16, true); }
void* operator new(std::size_t size, std::align_val_t align) { return allocate(size, static_cast<std::size_t>(align), false); }
void* operator new[](std::size_t size, std::align_val_t align) {
  return allocate(size, static_cast<std::size_t>(align), false);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(align), true);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(align), true);
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
