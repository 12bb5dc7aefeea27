// The screen stack: links with a history that can be walked back, overlays,
// popping, and the screens' parameter blocks.
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "platform/kernel/bus.h"
#include "ui/display_list.h"
#include "ui/resource.h"
#include "ui/screen_manager.h"
#include "ui/screen_manager_internal.h"

namespace {

uint32_t paramWord(const uint8_t* params) {
  uint32_t w = 0;
  std::memcpy(&w, params, sizeof w);
  return w;
}

void setProc(SmStackEntry& entry) {
  _sm_link_block* links = smLinks(entry.node);
  if (links == nullptr) return;
  links->proc = Smos->finder != nullptr ? SM_ProcIndex(Smos->finder(entry.id)) : 0;
}

_smdlhdr* savedFocusOf(_smdlhdr* node) {
  const _sm_link_block* links = smLinks(node);
  return links != nullptr ? smNode(links->savedFocus) : nullptr;
}

void fill(SmStackEntry& entry, _smdlhdr* node, int32_t id) {
  entry.node = node;
  entry.id = id;
  entry.focus = savedFocusOf(node);
}

int32_t paramArg(SmStackEntry& entry) { return static_cast<int32_t>(busAddr(entry.params)); }

// A screen that is entered hears CREATE, then INITIALUPDATE; false when a handler shut the system down on the way.
bool createAndInitialUpdate() {
  InterSystemMessage(false, SM_MSG_CREATE, 0, 0, 0);
  if (Smos == nullptr) return false;
  InterSystemMessage(false, SM_MSG_INITIALUPDATE, 0, 0, 0);
  return Smos != nullptr;
}

// A new entry above the top for the screen `node`, remembering the screen it leaves.
SmStackEntry& pushEntry(_smdlhdr* node, int32_t id) {
  Smos->prevScreen = SM_GetCurScreen();
  Smos->top += 1;
  Smos->generation += 1;
  SmStackEntry& entry = Smos->stack[Smos->top];
  fill(entry, node, id);
  return entry;
}

// Re-enters the top entry, a screen in the history already loaded as `node`.
void reenter(_smdlhdr* node, int32_t id) {
  SmStackEntry& entry = Smos->stack[Smos->top];
  fill(entry, node, id);
  setProc(entry);
  if (!createAndInitialUpdate()) return;
  std::memset(entry.params + 16, 0, 8);
  InterSystemMessage(false, SM_MSG_RETURN, paramArg(entry), 0, 0);
  if (Smos == nullptr) return;
  SM_StreamFlush(entry.params);
}

// The index of the entry holding `id`, searched from the bottom; -1 when none.
int32_t findEntry(int32_t id) {
  for (int32_t i = 0; i <= Smos->top; ++i)
    if (Smos->stack[i].id == id) return i;
  return -1;
}

}  // namespace

void SM_StreamFlush(void* parameterBlock) {
  if (parameterBlock == nullptr) return;
  auto* block = static_cast<uint8_t*>(parameterBlock);
  const uint32_t buffer = paramWord(block);
  if (buffer != 0) x_free(busPtr(buffer));
  std::memset(block, 0, 4);
  std::memset(block + 8, 0, kSmParamBytes - 8);
}

