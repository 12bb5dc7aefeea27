// The attract mode's state machine (CDemoLoopManager): idle time on the
// start screen starts a demo race on the next world of the rotation, the race
// ends after its time or at a pause press, every fifth one goes to the
// credits, and the start screen comes back a while after the credits end.
// It lives with the race records, below both the race and the front end,
// which each drive it.
#include <cstring>

#include "engine/base/clock.h"
#include "engine/base/random.h"
#include "engine/text/font.h"
#include "game/records/frontend_shared.h"
#include "game/records/race_state.h"
#include "ui/screen_manager.h"

namespace {

constexpr float kIdleBeforeDemo = 30.0f;     // s on the start screen before a demo race
constexpr float kDemoRaceLength = 90.0f;     // s of engine clock a demo race lasts
constexpr float kAfterCredits = 7.0f;        // s after the credits report done
constexpr uint32_t kDemosBeforeCredits = 5;  // the fifth demo race ends in the credits
constexpr int32_t kStartScreen = 33;

struct WorldInfo {
  const char* file;
  TrackType type;
};

const WorldInfo wInfo[END_WORLD_ENUMS] = {
    {"b01.bin", TRACKTYPE_BAJA},      {"b02.bin", TRACKTYPE_BAJA},      {"b03.bin", TRACKTYPE_BAJA},
    {"b04.bin", TRACKTYPE_BAJA},      {"b05.bin", TRACKTYPE_BAJA},      {"f01.bin", TRACKTYPE_FREESTYLE},
    {"f02.bin", TRACKTYPE_FREESTYLE}, {"f03.bin", TRACKTYPE_FREESTYLE}, {"f04.bin", TRACKTYPE_FREESTYLE},
    {"i02.bin", TRACKTYPE_INDOOR},    {"i03.bin", TRACKTYPE_INDOOR},    {"i04.bin", TRACKTYPE_INDOOR},
    {"i05.bin", TRACKTYPE_INDOOR},    {"i07.bin", TRACKTYPE_INDOOR},    {"i08.bin", TRACKTYPE_INDOOR},
    {"i09.bin", TRACKTYPE_INDOOR},    {"i10.bin", TRACKTYPE_INDOOR},    {"o01.bin", TRACKTYPE_OUTDOOR},
    {"o03.bin", TRACKTYPE_OUTDOOR},   {"o04.bin", TRACKTYPE_OUTDOOR},   {"o05.bin", TRACKTYPE_OUTDOOR},
    {"o06.bin", TRACKTYPE_OUTDOOR},   {"o07.bin", TRACKTYPE_OUTDOOR},   {"o08.bin", TRACKTYPE_OUTDOOR},
    {"o09.bin", TRACKTYPE_OUTDOOR},
};

// Caption positions per state (front end, demo race, credits): "DEMO LOOP" x, y,
// "Press Start Button" x, y, and a spare word.
const int32_t demo_mode_text[3][5] = {
    {420, 380, 370, 400, 0},
    {95, 185, 40, 202, 0},
    {420, 380, 370, 400, 0},
};

bool validWorld(Worlds_Enum world) { return world >= 0 && world < END_WORLD_ENUMS; }

// A world of [first, last] other than `last_used`.
uint32_t drawWorld(int first, int last, uint32_t lastUsed) {
  int w = x_rand_int(first, last);
  while (static_cast<uint32_t>(w) == lastUsed) w = x_rand_int(first, last);
  return static_cast<uint32_t>(w);
}

}  // namespace

CDemoLoopManager::CDemoLoopManager() : startTime(x_GetTime()) { DLManPtr = this; }

CDemoLoopManager::~CDemoLoopManager() {
  if (DLManPtr == this) DLManPtr = nullptr;
}

void CDemoLoopManager::setStartTimer() { startTime = x_GetTime(); }

TrackType CDemoLoopManager::getWorldType(Worlds_Enum world) {
  // A value outside the table names no world; it reads as the indoor default.
  return validWorld(world) ? wInfo[world].type : TRACKTYPE_INDOOR;
}

const char* CDemoLoopManager::getWorldString(Worlds_Enum world) {
  return validWorld(world) ? wInfo[world].file : nullptr;
}

void CDemoLoopManager::setDLGameOptions() {
  uint32_t world;
  switch (trackType) {
    case TRACKTYPE_BAJA:
      world = lastBaja = drawWorld(B01, B05, lastBaja);
      trackType = TRACKTYPE_OUTDOOR;
      break;
    case TRACKTYPE_OUTDOOR:
      world = lastOutDoor = drawWorld(O01, O09, lastOutDoor);
      trackType = TRACKTYPE_INDOOR;
      break;
    default:  // indoor; the rotation never reaches freestyle
      world = lastIndoor = drawWorld(I02, I10, lastIndoor);
      trackType = TRACKTYPE_BAJA;
      break;
  }
  std::strncpy(::gameOptions.WorldFile, wInfo[world].file, sizeof ::gameOptions.WorldFile - 1);
  ::gameOptions.WorldFile[sizeof ::gameOptions.WorldFile - 1] = '\0';
  ::gameOptions.trackType = wInfo[world].type;
  ::gameOptions.demoMode = 1;
}

uint32_t CDemoLoopManager::updateDemoLoopManager() {
  if (demoLoopState == DL_DISABLED) return 0;
  currentTime = x_GetTime();
  displayTime = currentTime - startTime;

  switch (demoLoopState) {
    case DL_FRONT_END:
      if (displayTime >= kIdleBeforeDemo) {
        setDLGameOptions();
        demoLoopState = DL_IN_GAME;
        forceDemoBreak = 0;
        return 1;
      }
      break;
    case DL_IN_GAME:
      if (displayTime >= kDemoRaceLength || forceDemoBreak != 0) {
        ++loopCount;
        if (loopCount >= kDemosBeforeCredits) {
          demoLoopState = DL_CREDITS;
          loopCount = 0;
        } else {
          demoLoopState = DL_FRONT_END;
        }
        forceDemoBreak = 0;
        return 1;
      }
      break;
    case DL_CREDITS:
      if (creditsDone != 1) {
        // The wait after the credits starts only once they report done.
        startTime = currentTime;
        forceDemoBreak = 0;
      } else if (displayTime >= kAfterCredits) {
        SM_ScreenLink(kStartScreen);
        SM_AcknowledgeMsg();
        demoLoopState = DL_FRONT_END;
        forceDemoBreak = 0;
        creditsDone = 0;
        return 0;
      }
      break;
    default:
      return 0;
  }

  if ((demoLoopState == DL_IN_GAME || demoLoopState == DL_CREDITS) && f_fe != nullptr) {
    const int32_t* at = demo_mode_text[demoLoopState];
    ovFontPrintfXY(f_fe, at[0], at[1], "DEMO LOOP");
    ovFontPrintfXY(f_fe, at[2], at[3], "Press Start Button");
  }
  return 0;
}
