// Dynamics including collision, its peer: allowed.
#include "physics/collide/detector.h"
