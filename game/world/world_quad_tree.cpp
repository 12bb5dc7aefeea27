/*
 * Gives the world's quadtree its decisions, working from the bounding boxes of the objects in it:
 * what fits inside what, which quadrant a child belongs to and what new box can hold two objects.
 * A walk tests objects against the frustum and appends the ids of subtiles to viewList. Nothing
 * here empties that list, so reset has to come before a new walk or the earlier ids stay in it.
 */
#include "game/world/world_quad_tree.h"

#include <algorithm>

#include "engine/geometry/view_matrices.h"
#include "game/model/model_object.h"
#include "game/world/subtile_model.h"

namespace {
constexpr float kSlack = 0.5f;
// A container's side doubles at most this often: boxes of any finite place fit long before.
constexpr int kMaxDoublings = 64;
}  // namespace

bool CWorldQuadTree::IsContained(CModelObject* a, CModelObject* b) {
  CBoundingBox* outer = a->getBounds();
  CBoundingBox* inner = b->getBounds();
  if (!inner->isContainedXZ(outer)) return false;
  // x and z keep their values; only the height grows, because the test above ignores y and the
  // outer box must still enclose what it holds.
  outer->setBoundingBox(outer->minX, std::min(outer->minY, inner->minY), outer->minZ, outer->maxX,
                        std::max(outer->maxY, inner->maxY), outer->maxZ);
  return true;
}

bool CWorldQuadTree::IsOverlapped(CModelObject* a, CModelObject* b) {
  return a->getBounds()->intersects(b->getBounds());
}

int CWorldQuadTree::WhichChild(CModelObject* parent, CModelObject* child) {
  const CBoundingBox* p = parent->getBounds();
  const CBoundingBox* c = child->getBounds();
  const float half = (p->maxX - p->minX) / 2.0f;  // nodes are square: the x width serves both axes
  int q = 0;
  // The slack moves a corner just short of the middle to the far side: in a parent 100 wide, an
  // offset of 49.6 sets the bit and 49.5 does not.
  if ((c->minX - p->minX) + kSlack > half) q |= 1;
  if ((c->minZ - p->minZ) + kSlack > half) q |= 2;
  return q;
}

CModelObject* CWorldQuadTree::MakeContainer(CModelObject* a, CModelObject* b) {
  const CBoundingBox* ba = a->getBounds();
  const CBoundingBox* bb = b->getBounds();
  const float wa = ba->maxX - ba->minX;  // each box taken as square
  const float wb = bb->maxX - bb->minX;
  float side = 2.0f * std::max(wa, wb);
  float x0 = 0.0f, z0 = 0.0f;
  // Snapping to a multiple of the side can leave a box sticking out, so the side doubles until
  // both fit. Along x, boxes 100 wide at 100 and 300 start with side 200 and origin 0, reaching
  // 200.5; side 400 reaches 400.5 and holds both.
  for (int i = 0; i < kMaxDoublings; ++i) {
    const float mx = std::min(ba->minX, bb->minX);
    const float mz = std::min(ba->minZ, bb->minZ);
    x0 = static_cast<float>(static_cast<int64_t>((mx + kSlack) / side)) * side;
    z0 = static_cast<float>(static_cast<int64_t>((mz + kSlack) / side)) * side;
    const float reachX = x0 + side + kSlack, reachZ = z0 + side + kSlack;
    if (ba->minX + wa <= reachX && bb->minX + wb <= reachX && ba->minZ + wa <= reachZ && bb->minZ + wb <= reachZ) break;
    side *= 2.0f;
  }
  auto* container = new CBoundingModelObject();
  container->bBox.setBoundingBox(x0, std::min(ba->minY, bb->minY), z0, x0 + side, std::max(ba->maxY, bb->maxY),
                                 z0 + side);
  return container;
}

bool CWorldQuadTree::IsIntersecting(CModelObject* obj) {
  return (ovEngineBBoxOutsideFrustum(obj->getBounds()->b) & 0x3Fu) == 0;
}

bool CWorldQuadTree::DoIt(CModelObject* obj) {
  if (auto* subtile = dynamic_cast<CSubtileModel*>(obj)) viewList.push_back(subtile->id);
  return true;
}

void CWorldQuadTree::DestroyData(CModelObject* obj) { delete obj; }
