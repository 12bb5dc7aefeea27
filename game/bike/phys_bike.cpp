// PhysBike construction, attributes and teardown.
#include "game/bike/phys_bike.h"

#include <cstdio>

#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/phys_collide.h"
#include "game/model/resource_storage.h"
#include "game/records/race_state.h"
#include "game/world/trigger_target.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/constraint.h"
#include "physics/dynamics/constraint_solver.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/dynamics/toolkit.h"
#include "physics/vehicle/bike_aerodynamics.h"
#include "physics/vehicle/bike_bands.h"
#include "physics/vehicle/bike_brake.h"
#include "physics/vehicle/bike_driver_input.h"
#include "physics/vehicle/bike_drivetrain.h"
#include "physics/vehicle/bike_engine.h"
#include "physics/vehicle/bike_part_blueprints.h"
#include "physics/vehicle/bike_steering.h"
#include "physics/vehicle/bike_suspension.h"
#include "physics/vehicle/bike_transmission.h"
#include "physics/vehicle/default_chassis.h"
#include "physics/vehicle/default_wheels.h"
#include "physics/vehicle/raycast_vehicle.h"

// Builds a drivable bike and takes it down again. The constructor runs a fixed chain: identity and
// groups, four rigid bodies, their meshes, the components, a blueprint that ties these together,
// the vehicle, then resets and attributes. Later steps read what earlier ones stored, above all
// the isCPU flag, the collision groups and the two engine band tables, so the order matters. A
// missing mesh or an out-of-range bike index prints a line and construction carries on.
const uint32_t bikeCollisionGroups[8] = {7, 9, 11, 13, 15, 17, 19, 21};
const uint32_t riderCollisionGroups[8] = {8, 10, 12, 14, 16, 18, 20, 22};

// Piecewise linear curve through three points, held flat beyond the ends; needs x0 <= x1 <= x2.
// With (0,0), (10,100), (20,120), x = 5 gives 50, x = 15 gives 110 and x = 25 gives 120.
float getSlopePoint(float x0, float y0, float x1, float y1, float x2, float y2, float x) {
  if (x < x1) {
    if (x < x0) return y0;
    const float t = (x1 - x0) == 0.0f ? 1.0f : (x - x0) / (x1 - x0);
    return y0 + t * (y1 - y0);
  }
  if (x > x2) return y2;
  // When x1 equals x2, an x equal to both gets here; t = 1 then picks y2 instead of dividing zero
  // by zero.
  const float t = (x2 - x1) == 0.0f ? 1.0f : (x - x1) / (x2 - x1);
  return y1 + t * (y2 - y1);
}

namespace {

// Equals groupMask(6). setGroupRules names the same group as a plain 6, so the two must change
// together.
constexpr uint32_t kWheelGroupMask = 0x20;  // group 6

// Groups count from 1 and bits from 0: group 7 becomes 1 << 6, or 0x40. Group 0 and numbers above
// 32 give an empty mask, which also keeps the shift within the width of the type.
uint32_t groupMask(uint32_t group) { return group >= 1 && group <= 32 ? 1u << (group - 1) : 0u; }

// The collision mesh store entry `entry` of a description names; null (with
// one line) for an id outside its store.
CPhysCollide* collisionOf(const CObjectDescription* d, std::size_t entry) {
  // A null description, a list too short for the entry and an id of -1 all return null without a
  // message; callers treat null as a body with no mesh.
  if (d == nullptr || entry >= d->collisionIdList.size()) return nullptr;
  const int32_t id = d->collisionIdList[entry];
  if (id == -1) return nullptr;
  CPhysCollide* c = physCollideResource != nullptr ? physCollideResource->get(id) : nullptr;
  if (c == nullptr) std::printf("PhysBike: collision id %d is not in the store; body %zu has no mesh\n", id, entry);
  return c;
}

// The target holds pointers into the bike itself, so writes through it change the bike directly
// and it must not be used after the bike is deleted. Null or an object of another class yields an
// empty target.
TriggerTarget bikeTriggerTarget(CModelObject* object) {
  auto* bike = dynamic_cast<PhysBike*>(object);
  if (bike == nullptr) return {};
  TriggerTarget t;
  t.pickupsFound = &bike->bikeStats.pickupsFound;
  t.inTargetJumpArea = &bike->bikeStats.inTargetJumpArea;
  t.inTargetLandArea = &bike->bikeStats.inTargetLandArea;
  t.flags = &bike->flags;
  return t;
}

}  // namespace

