/*
 * Creates the bike list on demand and walks it with one cursor, so a nested walk would disturb the
 * outer one.
 */
#include "game/ai/ai_bike_iter.h"

CAIBikeIter* CAIBikeIter::instance = nullptr;

CAIBikeIter* CAIBikeIter::getInstance() {
  if (instance == nullptr) instance = new CAIBikeIter();
  return instance;
}

void CAIBikeIter::destroy() { delete instance; }

CAIBikeIter::~CAIBikeIter() {
  // Lets the next getInstance build a new list instead of returning a dangling pointer.
  if (instance == this) instance = nullptr;
}

PhysBike* CAIBikeIter::getFirstBike() {
  myIter = 0;
  iterGood = 1;
  return bikeVector.empty() ? nullptr : bikeVector[0];
}

PhysBike* CAIBikeIter::getNextBike() {
  if (iterGood == 0) return getFirstBike();
  // Stops at the size, so calls past the end keep returning null until getFirstBike rewinds.
  if (myIter < bikeVector.size()) ++myIter;
  return myIter < bikeVector.size() ? bikeVector[myIter] : nullptr;
}
