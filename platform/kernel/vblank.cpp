#include "platform/kernel/vblank.h"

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

void kernelVblankPump() {
  ++g_blanks;
  pcAdvance(kCyclesPerVblank);
  // A hook may remove itself; walk a snapshot.
  HookSlot snapshot[kMaxHooks];
  const int n = g_hookCount;
  for (int i = 0; i < n; ++i) snapshot[i] = g_hooks[i];
  for (int i = 0; i < n; ++i) snapshot[i].hook(snapshot[i].user);
}

uint64_t kernelVblankCount() { return g_blanks; }

void kernelChargeCycles(uint32_t cycles) { pcAdvance(cycles); }
