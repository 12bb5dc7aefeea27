// The career's rider choice (7), series choice (6), rider skills (4) and
// career bike (3). A node is shown with Alpha 255 and hidden with 0. Choices
// are written into the slot in use only by Accept.
#include <algorithm>

#include "game/frontend/career_data.h"
#include "game/frontend/career_screens.h"
#include "game/frontend/frontend_globals.h"
#include "game/frontend/menu_list.h"
#include "game/frontend/menu_sounds.h"
#include "ui/display_list.h"
#include "ui/screen_manager.h"

// Four menu screens run on message tables: the Procs at the end hand each message to their
// screen's table, which names the handler. Opening a screen looks up its display nodes by id and
// draws the starting state. The direction handlers then move a cursor held in the globals and
// redraw, and Accept applies that cursor to the career slot, calls careerChanged and leaves. The
// initial update has to come first, because the later handlers work on the node pointers and
// counters it sets. A handler that acknowledges a message ends it there, while one that merely
// returns 0 leaves it to the default handling.
int8_t CR_ItemCurrent = 0;
int8_t currentsel = 0;
int8_t cscy = 0;
int8_t careerRiderView = 0;
int8_t allocpts[4] = {};
// While screen 4 is open, maxpts plus the sum of allocpts equals the slot's abilitypoints: Right
// moves one point from here to a skill, Left moves it back. Starting with 3 points, two effective
// Rights leave 1 here and 2 in allocpts.
int32_t maxpts = 0;

// A const at namespace scope is normally private to its source file; the extern declarations in
// career_screens.h are what let other files link to these two tables.
const int16_t kCareerSkillRows[4] = {113, 129, 143, 157};
const int16_t kCareerSkillFirstMark[4] = {119, 133, 147, 161};

namespace {

constexpr int kPictures = 10;       // screen 7 holds ten; the tenth is never shown
constexpr int kPointControls = 13;  // points left 0-12
constexpr int kBackRow = 4;         // screen 6's row of the way back to the main menu
constexpr int16_t kBox = 298, kBackItem = 297;
// Offsets between neighbouring ranks (x) and rows (y). Series 5 is row 1, column 2, so its box
// lies 2 * 102 = 204 in x and 37 in y from the starting position.
constexpr int16_t kBoxStepX = 102, kBoxStepY = 37;
// Both mark tables are indexed by series number, so an entry's place matters, not the order of the
// ids: series 9 uses 290 for locked and 294 for won.
const int16_t kLockedMarks[12] = {263, 264, 265, 272, 273, 274, 281, 282, 283, 290, 291, 292};
const int16_t kWonMarks[12] = {266, 267, 268, 275, 276, 277, 284, 285, 286, 294, 293, 295};

// Handlers return 0 whether or not they consume the message; the SM_AcknowledgeMsg call is what
// makes the difference. Dropping it would let the default handling act as well.
int32_t acknowledged() {
  SM_AcknowledgeMsg();
  return 0;
}

int32_t acknowledgeOnly(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) { return acknowledged(); }
int32_t passOn(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) { return 0; }

int32_t backOneScreen(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  fePlaySound(FE_SOUND_BACK);
  return 0;  // the default handling goes back
}

// Acknowledging is what blocks the way back: with the sound alone, the default handling of Cancel
// would still leave the screen.
int32_t refuse(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  fePlaySound(FE_SOUND_ERROR);
  return acknowledged();
}

// A stored choice outside 0..count-1 shows as the first.
int inRange(int value, int count) { return value >= 0 && value < count ? value : 0; }

// --- Screen 7: the career's rider ---

_smdlhdr* g_riderNames[kPictures];
_smdlhdr* g_riderPictures[kPictures];

int32_t CareerRiderChoice_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  currenttime = feClock();
  // The cursor is kept from the last visit and not reloaded from the slot. It is brought into 0-8
  // before it serves as an index below.
  CR_ItemCurrent = static_cast<int8_t>(inRange(CR_ItemCurrent, kCareerRiders));
  for (int k = 0; k < kPictures; ++k) {
    // Names and pictures interleave with a step of 3: rider 2 has picture 334 + 6 = 340 and name
    // 336 + 6 = 342.
    g_riderNames[k] = feNode(kCareerRiderNameFirst + 3 * k);
    g_riderPictures[k] = feNode(kCareerRiderPictureFirst + 3 * k);
  }
  feShowOnly(g_riderPictures, kPictures, CR_ItemCurrent);
  feShowOnly(g_riderNames, kPictures, CR_ItemCurrent);
  return acknowledged();
}

