// Phys::PairRoutines (see pair_routines.h). Each routine
// turns one candidate pair (A has the higher shape code) into contacts, an
// interpenetration or a phantom overlap through the outcome rule: a negative
// distance lists the pair; a distance in [0, tolerance) makes a contact
// unless a phantom is involved. Mesh pairs against meshes and planes keep
// persistent points in the pair's cache line (keys from ids), so a resting
// body gets several contacts from one distance query. Meshes are read in
// place (Geometry::m_vertices); a mesh without vertices or triangles yields
// nothing.
//
// The fast height-field routine (FastCXGeometricHeightField): a convex mesh
// on the terrain, one batched point query for all its vertices. Each vertex
// within the tolerance above the ground is a contact halfway between it and
// the ground, with the ground's normal; any vertex on or below the surface
// makes the pair one interpenetration. The scratch lists only grow, so steady
// state allocates nothing.
#include "physics/collide/narrow_phase/pair_routines.h"

#include <cmath>

#include "physics/collide/narrow_phase/gjk.h"
#include "physics/collide/narrow_phase/gjk_support.h"
#include "physics/collide/narrow_phase/validate_points.h"
#include "physics/collide/shapes/cx_implicit_primitive.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/height_field_primitive.h"
#include "physics/collide/shapes/planar_primitive.h"
#include "physics/collide/shapes/spherical_primitive.h"

