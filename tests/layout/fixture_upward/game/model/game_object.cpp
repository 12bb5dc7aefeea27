// A model file that reaches up into the bike: the check must refuse it.
#include "game/model/game_object.h"
#include "game/bike/phys_bike.h"
