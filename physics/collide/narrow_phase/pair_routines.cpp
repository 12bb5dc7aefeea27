// Phys::InternalCollide: the narrow phase of convex shapes. Each routine
// turns one candidate pair (A has the higher shape code) into contacts, an
// interpenetration or a phantom overlap through the outcome rule: a negative
// distance lists the pair; a distance in [0, tolerance) makes a contact
// unless a phantom is involved. Mesh pairs against meshes and planes keep
// persistent points in the pair's cache line (keys from ids), so a resting
// body gets several contacts from one distance query. Meshes are read in
// place (Geometry::m_vertices); a mesh without vertices or triangles yields
// nothing.
#include <cmath>

#include "physics/collide/detector/internal_collide.h"
#include "physics/collide/narrow_phase/gjk.h"
#include "physics/collide/narrow_phase/gjk_support.h"
#include "physics/collide/narrow_phase/validate_points.h"
#include "physics/collide/shapes/cx_implicit_primitive.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/planar_primitive.h"
#include "physics/collide/shapes/spherical_primitive.h"

namespace Phys {

namespace {

bool hasShape(const GeometricPrimitive* p) {
  return p->m_geometry != nullptr && p->m_geometry->m_vertex_count > 0 && p->m_geometry->m_triangle_count > 0;
}

CollisionDetails details(Collidable* a, Collidable* b, const ContactPoint& c) {
  CollisionDetails d;
  d.m_objectA = a;
  d.m_objectB = b;
  d.m_contact = c;
  return d;
}

ManifoldCache* manifoldLine(CacheManager<int64_t, ManifoldCache>& manager, Collidable* a, Collidable* b,
                            float tolerance) {
  bool hit = false;
  ManifoldCache* line = manager.fetch(hit, CollidablePair{a, b}.getKey());
  if (!hit) {
    line->m_points.clear();
    line->m_isNew = 1;
    line->m_thresholdSqrd = tolerance * tolerance;
  }
  return line;
}

}  // namespace

void InternalCollide::ImplicitGeometric(PlanarPrimitive* a, GeometricPrimitive* b, PairList& interpenetrations,
                                        PairList& phantoms, ContactList& contacts) {
  if (!hasShape(b)) return;
  a->recomputeWorldTransforms();
  b->recomputeWorldTransforms();
  GJK_Convex wrapper;
  wrapper.m_primitive = b;
  wrapper.m_vertices = b->m_geometry->m_vertices;
  wrapper.m_numVertices = b->m_geometry->m_vertex_count;
  ContactPoint c;
  const float d = GJK_Planar(wrapper, *a, c);
  if (!outcome(d, a, b, interpenetrations, phantoms)) return;
  ManifoldCache* line = manifoldLine(m_manifoldCacheManager, a, b, m_tolerance);
  c.m_normal = -c.m_normal;  // from the mesh towards the plane
  contacts.push_back(details(a, b, c));
  ValidatePoints_Planar(wrapper, *a, line->m_points, contacts, m_tolerance);
}

void InternalCollide::CXGeometricImplicit(GeometricPrimitive* a, PlanarPrimitive* b, PairList& interpenetrations,
                                          PairList& phantoms, ContactList& contacts) {
  if (!hasShape(a)) return;
  a->recomputeWorldTransforms();
  b->recomputeWorldTransforms();
  GJK_HillConvex wrapper = GJK_HillConvex::of(a);
  ContactPoint c;
  const float d = GJK_Planar(wrapper, *b, c);
  if (!outcome(d, a, b, interpenetrations, phantoms)) return;
  ManifoldCache* line = manifoldLine(m_manifoldCacheManager, a, b, m_tolerance);
  contacts.push_back(details(a, b, c));
  ValidatePoints_Planar(wrapper, *b, line->m_points, contacts, m_tolerance);
}

void InternalCollide::CXGeometricCXGeometric(GeometricPrimitive* a, GeometricPrimitive* b,
                                             PairList& interpenetrations, PairList& phantoms,
                                             ContactList& contacts) {
  if (!hasShape(a) || !hasShape(b)) return;
  a->recomputeWorldTransforms();
  b->recomputeWorldTransforms();
  GJK_HillConvex wa = GJK_HillConvex::of(a);
  GJK_HillConvex wb = GJK_HillConvex::of(b);
  bool hit = false;
  GJKCache* line = m_GJKCacheManager.fetch(hit, CollidablePair{a, b}.getKey());
  if (!hit) line->m_points.clear();
  line->m_count = 0;
  ContactPoint c;
  const float d = GJK(wa, wb, c, line);
  if (!outcome(d, a, b, interpenetrations, phantoms)) return;
  contacts.push_back(details(a, b, c));
  ValidatePoints(wa, wb, *line, contacts, m_tolerance);
}

void InternalCollide::CXImplicitImplicit(CXImplicitPrimitive* a, PlanarPrimitive* b, PairList& interpenetrations,
                                         PairList& phantoms, ContactList& contacts) {
  a->recomputeWorldTransforms();
  b->recomputeWorldTransforms();
  GJK_SimpleImplicit wrapper;
  wrapper.m_primitive = a;
  ContactPoint c;
  const float d = GJK_Planar(wrapper, *b, c);
  if (outcome(d, a, b, interpenetrations, phantoms)) contacts.push_back(details(a, b, c));
}

void InternalCollide::CXImplicitCXGeometric(CXImplicitPrimitive* a, GeometricPrimitive* b,
                                            PairList& interpenetrations, PairList& phantoms,
                                            ContactList& contacts) {
  if (!hasShape(b)) return;
  a->recomputeWorldTransforms();
  b->recomputeWorldTransforms();
  GJK_Implicit wa;
  wa.m_primitive = a;
  GJK_HillConvex wb = GJK_HillConvex::of(b);
  GJKCache local;
  ContactPoint c;
  // A sphere goes as its centre plus its radius: exact in a few steps, where
  // GJK over the curved surface creeps towards the distance.
  const float d = a->getSubType() == 0 ? GJKSphere(*static_cast<SphericalPrimitive*>(a), wb, c, &local)
                                       : GJKImplicit(wa, wb, c, &local);
  if (outcome(d, a, b, interpenetrations, phantoms)) contacts.push_back(details(a, b, c));
}

void InternalCollide::CXImplicitCXImplicit(CXImplicitPrimitive* a, CXImplicitPrimitive* b,
                                           PairList& interpenetrations, PairList& phantoms,
                                           ContactList& contacts) {
  a->recomputeWorldTransforms();
  b->recomputeWorldTransforms();
  if (a->getSubType() == 0 && b->getSubType() == 0) {
    const float rA = static_cast<SphericalPrimitive*>(a)->m_radius;
    const float rB = static_cast<SphericalPrimitive*>(b)->m_radius;
    const Vector3 cA = a->m_bodyToWorldTransform.getTranslation();
    const Vector3 cB = b->m_bodyToWorldTransform.getTranslation();
    const Vector3 v = cA - cB;
    const float length = v.length();
    Vector3 n(0.0f, 0.0f, 0.0f);
    if (length != 0.0f) n = v / length;
    const float d = length - (rA + rB);
    if (!outcome(d, a, b, interpenetrations, phantoms)) return;
    ContactPoint c;
    c.m_normal = n;
    c.m_distance = d;
    c.m_position = cB + n * (0.5f * d + rB);
    c.m_position.w = 1.0f;
    contacts.push_back(details(a, b, c));
    return;
  }
  GJK_Implicit wa;
  wa.m_primitive = a;
  GJK_Implicit wb;
  wb.m_primitive = b;
  GJKCache local;
  ContactPoint result;
  const float d = GJKImplicit(wa, wb, result, &local);
  if (!outcome(d, a, b, interpenetrations, phantoms)) return;
  ContactPoint c;
  c.m_normal = result.m_normal;
  c.m_position = result.m_position;
  c.m_distance = d;
  contacts.push_back(details(a, b, c));
}

}  // namespace Phys
