/*
 * Checks how collision data derived from a geometry (14-DOP tree, OBB tree, OBB and vertex
 * connectivity) is shared and freed. A build call creates a structure without holding it, each
 * successful get...Ref() adds a reference, and the last release frees the structure; the entry
 * goes once nothing in it is held. The registry is a singleton that outlives the tests, so each
 * test has to give back what it took. It also enters itself among the geometry's dependants, to
 * hear when the geometry is destroyed.
 */
#include "physics/collide/volumes/bv_data_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/base/heap.h"
#include "rigs/heap_guard.h"
#include "rigs/physics/mesh_builders.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"

namespace {

using Phys::BVDataRegistry;
using Phys::Geometry;
using Phys::Vector3;

// Counts how often the registry stands in the geometry's list of dependants, so a second
// registration would show up as 2.
int registrations(const Geometry& g) {
  int n = 0;
  for (const auto& r : g.m_dependants)
    if (r.dependant == &BVDataRegistry::getInstance()) ++n;
  return n;
}

TEST(PhysBVDataRegistry, TwoHoldersShareOneTree) {
  HeapGuard guard;  // every structure and entry is freed again
  BVDataRegistry& registry = BVDataRegistry::getInstance();
  auto soup = phys_test::makeSoup(20, 1u);
  registry.buildKDOPTree(soup.get());
  Phys::KDOPTree* first = registry.getKDOPTreeRef(soup.get());
  registry.buildKDOPTree(soup.get());  // already built: nothing new
  Phys::KDOPTree* second = registry.getKDOPTreeRef(soup.get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // The two gets count, the two builds do not.
  EXPECT_EQ(registry.find(soup.get())->m_kdopRefs, 2u);

  // One reference is left after this, so the same tree must still be there.
  registry.releaseKDOPTreeRef(soup.get());
  ASSERT_NE(registry.find(soup.get()), nullptr);
  EXPECT_EQ(registry.find(soup.get())->m_kdopTree, first);
  registry.releaseKDOPTreeRef(soup.get());
  EXPECT_EQ(registry.find(soup.get()), nullptr);  // freed, entry dropped

  // A get before any build takes nothing; a release without an entry does nothing.
  EXPECT_EQ(registry.getOBBRef(soup.get()), nullptr);
  registry.releaseOBBRef(soup.get());
  EXPECT_EQ(registry.find(soup.get()), nullptr);
}

TEST(PhysBVDataRegistry, RegistersOncePerGeometry) {
  HeapGuard guard;  // every structure and entry is freed again
  BVDataRegistry& registry = BVDataRegistry::getInstance();
  auto soup = phys_test::makeSoup(10, 2u);
  registry.buildKDOPTree(soup.get());
  registry.buildOBBTree(soup.get());
  registry.buildOBB(soup.get());
  registry.buildConnectivity(soup.get());
  // Four builds of different kinds share one entry, and with it one registration.
  EXPECT_EQ(registrations(*soup), 1);
  // A build alone holds nothing, so each structure is taken once here to pair with its release
  // below.
  EXPECT_NE(registry.getOBBTreeRef(soup.get()), nullptr);
  EXPECT_NE(registry.getOBBRef(soup.get()), nullptr);
  EXPECT_NE(registry.getConnectivityRef(soup.get()), nullptr);
  EXPECT_NE(registry.getKDOPTreeRef(soup.get()), nullptr);
  registry.releaseOBBTreeRef(soup.get());
  registry.releaseOBBRef(soup.get());
  registry.releaseConnectivityRef(soup.get());
  EXPECT_NE(registry.find(soup.get()), nullptr);  // the tree is still held
  registry.releaseKDOPTreeRef(soup.get());
  EXPECT_EQ(registry.find(soup.get()), nullptr);
}

TEST(PhysBVDataRegistry, AGeometryDestroyedWhileHeldFreesItsData) {
  HeapGuard guard;  // every structure and entry is freed again
  BVDataRegistry& registry = BVDataRegistry::getInstance();
  auto soup = phys_test::makeSoup(30, 3u);
  // After the reset this pointer serves as a lookup key and must not be dereferenced.
  const Geometry* key = soup.get();
  registry.buildKDOPTree(key);
  ASSERT_NE(registry.getKDOPTreeRef(key), nullptr);
  soup.reset();  // the registry hears of it before the arrays go
  const BVDataRegistry::BVData* entry = registry.find(key);
  ASSERT_NE(entry, nullptr);
  // The tree refers to the geometry's triangles and goes with them, but the count of 1 stays, so
  // that the holder's later release still finds an entry to settle.
  EXPECT_EQ(entry->m_kdopTree, nullptr);
  EXPECT_EQ(entry->m_kdopRefs, 1u);
  registry.releaseKDOPTreeRef(key);
  EXPECT_EQ(registry.find(key), nullptr);

  // Built but never held: the entry goes with the geometry.
  auto other = phys_test::makeSoup(5, 4u);
  const Geometry* otherKey = other.get();
  registry.buildOBB(otherKey);
  other.reset();
  EXPECT_EQ(registry.find(otherKey), nullptr);
}

TEST(PhysBVDataRegistry, ConnectivityListsNeighboursOnce) {
  HeapGuard guard;  // every structure and entry is freed again
  BVDataRegistry& registry = BVDataRegistry::getInstance();
  Geometry g;
  phys_test::addMesh(g, {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0)}, {{{0, 1, 2}}});
  registry.buildConnectivity(&g);
  const Phys::Connectivity* c = registry.getConnectivityRef(&g);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->size(), 4u);
  // For the triangle (0, 1, 2) each corner lists the corner before it and then the one after it:
  // vertex 0 gets 2, then 1.
  EXPECT_EQ((*c)[0], (std::vector<uint16_t>{2, 1}));
  EXPECT_EQ((*c)[1], (std::vector<uint16_t>{0, 2}));
  EXPECT_EQ((*c)[2], (std::vector<uint16_t>{1, 0}));
  // Vertex 3 is in no triangle, yet it has its own empty list, so the result can be indexed by any
  // vertex number.
  EXPECT_TRUE((*c)[3].empty());
  registry.releaseConnectivityRef(&g);

