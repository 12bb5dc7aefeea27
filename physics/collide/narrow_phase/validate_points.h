// Persistent contact points. One distance query gives one contact a pair;
// a resting pair needs several. After each new contact (the last record of
// the contact list) the pair's stored points are carried along by the
// current transforms: a point whose two ends are now the tolerance t or more
// apart is dropped; one still within t is reported again as an extra contact
// (a copy of the new record with its own position and distance) unless it
// lies within 4t of the new contact, in which case the new point is not
// stored either. The new point joins the list otherwise, and for a mesh pair
// only when its simplex was a face against a vertex or an edge against an
// edge (a stable feature pair). Against a plane a stored point is measured
// to the plane and may be reported below it with a negative distance.
#pragma once

#include <vector>

#include "physics/collide/detector/contact.h"
#include "physics/collide/narrow_phase/cache_manager.h"
#include "physics/collide/shapes/planar_primitive.h"

namespace Phys {

// Whether the simplex that GJK left in the cache is stable enough to store.
inline bool stableSimplex(const GJKCache& cache) {
  const auto* const* a = cache.m_supportA;
  const auto* const* b = cache.m_supportB;
  if (cache.m_count == 2) return !(a[0] == a[1] && b[0] == b[1]);
  if (cache.m_count == 3) {
    if (a[0] == a[1] && a[1] == a[2]) return true;
    if (b[0] == b[1] && b[1] == b[2]) return true;
    const bool twoA = a[0] == a[1] || a[0] == a[2] || a[1] == a[2];
    const bool twoB = b[0] == b[1] || b[0] == b[2] || b[1] == b[2];
    return twoA && twoB;
  }
  return false;
}

namespace validate_detail {

// Reports or withholds one refreshed point; false withdraws the join.
inline bool reportStored(std::vector<CollisionDetails>& contacts, CollisionDetails working, const Vector3& position,
                         float distance, const Vector3& newPosition, float tolerance) {
  working.m_contact.m_position = position;
  working.m_contact.m_distance = distance;
  if ((position - newPosition).lengthSqrd() < 16.0f * tolerance * tolerance) return false;
  contacts.push_back(working);
  return true;
}

}  // namespace validate_detail

template <typename WA, typename WB>
void ValidatePoints(WA& a, WB& b, GJKCache& cache, std::vector<CollisionDetails>& contacts, float tolerance) {
  const CollisionDetails working = contacts.back();
  const ContactPoint fresh = working.m_contact;
  bool join = stableSimplex(cache);
  std::vector<ContactPoint>& points = cache.m_points;
  for (std::size_t k = points.size(); k-- > 0;) {
    const Vector3 pa = a.toWorld(points[k].m_pointA);
    const Vector3 pb = b.toWorld(points[k].m_pointB);
    const float e = (pa - pb).lengthSqrd();
    if (e < tolerance * tolerance) {
      if (!validate_detail::reportStored(contacts, working, (pa + pb) * 0.5f, std::sqrt(e), fresh.m_position,
                                         tolerance))
        join = false;
    } else {
      points[k] = points.back();
      points.pop_back();
    }
  }
  if (join) points.push_back(fresh);
}

template <typename W>
void ValidatePoints_Planar(W& a, const PlanarPrimitive& plane, std::vector<ContactPoint>& points,
                           std::vector<CollisionDetails>& contacts, float tolerance) {
  const CollisionDetails working = contacts.back();
  const ContactPoint fresh = working.m_contact;
  bool join = true;
  for (std::size_t k = points.size(); k-- > 0;) {
    const Vector3 pa = a.toWorld(points[k].m_pointA);
    const float dist = plane.m_normal.dot(plane.m_worldToBodyTransform.getTransformedPos(pa)) - plane.m_distance;
    if (dist < tolerance) {
      if (!validate_detail::reportStored(contacts, working, pa - points[k].m_pointB * (0.5f * dist), dist,
                                         fresh.m_position, tolerance))
        join = false;
    } else {
      points[k] = points.back();
      points.pop_back();
    }
  }
  if (join) points.push_back(fresh);
}

}  // namespace Phys
