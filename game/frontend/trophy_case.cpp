// The trophy case (screen 11): one trophy per series, lit when any of the
// eight slots has won it (used or not), and a further sign once all twelve
// are won. It changes nothing.
#include "game/frontend/career_data.h"
#include "game/frontend/career_screens.h"
#include "game/frontend/frontend_globals.h"
#include "game/frontend/menu_sounds.h"
#include "ui/screen_manager.h"

// Nonzero lets the next Cancel sound. Accept clears it for one Cancel, and the Cancel handler sets
// it again.
int8_t playcancel = 1;
// Indexed by series number, the same index as a slot's status, so the order matters and must not
// be sorted.
const int16_t kTrophies[12] = {518, 523, 528, 516, 521, 526, 517, 522, 527, 519, 524, 529};

namespace {

constexpr int16_t kAllWon = 537, kNeverShown = 538, kBack = 459;
// One bit per series, all set: twelve series give 4095.
constexpr int kAllSeries = (1 << kCareerSeries) - 1;

int32_t acknowledged() {
  SM_AcknowledgeMsg();
  return 0;
}

// Hides each trophy first and then lights it if a slot has won that series. Wins are pooled over
// the slots, so the twelve may come from different careers.
int32_t TrophyCase_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  currenttime = feClock();
  int mask = 0;
  for (int s = 0; s < kCareerSeries; ++s) {
    _smdlhdr* trophy = feNode(kTrophies[s]);
    feSetAlpha(trophy, 0);
    for (const CareerData& slot : CareerFile) {
      if (slot.status[s] != SERIES_WON) continue;
      feSetAlpha(trophy, 255);
      // Setting a bit twice changes nothing, so several slots with the same win count once.
      mask |= 1 << s;
    }
  }
  feSetAlpha(feNode(kAllWon), mask == kAllSeries ? 255 : 0);
  feSetAlpha(feNode(kNeverShown), 0);
  feSetFocus(feNode(kBack));
  return acknowledged();
}

int32_t TrophyCase_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // Must be cleared before the message is sent, as the Cancel handler reads it to choose whether
  // to sound.
  playcancel = 0;  // the Cancel sent to leave is silent
  SM_SendMessage(SM_GetCurScreen(), SM_MSG_CANCEL, 0, 0, 0);
  fePlaySound(FE_SOUND_ACCEPT);
  return acknowledged();
}

int32_t TrophyCase_OnCancel(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  if (playcancel != 0) fePlaySound(FE_SOUND_BACK);
  // Restored on every Cancel, so the silence lasts for one message only.
  playcancel = 1;
  return 0;  // the default handling goes back
}

// Acknowledges the message without acting on it, whereas TrophyCase_OnPass returns 0 without
// acknowledging.
int32_t TrophyCase_OnIgnore(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) { return acknowledged(); }
int32_t TrophyCase_OnPass(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) { return 0; }

const _sm_msgmapstruct kTrophyCaseMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_TROPHY_CASE, TrophyCase_OnInitialUpdate},
    {SM_MSG_CANCEL, SCREEN_TROPHY_CASE, TrophyCase_OnCancel},
    {SM_MSG_RENDER, SCREEN_TROPHY_CASE, TrophyCase_OnIgnore},
    {SM_MSG_ACCEPT, SCREEN_TROPHY_CASE, TrophyCase_OnAccept},
    {SM_MSG_DOWN, SCREEN_TROPHY_CASE, TrophyCase_OnIgnore},
    {SM_MSG_UP, SCREEN_TROPHY_CASE, TrophyCase_OnIgnore},
    {SM_MSG_RIGHT, SCREEN_TROPHY_CASE, TrophyCase_OnPass},
    {SM_MSG_LEFT, SCREEN_TROPHY_CASE, TrophyCase_OnPass},
    {0, 0, nullptr},
};

}  // namespace

int32_t TrophyCaseProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kTrophyCaseMap, node, msg, p1, p2, p3);
}

// Puts the career screens' shared state back to its starting values; playcancel starts at 1, not
// 0, so that the first Cancel sounds.
void careerScreensReset() {
  careerfilechosen = careerfilechoice2 = 0;
  for (char& c : careerfilename) c = '\0';
  countch = 0;
  CR_ItemCurrent = 0;
  currentsel = cscy = careerRiderView = 0;
  for (int8_t& a : allocpts) a = 0;
  maxpts = 0;
  modenum_prerace = 0;
  playcancel = 1;
}
