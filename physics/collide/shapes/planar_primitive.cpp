// Phys::PlanarPrimitive (see planar_primitive.h).
#include "physics/collide/shapes/planar_primitive.h"

#include <cfloat>

#include "physics/dynamics/rigid_body.h"

namespace Phys {

namespace {

// Represents an infinite plane as a collision shape whose bounds are infinite except where the
// plane squarely faces an axis. The world box and the local box both start from unboundedBox and
// are narrowed only when isExactly matches the normal, the first using the normal turned into the
// world, the second the plane's own.
AABB unboundedBox() {
  return AABB(Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX), Vector3(FLT_MAX, FLT_MAX, FLT_MAX));
}

// No tolerance is allowed: a plane tilted even slightly from an axis reaches any height far enough
// away, so a finite bound would cut part of it off.
bool isExactly(const Vector3& v, float x, float y, float z) { return v.x == x && v.y == y && v.z == z; }

}  // namespace

// Only the normal is scaled, not the distance: normal (0,2,0) with distance 3 is the plane y = 3.
PlanarPrimitive::PlanarPrimitive(RigidBody* body, const Vector3& normal, float distance)
    : Primitive(CD_IMPLICIT, body, Transform_Identity, 0.0f), m_normal(normal.getNormalized()), m_distance(distance) {}

PlanarPrimitive::~PlanarPrimitive() { notifyDependants(GOING_AWAY); }

void PlanarPrimitive::precomputeCDinfo(float tolerance) {
  recomputeWorldTransforms();
  const Vector3 worldNormal = m_bodyToWorldTransform.getRotatedDir(m_normal);
  const Vector3 origin = m_worldToBodyTransform.getTransformedPos(Vector3());
  // Signed distance of the world origin from the plane, taken in the plane's frame. With normal
  // (0,1,0), distance 2 and the body at the origin, e is -2, nearest is (0,2,0), and a tolerance
  // of 0.1 puts m_max.y at 2.05.
  const float e = m_normal.dot(origin) - m_distance;
  const Vector3 nearest = worldNormal * -e;  // the plane's point nearest the world origin
  const float grow = tolerance / 2.0f;
  m_AABB = unboundedBox();
  if (isExactly(worldNormal, 0.0f, 0.0f, 1.0f)) m_AABB.m_max.z = nearest.z + grow;
  if (isExactly(worldNormal, 0.0f, 1.0f, 0.0f)) m_AABB.m_max.y = nearest.y + grow;
  if (isExactly(worldNormal, 1.0f, 0.0f, 0.0f)) m_AABB.m_max.x = nearest.x + grow;
  if (isExactly(worldNormal, 0.0f, 0.0f, -1.0f)) m_AABB.m_min.z = nearest.z - grow;
  if (isExactly(worldNormal, 0.0f, -1.0f, 0.0f)) m_AABB.m_min.y = nearest.y - grow;
  if (isExactly(worldNormal, -1.0f, 0.0f, 0.0f)) m_AABB.m_min.x = nearest.x - grow;
}

bool PlanarPrimitive::insideBody(const Vector3&) const { return false; }

AABB PlanarPrimitive::computeLocalAABB() const {
  AABB box = unboundedBox();
  if (isExactly(m_normal, 1.0f, 0.0f, 0.0f)) {
    box.m_min.x = -FLT_MIN;
    box.m_max.x = FLT_MIN;
  } else if (isExactly(m_normal, 0.0f, 1.0f, 0.0f)) {
    box.m_min.y = -FLT_MIN;
    box.m_max.y = FLT_MIN;
  } else if (isExactly(m_normal, 0.0f, 0.0f, 1.0f)) {
    box.m_min.z = -FLT_MIN;
    box.m_max.z = FLT_MIN;
  }
  return box;
}

Primitive* PlanarPrimitive::clone(RigidBody* body) const {
  PlanarPrimitive* copy = new PlanarPrimitive(body, m_normal, m_distance);
  // The constructor does not take these three, so they are carried over by hand; the world box is
  // not copied.
  copy->m_userInfo = m_userInfo;
  copy->m_isPhantom = m_isPhantom;
  copy->m_collisionGroups = m_collisionGroups;
  return copy;
}

}  // namespace Phys
