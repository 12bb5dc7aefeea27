// The world quadtree: its shape after the loader's insertions, the culling
// walk under the engine's local-to-clip matrix, and the insertion steps on
// boxes placed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/frame/engine_state.h"
#include "game/world/subtile_model.h"
#include "rigs/game/world_rig.h"

namespace {

// Points the engine's local-to-clip at a matrix of the test's for the test's life.
class ClipMatrix {
 public:
  // clip = (x / 20000 + shiftX, y / 10000, z / 20000 - 0.7, 1): the whole 2 x 2 world inside when shiftX is -0.7.
  explicit ClipMatrix(float shiftX) : saved_(ovEngineLocalToClip) {
    std::memset(&m_, 0, sizeof m_);
    m_.M[0][0] = 1.0f / 20000.0f;
    m_.M[1][1] = 1.0f / 10000.0f;
    m_.M[2][2] = 1.0f / 20000.0f;
    m_.M[3][0] = shiftX;
    m_.M[3][2] = -0.7f;
    m_.M[3][3] = 1.0f;
    ovEngineLocalToClip = &m_;
  }
  ~ClipMatrix() { ovEngineLocalToClip = saved_; }
  ClipMatrix(const ClipMatrix&) = delete;
  ClipMatrix& operator=(const ClipMatrix&) = delete;

