// The heads-up display's stunt list, which slides in after each scored jump
// of the player, and on freestyle tracks the ranking table against seven
// built-in riders, which slides in when the player moves up. Stunt and rider
// names are data: copied bounded and printed as written.
#include <cstdio>
#include <cstring>

#include "engine/text/font.h"
#include "game/bike/phys_bike.h"
#include "game/model/random.h"
#include "game/race/hud.h"
#include "game/race/pause.h"
#include "game/race/screen_draw.h"
#include "game/records/attributes.h"
#include "game/records/race_state.h"
#include "game/records/race_stats.h"

namespace {

constexpr float kStuntListSeconds = 4.0f;
constexpr int32_t kSlideOut = 500, kSlideIn = 300, kSlideStep = 5;
constexpr int32_t kStuntHoldPerMultiplier = 130, kRankingHold = 1000;
constexpr int kRankRows = 8;
constexpr int kRankNameBytes = 20;

bool noDemoRace() { return CDemoLoopManager::getDemoLoopState() == DL_DISABLED; }

// One slide step: in while not yet held, then hold, then out. True once back out.
bool slide(int32_t& counter, int32_t& hold, int32_t holdFor) {
  if (counter > kSlideIn && hold == 0) {
    counter -= kSlideStep;
  } else if (hold < holdFor) {
    ++hold;
  } else if (counter < kSlideOut) {
    counter += kSlideStep;
  }
  return counter >= kSlideOut && hold >= holdFor;
}

// A name field of the ranking table, terminated within its bytes.
void setRankName(char (&out)[kRankNameBytes], const char* name) {
  std::snprintf(out, sizeof out, "%s", name != nullptr ? name : "");
}

}  // namespace

void CHud::checkStuntsToHud(float t) {
  PhysBike* bike = playerBike();
  if (bike == nullptr || bike->isCPU != 0 || !noDemoRace() || CPauseObj::pauseSwitch != 0) return;
  _CHudData& d = hudData;
  CStats& stats = bike->bikeStats;
  if (d.stuntsToHudActivated == 0 && stats._isStuntsToHudActive != 0) {
    int lines = 0;
    auto add = [&](const char* text) {
      if (lines < kHudStuntLines) std::snprintf(d.stuntsToHudStrings[lines++], kHudStuntLineBytes, "%s", text);
    };
    char line[kHudStuntLineBytes];
    const int32_t stunts = stats._stuntsToHudNumStunts < kHudStunts ? stats._stuntsToHudNumStunts : kHudStunts;
    for (int32_t j = 0; j < stunts; ++j) {
      char name[sizeof stats._stuntsToHudStuntStrings[j] + 1] = {};
      std::memcpy(name, stats._stuntsToHudStuntStrings[j], sizeof stats._stuntsToHudStuntStrings[j]);
      const int32_t score = stats._stuntsToHudStuntScores[j];
      std::snprintf(line, sizeof line, "%s %d", name, score);
      add(line);
      const int32_t repeat = stats._stuntsToHudStuntRepeatScores[j];
      if (repeat > 0) {
        std::snprintf(line, sizeof line, "Repeat -%d", repeat < score ? repeat : score - 100);
        add(line);
      }
    }
    const int32_t multiplier = stats._stuntsToHudStuntMultiplier;
    const int32_t total = stats._stuntsToHudTotalScoreThisJump;
    if (multiplier >= 2) {
      std::snprintf(line, sizeof line, "Score %d", total / multiplier);
      add(line);
      std::snprintf(line, sizeof line, "Multiplier x%d", multiplier);
      add(line);
    }
    add("----------");
    std::snprintf(line, sizeof line, "Total %d", total);
    add(line);
    d.stuntsToHudStringCounter = lines;
    d.stuntsToHudMoveCounter = kSlideOut;
    d.stuntsToHudMoveDelay = 0;
    d.stuntsToHudTimeStamp = t;
    d.stuntsToHudActivated = 1;
  }
  if (d.stuntsToHudActivated == 0) return;
  if (t - d.stuntsToHudTimeStamp >= kStuntListSeconds) {
    d.stuntsToHudActivated = 0;
    d.stuntsToHudStringCounter = d.stuntsToHudMoveCounter = d.stuntsToHudMoveDelay = 0;
    d.stuntsToHudTimeStamp = 0.0f;
    std::memset(stats._stuntsToHudStuntStrings, 0, sizeof stats._stuntsToHudStuntStrings);
    std::memset(stats._stuntsToHudStuntScores, 0, sizeof stats._stuntsToHudStuntScores);
    std::memset(stats._stuntsToHudStuntRepeatScores, 0, sizeof stats._stuntsToHudStuntRepeatScores);
    stats._stuntsToHudStuntMultiplier = 0;
    stats._stuntsToHudNumStunts = 0;
    stats._stuntsToHudTotalScoreThisJump = 0;
    stats._isStuntsToHudActive = 0;
    return;
  }
  _font* font = d.stuntsToHudFont;
  const int32_t holdFor = kStuntHoldPerMultiplier * stats._stuntsToHudStuntMultiplier;
  if (font != nullptr) ovFontSetHorizontalAlignment(font, 2);
  for (int i = 0; i < d.stuntsToHudStringCounter && i < kHudStuntLines; ++i) {
    slide(d.stuntsToHudMoveCounter, d.stuntsToHudMoveDelay, holdFor);
    printScreenText(font, d.stuntsToHudMoveCounter, -90 + 15 * i, d.stuntsToHudStrings[i]);
  }
  if (font != nullptr) ovFontSetHorizontalAlignment(font, 0);
}

