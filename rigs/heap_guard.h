// Leak checks for code that allocates on the engine heap.
//
// LeakSanitizer cannot see heap blocks (the heap is one big mapping), so a test
// wraps the code under test in a HeapGuard: when the guard goes out of scope
// the number of used blocks must be back where it was.
//
// Every allocation of the program comes from the engine heap once it exists,
// the test framework's too: a failed assertion inside the guard leaves its
// record on the heap until the test ends. The count then says nothing about
// the code under test, so a guard over new failures reports them only.
#pragma once

#include <gtest/gtest.h>

#include "engine/base/heap.h"

class HeapGuard {
 public:
  HeapGuard() : before_(heapUsedBlockCount(x_HeapState())), records_(recordCount()) {}
  ~HeapGuard() {
    const int after = heapUsedBlockCount(x_HeapState());
    if (recordCount() != records_) return;
    EXPECT_EQ(after, before_) << "engine heap blocks leaked (or freed twice) by the code under test";
  }
  HeapGuard(const HeapGuard&) = delete;
  HeapGuard& operator=(const HeapGuard&) = delete;

 private:
  // The failures (and skips) the running test has recorded so far.
  static int recordCount() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info != nullptr ? info->result()->total_part_count() : 0;
  }

  int before_;
  int records_;
};
