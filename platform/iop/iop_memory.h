// The I/O processor's memory: 2 MiB of its own, addressed by 32-bit offsets.
//
// Addresses run from 0x000000 to 0x1FFFFF and are never host pointers; the
// first 256 KiB stand for the processor's kernel and drivers and are never
// handed out. sceSifAllocIopHeap serves the rest first fit, in 16-byte
// aligned blocks; every access from the main processor's side goes through
// the bounds-checked functions below. A reboot empties the memory
// (iopMemoryReset). One thread only.
#pragma once

#include <cstdint>

constexpr uint32_t kIopMemoryBytes = 2u << 20;
constexpr uint32_t kIopReservedBytes = 256u << 10;

// A block of `size` bytes (rounded up to 16), 16-aligned; 0 when size is 0 or nothing fits.
uint32_t sceSifAllocIopHeap(uint32_t size);
// 0, or -1 for an address that is not the start of an allocated block.
int sceSifFreeIopHeap(uint32_t addr);
// Prepares the heap interface of the current front end; blocks stay as they are.
int sceSifInitIopHeap();

// Host view of [addr, addr + bytes); null when any of it lies outside the memory.
void* iopMemoryPtr(uint32_t addr, uint32_t bytes);
// Copies between host memory and the processor's; false (nothing copied) when out of range.
bool iopMemoryRead(uint32_t addr, void* dst, uint32_t bytes);
bool iopMemoryWrite(uint32_t addr, const void* src, uint32_t bytes);

// Blocks in use and their bytes (as rounded up).
int iopHeapBlockCount();
uint32_t iopHeapUsedBytes();
// Frees every block and zeroes the memory (the processor restarts).
void iopMemoryReset();
