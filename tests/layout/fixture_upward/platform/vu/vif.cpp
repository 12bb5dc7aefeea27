// Planted: a folder above the GS reaching past its face into its drawing floor.
#include "platform/gs/draw/rasteriser.h"
