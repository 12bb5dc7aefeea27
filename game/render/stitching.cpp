// The seams: each picture a drawn subtile sends its bottom and right edge
// strips with its lower and right neighbours' top and left ones, each at the
// level its subtile is drawn at, to a stitching program that fills the band
// between them. A seam is drawn once, by the subtile above or left of it,
// and only when both subtiles are drawn.
#include "engine/frame/dma_queue.h"
#include "engine/frame/microcode.h"
#include "game/render/subtile_view.h"
#include "game/render/world_view.h"
#include "platform/kernel/bus.h"

namespace {

// Whether a subtile view is drawn from its full grid this picture.
bool fullGrid(const CSubtileViewPS2& v) { return v.LOD == 0 || v.lod1 == nullptr; }

// A strip as sent: tag and count, then its vertices' tag and the vertices.
TerrainRef stripRef(const _TerrainVertStrip& s) {
  const int32_t n = s.numVerts < 0 ? 0 : s.numVerts > kEdgeStripVerts ? kEdgeStripVerts : s.numVerts;
  return {&s, 3 + uint32_t(n + 3) / 4};
}

}  // namespace

void CSubtileViewPS2::renderStitching(C3DView*, CWorldView* worldView) {
  if (LOD == -1 || stitchingOff || worldView == nullptr) return;
  auto neighbour = [&](int32_t id) -> CSubtileViewPS2* {
    if (id < 0 || size_t(id) >= worldView->stvList.size()) return nullptr;
    CSubtileViewPS2* v = worldView->stvList[size_t(id)];
    return v != nullptr && v->LOD != -1 ? v : nullptr;
  };
  CSubtileViewPS2* below = neighbour(bottomEdgeId);
  CSubtileViewPS2* right = neighbour(rightEdgeId);
  if (below == nullptr && right == nullptr) return;
  const TerrainRef fa{flusha, 1};
  sendTerrainTask(&fa, 1);
  const bool own0 = fullGrid(*this);
  ovDmaSendVuMicroCode(busAddr(own0                            ? &vu1TerrainStitchingMultiTexture
                               : drawWithClipping == CLIP_NONE ? &vu1TerrainStitching0
                                                               : &vu1TerrainStitchingCull));
  ovEngineResetMicroCode();
  // An empty strip (a damaged low-detail edge) has no band to fill.
  auto seam = [&](const uint32_t* setup, const _TerrainVertStrip& own, const _TerrainVertStrip& other) {
    if (own.numVerts <= 0 || other.numVerts <= 0) return;
    const TerrainRef refs[6] = {{gifTagBuffer, 3}, {setup, 5}, stripRef(own), stripRef(other), {mscal, 1}, {flusha, 1}};
    sendTerrainTask(refs, 6);
  };
  if (below != nullptr)
    seam(bottomEdgeSetup, own0 ? bottomEdgeStripLOD0 : bottomEdgeStripLOD1,
         fullGrid(*below) ? below->topEdgeStripLOD0 : below->topEdgeStripLOD1);
  if (right != nullptr)
    seam(rightEdgeSetup, own0 ? rightEdgeStripLOD0 : rightEdgeStripLOD1,
         fullGrid(*right) ? right->leftEdgeStripLOD0 : right->leftEdgeStripLOD1);
}
