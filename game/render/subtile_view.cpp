/*
 * Draws one terrain subtile by choosing its level and clipping, then queuing chains of DMA
 * references to ready-made packets. The constructor builds the packets; the three mark packets and
 * the GIF tags are static and shared by all views. Each picture, calculateLodDepthClip must run
 * before render, which reads the LOD it leaves. Both render paths bracket their work with FLUSHA,
 * so textures, drawing environment and microcode change only once earlier drawing has drained.
 */
#include "game/render/subtile_view.h"

#include <cstring>
#include <limits>

#include "engine/frame/draw_env.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/microcode.h"
#include "engine/frame/texture_memory.h"
#include "engine/geometry/geo_draw.h"
#include "engine/geometry/view_matrices.h"
#include "game/model/bounding_box.h"
#include "game/model/model.h"
#include "game/model/texture.h"
#include "game/records/race_state.h"
#include "game/world/subtile_model.h"
#include "game/world/world_model.h"
#include "platform/kernel/bus.h"

using namespace terrain_vif;

alignas(16) uint32_t CSubtileViewPS2::gifTagBuffer[48] = {};
alignas(16) uint32_t CSubtileViewPS2::mscnt[4] = {};
alignas(16) uint32_t CSubtileViewPS2::mscal[4] = {};
alignas(16) uint32_t CSubtileViewPS2::flusha[4] = {};
// These hold the handles of the latest draw by any subtile; renderLevel1 replaces only tex1, so
// tex2 keeps what level 0 last set.
void* CSubtileViewPS2::tex1 = nullptr;
void* CSubtileViewPS2::tex2 = nullptr;
bool CSubtileViewPS2::stitchingOff = false;

namespace {

constexpr int kRows = 56;
constexpr uint32_t kFarOption = 0x01000000;

int32_t gameOptionBits() { return CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->gameOptions : 0; }

uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The squared distance from the view's camera to a point, in hundreds of units, truncated (saturating).
bool depthTo(C3DView* view, const qmVector3d& at, uint32_t& depth) {
  if (view == nullptr || CModel::modelPtr == nullptr) return false;
  CModelObject* camera = CModel::modelPtr->getObject(view->_cameraID);
  if (camera == nullptr) return false;
  float d2 = 0.0f;
  qmMath::qmMathVectorDistanceSquared(&d2, &camera->position, &at);
  // Dividing by 100 squared lets the result meet the squared thresholds directly: 9000 units give
  // 81,000,000 / 10,000 = 8100, which is 90 * 90.
  const float hundreds = d2 / 10000.0f;
  depth = hundreds < 4294967296.0f ? static_cast<uint32_t>(hundreds) : std::numeric_limits<uint32_t>::max();
  return true;
}


// Queues what the draw environment calls appended to the DMA tags as one task.
template <typename F>
void sendEnvironment(F f) {
  // The start of the chain is noted before f() runs, because the environment calls append their
  // tags at this moving pointer.
  _sceDmaTag* first = ovEngineDmaTagPtr;
  f();
  if (ovEngineDmaTagPtr == first || first == nullptr) return;
  _sceDmaTag* last = ovEngineDmaTagPtr - 1;
  // REFE ends the chain after its own data; without it the DMA would read on past the last tag.
  // The interrupt bit is kept.
  last->id = static_cast<uint8_t>((last->id & kDmaIrq) | kDmaRefe);
  ovDmaAddDmaTask(busAddr(first), 1, 1);
}

}  // namespace

// Only addresses and lengths are copied into the tags, so refs may be a local array, but the
// packets it points to must stay unchanged until the DMA has read them. An empty list counts as
// success; a failed tag allocation or a refused task gives false.
bool sendTerrainTask(const TerrainRef* refs, uint32_t count) {
  if (count == 0) return true;
  _sceDmaTag* tags = ovEngineAllocDmaTags(count);
  if (tags == nullptr) return false;
  // Every reference but the last is a REF and the last is a REFE: three packets become REF, REF,
  // REFE.
  for (uint32_t i = 0; i < count; ++i)
    tags[i] = {static_cast<uint16_t>(refs[i].qwc), 0, i + 1 == count ? kDmaRefe : kDmaRef, busAddr(refs[i].at), {0, 0}};
  return ovDmaAddDmaTask(busAddr(tags), 1, 1) != 0;
}

