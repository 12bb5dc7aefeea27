// Terrain contact: the ground under the wheels, the bike's pitch and roll
// against it, and what the terrain type under the bike does to grip, top
// speed and the engine's low-rpm torque.
#include <cmath>

#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/world/terrain_type.h"
#include "game/world/world_model.h"
#include "physics/vehicle/bike_bands.h"
#include "physics/vehicle/bike_engine.h"
#include "physics/vehicle/default_wheels.h"

namespace {

// What one surface class does to the bike: offsets added to attributes.traction to choose rows of
// kLevels, and the top-speed penalty to work towards. With traction 0, class 4 gives turn level 3,
// drive level 5 and a penalty target of 20.
struct ClassRow {
  int32_t turnOffset, driveOffset;
  float speedPenalty;
};
// Stored with 15 rows; classes 0-7 are the only ones produced.
constexpr ClassRow kClassRows[15] = {{6, 6, 0}, {6, 6, 0},  {6, 6, 0},  {5, 5, 0}, {3, 5, 20},
                                     {4, 5, 8}, {5, 6, 10}, {1, 3, 35}, {6, 6, 0}, {6, 6, 0},
                                     {6, 6, 0}, {6, 6, 0},  {6, 6, 0},  {6, 6, 0}, {6, 6, 0}};

// The friction factors of one grip level. A surface can take its turning factors from one row and
// its drive factors from another.
struct LevelRow {
  TurnFriction turn, fromStop, slide, ps, psb, pse;
  DriveFriction drive;
};
// Indexed 0 to 6, so getTerrainType clamps its levels first. Rows 0 and 1 differ only in their
// drive factors, and row 6 gives the most grip.
constexpr LevelRow kLevels[7] = {
    {{0.125f, 0, 0},
     {0.25f, 0.25f, 0.0625f},
     {0.0625f, 0, 0.125f},
     {0.0625f, 0.65f, 0.125f},
     {0.0625f, 0.5f, 0.125f},
     {0.125f, 1.0f, 0},
     {0.0325f, 0.0625f, 0.0325f, 0.0325f}},
    {{0.125f, 0, 0},
     {0.25f, 0.25f, 0.0625f},
     {0.0625f, 0, 0.125f},
     {0.0625f, 0.65f, 0.125f},
     {0.0625f, 0.5f, 0.125f},
     {0.125f, 1.0f, 0},
     {0.0625f, 0.0625f, 0.0325f, 0.0625f}},
    {{0.2f, 0, 0},
     {0.37f, 0.37f, 0.125f},
     {0.125f, 0, 0.25f},
     {0.125f, 0.65f, 0.25f},
     {0.125f, 0.5f, 0.25f},
     {0.25f, 1.0f, 0},
     {0.125f, 0.125f, 0.0625f, 0.125f}},
    {{0.35f, 0, 0},
     {0.5f, 0.5f, 0.25f},
     {0.25f, 0, 0.4f},
     {0.25f, 0.65f, 0.4f},
     {0.25f, 0.5f, 0.4f},
     {0.4f, 1.0f, 0},
     {0.25f, 0.25f, 0.125f, 0.25f}},
    {{0.25f, 0, 0},
     {0.62f, 0.67f, 0.5f},
     {0.35f, 0, 0.7f},
     {0.35f, 0.65f, 0.7f},
     {0.25f, 0.5f, 0.4f},
     {0.5f, 1.0f, 0},
     {0.5f, 0.5f, 0.33f, 0.5f}},
    {{0.5f, 0, 0},
     {0.75f, 0.85f, 0.85f},
     {0.5f, 0, 0.9f},
     {0.25f, 0.75f, 0.9f},
     {0.25f, 0.75f, 0.9f},
     {0.75f, 1.0f, 0},
     {0.75f, 0.75f, 0.66f, 0.75f}},
    {{1.0f, 0, 0},
     {1.0f, 1.0f, 1.0f},
     {1.0f, 0, 1.0f},
     {1.0f, 1.0f, 1.0f},
     {1.0f, 1.0f, 1.0f},
     {1.0f, 1.0f, 0},
     {1.0f, 1.0f, 1.0f, 1.0f}},
};

// 90 - acos(x) in degrees: the arcsine in degrees.
float asinDeg(float x) { return 90.0f - std::acos(std::fmax(-1.0f, std::fmin(1.0f, x))) * 57.2958f; }

}  // namespace

