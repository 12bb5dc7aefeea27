// The GS reaching up into the vector units that feed it: the check must refuse it.
#include "platform/kernel/kernel.h"
#include "platform/vu/vu.h"
