// A started engine with a 3D view for the geometry tests: blocks written by
// qmbuild's writer, loaded into engine memory, validated and fixed up.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/view.h"
#include "engine/geometry/geo_block.h"
#include "engine/geometry/geo_draw.h"
#include "engine/geometry/light.h"
#include "tests/engine/engine_fixture.h"
#include "tools/qmbuild/geo_writer.h"

class GeoTest : public EngineTest {
 protected:
  void TearDown() override {
    for (void* b : blocks_) x_free(b);
    blocks_.clear();
    ovDisplaySetMode(0);
    if (ovEngineBeginFrameOccured) ovEngineEndFrame();  // the next start-up begins with no frame open
    EngineTest::TearDown();
  }

  // The block written from `mesh`, validated and fixed up in engine memory.
  void* load(const GeoMesh& mesh, GeoBlockKind kind = GeoBlockKind::kPlain) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(geoWriteBlock(mesh, kind, bytes, &error)) << error;
    return loadBytes(bytes);
  }
  void* loadBytes(const std::vector<uint8_t>& bytes) {
    auto* block = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(bytes.size()), "geo test", 0));
    blocks_.push_back(block);
    std::memcpy(block, bytes.data(), bytes.size());
    EXPECT_TRUE(geoValidate(block, bytes.size()));
    ovEngineInitGeo(block);
    return block;
  }

  // Begins a frame with the default 3D view (identity camera) active and L2W = translation t.
  static void beginFrame3D(float x = 0, float y = 0, float z = 0) {
    ovEngineBeginFrame();
    ovDisplayActivateView(&defaultEngineView);
    placeAt(x, y, z);
  }
  static void placeAt(float x, float y, float z) {
    _matrix4 m;
    M4_Identity(&m);
    const _vector3d t = {x, y, z};
    M4_SetTranslation(&m, &t);
    ovEngineSetLocalToWorld(&m);
  }
  // Ends the frame and lets the display show it.
  static void showFrame() {
    ovEngineEndFrame();
    frame();
    ovEngineBeginFrame();
    ovEngineEndFrame();
  }
  // The screen pixel where a world point projects (default view, identity camera).
  static uint32_t pixelAt(float x, float y, float z, int* px = nullptr, int* py = nullptr) {
    _matrix4 m;
    M4_Identity(&m);
    ovEngineSetLocalToWorld(&m);
    ovEngineBuildView(&defaultEngineView);
    const _matrix4& s = *ovEngineGetLocalToScreen();
    float o[4];
    for (int c = 0; c < 4; ++c) o[c] = x * s.M[0][c] + y * s.M[1][c] + z * s.M[2][c] + s.M[3][c];
    const int sx = static_cast<int>(o[0] / o[3]) - (2048 - 320), sy = static_cast<int>(o[1] / o[3]) - (2048 - 224);
    if (px) *px = sx;
    if (py) *py = sy;
    return screenPixel(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy));
  }
  // Pixels of one colour on the screen.
  static int countPixels(uint32_t colour) {
    int n = 0;
    for (uint32_t y = 0; y < 448; ++y)
      for (uint32_t x = 0; x < 640; ++x) n += screenPixel(x, y) == colour;
    return n;
  }
  // Tasks queued on channel 1 in this frame so far.
  static int tasks() { return ovDmaBuild->numTasks; }

 private:
  std::vector<void*> blocks_;
};
