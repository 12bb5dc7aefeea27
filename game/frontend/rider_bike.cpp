// Rider and bike choice: player 1's rider (24) and bike (23), then, in a
// two-player race, player 2's rider (22) and bike (21). The last Accept links
// the loading screen, which ends the front end.
#include "game/frontend/frontend_globals.h"
#include "game/frontend/menu_sounds.h"
#include "game/frontend/menu_list.h"
#include "game/frontend/screens.h"
#include "ui/screen_manager.h"

// Current selections of the two rider and two bike screens. They outlive the screens: a rider
// selection is still there when its screen opens again, while bike() sets its own back to 0 at
// each opening.
int8_t R1_ItemCurrent = 0, R2_ItemCurrent = 0, P1bikechosen = 0, P2bikechosen = 0;

// Puts all four selections back to the first entry; riderx and bikex, which hold the accepted
// choices, are left alone.
void riderBikeReset() { R1_ItemCurrent = R2_ItemCurrent = P1bikechosen = P2bikechosen = 0; }

namespace {

constexpr int kRiderNodes = 10;  // looked up; the list steps through the first nine
constexpr int kRiders = 9;
constexpr int kBikes = 10;

// One set of node pointers serves all four screens, so it holds the nodes of whichever screen last
// got its initial update. A rider screen fills ten names and pictures and leaves the attributes as
// they were. The arrays are sized by kBikes, so kRiderNodes must not grow past it.
_smdlhdr* g_names[kBikes];
_smdlhdr* g_pictures[kBikes];
_smdlhdr* g_attributes[kBikes];

int32_t acknowledged() {
  SM_AcknowledgeMsg();
  return 0;
}

// What differs between the two players' rider screens, so that rider() can serve both. The
// selection behind `current` changes with each step, the entry behind `chosen` only on Accept.
struct RiderScreen {
  int32_t screen;
  int16_t firstName;  // pictures follow each name
  int8_t* current;
  bool acknowledgeSteps;
  int8_t* chosen;  // riderx entry
  int32_t next;
};

const RiderScreen kRiderP1 = {SCREEN_RIDER_P1, 1147, &R1_ItemCurrent, true, &riderx[0], SCREEN_P1_BIKE};
const RiderScreen kRiderP2 = {SCREEN_RIDER_P2, 1059, &R2_ItemCurrent, false, &riderx[1], SCREEN_P2_BIKE};

// Handles one message for either rider screen. The initial update must come first, because the
// steps use the node pointers it looks up.
int32_t rider(const RiderScreen& s, int32_t msg) {
  switch (msg) {
    case SM_MSG_INITIALUPDATE:
      currenttime = feClock();
      for (int k = 0; k < kRiderNodes; ++k) {
        // Nodes are spaced three apart: for player 1, rider 2 has its name at 1147 + 6 = 1153 and
        // its picture at 1154.
        g_names[k] = feNode(s.firstName + 3 * k);
        g_pictures[k] = feNode(s.firstName + 1 + 3 * k);
      }
      feShowOnly(g_names, kRiderNodes, *s.current);
      feShowOnly(g_pictures, kRiderNodes, *s.current);
      return acknowledged();
    case SM_MSG_LEFT:
    case SM_MSG_RIGHT: {
      int c = *s.current;
      feSetAlpha(g_names[c], 0);
      // The selection wraps over nine riders: right from 8 gives 0, left from 0 gives 8. Stepping
      // therefore cannot reach index 9, although its nodes are looked up.
      if (msg == SM_MSG_RIGHT)
        c = c < kRiders - 1 ? c + 1 : 0;
      else
        c = c > 0 ? c - 1 : kRiders - 1;
      *s.current = static_cast<int8_t>(c);
      feSetAlpha(g_names[c], 255);
      feShowOnly(g_pictures, kRiderNodes, c);
      fePlaySound(FE_SOUND_SELECT);
      if (s.acknowledgeSteps) SM_AcknowledgeMsg();
      return 0;
    }
    case SM_MSG_ACCEPT:
      *s.chosen = *s.current;
      SM_ScreenLink(s.next);
      fePlaySound(FE_SOUND_ACCEPT);
      return acknowledged();
    case SM_MSG_CANCEL:
      // Not acknowledged, so that the default handling still goes back to the previous screen.
      fePlaySound(FE_SOUND_BACK);
      return 0;
    case SM_MSG_SYNC:
      return acknowledged();
    default:
      return 0;
  }
}

// The bike counterpart of RiderScreen. It has no `next`, because where Accept leads depends on the
// number of players.
struct BikeScreen {
  int32_t screen;
  int16_t firstName;  // attributes and picture follow each name
  int8_t* current;
  int player;  // 0 or 1
};

const BikeScreen kBikeP1 = {SCREEN_P1_BIKE, 1105, &P1bikechosen, 0};
const BikeScreen kBikeP2 = {SCREEN_P2_BIKE, 1007, &P2bikechosen, 1};

// Sets a bike's name, attributes and picture together, so that the three cannot show different
// bikes.
void showBike(int c, uint8_t alpha) {
  feSetAlpha(g_names[c], alpha);
  feSetAlpha(g_attributes[c], alpha);
  feSetAlpha(g_pictures[c], alpha);
}

// Handles one message for either bike screen, in the same way as rider(), but a step touches only
// the bike left and the bike reached.
int32_t bike(const BikeScreen& s, int32_t msg) {
  switch (msg) {
    case SM_MSG_INITIALUPDATE:
      currenttime = feClock();
      *s.current = 0;
      for (int k = 0; k < kBikes; ++k) {
        // Nodes are spaced four apart: for player 1, bike 3 has its name at 1105 + 12 = 1117, its
        // attributes at 1118 and its picture at 1119.
        g_names[k] = feNode(s.firstName + 4 * k);
        g_attributes[k] = feNode(s.firstName + 1 + 4 * k);
        g_pictures[k] = feNode(s.firstName + 2 + 4 * k);
      }
      for (int k = 0; k < kBikes; ++k) showBike(k, k == *s.current ? 255 : 0);
      return acknowledged();
    case SM_MSG_LEFT:
    case SM_MSG_RIGHT: {
      int c = *s.current;
      showBike(c, 0);
      if (msg == SM_MSG_RIGHT)
        c = c == kBikes - 1 ? 0 : c + 1;
      else
        c = c == 0 ? kBikes - 1 : c - 1;
      *s.current = static_cast<int8_t>(c);
      showBike(c, 255);
      fePlaySound(FE_SOUND_SELECT);
      return 0;
    }
    case SM_MSG_ACCEPT:
      bikex[s.player] = *s.current;
      // Player 2's bike is the last choice of a two-player race, player 1's the last of any other.
      // Only player 1's bike with playerx at 2 goes on to player 2's rider.
      if (s.player == 1 || playerx != 2) {
        // Cleared only on the way to the loading screen, since the race chosen here is not a
        // career race.
        inCareer = false;
        SM_ScreenLink(SCREEN_LOADING);
      } else {
        SM_ScreenLink(SCREEN_RIDER_P2);
      }
      fePlaySound(FE_SOUND_ACCEPT);
      return acknowledged();
    case SM_MSG_CANCEL:
      fePlaySound(FE_SOUND_BACK);
      return 0;
    case SM_MSG_RENDER:
    case SM_MSG_UP:
    case SM_MSG_DOWN:
      return acknowledged();
    default:
      return 0;
  }
}

// These adapters give rider() and bike() the signature a message map needs and bind the player's
// screen description.
int32_t RiderP1_On(_smdlhdr*, int32_t msg, int32_t, int32_t, int32_t) { return rider(kRiderP1, msg); }
int32_t RiderP2_On(_smdlhdr*, int32_t msg, int32_t, int32_t, int32_t) { return rider(kRiderP2, msg); }
int32_t P1BikeChoice_On(_smdlhdr*, int32_t msg, int32_t, int32_t, int32_t) { return bike(kBikeP1, msg); }
int32_t P2BikeChoice_On(_smdlhdr*, int32_t msg, int32_t, int32_t, int32_t) { return bike(kBikeP2, msg); }

// Lists the messages a rider screen handles, closed by a null entry because the map is passed on
// without a length. A case added to rider() also needs an entry here to be reached.
#define FE_RIDER_MAP(name, id, fn)                                                                      \
  const _sm_msgmapstruct name[] = {{SM_MSG_INITIALUPDATE, id, fn}, {SM_MSG_SYNC, id, fn},               \
                                   {SM_MSG_CANCEL, id, fn},        {SM_MSG_ACCEPT, id, fn},             \
                                   {SM_MSG_LEFT, id, fn},          {SM_MSG_RIGHT, id, fn},              \
                                   {0, 0, nullptr}};
FE_RIDER_MAP(kRiderP1Map, SCREEN_RIDER_P1, RiderP1_On)
FE_RIDER_MAP(kRiderP2Map, SCREEN_RIDER_P2, RiderP2_On)
#undef FE_RIDER_MAP

#define FE_BIKE_MAP(name, id, fn)                                                                           \
  const _sm_msgmapstruct name[] = {{SM_MSG_INITIALUPDATE, id, fn}, {SM_MSG_CANCEL, id, fn},                 \
                                   {SM_MSG_RENDER, id, fn},        {SM_MSG_ACCEPT, id, fn},                 \
                                   {SM_MSG_DOWN, id, fn},          {SM_MSG_UP, id, fn},                     \
                                   {SM_MSG_RIGHT, id, fn},         {SM_MSG_LEFT, id, fn},                   \
                                   {0, 0, nullptr}};
FE_BIKE_MAP(kP1BikeMap, SCREEN_P1_BIKE, P1BikeChoice_On)
FE_BIKE_MAP(kP2BikeMap, SCREEN_P2_BIKE, P2BikeChoice_On)
#undef FE_BIKE_MAP

}  // namespace

// The exported procedures only pair a screen with its map; SMOSScreenFinder hands them out by
// screen id.
int32_t RiderProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kRiderP1Map, node, msg, p1, p2, p3);
}
int32_t RiderProc2(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kRiderP2Map, node, msg, p1, p2, p3);
}
int32_t P1BikeChoiceProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kP1BikeMap, node, msg, p1, p2, p3);
}
int32_t P2BikeChoiceProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kP2BikeMap, node, msg, p1, p2, p3);
}
