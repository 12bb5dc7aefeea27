/*
 * Loads two geometry blocks, lights them and draws them anew for each frame number.
 * demoGeometryStart must succeed before demoGeometryFrame draws anything, and demoGeometryStop
 * frees what was loaded. The two block pointers are the state shared by these calls, with null
 * meaning not loaded.
 */
#include "game/program/demo_geometry.h"

#include <cstdio>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/view.h"
#include "engine/geometry/geo_block.h"
#include "engine/geometry/geo_draw.h"
#include "engine/geometry/light.h"

const char kDemoGeometryUsage[] =
    "  --demo-geometry  debugging: draw a turning lit cube over an instanced grid of tiles\n";

namespace {

constexpr int kGrid = 5;
constexpr float kTileSpacing = 60, kGridDepth = 600;
constexpr float kCubeX = 120, kCubeY = -100, kCubeZ = 500;
constexpr float kTurnPerFrame = 0.05f;  // radians

void* cubeBlock = nullptr;
void* gridBlock = nullptr;

// The block from the disc, validated and fixed up; null and a line when it cannot be used.
void* loadBlock(const char* name) {
  int length = 0;
  void* block = x_LoadFileLength(name, &length);
  if (block == nullptr) {
    std::fprintf(stderr, "qmrace: cannot load the geometry block '%s' (build the 'data' target)\n", name);
    return nullptr;
  }
  // The check needs the real file length and runs before ovEngineInitGeo works on the block. A
  // rejected block is freed here, so the caller gets either a usable block or null.
  if (length <= 0 || !geoValidate(block, static_cast<uint64_t>(length))) {
    std::fprintf(stderr, "qmrace: the geometry block '%s' is damaged\n", name);
    x_free(block);
    return nullptr;
  }
  ovEngineInitGeo(block);
  return block;
}

void setLights() {
  // The direction has length 1: 0.2304 + 0.36 + 0.4096 = 1.
  const float direction[4] = {0.48f, 0.6f, 0.64f, 0}, none[4] = {0, 0, 0, 0};
  const float colour[4] = {120, 90, 60, 0}, ambient[4] = {20, 20, 20, 0};
  ovLightSetLightDirection(0, direction);
  ovLightSetLightDirection(1, none);
  ovLightSetLightDirection(2, none);
  ovLightSetColor(0, colour);
  ovLightSetAmbient(ambient);
  ovLightCreateLightColorMatrix();
}

}  // namespace

bool demoGeometryStart() {
  cubeBlock = loadBlock("DEBUG\\CUBE.GEO");
  // The grid is not tried when the cube failed, so a null gridBlock covers both failures, and the
  // stop call frees a cube that did load.
  gridBlock = cubeBlock ? loadBlock("DEBUG\\GRID.GEO") : nullptr;
  if (gridBlock == nullptr) {
    demoGeometryStop();
    return false;
  }
  setLights();
  return true;
}

void demoGeometryFrame(int frame) {
  if (cubeBlock == nullptr || gridBlock == nullptr) return;
  ovDisplayActivateView(&defaultEngineView);

  // The grid: one instanced draw, instance k tinted (10k, 255 - 10k, 40).
  _matrix4 instances[kGrid * kGrid];
  _RGBA_GEO colours[kGrid * kGrid];
  for (int k = 0; k < kGrid * kGrid; ++k) {
    M4_Identity(&instances[k]);
    // Column and row run from -2 to 2 around the centre. Instance 7 is column 2, row 1, which
    // gives x = 0 and y = -60.
    const _vector3d at = {(k % kGrid - kGrid / 2) * kTileSpacing, (k / kGrid - kGrid / 2) * kTileSpacing,
                          kGridDepth};
    M4_SetTranslation(&instances[k], &at);
    colours[k] = {10.0f * k, 255.0f - 10.0f * k, 40, 128};
  }
  ovDisplaySetMode(0x40000);
  ovEngineDrawInstanceGeometry(gridBlock, instances, colours, kGrid * kGrid);

  // The cube in front, turned about its vertical axis.
  ovDisplaySetMode(0);
  _matrix4 cube;
  M4_Identity(&cube);
  // The angle comes from the frame number and is not accumulated, so a given frame has the same
  // pose on each run. A full turn takes about 126 frames.
  M4_RotateYOn(&cube, kTurnPerFrame * static_cast<float>(frame));
  const _vector3d at = {kCubeX, kCubeY, kCubeZ};
  M4_SetTranslation(&cube, &at);
  ovEngineSetLocalToWorld(&cube);
  ovEngineDrawGeometry(cubeBlock);
}

void demoGeometryStop() {
  if (cubeBlock) x_free(cubeBlock);
  if (gridBlock) x_free(gridBlock);
  // Clearing the pointers makes a second stop harmless and turns later frame calls into no-ops.
  cubeBlock = gridBlock = nullptr;
}
