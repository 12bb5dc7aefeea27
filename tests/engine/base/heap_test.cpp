#include "engine/base/heap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "platform/kernel/bus.h"
#include "platform/kernel/low_memory.h"

namespace {

// A private heap on its own low mapping: the heap record sits at the start of
// the mapping and regions are carved from the rest at known offsets.
class PrivateHeap : public ::testing::Test {
 protected:
  static constexpr size_t kMapBytes = 8u << 20;
  static constexpr uint32_t kRegionOffset = 4096;

  void SetUp() override {
    map_ = static_cast<unsigned char*>(lowMap(kMapBytes));
    ASSERT_NE(map_, nullptr);
    heap_ = reinterpret_cast<x_heap*>(map_);
    heapInit(heap_);
  }
  void TearDown() override { lowUnmap(map_, kMapBytes); }

  unsigned char* region(uint32_t offset = kRegionOffset) { return map_ + offset; }
  uint32_t regionAddr(uint32_t offset = kRegionOffset) { return busAddr(region(offset)); }
  void donate(uint32_t bytes, uint32_t offset = kRegionOffset) {
    heapDonateBlock(heap_, region(offset), static_cast<int>(bytes));
  }
  void* alloc(int size, int alignShift = 4) { return heapAlloc(heap_, 0, size, alignShift); }
  void release(void* p) { heapFree(heap_, p); }
  _mem_block* header(void* user) { return busPtrAs<_mem_block>(busAddr(user) - 32); }
  void expectValid() {
    const char* problem = heapValidate(heap_);
    EXPECT_EQ(problem, nullptr) << problem;
  }