// This range is wider than the off-track codes that getTerrainFrictionType folds: 67 to 87 and 95
// to 107 are off track too, but count as class 0.
bool isOffTrackCode(uint32_t type) { return type >= 59 && type <= 107; }

// Folds the raw codes onto classes 0 to 7: 33 gives 3, 66 gives 7 and 90 gives 2. Anything else, a
// negative code cast to unsigned included, gives 0, so the result can index kClassRows.
uint32_t getTerrainFrictionType(uint32_t type) {
  if (type <= 7) return type;
  if (type >= 30 && type <= 36) return type - 30;
  if (type >= 59 && type <= 66) return type - 59;
  if (type >= 88 && type <= 94) return type - 88;
  return 0;
}

uint32_t getTerrainParticleType(uint32_t type) { return getTerrainFrictionType(type); }

void PhysBike::getTerrainType() {
  lastTerrainType = terrainType;
  const int code = CTerrainType::getInstance()->getTypeAtPoint(bikePos.x, bikePos.z);
  terrainType = static_cast<uint32_t>(code);
  const uint32_t c = getTerrainFrictionType(terrainType);
  // This keeps the folded class, not the raw code: code 33 is stored as 3.
  lastValidTerrainType = c;
  int32_t turnLevel = attributes.traction + kClassRows[c].turnOffset;
  int32_t driveLevel = attributes.traction + kClassRows[c].driveOffset;
  terrainMaxSpeedPenaltyTarget = kClassRows[c].speedPenalty;
  if (isCPU) {
    terrainMaxSpeedPenalty = 0.0f;
  } else if (terrainMaxSpeedPenalty < terrainMaxSpeedPenaltyTarget) {
    // The penalty grows by 0.2 an update, so reaching 20 from 0 takes about 100 updates, but a
    // lower target takes effect at once.
    terrainMaxSpeedPenalty += 0.2f;
  } else {
    terrainMaxSpeedPenalty = terrainMaxSpeedPenaltyTarget;
  }
  // Being off track overrides the surface class, whatever the traction. It comes after the
  // computer riders' penalty is zeroed, so they get the 15 as well.
  if (isOffTrackCode(terrainType)) {
    terrainMaxSpeedPenalty = 15.0f;
    turnLevel = driveLevel = 4;
    cancelJumpHelp();
  }
  // Traction is added to the offset and can leave the table: traction 2 on class 0 gives 8, held
  // to 6.
  turnLevel = turnLevel > 6 ? 6 : (turnLevel < 0 ? 0 : turnLevel);
  driveLevel = driveLevel > 6 ? 6 : (driveLevel < 0 ? 0 : driveLevel);
  const LevelRow& t = kLevels[turnLevel];
  tFriction.turn = t.turn;
  tFriction.fromStop = t.fromStop;
  tFriction.slide = t.slide;
  tFriction.ps = t.ps;
  tFriction.psb = t.psb;
  tFriction.pse = t.pse;
  tFriction.drive = kLevels[driveLevel].drive;
  // Only the 1000 rpm point follows the ground: drive level 4 has a torque factor of 0.5 and sets
  // 1500.
  bikePowerBand->setTorque(1000, Phys::truncateToUnsigned(3000.0f * tFriction.drive.torque));
}

