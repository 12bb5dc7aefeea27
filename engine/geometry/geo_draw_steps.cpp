/*
 * Holds the steps that the draw paths combine: the visibility test, a material's texture and
 * environment, queueing a chain, counting and the light matrix. Chains are runs of consecutive
 * tags in the frame's table, bounded by the value of ovEngineDmaTagPtr before and after the
 * allocations. The view must be built before the frustum test, and the environment comes first in
 * its material's chain.
 */
#include "engine/geometry/geo_draw_steps.h"

#include "engine/frame/dma_queue.h"
#include "engine/frame/draw_env.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/frame.h"
#include "engine/frame/prim.h"
#include "engine/frame/texture_memory.h"
#include "engine/frame/view.h"
#include "engine/geometry/light.h"
#include "engine/geometry/view_matrices.h"
#include "platform/kernel/bus.h"

int64_t geoVisibility(void* block) {
  ovEngineBuildView(ovDisplayActiveView);
  const uint32_t mode = ovDisplayGetMode();
  // Drawn before the test, so the box shows even for a block that is then culled.
  if (mode & 0x2000000) ovEngineShowBBox(block);
  const uint32_t r = ovEngineGeoOutsideFrustum(block);
  // Any of the low six bits rejects the block. A result of 0x8000 is returned as it is, except in
  // mode 0x1000000, where it gives -1; the 64-bit return type keeps -1 apart from every flag
  // value.
  if ((r & 0x3F) != 0 || ((mode & 0x1000000) && (r & 0x8000))) return -1;
  return r;
}

_sceDmaTag* geoMaterialEnvironment(void* block, int32_t i, bool displayBuffer) {
  _FS_BITMAP* bitmap = geoMaterialBitmap(block, i);
  const ov_texture_handle* handle = nullptr;
  // The frame buffer takes precedence over the material's own bitmap, which is then not loaded.
  if (displayBuffer) {
    handle = ovTextureDisplayBuffer();
  } else if (bitmap != nullptr) {
    handle = ovTextureLoadTextureMem(bitmap);
  }
  _sceDmaTag* first = ovEngineDmaTagPtr;
  startRenderChain = first;
  // A missing texture keeps the environment's TEX0; the environment is still sent.
  if (i & 1) {
    ovSetDrawEnv2Texture(handle);
    ovSendDrawEnv2();
  } else {
    ovSetDrawEnv1Texture(handle);
    ovSendDrawEnv1();
  }
  return ovEngineDmaTagPtr != first ? first : nullptr;
}

void geoQueueChain(_sceDmaTag* first, _sceDmaTag* last) {
  if (first == nullptr || last == nullptr || last < first) return;
  // REFE ends the transfer after this tag's data; without it the DMA would read on into the next
  // tags. The interrupt bit is kept.
  last->id = static_cast<uint8_t>((last->id & kDmaIrq) | kDmaRefe);
  ovDmaAddDmaTask(busAddr(first), 1, 1);
}

void geoCountMaterial(const _FS_TRILIST_HEADER* tri) {
  ovEngineTriCount += static_cast<uint32_t>(tri->numTriangles);
  ovEngineVertCount += static_cast<uint32_t>(tri->numVerts);
}

void geoBuildLightMatrix() {
  _matrix4 cofactor;
  ovEngineCofactorMatrix(&cofactor, ovEngineLocalToWorld);
  ovLightCreateNormalizedLightMatrix(&cofactor);
}

void ovEngineShowBBox(const void* block) {
  const _BBOX* box = ovEngineGetGeoBoundingBox(block);
  if (box == nullptr) return;
  // Four edges around corners 0-3, four around corners 4-7, then the four that join the two faces.
  static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  ovPrimSetProjectionReady();
  // The box is plain grey whatever texture the primitive state last had bound.
  const uint32_t texturing = ovPrimTexture;
  ovPrimSetTexturing(0);
  for (const auto& e : kEdges) {
    _ov_line line{};
    _ov_vertex* ends[2] = {&line.v1, &line.v2};
    for (int k = 0; k < 2; ++k) {
      const float* c = box->corner[e[k]];
      *ends[k] = {c[0], c[1], c[2], 1.0f, 0, 0, 1.0f, 0, 128, 128, 128, 128};
    }
    ovPrimDrawLine(&line);
  }
  ovPrimSetTexturing(texturing);
}
