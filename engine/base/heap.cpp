#include "engine/base/heap.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "engine/base/device_table.h"
#include "platform/kernel/bus.h"
#include "platform/kernel/low_memory.h"

// GCC names AddressSanitizer with __SANITIZE_ADDRESS__, clang 14 only through
// __has_feature. Without the poisoning a reused block would also keep the
// shadow that the compiler left on it (an array's cookie), and the next owner
// would be reported for writing its own memory.
#if defined(__SANITIZE_ADDRESS__)
#define QM_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_HEAP_ASAN 1
#endif
#endif
#if defined(QM_HEAP_ASAN)
#include <sanitizer/asan_interface.h>
#define QM_HEAP_POISON 1
#endif

// The small steps of allocation and release, inlined into the two calls.
#define QM_HEAP_HOT inline __attribute__((always_inline))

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

// Address conversions on the hot paths. Every link the heap follows was made
// from donated memory or from the heap record, both checked to lie below 2^31
// (heapDonateBlock, heapInit), so the common case is a plain cast; a value out
// of range (a header overwritten by its owner) still reaches busPtr/busAddr,
// which stop the program with a message.
constexpr uint32_t kBusLimit = 1u << 31;
inline void* at(uint32_t addr) {
  if (addr >= kBusLimit) [[unlikely]]
    return busPtr(addr);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(addr));
}
inline uint32_t addrOf(const void* p) {
  const auto v = reinterpret_cast<uintptr_t>(p);
  if (v >= kBusLimit) [[unlikely]]
    return busAddr(p);
  return static_cast<uint32_t>(v);
}
inline _mem_block* blk(uint32_t addr) { return static_cast<_mem_block*>(at(addr)); }
inline _mem_link* lnk(uint32_t addr) { return static_cast<_mem_link*>(at(addr)); }
inline uint32_t roundUp16(uint32_t v) { return (v + 15u) & ~15u; }

// Free class of a block size: floor(log2 size) capped at the last class; below 2, class 0.
inline int freeClass(int32_t size) {
  if (size < 2) return 0;
  return std::min(static_cast<int>(std::bit_width(static_cast<uint32_t>(size))) - 1, kMaxFreeClass);
}

// --- list primitives (every list has head and tail sentinels) ---

void initList(_mem_link* head, _mem_link* tail) {
  head->next = busAddr(tail);
  head->prev = 0;
  tail->next = 0;
  tail->prev = busAddr(head);
}

QM_HEAP_HOT void LinkLocalBlock(_mem_link* head, uint32_t block) {
  _mem_block* b = blk(block);
  b->next = head->next;
  b->prev = addrOf(head);
  lnk(head->next)->prev = block;
  head->next = block;
}

QM_HEAP_HOT void UnlinkLocalBlock(uint32_t block) {
  _mem_block* b = blk(block);
  lnk(b->prev)->next = b->next;
  lnk(b->next)->prev = b->prev;
  b->next = 0;
  b->prev = 0;
}

QM_HEAP_HOT void InitBlock(uint32_t block, int32_t size, uint32_t start) {
  _mem_block* b = blk(block);
  b->next = b->prev = b->globalNext = b->globalPrev = 0;
  b->start = start;
  b->BSize = size;
  b->USize = 0;
  b->state = kStateFree;
  b->heapIndex = 0;
}

// --- index of free blocks ---
//
// The free-class lists in the region stay exactly as they are (the report and
// heapValidate read them), but searching them for the best fit walks every
// block of a class, one cache miss each. The index keeps the same free blocks
// in host memory, outside the region: one list per exact size, most recently
// inserted first (the order the class lists give blocks of equal size), with a
// two-level bitmap over sizes below 64 KiB and a sorted table of the larger
// sizes. It finds the block the walk would: the smallest fitting size, and
// among blocks of that size the front one that fits. Its memory comes from the
// C library, never from the heap it describes. When that memory runs out the
// index is dropped and the heap walks its lists as before.

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kSmallBins = 4096;  // sizes 0 to 65,520 in steps of 16
constexpr uint32_t kBinWords = kSmallBins / 64;
static_assert(kBinWords <= 64, "one summary word covers every bitmap word");

}  // namespace