void installBikeTriggerLookup() { triggerTargetLookup = &bikeTriggerTarget; }

// setIdentity must precede setPrimitiveGroups and setGroupRules, which read the groups. addMeshes
// must also precede setPrimitiveGroups, which marks primitives already attached. setAttributes
// needs the speed band from buildComponents.
PhysBike::PhysBike(int descriptionId, int cameraIdIn, Phys::RigidCollection* rcIn, unsigned int isCPUIn,
                   unsigned int bikeIndexIn)
    : PhysVehicleObject(descriptionId) {
  startPosesAndRecords();
  const CObjectDescription* description = setIdentity(descriptionId, rcIn, isCPUIn, bikeIndexIn);
  startProgress(cameraIdIn);
  makeBodies();
  addMeshes(description);
  setBodySurfaces();
  setPrimitiveGroups();
  Phys::phRaycastVehicleBP bp(0);
  buildComponents();
  fillVehicleBlueprint(bp);
  makeRollConstraint();
  // 22. The vehicle.
  vehicle = new Phys::RaycastVehicle(bp);
  resetProgressAndGearbox();
  stillChassis();
  setFilterCoefficients();
  resetRide();
  setGroupRules();
  bikeStats.bikeId = -1;
  setAttributes();
  flags = lastFlags = viewFlags = 0;
}

// 1. Poses, records and filters start as declared.
void PhysBike::startPosesAndRecords() {
  for (qmVector3d& v : lastVelocity) v = qmVector3d(0, 0, 0);
  for (int i = 0; i < 2; ++i) {
    wheelPos[i] = qmVector3d(0, 0, 0);
    wheelNormVec[i] = qmVector3d(0, -1, 0);
  }
  // Scalar 1 with a zero axis is the identity rotation; the saved orientations below all start
  // from it.
  q.S = 1.0f;
  q.Axis.x = q.Axis.y = q.Axis.z = 0.0f;
  qOrientation = q;
  startOrientation = lastValidQmOrient = lastValidCrashQmOrient = q;
  installBikeTriggerLookup();
}

// 2. Collision ids, identity and groups.
const CObjectDescription* PhysBike::setIdentity(int descriptionId, Phys::RigidCollection* rcIn, unsigned int isCPUIn,
                                                unsigned int bikeIndexIn) {
  const CObjectDescription* const description =
      descriptionResource != nullptr ? descriptionResource->get(descriptionId) : nullptr;
  // Not fatal: collisionOf accepts a null description, so the bike still gets its bodies, just
  // without meshes.
  if (description == nullptr)
    std::printf("PhysBike: description %d is not in the store; no collision\n", descriptionId);
  rc = rcIn;
  // Demo mode 1 makes the bike a computer's whatever the caller passed; otherwise a nonzero
  // argument does. The result is 0 or 1 and must be settled here, since filters, group rules and
  // attributes branch on it.
  isCPU = (CQmGame::gameOptions != nullptr && CQmGame::gameOptions->demoMode == 1) || isCPUIn != 0 ? 1 : 0;
  isOffTrack = 0;
  bikeIndex = bikeIndexIn;
  // Index 2 gets bike group 11 and rider group 12. From 8 upwards the tables have no entry and the
  // members keep their starting value; later steps take a group of 0 to mean none.
  if (bikeIndex < 8) {
    bikeCollisionGroup = bikeCollisionGroups[bikeIndex];
    riderCollisionGroup = riderCollisionGroups[bikeIndex];
  } else {
    std::printf("PhysBike: bike index %u is outside 0-7; the bike gets no collision groups\n", bikeIndex);
  }
  return description;
}

