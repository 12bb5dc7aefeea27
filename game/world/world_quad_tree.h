// CWorldQuadTree: the functor of the world's quadtree of subtiles
// (CQuadTree<CModelObject*, CWorldQuadTree>). Boxes are the objects'
// getBounds (world units); containment and quadrants look at x and z only,
// nodes being square, and containers are square boxes aligned to their own
// side. A culling walk lists the ids of the subtiles whose boxes are not
// wholly outside the engine's view frustum (its current local-to-clip
// matrix), in visiting order; containers never enter the list.
#pragma once

#include <cstdint>
#include <vector>

#include "game/world/quad_tree.h"

class CModelObject;

class CWorldQuadTree {
 public:
  CWorldQuadTree() = default;

  // b inside a in x and z (0.5 to spare); then a's box also takes in b's y range.
  bool IsContained(CModelObject* a, CModelObject* b);
  bool IsOverlapped(CModelObject* a, CModelObject* b);
  bool ResolveOverlap(CModelObject*, CModelObject*) { return true; }
  // The quadrant (0-3) of parent holding child's minimum corner.
  int WhichChild(CModelObject* parent, CModelObject* child);
  // A new square box covering both, aligned to its side.
  CModelObject* MakeContainer(CModelObject* a, CModelObject* b);
  bool IsIntersecting(CModelObject* obj);
  bool DoIt(CModelObject* obj);
  void DestroyData(CModelObject* obj);

  void reset() { viewList.clear(); }
  void allocViewList() { viewList.reserve(1024); }

  std::vector<int32_t> viewList;  // subtile ids of the last walk
};

using CWorldTree = CQuadTree<CModelObject*, CWorldQuadTree>;
