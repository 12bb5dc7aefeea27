/*
 * Checks the starting state of model objects, how a dynamic object gets its bounding box, and how
 * the singletons behave when deleted. The box is found in steps: a description id leads to a
 * CObjectDescription, its first geometry id leads to a CGeometry, and the box in that geometry's
 * block is adopted. The fixture fills both stores with one working chain and two broken ones, so a
 * break at either step can be tried.
 */
#include "game/model/model_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "engine/geometry/geo_block.h"
#include "game/model/geometry.h"
#include "game/model/intersection.h"
#include "game/model/resource_storage.h"
#include "game/model/timer.h"
#include "rigs/heap_guard.h"
#include "tools/qmbuild/geo_writer.h"

namespace {

// Supplies an empty doAction so that a dynamic object can be made without any game behaviour.
class Mover : public CDynamicObject {
 public:
  Mover() = default;
  explicit Mover(int id) : CDynamicObject(id) {}
  void doAction(const CPacket&, float) override {}
};

// A cube of half-size 10 in the geometry store, and descriptions that name it or not.
class ModelObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(geoWriteBlock(geoCubeMesh(10), GeoBlockKind::kPlain, bytes, &error)) << error;
    block_ = x_fn_malloc(static_cast<int>(bytes.size()), "", 0);
    std::memcpy(block_, bytes.data(), bytes.size());
    auto& geometries = CResourceStorage<CGeometry>::instance;
    auto& descriptions = CResourceStorage<CObjectDescription>::instance;
    const int32_t cube = geometries.add(new CGeometry(block_));
    auto* withCube = new CObjectDescription();
    // The list names the cube twice, although one entry is enough for the box.
    withCube->geometryIdList = {cube, cube};
    withCube->numUniqueGeometry = 1;
    // The tests use the descriptions by number, so the order in which they are added here matters.
    descriptions.add(withCube);                  // 0: the cube
    descriptions.add(new CObjectDescription());  // 1: no geometry
    auto* lost = new CObjectDescription();
    lost->geometryIdList = {77};
    descriptions.add(lost);  // 2: a geometry outside the store
  }
  void TearDown() override {
    // The stored objects go first and the block last, since the geometry was built on that memory.
    // The lists are cleared so that ids start from 0 again in the next test.
    for (auto* g : CResourceStorage<CGeometry>::instance.data) delete g;
    for (auto* d : CResourceStorage<CObjectDescription>::instance.data) delete d;
    CResourceStorage<CGeometry>::instance.data.clear();
    CResourceStorage<CObjectDescription>::instance.data.clear();
    x_free(block_);
  }
  void* block_ = nullptr;
};

TEST_F(ModelObjectTest, NewObjectsStartAtRestWithoutADescription) {
  Mover m;
  EXPECT_EQ(m.descriptionId, -1);
  EXPECT_EQ(m.position.x, 0.0f);
  // S = 1 with a zero axis is the identity rotation.
  EXPECT_EQ(m.qOrientation.S, 1.0f);
  EXPECT_EQ(m.qOrientation.Axis.y, 0.0f);
  EXPECT_EQ(m.linearVelocity.z, 0.0f);
  EXPECT_EQ(m.angularAcceleration.x, 0.0f);
  EXPECT_EQ(m.getBounds(), &m.bBox);
  EXPECT_EQ(m.bBox.bboxValid, 0);
  CModelObject plain;
  // A plain model object has no box to offer, so callers of getBounds must expect null.
  EXPECT_EQ(plain.getBounds(), nullptr);
}

TEST_F(ModelObjectTest, TheBoxComesFromTheFirstGeometryOfTheDescription) {
  struct Case {
    int description;
    bool boxed;
  } const cases[] = {{0, true}, {1, false}, {2, false}, {-1, false}, {5, false}};
  // Ids -1 and 5 have no description at all, 1 has one without geometry and 2 names a geometry
  // that does not exist. All four leave the box invalid but still keep the id they were given.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    Mover m(c.description);
    EXPECT_EQ(m.descriptionId, c.description);
    EXPECT_EQ(m.bBox.bboxValid, c.boxed ? 1 : 0);
    if (c.boxed) {
      // The pointer itself must match: the object works on the box inside the block, not on a
      // copy, so the block has to outlive it.
      EXPECT_EQ(m.bBox.b, reinterpret_cast<const _bbox*>(ovEngineGetGeoBoundingBox(block_)));
      EXPECT_EQ(m.bBox.allocBbox, 0) << "the engine's box is adopted, not owned";
      EXPECT_FLOAT_EQ(m.bBox.minX, -10.0f);
      EXPECT_FLOAT_EQ(m.bBox.maxY, 10.0f);
    }
  }
  Mover later;
  later.setBoundingBox(0);
  EXPECT_EQ(later.descriptionId, -1) << "the id is not stored";
  EXPECT_FLOAT_EQ(later.bBox.maxZ, 10.0f);
}

TEST(ModelSingletons, TimerAndIntersectionClearTheirPointers) {
  HeapGuard guard;
  CTimer* t = CTimer::getTimerPtr();
  EXPECT_EQ(CTimer::getTimerPtr(), t);
  // Deleting the instance must also reset the static pointer. Otherwise the next getTimerPtr call
  // would return freed memory.
  delete t;
  EXPECT_EQ(CTimer::timerPtr, nullptr);
  CIntersection* i = CIntersection::getIntersectionPtr();
  EXPECT_TRUE(i->m_raycaster.m_rigid_bodies.empty());
  delete i;
  EXPECT_EQ(CIntersection::intersectionPtr, nullptr);
}

// A system of objects (the particle systems' base): its sub-objects and
// connections are the caller's, and the base's per-frame Update leaves them
// and the system as they are.
TEST_F(ModelObjectTest, AnObjectSystemsBaseUpdateChangesNothing) {
  struct IdleSystem : CObjectSystem {
    void doAction(const CPacket&, float) override {}
  } system;
  EXPECT_TRUE(system.objects.empty());
  EXPECT_TRUE(system.connections.empty());
  Mover a;
  Mover b;
  system.objects = {&a, &b};
  system.linearVelocity.x = 2.0f;
  // The call goes through the base type with a nonzero velocity and time, so a base that moved the
  // system or touched its lists would show.
  static_cast<CObjectSystem&>(system).Update(0.5f);
  EXPECT_EQ(system.objects, (std::vector<CDynamicObject*>{&a, &b}));
  EXPECT_EQ(system.linearVelocity.x, 2.0f);
  EXPECT_TRUE(system.connections.empty());
}

}  // namespace
