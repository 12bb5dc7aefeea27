// CRamps: the track's jump and crash stretches as pairs. Jumps and crash
// zones are marked on the terrain-type map, not by objects; at race set-up
// the tables walk the way-point line once over the map, record every marked
// take-off, landing, crash begin and crash end, and pair them. During the
// race the bike asks for the pair nearest to it.
//
// World units. Built after the world model, the spline manager and the
// terrain types are loaded; read-only during the race. Returned pointers
// point into the tables and last until they are rebuilt or destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "game/model/game_math.h"

// One detected stretch end (the set-up walk's working record).
struct Ramp {
  qmVector3d pos{0, 0, 0};  // the first sample after the stretch, y the ground height there
  uint32_t rampType = 0;    // 0 take-off or crash begin, 1 landing or crash end
  float wayTime = 0.0f;     // start of the 2000-long walk segment it was found in
  float cornerX[4] = {};    // take-offs: front right, front left, back right, back left
  float cornerZ[4] = {};
  int32_t rampSubType = 0;  // jump records: the kind of take-off or landing
  qmVector3d dir{0, 0, 0};  // crash ends: the walk's horizontal unit direction
};

struct RampPair {
  qmVector3d takeoff{0, 0, 0};  // the take-off's (crash begin's) pos
  qmVector3d landing{0, 0, 0};  // the landing's (crash end's) pos
  float wayTime = 0.0f;         // the take-off's (crash begin's) way time
  float cornerX[4] = {};        // jump pairs: the take-off's rectangle
  float cornerZ[4] = {};
  qmVector3d dir{0, 0, 0};  // crash pairs: the crash end's direction
};

// The walk of the loaded way-point line over the terrain-type map: every
// reported jump stretch end (take-offs with their rectangles, landings), or
// every crash begin and crash end, in walk order.
std::vector<Ramp> detectJumpRamps();
std::vector<Ramp> detectCrashRamps();

// Each take-off with the first later landing of its matching kind; a
// take-off without one gets no pair.
std::vector<RampPair> pairJumpRamps(const std::vector<Ramp>& records);
// Each crash begin with the first later crash end.
std::vector<RampPair> pairCrashRamps(const std::vector<Ramp>& records);

class CRamps {
 public:
  CRamps() = default;
  ~CRamps();
  CRamps(const CRamps&) = delete;
  CRamps& operator=(const CRamps&) = delete;

  static CRamps* instance;

  // Rebuild the tables from the loaded way-point line.
  void preProcessJumpRamps();
  void preProcessCrashRamps();

  // The nearest jump pair, only when pos lies strictly inside its take-off
  // rectangle's bounds widened by 1500 on every side.
  RampPair* getJumpRampPair(qmVector3d pos);
  // The nearest crash pair; null when there is none.
  RampPair* getCrashRampPair(qmVector3d pos);

  std::vector<RampPair> jumpRampPairSets;
  std::vector<RampPair> crashRampPairSets;
};

inline CRamps* getRamps() {
  if (CRamps::instance == nullptr) CRamps::instance = new CRamps();
  return CRamps::instance;
}
