#include "engine/sort.h"
