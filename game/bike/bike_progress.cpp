// Track progress: laps, checkpoints, off-track and the wrong-way warning.
// Placing the bike (setStartPos) is in bike_placement.cpp; the rest is still
// to be built and does nothing yet.
#include "game/bike/phys_bike.h"

void PhysBike::setCurLap(int lap) { curLap = lap; }
void PhysBike::checkPoint() {}
void PhysBike::checkTerrainPoint() {}
void PhysBike::maybeFlashWrongWay(const qmVector3d&, const qmVector3d&) {}
