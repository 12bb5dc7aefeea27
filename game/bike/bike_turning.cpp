// Turns (states 3 and 4) and power slides (states 5 to 8) of the riding
// control. Until their handlers are built these states ride as coasting.
#include "game/bike/bike_control_frame.h"

void PhysBike::controlTurn(ControlFrame& f) { controlShortState(f); }

void PhysBike::controlPowerSlide(ControlFrame& f) { controlShortState(f); }
