// Phys::BVDataRegistry: the one keeper of the per-mesh structures that are
// costly to build (14-DOP tree, OBB tree, single OBB, vertex connectivity),
// one copy per Geometry, shared by every mesh primitive built on it.
//
// Protocol for clients (the mesh primitive): build, then get (a get never
// builds; null takes no reference), and one release per non-null get. A
// structure is freed when its last holder releases it, and an entry leaves
// the map when all four counts are zero. The registry registers itself once
// with each geometry it builds for; when a geometry goes away the registry
// frees that geometry's structures at once (they point into its arrays) and
// keeps the entry with its counts, so the holders' later releases still find
// it; an entry nobody holds is dropped then and there. Connectivity: one list
// per vertex of its neighbours along triangle edges, no repeats, in order of
// first appearance. `getGeometryID` hashes the vertex bytes (x, y, z only).
// Created on first use and kept to program exit; nothing is reported.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "physics/collide/shapes/geometry.h"
#include "physics/collide/volumes/kdop14.h"
#include "physics/collide/volumes/obb.h"
#include "physics/dynamics/reference_object.h"

namespace Phys {

using Connectivity = std::vector<std::vector<uint16_t>>;

// Content hash of a geometry's vertices: h = (h * 33 + b) mod 100000007 over
// the 12 bytes of x, y, z of each vertex (little-endian floats, each byte
// sign-extended); 0 without vertices.
uint32_t getGeometryID(const Geometry* geometry);

class BVDataRegistry : public ReferenceObject {
 public:
  struct BVData {
    KDOPTree* m_kdopTree = nullptr;          // owned
    BVTree<OBB>* m_obbTree = nullptr;        // owned
    OBB* m_obb = nullptr;                    // owned
    Connectivity* m_connectivity = nullptr;  // owned
    uint32_t m_kdopRefs = 0;
    uint32_t m_obbTreeRefs = 0;
    uint32_t m_obbRefs = 0;
    uint32_t m_connectivityRefs = 0;
  };

  static BVDataRegistry& getInstance();

  void buildKDOPTree(const Geometry* geometry);
  void buildOBBTree(const Geometry* geometry);
  void buildOBB(const Geometry* geometry);
  void buildConnectivity(const Geometry* geometry);

  KDOPTree* getKDOPTreeRef(const Geometry* geometry);
  BVTree<OBB>* getOBBTreeRef(const Geometry* geometry);
  OBB* getOBBRef(const Geometry* geometry);
  Connectivity* getConnectivityRef(const Geometry* geometry);

  void releaseKDOPTreeRef(const Geometry* geometry);
  void releaseOBBTreeRef(const Geometry* geometry);
  void releaseOBBRef(const Geometry* geometry);
  void releaseConnectivityRef(const Geometry* geometry);

  // A geometry going away: frees its structures; 2 when nothing of it was held.
  int onNotify(ReferenceObject* object, int id, Message message) override;

  // The geometry's entry, or null (for tests and checks).
  const BVData* find(const Geometry* geometry) const;

  std::map<const Geometry*, BVData> m_data;

  BVDataRegistry(const BVDataRegistry&) = delete;
  BVDataRegistry& operator=(const BVDataRegistry&) = delete;

 private:
  BVDataRegistry() = default;
  ~BVDataRegistry() override;

  // The geometry's entry, created (and the registry registered) when missing.
  BVData& entryFor(const Geometry* geometry);
  void eraseIfUnused(std::map<const Geometry*, BVData>::iterator it);
};

}  // namespace Phys
