/*
 * Collects DMA chains in a build list and plays that list back one transfer at a time.
 * ovDmaExecuteTasks swaps the two lists and starts the first task; from there ovDmaVif1IntHandler
 * advances currentId at a completion and starts the next task, until the list is marked complete.
 * The handler works on ovDmaExecute, so producers append to ovDmaBuild undisturbed.
 * ovDmaHardwareInit has to run first, because it sets the list pointers, the channel handles and
 * the handlers.
 */
#include "engine/frame/dma_queue.h"

#include <cstring>

#include "engine/base/clock.h"
#include "engine/base/device_table.h"
#include "engine/frame/draw_tag.h"
#include "platform/libgraph/libdev.h"
#include "platform/kernel/interrupts.h"
#include "platform/vu/vif.h"

_ov_dma_tasks ovDmaTaskArray[2];
_ov_dma_tasks* ovDmaBuild = nullptr;
_ov_dma_tasks* ovDmaExecute = nullptr;
sceDmaChan* ovDmaChannels[10];
sceDmaChan* VIF0_DMA = nullptr;
sceDmaChan* VIF1_DMA = nullptr;
sceDmaChan* GIF_DMA = nullptr;
int ovDmaVif1IntHandlerID = 0;
uint64_t ovDmaBeginCycles = 0, ovDmaEndCycles = 0, ovDmaNumCycles = 0;

namespace {
// The build list refused a task this frame (one line a frame).
bool g_refusedThisFrame = false;
// Ids for channels 1 and 2, kept apart because ovDmaVif1IntHandlerID ends up holding the one for
// channel 2.
int g_handlerIds[2] = {0, 0};
}  // namespace

int ovDmaAddDmaTask(uint32_t dmaAdr, int32_t channel, uint32_t chcr) {
  _ov_dma_tasks* list = ovDmaBuild;
  if (list == nullptr) return 0;
  if (list->numTasks >= kOvDmaMaxTasks) {
    if (!g_refusedThisFrame) {
      x_printf("ovDmaAddDmaTask: more than %d DMA tasks in one frame; task refused\n", kOvDmaMaxTasks);
      g_refusedThisFrame = true;
    }
    return 0;
  }
  _ov_dma_task& t = list->dma[list->numTasks];
  t.dmaAdr = dmaAdr;
  t.chcr = chcr;
  t.channel = channel;
  ovDrawTagNoteTask(list, list->numTasks);
  ++list->numTasks;
  return 1;
}

int ovDmaSendVuMicroCode(uint32_t dmaAdr) { return ovDmaAddDmaTask(dmaAdr, 1, 1); }

void ovDmaExecuteTasks() {
  // The state is set before the first transfer starts, because the completion handler depends on
  // it. Nothing here waits: the list that ran last must already be complete, as it is emptied
  // below for reuse.
  ovDmaBuild->currentId = 0;
  ovDmaBuild->status = kOvDmaRunning;
  _ov_dma_tasks* ran = ovDmaExecute;
  ovDmaExecute = ovDmaBuild;
  ovDmaBuild = ran;
  // Writes the data cache back so that the DMA controller reads the chains as the CPU built them.
  FlushCache(0);
  _ov_dma_tasks* list = ovDmaExecute;
  ovDrawTagBeginPicture();
  if (list->numTasks > 0) {
    ovDmaBeginCycles = ovClockGetCycles();
    list->lastDmaAdr = list->dma[0].dmaAdr;
    ovDmaStartDmaTransfer(&list->dma[0], list->dma[0].channel);
  } else {
    // An empty list raises no completion interrupt, so it is completed here with a time of 0.
    ovDmaBeginCycles = ovClockGetCycles();
    ovDmaNumCycles = 0;
    list->status = kOvDmaComplete;
  }
  ovDmaBuild->prevNumTasks = ovDmaBuild->numTasks;
  ovDmaBuild->numTasks = 0;
  ovDmaBuild->status = kOvDmaIdle;
  g_refusedThisFrame = false;
}

int ovDmaTasksAreComplete() { return ovDmaExecute != nullptr && ovDmaExecute->status == kOvDmaComplete; }

