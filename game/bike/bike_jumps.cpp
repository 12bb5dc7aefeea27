// Jumps, air control and landings: pre-load, take-off speed and angle, the
// in-air adjustment and landing speed. Still to be built; a bike rides jumps
// on its plain physics until then.
#include "game/bike/phys_bike.h"

void PhysBike::preLoad() {}
void PhysBike::jumpSpeed() {}
void PhysBike::jumpAngle() {}
void PhysBike::inAirAdjust() {}
void PhysBike::landSpeed() {}
float PhysBike::getTimeToLand() { return 0.0f; }