// 3. Progress and crash state.
void PhysBike::startProgress(int cameraIdIn) {
  canBoost = 1;
  collidedCounter = 40;
  cameraId = cameraIdIn;
}

// 4. The four bodies; collision callbacks find the bike through them.
void PhysBike::makeBodies() {
  chassis = new Phys::RigidBody();
  frontWheel = new Phys::RigidBody();
  backWheel = new Phys::RigidBody();
  crashBike = new Phys::RigidBody();
  // Stored as the CModelObject base, the type bikeTriggerTarget also starts from, so code reading
  // it back should cast to that type and not straight to PhysBike.
  for (Phys::RigidBody* b : {chassis, frontWheel, backWheel, crashBike})
    b->m_userInfo = static_cast<CModelObject*>(this);
}

// 5. Meshes.
void PhysBike::addMeshes(const CObjectDescription* description) {
  // Entry 0 of the id list is the chassis, entry 1 serves both wheels and entry 2 is the crash
  // body.
  if (CPhysCollide* c = collisionOf(description, 2)) c->addCollisionToRigidBody(crashBike, 100.0f, 0.25f, 1.0f);
  if (CPhysCollide* c = collisionOf(description, 1)) {
    c->addCollisionToRigidBody(frontWheel, 100.0f, 0.25f, 1.0f);
    c->addCollisionToRigidBody(backWheel, 100.0f, 0.25f, 1.0f);
  }
  if (CPhysCollide* c = collisionOf(description, 0)) c->addCollisionToRigidBody(chassis, 100.0f, 0.25f, 1.0f);
}

// 6-8. Display offset and surfaces.
void PhysBike::setBodySurfaces() {
  // The argument is the difference between the wanted offset and the present one: if the
  // translation is already (0, 0.7, 0.6), the shift is zero. buildComponents later adds a second
  // shift on top.
  chassis->shiftCentreOfMass(Phys::Vector3(0.0f, 0.7f, 0.6f) - chassis->m_local_to_display_translation);
  chassis->m_restitution = 0.0f;
  chassis->m_friction = 0.0f;
  for (Phys::RigidBody* w : {frontWheel, backWheel}) {
    w->setPinned(true);
    w->m_restitution = 0.0f;
    w->m_friction = 0.0f;
    w->setMass(10.0f);
  }
  // The crash body starts pinned and inactive; it is the chassis that fillVehicleBlueprint hands
  // to the vehicle.
  crashBike->setPinned(true);
  crashBike->setActive(false, true);
  crashBike->setMass(1500.0f);
  crashBike->m_volume = 20000.0f;
  crashBike->m_restitution = 0.0f;
}

// 9. Collision groups of the primitives.
void PhysBike::setPrimitiveGroups() {
  // With group 0 the mask would be empty and would wipe the primitives' groups, so they are left
  // alone.
  if (bikeCollisionGroup != 0) {
    for (Phys::RigidBody* b : {chassis, crashBike})
      for (Phys::Primitive* p : b->m_primitives) p->m_collisionGroups = groupMask(bikeCollisionGroup);
  }
  // Wheels share group 6 whatever the bike index. A wheel without a mesh has no primitive to
  // index, hence the test.
  for (Phys::RigidBody* w : {frontWheel, backWheel})
    if (!w->m_primitives.empty()) w->m_primitives[0]->m_collisionGroups = kWheelGroupMask;
}

