#include "engine/base/heap.h"

#include <climits>
#include <cstddef>

#include "engine/base/device_table.h"
#include "platform/kernel/bus.h"
#include "platform/kernel/low_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QM_HEAP_POISON 1
#endif

namespace {

constexpr uint16_t kStateFree = 1;
constexpr uint16_t kStateUsed = 0;
constexpr uint32_t kHeader = kMemBlockHeaderBytes;
constexpr int kMaxFreeClass = kFreeClassCount - 1;

// Under AddressSanitizer free memory and the bytes past each request are
// poisoned, so use after free and overruns inside the heap are still caught.
// Block headers stay addressable: the heap itself reads them.
inline void poison(uint32_t addr, uint32_t bytes) {
#ifdef QM_HEAP_POISON
  if (bytes) ASAN_POISON_MEMORY_REGION(busPtr(addr), bytes);
#else
  (void)addr;
  (void)bytes;
#endif
}
inline void unpoison(uint32_t addr, uint32_t bytes) {
#ifdef QM_HEAP_POISON
  if (bytes) ASAN_UNPOISON_MEMORY_REGION(busPtr(addr), bytes);
#else
  (void)addr;
  (void)bytes;
#endif
}

inline _mem_block* blk(uint32_t addr) { return busPtrAs<_mem_block>(addr); }
inline _mem_link* lnk(uint32_t addr) { return busPtrAs<_mem_link>(addr); }
inline uint32_t roundUp16(uint32_t v) { return (v + 15u) & ~15u; }

// --- list primitives (every list has head and tail sentinels) ---

void initList(_mem_link* head, _mem_link* tail) {
  head->next = busAddr(tail);
  head->prev = 0;
  tail->next = 0;
  tail->prev = busAddr(head);
}

void LinkLocalBlock(_mem_link* head, uint32_t block) {
  _mem_block* b = blk(block);
  b->next = head->next;
  b->prev = busAddr(head);
  lnk(head->next)->prev = block;
  head->next = block;
}

void UnlinkLocalBlock(uint32_t block) {
  _mem_block* b = blk(block);
  lnk(b->prev)->next = b->next;
  lnk(b->next)->prev = b->prev;
  b->next = 0;
  b->prev = 0;
}

void InitBlock(uint32_t block, int32_t size, uint32_t start) {
  _mem_block* b = blk(block);
  b->next = b->prev = b->globalNext = b->globalPrev = 0;
  b->start = start;
  b->BSize = size;
  b->USize = 0;
  b->state = kStateFree;
  b->heapIndex = 0;
}

void InsertFreeBlockIntoTable(x_heap* h, uint32_t block) {
  LinkLocalBlock(&h->FreeHead[CompFreeHash(blk(block)->BSize)], block);
}

// Points the address-order neighbours of `block` (already holding its links) at it.
void adoptGlobalLinks(x_heap* h, uint32_t block) {
  const _mem_block* b = blk(block);
  if (b->globalPrev)
    blk(b->globalPrev)->globalNext = block;
  else
    h->GlobalHead = block;
  if (b->globalNext) blk(b->globalNext)->globalPrev = block;
}

uint32_t MergeNeighboringFrees(uint32_t block) {
  const uint32_t p = blk(block)->globalPrev;
  const uint32_t n = blk(block)->globalNext;
  if (p) {
    _mem_block* pb = blk(p);
    if (pb->state == kStateFree && pb->start + static_cast<uint32_t>(pb->BSize) == blk(block)->start) {
      UnlinkLocalBlock(p);
      pb->globalNext = n;
      if (n) blk(n)->globalPrev = p;
      pb->BSize += blk(block)->BSize;
      poison(block, kHeader);
      block = p;
    }
  }
  if (n) {
    _mem_block* nb = blk(n);
    _mem_block* b = blk(block);
    if (nb->state == kStateFree && nb->start == b->start + static_cast<uint32_t>(b->BSize)) {
      UnlinkLocalBlock(n);
      b->globalNext = nb->globalNext;
      if (b->globalNext) blk(b->globalNext)->globalPrev = block;
      b->BSize += nb->BSize;
      poison(n, kHeader);
    }
  }
  return block;
}

// Best fit: the smallest fitting block, the lowest class and the front of its list
// winning ties. Every block of a class is smaller than every block of the next
// class, so the scan ends with the first class that holds a fit.
bool FindAlignedMemory(const x_heap* h, uint32_t* outBlock, uint32_t* outUser, uint32_t s16, int alignShift) {
  const uint32_t align = 1u << alignShift;
  uint32_t best = 0;
  uint32_t bestUser = 0;
  int32_t bestSize = 0;
  for (int c = CompFreeHash(static_cast<int>(s16 + kHeader)); c <= kMaxFreeClass && best == 0; ++c) {
    const uint32_t tail = busAddr(&h->FreeTail[c]);
    for (uint32_t cur = h->FreeHead[c].next; cur != tail; cur = blk(cur)->next) {
      const _mem_block* b = blk(cur);
      if (b->BSize - static_cast<int32_t>(kHeader) < static_cast<int32_t>(s16)) continue;
      const uint64_t user = (uint64_t{cur} + kHeader + align - 1) & ~uint64_t{align - 1};
      if (user + s16 > uint64_t{b->start} + static_cast<uint32_t>(b->BSize)) continue;
      if (best == 0 || b->BSize < bestSize) {
        best = cur;
        bestUser = static_cast<uint32_t>(user);
        bestSize = b->BSize;
      }
    }
  }
  *outBlock = best;
  *outUser = bestUser;
  return best != 0;
}

uint32_t AllocateBlock(x_heap* h, uint32_t block, uint32_t user, int size, int heap, uint32_t s16) {
  ++h->NumAllocs;
  const _mem_block old = *blk(block);
  const uint32_t blockEnd = old.start + static_cast<uint32_t>(old.BSize);
  const uint32_t header = user - kHeader;
  const uint32_t frontGap = header - old.start;
  const uint32_t rearGap = blockEnd - (user + s16);

  UnlinkLocalBlock(block);
  poison(block, kHeader);
  unpoison(header, kHeader);

  _mem_block* u = blk(header);
  InitBlock(header, old.BSize, old.start);
  u->globalNext = old.globalNext;
  u->globalPrev = old.globalPrev;
  u->USize = size;
  u->state = kStateUsed;
  u->heapIndex = static_cast<uint16_t>(heap);
  adoptGlobalLinks(h, header);
  LinkLocalBlock(&h->HeapHead[heap], header);
  h->HeapAmount[heap] += size;

  const uint32_t minUseful = static_cast<uint32_t>(h->MinUsefulBlockSize);
  if (frontGap >= minUseful) {
    unpoison(old.start, kHeader);
    InitBlock(old.start, static_cast<int32_t>(frontGap), old.start);
    _mem_block* f = blk(old.start);
    f->globalPrev = u->globalPrev;
    f->globalNext = header;
    u->globalPrev = old.start;
    adoptGlobalLinks(h, old.start);
    u->start = header;
    u->BSize -= static_cast<int32_t>(frontGap);
    InsertFreeBlockIntoTable(h, old.start);
  }
  if (rearGap >= minUseful) {
    const uint32_t rear = user + s16;
    unpoison(rear, kHeader);
    InitBlock(rear, static_cast<int32_t>(rearGap), rear);
    _mem_block* r = blk(rear);
    r->globalPrev = header;
    r->globalNext = u->globalNext;
    adoptGlobalLinks(h, rear);
    u->BSize -= static_cast<int32_t>(rearGap);
    InsertFreeBlockIntoTable(h, rear);
  }
  unpoison(user, static_cast<uint32_t>(size));
  return user;
}

void FreeBlock(x_heap* h, uint32_t block) {
  _mem_block* b = blk(block);
  if (b->state != kStateUsed || b->heapIndex >= kHeapIndexCount) {
    x_printf("x_free: 0x%8.8X is not an allocated block; ignored\n", block + kHeader);
    return;
  }
  UnlinkLocalBlock(block);
  h->HeapAmount[b->heapIndex] -= b->USize;
  const _mem_block old = *b;
  poison(old.start, static_cast<uint32_t>(old.BSize));
  unpoison(old.start, kHeader);
  InitBlock(old.start, old.BSize, old.start);
  blk(old.start)->globalNext = old.globalNext;
  blk(old.start)->globalPrev = old.globalPrev;
  adoptGlobalLinks(h, old.start);
  ++h->NumFrees;
  InsertFreeBlockIntoTable(h, MergeNeighboringFrees(old.start));
}

// --- heap report ---

const char kRule[] =
    "---------------------------------------------------------------------------------------------\n";
static_assert(sizeof(kRule) == 93 + 2, "the rule is 93 hyphens and a newline");

void writeReport(const x_heap* h, void* f) {
  x_fprintf(f, "\n");
  x_fprintf(f, "B: Break   F: Front waste   R: Rear waste   HI: Heap Index\n");
  x_fprintf(f, "%s", kRule);
  x_fprintf(f, "\n");
  x_fprintf(f, "Total Allocated Memory : %d \n", static_cast<int>(heapTotalMemory(h)));
  x_fprintf(f, "Total Free Memory      : %d \n", static_cast<int>(heapTotalMemoryFree(h)));
  x_fprintf(f, "\n");
  x_fprintf(f, "                       /----------------------------------\\\n");
  x_fprintf(f, "                       |       BLOCKS IN GLOBAL HEAP      |\n");
  x_fprintf(f, "%s", kRule);
  x_fprintf(f, "BFR |  Address   |  BSize  |  USize  |  State   | HI | SeqNum | LNum | FileName\n");
  x_fprintf(f, "%s", kRule);
  uint32_t prevEnd = 0;
  for (uint32_t cur = h->GlobalHead; cur; cur = blk(cur)->globalNext) {
    const _mem_block* b = blk(cur);
    const uint32_t end = b->start + static_cast<uint32_t>(b->BSize);
    x_fprintf(f, "%s", b->start != prevEnd ? "B" : ".");
    if (b->state == kStateFree) {
      x_fprintf(f, ".. |");
    } else {
      x_fprintf(f, "%s", b->start != cur ? "F" : ".");
      const uint32_t used = cur + kHeader + roundUp16(static_cast<uint32_t>(b->USize));
      x_fprintf(f, "%s", end != used ? "R |" : ". |");
    }
    x_fprintf(f, " 0x%8.8X | %7d | %7d |", b->start, b->BSize, b->USize);
    if (b->state == kStateFree)
      x_fprintf(f, " FFFFFFFF | %2d |", CompFreeHash(b->BSize));
    else
      x_fprintf(f, " AAAAAAAA | %2d |", b->heapIndex);
    x_fprintf(f, "\n");
    prevEnd = end;
  }
  x_fprintf(f, "%s", kRule);
}

x_heap g_programHeap;  // static data of a non-PIE program: below 2 GB
bool g_programHeapReady = false;

}  // namespace

