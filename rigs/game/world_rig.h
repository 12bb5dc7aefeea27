// WorldRig: a ground in memory, loaded the game's way. A WorldBuilder's
// file goes into a 64-aligned engine-heap block, the model (CModel) gets a
// CWorldModel at its `worldId`, loadWorldTerrain fills it and addTerrainBody
// puts the terrain into the physics world. Rigs for bikes, riders and track
// objects build on this one.
//
// Teardown deletes the model, the height field, the terrain-type map and the
// image; a HeapGuard checks that the engine heap's used-block count is back
// where it was when the rig was made.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "game/model/model.h"
#include "game/model/timer.h"
#include "game/world/qm_heightfield.h"
#include "game/world/terrain_loader.h"
#include "game/world/terrain_type.h"
#include "game/world/world_model.h"
#include "rigs/heap_guard.h"
#include "tools/qmbuild/world/world_builder.h"

// The file's bytes in a 64-aligned block of the engine heap, as the game's loader leaves a file.
class WorldImage {
 public:
  explicit WorldImage(const std::vector<uint8_t>& bytes)
      : size_(bytes.size()),
        at_(heapAlloc(x_HeapState(), 0, static_cast<int>(bytes.size() > 0 ? bytes.size() : 1), 6)) {
    if (!bytes.empty()) std::memcpy(at_, bytes.data(), bytes.size());
  }
  ~WorldImage() { x_free(at_); }
  WorldImage(const WorldImage&) = delete;
  WorldImage& operator=(const WorldImage&) = delete;

  void* data() const { return at_; }
  uint64_t size() const { return size_; }

 private:
  uint64_t size_;
  void* at_;
};

class WorldRig {
 public:
  // The builder is kept (a moved-in temporary's blocks are then the rig's from the start).
  explicit WorldRig(WorldBuilder builder)
      : builder_((makeProgramWideState(), std::move(builder))), bytes_(build(builder_)), image_(bytes_) {
    model = CModel::getModelPtr();
    world = new CWorldModel();
    model->worldId = model->addObject(world);
    terrain = loadWorldTerrain(image_.data(), image_.size(), world);
    EXPECT_EQ(terrain.fault, nullptr) << terrain.fault;
    field = addTerrainBody(model, &terrainBody);
  }
  ~WorldRig() {
    delete model;   // the terrain body with it, before its field
    kept_.clear();  // what the bodies used
    delete field;
    delete CTerrainType::terrainTypeInstance;
    delete CTimer::timerPtr;
  }
  WorldRig(const WorldRig&) = delete;
  WorldRig& operator=(const WorldRig&) = delete;

  // Keeps `thing` until the model (and every body in it) is gone: meshes and
  // other resources the test's bodies use.
  template <typename T>
  T* keep(std::unique_ptr<T> thing) {
    T* raw = thing.get();
    kept_.push_back(std::shared_ptr<void>(std::move(thing)));
    return raw;
  }

  // The loaded world file (in the engine heap), for the loaders that follow the terrain's.
  void* imageData() const { return image_.data(); }
  uint64_t imageSize() const { return image_.size(); }

  // Steps the model to frame k's time (1/60 s frames), as the race does.
  void stepTo(int frame) { model->update(static_cast<float>(frame) / 60.0f); }

  CModel* model = nullptr;
  CWorldModel* world = nullptr;
  CQMHeightfield* field = nullptr;
  Phys::RigidBody* terrainBody = nullptr;  // the toolkit's
  WorldTerrain terrain;

 private:
  // State kept for the whole program, made on first use, is made before any
  // rig's guard: the physics engine's (by a first model and step) and the
  // test framework's trace stack.
  static void makeProgramWideState() {
    static bool made = false;
    if (made || CModel::modelPtr != nullptr) return;
    made = true;
    CModel* model = CModel::getModelPtr();
    model->update(1.0f / 60.0f);
    delete model;
    delete CTimer::timerPtr;
    SCOPED_TRACE("warming up");
  }
  static std::vector<uint8_t> build(const WorldBuilder& builder) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(builder.build(out, &error)) << error;
    return out;
  }

  WorldBuilder builder_;
  HeapGuard guard_;  // made before, and checked after, everything the rig allocates
  std::vector<uint8_t> bytes_;
  WorldImage image_;
  std::vector<std::shared_ptr<void>> kept_;
};

// The plane the tests' worlds are painted with: raw 1000 + 10 gx + 20 gz at
// grid point (gx, gz), as a height (world units, upward) for the builder.
inline WorldBuilder planeWorld(int side = 2, int grid = 64, float scaleY = 20.0f) {
  WorldBuilder b(side, grid, scaleY);
  b.ground([grid, scaleY](double x, double z) {
    return (1000.0 + 10.0 * x / grid + 20.0 * z / grid) * double(scaleY) / 655.35;
  });
  return b;
}
// The plane's world y at (x, z) of a grid-64, scaleY-20 world.
inline double planeY(double x, double z) { return -(1000.0 + 10.0 * x / 64 + 20.0 * z / 64) * 20.0 / 655.35; }

// Raw height `raw` everywhere.
inline WorldBuilder flatRawWorld(uint16_t raw, int side = 2, int grid = 64, float scaleY = 20.0f) {
  WorldBuilder b(side, grid, scaleY);
  b.flat(double(raw) * double(scaleY) / 655.35);
  return b;
}
