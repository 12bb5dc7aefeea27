// Phys::PairRoutines: the narrow phase of convex shapes (plane or convex
// shape against mesh, plane or convex shape; the fast height field), owned by
// the collision detector, which picks the routine by the two shape codes.
//
// Contract. Each routine takes one candidate pair, A the primitive of the
// higher shape code, and only appends to the three lists, through the
// outcome rule: a distance d < 0 lists the pair (with the phantom overlaps
// when either side is a phantom, else with the interpenetrations); 0 <= d <
// tolerance makes contacts (normal from B towards A) unless a phantom is
// involved; anything else is nothing. The routines keep the pairs' cache
// lines (GJK points, manifold points; keys from the two ids) between passes;
// the owner starts each step with newStep(). While a routine covered by the
// pair memo runs, the owner sets `m_memo` (pair_memo.h): a routine that finds
// its line unchanged replays the memo's answer instead of measuring again.
// The steps below the class are shared with the triangle-level routines
// (triangle_routines.h).
#pragma once

#include <cstdint>
#include <vector>

#include "physics/collide/detector/contact.h"
#include "physics/collide/narrow_phase/cache_manager.h"
#include "physics/collide/narrow_phase/pair_memo.h"
#include "physics/math/vector3.h"

namespace Phys {

class CXImplicitPrimitive;
class GeometricPrimitive;
class HeightFieldPrimitive;
class PlanarPrimitive;

class PairRoutines {
 public:
  using Pairs = std::vector<CollidablePair>;
  using Contacts = std::vector<CollisionDetails>;

  explicit PairRoutines(float tolerance);

  void ImplicitGeometric(PlanarPrimitive* a, GeometricPrimitive* b, Pairs& interpenetrations, Pairs& phantoms,
                         Contacts& contacts);
  void CXGeometricImplicit(GeometricPrimitive* a, PlanarPrimitive* b, Pairs& interpenetrations, Pairs& phantoms,
                           Contacts& contacts);
  void CXGeometricCXGeometric(GeometricPrimitive* a, GeometricPrimitive* b, Pairs& interpenetrations, Pairs& phantoms,
                              Contacts& contacts);
  void FastCXGeometricHeightField(GeometricPrimitive* a, HeightFieldPrimitive* b, Pairs& interpenetrations,
                                  Pairs& phantoms, Contacts& contacts);
  void CXImplicitImplicit(CXImplicitPrimitive* a, PlanarPrimitive* b, Pairs& interpenetrations, Pairs& phantoms,
                          Contacts& contacts);
  void CXImplicitCXGeometric(CXImplicitPrimitive* a, GeometricPrimitive* b, Pairs& interpenetrations, Pairs& phantoms,
                             Contacts& contacts);
  void CXImplicitCXImplicit(CXImplicitPrimitive* a, CXImplicitPrimitive* b, Pairs& interpenetrations, Pairs& phantoms,
                            Contacts& contacts);

  // The outcome rule's first two steps: d < 0 lists the pair and answers
  // false; otherwise whether a contact may be made.
  bool outcome(float d, Collidable* a, Collidable* b, Pairs& interpenetrations, Pairs& phantoms) const;

  void newStep() {
    m_GJKCacheManager.newStep();
    m_manifoldCacheManager.newStep();
  }
  float tolerance() const { return m_tolerance; }

  // While a covered routine runs: its entry (else null), whether the entry
  // matched the present transforms; the routine answers whether it fetched
  // its line and whether it replayed the entry.
  struct MemoHook {
    PairMemo::Entry* entry = nullptr;
    bool same = false;
    bool fetched = false;
    bool replayed = false;
  };
  MemoHook m_memo;

  CacheManager<int64_t, GJKCache> m_GJKCacheManager;
  CacheManager<int64_t, ManifoldCache> m_manifoldCacheManager;

 private:
  const float m_tolerance;  // m
  // The fast height field's scratch lists: they only grow.
  std::vector<float> m_fastHFDistances;
  std::vector<Vector3> m_fastHFNormals;
  std::vector<Vector3> m_fastHFPoints;
};

// Whether a mesh primitive has a shape to collide: a geometry with vertices
// and triangles. A mesh without them yields nothing.
bool hasMeshShape(const GeometricPrimitive* p);

// The pair's manifold line (key from the two ids, A first); a line new to the
// pair starts empty, marked new, with the squared tolerance as its threshold.
ManifoldCache* fetchManifoldLine(CacheManager<int64_t, ManifoldCache>& manager, Collidable* a, Collidable* b,
                                 float tolerance);

// Lists an overlapping pair: with the phantom overlaps when either side is a
// phantom, else with the interpenetrations.
void listOverlap(Collidable* a, Collidable* b, std::vector<CollidablePair>& interpenetrations,
                 std::vector<CollidablePair>& phantoms);

}  // namespace Phys
