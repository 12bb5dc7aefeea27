// Phys::Geometry and Phys::TriangleIndices: a shared store of vertices and
// triangles, the data behind every triangle-mesh primitive.
//
// A geometry is filled once by its owner (`addVertices`, `addTriangles`) and
// shared by every mesh primitive built on it and by the bounding-volume data
// the registry keeps for it (bv_data_registry.h). Vertices are in the mesh's
// own frame ("body" frame of the primitives), metres; a triangle's three
// 16-bit indices, counter-clockwise seen from outside, fix its outward normal
// (C - B) x (A - B), so at most 65,536 vertices are addressable. A new
// geometry is empty and owns both arrays; adding to an array it does not own
// returns -1 and changes nothing. Destruction first tells its dependants
// GOING_AWAY (the registry then frees the trees built on the arrays, while
// they are still readable), then frees the arrays it owns.
#pragma once

#include <cstdint>

#include "physics/dynamics/reference_object.h"
#include "physics/math/vector3.h"

namespace Phys {

struct TriangleIndices {
  uint16_t m_verts[3];
};

class Geometry : public PhysObject {
 public:
  Geometry();
  ~Geometry() override;
  Geometry(const Geometry&) = delete;
  Geometry& operator=(const Geometry&) = delete;

  // Appends count vertices; returns the index of the first added one, or -1
  // when the geometry does not own its vertex array.
  int addVertices(const Vector3* vertices, unsigned int count);
  // Appends count triangles; returns the index of the first added one, or -1
  // (nothing added) when the geometry does not own its triangle array or a
  // triangle names a vertex the geometry does not hold: add vertices first.
  int addTriangles(const TriangleIndices* triangles, unsigned int count);

  int32_t m_vertex_count;
  Vector3* m_vertices;              // m, the mesh's own frame
  uint8_t m_internal_vertex_array;  // 1: owned, may grow
  int32_t m_triangle_count;
  TriangleIndices* m_triangles;
  uint8_t m_internal_triangle_array;  // 1: owned, may grow
};

}  // namespace Phys
