// The program reads the pads and includes below itself: allowed.
#include "game/race/race.h"
#include "platform/pad/pad.h"
