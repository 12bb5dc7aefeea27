// The front end's shared state. Screens keep their state in globals for the
// whole run, so a menu reopens as it was left; the hand-off
// (CFrontend::setupGameOptions) reads the choices from here.
#pragma once

#include <cstdint>

#include "engine/frame/view.h"
#include "game/frontend/save_files.h"
#include "game/records/frontend_shared.h"
#include "game/records/game_options.h"
#include "ui/resource_format.h"

class CPS2AudioMemoryManager;
class CPS2SoundView;
struct _Sample;
struct _SampleInstance;

// --- The driver's ---
extern CGameOptions* GO;       // the options record the front end fills
extern int32_t Doneflag;       // set by the loading screen: the front end ends this picture
extern char fn[13];            // world-file name under construction: track letter, two digits
extern void* FrontendData;     // "frontend\FE_game.exp" as loaded (the resource module owns it once open)
extern _Sample* SampleHandles[12];
extern _SampleInstance* SampleInstances[12];
extern CPS2AudioMemoryManager* PS2AudioMM;
extern CPS2SoundView* PS2MusicPlay;
extern int8_t currentmusic;           // index into fe_playlist of the stream playing, -1 none
extern const char* const fe_playlist[3];  // menu tune, title tune, credits tune
extern _sm_dldc FullScreenDC;
extern bool kInitialized;
extern int32_t mcpresent, mcswitched, mcformatted, mcfreebytes;
// The trophy record and its staging copy for a load from the memory card (built before the
// main loop: unused, every bonus -1).
extern TrophyData TrophyFile;
extern TrophyData TrophyFileTemp;
extern const uint8_t lapRemap[5];
extern const int32_t timeRemap[5];

// --- The menus' choices ---
extern int8_t riderx[2];
extern int8_t bikex[2];
extern int8_t trackx;
extern int8_t diffx;
extern int8_t durx;
extern int8_t playerx;
extern int8_t cpux;  // 0 computer riders on, 1 off
extern int8_t catchupx;
extern int8_t preset[2];
extern int32_t timeOrLapx;  // 1 laps, else time
extern int8_t cfc;          // career slot in use

// --- Shared by the list menus (one screen shows at a time) ---
extern _smdlhdr* modes[5];     // item nodes
extern _smdlhdr* swooshes[5];  // highlight bars
extern int16_t itemHome[5];    // home x of each item
extern float currenttime;      // engine clock when the current screen opened
extern float newtime;          // engine clock at the current Sync

// Music streams by index into fe_playlist.
constexpr int8_t kMusicMenu = 0, kMusicTitle = 1, kMusicCredits = 2;

// Screen ids.
enum FrontendScreen : int32_t {
  SCREEN_CREDITS = 1,
  SCREEN_CAREER_STANDINGS = 2,
  SCREEN_CAREER_BIKE = 3,
  SCREEN_CAREER_RIDER_VIEW = 4,
  SCREEN_CAREER_PRE_RACE = 5,
  SCREEN_CAREER_SERIES = 6,
  SCREEN_CAREER_RIDER = 7,
  SCREEN_CAREER_FILE_INPUT = 8,
  SCREEN_CAREER_FILE_CHOICE2 = 9,
  SCREEN_CAREER_FILE_CHOICE = 10,
  SCREEN_TROPHY_CASE = 11,
  SCREEN_AUDIO = 17,
  SCREEN_CONTROL = 18,
  SCREEN_OPTIONS = 19,
  SCREEN_LOADING = 20,
  SCREEN_P2_BIKE = 21,
  SCREEN_RIDER_P2 = 22,
  SCREEN_P1_BIKE = 23,
  SCREEN_RIDER_P1 = 24,
  SCREEN_PRACTICE = 25,
  SCREEN_FREE = 26,
  SCREEN_BAJA = 27,
  SCREEN_OUTDOOR = 28,
  SCREEN_INDOOR = 29,
  SCREEN_MODE_SELECT = 30,
  SCREEN_DIFFICULTY = 31,
  SCREEN_MAIN_MENU = 32,
  SCREEN_START = 33,
  SCREEN_NO_MC = 34,
};

// The engine clock the screens read (seconds).
float feClock();
// Switches the front-end music to fe_playlist[index] unless it already plays.
void feSwitchMusic(int8_t index);
// The node `id` of the current screen, null when the file lacks it.
_smdlhdr* feNode(int32_t id);
// Sets a node's Alpha; nothing for a null node.
void feSetAlpha(_smdlhdr* node, uint8_t alpha);
// Makes `node` the screen's focus (and its saved focus), so it is highlighted.
void feSetFocus(_smdlhdr* node);

// Puts every menu global back to its power-on value (a new run in the same process).
void frontendResetGlobals();
