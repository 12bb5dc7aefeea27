#include "engine/quaternion.h"
