// Leak checks for code that allocates on the engine heap.
//
// LeakSanitizer cannot see heap blocks (the heap is one big mapping), so a test
// wraps the code under test in a HeapGuard: when the guard goes out of scope
// the number of used blocks must be back where it was.
#pragma once

#include <gtest/gtest.h>

#include "engine/base/heap.h"

class HeapGuard {
 public:
  HeapGuard() : before_(heapUsedBlockCount(x_HeapState())) {}
  ~HeapGuard() {
    const int after = heapUsedBlockCount(x_HeapState());
    EXPECT_EQ(after, before_) << "engine heap blocks leaked (or freed twice) by the code under test";
  }
  HeapGuard(const HeapGuard&) = delete;
  HeapGuard& operator=(const HeapGuard&) = delete;

 private:
  int before_;
};
