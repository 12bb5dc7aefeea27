// Interrupt and DMA-completion handlers, and the cache flush.
//
// The console ran these handlers at interrupt level; here they are plain
// calls on the main thread, made from an outer delivery loop and never nested
// inside one another: a handler that starts the next DMA transfer returns
// before that transfer's completion is handed out. A DMA completion is raised
// by the DMA controller (platform/dma) when a chain has been walked; it is
// delivered at once, or, while a test holds completions, at the vertical
// blank k blanks later (vblank.h delivers those before its blank hooks).
// Handlers run only for channels and causes that are enabled; a completion
// with no enabled handler is dropped.
//
// `FlushCache` does nothing: the host has no cache between the program and
// the DMA controller.
#pragma once

#include <cstdint>

using DmacHandler = int (*)(int channel);
using IntcHandler = int (*)(int cause);

constexpr int kDmaChannelCount = 10;
constexpr int kIntcCauseCount = 16;

// Adds a handler for a DMA channel's completion; `next` is accepted as given
// (handlers run in the order added). Returns an id above 0, or -1 when the
// channel is unknown or its table (4 handlers) is full.
int AddDmacHandler(int channel, DmacHandler handler, int next);
int RemoveDmacHandler(int channel, int id);
int EnableDmac(int channel);
int DisableDmac(int channel);

int AddIntcHandler(int cause, IntcHandler handler, int next);
int RemoveIntcHandler(int cause, int id);
int EnableIntc(int cause);
int DisableIntc(int cause);

void FlushCache(int mode);

// Platform side ---------------------------------------------------------

// A channel's chain is complete: its handlers run now (from the delivery
// loop) or, while completions are held, at the blank `hold` blanks ahead.
void kernelRaiseDmac(int channel);
// An interrupt cause (hardware timers): its handlers run from the delivery loop.
void kernelRaiseIntc(int cause);
// Runs the delivery loop unless it is already running further up the stack.
void kernelDeliverInterrupts();
// Called by the blank with the new blank count: held completions that are due move to the loop.
void kernelDeliverHeldInterrupts(uint64_t blankCount);
// Completions raised but not yet handed out.
uint32_t kernelPendingInterrupts();

// Test hook: each DMA completion raised from now on waits this many blanks (0: none).
void kernelHoldDmaCompletions(uint32_t blanks);
// Drops every handler, pending interrupt and hold (tests).
void kernelInterruptsReset();
