// A human player's heads-up display. Until the heads-up display lands it
// draws nothing; it takes the camera's arrow position.
#pragma once

#include "game/model/game_math.h"
#include "game/render/hud_pointer.h"
#include "game/render/view_3d.h"

class CHud : public C3DViewObject, public CHudPointer {
 public:
  CHud(void* commonMaster, int* trackList, int hudModelId, int radarTexId, C3DView* view)
      : C3DViewObject(hudModelId, -1), radarTexId(radarTexId), playerView(view) {
    (void)commonMaster;
    (void)trackList;
  }
  void render(C3DView*) override {}
  void update(C3DView*, float) override {}
  void setHudArrowPos(const qmVector3d& position) override { arrow3dPos = position; }

  int radarTexId;
  C3DView* playerView;
  qmVector3d arrow3dPos;
};
