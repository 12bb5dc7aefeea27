// The screen manager's hooks into the front end: the screen finder that maps
// screen ids to procedures, the application callback and the event callback.
#include "engine/base/device_table.h"
#include "game/frontend/audio_screen.h"
#include "game/frontend/career_screens.h"
#include "game/frontend/control_screen.h"
#include "game/frontend/frontend_globals.h"
#include "game/frontend/memcard_screen.h"
#include "game/frontend/options_screen.h"
#include "game/frontend/screens.h"
#include "ui/input.h"
#include "ui/resource.h"
#include "ui/screen_manager.h"

namespace {
// The only gadget id fe_EventCallback reacts to.
constexpr int16_t kStartButton = 438;
}  // namespace

// The ids are written as literals, so a renumbered screen has to be changed here as well as in the
// SCREEN_ constants the other screens link to. The procedure is only returned, not called.
FeProc SMOSScreenFinder(int32_t id) {
  switch (id) {
    case 1:
      return CreditsProc;
    case 2:
      return CareerStandingsProc;
    case 3:
      return CareerBikeChoiceProc;
    case 4:
      return CareerRiderViewProc;
    case 5:
      return CareerPreRaceProc;
    case 6:
      return CareerSeriesChoiceProc;
    case 7:
      return CareerRiderChoiceProc;
    case 8:
      return CareerFileInputProc;
    case 9:
      return CareerFileChoiceProc2;
    case 10:
      return CareerFileChoiceProc;
    case 11:
      return TrophyCaseProc;
    case 17:
      return AudioProc;
    case 18:
      return ControlProc;
    case 19:
      return OptionsProc;
    case 20:
      return LoadingProc;
    case 21:
      return P2BikeChoiceProc;
    case 22:
      return RiderProc2;
    case 23:
      return P1BikeChoiceProc;
    case 24:
      return RiderProc;
    case 25:
      return PracticeProc;
    case 26:
      return FreeProc;
    case 27:
      return BajaProc;
    case 28:
      return OutdoorProc;
    case 29:
      return IndoorProc;
    case 30:
      return ModeSelectProc;
    case 31:
      return DifficultyProc;
    case 32:
      return MainmenuProc;
    case 33:
      return StartScreenProc;
    case 34:
      return NoMCProc;
    default:
      break;
  }
  return nullptr;
}

int32_t SMOSCallback(int32_t, int32_t, int32_t, int32_t) {
  // The drawing context is set up on the first call only; later calls leave it as it is for as
  // long as the flag stays set.
  if (!kInitialized) {
    // Cleared as a whole first, so that fields not set below start at zero.
    FullScreenDC = {};
    FullScreenDC.ox = FullScreenDC.oy = 0;
    FullScreenDC.Flags = 0;
    FullScreenDC.XScale = FullScreenDC.YScale = 1.0f;
    FullScreenDC.Alpha = 0x80;
    // Counting both ends, the region spans 640 by 448.
    FullScreenDC.Rgn = {0, 639, 0, 447};
    kInitialized = true;
  }
  return 0;
}

int32_t fe_EventCallback(_input_event* event) {
  // The null test has to come first, since the other tests read the event. The result is 0 whether
  // or not the event matched.
  if (event != nullptr && event->GadgetType == 1 && event->Info == 1 && event->GadgetID == kStartButton)
    SM_LogActiveResources();
  return 0;
}

void SM_LogActiveResources() {
  int screens = 0;
  // Each comparison adds 0 or 1, so this counts the screens in use rather than summing their use
  // counts.
  for (int32_t id = 0; id < SM_GetScreenCount(); ++id) screens += SM_GetScreenUseCount(id) > 0;
  int sprites = 0;
  for (int32_t s = 0; s < SM_GetSpriteCount(); ++s) sprites += SM_SpriteBuilt(s);
  x_printf("SM resources: %d screens resident, %d sprites built, %d fonts\n", screens, sprites, SM_GetFontCount());
}
