/*
 * Sets up a racer's bike view and the shadow view that refers to it.
 */
#include "game/render/racer_views.h"

// `kind` is the base's first motion index; `flags` fills its mirror argument, which the base
// ignores.
CPhysicsDebugView::CPhysicsDebugView(int bike, int description, int racer, int kind, int flags, void* commonMaster)
    : CMotionView(bike, description, racer, kind, static_cast<unsigned int>(flags), commonMaster),
      racer(racer),
      kind(kind),
      flags(flags),
      commonMaster(commonMaster) {}

// The rider view's UpdateFrame sets the bike's frame, so `dt` is unused.
void CPhysicsDebugView::update(C3DView*, float) {}

// Keeps pointers, not copies, so both views must outlive the shadow's reads of their palettes.
CShadowMotionView::CShadowMotionView(int bike, int bikeDescription, CPhysicsDebugView* bikeView, int rider,
                                     int riderDescription, CRiderView* riderView, int racer)
    : C3DViewObject(bike, bikeDescription),
      light(0.0f, 0.0f, 1.0f),
      racer(racer),
      bikeView(bikeView),
      rider(rider),
      riderDescription(riderDescription),
      riderView(riderView) {}
