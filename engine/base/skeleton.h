// Skeletons: the bone hierarchy that a skinned model is drawn with and that
// animations are played on.
//
// A skeleton comes with a model's geometry block (64-byte `_bone` records
// stored in the block) and is only read here: the animation code samples
// poses for `boneCount` bones and composes bone matrices down the hierarchy.
// Bones are ordered so that a parent comes before its children; bone 0 is the
// root. `parentToBone` is the bone's fixed offset from its parent in the
// parent's frame; `globalPos` is its bind position. `mirrorID` names the bone's
// left-right partner, 0 for none. The geometry pipeline calls the same records
// `_geo_bone` and `_geo_skeleton`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/base/vector_matrix.h"

struct _bone {
  char name[16];
  _vector3d parentToBone;
  _vector3d globalPos;
  uint32_t boneID;
  uint32_t parentID;
  uint32_t mirrorID;  // 0: no partner
  uint32_t pad1, pad2, pad3;
};
static_assert(sizeof(_bone) == 64, "bones are 64-byte records in the geometry data");
static_assert(offsetof(_bone, parentToBone) == 16 && offsetof(_bone, boneID) == 40 && offsetof(_bone, mirrorID) == 48,
              "the geometry data's bone layout");

struct _skeleton {
  uint32_t boneCount;
  _bone* boneArray;  // boneCount records
};

using _geo_bone = _bone;
using _geo_skeleton = _skeleton;