struct HeapFreeIndex {
  struct Node {
    uint32_t addr;
    uint32_t size;
    uint32_t prev;  // node ids within the size's list; kNone at the ends
    uint32_t next;
  };
  struct Slot {  // address -> node, open addressing; addr 0 is empty
    uint32_t addr;
    uint32_t node;
  };
  struct LargeBin {
    uint32_t size;
    uint32_t head;
  };

  const x_heap* owner;
  HeapFreeIndex* nextIndex;  // every index ever made, so re-initialised records reuse theirs
  bool usable;

  Node* nodes;
  uint32_t nodeCapacity;
  uint32_t nodeCount;  // ids below this have been handed out at least once
  uint32_t spareNode;  // list of released ids through Node::next

  Slot* slots;
  uint32_t slotMask;  // capacity - 1; capacity is a power of two
  uint32_t blockCount;

  uint32_t smallHead[kSmallBins];
  uint64_t smallBits[kBinWords];
  uint64_t smallSummary;

  LargeBin* large;  // ascending size, no empty lists
  uint32_t largeCount;
  uint32_t largeCapacity;
};

namespace {

HeapFreeIndex* g_indexes = nullptr;

inline uint32_t slotOf(const HeapFreeIndex* x, uint32_t addr) { return ((addr >> 4) * 0x9E3779B1u) & x->slotMask; }

void releaseStorage(HeapFreeIndex* x) {
  std::free(x->nodes);
  std::free(x->slots);
  std::free(x->large);
  x->nodes = nullptr;
  x->slots = nullptr;
  x->large = nullptr;
  x->nodeCapacity = x->nodeCount = 0;
  x->slotMask = 0;
  x->largeCount = x->largeCapacity = 0;
}

void clearIndex(HeapFreeIndex* x) {
  x->usable = true;
  x->nodeCount = 0;
  x->spareNode = kNone;
  x->blockCount = 0;
  if (x->slots) std::memset(x->slots, 0, (size_t{x->slotMask} + 1) * sizeof(HeapFreeIndex::Slot));
  for (uint32_t& head : x->smallHead) head = kNone;
  std::memset(x->smallBits, 0, sizeof x->smallBits);
  x->smallSummary = 0;
  x->largeCount = 0;
}

// Gives up on the index after its memory ran out; the heap walks its lists from now on.
void dropIndex(HeapFreeIndex* x) {
  releaseStorage(x);
  x->usable = false;
}

bool growSlots(HeapFreeIndex* x) {
  const uint32_t oldCapacity = x->slots ? x->slotMask + 1 : 0;
  const uint32_t capacity = oldCapacity ? oldCapacity * 2 : 1024;
  auto* slots = static_cast<HeapFreeIndex::Slot*>(std::calloc(capacity, sizeof(HeapFreeIndex::Slot)));
  if (slots == nullptr) return false;
  HeapFreeIndex::Slot* old = x->slots;
  x->slots = slots;
  x->slotMask = capacity - 1;
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].addr == 0) continue;
    uint32_t s = slotOf(x, old[i].addr);
    while (slots[s].addr != 0) s = (s + 1) & x->slotMask;
    slots[s] = old[i];
  }
  std::free(old);
  return true;
}

bool growNodes(HeapFreeIndex* x) {
  const uint32_t capacity = x->nodeCapacity ? x->nodeCapacity * 2 : 1024;
  void* grown = std::realloc(x->nodes, size_t{capacity} * sizeof(HeapFreeIndex::Node));
  if (grown == nullptr) return false;
  x->nodes = static_cast<HeapFreeIndex::Node*>(grown);
  x->nodeCapacity = capacity;
  return true;
}

QM_HEAP_HOT uint32_t takeNode(HeapFreeIndex* x) {
  if (x->spareNode != kNone) {
    const uint32_t id = x->spareNode;
    x->spareNode = x->nodes[id].next;
    return id;
  }
  if (x->nodeCount == x->nodeCapacity && !growNodes(x)) return kNone;
  return x->nodeCount++;
}

