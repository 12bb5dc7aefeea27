// Phys::InternalCollide::FastCXGeometricHeightField: a convex mesh on the
// terrain, one batched point query for all its vertices. Each vertex within
// the tolerance above the ground is a contact halfway between it and the
// ground, with the ground's normal; any vertex on or below the surface makes
// the pair one interpenetration. The scratch lists only grow, so steady state
// allocates nothing.
#include "physics/collide/detector/internal_collide.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/height_field_primitive.h"

namespace Phys {

void InternalCollide::FastCXGeometricHeightField(GeometricPrimitive* a, HeightFieldPrimitive* b,
                                                 PairList& interpenetrations, PairList& phantoms,
                                                 ContactList& contacts) {
  const Geometry* g = a->m_geometry;
  if (g == nullptr || g->m_vertex_count <= 0) return;
  a->recomputeWorldTransforms();
  b->recomputeWorldTransforms();
  const Transform toField = b->m_worldToBodyTransform * a->m_bodyToWorldTransform;
  const auto n = static_cast<std::size_t>(g->m_vertex_count);
  m_fastHFPoints.resize(n);
  m_fastHFDistances.resize(n, 0.0f);
  m_fastHFNormals.resize(n);
  for (std::size_t i = 0; i < n; ++i) m_fastHFPoints[i] = toField.getTransformedPos(g->m_vertices[i]);
  const float t = m_tolerance;
  if (b->m_heightfield.collidePoints(m_fastHFPoints.data(), g->m_vertex_count, t, m_fastHFDistances.data(),
                                     m_fastHFNormals.data())) {
    outcome(-1.0f, a, b, interpenetrations, phantoms);
    return;
  }
  if (a->m_isPhantom != 0 || b->m_isPhantom != 0) return;
  for (std::size_t i = 0; i < n; ++i) {
    const float d = m_fastHFDistances[i];
    if (!(d < t)) continue;
    CollisionDetails c;
    c.m_objectA = a;
    c.m_objectB = b;
    c.m_contact.m_normal = b->m_bodyToWorldTransform.getRotatedDir(m_fastHFNormals[i]);
    c.m_contact.m_normal.w = 1.0f;
    c.m_contact.m_distance = d;
    c.m_contact.m_position = a->getWorldVertex(static_cast<int>(i)) - c.m_contact.m_normal * (0.5f * d);
    contacts.push_back(c);
  }
}

}  // namespace Phys
