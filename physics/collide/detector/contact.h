// Phys::ContactPoint, Phys::CollisionDetails and Phys::Pair: the one contact
// record shared by the collision pipeline (which fills it) and the rigid-body
// resolvers (which read it), and the pair of collidables that names a pair in
// every list and cache.
//
// Contract: a contact's normal is a unit world vector pointing from the second
// collidable (objectB) towards the first (objectA), so a positive relative
// velocity of A's contact point against B's along it means separation.
// `m_position` is the world contact point shared by both bodies; `m_distance`
// the separation of the two surfaces (at least 0 in a reported contact);
// `m_pointA`/`m_pointB` the closest points on each shape as the distance
// routine gave them. The narrow phase starts every vector at (0, 0, 0, 1);
// copies carry all fields. `m_index` is the resolver's (the contact's place in
// the group being resolved); the collision pipeline never sets it.
//
// A pair's key is built from the collidables' unique ids, never from their
// addresses, so it is the same on every run and fits the 64 bits on any host:
// (objectA id << 32) | objectB id. Two pairs are the same pair when they hold
// the same two collidables in either order (`sameAs`); `operator<` orders by key.
#pragma once

#include <cstdint>

#include "physics/collide/shapes/collidable.h"
#include "physics/math/vector3.h"

namespace Phys {

struct ContactPoint {
  Vector3 m_normal;         // unit, world: from the second collidable towards the first
  Vector3 m_position;       // m, world: the contact point
  float m_distance = 0.0f;  // m: separation of the surfaces
  Vector3 m_pointA;         // m, world: closest point on the first shape
  Vector3 m_pointB;         // m, world: closest point on the second shape
};

struct CollisionDetails {
  Collidable* m_objectA = nullptr;  // first collidable (the higher CDType); not owned
  Collidable* m_objectB = nullptr;  // second collidable; not owned
  ContactPoint m_contact;
  int32_t m_index = 0;  // the resolver's; the collision pipeline leaves it alone
};

template <typename T>
struct Pair {
  T objectA;
  T objectB;

  // Signed 64-bit key: first collidable's id in the high half, second's low.
  int64_t getKey() const {
    return static_cast<int64_t>((static_cast<uint64_t>(objectA->m_ID) << 32) | static_cast<uint64_t>(objectB->m_ID));
  }
  bool operator<(const Pair& other) const { return getKey() < other.getKey(); }
  // The same two collidables, in either order.
  bool sameAs(const Pair& other) const {
    return (objectA == other.objectA && objectB == other.objectB) ||
           (objectA == other.objectB && objectB == other.objectA);
  }
};

using CollidablePair = Pair<Collidable*>;

}  // namespace Phys