float ovDmaGetTime() { return static_cast<float>(ovDmaNumCycles) / ovClockGetCPUClockSpeed(); }

void ovDmaStartDmaTransfer(_ov_dma_task* task, int32_t channel) {
  sceDmaChan* chan = channel >= 0 && channel < 10 ? ovDmaChannels[channel] : nullptr;
  if (chan == nullptr) return;
  chan->chcr &= ~kDmaChcrTie;
  (void)dmaReadStat();
  gifWriteMode(gifReadMode() | 4u);  // IMT: intermittent mode
  if (channel == 1) {
    // TTE passes the upper half of a DMA tag on to VIF1, where it can hold VIF codes; the GIF
    // would take it for data.
    chan->chcr |= kDmaChcrTte;
  } else if (channel == 2) {
    chan->chcr &= ~kDmaChcrTte;
    vif1WriteFbrst(8);  // STC: cancel a VIF1 stall before PATH3 runs
  }
  // Both channels interrupt on completion: set a mask bit that is clear (writing toggles it).
  if ((dmaReadStat() & (1u << 18)) == 0) dmaWriteStat(0x40004);
  // 0x20002 is mask bit 17 plus status bit 1; writing a one to the status bit clears an old
  // pending completion.
  if ((dmaReadStat() & (1u << 17)) == 0) dmaWriteStat(0x20002);
  // The index exists just for tasks inside the execute list; a task from elsewhere is sent without
  // a record.
  if (ovDmaExecute != nullptr && task >= ovDmaExecute->dma && task < ovDmaExecute->dma + kOvDmaMaxTasks)
    ovDrawTagStartTask(ovDmaExecute, static_cast<int32_t>(task - ovDmaExecute->dma));
  sceDmaSend(chan, task->dmaAdr);
}

int ovDmaVif1IntHandler(int) {
  _ov_dma_tasks* list = ovDmaExecute;
  if (list == nullptr) return 1;
  if (list->status == kOvDmaRunning) {
    list->currentId += 1;
    // With 3 tasks the third completion raises currentId from 2 to 3, which ends the list.
    if (list->currentId >= list->numTasks) {
      ovDmaEndCycles = ovClockGetCycles();
      ovDmaNumCycles = ovDmaEndCycles - ovDmaBeginCycles;
      list->status = kOvDmaComplete;
    } else {
      _ov_dma_task* task = &list->dma[list->currentId];
      list->lastDmaAdr = task->dmaAdr;
      ovDmaStartDmaTransfer(task, task->channel);
    }
  }
  return 1;
}

void ovDmaHardwareInit() {
  sceDevVif0Reset();
  sceDevVu0Reset();
  // A second start-up replaces the handlers of the first instead of adding to them.
  if (g_handlerIds[0] > 0) RemoveDmacHandler(1, g_handlerIds[0]);
  if (g_handlerIds[1] > 0) RemoveDmacHandler(2, g_handlerIds[1]);
  for (int channel = 0; channel < 10; ++channel) {
    ovDmaChannels[channel] = sceDmaGetChan(channel);
    if (channel == 1) {
      ovDmaVif1IntHandlerID = AddDmacHandler(1, ovDmaVif1IntHandler, ovDmaVif1IntHandlerID);
      g_handlerIds[0] = ovDmaVif1IntHandlerID;
      EnableDmac(1);
    } else if (channel == 2) {
      ovDmaVif1IntHandlerID = AddDmacHandler(2, ovDmaVif1IntHandler, -1);
      g_handlerIds[1] = ovDmaVif1IntHandlerID;
      EnableDmac(2);
    }
  }
  VIF0_DMA = sceDmaGetChan(0);
  VIF1_DMA = sceDmaGetChan(1);
  GIF_DMA = sceDmaGetChan(2);
  std::memset(ovDmaTaskArray, 0, sizeof ovDmaTaskArray);
  ovDmaBuild = &ovDmaTaskArray[0];
  ovDmaExecute = &ovDmaTaskArray[1];
  // Lets ovDmaTasksAreComplete answer 1 before a first list has run.
  ovDmaExecute->status = kOvDmaComplete;
  g_refusedThisFrame = false;
}
