// PhysBike's state that the frame update and its packets (bike_update.cpp) work on.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"
#include "game/records/racer_bike.h"
#include "physics/vehicle/vehicle_types.h"

// The pads' actions as doAction stores them: how far each is pressed (0-255) and this update's action bits, and
// the copy kept while the input is suspended.
struct BikeInput {
  int32_t pressed[BIKEACTION_NUM_STATES] = {};
  uint32_t bikePacket = 0;
  uint32_t suspendedBikePacket = 0;
  uint8_t suspendBikePacket = 0;
  int32_t suspendedPressed[BIKEACTION_NUM_STATES] = {};
};

// The bike's basis vectors (world, unit) as getBaseVectors reads them: the chassis's, the level frame's (f: right
// flattened onto the ground plane, up straight up), the last update's of each, and the crash body's.
struct BikeBasis {
  qmVector3d forwardDir{0, 0, 1}, upDir{0, -1, 0}, rightDir{1, 0, 0};
  qmVector3d lastForwardDir{0, 0, 1}, lastUpDir{0, -1, 0}, lastRightDir{1, 0, 0};
  qmVector3d fForwardDir{0, 0, 1}, fUpDir{0, -1, 0}, fRightDir{1, 0, 0};
  qmVector3d lastFForwardDir{0, 0, 1}, lastFUpDir{0, -1, 0}, lastFRightDir{1, 0, 0};
  qmVector3d crashUpDir{0, -1, 0}, crashForwardDir{0, 0, 1}, crashRightDir{1, 0, 0};
};

// The wheels (0 front, 1 back) as the update reads them from the vehicle: contact records this update and last, world
// positions and ground normals (model units), the ground's height under each, and the bike's wheel base and length.
struct BikeWheels {
  Phys::WheelInfo wheelInfo[2];
  Phys::WheelInfo lastWheelInfo[2];
  qmVector3d wheelPos[2];
  qmVector3d wheelNormVec[2];
  float heightAtWheel[2] = {};
  float wheelBase = 0.0f, bikeLength = 0.0f;
};

// The camera's id (-1: none) and the points the views and the camera look at (model units).
struct BikeReferencePoints {
  qmVector3d bikePos{0, 0, 0};
  int32_t cameraId = -1;
  qmVector3d cameraLookAtPos{0, 0, 0}, bikeCenterOfMassPos{0, 0, 0}, comPosOff{0, 0, 0};
};

// The events (BikeFlags bits) raised this update and last, and what the views are shown: both.
struct BikeEvents {
  uint32_t flags = 0, lastFlags = 0, viewFlags = 0;
};

// The rest of the update's records: the centre of mass the control shifts, riding on an object, the suspension
// patch's count, whether the bike was measured once, and how long it has not been able to move.
struct BikeMiscellaneous {
  qmVector3d centerOfMass{0, 0, 0};
  uint8_t drivingOnObject = 0;
  int32_t drivingOnObjectCounter = 0;
  float drivingOnObjectVelMag = 0.0f;
  int32_t suspensionPatchCounter = 0;
  uint8_t initialized = 0;
  int32_t notAbleToMove = 0;
  uint8_t notAbleToMoveEnabled = 1;
};
