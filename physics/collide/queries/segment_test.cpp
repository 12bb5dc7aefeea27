// Phys segment-query records (see segment_test.h).
#include "physics/collide/queries/segment_test.h"

#include <cmath>

namespace Phys {

Segment::Segment() : m_start(), m_end(), m_length(0.0f), m_direction(0.0f, 0.0f, 0.0f) { updateAABB(); }

Segment::Segment(const Vector3& start, const Vector3& end)
    : m_start(start), m_end(end), m_length(0.0f), m_direction(0.0f, 0.0f, 0.0f) {
  const Vector3 d = end - start;
  m_length = d.length();
  if (m_length > 0.0f) m_direction = Vector3(d.x / m_length, d.y / m_length, d.z / m_length);
  updateAABB();
}

void Segment::updateAABB() {
  m_AABB.m_min = m_start;
  m_AABB.m_max = m_start;
  m_AABB.m_min.minimizeWith(m_end);
  m_AABB.m_max.maximizeWith(m_end);
}

SegmentTest::SegmentTest(const Segment& segment)
    : m_originalSegment(segment), m_currentSegment(segment), m_isFinished(0), m_isTestValid(0) {}

SegmentTest::~SegmentTest() = default;

ClosestHitSegmentTest::ClosestHitSegmentTest(const Segment& segment) : SegmentTest(segment) {}

bool ClosestHitSegmentTest::newHitFound(const SimpleHit& hit) {
  Segment& s = m_currentSegment;
  // Written so that a NaN distance fails too.
  if (!(std::isfinite(hit.m_distance) && hit.m_distance >= 0.0f && hit.m_distance <= s.m_length)) return false;
  m_hit = hit;
  s.m_length = hit.m_distance;
  s.m_end = s.m_start + s.m_direction * hit.m_distance;
  s.m_end.w = s.m_start.w;
  s.updateAABB();
  m_isTestValid = 1;
  return true;
}

GroupSegmentTest::GroupSegmentTest() : m_is_finished(0) {}

GroupSegmentTest::~GroupSegmentTest() {
  for (SegmentTest* t : m_tests) delete t;
}

void GroupSegmentTest::addTest(SegmentTest* test) {
  m_tests.push_back(test);
  if (test->m_isFinished == 0) m_active_tests.push_back(test);
  updateAABB();
}

void GroupSegmentTest::updateAABB() {
  bool first = true;
  for (auto it = m_active_tests.begin(); it != m_active_tests.end();) {
    if ((*it)->m_isFinished != 0) {
      it = m_active_tests.erase(it);
      continue;
    }
    const AABB& box = (*it)->m_currentSegment.m_AABB;
    if (first) {
      m_AABB = box;
      first = false;
    } else {
      m_AABB.m_min.minimizeWith(box.m_min);
      m_AABB.m_max.maximizeWith(box.m_max);
    }
    ++it;
  }
}

}  // namespace Phys