void SM_ScreenLink(int32_t id) {
  if (Smos == nullptr) return;
  if (!SM_IsValidScreen(id)) {
    x_printf("SM_ScreenLink: %d is not a screen of the open resource\n", id);
    return;
  }
  const int32_t existing = findEntry(id);
  if (existing < 0 && Smos->top + 1 >= Smos->maxScreens) {
    x_printf("SM_ScreenLink: the stack holds %d screens already; %d not linked\n", Smos->maxScreens, id);
    return;
  }
  const bool wasVisible = existing >= 0 && existing >= Smos->base && Smos->stack[existing].node != nullptr;
  _smdlhdr* node = nullptr;
  if (!wasVisible) {
    SM_LoadScreen(id);
    node = SM_GetScreen(id);
    if (node == nullptr) {
      x_printf("SM_ScreenLink: screen %d cannot be loaded\n", id);
      return;
    }
  }

  // 1. The focus the current screen is left with comes back with it.
  SmStackEntry* top = smTopEntry();
  if (Smos->rememberFocus && top != nullptr && top->node != nullptr) {
    if (_sm_link_block* links = smLinks(top->node)) links->savedFocus = busAddr(top->focus);
  }

  bool restoreFocus = true;
  if (existing >= 0) {
    // 2. Back to a screen in the stack: everything above it goes.
    const int32_t current = SM_GetCurScreen();
    while (Smos != nullptr && Smos->top >= 0 && Smos->stack[Smos->top].id != id) {
      Smos->destroyOnPop = 1;
      SM_PopScreen();
    }
    if (Smos == nullptr || Smos->top < 0) return;
    Smos->prevScreen = current;
    smEmptyCache();
    if (wasVisible) {
      InterSystemMessage(false, SM_MSG_INITIALUPDATE, 0, 0, 0);
      if (Smos == nullptr) return;
      Smos->destroyOnPop = 1;
      restoreFocus = false;
    } else {
      const int32_t top0 = Smos->top;
      reenter(node, id);
      if (Smos == nullptr) return;
      // An overlay brings back the screens under it.
      _smdlhdr* entered = node;
      while (Smos->top > 0 && (entered->Flags & kSmOverlay)) {
        Smos->top -= 1;
        Smos->base = Smos->top;
        SmStackEntry& below = Smos->stack[Smos->top];
        SM_LoadScreen(below.id);
        entered = SM_GetScreen(below.id);
        if (entered == nullptr) {
          x_printf("SM_ScreenLink: screen %d under an overlay cannot be loaded\n", below.id);
          Smos->base += 1;
          break;
        }
        reenter(entered, below.id);
        if (Smos == nullptr) return;
      }
      Smos->top = top0;
      Smos->destroyOnPop = 1;
    }
  } else if (node->Flags & kSmOverlay) {
    // 3. A new overlay: the screens under it stay visible.
    if (top != nullptr && top->focus != nullptr) SM_SendMessage(top->focus->ID, SM_MSG_KILLFOCUS, 0, 0, 0);
    if (Smos == nullptr) return;
    SmStackEntry& entry = pushEntry(node, id);
    SM_StreamFlush(entry.params);
    setProc(entry);
    smEmptyCache();
    if (!createAndInitialUpdate()) return;
    Smos->destroyOnPop = 1;
  } else {
    // 4. A new screen replaces the visible ones, which stay as history.
    InterSystemMessage(true, SM_MSG_LEAVE, 0, 0, 0);
    if (Smos == nullptr) return;
    InterSystemMessage(true, SM_MSG_DESTROY, id, 0, 0);
    if (Smos == nullptr) return;
    for (int32_t i = Smos->top; i >= 0 && i >= Smos->base; --i) {
      SmStackEntry& e = Smos->stack[i];
      if (e.node != nullptr) SM_ReleaseScreen(e.id);
      e.node = nullptr;
      e.focus = nullptr;
    }
    Smos->base = Smos->top;
    SmStackEntry& entry = pushEntry(node, id);
    Smos->base = Smos->top;
    setProc(entry);
    smEmptyCache();
    if (!createAndInitialUpdate()) return;
    if (SM_GetCurScreen() != id) {
      smEmptyCache();
      return;
    }
    Smos->destroyOnPop = 1;
  }

  // 5. Focus, then a first sync.
  top = smTopEntry();
  if (top == nullptr) return;
  if (restoreFocus) top->focus = savedFocusOf(top->node);
  if (top->focus != nullptr) SM_SendMessage(top->focus->ID, SM_MSG_SETFOCUS, 0, 0, 0);
  if (Smos == nullptr) return;
  InterSystemMessage(false, SM_MSG_SYNC, 0, 0, 0);
}

void SM_PopScreen() {
  if (Smos == nullptr || Smos->top < 0) return;
  SmStackEntry& entry = Smos->stack[Smos->top];
  if (entry.node != nullptr) {
    if (Smos->destroyOnPop) {
      if (entry.focus != nullptr) SM_SendMessage(entry.focus->ID, SM_MSG_KILLFOCUS, 0, 0, 0);
      if (Smos == nullptr) return;
      InterSystemMessage(false, SM_MSG_DESTROY, SM_GetPrevScreen(0), 0, 0);
      if (Smos == nullptr) return;
      Smos->destroyOnPop = 0;
    }
    SM_ReleaseScreen(entry.id);
  }
  // A screen popped from the history still owns its block's buffer.
  SM_StreamFlush(entry.params);
  std::memset(static_cast<void*>(&entry), 0, sizeof entry);
  Smos->top -= 1;
  Smos->generation += 1;
  if (Smos->base > Smos->top) Smos->base = Smos->top;
}

void SM_GoBack() {
  if (Smos != nullptr && Smos->top > 0) SM_ScreenLink(SM_GetPrevScreen(0));
}