// The head of the list for `size`: a small bin or an entry of the large table.
uint32_t* largeListHead(HeapFreeIndex* x, uint32_t size, bool create) {
  HeapFreeIndex::LargeBin* end = x->large + x->largeCount;
  HeapFreeIndex::LargeBin* at =
      std::lower_bound(x->large, end, size, [](const HeapFreeIndex::LargeBin& b, uint32_t s) { return b.size < s; });
  if (at != end && at->size == size) return &at->head;
  if (!create) return nullptr;
  if (x->largeCount == x->largeCapacity) {
    const uint32_t capacity = x->largeCapacity ? x->largeCapacity * 2 : 64;
    void* grown = std::realloc(x->large, size_t{capacity} * sizeof(HeapFreeIndex::LargeBin));
    if (grown == nullptr) return nullptr;
    const ptrdiff_t offset = at - x->large;
    x->large = static_cast<HeapFreeIndex::LargeBin*>(grown);
    x->largeCapacity = capacity;
    at = x->large + offset;
    end = x->large + x->largeCount;
  }
  std::memmove(at + 1, at, static_cast<size_t>(end - at) * sizeof *at);
  at->size = size;
  at->head = kNone;
  ++x->largeCount;
  return &at->head;
}

QM_HEAP_HOT uint32_t* listHead(HeapFreeIndex* x, uint32_t size, bool create) {
  const uint32_t bin = size >> 4;
  if (bin < kSmallBins) return &x->smallHead[bin];
  return largeListHead(x, size, create);
}

QM_HEAP_HOT void markSmallBin(HeapFreeIndex* x, uint32_t bin, bool nonEmpty) {
  const uint32_t word = bin >> 6;
  const uint64_t bit = uint64_t{1} << (bin & 63);
  if (nonEmpty) {
    x->smallBits[word] |= bit;
    x->smallSummary |= uint64_t{1} << word;
  } else {
    x->smallBits[word] &= ~bit;
    if (x->smallBits[word] == 0) x->smallSummary &= ~(uint64_t{1} << word);
  }
}

// Puts node `id` at the front of the list for `size`; false when the table of
// large sizes cannot grow.
QM_HEAP_HOT bool linkNode(HeapFreeIndex* x, uint32_t id, uint32_t size) {
  uint32_t* head = listHead(x, size, true);
  if (head == nullptr) return false;
  HeapFreeIndex::Node& n = x->nodes[id];
  n.size = size;
  n.prev = kNone;
  n.next = *head;
  if (*head != kNone) x->nodes[*head].prev = id;
  *head = id;
  if ((size >> 4) < kSmallBins) markSmallBin(x, size >> 4, true);
  return true;
}

// Takes node `id` out of its size's list; the node keeps its address slot.
QM_HEAP_HOT void unlinkNode(HeapFreeIndex* x, uint32_t id) {
  HeapFreeIndex::Node& n = x->nodes[id];
  if (n.next != kNone) x->nodes[n.next].prev = n.prev;
  if (n.prev != kNone) {
    x->nodes[n.prev].next = n.next;
    return;
  }
  const uint32_t bin = n.size >> 4;
  if (bin < kSmallBins) {
    x->smallHead[bin] = n.next;
    if (n.next == kNone) markSmallBin(x, bin, false);
    return;
  }
  HeapFreeIndex::LargeBin* end = x->large + x->largeCount;
  HeapFreeIndex::LargeBin* entry = std::lower_bound(
      x->large, end, n.size, [](const HeapFreeIndex::LargeBin& b, uint32_t sz) { return b.size < sz; });
  entry->head = n.next;
  if (n.next == kNone) {
    std::memmove(entry, entry + 1, static_cast<size_t>(end - entry - 1) * sizeof *entry);
    --x->largeCount;
  }
}

// The address slot holding `addr`; kNone when the block is not indexed.
QM_HEAP_HOT uint32_t findSlot(const HeapFreeIndex* x, uint32_t addr) {
  uint32_t s = slotOf(x, addr);
  while (x->slots[s].addr != addr) {
    if (x->slots[s].addr == 0) return kNone;
    s = (s + 1) & x->slotMask;
  }
  return s;
}

