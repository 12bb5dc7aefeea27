#include "game/ai/decision_maker.h"

#include <algorithm>

#include "engine/base/device_table.h"
#include "game/ai/ai_precalc.h"

namespace {

constexpr float kNoBid = -1.0f;
constexpr float kMaxLead = 0.15f;  // of a lap, after tripling: the most the catch-up moves the speed
constexpr float kLevelLean = 0.05f;

}  // namespace

CAIDecisionMaker::~CAIDecisionMaker() { reset(); }

void CAIDecisionMaker::loadModule(CAIDecisionModule* module) {
  if (numModules >= kMaxModules) {
    delete module;
    return;
  }
  decisionModules[numModules++] = module;
}

void CAIDecisionMaker::reset() {
  for (int i = 0; i < numModules; ++i) {
    delete decisionModules[i];
    decisionModules[i] = nullptr;
  }
  numModules = 0;
  bikeID = -1;
}

void CAIDecisionMaker::createOrders(CAIControlPacket& out, int frames) {
  CAIPreCalc pre;
  if (bAltLine != 0) pre.preFlags |= CAIPreCalc::kAltLine;
  pre.difficulty = useDifficulty;
  pre.level = difficulty;
  pre.setBike(bikeID);
  pre.numFrames = frames;
  bAltLine = 0;
  lastWinner = -1;

  CAIControlPacket working = freshControlPacket();
  CAIControlPacket best = freshControlPacket();
  if (pre.pBike == nullptr) {
    x_printf("AI: object %d is no bike, no orders\n", bikeID);
    out = best;
    return;
  }
  float bestPriority = kNoBid;
  for (int i = 0; i < numModules; ++i) {
    const float priority = decisionModules[i]->createOrders(working, pre);
    if (working.aiFlags & kAiAltLine) bAltLine = 1;
    if (priority > bestPriority) {
      best = working;
      bestPriority = priority;
      lastWinner = i;
    }
  }
  out = best;
  if (pre.inAir()) out.aiFlags |= kAiInAir;

  // Catch-up: bend the wanted speed towards the chase target's progress.
  float rel = chaseID > 0 ? pre.relBikePos(chaseID) : 0.0f;
  if (rel > 0.0f && out.speed < 99) rel = 0.0f;
  useDifficulty = difficulty;
  pre.setBikeStability(rel);
  rel *= 3.0f;
  if (rel > kMaxLead) {
    useDifficulty = static_cast<int16_t>(std::min(difficulty + 1, 3));
    rel = kMaxLead;
  } else if (rel < -kMaxLead) {
    useDifficulty = static_cast<int16_t>(std::max(difficulty - 1, 1));
    rel = -kMaxLead;
  }
  if (difficulty == 3) rel += kLevelLean;
  if (difficulty == 1) rel -= kLevelLean;
  out.speed = static_cast<int32_t>(static_cast<float>(out.speed) + 100.0f * rel);

  // Too fast for the jump face ahead, or for its landing: no nitro, and off the throttle (a brake on the
  // decision the wanted speed falls, from a power slide's speed too: kAiCoast) until the bike is under the
  // take-off help's speed and its throw comes down on the landing.
  // A nitro whose flight still lands (kNitroLands) is the rider's own choice: neither face rule takes it away.
  const bool nitroLands = (pre.preFlags & CAIPreCalc::kNitroLands) != 0;
  if ((pre.preFlags & CAIPreCalc::kFaceInNitroReach) && !nitroLands) out.aiFlags &= ~kAiNitro;
  if (pre.preFlags & (CAIPreCalc::kFaceTooFast | CAIPreCalc::kThrowPastLanding)) {
    if (!nitroLands || (pre.preFlags & CAIPreCalc::kThrowPastLanding)) out.aiFlags &= ~kAiNitro;
    out.speed = 0;
    out.aiFlags |= kAiCoast;
  }
}
