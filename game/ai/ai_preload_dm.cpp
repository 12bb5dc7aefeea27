#include "game/ai/ai_preload_dm.h"

#include <cmath>

#include "game/ai/ai_precalc.h"
#include "game/model/random.h"

namespace {

constexpr int32_t kPreLoadGround = 122;  // aiPreLoad
constexpr float kMinSpeed = 1000.0f;
constexpr int32_t kBidDecisions = 4;

}  // namespace

float CAIPreLoadDM::createOrders(CAIControlPacket& packet, CAIPreCalc& pre) {
  if (pre.inAir()) return 0.0f;
  if (pre.terrTypeStorage != kPreLoadGround) {
    assignedPriority = 0;
    return 0.0f;
  }
  const qmVector3d& V = pre.bikeInfo.bikeVel;
  const float S = std::sqrt(V * V);
  if (S <= kMinSpeed) return 0.0f;
  // A pre-load's lift the take-off help will not guide may send the bike over the jump's landing: only where
  // the bike's estimate of that flight still comes down on it.
  if ((pre.preFlags & (CAIPreCalc::kLiftGuided | CAIPreCalc::kPreLoadLands)) == 0) return 0.0f;
  packet.moveVec = V * (1.0f / S);
  packet.speed = 100;
  packet.aiFlags |= kAiPreLoad;
  if (assignedPriority != 0) {
    ++aiCallCount;
    return aiCallCount < kBidDecisions ? randomPriority : 0.0f;
  }
  assignedPriority = 1;
  aiCallCount = 0;
  switch (pre.difficulty) {
    case 3:
      randomPriority = 3.0f;
      break;
    case 2:
      randomPriority = GetRandomNumber(1.5f, 3.0f);
      break;
    case 1:
      randomPriority = GetRandomNumber(0.0f, 3.0f);
      break;
    default:
      randomPriority = 0.0f;
      break;
  }
  return randomPriority;
}