void PhysBike::bikeTerrainInfo() {
  CWorldModel* world = currentWorldModel();
  // The rear wheel's radius, from metres to model units, serves for both wheels.
  const float radius = 100.0f * m_wheels->m_wheelsRadius[1];
  drivingOnObject = 0;
  for (int i = 0; i < 2; ++i) {
    float h = 0.0f;
    if (world != nullptr) world->getHeightAndNormalAt(wheelPos[i].x, wheelPos[i].z, h, wheelNormVec[i]);
    heightAtWheel[i] = h;
    // World y grows downwards, so d is the gap under the tyre, negative when it is sunk in. Ground
    // at 500, a wheel at 440 and a radius of 30 leave a gap of 30.
    const float d = h - (wheelPos[i].y + radius);
    if (wheelDown(i)) {
      // A wheel in contact has no gap, but the depth it has sunk below the terrain is kept.
      distToGroundLevel[i] = d <= 0.0f ? d : 0.0f;
      // Contact with the terrain more than 75 units below means the wheel stands on something
      // else.
      if (d > 75.0f) drivingOnObject = 1;
    } else {
      distToGroundLevel[i] = d;
    }
    distToGround[i] = std::fmax(distToGroundLevel[i], 0.0f);
  }
  // Counts updates in a row on an object with the throttle held; either one ending sets it back to
  // 0.
  drivingOnObjectCounter = drivingOnObject && held(BIKEACTION_ACCEL) ? drivingOnObjectCounter + 1 : 0;
  minDistToGroundLevel = std::fmin(distToGroundLevel[0], distToGroundLevel[1]);
  maxDistToGroundLevel = std::fmax(distToGroundLevel[0], distToGroundLevel[1]);
  minDistToGround = wheelDown(0) || wheelDown(1) ? 0.0f : std::fmin(distToGround[0], distToGround[1]);

  const qmVector3d U(0.0f, -1.0f, 0.0f);
  qmVector3d R(rightDir.x, 0.0f, rightDir.z);
  qmMath::qmMathVectorNormalize(&R);
  // The size of the forward vector's vertical part. Below 0.5 the bike is within 30 degrees of
  // level and its forward vector gives the heading.
  const float g = std::fabs(forwardDir * U);
  float s;
  qmVector3d F;
  const bool noseUp = forwardDir.y < 0.0f;
  const float k = upDir.y < 0.0f ? 1.0f : -1.0f;  // upright, or upside down
  // On steeper pitches the up vector has the longer level part. Nose up it leans back and is
  // negated; nose down it leans forward and is used as it is. The heading so survives a loop past
  // vertical.
  if (noseUp) {
    s = 1.0f;
    F = g < 0.5f ? forwardDir * k : upDir * -1.0f;
  } else {
    s = -1.0f;
    F = g < 0.5f ? forwardDir * k : upDir;
  }
  F.y = 0.0f;
  qmMath::qmMathVectorNormalize(&F);
  terrainRoll = -asinDeg(wheelNormVec[1] * R);
  terrainPitch[1] = -asinDeg(wheelNormVec[1] * F);
  terrainPitch[0] = -asinDeg(wheelNormVec[0] * F);
  terrainPitchAvg = 0.5f * (terrainPitch[0] + terrainPitch[1]);
  bikeRoll = asinDeg(rightDir * U);
  // The arc cosine has no sign, so s supplies it: nose up is positive, and past vertical it
  // exceeds 90. The clamp keeps rounding from yielding NaN.
  bikePitch = s * std::acos(std::fmax(-1.0f, std::fmin(1.0f, forwardDir * F))) * 57.2958f;
  // Ground minus bike: a 20 degree slope under a bike pitched 30 gives a relative pitch of -10.
  bikeRelativeRoll = terrainRoll - bikeRoll;
  bikeRelativePitch = terrainPitchAvg - bikePitch;
  // Runs from the oldest entry down, so that no value is overwritten before it has moved; entry 0
  // is this update's.
  for (int i = 4; i >= 1; --i) {
    lastBikePitch[i] = lastBikePitch[i - 1];
    lastBikeRoll[i] = lastBikeRoll[i - 1];
    lastBikeRelativePitch[i] = lastBikeRelativePitch[i - 1];
    lastBikeRelativeRoll[i] = lastBikeRelativeRoll[i - 1];
  }
  lastBikePitch[0] = bikePitch;
  lastBikeRoll[0] = bikeRoll;
  lastBikeRelativePitch[0] = bikeRelativePitch;
  lastBikeRelativeRoll[0] = bikeRelativeRoll;
  levelGround = std::fabs(terrainPitchAvg) < 10.0f;
}

// Measures the distances again by the sign rules of bikeTerrainInfo, leaving the wheel normals,
// heightAtWheel and the object counter as they were.
void PhysBike::findDistancesToGround() {
  CWorldModel* world = currentWorldModel();
  const float radius = 100.0f * m_wheels->m_wheelsRadius[1];
  for (int i = 0; i < 2; ++i) {
    const float h = world != nullptr ? world->getHeightAt(wheelPos[i].x, wheelPos[i].z) : 0.0f;
    const float d = h - (wheelPos[i].y + radius);
    distToGroundLevel[i] = wheelDown(i) ? (d <= 0.0f ? d : 0.0f) : d;
    distToGround[i] = std::fmax(distToGroundLevel[i], 0.0f);
  }
  minDistToGroundLevel = std::fmin(distToGroundLevel[0], distToGroundLevel[1]);
  maxDistToGroundLevel = std::fmax(distToGroundLevel[0], distToGroundLevel[1]);
  minDistToGround = wheelDown(0) || wheelDown(1) ? 0.0f : std::fmin(distToGround[0], distToGround[1]);
}
