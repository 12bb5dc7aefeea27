// Phys::Collidable: everything that takes part in collision detection. It
// carries the shape code, the owning entity (always a rigid body), the
// world-space bounding box of the broad phase, the centre of the bounding
// volume in the rigid body's frame, a unique id, the collision-group mask
// (bit g-1 for group g) and the phantom flag (a phantom raises overlap events
// instead of contacts).
//
// Ids come from the class-wide counter `m_nextFreeID`: each construction takes
// the current value and increments it, so ids are unique for the program's
// life. The only collidables are primitives (collide/primitive.h). The base
// segment test reports no hit. Destruction tells dependants GOING_AWAY.
#pragma once

#include <cstdint>

#include "physics/collide/shapes/cd_type.h"
#include "physics/dynamics/reference_object.h"
#include "physics/math/aabb.h"
#include "physics/math/vector3.h"

namespace Phys {

class Entity;
class SegmentTest;

class Collidable : public ReferenceObject {
 public:
  Collidable(CDType type, Entity* entity);
  ~Collidable() override;
  Collidable& operator=(const Collidable&) = delete;

  // Casts the test's current segment against the shape; reports hits to the
  // test and returns whether there was one. The base has no surface: false.
  virtual bool intersectionTest(SegmentTest& test) const;

  CDType m_type;              // shape code, fixed at construction
  Entity* m_entity;           // owner (a RigidBody); not owned
  AABB m_AABB;                // m, world frame
  Vector3 m_centre;           // m, the rigid body's frame: centre of the bounding volume
  uint32_t m_ID;              // unique per collidable
  uint32_t m_collisionGroups; // bit g-1 set = member of group g (1 to 32)
  uint8_t m_isPhantom;        // 1: raises phantom events instead of contacts

  static uint32_t m_nextFreeID;
};

}  // namespace Phys
