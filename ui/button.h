// Buttons (control type 9): a node with the link block and no data of its
// own; its look is its children, which show their highlighted look while the
// button has the focus.
#pragma once

#include <cstdint>

#include "ui/resource_format.h"

int32_t SMB_ButtonProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3);
void SMB_RenderButton(_smdlhdr* node, _sm_dldc dc);
