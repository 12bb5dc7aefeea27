// What the decorations' drawing (decorations.cpp, CSubtileViewPS2::renderObjects)
// decides per placed object, and a test's view of the batches it draws.
#pragma once

#include "engine/geometry/view_matrices.h"

// Depth units (squared distance / 10000): L1, L2 and the far distance F of
// the objects (F + 1,000,000 with option bit 0x01000000), the fade start A
// (L1 - 3600 for kinds 27 and 28, else L1) and B = F - 8100.
struct DecorationThresholds {
  float l1 = 0, l2 = 0, f = 0, a = 0, b = 0;
};
DecorationThresholds decorationThresholds(int objType);

// Whether an object at depth d is drawn in pass 0 or 1 and at which level
// and alpha (128 opaque); `shared`: its type's three levels are one geometry.
bool decorationLevel(const DecorationThresholds& t, int pass, bool shared, float d, int* level, float* alpha);

// Called with every batch before it is drawn (null: nobody); tests count instances with it.
using DecorationBatchObserver = void (*)(int type, int level, int pass, int count, const _RGBA_GEO* colours);
extern DecorationBatchObserver decorationBatchObserver;
