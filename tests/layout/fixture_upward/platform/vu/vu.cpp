// A vector unit kicking the GS below it: allowed.
#include "platform/gs/gs.h"
