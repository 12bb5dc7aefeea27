// CSplineManager: the track's nine lines. Line 0 (the way-point line)
// defines progress: way time, laps, checkpoints; lines 1-8 are the racing
// lines computer riders follow (1-6 bound to the way-point line's time, 7-8
// running on it directly). The manager loads them from the world file's
// spline block (docs/formats.md), answers point-and-direction queries,
// advances a rider's way time without letting it skip a checkpoint, and
// walks the terrain-type map for the ramp tables.
//
// World units throughout (y grows downward). One manager per race
// (getSplineManager creates it, cleanUp destroys it). A spline block that
// cannot be read whole is refused with the fault printed, and leaves nine
// empty, invalid lines.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"
#include "game/world/terrain_type.h"
#include "game/world/track_spline.h"

enum SplineType {
  WayPoint = 0,
  BegOne = 1,
  BegTwo = 2,
  MedOne = 3,
  MedTwo = 4,
  AdvOne = 5,
  AdvTwo = 6,
  ExtOne = 7,
  ExtTwo = 8,
  lastEntry = 9,
};

// Why a spline block of `length` bytes cannot be loaded, or null: the nine
// records must lie in the block, each loop connect must name one of its
// record's points, and record 0's lap point one of its points.
const char* splineBlockFault(const void* block, int64_t length);

class CSplineManager {
 public:
  static CSplineManager* getSplineManager();
  static void cleanUp();
  static CSplineManager* splineManager;

  // Loads the nine lines from the block (world x = x * scale, y = -100 * y,
  // z = scale * (extent - z), extent the world's width in grid units from
  // the tile count). Returns the fault (printed) when the block is refused.
  const char* loadSplines(const void* data, int64_t length, float scale, int numTiles);

  bool getPoint(float t, SplineType type, qmVector3d& pos, qmVector3d& dir);
  bool getControlledPoint(float controlTime, float offset, SplineType type, qmVector3d& pos, qmVector3d& dir);
  float advanceControlTime(float t, qmVector3d pos, uint8_t nextCheckPoint);
  bool isPastLap(float t);
  float wayTimeToPercent(float t);

  // Position matching's accept test: walks from `from` towards `to` in half
  // grid cells and refuses at a checkpoint numbered nextCheckPoint or more.
  static bool checkPointCheck(float& fromX, float& fromZ, float toX, float toZ, int nextCheckPoint);
  // The ramp walks: from `from` towards `to` in half grid cells, keeping the
  // running type in `type`; the type of a marked stretch that ends, or
  // `obsolete` when the move ends first. A jump take-off's rectangle goes to
  // the corners (front right, front left, back right, back left).
  static TypeList findJumpRamps(float& fromX, float& fromZ, float toX, float toZ, TypeList& type, float cornerX[4],
                                float cornerZ[4]);
  static TypeList findCrashRamps(float& fromX, float& fromZ, float toX, float toZ, TypeList& type);

  float gameScale = 0.0f;
  uint32_t lapWayPoint = 0;
  uint8_t bStartLapped = 0;
  CQMSpline arraySpline[lastEntry];

 private:
  CSplineManager() = default;
  void clearLines();
};
