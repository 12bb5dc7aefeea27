// The race's link to one racer. One CAIInterface per racer, human ones
// included: it puts the bike on the grid (startPos) and advances its way
// time, lap and wrong-way warning along the waypoint spline (advanceWayPos).
// For a computer rider, processAI runs one decision (the five modules bid,
// the catch-up adjusts the winner) and turns the orders into the bike's
// packet through the rider's own bike controller.
#pragma once

#include <cstdint>
#include <vector>

#include "game/ai/ai_bike_control.h"
#include "game/ai/ai_bike_iter.h"
#include "game/ai/decision_maker.h"
#include "game/model/packet.h"

class PhysBike;

// A test hook: told of every decision (null in the game).
struct AIDecisionRecord {
  int32_t bikeID;
  int32_t winner;  // load index of the winning module; -1 none
  CAIControlPacket orders;
  int32_t packetsSent;
};
class IAIDecisionObserver {
 public:
  virtual void onDecision(const AIDecisionRecord& decision) = 0;
  virtual ~IAIDecisionObserver() = default;
};
extern IAIDecisionObserver* aiDecisionObserver;

class CAIInterface {
 public:
  CAIInterface() = default;
  CAIInterface(const CAIInterface&) = delete;
  CAIInterface& operator=(const CAIInterface&) = delete;

  // Binds to a bike: loads the modules (spline, avoidance, stunt, blocking,
  // pre-load: the tie-break order) and the bike control.
  void setActiveObject(int bikeObjectId);
  void setDifficulty(int level);  // 1 to 3
  void setChaseTarget(int bikeObjectId);
  // Places the bike at `wayTime` on the waypoint spline, `sideOffset` across it.
  void startPos(float wayTime, float sideOffset);
  // One decision covering `frames` pictures; appends the bike's packet when its controls change.
  void processAI(std::vector<CPacket>& packets, int frames);
  void advanceWayPos(PhysBike& bike);

  CAIDecisionMaker decisionMaker;
  CAIBikeControl bikeControl;
  uint8_t bLapped = 0;  // 1 while this lap has been counted; cleared when the way time wraps
  uint32_t processCalls = 0;
  int32_t lastFrames = 0;  // the stride the last processAI was told
};
