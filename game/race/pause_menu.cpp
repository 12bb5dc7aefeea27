/*
 * Draws the pause menu over the race and leaves every decision to the pause object. The textures
 * and the font are loaded once, at construction, from the common master file. Each render first
 * tests the two static pause flags, then finds the pause object by its model id, has it refresh
 * the shared item texts, and draws the rows from them. The selection is only read here, never
 * changed.
 */
#include "game/race/pause_menu.h"

#include "engine/text/font.h"
#include "game/model/model.h"
#include "game/race/pause.h"
#include "game/race/screen_draw.h"

CPauseMenu::CPauseMenu(int pauseObjId, _ov_view* view, void* commonMaster, short x, short y)
    : C3DViewObject(pauseObjId, -1), _pauseView(view) {
  static const char* const kOwner = "CPauseMenu";
  pauseMenuData.x = x;
  pauseMenuData.y = y;
  pauseMenuData.blackPlateId = loadScreenTexture(commonMaster, 178, kOwner);
  pauseMenuData.pauseTopId = loadScreenTexture(commonMaster, 179, kOwner);
  pauseMenuData.buttonId = loadScreenTexture(commonMaster, 180, kOwner);
  pauseMenuData.buttonHId = loadScreenTexture(commonMaster, 180, kOwner);
  pauseMenuData.pauseFont = loadScreenFont(commonMaster, 152, "uni18.fnt", kOwner);
}

void CPauseMenu::renderSprite(short x, short y, unsigned short halfWidth, unsigned short halfHeight, int textureId) {
  // The position given is the centre. For item 2 the bar's centre is -60 + 2 * 21 = -18, so with
  // the menu at 0 it covers -30 to -6.
  const float cx = static_cast<float>(x + pauseMenuData.x), cy = static_cast<float>(y + pauseMenuData.y);
  drawScreenImage(textureId, cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight, {128, 128, 128, 64},
                  250.0f);
}

void CPauseMenu::render(C3DView*) {
  if (CPauseObj::pauseSwitch == 0 || CPauseObj::pauseDraw != 1) return;
  if (_pauseView != nullptr) ovDisplayActivateView(_pauseView);
  constexpr ScreenColour kOpaque{128, 128, 128, 128};
  drawScreenImage(pauseMenuData.blackPlateId, -138, -80, 138, T_PLATE_BOTTOM, kOpaque);
  drawScreenImage(pauseMenuData.pauseTopId, -138, -110, 138, 30, kOpaque);

  CModel* model = CModel::modelPtr;
  const auto* pause = model != nullptr ? dynamic_cast<CPauseObj*>(model->getObject(modelObjectId)) : nullptr;
  // The plate and header are already drawn by now, so without a pause object, or in another menu
  // mode, they appear without items.
  if (pause == nullptr || pause->pauseObjData.pauseMenuMode != 1) return;
  pause->updateHudString();
  _font* font = pauseMenuData.pauseFont;
  // The second bound is the number of rows in alString, whatever maxSelections says.
  for (int i = 0; i < pause->pauseObjData.maxSelections && i < 8; ++i) {
    if (i == pause->pauseObjData.currentSelected)
      renderSprite(T_X_BAR, static_cast<short>(T_Y_BAR + i * T_OFFSET_BAR), T_BAR_W, T_BAR_H, pauseMenuData.buttonHId);
    if (font == nullptr) continue;
    ovFontSetHorizontalAlignment(font, 1);
    // The item texts are shown as written, never taken as a format.
    printScreenText(font, 0, T_Y_POS_TEXT + i * T_OFFSET_TEXT, alString[i]);
    ovFontSetHorizontalAlignment(font, 0);
  }
}
