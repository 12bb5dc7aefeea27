// The career hub (screen 5) and the standings (screen 2). The front end
// reopens on the hub after a career race, and its entry books the finished
// race: points, standings, the next race or the end of the series.
#include <algorithm>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/random.h"
#include "engine/text/font.h"
#include "game/frontend/career_data.h"
#include "game/frontend/career_screens.h"
#include "game/frontend/frontend_globals.h"
#include "game/frontend/menu_list.h"
#include "game/frontend/menu_sounds.h"
#include "game/records/frontend_shared.h"
#include "ui/screen_manager.h"

int8_t modenum_prerace = 0;
const int16_t kPreRaceItems[9] = {238, 240, 250, 242, 244, 246, 248, 252, 253};

namespace {

constexpr int kItems = 9;
enum PreRaceItem {
  ITEM_RIDER,
  ITEM_BIKE,
  ITEM_STANDINGS,
  ITEM_INFO,
  ITEM_SERIES,
  ITEM_MAIN_MENU,
  ITEM_RACE,
  ITEM_TEST_WIN,
  ITEM_TEST_LAST
};
// The standings titles by track type: Baja, indoor, outdoor, freestyle.
const int16_t kStandingsTitles[4] = {42, 44, 45, 43};
constexpr int32_t kNameColumn = 200, kPointsColumn = 400, kFirstRow = 200, kRowStep = 22;

int32_t acknowledged() {
  SM_AcknowledgeMsg();
  return 0;
}

// After the points are in and sorted: the next race, or the end of the series and its choice.
void countRace(CareerData& slot, const int8_t* from) {
  const bool humanLast = from[careerSeriesRacers(slot.currentseries)] == 0;
  if (careerCountRace(slot, humanLast)) SM_ScreenLink(SCREEN_CAREER_SERIES);
}

// A career race that ended normally is booked once: the flag is cleared with it. A quit race
// books nothing and keeps the flag.
void bookLastRace() {
  if (!inCareer || GO == nullptr || GO->gameEndState != GAME_END_RACE_FINISHED) return;
  CareerData* slot = careerSlot();
  int8_t from[kCareerEntries];
  inCareer = false;
  if (slot != nullptr && careerBookPlaces(*slot, *GO, from)) {
    countRace(*slot, from);
    careerChanged();
  }
}

// The race item: the series' current race with the career's rider and bike. A race the series
// does not have is refused.
bool startRace(CareerData& slot) {
  const int s = slot.currentseries;
  const int r = careerSeriesValid(s) ? slot.currentrace[s] : 0;
  const char* code = careerTrackCode(s, r);
  if (code == nullptr || r > slot.numraces[s]) {
    x_printf("Career: series %d has no race %d.\n", s, r);
    return false;
  }
  std::memcpy(fn, code, 3);
  trackx = static_cast<int8_t>(s / 3);
  timeOrLapx = trackx == 3 ? 0 : 1;
  bikex[0] = static_cast<int8_t>(slot.bikenum >= 0 && slot.bikenum < kCareerBikes ? slot.bikenum : 0);
  riderx[0] = static_cast<int8_t>(slot.ridernum >= 0 && slot.ridernum < kCareerRiders ? slot.ridernum : 0);
  inCareer = true;
  playerx = 1;
  x_printf("current series= %d\n", s);
  SM_ScreenLink(SCREEN_LOADING);
  return true;
}

// The test items: a win (14 points) or a last place (none) for the human player, 0-9 points for
// each computer rider of the series, then the standings or, after the last race, the series' end.
bool testRace(CareerData& slot, bool win) {
  const int s = slot.currentseries;
  if (!careerSeriesValid(s)) return false;
  const int r = slot.currentrace[s];
  x_printf(win ? "SUCCESS on race %i of %i (1st place).\n" : "FAILURE on race %i of %i (8th place).\n", r,
           slot.numraces[s]);
  ++slot.currentrace[s];
  if (win) slot.player[0].points[s] = static_cast<uint16_t>(std::min(65535, slot.player[0].points[s] + 14));
  for (int i = 1; i <= careerSeriesRacers(s); ++i)
    slot.player[i].points[s] = static_cast<uint16_t>(std::min(65535, slot.player[i].points[s] + x_rand() % 10));
  int8_t from[kCareerEntries];
  careerSortStandings(slot, false, from);
  if (slot.currentrace[s] > slot.numraces[s]) {
    careerEndSeries(slot, from[careerSeriesRacers(s)] == 0);
    SM_ScreenLink(SCREEN_CAREER_SERIES);
  } else {
    SM_ScreenLink(SCREEN_CAREER_STANDINGS);
  }
  careerChanged();
  return true;
}

// --- Screen 5 ---

int32_t CareerPreRace_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  currenttime = feClock();
  modenum_prerace = 0;
  feSetFocus(feNode(kPreRaceItems[modenum_prerace]));
  // Booking may end the series and move on to its choice: the hub's own set-up comes first.
  bookLastRace();
  return acknowledged();
}

int32_t CareerPreRace_OnDown(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  modenum_prerace = static_cast<int8_t>(modenum_prerace >= kItems - 1 ? 0 : modenum_prerace + 1);
  fePlaySound(FE_SOUND_MOVE);
  return 0;  // the highlight moves round the items' links
}