int CompFreeHash(int size) {
  int c = 0;
  int n = size >> 1;
  while (n > 0 && c < kMaxFreeClass) {
    ++c;
    n >>= 1;
  }
  return c;
}

void heapInit(x_heap* h) {
  for (int i = 0; i < kHeapIndexCount; ++i) {
    h->HeapAmount[i] = 0;
    initList(&h->HeapHead[i], &h->HeapTail[i]);
  }
  for (int i = 0; i < kFreeClassCount; ++i) initList(&h->FreeHead[i], &h->FreeTail[i]);
  h->GlobalHead = 0;
  h->NumAllocs = 0;
  h->NumFrees = 0;
  h->MinUsefulBlockSize = 32;
  h->regionLow = 0;
  h->regionHigh = 0;
  h->donatedBytes = 0;
  h->reporting = 0;
}

void heapDonateBlock(x_heap* h, void* memory, int size) {
  if (memory == nullptr || size <= 0) return;
  const uint64_t base = busAddr(memory);
  const uint64_t start = (base + 15u) & ~uint64_t{15};
  const uint64_t end = (base + static_cast<uint64_t>(size)) & ~uint64_t{15};
  if (end <= start) return;
  const uint64_t n = end - start;
  if (n < 0x400 || n < static_cast<uint64_t>(h->MinUsefulBlockSize) || end > (uint64_t{1} << 31)) return;

  const auto s = static_cast<uint32_t>(start);
  poison(s, static_cast<uint32_t>(n));
  unpoison(s, kHeader);
  InitBlock(s, static_cast<int32_t>(n), s);
  _mem_block* b = blk(s);
  if (h->GlobalHead == 0 || h->GlobalHead > s) {
    b->globalNext = h->GlobalHead;
  } else {
    uint32_t cur = h->GlobalHead;
    while (blk(cur)->globalNext && blk(cur)->globalNext < s) cur = blk(cur)->globalNext;
    b->globalPrev = cur;
    b->globalNext = blk(cur)->globalNext;
  }
  adoptGlobalLinks(h, s);

  if (h->regionLow == 0 || s < h->regionLow) h->regionLow = s;
  if (static_cast<uint32_t>(end) > h->regionHigh) h->regionHigh = static_cast<uint32_t>(end);
  h->donatedBytes += static_cast<uint32_t>(n);
  InsertFreeBlockIntoTable(h, MergeNeighboringFrees(s));
}

