// The pause menu's view object: while the race is paused with the menu on, a
// dark plate, the pause header, the pause object's eight item texts and a
// highlight bar behind the selected item. It holds no menu logic.
#pragma once

#include <cstdint>

#include "engine/frame/view.h"
#include "game/render/view_3d.h"

struct _font;

// Layout in the 2D view's units (centre origin, y down; a unit is 0.9 of a row
// on the 448-row display). The eight lines start below the header's rule (its
// image puts the rule at -75..-72) and end inside the plate, whose bottom edge
// is T_PLATE_BOTTOM. A line's text is printed with its top at its y; the bar
// behind it is centred on the line's capitals, 10 units below that top.
constexpr int32_t T_Y_POS_TEXT = -70;  // y of item 0's text
constexpr int32_t T_OFFSET_TEXT = 21;
constexpr int32_t T_Y_BAR = T_Y_POS_TEXT + 10;  // y of the bar's centre behind item 0
constexpr int32_t T_OFFSET_BAR = T_OFFSET_TEXT;
constexpr int32_t T_BAR_W = 144;  // half-width
constexpr int32_t T_BAR_H = 12;   // half-height
constexpr int32_t T_X_BAR = 0;
constexpr int32_t T_PLATE_BOTTOM = 100;

struct _CPauseMenuData {
  int16_t x = 0, y = 0;  // added to every sprite
  int32_t blackPlateId = -1, pauseTopId = -1, buttonId = -1, buttonHId = -1;
  _font* pauseFont = nullptr;
};

class CPauseMenu : public C3DViewObject {
 public:
  CPauseMenu(int pauseObjId, _ov_view* view, void* commonMaster, short x, short y);
  void render(C3DView*) override;
  void update(C3DView*, float) override {}
  // Texture textureId centred on (x, y) plus the menu position, z 250, half-transparent.
  void renderSprite(short x, short y, unsigned short halfWidth, unsigned short halfHeight, int textureId);

  _CPauseMenuData pauseMenuData;
  _ov_view* _pauseView;
};
