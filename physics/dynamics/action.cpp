// Phys::Action (see action.h).
#include "physics/dynamics/action.h"

namespace Phys {

// Collections find their items by the Action face: tell them while it is whole.
Action::~Action() { notifyDependants(GOING_AWAY); }

}  // namespace Phys