QM_HEAP_HOT void indexInsert(x_heap* h, uint32_t addr, uint32_t size) {
  HeapFreeIndex* x = h->freeIndex;
  if (x == nullptr || !x->usable) return;
  if ((x->blockCount + 1) * 2 > (x->slots ? x->slotMask + 1 : 0) && !growSlots(x)) return dropIndex(x);
  const uint32_t id = takeNode(x);
  if (id == kNone || !linkNode(x, id, size)) return dropIndex(x);
  x->nodes[id].addr = addr;
  uint32_t s = slotOf(x, addr);
  while (x->slots[s].addr != 0) s = (s + 1) & x->slotMask;
  x->slots[s] = {addr, id};
  ++x->blockCount;
}

QM_HEAP_HOT void indexRemove(x_heap* h, uint32_t addr) {
  HeapFreeIndex* x = h->freeIndex;
  if (x == nullptr || !x->usable) return;
  const uint32_t s = findSlot(x, addr);
  if (s == kNone) return;  // not indexed: nothing to do
  const uint32_t id = x->slots[s].node;
  // Backward-shift deletion keeps every probe run unbroken without tombstones.
  for (uint32_t hole = s, next = (s + 1) & x->slotMask;; next = (next + 1) & x->slotMask) {
    const uint32_t a = x->slots[next].addr;
    if (a == 0) {
      x->slots[hole].addr = 0;
      break;
    }
    const uint32_t home = slotOf(x, a);
    // The entry at `next` may move into the hole when its home is not in (hole, next].
    if (((next - home) & x->slotMask) >= ((next - hole) & x->slotMask)) {
      x->slots[hole] = x->slots[next];
      hole = next;
    }
  }
  --x->blockCount;
  unlinkNode(x, id);
  x->nodes[id].next = x->spareNode;
  x->spareNode = id;
}

// A free block that stays where it is but changes size (it took in the block
// after it): its node moves to the front of the new size's list, as a removal
// and a fresh insertion would put it, without touching the address slots.
QM_HEAP_HOT void indexResize(x_heap* h, uint32_t addr, uint32_t size) {
  HeapFreeIndex* x = h->freeIndex;
  if (x == nullptr || !x->usable) return;
  const uint32_t s = findSlot(x, addr);
  if (s == kNone) return indexInsert(h, addr, size);
  const uint32_t id = x->slots[s].node;
  unlinkNode(x, id);
  if (!linkNode(x, id, size)) dropIndex(x);
}

// The first block of the list starting at `id` that holds `s16` bytes at the
// alignment; every block of at least `sureSize` bytes does.
uint32_t firstFit(const HeapFreeIndex* x, uint32_t id, uint32_t size, uint32_t sureSize, uint32_t s16, uint32_t align,
                  uint32_t* user) {
  for (; id != kNone; id = x->nodes[id].next) {
    const HeapFreeIndex::Node& n = x->nodes[id];
    const uint64_t u = (uint64_t{n.addr} + kHeader + align - 1) & ~uint64_t{align - 1};
    if (size >= sureSize || u + s16 <= uint64_t{n.addr} + size) {
      *user = static_cast<uint32_t>(u);
      return n.addr;
    }
  }
  return 0;
}