int32_t CareerPreRace_OnUp(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  modenum_prerace = static_cast<int8_t>(modenum_prerace <= 0 ? kItems - 1 : modenum_prerace - 1);
  fePlaySound(FE_SOUND_MOVE);
  return 0;
}

int32_t CareerPreRace_OnIgnore(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) { return acknowledged(); }

int32_t CareerPreRace_OnCancel(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  fePlaySound(FE_SOUND_ERROR);  // no backing out of the hub
  return acknowledged();
}

int32_t CareerPreRace_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  CareerData* slot = careerSlot();
  bool accepted = true;
  switch (modenum_prerace) {
    case ITEM_RIDER:
      SM_ScreenLink(SCREEN_CAREER_RIDER_VIEW);
      break;
    case ITEM_BIKE:
      SM_ScreenLink(SCREEN_CAREER_BIKE);
      break;
    case ITEM_STANDINGS:
      SM_ScreenLink(SCREEN_CAREER_STANDINGS);
      break;
    case ITEM_SERIES:
      SM_ScreenLink(SCREEN_CAREER_SERIES);
      break;
    case ITEM_MAIN_MENU:
      SM_ScreenLink(SCREEN_MAIN_MENU);
      break;
    case ITEM_RACE:
      accepted = slot != nullptr && startRace(*slot);
      break;
    case ITEM_TEST_WIN:
    case ITEM_TEST_LAST:
      accepted = slot != nullptr && testRace(*slot, modenum_prerace == ITEM_TEST_WIN);
      break;
    default:  // the series information item does nothing
      break;
  }
  fePlaySound(accepted ? FE_SOUND_ACCEPT : FE_SOUND_ERROR);
  return acknowledged();
}

const _sm_msgmapstruct kCareerPreRaceMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_CAREER_PRE_RACE, CareerPreRace_OnInitialUpdate},
    {SM_MSG_CANCEL, SCREEN_CAREER_PRE_RACE, CareerPreRace_OnCancel},
    {SM_MSG_ACCEPT, SCREEN_CAREER_PRE_RACE, CareerPreRace_OnAccept},
    {SM_MSG_DOWN, SCREEN_CAREER_PRE_RACE, CareerPreRace_OnDown},
    {SM_MSG_UP, SCREEN_CAREER_PRE_RACE, CareerPreRace_OnUp},
    {SM_MSG_RIGHT, SCREEN_CAREER_PRE_RACE, CareerPreRace_OnIgnore},
    {SM_MSG_LEFT, SCREEN_CAREER_PRE_RACE, CareerPreRace_OnIgnore},
    {0, 0, nullptr},
};

// --- Screen 2 ---

int32_t CareerStandings_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  currenttime = feClock();
  _smdlhdr* titles[4];
  for (int t = 0; t < 4; ++t) titles[t] = feNode(kStandingsTitles[t]);
  CareerData* slot = careerSlot();
  const int s = slot != nullptr ? slot->currentseries : -1;
  // Before the series' first race the field is listed by name, then by points.
  if (slot != nullptr) careerSortStandings(*slot, careerSeriesValid(s) && slot->currentrace[s] == 1);
  feShowOnly(titles, 4, careerSeriesValid(s) ? s / 3 : -1);
  return acknowledged();
}

int32_t CareerStandings_OnRender(_smdlhdr*, int32_t, int32_t p1, int32_t, int32_t) {
  if (p1 == 0) return acknowledged();  // drawn over the display list
  const CareerData* slot = careerSlot();
  const int s = slot != nullptr ? slot->currentseries : -1;
  if (careerSeriesValid(s)) {
    ovFontPrintfXY(f_fe, 438, 147, "%i       %i", slot->currentrace[s], slot->numraces[s]);
    for (int i = 0; i <= careerSeriesRacers(s); ++i) {
      const CareerData::players& entry = slot->playersorted[i];
      ovFontPrintfXY(f_fe, kNameColumn, kFirstRow + kRowStep * i, "%.*s", int(sizeof entry.name), entry.name);
      ovFontPrintfXY(f_fe, kPointsColumn, kFirstRow + kRowStep * i, "%i", int(entry.points[s]));
    }
  }
  return acknowledged();
}

int32_t CareerStandings_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  fePlaySound(FE_SOUND_ACCEPT);
  SM_SendMessage(SM_GetCurScreen(), SM_MSG_CANCEL, 0, 0, 0);
  return acknowledged();
}

int32_t CareerStandings_OnCancel(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  fePlaySound(FE_SOUND_BACK);
  return 0;  // back to the hub
}

const _sm_msgmapstruct kCareerStandingsMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_CAREER_STANDINGS, CareerStandings_OnInitialUpdate},
    {SM_MSG_CANCEL, SCREEN_CAREER_STANDINGS, CareerStandings_OnCancel},
    {SM_MSG_RENDER, SCREEN_CAREER_STANDINGS, CareerStandings_OnRender},
    {SM_MSG_ACCEPT, SCREEN_CAREER_STANDINGS, CareerStandings_OnAccept},
    {0, 0, nullptr},
};

}  // namespace

int32_t CareerPreRaceProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kCareerPreRaceMap, node, msg, p1, p2, p3);
}
int32_t CareerStandingsProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kCareerStandingsMap, node, msg, p1, p2, p3);
}