  unsigned char* map_ = nullptr;
  x_heap* heap_ = nullptr;
};

TEST(HeapFreeClass, CompFreeHashIsFloorLog2CappedAt20) {
  const struct {
    int size;
    int cls;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {48, 5}, {1024, 10}, {1 << 22, 20}, {1 << 30, 20}, {2047, 10}, {2048, 11}};
  for (const auto& c : cases) EXPECT_EQ(CompFreeHash(c.size), c.cls) << "size " << c.size;
}

TEST_F(PrivateHeap, OneByteTakes48BytesOfAFreshRegion) {
  donate(4096);
  void* p = alloc(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(busAddr(p) % 16, 0u);
  EXPECT_EQ(busAddr(p), regionAddr() + 32);
  EXPECT_EQ(heapTotalMemory(heap_), 48u);
  EXPECT_EQ(heapTotalMemoryFree(heap_), 4048u);
  EXPECT_EQ(heap_->HeapAmount[0], 1);
  expectValid();
  release(p);
  EXPECT_EQ(heapTotalMemoryFree(heap_), 4096u);
  EXPECT_EQ(heapLargestBlockFree(heap_), 4096u);
  expectValid();
}

TEST_F(PrivateHeap, ZeroSizeRequestGivesTheMarkerAndTakesNothing) {
  donate(4096);
  void* p = alloc(0);
  EXPECT_EQ(p, busMarker(kZeroSizeAllocation));
  EXPECT_EQ(heapTotalMemory(heap_), 0u);
  release(p);
  release(nullptr);
  EXPECT_EQ(heapTotalMemoryFree(heap_), 4096u);
  EXPECT_EQ(heap_->NumFrees, 0u);
  expectValid();
}

// 64 bytes into a hole of 96, 112 or 128 bytes between used blocks.
TEST_F(PrivateHeap, HoleIsTakenWholeWithRearWasteOrSplit) {
  const struct {
    int holeRequest;   // request that made the hole's block
    int32_t bsize;     // the 64-byte block's size afterwards
    bool splitsOff32;  // a free 32-byte block follows it
  } cases[] = {{64, 96, false}, {80, 112, false}, {96, 96, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holeRequest);
    heapInit(heap_);
    donate(8192);
    void* hole = alloc(c.holeRequest);
    void* fence = alloc(16);
    release(hole);
    void* p = alloc(64);
    ASSERT_EQ(p, hole) << "best fit takes the hole, not the big remainder";
    EXPECT_EQ(header(p)->BSize, c.bsize);
    const _mem_block* next = busPtrAs<_mem_block>(header(p)->globalNext);
    if (c.splitsOff32) {
      EXPECT_EQ(next->state, 1);
      EXPECT_EQ(next->BSize, 32);
    } else {
      EXPECT_EQ(next, header(fence));
    }
    expectValid();
  }
}

TEST_F(PrivateHeap, BestFitTakesTheSmallestFitWhereverItStands) {
  donate(64 * 1024);
  // Lay out holes of known sizes, each kept apart by a small used block.
  const int32_t holes[] = {1024, 3072, 2048, 4096};
  void* holePtr[4];
  for (int i = 0; i < 4; ++i) {
    holePtr[i] = alloc(holes[i] - 32);
    ASSERT_NE(alloc(1), nullptr);
  }
  // Free so that class 11 lists 3,072 before 2,048; class 10 holds 1,024, too small.
  release(holePtr[3]);
  release(holePtr[0]);
  release(holePtr[2]);
  release(holePtr[1]);
  expectValid();
  void* p = alloc(1000);
  EXPECT_EQ(p, holePtr[2]);
  expectValid();
}

TEST_F(PrivateHeap, EqualFitsGoToTheMostRecentlyFreed) {
  donate(16 * 1024);
  void* a = alloc(224);
  alloc(1);
  void* b = alloc(224);
  alloc(1);
  release(a);
  release(b);  // b now stands at the front of class 8
  EXPECT_EQ(alloc(200), b);
  EXPECT_EQ(alloc(200), a);
  expectValid();
}

TEST_F(PrivateHeap, FreeingBetweenTwoFreeNeighboursLeavesOneBlock) {
  donate(4096);
  void* a = alloc(100);
  void* b = alloc(100);
  void* c = alloc(100);
  alloc(100);
  release(a);
  release(c);
  release(b);
  EXPECT_EQ(header(a)->state, 1);
  EXPECT_EQ(header(a)->BSize, 3 * 144);
  expectValid();
}

TEST_F(PrivateHeap, DonationsBelow1024BytesAreIgnored) {
  heapDonateBlock(heap_, region() + 1, 1030);  // rounded inward to 16: 1,008 bytes
  EXPECT_EQ(heap_->GlobalHead, 0u);
  donate(1020);
  EXPECT_EQ(heap_->GlobalHead, 0u);
  donate(1024, 8192);
  EXPECT_EQ(heapTotalMemoryFree(heap_), 1024u);
  expectValid();
}

TEST_F(PrivateHeap, TouchingRegionsMergeSeparateOnesDoNot) {
  donate(4096, 16384);
  donate(4096, 16384 + 4096);  // touches the first
  donate(4096, 4096);          // lower and apart: becomes GlobalHead
  EXPECT_EQ(heap_->GlobalHead, regionAddr(4096));
  EXPECT_EQ(heapLargestBlockFree(heap_), 8192u);
  EXPECT_EQ(heapTotalMemoryFree(heap_), 12288u);
  expectValid();
}

TEST_F(PrivateHeap, NoFreeBlocksMeansLargestFreeIsZero) {
  donate(4096);
  void* p = alloc(4064);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(heapTotalMemoryFree(heap_), 0u);
  EXPECT_EQ(heapLargestBlockFree(heap_), 0u);
  expectValid();
}

TEST_F(PrivateHeap, BadRequestsGiveNullAndChangeNothing) {
  donate(4096);
  const struct {
    int heap;
    int size;
  } cases[] = {{-1, 16}, {8, 16}, {0, -1}, {0, 0x7FFFFFF0}, {0, 0x7FFFFFFF}};
  for (const auto& c : cases) {
    EXPECT_EQ(heapAlloc(heap_, c.heap, c.size, 4), nullptr) << c.heap << " " << c.size;
  }
  EXPECT_EQ(heap_->NumAllocs, 0u);
  EXPECT_EQ(heapTotalMemoryFree(heap_), 4096u);
  expectValid();
}

TEST_F(PrivateHeap, FreeingAFreeBlockIsRefused) {
  donate(4096);
  void* a = alloc(100);
  alloc(100);
  release(a);
  release(a);  // header still says free: ignored with a message
  EXPECT_EQ(heap_->NumFrees, 1u);
  expectValid();
}

TEST_F(PrivateHeap, AlignedRequestsKeepSmallFrontGapsAsWaste) {
  donate(8192);
  alloc(48);                // next free block starts 80 bytes in: 16 mod 64
  void* p = alloc(100, 6);  // user address rounds up to 64: 16 bytes of front waste
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(busAddr(p) % 64, 0u);
  EXPECT_EQ(header(p)->start, busAddr(p) - 48);
  expectValid();
  void* q = alloc(100, 8);  // a large front gap becomes a free block
  EXPECT_EQ(busAddr(q) % 256, 0u);
  EXPECT_EQ(header(q)->start, busAddr(q) - 32);
  expectValid();
  release(p);
  release(q);
  expectValid();
  EXPECT_EQ(heapTotalMemoryFree(heap_) + heapTotalMemory(heap_), 8192u);
}

// A device that keeps what is written to "memfail.txt".
struct ReportDevice {
  static inline std::string text;
  static inline int opens = 0;
  static inline x_heap* heapToExhaust = nullptr;
  static void* open(const char* name, const char* mode) {
    ++opens;
    if (heapToExhaust) heapAlloc(heapToExhaust, 0, 1 << 30, 4);  // fails inside the report
    if (std::strcmp(name, "memfail.txt") != 0 || std::strcmp(mode, "wt") != 0) return nullptr;
    text.clear();
    return &text;
  }
  static void close(void*) {}
  static int write(const void* buffer, int size, int count, void*) {
    text.append(static_cast<const char*>(buffer), static_cast<size_t>(size) * count);
    return count;
  }
};

class ReportTest : public PrivateHeap {
 protected:
  void SetUp() override {
    PrivateHeap::SetUp();
    saved_ = *x_DeviceTable();
    x_DeviceTable()->FnOpen = ReportDevice::open;
    x_DeviceTable()->FnClose = ReportDevice::close;
    x_DeviceTable()->FnWrite = ReportDevice::write;
    ReportDevice::opens = 0;
    ReportDevice::heapToExhaust = nullptr;
  }
  void TearDown() override {
    *x_DeviceTable() = saved_;
    PrivateHeap::TearDown();
  }
  x_device_table saved_{};
};

TEST_F(ReportTest, FailedAllocationWritesTheReportAndLeavesTheHeapAlone) {
  donate(4096);
  ASSERT_NE(alloc(100), nullptr);
  const uint32_t allocsBefore = heap_->NumAllocs;
  EXPECT_EQ(alloc(4000), nullptr);
  EXPECT_EQ(heap_->NumAllocs, allocsBefore);
  EXPECT_EQ(heapTotalMemory(heap_), 144u);
  EXPECT_EQ(heapTotalMemoryFree(heap_), 3952u);
  expectValid();

  const std::string rule = std::string(93, '-') + "\n";
  char rows[256];
  std::snprintf(rows, sizeof rows,
                "B.. | 0x%8.8X |     144 |     100 | AAAAAAAA |  0 |\n"
                "... | 0x%8.8X |    3952 |       0 | FFFFFFFF | 11 |\n",
                regionAddr(), regionAddr() + 144);
  const std::string expected =
      "\nB: Break   F: Front waste   R: Rear waste   HI: Heap Index\n" + rule +
      "\nTotal Allocated Memory : 144 \nTotal Free Memory      : 3952 \n\n"
      "                       /----------------------------------\\\n"
      "                       |       BLOCKS IN GLOBAL HEAP      |\n" +
      rule + "BFR |  Address   |  BSize  |  USize  |  State   | HI | SeqNum | LNum | FileName\n" + rule + rows + rule;
  EXPECT_EQ(ReportDevice::text, expected);
  EXPECT_EQ(ReportDevice::opens, 1);
}

TEST_F(ReportTest, RowsFlagBreaksFrontAndRearWaste) {
  donate(4096, 4096);
  donate(4096, 16384);      // a second region: its first block starts a break
  alloc(48);                // leaves the next free block at 16 mod 64
  void* f = alloc(100, 6);  // user address rounds up to 64: 16 bytes of front waste
  heapDumpInfo(heap_, "memfail.txt");
  char frontRow[64];
  std::snprintf(frontRow, sizeof frontRow, ".F. | 0x%8.8X |", busAddr(f) - 48);
  EXPECT_NE(ReportDevice::text.find(frontRow), std::string::npos) << ReportDevice::text;
  char breakRow[64];
  std::snprintf(breakRow, sizeof breakRow, "B.. | 0x%8.8X |", regionAddr(16384));
  EXPECT_NE(ReportDevice::text.find(breakRow), std::string::npos) << ReportDevice::text;

  // Rear waste: a 112-byte hole refilled by 64 bytes keeps 16 bytes after the request.
  heapInit(heap_);
  donate(4096);
  void* hole = alloc(80);
  alloc(16);
  release(hole);
  void* w = alloc(64);
  heapDumpInfo(heap_, "memfail.txt");
  char rearRow[64];
  std::snprintf(rearRow, sizeof rearRow, "B.R | 0x%8.8X |     112 |      64 |", busAddr(w) - 32);
  EXPECT_NE(ReportDevice::text.find(rearRow), std::string::npos) << ReportDevice::text;
}

TEST_F(ReportTest, AFailureInsideTheReportStartsNoSecondReport) {
  donate(4096);
  ReportDevice::heapToExhaust = heap_;
  EXPECT_EQ(alloc(8000), nullptr);
  EXPECT_EQ(ReportDevice::opens, 1);
  expectValid();
}

TEST_F(ReportTest, UnopenableReportFileWritesNothing) {
  x_DeviceTable()->FnOpen = [](const char*, const char*) -> void* { return nullptr; };
  ReportDevice::text = "untouched";
  donate(4096);
  EXPECT_EQ(alloc(8000), nullptr);
  EXPECT_EQ(ReportDevice::text, "untouched");
}

// Random allocations and frees, each step checked against every invariant and
// against a model of what the caller holds.
TEST_F(PrivateHeap, RandomSequenceKeepsEveryInvariant) {
  const uint32_t regionBytes = 4u << 20;
  donate(regionBytes);
  std::mt19937 rng(20021105);
  struct Live {
    unsigned char* p;
    int size;
    unsigned char fill;
  };
  std::vector<Live> live;
  int64_t liveBytes = 0;
  for (int step = 0; step < 10000; ++step) {
    const bool doAlloc = live.empty() || (rng() % 100) < (live.size() < 300 ? 60u : 40u);
    if (doAlloc) {
      const int size = (rng() % 20 == 0) ? static_cast<int>(rng() % 65536) : static_cast<int>(rng() % 512 + 1);
      const int shift = (rng() % 8 == 0) ? 6 : 4;
      auto* p = static_cast<unsigned char*>(alloc(size, shift));
      if (size == 0) {
        EXPECT_EQ(p, busMarker(kZeroSizeAllocation));
        continue;
      }
      ASSERT_NE(p, nullptr) << "step " << step;
      ASSERT_EQ(busAddr(p) % (1u << shift), 0u);
      const auto fill = static_cast<unsigned char>(step);
      std::memset(p, fill, static_cast<size_t>(size));
      live.push_back({p, size, fill});
      liveBytes += size;
    } else {
      const size_t i = rng() % live.size();
      const Live victim = live[i];
      for (int k = 0; k < victim.size; ++k) ASSERT_EQ(victim.p[k], victim.fill) << "step " << step;
      release(victim.p);
      live[i] = live.back();
      live.pop_back();
      liveBytes -= victim.size;
    }
    const char* problem = heapValidate(heap_);
    ASSERT_EQ(problem, nullptr) << "step " << step << ": " << problem;
    ASSERT_EQ(heapTotalMemory(heap_) + heapTotalMemoryFree(heap_), regionBytes);
    ASSERT_EQ(heap_->HeapAmount[0], liveBytes);
    ASSERT_EQ(heapUsedBlockCount(heap_), static_cast<int>(live.size()));
  }
  for (const Live& l : live) release(l.p);
  EXPECT_EQ(heapTotalMemoryFree(heap_), regionBytes);
  EXPECT_EQ(heapLargestBlockFree(heap_), regionBytes);
  expectValid();
}

// The plain best-fit walk over the free lists held in the region: from the
// request's class upwards, the smallest fitting block, the lowest class and the
// front of its list winning ties. Gives the user address the heap must return,
// 0 when nothing fits.
uint32_t walkBestFit(const x_heap* h, int size, int alignShift) {
  const uint32_t s16 = (static_cast<uint32_t>(size) + 15u) & ~15u;
  const uint64_t align = uint64_t{1} << alignShift;
  for (int c = CompFreeHash(static_cast<int>(s16 + 32)); c < kFreeClassCount; ++c) {
    uint32_t bestUser = 0;
    int32_t bestSize = 0;
    const uint32_t tail = busAddr(&h->FreeTail[c]);
    for (uint32_t cur = h->FreeHead[c].next; cur != tail; cur = busPtrAs<_mem_block>(cur)->next) {
      const _mem_block* b = busPtrAs<_mem_block>(cur);
      const uint64_t user = (uint64_t{cur} + 32 + align - 1) & ~(align - 1);
      if (b->BSize - 32 < static_cast<int32_t>(s16) || user + s16 > uint64_t{b->start} + uint32_t(b->BSize)) continue;
      if (bestUser == 0 || b->BSize < bestSize) {
        bestUser = static_cast<uint32_t>(user);
        bestSize = b->BSize;
      }
    }
    if (bestUser != 0) return bestUser;
  }
  return 0;
}

// A report with each "0x%8.8X" address replaced by its offset from `base`:
// two heaps on different mappings then give the same text for the same blocks.
std::string rebased(const std::string& text, uint32_t base) {
  std::string s;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "0x") == 0 && i + 10 <= text.size()) {
      char offset[16];
      std::snprintf(offset, sizeof offset, "+%08X",
                    static_cast<uint32_t>(std::stoul(text.substr(i + 2, 8), nullptr, 16)) - base);
      s += offset;
      i += 10;
    } else {
      s += text[i++];
    }
  }
  return s;
}

