// What a race camera tells its player's heads-up display: where the 3D
// arrow stands this picture. The heads-up display implements it.
#pragma once

#include "game/model/game_math.h"

class CHudPointer {
 public:
  virtual ~CHudPointer() = default;
  virtual void setHudArrowPos(const qmVector3d& position) = 0;
};
