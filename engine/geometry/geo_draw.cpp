/*
 * Turns fixed-up geometry blocks into DMA tasks for VU1. The general entry sends strip blocks to
 * their own paths and the rest to a plain or a chained draw, chosen by display mode after the
 * visibility test; instanced and terrain draws have separate entries. Each path counts its tags
 * first, so a draw that would overrun the frame's tables stops before it queues anything. Packets
 * are sent by reference and stay in the block. The paths share the tag pointer ovEngineDmaTagPtr,
 * so the order of allocating and queueing matters.
 */
#include "engine/geometry/geo_draw.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/draw_env.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/frame.h"
#include "engine/frame/microcode.h"
#include "engine/frame/prim.h"
#include "engine/frame/view.h"
#include "engine/geometry/geo_draw_steps.h"
#include "engine/geometry/geo_strip.h"
#include "platform/kernel/bus.h"

uint32_t GrabDisplayBuffFlag = 0;

namespace {

constexpr uint32_t kChainModes = 0x40000 | 0x1000000 | 0x800000 | 0x400000;
// Overlaps kChainModes only in 0x400000 and 0x800000; a chained draw in mode 0x40000 or 0x1000000
// alone still downloads the ordinary matrices.
constexpr uint32_t kColourModes = 0x100000 | 0x200000 | 0x400000 | 0x800000;

_FS_GEO_HEADER* header(void* block) { return static_cast<_FS_GEO_HEADER*>(block); }

struct Material {
  _FS_TRILIST_HEADER* tri;
  uint32_t qwc;
  uint8_t* packet;
};

// Reads a plain block's 32-byte material header: the trilist header at 0, the packet's size in
// quadwords at 16, the packet itself at 32.
Material material(uint8_t* at) {
  Material m;
  m.tri = reinterpret_cast<_FS_TRILIST_HEADER*>(at);
  std::memcpy(&m.qwc, at + 16, 4);
  m.packet = at + kGeoMaterialHeaderBytes;
  return m;
}

template <typename F>
void forEachMaterial(void* block, F f) {
  uint8_t* at = geoFirstMaterial(block);
  for (int32_t i = 0; i < header(block)->numMaterials; ++i) {
    const Material m = material(at);
    f(i, m);
    // Materials have no index, so each is found from the size of the one before: with a qwc of 10
    // the next header is 32 + 160 = 192 bytes on.
    at = m.packet + 16 * m.qwc;
  }
}

template <typename F>
void forEachSubPacket(const Material& m, F f) {
  uint8_t* sub = m.packet;
  for (int32_t k = 0; k < m.tri->numPackets; ++k) {
    auto* info = reinterpret_cast<_FS_SUBPACKETINFO*>(sub);
    f(info, sub + 16);
    // The offset counts from the end of the 16-byte record, hence the extra 16.
    sub += 16 + info->offsetToNextSubPacket;
  }
}

_sceDmaTag* refTag(uint32_t addr, uint32_t qwc, uint32_t vif0 = 0) {
  _sceDmaTag* t = ovEngineAllocDmaTags(1);
  if (t != nullptr) *t = {static_cast<uint16_t>(qwc), 0, kDmaRef, addr, {vif0, 0}};
  return t;
}

// Whether the frame can take the tags and non-boned records of this draw; a line when not.
bool fits(const char* who, uint32_t tags, uint32_t views) {
  // Callers pass the total for the whole draw, because a table that filled halfway would leave a
  // partly queued model.
  if (ovEngineDmaTagsLeft() < tags) {
    ovEngineReportTableFull(who, "DMA tags");
    return false;
  }
  // Mode 0x200 takes its view records from the boned table, so that table's room is what counts. A
  // draw without a view record passes 0 and skips this test.
  if (views > 0 && (ovDisplayGetMode() & 0x200 ? ovEngineBonedViewsLeft() : ovEngineNonBonedViewsLeft()) < views) {
    ovEngineReportTableFull(who, "view records");
    return false;
  }
  return true;
}

// Maps type bits to a program word: 0x8 gives 0x2000, 0x9 gives 0x800, 0x4 gives 0x4000 and 0x5
// gives 0x1000. The lit kind wins when both kinds are set; with neither, or with the keep bit, the
// current program stays.
void selectProgram(uint16_t type, uint32_t allow) {
  if (type & kGeoKeepProgram) return;
  if (type & kGeoLitKind) {
    ovEngineSetMicroCode(type & kGeoPreLitBit ? 0x800 : 0x2000, allow);
  } else if (type & kGeoUnlitKind) {
    ovEngineSetMicroCode(type & kGeoPreLitBit ? 0x1000 : 0x4000, allow);
  }
}

// True for both kinds unless pre-lit, which is the set that selectProgram gives 0x2000 or 0x4000.
bool isLit(uint16_t type) { return (type & (kGeoLitKind | kGeoUnlitKind)) != 0 && !(type & kGeoPreLitBit); }

}  // namespace

