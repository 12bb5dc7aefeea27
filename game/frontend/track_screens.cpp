// The race set-up screens: Baja (27), indoor (29), outdoor (28) and
// freestyle (26), each a few rows whose value Left and Right change, and the
// practice screen (25), a track list that stores nothing. Accept completes
// the world-file name and the race settings and goes on to the first
// player's rider choice.
#include "game/frontend/frontend_globals.h"
#include "game/frontend/menu_list.h"
#include "game/frontend/menu_sounds.h"
#include "game/frontend/screens.h"
#include "ui/screen_manager.h"

// Each array holds one value index per row, and entry 0 is the track. The later entries are what
// accept stores as race settings. They live outside the screen tables, so a choice outlasts the
// visit and open shows it again until trackScreensReset clears it.
int8_t Baja_ItemCurrent[4] = {};
int8_t Indoor_ItemCurrent[4] = {};
int8_t Outdoor_ItemCurrent[4] = {};
int8_t Free_ItemCurrent[2] = {};
// The highlighted row of each screen, kept between visits like the values. It indexes the row
// arrays directly, so it must stay below that screen's row count: 2 for freestyle, 4 for the
// others.
int8_t modenum_bajascreen = 0, modenum_indoorscreen = 0, modenum_OUTDOORscreen = 0, modenum_freescreen = 0;
int8_t Practice_ItemCurrent = 0;

// Turns a list position into the number used in the file name, since the indoor and outdoor lists
// skip some numbers. Indoor positions 0, 1 and 7 give 2, 4 and 10; outdoor positions 0, 1, 2, 3
// and 7 give 1, 3, 4, 6 and 10. Baja and freestyle simply count from 1.
int trackNumber(char letter, int index) {
  switch (letter) {
    case 'i':
      return index == 0 ? 2 : index + 3;
    case 'o':
      return index == 0 ? 1 : (index <= 2 ? index + 2 : index + 3);
    default:  // b, f
      return index + 1;
  }
}

void trackScreensReset() {
  for (int8_t& v : Baja_ItemCurrent) v = 0;
  for (int8_t& v : Indoor_ItemCurrent) v = 0;
  for (int8_t& v : Outdoor_ItemCurrent) v = 0;
  for (int8_t& v : Free_ItemCurrent) v = 0;
  modenum_bajascreen = modenum_indoorscreen = modenum_OUTDOORscreen = modenum_freescreen = 0;
  Practice_ItemCurrent = 0;
}

