// CAIPreLoadDM: the fifth module. On ground marked for pre-loading before a
// jump (aiPreLoad) it holds the pre-load at full speed along the rider's
// heading, bidding a priority drawn once per stretch for four decisions; the
// draw makes easier riders pre-load less reliably.
#pragma once

#include <cstdint>

#include "game/ai/decision_maker.h"

class CAIPreLoadDM : public CAIDecisionModule {
 public:
  float createOrders(CAIControlPacket& packet, CAIPreCalc& pre) override;

  float randomPriority = 0.0f;
  int32_t aiCallCount = 0;
  uint8_t assignedPriority = 0;
};
