/*
 * Keeps up to 64 type and function pairs in one static table and draws a node by scanning it for
 * the node's type.
 */
#include "ui/smp_render.h"

#include "ui/display_list.h"

namespace {
constexpr int kTypes = 64;
struct Row {
  int32_t type = -1;
  SmRenderFn render = nullptr;
};
Row g_rows[kTypes];
}  // namespace

void SM_SetRenderSMP(uint16_t type, SmRenderFn render) {
  Row* free = nullptr;
  for (Row& r : g_rows) {
    if (r.type == type) {
      r.render = render;
      if (render == nullptr) r.type = -1;
      return;
    }
    // The scan goes on past a free row, so a type stored further down is replaced, not entered
    // twice.
    if (free == nullptr && r.type < 0) free = &r;
  }
  if (free != nullptr && render != nullptr) *free = {type, render};
}

int32_t SM_RenderSMP(_smdlhdr* node, const _sm_dldc* dc) {
  if (node == nullptr || dc == nullptr) return 0;
  for (const Row& r : g_rows) {
    if (r.type == node->Type && r.render != nullptr) {
      r.render(node, *dc);
      return 1;
    }
  }
  return 0;
}
