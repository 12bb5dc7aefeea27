#include "engine/base/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/base/device_table.h"

namespace {

// Elements of `size` bytes. The key sits in the first bytes (1 byte for size 1,
// 2 bytes for size 4, 4 bytes from size 8 up); the rest is payload: the
// element's original index and filler bytes derived from it, so the test can
// tell that every payload arrived with its own key.
int keyBytesFor(int size) { return size == 1 ? 1 : size < 8 ? 2 : 4; }

int32_t readKey(const unsigned char* e, int keyBytes) {
  switch (keyBytes) {
    case 1:
      return e[0];
    case 2: {
      uint16_t k;
      std::memcpy(&k, e, sizeof k);
      return k;
    }
    default: {
      int32_t k;
      std::memcpy(&k, e, sizeof k);
      return k;
    }
  }
}

int compareKey1(const void* a, const void* b) {
  return readKey(static_cast<const unsigned char*>(a), 1) - readKey(static_cast<const unsigned char*>(b), 1);
}
int compareKey2(const void* a, const void* b) {
  return readKey(static_cast<const unsigned char*>(a), 2) - readKey(static_cast<const unsigned char*>(b), 2);
}
int compareKey4(const void* a, const void* b) {
  const int32_t ka = readKey(static_cast<const unsigned char*>(a), 4);
  const int32_t kb = readKey(static_cast<const unsigned char*>(b), 4);
  return (ka > kb) - (ka < kb);
}

using Compare = int (*)(const void*, const void*);
Compare compareFor(int keyBytes) { return keyBytes == 1 ? compareKey1 : keyBytes == 2 ? compareKey2 : compareKey4; }

unsigned char filler(uint32_t index, int byte) {
  return static_cast<unsigned char>(index * 131u + static_cast<uint32_t>(byte) * 7u + 5u);
}

std::vector<unsigned char> pack(const std::vector<int32_t>& keys, int size) {
  const int kb = keyBytesFor(size);
  std::vector<unsigned char> out(keys.size() * static_cast<size_t>(size));
  for (size_t i = 0; i < keys.size(); ++i) {
    unsigned char* e = out.data() + i * static_cast<size_t>(size);
    if (kb == 1) {
      e[0] = static_cast<unsigned char>(keys[i]);
      continue;
    }
    if (kb == 2) {
      const uint16_t k = static_cast<uint16_t>(keys[i]);
      const uint16_t id = static_cast<uint16_t>(i);
      std::memcpy(e, &k, 2);
      std::memcpy(e + 2, &id, 2);
      continue;
    }
    const uint32_t id = static_cast<uint32_t>(i);
    std::memcpy(e, &keys[i], 4);
    std::memcpy(e + 4, &id, 4);
    for (int b = 8; b < size; ++b) e[b] = filler(id, b);
  }
  return out;
}

// Sorts `keys` packed as elements of `size` bytes and checks the result
// against std::sort: same key order, every element present once, and each
// element's payload still the one that came with its key.
void expectSortsLikeStdSort(const std::vector<int32_t>& keys, int size) {
  const int kb = keyBytesFor(size);
  std::vector<unsigned char> data = pack(keys, size);
  x_qsort(data.data(), static_cast<int>(keys.size()), size, compareFor(kb));

  std::vector<int32_t> want = keys;
  std::sort(want.begin(), want.end());
  std::vector<bool> seen(keys.size(), false);
  for (size_t i = 0; i < keys.size(); ++i) {
    const unsigned char* e = data.data() + i * static_cast<size_t>(size);
    ASSERT_EQ(readKey(e, kb), want[i]) << "position " << i;
    if (kb == 1) continue;
    uint32_t id = 0;
    if (kb == 2) {
      uint16_t id16;
      std::memcpy(&id16, e + 2, 2);
      id = id16;
    } else {
      std::memcpy(&id, e + 4, 4);
    }
    ASSERT_LT(id, keys.size()) << "position " << i;
    ASSERT_FALSE(seen[id]) << "element " << id << " appears twice";
    seen[id] = true;
    ASSERT_EQ(readKey(e, kb), keys[id]) << "payload of element " << id << " lost its key";
    for (int b = 8; b < size; ++b) ASSERT_EQ(e[b], filler(id, b)) << "element " << id << " byte " << b;
  }
}

enum class Pattern { kRandomWithDuplicates, kSorted, kReversed, kAllEqual };

const char* name(Pattern p) {
  switch (p) {
    case Pattern::kRandomWithDuplicates:
      return "random";
    case Pattern::kSorted:
      return "sorted";
    case Pattern::kReversed:
      return "reversed";
    case Pattern::kAllEqual:
      return "all equal";
  }
  return "?";
}

std::vector<int32_t> makeKeys(Pattern p, int count, uint32_t seed) {
  std::vector<int32_t> keys(static_cast<size_t>(count));
  std::mt19937 rng(seed);
  // Few distinct values, so duplicates are common; small enough for a 1-byte key.
  std::uniform_int_distribution<int32_t> value(0, std::max(1, count / 4));
  for (int i = 0; i < count; ++i) {
    switch (p) {
      case Pattern::kRandomWithDuplicates:
        keys[static_cast<size_t>(i)] = value(rng);
        break;
      case Pattern::kSorted:
        keys[static_cast<size_t>(i)] = i % 200;  // 1-byte keys: sorted in runs
        break;
      case Pattern::kReversed:
        keys[static_cast<size_t>(i)] = (count - i) % 200;
        break;
      case Pattern::kAllEqual:
        keys[static_cast<size_t>(i)] = 42;
        break;
    }
  }
  if (p == Pattern::kSorted) std::sort(keys.begin(), keys.end());
  if (p == Pattern::kReversed) std::sort(keys.rbegin(), keys.rend());
  return keys;
}

constexpr int kSizes[] = {1, 4, 12, 64};

TEST(SortTest, MatchesStdSortForPatternsCountsAndSizes) {
  std::vector<int> counts = {0, 1, 2, 3, 4, 5, 6, 7, 8, 1000};
  for (int c = 9; c <= 40; ++c) counts.push_back(c);  // every partition shape near the thresholds
  const Pattern patterns[] = {Pattern::kRandomWithDuplicates, Pattern::kSorted, Pattern::kReversed,
                              Pattern::kAllEqual};
  for (int size : kSizes) {
    for (Pattern p : patterns) {
      for (int count : counts) {
        for (uint32_t seed = 1; seed <= (p == Pattern::kRandomWithDuplicates ? 5u : 1u); ++seed) {
          SCOPED_TRACE(testing::Message() << "size " << size << " " << name(p) << " count " << count
                                          << " seed " << seed);
          expectSortsLikeStdSort(makeKeys(p, count, seed), size);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

// Small arrays exhaustively: every key sequence over three values up to 7
// elements, and every order of 8 distinct keys.
TEST(SortTest, SmallArraysExhaustively) {
  for (int size : kSizes) {
    for (int count = 0; count <= 7; ++count) {
      int combos = 1;
      for (int i = 0; i < count; ++i) combos *= 3;
      for (int code = 0; code < combos; ++code) {
        std::vector<int32_t> keys(static_cast<size_t>(count));
        for (int i = 0, c = code; i < count; ++i, c /= 3) keys[static_cast<size_t>(i)] = c % 3;
        SCOPED_TRACE(testing::Message() << "size " << size << " count " << count << " code " << code);
        expectSortsLikeStdSort(keys, size);
        if (HasFatalFailure()) return;
      }
    }
  }
  std::vector<int32_t> keys(8);
  std::iota(keys.begin(), keys.end(), -3);
  do {
    expectSortsLikeStdSort(keys, 12);
    if (HasFatalFailure()) return;
  } while (std::next_permutation(keys.begin(), keys.end()));
}

TEST(SortTest, NegativeAndExtremeKeys) {
  const std::vector<int32_t> keys = {INT32_MAX, -1, 0, INT32_MIN, 7, -7, INT32_MAX, INT32_MIN, 1, -100000};
  for (int size : {12, 64}) expectSortsLikeStdSort(keys, size);
}

int compareCalls = 0;
int countingCompare(const void* a, const void* b) {
  ++compareCalls;
  return compareKey4(a, b);
}

TEST(SortTest, ZeroOrOneElementIsLeftAlone) {
  int32_t one[2] = {5, 3};
  compareCalls = 0;
  x_qsort(one, 0, 4, countingCompare);
  x_qsort(one, 1, 4, countingCompare);
  x_qsort(one, -5, 4, countingCompare);
  EXPECT_EQ(compareCalls, 0);
  EXPECT_EQ(one[0], 5);
  EXPECT_EQ(one[1], 3);
}

// The partitioning must do the bulk of the work: a sort that fell through to
// the final insertion pass alone would need some 250,000 comparisons for 1,000
// random elements and 500,000 for reversed ones, against about n log2 n here.
TEST(SortTest, ComparisonsStayNearNLogN) {
  const Pattern patterns[] = {Pattern::kRandomWithDuplicates, Pattern::kSorted, Pattern::kReversed,
                              Pattern::kAllEqual};
  for (Pattern p : patterns) {
    std::vector<int32_t> keys = makeKeys(p, 1000, 7);
    compareCalls = 0;
    x_qsort(keys.data(), 1000, 4, countingCompare);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << name(p);
    EXPECT_LT(compareCalls, 20000) << name(p);
  }
}

// Console capture for the refusals.
std::string captured;
void capturePrint(const char* text) { captured += text; }

class SortRefusalTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = x_DeviceTable()->FnPrint;
    x_DeviceTable()->FnPrint = capturePrint;
    captured.clear();
  }
  void TearDown() override { x_DeviceTable()->FnPrint = saved_; }

 private:
  void (*saved_)(const char*) = nullptr;
};

TEST_F(SortRefusalTest, BadArgumentsAreRefusedAndPrinted) {
  int32_t data[4] = {4, 3, 2, 1};
  x_qsort(data, 4, 4, nullptr);
  EXPECT_NE(captured.find("x_qsort"), std::string::npos);
  captured.clear();
  x_qsort(data, 4, 0, compareKey4);
  EXPECT_NE(captured.find("x_qsort"), std::string::npos);
  captured.clear();
  x_qsort(nullptr, 4, 4, compareKey4);
  EXPECT_NE(captured.find("x_qsort"), std::string::npos);
  EXPECT_EQ(data[0], 4);
  EXPECT_EQ(data[3], 1);
}

// Sorts don't nest: a sort started from inside a comparison is refused, and
// the sort in progress is not disturbed by the attempt.
int nestedAttempts = 0;
int nestingCompare(const void* a, const void* b) {
  int32_t inner[3] = {3, 2, 1};
  x_qsort(inner, 3, 4, compareKey4);
  if (inner[0] == 3) ++nestedAttempts;  // refused: left as it was
  return compareKey4(a, b);
}

TEST_F(SortRefusalTest, NestedSortIsRefused) {
  std::vector<int32_t> data(50);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int32_t>((i * 17) % 23);
  nestedAttempts = 0;
  x_qsort(data.data(), static_cast<int>(data.size()), 4, nestingCompare);
  EXPECT_TRUE(std::is_sorted(data.begin(), data.end()));
  EXPECT_GT(nestedAttempts, 0);
  EXPECT_NE(captured.find("in progress"), std::string::npos);

  // The settings are released at the end, so the next sort runs.
  int32_t after[3] = {3, 2, 1};
  x_qsort(after, 3, 4, compareKey4);
  EXPECT_EQ(after[0], 1);
}

// A comparison that is not an order must not make the sort step outside the
// array; it can only move whole elements around.
std::mt19937 chaos(12345);
int chaoticCompare(const void*, const void*) { return static_cast<int>(chaos() % 3) - 1; }

TEST(SortTest, InconsistentCompareStaysInsideTheArray) {
  for (int count : {2, 3, 7, 50, 1000}) {
    std::vector<int32_t> keys(static_cast<size_t>(count));
    std::iota(keys.begin(), keys.end(), 0);
    std::vector<unsigned char> data = pack(keys, 12);  // exact size: ASan sees any stray access
    x_qsort(data.data(), count, 12, chaoticCompare);
    std::vector<int32_t> ids;
    for (int i = 0; i < count; ++i) {
      const unsigned char* e = data.data() + i * 12;
      uint32_t id;
      std::memcpy(&id, e + 4, 4);
      ASSERT_EQ(readKey(e, 4), static_cast<int32_t>(id));
      ids.push_back(static_cast<int32_t>(id));
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, keys) << "count " << count;
  }
}

TEST(SortTest, PartitionStepOutsideASortDoesNothing) {
  char data[8] = {'h', 'g', 'f', 'e', 'd', 'c', 'b', 'a'};
  x_qsort_qst(data, data + 8);
  EXPECT_EQ(std::string(data, 8), "hgfedcba");
}

}  // namespace
