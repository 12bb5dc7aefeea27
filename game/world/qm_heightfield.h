// CQMHeightfield: the terrain as the physics engine's height field. Every
// query goes to the world model (the model's object `worldId`) in world
// units: physics x and z times 100 are world x and z, and a world height h
// is the physics height 0.01 x (14000 + h), raising the ground so its heights
// are positive; the race places the field 140 down so that physics y is
// world y / 100. Off the terrain, or without a world model, the world height
// is 0.0 (physics 140.0). The field is owned by whoever made it and must
// outlive the body that carries it.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/collide/shapes/height_field.h"

class CWorldModel;

class CQMHeightfield : public Phys::HeightField {
 public:
  CQMHeightfield(int worldId, const Phys::Vector3& size, int resolutionX, int resolutionZ);

  float getHeightAt(float x, float z) const override;
  // The world model's normal is written straight into `normal`; the height is converted either way.
  bool getHeightAndNormalAt(float x, float z, float& height, Phys::Vector3& normal) const override;
  // Per point: d = ground height - y. True at once for the first point with
  // d <= 0 inside the tolerance, its depth and the later ones unwritten;
  // else depth d for 0 < d < tolerance, the largest float otherwise.
  bool collidePoints(const Phys::Vector3* points, int count, float tolerance, float* depths,
                     Phys::Vector3* normals) const override;
  // Leaves both lists as they are: the terrain is met through collidePoints.
  void polygonizeRegion(const Phys::AABB&, std::vector<Phys::TriangleIndices>&,
                        std::vector<Phys::Vector3>&) const override {}
  // The world model's row, world units, not offset.
  void getRowHeights(int row, float* heights) const override;

  int32_t worldId;

 private:
  CWorldModel* world() const;
  // The world's height and normal under physics (x, z), the height converted.
  bool groundAt(float x, float z, float& height, Phys::Vector3& normal) const;
};
