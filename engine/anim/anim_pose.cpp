/*
 * Allocates poses and bone palettes sized for a skeleton, then blends, mirrors and converts poses
 * into bone matrices. A sampled pose may pass through ovAnimBlendMotion or ovAnimMirrorAnglesFast
 * before ovAnimGetMatriciesFast builds the palette, which ovAnimGetBonePositionFast reads. Poses
 * and palettes carry no bone count, so the skeleton given to a call must have no more bones than
 * the one they were allocated for.
 */
#include "engine/anim/anim_pose.h"

#include "engine/base/device_table.h"
#include "engine/base/heap.h"

namespace {

// Largest bone count whose pose or palette size fits the allocator's int.
constexpr uint32_t kMaxAllocBones = (0x7FFFFFFFu - sizeof(_angle_array)) / sizeof(_matrix4);

bool allocatable(const _skeleton* skeleton, const char* what) {
  if (!skeleton) {
    x_printf("%s: no skeleton\n", what);
    return false;
  }
  if (skeleton->boneCount > kMaxAllocBones) {
    x_printf("%s: %u bones is too many\n", what, skeleton->boneCount);
    return false;
  }
  return true;
}

}  // namespace

_angle_array* ovAnimAllocAngleArray(const _skeleton* skeleton) {
  if (!allocatable(skeleton, "ovAnimAllocAngleArray")) return nullptr;
  const uint32_t n = skeleton->boneCount;
  // The bone limit checked above keeps this sum within int, so the cast cannot turn negative.
  const int bytes = static_cast<int>(sizeof(_angle_array) + n * sizeof(_quaternion));
  auto* pose = static_cast<_angle_array*>(x_fn_malloc(bytes, __FILE__, __LINE__));
  if (!pose) {
    x_printf("ovAnimAllocAngleArray: no memory for a pose of %u bones\n", n);
    return nullptr;
  }
  // Samplers can leave parts of a pose unwritten, such as the root position of a format 6 track
  // without keys, so these defaults may show through.
  V3_Zero(&pose->rootPosition);
  pose->rootOrientation = 0.0f;
  for (uint32_t b = 0; b < n; ++b) Q_Identity(&pose->angles[b]);
  return pose;
}

void ovAnimFreeAngleArray(_angle_array* pose) { x_free(pose); }

// The matrices come back unset; ovAnimGetMatriciesFast must fill them before any are read.
_matrix4* ovAnimAllocBonePalette(const _skeleton* skeleton) {
  if (!allocatable(skeleton, "ovAnimAllocBonePalette")) return nullptr;
  const uint32_t n = skeleton->boneCount;
  auto* palette = static_cast<_matrix4*>(x_fn_malloc(static_cast<int>(n * sizeof(_matrix4)), __FILE__, __LINE__));
  if (!palette) x_printf("ovAnimAllocBonePalette: no memory for %u bone matrices\n", n);
  return palette;
}

void ovAnimFreeBonePalette(_matrix4* palette) { x_free(palette); }

// At t = 0.25, root x values 4 and 8 give 3 + 2 = 5. The heading in out is left as it was.
void ovAnimBlendMotion(_angle_array* out, const _angle_array* a, const _angle_array* b, const _skeleton* skeleton,
                       float t) {
  if (!out || !a || !b || !skeleton) return;
  _vector3d pa, pb;
  V3_Scale(&pa, &a->rootPosition, 1.0f - t);
  V3_Scale(&pb, &b->rootPosition, t);
  V3_Add(&out->rootPosition, &pa, &pb);
  for (uint32_t i = 0; i < skeleton->boneCount; ++i) Q_BlendSpherical(&out->angles[i], &a->angles[i], &b->angles[i], t);
}

void ovAnimMirrorAnglesFast(_angle_array* pose, const _skeleton* skeleton) {
  if (!pose || !skeleton) return;
  const uint32_t n = skeleton->boneCount;
  // Reflects about x = 0, whereas the format 6 sampler's own mirror reflects about the motion's
  // starting x.
  pose->rootPosition.x = -pose->rootPosition.x;
  for (uint32_t b = 0; b < n; ++b) Q_NegateX(&pose->angles[b], &pose->angles[b]);
  // Rotations are already reflected, so this pass only trades sides: with 5 and 9 as partners, b =
  // 5 swaps them and b = 9 skips.
  for (uint32_t b = 0; b < n; ++b) {
    const uint32_t m = skeleton->boneArray[b].mirrorID;
    if (m == 0 || b >= m || m >= n) continue;  // no partner, pair done from the other side, or no such bone
    const _quaternion q = pose->angles[b];
    pose->angles[b] = pose->angles[m];
    pose->angles[m] = q;
  }
}

void ovAnimGetMatriciesFast(_matrix4* palette, const _angle_array* pose, const _skeleton* skeleton,
                            const _matrix4* root) {
  if (!palette || !pose || !skeleton || skeleton->boneCount == 0) return;
  _matrix4 working;
  Q_SetupMatrix(&pose->angles[0], &working);
  M4_SetTranslation(&working, &pose->rootPosition);
  // Only bone 0 takes root directly; other bones inherit it through their parent's finished
  // matrix, which is why parents must come earlier in the array.
  if (root) {
    ovMathMatrixMultiply(&palette[0], root, &working);
  } else {
    palette[0] = working;
  }
  for (uint32_t b = 1; b < skeleton->boneCount; ++b) {
    const _bone& bone = skeleton->boneArray[b];
    Q_SetupMatrix(&pose->angles[b], &working);
    M4_SetTranslation(&working, &bone.parentToBone);
    if (bone.parentID < b) {
      ovMathMatrixMultiply(&palette[b], &palette[bone.parentID], &working);
    } else {
      palette[b] = working;  // a parent not yet built (or itself): place the bone as a root
    }
  }
}

void ovAnimGetBonePositionFast(_vector3d* out, const _matrix4* palette, const _skeleton* skeleton, int bone) {
  // Only the low 16 bits count, so -1 becomes 65535 and normally fails the range check.
  const uint32_t b = static_cast<uint32_t>(bone) & 0xFFFFu;
  if (!palette || !skeleton || b >= skeleton->boneCount) {
    x_printf("ovAnimGetBonePositionFast: bone %u is not in the skeleton\n", b);
    V3_Zero(out);
    return;
  }
  M4_GetTranslation(&palette[b], out);
}