namespace {

constexpr int kMaxRows = 4;
// Width of the node tables. No row's count may exceed it, because open fills them without a check;
// the longest row has 8 values.
constexpr int kMaxValues = 10;

// Describes one screen so that open, change and accept can serve all four. The tables are
// constant, but current and highlighted point at the globals above, and the handlers change the
// player's choices through them.
struct TrackScreen {
  int32_t screen;
  char letter;
  int rows;
  int8_t counts[kMaxRows];
  int16_t labels[kMaxRows];
  int16_t bars[kMaxRows];
  int16_t firstValue[kMaxRows];  // node id of value 0 of each row
  int16_t valueStep[kMaxRows];   // ids between values
  // Names and pictures interleave: in Baja the names are nodes 1259, 1262 and on to 1271, the
  // pictures 1260, 1263 and on to 1272. open steps the pictures by a fixed 3.
  int16_t firstPicture;          // node id of track 0's picture (same step as the track names)
  int8_t* current;               // per row
  int8_t* highlighted;
  bool laps;  // false: the freestyle screen's time row, computer riders on, no catch-up
};

const TrackScreen kBaja = {SCREEN_BAJA, 'b', 4, {5, 5, 2, 2}, {1257, 1274, 1287, 1294}, {1273, 1286, 1293, 1300},
                           {1259, 1276, 1289, 1296}, {3, 2, 2, 2}, 1260, Baja_ItemCurrent, &modenum_bajascreen, true};
const TrackScreen kIndoor = {SCREEN_INDOOR, 'i', 4, {8, 5, 2, 2}, {1380, 1408, 1421, 1428},
                             {1435, 1419, 1426, 1433}, {1382, 1410, 1423, 1430}, {3, 2, 2, 2}, 1383,
                             Indoor_ItemCurrent, &modenum_indoorscreen, true};
const TrackScreen kOutdoor = {SCREEN_OUTDOOR, 'o', 4, {8, 5, 2, 2}, {1310, 1337, 1350, 1357},
                              {1312, 1349, 1356, 1363}, {1314, 1339, 1352, 1359}, {3, 2, 2, 2}, 1315,
                              Outdoor_ItemCurrent, &modenum_OUTDOORscreen, true};
// With two rows, the last two entries of each list are fillers that loops bounded by rows never
// reach.
const TrackScreen kFree = {SCREEN_FREE, 'f', 2, {4, 5, 0, 0}, {1219, 1234, 0, 0}, {1233, 1248, 0, 0},
                           {1221, 1238, 0, 0}, {3, 2, 0, 0}, 1222, Free_ItemCurrent, &modenum_freescreen, false};

// The nodes of the screen on show (one at a time).
_smdlhdr* g_values[kMaxRows][kMaxValues];
_smdlhdr* g_pictures[kMaxValues];

int32_t acknowledged() {
  SM_AcknowledgeMsg();
  return 0;
}

// Looks up the nodes of the screen and brings them in line with the stored choices. It has to run
// before change, which uses the node tables without looking anything up.
void open(const TrackScreen& s) {
  currenttime = feClock();
  for (int r = 0; r < s.rows; ++r)
    for (int v = 0; v < s.counts[r]; ++v) g_values[r][v] = feNode(s.firstValue[r] + s.valueStep[r] * v);
  for (int v = 0; v < s.counts[0]; ++v) g_pictures[v] = feNode(s.firstPicture + 3 * v);
  feShowOnly(g_pictures, s.counts[0], s.current[0]);
  for (int r = 0; r < s.rows; ++r) feShowOnly(g_values[r], s.counts[r], s.current[r]);
  // All five slots are written, not just the rows in use, so no label or bar of a screen shown
  // earlier stays behind in the shared arrays.
  for (int i = 0; i < 5; ++i) {
    swooshes[i] = i < s.rows ? feNode(s.bars[i]) : nullptr;
    modes[i] = i < s.rows ? feNode(s.labels[i]) : nullptr;
    feSetAlpha(swooshes[i], i == *s.highlighted ? 255 : 127);
  }
  feSetFocus(modes[*s.highlighted]);
  acknowledged();
}

// Moves the highlighted row one value on or back. It hides only the value that was showing, so the
// stored index and the visible node must agree on entry, as open leaves them.
void change(const TrackScreen& s, int direction) {
  const int r = *s.highlighted;
  const int n = s.counts[r];
  int v = s.current[r];
  feSetAlpha(g_values[r][v], 0);
  // Wraps at both ends: in a row of 5, Right from 4 gives 0 and Left from 0 gives 4.
  v = direction > 0 ? (v < n - 1 ? v + 1 : 0) : (v > 0 ? v - 1 : n - 1);
  feSetAlpha(g_values[r][v], 255);
  s.current[r] = static_cast<int8_t>(v);
  // Row 0 is the track row, the one row with pictures to keep in step.
  if (r == 0) feShowOnly(g_pictures, n, v);
  fePlaySound(FE_SOUND_SELECT);
  acknowledged();
}

// Writes the choices to the globals before linking to the rider screen. Outdoor position 3 is
// number 6 and gives "o06"; indoor position 7 is number 10 and gives "i10".
void accept(const TrackScreen& s) {
  const int number = trackNumber(s.letter, s.current[0]);
  // Only the first three characters are replaced; the rest of fn stays as it was.
  fn[0] = s.letter;
  fn[1] = static_cast<char>('0' + number / 10);
  fn[2] = static_cast<char>('0' + number % 10);
  if (s.laps) {
    // These are row positions, not amounts: the second value of the row is stored as 1.
    durx = s.current[1];
    cpux = s.current[2];
    catchupx = s.current[3];
    timeOrLapx = 1;
  } else {
    durx = s.current[1];
    // Fixed values, because Free_ItemCurrent has two entries and reading current[2] or current[3]
    // would run past its end.
    cpux = 0;
    catchupx = 0;
    timeOrLapx = 0;
  }
  fePlaySound(FE_SOUND_ACCEPT);
  SM_ScreenLink(SCREEN_RIDER_P1);
  acknowledged();
}

int32_t dispatch(const TrackScreen& s, int32_t msg) {
  switch (msg) {
    case SM_MSG_INITIALUPDATE:
      open(s);
      return 0;
    case SM_MSG_SYNC:
      return acknowledged();
    case SM_MSG_CANCEL:
      fePlaySound(FE_SOUND_BACK);
      return 0;
    case SM_MSG_ACCEPT:
      accept(s);
      return 0;
    // Up and Down pass the address of the highlighted row, so the step is made on the screen's own
    // global.
    case SM_MSG_UP:
      menuListStep(s.highlighted, s.rows, -1, false);
      return 0;
    case SM_MSG_DOWN:
      menuListStep(s.highlighted, s.rows, +1, false);
      return 0;
    case SM_MSG_LEFT:
      change(s, -1);
      return 0;
    case SM_MSG_RIGHT:
      change(s, +1);
      return 0;
    default:
      return 0;
  }
}

// Each screen's map sends its messages to one handler that knows the screen's table.
#define FE_TRACK_HANDLER(Screen, table)                                                      \
  int32_t Screen##_On(_smdlhdr*, int32_t msg, int32_t, int32_t, int32_t) { return dispatch(table, msg); }
// These define Baja_On and its fellows, which the message maps below name, so they must come
// first.
FE_TRACK_HANDLER(Baja, kBaja)
FE_TRACK_HANDLER(Indoor, kIndoor)
FE_TRACK_HANDLER(Outdoor, kOutdoor)
FE_TRACK_HANDLER(Free, kFree)
#undef FE_TRACK_HANDLER

#define FE_TRACK_MAP(Screen, id)                                                                               \
  const _sm_msgmapstruct k##Screen##Map[] = {                                                                  \
      {SM_MSG_INITIALUPDATE, id, Screen##_On}, {SM_MSG_SYNC, id, Screen##_On},  {SM_MSG_CANCEL, id, Screen##_On}, \
      {SM_MSG_ACCEPT, id, Screen##_On},        {SM_MSG_UP, id, Screen##_On},    {SM_MSG_DOWN, id, Screen##_On},   \
      {SM_MSG_LEFT, id, Screen##_On},          {SM_MSG_RIGHT, id, Screen##_On}, {0, 0, nullptr}};
FE_TRACK_MAP(Baja, SCREEN_BAJA)
FE_TRACK_MAP(Indoor, SCREEN_INDOOR)
FE_TRACK_MAP(Outdoor, SCREEN_OUTDOOR)
FE_TRACK_MAP(Free, SCREEN_FREE)
#undef FE_TRACK_MAP

// --- Practice: ten tracks, nothing stored ---

constexpr int kPracticeTracks = 10;
_smdlhdr* g_practiceNames[kPracticeTracks];
_smdlhdr* g_practicePictures[kPracticeTracks];

int32_t Practice_On(_smdlhdr*, int32_t msg, int32_t, int32_t, int32_t) {
  switch (msg) {
    case SM_MSG_INITIALUPDATE:
      currenttime = feClock();
      for (int k = 0; k < kPracticeTracks; ++k) {
        // Names and pictures alternate in steps of 3: track 0 uses nodes 1182 and 1183, track 9
        // uses 1209 and 1210.
        g_practiceNames[k] = feNode(1182 + 3 * k);
        g_practicePictures[k] = feNode(1183 + 3 * k);
      }
      feShowOnly(g_practiceNames, kPracticeTracks, Practice_ItemCurrent);
      feShowOnly(g_practicePictures, kPracticeTracks, Practice_ItemCurrent);
      return acknowledged();
    case SM_MSG_LEFT:
    case SM_MSG_RIGHT: {
      int v = Practice_ItemCurrent + (msg == SM_MSG_RIGHT ? 1 : -1);
      // The step is taken in an int and wrapped before it is stored: Left from 0 gives -1 and
      // becomes 9, Right from 9 gives 10 and becomes 0.
      if (v < 0) v = kPracticeTracks - 1;
      if (v >= kPracticeTracks) v = 0;
      Practice_ItemCurrent = static_cast<int8_t>(v);
      feShowOnly(g_practiceNames, kPracticeTracks, v);
      feShowOnly(g_practicePictures, kPracticeTracks, v);
      fePlaySound(FE_SOUND_SELECT);
      return acknowledged();
    }
    // Accept is acknowledged like Sync and does nothing else, so it neither sets fn nor leaves the
    // screen.
    case SM_MSG_ACCEPT:
    case SM_MSG_SYNC:
      return acknowledged();
    case SM_MSG_CANCEL:
      fePlaySound(FE_SOUND_BACK);
      return 0;
    default:
      return 0;
  }
}

// There is a single row to change, so Up and Down have no entry.
const _sm_msgmapstruct kPracticeMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_PRACTICE, Practice_On}, {SM_MSG_SYNC, SCREEN_PRACTICE, Practice_On},
    {SM_MSG_CANCEL, SCREEN_PRACTICE, Practice_On},        {SM_MSG_ACCEPT, SCREEN_PRACTICE, Practice_On},
    {SM_MSG_LEFT, SCREEN_PRACTICE, Practice_On},          {SM_MSG_RIGHT, SCREEN_PRACTICE, Practice_On},
    {0, 0, nullptr}};

}  // namespace

int32_t BajaProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kBajaMap, node, msg, p1, p2, p3);
}
int32_t IndoorProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kIndoorMap, node, msg, p1, p2, p3);
}
int32_t OutdoorProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kOutdoorMap, node, msg, p1, p2, p3);
}
int32_t FreeProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kFreeMap, node, msg, p1, p2, p3);
}
int32_t PracticeProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kPracticeMap, node, msg, p1, p2, p3);
}
