// What the particle system reads of a view's camera: its eye and its basis
// (forward, right, up; unit vectors, world frame). The race camera implements
// it; a view whose camera id names anything else gets an empty draw list.
#pragma once

#include "game/model/game_math.h"

class CParticleCamera {
 public:
  virtual ~CParticleCamera() = default;
  virtual qmVector3d particleCameraPosition() const = 0;
  virtual qmVector3d particleCameraForward() const = 0;
  virtual qmVector3d particleCameraRight() const = 0;
  virtual qmVector3d particleCameraUp() const = 0;
};
