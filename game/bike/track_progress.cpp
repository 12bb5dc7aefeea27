// Track progress: laps and their times, checkpoints and the off-track state
// read from the terrain-type map, and the wrong-way warning. Placing the
// bike (setStartPos) is in bike_placement.cpp.
#include <cmath>

#include "engine/base/device_table.h"
#include "game/bike/phys_bike.h"
#include "game/model/game_math.h"
#include "game/records/game_options.h"
#include "game/records/race_state.h"
#include "game/world/subtile_model.h"
#include "game/world/terrain_type.h"

namespace {

// A walk longer than the world's diagonal in half cells is a broken position,
// not a fast bike: it is cut short rather than sampled for ever.
constexpr int kMaxCheckSamples = 4096;

bool offTrackType(int type) { return type >= offHardpack && type <= 107; }

}  // namespace

void PhysBike::setCurLap(int lap) {
  if (lap != 0) {
    bikeStats.setLapTime(globalTime);
    const int32_t n = bikeStats.currentLapCount;
    const float t = n > 0 ? bikeStats.lapTimes[n - 1] : CStats::startTime;
    x_printf("********LAP Time %f\n", static_cast<double>(t));
    const float m = std::floor(t / 60.0f);
    x_printf("********Time %i.%2.2f\n", static_cast<int>(m), static_cast<double>(t - 60.0f * m));
    bikeStats._currentLapTimeStamp = globalTime;
    currentCheckPoint = 0;
    if (CQmGame::gameOptions != nullptr && lap == CQmGame::gameOptions->duration)
      bikeStats.finishTime = bikeStats.raceTime;
  }
  curLap = lap;
}

void PhysBike::checkPoint() {
  const int type = CTerrainType::getInstance()->getTypeAtPoint(bikePos.x, bikePos.z);
  isOffTrack = crashState == 0 && offTrackType(type) ? 1 : 0;
  checkTerrainPoint();
  lastPos = bikePos;
}

void PhysBike::checkTerrainPoint() {
  CTerrainType* types = CTerrainType::getInstance();
  // Samples half a cell apart from lastPos reach within half a cell of
  // bikePos, where the next walk starts, so no band a cell thick is skipped.
  const float spacing = 0.5f * static_cast<float>(CSubtileModel::gridSize);
  qmVector3d d(bikePos.x - lastPos.x, 0.0f, bikePos.z - lastPos.z);
  const float length = std::sqrt(d.x * d.x + d.z * d.z);
  int n = 1;
  qmVector3d step(0.0f, 0.0f, 0.0f);
  if (length > 0.0f && std::isfinite(length) && spacing > 0.0f) {
    const float samples = length / spacing;
    n = samples < static_cast<float>(kMaxCheckSamples) ? static_cast<int>(samples) + 1 : kMaxCheckSamples;
    step = d * (spacing / length);
  }
  qmVector3d p = lastPos;
  for (int k = 0; k < n; ++k, p = p + step) {
    const int cp = types->getCheckPoint(p.x, p.z);
    if (cp != 255 && static_cast<uint32_t>(cp) == currentCheckPoint) {
      ++currentCheckPoint;
      isOffTrack = 0;
      trackToHudOffTrack = 8;
      trackToHudMissedCheckPoint = 12;
    } else if (cp != 255 && static_cast<uint32_t>(cp) > currentCheckPoint && !isCPU) {
      x_printf("Missed checkpoint: %d, at %d\n", static_cast<int>(currentCheckPoint), cp);
      trackToHudMissedCheckPoint = 10;
    }
    const int type = types->getTypeAtPoint(p.x, p.z);
    crashTerrainType = type == crash_begin || type == crash_end ? static_cast<uint32_t>(type) : terrainType;
  }
}

void PhysBike::maybeFlashWrongWay(const qmVector3d& trackDir, const qmVector3d& trackPoint) {
  const float a = forwardDir.x * trackDir.x + forwardDir.y * trackDir.y + forwardDir.z * trackDir.z;
  const float dx = position.x - trackPoint.x, dy = position.y - trackPoint.y, dz = position.z - trackPoint.z;
  const float distance2 = dx * dx + dy * dy + dz * dz;
  if (a > 0.0f && distance2 < 9000000.0f) {
    flashWrong = 0;
    trackToHudWrongWay = 4;
    return;
  }
  if (crashing || recovering) return;
  if (!(a < -0.7f || flashWrong || distance2 > 12250000.0f)) return;
  const TrackType track = CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->trackType : TRACKTYPE_OUTDOOR;
  if (isCPU || (track != TRACKTYPE_INDOOR && track != TRACKTYPE_OUTDOOR)) return;
  if (CDemoLoopManager::getDemoLoopState() != DL_DISABLED || inAir) return;
  flashWrong = 1;
  trackToHudWrongWay = 1;
}
