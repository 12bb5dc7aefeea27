// The geometry pipeline on a started engine: records, tests, paths and pictures.
#include <cstring>

#include "engine/frame/dma_queue.h"
#include "engine/frame/draw_env.h"
#include "engine/frame/microcode.h"
#include "engine/frame/prim.h"
#include "platform/gs/draw_log.h"
#include "platform/kernel/bus.h"
#include "tests/engine/geo_fixture.h"

namespace {

// These tests drive the engine's geometry drawing and read back what it leaves behind: queued DMA
// tasks, view and instance records, counters, the selected program and finally pixels. A typical
// test loads a generated block, begins a 3D frame, sets the display mode, notes the task count and
// draws. The helper below turns a task index into its first DMA tag, so a task's kind and length
// can be checked against that earlier count. Order matters: the mode is set after the frame begins
// and before the draw, and table cursors are read before a draw can move them.
const _sceDmaTag& taskTag(int i) { return *static_cast<const _sceDmaTag*>(busPtr(ovDmaBuild->dma[i].dmaAdr)); }

// Sets up one directional light plus ambient, with the other two directions zeroed so they add
// nothing. Direction 0 has unit length (0.2304 + 0.36 + 0.4096 = 1), so its components serve
// directly as the cosines of axis-aligned faces. The colour matrix is built last because it
// gathers the colours set before it.
void setCubeLights() {
  const float d0[4] = {0.48f, 0.6f, 0.64f, 0}, zero[4] = {0, 0, 0, 0};
  const float c0[4] = {120, 90, 60, 0}, amb[4] = {20, 20, 20, 0};
  ovLightSetLightDirection(0, d0);
  ovLightSetLightDirection(1, zero);
  ovLightSetLightDirection(2, zero);
  ovLightSetColor(0, c0);
  ovLightSetAmbient(amb);
  ovLightCreateLightColorMatrix();
}

using GeoRecordTest = GeoTest;

TEST_F(GeoRecordTest, ViewRecordsCarryTheirHeadsAndTailsAndGoAsRefe) {
  // Word 3 of each quadword is a VIF code. In 0x6C3C0000 the count byte 0x3C unpacks 60 quadwords,
  // in 0x6C140000 the byte 0x14 unpacks 20, and 0x14000000 starts the microprogram at address 0.
  const uint32_t a[4] = {0x10000000u, 0, 0, 0x6C3C0000u}, b[4] = {0x10000000u, 0, 0, 0x6C140000u},
                 c[4] = {0, 0, 0, 0x14000000u};
  EXPECT_EQ(std::memcmp(vc1a, a, 16), 0) << "the boned head unpacks the 60 quadwords it carries";
  EXPECT_EQ(std::memcmp(vc1b, b, 16), 0);
  EXPECT_EQ(std::memcmp(vc2, c, 16), 0);
  beginFrame3D();
  for (uint32_t mode : {0u, 0x200u}) {
    ovDisplaySetMode(mode);
    const int before = tasks();
    ASSERT_EQ(ovEngineHardwareDownloadMatrices(), 1);
    ASSERT_EQ(tasks(), before + 1);
    const _sceDmaTag& t = taskTag(before);
    // A refe tag transfers its data and ends the chain, so each view record is a complete task by
    // itself.
    EXPECT_EQ(t.id, kDmaRefe);
    // The length covers head, payload and tail: 1 + 60 + 1 = 62 quadwords for the boned record, 1
    // + 20 + 1 = 22 for the other. If a record changes size, its head's unpack count and this
    // length have to change together.
    EXPECT_EQ(t.qwc, mode ? 62 : 22);
    EXPECT_EQ(t.p[0], 0u);
    EXPECT_EQ(t.p[1], 0u);
  }
}

TEST_F(GeoRecordTest, FrustumTestOfABox) {
  beginFrame3D();
  ovEngineBuildView(&defaultEngineView);
  // Corners 0-3 lie on y0 and 4-7 on y1. Within each four the order runs around the ring: (x0,
  // z1), (x1, z1), (x1, z0), (x0, z0).
  auto box = [](float x0, float y0, float z0, float x1, float y1, float z1) {
    _BBOX b{};
    for (int c = 0; c < 8; ++c) {
      b.corner[c][0] = (c % 4 == 1 || c % 4 == 2) ? x1 : x0;
      b.corner[c][1] = c < 4 ? y0 : y1;
      b.corner[c][2] = (c % 4 < 2) ? z1 : z0;
      b.corner[c][3] = 1;
    }
    return b;
  };
  const _BBOX inside = box(-10, -10, 100, 10, 10, 120);
  const _BBOX corner = box(-10, -10, 100, 400, 10, 120);
  const _BBOX far = box(-10, -10, 70000, 10, 10, 70010);
  // The result has two parts: 0 for a box wholly inside, bit 0x8000 once a box reaches outside,
  // and additionally one of the low six bits when the box lies entirely beyond the frustum, as the
  // far one does. The crossing box must therefore return exactly 0x8000.
  EXPECT_EQ(ovEngineBBoxOutsideFrustum(&inside), 0u);
  EXPECT_EQ(ovEngineBBoxOutsideFrustum(&corner), 0x8000u);
  const uint32_t r = ovEngineBBoxOutsideFrustum(&far);
  EXPECT_NE(r & 0x3F, 0u);
  EXPECT_EQ(r & 0x8000, 0x8000u);
}

TEST_F(GeoRecordTest, BonesBecomeSkinningMatricesRelativeToTheBindPose) {
  GeoMesh mesh = geoTileMesh(10);
  _bone bone{};
  bone.globalPos = {1, 2, 3};
  mesh.bones = {bone, bone};
  mesh.bones[1].globalPos = {4, 5, 6};
  void* block = load(mesh, GeoBlockKind::kStrips);
  _matrix4 given[2];
  M4_Identity(&given[0]);
  M4_Identity(&given[1]);
  M4_RotateZOn(&given[1], 1.0f);
  _geo_skeleton sk{};
  // The skeleton has to be fetched first, because the bone array is set together with it, and only
  // then can the block's bones be made relative to the bind pose.
  ASSERT_EQ(ovEngineGetSkeleton(block, &sk), 1);
  EXPECT_EQ(sk.boneCount, 2u);
  ovEngineSetBoneArray(given, &sk);
  ovEngineInitBoneArray(block);
  for (int i = 0; i < 2; ++i) {
    _matrix4 t, want;
    M4_Identity(&t);
    // The bind step shrinks a position by 16 and then subtracts the bone's bind position, which is
    // not scaled. For bone 1, a stored x of 64 becomes 4 and then 0, the point the bone turns
    // about.
    M4_SetUniScale(&t, 1.0f / 16.0f);
    const _vector3d back = {-sk.boneArray[i].globalPos.x, -sk.boneArray[i].globalPos.y, -sk.boneArray[i].globalPos.z};
    M4_SetTranslation(&t, &back);
    M4_Mult(&want, &given[i], &t);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(ovEngineBoneArray[i].M[r][c], want.M[r][c]) << i;
  }
  // The count is preset to 7 so that a write to the output would show: a block without bones must
  // return 0 and leave the structure alone.
  _geo_skeleton untouched{7, nullptr};
  EXPECT_EQ(ovEngineGetSkeleton(load(geoTileMesh(5)), &untouched), 0);
  EXPECT_EQ(untouched.boneCount, 7u);
}

using GeoPathTest = GeoTest;

TEST_F(GeoPathTest, PlainPathSendsViewRecordEnvironmentsAndPacketsAndCountsOnlyDrawnMaterials) {
  GeoMesh mesh = geoTileMesh(10);
  mesh.materials.push_back(mesh.materials[0]);
  mesh.materials.push_back(mesh.materials[0]);
  void* block = load(mesh);
  beginFrame3D(0, 0, 200);
  const int before = tasks();
  const uint32_t env2Before = ovTextureContextCount;
  ovEngineDrawGeometry(block);
  EXPECT_EQ(ovEngineMicroCode, 0x800u) << "inside the frustum: the plain pre-lit program";
  // That makes 7 tasks: one ahead of the materials, then an environment and a packet for each. For
  // m = 2 the environment is at before + 5 and its packet at before + 6.
  ASSERT_EQ(tasks(), before + 1 + 3 * 2);
  for (int m = 0; m < 3; ++m) {
    const _sceDmaTag& env = taskTag(before + 1 + 2 * m);
    EXPECT_EQ(env.qwc, 18);
    const auto* packet = static_cast<const _DrawEnv*>(busPtr(env.next));
    // 0x4C and 0x4D are the GS frame registers of contexts 1 and 2, so the register address shows
    // which context an environment sets up.
    EXPECT_EQ(packet->gs_draw.frame.addr, (m & 1) ? 0x4Du : 0x4Cu) << "contexts 1, 2, 1";
    const _sceDmaTag& t = taskTag(before + 2 + 2 * m);
    EXPECT_EQ(t.id, kDmaRefe);
    // This VIF code waits for the running VU1 microprogram to end before the packet's data is
    // unpacked.
    EXPECT_EQ(t.p[0], 0x10000000u);
    EXPECT_EQ(t.p[1], 0u);
    uint32_t qwc;
    // The quadword just before a packet's data begins with the packet's length, which the tag must
    // repeat.
    std::memcpy(&qwc, static_cast<uint8_t*>(busPtr(t.next)) - 16, 4);
    EXPECT_EQ(t.qwc, qwc);
  }
  EXPECT_EQ(ovTextureContextCount, env2Before + 3);
  // Each of the three materials adds 2 triangles and 4 vertices.
  EXPECT_EQ(ovEngineTriCount, 6u);
  EXPECT_EQ(ovEngineVertCount, 12u);

  placeAt(0, 0, -500);  // behind the camera
  const int queued = tasks();
  const uint32_t program = ovEngineMicroCode;
  // Forgetting and selecting the program again puts any upload into the queue before the baseline
  // is taken, so that whatever is queued after it would come from the culled draw itself.
  ovEngineResetMicroCode();
  ovEngineHardwareSetMicroCode(program, 0);
  const int afterProgram = tasks();
  ovEngineDrawGeometry(block);
  EXPECT_EQ(tasks(), afterProgram) << "outside: nothing queued";
  EXPECT_EQ(ovEngineTriCount, 6u);
  (void)queued;
}

TEST_F(GeoPathTest, ChainedPathQueuesATaskPerSubPacketAndTerrainOneChain) {
  GeoMesh mesh = geoTileMesh(10);
  GeoRun big;
  big.strip = true;
  // The extra strip repeats the tile's four vertices 25 times; with the tile's own run that gives
  // 4 + 100 = 104.
  for (int i = 0; i < 100; ++i) big.vertices.push_back(mesh.materials[0].runs[0].vertices[i % 4]);
  mesh.materials[0].runs.push_back(big);
  void* block = load(mesh);
  const auto* tri = reinterpret_cast<_FS_TRILIST_HEADER*>(static_cast<uint8_t*>(block) + 160);
  ASSERT_EQ(tri->numPackets, 2) << "104 vertices make two batches";
  beginFrame3D(0, 0, 200);
  ovDisplaySetMode(0x40000);
  // With the program forgotten, the draw has to queue it again, which is why it counts among the
  // five tasks. The first sub-packet is therefore at before + 3.
  ovEngineResetMicroCode();
  int before = tasks();
  ovEngineDrawGeometry(block);
  EXPECT_EQ(tasks() - before, 5) << "program, view, environment, two sub-packets";
  EXPECT_EQ(taskTag(before + 3).qwc * 16u,
            static_cast<uint32_t>(reinterpret_cast<const _FS_SUBPACKETINFO*>(tri + 2)->offsetToNextSubPacket));
  before = tasks();
  ovEngineDrawTerrain(block);
  ASSERT_EQ(tasks(), before + 1);
  const _sceDmaTag& t = taskTag(before);
  EXPECT_EQ(t.id, kDmaRefe) << "one material: its one tag ends the chain";
}

TEST_F(GeoPathTest, InstancingFixUpIsDoneOnceAndInPlace) {
  void* block = load(geoTileMesh(10));
  // The packet data starts after the 160-byte block header, the 32-byte list header and the
  // 16-byte sub-packet info, which is why the info is found 16 bytes back.
  uint8_t* data = static_cast<uint8_t*>(block) + 160 + 32 + 16;
  const auto* info = reinterpret_cast<_FS_SUBPACKETINFO*>(data - 16);
  beginFrame3D();
  _matrix4 m;
  M4_Identity(&m);
  const _vector3d t = {0, 0, 300};
  M4_SetTranslation(&m, &t);
  // The first instanced draw patches VIF words inside the loaded block, and the second finds them
  // already patched. Both passes expect the same values, so a fix-up that added its offset again
  // would fail on pass 1.
  for (int pass = 0; pass < 2; ++pass) {
    ovEngineDrawInstanceGeometry(block, &m, nullptr, 1);
    uint32_t first, before, exec;
    std::memcpy(&first, data, 4);
    std::memcpy(&before, data + info->offsetToSubPacketGeometry - 4, 4);
    std::memcpy(&exec, data + info->offsetToExecuteVifCommand, 4);
    EXPECT_EQ(first & 0xFFFF, 0x20Au) << pass;
    EXPECT_EQ(before & 0xFFFF, 0x20Au + 1 + 1) << pass;
    EXPECT_EQ(exec, 0u) << pass;
  }
}

TEST_F(GeoPathTest, InstancedDrawsPickTheirProgramAndPacket) {
  void* block = load(geoTileMesh(10));
  std::vector<_matrix4> inst(25);
  for (int k = 0; k < 25; ++k) {
    M4_Identity(&inst[k]);
    const _vector3d t = {(k % 5 - 2) * 60.0f, (k / 5 - 2) * 60.0f, 600};
    M4_SetTranslation(&inst[k], &t);
  }
  struct Case {
    uint32_t mode, qwords, head;
    const _ov_vu_program* program;
  };
  // The packet sizes follow from 25 instances: 25 x 8 = 200 quadwords in mode 0x40000 and 25 x 4 =
  // 100 in the others. The head repeats the size in its count byte, 0xC8 or 0x64.
  const Case cases[] = {{0x40000, 200, 0x6CC80037u, &vuIPreLitTCull16},
                        {0x1000000, 100, 0x6C640037u, &vuIPreLit16},
                        {0, 100, 0x6C640037u, &vuIPreLit16}};
  for (const Case& c : cases) {
    beginFrame3D();
    ovDisplaySetMode(c.mode);
    // Resetting makes every case queue its program first, so the task at index before can be
    // compared with the expected program's address.
    ovEngineResetMicroCode();
    // The draw moves this cursor past the table it fills, so the address has to be kept
    // beforehand.
    auto* table = reinterpret_cast<_matrixInfoTable*>(ovInstanceTablePtr);
    const int before = tasks();
    ovEngineDrawInstanceGeometry(block, inst.data(), nullptr, 25);
    EXPECT_EQ(table->matrixCountPerPacket[0], c.qwords) << c.mode;
    EXPECT_EQ(table->matPacket[0].vifCommand2[3], c.head) << c.mode;
    ASSERT_GE(tasks(), before + 2);
    EXPECT_EQ(ovDmaBuild->dma[before].dmaAdr, busAddr(c.program)) << c.mode;
    ovEngineEndFrame();
  }
  // One instance crossing the edge: drawn in culling mode only.
  _matrix4 edge;
  M4_Identity(&edge);
  const _vector3d t = {2400, 0, 600};  // across the clip frustum's side (the guard band)
  M4_SetTranslation(&edge, &t);
  for (uint32_t mode : {0x40000u, 0x1000000u}) {
    beginFrame3D();
    ovDisplaySetMode(mode);
    auto* table = reinterpret_cast<_matrixInfoTable*>(ovInstanceTablePtr);
    ovEngineDrawInstanceGeometry(block, &edge, nullptr, 1);
    EXPECT_EQ(table->numMatrixPackets, mode == 0x40000u ? 1u : 0u) << mode;
    ovEngineEndFrame();
  }
  // All outside: nothing queued, program kept.
  beginFrame3D();
  ovDisplaySetMode(0x40000);
  _matrix4 away = inst[0];
  // Row 3 holds the translation, so this puts the instance behind the camera.
  away.M[3][2] = -600;
  const uint32_t program = ovEngineMicroCode;
  const int before = tasks();
  ovEngineDrawInstanceGeometry(block, &away, nullptr, 1);
  EXPECT_EQ(tasks(), before);
  EXPECT_EQ(ovEngineMicroCode, program);
}

TEST_F(GeoPathTest, InstancesPastOnePacketDropWithALine) {
  void* block = load(geoTileMesh(1));
  std::vector<_matrix4> inst(60);
  for (int k = 0; k < 60; ++k) {
    M4_Identity(&inst[k]);
    // The grid stays in view, with x from -50 to 40 and y from -30 to 20 at depth 600, so
    // instances are lost to the packet's capacity and not to culling.
    const _vector3d t = {(k % 10 - 5) * 10.0f, (k / 10 - 3) * 10.0f, 600};
    M4_SetTranslation(&inst[k], &t);
  }
  for (uint32_t mode : {0x40000u, 0x1000000u}) {
    beginFrame3D();
    ovDisplaySetMode(mode);
    auto* table = reinterpret_cast<_matrixInfoTable*>(ovInstanceTablePtr);
    ovEngineDrawInstanceGeometry(block, inst.data(), nullptr, 60);
    // Both limits fill the same 216 quadwords: 27 instances at 8 each, or 54 at 4 each. The
    // message count below is one for each mode.
    EXPECT_EQ(table->matPacket[0].matCount, mode == 0x40000u ? 27u : 54u);
    ovEngineEndFrame();
  }
  EXPECT_EQ(printedWith("instance slots"), 2);
}

TEST_F(GeoPathTest, ADrawThatDoesNotFitQueuesNothing) {
  // The limit takes effect when the engine is initialised, so it is set before the init. The first
  // draw then uses up the only record and the next two are refused.
  ovEngineSetNonBonedViewMatrixLimit(1);
  ovEngineInit(0, nullptr);
  void* block = load(geoTileMesh(10));
  beginFrame3D(0, 0, 200);
  ovEngineDrawGeometry(block);
  const int before = tasks();
  const uint32_t tris = ovEngineTriCount;
  ovEngineDrawGeometry(block);
  ovEngineDrawGeometry(block);
  EXPECT_EQ(tasks(), before);
  EXPECT_EQ(ovEngineTriCount, tris);
  EXPECT_EQ(printedWith("view records are used up"), 1) << "one line per table and frame";
}

TEST_F(GeoPathTest, ValidationRefusesBadOffsets) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(geoWriteBlock(geoTileMesh(10), GeoBlockKind::kPlain, bytes, nullptr));
  struct Case {
    size_t at;
    uint32_t value;
  };
  // The cases damage one field at a time, in the block header, the list header and the sub-packet
  // info. The values point far past the end of the block or, with 8, back into the 160-byte
  // header.
  const Case cases[] = {{12, 0x7FFFFFF0u}, {12, 8}, {160 + 16, 0xFFFFu}, {160 + 32, 0x100000u}, {160 + 32 + 4, 0x7FFFFFF0u}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = bytes;
    std::memcpy(&bad[c.at], &c.value, 4);
    auto* block = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(bad.size()), "bad", 0));
    std::memcpy(block, bad.data(), bad.size());
    EXPECT_FALSE(geoValidate(block, bad.size())) << c.at;
    x_free(block);
  }
  auto* block = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(bytes.size()), "short", 0));
  std::memcpy(block, bytes.data(), bytes.size());
  // The bytes are intact here and only the stated size is 16 too small. Accepting the same block
  // at full size shows that the refusals come from the damage and not from the setup.
  EXPECT_FALSE(geoValidate(block, bytes.size() - 16));
  EXPECT_TRUE(geoValidate(block, bytes.size()));
  x_free(block);
}

