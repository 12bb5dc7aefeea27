// The front end's screen procedures (one per screen id; SMOSScreenFinder maps
// ids to them) and the per-screen state that tests and the driver read.
#pragma once

#include <cstdint>

#include "ui/resource_format.h"

using FeProc = int32_t (*)(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3);

// Start screen, main menu, difficulty and mode select (start_menus.cpp).
int32_t StartScreenProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t MainmenuProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t DifficultyProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t ModeSelectProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
extern int8_t modenum_mm, modenum_diffiulty, modenum_modeselect;
extern const int16_t kMainMenuItems[5], kMainMenuBars[5];
extern const int16_t kDifficultyItems[3], kDifficultyBars[3];
extern const int16_t kModeSelectItems[5], kModeSelectBars[5];
void startMenusReset();

// Track screens (track_screens.cpp).
int32_t BajaProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t IndoorProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t OutdoorProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t FreeProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t PracticeProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
extern int8_t Baja_ItemCurrent[4], Indoor_ItemCurrent[4], Outdoor_ItemCurrent[4], Free_ItemCurrent[2];
extern int8_t modenum_bajascreen, modenum_indoorscreen, modenum_OUTDOORscreen, modenum_freescreen;
extern int8_t Practice_ItemCurrent;
// The world number of track `index` on the screen of track letter `letter` (b, i, o, f).
int trackNumber(char letter, int index);
void trackScreensReset();

// Rider and bike choice (rider_bike.cpp).
int32_t RiderProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t RiderProc2(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t P1BikeChoiceProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t P2BikeChoiceProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
extern int8_t R1_ItemCurrent, R2_ItemCurrent, P1bikechosen, P2bikechosen;
void riderBikeReset();

// Credits and loading (credits_loading.cpp).
int32_t CreditsProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t LoadingProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
struct _font;
class Credit {
 public:
  Credit();
  ~Credit();
  const char* name;
  _font* cf;
  int16_t y;
  int16_t x;
};
extern Credit* Credits;
extern uint16_t currentcredit, currentendcredit;
extern int32_t framecounter;
constexpr int kCreditLines = 17;

// The screen procedure of screen `id`, null for ids without a screen (0, 12-16, above 34).
FeProc SMOSScreenFinder(int32_t id);
int32_t SMOSCallback(int32_t, int32_t, int32_t, int32_t);
struct _input_event;
int32_t fe_EventCallback(_input_event* event);
// One console line: resident screens, built sprites, fonts.
void SM_LogActiveResources();
