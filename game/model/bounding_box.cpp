/*
 * Keeps an axis-aligned box in two forms, six bounds and an eight-corner record, with a centre
 * derived from the bounds. Setting from a corner record derives the bounds, and setting from
 * bounds writes the corners; both end by updating the centre. allocBbox tells whether the record
 * must be deleted here, and bboxValid whether there is one at all.
 */
#include "game/model/bounding_box.h"

#include <algorithm>

CBoundingBox::CBoundingBox()
    : minX(0),
      minY(0),
      minZ(0),
      maxX(0),
      maxY(0),
      maxZ(0),
      centerPoint(0, 0, 0),
      allocBbox(0),
      bboxValid(0),
      b(nullptr) {
  centerPoint.pad = 0;
}

CBoundingBox::~CBoundingBox() {
  if (allocBbox) delete b;
}

// Midpoint on each axis: bounds 2 and 6 give 4. The bounds must be up to date first.
void CBoundingBox::setCentre() {
  centerPoint.x = (minX + maxX) / 2;
  centerPoint.y = (minY + maxY) / 2;
  centerPoint.z = (minZ + maxZ) / 2;
}

void CBoundingBox::setBoundingBox(_bbox* corners) {
  // An owned record is freed before its pointer is replaced, or it would leak.
  if (allocBbox) delete b;
  b = corners;
  allocBbox = 0;
  bboxValid = 1;
  calculateMinMax();
  setCentre();
}

void CBoundingBox::setBoundingBox(float x0, float y0, float z0, float x1, float y1, float z1) {
  // Allocates only when no record is present; later calls reuse it.
  if (!bboxValid) {
    b = new _bbox();
    allocBbox = 1;
    bboxValid = 1;
  }
  minX = x0;
  minY = y0;
  minZ = z0;
  maxX = x1;
  maxY = y1;
  maxZ = z1;
  const float corners[8][3] = {{x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0},
                               {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}};
  for (int i = 0; i < 8; ++i) {
    b->corner[i][0] = corners[i][0];
    b->corner[i][1] = corners[i][1];
    b->corner[i][2] = corners[i][2];
    b->corner[i][3] = 1.0f;
  }
  setCentre();
}

void CBoundingBox::calculateMinMax() {
  // Each bound comes only from the four corners that the corner order gives it.
  const auto& c = b->corner;
  minX = std::min({c[0][0], c[3][0], c[4][0], c[7][0]});
  maxX = std::max({c[1][0], c[2][0], c[5][0], c[6][0]});
  minY = std::min({c[0][1], c[1][1], c[2][1], c[3][1]});
  maxY = std::max({c[4][1], c[5][1], c[6][1], c[7][1]});
  minZ = std::min({c[2][2], c[3][2], c[6][2], c[7][2]});
  maxZ = std::max({c[0][2], c[1][2], c[4][2], c[5][2]});
}

// The present bounds always take part. On a new box they are 0, so the result then includes the
// origin.
void CBoundingBox::expand(CBoundingBox* other) {
  setBoundingBox(std::min(minX, other->minX), std::min(minY, other->minY), std::min(minZ, other->minZ),
                 std::max(maxX, other->maxX), std::max(maxY, other->maxY), std::max(maxZ, other->maxZ));
}

bool CBoundingBox::isContainedXZ(CBoundingBox* other) {
  // The slack widens the other box: with its minX at 10, a minX of 9.5 here still passes.
  constexpr float kSlack = 0.5f;
  return minX >= other->minX - kSlack && minZ >= other->minZ - kSlack && maxX <= other->maxX + kSlack &&
         maxZ <= other->maxZ + kSlack;
}

bool CBoundingBox::intersects(CBoundingBox* other) {
  // Reads the other's corner record, not its bounds, so its b must not be null.
  for (const auto& p : other->b->corner) {
    if (minX <= p[0] && p[0] <= maxX && minY <= p[1] && p[1] <= maxY && minZ <= p[2] && p[2] <= maxZ) return true;
  }
  return false;
}