void ovEngineDrawGeometry(void* block) {
  if (block == nullptr) return;
  ovEngineInitBoneArray(block);
  ovEngineHardwareDrawGeometry(block);
}

void ovEngineHardwareDrawGeometry(void* block) {
  if (block == nullptr) return;
  const uint16_t type = header(block)->geoType;
  // Strip blocks leave before the visibility test because their paths run it themselves. The VU0
  // bit is tested first and wins if both strip bits are set.
  if (type & kGeoStripsVu0) {
    engineHardwareDrawStripMotionVU0(block);
    return;
  }
  if (type & kGeoStrips) {
    engineHardwareDrawStripMotion(block);
    return;
  }
  const int64_t visible = geoVisibility(block);
  if (visible < 0) return;
  const uint32_t r = static_cast<uint32_t>(visible);
  if (ovDisplayGetMode() & kChainModes) {
    ovChainGeo(block);
    return;
  }
  const int32_t materials = header(block)->numMaterials;
  // One tag for the view record, then an environment and a packet tag per material: 3 materials
  // need 7.
  if (!fits("ovEngineHardwareDrawGeometry", 1 + 2 * static_cast<uint32_t>(materials), 1)) return;
  selectProgram(type, (type & kGeoAllowCullClip) ? 1 : r);
  // The light matrix has to exist before the view record that carries it is built.
  if (isLit(type)) geoBuildLightMatrix();
  if (!ovEngineHardwareDownloadMatrices()) return;
  forEachMaterial(block, [&](int32_t i, const Material& m) {
    _sceDmaTag* env = geoMaterialEnvironment(block, i, GrabDisplayBuffFlag != 0);
    // Queue the environment before allocating the packet's tag: until then ovEngineDmaTagPtr - 1
    // is still the environment's last tag. A null env queues nothing, and the packet still goes
    // out.
    geoQueueChain(env, ovEngineDmaTagPtr - 1);
    geoCountMaterial(m.tri);
    _sceDmaTag* t = ovEngineAllocDmaTags(1);
    if (t == nullptr) return;
    *t = {static_cast<uint16_t>(m.qwc), 0, kDmaRefe, busAddr(m.packet), {0x10000000u, 0}};  // FLUSHE, NOP
    ovDmaAddDmaTask(busAddr(t), 1, 1);
  });
  // Contexts alternate from 1, so an odd count such as 3 (1, 2, 1) ends on context 1 and needs
  // this sync.
  if (materials & 1) ovSyncEnv2();
}

// Expects a non-null block and a view already built, as geoVisibility does for the general entry.
void ovChainGeo(void* block) {
  const uint16_t type = header(block)->geoType;
  uint32_t tags = 1;
  // One tag for the view, and per material one for the environment plus one per sub-packet:
  // materials of 4 and 6 sub-packets need 1 + 5 + 7 = 13.
  forEachMaterial(block, [&](int32_t, const Material& m) { tags += 1 + static_cast<uint32_t>(m.tri->numPackets); });
  if (!fits("ovChainGeo", tags, 1)) return;
  const uint32_t r = ovEngineGeoOutsideFrustum(block);
  selectProgram(type, (type & kGeoAllowCullClip) ? 1 : r);
  if (isLit(type)) geoBuildLightMatrix();
  const int ok = (ovDisplayGetMode() & kColourModes) ? ovEngineHardwareDownLoadNonBonedPreLitMatrices()
                                                     : ovEngineHardwareDownloadMatrices();
  if (!ok) return;
  forEachMaterial(block, [&](int32_t i, const Material& m) {
    _sceDmaTag* env = geoMaterialEnvironment(block, i, false);
    geoQueueChain(env, ovEngineDmaTagPtr - 1);
    geoCountMaterial(m.tri);
    forEachSubPacket(m, [&](_FS_SUBPACKETINFO* info, uint8_t* data) {
      // Each sub-packet is a task of its own with a single REFE tag. The data starts after the
      // record, so the record is not sent.
      _sceDmaTag* t = ovEngineAllocDmaTags(1);
      if (t == nullptr) return;
      *t = {static_cast<uint16_t>(info->offsetToNextSubPacket / 16), 0, kDmaRefe, busAddr(data), {0, 0}};
      ovDmaAddDmaTask(busAddr(t), 1, 1);
    });
  });
  if (header(block)->numMaterials & 1) ovSyncEnv2();
}

