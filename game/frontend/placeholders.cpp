// Screens whose own handlers come with later work (audio,
// controller and options 17-19): they show their list, the highlight moves
// along the links, and Cancel goes back.
#include "game/frontend/frontend_globals.h"
#include "game/frontend/menu_sounds.h"
#include "game/frontend/screens.h"
#include "ui/screen_manager.h"

int32_t PlaceholderProc(_smdlhdr*, int32_t msg, int32_t, int32_t, int32_t) {
  switch (msg) {
    case SM_MSG_INITIALUPDATE:
      currenttime = feClock();
      return 0;
    case SM_MSG_CANCEL:
      fePlaySound(FE_SOUND_BACK);
      return 0;  // the default handling goes back
    case SM_MSG_ACCEPT:
      SM_AcknowledgeMsg();
      return 0;
    default:
      return 0;
  }
}
