// Dirt effects: dust behind the back wheel, mud clods, crash dust. Still to
// be built; the bike throws no particles yet.
#include "game/bike/phys_bike.h"

void PhysBike::emitParticleTrail() {}
void PhysBike::emitDust(qmVector3d, float*, float) {}
void PhysBike::emitMud(qmVector3d) {}
