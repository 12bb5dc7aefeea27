// The engine heap: the program's only allocator of dynamic memory.
//
// A best-fit allocator over one block list in address order, with 21 free-size
// classes and 8 heap indices (only heap 0 is used). Every block starts with a
// 32-byte header whose links are 32-bit console addresses, so a heap and all
// memory donated to it must lie below 2 GB (platform/kernel/low_memory.h).
// Memory donated is never given back. A request that cannot be served writes
// the heap report ("memfail.txt") and returns null; the heap stays unchanged.
//
// The state of one heap is one record (`x_heap`). The x_ functions work on the
// program's heap, created by x_MemoryInit inside x_Init; the heap* functions
// take a heap record, so tests and benchmarks can run private heaps on their
// own low regions. Not thread-safe: the program has one thread.
#pragma once

#include <cstdint>

// Block header, directly before the pointer handed out. Links are console
// addresses (0 = none). `start` is where the block's memory begins: the header
// itself, or up to 31 bytes lower for a used block with front waste.
struct _mem_block {
  uint32_t next;        // next block on its list (heap list while used, free class while free)
  uint32_t prev;        // previous block on that list
  uint32_t globalNext;  // next block in address order, 0 at the last
  uint32_t globalPrev;  // previous block in address order, 0 at the first
  uint32_t start;       // first byte of the block's memory
  int32_t BSize;        // bytes from `start`: header, user area and any waste
  int32_t USize;        // bytes the caller asked for; 0 while free
  uint16_t state;       // 1 free, 0 used
  uint16_t heapIndex;   // owning heap while used; 0 while free
};
static_assert(sizeof(_mem_block) == 32, "the block header is 32 bytes");

// A list sentinel: the {next, prev} pair that begins every block header.
struct _mem_link {
  uint32_t next;
  uint32_t prev;
};

constexpr int kHeapIndexCount = 8;
constexpr int kFreeClassCount = 21;
constexpr int kMemBlockHeaderBytes = 32;

// The region the program's heap takes from the platform at start-up.
constexpr uint32_t kHeapRegionBytes = 256u << 20;

// Host-side index of a heap's free blocks (heap.cpp); bookkeeping of the
// allocator only, never part of the region or of the heap report.
struct HeapFreeIndex;

// Value returned for a zero-byte request; x_free ignores it.
constexpr uint32_t kZeroSizeAllocation = 0xFFFFFFF0u;

struct x_heap {
  _mem_link HeapHead[kHeapIndexCount];
  _mem_link HeapTail[kHeapIndexCount];
  _mem_link FreeHead[kFreeClassCount];
  _mem_link FreeTail[kFreeClassCount];
  uint32_t GlobalHead;                  // lowest-addressed block, 0 when empty
  int32_t HeapAmount[kHeapIndexCount];  // sum of USize over each heap's used blocks
  uint32_t NumAllocs;
  uint32_t NumFrees;
  int32_t MinUsefulBlockSize;  // smallest remainder that becomes a block of its own
  uint32_t regionLow;          // lowest byte donated (0 before any donation)
  uint32_t regionHigh;         // one past the highest byte donated
  uint32_t donatedBytes;       // bytes accepted by donations
  int reporting;               // a heap report is being written
  HeapFreeIndex* freeIndex;    // made by heapInit; null or unusable: best fit walks the free lists
  int fillByte;                // 0-255: every block handed out is filled with it; -1 (heapInit): not filled
};

// --- Heap records (private heaps; the x_ functions below use the program's) ---

// Empties every list and counter, and the record's free-block index (one per
// record address, kept for the program's life). The record must lie in low memory.
void heapInit(x_heap* h);
// Adds [memory, memory + size) as one free block; regions under 1,024 bytes are ignored.
void heapDonateBlock(x_heap* h, void* memory, int size);
// Allocates `size` bytes on heap index `heap`, user pointer aligned to 1 << alignShift (>= 16).
// Size 0 gives the kZeroSizeAllocation marker. No fit: writes the report to "memfail.txt"
// and returns null. A heap index outside 0-7, a negative size or a size that overflows
// when rounded: null, heap unchanged.
void* heapAlloc(x_heap* h, int heap, int size, int alignShift);
// Returns a block; null and the zero-size marker are ignored.
void heapFree(x_heap* h, void* memory);
uint32_t heapTotalMemory(const x_heap* h);
uint32_t heapTotalMemoryFree(const x_heap* h);
uint32_t heapLargestBlockFree(const x_heap* h);
void heapDumpInfo(x_heap* h, const char* fileName);
// Whether `p` lies inside memory donated to the heap.
bool heapContains(const x_heap* h, const void* p);
int heapUsedBlockCount(const x_heap* h);
// Walks every list and the free-block index and reports the first broken invariant; null when sound.
const char* heapValidate(const x_heap* h);

// The fill byte of QM_HEAP_FILL's value: one or two hex digits, "0x" allowed before them.
// False (and `*byte` untouched) for anything else, null included.
bool heapFillFromText(const char* text, int* byte);

// Free class of a block size: floor(log2 n) capped at 20; 0 and 1 are class 0.
int CompFreeHash(int size);

// --- The program's heap ---
//
// x_MemoryInit reads the environment variable QM_HEAP_FILL: a hex byte that fills every block
// the heap hands out from then on (a test aid: a read of memory the program never wrote then
// shows, and two runs with different bytes must still agree). Unset: blocks are not filled;
// a value that is no hex byte is named on the console and ignored.

void x_MemoryInit();
bool x_MemoryReady();
void x_DonateHeapSpace();
void x_DonateBlock(void* memory, int size);
void* x_fn_malloc(int size, const char* name, int line);
void* x_fn_hmalloc(int heap, int size, const char* name, int line);
void x_free(void* memory);
// Bytes usable in a block x_fn_malloc returned (the size asked for); -1 for anything else.
int x_MemBlockSize(const void* memory);
uint32_t x_TotalMemory();
uint32_t x_TotalMemoryFree();
uint32_t x_LargestBlockFree();
void x_DumpHeapInfo(const char* fileName);
x_heap* x_HeapState();