// FNV-1a over what a run of the heap shows the outside: addresses, totals,
// reports. The mapping lands anywhere, so addresses enter as offsets from `base`.
struct Digest {
  uint32_t base = 0;
  uint64_t value = 1469598103934665603ull;
  void add(const void* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      value ^= static_cast<const unsigned char*>(data)[i];
      value *= 1099511628211ull;
    }
  }
  void add(uint32_t v) { add(&v, sizeof v); }
  void addAddress(uint32_t a) { add(a == 0 || a == kZeroSizeAllocation ? a : a - base); }
  void addReport(const std::string& text) { add(rebased(text, base)); }
  void add(const std::string& s) { add(s.data(), s.size()); }
};

// The words of a heap's region with every address inside its mapping
// [mapLow, mapHigh) rewritten as an offset from `base`: block headers, current
// and stale, hold addresses; everything else the tests leave in the region is
// sizes, states and zeros, all far below any mapping. Reads free memory too,
// which AddressSanitizer keeps poisoned, hence no instrumentation here.
#if defined(__clang__)
__attribute__((no_sanitize("address")))
#else
__attribute__((no_sanitize_address))
#endif
std::vector<uint32_t>
rebasedRegion(const unsigned char* region, uint32_t bytes, uint32_t mapLow, uint32_t mapHigh, uint32_t base) {
  std::vector<uint32_t> words(bytes / 4);
  for (size_t i = 0; i < words.size(); ++i) {
    uint32_t w;
    std::memcpy(&w, region + 4 * i, 4);
    words[i] = w >= mapLow && w < mapHigh ? w - base : w;
  }
  return words;
}

