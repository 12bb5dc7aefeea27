// The start screen (33), main menu (32), difficulty (31) and mode select
// (30): the way from the title picture to the choice of a race type.
#include <algorithm>

#include "game/frontend/frontend_globals.h"
#include "game/frontend/menu_list.h"
#include "game/frontend/menu_sounds.h"
#include "game/frontend/screens.h"
#include "game/records/race_state.h"
#include "ui/display_list.h"
#include "ui/screen_manager.h"

// Selected item of the main, difficulty and mode select menus. They outlive the screens, so a menu
// opens again on the item last selected, until startMenusReset() puts them back to the first.
int8_t modenum_mm = 0;
int8_t modenum_diffiulty = 0;
int8_t modenum_modeselect = 0;

// Item and bar nodes of each menu, matched by index: main menu item 1 is node 1473 and its bar
// 1475. Both arrays of a pair must stay as long as the item count the handlers pass to the list
// functions.
const int16_t kMainMenuItems[5] = {1470, 1473, 1476, 1479, 1482};
const int16_t kMainMenuBars[5] = {1472, 1475, 1478, 1481, 1484};
const int16_t kDifficultyItems[3] = {1455, 1458, 1461};
const int16_t kDifficultyBars[3] = {1457, 1460, 1463};
const int16_t kModeSelectItems[5] = {1438, 1441, 1444, 1447, 1450};
const int16_t kModeSelectBars[5] = {1440, 1443, 1446, 1449, 1452};

void startMenusReset() { modenum_mm = modenum_diffiulty = modenum_modeselect = 0; }

namespace {

// Common ending for handlers that deal with a message completely, so that the default handling
// does not act on it as well.
int32_t acknowledged() {
  SM_AcknowledgeMsg();
  return 0;
}

// --- Start screen ---

int32_t StartScreen_OnInitialUpdate(_smdlhdr* node, int32_t, int32_t, int32_t, int32_t) {
  // The screen starts fully transparent, and the sync handler fades it in.
  node->Alpha = 0;
  feSwitchMusic(kMusicTitle);
  // Starting point of the fade: the sync handler measures its progress from this time.
  currenttime = feClock();
  // The manager may not exist, so its start timer is set only when there is one.
  if (CDemoLoopManager::DLManPtr != nullptr) CDemoLoopManager::DLManPtr->setStartTimer();
  return acknowledged();
}

int32_t StartScreen_OnSync(_smdlhdr* node, int32_t, int32_t, int32_t, int32_t) {
  newtime = feClock();
  // Clamping ends the fade and keeps the result within a byte: 0.5 after opening the alpha is 127,
  // and from 1.0 on it stays 255.
  const float t = std::clamp(newtime - currenttime, 0.0f, 1.0f);
  node->Alpha = static_cast<uint8_t>(255.0f * t);
  return acknowledged();
}

// Only Start leaves the title screen; Accept goes to the handler below, which does nothing with
// it.
int32_t StartScreen_OnStart(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  fePlaySound(FE_SOUND_START);
  SM_ScreenLink(SCREEN_MAIN_MENU);
  return acknowledged();
}

// Acknowledging Cancel keeps the default handling from going back from the title.
int32_t StartScreen_OnIgnore(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) { return acknowledged(); }

// Pairs each message with its handler. The null entry ends the table, which is passed on without a
// length.
const _sm_msgmapstruct kStartScreenMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_START, StartScreen_OnInitialUpdate},
    {SM_MSG_SYNC, SCREEN_START, StartScreen_OnSync},
    {SM_MSG_CANCEL, SCREEN_START, StartScreen_OnIgnore},
    {SM_MSG_ACCEPT, SCREEN_START, StartScreen_OnIgnore},
    {SM_MSG_START, SCREEN_START, StartScreen_OnStart},
    {0, 0, nullptr},
};

// --- Main menu ---

int32_t MainmenuScreen_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  feSwitchMusic(kMusicMenu);
  currenttime = feClock();
  // Opens the list on the remembered item; the focus set next uses the same index, so the
  // highlighted row and the focused one agree.
  menuListOpen(kMainMenuItems, kMainMenuBars, 5, modenum_mm);
  feSetFocus(modes[modenum_mm]);
  // The player has taken over: no demo races for the rest of the run.
  CDemoLoopManager::setDemoLoopState(DL_DISABLED);
  return 0;
}

int32_t MainmenuScreen_OnSync(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  menuListSlide(5, modenum_mm);
  return 0;
}

int32_t MainmenuScreen_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // Targets in the order of the menu items. The first two share the difficulty screen and differ
  // only in the player count set below.
  static const int32_t kTargets[5] = {SCREEN_DIFFICULTY, SCREEN_DIFFICULTY, SCREEN_CAREER_FILE_CHOICE,
                                      SCREEN_TROPHY_CASE, SCREEN_OPTIONS};
  const int item = modenum_mm;
  // The range test guards the table lookup; an index outside it links nothing, though the sound
  // still plays.
  if (item >= 0 && item < 5) SM_ScreenLink(kTargets[item]);
  if (item == 0) playerx = 1;
  // rider_bike.cpp reads this after player 1's bike to decide whether player 2 chooses too.
  if (item == 1) playerx = 2;
  fePlaySound(FE_SOUND_ACCEPT);
  return acknowledged();
}

// Acknowledged without any action, so Cancel does not lead back to the title screen.
int32_t MainmenuScreen_OnCancel(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) { return acknowledged(); }

int32_t MainmenuScreen_OnUp(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // The list step gets the selection by pointer and updates it; the sync handler then slides the
  // list using the new value.
  menuListStep(&modenum_mm, 5, -1);
  return 0;
}

