// Phys::Primitive: a collision shape attached to one rigid body.
//
// Three frames, named as in the fields: the primitive's own frame ("body" in
// the names: where a sphere is centred on the origin, a plane's normal is
// given, a mesh's vertices lie), the rigid body's frame ("local") and the
// world. `m_bodyToLocalTransform` places the shape in its rigid body;
// `m_localToWorldTransform` points at the body's own transform. The
// primitive-to-world transforms are a cache keyed on the body's
// `m_serialNumber`: every user calls `recomputeWorldTransforms` first, which
// recomputes only when the body has moved since.
//
// Mass properties (unit inertia about the centre of mass, centre of mass, both
// in the rigid body's frame; volume) are computed once, on first request, by
// the shape's `computeMassProperties`; planes and height fields have none. The
// body owns its primitives and deletes them; a primitive owns nothing it
// points to and calls back into its body (mass properties, deactivation).
// Bounding boxes keep the extents `precomputeCDinfo` chose and are re-centred
// on the body each step (planes stay put); a non-finite world centre puts the
// body to sleep instead. Nothing reports errors.
#pragma once

#include <cstdint>

#include "physics/collide/shapes/collidable.h"
#include "physics/math/aabb.h"
#include "physics/math/matrix3.h"
#include "physics/math/transform.h"
#include "physics/math/vector3.h"

namespace Phys {

class RigidBody;

class Primitive : public Collidable {
 public:
  Primitive(CDType type, RigidBody* body, const Transform& bodyToLocal, float mass);
  ~Primitive() override;

  // Sets the world box (grown by a share of the detector's tolerance, m),
  // m_centre and any bounding data of the shape; called when the collision
  // detector adds the primitive.
  virtual void precomputeCDinfo(float tolerance) = 0;
  // Whether a point of the rigid body's frame lies inside the shape.
  virtual bool insideBody(const Vector3& point) const = 0;
  // The shape's bounding box in the rigid body's frame.
  virtual AABB computeLocalAABB() const = 0;
  // A new primitive of the same kind and data on another body.
  virtual Primitive* clone(RigidBody* body) const = 0;
  // Centre of mass (rigid body's frame), inertia about it times the mass (kg
  // m^2, rigid body's axes) and volume (m^3); false, outputs untouched, for a
  // shape that has none.
  virtual bool getMassProperties(Vector3& centreOfMass, Matrix3& inertia, float& volume);
  // Fills m_unitInertia, m_centreOfMass and m_volume; false when the shape has none.
  virtual bool computeMassProperties() { return false; }
  // The shape's farthest world point in a world direction (GJK). Shapes that
  // GJK does not query give the primitive's world origin.
  virtual Vector3 getSupportingVertex(const Vector3& direction) const;
  // The sub-kind of a convex implicit shape for the pair dispatch; -1 for others.
  virtual int getSubType() const { return -1; }

  // Re-reads the body's transform pointer and re-inverts the placement.
  void recomputeLocalTransforms();
  // New placement in the rigid body; the body then recomputes its mass properties.
  void setBodyToLocalTransform(const Transform& bodyToLocal);
  // Refreshes the world transforms when the body's serial number has changed.
  void recomputeWorldTransforms() const;
  // Moves the shape by d (m, rigid body's frame): placement and m_centre; the
  // centre of mass is the caller's, the world transforms wait for the next serial change.
  void translateWithinLocalSpace(const Vector3& d);
  // Re-attaches the primitive to body and refreshes its world transforms.
  void setParentBody(RigidBody* body);
  // Re-centres the world box on the body's pose (planes excepted).
  void recomputeBoundingVolumes();
  // Takes the other primitive's mass properties if it has computed them.
  void copyMassProperties(const Primitive* other);

  RigidBody* parentBody() const;

  Transform m_bodyToLocalTransform;        // primitive frame -> rigid body frame
  Transform m_localToBodyTransform;        // its inverse
  const Transform* m_localToWorldTransform;  // the body's m_transformation; not owned
  Matrix3 m_unitInertia;                   // m^2, per unit mass, about the centre of mass, rigid body axes
  Vector3 m_centreOfMass;                  // m, rigid body frame
  float m_volume;                          // m^3
  float m_mass;                            // kg
  uint8_t m_massPropertiesCalculated;      // the three values above are valid
  mutable int32_t m_worldSerialNumber;     // body serial the world transforms belong to; -1 none
  float m_timestamp;                       // s; -1.0 after a placement change
  mutable Transform m_bodyToWorldTransform;  // primitive frame -> world
  mutable Transform m_worldToBodyTransform;  // world -> primitive frame
  void* m_userInfo;                        // the application's; copied by clone
};

}  // namespace Phys
