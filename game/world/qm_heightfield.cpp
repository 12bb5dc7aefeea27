/*
 * Answers the physics engine's terrain queries by scaling x and z to world units, asking the world
 * model and converting the height it returns. The world model is looked up by id on each query and
 * no pointer to it is kept, so a failed lookup means flat ground rather than a stale object.
 * Single points and point batches share groundAt, while row reads skip the height conversion.
 */
#include "game/world/qm_heightfield.h"

#include <algorithm>
#include <cfloat>

#include "game/model/game_math.h"
#include "game/model/model.h"
#include "game/world/world_file.h"
#include "game/world/world_model.h"

namespace {
constexpr float kWorldPerPhysics = 100.0f;
constexpr float kGroundRaise = 14000.0f;  // world units added so the field's heights are positive
// World height 600 becomes 0.01 x 14600 = 146; a height below -14000 would come out negative.
float toPhysicsHeight(float h) { return 0.01f * (kGroundRaise + h); }
}  // namespace

CQMHeightfield::CQMHeightfield(int id, const Phys::Vector3& size, int resolutionX, int resolutionZ)
    : Phys::HeightField(size, resolutionX, resolutionZ), worldId(id) {}

CWorldModel* CQMHeightfield::world() const {
  CModel* model = CModel::modelPtr;
  return model != nullptr ? dynamic_cast<CWorldModel*>(model->getObject(worldId)) : nullptr;
}

float CQMHeightfield::getHeightAt(float x, float z) const {
  CWorldModel* w = world();
  return toPhysicsHeight(w != nullptr ? w->getHeightAt(kWorldPerPhysics * x, kWorldPerPhysics * z) : 0.0f);
}

bool CQMHeightfield::groundAt(float x, float z, float& height, Phys::Vector3& normal) const {
  CWorldModel* w = world();
  // n starts from the caller's normal, w included, so that without a world model the copy back
  // leaves that normal unchanged.
  qmVector3d n;
  n.x = normal.x;
  n.y = normal.y;
  n.z = normal.z;
  n.pad = normal.w;
  float h = 0.0f;
  const bool found = w != nullptr && w->getHeightAndNormalAt(kWorldPerPhysics * x, kWorldPerPhysics * z, h, n) != 0;
  normal.x = n.x;
  normal.y = n.y;
  normal.z = n.z;
  normal.w = n.pad;
  height = toPhysicsHeight(h);
  return found;
}

bool CQMHeightfield::getHeightAndNormalAt(float x, float z, float& height, Phys::Vector3& normal) const {
  return groundAt(x, z, height, normal);
}

bool CQMHeightfield::collidePoints(const Phys::Vector3* points, int count, float tolerance, float* depths,
                                   Phys::Vector3* normals) const {
  for (int i = 0; i < count; ++i) {
    float h = 0.0f;
    // The result is not checked: without a world model h is 140 and the point is still tested,
    // against flat ground.
    groundAt(points[i].x, points[i].z, h, normals[i]);
    const float d = h - points[i].y;
    if (d < tolerance && d <= 0.0f) return true;
    depths[i] = d < tolerance ? d : FLT_MAX;
  }
  return false;
}

void CQMHeightfield::getRowHeights(int row, float* heights) const {
  if (CWorldModel* w = world()) {
    w->getRowHeights(row, heights);
  } else {
    std::fill(heights, heights + world_file::kPointsPerWorld, 0.0f);
  }
}
