// The raycast vehicle (see raycast_vehicle.h).
#include "physics/vehicle/raycast_vehicle.h"

#include <cmath>
#include <cstdio>

#include "physics/collide/queries/intersection_solver.h"
#include "physics/collide/queries/segment_test.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/math/quaternion.h"
#include "physics/vehicle/bike_engine.h"

namespace Phys {

namespace {

// Drives a single chassis body as a vehicle whose wheels are rays cast down the suspension. In
// each step updateBodiesInfo casts the rays and fills the wheel and chassis records, the
// components compute from those, and doSimulationStep turns their results into velocity changes
// and one friction record per axle. The friction solve's slip is stored on the wheels and feeds
// their spin in the next step. The constructor checks the blueprint first, and a vehicle that
// fails is left invalid and is not stepped.
uint32_t axleCount(const phRaycastVehicleBP& bp) { return bp.m_wheels != nullptr ? bp.m_wheels->m_numAxles : 0; }

}  // namespace

RaycastVehicle::RaycastVehicle(const phRaycastVehicleBP& bp)
    : PhysVehicle(bp),
      m_intersectionSolver(bp.m_intersectionSolver),
      m_frictionSolver(axleCount(bp)),
      m_numExternalVehicleControllers(bp.m_numExternalVehicleControllers),
      m_externalVehicleControllers(bp.m_externalVehicleControllers),
      m_chassisRigidBody(bp.m_chassisRigidBody) {
  // A declared count above the list's length pads it with nulls, which checkBlueprint then
  // rejects.
  m_externalVehicleControllers.resize(m_numExternalVehicleControllers, nullptr);
  // The order matters: checkBlueprint reads through the component pointers, which is possible only
  // once the base class has found all nine.
  if (!m_isValid || !checkBlueprint(bp)) {
    m_isValid = false;
    return;
  }
  if (m_wheels->m_numAxles != 2) {
    std::fprintf(stderr, "RaycastVehicle: %u axles; tyre friction handles exactly 2 and is off\n",
                 static_cast<unsigned>(m_wheels->m_numAxles));
    m_frictionSolverEnabled = false;
  }
  m_chassisRigidBody->setNeverDeactivate(true);
  reinitializeInternal(bp);
}

RaycastVehicle::~RaycastVehicle() {
  // The nine components are deleted afterwards by the base class; the chassis body is not deleted
  // here.
  for (ExternalVehicleController* c : m_externalVehicleControllers) delete c;
}

bool RaycastVehicle::checkBlueprint(const phRaycastVehicleBP& bp) const {
  // Later tests overwrite earlier ones, so with several problems only the last is printed.
  const char* problem = nullptr;
  if (bp.m_chassisRigidBody == nullptr) problem = "m_chassisRigidBody is missing";
  if (bp.m_intersectionSolver == nullptr) problem = "m_intersectionSolver is missing";
  // Written as not-above-zero so that a NaN fails too.
  if (!(m_chassis->m_chassisInfo.m_mass > 0.0f)) problem = "chassis m_mass is not above 0";
  for (uint32_t i = 0; i < m_wheels->m_numWheels; ++i) {
    // The radius divides both the spin and the drive force, so it may not be 0.
    if (!(m_wheels->m_wheelsRadius[i] > 0.0f)) problem = "m_wheelsRadius is not above 0";
    if (!(m_wheels->m_wheelsInfo[i].m_mass > 0.0f)) problem = "m_wheelsMass (rotation inertia) is not above 0";
  }
  // The step uses one wheel index for the arrays of all these components, so differing counts
  // would read past the end of the shorter ones.
  if (m_suspension->m_numWheels != m_wheels->m_numWheels || m_brake->m_numWheels != m_wheels->m_numWheels ||
      m_steering->m_numWheels != m_wheels->m_numWheels || m_transmission->m_numWheels != m_wheels->m_numWheels) {
    problem = "m_numWheels differs between the components";
  }
  if (const auto* engine = dynamic_cast<const CBikeEngine*>(m_engine)) {
    if (engine->powerBand != nullptr && !engine->powerBand->isRising()) problem = "powerBands do not rise in rpm";
  }
  for (ExternalVehicleController* c : m_externalVehicleControllers) {
    if (c == nullptr) problem = "m_externalVehicleControllers has an empty entry";
  }
  if (problem == nullptr) return true;
  std::fprintf(stderr, "RaycastVehicle: blueprint %s; the vehicle will not move\n", problem);
  return false;
}

void RaycastVehicle::reinitializeInternal(const phRaycastVehicleBP& bp) {
  RaycastFrictionSolverParams& p = m_frictionSolver.m_params;
  p.m_torquePitchFactor = bp.m_torquePitchFactor;
  p.m_torqueRollFactor = bp.m_torqueRollFactor;
  p.m_torqueYawFactor = bp.m_torqueYawFactor;
  p.m_frictionEqualizer = bp.m_frictionEqualizer;
  p.m_extraAngularImpulseFactor = bp.m_extraAngularImpulseFactor;
  p.m_extraTorqueFactor = bp.m_extraTorqueFactor;
  ChassisAxes axes;
  // If the coordinate system yields no axes, the indices stay as they were, by default up 2,
  // forward 1, right 0.
  if (getChassisAxes(m_chassis->m_coordinateSystem, axes)) {
    p.m_upAxisIndex = axes.m_upIndex;
    p.m_forwardAxisIndex = axes.m_forwardIndex;
    p.m_rightAxisIndex = axes.m_rightIndex;
  }

  const float mass = m_chassis->m_chassisInfo.m_mass;
  m_chassisRigidBody->setMass(mass);
  // Each axis direction places its own factor on the diagonal: with z up and x right, pitch lands
  // on x, roll on y and yaw on z. The bike's 0.5 at 1500 kg gives 750 on each.
  const Vector3 diagonal =
      (m_chassis->m_upDirCS * bp.m_chassisUnitInertiaYaw + m_chassis->m_forwardDirCS * bp.m_chassisUnitInertiaRoll +
       m_chassis->m_rightDirCS * bp.m_chassisUnitInertiaPitch) *
      mass;
  Matrix3 inertia;
  inertia(0, 0) = diagonal.x;
  inertia(1, 1) = diagonal.y;
  inertia(2, 2) = diagonal.z;
  m_chassisRigidBody->setInertia(inertia);
  // The world inverse inertia follows the new inertia from the first step on.
  m_chassisRigidBody->recomputeTransform();
}

void RaycastVehicle::updateBodiesInfo() {
  const RigidBody& body = *m_chassisRigidBody;
  BodyInfo& chassis = m_chassis->m_chassisInfo;
  chassis.m_transform = body.m_transformation;
  chassis.m_linVelWS = body.m_linearVelocity;
  chassis.m_angVelWS = body.m_angularVelocity;
  chassis.m_mass = body.m_mass;
  const Transform& t = chassis.m_transform;
  const Vector3 chassisPosition = t.getTranslation();
  WheelsComponent& wheels = *m_wheels;
  const SuspensionComponent& suspension = *m_suspension;

  GroupSegmentTest group;
  group.m_tests.reserve(4);
  group.m_active_tests.reserve(4);
  for (uint32_t i = 0; i < wheels.m_numWheels; ++i) {
    const Vector3& hardpoint = suspension.m_wheelsHardpointCS[i];
    // The ray reaches to the tyre's lowest point at rest length: 0.4 + 0.36 = 0.76 m for the bike.
    const Vector3 reach = suspension.m_wheelsDirectionCS[i] * (suspension.m_wheelsLength[i] + wheels.m_wheelsRadius[i]);
    const Segment ray(t.getTransformedPos(hardpoint), t.getTransformedPos(hardpoint + reach));
    group.addTest(new ClosestHitSegmentTest(ray));
  }
  m_intersectionSolver->solveGroupTest(group);

  for (uint32_t i = 0; i < wheels.m_numWheels; ++i) {
    // Relies on the tests standing in wheel order, as added above, and on all of them being
    // ClosestHitSegmentTest.
    const auto& test = *static_cast<const ClosestHitSegmentTest*>(group.m_tests[i]);
    WheelInfo& wheel = wheels.m_wheelsInfo[i];
    const Segment& ray = test.m_originalSegment;
    const Vector3& start = ray.m_start;
    const Vector3& dir = ray.m_direction;
    const float radius = wheels.m_wheelsRadius[i];
    wheel.m_isInContact = test.m_isTestValid != 0;
    if (wheel.m_isInContact) {
      const SimpleHit& hit = test.m_hit;
      // Velocity of a point on a turning body: the chassis velocity plus spin cross lever arm.
      const Vector3 hardpointVelocity = chassis.m_linVelWS + chassis.m_angVelWS.cross(start - chassisPosition);
      // The centre sits one radius back from the hit. A hit at 0.70 m puts it 0.34 m below the
      // hardpoint, which the suspension reads as 0.06 m of compression.
      const Vector3 centre = start + dir * (hit.m_distance - radius);
      wheel.m_transform.setTranslation(centre);
      wheel.m_contactPointWS = start + dir * hit.m_distance;
      wheel.m_contactFriction = hit.m_friction;
      // Turned to face against the ray, so that a positive suspension force pushes the chassis off
      // the surface whichever way the hit normal points.
      wheel.m_contactNormalWS = hit.m_normal.dot(dir) < 0.0f ? hit.m_normal : -hit.m_normal;
      // Where the hardpoint will be in a second, slid along the suspension onto
      // the contact plane: the wheel follows the ground, not the chassis.
      const float k = dir.dot(wheel.m_contactNormalWS);
      // With the suspension nearly parallel to the ground the division by k below would blow up,
      // so the wheel is taken as still.
      if (std::fabs(k) <= 0.1f) {
        wheel.m_linVelWS = Vector3(0.0f, 0.0f, 0.0f);
      } else {
        const Vector3 ahead = start + hardpointVelocity;
        // On flat ground a hardpoint moving at (0, 10, -1) gives a wheel velocity of (0, 10, 0):
        // the sinking drops out and the travel stays.
        const float along = -((ahead - centre).dot(wheel.m_contactNormalWS)) / k;
        wheel.m_linVelWS = ahead + dir * along - centre;
      }
    } else {
      // With no hit the wheel hangs at full suspension length, 0.76 - 0.36 = 0.4 m for the bike.
      // The suspension still computes for it, so the normal and velocity are filled in as well.
      wheel.m_transform.setTranslation(start + dir * (ray.m_length - radius));
      wheel.m_linVelWS = chassis.m_linVelWS;
      wheel.m_contactPointWS = ray.m_end;
      wheel.m_contactNormalWS = -dir;
      wheel.m_contactFriction = 0.0f;
    }
  }

  const float forwardSpeed = chassis.m_linVelWS.dot(t.getRotatedDir(m_chassis->m_forwardDirCS));
  for (uint32_t i = 0; i < wheels.m_numWheels; ++i) {
    WheelInfo& wheel = wheels.m_wheelsInfo[i];
    // The brake updates later in the step, so this is the lock state of the previous step. A
    // locked wheel keeps its angle.
    if (m_brake->m_wheelsIsFixed[i]) {
      wheel.m_spinVelocity = 0.0f;
    } else {
      // Spin follows from road speed plus the slip of the last friction solve, not from torque: 10
      // m/s without slip on a 0.36 m wheel is about 27.8 rad/s.
      wheel.m_spinVelocity = (forwardSpeed + wheel.m_forwardSlipVelocity) / wheels.m_wheelsRadius[i];
      wheel.m_spinAngle += wheel.m_spinVelocity * m_timeInfo.m_deltaTime;
    }
  }
}

void RaycastVehicle::doSimulationStep() {
  const float dt = m_timeInfo.m_deltaTime;
  RigidBody& body = *m_chassisRigidBody;
  const BodyInfo& chassis = m_chassis->m_chassisInfo;
  const Transform& t = chassis.m_transform;
  Quaternion chassisRotation;
  chassisRotation.set(t);
  WheelsComponent& wheels = *m_wheels;
  RaycastFrictionSolverParams& params = m_frictionSolver.m_params;
  // The wheel loop adds into these records, so last step's sums must be cleared first.
  for (RaycastFrictionSolverAxleParams& axle : params.m_axleParams) axle = RaycastFrictionSolverAxleParams();

  // Forces go straight into the velocities as force x dt, ahead of the friction solve, which then
  // works on the updated chassis motion.
  body.m_linearVelocity += m_aerodynamics->m_totalForceWS * (dt * body.m_massInv);
  body.m_angularVelocity += body.m_worldInertiaInv * (m_aerodynamics->m_totalTorqueWS * dt);

  const Vector3& upCS = m_chassis->m_upDirCS;
  const Vector3& rightCS = m_chassis->m_rightDirCS;
  for (uint32_t i = 0; i < wheels.m_numWheels; ++i) {
    WheelInfo& wheel = wheels.m_wheelsInfo[i];
    const float steer = m_steering->m_wheelsSteeringAngle[i];
    const float spin = wheel.m_spinAngle;
    const Quaternion steering(std::cos(-steer / 2.0f), upCS * std::sin(-steer / 2.0f));
    const Quaternion rolling(std::cos(-spin / 2.0f), rightCS * std::sin(-spin / 2.0f));
    // Read from right to left: the wheel rolls about its axle, is then steered about the up axis,
    // and last turns with the chassis.
    wheel.m_transform.setRotation(chassisRotation * steering * rolling);
    // Rolling is left out because turning about the axle does not change the axle's direction.
    const Vector3 axleDir = t.getRotatedDir(steering.getRotatedPos(rightCS));

    float force = 0.0f;
    // The suspension computes a force for a wheel in the air too; leaving it at 0 here keeps it
    // off the chassis and out of the axle's load.
    if (wheel.m_isInContact) {
      force = m_suspension->m_wheelsSuspensionForce[i];
      const Vector3 impulse = wheel.m_contactNormalWS * (force * dt);
      const Vector3 hardpoint = t.getTransformedPos(m_suspension->m_wheelsHardpointCS[i]);
      body.m_linearVelocity += impulse * body.m_massInv;
      // The push acts at the hardpoint, so a front wheel's force also pitches the chassis.
      body.m_angularVelocity += body.m_worldInertiaInv * (hardpoint - body.m_position).cross(impulse);
    }
    const float radius = wheels.m_wheelsRadius[i];
    // Torque over radius is the force at the tread: 360 N m on a 0.36 m wheel gives 1000 N.
    const float forwardForce =
        (m_transmission->m_wheelsTransmittedTorque[i] + m_brake->m_wheelsBrakingTorque[i]) / radius;
    // Lies in the ground plane at right angles to the axle: up cross right gives forward. If the
    // normal runs along the axle the product is zero and stays so, since normalizing it would
    // divide by 0.
    Vector3 forward = wheel.m_contactNormalWS.cross(axleDir);
    if (forward.lengthSqrd() > 0.0f) forward.normalize();
    const Vector3 side = forward.cross(wheel.m_contactNormalWS);

    const uint32_t a = wheels.m_wheelsAxle[i];
    if (a >= params.m_axleParams.size()) continue;
    RaycastFrictionSolverAxleParams& axle = params.m_axleParams[a];
    // The added 0.01 keeps the weights from summing to zero when an axle carries no load, so its
    // contact point is still a plain average.
    const float weight = force + 0.01f;
    axle.m_contactPointWS += wheel.m_contactPointWS * weight;
    axle.m_constraintNormalWS += side;
    axle.m_forwardDirWS += forward;
    axle.m_frictionCoefficient += wheels.m_wheelsFriction[i] * wheel.m_contactFriction * weight;
    axle.m_viscosityFrictionCoefficient += wheels.m_wheelsViscosityFriction[i] * weight;
    axle.m_wheelDownForce += force;
    // Drive force, load and inertia are summed over the axle, unlike the contact point and
    // friction, which are averaged below.
    axle.m_forwardForce += forwardForce;
    axle.m_rotationInertia += wheel.m_mass;
    // One locked wheel is enough to lock the whole axle for the solve.
    if (m_brake->m_wheelsIsFixed[i]) axle.m_wheelFixed = true;
  }

  for (uint32_t a = 0; a < params.m_axleParams.size(); ++a) {
    RaycastFrictionSolverAxleParams& axle = params.m_axleParams[a];
    if (axle.m_constraintNormalWS.lengthSqrd() > 0.0f) axle.m_constraintNormalWS.normalize();
    if (axle.m_forwardDirWS.lengthSqrd() > 0.0f) axle.m_forwardDirWS.normalize();
    // One over the sum of the weights, with 0.01 per wheel matching the amount added above. Loads
    // of 3000 and 1000 N with friction 1 and 0.5 average to about 0.875.
    const float k = 1.0f / (axle.m_wheelDownForce + 0.01f * static_cast<float>(wheels.m_numWheelsPerAxle[a]));
    axle.m_contactPointWS.x *= k;
    axle.m_contactPointWS.y *= k;
    axle.m_contactPointWS.z *= k;
    axle.m_frictionCoefficient *= k;
    axle.m_viscosityFrictionCoefficient *= k;
  }
  params.m_fastYawSteeringAngle = m_steering->m_mainSteeringAngle;
  params.m_chassis = m_chassisRigidBody;
  params.m_ground = nullptr;

  // Called once the suspension impulses are in and the axle records are complete.
  for (ExternalVehicleController* c : m_externalVehicleControllers) c->apply(this);
  if (m_frictionSolverEnabled) m_frictionSolver.solveRaycastFriction(dt);

  for (uint32_t i = 0; i < wheels.m_numWheels; ++i) {
    WheelInfo& wheel = wheels.m_wheelsInfo[i];
    const uint32_t a = wheels.m_wheelsAxle[i];
    wheel.m_skidEnergyDensity = wheel.m_isInContact ? m_frictionSolver.getSkidEnergyDensity(a) : 0.0f;
    wheel.m_sideForce = wheel.m_isInContact ? m_frictionSolver.getSideForce(a) : 0.0f;
    // Slip is per axle, so its wheels share one value. It is stored for airborne wheels too,
    // because the next step's spin reads it.
    wheel.m_forwardSlipVelocity = m_frictionSolver.getForwardSlipVelocity(a);
  }
}

}  // namespace Phys
