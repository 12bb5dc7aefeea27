#include "tools/qmbuild/common/rider_bike_models.h"

#include <array>
#include <cmath>
#include <cstring>

#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/common/racer_mesh_checks.h"
#include "tools/qmbuild/common/racer_meshes.h"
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
// 159 ahead (the suspension's hardpoints 168 apart, settled 0.12 m into their 0.4 m): the ground lies at
// y -40, where a tyre of radius 36 on an axle 4 below the origin touches it.
constexpr float kAxleY = -4.0f, kRearAxleZ = -9.0f, kFrontAxleZ = 159.0f;
// The front wheel bone's offset from the fork, along the fork's line (negative d, as the fork's own).
constexpr float kWheelAlongFork = -50.0f;

// The fork's line in model (y, z): a bone offset d along it is d (sin a, cos a).
float forkY(float d) { return d * std::sin(bike_bones::kForkLineAngle); }
float forkZ(float d) { return d * std::cos(bike_bones::kForkLineAngle); }

// The steering head: back up the fork's line from the front axle by the fork's rest d and the wheel's offset.
// Worked out on each call, never held in a namespace constant: a table of another file built before this
// file's constants (a box in the common master's set-up reads the rider's bones) would read them as 0 and
// bind the hands at the model's origin.
float steerY() { return kAxleY - forkY(kBikeForkRestD + kWheelAlongFork); }
float steerZ() { return kFrontAxleZ - forkZ(kBikeForkRestD + kWheelAlongFork); }
// The handlebar's middle, and its grips 38 to each side.
float barY() { return steerY() + 10.0f; }
float barZ() { return steerZ() - 8.0f; }
constexpr float kGripX = kBikeGripX;
// The pegs.
constexpr float kPegX = 16.0f, kPegY = -4.0f, kPegZ = 45.0f;

const BoneDef* bikeDefs() {
  const float headY = steerY(), headZ = steerZ(), barMidY = barY(), barMidZ = barZ();
  static const BoneDef defs[kBikeBones] = {
      {"root", 0, {0, 20, 75}, 0},
      {"frame", 0, {0, 30, 70}, 0},
      {"steerHead", 1, {0, headY, headZ}, 0},
      {"fork", 2, {0, headY + forkY(kBikeForkRestD), headZ + forkZ(kBikeForkRestD)}, 0},
      {"frontWheel", 3, {0, kAxleY, kFrontAxleZ}, 0},
      {"handlebar", 2, {0, barMidY, barMidZ}, 0},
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
  const float barMidY = barY(), barMidZ = barZ();
  static const BoneDef defs[kRiderBones] = {
      {"root", 0, {0, 64, 50}, 0},
      {"waist", 0, {0, 68, 52}, 0},
      {"spine", 1, {0, 84, 60}, 0},
      {"chest", 2, {0, 100, 70}, 0},
      {"neck", 3, {0, 112, 78}, 0},
      {"lClavicle", 3, {8, 106, 76}, 10},
      {"lUpperArm", 5, {20, 104, 80}, 11},
      {"lForearm", 6, {40, 98, 96}, 12},
      {"lHand", 7, {kGripX, barMidY, barMidZ}, 13},
      {"lFingers", 8, {kGripX + 1, barMidY - 2, barMidZ + 6}, 14},
      {"rClavicle", 3, {-8, 106, 76}, 5},
      {"rUpperArm", 10, {-20, 104, 80}, 6},
      {"rForearm", 11, {-40, 98, 96}, 7},
      {"rHand", 12, {-kGripX, barMidY, barMidZ}, 8},
      {"rFingers", 13, {-kGripX - 1, barMidY - 2, barMidZ + 6}, 9},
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

// A small white texture for a material, so its strips are drawn textured; the race binds the rider's or
// bike's own sheets over it.
std::vector<uint8_t> materialBitmap(const char* name) {
  std::vector<uint8_t> indices(16 * 16, 0), out;
  std::string error;
  GfxFileOptions options;
  options.texName = name;
  gfxWriteIndexed(16, 16, 4, indices, {{255, 255, 255, 255}}, options, out, &error);
  return out;
}

RacerDetail detailOf(uint32_t index) {
  switch (index) {
    case kCommonBikeLow:
    case kCommonRiderLow:
      return RacerDetail::kLow;
    case kCommonBikeMid:
    case kCommonRiderMid:
      return RacerDetail::kMid;
    case kCommonBikeDetailed:
    case kCommonRiderDetailed:
      return RacerDetail::kDetailed;
    default:
      return RacerDetail::kShadow;
  }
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
  const RacerDetail detail = detailOf(index);
  const bool bike = index <= kCommonBikeShadow;
  GeoMesh mesh = bike ? bikeModel(detail) : riderModel(detail);
  if (detail != RacerDetail::kShadow) {
    static const char* const kNames[2][2] = {{"rider", "riderb"}, {"bike", "bike"}};
    for (size_t m = 0; m < mesh.materials.size(); ++m) mesh.materials[m].bitmap = materialBitmap(kNames[bike][m]);
  }
  return mesh;
}

bool riderBikeModelBytes(uint32_t index, std::vector<uint8_t>& out, std::string* error) {
  if (index < kCommonBikeLow || index > kCommonRiderShadow)
    return fail(error, "sub-file " + std::to_string(index) + " is not a rider or bike model");
  const GeoMesh mesh = riderBikeMesh(index);
  std::string reason;
  if (!checkSkinnedMesh(mesh, &reason) || !checkClosedMesh(mesh, &reason) ||
      !geoWriteBlock(mesh, GeoBlockKind::kStrips, out, &reason) || !geoCheckBlock(out, &reason))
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
