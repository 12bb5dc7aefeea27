// The race's link to a racer's track progress and, for a computer rider, its
// riding. One CAIInterface per racer, human ones included: it puts the bike
// on the grid (startPos) and advances its way time, lap and wrong-way
// warning along the waypoint spline (advanceWayPos). Until the computer
// riders land, processAI only counts its calls: a computer racer gets no
// packets and its bike stands.
#pragma once

#include <cstdint>
#include <vector>

#include "game/model/packet.h"

class PhysBike;

class CAIInterface {
 public:
  CAIInterface() = default;
  void setActiveObject(int bikeObjectId);
  void setDifficulty(int level);  // 1 to 3
  void setChaseTarget(int bikeObjectId);
  // Places the bike at `wayTime` on the waypoint spline, `sideOffset` across it.
  void startPos(float wayTime, float sideOffset);
  void processAI(std::vector<CPacket>& packets, int frames);
  void advanceWayPos(PhysBike& bike);

  int32_t activeObject = -1;
  int32_t difficulty = 0;
  int32_t chaseTarget = -1;
  uint8_t bLapped = 0;  // 1 while this lap has been counted; cleared when the way time wraps
  uint32_t processCalls = 0;
  int32_t lastFrames = 0;  // the stride the last processAI was told
};

// The bikes the computer riders look at.
class CAIBikeIter {
 public:
  static CAIBikeIter* getInstance();  // created on first use
  static void destroy();
  void addBike(PhysBike* bike) { bikes.push_back(bike); }
  std::vector<PhysBike*> bikes;  // not owned

 private:
  static CAIBikeIter* instance;
};
