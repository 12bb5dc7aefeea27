// The DMA task queue: everything the engine sends to the graphics hardware.
//
// A producer builds a DMA chain in memory that stays untouched until the next
// frame's DMA work has completed (the per-frame buffers' parity guarantees
// it), and appends it as a task: the chain's first tag, its channel (1 VIF1,
// 2 GIF) and a CHCR value kept with it. The tasks appended during frame N run
// strictly one after another, in append order whatever their channel, when
// frame N + 1 begins (ovDmaExecuteTasks, from the frame pacing): the first is
// started there and the completion handler starts each next one. Two lists
// alternate: one collects, the other runs.
//
// On this platform DMA is synchronous, so the whole list has run when
// ovDmaExecuteTasks returns and its DMA time is 0, unless a test holds the
// completions (platform/kernel/interrupts.h). A frame holds at most 4096
// tasks; further ones are refused with one printed line per frame.
#pragma once

#include <cstdint>

#include "platform/dma/dma.h"

struct _ov_dma_task {
  uint32_t startTime;  // not filled
  uint32_t endTime;    // not filled
  uint32_t dmaAdr;     // first tag of the chain (quadword-aligned, ends with an end tag)
  uint32_t id;         // not filled
  uint32_t chcr;       // as the producer gave it
  int32_t channel;     // 1 VIF1, 2 GIF
};

constexpr int kOvDmaMaxTasks = 4096;

// Task list states.
constexpr int32_t kOvDmaIdle = 0, kOvDmaRunning = 1, kOvDmaComplete = 2;

struct _ov_dma_tasks {
  _ov_dma_task dma[kOvDmaMaxTasks];
  int32_t numTasks;
  int32_t prevNumTasks;  // task count of its last execution
  int32_t currentId;     // index of the running task
  int32_t status;
  uint32_t lastDmaAdr;  // chain of the task last started
};

extern _ov_dma_tasks ovDmaTaskArray[2];
extern _ov_dma_tasks* ovDmaBuild;
extern _ov_dma_tasks* ovDmaExecute;
extern sceDmaChan* ovDmaChannels[10];
extern sceDmaChan* VIF0_DMA;
extern sceDmaChan* VIF1_DMA;
extern sceDmaChan* GIF_DMA;
extern int ovDmaVif1IntHandlerID;
extern uint64_t ovDmaBeginCycles, ovDmaEndCycles, ovDmaNumCycles;

// Appends a task to the build list; 1, or 0 when the frame's 4096 are used.
int ovDmaAddDmaTask(uint32_t dmaAdr, int32_t channel, uint32_t chcr);
// A VU1 program packet: channel 1, chcr 1. Returns what ovDmaAddDmaTask returned.
int ovDmaSendVuMicroCode(uint32_t dmaAdr);
// Starts the list built during the previous frame; once a frame, from the frame begin.
void ovDmaExecuteTasks();
int ovDmaTasksAreComplete();
// Seconds of the last list's DMA work.
float ovDmaGetTime();
void ovDmaStartDmaTransfer(_ov_dma_task* task, int32_t channel);
// The completion handler of channels 1 and 2; returns 1.
int ovDmaVif1IntHandler(int channel);
// Start-up: VU0/VIF0 reset, channel handles and handlers, both lists empty, the execute list complete.
void ovDmaHardwareInit();
