// The bike's driver input (see bike_driver_input.h): all of it is inline.
#include "physics/vehicle/bike_driver_input.h"
