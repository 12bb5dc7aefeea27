/*
 * Holds the scratchpad as one static array, zero at program start.
 */
#include "platform/kernel/scratchpad.h"

namespace {
alignas(64) uint8_t g_scratchpad[kScratchpadBytes];
}

uint8_t* kernelScratchpad() { return g_scratchpad; }
