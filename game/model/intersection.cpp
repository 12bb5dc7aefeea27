#include "game/model/intersection.h"

CIntersection* CIntersection::intersectionPtr = nullptr;

CIntersection* CIntersection::getIntersectionPtr() {
  if (intersectionPtr == nullptr) intersectionPtr = new CIntersection();
  return intersectionPtr;
}

// The pointer is cleared before the solver (a member) is torn down.
CIntersection::~CIntersection() {
  if (intersectionPtr == this) intersectionPtr = nullptr;
}
