// HeightField::intersectSegment: a segment against the surface
// y = height(x, z), in the field's frame.
//
// A near-vertical segment (|direction.y| > 0.99) is measured straight along y
// from its start to the height under the start. Any other segment compares
// its two ends with the heights under them: it hits only when one end is
// above the surface and the other is not, at the crossing of the straight
// line between the two ends' heights (a bump between two ends on the same
// side is missed). A point exactly on the surface is not above it.
#include "physics/collide/queries/segment_test.h"
#include "physics/collide/shapes/height_field.h"

namespace Phys {

bool HeightField::intersectSegment(const Segment& segment, SimpleHit& hit) const {
  const Vector3& start = segment.m_start;
  const Vector3& end = segment.m_end;
  if (segment.m_direction.y > 0.99f || segment.m_direction.y < -0.99f) {
    float h = 0.0f;
    Vector3 n(0.0f, 0.0f, 0.0f);
    getHeightAndNormalAt(start.x, start.z, h, n);
    const float distance = segment.m_direction.y <= 0.0f ? start.y - h : h - start.y;
    if (distance < 0.0f || distance > segment.m_length) return false;
    hit.m_distance = distance;
    hit.m_normal = n;
    return true;
  }
  const float h0 = getHeightAt(start.x, start.z);
  const float h1 = getHeightAt(end.x, end.z);
  const bool startAbove = h0 < start.y;
  const bool endAbove = h1 < end.y;
  if (startAbove == endAbove) return false;
  const float t = (start.y - h0) / ((h1 - h0) - (end.y - start.y));
  const Vector3 p = start + segment.m_direction * (t * segment.m_length);
  float h = 0.0f;
  Vector3 n(0.0f, 0.0f, 0.0f);
  getHeightAndNormalAt(p.x, p.z, h, n);
  hit.m_distance = t * segment.m_length;
  hit.m_normal = n;
  return true;
}

}  // namespace Phys
