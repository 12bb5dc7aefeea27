// The views of one racer: the bike (CPhysicsDebugView, bike_view.h), the
// rider (CRiderView) and the shadow (CShadowMotionView, shadow_view.h). The
// rider view here is a stand-in that draws nothing: it gives the rider's
// crash body the fixed body offsets a skeleton would give and seats the
// crash body on its bike while the rider rides.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"
#include "game/render/bike_view.h"
#include "game/render/motion_view.h"
#include "game/render/shadow_view.h"
#include "game/render/view_3d.h"

class CRiderView : public CMotionView {
 public:
  // Gives the rider's crash body (the CRiderModel at `rider`) its fixed body offsets.
  CRiderView(int rider, int description, int racer, int kind, int flags, void* commonMaster);
  // Seats a seated rider's crash body on its bike (its waist 90 above the bike, along the bike's up).
  void update(C3DView* view, float dt) override;
  void render(C3DView*) override {}
  void SetBikeView(CPhysicsDebugView* bikeView) { this->bikeView = bikeView; }
  int32_t racer;
  int32_t kind, flags;
  void* commonMaster;  // not owned
  CPhysicsDebugView* bikeView = nullptr;
};
