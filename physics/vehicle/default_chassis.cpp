// The kit's chassis (see default_chassis.h): everything is in the generic part.
#include "physics/vehicle/default_chassis.h"
