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

// Seated on the bike: hands on the grips, feet on the pegs.
constexpr BoneDef kRider[kRiderBones] = {
    {"root", 0, {0, 95, -15}, 0},        {"waist", 0, {0, 100, -12}, 0},     {"spine", 1, {0, 120, -6}, 0},
    {"chest", 2, {0, 140, 0}, 0},        {"neck", 3, {0, 154, 4}, 0},        {"lClavicle", 3, {8, 150, 2}, 10},
    {"lUpperArm", 5, {20, 148, 2}, 11},  {"lForearm", 6, {26, 128, 18}, 12}, {"lHand", 7, {34, 112, 40}, 13},
    {"lFingers", 8, {35, 110, 46}, 14},  {"rClavicle", 3, {-8, 150, 2}, 5},  {"rUpperArm", 10, {-20, 148, 2}, 6},
    {"rForearm", 11, {-26, 128, 18}, 7}, {"rHand", 12, {-34, 112, 40}, 8},   {"rFingers", 13, {-35, 110, 46}, 9},
    {"head", 4, {0, 168, 8}, 0},         {"pelvis", 0, {0, 94, -16}, 0},     {"lHip", 16, {10, 92, -14}, 22},
    {"lKnee", 17, {16, 80, 18}, 23},     {"lAnkle", 18, {14, 46, 2}, 24},    {"lFoot", 19, {14, 40, 4}, 25},
    {"lToe", 20, {14, 38, 16}, 26},      {"rHip", 16, {-10, 92, -14}, 17},   {"rKnee", 22, {-16, 80, 18}, 18},
    {"rAnkle", 23, {-14, 46, 2}, 19},    {"rFoot", 24, {-14, 40, 4}, 20},    {"rToe", 25, {-14, 38, 16}, 21},
};

// The fork's bind position: the steering head plus d (sin, cos)(-4.23) in y, z at the rest d.
constexpr float kSteer[3] = {0, 100, 50};
const float kForkY = kSteer[1] + kBikeForkRestD * std::sin(bike_bones::kForkLineAngle);
const float kForkZ = kSteer[2] + kBikeForkRestD * std::cos(bike_bones::kForkLineAngle);

const BoneDef* bikeDefs() {
  static const BoneDef defs[kBikeBones] = {
      {"root", 0, {0, 60, 0}, 0},
      {"frame", 0, {0, 75, 5}, 0},
      {"steerHead", 1, {kSteer[0], kSteer[1], kSteer[2]}, 0},
      {"fork", 2, {0, kForkY, kForkZ}, 0},
      {"frontWheel", 3, {0, 36, 74}, 0},
      {"handlebar", 2, {0, 108, 44}, 0},
      {"seat", 1, {0, 85, -15}, 0},
      {"tank", 1, {0, 90, 25}, 0},
      {"lPeg", 1, {14, 40, 0}, 9},
      {"rPeg", 1, {-14, 40, 0}, 8},
      {"swingArm", 1, {0, 55, 5}, 0},
      {"rearWheel", 10, {0, 36, -74}, 0},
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
  const BoneDef* d = kRider;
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
  addWheel(m, bindOf(d, kBikeFrontWheel), 36, 10, sides, kBikeFrontWheel);
  addWheel(m, bindOf(d, kBikeRearWheel), 36, 12, sides, kBikeRearWheel);
  addLimb(m, bindOf(d, 2), bindOf(d, 4), 14, 6, kBikeFork);         // fork legs
  addLimb(m, bindOf(d, 10), bindOf(d, 11), 16, 6, kBikeSwingArm);   // swing arm
  addLimb(m, bindOf(d, 10), bindOf(d, 2), 10, 12, 1);               // frame spine
  addAxisBox(m, bindOf(d, 7), {13, 8, 18}, 7);                      // tank
  addAxisBox(m, bindOf(d, 6), {12, 4, 28}, 6);                      // seat
  addAxisBox(m, add(bindOf(d, 1), {0, -12, -4}), {10, 12, 16}, 1);  // engine
  if (detail != Detail::kShadow) {
    addLimb(m, add(bindOf(d, 5), {38, 0, 0}), add(bindOf(d, 5), {-38, 0, 0}), 4, 4, 5);  // handlebar
    addAxisBox(m, bindOf(d, 8), {6, 2, 3}, 8);
    addAxisBox(m, bindOf(d, 9), {6, 2, 3}, 9);
  }
  if (detail == Detail::kDetailed) {
    addAxisBox(m, add(bindOf(d, 4), {0, 40, 8}), {12, 2, 22}, 3);    // front fender
    addAxisBox(m, add(bindOf(d, 11), {0, 44, 10}), {12, 2, 30}, 1);  // rear fender
  }
  if (detail != Detail::kShadow) m.bitmap = materialBitmap("bike");
  return mesh;
}

}  // namespace

const std::vector<_bone>& riderSkeleton() {
  static const std::vector<_bone> bones = skeletonOf(kRider, kRiderBones);
  return bones;
}

const std::vector<_bone>& bikeSkeleton() {
  static const std::vector<_bone> bones = skeletonOf(bikeDefs(), kBikeBones);
  return bones;
}

_vector3d riderWaistInBodyFrame() {
  const float* w = kRider[kRiderWaist].pos;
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