// 10-19. The components.
void PhysBike::buildComponents() {
  {
    Phys::phDefaultWheelsBP wheels = Phys::bikeWheelsBlueprint();
    // Order matters: the front wheel is index 0 and the back wheel index 1.
    wheels.m_wheelsRigidBody = {frontWheel, backWheel};
    m_wheels = new Phys::DefaultWheels(wheels);
  }
  m_chassis = new Phys::DefaultChassis(Phys::bikeChassisBlueprint());
  m_steering = new Phys::CBikeSteering(Phys::bikeSteeringBlueprint());
  {
    const Phys::phDefaultEngineBP e = Phys::bikeEngineBlueprint();
    bikePowerBand = new Phys::CPowerBands();
    // A flat plateau from 1000 to 9000 that drops to zero at both ends. resetProgressAndGearbox
    // rewrites the two middle points once the vehicle exists.
    bikePowerBand->setTorque(0, 0);
    bikePowerBand->setTorque(1000, 2600);
    bikePowerBand->setTorque(9000, 2600);
    bikePowerBand->setTorque(10000, 0);
    bikeSpeedBand = new Phys::CSpeedBands();
    // Fourteen points at 0, 10, up to 130, so kBikeSpeedBoosts needs at least 14 entries.
    for (uint32_t i = 0; i < 14; ++i) bikeSpeedBand->setBoost(10 * i, Phys::kBikeSpeedBoosts[i]);
    // The bike keeps its own pointers to both bands so that it can retune them later, but the
    // engine owns them; do not delete them here.
    m_engine = new Phys::CBikeEngine(e, bikePowerBand, bikeSpeedBand);
  }
  {
    const Phys::phDefaultTransmissionBP t = Phys::bikeTransmissionBlueprint();
    m_transmission = new Phys::CBikeTransmission(t);
  }
  m_brakes = new Phys::CBikeBrake(Phys::bikeBrakeBlueprint());
  // 16. The centre of mass moves before the suspension is built.
  chassis->shiftCentreOfMass(Phys::bikeCentreOfMassShift());
  m_suspension = new Phys::CBikeSuspension(Phys::bikeSuspensionBlueprint());
  m_aerodynamics = new Phys::CBikeAerodynamics(Phys::bikeAerodynamicsBlueprint());
  m_input = new Phys::CBikeDriverInput(Phys::phDriverInputComponentBP());
}

// 20. The vehicle's blueprint.
void PhysBike::fillVehicleBlueprint(Phys::phRaycastVehicleBP& bp) {
  bp.m_wheels = m_wheels;
  bp.m_chassis = m_chassis;
  bp.m_steering = m_steering;
  bp.m_engine = m_engine;
  bp.m_transmission = m_transmission;
  bp.m_brake = m_brakes;
  bp.m_suspension = m_suspension;
  bp.m_aerodynamics = m_aerodynamics;
  bp.m_driverInput = m_input;
  bp.m_chassisRigidBody = chassis;
  // The raycaster belongs to CIntersection, so the bike's teardown leaves it alone.
  bp.m_intersectionSolver = &CIntersection::getIntersectionPtr()->m_raycaster;
  Phys::setBikeVehicleTuning(bp);
}

// 21. The roll constraint. Its tau reaches the core only when the solver
// first initialises it, so the later writes below change the member only.
void PhysBike::makeRollConstraint() {
  constraint = new Phys::AngularConstraint1D(chassis);
  constraint->m_tau = 0.075f;
  constraint->setAxis(Phys::Vector3(0, -1, 0), Phys::Vector3(0, 1, 0), Phys::Vector3(1, 0, 0));
  csolver = new Phys::FastConstraintSolver();
  csolver->addConstraint(constraint);
  // Without a collection the solver is built but not registered; the destructor makes the same
  // test before removing it.
  if (rc != nullptr) rc->addAction(csolver, 0);
  csolver->setDeactivationThreshold(0.0f);
  constraint->m_tau = 0.5f;
  constraint->setAngle(0.0f);
  constraint->m_strength = 1.0f;
}

// 23. Progress, the centre-of-mass shift and the gearbox's range.
void PhysBike::resetProgressAndGearbox() {
  dustCloudCounter = 0;
  currentCheckPoint = 0;
  // Replaces the 1 that startProgress stored.
  canBoost = 0;
  startRace = 0;
  comShiftState = lastComShiftState = 0;
  centerOfMass = qmVector3d(0, 0, 0);
  terrainMaxSpeedPenalty = 0.0f;
  initialized = 0;
  m_transmission->setMinRPM(Phys::kBikeGearboxRange.minRPM);
  m_transmission->setMaxRPM(Phys::kBikeGearboxRange.maxRPM);
  m_transmission->setWheelRPMScale(Phys::kBikeGearboxRange.wheelRPMScale);
  // Lifts the plateau from 2600 to 3000 at both points; the zero ends at 0 and 10000 stay.
  bikePowerBand->setTorque(1000, 3000);
  bikePowerBand->setTorque(9000, 3000);
}