  // A second triangle on the edge 1-2 adds no repeats to 1 and 2.
  Geometry quad;
  phys_test::addMesh(quad, {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0)},
                     {{{0, 1, 2}}, {{2, 1, 3}}});
  registry.buildConnectivity(&quad);
  c = registry.getConnectivityRef(&quad);
  ASSERT_NE(c, nullptr);
  // In (2, 1, 3) vertex 1 has the neighbours 2 and 3. It already lists 2, so just 3 is appended;
  // vertex 2 likewise gains 3 alone.
  EXPECT_EQ((*c)[1], (std::vector<uint16_t>{0, 2, 3}));
  EXPECT_EQ((*c)[2], (std::vector<uint16_t>{1, 0, 3}));
  registry.releaseConnectivityRef(&quad);
}

// Records, when its geometry goes, whether the geometry's arrays were still there.
class ArrayWitness : public Phys::ReferenceObject {
 public:
  // Runs from within the geometry's destruction. The id is hashed from the vertices, so it comes
  // out right just while they are still readable. The witness then takes itself off the geometry's
  // list.
  int onNotify(Phys::ReferenceObject* object, int, Message) override {
    const auto* g = static_cast<const Geometry*>(object);
    blocksAtNotify = heapUsedBlockCount(x_HeapState());
    idAtNotify = Phys::getGeometryID(g);
    object->removeAllDependancy(this);
    return 0;
  }
  // No heap count is negative, so a witness that was never notified fails the comparison.
  int blocksAtNotify = -1;
  uint32_t idAtNotify = 0;
};

TEST(PhysBVDataRegistry, DependantsHearOfAGeometryBeforeItsArraysGo) {
  auto* soup = new Geometry;
  phys_test::addMesh(*soup, {Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)}, {{{0, 1, 2}}});
  ArrayWitness witness;
  // Entered into the list by hand, without going through the registry.
  soup->m_dependants.emplace_back(0, &witness);
  const uint32_t id = Phys::getGeometryID(soup);
  // Taken right before the delete: had either array been freed ahead of the notification, the
  // witness would have seen a lower count.
  const int blocks = heapUsedBlockCount(x_HeapState());
  delete soup;
  EXPECT_EQ(witness.blocksAtNotify, blocks);  // both arrays still allocated
  EXPECT_EQ(witness.idAtNotify, id);
}

// A vertex list and the exact id expected for it; a change to the hash or to the bytes it reads
// breaks these values.
struct IdCase {
  const char* name;
  std::vector<Vector3> vertices;
  uint32_t id;
};

TEST(PhysBVDataRegistry, GeometryIdHashesTheVertexBytes) {
  // The same x, y and z as the second row with a different w, so both rows must give the same id.
  Vector3 withW(1, 0, 0);
  withW.w = 7.5f;
  const IdCase cases[] = {
      {"no vertices", {}, 0u},
      {"(1, 0, 0)", {Vector3(1, 0, 0)}, 42854131u},
      {"(-1, 0, 0)", {Vector3(-1, 0, 0)}, 52320704u},
      {"(1, 2, 3)", {Vector3(1, 2, 3)}, 18755244u},
      {"a triangle", {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}, 44748357u},
      {"w is ignored", {withW}, 42854131u},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.name);
    Geometry g;
    // For the empty row data() may be null, with a count of 0.
    g.addVertices(c.vertices.data(), static_cast<unsigned int>(c.vertices.size()));
    EXPECT_EQ(Phys::getGeometryID(&g), c.id);
  }
}

TEST(PhysBVDataRegistry, ACloneOfAFixedSoupSharesItsTree) {
  HeapGuard guard;  // every structure and entry is freed again
  BVDataRegistry& registry = BVDataRegistry::getInstance();
  auto soup = phys_test::makeSoup(60, 5u);
  {
    // The inner scope destroys both bodies before the last check, while the soup, which the
    // blueprint refers to by plain pointer, outlives them.
    Phys::RigidBody body;
    Phys::GeometricPrimitiveBlueprint bp;
    bp.m_geometry = soup.get();  // mass 0: a fixed body
    auto* mesh = static_cast<Phys::GeometricPrimitive*>(body.addPrimitive(bp));
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(body.isFixed());
    // Makes the shape fetch its tree from the registry, which accounts for the single reference
    // below.
    mesh->precomputeCDinfo(0.1f);
    ASSERT_NE(mesh->m_KDOPTree, nullptr);
    EXPECT_EQ(registry.find(soup.get())->m_kdopRefs, 1u);

    std::unique_ptr<Phys::RigidBody> copy(body.clone());
    ASSERT_EQ(copy->m_primitives.size(), 1u);
    // The copy points at the very same tree and holds a reference of its own, so either body may
    // be destroyed first.
    EXPECT_EQ(static_cast<Phys::GeometricPrimitive*>(copy->m_primitives[0])->m_KDOPTree, mesh->m_KDOPTree);
    EXPECT_EQ(registry.find(soup.get())->m_kdopRefs, 2u);
  }  // both bodies delete their primitives, which give their references back
  EXPECT_EQ(registry.find(soup.get()), nullptr);
}

}  // namespace
