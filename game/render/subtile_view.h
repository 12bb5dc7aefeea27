// The terrain renderer of one subtile (CSubtileViewPS2, owned by the world
// view): each picture it chooses the subtile's level of detail and clipping,
// then queues its drawing through the terrain programs of VU1
// (platform/vu/terrain_programs.h): at level 0 the 56 height rows streamed
// in place from the world file (their VIF tags written into the file once),
// two passes (terrain bitmap, then the detail bitmap blended over it); at
// levels 1 and 2 the subtile's low-detail block (label 5) through the
// engine's terrain path, terrain bitmap only. A world without low-detail
// blocks draws levels 1 and 2 from the full grid as level 0 does.
//
// The seams between subtiles are the edge strips' (edge_strips.cpp,
// stitching.cpp); the decorations on the subtile are decorations.cpp's.
//
// Packets are 16-byte aligned members (the view lives on the engine heap,
// below 2 GB) or statics, sent in place by reference; nothing they hold
// changes after construction.
#pragma once

#include <cstdint>
#include <vector>

#include "game/render/view_3d.h"

class CSubtileModel;
class CWorldView;
class CCamera;

// One edge vertex: column and row in the frame of the subtile drawing the
// seam (a neighbour's samples at 56) and the raw height split in two bytes.
struct _TerrainVertData {
  uint8_t x, yLow, z, yHi;
};
static_assert(sizeof(_TerrainVertData) == 4, "an edge vertex is 4 bytes");

constexpr int kEdgeStripVerts = 57;

// An edge strip as sent: its VIF tag quadword and count quadword, the VIF
// tag of its vertices, the vertices.
struct alignas(16) _TerrainVertStrip {
  uint32_t viftag[4];
  int32_t numVerts;
  int32_t pad1, pad2, pad3;
  uint32_t viftag2[4];
  _TerrainVertData data[kEdgeStripVerts];
};
static_assert(sizeof(_TerrainVertStrip) == 288, "an edge strip is 288 bytes");

class CSubtileView : public C3DViewObject {
 public:
  explicit CSubtileView(CSubtileModel* model);
  ~CSubtileView() override = default;
  // Level, visibility and drawTerrain against the camera and the frustum (the
  // engine's frustum extent at 320 by 260).
  void calculateLodDepthClip(C3DView* view, CModelObject* subtileModel) override;

  std::vector<C3DViewObject> viewableObjects;  // left empty
  CSubtileModel* subtileModel;
  int32_t drawTerrain = 0;
};

class CSubtileViewPS2 : public CSubtileView {
 public:
  // `lod1`: the subtile's low-detail block in the loaded file (null: none).
  CSubtileViewPS2(CSubtileModel* model, void* lod1, void* lod2);
  ~CSubtileViewPS2() override = default;

  // Clipping need against the wide frustum (2047 by 2047).
  void calculateDrawWithClipping(C3DView* view, CModelObject* subtileModel);
  void render(C3DView* view) override;
  void update(C3DView*, float) override {}
  // The terrain bitmap's first colours from the detail bitmap (idempotent).
  void setupTerrainPalettes();

  // Edge strips and seams (edge_strips.cpp, stitching.cpp).
  void setupEdgeStrips(CWorldView* worldView);
  void setupEdgeStripsLOD0(CWorldView* worldView);
  void setupEdgeStripsLOD1(CWorldView* worldView);
  void setupEdgeSetup(CWorldView* worldView);
  void renderStitching(C3DView* view, CWorldView* worldView);
  static int compareX(const void* a, const void* b);
  static int compareZ(const void* a, const void* b);

  // Decorations (decorations.cpp).
  static void renderObjects(CWorldView* worldView, std::vector<int>* visibleSubtiles, C3DView* view);
  static void buildObjectList(CWorldView* worldView, int type, int subtileCount, C3DView* view, CModelObject* camera,
                              int pass);
  static void renderObjectList(CWorldView* worldView, int type, int count, int lod, C3DView* view, int pass);

  alignas(16) uint32_t subtileSetup[80] = {};
  alignas(16) uint32_t rightEdgeSetup[80] = {};
  alignas(16) uint32_t bottomEdgeSetup[80] = {};
  _TerrainVertStrip rightEdgeStripLOD0{}, leftEdgeStripLOD0{}, topEdgeStripLOD0{}, bottomEdgeStripLOD0{};
  _TerrainVertStrip rightEdgeStripLOD1{}, leftEdgeStripLOD1{}, topEdgeStripLOD1{}, bottomEdgeStripLOD1{};
  int32_t rightEdgeId = -1, bottomEdgeId = -1;
  void* lod1;
  void* lod2;
  uint64_t lod1Bytes = 0;  // the low-detail block's length: the edge walk stays inside it

  // Shared packets: two GIF tags to 36 and 37; FLUSHE..MSCNT; FLUSHE..MSCAL 1; FLUSHA.
  alignas(16) static uint32_t gifTagBuffer[48];
  alignas(16) static uint32_t mscnt[4];
  alignas(16) static uint32_t mscal[4];
  alignas(16) static uint32_t flusha[4];
  static void* tex1;
  static void* tex2;
  // A test switch: no seams drawn.
  static bool stitchingOff;

 private:
  void setupSubtileSetup();
  void setupSubtileViftags();
  static void setupSubtileStripGifTag();
  static void setDummyBuffer();
  void renderLevel0();
  void renderLevel1();
};

// VIF codes the terrain packets use.
namespace terrain_vif {
constexpr uint32_t kNop = 0, kFlushe = 0x10000000u, kFlusha = 0x13000000u, kMscal1 = 0x14000001u,
                   kMscnt = 0x17000000u;
constexpr uint32_t unpackV4_32(uint32_t num, uint32_t addr) { return 0x6C000000u | (num & 0xFF) << 16 | addr; }
constexpr uint32_t unpackV4_16u(uint32_t num, uint32_t addr) { return 0x6D004000u | (num & 0xFF) << 16 | addr; }
constexpr uint32_t unpackV4_8u(uint32_t num, uint32_t addr) { return 0x6E004000u | (num & 0xFF) << 16 | addr; }
}  // namespace terrain_vif

// Sends the packets (address, quadwords) as one VIF1 task of references, in order.
struct TerrainRef {
  const void* at;
  uint32_t qwc;
};
bool sendTerrainTask(const TerrainRef* refs, uint32_t count);
