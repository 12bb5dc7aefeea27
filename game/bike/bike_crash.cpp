// Crash detection and the crash's own states (requested, crash body active,
// reset, settling): what a crash does is still to be built; until then a
// bike never crashes and these steps leave it alone.
#include "game/bike/phys_bike.h"

void PhysBike::collide() {}
void PhysBike::groundCrash() {}
void PhysBike::checkForAbruptVelocityChange() {}
void PhysBike::checkForWorldEdgeCrash() {}
void PhysBike::startCrash(int) {}

void PhysBike::crashFindDistancesToGround() {
  // Outside a crash the crash body is neither on the ground nor moving.
  if (crashState < 2 || crashState > 5) crashOnGround = crashMoving = 0;
}
void PhysBike::crashResetPoints() {}
void PhysBike::dampenCrashVelocity(Phys::RigidBody*) {}
void PhysBike::findSplineCrashResetPos() {}
void PhysBike::findNonSplineCrashResetPos() {}
void PhysBike::recover() {}