void* heapAlloc(x_heap* h, int heap, int size, int alignShift) {
  if (heap < 0 || heap >= kHeapIndexCount || size < 0 || alignShift < 4 || alignShift > 30 ||
      size > INT_MAX - 15 - static_cast<int>(kHeader)) {
    x_printf("x_fn_hmalloc: refused request of %d bytes on heap %d\n", size, heap);
    return nullptr;
  }
  if (size == 0) return busMarker(kZeroSizeAllocation);
  const uint32_t s16 = roundUp16(static_cast<uint32_t>(size));
  uint32_t block = 0;
  uint32_t user = 0;
  if (!FindAlignedMemory(h, &block, &user, s16, alignShift)) {
    heapDumpInfo(h, "memfail.txt");
    return nullptr;
  }
  return busPtr(AllocateBlock(h, block, user, size, heap, s16));
}

void heapFree(x_heap* h, void* memory) {
  if (memory == nullptr || memory == busMarker(kZeroSizeAllocation)) return;
  FreeBlock(h, busAddr(memory) - kHeader);
}

uint32_t heapTotalMemory(const x_heap* h) {
  uint32_t total = 0;
  for (uint32_t cur = h->GlobalHead; cur; cur = blk(cur)->globalNext)
    if (blk(cur)->state == kStateUsed) total += static_cast<uint32_t>(blk(cur)->BSize);
  return total;
}

