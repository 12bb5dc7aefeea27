// Phys::RigidBody: the physics engine's one concrete entity, a rigid body with
// a pose, velocities, mass and inertia, surface coefficients, force and torque
// accumulators and a list of collision primitives that it owns.
//
// Frames: "body frame" is the body's own (the primitives' "local" frame);
// `m_transformation` maps it to world. `m_position` is the centre of mass in
// world coordinates. Applications place and read a body by its display origin,
// which lies at -`m_local_to_display_translation` from the centre of mass in
// body axes (that vector is the centre of mass relative to the display origin),
// so the centre of mass can move without the drawn object moving.
//
// Units: m, s, kg; velocities m/s and rad/s (world frame); forces N and
// torques N m (world frame); inertia kg m^2 in body axes. Mass 0 means
// immovable: such a body is fixed and ignores setMass and setInertia. The
// world-axes inverse inertia is refreshed only with the transform
// (`recomputeTransform`, every pose change); `m_serialNumber` counts those
// refreshes so primitives can tell that their cached world data is stale.
//
// The operations are split by idea: state, mass and transforms
// (rigid_body.cpp), integration and the 13-float state arrays
// (rigid_body_integration.cpp), primitives and mass properties
// (rigid_body_primitives.cpp), the rest test (deactivation.cpp). Nothing
// here prints or throws; the 1/0 of a singular inertia is caught by
// finiteness tests.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/dynamics/entity.h"
#include "physics/math/matrix3.h"
#include "physics/math/quaternion.h"
#include "physics/math/transform.h"
#include "physics/math/vector3.h"

namespace Phys {

class Primitive;
struct PrimitiveBlueprint;

class RigidBody : public Entity {
 public:
  // A reference pose of the deactivation test.
  struct Sample {
    Vector3 refPosition;       // m, world
    Quaternion refOrientation;
  };

  // An awake, unfixed unit mass at the origin with zero inertia.
  RigidBody();
  // Tells dependants GOING_AWAY, then deletes the primitives.
  ~RigidBody() override;
  RigidBody& operator=(const RigidBody&) = delete;

  // --- state, mass and transforms (rigid_body.cpp) ---

  // A copy of this body with no dependants, no collection, zero velocities and
  // accumulators, and its own clones of the primitives.
  virtual RigidBody* clone() const;

  // Sets the mass (kg), scaling the primitives' masses and the inertia from the
  // unit inertia; 0 makes the body fixed. A body of mass 0 ignores the call.
  void setMass(float mass);
  // setMass(0).
  void setFixed() override;
  // Sets the body-axes inertia (kg m^2) and its inverse; a singular diagonal
  // element gets an inverse of 0 there. Ignored by a body of mass 0.
  void setInertia(const Matrix3& inertia);
  // Places the centre of mass and orientation by t (also as the step's start);
  // velocities and bounding volumes are not touched.
  void setTransform(const Transform& t);
  // Rebuilds m_transformation and m_worldInertiaInv from the pose and bumps m_serialNumber.
  void recomputeTransform();
  // Places the body by its display origin (world) and rotation q (taken as
  // given: callers normalise), then refreshes transform and bounding volumes.
  void setDisplayToWorldTransform(const Vector3& displayPosition, const Quaternion& q);
  void getDisplayToWorldTransform(Vector3& displayPosition, Quaternion& q) const;
  // Moves the centre of mass by offset (m, body axes), keeping the display pose.
  void shiftCentreOfMass(Vector3 offset);
  // Velocity (m/s, world) of the body's material point at a world point.
  Vector3 getPointVelocity(const Vector3& point) const;
  // K = m^-1 I - S Iw^-1 S (S the cross-product matrix of point - m_position):
  // the velocity change at a world point per unit impulse there. `frame` does
  // not enter the result.
  Matrix3 getCollisionMatrix(const Vector3& point, const Matrix3* frame) const;

  // --- integration and state arrays (rigid_body_integration.cpp) ---

  // Number of floats of one body in a state or derivative array.
  static constexpr int kStateSize = 13;

