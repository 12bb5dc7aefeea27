// CBoundingBox: the game's axis-aligned box (world units): six bounds, the
// centre and the eight corners as an engine box record in the game's corner
// order (geo_block.h's _BBOX: minX minY maxZ; maxX minY maxZ; maxX minY minZ;
// minX minY minZ; then the same four at maxY; w = 1).
//
// A box either adopts a corner record it does not own (a geometry block's
// box) or owns one it allocated; the six-bound form writes into whichever it
// has, so an adopted engine record is overwritten, never taken over.
// calculateMinMax needs a record on this box, intersects one on the other.
#pragma once

#include "engine/geometry/geo_block.h"
#include "game/model/game_math.h"

using _bbox = _BBOX;

class CBoundingBox {
 public:
  CBoundingBox();
  ~CBoundingBox();
  CBoundingBox(const CBoundingBox&) = delete;
  CBoundingBox& operator=(const CBoundingBox&) = delete;

  void setBoundingBox(_bbox* corners);
  void setBoundingBox(float x0, float y0, float z0, float x1, float y1, float z1);
  void calculateMinMax();
  void expand(CBoundingBox* other);
  // Inside the other in x and z, with 0.5 to spare; y is not looked at.
  bool isContainedXZ(CBoundingBox* other);
  // Whether a corner of the other box lies in this one (bounds inclusive).
  bool intersects(CBoundingBox* other);

  float minX, minY, minZ, maxX, maxY, maxZ;
  qmVector3d centerPoint;
  uint8_t allocBbox;
  uint8_t bboxValid;
  _bbox* b;

 private:
  void setCentre();
};