// The walk's answer from the index: sizes upwards from the smallest that can
// hold the request, the front fitting block of the first size with one.
bool indexFind(const HeapFreeIndex* x, uint32_t* outBlock, uint32_t* outUser, uint32_t s16, int alignShift) {
  const uint32_t align = 1u << alignShift;
  const uint64_t need = uint64_t{s16} + kHeader;
  const uint64_t sure = need + align - 16;  // front waste is at most align - 16
  const uint32_t sureSize = sure > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(sure);
  uint32_t bin = static_cast<uint32_t>((need + 15) >> 4);
  while (bin < kSmallBins) {
    uint32_t word = bin >> 6;
    uint64_t bits = x->smallBits[word] & (~uint64_t{0} << (bin & 63));
    if (bits == 0) {
      const uint64_t words = word + 1 < 64 ? x->smallSummary & (~uint64_t{0} << (word + 1)) : 0;
      if (words == 0) break;
      word = static_cast<uint32_t>(std::countr_zero(words));
      bits = x->smallBits[word];
    }
    bin = word * 64 + static_cast<uint32_t>(std::countr_zero(bits));
    const uint32_t block = firstFit(x, x->smallHead[bin], bin << 4, sureSize, s16, align, outUser);
    if (block != 0) {
      *outBlock = block;
      return true;
    }
    ++bin;
  }
  const uint64_t from = need > uint64_t{kSmallBins} << 4 ? need : uint64_t{kSmallBins} << 4;
  const HeapFreeIndex::LargeBin* first = x->large;
  const HeapFreeIndex::LargeBin* end = first + x->largeCount;
  const auto below = [](const HeapFreeIndex::LargeBin& b, uint64_t sz) { return b.size < sz; };
  for (const HeapFreeIndex::LargeBin* at = std::lower_bound(first, end, from, below); at != end; ++at) {
    const uint32_t block = firstFit(x, at->head, at->size, sureSize, s16, align, outUser);
    if (block != 0) {
      *outBlock = block;
      return true;
    }
  }
  return false;
}

// The size the index holds for the free block at `addr`; 0 when it holds none.
uint32_t indexedSize(const HeapFreeIndex* x, uint32_t addr) {
  if (x->slots == nullptr) return 0;
  for (uint32_t s = slotOf(x, addr); x->slots[s].addr != 0; s = (s + 1) & x->slotMask)
    if (x->slots[s].addr == addr) return x->nodes[x->slots[s].node].size;
  return 0;
}

// Finds or makes the index of a heap record; null when no memory is left for it.
HeapFreeIndex* indexFor(const x_heap* h) {
  HeapFreeIndex* x = g_indexes;
  while (x != nullptr && x->owner != h) x = x->nextIndex;
  if (x == nullptr) {
    x = static_cast<HeapFreeIndex*>(std::calloc(1, sizeof(HeapFreeIndex)));
    if (x == nullptr) return nullptr;
    x->owner = h;
    x->nextIndex = g_indexes;
    g_indexes = x;
  }
  clearIndex(x);
  return x;
}

// `indexed`: the block is still in the index under its address, with its size before a merge.
QM_HEAP_HOT void InsertFreeBlockIntoTable(x_heap* h, uint32_t block, int32_t size, bool indexed = false) {
  LinkLocalBlock(&h->FreeHead[freeClass(size)], block);
  if (indexed)
    indexResize(h, block, static_cast<uint32_t>(size));
  else
    indexInsert(h, block, static_cast<uint32_t>(size));
}

QM_HEAP_HOT void UnlinkFreeBlock(x_heap* h, uint32_t block) {
  UnlinkLocalBlock(block);
  indexRemove(h, block);
}

// Points the address-order neighbours of `block` (already holding its links) at it.
QM_HEAP_HOT void adoptGlobalLinks(x_heap* h, uint32_t block) {
  const _mem_block* b = blk(block);
  if (b->globalPrev)
    blk(b->globalPrev)->globalNext = block;
  else
    h->GlobalHead = block;
  if (b->globalNext) blk(b->globalNext)->globalPrev = block;
}

