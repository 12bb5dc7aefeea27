// The screen manager's state: start-up and shut-down, the procedure table,
// control types, the control cache and the focus.
#include "ui/screen_manager.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "platform/kernel/bus.h"
#include "ui/button.h"
#include "ui/display_list.h"
#include "ui/draw2d.h"
#include "ui/input.h"
#include "ui/listbox.h"
#include "ui/resource.h"
#include "ui/screen_manager_internal.h"

// Keeps the screen manager's state and serves the lookups on it: message maps, procedures, control
// types, stack entries, controls by ID and the focus. SM_InitSystem starts the modules, fills one
// record and only then publishes it through Smos; SM_KillSystem takes it down again. While Smos is
// null, queries give a neutral answer and changes are ignored. The procedure table lies outside
// the record and outlasts it. Focus changes go out as messages, whose handlers may change the
// stack before the call returns.
_smos* Smos = nullptr;

namespace {

SmMsgProc g_procs[kSmProcedures];  // for the whole run: nodes keep indices into it
int g_procCount = 0;

// Free rows hold -1, so the second test keeps a lookup of -1 from returning a free row as if it
// were registered.
SmControlType* typeRow(int32_t type) {
  if (Smos == nullptr) return nullptr;
  for (SmControlType& t : Smos->types)
    if (t.type == type && t.type >= 0) return &t;
  return nullptr;
}

void* heapZeroed(uint32_t bytes, const char* name) {
  void* p = x_fn_malloc(static_cast<int>(bytes), name, 0);
  if (p != nullptr) std::memset(p, 0, bytes);
  return p;
}

}  // namespace

// Whatever falls outside the listed ranges counts as input, including 0x2000 to 0x3fff: SM_MSG_UP
// (5) is Input, SM_MSG_LEAVE (0xe01) is System.
SmMsgClass smMsgClass(int32_t msg) {
  if (msg >= 0xe00 && msg <= 0xfff) return SmMsgClass::System;
  if ((msg >= 0x1000 && msg <= 0x1fff) || (msg >= 0x4000 && msg <= 0x7fff)) return SmMsgClass::Application;
  return SmMsgClass::Input;
}

int32_t smRunTimeMs() { return static_cast<int32_t>(ENG_GetRunTime() * 1000.0f); }

int32_t SM_RunMessageMap(const _sm_msgmapstruct* map, _smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  if (map == nullptr || node == nullptr) return 0;
  // The first match wins, so a row for one control must stand before a kSmAnyControl row with the
  // same Msg. A null Callback ends the map wherever it stands.
  for (const _sm_msgmapstruct* row = map; row->Callback != nullptr; ++row)
    if (row->Msg == msg && (row->Control == node->ID || row->Control == kSmAnyControl))
      return row->Callback(node, msg, p1, p2, p3);
  return 0;
}

// --- Start and stop ---

bool SM_IsUp() { return Smos != nullptr; }

