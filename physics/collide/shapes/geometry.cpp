// Phys::Geometry (see geometry.h).
#include "physics/collide/shapes/geometry.h"

namespace Phys {

namespace {

// A new array of oldCount + count elements holding the old ones, then the new
// ones; the old array is freed.
template <typename T>
T* grownCopy(T* old, int32_t oldCount, const T* added, unsigned int count) {
  T* grown = new T[static_cast<std::size_t>(oldCount) + count];
  for (int32_t i = 0; i < oldCount; ++i) grown[i] = old[i];
  for (unsigned int i = 0; i < count; ++i) grown[oldCount + static_cast<int32_t>(i)] = added[i];
  delete[] old;
  return grown;
}

}  // namespace

Geometry::Geometry()
    : m_vertex_count(0),
      m_vertices(nullptr),
      m_internal_vertex_array(1),
      m_triangle_count(0),
      m_triangles(nullptr),
      m_internal_triangle_array(1) {}

Geometry::~Geometry() {
  // Dependants (the bounding-volume registry) read the arrays while they
  // tear down what they built on them, so they hear of it before the free.
  notifyDependants(GOING_AWAY);
  if (m_internal_vertex_array != 0) delete[] m_vertices;
  if (m_internal_triangle_array != 0) delete[] m_triangles;
  m_vertices = nullptr;
  m_triangles = nullptr;
}

int Geometry::addVertices(const Vector3* vertices, unsigned int count) {
  if (m_internal_vertex_array == 0) return -1;
  if (count > 0 && vertices == nullptr) return -1;
  const int first = m_vertex_count;
  m_vertices = grownCopy(m_vertices, m_vertex_count, vertices, count);
  m_vertex_count += static_cast<int32_t>(count);
  return first;
}

int Geometry::addTriangles(const TriangleIndices* triangles, unsigned int count) {
  if (m_internal_triangle_array == 0) return -1;
  if (count > 0 && triangles == nullptr) return -1;
  // Every reader indexes the vertex array with these, so a triangle naming a
  // vertex that is not there is refused with its whole batch.
  for (unsigned int i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k)
      if (triangles[i].m_verts[k] >= m_vertex_count) return -1;
  const int first = m_triangle_count;
  m_triangles = grownCopy(m_triangles, m_triangle_count, triangles, count);
  m_triangle_count += static_cast<int32_t>(count);
  return first;
}

}  // namespace Phys