CSubtileView::CSubtileView(CSubtileModel* model) : C3DViewObject(), subtileModel(model) {}

// When the model, its box or the camera is missing, the function returns early and the previous
// picture's level and clipping stay in force.
void CSubtileView::calculateLodDepthClip(C3DView* view, CModelObject* object) {
  auto* model = dynamic_cast<CSubtileModel*>(object);
  if (model == nullptr || model->bBox.b == nullptr) return;
  if (!depthTo(view, model->bBox.centerPoint, depth)) return;
  if (depth > CWorldModel::terrainFarClipDepthSquared) {
    // With the far option set, a subtile beyond the far distance is still drawn, at level 2,
    // provided it passes the frustum test below.
    if ((gameOptionBits() & kFarOption) == 0) {
      LOD = -1;
      drawWithClipping = CLIP_OFFSCREEN;
      drawTerrain = 0;
      return;
    }
    LOD = 2;
  } else if (depth > CWorldModel::terrainLod2DepthSquared) {
    LOD = 2;
  } else if (depth > CWorldModel::terrainLod1DepthSquared) {
    LOD = 1;
  } else {
    LOD = 0;
  }
  const uint32_t outside = ovEngineBBoxOutsideFrustum(model->bBox.b);
  // Any of the low six bits means the box is out of view; other bits alone mean it needs clipping,
  // and zero means it is wholly inside.
  if ((outside & 0x3F) != 0) {
    LOD = -1;
    drawWithClipping = CLIP_OFFSCREEN;
    // Pushes the depth past the far limit, so code comparing depths treats the hidden subtile as
    // too far.
    depth = CWorldModel::terrainFarClipDepthSquared + 100;
    drawTerrain = 0;
    return;
  }
  if (outside == 0) {
    drawWithClipping = CLIP_NONE;
    drawTerrain = 1;
    return;
  }
  drawWithClipping = CLIP_TRICULL;
  // The subtile's objects may show while its ground does not.
  if (model->terrainBBox.b != nullptr) drawTerrain = (ovEngineBBoxOutsideFrustum(model->terrainBBox.b) & 0x3F) != 0 ? 0 : 1;
}

// The model's height data, its tile coordinates and CWorldModel::scaleHeight must be set before
// construction, since the packets are computed from them here.
CSubtileViewPS2::CSubtileViewPS2(CSubtileModel* model, void* lowDetail, void* unused)
    : CSubtileView(model), lod1(lowDetail), lod2(unused) {
  setupSubtileSetup();
  setupSubtileStripGifTag();
  setDummyBuffer();
}

void CSubtileViewPS2::setupSubtileViftags() {
  if (subtileModel == nullptr || subtileModel->heightData == nullptr) return;
  // Written into the loaded file: the same words every time, so a restarted race finds the bytes it left.
  for (int r = 0; r < kRows; ++r) {
    // Fourteen vectors of four 16-bit values are one row's 56 heights: 112 bytes, or 7 quadwords,
    // plus this tag makes the 8 sent per row. Alternating between 39 and 446 keeps the previous
    // row in VU memory while the next arrives.
    const uint32_t tag[4] = {kFlushe, kNop, kNop, unpackV4_16u(14, r % 2 == 0 ? 39 : 446)};
    std::memcpy(subtileModel->heightData->row[r].viftag, tag, 16);
  }
}

