// Render functions of registered control types, as the display list sees
// them. This table stands alone until the screen stack's control-type table
// takes its place; tests fill it.
#pragma once

#include <cstdint>

#include "ui/resource_format.h"

using SmRenderFn = void (*)(_smdlhdr* node, _sm_dldc dc);
void SM_SetRenderSMP(uint16_t type, SmRenderFn render);