uint32_t heapTotalMemoryFree(const x_heap* h) {
  uint32_t total = 0;
  for (uint32_t cur = h->GlobalHead; cur; cur = blk(cur)->globalNext)
    if (blk(cur)->state == kStateFree) total += static_cast<uint32_t>(blk(cur)->BSize);
  return total;
}

uint32_t heapLargestBlockFree(const x_heap* h) {
  uint32_t largest = 0;
  for (uint32_t cur = h->GlobalHead; cur; cur = blk(cur)->globalNext) {
    const _mem_block* b = blk(cur);
    if (b->state == kStateFree && static_cast<uint32_t>(b->BSize) > largest) largest = static_cast<uint32_t>(b->BSize);
  }
  return largest;
}

void heapDumpInfo(x_heap* h, const char* fileName) {
  // Opening the report may itself allocate and fail; that must not start a second report.
  if (h->reporting) return;
  h->reporting = 1;
  void* f = x_fopen(fileName, "wt");
  if (f != nullptr) {
    writeReport(h, f);
    x_fclose(f);
  }
  h->reporting = 0;
}

bool heapContains(const x_heap* h, const void* p) {
  if (p == nullptr || h->regionHigh == 0 || !busReachable(p)) return false;
  const uint32_t v = busAddr(p);
  return v >= h->regionLow && v < h->regionHigh;
}

int heapUsedBlockCount(const x_heap* h) {
  int n = 0;
  for (uint32_t cur = h->GlobalHead; cur; cur = blk(cur)->globalNext)
    if (blk(cur)->state == kStateUsed) ++n;
  return n;
}

