// The physics math reaching up into the vehicle kit: the check must refuse it.
#include "physics/vehicle/bike_engine.h"
