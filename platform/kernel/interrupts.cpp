/*
 * Queues simulated DMA and interrupt-cause events and runs their handlers on the caller's stack.
 * Raising an event appends it to one shared queue and tries delivery at once; held DMA completions
 * stay queued until kernelDeliverHeldInterrupts() reports a late enough blank. Handlers may raise
 * further events, which the delivery loop already running picks up.
 */
#include "platform/kernel/interrupts.h"

#include "platform/kernel/kernel_report.h"
#include "platform/kernel/vblank.h"

namespace {

constexpr int kHandlersPerSource = 4;
constexpr int kQueueCapacity = 64;

struct HandlerTable {
  int (*fn[kHandlersPerSource])(int);
  int id[kHandlersPerSource];
  int count;
  bool enabled;
};

HandlerTable g_dmac[kDmaChannelCount];
HandlerTable g_intc[kIntcCauseCount];
// Shared by both tables and not restarted by kernelInterruptsReset(), so an id from before a reset
// cannot remove a handler added later.
int g_nextId = 1;

struct Pending {
  bool dma;  // else an interrupt cause
  int source;
  uint64_t dueBlank;  // 0: deliverable now
};
Pending g_queue[kQueueCapacity];
int g_queued = 0;
uint32_t g_hold = 0;
uint64_t g_readyBlank = 0;  // blank count the queue has seen
bool g_delivering = false;

int addHandler(HandlerTable* tables, int count, int source, int (*fn)(int)) {
  if (source < 0 || source >= count || fn == nullptr) return -1;
  HandlerTable& t = tables[source];
  if (t.count == kHandlersPerSource) return -1;
  t.fn[t.count] = fn;
  t.id[t.count] = g_nextId++;
  ++t.count;
  return t.id[t.count - 1];
}

int removeHandler(HandlerTable* tables, int count, int source, int id) {
  if (source < 0 || source >= count) return -1;
  HandlerTable& t = tables[source];
  for (int i = 0; i < t.count; ++i) {
    if (t.id[i] != id) continue;
    // Closing the gap keeps the remaining handlers in the order they were added, which is the
    // order run() calls them.
    for (int j = i + 1; j < t.count; ++j) {
      t.fn[j - 1] = t.fn[j];
      t.id[j - 1] = t.id[j];
    }
    --t.count;
    return 0;
  }
  return -1;
}

int setEnabled(HandlerTable* tables, int count, int source, bool on) {
  if (source < 0 || source >= count) return -1;
  // The previous state is returned as 1 or 0, so a caller can restore it afterwards.
  const bool was = tables[source].enabled;
  tables[source].enabled = on;
  return was ? 1 : 0;
}

void enqueue(bool dma, int source, uint64_t dueBlank) {
  if (g_queued == kQueueCapacity) {
    kernelReport("kernel: interrupt queue full, %s %d dropped", dma ? "DMA channel" : "cause", source);
    return;
  }
  g_queue[g_queued++] = {dma, source, dueBlank};
}

void run(const Pending& p) {
  HandlerTable& t = p.dma ? g_dmac[p.source] : g_intc[p.source];
  // The enable flag is tested at delivery, not when the event is raised. An event for a disabled
  // source is used up here and does not return when the source is enabled.
  if (!t.enabled) return;
  // A handler may remove itself; walk a snapshot.
  int (*fns[kHandlersPerSource])(int);
  // A handler removed by an earlier one in this pass still runs, and one added during the pass
  // waits for the next event.
  const int n = t.count;
  for (int i = 0; i < n; ++i) fns[i] = t.fn[i];
  for (int i = 0; i < n; ++i) fns[i](p.source);
}

}  // namespace

int AddDmacHandler(int channel, DmacHandler handler, int) {
  return addHandler(g_dmac, kDmaChannelCount, channel, handler);
}
int RemoveDmacHandler(int channel, int id) { return removeHandler(g_dmac, kDmaChannelCount, channel, id); }
int EnableDmac(int channel) { return setEnabled(g_dmac, kDmaChannelCount, channel, true); }
int DisableDmac(int channel) { return setEnabled(g_dmac, kDmaChannelCount, channel, false); }

int AddIntcHandler(int cause, IntcHandler handler, int) { return addHandler(g_intc, kIntcCauseCount, cause, handler); }
int RemoveIntcHandler(int cause, int id) { return removeHandler(g_intc, kIntcCauseCount, cause, id); }
int EnableIntc(int cause) { return setEnabled(g_intc, kIntcCauseCount, cause, true); }
int DisableIntc(int cause) { return setEnabled(g_intc, kIntcCauseCount, cause, false); }

void FlushCache(int) {}

void kernelRaiseDmac(int channel) {
  if (channel < 0 || channel >= kDmaChannelCount) return;
  // With a hold of 2, a completion raised at blank 10 is due at blank 12. Without a hold, 0 makes
  // it due at once.
  enqueue(true, channel, g_hold == 0 ? 0 : kernelVblankCount() + g_hold);
  kernelDeliverInterrupts();
}

void kernelRaiseIntc(int cause) {
  if (cause < 0 || cause >= kIntcCauseCount) return;
  // Causes are not subject to the hold, so one can overtake a DMA completion that was raised
  // earlier and is still waiting.
  enqueue(false, cause, 0);
  kernelDeliverInterrupts();
}

void kernelDeliverInterrupts() {
  // A raise from inside a handler only queues its event and returns here, so handlers do not nest.
  if (g_delivering) return;
  g_delivering = true;
  // First in, first out among those that are due; a handler may raise more.
  for (;;) {
    int i = 0;
    while (i < g_queued && g_queue[i].dueBlank > g_readyBlank) ++i;
    if (i == g_queued) break;
    // The entry is copied and removed before its handlers run, because they may append to the
    // queue. The scan then restarts at the front, so the oldest due event goes next.
    const Pending p = g_queue[i];
    for (int j = i + 1; j < g_queued; ++j) g_queue[j - 1] = g_queue[j];
    --g_queued;
    run(p);
  }
  g_delivering = false;
}

void kernelDeliverHeldInterrupts(uint64_t blankCount) {
  g_readyBlank = blankCount;
  kernelDeliverInterrupts();
}

// Includes completions still being held, not just those ready to run.
uint32_t kernelPendingInterrupts() { return static_cast<uint32_t>(g_queued); }

void kernelHoldDmaCompletions(uint32_t blanks) {
  // Applies to later raises only; completions already queued keep the blank they were given.
  g_hold = blanks;
  g_readyBlank = kernelVblankCount();
}

void kernelInterruptsReset() {
  for (HandlerTable& t : g_dmac) t = {};
  for (HandlerTable& t : g_intc) t = {};
  g_queued = 0;
  g_hold = 0;
  g_readyBlank = kernelVblankCount();
  g_delivering = false;
}
