/*
 * Supplies an empty function, so calling it changes no state.
 */
#include "engine/view_matrices.h"

void ovEngineHardwareDownloadMatrices() {}
