// A view reaching past the GS's face into its own rasteriser: the check must refuse it.
#include "platform/gs/detail/span_setup.h"