void SM_InitSystem(int32_t maxScreens, SmScreenFinder finder) {
  // A second start changes nothing: the running stack, finder and callback stay.
  if (Smos != nullptr) {
    x_printf("SM_InitSystem: the screen manager is already up\n");
    return;
  }
  if (maxScreens < 1) {
    x_printf("SM_InitSystem: %d screens is no stack\n", maxScreens);
    return;
  }
  uint16_t width = 640, height = 448;
  ENG_GetResolution(&width, &height);
  SM_InitResourceModule();
  SM_InitDListModule(width, height);
  SM_InitTranslatorModule();
  SM_InitInputModule();

  auto* s = static_cast<_smos*>(heapZeroed(sizeof(_smos), "Smos"));
  auto* stack =
      static_cast<SmStackEntry*>(heapZeroed(uint32_t(sizeof(SmStackEntry)) * uint32_t(maxScreens), "SM stack"));
  auto* cache = static_cast<SmCacheRow*>(heapZeroed(sizeof(SmCacheRow) * kSmCacheRows, "SM control cache"));
  // All three blocks are needed. If one is missing, the others are freed, the modules started
  // above are stopped and Smos stays null, so a later call can start afresh.
  if (s == nullptr || stack == nullptr || cache == nullptr) {
    x_printf("SM_InitSystem: no memory for the screen manager\n");
    x_free(s);
    x_free(stack);
    x_free(cache);
    SM_KillTranslatorModule();
    SM_KillDListModule();
    SM_KillResourceModule();
    SM_KillInputModule();
    return;
  }
  s->callback = nullptr;
  // -1 is the empty stack; the zero left by the allocation would name entry 0 as the top.
  s->top = -1;
  s->base = -1;
  s->stack = stack;
  s->finder = finder;
  s->threshold = 64;
  s->sensitivity = 16;
  s->maxScreens = maxScreens;
  // Zeroed rows would look taken by type 0, so each is marked free with -1.
  for (SmControlType& t : s->types) t = {-1, nullptr, nullptr, 0};
  s->lastSync = smRunTimeMs();
  s->prevScreen = -1;
  s->cache = cache;
  s->rememberFocus = 1;
  // Any value from 0 up names a screen, so -1 has to be written for "none forced".
  s->forcedScreen = -1;
  s->displayWidth = width;
  s->displayHeight = height;
  s->lastRender = -1;
  // Must come before the registrations below, since SM_RegisterSMP does nothing while Smos is
  // null.
  Smos = s;
  SM_RegisterSMP(kSmButton, SMB_ButtonProc, SMB_RenderButton, 1);
  SM_RegisterSMP(kSmListBox, SMLB_ListboxProc, SMLB_RenderListbox, 1);
}

void SM_KillSystem() {
  if (Smos == nullptr) return;
  // Read once, so the loop's lower bound stays the same whatever the pops do to the record.
  const int32_t base = Smos->base;
  while (Smos->top >= 0 && Smos->top >= base) {
    // Set again before each pop, so the loop does not rely on the flag surviving SM_PopScreen. The
    // loop ends only because each pop lowers top.
    Smos->destroyOnPop = 1;
    SM_PopScreen();
  }
  // Screens in the history still own their parameter blocks' buffers.
  for (int32_t i = 0; i < Smos->maxScreens; ++i) SM_StreamFlush(Smos->stack[i].params);
  // Sent while Smos is still set, so the application can still query the manager, though the
  // screens from base up are already popped.
  if (Smos->callback != nullptr) Smos->callback(SM_MSG_SHUTDOWN, 0, 0, 0);
  _smos* s = Smos;
  // Cleared before the memory goes, so that anything called from here on finds the manager down
  // instead of a freed record.
  Smos = nullptr;
  x_free(s->cache);
  x_free(s->stack);
  x_free(s);
  SM_KillTranslatorModule();
  SM_KillDListModule();
  SM_KillResourceModule();
  SM_KillInputModule();
}

void SM_RegisterSMOSCallback(SmAppCallback callback) {
  if (Smos == nullptr) return;
  Smos->callback = callback;
  // The new callback hears SM_MSG_REGISTER at once, before this returns; passing null just removes
  // the old one.
  if (callback != nullptr) callback(SM_MSG_REGISTER, 0, 0, 0);
}

// --- Procedure table ---

uint32_t SM_ProcIndex(SmMsgProc proc) {
  if (proc == nullptr) return 0;
  // A known procedure gets its old index back. Indices are slot + 1, which leaves 0 for "none",
  // and entries are only ever appended, so an index stored in a node keeps its meaning.
  for (int i = 0; i < g_procCount; ++i)
    if (g_procs[i] == proc) return uint32_t(i + 1);
  if (g_procCount == kSmProcedures) {
    x_printf("SM_ProcIndex: the procedure table holds %d procedures already\n", kSmProcedures);
    return 0;
  }
  g_procs[g_procCount++] = proc;
  return uint32_t(g_procCount);
}

SmMsgProc SM_ProcAt(uint32_t index) {
  // Index 1 reads slot 0. Index 0 and anything above the count give null, so a bad index in a node
  // cannot read past the filled slots.
  return index >= 1 && index <= uint32_t(g_procCount) ? g_procs[index - 1] : nullptr;
}

