// PhysBike's state that the speed limits, boosts and stability (bike_speed.cpp) work on.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"
#include "game/records/track_bonus.h"

// The bike's speeds (m/s) and air time as the update measures them, with the last 30 updates' velocities, and the
// maximum-speed filter's figures.
// The vector leads so that the struct packs as the fields did in the class body.
struct BikeSpeeds {
  qmVector3d lastLinearVelocity{0, 0, 0};
  float linearVelocityMag = 0.0f, forwardVelocityMag = 0.0f;
  float lastLinearVelocityMag = 0.0f, inAirLinearVelocityMag = 0.0f;
  float throttleZero = 1.0f, lastThrottleZero = 1.0f;
  uint32_t framesInAir = 0, lastFramesInAir = 0, crashFramesInAir = 0;
  uint8_t inAir = 0, crashLand = 0;
  uint32_t changeInVelCounter = 0;
  uint8_t movingForward = 1;
  float filteredMaxSpeed = 0.0f, downSpeedAdd = 0.0f;
  qmVector3d lastVelocity[30];
  float lastVelocityMag[30] = {};
  int32_t lastVelocityMagIndex = 0;
  float speedScale = 1.0f;
};

// Where a nitro boost stands (nitroState).
enum NitroState : uint32_t { NO_NITRO = 0, RAMP_UP_NITRO = 1, MID_NITRO = 2, RAMP_DOWN_NITRO = 3 };

// What a nitro boost does (nitroBoost), shared with the computer riders' foresight of one (game/ai).
namespace nitro_boost {
constexpr int32_t kRampUp = 60;    // updates of push from the press, while a wheel is down
constexpr int32_t kPushRise = 15;  // updates the push takes to reach its full strength
constexpr float kPush = 2000.0f;   // N s an update at full strength, along the bike's heading
constexpr int32_t kSpent = 150;    // updates from the press to the brake back to top speed
constexpr float kBrake = 1500.0f;  // N s an update, until the bike is back at its top speed
}  // namespace nitro_boost

// The track bonus record, and the nitro: its ramp, how many are left and the updates it has run.
struct BikeNitro {
  CTrackBonus trackBonus;
  NitroState nitroState = NO_NITRO;
  int32_t nitrosAvailable = 0;
  int32_t nitroCounter = 0;
};

// The rider's displacement from rest as riderDisplacement follows it (bike frame, model units).
struct BikeRiderDisplacement {
  qmVector3d riderRestPos{0, 0, 0}, riderLastPos{0, 0, 0}, riderCurrentPos{0, 0, 0}, riderDelta{0, 0, 0};
  qmVector3d riderLastVelocity{0, 0, 0}, riderVelocity{0, 0, 0}, riderPos{0, 0, 0};
};
