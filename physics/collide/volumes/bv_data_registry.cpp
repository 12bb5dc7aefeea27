// Phys::BVDataRegistry (see bv_data_registry.h).
#include "physics/collide/volumes/bv_data_registry.h"

#include <algorithm>
#include <cstring>

namespace Phys {

namespace {

// Judges by the counts alone, not the pointers: after a geometry has gone the pointers are null
// while holders may still owe releases.
bool unused(const BVDataRegistry::BVData& d) {
  return d.m_kdopRefs == 0 && d.m_obbTreeRefs == 0 && d.m_obbRefs == 0 && d.m_connectivityRefs == 0;
}

// Leaves the counts untouched. Nulling the pointers lets a later release delete null, which does
// nothing, instead of freeing twice.
void freeStructures(BVDataRegistry::BVData& d) {
  delete d.m_kdopTree;
  delete d.m_obbTree;
  delete d.m_obb;
  delete d.m_connectivity;
  d.m_kdopTree = nullptr;
  d.m_obbTree = nullptr;
  d.m_obb = nullptr;
  d.m_connectivity = nullptr;
}

bool isRegisteredWith(const Geometry* geometry, const ReferenceObject* registry) {
  for (const ReferenceObject::Pair_ID_Ref& r : geometry->m_dependants)
    if (r.dependant == registry) return true;
  return false;
}

// Every corner of a triangle gains the other two as neighbours. With triangles (0,1,2) and
// (0,2,3), vertex 0 gets 2 and 1 from the first, then 3 from the second, whose 2 is already
// listed, giving 2, 1, 3. Vertices in no triangle keep an empty list, so the result can be indexed
// by any vertex number.
Connectivity* buildConnectivityOf(const Geometry* g) {
  auto* c = new Connectivity(static_cast<std::size_t>(g->m_vertex_count));
  const auto addOnce = [](std::vector<uint16_t>& list, uint16_t v) {
    if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
  };
  for (int t = 0; t < g->m_triangle_count; ++t) {
    const uint16_t* v = g->m_triangles[t].m_verts;
    for (int k = 0; k < 3; ++k) {
      std::vector<uint16_t>& list = (*c)[v[k]];
      addOnce(list, v[(k + 2) % 3]);  // the corner before
      addOnce(list, v[(k + 1) % 3]);  // the corner after
    }
  }
  return c;
}

KDOPTree* buildKDOPTreeOf(const Geometry* g) {
  std::vector<const TriangleIndices*> list;
  for (int t = 0; t < g->m_triangle_count; ++t) list.push_back(&g->m_triangles[t]);
  auto* tree = new KDOPTree;
  // buildTree sets volumes on leaves only, so buildVols must follow before the tree is queried. A
  // mesh without triangles still yields a tree object, with a null root, and so counts as built.
  tree->m_root = KDOPTree::buildTree(g->m_vertices, list, nullptr);
  if (tree->m_root != nullptr) KDOPTree::buildVols(tree->m_root);
  return tree;
}

}  // namespace

// Works on bit patterns, so 0.0 and -0.0 hash differently, and the order of the vertices matters.
// Geometries that differ only in their triangles get the same value.
uint32_t getGeometryID(const Geometry* geometry) {
  if (geometry == nullptr) return 0;
  uint32_t h = 0;
  for (int i = 0; i < geometry->m_vertex_count; ++i) {
    const Vector3& v = geometry->m_vertices[i];
    for (const float f : {v.x, v.y, v.z}) {
      uint32_t bits = 0;
      std::memcpy(&bits, &f, sizeof bits);
      for (int k = 0; k < 4; ++k) {  // little-endian byte order, low byte first
        const auto b = static_cast<int8_t>(static_cast<uint8_t>(bits >> (8 * k)));
        // A negative byte wraps to a large unsigned value before the modulo: with h at 0, the byte
        // -128 becomes 4294967168 and leaves 94966874. Changing to signed arithmetic would change
        // the hashes.
        h = (h * 33u + static_cast<uint32_t>(static_cast<int32_t>(b))) % 100000007u;
      }
    }
  }
  return h;
}

BVDataRegistry& BVDataRegistry::getInstance() {
  static BVDataRegistry instance;
  return instance;
}

BVDataRegistry::~BVDataRegistry() {
  // Structures still held belong to holders that outlive the program's end;
  // they are not freed here.
  m_data.clear();
}

const BVDataRegistry::BVData* BVDataRegistry::find(const Geometry* geometry) const {
  const auto it = m_data.find(geometry);
  return it == m_data.end() ? nullptr : &it->second;
}

BVDataRegistry::BVData& BVDataRegistry::entryFor(const Geometry* geometry) {
  // Creates an entry with null pointers and zero counts when there is none. The reference survives
  // later insertions, since std::map does not move its elements.
  BVData& entry = m_data[geometry];
  // Registered once per geometry. Checked on every build rather than only for
  // new entries: an entry kept for a destroyed geometry until its holders
  // release may meet a new geometry at the same address, which must still
  // tell the registry when it goes.
  auto* g = const_cast<Geometry*>(geometry);
  if (!isRegisteredWith(g, this) && !g->checkCycle(this)) g->m_dependants.emplace_back(0, this);
  return entry;
}

// When it erases, the iterator and any reference into the entry become invalid, so the release
// methods call it as their last step.
void BVDataRegistry::eraseIfUnused(std::map<const Geometry*, BVData>::iterator it) {
  if (unused(it->second)) m_data.erase(it);
}

// Takes no reference: the new tree sits at count zero until a get claims it. A tree already
// present is kept as it is, so vertices changed after the build are not picked up while it lives.
void BVDataRegistry::buildKDOPTree(const Geometry* geometry) {
  if (geometry == nullptr) return;
  BVData& e = entryFor(geometry);
  if (e.m_kdopTree == nullptr) e.m_kdopTree = buildKDOPTreeOf(geometry);
}

void BVDataRegistry::buildOBBTree(const Geometry* geometry) {
  if (geometry == nullptr) return;
  BVData& e = entryFor(geometry);
  if (e.m_obbTree == nullptr)
    e.m_obbTree = new BVTree<OBB>(geometry->m_vertices, geometry->m_triangles, geometry->m_triangle_count);
}

void BVDataRegistry::buildOBB(const Geometry* geometry) {
  if (geometry == nullptr) return;
  BVData& e = entryFor(geometry);
  // The box is filled only when first made; later calls for the same geometry leave it alone.
  if (e.m_obb == nullptr) {
    e.m_obb = new OBB;
    e.m_obb->makeOBBOfHull(geometry);
  }
}

void BVDataRegistry::buildConnectivity(const Geometry* geometry) {
  if (geometry == nullptr) return;
  BVData& e = entryFor(geometry);
  if (e.m_connectivity == nullptr) e.m_connectivity = buildConnectivityOf(geometry);
}

// Uses find rather than operator[], so asking about an unknown geometry adds no entry. The count
// rises only when a tree is returned, which keeps gets and releases in balance.
KDOPTree* BVDataRegistry::getKDOPTreeRef(const Geometry* geometry) {
  const auto it = m_data.find(geometry);
  if (it == m_data.end() || it->second.m_kdopTree == nullptr) return nullptr;
  ++it->second.m_kdopRefs;
  return it->second.m_kdopTree;
}

BVTree<OBB>* BVDataRegistry::getOBBTreeRef(const Geometry* geometry) {
  const auto it = m_data.find(geometry);
  if (it == m_data.end() || it->second.m_obbTree == nullptr) return nullptr;
  ++it->second.m_obbTreeRefs;
  return it->second.m_obbTree;
}

OBB* BVDataRegistry::getOBBRef(const Geometry* geometry) {
  const auto it = m_data.find(geometry);
  if (it == m_data.end() || it->second.m_obb == nullptr) return nullptr;
  ++it->second.m_obbRefs;
  return it->second.m_obb;
}

Connectivity* BVDataRegistry::getConnectivityRef(const Geometry* geometry) {
  const auto it = m_data.find(geometry);
  if (it == m_data.end() || it->second.m_connectivity == nullptr) return nullptr;
  ++it->second.m_connectivityRefs;
  return it->second.m_connectivity;
}

// With two holders the first release takes the count from 2 to 1 and keeps the tree; the second
// reaches 0 and deletes it. The entry itself stays while one of the other three structures is
// still held.
void BVDataRegistry::releaseKDOPTreeRef(const Geometry* geometry) {
  const auto it = m_data.find(geometry);
  if (it == m_data.end()) return;
  BVData& e = it->second;
  // The count is unsigned, so a decrement at zero would wrap to a huge value and the tree would
  // never be freed.
  if (e.m_kdopRefs > 0) --e.m_kdopRefs;
  if (e.m_kdopRefs == 0) {
    delete e.m_kdopTree;
    e.m_kdopTree = nullptr;
  }
  eraseIfUnused(it);
}

void BVDataRegistry::releaseOBBTreeRef(const Geometry* geometry) {
  const auto it = m_data.find(geometry);
  if (it == m_data.end()) return;
  BVData& e = it->second;
  if (e.m_obbTreeRefs > 0) --e.m_obbTreeRefs;
  // The pointer may already be null here if the geometry went away first; the count must still
  // fall so that the entry can leave the map.
  if (e.m_obbTreeRefs == 0) {
    delete e.m_obbTree;
    e.m_obbTree = nullptr;
  }
  eraseIfUnused(it);
}

void BVDataRegistry::releaseOBBRef(const Geometry* geometry) {
  const auto it = m_data.find(geometry);
  if (it == m_data.end()) return;
  BVData& e = it->second;
  if (e.m_obbRefs > 0) --e.m_obbRefs;
  if (e.m_obbRefs == 0) {
    delete e.m_obb;
    e.m_obb = nullptr;
  }
  eraseIfUnused(it);
}

void BVDataRegistry::releaseConnectivityRef(const Geometry* geometry) {
  const auto it = m_data.find(geometry);
  if (it == m_data.end()) return;
  BVData& e = it->second;
  if (e.m_connectivityRefs > 0) --e.m_connectivityRefs;
  if (e.m_connectivityRefs == 0) {
    delete e.m_connectivity;
    e.m_connectivity = nullptr;
  }
  eraseIfUnused(it);
}

int BVDataRegistry::onNotify(ReferenceObject* object, int, Message message) {
  if (message != GOING_AWAY || object == nullptr) return 0;
  object->removeAllDependancy(this);
  // The downcast holds because entryFor registers this object with geometries only. The pointer
  // then serves as the map key.
  const auto it = m_data.find(static_cast<const Geometry*>(object));
  if (it == m_data.end()) return 0;
  freeStructures(it->second);
  // The structures are gone but their holders have not released yet, so the entry stays to receive
  // those calls and 0 is returned.
  if (!unused(it->second)) return 0;
  // Nobody holds anything of it: an entry kept for a dead address would only
  // wait to be mistaken for a later geometry's.
  m_data.erase(it);
  return 2;
}

}  // namespace Phys
