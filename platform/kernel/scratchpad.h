// The processor's 16 KB scratchpad RAM.
//
// On the console a fast memory at 0x70000000; here a static, 64-byte aligned
// array in the low address space, so the engine can lay its working matrices
// out in it and DMA tags can address it (tag bit 63 selects it, the address
// then taken modulo its size). Contents survive for the whole run.
#pragma once

#include <cstdint>

constexpr uint32_t kScratchpadBytes = 16384;

uint8_t* kernelScratchpad();
