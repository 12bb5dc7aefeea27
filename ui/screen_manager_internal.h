// The screen manager's own helpers, shared by its files (screen_manager.cpp,
// dispatch.cpp, screen_stack.cpp, render.cpp); not for callers.
#pragma once

#include <cstdint>

#include "ui/screen_manager.h"

enum class SmMsgClass { Input, System, Application };
SmMsgClass smMsgClass(int32_t msg);

// Run time in whole milliseconds.
int32_t smRunTimeMs();

// The acknowledgement protocol around one handler: the flag is cleared for the call and restored after;
// true when the handler acknowledged (its result in *result).
template <typename Call>
bool smOffer(Call&& call, int32_t* result) {
  const int32_t saved = Smos->acknowledged;
  Smos->acknowledged = 0;
  const int32_t r = call();
  if (Smos == nullptr) return true;  // the handler shut the manager down
  const bool acked = Smos->acknowledged == 1;
  Smos->acknowledged = saved;
  if (acked && result != nullptr) *result = r;
  return acked;
}

// A node's screen proc or control callback from its link block, null when none.
SmMsgProc smNodeProc(_smdlhdr* node);
// The current screen's stack entry (the forced one during a tree walk), null when none.
SmStackEntry* smCurrentEntry();
SmStackEntry* smTopEntry();
void smEmptyCache();
// Moves the focus to `node` (a registered control type); false when its type has no proc.
bool smSwitchFocusTo(_smdlhdr* node);

int32_t HandleScreenMessage(int32_t msg, int32_t p1, int32_t p2, int32_t p3);
int32_t HandleControlMessage(int32_t id, int32_t msg, int32_t p1, int32_t p2, int32_t p3);
int32_t SendMessageToTopScreen(bool withTree, int32_t msg, int32_t p1, int32_t p2, int32_t p3);
int32_t SendMessageToAllScreens(bool withTree, int32_t msg, int32_t p1, int32_t p2, int32_t p3);
int32_t SendMessageToTreeBranch(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3, int32_t depth);
int32_t InterSystemMessage(bool direct, int32_t msg, int32_t p1, int32_t p2, int32_t p3);