// The race knows nine riders: the choice runs over 0-8, 8 and 0 joined.
int32_t CareerRiderChoice_OnStep(_smdlhdr*, int32_t msg, int32_t, int32_t, int32_t) {
  int c = inRange(CR_ItemCurrent, kCareerRiders);
  // Hiding just the old name is enough because one name at a time is shown from the initial update
  // on. This has to happen before c moves to the new rider.
  feSetAlpha(g_riderNames[c], 0);
  // Adding kCareerRiders before the subtraction keeps the left side of % from going negative: Left
  // from 0 gives (0 + 9 - 1) % 9 = 8, and Right from 8 gives 9 % 9 = 0.
  c = msg == SM_MSG_RIGHT ? (c + 1) % kCareerRiders : (c + kCareerRiders - 1) % kCareerRiders;
  CR_ItemCurrent = static_cast<int8_t>(c);
  feSetAlpha(g_riderNames[c], 255);
  feShowOnly(g_riderPictures, kPictures, c);
  fePlaySound(FE_SOUND_SELECT);
  return acknowledged();
}

int32_t CareerRiderChoice_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // Without a slot nothing is stored, yet the sound and the link to the series screen still
  // follow.
  if (CareerData* slot = careerSlot()) {
    slot->ridernum = static_cast<int8_t>(inRange(CR_ItemCurrent, kCareerRiders));
    careerChanged();
  }
  fePlaySound(FE_SOUND_ACCEPT);
  SM_ScreenLink(SCREEN_CAREER_SERIES);
  return acknowledged();
}

// The all-zero row closes the table, so new rows go above it. Up and Down are passed on to the
// default handling here, whereas the bike screen swallows them.
const _sm_msgmapstruct kCareerRiderChoiceMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_CAREER_RIDER, CareerRiderChoice_OnInitialUpdate},
    {SM_MSG_CANCEL, SCREEN_CAREER_RIDER, refuse},  // the career exists: no way back
    {SM_MSG_RENDER, SCREEN_CAREER_RIDER, acknowledgeOnly},
    {SM_MSG_ACCEPT, SCREEN_CAREER_RIDER, CareerRiderChoice_OnAccept},
    {SM_MSG_DOWN, SCREEN_CAREER_RIDER, passOn},
    {SM_MSG_UP, SCREEN_CAREER_RIDER, passOn},
    {SM_MSG_RIGHT, SCREEN_CAREER_RIDER, CareerRiderChoice_OnStep},
    {SM_MSG_LEFT, SCREEN_CAREER_RIDER, CareerRiderChoice_OnStep},
    {0, 0, nullptr},
};

// --- Screen 6: the series, four rows of track types by three ranks ---

_smdlhdr* g_box = nullptr;
_smdlhdr* g_backItem = nullptr;
// The box position found on opening, which stands for series 0. Rendering measures from here.
int16_t boxxpos = 0, boxypos = 0;

// No slot and an invalid series number both count as locked. Callers rely on this: once it returns
// false, the slot may be dereferenced and the number may index status.
bool locked(const CareerData* slot, int series) {
  return slot == nullptr || !careerSeriesValid(series) || slot->status[series] == SERIES_LOCKED;
}

int32_t CareerSeriesChoice_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  currenttime = feClock();
  // Row and series restart together at the top left. Apart from the back row, cscy is to equal
  // currentsel / 3, so code that changes one by a row must change the other.
  cscy = 0;
  currentsel = 0;
  g_box = feNode(kBox);
  g_backItem = feNode(kBackItem);
  if (g_box != nullptr) {
    boxxpos = g_box->x;
    boxypos = g_box->y;
    g_box->Alpha = 255;
  }
  if (g_backItem != nullptr) SM_DLSetHighlighted(g_backItem, 0);
  const CareerData* slot = careerSlot();
  for (int s = 0; s < kCareerSeries; ++s) {
    // With no slot, all series show their locked mark. A status that is neither locked nor won
    // shows neither mark.
    const int8_t status = slot != nullptr ? slot->status[s] : int8_t(SERIES_LOCKED);
    feSetAlpha(feNode(kLockedMarks[s]), status == SERIES_LOCKED ? 255 : 0);
    feSetAlpha(feNode(kWonMarks[s]), status == SERIES_WON ? 255 : 0);
  }
  // The cursor here is the box and the back item's highlight, both driven by these handlers, so no
  // control should hold the focus.
  careerClearFocus();
  return acknowledged();
}

