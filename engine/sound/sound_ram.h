// The sound-RAM allocator: first fit over a list of block records.
//
// The list (ovSoundState().usedMCB onward, in address order) tiles the sound
// RAM from soundMemBottom to soundMemTop inclusive with free and used blocks,
// without gaps or overlaps. Splitting a block takes a record from the
// `numMCBS` records made at start (freeMCB); with none left an allocation
// that needs a split fails. Freeing merges a block with free neighbours and
// returns their records. Addresses are sound-processor byte addresses.
#pragma once

#include <cstdint>

#include "engine/sound/sound.h"

// Makes the records and one free block over the whole sound RAM (bounds from the back end).
void ovSoundInitMemory();
// A record from freeMCB, or null when none is left.
_SoundMCB* ovSoundAllocMCB();
// Address of a block of `size` bytes, or 0 (size 0, no fitting block, no record for a split).
uint32_t ovSoundAllocMem(uint32_t size);
// 0, or -1 (nothing changed) for an address that does not start a used block.
int ovSoundFreeMem(uint32_t address);
// Walks the list and reports the first broken invariant; null when sound.
const char* ovSoundValidateMemory();
