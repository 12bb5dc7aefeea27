// PhysBike: one racer's motorbike. A vehicle object in the model's table that
// owns four rigid bodies (chassis, front wheel, back wheel, crash body), the
// raycast vehicle with its nine drivetrain components, a one-axis roll
// constraint and the racer's statistics and attribute records.
//
// Once per half-step the model hands the bike its packets (doAction stores
// them) and then calls update: the bike reads its pose from the chassis,
// measures the ground and terrain, limits its speed and runs the riding
// control, which acts on the next physics step only through the chassis's
// velocities and accumulators, the roll constraint, the components' arrays
// and the driver-input pedals.
//
// Units: model positions are 100 times the physics metres, y points down (up
// is (0, -1, 0)); body velocities stay in m/s. The chassis frame has x right,
// y forward, z up; `qOrientation` holds the chassis body's quaternion as is.
// Attribute speeds are display speeds: divided by 2.16 they compare with m/s.
//
// The code is split by idea: construction, attributes and teardown
// (phys_bike.cpp), the frame update and packets (bike_update.cpp), terrain
// contact (bike_terrain.cpp), the riding control and its common tail
// (bike_control.cpp, bike_control_tail.cpp), speed limits and boosts
// (bike_speed.cpp), placement and the riding branch of the crash update
// (bike_placement.cpp), track progress (track_progress.cpp) and dirt effects
// (dirt_effects.cpp, to the particle system of game/particles), turns
// (turning.cpp), power slides (power_slides.cpp), jumps (jumps.cpp) and
// landings (landing.cpp); crash detection (crash_detection.cpp), the crash's
// states and recovery (crash_handling.cpp) and the reset search
// (crash_reset.cpp). The state is split the same way: each numbered section is
// a struct in the header of the file that works on it, and a base of PhysBike.
#pragma once

#include <cstdint>

#include "game/bike/bike_control.h"
#include "game/bike/bike_control_tail.h"
#include "game/bike/bike_filters.h"
#include "game/bike/bike_setup.h"
#include "game/bike/bike_speed.h"
#include "game/bike/bike_terrain.h"
#include "game/bike/bike_update.h"
#include "game/bike/crash_handling.h"
#include "game/bike/dirt_effects.h"
#include "game/bike/jumps.h"
#include "game/bike/track_progress.h"
#include "game/model/game_math.h"
#include "game/model/phys_vehicle_object.h"
#include "game/records/attributes.h"
#include "game/records/race_stats.h"
#include "game/records/racer_bike.h"
#include "game/records/track_bonus.h"
#include "physics/math/quaternion.h"
#include "physics/math/vector3.h"
#include "physics/vehicle/vehicle_types.h"

namespace Phys {
class phRaycastVehicleBP;  // the others come with bike_setup.h
}  // namespace Phys

class CObjectDescription;
class CRiderModel;
struct RampPair;

// The turn-speed curve: lean and push scaling in turns and power slides.
float turnSpeedCurve(float v);

// The clamped two-segment curve through (x0, y0), (x1, y1), (x2, y2) at x.
float getSlopePoint(float x0, float y0, float x1, float y1, float x2, float y2, float x);

// The kind of a turn (leftTurnType, rightTurnType).
enum TurnType : uint32_t {
  TURN_FROM_STOP = 0,
  TURN_FROM_STOP_ACCEL_BRAKE = 1,
  TURN_FROM_STOP_POWERSLIDE = 2,
  TURN_FROM_STOP_POWERSLIDE_ACCEL_BRAKE = 3,
  TURN_SHARP = 4,
  TURN_NORMAL = 5
};

// Collision groups by bike index.
extern const uint32_t bikeCollisionGroups[8];
extern const uint32_t riderCollisionGroups[8];

// The surface class (0-7) of a terrain type: for grip, and (the same) for the dirt effects.
uint32_t getTerrainFrictionType(uint32_t type);
uint32_t getTerrainParticleType(uint32_t type);
// Whether a terrain type lies off the track: the jump help ends over it.
bool isOffTrackCode(uint32_t type);