  // Copies pose and velocities into the start-of-step state.
  void setStartState();
  // One explicit Euler step of dt (s), then clears the accumulators and refreshes the transform.
  void eulerIntegrate(float dt);
  // Places the body at fraction s of the step taken from the start state.
  void setStepPosition(float s) override;
  // The state block: position, rotation (vector part, then real part), linear
  // momentum (kg m/s), angular momentum (body-axes inertia times angular velocity).
  void convertToArray(float* a) const;
  // Loads a state block (rotation normalised), refreshes the transform and clears the accumulators.
  void convertFromArray(const float* a);
  // The derivative block: velocity, quaternion rate 1/2 (0, w) q, force, torque.
  void convertDerivativeToArray(float* d) const;
  // Takes force and torque from a derivative block; the first seven floats are ignored.
  void convertFromDerivativeArray(const float* d);
  // Waking with notification re-arms both deactivation samples.
  void setActive(bool active, bool notifySubspace) override;
  // Clears velocities and accumulators, then pins or unpins.
  void setPinned(bool pinned) override;

  // --- primitives and mass properties (rigid_body_primitives.cpp) ---

  // Builds the primitive the blueprint describes, appends it and updates the
  // mass properties; null (body unchanged) for a type it cannot build.
  Primitive* addPrimitive(const PrimitiveBlueprint& bp);
  // Mass, centre of mass and inertia from the primitives (parallel-axis rule);
  // moves the centre of mass to the combined centre, keeping the display pose.
  void computeMassProperties();
  void getCollidableList(std::vector<Collidable*>& list) override;
  // Re-centres every primitive's world box on the body's current pose.
  void recomputeBoundingVolumes();

  // --- deactivation (deactivation.cpp) ---

  // Whether the body has come to rest: its pose against the short and/or long
  // reference sample, within params {short position (m), short orientation,
  // long position, long orientation} (null: the defaults, and a kept-awake
  // body never rests). The first call only measures the body. `time` is unused.
  bool shouldDeactivate(float time, bool checkShort, bool checkLong, const float* params);

  Vector3 m_position;                 // m, world: the centre of mass
  Quaternion m_rotation;              // body to world, unit
  Vector3 m_linearVelocity;           // m/s, world
  Vector3 m_angularVelocity;          // rad/s, world
  Vector3 m_startPosition;            // the same four at the start of the step
  Quaternion m_startRotation;
  Vector3 m_startLinearVelocity;
  Vector3 m_startAngularVelocity;
  float m_timestep;                   // s, length of the current step
  float m_volume;                     // m^3, total of the primitives
  float m_mass;                       // kg; 0 = immovable
  float m_massInv;                    // 1/kg; 0 for a massless body
  Matrix3 m_inertia;                  // kg m^2, body axes
  Matrix3 m_inertiaInv;               // body axes
  float m_restitution;
  float m_friction;
  Matrix3 m_unitInertia;              // m^2: inertia per unit mass, body axes
  Transform m_transformation;         // body frame to world, from m_rotation and m_position
  Matrix3 m_worldInertiaInv;          // world axes, refreshed with the transform
  Vector3 m_forceAccum;               // N, world: force of this step
  Vector3 m_torqueAccum;              // N m, world: torque of this step
  Sample m_longFreq;                  // deactivation reference poses
  Sample m_shortFreq;
  float m_radiusSqrd;                 // m^2; -1.0 until the deactivator computes it
  int32_t m_justActivated;            // carried by clone only
  std::vector<Primitive*> m_primitives;  // owned, in order of addition
  int32_t m_serialNumber;             // +1 per transform refresh
  Vector3 m_local_to_display_translation;  // m, body axes: centre of mass relative to the display origin

 private:
  // Members are copied, the dependants are not; clone fixes up the rest.
  RigidBody(const RigidBody&) = default;

  static bool isZeroMatrix(const Matrix3& m);
  // q0 advanced by h (s) at angular velocity w (rad/s, world), normalised:
  // the one rotation update of both eulerIntegrate and setStepPosition.
  static Quaternion integrateRotation(const Quaternion& q0, const Vector3& w, float h);
  static Quaternion quaternionRate(const Quaternion& q, const Vector3& w);
};

}  // namespace Phys
