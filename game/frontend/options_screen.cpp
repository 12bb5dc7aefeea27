/*
 * Handles the options screen through a message map that OptionsProc hands to the screen manager.
 * The initial update builds the list and starts the slide clock, each Sync advances the slide, Up
 * and Down move the stored highlight, and Accept acts on that highlight. The list nodes are shared
 * frontend globals, so the initial update has to run before the other handlers use them.
 */
#include "game/frontend/options_screen.h"

#include "engine/base/device_table.h"
#include "game/frontend/frontend_globals.h"
#include "game/frontend/menu_list.h"
#include "game/frontend/menu_sounds.h"
#include "game/frontend/progress_save.h"
#include "ui/screen_manager.h"

int8_t modenum_optionsmenu = 0;
// Both tables are indexed by row: item 987 goes with bar 989, 990 with 992, and so on.
const int16_t kOptionsItems[5] = {987, 990, 993, 996, 999};
const int16_t kOptionsBars[5] = {989, 992, 995, 998, 1001};

void optionsScreenReset() { modenum_optionsmenu = 0; }

namespace {

constexpr int kItems = 5;
constexpr int kItemController = 0, kItemAudio = 1, kItemSave = 3, kItemCredits = 4;

int32_t acknowledged() {
  SM_AcknowledgeMsg();
  return 0;
}

int32_t Options_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // Coming from the start screen's world the title tune gives way to the menu tune; a tune the
  // credits started plays on.
  if (currentmusic == kMusicTitle) feSwitchMusic(kMusicMenu);
  // The slide measures its time from here; with an old value the items would jump straight home on
  // the first Sync.
  currenttime = feClock();
  menuListOpen(kOptionsItems, kOptionsBars, kItems, modenum_optionsmenu);
  // Focus comes after menuListOpen, which fills modes.
  feSetFocus(modes[modenum_optionsmenu]);
  return acknowledged();
}

int32_t Options_OnSync(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  menuListSlide(kItems, modenum_optionsmenu);
  return acknowledged();
}

int32_t Options_OnUp(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // A move leaves the message unacknowledged; only at the end of the list does menuListStep
  // acknowledge it.
  menuListStep(&modenum_optionsmenu, kItems, -1);
  return 0;
}

int32_t Options_OnDown(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  menuListStep(&modenum_optionsmenu, kItems, +1);
  return 0;
}

int32_t Options_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  switch (modenum_optionsmenu) {
    case kItemController:
      SM_ScreenLink(SCREEN_CONTROL);
      break;
    case kItemAudio:
      SM_ScreenLink(SCREEN_AUDIO);
      break;
    case kItemSave:
      x_printf("Saving Career and Trophy Files.\n");
      // Announced: "Progress saved." or why not (nothing while saving is off in this run).
      saveProgress(true);
      break;
    case kItemCredits:
      SM_ScreenLink(SCREEN_CREDITS);
      break;
    default:
      break;  // item 2 leads nowhere
  }
  // Played for every item, including the one that leads nowhere, and whatever the save came to.
  fePlaySound(FE_SOUND_ACCEPT);
  return acknowledged();
}

int32_t Options_OnCancel(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  fePlaySound(FE_SOUND_BACK);
  return 0;  // the default handling goes back
}

// The zero row ends the table, as no length is passed with it.
const _sm_msgmapstruct kOptionsMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_OPTIONS, Options_OnInitialUpdate},
    {SM_MSG_SYNC, SCREEN_OPTIONS, Options_OnSync},
    {SM_MSG_UP, SCREEN_OPTIONS, Options_OnUp},
    {SM_MSG_DOWN, SCREEN_OPTIONS, Options_OnDown},
    {SM_MSG_ACCEPT, SCREEN_OPTIONS, Options_OnAccept},
    {SM_MSG_CANCEL, SCREEN_OPTIONS, Options_OnCancel},
    {0, 0, nullptr},
};

}  // namespace

int32_t OptionsProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kOptionsMap, node, msg, p1, p2, p3);
}