// The state's bases follow the sections' order but for the collision groups,
// which fill the gap the speeds' alignment leaves: the bike keeps the size it
// had as one class body, and so the engine heap's figures.
class PhysBike : public PhysVehicleObject,
                 public IRacerBike,
                 public BikeIdentity,
                 public BikeComponents,
                 public BikeBodies,
                 public BikeLean,
                 public BikeInput,
                 public BikeBasis,
                 public BikeRiding,
                 public BikeJumps,
                 public BikeCollisionGroups,
                 public BikeSpeeds,
                 public BikeProgress,
                 public BikeDirt,
                 public BikeCrash,
                 public BikeNitro,
                 public BikeWheels,
                 public BikeFilters,
                 public BikeRiderDisplacement,
                 public BikeTerrain,
                 public BikeMiscellaneous,
                 public BikeEngineTables,
                 public BikeReferencePoints,
                 public BikeRecords,
                 public BikeEvents {
 public:
  // descriptionId names the bike's description (collision ids: 0 chassis,
  // 1 both wheels, 2 crash body); a camera id of -1 means no camera; rc is the
  // rigid collection the roll solver goes into; bikeIndex 0-7 picks the groups.
  PhysBike(int descriptionId, int cameraId, Phys::RigidCollection* rc, unsigned int isCPU, unsigned int bikeIndex);
  ~PhysBike() override;
  PhysBike(const PhysBike&) = delete;
  PhysBike& operator=(const PhysBike&) = delete;

  // --- frame update and packets (bike_update.cpp) ---
  void update(float dt) override;
  void doAction(const CPacket& packet, float dt) override;
  void collisionHandler(CModelObject* other, const Phys::CollisionEvent& event) override;
  void updatePhysFromModelObject() override;
  void updateModelObjectFromPhys() override;
  void validPositionOrientationCheck(Phys::Vector3 pos, Phys::Quaternion q);
  void updateModelWorld();
  void getBaseVectors();
  int checkMessage(int action) const;
  float getSpeedometerReading();
  float getFrontWheelSuspensionCompression() const;
  float getBackWheelSuspensionCompression() const;
  qmVector3d getCameraForward();

  // --- attributes (phys_bike.cpp) ---
  void setAttributes();

  // --- terrain contact (bike_terrain.cpp) ---
  void getTerrainType();
  void bikeTerrainInfo();
  void findDistancesToGround();

  // --- riding control (bike_control.cpp, bike_control_tail.cpp) ---
  void control();

  // --- speed limits, boosts and stability (bike_speed.cpp) ---
  void limitMaximumSpeed();
  void zeroVelocity();
  void nitroBoost();
  void getWheelieCondition();
  void dampenAngularVelocity();
  void drivingOnObjects();
  void riderDisplacement();
  qmVector3d getRiderDisplacement() const { return riderDelta; }

  // --- placement and reset (bike_placement.cpp); crashes (crash_detection.cpp,
  // crash_handling.cpp, crash_reset.cpp) ---
  void setStartPos(qmVector3d pos, qmVector3d dir);
  void resetVars();
  void crashUpdate();
  void crashFindDistancesToGround();
  void crashResetPoints();
  void dampenCrashVelocity(Phys::RigidBody* body);
  void findSplineCrashResetPos();
  void findNonSplineCrashResetPos();
  void recover();
  void collide();
  void groundCrash();
  void checkForAbruptVelocityChange();
  void checkForWorldEdgeCrash();
  void startCrash(int type);
  // In the air: a pitch beyond limits that widen with the roll crashes (type 1).
  void inAirAttitudeTest();

  // --- track progress (track_progress.cpp) ---
  void setCurLap(int lap);
  void checkPoint();
  void checkTerrainPoint();
  void maybeFlashWrongWay(const qmVector3d& trackDir, const qmVector3d& trackPoint);

  // --- jumps and landings (jumps.cpp, landing.cpp) ---
  void preLoad();
  void jumpSpeed();
  void jumpAngle();
  // Ends any jump assistance and pre-load in progress (off the track, at any contact).
  void cancelJumpHelp();
  void inAirAdjust();
  void landSpeed();
  // Seconds until a wheel touches down: off the ground, the flight from here; on the ground within 10 m of a
  // jump's take-off, the run to its lip and the flight from there; otherwise 0 (landing.cpp). A computer rider's
  // lean held now lasts its picture (as when a stunt's buttons take the stick next); with `byPitchRule`, in the
  // air it leans by its pitch rule (pitchAimSet) each picture to touchdown.
  float getTimeToLand(bool byPitchRule = false);
  // A flight off the jump ahead as getTimeToLand foresees it from the ground, asked for a take-off the rider
  // has not yet made: `preLoaded`, a pre-load that succeeds at the lip (its push and lift, and the help's
  // hand-over as a good pre-load makes it); `nitro`, a nitro burning at the lip (no take-off help); `from`, where
  // the run-up to the lip starts (null: under the rear wheel), at `speed` m/s (0: the bike's own). Gives the
  // seconds to touchdown and where the bike then is, or false when no jump's lip lies ahead or no touchdown is
  // foreseen.
  struct FlightAsk {
    bool preLoaded = false;
    bool nitro = false;
    bool byPitchRule = false;  // a computer rider in the air leaning by its pitch rule to touchdown
    const qmVector3d* from = nullptr;
    float speed = 0.0f;
  };
  struct Touchdown {
    float time = 0.0f;
    qmVector3d at{0.0f, 0.0f, 0.0f};
    const RampPair* pair = nullptr;  // the jump flown
  };
  bool foreseeFlight(const FlightAsk& ask, Touchdown& out);

  // --- dirt effects (dirt_effects.cpp) ---
  void emitParticleTrail();
  void emitDust(qmVector3d at, float* count, float rate);
  void emitMud(qmVector3d at);

  // --- IRacerBike ---
  const qmVector3d& racerPosition() const override { return position; }
  uint32_t& racerFlags() override { return flags; }
  bool racerIsCPU() const override { return isCPU != 0; }
  int32_t& racerNitrosAvailable() override { return nitrosAvailable; }
  uint32_t racerCurrentCheckPoint() const override { return currentCheckPoint; }
  float racerCurWayTime() const override { return curWayTime; }
  float racerStuntAdvantageScale() const override { return attributes.stuntAdvantageScale; }
  float getDistToGround() override;
  CStats& racerStats() override { return bikeStats; }

  // Component access.
  Phys::CBikeEngine& engine() const { return *m_engine; }
  Phys::CBikeSuspension& suspension() const { return *m_suspension; }

  // The state, a struct per section (the bases above), each in the header of the
  // file that works on it; callers reach the members by their names as before.
  // 1. Identity: BikeIdentity (bike_setup.h)
  // 2. Components (the vehicle owns them): BikeComponents (bike_setup.h)
  // 3. Bodies and the roll constraint: BikeBodies (bike_setup.h)
  // 4. Lean: BikeLean (bike_control_tail.h)
  // 5. Input: BikeInput (bike_update.h)
  // 6. Basis vectors (world, unit): BikeBasis (bike_update.h)
  // 7. Control-model state: BikeRiding (bike_control.h)
  // 8. Pre-load and jumps: BikeJumps (jumps.h)
  // 9. Speeds and air time (m/s): BikeSpeeds (bike_speed.h)
  // 10. Track progress: BikeProgress (track_progress.h)
  // 11. Dirt effects: BikeDirt (dirt_effects.h)
  // 12. Crash state: BikeCrash (crash_handling.h)
  // 13. Track bonus and nitro: BikeNitro (bike_speed.h)
  // 14. Wheels (0 front, 1 back): BikeWheels (bike_update.h)
  // 15. Filters: BikeFilters (bike_filters.h)
  // 16. Rider displacement (bike frame, model units): BikeRiderDisplacement (bike_speed.h)
  // 17. Terrain: BikeTerrain (bike_terrain.h)
  // 18. Miscellaneous: BikeMiscellaneous (bike_update.h)
  // 19. Collision groups (0 when the index is out of range: no groups): BikeCollisionGroups (bike_setup.h)
  // 20. Engine tables (the engine owns them): BikeEngineTables (bike_setup.h)
  // 21. Camera and reference points: BikeReferencePoints (bike_update.h)
  // 22. Records: BikeRecords (bike_setup.h)
  // 23. Events (BikeFlags bits): BikeEvents (bike_update.h)
 private:
  // The riding control's per-call values (bike_control.cpp).
  struct ControlFrame;
  void controlShortState(ControlFrame& f);
  void controlAir(ControlFrame& f);
  void controlTurn(ControlFrame& f);  // states 3 and 4 (turning.cpp)
  // The turn's steps, in the order controlTurn runs them (turning.cpp).
  struct TurnSide;
  int32_t readTurnPress(TurnSide& s);
  void chooseTurnKind(const ControlFrame& f, TurnSide& s, int32_t pressedDelta);
  void setTurnKnobs(ControlFrame& f, const TurnSide& s);
  void boostEngineInTurn(const ControlFrame& f);
  void driveOrBrakeInTurn(ControlFrame& f, TurnSide& s);
  void launchTurn(ControlFrame& f, TurnSide& s);
  void brakeInTurn(ControlFrame& f, TurnSide& s);
  void controlPowerSlide(ControlFrame& f);  // states 5 to 8 (power_slides.cpp)
  // The power slide's steps, in the order controlPowerSlide runs them (power_slides.cpp).
  struct PowerSlide;
  void everyPowerSlideFrame(PowerSlide& s);
  void powerSlideLeadIn(ControlFrame& f, const PowerSlide& s);
  void theSlide(ControlFrame& f, const PowerSlide& s);
  void powerSlideEnding(ControlFrame& f, const PowerSlide& s);
  // The control's steps, in the order control runs them (bike_control.cpp).
  void readGroundAndWheelieRequest(ControlFrame& f);
  void chooseRidingState(ControlFrame& f);
  uint32_t wheelieRidingState(float& pressedPercent) const;
  uint32_t groundRidingState(float& pressedPercent);  // a slow slide copies its press to the turn's
  uint32_t slideRidingState(float& pressedPercent) const;
  float pressedShare(bikeActions a) const;  // how far the action is pressed, 0 to 1
  void keepStateRecords();
  void deriveFrameValues(ControlFrame& f);
  void runStateHandler(ControlFrame& f);
  void controlTail(ControlFrame& f);
  // The common tail's steps, in the order controlTail runs them
  // (bike_control_tail.cpp).
  void applyThrottleUpGrip(const ControlFrame& f);
  void countTurns();
  void applyPowerSlideExitBoosts(const ControlFrame& f);
  void setWheeliePitchRate(ControlFrame& f);
  void countStates();
  void filterTyreFriction();
  void steerAndLean(const ControlFrame& f);
  void setEngineResistanceAndThrottle(const ControlFrame& f);
  void applySlope();
  void applyReverse();
  float rampBrake();  // this update's brake pedal
  void setSuspension(ControlFrame& f, float brake);
  void applySpinAndGripForces(const ControlFrame& f);
  void shiftCentreOfMassForState();
  void setPedals(float brake);
  // The constructor's steps, in the order it runs them (phys_bike.cpp).
  void startPosesAndRecords();
  const CObjectDescription* setIdentity(int descriptionId, Phys::RigidCollection* rcIn, unsigned int isCPUIn,
                                        unsigned int bikeIndexIn);
  void startProgress(int cameraIdIn);
  void makeBodies();
  void addMeshes(const CObjectDescription* description);
  void setBodySurfaces();
  void setPrimitiveGroups();
  void buildComponents();
  void fillVehicleBlueprint(Phys::phRaycastVehicleBP& bp);
  void makeRollConstraint();
  void resetProgressAndGearbox();
  void stillChassis();
  void setFilterCoefficients();
  void resetRide();
  void setGroupRules();
  // The update's steps, in the order update runs them (bike_update.cpp).
  void updatePoseAndSuspension();
  void placeWheels();
  void updateOffTrackMessage();
  void measureBikeOnce();
  void applyComputerThrottleAndStartBoost();
  void readWheelsAndFlags();
  void senseTerrain();
  void recordVelocityHistory();
  void measureVelocity();
  void limitSpeedsAndJumps();
  void raiseGroundAndAirEvents();
  void placeCentreOfMassReference();
  bool waitOnGrid();
  void ride();
  void raiseRideFlags();
  void collideAndScore();
  void setViewFlags();
  // The chassis velocity scaled to `speed` m/s (zero stays zero).
  void limitChassisSpeed(float speed);
  void restoreCentreOfMass();
  // groundCrash's steps, in the order it runs them (crash_detection.cpp): each
  // weighs one kind of factor against the stability.
  struct GroundCrashCheck;
  void changeOfVelocity(GroundCrashCheck& c);
  void landingImpact(GroundCrashCheck& c);
  void slidingIntoTurn(GroundCrashCheck& c) const;
  void crashLanding(GroundCrashCheck& c) const;
  void landingEvent(GroundCrashCheck& c) const;
  void sunkIntoTheGround(GroundCrashCheck& c) const;
  void onItsSide(GroundCrashCheck& c);
  void stuck(GroundCrashCheck& c) const;
  // The crash's shared steps (crash_handling.cpp).
  void suspendInput();
  void setOtherRacerCollisions(bool on);
  void freezeBody(Phys::RigidBody* body);
  void releaseBody(Phys::RigidBody* body);
  void setCameraMode(int mode);
  void crashStart();
  void crashBodyActive();
  void refreshCrashRecord();
  void applyComShift(const qmVector3d& s);
  void resetBody(Phys::RigidBody* body);
  void addChassisVelocity(const qmVector3d& v);
  bool wheelDown(int i) const { return wheelInfo[i].m_isInContact; }
  bool held(bikeActions a) const { return (bikePacket & bikeActionBit(a)) != 0; }
  bool raised(BikeFlags b) const { return (flags & bikeFlagBit(b)) != 0; }
};

// The bike of a trigger object's touch: its counters and flags, or an empty
// target for anything that is not a bike. Installed by the first bike.
void installBikeTriggerLookup();
