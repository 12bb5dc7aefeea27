// The pause menu's view object. Until the pause menu lands it draws nothing.
#pragma once

#include "engine/frame/view.h"
#include "game/render/view_3d.h"

class CPauseMenu : public C3DViewObject {
 public:
  CPauseMenu(int pauseId, _ov_view* view, void* commonMaster, int a, int b) : C3DViewObject(pauseId, -1), view(view) {
    (void)commonMaster;
    (void)a;
    (void)b;
  }
  void render(C3DView*) override {}
  void update(C3DView*, float) override {}
  _ov_view* view;
};
