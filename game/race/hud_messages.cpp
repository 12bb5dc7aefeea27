// The heads-up display's timed messages: "WRONG WAY", "OFF TRACK" and
// "MISSED CHECKPOINT" with the count-down and the reset of a bike left off
// the track after 4.0 s, the hole-shot and the track-bonus announcements.
// The announcements' texts come from the world file and the rider table:
// they are copied bounded and printed as written.
#include <cstdio>
#include <cstring>

#include "engine/frame/view.h"
#include "engine/text/font.h"
#include "game/bike/phys_bike.h"
#include "game/race/hud.h"
#include "game/race/screen_draw.h"
#include "game/records/race_state.h"
#include "game/records/track_bonus.h"
#include "game/world/spline_manager.h"

namespace {

constexpr float kResetSeconds = 4.0f;
constexpr float kTextFrom = 1.0f;
constexpr float kHoleShotSeconds = 2.0f;
// The hole shot is written at the top of the view, between the stat box and the map: at the view's
// centre it lay across the rider, who is at the start's first corner just then.
constexpr int kHoleShotY = -200, kHoleShotSplitY = -100;
constexpr float kTrackBonusSeconds = 3.0f;
constexpr uint32_t kWrongWayOn = 1, kOffTrackOn = 2, kMissedOn = 10, kMissedCleared = 8;

bool noDemoRace() { return CDemoLoopManager::getDemoLoopState() == DL_DISABLED; }

bool indoorOrOutdoor() {
  const CGameOptions* options = CQmGame::gameOptions;
  return options != nullptr &&
         (options->trackType == TRACKTYPE_INDOOR || options->trackType == TRACKTYPE_OUTDOOR);
}

// Copies `text` into `out` of `size` bytes, cut and terminated.
void copyBounded(char* out, std::size_t size, const char* text) {
  if (size == 0) return;
  const std::size_t n = text != nullptr ? strnlen(text, size - 1) : 0;
  if (n > 0) std::memcpy(out, text, n);
  out[n] = '\0';
}

// A message state follows its code: on, it keeps the time it first armed; off, it is idle.
void arm(bool on, int32_t& active, float& stamp, float t) {
  active = on ? 1 : 0;
  if (!on)
    stamp = 0.0f;
  else if (stamp == 0.0f)
    stamp = t;
}

}  // namespace

int CHud::countDownStep(float stamp, float t, PhysBike* bike, bool& reset) {
  const float e = t - stamp;
  reset = false;
  if (e >= kResetSeconds) {
    _CHudData& d = hudData;
    d.offTrackActive = 0;
    d.offTrackTimeStamp = 0.0f;
    d.missedCheckPointActive = 0;
    d.missedCheckPointTimeStamp = 0.0f;
    bike->trackToHudMissedCheckPoint = kMissedCleared;
    // Put back onto the track.
    bike->findSplineCrashResetPos();
    bike->setStartPos(bike->crashResetPos, bike->crashResetDir);
    reset = true;
    return -1;
  }
  if (e > 3.0f) return 0;
  if (e > 2.0f) return 1;
  if (e > 1.0f) return 2;
  return -1;
}

void CHud::trackToHud(int, int, float t, C3DView* view) {
  PhysBike* bike = playerBike();
  CSplineManager* splines = CSplineManager::splineManager;
  if (bike == nullptr || splines == nullptr || !noDemoRace()) return;
  qmVector3d point, tangent;
  if (!splines->getPoint(bike->curWayTime, WayPoint, point, tangent)) return;
  _CHudData& d = hudData;
  _font* font = d.speedMeterFont;

  if (d.offTrackActive != 0) {
    bool reset = false;
    const float e = t - d.offTrackTimeStamp;
    const int index = countDownStep(d.offTrackTimeStamp, t, bike, reset);
    if (!reset && e > kTextFrom) {
      const bool missed = bike->trackToHudMissedCheckPoint == kMissedOn && indoorOrOutdoor();
      printScreenText(font, -55, 35, missed ? "MISSED CHECKPOINT" : "OFF TRACK");
    }
    renderCountDown(view, index);
  }
  if (d.missedCheckPointActive != 0) {
    bool reset = false;
    renderCountDown(view, countDownStep(d.missedCheckPointTimeStamp, t, bike, reset));
  }

  // Arm again from the bike's codes.
  arm(bike->trackToHudOffTrack == kOffTrackOn, d.offTrackActive, d.offTrackTimeStamp, t);
  arm(bike->trackToHudMissedCheckPoint == kMissedOn, d.missedCheckPointActive, d.missedCheckPointTimeStamp, t);

  if (indoorOrOutdoor() && bike->trackToHudWrongWay == kWrongWayOn && bike->trackToHudOffTrack != kOffTrackOn)
    printScreenText(font, -50, 0, "WRONG WAY");
}

