// IRacerBike: what the race records read and write of a racer's bike. The
// records sit below the bike (the bike owns its statistics, attributes and
// track-bonus record and calls into them every update), so they reach the bike
// through this interface, which the bike implements, and never name its class.
// Bikes are found by object index in the model's table (findRacerBike); an
// index that names no object, or an object that is not a bike, is not served.
//
// Also the bike's event bits (BikeFlags) and packet action bits (bikeActions),
// which the records and the bike controller share with the bike.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"

class CStats;

// One-frame event bits of a bike's `flags` word; a flag is 1 << its value.
enum BikeFlags : uint32_t {
  BIKE_ACCEL = 0,
  BIKE_DECEL = 1,
  BIKE_THROTTLE_UP = 2,
  BIKE_BRAKING = 3,
  BIKE_LAND = 4,
  BIKE_INAIR = 5,
  BIKE_TAKEOFF = 6,
  BIKE_COLLIDE = 7,
  BIKE_PASSED_GATE = 8,
  BIKE_ON_GROUND = 9,
  BIKE_OFF_GROUND = 10,
  BIKE_LEFT_TURN = 11,
  BIKE_RIGHT_TURN = 12,
  BIKE_POWERSLIDE_LEFT = 13,
  BIKE_POWERSLIDE_RIGHT = 14,
  BIKE_WHEELIE = 15,
  BIKE_STOPPIE = 16,
  BIKE_PRELOAD = 17,
  BIKE_CRASH = 18,
  BIKE_HOLESHOT = 19,
  BIKE_BONUS_PICKUP = 20,
  BIKE_RECOVER = 21,
  BIKE_NITRO_BOOST = 22,
  BIKE_NITRO_EARNED = 23,
  BIKE_TRACK_BONUS_RECIEVED = 24,
  BIKE_ALL_TRACK_BONUS_RECIEVED = 25,
  BIKE_CRASH_ONGROUND = 26
};

// Bit numbers of a bike packet's `_action` mask (the bit is 1 << value) and
// indices of the bike's analog `pressed` values.
enum bikeActions : uint32_t {
  BIKEACTION_NOACTION = 0,
  BIKEACTION_ACCEL = 1,
  BIKEACTION_BRAKE = 2,
  BIKEACTION_FORWARD = 3,
  BIKEACTION_BACK = 4,
  BIKEACTION_LEFT_TURN = 5,
  BIKEACTION_RIGHT_TURN = 6,
  BIKEACTION_LEFT_POWERSLIDE_ACCEL = 7,
  BIKEACTION_RIGHT_POWERSLIDE_ACCEL = 8,
  BIKEACTION_LEFT_POWERSLIDE_BRAKE = 9,
  BIKEACTION_RIGHT_POWERSLIDE_BRAKE = 10,
  BIKEACTION_LEFT_POWERSLIDE_ACCEL_BRAKE = 11,
  BIKEACTION_RIGHT_POWERSLIDE_ACCEL_BRAKE = 12,
  BIKEACTION_WHEELIE = 13,
  BIKEACTION_STOPPIE = 14,
  BIKEACTION_PRELOAD = 15,
  BIKEACTION_WHIP = 16,
  BIKEACTION_STUNT = 17,
  BIKEACTION_NITRO = 18,
  BIKEACTION_NUM_STATES = 19
};

constexpr uint32_t bikeFlagBit(BikeFlags f) { return 1u << f; }
constexpr uint32_t bikeActionBit(bikeActions a) { return 1u << a; }

class IRacerBike {
 public:
  virtual ~IRacerBike() = default;

  virtual const qmVector3d& racerPosition() const = 0;  // the model position, game units (y down)
  virtual uint32_t& racerFlags() = 0;                   // this update's BikeFlags bits
  virtual bool racerIsCPU() const = 0;                  // a computer rider (every bike of a demo race)
  virtual int32_t& racerNitrosAvailable() = 0;          // 0 to 5
  virtual uint32_t racerCurrentCheckPoint() const = 0;
  virtual float racerCurWayTime() const = 0;           // progress along the track's spline
  virtual float racerStuntAdvantageScale() const = 0;  // from the rider's stunt level
  virtual float getDistToGround() = 0;                 // game units below the bike to the ground
  virtual CStats& racerStats() = 0;
};

// The bike at `objectId` in the model's table; null without a model, for an
// index outside the table or a removed entry, and for an object that is no bike.
IRacerBike* findRacerBike(int32_t objectId);
