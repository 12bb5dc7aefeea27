// CAIPreLoadDM: the fifth module. On ground marked for pre-loading before a
// jump (aiPreLoad) it holds the pre-load at full speed along the rider's
// heading, bidding a priority drawn once per stretch for four decisions; the
// draw makes easier riders pre-load less reliably. It pre-loads a bike the
// take-off help will take (CAIPreCalc::kLiftGuided): the help carries a
// pre-load's lift onto the landing. A slower bike it pre-loads only where
// the bike's estimate of the pre-loaded flight still comes down on the
// jump's landing (kPreLoadLands): unguided, the lift throws the bike higher
// and farther than the jump was built for, and a fall past the landing's
// foot sinks a wheel into the ground.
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
