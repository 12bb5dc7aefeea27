#include "platform/kernel/vblank.h"

#include "platform/host/frame_pacer.h"
#include "platform/host/host_backend.h"
#include "platform/kernel/interrupts.h"
#include "platform/kernel/perf_counter.h"

namespace {
struct HookSlot {
  VblankHook hook;
  void* user;
};
constexpr int kMaxHooks = 16;
HookSlot g_hooks[kMaxHooks];
int g_hookCount = 0;
uint64_t g_blanks = 0;
uint64_t g_now = 0;                         // cycles since start
uint64_t g_nextBlankAt = kCyclesPerVblank;  // cycle time of the next blank
FramePacer g_pacer;  // no clock: headless, as fast as the host allows
bool g_alternate = false;
uint32_t g_field = 1;

void advance(uint64_t cycles) {
  g_now += cycles;
  // The counters are 32 bits wide; feed them in pieces that cannot overflow the argument.
  while (cycles > 0) {
    const uint32_t step = cycles > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(cycles);
    pcAdvance(step);
    cycles -= step;
  }
}

void deliverBlank() {
  // A wait point: a windowed run waits for the blank's wall-clock time, then reads its events.
  framePacerWait(&g_pacer);
  hostWaitPoint();
  ++g_blanks;
  g_nextBlankAt += kCyclesPerVblank;
  g_field = g_alternate ? g_field ^ 1u : 1u;
  kernelDeliverHeldInterrupts(g_blanks);
  // A hook may remove itself; walk a snapshot.
  HookSlot snapshot[kMaxHooks];
  const int n = g_hookCount;
  for (int i = 0; i < n; ++i) snapshot[i] = g_hooks[i];
  for (int i = 0; i < n; ++i) snapshot[i].hook(snapshot[i].user);
}

uint32_t deliverDue() {
  uint32_t delivered = 0;
  while (g_now >= g_nextBlankAt) {
    deliverBlank();
    ++delivered;
  }
  return delivered;
}

void waitForNext() {
  advance(g_nextBlankAt - g_now);
  deliverBlank();
}
}  // namespace

bool kernelVblankAddHook(VblankHook hook, void* user) {
  if (hook == nullptr || g_hookCount == kMaxHooks) return false;
  g_hooks[g_hookCount++] = {hook, user};
  return true;
}

void kernelVblankRemoveHook(VblankHook hook, void* user) {
  for (int i = 0; i < g_hookCount; ++i) {
    if (g_hooks[i].hook == hook && g_hooks[i].user == user) {
      for (int j = i + 1; j < g_hookCount; ++j) g_hooks[j - 1] = g_hooks[j];
      --g_hookCount;
      return;
    }
  }
}

uint32_t kernelVblankPump() {
  const uint32_t due = deliverDue();
  if (due > 0) return due;
  waitForNext();
  return 1;
}

void kernelWaitNextVblank() {
  deliverDue();
  waitForNext();
}

uint64_t kernelVblankCount() { return g_blanks; }

void kernelChargeCycles(uint32_t cycles) { advance(cycles); }

uint64_t kernelNow() { return g_now; }


void kernelVblankSetPacingClock(HostClock* clock) { framePacerStart(&g_pacer, clock); }

uint64_t kernelVblankPacingRestarts() { return g_pacer.restarts; }

uint64_t kernelVblankPacedNs() { return static_cast<uint64_t>(g_pacer.held * 1e9); }

uint64_t kernelVblankPaceNs() { return g_pacer.clock != nullptr ? static_cast<uint64_t>(kHostBlankSeconds * 1e9) : 0; }

uint32_t kernelVblankField() { return g_field; }

void kernelVblankAlternateField(bool on) {
  g_alternate = on;
  if (on) g_field = 1;  // the next blank reports 0
}
