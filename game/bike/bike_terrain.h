// PhysBike's state that the terrain contact (bike_terrain.cpp) works on.
#pragma once

#include <cstdint>

struct TurnFriction {
  float normal, ang, force;
};
struct DriveFriction {
  float accel, coast, brake, torque;
};
struct TerrainFriction {
  TurnFriction turn, fromStop, slide, ps, psb, pse;
  DriveFriction drive;
};

// The ground under the bike as the terrain contact measures it: its type, the distances to it, its pitch and roll
// against the bike's (with the last five updates'), the speed penalty it sets, and the grip its surface gives.
struct BikeTerrain {
  uint32_t terrainType = 0, lastTerrainType = 0, lastValidTerrainType = 0;
  float distToGround[2] = {}, distToGroundLevel[2] = {};
  float minDistToGround = 0.0f, minDistToGroundLevel = 0.0f, maxDistToGroundLevel = 0.0f;
  uint8_t levelGround = 1;
  float terrainMaxSpeedPenalty = 0.0f, terrainMaxSpeedPenaltyTarget = 0.0f;
  float terrainPitchAvg = 0.0f, terrainPitch[2] = {}, terrainRoll = 0.0f;
  float bikePitch = 0.0f, bikeRoll = 0.0f, bikeRelativePitch = 0.0f, bikeRelativeRoll = 0.0f;
  float lastBikePitch[5] = {}, lastBikeRoll[5] = {}, lastBikeRelativePitch[5] = {}, lastBikeRelativeRoll[5] = {};
  int32_t lastBikePitchRollIndex = 0;
  TerrainFriction tFriction{};
};