void CHud::initFreeStyleStuntData() {
  CHudModel* table = hudModel();
  if (table == nullptr) return;
  const PhysBike* bike = playerBike();
  char player[kRankNameBytes] = {};
  if (bike != nullptr) {
    std::memcpy(player, bike->playerName, sizeof player - 1);
  } else if (CQmGame::gameOptions != nullptr) {
    const int32_t rider = CQmGame::gameOptions->rider[table->_playerNum < 2 ? table->_playerNum : 0];
    if (rider >= 0 && rider < kQmRiders) setRankName(table->_freeStyleRankNames[0], qmRiderAttributes[rider].name);
    std::memcpy(player, table->_freeStyleRankNames[0], sizeof player - 1);
  }
  setRankName(table->_freeStyleRankNames[0], player);
  table->_freeStyleRankScores[0] = 0;
  // Seven rivals from the first eight riders of the table, in order, without the player's own.
  int next = 0;
  for (int row = 1; row < kRankRows; ++row) {
    for (int tries = 0; tries < 8; ++tries, next = (next + 1) % 8) {
      if (std::strncmp(qmRiderAttributes[next].name, player, kRankNameBytes) != 0) break;
    }
    setRankName(table->_freeStyleRankNames[row], qmRiderAttributes[next].name);
    next = (next + 1) % 8;
    table->_freeStyleRankScores[row] = static_cast<int32_t>(GetRandomNumber(3000.0f, 10000.0f));
  }
  // Highest first; equal scores keep their order.
  for (int pass = 0; pass < kRankRows; ++pass) {
    for (int row = 0; row + 1 < kRankRows; ++row) {
      if (table->_freeStyleRankScores[row] < table->_freeStyleRankScores[row + 1]) {
        char name[kRankNameBytes];
        std::memcpy(name, table->_freeStyleRankNames[row], sizeof name);
        std::memcpy(table->_freeStyleRankNames[row], table->_freeStyleRankNames[row + 1], sizeof name);
        std::memcpy(table->_freeStyleRankNames[row + 1], name, sizeof name);
        std::swap(table->_freeStyleRankScores[row], table->_freeStyleRankScores[row + 1]);
      }
    }
  }
  table->_freeStylePlayerPos = kRankRows - 1;
}

void CHud::checkForPosChangeInStuntList(float) {
  CHudModel* table = hudModel();
  if (table == nullptr || !noDemoRace() || CPauseObj::pauseSwitch != 0) return;
  int32_t& p = table->_freeStylePlayerPos;
  if (p < 0 || p >= kRankRows) return;
  if (p > 0 && _freeStyleChangeActivated == 0 &&
      table->_freeStyleRankScores[p] > table->_freeStyleRankScores[p - 1]) {
    while (p > 0 && table->_freeStyleRankScores[p] > table->_freeStyleRankScores[p - 1]) {
      char name[kRankNameBytes];
      std::memcpy(name, table->_freeStyleRankNames[p], sizeof name);
      std::memcpy(table->_freeStyleRankNames[p], table->_freeStyleRankNames[p - 1], sizeof name);
      std::memcpy(table->_freeStyleRankNames[p - 1], name, sizeof name);
      std::swap(table->_freeStyleRankScores[p], table->_freeStyleRankScores[p - 1]);
      --p;
    }
    _freeStyleChangeActivated = 1;
    _freeStyleStringCounter = kSlideOut;
    _freeStyleStringDelay = 0;
  }
  if (_freeStyleChangeActivated == 0) return;
  _font* font = hudData.stuntsToHudFont;
  int longest = 0;
  for (int row = 0; row < kRankRows; ++row) {
    const int n = static_cast<int>(strnlen(table->_freeStyleRankNames[row], kRankNameBytes));
    longest = n > longest ? n : longest;
  }
  char text[kRankNameBytes + 1];
  for (int row = 0; row < kRankRows && _freeStyleChangeActivated != 0; ++row) {
    if (slide(_freeStyleStringCounter, _freeStyleStringDelay, kRankingHold)) {
      _freeStyleChangeActivated = 0;  // back out: the table stops
      _freeStyleStringDelay = 0;
      break;
    }
    std::memcpy(text, table->_freeStyleRankNames[row], kRankNameBytes);
    text[kRankNameBytes] = '\0';
    printScreenText(font, -_freeStyleStringCounter, -90 + 15 * row, text);
    char score[16];
    std::snprintf(score, sizeof score, "%d", table->_freeStyleRankScores[row]);
    printScreenText(font, 10 * longest - _freeStyleStringCounter, -90 + 15 * row, score);
  }
}
