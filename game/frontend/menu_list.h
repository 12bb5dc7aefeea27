// The list menus' common moves: the items (`modes`) and their highlight bars
// (`swooshes`) looked up by id, the items sliding in from both sides over
// 0.2 s and fading in, and the highlight stepping up and down without
// wrapping.
#pragma once

#include <cstdint>

#include "ui/resource_format.h"

// Fills `modes` and `swooshes` with `count` nodes (either table may be null: those entries stay
// null), then prepares the slide-in: each item's home x is kept, even items start at x -210,
// odd ones at 640; items and bars dimmed (Alpha 127), the highlighted pair bright (255).
void menuListOpen(const int16_t* itemIds, const int16_t* barIds, int count, int highlighted);
// One Sync of the slide-in and fade: the items move towards home, reaching it 0.2 s after the
// screen opened; the highlighted item's Alpha is 255 x t, the others' 127 x t.
void menuListSlide(int count, int highlighted);
// Up (-1) or Down (+1) on a list of `count`: true when the highlight moved (move sound, bars and
// items re-lit); at either end nothing moves, no sound plays and the message is acknowledged.
// With `itemsToo` false only the bars change (the track screens' rows).
bool menuListStep(int8_t* highlighted, int count, int direction, bool itemsToo = true);

// Value lists: every node of `nodes` hidden but the one of `current`.
void feShowOnly(_smdlhdr* const* nodes, int count, int current);


