// The bad list and the penetration events of the collision detector
// (Phys::InternalCollide): its members addToBadList,
// handleNewInterpenetrations, rebuildInactivePhantomPairs and
// firePhantomEvents (declared with the class in internal_collide.h) are
// defined in penetration_events.cpp, with the one pair-list rule they share,
// declared here so that it is tested on its own: a pair met twice in one pass
// must raise one event, not a false start and a false end.
#pragma once

#include "physics/collide/detector/internal_collide.h"

namespace Phys {

// Keeps the first of every pair that occurs more than once, in either order
// (Pair::sameAs), and the list's order otherwise. n log n: the pairs are
// grouped by their unordered key (lower id, higher id), so a reversed pair
// meets its twin.
void keepEachPairOnce(PairList& list);

}  // namespace Phys
