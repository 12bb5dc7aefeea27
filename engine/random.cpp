#include "engine/random.h"
