/*
 * Keeps the processor's memory as one static array and its heap as a separate map of used blocks,
 * so no bookkeeping lies inside the memory itself. Allocation and freeing touch only the map; the
 * access functions check only the array's bounds, not whether a block is allocated there.
 */
#include "platform/iop/iop_memory.h"

#include <cstring>
#include <functional>
#include <map>

#include "platform/iop/iop_log.h"
#include "platform/kernel/host_allocator.h"

namespace {

alignas(64) uint8_t g_ram[kIopMemoryBytes];

// Used blocks: start address -> bytes (a multiple of 16), in address order.
using BlockMap = std::map<uint32_t, uint32_t, std::less<uint32_t>, HostAllocator<std::pair<const uint32_t, uint32_t>>>;

BlockMap& blocks() {
  static BlockMap b;
  return b;
}

// Subtracting instead of adding avoids 32-bit wrap-around. Zero bytes at the very end of memory
// still count as in range.
bool inRange(uint32_t addr, uint32_t bytes) { return addr <= kIopMemoryBytes && bytes <= kIopMemoryBytes - addr; }

}  // namespace

uint32_t sceSifAllocIopHeap(uint32_t size) {
  if (size == 0 || size > kIopMemoryBytes - kIopReservedBytes) return 0;
  const uint32_t need = (size + 15u) & ~15u;
  // The cursor walks the gaps between blocks in address order. On an empty heap, size 20 needs 32
  // bytes and gets 0x40000; a following request for 16 gets 0x40020. No block can start at 0,
  // which leaves 0 free to mean failure.
  uint32_t cursor = kIopReservedBytes;
  for (const auto& [addr, bytes] : blocks()) {
    if (addr - cursor >= need) break;
    cursor = addr + bytes;
  }
  if (kIopMemoryBytes - cursor < need) return 0;
  blocks().emplace(cursor, need);
  return cursor;
}

int sceSifFreeIopHeap(uint32_t addr) {
  const auto it = blocks().find(addr);
  if (it == blocks().end()) return -1;
  blocks().erase(it);
  return 0;
}

int sceSifInitIopHeap() {
  iopLog("initheap");
  return 0;
}

void* iopMemoryPtr(uint32_t addr, uint32_t bytes) { return inRange(addr, bytes) ? g_ram + addr : nullptr; }

bool iopMemoryRead(uint32_t addr, void* dst, uint32_t bytes) {
  if (!inRange(addr, bytes) || (dst == nullptr && bytes > 0)) return false;
  if (bytes > 0) std::memcpy(dst, g_ram + addr, bytes);
  return true;
}

bool iopMemoryWrite(uint32_t addr, const void* src, uint32_t bytes) {
  if (!inRange(addr, bytes) || (src == nullptr && bytes > 0)) return false;
  if (bytes > 0) std::memcpy(g_ram + addr, src, bytes);
  return true;
}

int iopHeapBlockCount() { return static_cast<int>(blocks().size()); }

uint32_t iopHeapUsedBytes() {
  uint32_t total = 0;
  for (const auto& [addr, bytes] : blocks()) total += bytes;
  return total;
}

void iopMemoryReset() {
  blocks().clear();
  std::memset(g_ram, 0, sizeof g_ram);
}