// 24. Basis and a still chassis.
void PhysBike::stillChassis() {
  // Must come first: the saved directions and the projections below use the vectors it refreshes.
  getBaseVectors();
  lastForwardDir = forwardDir;
  lastUpDir = upDir;
  lastRightDir = rightDir;
  // Body positions are scaled by 100 for the game's coordinates: (1, 2, 3) becomes (100, 200,
  // 300).
  cameraLookAtPos =
      qmVector3d(chassis->m_position.x * 100.0f, chassis->m_position.y * 100.0f, chassis->m_position.z * 100.0f);
  {
    const Phys::Vector3 f(forwardDir.x, forwardDir.y, forwardDir.z);
    const Phys::Vector3 u(upDir.x, upDir.y, upDir.z);
    // Keeps just the spin about the forward axis, and below just the velocity along up. With
    // forward (0, 0, 1), a spin of (1, 2, 3) becomes (0, 0, 3). This holds for unit vectors.
    // resetRide later zeroes both velocities.
    chassis->m_angularVelocity = f * chassis->m_angularVelocity.dot(f);
    chassis->m_linearVelocity = u * chassis->m_linearVelocity.dot(u);
  }
  for (Phys::WheelInfo& w : m_wheels->m_wheelsInfo) w.m_spinVelocity = 0.0f;
  resetBody(chassis);
}

// 25. Filter coefficients.
void PhysBike::setFilterCoefficients() {
  filterSAV.loCoefficient = leanFilter.loCoefficient = kSinPiOver10;
  frictionFilter[0].loCoefficient = frictionFilter[1].loCoefficient = kSinPiOver10;
  speedometerFilter.loCoefficient = kSinPiOver20;
  jumpConsistencyExtraGravityFilter.loCoefficient = kSinPiOver16;
  maxSpeedFilter.loCoefficient = isCPU ? kSinPiOver20 : kSinPiOver10;
  particalFilterR.loCoefficient = particalFilterG.loCoefficient = particalFilterB.loCoefficient = kSinPiOver30;
}

// 26. Input, measures, safe positions and a still bike.
void PhysBike::resetRide() {
  bikePacket = 0;
  suspendBikePacket = 0;
  wheelBase = bikeLength = 0.0f;
  downSpeedAdd = 0.0f;
  position = qmVector3d(0, 0, 0);
  // Fills the whole history, so a read before any real position is recorded still finds a defined
  // place and direction.
  for (int i = 0; i < 30; ++i) {
    safePos[i] = position;
    safeDir[i] = forwardDir;
  }
  lastPos = position;
  startBoostCounter = 0;
  nitrosAvailable = 0;
  postCrashHitGround = 1;
  for (Phys::RigidBody* b : {crashBike, chassis}) {
    b->m_linearVelocity = Phys::Vector3();
    b->m_angularVelocity = Phys::Vector3();
  }
}

// 27. Group rules: wheels meet nothing of the bike's, a bike not its own
// rider, each pair of bikes meets once, computer riders pass through 2 and 4.
void PhysBike::setGroupRules() {
  Phys::CollisionDetector* detector = CModel::getModelPtr()->getCollisionDetector();
  if (detector != nullptr && bikeCollisionGroup != 0) {
    const uint32_t B = bikeCollisionGroup, R = riderCollisionGroup;
    // Both cases are written out because the destructor does not restore the detector's rules: a
    // pair disabled for an earlier computer bike in this slot has to be enabled again for a
    // player.
    for (uint32_t g : {2u, 4u}) {
      if (isCPU) {
        detector->disableCollisionGroups(g, B);
        detector->disableCollisionGroups(g, R);
      } else {
        detector->enableCollisionGroups(g, B);
        detector->enableCollisionGroups(g, R);
      }
    }
    for (uint32_t g : {3u, 1u, 5u}) {
      detector->enableCollisionGroups(g, B);
      detector->enableCollisionGroups(g, R);
    }
    // Each bike handles just the higher indices. With three racers, bike 0 enables 7-9 and 7-11,
    // bike 1 enables 9-11 and bike 2 nothing. The limit of 8 keeps j inside the table.
    for (uint32_t j = bikeIndex + 1; j < CQmGame::numOfTotalRacers && j < 8; ++j)
      detector->enableCollisionGroups(B, bikeCollisionGroups[j]);
    detector->disableCollisionGroups(6, B);
    detector->disableCollisionGroups(6, R);
    detector->disableCollisionGroups(B, R);
  }
}