// The same heap without its free-block index, on a mapping of its own: it
// searches by walking its free lists, as every heap did before the index.
struct WalkingTwin {
  static constexpr size_t kMapBytes = 8u << 20;
  unsigned char* map = static_cast<unsigned char*>(lowMap(kMapBytes));
  x_heap* heap = nullptr;
  uint32_t base = 0;
  explicit WalkingTwin(uint32_t regionBytes) {
    if (map == nullptr) return;
    heap = reinterpret_cast<x_heap*>(map);
    heapInit(heap);
    heap->freeIndex = nullptr;
    heapDonateBlock(heap, map + 4096, static_cast<int>(regionBytes));
    base = busAddr(map + 4096);
  }
  ~WalkingTwin() {
    if (map != nullptr) lowUnmap(map, kMapBytes);
  }
  WalkingTwin(const WalkingTwin&) = delete;
  WalkingTwin& operator=(const WalkingTwin&) = delete;
};

// A 100,000-step seeded mix of allocations (odd and round sizes, 16- to
// 1,024-byte alignment) and frees on a 4 MiB region, then allocation until the
// region is exhausted. Every address the heap returns must be the one the
// plain walk picks, and the walking twin must return the same offsets, write
// the same reports and show the same totals; addresses, totals and every
// report must also match what the heap produced before its free blocks were
// indexed (the recorded digest).
TEST_F(ReportTest, IndexedBestFitMatchesThePlainWalkOverALongMix) {
  const uint32_t regionBytes = 4u << 20;
  donate(regionBytes);
  WalkingTwin twin(regionBytes);
  ASSERT_NE(twin.heap, nullptr);
  const uint32_t base = regionAddr();
  std::mt19937 rng(36);
  Digest digest;
  digest.base = base;
  struct Live {
    void* p;
    void* twin;
  };
  std::vector<Live> live;
  int failures = 0;
  const auto offset = [](void* p, uint32_t from) -> uint32_t {
    if (p == nullptr || p == busMarker(kZeroSizeAllocation)) return p == nullptr ? 0 : kZeroSizeAllocation;
    return busAddr(p) - from;
  };
  auto allocate = [&](int size, int shift) {
    const uint32_t expected = size == 0 ? kZeroSizeAllocation : walkBestFit(heap_, size, shift);
    void* p = alloc(size, shift);
    const uint32_t got = p == nullptr ? 0 : p == busMarker(kZeroSizeAllocation) ? kZeroSizeAllocation : busAddr(p);
    EXPECT_EQ(got, expected) << "size " << size << " alignment " << (1 << shift);
    digest.addAddress(got);
    const std::string report = p == nullptr ? rebased(ReportDevice::text, base) : std::string();
    void* q = heapAlloc(twin.heap, 0, size, shift);
    EXPECT_EQ(offset(p, base), offset(q, twin.base)) << "size " << size << " alignment " << (1 << shift);
    if (p == nullptr) {
      ++failures;
      digest.add(report);
      EXPECT_EQ(report, q == nullptr ? rebased(ReportDevice::text, twin.base) : std::string());
    } else if (size != 0) {
      live.push_back({p, q});
    }
    return p != nullptr;
  };
  auto releaseAt = [&](size_t i) {
    release(live[i].p);
    heapFree(twin.heap, live[i].twin);
    live[i] = live.back();
    live.pop_back();
  };
  auto drawSize = [&] {
    switch (rng() % 16) {
      case 0:
        return static_cast<int>(rng() % 65536);  // large, odd
      case 1:
        return static_cast<int>(16 * (rng() % 512));  // round, up to 8 KiB
      case 2:
        return 0;
      default:
        return static_cast<int>(rng() % 600 + 1);
    }
  };
  auto drawShift = [&] {
    const uint32_t r = rng() % 10;
    return r < 6 ? 4 : static_cast<int>(r);  // 16 most often, else 64 to 1,024
  };
  // The region's bytes: headers, links and the stale headers left in free
  // memory must be the same in both heaps and the same as recorded.
  Digest regionDigest;
  const uint32_t mapLow = busAddr(map_);
  const uint32_t twinLow = busAddr(twin.map);
  ASSERT_GT(mapLow, 8u * regionBytes);
  ASSERT_GT(twinLow, 8u * regionBytes);
  auto addRegion = [&] {
    const std::vector<uint32_t> words = rebasedRegion(region(), regionBytes, mapLow, mapLow + kMapBytes, base);
    EXPECT_TRUE(words == rebasedRegion(twin.map + 4096, regionBytes, twinLow, twinLow + WalkingTwin::kMapBytes,
                                       twin.base));
    regionDigest.add(words.data(), words.size() * 4);
  };
  auto addTotals = [&] {
    digest.add(heapTotalMemory(heap_));
    digest.add(heapTotalMemoryFree(heap_));
    digest.add(heapLargestBlockFree(heap_));
    digest.add(static_cast<uint32_t>(heapUsedBlockCount(heap_)));
    digest.add(static_cast<uint32_t>(heap_->HeapAmount[0]));
    EXPECT_EQ(heapTotalMemory(heap_), heapTotalMemory(twin.heap));
    EXPECT_EQ(heapTotalMemoryFree(heap_), heapTotalMemoryFree(twin.heap));
    EXPECT_EQ(heapLargestBlockFree(heap_), heapLargestBlockFree(twin.heap));
    EXPECT_EQ(heapUsedBlockCount(heap_), heapUsedBlockCount(twin.heap));
    EXPECT_EQ(heap_->HeapAmount[0], twin.heap->HeapAmount[0]);
    EXPECT_EQ(heap_->NumAllocs, twin.heap->NumAllocs);
    EXPECT_EQ(heap_->NumFrees, twin.heap->NumFrees);
  };

  for (int step = 0; step < 100000; ++step) {
    const uint32_t allocPercent = live.size() < 1500 ? 60 : 45;
    if (live.empty() || rng() % 100 < allocPercent)
      allocate(drawSize(), drawShift());
    else
      releaseAt(rng() % live.size());
    if (step % 1000 == 999) {
      const char* problem = heapValidate(heap_);
      ASSERT_EQ(problem, nullptr) << "step " << step << ": " << problem;
      addTotals();
    }
    if (step % 10000 == 9999) addRegion();
    if (HasFailure()) FAIL() << "step " << step;
  }
  const int failuresInMix = failures;

  // Exhaust the region: random requests until not even 16 bytes fit.
  while (allocate(drawSize(), drawShift()) || allocate(1, 4)) {
  }
  ASSERT_EQ(heapValidate(heap_), nullptr);
  ASSERT_EQ(heapValidate(twin.heap), nullptr);
  addTotals();
  addRegion();
  heapDumpInfo(heap_, "memfail.txt");
  digest.addReport(ReportDevice::text);
  const std::string exhausted = rebased(ReportDevice::text, base);
  heapDumpInfo(twin.heap, "memfail.txt");
  EXPECT_EQ(exhausted, rebased(ReportDevice::text, twin.base));

  while (!live.empty()) releaseAt(rng() % live.size());
  EXPECT_EQ(heapTotalMemoryFree(heap_), regionBytes);
  EXPECT_EQ(heapValidate(heap_), nullptr);
  EXPECT_EQ(heapTotalMemoryFree(twin.heap), regionBytes);
  addRegion();

  EXPECT_GT(failuresInMix, 0) << "the mix should also meet failed requests";
  EXPECT_EQ(digest.value, 0xb9b3d4d66c0a7c3bull) << std::hex << digest.value;
  EXPECT_EQ(regionDigest.value, 0xb67c8736a87727ccull) << std::hex << regionDigest.value;
}