int32_t CareerSeriesChoice_OnLeft(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // The remainder by 3 is the rank, so the cursor stops at the row's edge instead of running into
  // the row above: from series 3 (3 % 3 = 0) Left does nothing. A locked neighbour also stops it,
  // silently.
  if (currentsel % 3 > 0 && !locked(careerSlot(), currentsel - 1)) {
    --currentsel;
    fePlaySound(FE_SOUND_MOVE);
  }
  return acknowledged();
}

int32_t CareerSeriesChoice_OnRight(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  if (currentsel % 3 < 2 && !locked(careerSlot(), currentsel + 1)) {
    ++currentsel;
    fePlaySound(FE_SOUND_MOVE);
  }
  return acknowledged();
}

int32_t CareerSeriesChoice_OnDown(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // Going to the back row leaves currentsel alone, so Up can return to the same series. The box is
  // hidden and the back item lit in its place.
  if (cscy == kBackRow - 1) {
    cscy = kBackRow;
    feSetAlpha(g_box, 0);
    if (g_backItem != nullptr) SM_DLSetHighlighted(g_backItem, 1);
    fePlaySound(FE_SOUND_MOVE);
  } else if (cscy < kBackRow - 1 && currentsel + 3 < kCareerSeries && !locked(careerSlot(), currentsel + 3)) {
    ++cscy;
    currentsel = static_cast<int8_t>(currentsel + 3);
    fePlaySound(FE_SOUND_MOVE);
  }
  return acknowledged();
}

int32_t CareerSeriesChoice_OnUp(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // This test must come first: on the back row currentsel still names a series in the last row,
  // and the second branch would move it up by three as well.
  if (cscy == kBackRow) {
    cscy = kBackRow - 1;
    feSetAlpha(g_box, 255);
    if (g_backItem != nullptr) SM_DLSetHighlighted(g_backItem, 0);
    fePlaySound(FE_SOUND_MOVE);
  } else if (currentsel - 3 >= 0 && !locked(careerSlot(), currentsel - 3)) {
    --cscy;
    currentsel = static_cast<int8_t>(currentsel - 3);
    fePlaySound(FE_SOUND_MOVE);
  }
  return acknowledged();
}

int32_t CareerSeriesChoice_OnRender(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  if (g_box != nullptr && currentsel >= 0 && currentsel < kCareerSeries) {
    // The position is worked out from the stored start on each render, not added to the current
    // one, so repeated renders do not make the box drift.
    g_box->x = static_cast<int16_t>(boxxpos + kBoxStepX * (currentsel % 3));
    g_box->y = static_cast<int16_t>(boxypos + kBoxStepY * (currentsel / 3));
  }
  return acknowledged();
}

int32_t CareerSeriesChoice_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  // The back row is tested before the series because currentsel still holds the series last
  // visited; without this return, Accept would start it.
  if (cscy == kBackRow) {
    SM_ScreenLink(SCREEN_MAIN_MENU);
    return acknowledged();
  }
  CareerData* slot = careerSlot();
  if (locked(slot, currentsel)) {
    fePlaySound(FE_SOUND_ERROR);
    return acknowledged();
  }
  // The dereference depends on the locked() test above, which is true for a null slot.
  careerStartSeries(*slot, currentsel);
  careerChanged();
  fePlaySound(FE_SOUND_ACCEPT);
  SM_ScreenLink(SCREEN_CAREER_PRE_RACE);
  return acknowledged();
}

