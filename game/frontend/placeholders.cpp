// The memory-card screen (34), the first at power-on, hands over to the
// start screen at once.
#include "game/frontend/frontend_globals.h"
#include "game/frontend/screens.h"
#include "ui/screen_manager.h"

int32_t NoMCProc(_smdlhdr*, int32_t msg, int32_t, int32_t, int32_t) {
  if (msg == SM_MSG_SYNC && SM_GetCurScreen() == SCREEN_NO_MC) {
    SM_ScreenLink(SCREEN_START);
    SM_AcknowledgeMsg();
  }
  return 0;
}