TEST(HeapFill, TheEnvironmentsValueIsOneOrTwoHexDigits) {
  struct Case {
    const char* text;
    bool ok;
    int byte;
  };
  const Case cases[] = {{"00", true, 0x00}, {"FF", true, 0xFF}, {"ff", true, 0xFF}, {"a5", true, 0xA5},
                        {"7", true, 0x07},  {"0x3C", true, 0x3C}, {"0XaB", true, 0xAB}, {"", false, -1},
                        {"0x", false, -1},  {"100", false, -1},  {"g0", false, -1},   {"1 ", false, -1},
                        {"-1", false, -1},  {nullptr, false, -1}};
  for (const Case& c : cases) {
    int byte = -1;
    EXPECT_EQ(heapFillFromText(c.text, &byte), c.ok) << (c.text ? c.text : "(null)");
    EXPECT_EQ(byte, c.byte) << (c.text ? c.text : "(null)");
  }
}

// Every block handed out carries the fill byte over exactly its request, whatever the block held
// before (a freed block's old bytes, a block split from a larger one); without a fill a block
// keeps what it held.
TEST_F(PrivateHeap, AFillByteCoversEveryRequestAndNothingElse) {
  donate(64 * 1024);
  EXPECT_EQ(heap_->fillByte, -1) << "a new heap fills nothing";
  auto* first = static_cast<unsigned char*>(alloc(200));
  ASSERT_NE(first, nullptr);
  std::memset(first, 0x5A, 200);
  release(first);
  auto* again = static_cast<unsigned char*>(alloc(200));
  ASSERT_EQ(again, first);
  EXPECT_EQ(again[0], 0x5A) << "unfilled: the old bytes stay";

  for (int fill : {0x00, 0xFF, 0xA5}) {
    heap_->fillByte = fill;
    std::memset(again, 0x5A, 200);
    release(again);
    for (int size : {1, 15, 16, 200, 3000}) {
      auto* p = static_cast<unsigned char*>(alloc(size));
      ASSERT_NE(p, nullptr);
      int wrong = 0;
      for (int i = 0; i < size; ++i) wrong += p[i] != fill;
      EXPECT_EQ(wrong, 0) << "fill " << fill << " size " << size;
      EXPECT_EQ(header(p)->USize, size) << "the header is the heap's, not the fill's";
      release(p);
    }
    again = static_cast<unsigned char*>(alloc(200));
    ASSERT_NE(again, nullptr);
    expectValid();
  }
}

TEST(ProgramHeap, IsCreatedOnceBelow2GB) {
  ASSERT_TRUE(x_MemoryReady());
  const uint32_t total = x_TotalMemory() + x_TotalMemoryFree();
  x_MemoryInit();  // again: nothing changes
  EXPECT_EQ(x_TotalMemory() + x_TotalMemoryFree(), total);
  EXPECT_EQ(total, kHeapRegionBytes - 128);
  void* p = x_fn_malloc(1000, "", 0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(heapContains(x_HeapState(), p));
  x_free(p);
  EXPECT_EQ(heapValidate(x_HeapState()), nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(ProgramHeapDeathTest, UseAfterFreeIsCaught) {
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile char*>(x_fn_malloc(64, "", 0));
        x_free(const_cast<char*>(p));
        p[0] = 1;
      },
      "use-after-poison");
}

TEST(ProgramHeapDeathTest, OverrunPastTheRequestIsCaught) {
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile char*>(x_fn_malloc(20, "", 0));
        p[20] = 1;
      },
      "use-after-poison");
}
#endif

}  // namespace
