/*
 * Passes each reset on to the VIF or VU by unit number, and switches one GIF mode bit.
 */
#include "platform/libgraph/libdev.h"

#include "platform/dma/dma.h"
#include "platform/vu/vif.h"
#include "platform/vu/vu.h"

void sceDevVif0Reset() { vifReset(0); }
void sceDevVu0Reset() { vuReset(0); }
void sceDevVif1Reset() { vifReset(1); }
void sceDevVu1Reset() { vuReset(1); }

// Reads the mode back first so that the other bits survive.
void sceDevGifPutImtMode(int on) { gifWriteMode(on ? gifReadMode() | 4u : gifReadMode() & ~4u); }
