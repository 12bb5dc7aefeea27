// The credits (1), a list of lines rising up the screen to music, and the
// loading screen (20), whose entry ends the front end.
#include "engine/text/font.h"
#include "game/frontend/frontend_globals.h"
#include "game/frontend/menu_sounds.h"
#include "game/frontend/screens.h"
#include "game/records/race_state.h"
#include "ui/screen_manager.h"

Credit* Credits = nullptr;
// Both index Credits and bound the lines on screen, ends included; currentcredit never passes
// currentendcredit.
uint16_t currentcredit = 0, currentendcredit = 0;
int32_t framecounter = 0;

Credit::Credit() : name(""), cf(f_fe), y(0), x(200) {}
Credit::~Credit() = default;

namespace {

constexpr int kLastLine = kCreditLines - 1;
constexpr int16_t kEnterRow = 340;    // where a line comes in
constexpr int16_t kNextLineRow = 310;  // the last line here lets the next one in: 30 rows apart
constexpr int16_t kLeaveRow = 181;     // a line above this leaves
constexpr int16_t kEndRow = 260;       // where the closing line stops
constexpr float kStepSeconds = 0.02f;  // at most one row per 1/50 s

const char* const kLines[kCreditLines] = {
    "The Team:",      " - Programmers", "Ada Brennick",  "Tomas Ryle",  "Ines Kalvar", "Oskar Mendt",
    "Petra Lindqvist", "Ruben Achterberg", "Selma Orrin", "Hugo Varga", "Nina Castell", "", "", "", "", "",
    "    The End"};

// The closing line is met at its stop in every later picture, so this lets the demo loop be told
// only once a visit.
bool g_reportedDone = false;

int32_t acknowledged() {
  SM_AcknowledgeMsg();
  return 0;
}

bool demoLoopRunning() { return CDemoLoopManager::getDemoLoopState() != DL_DISABLED; }

void backToStartScreen() {
  SM_ScreenLink(SCREEN_START);
  CDemoLoopManager::setDemoLoopState(DL_FRONT_END);
}

int32_t CreditsScreen_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  if (currentmusic != kMusicCredits) feSwitchMusic(kMusicCredits);
  // During the demo loop this second switch puts the title tune in place of the credits tune just
  // asked for.
  if (demoLoopRunning()) feSwitchMusic(kMusicTitle);
  currenttime = feClock();
  currentcredit = currentendcredit = 0;
  framecounter = 0;
  g_reportedDone = false;
  delete[] Credits;
  Credits = new Credit[kCreditLines];
  for (int i = 0; i < kCreditLines; ++i) {
    Credits[i].name = kLines[i];
    Credits[i].cf = i < 2 ? fh_fe : f_fe;
  }
  // Only the first line gets its entry row here; each later one is placed when the render handler
  // lets it in.
  Credits[0].y = kEnterRow;
  currenttime = feClock();
  return 0;
}

int32_t CreditsScreen_OnRender(_smdlhdr*, int32_t, int32_t p1, int32_t, int32_t) {
  if (p1 == 0 || Credits == nullptr) return 0;  // the work follows the drawing of the display list
  newtime = feClock();
  Credit& last = Credits[currentendcredit];
  // Rows count down as lines rise, so the closing line is pinned once it is at 260 or less. Taking
  // this branch skips the step below, which stops the whole list and not just that line.
  if (currentendcredit == kLastLine && last.y < kEndRow + 1) {
    last.y = kEndRow;
    if (!g_reportedDone && CDemoLoopManager::DLManPtr != nullptr) CDemoLoopManager::DLManPtr->setCreditsDone();
    g_reportedDone = true;
  } else if (newtime - currenttime >= kStepSeconds) {
    // A step is a single row however late the picture is, so a slow picture delays the scroll
    // instead of making it jump. At 60 pictures a second every second picture steps: about 30 rows
    // a second.
    for (int i = currentcredit; i <= currentendcredit; ++i) --Credits[i].y;
    currenttime = feClock();
  }
  for (int i = currentcredit; i <= currentendcredit; ++i)
    if (Credits[i].cf != nullptr) ovFontPrintfXY(Credits[i].cf, Credits[i].x, Credits[i].y, "%s", Credits[i].name);
  // The newest line reaches 310 after 30 steps from 340; the next then starts at 340.
  if (Credits[currentendcredit].y <= kNextLineRow && currentendcredit < kLastLine) {
    ++currentendcredit;
    Credits[currentendcredit].y = kEnterRow;
  }
  // A line leaves at row 180, 160 steps after it came in. The second test keeps at least one line
  // in the range.
  if (Credits[currentcredit].y < kLeaveRow && currentcredit < currentendcredit) {
    Credits[currentcredit].y = 0;
    ++currentcredit;
  }
  return 0;
}

int32_t CreditsScreen_OnSync(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  ++framecounter;
  return 0;
}

int32_t CreditsScreen_OnAccept(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  if (demoLoopRunning())
    backToStartScreen();
  else
    SM_ScreenLink(SCREEN_MAIN_MENU);
  return acknowledged();
}

// Start leaves the credits only while the demo loop runs; otherwise it is just acknowledged.
int32_t CreditsScreen_OnStart(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  if (demoLoopRunning()) backToStartScreen();
  return acknowledged();
}

int32_t CreditsScreen_OnCancel(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  if (demoLoopRunning()) {
    backToStartScreen();
  } else {
    fePlaySound(FE_SOUND_BACK);
    SM_ScreenLink(SCREEN_OPTIONS);
  }
  return acknowledged();
}

int32_t CreditsScreen_OnDestroy(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  delete[] Credits;
  // Null makes the render handler return early should a render come after the list is gone.
  Credits = nullptr;
  return 0;
}

const _sm_msgmapstruct kCreditsMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_CREDITS, CreditsScreen_OnInitialUpdate},
    {SM_MSG_CANCEL, SCREEN_CREDITS, CreditsScreen_OnCancel},
    {SM_MSG_RENDER, SCREEN_CREDITS, CreditsScreen_OnRender},
    {SM_MSG_SYNC, SCREEN_CREDITS, CreditsScreen_OnSync},
    {SM_MSG_ACCEPT, SCREEN_CREDITS, CreditsScreen_OnAccept},
    {SM_MSG_DESTROY, SCREEN_CREDITS, CreditsScreen_OnDestroy},
    {SM_MSG_START, SCREEN_CREDITS, CreditsScreen_OnStart},
    {0, 0, nullptr},
};

int32_t Loading_OnInitialUpdate(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  currenttime = feClock();
  // CFrontend::update copies this flag into Frontend_done late in the picture; while the demo loop
  // is on, its manager's answer replaces it.
  Doneflag = 1;
  return acknowledged();
}

// Cancel lands here too and links nowhere, so this screen offers no way back to the menus.
int32_t Loading_OnStay(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) { return acknowledged(); }

const _sm_msgmapstruct kLoadingMap[] = {
    {SM_MSG_INITIALUPDATE, SCREEN_LOADING, Loading_OnInitialUpdate},
    {SM_MSG_SYNC, SCREEN_LOADING, Loading_OnStay},
    {SM_MSG_CANCEL, SCREEN_LOADING, Loading_OnStay},
    {0, 0, nullptr},
};

}  // namespace

int32_t CreditsProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kCreditsMap, node, msg, p1, p2, p3);
}
int32_t LoadingProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  return SM_RunMessageMap(kLoadingMap, node, msg, p1, p2, p3);
}
