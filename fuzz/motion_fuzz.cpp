// Motions (common master sub-files 0-70): ovAnimValidate (with
// ovAnimValidate_ECW for the compact format) for the skeletons that play
// them, then an accepted motion sampled with ovAnimGetAngle, mirrored and
// not, at times inside and outside its length, into a pose with guard bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/anim/anim_ecw.h"
#include "engine/base/heap.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint32_t kGuard = 64;

// A chain skeleton of `n` bones, each mirrored by the next.
struct Skeleton {
  explicit Skeleton(uint32_t n) : bones(n) {
    for (uint32_t i = 0; i < n; ++i) {
      bones[i] = _bone{};
      bones[i].boneID = i;
      bones[i].parentID = i == 0 ? 0 : i - 1;
      bones[i].mirrorID = (i + 1) % n;
      bones[i].parentToBone = {0.0f, 1.0f, 0.0f};
    }
    skeleton.boneCount = n;
    skeleton.boneArray = bones.data();
  }
  std::vector<_bone> bones;
  _skeleton skeleton{};
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::HeapCheck check("motion");
  void* block = fuzz::heapCopy(data, size);
  const auto* anim = static_cast<const _animation*>(block);
  if (size >= sizeof(_animation) && anim->versionID == 6) ovAnimValidate_ECW(anim, static_cast<uint32_t>(size));
  // The bike's 12 bones, the rider's 27, and a short test skeleton.
  for (uint32_t bones : {2u, 12u, 27u}) {
    if (!ovAnimValidate(anim, static_cast<uint32_t>(size), bones)) continue;
    const Skeleton skeleton(bones);
    const size_t poseBytes = sizeof(_angle_array) + bones * sizeof(_quaternion);
    std::vector<uint8_t> pose(poseBytes + kGuard, 0xA5);
    auto* angles = reinterpret_cast<_angle_array*>(pose.data());
    const float length = ovAnimGetAnimationLength(anim);
    for (float t : {-1.0f, 0.0f, 0.37f, length, length * 0.5f, 1e9f}) {
      for (int mirror : {0, 1}) {
        ovAnimGetAngle(angles, anim, &skeleton.skeleton, mirror, t);
        for (size_t k = poseBytes; k < pose.size(); ++k)
          if (pose[k] != 0xA5) fuzz::fail("a motion wrote past its pose");
      }
    }
  }
  x_free(block);
  return 0;
}