SmMsgProc smNodeProc(_smdlhdr* node) {
  const _sm_link_block* links = smLinks(node);
  return links != nullptr ? SM_ProcAt(links->proc) : nullptr;
}

// --- Control types ---

void SM_RegisterSMP(int32_t type, SmMsgProc proc, SmRenderFn render, int32_t flags) {
  if (Smos == nullptr) return;
  // A type already registered is overwritten in its own row, so it never takes up two.
  SmControlType* row = typeRow(type);
  // A null procedure unregisters the type and frees its row for another one.
  if (proc == nullptr) {
    if (row != nullptr) *row = {-1, nullptr, nullptr, 0};
    return;
  }
  if (row == nullptr) {
    for (SmControlType& t : Smos->types) {
      if (t.type < 0) {
        row = &t;
        break;
      }
    }
  }
  if (row == nullptr) {
    x_printf("SM_RegisterSMP: no room for control type %d: %d types are registered\n", type, kSmControlTypes);
    return;
  }
  *row = {type, proc, render, flags};
}

SmMsgProc SM_GetSMPCallback(int32_t type) {
  const SmControlType* row = typeRow(type);
  return row != nullptr ? row->proc : nullptr;
}

int32_t SM_GetSMPFlags(int32_t type) {
  const SmControlType* row = typeRow(type);
  return row != nullptr ? row->flags : 0;
}

int32_t SM_RenderSMP(_smdlhdr* node, const _sm_dldc* dc) {
  if (node == nullptr || dc == nullptr) return 0;
  const SmControlType* row = typeRow(node->Type);
  if (row == nullptr || row->render == nullptr) return 0;
  // The context is passed by value: what a control does to its copy does not reach the caller or
  // the next node.
  row->render(node, *dc);
  return 1;
}

// --- Stack queries ---

SmStackEntry* smTopEntry() { return Smos != nullptr && Smos->top >= 0 ? &Smos->stack[Smos->top] : nullptr; }

SmStackEntry* smCurrentEntry() {
  if (Smos == nullptr || Smos->top < 0) return nullptr;
  if (Smos->forcedScreen < 0) return &Smos->stack[Smos->top];
  // Searches from the top down and stops at base, so history below base is not matched. The test
  // against 0 is needed as base can be -1. A forced screen that is not found gives null, though
  // SM_GetCurScreen still returns its ID.
  for (int32_t i = Smos->top; i >= 0 && i >= Smos->base; --i)
    if (Smos->stack[i].id == Smos->forcedScreen) return &Smos->stack[i];
  return nullptr;
}

int32_t SM_GetCurScreen() {
  if (Smos == nullptr) return -1;
  if (Smos->forcedScreen >= 0) return Smos->forcedScreen;
  return Smos->top >= 0 ? Smos->stack[Smos->top].id : -1;
}

// n counts back from the screen under the top: with top 3, n = 0 reads entry 2, n = 2 reads entry
// 0 and n = 3 gives -1. Base is not considered, so the walk reaches into the history.
int32_t SM_GetPrevScreen(int32_t n) {
  if (Smos == nullptr || n < 0) return -1;
  const int32_t at = Smos->top - (n + 1);
  return at >= 0 ? Smos->stack[at].id : -1;
}

// Looks at the top screen even while another one is forced, unlike SM_FindControlByID.
int32_t SM_GetSelectedControl() {
  const SmStackEntry* top = smTopEntry();
  return top != nullptr && top->focus != nullptr ? top->focus->ID : -1;
}

int32_t SM_GetCtlSaved() { return Smos != nullptr ? Smos->rememberFocus : 0; }

void SM_SetJoystickThreshold(int32_t value) {
  if (Smos != nullptr) Smos->threshold = value;
}
int32_t SM_GetJoystickThreshold() { return Smos != nullptr ? Smos->threshold : 0; }
int32_t SM_GetJoystickSensitivity() { return Smos != nullptr ? Smos->sensitivity : 0; }

