// CGeometry: a geometry resource over an engine geometry block inside a
// loaded master file (engine/geometry/geo_block.h). Construction has the engine fix
// the block up in place; the fix-up is safe to repeat (the common master
// file outlives races, and split screen builds a block twice), so each new
// CGeometry also restores the block's own bitmaps in its material table.
// Deleting a geometry frees only the object.
#pragma once

#include <vector>

class CGeometry {
 public:
  explicit CGeometry(void* block);

  // Points material i at the texture store's entry for ids[i] (0 for an id
  // outside the store), for i below both the list's length and the material count.
  void replaceTextures(std::vector<int>* ids);

  void* geo;
};
