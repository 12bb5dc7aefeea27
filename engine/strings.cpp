#include "engine/strings.h"