// --- Control cache ---

void smEmptyCache() {
  // Resetting the count is enough, as rows past it are not read.
  if (Smos != nullptr) Smos->cacheRows = 0;
}

_smdlhdr* SM_FindControlByID(int32_t id) {
  const SmStackEntry* entry = smCurrentEntry();
  if (entry == nullptr || entry->node == nullptr) return nullptr;
  for (int32_t i = 0; i < Smos->cacheRows; ++i) {
    const SmCacheRow& row = Smos->cache[i];
    // The row must belong to the current screen's block, and the node must still carry the ID,
    // since IDs can change after caching. The check reads the node itself, so smEmptyCache has to
    // run before a screen's block is freed or reused.
    if (row.screen == entry->node && row.node != nullptr && row.id == id && row.node->ID == id) return row.node;
  }
  _smdlhdr* found = SM_DLFindObjectByID(entry->node, id);
  // Once all 64 rows are used, further controls are still found, by walking the tree each time.
  if (Smos->cacheRows < kSmCacheRows) Smos->cache[Smos->cacheRows++] = {id, found, entry->node};
  return found;
}

// --- Focus ---

bool smSwitchFocusTo(_smdlhdr* node) {
  SmStackEntry* top = smTopEntry();
  // Only nodes whose type has a registered procedure can take the focus; for others the old focus
  // stays and no message is sent.
  if (top == nullptr || node == nullptr || SM_GetSMPCallback(node->Type) == nullptr) return false;
  if (top->focus != nullptr) SM_SendMessage(top->focus->ID, SM_MSG_KILLFOCUS, 0, 0, 0);
  // The SM_MSG_KILLFOCUS handler may have pushed or popped screens, so the entry is fetched again,
  // and the stack may now be empty.
  top = smTopEntry();
  if (top == nullptr) return false;
  // Set before the message goes out, so a SM_MSG_SETFOCUS handler that calls SM_GetSelectedControl
  // gets the new control.
  top->focus = node;
  SM_SendMessage(node->ID, SM_MSG_SETFOCUS, 0, 0, 0);
  return true;
}

void SM_SwitchControlFocus(int32_t id) {
  _smdlhdr* node = SM_FindControlByID(id);
  if (node == nullptr) {
    x_printf("SM_SwitchControlFocus: no control %d on screen %d\n", id, SM_GetCurScreen());
    return;
  }
  smSwitchFocusTo(node);
}

namespace {
// Directions are the message IDs SM_MSG_UP to SM_MSG_RIGHT; any other value gives no link.
_smdlhdr* linkOf(_smdlhdr* node, int32_t direction) {
  const _sm_link_block* links = smLinks(node);
  if (links == nullptr) return nullptr;
  switch (direction) {
    case SM_MSG_UP:
      return smNode(links->up);
    case SM_MSG_DOWN:
      return smNode(links->down);
    case SM_MSG_LEFT:
      return smNode(links->left);
    case SM_MSG_RIGHT:
      return smNode(links->right);
    default:
      return nullptr;
  }
}
}  // namespace

void HandleControlLink(int32_t direction) {
  const SmStackEntry* top = smTopEntry();
  // The focused control must carry kSmLinkable, otherwise direction messages leave the focus where
  // it is.
  if (top == nullptr || top->focus == nullptr || !(top->focus->Flags & kSmLinkable)) return;
  _smdlhdr* start = top->focus;
  _smdlhdr* next = linkOf(start, direction);
  int passed = 0;
  while (next != nullptr && (next->Flags & kSmSkipped)) {
    // Skipped controls can link in a ring that never comes back to the start, such as A to B to C
    // to B, so the number passed is limited too.
    if (next == start || ++passed > 256) {
      x_printf("HandleControlLink: every control linked from %d is skipped\n", start->ID);
      return;
    }
    next = linkOf(next, direction);
  }
  // At the end of the links, or back at the start, the focus stays and no focus messages are sent.
  if (next == nullptr || next == start) return;
  smSwitchFocusTo(next);
}