namespace Phys {

namespace {

CollisionDetails details(Collidable* a, Collidable* b, const ContactPoint& c) {
  CollisionDetails d;
  d.m_objectA = a;
  d.m_objectB = b;
  d.m_contact = c;
  return d;
}

constexpr int kCacheLines = 128;

}  // namespace

PairRoutines::PairRoutines(float tolerance)
    : m_GJKCacheManager(kCacheLines), m_manifoldCacheManager(kCacheLines), m_tolerance(tolerance) {}

bool hasMeshShape(const GeometricPrimitive* p) {
  return p->m_geometry != nullptr && p->m_geometry->m_vertex_count > 0 && p->m_geometry->m_triangle_count > 0;
}

ManifoldCache* fetchManifoldLine(CacheManager<int64_t, ManifoldCache>& manager, Collidable* a, Collidable* b,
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

void listOverlap(Collidable* a, Collidable* b, std::vector<CollidablePair>& interpenetrations,
                 std::vector<CollidablePair>& phantoms) {
  const bool phantom = a->m_isPhantom != 0 || b->m_isPhantom != 0;
  (phantom ? phantoms : interpenetrations).push_back(CollidablePair{a, b});
}

bool PairRoutines::outcome(float d, Collidable* a, Collidable* b, Pairs& interpenetrations, Pairs& phantoms) const {
  if (d < 0.0f) {
    listOverlap(a, b, interpenetrations, phantoms);
    return false;
  }
  return d < m_tolerance && a->m_isPhantom == 0 && b->m_isPhantom == 0;
}

void PairRoutines::ImplicitGeometric(PlanarPrimitive* a, GeometricPrimitive* b, Pairs& interpenetrations,
                                     Pairs& phantoms, Contacts& contacts) {
  if (!hasMeshShape(b)) return;
  a->recomputeWorldTransforms();
  b->recomputeWorldTransforms();
  GJK_Convex wrapper;
  wrapper.m_primitive = b;
  wrapper.m_vertices = b->m_geometry->m_vertices;
  wrapper.m_numVertices = b->m_geometry->m_vertex_count;
  ContactPoint c;
  const float d = GJK_Planar(wrapper, *a, c);
  if (!outcome(d, a, b, interpenetrations, phantoms)) return;
  ManifoldCache* line = fetchManifoldLine(m_manifoldCacheManager, a, b, m_tolerance);
  c.m_normal = -c.m_normal;  // from the mesh towards the plane
  contacts.push_back(details(a, b, c));
  ValidatePoints_Planar(wrapper, *a, line->m_points, contacts, m_tolerance);
}

void PairRoutines::CXGeometricImplicit(GeometricPrimitive* a, PlanarPrimitive* b, Pairs& interpenetrations,
                                       Pairs& phantoms, Contacts& contacts) {
  if (!hasMeshShape(a)) return;
  a->recomputeWorldTransforms();
  b->recomputeWorldTransforms();
  GJK_HillConvex wrapper = GJK_HillConvex::of(a);
  ContactPoint c;
  const float d = GJK_Planar(wrapper, *b, c);
  if (!outcome(d, a, b, interpenetrations, phantoms)) return;
  ManifoldCache* line = fetchManifoldLine(m_manifoldCacheManager, a, b, m_tolerance);
  if (PairMemo::Entry* memo = m_memo.entry) {
    // The distance query above was the same: only the line can differ.
    if (m_memo.same && memo->fetched && PairMemo::sameLine(memo->manifoldBefore, *line)) {
      *line = memo->manifoldAfter;
      PairMemo::replay(*memo, interpenetrations, phantoms, contacts);
      m_memo.replayed = true;
      return;
    }
    memo->manifoldBefore = *line;
    m_memo.fetched = true;
  }
  contacts.push_back(details(a, b, c));
  ValidatePoints_Planar(wrapper, *b, line->m_points, contacts, m_tolerance);
  if (m_memo.entry != nullptr) m_memo.entry->manifoldAfter = *line;
}

void PairRoutines::CXGeometricCXGeometric(GeometricPrimitive* a, GeometricPrimitive* b, Pairs& interpenetrations,
                                          Pairs& phantoms, Contacts& contacts) {
  if (!hasMeshShape(a) || !hasMeshShape(b)) return;
  a->recomputeWorldTransforms();
  b->recomputeWorldTransforms();
  GJK_HillConvex wa = GJK_HillConvex::of(a);
  GJK_HillConvex wb = GJK_HillConvex::of(b);
  bool hit = false;
  GJKCache* line = m_GJKCacheManager.fetch(hit, CollidablePair{a, b}.getKey());
  if (!hit) line->m_points.clear();
  PairMemo::Entry* memo = m_memo.entry;
  if (memo != nullptr) {
    // GJK starts from an empty simplex: of the line it reads only the points.
    if (m_memo.same && memo->fetched && PairMemo::samePoints(memo->gjkBefore.m_points, line->m_points)) {
      *line = memo->gjkAfter;
      PairMemo::replay(*memo, interpenetrations, phantoms, contacts);
      m_memo.replayed = true;
      return;
    }
    memo->gjkBefore.m_points = line->m_points;
    m_memo.fetched = true;
  }
  line->m_count = 0;
  ContactPoint c;
  const float d = GJK(wa, wb, c, line);
  if (outcome(d, a, b, interpenetrations, phantoms)) {
    contacts.push_back(details(a, b, c));
    ValidatePoints(wa, wb, *line, contacts, m_tolerance);
  }
  if (memo != nullptr) memo->gjkAfter = *line;
}

void PairRoutines::CXImplicitImplicit(CXImplicitPrimitive* a, PlanarPrimitive* b, Pairs& interpenetrations,
                                      Pairs& phantoms, Contacts& contacts) {
  a->recomputeWorldTransforms();
  b->recomputeWorldTransforms();
  GJK_SimpleImplicit wrapper;
  wrapper.m_primitive = a;
  ContactPoint c;
  const float d = GJK_Planar(wrapper, *b, c);
  if (outcome(d, a, b, interpenetrations, phantoms)) contacts.push_back(details(a, b, c));
}

void PairRoutines::CXImplicitCXGeometric(CXImplicitPrimitive* a, GeometricPrimitive* b, Pairs& interpenetrations,
                                         Pairs& phantoms, Contacts& contacts) {
  if (!hasMeshShape(b)) return;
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

void PairRoutines::CXImplicitCXImplicit(CXImplicitPrimitive* a, CXImplicitPrimitive* b, Pairs& interpenetrations,
                                        Pairs& phantoms, Contacts& contacts) {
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

void PairRoutines::FastCXGeometricHeightField(GeometricPrimitive* a, HeightFieldPrimitive* b, Pairs& interpenetrations,
                                              Pairs& phantoms, Contacts& contacts) {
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
