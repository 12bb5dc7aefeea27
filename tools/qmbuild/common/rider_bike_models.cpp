#include "tools/qmbuild/common/rider_bike_models.h"

#include <array>
#include <cmath>
#include <cstring>

#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/graphics_file_writer.h"

namespace qmbuild {
namespace {

struct BoneDef {
  const char* name;
  uint32_t parent;
  float pos[3];  // bind position, model space (cm)
  uint32_t mirror;
};

// The bike's display origin, which is the model origin, stands 40 above flat ground when the bike rests
// there; the physics wheels (radius 36) then hang 4 below it, the rear one 9 behind it and the front one
// 159 ahead (the suspension's hardpoints 168 apart, settled 0.12 m into their 0.4 m).
constexpr float kAxleY = -4.0f, kRearAxleZ = -9.0f, kFrontAxleZ = 159.0f;
constexpr float kTyreRadius = 36.0f;
// The front wheel bone's offset from the fork, along the fork's line (negative d, as the fork's own).
constexpr float kWheelAlongFork = -50.0f;

// The fork's line in model (y, z): a bone offset d along it is d (sin a, cos a).
float forkY(float d) { return d * std::sin(bike_bones::kForkLineAngle); }
float forkZ(float d) { return d * std::cos(bike_bones::kForkLineAngle); }

// The steering head: back up the fork's line from the front axle by the fork's rest d and the wheel's offset.
const float kSteerY = kAxleY - forkY(kBikeForkRestD + kWheelAlongFork);
const float kSteerZ = kFrontAxleZ - forkZ(kBikeForkRestD + kWheelAlongFork);
// The handlebar's middle, and its grips 38 to each side.
const float kBarY = kSteerY + 10.0f, kBarZ = kSteerZ - 8.0f;
constexpr float kGripX = kBikeGripX;
// The pegs.
constexpr float kPegX = 16.0f, kPegY = -4.0f, kPegZ = 45.0f;

const BoneDef* bikeDefs() {
  static const BoneDef defs[kBikeBones] = {
      {"root", 0, {0, 20, 75}, 0},
      {"frame", 0, {0, 30, 70}, 0},
      {"steerHead", 1, {0, kSteerY, kSteerZ}, 0},
      {"fork", 2, {0, kSteerY + forkY(kBikeForkRestD), kSteerZ + forkZ(kBikeForkRestD)}, 0},
      {"frontWheel", 3, {0, kAxleY, kFrontAxleZ}, 0},
      {"handlebar", 2, {0, kBarY, kBarZ}, 0},
      {"seat", 1, {0, 52, 52}, 0},
      {"tank", 1, {0, 56, 88}, 0},
      {"lPeg", 1, {kPegX, kPegY, kPegZ}, 9},
      {"rPeg", 1, {-kPegX, kPegY, kPegZ}, 8},
      {"swingArm", 1, {0, 12, 45}, 0},
      {"rearWheel", 10, {0, kAxleY, kRearAxleZ}, 0},
  };
  return defs;
}

// Seated on the bike, leaning a little forward: hands on the grips, feet (bones 20, 25) on the pegs.
const BoneDef* riderDefs() {
  static const BoneDef defs[kRiderBones] = {
      {"root", 0, {0, 64, 50}, 0},
      {"waist", 0, {0, 68, 52}, 0},
      {"spine", 1, {0, 84, 60}, 0},
      {"chest", 2, {0, 100, 70}, 0},
      {"neck", 3, {0, 112, 78}, 0},
      {"lClavicle", 3, {8, 106, 76}, 10},
      {"lUpperArm", 5, {20, 104, 80}, 11},
      {"lForearm", 6, {40, 98, 96}, 12},
      {"lHand", 7, {kGripX, kBarY, kBarZ}, 13},
      {"lFingers", 8, {kGripX + 1, kBarY - 2, kBarZ + 6}, 14},
      {"rClavicle", 3, {-8, 106, 76}, 5},
      {"rUpperArm", 10, {-20, 104, 80}, 6},
      {"rForearm", 11, {-40, 98, 96}, 7},
      {"rHand", 12, {-kGripX, kBarY, kBarZ}, 8},
      {"rFingers", 13, {-kGripX - 1, kBarY - 2, kBarZ + 6}, 9},
      {"head", 4, {0, 124, 84}, 0},
      {"pelvis", 0, {0, 62, 48}, 0},
      {"lHip", 16, {10, 62, 48}, 22},
      {"lKnee", 17, {16, 36, 80}, 23},
      {"lAnkle", 18, {kPegX, kPegY + 10, kPegZ - 6}, 24},
      {"lFoot", 19, {kPegX, kPegY, kPegZ}, 25},
      {"lToe", 20, {kPegX, kPegY - 2, kPegZ + 14}, 26},
      {"rHip", 16, {-10, 62, 48}, 17},
      {"rKnee", 22, {-16, 36, 80}, 18},
      {"rAnkle", 23, {-kPegX, kPegY + 10, kPegZ - 6}, 19},
      {"rFoot", 24, {-kPegX, kPegY, kPegZ}, 20},
      {"rToe", 25, {-kPegX, kPegY - 2, kPegZ + 14}, 21},
  };
  return defs;
}

std::vector<_bone> skeletonOf(const BoneDef* defs, uint32_t n) {
  std::vector<_bone> bones(n);
  for (uint32_t i = 0; i < n; ++i) {
    _bone& b = bones[i];
    std::memset(&b, 0, sizeof b);
    std::strncpy(b.name, defs[i].name, sizeof b.name - 1);
    b.globalPos = {defs[i].pos[0], defs[i].pos[1], defs[i].pos[2]};
    const float* p = defs[defs[i].parent].pos;
    b.parentToBone =
        i == 0 ? _vector3d{0, 0, 0} : _vector3d{defs[i].pos[0] - p[0], defs[i].pos[1] - p[1], defs[i].pos[2] - p[2]};
    b.boneID = i;
    b.parentID = defs[i].parent;
    b.mirrorID = defs[i].mirror;
  }
  return bones;
}

// --- Mesh building -----------------------------------------------------------

using V3 = std::array<float, 3>;

V3 sub(V3 a, V3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 add(V3 a, V3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 scale(V3 a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
V3 cross(V3 a, V3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
V3 unit(V3 a) {
  const float l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  return l > 0 ? scale(a, 1.0f / l) : V3{0, 1, 0};
}

GeoVertex vertex(V3 p, V3 n, float s, float t, uint8_t bone) {
  GeoVertex v{};
  for (int k = 0; k < 3; ++k) {
    v.pos[k] = p[k];
    v.normal[k] = n[k];
  }
  v.s = s;
  v.t = t;
  v.boneA = v.boneB = bone;
  v.weight = 0;
  return v;
}

// An oriented box: centre c, axes u, v, w (unit, right-handed) with half sizes h; one strip per face.
void addBox(GeoMaterial& m, V3 c, V3 u, V3 v, V3 w, V3 h, uint8_t bone) {
  const V3 axes[3] = {u, v, w};
  for (int a = 0; a < 3; ++a) {
    for (int sign : {1, -1}) {
      const V3 n = scale(axes[a], static_cast<float>(sign));
      const V3 p = scale(axes[(a + 1) % 3], h[(a + 1) % 3] * static_cast<float>(sign));
      const V3 q = scale(axes[(a + 2) % 3], h[(a + 2) % 3]);
      const V3 f = add(c, scale(n, h[a]));
      GeoRun run;
      run.strip = true;
      run.vertices = {vertex(sub(sub(f, p), q), n, 0, 0, bone), vertex(add(sub(f, p), q), n, 0, 1, bone),
                      vertex(sub(add(f, p), q), n, 1, 0, bone), vertex(add(add(f, p), q), n, 1, 1, bone)};
      m.runs.push_back(std::move(run));
    }
  }
}

void addAxisBox(GeoMaterial& m, V3 c, V3 h, uint8_t bone) { addBox(m, c, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, h, bone); }

// A limb from a to b, `width` across (x) and `depth` the third way.
void addLimb(GeoMaterial& m, V3 a, V3 b, float width, float depth, uint8_t bone) {
  const V3 d = sub(b, a);
  const V3 v = unit(d);
  V3 u = cross(v, {0, 0, 1});
  if (std::fabs(u[0]) + std::fabs(u[1]) + std::fabs(u[2]) < 1e-3f) u = cross(v, {1, 0, 0});
  u = unit(u);
  const V3 w = unit(cross(u, v));
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  addBox(m, add(a, scale(d, 0.5f)), u, v, w, {width / 2, len / 2 + 1.0f, depth / 2}, bone);
}

// A wheel round x: a strip round the tread and a strip across each side.
void addWheel(GeoMaterial& m, V3 c, float r, float width, int sides, uint8_t bone) {
  GeoRun tread;
  tread.strip = true;
  for (int i = 0; i <= sides; ++i) {
    const float a = 6.2831853f * static_cast<float>(i % sides) / static_cast<float>(sides);
    const V3 n = {0, std::cos(a), std::sin(a)};
    const V3 rim = add(c, scale(n, r));
    const float s = static_cast<float>(i) / static_cast<float>(sides);
    tread.vertices.push_back(vertex(add(rim, {width / 2, 0, 0}), n, s, 0, bone));
    tread.vertices.push_back(vertex(add(rim, {-width / 2, 0, 0}), n, s, 1, bone));
  }
  m.runs.push_back(std::move(tread));
  for (float side : {1.0f, -1.0f}) {
    GeoRun cap;
    cap.strip = true;
    const V3 n = {side, 0, 0};
    auto at = [&](int i) {
      const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
      const V3 p = add(c, {side * width / 2, r * std::cos(a), r * std::sin(a)});
      return vertex(p, n, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a), bone);
    };
    // Zig-zag across the polygon: 0, 1, n-1, 2, n-2, ...
    cap.vertices.push_back(at(0));
    for (int lo = 1, hi = sides - 1; lo <= hi; ++lo, --hi) {
      cap.vertices.push_back(at(side > 0 ? lo : hi));
      if (lo != hi) cap.vertices.push_back(at(side > 0 ? hi : lo));
    }
    m.runs.push_back(std::move(cap));
  }
}

V3 bindOf(const BoneDef* defs, uint32_t i) { return {defs[i].pos[0], defs[i].pos[1], defs[i].pos[2]}; }

// A small white texture for a material, so its strips are drawn textured; the race binds the rider's or
// bike's own textures over it.
std::vector<uint8_t> materialBitmap(const char* name) {
  std::vector<uint8_t> indices(16 * 16, 0), out;
  std::string error;
  GfxFileOptions options;
  options.texName = name;
  gfxWriteIndexed(16, 16, 4, indices, {{255, 255, 255, 255}}, options, out, &error);
  return out;
}

enum class Detail { kLow, kMid, kDetailed, kShadow };

GeoMesh riderMesh(Detail detail) {
  const BoneDef* d = riderDefs();
  GeoMesh mesh;
  mesh.lit = true;
  mesh.bones = riderSkeleton();
  const bool two = detail == Detail::kDetailed || detail == Detail::kMid;
  mesh.materials.resize(two ? 2 : 1);
  GeoMaterial& suit = mesh.materials[0];
  GeoMaterial& gear = mesh.materials[two ? 1 : 0];
  const bool fine = detail == Detail::kDetailed;
  // Torso, pelvis, head.
  addLimb(suit, bindOf(d, 1), bindOf(d, 3), 30, 18, 1);
  addLimb(suit, bindOf(d, 3), bindOf(d, 4), 34, 20, 3);
  addAxisBox(suit, bindOf(d, 16), {16, 8, 10}, 16);
  addAxisBox(gear, add(bindOf(d, 15), {0, 6, 2}), {12, 13, 14}, 15);
  if (fine) addAxisBox(gear, add(bindOf(d, 15), {0, 4, 16}), {10, 4, 2}, 15);  // the visor
  // Arms and legs, both sides: upper, lower, hand or foot.
  for (uint32_t side : {0u, 5u}) {
    addLimb(suit, bindOf(d, 6 + side), bindOf(d, 7 + side), 10, 10, static_cast<uint8_t>(6 + side));
    addLimb(suit, bindOf(d, 7 + side), bindOf(d, 8 + side), 9, 9, static_cast<uint8_t>(7 + side));
    addAxisBox(gear, bindOf(d, 8 + side), {5, 4, 6}, static_cast<uint8_t>(8 + side));
    if (fine) addLimb(gear, bindOf(d, 8 + side), bindOf(d, 9 + side), 6, 3, static_cast<uint8_t>(9 + side));
  }
  for (uint32_t side : {0u, 5u}) {
    addLimb(suit, bindOf(d, 17 + side), bindOf(d, 18 + side), 14, 14, static_cast<uint8_t>(17 + side));
    addLimb(suit, bindOf(d, 18 + side), bindOf(d, 19 + side), 12, 12, static_cast<uint8_t>(18 + side));
    addLimb(gear, bindOf(d, 19 + side), bindOf(d, 20 + side), 11, 13, static_cast<uint8_t>(19 + side));
    addLimb(gear, bindOf(d, 20 + side), bindOf(d, 21 + side), 10, 6, static_cast<uint8_t>(20 + side));
  }
  if (detail != Detail::kShadow) {
    mesh.materials[0].bitmap = materialBitmap("rider");
    if (two) mesh.materials[1].bitmap = materialBitmap("riderb");
  }
  return mesh;
}

GeoMesh bikeMesh(Detail detail) {
  const BoneDef* d = bikeDefs();
  GeoMesh mesh;
  mesh.lit = true;
  mesh.bones = bikeSkeleton();
  mesh.materials.resize(1);
  GeoMaterial& m = mesh.materials[0];
  const int sides = detail == Detail::kDetailed ? 16 : detail == Detail::kMid ? 10 : 6;
  const V3 steer = bindOf(d, 2), fork = bindOf(d, kBikeFork), front = bindOf(d, kBikeFrontWheel);
  const V3 pivot = bindOf(d, kBikeSwingArm), rear = bindOf(d, kBikeRearWheel);
  addWheel(m, front, kTyreRadius, 10, sides, kBikeFrontWheel);
  addWheel(m, rear, kTyreRadius, 12, sides, kBikeRearWheel);
  // Fork: the tubes in the clamps turn with the steering head; the legs slide with the fork bone.
  for (float x : {8.0f, -8.0f}) {
    addLimb(m, add(steer, {x, 0, 0}), add(fork, {x, 0, 0}), 5, 5, 2);
    addLimb(m, add(fork, {x, 0, 0}), add(front, {x, 0, 0}), 6, 6, kBikeFork);
  }
  // Swing arm: two arms from the pivot to the rear axle.
  for (float x : {9.0f, -9.0f}) addLimb(m, add(pivot, {x, 0, 0}), add(rear, {x, 0, 0}), 4, 7, kBikeSwingArm);
  // Frame: the spine from the steering head back under the seat, the down tube to the pivot.
  addLimb(m, steer, {0, 44, 30}, 8, 8, 1);
  addLimb(m, steer, add(pivot, {0, -10, 8}), 7, 7, 1);
  addAxisBox(m, bindOf(d, 7), {13, 8, 17}, 7);  // tank
  addAxisBox(m, bindOf(d, 6), {11, 3, 30}, 6);  // seat
  addAxisBox(m, {0, 14, 66}, {10, 14, 16}, 1);  // engine
  if (detail != Detail::kShadow) {
    const V3 bar = bindOf(d, 5);
    addLimb(m, add(bar, {kGripX, 0, 0}), add(bar, {-kGripX, 0, 0}), 3, 3, 5);                          // handlebar
    addLimb(m, bar, steer, 5, 5, 5);                                                                   // its clamp
    for (float x : {kGripX - 5, -kGripX + 5}) addAxisBox(m, add(bar, {x, 0, 0}), {5, 2.5f, 2.5f}, 5);  // grips
    addAxisBox(m, bindOf(d, 8), {6, 2, 3}, 8);
    addAxisBox(m, bindOf(d, 9), {6, 2, 3}, 9);
  }
  if (detail != Detail::kLow && detail != Detail::kShadow) {
    addLimb(m, {-9, 6, 52}, {-12, 30, -14}, 6, 6, 1);  // exhaust
  }
  if (detail == Detail::kDetailed) {
    addAxisBox(m, add(front, {0, kTyreRadius + 6, 4}), {11, 1.5f, 24}, 2);        // front fender, on the clamps
    addAxisBox(m, {0, 40, -12}, {11, 1.5f, 26}, 1);                               // rear fender
    addAxisBox(m, add(steer, {0, 2, 10}), {12, 11, 1.5f}, 2);                     // number plate
    for (float x : {13.0f, -13.0f}) addAxisBox(m, {x, 44, 100}, {2, 12, 12}, 7);  // radiator shrouds
  }
  if (detail != Detail::kShadow) m.bitmap = materialBitmap("bike");
  return mesh;
}

}  // namespace

const std::vector<_bone>& riderSkeleton() {
  static const std::vector<_bone> bones = skeletonOf(riderDefs(), kRiderBones);
  return bones;
}

const std::vector<_bone>& bikeSkeleton() {
  static const std::vector<_bone> bones = skeletonOf(bikeDefs(), kBikeBones);
  return bones;
}

_vector3d riderWaistInBodyFrame() {
  const float* w = riderDefs()[kRiderWaist].pos;
  return {-w[0] / 100.0f, w[2] / 100.0f, w[1] / 100.0f};
}

GeoMesh riderBikeMesh(uint32_t index) {
  switch (index) {
    case kCommonBikeLow:
      return bikeMesh(Detail::kLow);
    case kCommonBikeMid:
      return bikeMesh(Detail::kMid);
    case kCommonBikeDetailed:
      return bikeMesh(Detail::kDetailed);
    case kCommonBikeShadow:
      return bikeMesh(Detail::kShadow);
    case kCommonRiderLow:
      return riderMesh(Detail::kLow);
    case kCommonRiderMid:
      return riderMesh(Detail::kMid);
    case kCommonRiderDetailed:
      return riderMesh(Detail::kDetailed);
    default:
      return riderMesh(Detail::kShadow);
  }
}

bool riderBikeModelBytes(uint32_t index, std::vector<uint8_t>& out, std::string* error) {
  if (index < kCommonBikeLow || index > kCommonRiderShadow)
    return fail(error, "sub-file " + std::to_string(index) + " is not a rider or bike model");
  std::string reason;
  if (!geoWriteBlock(riderBikeMesh(index), GeoBlockKind::kStrips, out, &reason) || !geoCheckBlock(out, &reason))
    return fail(error, "model " + std::to_string(index) + ": " + reason);
  return true;
}

bool arrowModelBytes(std::vector<uint8_t>& out, std::string* error) {
  GeoMesh mesh;  // pre-lit
  GeoMaterial m;
  // Outline in x-y, the tip at -y: a shaft and a head, 8 cm thick.
  const float outline[7][2] = {{-8, 30}, {8, 30}, {8, -5}, {20, -5}, {0, -30}, {-20, -5}, {-8, -5}};
  const auto v = [](float x, float y, float z, uint8_t r, uint8_t g) {
    GeoVertex p{};
    p.pos[0] = x;
    p.pos[1] = y;
    p.pos[2] = z;
    p.rgba[0] = r;
    p.rgba[1] = g;
    p.rgba[2] = 0;
    p.rgba[3] = 128;
    return p;
  };
  for (float z : {4.0f, -4.0f}) {
    const uint8_t g = z > 0 ? 110 : 60;
    GeoRun tris;
    // Shaft (two triangles) and head (one), on each face.
    const int shaft[6] = {0, 1, 2, 0, 2, 6}, head[3] = {3, 4, 5};
    for (int i : shaft) tris.vertices.push_back(v(outline[i][0], outline[i][1], z, 128, g));
    for (int i : head) tris.vertices.push_back(v(outline[i][0], outline[i][1], z, 128, g));
    m.runs.push_back(std::move(tris));
  }
  GeoRun rim;  // the sides, one strip round the outline
  rim.strip = true;
  for (int i = 0; i <= 7; ++i) {
    const float* p = outline[i % 7];
    rim.vertices.push_back(v(p[0], p[1], 4, 100, 40));
    rim.vertices.push_back(v(p[0], p[1], -4, 100, 40));
  }
  m.runs.push_back(std::move(rim));
  mesh.materials.push_back(std::move(m));
  std::string reason;
  if (!geoWriteBlock(mesh, GeoBlockKind::kPlain, out, &reason) || !geoCheckBlock(out, &reason))
    return fail(error, "the arrow: " + reason);
  return true;
}

}  // namespace qmbuild
