/*
 * Hands out sound RAM from a list of blocks in address order that covers the whole range without
 * gaps. Despite its name, usedMCB heads both free and used blocks, while freeMCB chains the spare
 * records. Allocation splits the first free block that fits, and freeing merges it with free
 * neighbours, so two free blocks never stay side by side.
 */
#include "engine/sound/sound_ram.h"

#include <cstring>

#include "engine/base/heap.h"
#include "engine/sound/sound_hardware.h"

void ovSoundInitMemory() {
  _ov_sound& s = ovSoundState();
  ovSoundHardwareInitMemory();
  s.mcbs = static_cast<_SoundMCB*>(x_fn_malloc(s.numMCBS * static_cast<int>(sizeof(_SoundMCB)), __FILE__, __LINE__));
  s.freeMCB = nullptr;
  s.usedMCB = nullptr;
  // Both lists are null here, so later allocations return 0.
  if (s.mcbs == nullptr) return;
  std::memset(static_cast<void*>(s.mcbs), 0, sizeof(_SoundMCB) * static_cast<size_t>(s.numMCBS));
  for (int i = 0; i + 1 < s.numMCBS; ++i) s.mcbs[i].next = &s.mcbs[i + 1];
  s.freeMCB = s.numMCBS > 0 ? &s.mcbs[0] : nullptr;
  // The first record covers the whole range, top byte included: 0x1FFFFF - 0x15010 + 1 = 0x1EAFF0
  // bytes.
  _SoundMCB* first = ovSoundAllocMCB();
  if (first == nullptr) return;
  *first = {s.soundMemBottom, 0, s.soundMemTop - s.soundMemBottom + 1, nullptr, nullptr};
  s.usedMCB = first;
}

_SoundMCB* ovSoundAllocMCB() {
  _ov_sound& s = ovSoundState();
  _SoundMCB* m = s.freeMCB;
  if (m != nullptr) {
    s.freeMCB = m->next;
    *m = {};
  }
  return m;
}

namespace {

void returnRecord(_SoundMCB* m) {
  _ov_sound& s = ovSoundState();
  *m = {};
  m->next = s.freeMCB;
  s.freeMCB = m;
}

}  // namespace

// The size is used as given, without rounding. On a fresh list, 0x100 bytes return 0x15010 and
// leave a free block at 0x15110.
uint32_t ovSoundAllocMem(uint32_t size) {
  _SoundMCB* block = ovSoundState().usedMCB;
  while (block != nullptr && !(block->status == 0 && block->size >= size)) block = block->next;
  if (block == nullptr || size == 0) return 0;
  if (block->size == size) {
    block->status = 1;
    return block->address;
  }
  // Taken before the block is changed, so running out of records returns 0 with the list intact.
  _SoundMCB* rest = ovSoundAllocMCB();
  if (rest == nullptr) return 0;
  *rest = {block->address + size, 0, block->size - size, block->next, block};
  if (block->next) block->next->prev = rest;
  block->next = rest;
  block->status = 1;
  block->size = size;
  return block->address;
}

int ovSoundFreeMem(uint32_t address) {
  _SoundMCB* block = ovSoundState().usedMCB;
  while (block != nullptr && block->address != address) block = block->next;
  if (block == nullptr || block->status != 1) return -1;
  // Merging into the lower block keeps its address and means the list's first record is never
  // removed, so usedMCB stays valid.
  if (block->prev != nullptr && block->prev->status == 0) {
    _SoundMCB* merged = block->prev;
    merged->size += block->size;
    merged->next = block->next;
    if (block->next) block->next->prev = merged;
    returnRecord(block);
    // The next step continues from the merged block, so free, used, free becomes one block.
    block = merged;
  }
  if (block->next != nullptr && block->next->status == 0) {
    _SoundMCB* gone = block->next;
    block->size += gone->size;
    block->next = gone->next;
    if (gone->next) gone->next->prev = block;
    returnRecord(gone);
  }
  block->status = 0;
  return 0;
}

const char* ovSoundValidateMemory() {
  const _ov_sound& s = ovSoundState();
  if (s.usedMCB == nullptr) return "no block list";
  if (s.usedMCB->prev != nullptr) return "the first block has a previous block";
  if (s.usedMCB->address != s.soundMemBottom) return "the list does not start at the bottom of sound RAM";
  int records = 0;
  // Held in 64 bits so a corrupt address or size cannot wrap around and appear to fit.
  uint64_t end = s.soundMemBottom;
  for (const _SoundMCB* b = s.usedMCB; b != nullptr; b = b->next) {
    if (++records > s.numMCBS) return "the list has more blocks than records (a cycle)";
    if (b->address != end) return "a gap or overlap between blocks";
    if (b->size == 0) return "an empty block";
    if (b->status > 1) return "a block status other than 0 or 1";
    if (b->next != nullptr && b->next->prev != b) return "a next block whose prev link is wrong";
    if (b->status == 0 && b->next != nullptr && b->next->status == 0) return "two free blocks side by side";
    end = uint64_t{b->address} + b->size;
  }
  if (end != uint64_t{s.soundMemTop} + 1) return "the list does not reach the top of sound RAM";
  int spare = 0;
  for (const _SoundMCB* m = s.freeMCB; m != nullptr; m = m->next)
    if (++spare > s.numMCBS) return "a cycle in the spare records";
  // Each record must be in exactly one of the two lists.
  if (records + spare != s.numMCBS) return "records lost or counted twice";
  return nullptr;
}
