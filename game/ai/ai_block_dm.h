// CAIBlockDM: the fourth module. When a fast rival comes up from behind on
// one side, the rider moves into the line the rival is about to take, at
// full speed with a tight steering tolerance.
#pragma once

#include "game/ai/decision_maker.h"

class CAIBlockDM : public CAIDecisionModule {
 public:
  float createOrders(CAIControlPacket& packet, CAIPreCalc& pre) override;
};
