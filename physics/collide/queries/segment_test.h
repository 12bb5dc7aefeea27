// Phys::Segment, Phys::SimpleHit, Phys::SegmentTest, Phys::ClosestHitSegmentTest
// and Phys::GroupSegmentTest: the records of a segment query (a wheel ray).
// segment_test.cpp also holds each shape's segment test (the primitives'
// `intersectionTest` and `HeightField::intersectSegment`, declared with the
// shapes), the one place that implements the contract below.
//
// A segment runs from `m_start` to `m_end`; `m_direction` is its unit
// direction and `m_length` its length, so start + length * direction is the
// end; `m_AABB` is the box of the two ends, kept by `updateAABB` (whoever moves
// an end calls it). A hit names the primitive it met, the distance from the
// segment start along the direction, the surface normal (world frame) and the
// friction of the surface.
//
// Contract of `newHitFound`, which every primitive's segment test calls for
// each hit it finds: the test returns true when it accepted the hit, that is
// stored it and may have shortened `m_currentSegment`; the primitive then
// derives its own copy of the segment again from the shorter one, so later
// triangles are tested only against what is left. A test sets `m_isFinished`
// when it needs no more primitives; the solver and the primitives stop at
// once then. `ClosestHitSegmentTest` accepts a hit only when its distance is
// finite and within [0, current length]: it shortens its segment to end at the
// hit, so a farther hit met later never replaces a nearer one, and it never
// finishes on its own. A group owns its tests and deletes them.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/math/aabb.h"
#include "physics/math/vector3.h"

namespace Phys {

class Primitive;

struct Segment {
  // The empty segment: both ends at the origin, length 0, zero direction.
  Segment();
  // From start to end; a segment of length 0 has the zero direction.
  Segment(const Vector3& start, const Vector3& end);

  // m_AABB = the box of the two ends (w taken from the start).
  void updateAABB();

  Vector3 m_start;      // m
  Vector3 m_end;        // m
  float m_length;       // m
  Vector3 m_direction;  // unit, from start to end
  AABB m_AABB;          // box of the two ends
};

struct SimpleHit {
  float m_distance = 0.0f;             // m, from the segment start along its direction
  Vector3 m_normal{0.0f, 0.0f, 0.0f};  // surface normal at the hit, world frame
  Primitive* m_primitive = nullptr;    // the primitive hit; not owned
  float m_friction = -1.0f;            // the surface's; -1 before a primitive fills it
};

class SegmentTest {
 public:
  explicit SegmentTest(const Segment& segment);
  virtual ~SegmentTest();
  SegmentTest(const SegmentTest&) = delete;
  SegmentTest& operator=(const SegmentTest&) = delete;

  // A hit offered by a primitive; true when accepted (see the contract above).
  virtual bool newHitFound(const SimpleHit& hit) = 0;

  Segment m_originalSegment;  // as set up
  Segment m_currentSegment;   // what is still searched; hits may shorten it
  uint8_t m_isFinished;       // 1: the test needs no more primitives
  uint8_t m_isTestValid;      // 1: a hit was accepted
};

class ClosestHitSegmentTest : public SegmentTest {
 public:
  explicit ClosestHitSegmentTest(const Segment& segment);

  // Keeps the hit when 0 <= distance <= current length (finite) and ends the
  // current segment there.
  bool newHitFound(const SimpleHit& hit) override;

  SimpleHit m_hit;  // the nearest accepted hit
};

class GroupSegmentTest {
 public:
  // No tests; the inverted box (minimum +FLT_MAX, maximum -FLT_MAX).
  GroupSegmentTest();
  // Deletes every test of m_tests.
  ~GroupSegmentTest();
  GroupSegmentTest(const GroupSegmentTest&) = delete;
  GroupSegmentTest& operator=(const GroupSegmentTest&) = delete;

  // Takes ownership; an unfinished test also joins the active ones; then updateAABB.
  void addTest(SegmentTest* test);
  // Erases finished tests from m_active_tests and sets m_AABB to the union of
  // the remaining tests' current-segment boxes (unchanged when none remains).
  void updateAABB();

  uint8_t m_is_finished;                     // the kit's flag; the solver leaves it alone
  std::vector<SegmentTest*> m_tests;         // every test, owned
  std::vector<SegmentTest*> m_active_tests;  // those still running
  AABB m_AABB;                               // box of the active tests' current segments
};

}  // namespace Phys
