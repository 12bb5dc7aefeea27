// A race file that reads the pads directly, past the program: the check must refuse it.
#include "game/model/game_object.h"
#include "platform/pad/pad.h"
