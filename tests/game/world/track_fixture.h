// The track objects' test worlds, as qmbuild's writers make them: a flat
// 2 x 2-tile world of grid 64 at raw height 16000 with the loader fixture's
// object types and records, and the parts to make others.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/model/object_info.h"
#include "tools/qmbuild/collision_writer.h"
#include "tools/qmbuild/geo_writer.h"
#include "tools/qmbuild/world/body_frame_mesh.h"
#include "tools/qmbuild/world/placement_writer.h"
#include "tools/qmbuild/world/world_builder.h"

namespace track_test {

constexpr uint16_t kRaw = 16000;
constexpr float kGroundY = -488.2887f;  // world y of raw 16000 (scaleY 20)
constexpr float kGroundPhysY = -4.882887f;

inline _Info info(uint8_t objNum, uint8_t objType, uint16_t mass, uint8_t numberOf = 1) {
  _Info i{};
  i.objNum = objNum;
  i.objType = objType;
  i.friction = 0.5f;
  i.elasticity = 0.1f;
  i.massInKg = mass;
  i.numberOf = numberOf;
  return i;
}

inline std::vector<uint8_t> cubeGeometry() {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(geoWriteBlock(geoCubeMesh(10), GeoBlockKind::kPlain, bytes, &error)) << error;
  return bytes;
}

inline std::vector<uint8_t> collisionBlock(const std::vector<CollisionMesh>& meshes) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(collisionWriteBlock(meshes, bytes, &error)) << error;
  return bytes;
}

// A box standing on the object's origin: half-widths hx, hz, height h (world units, model frame).
inline CollisionMesh standingBox(float hx, float h, float hz) {
  return bodyframe::collisionBoxMesh({-hx, -h, -hz}, {hx, 0.0f, hz});
}

// An octahedron of vertex length 1 m (radius 100 world units).
inline CollisionMesh octahedron() {
  CollisionMesh m;
  m.vertices = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // Faces (x, y, z signs), each counter-clockwise seen from outside.
  m.triangles = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  return m;
}

inline _obj_layout at(float x, float y, float z, std::array<float, 4> q = {1, 0, 0, 0}) {
  return placementRecord(x, y, z, q);
}

// Raw height `raw` everywhere, on the rig's 2 x 2 tiles of grid 64.
inline WorldBuilder flatWorld(uint16_t raw) {
  WorldBuilder b(2, 64, 20.0f);
  b.flat(double(raw) * 20.0 / 655.35);
  return b;
}

// The loader fixture's object types.
enum FixtureType : int {
  kBarrier = 0,     // objType 29, a 4 x 1 x 1 m box standing on its origin
  kCone = 1,        // 6
  kPickup = 2,      // 22
  kJump = 3,        // 7
  kLanding = 4,     // 8
  kGate0 = 5,       // 2, three types
  kFinish = 8,      // 3
  kDecoration = 9,  // 1, a 2 x 1 x 2 m box, placed in two subtiles
  kNone = 10,       // 0, one record
  kArena = 11,      // 1, three meshes, not placed
  kSlab = 12,       // 1, a 20 x 0.5 x 4 m slab standing on its origin, not placed
  kFixtureTypes = 13
};

// Where the fixture places its records (model x, z; y is the ground).
struct FixturePlace {
  int type;
  float x, z;
};
inline const std::vector<FixturePlace>& fixturePlaces() {
  static const std::vector<FixturePlace> places = {
      {kBarrier, 2000, 2000},    {kBarrier, 2000, 6000},  {kCone, 4000, 2000},        {kPickup, 6000, 2000},
      {kJump, 8000, 2000},       {kLanding, 10000, 2000}, {kGate0, 2000, 10000},      {kGate0 + 1, 4000, 10000},
      {kGate0 + 2, 6000, 10000}, {kFinish, 8000, 10000},  {kDecoration, 3000, 14000}, {kDecoration, 5000, 14000},
      {kNone, 12000, 2000}};
  return places;
}

inline WorldBuilder fixtureWorld() {
  WorldBuilder b = flatWorld(kRaw);
  const std::vector<uint8_t> cube = cubeGeometry();
  b.typeRecord(info(1, 29, 500))
      .typeRecord(info(2, 6, 5))
      .typeRecord(info(3, 22, 1))
      .typeRecord(info(4, 7, 1))
      .typeRecord(info(5, 8, 1))
      .typeRecord(info(6, 2, 1, 3))
      .typeRecord(info(9, 3, 1))
      .typeRecord(info(10, 1, 50))
      .typeRecord(info(11, 0, 1))
      .typeRecord(info(12, 1, 1000))
      .typeRecord(info(13, 1, 1000));
  b.typeFiles(kBarrier, {cube, cube, cube}, collisionBlock({standingBox(200, 100, 50)}));
  b.typeFiles(kCone, {cube}, collisionBlock({standingBox(20, 60, 20)}));
  b.typeFiles(kPickup, {cube}, collisionBlock({standingBox(100, 200, 100)}));
  b.typeFiles(kJump, {cube}, collisionBlock({standingBox(150, 200, 150)}));
  b.typeFiles(kLanding, {cube}, collisionBlock({standingBox(150, 200, 150)}));
  for (int g = kGate0; g <= kFinish; ++g) b.typeFiles(g, {cube}, {});
  b.typeFiles(kDecoration, {cube}, collisionBlock({standingBox(100, 100, 100)}));
  b.typeFiles(kNone, {}, {});
  b.typeFiles(kArena, {cube},
              collisionBlock({bodyframe::collisionBoxMesh({-300, -100, -100}, {-100, 0, 100}),
                              bodyframe::collisionBoxMesh({-100, -150, -100}, {100, 0, 100}),
                              bodyframe::collisionBoxMesh({100, -100, -100}, {300, 0, 100})}));
  b.typeFiles(kSlab, {cube}, collisionBlock({bodyframe::collisionBoxMesh({-1000, -50, -200}, {1000, 0, 200})}));
  for (const FixturePlace& p : fixturePlaces()) b.place(p.type, at(p.x, kGroundY, p.z));
  return b;
}

}  // namespace track_test
