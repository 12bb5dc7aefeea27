/*
 * Runs a shared list menu: opening looks up the nodes, stores the items' home positions and parks
 * them at the sides, each Sync moves and fades them, and a step relights the old and new rows.
 * Nodes and homes are frontend globals, so the latest list opened replaces the one before. The
 * caller sets currenttime at opening, because the slide is timed from it.
 */
#include "game/frontend/menu_list.h"

#include <algorithm>

#include "game/frontend/frontend_globals.h"
#include "game/frontend/menu_sounds.h"
#include "ui/screen_manager.h"

namespace {
constexpr int16_t kEnterLeft = -210;
constexpr int16_t kEnterRight = 640;
constexpr float kSlideRate = 5.0f;  // the slide completes in 1/5 s
}  // namespace

void menuListOpen(const int16_t* itemIds, const int16_t* barIds, int count, int highlighted) {
  // All five entries are rewritten, so a shorter list leaves no nodes of an earlier one behind;
  // count must stay within 5.
  for (int i = 0; i < 5; ++i) {
    modes[i] = i < count && itemIds != nullptr ? feNode(itemIds[i]) : nullptr;
    swooshes[i] = i < count && barIds != nullptr ? feNode(barIds[i]) : nullptr;
  }
  for (int i = 0; i < count; ++i) {
    if (modes[i] == nullptr) continue;
    itemHome[i] = modes[i]->x;
    modes[i]->x = (i % 2 == 0) ? kEnterLeft : kEnterRight;
  }
  for (int i = 0; i < count; ++i) {
    feSetAlpha(modes[i], i == highlighted ? 255 : 127);
    feSetAlpha(swooshes[i], i == highlighted ? 255 : 127);
  }
}

void menuListSlide(int count, int highlighted) {
  newtime = feClock();
  // t runs from the opening, but each step takes that share of the distance still left: from -210
  // to a home of 100, a first Sync at t 0.5 moves 155 to -55, and t 1 covers the rest.
  const float t = std::clamp(kSlideRate * (newtime - currenttime), 0.0f, 1.0f);
  for (int i = 0; i < count; ++i) {
    _smdlhdr* item = modes[i];
    if (item == nullptr) continue;
    // A whole number of pixels per picture; a 16-bit step, so a slow picture that jumps the
    // whole way still lands at home.
    if (i % 2 == 0) {
      const int step = static_cast<int>(static_cast<float>(itemHome[i] - item->x) * t);
      item->x = static_cast<int16_t>(item->x + step);
    } else {
      const int step = static_cast<int>(static_cast<float>(item->x - itemHome[i]) * t);
      item->x = static_cast<int16_t>(item->x - step);
    }
    item->Alpha = static_cast<uint8_t>((i == highlighted ? 255.0f : 127.0f) * t);
  }
}

bool menuListStep(int8_t* highlighted, int count, int direction, bool itemsToo) {
  const int h = *highlighted;
  const int next = h + direction;
  if (next < 0 || next >= count) {
    SM_AcknowledgeMsg();
    return false;
  }
  fePlaySound(FE_SOUND_MOVE);
  feSetAlpha(swooshes[h], 127);
  if (itemsToo) feSetAlpha(modes[h], 127);
  *highlighted = static_cast<int8_t>(next);
  feSetAlpha(swooshes[next], 255);
  if (itemsToo) feSetAlpha(modes[next], 255);
  return true;
}

void feShowOnly(_smdlhdr* const* nodes, int count, int current) {
  for (int i = 0; i < count; ++i) feSetAlpha(nodes[i], i == current ? 255 : 0);
}
