// The options screen (19): a five-item list like the main menu's. Item 0
// opens the controller screen (18), 1 the audio screen (17), 2 nothing, 3
// saves the player's progress (and says how it went), 4 the credits (1). Cancel goes back.
#pragma once

#include <cstdint>

#include "ui/resource_format.h"

int32_t OptionsProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3);

// The highlighted item, kept for the run: the screen reopens on the item last accepted.
extern int8_t modenum_optionsmenu;
extern const int16_t kOptionsItems[5], kOptionsBars[5];

// The screen as at power-on (a new run in the same process).
void optionsScreenReset();
