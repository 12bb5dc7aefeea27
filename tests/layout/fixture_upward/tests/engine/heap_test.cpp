// A test includes any library: allowed.
#include "engine/base/heap.h"
#include "game/race/race.h"