const _sm_msgmapstruct kCareerSeriesChoiceMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_CAREER_SERIES, CareerSeriesChoice_OnInitialUpdate},
    {SM_MSG_CANCEL, SCREEN_CAREER_SERIES, refuse},
    {SM_MSG_RENDER, SCREEN_CAREER_SERIES, CareerSeriesChoice_OnRender},
    {SM_MSG_ACCEPT, SCREEN_CAREER_SERIES, CareerSeriesChoice_OnAccept},
    {SM_MSG_DOWN, SCREEN_CAREER_SERIES, CareerSeriesChoice_OnDown},
    {SM_MSG_UP, SCREEN_CAREER_SERIES, CareerSeriesChoice_OnUp},
    {SM_MSG_RIGHT, SCREEN_CAREER_SERIES, CareerSeriesChoice_OnRight},
    {SM_MSG_LEFT, SCREEN_CAREER_SERIES, CareerSeriesChoice_OnLeft},
    {0, 0, nullptr},
};

// --- Screen 4: the rider's skills and the ability points to spend on them ---

_smdlhdr* g_marks[4][kCareerSkillMax];
_smdlhdr* g_points[kPointControls];
_smdlhdr* g_viewPictures[kPictures];

// Gives a pointer into the slot, so Accept can write through it as well as read. k must be 0-3;
// the order here is the one that careerRiderView, allocpts, g_marks and the node id tables share.
uint8_t* skill(CareerData& slot, int k) {
  uint8_t* const skills[4] = {&slot.Jumping, &slot.Cornering, &slot.Stability, &slot.Stunt};
  return skills[k];
}

// Shows level `level` (1-5; a stored value outside shows its nearest) of skill k only.
void showLevel(int k, int level) { feShowOnly(g_marks[k], kCareerSkillMax, std::clamp(level, 1, kCareerSkillMax) - 1); }

// The points-left control of `points`; a count above 12 shows the control of 12.
void showPoints(int points) { feShowOnly(g_points, kPointControls, std::clamp(points, 0, kPointControls - 1)); }

int32_t CareerRiderView_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  currenttime = feClock();
  CareerData* slot = careerSlot();
  // Points given but not accepted on an earlier visit are dropped here, and maxpts starts again
  // from the stored count. Resetting only one of the two would create or lose points.
  for (int8_t& a : allocpts) a = 0;
  maxpts = slot != nullptr ? slot->abilitypoints : 0;
  careerRiderView = 0;
  // Ids run in steps of 2: skill 1 has its level marks at 133, 135, 137, 139 and 141, and the
  // points controls run from 175 to 199.
  for (int k = 0; k < kPictures; ++k) g_viewPictures[k] = feNode(kCareerViewPictureFirst + 2 * k);
  for (int k = 0; k < 4; ++k)
    for (int l = 0; l < kCareerSkillMax; ++l) g_marks[k][l] = feNode(kCareerSkillFirstMark[k] + 2 * l);
  for (int p = 0; p < kPointControls; ++p) g_points[p] = feNode(kCareerPointsFirst + 2 * p);
  // A stored rider the race does not know shows (and races) as the first.
  feShowOnly(g_viewPictures, kPictures, slot != nullptr ? inRange(slot->ridernum, kCareerRiders) : -1);
  for (int k = 0; k < 4; ++k) showLevel(k, slot != nullptr ? *skill(*slot, k) : 1);
  showPoints(maxpts);
  // With no points to spend no row gets the highlight, which matches Up and Down doing nothing in
  // that case.
  if (slot != nullptr && slot->abilitypoints > 0)
    feSetFocus(feNode(kCareerSkillRows[0]));
  else
    careerClearFocus();
  return acknowledged();
}

int32_t CareerRiderView_OnUpDown(_smdlhdr*, int32_t msg, int32_t, int32_t, int32_t) {
  const CareerData* slot = careerSlot();
  // The stored count is tested, not maxpts, so the cursor can still move after the last point is
  // given and Left can take points back from any skill.
  if (slot == nullptr || slot->abilitypoints == 0) return acknowledged();
  // Adding 3 modulo 4 is one step back: Up from skill 0 gives 3, from skill 2 gives 5 % 4 = 1. The
  // highlight is moved separately by the default handling, so this index has to keep step with it.
  careerRiderView = static_cast<int8_t>((careerRiderView + (msg == SM_MSG_DOWN ? 1 : 3)) % 4);
  fePlaySound(FE_SOUND_MOVE);
  return 0;  // the highlight moves round the skills' links
}

