// Phys::HeightField: the abstract surface y = height(x, z) over the box from
// (0, 0, 0) to `m_size` in the field's own frame (m), implemented by the
// game's terrain. The collision code reaches it through a height-field
// primitive (height_field_primitive.h): segment casts read heights and
// normals, the mesh pair routines collide point batches or polygonise a
// region. The five operations keep this slot order, after the reference
// object's. Results and their meaning are the implementation's; the object
// is owned by the application and must outlive its primitives. Destruction
// tells dependants GOING_AWAY.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/collide/shapes/geometry.h"
#include "physics/dynamics/reference_object.h"
#include "physics/math/aabb.h"
#include "physics/math/vector3.h"

namespace Phys {

struct Segment;
struct SimpleHit;

class HeightField : public PhysObject {
 public:
  HeightField() : m_size(0.0f, 0.0f, 0.0f), m_resolution_x(0), m_resolution_z(0) {}
  HeightField(const Vector3& size, int32_t resolutionX, int32_t resolutionZ)
      : m_size(size), m_resolution_x(resolutionX), m_resolution_z(resolutionZ) {}
  ~HeightField() override;
  HeightField(const HeightField&) = delete;
  HeightField& operator=(const HeightField&) = delete;

  // Height (m) at (x, z) of the field's frame.
  virtual float getHeightAt(float x, float z) const = 0;
  // Height and unit normal at (x, z); whether there was ground.
  virtual bool getHeightAndNormalAt(float x, float z, float& height, Vector3& normal) const = 0;
  // Depth and normal for each of count points within tolerance (m); true ends
  // the batch early at a touching point.
  virtual bool collidePoints(const Vector3* points, int count, float tolerance, float* depths,
                             Vector3* normals) const = 0;
  // The field's triangles inside box (field frame), appended to the outputs.
  virtual void polygonizeRegion(const AABB& box, std::vector<TriangleIndices>& triangles,
                                std::vector<Vector3>& vertices) const = 0;
  // The heights of one row of samples.
  virtual void getRowHeights(int row, float* heights) const = 0;

  // Casts a segment given in the field's frame (queries/segment_test.cpp):
  // true on a hit, with only the hit's distance and normal written.
  bool intersectSegment(const Segment& segment, SimpleHit& hit) const;

  Vector3 m_size;          // m: the field occupies (0, 0, 0) to m_size
  int32_t m_resolution_x;  // samples along x, the implementation's use
  int32_t m_resolution_z;  // samples along z
};

}  // namespace Phys