PhysBike::~PhysBike() {
  CModel* model = CModel::modelPtr;
  Phys::Toolkit* toolkit = model != nullptr ? model->physToolkit : nullptr;
  // Takes the pointer by reference so the member itself is cleared. The body leaves the toolkit
  // before deletion; with no model or toolkit it is simply deleted.
  const auto drop = [toolkit](Phys::RigidBody*& b) {
    if (b == nullptr) return;
    if (toolkit != nullptr) toolkit->removeRigidBody(b);
    delete b;
    b = nullptr;
  };
  drop(chassis);
  drop(frontWheel);
  drop(backWheel);
  drop(crashBike);
  // Unhook first, delete after: otherwise the solver would still list a deleted constraint and the
  // collection a deleted solver.
  if (csolver != nullptr) {
    if (constraint != nullptr) csolver->removeConstraint(constraint);
    if (rc != nullptr) rc->removeAction(csolver);
  }
  delete constraint;
  constraint = nullptr;
  delete csolver;
  csolver = nullptr;
  // The vehicle deletes its nine components, the engine both band tables.
  delete vehicle;
  vehicle = nullptr;
}

// Whatever state the body arrives in, it leaves unpinned and active.
void PhysBike::resetBody(Phys::RigidBody* body) {
  body->setPinned(true);
  body->setActive(false, true);
  body->setPinned(false);
  body->setActive(true, true);
}