int32_t CareerRiderView_OnRight(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  CareerData* slot = careerSlot();
  const int k = careerRiderView;
  if (slot == nullptr || k < 0 || k > 3 || maxpts <= 0) return acknowledged();
  // The level on show is the stored one plus this visit's points. With 4 stored and none given,
  // one Right reaches 5; a further Right changes no level and costs no point, though the sound
  // still plays.
  const int level = *skill(*slot, k) + allocpts[k];
  if (level < kCareerSkillMax) {
    ++allocpts[k];
    showLevel(k, level + 1);
    --maxpts;
    showPoints(maxpts);
  }
  fePlaySound(FE_SOUND_SELECT);
  return acknowledged();
}

int32_t CareerRiderView_OnLeft(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  CareerData* slot = careerSlot();
  const int k = careerRiderView;
  // Only points given on this visit can be taken back, so a skill never drops below its stored
  // level.
  if (slot != nullptr && k >= 0 && k <= 3 && allocpts[k] > 0) {
    --allocpts[k];
    showLevel(k, *skill(*slot, k) + allocpts[k]);
    ++maxpts;
    showPoints(maxpts);
    fePlaySound(FE_SOUND_SELECT);
  }
  return acknowledged();
}

int32_t CareerRiderView_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  if (CareerData* slot = careerSlot()) {
    // The points left over become the new stored count and the given ones are added to the skills.
    // Both writes belong together, or points would be spent twice or lost.
    slot->abilitypoints = static_cast<uint8_t>(std::clamp(maxpts, 0, 255));
    for (int k = 0; k < 4; ++k) *skill(*slot, k) = static_cast<uint8_t>(*skill(*slot, k) + allocpts[k]);
    // Clearing the allocation once it is in the slot keeps it from being counted on top of the
    // raised levels.
    for (int8_t& a : allocpts) a = 0;
    careerChanged();
  }
  fePlaySound(FE_SOUND_ACCEPT);
  // Leaving goes through this screen's own Cancel handler, which adds the back sound and lets the
  // default handling go back. The slot must be written before this.
  SM_SendMessage(SM_GetCurScreen(), SM_MSG_CANCEL, 0, 0, 0);
  return acknowledged();
}

const _sm_msgmapstruct kCareerRiderViewMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_CAREER_RIDER_VIEW, CareerRiderView_OnInitialUpdate},
    {SM_MSG_CANCEL, SCREEN_CAREER_RIDER_VIEW, backOneScreen},  // the allocation is dropped
    {SM_MSG_RENDER, SCREEN_CAREER_RIDER_VIEW, acknowledgeOnly},
    {SM_MSG_ACCEPT, SCREEN_CAREER_RIDER_VIEW, CareerRiderView_OnAccept},
    {SM_MSG_DOWN, SCREEN_CAREER_RIDER_VIEW, CareerRiderView_OnUpDown},
    {SM_MSG_UP, SCREEN_CAREER_RIDER_VIEW, CareerRiderView_OnUpDown},
    {SM_MSG_RIGHT, SCREEN_CAREER_RIDER_VIEW, CareerRiderView_OnRight},
    {SM_MSG_LEFT, SCREEN_CAREER_RIDER_VIEW, CareerRiderView_OnLeft},
    {0, 0, nullptr},
};

// --- Screen 3: the career's bike ---

_smdlhdr* g_bikeNames[kCareerBikes];
_smdlhdr* g_bikePictures[kCareerBikes];
_smdlhdr* g_bikePanels[kCareerBikes];

// A bike's three nodes change together; k must be 0 to kCareerBikes - 1, as the arrays are indexed
// unchecked.
void showBike(int k, uint8_t alpha) {
  feSetAlpha(g_bikeNames[k], alpha);
  feSetAlpha(g_bikePictures[k], alpha);
  feSetAlpha(g_bikePanels[k], alpha);
}