void CSubtileViewPS2::setupSubtileSetup() {
  setupSubtileViftags();
  const float grid = static_cast<float>(CSubtileModel::gridSize);
  const float scale = CWorldModel::scaleHeight;
  const int stX = subtileModel != nullptr ? subtileModel->stX : 0, stZ = subtileModel != nullptr ? subtileModel->stZ : 0;
  const int tx = subtileModel != nullptr ? subtileModel->tx : 0, tz = subtileModel != nullptr ? subtileModel->tz : 0;
  // The origin counts in grid steps, 56 to a subtile and 224 (four subtiles) to a tile: stX 2 in
  // tile 1 gives 112 + 224 = 336.
  const float xOrigin = static_cast<float>(56 * stX + 224 * tx), zOrigin = static_cast<float>(56 * stZ + 224 * tz);
  // The tag fills the first quadword, so its four data quadwords start aligned. They land at 32 to
  // 35, just below the GIF tags at 36, and the 20 words are the 5 quadwords both render paths
  // send.
  const uint32_t words[20] = {kFlushe,          kNop,        kNop,
                              unpackV4_32(4, 32), floatBits(grid), floatBits(scale),
                              floatBits(grid),  floatBits(256.0f * scale), floatBits(xOrigin),
                              0x43000000u,      floatBits(zOrigin),      floatBits(1.0f / 56.0f),
                              0,                0,           0,
                              0,                floatBits(64.0f), 0,
                              floatBits(8.0f),  floatBits(-4.0f)};
  std::memcpy(subtileSetup, words, sizeof words);
}

void CSubtileViewPS2::setupSubtileStripGifTag() {
  // NLOOP 112, EOP, PRE, PACKED, three registers ST RGBAQ XYZ2; context 1 strip, then context 2 blended strip.
  auto tag = [](uint32_t prim, uint32_t* out) {
    const uint64_t lo = 112u | 1ull << 15 | 1ull << 46 | uint64_t(prim) << 47 | 3ull << 60;
    const uint64_t hi = 0x512;
    std::memcpy(out, &lo, 8);
    std::memcpy(out + 2, &hi, 8);
  };
  gifTagBuffer[0] = kFlushe;
  gifTagBuffer[1] = kNop;
  gifTagBuffer[2] = kNop;
  gifTagBuffer[3] = unpackV4_32(2, 36);
  // 112 vertices are two rows of 56. 0x14 is a textured triangle strip; 0x254 adds blending (0x40)
  // and context 2 (0x200).
  tag(0x14, gifTagBuffer + 4);
  tag(0x254, gifTagBuffer + 8);
}

void CSubtileViewPS2::setDummyBuffer() {
  // MSCAL starts the program at address 1, while MSCNT resumes it where it stopped. FLUSHE waits
  // for the running program to end; FLUSHA also waits for PATH3 transfers.
  const uint32_t cnt[4] = {kFlushe, kNop, kNop, kMscnt}, cal[4] = {kFlushe, kNop, kNop, kMscal1},
                 fa[4] = {kFlusha, kNop, kNop, kNop};
  std::memcpy(mscnt, cnt, 16);
  std::memcpy(mscal, cal, 16);
  std::memcpy(flusha, fa, 16);
}

// Refines only the clipping choice and leaves LOD alone, so it belongs after
// calculateLodDepthClip. It sets no frustum extent itself: the answer depends on the one the
// engine holds at the call.
void CSubtileViewPS2::calculateDrawWithClipping(C3DView*, CModelObject* object) {
  auto* model = dynamic_cast<CSubtileModel*>(object);
  if (LOD == -1 || drawTerrain == 0 || model == nullptr || model->bBox.b == nullptr) return;
  const uint32_t outside = ovEngineBBoxOutsideFrustum(model->bBox.b);
  drawWithClipping = (outside & 0x3F) != 0 ? CLIP_OFFSCREEN : outside != 0 ? CLIP_TRICULL : CLIP_NONE;
}

void CSubtileViewPS2::setupTerrainPalettes() {
  CTexture* detail = CSubtileModel::detailBitmap;
  CTexture* terrain = subtileModel != nullptr ? subtileModel->terrainBitmap : nullptr;
  if (detail == nullptr || terrain == nullptr || detail->fsBitmap.coldata == 0 || terrain->fsBitmap.coldata == 0) return;
  // Only a 16-colour detail palette into a 256-colour terrain palette (the loader checks the first).
  if (detail->fsBitmap.bitsPerPixel != 4 || terrain->fsBitmap.bitsPerPixel != 8) return;
  auto* from = busPtrAs<uint8_t>(detail->fsBitmap.coldata);
  auto* to = busPtrAs<uint8_t>(terrain->fsBitmap.coldata);
  // Eight 32-bit colours take 32 bytes; the second eight go to byte 64, which is slot 16 of the
  // terrain palette.
  std::memcpy(to, from, 32);
  std::memcpy(to + 64, from + 32, 32);  // entries 8-15 where the chip's colour table keeps them
}

