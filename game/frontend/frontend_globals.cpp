/*
 * Holds the state that the menu screens and CFrontend share, with small helpers for music, node
 * alpha and focus. The screens leave their choices here, and CFrontend::setupGameOptions turns
 * them into the race's options when the front end closes. frontendStartRun resets the values
 * before a new run; CFrontend::startMenus then creates the music player that feSwitchMusic needs.
 */
#include "game/frontend/frontend_globals.h"

#include <cstring>

#include "engine/base/clock.h"
#include "game/sound/console_sound_view.h"
#include "ui/display_list.h"
#include "ui/screen_manager.h"

CGameOptions* GO = nullptr;
int32_t Doneflag = 0;
char fn[13] = {};
void* FrontendData = nullptr;
_Sample* SampleHandles[12] = {};
_SampleInstance* SampleInstances[12] = {};
CPS2AudioMemoryManager* PS2AudioMM = nullptr;
CPS2SoundView* PS2MusicPlay = nullptr;
int8_t currentmusic = -1;
const char* const fe_playlist[3] = {"cdrom0:\\AUDIO\\MENUTUNE.STM", "cdrom0:\\AUDIO\\TITLE.STM",
                                    "cdrom0:\\AUDIO\\PAVRINE.STM"};
_sm_dldc FullScreenDC{};
bool kInitialized = false;
int32_t mcpresent = -66, mcswitched = -66, mcformatted = -66, mcfreebytes = -66;
TrophyData TrophyFile;
TrophyData TrophyFileTemp;
// Both tables are indexed by durx, and timeOrLapx picks which one counts: durx 2 means 5 laps or
// 180 seconds.
const uint8_t lapRemap[5] = {3, 4, 5, 10, 20};
const int32_t timeRemap[5] = {60, 120, 180, 300, 600};

int8_t riderx[2] = {};
int8_t bikex[2] = {};
int8_t trackx = 0;
int8_t diffx = 0;
int8_t durx = 0;
int8_t playerx = 0;
int8_t cpux = 0;
int8_t catchupx = 0;
int8_t preset[2] = {};
int32_t timeOrLapx = 0;
int8_t cfc = 0;

_smdlhdr* modes[5] = {};
_smdlhdr* swooshes[5] = {};
int16_t itemHome[5] = {};
float currenttime = 0.0f;
float newtime = 0.0f;

float feClock() { return x_GetTime(); }

// The index is not checked and must be 0 to 2. Without a player currentmusic stays as it was, so a
// later call can still start the tune.
void feSwitchMusic(int8_t index) {
  if (currentmusic == index || PS2MusicPlay == nullptr) return;
  PS2MusicPlay->setPlaylist(1, &fe_playlist[index]);
  PS2MusicPlay->playlistSetSong(0);
  PS2MusicPlay->pauseMusic(false);
  currentmusic = index;
}

_smdlhdr* feNode(int32_t id) { return SM_FindControlByID(id); }

void feSetAlpha(_smdlhdr* node, uint8_t alpha) {
  if (node != nullptr) node->Alpha = alpha;
}

void feSetFocus(_smdlhdr* node) {
  if (node == nullptr || Smos == nullptr || Smos->top < 0) return;
  SmStackEntry& top = Smos->stack[Smos->top];
  if (top.node == nullptr) return;
  // The saved focus is written even when the node already has the focus; only the switch itself is
  // skipped then.
  if (_sm_link_block* links = smLinks(top.node)) links->savedFocus = busAddr(node);
  if (top.focus != node) SM_SwitchControlFocus(node->ID);
}

void frontendResetGlobals() {
  GO = nullptr;
  Doneflag = 0;
  std::memset(fn, 0, sizeof fn);
  // A stale index here would make feSwitchMusic take the tune as already playing and leave a new
  // player silent.
  currentmusic = -1;
  kInitialized = false;
  mcpresent = mcswitched = mcformatted = mcfreebytes = -66;
  TrophyFile = TrophyData();
  TrophyFileTemp = TrophyData();
  riderx[0] = riderx[1] = 0;
  bikex[0] = bikex[1] = 0;
  trackx = diffx = durx = playerx = cpux = catchupx = 0;
  preset[0] = preset[1] = 0;
  timeOrLapx = 0;
  cfc = 0;
  for (int i = 0; i < 5; ++i) {
    modes[i] = swooshes[i] = nullptr;
    itemHome[i] = 0;
  }
  currenttime = newtime = 0.0f;
}