 private:
  _matrix4 m_;
  _matrix4* saved_;
};

std::vector<int32_t> walk(CWorldTree* root) {
  CWorldQuadTree q;
  q.allocViewList();
  q.reset();
  root->DoIt(q);
  return q.viewList;
}

// Checks every node below `node`; counts the subtiles met.
void checkNode(CWorldTree* node, std::map<int32_t, int>& seen) {
  CBoundingBox* b = node->m_Data->getBounds();
  if (auto* s = dynamic_cast<CSubtileModel*>(node->m_Data)) {
    ++seen[s->id];
  } else {
    const float side = b->maxX - b->minX;
    const float k = std::log2(side / 7168.0f);
    EXPECT_EQ(k, std::floor(k)) << "a container is 7168 x 2^k wide";
    EXPECT_EQ(b->maxZ - b->minZ, side) << "and square";
    EXPECT_EQ(std::fmod(b->minX, side), 0.0f) << "and aligned to its side";
    EXPECT_EQ(std::fmod(b->minZ, side), 0.0f);
  }
  for (CWorldTree* child : node->m_Children) {
    if (child == nullptr) continue;
    CBoundingBox* c = child->m_Data->getBounds();
    EXPECT_GE(c->minX, b->minX - 0.5f);
    EXPECT_GE(c->minZ, b->minZ - 0.5f);
    EXPECT_LE(c->maxX, b->maxX + 0.5f);
    EXPECT_LE(c->maxZ, b->maxZ + 0.5f);
    checkNode(child, seen);
  }
}

TEST(WorldQuadTree, TheLoadedTreeHoldsEverySubtileOnceInsideItsParents) {
  WorldRig rig(planeWorld());
  std::map<int32_t, int> seen;
  checkNode(rig.world->quadTree, seen);
  ASSERT_EQ(seen.size(), 64u);
  for (const auto& [id, times] : seen) EXPECT_EQ(times, 1) << id;
  EXPECT_EQ(seen.begin()->first, 0);
  EXPECT_EQ(seen.rbegin()->first, 63);
}

TEST(WorldQuadTree, TheWalkListsSubtilesInViewAndNoContainers) {
  WorldRig rig(planeWorld());
  {
    ClipMatrix all(-0.7f);
    const std::vector<int32_t> ids = walk(rig.world->quadTree);
    std::map<int32_t, int> seen;
    for (int32_t id : ids) ++seen[id];
    EXPECT_EQ(ids.size(), 64u);
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(seen.begin()->first, 0);
    EXPECT_EQ(seen.rbegin()->first, 63);
  }
  {
    ClipMatrix none(5.0f);
    EXPECT_TRUE(walk(rig.world->quadTree).empty());
  }
  {
    // x from 0 to 3000 in view: the first subtile column of each tile row.
    ClipMatrix part(0.85f);
    for (int32_t id : walk(rig.world->quadTree)) {
      EXPECT_EQ(rig.world->stmList[std::size_t(id)]->tx, 0) << id;
      EXPECT_EQ(rig.world->stmList[std::size_t(id)]->stX, 0) << id;
    }
    EXPECT_EQ(walk(rig.world->quadTree).size(), 8u);
  }
}

CModelObject* square(float x, float z, float side) {
  auto* o = new CBoundingModelObject();
  o->bBox.setBoundingBox(x, -10.0f, z, x + side, 10.0f, z + side);
  return o;
}

void expectBox(CModelObject* o, float x0, float z0, float x1, float z1) {
  const CBoundingBox* b = o->getBounds();
  EXPECT_EQ(b->minX, x0);
  EXPECT_EQ(b->minZ, z0);
  EXPECT_EQ(b->maxX, x1);
  EXPECT_EQ(b->maxZ, z1);
}

TEST(WorldQuadTree, InsertionMakesAlignedContainersAndRaisesALargerBox) {
  HeapGuard guard;
  CWorldQuadTree f;
  CModelObject* first = square(0, 0, 3584);
  CModelObject* second = square(7168, 0, 3584);
  auto* root = new CWorldTree(first);
  root->Add(second, f);
  expectBox(root->m_Data, 0, 0, 14336, 14336);
  EXPECT_EQ(root->m_Children[0]->m_Data, first);
  EXPECT_EQ(root->m_Children[1]->m_Data, second);
  CWorldTree* container = root;
  CModelObject* containerData = root->m_Data;

  // A box containing the root: the root takes it, the old tree hangs one level below.
  CModelObject* big = square(0, 0, 28672);
  root->Add(big, f);
  EXPECT_EQ(root, container);
  EXPECT_EQ(root->m_Data, big);
  ASSERT_NE(root->m_Children[0], nullptr);
  EXPECT_EQ(root->m_Children[0]->m_Data, containerData);
  EXPECT_EQ(root->m_Children[0]->m_Children[0]->m_Data, first);
  EXPECT_EQ(root->m_Children[0]->m_Children[1]->m_Data, second);

  // A quadrant already taken passes the newcomer down.
  CModelObject* third = square(3584, 3584, 3584);
  root->Add(third, f);
  CWorldTree* q0 = root->m_Children[0];
  EXPECT_EQ(q0->m_Data, containerData);
  CWorldTree* below = q0->m_Children[0];
  ASSERT_NE(below, nullptr);
  expectBox(below->m_Data, 0, 0, 7168, 7168);
  EXPECT_EQ(below->m_Children[0]->m_Data, first);
  EXPECT_EQ(below->m_Children[3]->m_Data, third);
  CWorldTree::DelTree(root, f);
}

// Counts the objects below `node` (itself included) and checks that each node's box holds its children's.
int holdsEverythingBelow(CWorldTree* node, std::map<CModelObject*, int>& seen) {
  ++seen[node->m_Data];
  const CBoundingBox* b = node->m_Data->getBounds();
  int count = 1;
  for (CWorldTree* child : node->m_Children) {
    if (child == nullptr) continue;
    const CBoundingBox* c = child->m_Data->getBounds();
    EXPECT_TRUE(c->minX >= b->minX - 0.5f && c->maxX <= b->maxX + 0.5f && c->minZ >= b->minZ - 0.5f &&
                c->maxZ <= b->maxZ + 0.5f);
    count += holdsEverythingBelow(child, seen);
  }
  return count;
}

// Boxes placed by hand that overlap without one holding the other share their minimum corner's
// quadrant in every container of both: each is kept once, under a box that holds it.
TEST(WorldQuadTree, OverlappingBoxesThatNoContainerPartsAreEachKeptOnce) {
  HeapGuard guard;
  CWorldQuadTree f;
  CModelObject* first = square(0, 0, 3584);
  CModelObject* second = square(1000, 1000, 3584);
  CModelObject* third = square(2000, 2000, 3584);
  auto* root = new CWorldTree(first);
  root->Add(second, f);
  expectBox(root->m_Data, 0, 0, 7168, 7168);
  EXPECT_EQ(root->m_Children[0]->m_Data, first);
  EXPECT_EQ(root->m_Children[1]->m_Data, second);
  root->Add(third, f);
  std::map<CModelObject*, int> seen;
  EXPECT_EQ(holdsEverythingBelow(root, seen), 5);  // the three boxes and two containers
  EXPECT_EQ(seen[first], 1);
  EXPECT_EQ(seen[second], 1);
  EXPECT_EQ(seen[third], 1);
  CWorldTree::DelTree(root, f);
}

TEST(WorldQuadTree, SetLocalReplacesTheObjectAndOverlapsNeedNoResolving) {
  HeapGuard guard;
  CWorldQuadTree f;
  CModelObject* first = square(0, 0, 3584);
  CModelObject* second = square(1000, 1000, 3584);
  // Overlapping boxes, neither inside the other: nothing to resolve, nothing changed.
  EXPECT_TRUE(f.ResolveOverlap(first, second));
  expectBox(first, 0, 0, 3584, 3584);
  expectBox(second, 1000, 1000, 4584, 4584);
  f.DestroyData(first);
  f.DestroyData(second);
  first = square(0, 0, 3584);
  second = square(7168, 0, 3584);
  auto* root = new CWorldTree(first);
  root->Add(second, f);
  CModelObject* container = root->m_Data;
  // A node's object replaced by hand: the subtree below it stays.
  CModelObject* replacement = square(0, 0, 14336);
  root->setLocal(replacement);
  EXPECT_EQ(root->m_Data, replacement);
  int children = 0;
  for (CWorldTree* child : root->m_Children) children += child != nullptr ? 1 : 0;
  EXPECT_EQ(children, 2);
  f.DestroyData(container);
  CWorldTree::DelTree(root, f);
}

}  // namespace