void CSubtileViewPS2::render(C3DView* view) {
  if (LOD == -1 || view == nullptr || subtileModel == nullptr) return;
  if (LOD == 0 || lod1 == nullptr) {
    renderLevel0();
  } else {
    renderLevel1();
  }
}

void CSubtileViewPS2::renderLevel0() {
  const TerrainRef fa{flusha, 1};
  sendTerrainTask(&fa, 1);
  CTexture* detail = CSubtileModel::detailBitmap;
  CTexture* terrain = subtileModel->terrainBitmap;
  ov_texture_handle* terrainTex = terrain != nullptr ? ovTextureLoadTextureMem(&terrain->fsBitmap) : nullptr;
  // Without a detail bitmap the second pass blends the terrain bitmap over itself.
  ov_texture_handle* detailTex = detail != nullptr ? ovTextureLoadTextureMem(&detail->fsBitmap) : terrainTex;
  tex2 = detailTex;
  sendEnvironment([&] {
    ovSetDrawEnv2Texture(detailTex);
    ovSetTextureEnv2Wrap(0);
    ovSetAlphaEnv2(1, -1);
    ovSendDrawEnv2();
  });
  tex1 = terrainTex;
  sendEnvironment([&] {
    ovSetDrawEnv1Texture(terrainTex);
    ovSendDrawEnv1();
  });
  // The same test placeForDrawing sets up, but with an alpha threshold of 8 instead of 100, and
  // for context 2 only.
  ovSetDefaultTestEnv2(1, 6, 8, 0, 0, 0, 1, 2);
  ovDmaSendVuMicroCode(busAddr(&vu1TerrainLod0ClipNew));
  ovEngineResetMicroCode();  // the geometry draws must upload theirs again
  // Five leading packets, two for each of the 55 later rows and a closing FLUSHA: 5 + 110 + 1 =
  // 116 entries. Adding a packet below means enlarging this.
  TerrainRef refs[5 + 2 * (kRows - 1) + 1];
  uint32_t n = 0;
  refs[n++] = {flusha, 1};
  refs[n++] = {gifTagBuffer, 3};
  refs[n++] = {subtileSetup, 5};
  // Row 0 goes up alone and MSCAL starts the program; each later row is followed by MSCNT. The
  // FLUSHE at the head of every row's tag keeps the upload from overwriting a row the program is
  // still reading.
  refs[n++] = {&subtileModel->heightData->row[0], 8};
  refs[n++] = {mscal, 1};
  for (int r = 1; r < kRows; ++r) {
    refs[n++] = {&subtileModel->heightData->row[r], 8};
    refs[n++] = {mscnt, 1};
  }
  refs[n++] = {flusha, 1};
  sendTerrainTask(refs, n);
}

void CSubtileViewPS2::renderLevel1() {
  const TerrainRef fa{flusha, 1};
  sendTerrainTask(&fa, 1);
  CTexture* terrain = subtileModel->terrainBitmap;
  ov_texture_handle* terrainTex = terrain != nullptr ? ovTextureLoadTextureMem(&terrain->fsBitmap) : nullptr;
  tex1 = terrainTex;
  sendEnvironment([&] {
    ovSetDrawEnv1Texture(terrainTex);
    ovSendDrawEnv1();
  });
  // Anything but CLIP_NONE takes the clipping program, whereas level 0 uses its clipping program
  // in every case.
  ovDmaSendVuMicroCode(busAddr(drawWithClipping == CLIP_NONE ? &vu1TerrainLod1New : &vu1TerrainLod1Clip));
  ovEngineResetMicroCode();
  // The scale and origin must be in VU memory before the engine draws the block. No GIF tags go
  // with them, unlike at level 0.
  const TerrainRef setup[2] = {{flusha, 1}, {subtileSetup, 5}};
  sendTerrainTask(setup, 2);
  ovEngineDrawTerrain(lod1);
  sendTerrainTask(&fa, 1);
}