// Joins `block` with the free blocks touching it and returns the joined block.
// When that is the free block before it, the block stays in the index under its
// old size (`*indexed`) for InsertFreeBlockIntoTable to resize.
uint32_t MergeNeighboringFrees(x_heap* h, uint32_t block, bool* indexed) {
  *indexed = false;
  const uint32_t p = blk(block)->globalPrev;
  const uint32_t n = blk(block)->globalNext;
  if (p) {
    _mem_block* pb = blk(p);
    if (pb->state == kStateFree && pb->start + static_cast<uint32_t>(pb->BSize) == blk(block)->start) {
      UnlinkLocalBlock(p);
      *indexed = true;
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
      UnlinkFreeBlock(h, n);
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
// class, so the scan ends with the first class that holds a fit. The index gives
// the same block without the walk; the walk stays for a heap whose index is gone.
bool FindAlignedMemory(const x_heap* h, uint32_t* outBlock, uint32_t* outUser, uint32_t s16, int alignShift) {
  if (h->freeIndex != nullptr && h->freeIndex->usable)
    return indexFind(h->freeIndex, outBlock, outUser, s16, alignShift);
  const uint32_t align = 1u << alignShift;
  uint32_t best = 0;
  uint32_t bestUser = 0;
  int32_t bestSize = 0;
  for (int c = freeClass(static_cast<int32_t>(s16 + kHeader)); c <= kMaxFreeClass && best == 0; ++c) {
    const uint32_t tail = addrOf(&h->FreeTail[c]);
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

  UnlinkFreeBlock(h, block);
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
    InsertFreeBlockIntoTable(h, old.start, static_cast<int32_t>(frontGap));
  }
  if (rearGap >= minUseful) {
    // The rear block's header is stored whole from values at hand, not read
    // back: its line is usually not in the cache yet.
    const uint32_t rear = user + s16;
    const uint32_t next = u->globalNext;
    unpoison(rear, kHeader);
    *blk(rear) = _mem_block{0, 0, next, header, rear, static_cast<int32_t>(rearGap), 0, kStateFree, 0};
    u->globalNext = rear;
    if (next) blk(next)->globalPrev = rear;
    u->BSize -= static_cast<int32_t>(rearGap);
    InsertFreeBlockIntoTable(h, rear, static_cast<int32_t>(rearGap));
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
  bool indexed;
  const uint32_t joined = MergeNeighboringFrees(h, old.start, &indexed);
  InsertFreeBlockIntoTable(h, joined, blk(joined)->BSize, indexed);
}

// --- heap report ---

const char kRule[] = "---------------------------------------------------------------------------------------------\n";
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

bool heapFillFromText(const char* text, int* byte) {
  if (text == nullptr) return false;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  int value = 0;
  int digits = 0;
  for (; *text != '\0'; ++text, ++digits) {
    const char c = *text;
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    if (digits == 2) return false;
    value = value * 16 + digit;
  }
  if (digits == 0) return false;
  *byte = value;
  return true;
}

int CompFreeHash(int size) { return freeClass(size); }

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
  h->freeIndex = indexFor(h);
  h->fillByte = -1;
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
  bool indexed;
  const uint32_t joined = MergeNeighboringFrees(h, s, &indexed);
  InsertFreeBlockIntoTable(h, joined, blk(joined)->BSize, indexed);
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
  void* memory = at(AllocateBlock(h, block, user, size, heap, s16));
  if (h->fillByte >= 0) std::memset(memory, h->fillByte, static_cast<size_t>(size));
  return memory;
}

void heapFree(x_heap* h, void* memory) {
  if (memory == nullptr || memory == busMarker(kZeroSizeAllocation)) return;
  FreeBlock(h, addrOf(memory) - kHeader);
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
      if (b->USize < 0 ||
          cur + kHeader + roundUp16(static_cast<uint32_t>(b->USize)) > b->start + static_cast<uint32_t>(b->BSize))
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

  if (const HeapFreeIndex* x = h->freeIndex; x != nullptr && x->usable) {
    if (x->blockCount != static_cast<uint32_t>(freeBlocks)) return "the free-block index holds a different count";
    for (uint32_t cur = h->GlobalHead; cur; cur = blk(cur)->globalNext)
      if (blk(cur)->state == kStateFree && indexedSize(x, cur) != static_cast<uint32_t>(blk(cur)->BSize))
        return "a free block is missing from the index or has the wrong size there";
  }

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
  const char* fill = std::getenv("QM_HEAP_FILL");
  const bool fillRefused = fill != nullptr && !heapFillFromText(fill, &g_programHeap.fillByte);
  g_programHeapReady = true;
  x_DonateHeapSpace();
  if (fillRefused) x_printf("QM_HEAP_FILL: '%s' is not a hex byte (00-FF); blocks are not filled\n", fill);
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