int32_t MainmenuScreen_OnDown(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  menuListStep(&modenum_mm, 5, +1);
  return 0;
}

const _sm_msgmapstruct kMainmenuMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_MAIN_MENU, MainmenuScreen_OnInitialUpdate},
    {SM_MSG_CANCEL, SCREEN_MAIN_MENU, MainmenuScreen_OnCancel},
    {SM_MSG_SYNC, SCREEN_MAIN_MENU, MainmenuScreen_OnSync},
    {SM_MSG_ACCEPT, SCREEN_MAIN_MENU, MainmenuScreen_OnAccept},
    {SM_MSG_DOWN, SCREEN_MAIN_MENU, MainmenuScreen_OnDown},
    {SM_MSG_UP, SCREEN_MAIN_MENU, MainmenuScreen_OnUp},
    {0, 0, nullptr},
};

// --- Difficulty ---

int32_t Difficulty_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  currenttime = feClock();
  menuListOpen(kDifficultyItems, kDifficultyBars, 3, modenum_diffiulty);
  feSetFocus(modes[modenum_diffiulty]);
  return acknowledged();
}

int32_t Difficulty_OnSync(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  menuListSlide(3, modenum_diffiulty);
  return acknowledged();
}

int32_t Difficulty_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // The difficulty is taken over only here, so moving through the list and then cancelling leaves
  // diffx unchanged.
  diffx = modenum_diffiulty;
  fePlaySound(FE_SOUND_ACCEPT);
  SM_ScreenLink(SCREEN_MODE_SELECT);
  return acknowledged();
}

// Shared by the difficulty and mode select screens. It must not acknowledge the message, or Cancel
// would only make a sound.
int32_t BackOneScreen(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  fePlaySound(FE_SOUND_BACK);
  return 0;  // the default handling goes back
}

int32_t Difficulty_OnUp(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  menuListStep(&modenum_diffiulty, 3, -1);
  return 0;
}

int32_t Difficulty_OnDown(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  menuListStep(&modenum_diffiulty, 3, +1);
  return 0;
}

const _sm_msgmapstruct kDifficultyMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_DIFFICULTY, Difficulty_OnInitialUpdate},
    {SM_MSG_SYNC, SCREEN_DIFFICULTY, Difficulty_OnSync},
    {SM_MSG_CANCEL, SCREEN_DIFFICULTY, BackOneScreen},
    {SM_MSG_ACCEPT, SCREEN_DIFFICULTY, Difficulty_OnAccept},
    {SM_MSG_DOWN, SCREEN_DIFFICULTY, Difficulty_OnDown},
    {SM_MSG_UP, SCREEN_DIFFICULTY, Difficulty_OnUp},
    {0, 0, nullptr},
};

// --- Mode select ---

int32_t ModeSelect_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  currenttime = feClock();
  // The list has five rows although only four of them lead to a screen.
  menuListOpen(kModeSelectItems, kModeSelectBars, 5, modenum_modeselect);
  feSetFocus(modes[modenum_modeselect]);
  return acknowledged();
}

int32_t ModeSelect_OnSync(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  menuListSlide(5, modenum_modeselect);
  return acknowledged();
}

int32_t ModeSelect_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // Ties a track type's letter to its screen, so the two cannot get out of step.
  struct Mode {
    char letter;
    int32_t screen;
  };
  static const Mode kModes[4] = {
      {'b', SCREEN_BAJA}, {'i', SCREEN_INDOOR}, {'o', SCREEN_OUTDOOR}, {'f', SCREEN_FREE}};
  const int item = modenum_modeselect;
  // kModes has four entries, so the fifth item must not index it. Item 2, for example, sets the
  // letter to 'o', links the outdoor screen and leaves trackx at 2.
  if (item >= 0 && item < 4) {
    fn[0] = kModes[item].letter;
    SM_ScreenLink(kModes[item].screen);
  }
  // The fifth item leads nowhere: it only records its track type.
  trackx = static_cast<int8_t>(item);
  // Played for the fifth item as well, even though the screen stays where it is.
  fePlaySound(FE_SOUND_ACCEPT);
  return acknowledged();
}

int32_t ModeSelect_OnUp(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  menuListStep(&modenum_modeselect, 5, -1);
  return 0;
}

int32_t ModeSelect_OnDown(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  menuListStep(&modenum_modeselect, 5, +1);
  return 0;
}

// Cancel goes to the shared BackOneScreen, the other messages to this screen's own handlers.
const _sm_msgmapstruct kModeSelectMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_MODE_SELECT, ModeSelect_OnInitialUpdate},
    {SM_MSG_SYNC, SCREEN_MODE_SELECT, ModeSelect_OnSync},
    {SM_MSG_CANCEL, SCREEN_MODE_SELECT, BackOneScreen},
    {SM_MSG_ACCEPT, SCREEN_MODE_SELECT, ModeSelect_OnAccept},
    {SM_MSG_DOWN, SCREEN_MODE_SELECT, ModeSelect_OnDown},
    {SM_MSG_UP, SCREEN_MODE_SELECT, ModeSelect_OnUp},
    {0, 0, nullptr},
};

}  // namespace

// The exported procedures hold no logic of their own: each passes its message, with node and
// parameters unchanged, to the map of its screen.
int32_t StartScreenProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kStartScreenMap, node, msg, p1, p2, p3);
}
int32_t MainmenuProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kMainmenuMap, node, msg, p1, p2, p3);
}
int32_t DifficultyProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kDifficultyMap, node, msg, p1, p2, p3);
}
int32_t ModeSelectProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kModeSelectMap, node, msg, p1, p2, p3);
}
