// The view of the race's particle system. Until the race renderer lands it
// draws nothing.
#pragma once

#include "game/render/view_3d.h"

class CParticleView : public C3DViewObject {
 public:
  CParticleView(int particleSystem, int description) : C3DViewObject(particleSystem, description) {}
  void render(C3DView*) override {}
  void update(C3DView*, float) override {}
};