int32_t CareerBikeChoice_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  currenttime = feClock();
  const CareerData* slot = careerSlot();
  // Unlike the rider choice, this cursor is reloaded from the slot on opening, so a bike looked at
  // and then cancelled is forgotten.
  careerbikechosen = static_cast<int8_t>(inRange(slot != nullptr ? slot->bikenum : 0, kCareerBikes));
  for (int k = 0; k < kCareerBikes; ++k) {
    // Each bike takes ids in steps of 4: bike 2 has name 79, panel 80 and picture 81.
    g_bikeNames[k] = feNode(71 + 4 * k);
    g_bikePanels[k] = feNode(72 + 4 * k);
    g_bikePictures[k] = feNode(73 + 4 * k);
  }
  for (int k = 0; k < kCareerBikes; ++k) showBike(k, k == careerbikechosen ? 255 : 0);
  return acknowledged();
}

int32_t CareerBikeChoice_OnStep(_smdlhdr*, int32_t msg, int32_t, int32_t, int32_t) {
  int c = inRange(careerbikechosen, kCareerBikes);
  showBike(c, 0);
  // Both ends are joined: with ten bikes, Right from 9 gives 0 and Left from 0 gives 9.
  c = msg == SM_MSG_RIGHT ? (c + 1) % kCareerBikes : (c + kCareerBikes - 1) % kCareerBikes;
  careerbikechosen = static_cast<int8_t>(c);
  showBike(c, 255);
  fePlaySound(FE_SOUND_SELECT);
  return acknowledged();
}

int32_t CareerBikeChoice_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  fePlaySound(FE_SOUND_ACCEPT);
  if (CareerData* slot = careerSlot()) {
    slot->bikenum = static_cast<int8_t>(inRange(careerbikechosen, kCareerBikes));
    careerChanged();
  }
  // As on the skills screen, Cancel does the leaving; it does not undo the choice, which is
  // already in the slot.
  SM_SendMessage(SM_GetCurScreen(), SM_MSG_CANCEL, 0, 0, 0);
  return acknowledged();
}

const _sm_msgmapstruct kCareerBikeChoiceMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_CAREER_BIKE, CareerBikeChoice_OnInitialUpdate},
    {SM_MSG_CANCEL, SCREEN_CAREER_BIKE, backOneScreen},  // the bike stays as it was
    {SM_MSG_RENDER, SCREEN_CAREER_BIKE, acknowledgeOnly},
    {SM_MSG_ACCEPT, SCREEN_CAREER_BIKE, CareerBikeChoice_OnAccept},
    {SM_MSG_DOWN, SCREEN_CAREER_BIKE, acknowledgeOnly},
    {SM_MSG_UP, SCREEN_CAREER_BIKE, acknowledgeOnly},
    {SM_MSG_RIGHT, SCREEN_CAREER_BIKE, CareerBikeChoice_OnStep},
    {SM_MSG_LEFT, SCREEN_CAREER_BIKE, CareerBikeChoice_OnStep},
    {0, 0, nullptr},
};

}  // namespace

// The four Procs differ just in their table. To handle another message on a screen, add a row to
// its map.
int32_t CareerRiderChoiceProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kCareerRiderChoiceMap, node, msg, p1, p2, p3);
}
int32_t CareerSeriesChoiceProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kCareerSeriesChoiceMap, node, msg, p1, p2, p3);
}
int32_t CareerRiderViewProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kCareerRiderViewMap, node, msg, p1, p2, p3);
}
int32_t CareerBikeChoiceProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kCareerBikeChoiceMap, node, msg, p1, p2, p3);
}

// Leaves quietly when there is no screen manager, no screen on the stack or no node in the top
// entry, so it can be called in those states. The saved focus is zeroed even if no control has the
// focus now.
void careerClearFocus() {
  if (Smos == nullptr || Smos->top < 0) return;
  SmStackEntry& top = Smos->stack[Smos->top];
  if (top.node == nullptr) return;
  if (_sm_link_block* links = smLinks(top.node)) links->savedFocus = 0;
  if (top.focus != nullptr) {
    SM_SendMessage(top.focus->ID, SM_MSG_KILLFOCUS, 0, 0, 0);
    // The stack is looked up afresh after the message instead of through `top`, so this write does
    // not depend on the message having left the manager and its stack as they were.
    if (Smos != nullptr && Smos->top >= 0) Smos->stack[Smos->top].focus = nullptr;
  }
}
