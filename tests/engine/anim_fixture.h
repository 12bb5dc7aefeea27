// Helpers for the animation tests: skeletons, poses with guard bytes behind
// them, motions in exact-size C-heap buffers (so AddressSanitizer sees any read
// past their end; the engine heap is one mapping it cannot see into) at an odd
// address, and console capture.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/base/device_table.h"
#include "engine/base/skeleton.h"
#include "tools/qmbuild/anim_writer.h"

namespace animtest {

// n bones, each the child of the one before, `offset` apart; no mirror pairs.
struct Skeleton {
  std::vector<_bone> bones;
  _skeleton skeleton{};

  explicit Skeleton(uint32_t n, _vector3d offset = {0.0f, 1.0f, 0.0f}) : bones(n) {
    for (uint32_t b = 0; b < n; ++b) {
      bones[b] = _bone{};
      bones[b].boneID = b;
      bones[b].parentID = b == 0 ? 0 : b - 1;
      bones[b].parentToBone = b == 0 ? _vector3d{0.0f, 0.0f, 0.0f} : offset;
    }
    skeleton = {n, bones.data()};
  }
  const _skeleton* get() const { return &skeleton; }
  _skeleton* get() { return &skeleton; }
};

inline constexpr uint8_t kGuardByte = 0xA5;
inline constexpr size_t kGuardBytes = 256;

// A pose for n bones followed by guard bytes; bones start as a recognisable
// non-identity value so "left at identity" and "unchanged" both show.
struct GuardedPose {
  std::vector<_quaternion> storage;  // 16-byte units: head, bones, guard
  uint32_t n;

  explicit GuardedPose(uint32_t bones) : storage(1 + bones + kGuardBytes / 16), n(bones) {
    std::memset(storage.data(), 0, storage.size() * sizeof(_quaternion));
    std::memset(storage.data() + 1 + bones, kGuardByte, kGuardBytes);
    pose()->rootPosition = {7.0f, 8.0f, 9.0f};
    pose()->rootOrientation = 0.625f;
    for (uint32_t b = 0; b < bones; ++b) pose()->angles[b] = {0.5f, {0.5f, 0.5f, 0.5f}};
  }
  _angle_array* pose() { return reinterpret_cast<_angle_array*>(storage.data()); }
  bool guardIntact() const {
    const auto* g = reinterpret_cast<const uint8_t*>(storage.data() + 1 + n);
    for (size_t i = 0; i < kGuardBytes; ++i) {
      if (g[i] != kGuardByte) return false;
    }
    return true;
  }
};

// Motion bytes in a malloc'd block of exactly their size, at an odd address.
class Blob {
 public:
  explicit Blob(const std::vector<uint8_t>& bytes, size_t keep = SIZE_MAX)
      : size_(keep < bytes.size() ? keep : bytes.size()) {
    block_ = static_cast<uint8_t*>(std::malloc(size_ + 1));
    if (size_ > 0) std::memcpy(block_ + 1, bytes.data(), size_);
  }
  ~Blob() { std::free(block_); }
  Blob(const Blob&) = delete;
  Blob& operator=(const Blob&) = delete;
  const _animation* anim() const { return reinterpret_cast<const _animation*>(block_ + 1); }
  uint8_t* bytes() const { return block_ + 1; }
  uint32_t size() const { return static_cast<uint32_t>(size_); }

 private:
  size_t size_;
  uint8_t* block_;
};

inline std::vector<uint8_t> write(const AnimMotion& m, AnimFormat f) {
  std::vector<uint8_t> out;
  std::string error;
  const bool ok = animWriteMotion(m, f, out, &error);
  EXPECT_TRUE(ok) << error;
  return out;
}

inline AnimHermiteKey key(float t, float x, float y = 0.0f, float z = 0.0f, float tx = 0.0f, float ty = 0.0f,
                          float tz = 0.0f, uint8_t wrap = 0) {
  AnimHermiteKey k;
  k.time = t;
  k.value[0] = x;
  k.value[1] = y;
  k.value[2] = z;
  k.tangent[0] = tx;
  k.tangent[1] = ty;
  k.tangent[2] = tz;
  k.wrap = wrap;
  return k;
}

inline _quaternion angles(float x, float y, float z) {
  _quaternion q;
  Q_SetupFromAngles(&q, x, y, z);
  return q;
}

inline bool sameBits(const _quaternion& a, const _quaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Captures console output while alive.
class Console {
 public:
  Console() : saved_(x_DeviceTable()->FnPrint) {
    text().clear();
    text().reserve(4096);
    x_DeviceTable()->FnPrint = [](const char* s) { text() += s; };
  }
  ~Console() { x_DeviceTable()->FnPrint = saved_; }
  static std::string& text() {
    static std::string t;
    return t;
  }
  static int lines() {
    int n = 0;
    for (char c : text()) n += c == '\n';
    return n;
  }

 private:
  decltype(x_DeviceTable()->FnPrint) saved_;
};

}  // namespace animtest
