// The heads-up display's stunt list, which slides in after each scored jump
// of the player, and on freestyle tracks the ranking table against built-in
// riders, which slides in when the player moves up. In a two-player race both
// players stand in each player's table under their own names and scores, and
// the built-in riders fill the rows left (none of them named like a player).
// Stunt and rider names are data: copied bounded and printed as written.
#include <cstdio>
#include <cstring>
#include <utility>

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

// The name a human racer stands under: its bike's, or before the bikes exist its rider's.
void humanName(char (&out)[kRankNameBytes], uint32_t racer) {
  std::memset(out, 0, sizeof out);
  const PhysBike* bike = racer < 8 ? CQmGame::bike[racer] : nullptr;
  if (bike != nullptr) {
    std::memcpy(out, bike->playerName, sizeof out - 1);
  } else if (CQmGame::gameOptions != nullptr) {
    const int32_t rider = CQmGame::gameOptions->rider[racer < 2 ? racer : 0];
    if (rider >= 0 && rider < kQmRiders) setRankName(out, qmRiderAttributes[rider].name);
  }
}

void swapRows(CHudModel* table, int a, int b) {
  char name[kRankNameBytes];
  std::memcpy(name, table->_freeStyleRankNames[a], sizeof name);
  std::memcpy(table->_freeStyleRankNames[a], table->_freeStyleRankNames[b], sizeof name);
  std::memcpy(table->_freeStyleRankNames[b], name, sizeof name);
  std::swap(table->_freeStyleRankScores[a], table->_freeStyleRankScores[b]);
  std::swap(table->_freeStyleRankRacers[a], table->_freeStyleRankRacers[b]);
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
  const uint32_t self = table->_playerNum;
  for (int32_t& racer : table->_freeStyleRankRacers) racer = -1;
  // The other human players first, then this one, all at 0: equal scores keep their order, so
  // this player starts last.
  const uint32_t humans = CQmGame::numOfHumanRacers < 2 ? CQmGame::numOfHumanRacers : 2;
  int row = 0;
  for (uint32_t h = 0; h < humans; ++h) {
    if (h == self) continue;
    humanName(table->_freeStyleRankNames[row], h);
    table->_freeStyleRankScores[row] = 0;
    table->_freeStyleRankRacers[row++] = static_cast<int32_t>(h);
  }
  humanName(table->_freeStyleRankNames[row], self);
  table->_freeStyleRankScores[row] = 0;
  table->_freeStyleRankRacers[row++] = static_cast<int32_t>(self);
  const int players = row;
  auto isPlayer = [&](const char* name) {
    for (int p = 0; p < players; ++p)
      if (std::strncmp(name, table->_freeStyleRankNames[p], kRankNameBytes) == 0) return true;
    return false;
  };
  // Rivals from the first eight riders of the table, in order, without any player's own.
  int next = 0;
  for (; row < kRankRows; ++row) {
    for (int tries = 0; tries < 8; ++tries, next = (next + 1) % 8) {
      if (!isPlayer(qmRiderAttributes[next].name)) break;
    }
    setRankName(table->_freeStyleRankNames[row], qmRiderAttributes[next].name);
    next = (next + 1) % 8;
    table->_freeStyleRankScores[row] = static_cast<int32_t>(GetRandomNumber(3000.0f, 10000.0f));
  }
  // Highest first; equal scores keep their order.
  for (int pass = 0; pass < kRankRows; ++pass) {
    for (int r = 0; r + 1 < kRankRows; ++r) {
      if (table->_freeStyleRankScores[r] < table->_freeStyleRankScores[r + 1]) swapRows(table, r, r + 1);
    }
  }
  table->_freeStylePlayerPos = kRankRows - 1;
  for (int r = 0; r < kRankRows; ++r)
    if (table->_freeStyleRankRacers[r] == static_cast<int32_t>(self)) table->_freeStylePlayerPos = r;
}

void CHud::checkForPosChangeInStuntList(float) {
  CHudModel* table = hudModel();
  if (table == nullptr || !noDemoRace() || CPauseObj::pauseSwitch != 0) return;
  int32_t& p = table->_freeStylePlayerPos;
  if (p < 0 || p >= kRankRows) return;
  // The other human players' rows carry their own scores and move up past lower rows; passing
  // this player moves this player down.
  for (int row = 0; row < kRankRows; ++row) {
    const int32_t racer = table->_freeStyleRankRacers[row];
    if (racer < 0 || racer >= 8 || row == p || CQmGame::bike[racer] == nullptr) continue;
    table->_freeStyleRankScores[row] = CQmGame::bike[racer]->bikeStats.stuntScore;
    for (int r = row; r > 0 && table->_freeStyleRankScores[r] > table->_freeStyleRankScores[r - 1]; --r) {
      if (r - 1 == p) ++p;
      swapRows(table, r, r - 1);
    }
  }
  if (p > 0 && _freeStyleChangeActivated == 0 &&
      table->_freeStyleRankScores[p] > table->_freeStyleRankScores[p - 1]) {
    while (p > 0 && table->_freeStyleRankScores[p] > table->_freeStyleRankScores[p - 1]) {
      swapRows(table, p, p - 1);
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
