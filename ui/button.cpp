#include "ui/button.h"

#include "ui/display_list.h"
#include "ui/draw2d.h"

// Buttons are served by the screen procs and default handling (Accept follows the link screen).
int32_t SMB_ButtonProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) { return 0; }

void SMB_RenderButton(_smdlhdr* node, _sm_dldc dc) {
  _sm_dldc combined = dc;
  _dl_bound rect{}, bounds{};
  if (!SM_DLCombineWithDC(&rect, &bounds, node, &combined)) return;
  _dl_bound saved{};
  ENG_Get2DClipArea(&saved.L, &saved.T, &saved.R, &saved.B);
  const bool clip = (node->Flags & kSmClipChildren) != 0;
  if (clip) {
    _dl_bound area = saved;
    if (!SM_DLMergeBounds(&area, &bounds)) return;
    ENG_Set2DClipArea(area.L, area.T, area.R, area.B);
  }
  SM_DrawChildDisplayList(smChildren(node), &combined);
  if (clip) ENG_Set2DClipArea(saved.L, saved.T, saved.R, saved.B);
}
