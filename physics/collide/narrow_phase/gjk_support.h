// Support wrappers: how each convex shape enters GJK (gjk.h). A wrapper is a
// plain record built on the stack for one pair test; it owns nothing. Each
// answers the shape's farthest point in a world direction
// (`getSupportingVertex`, any direction length) as a pointer that stays valid
// for the pair test, in the wrapper's own space (`toWorld` maps it to world
// space), and a reference point inside the shape where GJK starts.
//
// - GJK_Convex: scans all vertices of a mesh; body frame; the lowest index
//   wins a tie.
// - GJK_HillConvex: climbs the mesh's vertex connectivity from the vertex
//   where the last query ended (a whole scan without connectivity); points
//   into the geometry's own vertex array; body frame.
// - GJK_Triangle: three world points; the highest index wins a tie.
// - GJK_Implicit: asks the primitive (a sphere) for a world point and keeps it
//   in one of four slots; `freeSlot` picks a slot no retained simplex point
//   uses, so the points GJK reads back stay intact.
// - GJK_SimpleImplicit: one slot, for the plane test only.
// - GJK_Point: one world point (a sphere's centre).
// Every user refreshes the primitives' world transforms before building one.
#pragma once

#include <cstdint>

#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/math/vector3.h"

namespace Phys {

struct GJK_Convex {
  const Primitive* m_primitive = nullptr;
  const Vector3* m_vertices = nullptr;
  int32_t m_numVertices = 0;

  const Vector3* getSupportingVertex(const Vector3& direction, int) const {
    const Vector3 d = m_primitive->m_worldToBodyTransform.getRotatedDir(direction);
    const Vector3* best = nullptr;
    float bestDot = -3.4028235e38f;
    for (int32_t i = 0; i < m_numVertices; ++i) {
      const float dot = d.dot(m_vertices[i]);
      if (dot > bestDot || best == nullptr) {
        bestDot = dot;
        best = &m_vertices[i];
      }
    }
    return best;
  }
  Vector3 toWorld(const Vector3& p) const { return m_primitive->m_bodyToWorldTransform.getTransformedPos(p); }
  Vector3 referencePoint() const { return m_primitive->m_bodyToWorldTransform.getTranslation(); }
  int freeSlot(const Vector3* const*, int count) const { return count; }
};

struct GJK_HillConvex {
  const GeometricPrimitive* m_primitive = nullptr;
  uint16_t m_currentVertex = 0;
  const Vector3* m_vertices = nullptr;
  int32_t m_numVertices = 0;

  // A wrapper on the mesh's own vertices, climbing from its first triangle's
  // first vertex. The mesh must have vertices and triangles.
  static GJK_HillConvex of(const GeometricPrimitive* p) {
    GJK_HillConvex w;
    w.m_primitive = p;
    w.m_currentVertex = p->m_geometry->m_triangles[0].m_verts[0];
    w.m_vertices = p->m_geometry->m_vertices;
    w.m_numVertices = p->m_geometry->m_vertex_count;
    return w;
  }

  const Vector3* getSupportingVertex(const Vector3& direction, int) {
    const Vector3 d = m_primitive->m_worldToBodyTransform.getRotatedDir(direction);
    const Vector3* vertices = m_primitive->m_geometry->m_vertices;
    const Connectivity* links = m_primitive->m_connectivity;
    if (links == nullptr || links->size() < static_cast<std::size_t>(m_primitive->m_geometry->m_vertex_count)) {
      const int32_t n = m_primitive->m_geometry->m_vertex_count;
      int32_t best = 0;
      float bestDot = -3.4028235e38f;
      for (int32_t i = 0; i < n; ++i) {
        const float dot = d.dot(vertices[i]);
        if (dot > bestDot) {
          bestDot = dot;
          best = i;
        }
      }
      return &vertices[best];
    }
    // Selections rather than branches: which neighbour wins is as hard to
    // guess as the direction, and a strict "greater" keeps the first of equals.
    float best = d.dot(vertices[m_currentVertex]);
    uint16_t current = m_currentVertex;
    for (;;) {
      const uint16_t start = current;
      for (const uint16_t n : (*links)[start]) {
        const float dot = d.dot(vertices[n]);
        const bool better = dot > best;
        best = better ? dot : best;
        current = better ? n : current;
      }
      if (current == start) break;
    }
    m_currentVertex = current;
    return &vertices[current];
  }
  Vector3 toWorld(const Vector3& p) const { return m_primitive->m_bodyToWorldTransform.getTransformedPos(p); }
  Vector3 referencePoint() const { return m_primitive->m_bodyToWorldTransform.getTranslation(); }
  int freeSlot(const Vector3* const*, int count) const { return count; }
};

struct GJK_Triangle {
  const Vector3* m_vertices = nullptr;  // three world points

  const Vector3* getSupportingVertex(const Vector3& direction, int) const {
    int best = 2;
    float bestDot = direction.dot(m_vertices[2]);
    for (int i = 1; i >= 0; --i) {
      const float dot = direction.dot(m_vertices[i]);
      if (dot > bestDot) {
        bestDot = dot;
        best = i;
      }
    }
    return &m_vertices[best];
  }
  Vector3 toWorld(const Vector3& p) const { return p; }
  Vector3 referencePoint() const { return (m_vertices[0] + m_vertices[1] + m_vertices[2]) * 0.33333334f; }
  int freeSlot(const Vector3* const*, int count) const { return count; }
};

struct GJK_Implicit {
  const Primitive* m_primitive = nullptr;
  Vector3 m_support[4];

  const Vector3* getSupportingVertex(const Vector3& direction, int slot) {
    m_support[slot] = m_primitive->getSupportingVertex(direction);
    return &m_support[slot];
  }
  Vector3 toWorld(const Vector3& p) const { return p; }
  Vector3 referencePoint() const { return m_primitive->m_bodyToWorldTransform.getTranslation(); }
  // The lowest slot that none of the count retained points uses.
  int freeSlot(const Vector3* const* retained, int count) const {
    for (int s = 0; s < 4; ++s) {
      bool used = false;
      for (int i = 0; i < count; ++i) used = used || retained[i] == &m_support[s];
      if (!used) return s;
    }
    return count;
  }
};

struct GJK_SimpleImplicit {
  const Primitive* m_primitive = nullptr;
  Vector3 m_support[1];

  const Vector3* getSupportingVertex(const Vector3& direction, int) {
    m_support[0] = m_primitive->getSupportingVertex(direction);
    return &m_support[0];
  }
  Vector3 toWorld(const Vector3& p) const { return p; }
};

struct GJK_Point {
  Vector3 m_point;

  const Vector3* getSupportingVertex(const Vector3&, int) const { return &m_point; }
  Vector3 toWorld(const Vector3& p) const { return p; }
  Vector3 referencePoint() const { return m_point; }
  int freeSlot(const Vector3* const*, int count) const { return count; }
};

}  // namespace Phys
