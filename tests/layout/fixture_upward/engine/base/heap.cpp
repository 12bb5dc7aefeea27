// A base file that reaches up into the frame: the check must refuse it.
#include "engine/base/heap.h"
#include "engine/frame/frame.h"
