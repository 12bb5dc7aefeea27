// The controller screen (18): the first player steps through eight pad
// configurations (Up to the next, Down to the one before, no wrap); the
// second player's stays 0. Accept hands both to the race through `preset`
// and returns to the options; Cancel goes back and leaves `preset` as it was.
#pragma once

#include <cstdint>

#include "ui/resource_format.h"

int32_t ControlProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3);

constexpr int kControlConfigurations = 8;
extern int8_t Control_ItemCount;     // 8
extern int8_t Control_ItemCurrent;   // the first player's configuration, kept for the run
extern int8_t Control_ItemCurrent2;  // the second player's: nothing here changes it
// Node ids: configuration k's marker and its eight panel entries j (0-7), per player (0, 1).
int16_t controlMarkerNode(int player, int configuration);
int16_t controlPanelNode(int player, int configuration, int entry);

// The screen as at power-on (a new run in the same process).
void controlScreenReset();
