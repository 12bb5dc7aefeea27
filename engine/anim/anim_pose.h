// Poses and bone palettes: allocating them, blending and mirroring poses, and
// turning a pose into one matrix per bone for skinned drawing.
//
// A pose (`_angle_array`, engine/anim/anim.h) holds a root position, a heading and
// one quaternion per bone of its skeleton (engine/base/skeleton.h); a palette holds
// `boneCount` matrices in bone order, in the engine's row-vector convention
// (v' = v M, translation in row 3). Both live on the engine heap; a failed
// allocation returns null with a console line. The palette composes each
// bone's rotation and fixed `parentToBone` offset onto its parent's matrix;
// only the root moves by the animation. Damaged skeletons are bounded: a
// `mirrorID` at or past `boneCount` is ignored, and a bone whose `parentID` is
// not below its own index is placed as a root (its own matrix alone). The race's
// animated views call these every frame after sampling motions.
#pragma once

#include <cstdint>

#include "engine/anim/anim.h"
#include "engine/base/skeleton.h"
#include "engine/base/vector_matrix.h"

// Root position zero, heading 0, every bone identity; null on failure.
_angle_array* ovAnimAllocAngleArray(const _skeleton* skeleton);
void ovAnimFreeAngleArray(_angle_array* pose);
// `boneCount` matrices, contents not set; null on failure.
_matrix4* ovAnimAllocBonePalette(const _skeleton* skeleton);
void ovAnimFreeBonePalette(_matrix4* palette);

// out = A to B at t: root position linear, bones on the shortest arc
// (Q_BlendSpherical). out keeps its own heading; out may be A or B.
void ovAnimBlendMotion(_angle_array* out, const _angle_array* a, const _angle_array* b, const _skeleton* skeleton,
                       float t);
// Left-right mirror in place: root x negated, every bone's S and x negated,
// then each `mirrorID` pair swapped once. Twice gives the pose back exactly.
void ovAnimMirrorAnglesFast(_angle_array* pose, const _skeleton* skeleton);
// palette[0] = root rotation at `rootPosition`, then `root` when given;
// palette[b] = bone b's rotation at `parentToBone`, then palette[parentID].
void ovAnimGetMatriciesFast(_matrix4* palette, const _angle_array* pose, const _skeleton* skeleton,
                            const _matrix4* root);
// The translation of the palette matrix of bone (bone & 0xFFFF); a bone past
// the skeleton gives (0, 0, 0) and a console line.
void ovAnimGetBonePositionFast(_vector3d* out, const _matrix4* palette, const _skeleton* skeleton, int bone);
