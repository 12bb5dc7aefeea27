/*
 * Checks that the global new and delete operators draw on the engine heap once it runs, while a
 * block allocated before that goes back to the C library. The heap's own counters and containment
 * test show where each block came from.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "rigs/heap_guard.h"
#include "platform/kernel/bus.h"

namespace {

// Allocated by a static constructor, before main starts the heap: from the C library.
int* const g_beforeHeap = new int(1234);

// Aligned beyond what plain new guarantees, so allocating it selects the operators that take an
// alignment.
struct alignas(64) Wide {
  unsigned char bytes[64];
};

TEST(GlobalNew, AllocatesFromTheEngineHeapBelow2GB) {
  HeapGuard guard;
  const uint32_t allocs = x_HeapState()->NumAllocs;
  const int used = heapUsedBlockCount(x_HeapState());
  // Two allocations: the vector object and its array of 1,000 ints, hence the + 2 below.
  auto* v = new std::vector<int>(1000, 7);
  EXPECT_TRUE(heapContains(x_HeapState(), v));
  EXPECT_TRUE(heapContains(x_HeapState(), v->data()));
  EXPECT_TRUE(busReachable(v->data()));
  EXPECT_EQ(x_HeapState()->NumAllocs, allocs + 2);
  EXPECT_EQ(heapUsedBlockCount(x_HeapState()), used + 2);
  delete v;
}

TEST(GlobalNew, EveryFormRoundTrips) {
  HeapGuard guard;
  auto* a = new char[10];
  auto* z1 = new char[0];
  auto* z2 = new char[0];
  EXPECT_NE(z1, z2) << "zero-size requests must still give distinct objects";
  auto* n = new (std::nothrow) int(5);
  auto* w = new Wide;
  auto* wa = new Wide[3];
  EXPECT_EQ(busAddr(w) % 64, 0u);
  EXPECT_EQ(busAddr(wa) % 64, 0u);
  EXPECT_TRUE(heapContains(x_HeapState(), wa));
  // At 200 characters the text needs a block of its own besides the string object.
  auto s = std::make_unique<std::string>(200, 'x');
  delete[] a;
  delete[] z1;
  delete[] z2;
  delete n;
  delete w;
  delete[] wa;
  s.reset();
  EXPECT_EQ(heapValidate(x_HeapState()), nullptr);
}

TEST(GlobalNew, BlockFromBeforeTheHeapIsFreedByTheCLibrary) {
  EXPECT_FALSE(heapContains(x_HeapState(), g_beforeHeap));
  EXPECT_EQ(*g_beforeHeap, 1234);
  HeapGuard guard;
  delete g_beforeHeap;  // AddressSanitizer reports it if it went to the engine heap
}

TEST(GlobalNew, NothrowFormReturnsNullWhenExhausted) {
  HeapGuard guard;
  // The heap's bookkeeping takes part of the region, so a request for all of it cannot fit.
  char* p = new (std::nothrow) char[kHeapRegionBytes];
  EXPECT_EQ(p, nullptr);
}

// The death test matches its message against the child's stderr, so the engine's print must go
// there.
void printToStderr(const char* text) { std::fputs(text, stderr); }

TEST(GlobalNewDeathTest, ExhaustionEndsTheProgramWithStatus1) {
  EXPECT_EXIT(
      {
        x_DeviceTable()->FnPrint = printToStderr;
        char* p = new char[300u << 20];
        p[0] = 1;
      },
      ::testing::ExitedWithCode(1), "operator new: out of memory for 314572800 bytes");
}

}  // namespace
