// A frame file including below itself: allowed.
#include "engine/base/heap.h"
