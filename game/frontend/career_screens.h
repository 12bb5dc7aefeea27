// The career screens: the slot lists (10, 9) and the name entry (8); the
// rider choice (7), series choice (6), rider skills (4) and career bike (3);
// the pre-race hub (5) and the standings (2); and the trophy case (11). Each
// keeps its state in the globals below for the whole run, as the menus do.
#pragma once

#include <cstdint>

#include "ui/resource_format.h"

// Slot lists and name entry (career_file_screens.cpp).
int32_t CareerFileChoiceProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t CareerFileChoiceProc2(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t CareerFileInputProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
extern int8_t careerfilechosen;   // item of screen 10: 0-3 slots 0-3, 4 the way to slots 4-7
extern int8_t careerfilechoice2;  // item of screen 9: 0-3 slots 4-7, 4 the way back
extern char careerfilename[16];   // the name being typed
extern int8_t countch;            // characters typed, at most 15

// Rider choice, series choice, rider skills and career bike (career_rider_screens.cpp).
int32_t CareerRiderChoiceProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t CareerSeriesChoiceProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t CareerRiderViewProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t CareerBikeChoiceProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
extern int8_t CR_ItemCurrent;   // rider shown on screen 7, 0-8
extern int8_t currentsel;       // series under the cursor on screen 6
extern int8_t cscy;             // cursor row on screen 6: 0-3 the track types, 4 the way back
extern int8_t careerRiderView;  // skill under the cursor on screen 4
extern int8_t allocpts[4];      // points given to each skill on this visit of screen 4
extern int32_t maxpts;          // ability points left on this visit
// Node ids: the skill rows, the level marks of skill k (levels 1-5, step 2), the points-left
// controls (0-12, step 2) and the rider pictures of screen 4 (step 2).
extern const int16_t kCareerSkillRows[4];
extern const int16_t kCareerSkillFirstMark[4];
constexpr int16_t kCareerPointsFirst = 175, kCareerViewPictureFirst = 201;
constexpr int16_t kCareerRiderNameFirst = 336, kCareerRiderPictureFirst = 334;  // screen 7, step 3
constexpr int kCareerRiders = 9;                                                // the riders a race knows
constexpr int kCareerBikes = 10;

// Pre-race hub and standings (career_prerace.cpp).
int32_t CareerPreRaceProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
int32_t CareerStandingsProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
extern int8_t modenum_prerace;  // item under the cursor on screen 5, 0-8
extern const int16_t kPreRaceItems[9];

// Trophy case (trophy_case.cpp).
int32_t TrophyCaseProc(_smdlhdr*, int32_t, int32_t, int32_t, int32_t);
extern int8_t playcancel;  // 0 for the one Cancel that Accept sends
extern const int16_t kTrophies[12];

// Every career screen's state back to power-on (a new run).
void careerScreensReset();
// Takes the focus from the current screen: no control is highlighted.
void careerClearFocus();
