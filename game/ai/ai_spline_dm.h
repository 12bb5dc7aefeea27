// CAISplineDM: the first module of every computer rider and the only one
// that always writes a direction and a speed. It steers along the rider's
// racing line, takes the wanted speed from the line, power-slides through
// sharp bends at every level, fires the nitro on straight nitro ground
// and bids higher the farther the rider has strayed from the line. On the
// ground it asks for the brake (kAiBrake) while the bike is faster than the
// bends ahead allow (the pre-computation's bendSpeed).
#pragma once

#include <cstdint>

#include "game/ai/decision_maker.h"

class CAISplineDM : public CAIDecisionModule {
 public:
  float createOrders(CAIControlPacket& packet, CAIPreCalc& pre) override;

  int32_t offPowerSlide = 0;  // decisions since the last power-slide break-away
};