using GeoPictureTest = GeoTest;

TEST_F(GeoPictureTest, LitCubeTakesItsLightFromItsOwnMatrix) {
  void* block = load(geoCubeMesh(60));
  setCubeLights();
  // The cube stands off the view axis so that its front, -x and +y faces are all visible. With
  // half-size 60 their centres are at z 440, x 60 and y -40.
  beginFrame3D(120, -100, 500);
  ovEngineDrawGeometry(block);
  showFrame();
  // A face's colour is the ambient 20 plus its cosine times (120, 90, 60), with fractions dropped.
  // The front gets 20 + 0.64 x 120 = 96.8, giving 96; the -x face gets 20 + 0.48 x 120 = 77.6,
  // giving 77. The +y face points away from the light and keeps the ambient alone.
  EXPECT_EQ(pixelAt(120, -100, 440), 0x604D3Au) << "front (96, 77, 58)";
  EXPECT_EQ(pixelAt(60, -100, 500), 0x4D3F30u) << "-x face (77, 63, 48)";
  EXPECT_EQ(pixelAt(120, -40, 500), 0x141414u) << "+y face (20, 20, 20)";
  EXPECT_EQ(pixelAt(-200, 100, 500), 0x000080u) << "background";
}

TEST_F(GeoPictureTest, InstancedTilesTakeTheirInstanceColours) {
  void* block = load(geoTileMesh(20));
  std::vector<_matrix4> inst(25);
  std::vector<_RGBA_GEO> colours(25);
  for (int k = 0; k < 25; ++k) {
    M4_Identity(&inst[k]);
    const _vector3d t = {(k % 5 - 2) * 60.0f, (k / 5 - 2) * 60.0f, 600};
    M4_SetTranslation(&inst[k], &t);
    // Each instance gets its own colour within 0 to 255: k = 0 is (0, 255, 40) and k = 24 is (240,
    // 15, 40), so swapped or shared colours would show.
    colours[k] = {10.0f * k, 255.0f - 10.0f * k, 40, 128};
  }
  beginFrame3D();
  ovDisplaySetMode(0x40000);
  ovEngineDrawInstanceGeometry(block, inst.data(), colours.data(), 25);
  showFrame();
  for (int k = 0; k < 25; ++k) {
    const uint32_t want = uint32_t(10 * k) << 16 | uint32_t(255 - 10 * k) << 8 | 40;
    EXPECT_EQ(pixelAt((k % 5 - 2) * 60.0f, (k / 5 - 2) * 60.0f, 600), want) << k;
  }
}

