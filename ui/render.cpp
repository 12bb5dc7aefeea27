// SM_Render: every visible screen drawn once a frame, bottom to top, between
// the two Render messages.
#include "platform/kernel/bus.h"
#include "ui/display_list.h"
#include "ui/draw2d.h"
#include "ui/screen_manager.h"
#include "ui/screen_manager_internal.h"

void SM_Render() {
  if (Smos == nullptr) return;
  _sm_dldc& dc = Smos->rootContext;
  dc = {};
  dc.ox = Smos->originX;
  dc.oy = Smos->originY;
  dc.Flags = 0;
  dc.XScale = dc.YScale = 1.0f;
  dc.Alpha = 0x80;
  dc.Rgn = {Smos->originX, Smos->displayWidth - 1, Smos->originY, Smos->displayHeight - 1};

  const int32_t now = smRunTimeMs();
  // A negative lastRender means there is no earlier frame to measure from, so both messages report
  // 0 ms; otherwise frames at 1000 and 1016 report 16.
  const int32_t ms = Smos->lastRender < 0 ? 0 : now - Smos->lastRender;
  Smos->lastRender = now;

  SendMessageToAllScreens(false, SM_MSG_RENDER, 0, static_cast<int32_t>(busAddr(&dc)), ms);
  // A screen's handler for the first message may have shut the manager down, so the pointer is
  // tested again before the stack is walked.
  if (Smos == nullptr) return;
  DRAW_ResetDepth();
  for (int32_t i = Smos->base; i >= 0 && i <= Smos->top; ++i) {
    if (Smos->stack[i].node == nullptr) continue;
    SM_DrawDisplayList(Smos->stack[i].node, &dc);
    SM_DLFlush();
  }
  SendMessageToAllScreens(false, SM_MSG_RENDER, 1, 0, ms);
}