const char* heapValidate(const x_heap* h) {
  int usedBlocks = 0;
  int freeBlocks = 0;
  int64_t amount[kHeapIndexCount] = {};
  uint64_t covered = 0;
  uint32_t prev = 0;
  uint32_t prevEnd = 0;
  bool prevFree = false;
  for (uint32_t cur = h->GlobalHead; cur; cur = blk(cur)->globalNext) {
    const _mem_block* b = blk(cur);
    if (cur % 16 || b->start % 16 || b->BSize % 16) return "block address, start or size not a multiple of 16";
    if (b->BSize < static_cast<int32_t>(kHeader)) return "block smaller than its header";
    if (b->globalPrev != prev) return "address-order back link broken";
    if (cur < b->start || cur - b->start > 16 || cur + kHeader > b->start + static_cast<uint32_t>(b->BSize))
      return "header outside its block";
    if (prev && b->start < prevEnd) return "blocks overlap or are out of address order";
    const bool isFree = b->state == kStateFree;
    if (!isFree && b->state != kStateUsed) return "block state neither free nor used";
    if (isFree) {
      if (b->start != cur || b->USize != 0 || b->heapIndex != 0) return "free block header not clean";
      if (prevFree && prevEnd == b->start) return "two touching free blocks";
      ++freeBlocks;
    } else {
      if (b->heapIndex >= kHeapIndexCount) return "used block with a bad heap index";
      if (b->USize < 0 || cur + kHeader + roundUp16(static_cast<uint32_t>(b->USize)) > b->start + static_cast<uint32_t>(b->BSize))
        return "used block smaller than its request";
      amount[b->heapIndex] += b->USize;
      ++usedBlocks;
    }
    covered += static_cast<uint32_t>(b->BSize);
    prev = cur;
    prevEnd = b->start + static_cast<uint32_t>(b->BSize);
    prevFree = isFree;
  }
  if (covered != h->donatedBytes) return "blocks do not cover the donated regions exactly";

  int listed = 0;
  for (int c = 0; c < kFreeClassCount; ++c) {
    uint32_t back = busAddr(&h->FreeHead[c]);
    const uint32_t tail = busAddr(&h->FreeTail[c]);
    for (uint32_t cur = h->FreeHead[c].next; cur != tail; cur = blk(cur)->next) {
      if (cur == 0) return "free list not terminated by its tail";
      if (blk(cur)->prev != back) return "free list back link broken";
      if (blk(cur)->state != kStateFree) return "used block on a free list";
      if (CompFreeHash(blk(cur)->BSize) != c) return "free block in the wrong class";
      if (++listed > freeBlocks) return "free lists hold more blocks than the heap";
      back = cur;
    }
    if (h->FreeTail[c].prev != back) return "free list tail link broken";
  }
  if (listed != freeBlocks) return "a free block is missing from the free lists";

  listed = 0;
  for (int i = 0; i < kHeapIndexCount; ++i) {
    uint32_t back = busAddr(&h->HeapHead[i]);
    const uint32_t tail = busAddr(&h->HeapTail[i]);
    for (uint32_t cur = h->HeapHead[i].next; cur != tail; cur = blk(cur)->next) {
      if (cur == 0) return "heap list not terminated by its tail";
      if (blk(cur)->prev != back) return "heap list back link broken";
      if (blk(cur)->state != kStateUsed || blk(cur)->heapIndex != i) return "block on the wrong heap list";
      if (++listed > usedBlocks) return "heap lists hold more blocks than the heap";
      back = cur;
    }
    if (h->HeapTail[i].prev != back) return "heap list tail link broken";
    if (amount[i] != h->HeapAmount[i]) return "HeapAmount differs from the used blocks' sizes";
  }
  if (listed != usedBlocks) return "a used block is missing from the heap lists";
  return nullptr;
}

// --- the program's heap ---

void x_MemoryInit() {
  if (g_programHeapReady) return;
  heapInit(&g_programHeap);
  g_programHeapReady = true;
  x_DonateHeapSpace();
}

bool x_MemoryReady() { return g_programHeapReady; }

void x_DonateHeapSpace() {
  void* region = lowMap(kHeapRegionBytes);
  if (region == nullptr) {
    x_printf("x_DonateHeapSpace: no low memory for the %u-byte heap region\n", kHeapRegionBytes);
    return;
  }
  const uint32_t base = busAddr(region);
  x_DonateBlock(busPtr(roundUp16(base)), static_cast<int>(kHeapRegionBytes - 128));
}

void x_DonateBlock(void* memory, int size) { heapDonateBlock(&g_programHeap, memory, size); }

void* x_fn_malloc(int size, const char* name, int line) { return x_fn_hmalloc(0, size, name, line); }

void* x_fn_hmalloc(int heap, int size, const char* /*name*/, int /*line*/) {
  if (!g_programHeapReady) {
    x_printf("x_fn_hmalloc: the heap is not created yet\n");
    return nullptr;
  }
  return heapAlloc(&g_programHeap, heap, size, 4);
}

void x_free(void* memory) {
  if (g_programHeapReady) heapFree(&g_programHeap, memory);
}

int x_MemBlockSize(const void* memory) {
  if (!g_programHeapReady || memory == nullptr || !heapContains(&g_programHeap, memory)) return -1;
  const uint32_t user = busAddr(memory);
  if (user < g_programHeap.regionLow + kHeader || (user & 15u) != 0) return -1;
  const _mem_block* b = blk(user - kHeader);
  if (b->state != kStateUsed || b->heapIndex >= kHeapIndexCount) return -1;
  return b->USize;
}

uint32_t x_TotalMemory() { return heapTotalMemory(&g_programHeap); }
uint32_t x_TotalMemoryFree() { return heapTotalMemoryFree(&g_programHeap); }
uint32_t x_LargestBlockFree() { return heapLargestBlockFree(&g_programHeap); }
void x_DumpHeapInfo(const char* fileName) { heapDumpInfo(&g_programHeap, fileName); }
x_heap* x_HeapState() { return &g_programHeap; }
