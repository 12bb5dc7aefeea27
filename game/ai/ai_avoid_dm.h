// CAIAvoidDM: the second module. It rates every rival near the rider's path
// (predicting where their paths cross in the ground plane) and, on a threat,
// steers away from the worst one on the alternative line, at full speed when
// the rider reaches the crossing first and stopped when the rival does; two
// strong threats from both sides keep the rider straight on at half speed.
#pragma once

#include "game/ai/decision_maker.h"

class CAIAvoidDM : public CAIDecisionModule {
 public:
  float createOrders(CAIControlPacket& packet, CAIPreCalc& pre) override;
};