namespace {

// Prepares a sub-packet for instanced drawing, once: the batch goes to 522 and the execute word becomes a NOP.
void instancingFixUp(_FS_SUBPACKETINFO* info, uint8_t* data) {
  uint32_t first;
  std::memcpy(&first, data, 4);
  // Bit 0x8000 marks an unpatched batch. The new low half 0x20A has that bit clear, so a second
  // instanced draw of the block stops here.
  if (!(first & 0x8000u)) return;  // done before
  first = (first & 0xFFFF0000u) | 0x20Au;
  std::memcpy(data, &first, 4);
  uint8_t* before = data + info->offsetToSubPacketGeometry - 4;
  uint32_t code;
  std::memcpy(&code, before, 4);
  if (code & 0x8000u) {
    // Unlike the first word, this one keeps its offset within the batch: a low half of 0x8005
    // becomes 0x20F.
    code = (code & ~0x8000u) + 0x20Au;
    std::memcpy(before, &code, 4);
  }
  const uint32_t nop = 0;
  std::memcpy(data + info->offsetToExecuteVifCommand, &nop, 4);
}

}  // namespace

void ovEngineDrawInstanceGeometry(void* block, const _matrix4* instances, const _RGBA_GEO* colours, uint32_t count) {
  ovEngineHardwareDrawInstancedGeo(block, instances, colours, count);
}

void ovEngineHardwareDrawInstancedGeo(void* block, const _matrix4* instances, const _RGBA_GEO* colours,
                                      uint32_t count) {
  if (block == nullptr || instances == nullptr || count == 0) return;
  uint32_t tags = 0;
  // Per material one environment tag, plus three per sub-packet: 5 sub-packets need 16.
  forEachMaterial(block, [&](int32_t, const Material& m) { tags += 1 + 3 * static_cast<uint32_t>(m.tri->numPackets); });
  if (!fits("ovEngineHardwareDrawInstancedGeo", tags, 0)) return;
  const uint32_t mode = ovDisplayGetMode();
  _matrixInfoTable* table = ovBuildMatrixList(block, instances, colours, count, mode);
  if (table == nullptr || table->numMatrixPackets == 0) return;
  // Culling mode tests triangles; otherwise only wholly visible instances were kept, drawn plainly.
  ovEngineHardwareSetMicroCode((mode & 0x40000) ? 0x20000 : 0x40000, 0);
  _matrixPacket& packet = table->matPacket[0];
  forEachMaterial(block, [&](int32_t i, const Material& m) {
    _sceDmaTag* first = geoMaterialEnvironment(block, i, false);
    // Without an environment the tag pointer has not moved, so the chain starts at the tag the
    // first sub-packet is about to take.
    _sceDmaTag* chainStart = first != nullptr ? first : ovEngineDmaTagPtr;
    geoCountMaterial(m.tri);
    ovEngineTriInstanceCount += static_cast<uint32_t>(m.tri->numTriangles) * packet.matCount;
    forEachSubPacket(m, [&](_FS_SUBPACKETINFO* info, uint8_t* data) {
      instancingFixUp(info, data);
      // The order is the patched batch, the first 56 quadwords of the matrix packet, then the part
      // from vifCommand2 on. Every sub-packet refers to the same instance data; nothing is copied.
      refTag(busAddr(data), static_cast<uint32_t>(info->offsetToNextSubPacket) / 16);
      refTag(busAddr(&packet), 56);
      refTag(busAddr(packet.vifCommand2), table->matrixCountPerPacket[0] + 2);
    });
    geoQueueChain(chainStart, ovEngineDmaTagPtr - 1);
  });
  // Moved only once the chains are queued, so the early returns above leave the pointer where it
  // was.
  ovInstanceTablePtr += sizeof(_matrixInfoTable);
  // The instance table overwrote the view record's matrices in VU1 memory.
  ovPrimSetProjectionReady();
}

void ovEngineDrawTerrain(void* block) { ovEngineHardwareDrawTerrain(block); }

void ovEngineHardwareDrawTerrain(void* block) {
  // Also keeps a negative count from turning into a huge unsigned tag request.
  if (block == nullptr || header(block)->numMaterials <= 0) return;
  if (!fits("ovEngineHardwareDrawTerrain", static_cast<uint32_t>(header(block)->numMaterials), 0)) return;
  _sceDmaTag* first = ovEngineDmaTagPtr;
  forEachMaterial(block, [&](int32_t, const Material& m) { refTag(busAddr(m.packet), m.qwc); });
  // All materials form one chain, so only the last material's tag becomes REFE and a single task
  // is queued.
  geoQueueChain(first, ovEngineDmaTagPtr - 1);
}
