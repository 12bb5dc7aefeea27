// Collision and dynamics share a rank and include each other: allowed.
#include "physics/dynamics/rigid_body.h"
#include "physics/math/matrix3.h"
