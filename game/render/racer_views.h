// The views of one racer: the bike (CPhysicsDebugView), the rider (CRiderView,
// game/render/rider_view.h) and both shadows (CShadowMotionView). The bike and
// shadow views here still draw nothing.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"
#include "game/render/motion_view.h"
#include "game/render/rider_view.h"
#include "game/render/view_3d.h"

class CPhysicsDebugView : public CMotionView {
 public:
  CPhysicsDebugView(int bike, int description, int racer, int kind, int flags, void* commonMaster);
  void render(C3DView*) override {}
  // Nothing yet: the bike moves itself.
  void update(C3DView* view, float dt) override;
  // The bike half of a rider's pose change: `motion` at once, or blended in
  // when `blend`; the mirror flag goes where the motion went.
  void doStunt(int motion, int mirror, int blend) {
    LoadMotion(motion, 0, blend != 0, false);
    if (doTransition != 0) {
      blendMirror = mirror;
    } else {
      doMirror = static_cast<uint32_t>(mirror);
    }
  }
  int32_t racer;
  int32_t kind, flags;
  void* commonMaster;  // not owned
};

class CShadowMotionView : public C3DViewObject {
 public:
  CShadowMotionView(int bike, int bikeDescription, CPhysicsDebugView* bikeView, int rider, int riderDescription,
                    CRiderView* riderView, int racer);
  void render(C3DView*) override {}
  void update(C3DView*, float) override {}
  void addLightSource(const qmVector3d& direction) { light = direction; }
  qmVector3d light;
  int32_t racer;
  CPhysicsDebugView* bikeView;  // not owned
  int32_t rider, riderDescription;
  CRiderView* riderView;  // not owned
};