// Turns small integer levels into working numbers. A level outside its range leaves the matching
// attribute as it was.
void PhysBike::setAttributes() {
  int32_t acceleration = bikeAttributes.acceleration, topSpeed = bikeAttributes.topSpeed;
  int32_t suspensionLevel = bikeAttributes.suspension, traction = bikeAttributes.traction;
  int32_t cornering = riderAttributes.cornering, jumping = riderAttributes.jumping;
  int32_t stability = riderAttributes.stability, stunt = riderAttributes.stunt;
  // Computer bikes ignore the stored levels and use this fixed set, though the career scales below
  // are still read from riderAttributes.
  if (isCPU) {
    acceleration = 2;
    topSpeed = 2;
    suspensionLevel = 3;
    traction = 3;
    cornering = 4;
    jumping = 4;
    stability = 7;
    stunt = 4;
  }
  Attributes& a = attributes;
  // Levels 1, 2 and 3 give 68, 70 and 72.
  if (topSpeed >= 1 && topSpeed <= 3) a.maximumSpeed = 66.0f + 2.0f * static_cast<float>(topSpeed);
  // Derived before the track bonus at the end. Level 2 gives 70, with 100 for nitro and for the
  // computer; the filter starts at 70 for a player or 100 for a computer.
  a.nitroMaximumSpeed = a.maximumSpeed + 30.0f;
  a.cpuMaximumSpeed = a.maximumSpeed + 30.0f;
  a.cpuMaximumSpeedInAir = a.maximumSpeed;
  filteredMaxSpeed = isCPU ? a.cpuMaximumSpeed : a.maximumSpeed;
  maxSpeedFilter.reset(filteredMaxSpeed, 0.0f);

  if (bikeSpeedBand != nullptr) {
    // Each level splits 0 to 75 into three spans. The strongest factor sits at 0-40 for level 1,
    // 20-60 for level 2 and 55-75 for level 3.
    switch (acceleration) {
      case 1:
        bikeSpeedBand->setTurbo(0, 40, 2.0f);
        bikeSpeedBand->setTurbo(40, 55, 1.0f);
        bikeSpeedBand->setTurbo(55, 75, 1.0f);
        break;
      case 2:
        bikeSpeedBand->setTurbo(0, 20, 1.0f);
        bikeSpeedBand->setTurbo(20, 60, 2.0f);
        bikeSpeedBand->setTurbo(60, 75, 1.0f);
        break;
      case 3:
        bikeSpeedBand->setTurbo(0, 30, 1.0f);
        bikeSpeedBand->setTurbo(30, 55, 0.9f);
        bikeSpeedBand->setTurbo(55, 75, 1.5f);
        break;
      default:
        break;
    }
  }
  static const float kJumps[] = {0.75f, 0.87f, 1.0f}, kWhoops[] = {0.9f, 0.95f, 1.0f};
  if (suspensionLevel >= 1 && suspensionLevel <= 3) {
    a.landingSpeedRecoveryJumps = kJumps[suspensionLevel - 1];
    a.landingSpeedRecoveryWhoops = kWhoops[suspensionLevel - 1];
  }
  // Stored from zero: levels 1 to 3 become 0 to 2.
  if (traction >= 1 && traction <= 3) a.traction = traction - 1;
  // A career rider's skills scale the numbers the levels give; level 1 (every other racer) leaves them as they are.
  const CareerSkills& skills = riderAttributes.career;
  static const float kCornering[] = {0.75f, 0.875f, 1.0f, 1.125f, 1.25f};
  // Level 3 is neutral; level 4 with a career scale of 1 gives 1.125.
  if (cornering >= 1 && cornering <= 5)
    a.corneringPercent = kCornering[cornering - 1] * careerSkillScale(skills.cornering);
  a.preLoadLiftScale = careerSkillScale(skills.jumping);
  a.landingTolerance = careerSkillScale(skills.stability);
  a.stuntPlaySpeed = careerSkillScale(skills.stunt);
  static const float kTolerance[] = {8, 8, 8, 12, 16};
  static const int32_t kPercent[] = {20, 40, 60, 80, 100};
  // Levels 1 to 3 differ in percent alone; level 4 gives a tolerance of 12 and 80 percent.
  if (jumping >= 1 && jumping <= 5) {
    a.jumpSpeedTolerance = kTolerance[jumping - 1];
    a.jumpSpeedPercent = kPercent[jumping - 1];
  }
  // One row per level, columns in the order they are read below. Level 7 gives 1.7, 6, 30 and 50.
  static const float kStability[7][4] = {{0.8f, 12, 30, 30}, {0.9f, 11, 30, 35}, {1.0f, 10, 30, 40}, {1.1f, 9, 30, 45},
                                         {1.2f, 8, 30, 50},  {1.5f, 7, 30, 50},  {1.7f, 6, 30, 50}};
  if (stability >= 1 && stability <= 7) {
    const float* row = kStability[stability - 1];
    a.stability = row[0];
    a.stabilityChangeInVel = row[1];
    a.objectDeltaSpeedTolerance = row[2];
    a.otherBikeDeltaSpeedTolerance = row[3];
  }
  // Falls as the level rises: 1.2 at level 1, 1.0 at level 3, 0.8 at level 5.
  static const float kStunt[] = {1.2f, 1.1f, 1.0f, 0.9f, 0.8f};
  if (stunt >= 1 && stunt <= 5) a.stuntAdvantageScale = kStunt[stunt - 1];
  // Without game options the track counts as outdoor and gets no adjustment.
  const TrackType track = CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->trackType : TRACKTYPE_OUTDOOR;
  // Runs after the tables so it adjusts their results: top speed level 3 goes from 72 to 77, and
  // stability level 7 has its velocity change cut from 6 to 4.
  if (track == TRACKTYPE_BAJA || track == TRACKTYPE_FREESTYLE) {
    a.maximumSpeed += 5.0f;
    a.stabilityChangeInVel -= 2.0f;
  }
  speedScale = 1.0f;
}

float PhysBike::getDistToGround() {
  // One wheel down is enough, so a bike on its back wheel reads 0.
  if (wheelDown(0) || wheelDown(1)) return 0.0f;
  return distToGroundLevel[1];
}