void CHud::renderCountDown(C3DView* view, int index) {
  if (index < 0 || index >= 5) return;
  if (view != nullptr) ovDisplayActivateView(&view->_view2d);
  const float h = CQmGame::numOfHumanRacers > 1 ? static_cast<float>(CQmGame::numOfHumanRacers) : 1.0f;
  const float hw = 64.0f / h, hh = 32.0f / h;
  _ov_quad quad{};
  setHudQuad(quad, -hw, -hh, hw, hh, 128, 128, 128, 64);
  hudData.offTrackCountDownTex = drawScreenQuad(hudData.CoundDownFramesID[index], quad);
}

void CHud::checkHoleShot(float t) {
  if (!noDemoRace()) return;
  _CHudData& d = hudData;
  if (d.holeShotTimeStamp == 0.0f) {
    // At most once a race: the stamp is never cleared.
    const uint32_t racers = CQmGame::numOfTotalRacers < 8 ? CQmGame::numOfTotalRacers : 8;
    int taker = -1;
    for (uint32_t i = 0; i < racers; ++i)
      if (CQmGame::bike[i] != nullptr && CQmGame::bike[i]->bikeStats.holeShot == 1) taker = static_cast<int>(i);
    if (taker >= 0) {
      const PhysBike* b = CQmGame::bike[taker];
      char name[sizeof b->playerName + 1] = {};
      std::memcpy(name, b->playerName, sizeof b->playerName);
      copyBounded(d.holeShotPlayerName, sizeof d.holeShotPlayerName,
                  b->isCPU != 0 ? name : (taker == 0 ? "PLAYER 1" : "PLAYER 2"));
      d.holeShotActivated = 1;
      d.holeShotTimeStamp = t;
    }
  }
  if (d.holeShotActivated == 0) return;
  if (t - d.holeShotTimeStamp > kHoleShotSeconds) {
    d.holeShotActivated = 0;
    return;
  }
  char text[sizeof "HOLE SHOT " + kHudHoleShotNameBytes];
  std::snprintf(text, sizeof text, "HOLE SHOT %s", d.holeShotPlayerName);
  if (d.speedMeterFont != nullptr) ovFontSetHorizontalAlignment(d.speedMeterFont, 1);
  printScreenText(d.speedMeterFont, 0, CQmGame::splitScreen != 0 ? kHoleShotSplitY : kHoleShotY, text);
  if (d.speedMeterFont != nullptr) ovFontSetHorizontalAlignment(d.speedMeterFont, 0);
}

void CHud::checkTrackBonus(float t) {
  if (!noDemoRace()) return;
  _CHudData& d = hudData;
  if (d.trackBonusActivated == 0) {
    // Every heads-up display scans every human racer: in split screen the one drawn first takes either's.
    const uint32_t humans = CQmGame::numOfHumanRacers < 8 ? CQmGame::numOfHumanRacers : 8;
    for (uint32_t i = 0; i < humans; ++i) {
      PhysBike* b = CQmGame::bike[i];
      if (b == nullptr || b->isCPU != 0) continue;
      const int32_t award = b->trackBonus.currentBonusAwarded;
      if (award < 0) continue;
      if (award < kTrackBonusSlots) {
        copyBounded(d.trackBonusFlavorString, sizeof d.trackBonusFlavorString,
                    CTrackBonus::trackBonusAwards[award].bonusFlavorRecText);
        d.trackBonusActivated = 1;
        d.trackBonusTimeStamp = t;
      }
      b->trackBonus.currentBonusAwarded = -1;
    }
  }
  if (d.trackBonusActivated == 0) return;
  if (t - d.trackBonusTimeStamp > kTrackBonusSeconds) {
    d.trackBonusActivated = 0;
    d.trackBonusTimeStamp = 0.0f;
    return;
  }
  printScreenText(CQmGame::splitScreen != 0 ? d.speedMeterFont : d.trackBonusFont, -300, 200,
                  d.trackBonusFlavorString);
}
