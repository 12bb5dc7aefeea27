// Game objects backed by the physics engine.
//
// The physics world uses the game's axes scaled by 0.01 (metres against the
// game's centimetre-like units) and orientations that differ by a half turn
// about x. Both directions of the pose copy go through the helpers below, so
// a pose written to a body and read back keeps its position and comes back as
// the same rotation with all four quaternion numbers negated (R × R = −1).
//
// PhysRigidObject: a dynamic object on one rigid body (a subclass may report
// more); the track objects, the trigger objects and the rider's crash body
// derive from it. The body is not owned: whoever added it to the world removes
// and frees it. `update` takes the pose from physics; velocities are never
// copied either way.
#pragma once

#include "game/model/model_object.h"
#include "physics/math/quaternion.h"
#include "physics/math/vector3.h"

namespace Phys {
class RigidBody;
}  // namespace Phys

namespace physpose {
// The same numbers in the other library's record (no scaling, no turn).
inline Phys::Vector3 toPhys(const _vector3d& v) { return Phys::Vector3(v.x, v.y, v.z); }
inline qmVector3d toQm(const Phys::Vector3& v) { return qmVector3d(v.x, v.y, v.z); }
inline Phys::Quaternion toPhys(const _quaternion& q) { return Phys::Quaternion(q.S, q.Axis.x, q.Axis.y, q.Axis.z); }

constexpr float kModelToPhys = 0.01f;
constexpr float kPhysToModel = 100.0f;

// The half turn about x, from the single-precision cosine and sine of
// 1.5707964, so its scalar is about −4.37e−8 rather than exactly zero.
const Phys::Quaternion& halfTurnX();

// Body pose of a model pose: p = 0.01 × position (w 1), q = orientation × R.
void modelToPhys(const CModelObject& o, Phys::Vector3& p, Phys::Quaternion& q);
// Model pose of a body's display pose: orientation = q × R, position = 100 × p.
void physToModel(const Phys::RigidBody& body, CModelObject& o);
// Places body by the model pose (its display origin), refreshing its derived state.
void placeBody(const CModelObject& o, Phys::RigidBody& body);
}  // namespace physpose

class PhysRigidObject : public CDynamicObject {
 public:
  PhysRigidObject() = default;
  explicit PhysRigidObject(int descriptionId) : CDynamicObject(descriptionId) {}
  ~PhysRigidObject() override = default;

  void update(float dt) override;
  void doAction(const CPacket&, float) override {}
  void phantomCollisionHandler(CModelObject*, const Phys::PhantomPenetrationEvent&) override {}

  virtual void updatePhysFromModelObject();
  virtual void updateModelObjectFromPhys();
  virtual void setRigidBody(Phys::RigidBody* body) { rigidBody = body; }
  // The one body, whatever the index.
  virtual Phys::RigidBody* getRigidBody(int) { return rigidBody; }
  virtual int getRigidBodyCount() { return 1; }

  Phys::RigidBody* rigidBody = nullptr;  // not owned
};