GeoMesh colouredTile(float half, uint8_t r, uint8_t g, uint8_t b) {
  GeoMesh mesh = geoTileMesh(half);
  for (GeoVertex& v : mesh.materials[0].runs[0].vertices) {
    v.rgba[0] = r;
    v.rgba[1] = g;
    v.rgba[2] = b;
  }
  return mesh;
}

TEST_F(GeoPictureTest, BonedViewRecordsDrawTwoPreLitBlocks) {
  void* red = load(colouredTile(20, 200, 0, 0));
  void* green = load(colouredTile(20, 0, 200, 0));
  beginFrame3D(-60, 0, 400);
  ovDisplaySetMode(0x200);
  ovEngineDrawGeometry(red);
  // The matrix changes between two draws of one frame, and each draw's tag refers to a view
  // record. If the second draw reused the first one's record, both tiles would land in the same
  // place.
  placeAt(60, 0, 400);
  ovEngineDrawGeometry(green);
  showFrame();
  EXPECT_EQ(pixelAt(-60, 0, 400), 0xC80000u);
  EXPECT_EQ(pixelAt(60, 0, 400), 0x00C800u);
}

// Primitives of one GS type (1 line, 3 triangle, 4 strip) in the draw log, and how many of them were textured.
struct Drawn {
  int count = 0, textured = 0;
};
Drawn drawnOfType(uint32_t type) {
  Drawn d;
  for (uint32_t i = 0; i < gsLogCount(); ++i) {
    const GsLogEntry& e = gsLogEntries()[i];
    // The low three bits of the GS PRIM value give the primitive type, and bit 0x10 turns on
    // texture mapping.
    if (e.kind != kGsLogPrimitive || (e.prim & 7) != type) continue;
    d.count += 1;
    d.textured += (e.prim & 0x10) != 0;
  }
  return d;
}

TEST_F(GeoPictureTest, BoundingBoxModeDrawsTwelveGreyLinesAlsoForACulledBlock) {
  void* block = load(colouredTile(20, 200, 0, 0));
  gsLogEnable(true);
  struct Case {
    uint32_t mode;
    float x;
    int lines, triangles;
  };
  // At x 2400 the tile crosses the clip frustum's side: mode 0x1000000 culls it.
  const Case cases[] = {{0x2000000, 0, 12, 2}, {0x2000000 | 0x1000000, 2400, 12, 0}, {0, 0, 0, 2}};
  for (const Case& c : cases) {
    gsLogClear();
    beginFrame3D(c.x, 0, 400);
    ovDisplaySetMode(c.mode);
    ovEngineDrawGeometry(block);
    showFrame();
    const Drawn lines = drawnOfType(1);
    EXPECT_EQ(lines.count, c.lines) << c.mode;
    EXPECT_EQ(lines.textured, 0) << "the box is plain grey, whatever texturing the primitives had";
    EXPECT_EQ(drawnOfType(3).count + drawnOfType(4).count, c.triangles) << c.mode;
    // Pixels are checked only for the centred tile, since at x 2400 the box is off the screen. The
    // tile is red, so grey pixels can only come from the lines.
    if (c.x == 0) {
      EXPECT_EQ(countPixels(0x808080) > 0, c.lines > 0) << c.mode;
    }
  }
  gsLogEnable(false);
  EXPECT_EQ(ovPrimTexture, 1u) << "texturing restored";
}

}  // namespace
